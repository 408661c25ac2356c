// The prediction block kernels against their scalar definition, byte for
// byte, in every interpolation mode, with and without averaging, for frame
// and field row layouts; nothing outside the block may change.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "predict_rows.h"

namespace {

struct Layout {
    int lx;
    int lx2;
};

TEST(MpegPredictRows, KernelEqualsScalarDefinitionByteForByte) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    const Layout layouts[] = {{64, 64}, {64, 128}, {128, 128}};
    const int heights[] = {4, 8, 16};
    for (int pattern = 0; pattern < 3; ++pattern) {
        // Random samples, then the extremes where rounding carries most.
        std::vector<BYTE> source(64 * 40);
        for (BYTE& v : source)
            v = static_cast<BYTE>(pattern == 0 ? byte(rng) : (pattern == 1 ? 255 : (byte(rng) & 1) * 255));
        for (const Layout& l : layouts) {
            for (int w : {8, 16}) {
                for (int h : heights) {
                    for (int mode = 0; mode < 8; ++mode) {
                        const int xh = mode & 1, yh = (mode >> 1) & 1;
                        const bool average = (mode & 4) != 0;
                        std::vector<BYTE> expected(64 * 40);
                        for (BYTE& v : expected) v = static_cast<BYTE>(byte(rng));
                        std::vector<BYTE> actual = expected;
                        const int offset = 64 + 3;  // away from the edges, unaligned
                        MpegPredictRowsScalar(source.data() + offset, l.lx, l.lx2, expected.data() + offset, w, h, xh,
                                              yh, average);
                        MpegPredictRows(source.data() + offset, l.lx, l.lx2, actual.data() + offset, w, h, xh, yh,
                                        average);
                        ASSERT_EQ(expected, actual) << "pattern " << pattern << " lx " << l.lx << " lx2 " << l.lx2
                                                    << " w " << w << " h " << h << " mode " << mode;
                    }
                }
            }
        }
    }
}

TEST(MpegPredictRows, HalfSampleRoundingFollowsTheStandard) {
    // Two samples round half up; four samples add 2 before the shift.
    alignas(16) BYTE source[2 * 32] = {};
    source[0] = 1;
    source[1] = 2;
    source[32] = 2;
    source[33] = 2;
    alignas(16) BYTE out[32] = {};
    MpegPredictRows(source, 32, 32, out, 8, 1, 1, 0, false);
    EXPECT_EQ(out[0], 2);  // (1 + 2 + 1) >> 1
    MpegPredictRows(source, 32, 32, out, 8, 1, 0, 1, false);
    EXPECT_EQ(out[0], 2);  // (1 + 2 + 1) >> 1
    MpegPredictRows(source, 32, 32, out, 8, 1, 1, 1, false);
    EXPECT_EQ(out[0], 2);  // (1 + 2 + 2 + 2 + 2) >> 2
    out[0] = 4;
    MpegPredictRows(source, 32, 32, out, 8, 1, 0, 0, true);
    EXPECT_EQ(out[0], 3);  // (4 + 1 + 1) >> 1
}

}  // namespace
