// The session's pictures: each frame the encoder is given must be the picture pushed for
// its slot, also when converted pictures are reused and gaps are filled by repeats.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "encoder_session.h"
#include "testing/temp_dir.h"

namespace {

using namespace mpegenc;

const int kWidth = 352, kHeight = 240;

// The mean luma of each decoded frame of `path` (the Y plane as coded, no range change).
std::vector<double> FrameLumas(const std::string& path) {
    std::vector<double> means;
    FILE* p = popen(("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt yuv420p -").c_str(), "r");
    if (!p) return means;
    const size_t lumaBytes = static_cast<size_t>(kWidth) * kHeight;
    std::vector<unsigned char> frame(lumaBytes * 3 / 2);
    while (fread(frame.data(), 1, frame.size(), p) == frame.size()) {
        double sum = 0;
        for (size_t i = 0; i < lumaBytes; ++i) sum += frame[i];
        means.push_back(sum / static_cast<double>(lumaBytes));
    }
    pclose(p);
    return means;
}

TEST(EncoderSessionTest, EachSlotHoldsThePicturePushedForIt) {
    testing_support::TempDir tmp;
    EncoderSettings settings;
    settings.streamType = 7;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.path = tmp.file("session.mpg");
    std::string error;
    auto session =
        EncoderSession::Create(settings, VideoInput{PixelLayout::Yuy2, kWidth, kHeight, false}, false, &error);
    ASSERT_TRUE(session) << error;

    // Flat grey pictures, one luma each; picture 6 comes three slots late and fills the gap.
    const int slots[] = {0, 1, 2, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    std::vector<int> expected;
    std::vector<unsigned char> yuy2(static_cast<size_t>(kWidth) * kHeight * 2);
    for (size_t k = 0; k < std::size(slots); ++k) {
        const int luma = 30 + 9 * static_cast<int>(k);
        for (size_t i = 0; i < yuy2.size(); i += 2) {
            yuy2[i] = static_cast<unsigned char>(luma);
            yuy2[i + 1] = 128;
        }
        const int64_t start = std::llround(slots[k] * 10000000.0 * 1001 / 30000);
        session->PushVideo(yuy2.data(), yuy2.size(), true, start);
        const int repeats = k > 0 ? slots[k] - slots[k - 1] : 1;
        for (int r = 0; r < repeats; ++r) expected.push_back(luma);
    }
    session->Finish();
    ASSERT_FALSE(session->Failed());

    std::string file;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
        if (entry.path().extension() == ".mpg") file = entry.path().string();
    ASSERT_FALSE(file.empty());
    const std::vector<double> lumas = FrameLumas(file);
    ASSERT_EQ(expected.size(), lumas.size());
    for (size_t i = 0; i < lumas.size(); ++i) EXPECT_NEAR(expected[i], lumas[i], 3.0) << "frame " << i;
}

}  // namespace
