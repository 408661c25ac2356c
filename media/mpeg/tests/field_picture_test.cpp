// Field pictures, from a stream written here bit by bit: two frames, each an
// intra top field followed by an intra bottom field, every block a DC value.
// Both decoders are exact on such blocks.
#include <gtest/gtest.h>

#include <vector>

#include "mpeg/picture_stepper.h"
#include "mpeg/video_decoder.h"
#include "field_stream.h"
#include "stream_support.h"
#include "testing/temp_dir.h"

using namespace mpeg_status;

namespace {

using mpeg_test::FieldColour;
using mpeg_test::FieldStream;
constexpr int kWidth = mpeg_test::kFieldStreamWidth, kHeight = mpeg_test::kFieldStreamHeight;

class MpegFieldPictures : public testing_support::TempDirTest {
protected:
    const FieldColour fields_[4] = {{200, 100, 150}, {60, 160, 90}, {30, 120, 140}, {220, 90, 110}};
    std::string Write() {
        const std::string path = tmp.file("fields.m2v");
        std::vector<uint8_t> bytes = FieldStream(fields_);
        testing_support::TempDir::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
};

// One DecodePicture on the first field decodes its second field too, so the
// frame is whole; the stream then stands on the second field.
TEST_F(MpegFieldPictures, DecodePictureFillsTheWholeFrame) {
    const std::string path = Write();
    MpegVideoDecoder d;
    ASSERT_EQ(d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    ASSERT_EQ(d.headers[0]->picture_structure, kTopField);
    ASSERT_EQ(d.pictureDecoder.DecodePicture(), kOk);
    EXPECT_EQ(d.headers[0]->picture_structure, kBottomField);
    EXPECT_EQ(*d.secondField[0], 1);
    std::vector<BYTE> y(kWidth * kHeight), cb(kWidth * kHeight / 4);
    WORD w, h;
    ASSERT_EQ(d.pictureDecoder.GetFrame(y.data(), &w, &h, kOutputY), static_cast<DWORD>(kWidth * kHeight));
    ASSERT_EQ(d.pictureDecoder.GetFrame(cb.data(), &w, &h, kOutputCb), static_cast<DWORD>(kWidth * kHeight / 4));
    for (int row = 0; row < kHeight; ++row) EXPECT_EQ(y[row * kWidth + 5], row % 2 ? 60 : 200) << row;
    for (int row = 0; row < kHeight / 2; ++row) EXPECT_EQ(cb[row * kWidth / 2 + 3], row % 2 ? 160 : 100) << row;
    // The field rule gives only the current (bottom) field.
    ASSERT_EQ(d.pictureDecoder.GetFieldFrame(y.data(), &w, &h, kOutputY), static_cast<DWORD>(kWidth * kHeight / 2));
    EXPECT_EQ(h, kHeight / 2);
    for (int i = 0; i < kWidth * kHeight / 2; ++i) ASSERT_EQ(y[i], 60) << i;
}

TEST_F(MpegFieldPictures, EveryFrameMatchesTheReferenceExactly) {
    const std::string path = Write();
    auto reference = mpeg_test::DecodeWithLibav(path);
    auto ours = mpeg_test::DecodeWithOurs(path);
    ASSERT_EQ(reference.size(), 2u);
    ASSERT_EQ(ours.size(), 2u);
    // The second frame's P bottom field took everything from its top field.
    for (int row = 0; row < kHeight; ++row) EXPECT_EQ(ours[1].planes[0].data[row * kWidth + 7], 30) << row;
    for (int row = 0; row < kHeight / 2; ++row) EXPECT_EQ(ours[1].planes[2].data[row * kWidth / 2], 140) << row;
    for (size_t f = 0; f < 2; ++f) {
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(mpeg_test::Compare(ours[f].planes[p], reference[f].planes[p]).maxAbs, 0) << f << " " << p;
    }
}

TEST_F(MpegFieldPictures, CountingAndNumberingByFrames) {
    const std::string path = Write();
    MpegVideoDecoder d;
    ASSERT_EQ(d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    ASSERT_EQ(d.baseStream->CountPictures(), kOk);
    EXPECT_EQ(d.baseStream->lastPictureNumber - d.baseStream->firstPictureNumber + 1, 2);
    MpegInputStream& s = *d.baseStream;
    int fields = 0;
    std::vector<int> seconds;
    do {
        seconds.push_back(s.current.secondField);
        ++fields;
    } while (s.NextPicture() == kOk);
    EXPECT_EQ(fields, 4);
    EXPECT_EQ(seconds, (std::vector<int>{0, 1, 0, 1}));
    ASSERT_EQ(s.PositionOnFirstPicture(), kOk);
    ASSERT_EQ(s.NextFrame(), kOk);
    EXPECT_EQ(s.headers.temporal_reference, 1);
    EXPECT_EQ(s.current.secondField, 0);
}

}  // namespace
