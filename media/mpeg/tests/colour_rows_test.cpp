// The output row kernels against their definitions, byte for byte, over
// every width up to a few vectors and their tails, with random samples and
// the extremes where clipping decides; nothing past the row may change.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "colour_rows.h"

namespace {

constexpr int kMaxWidth = 40;
constexpr BYTE kGuard = 0xA5;

std::vector<BYTE> Samples(std::mt19937& rng, int pattern, size_t n) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<BYTE> v(n);
    for (BYTE& b : v) b = static_cast<BYTE>(pattern == 0 ? byte(rng) : (byte(rng) & 1) * 255);
    return v;
}

TEST(MpegColourRows, FilterEqualsDefinition) {
    std::mt19937 rng(11);
    // The progressive and field taps of 4:2:0 upsampling, and one that
    // overshoots both ways.
    const int taps[][6] = {{3, -16, 67, 227, -32, 7}, {7, -35, 194, 110, -24, 4}, {-200, 300, 250, -100, 50, -44}};
    for (int pattern = 0; pattern < 2; ++pattern) {
        std::vector<BYTE> source = Samples(rng, pattern, 6 * kMaxWidth);
        const BYTE* rows[6];
        for (int r = 0; r < 6; ++r) rows[r] = source.data() + r * kMaxWidth;
        for (const auto& t : taps) {
            for (int cols = 0; cols <= kMaxWidth; ++cols) {
                std::vector<BYTE> expected(kMaxWidth + 8, kGuard), actual(kMaxWidth + 8, kGuard);
                MpegFilterRowScalar(rows, t, expected.data(), cols);
                MpegFilterRow(rows, t, actual.data(), cols);
                ASSERT_EQ(expected, actual) << "pattern " << pattern << " cols " << cols;
                EXPECT_EQ(actual[cols], kGuard);
            }
        }
    }
}

TEST(MpegColourRows, RgbEqualsDefinitionInBothOrders) {
    std::mt19937 rng(12);
    // BT.601 and the largest red and blue coefficients of the matrices.
    const MpegRgbCoefficients sets[] = {{104597, 132201, 25675, 53279}, {117579, 136230, 16907, 35559}};
    for (int pattern = 0; pattern < 2; ++pattern) {
        std::vector<BYTE> y = Samples(rng, pattern, kMaxWidth), cb = Samples(rng, pattern, kMaxWidth),
                          cr = Samples(rng, pattern, kMaxWidth);
        for (const MpegRgbCoefficients& k : sets) {
            for (bool bgr : {true, false}) {
                for (int width = 0; width <= kMaxWidth; ++width) {
                    std::vector<BYTE> expected(3 * kMaxWidth + 8, kGuard), actual(3 * kMaxWidth + 8, kGuard);
                    MpegRgbRowScalar(y.data(), cb.data(), cr.data(), width, k, bgr, expected.data());
                    MpegRgbRow(y.data(), cb.data(), cr.data(), width, k, bgr, actual.data());
                    ASSERT_EQ(expected, actual) << "pattern " << pattern << " bgr " << bgr << " width " << width;
                    EXPECT_EQ(actual[3 * width], kGuard);
                }
            }
        }
    }
}

TEST(MpegColourRows, RgbOrderAndStudioRange) {
    // Studio black and white are exact; a strong red puts red where each order wants it.
    const BYTE y[3] = {16, 235, 81}, cb[3] = {128, 128, 90}, cr[3] = {128, 128, 240};
    const MpegRgbCoefficients k = {104597, 132201, 25675, 53279};
    BYTE bgr[9], rgb[9];
    MpegRgbRow(y, cb, cr, 3, k, true, bgr);
    MpegRgbRow(y, cb, cr, 3, k, false, rgb);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(bgr[c], 0);
        EXPECT_EQ(bgr[3 + c], 255);
        EXPECT_EQ(rgb[6 + c], bgr[6 + 2 - c]);
    }
    EXPECT_GT(rgb[6], 200);
    EXPECT_LT(rgb[8], 60);
}

}  // namespace
