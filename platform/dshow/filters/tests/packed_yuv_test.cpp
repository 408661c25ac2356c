// Packed 4:2:2 YUV rows to BGRA: the vector conversion against the scalar one, and
// the scalar one against the BT.601 video-range formulas.
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>
#include "packed_yuv.h"

namespace {

using dshow::filters::PackedYuv;

const PackedYuv kLayouts[] = {PackedYuv::Yuy2, PackedYuv::Uyvy, PackedYuv::Yvyu};

TEST(PackedYuv, VectorRowsEqualScalarRows) {
    std::mt19937 random(7);
    for (PackedYuv layout : kLayouts) {
        for (int width = 1; width <= 41; ++width) {
            SCOPED_TRACE(testing::Message() << "layout " << static_cast<int>(layout) << " width " << width);
            std::vector<uint8_t> src(static_cast<size_t>((width + 1) / 2) * 4);
            for (size_t i = 0; i < src.size(); ++i) {
                // Every extreme of the byte range appears beside random values.
                const int pick = static_cast<int>(random() % 4);
                src[i] = pick == 0 ? 0 : pick == 1 ? 255 : static_cast<uint8_t>(random());
            }
            std::vector<uint8_t> fast(static_cast<size_t>(width) * 4 + 8, 0xAB), slow(fast);
            dshow::filters::PackedYuvRowToBgra(layout, src.data(), fast.data(), width);
            dshow::filters::PackedYuvRowToBgraScalar(layout, src.data(), slow.data(), width);
            EXPECT_EQ(fast, slow);
            // Nothing written past the row.
            for (size_t i = static_cast<size_t>(width) * 4; i < fast.size(); ++i) EXPECT_EQ(fast[i], 0xAB);
        }
    }
}

TEST(PackedYuv, ColoursFollowTheVideoRangeFormulas) {
    // Every Y, U, V on a coarse grid, as one YUY2 macropixel.
    for (int y = 0; y < 256; y += 5)
        for (int u = 0; u < 256; u += 15)
            for (int v = 0; v < 256; v += 15) {
                const uint8_t src[4] = {static_cast<uint8_t>(y), static_cast<uint8_t>(u), static_cast<uint8_t>(y),
                                        static_cast<uint8_t>(v)};
                uint8_t px[8];
                dshow::filters::PackedYuvRowToBgraScalar(PackedYuv::Yuy2, src, px, 2);
                const double l = 1.164383 * (y - 16);
                auto clamp = [](double c) { return std::min(255.0, std::max(0.0, c)); };
                EXPECT_NEAR(px[2], clamp(l + 1.596027 * (v - 128)), 1.0);
                EXPECT_NEAR(px[1], clamp(l - 0.391762 * (u - 128) - 0.812968 * (v - 128)), 1.0);
                EXPECT_NEAR(px[0], clamp(l + 2.017232 * (u - 128)), 1.0);
                EXPECT_EQ(px[3], 255);
                EXPECT_EQ(std::vector<uint8_t>(px, px + 4), std::vector<uint8_t>(px + 4, px + 8));
            }
    // Video black and white are exact.
    const uint8_t black[4] = {16, 128, 16, 128}, white[4] = {235, 128, 235, 128};
    uint8_t px[8];
    dshow::filters::PackedYuvRowToBgra(PackedYuv::Yuy2, black, px, 2);
    EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
    dshow::filters::PackedYuvRowToBgra(PackedYuv::Yuy2, white, px, 2);
    EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
}

}  // namespace
