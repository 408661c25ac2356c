// The logo filter's pixel work: smearing rectangles of packed YUV and RGB frames, the
// level clamp and the frame blend.
#include <gtest/gtest.h>

#include <vector>

#include "daubex_kernels.h"

namespace {

using logoregion::BlendFrames;
using logoregion::ClampLevels;
using logoregion::SmearRegion;

// A frame of varied bytes, with `stride` bytes per stored row.
std::vector<BYTE> Frame(int stride, int rows) {
    // The cast makes the product a size_t, so it is not computed in int.
    std::vector<BYTE> f(static_cast<size_t>(stride) * rows);
    // Values stay within 0 to 250 and shift from row to row, so a byte taken from the wrong place
    // seldom matches. Byte 7, for example, is (917 + 17) % 251 = 181.
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<BYTE>((i * 131 + i / 7 * 17) % 251);
    return f;
}

// `rect` is in picture coordinates, the last four fields in stored ones. In a bottom-up frame of
// 20 rows, top 2 and bottom 9 give first row 20 - 9 = 11 and 7 rows; left 5 and right 12 at 3
// bytes per pixel give first byte 15 and 21 bytes.
struct SmearCase {
    const char* what;
    int width, height, bytesPerPixel, stride;
    RECT rect;
    bool bottomUp;
    int firstRow, rows, firstByte, bytes;  // the stored bytes that change: rows and byte columns
};

TEST(SmearRegion, EachByteColumnOfTheRectangleTakesItsMean) {
    const SmearCase cases[] = {
        {"YUY2 top-down", 64, 32, 2, 128, {8, 4, 24, 20}, false, 4, 16, 16, 32},
        {"RGB24 bottom-up, padded rows", 30, 20, 3, 92, {5, 2, 12, 9}, true, 11, 7, 15, 21},
        {"RGB24 top-down", 30, 20, 3, 92, {5, 2, 12, 9}, false, 2, 7, 15, 21},
        {"RGB32 bottom-up", 16, 16, 4, 64, {0, 0, 16, 4}, true, 12, 4, 0, 64},
        {"720 x 576 RGB, top 230 bottom 345: stored rows 231 to 345",
         720,
         576,
         3,
         2160,
         {72, 230, 216, 345},
         true,
         231,
         115,
         216,
         432},
        {"right 2000 is clamped to the frame", 720, 576, 2, 1440, {600, 100, 2000, 110}, false, 100, 10, 1200, 240},
        {"negative left and top are clamped", 40, 10, 2, 80, {-10, -5, 4, 3}, false, 0, 3, 0, 8},
    };
    for (const SmearCase& c : cases) {
        SCOPED_TRACE(c.what);
        // SmearRegion works in place, so the expected means must come from a copy made before the
        // call.
        const std::vector<BYTE> before = Frame(c.stride, c.height);
        std::vector<BYTE> after = before;
        SmearRegion(after.data(), c.width, c.height, c.stride, c.rect, c.bytesPerPixel, c.bottomUp);
        for (int row = 0; row < c.height; ++row) {
            for (int b = 0; b < c.stride; ++b) {
                const size_t at = static_cast<size_t>(row) * c.stride + b;
                const bool inside =
                    row >= c.firstRow && row < c.firstRow + c.rows && b >= c.firstByte && b < c.firstByte + c.bytes;
                // Row padding counts as outside too: 30 RGB24 pixels fill 90 of the 92 stored
                // bytes, and the last 2 must survive.
                if (!inside) {
                    ASSERT_EQ(after[at], before[at]) << "row " << row << " byte " << b;
                    continue;
                }
                // The mean runs down one byte column at a time, so colour components never mix,
                // and the integer division below drops the fraction.
                unsigned sum = 0;
                for (int r = c.firstRow; r < c.firstRow + c.rows; ++r)
                    sum += before[static_cast<size_t>(r) * c.stride + b];
                ASSERT_EQ(after[at], sum / c.rows) << "row " << row << " byte " << b;
            }
        }
    }
}

TEST(SmearRegion, EmptyOrOutsideRectanglesChangeNothing) {
    // In a 40 x 20 frame these are zero width, zero height, left beyond right, wholly to the
    // right, and wholly below the last row.
    const RECT rects[] = {{10, 10, 10, 20}, {10, 10, 20, 10}, {20, 5, 10, 9}, {50, 0, 60, 5}, {0, 30, 5, 40}};
    for (const RECT& r : rects) {
        const std::vector<BYTE> before = Frame(80, 20);
        std::vector<BYTE> after = before;
        SmearRegion(after.data(), 40, 20, 80, r, 2, false);
        EXPECT_EQ(after, before) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST(ClampLevels, PushesTheDarkestToZeroAndTheBrightestTo250) {
    std::vector<BYTE> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<BYTE>(i);
    // For level 8 the return value is 248, which is also the highest input that the loop below
    // expects to keep its value.
    EXPECT_EQ(ClampLevels(all.data(), 256, 8), 248);
    for (int i = 0; i < 256; ++i) {
        // Both limits are themselves kept: 7 becomes 0 but 8 stays, 248 stays but 249 rises to
        // 250, and 255 falls to 250.
        const int expected = i < 8 ? 0 : i > 248 ? 250 : i;
        EXPECT_EQ(all[i], expected) << i;
    }
    std::vector<BYTE> untouched = {0, 1, 255};
    // A count of zero must write nothing, even though 1 and 255 would both change.
    ClampLevels(untouched.data(), 0, 8);
    EXPECT_EQ(untouched, (std::vector<BYTE>{0, 1, 255}));
}

TEST(BlendFrames, BlendsAlikeBytesAndKeepsPairsThatDiffer) {
    struct Case {
        const char* what;
        std::vector<BYTE> dst, src, expected;
        int even, odd;
    };
    // Halving dst rounds down and halving src rounds up. For dst 255 and src 250, m1 = 127 + 125 =
    // 252 and m2 = 126 + 125 = 251. In the last two cases byte 3 differs by 50, so an odd
    // threshold of 40 keeps it, while 60 blends it to 87 + 75 = 162.
    const Case cases[] = {
        // m1 = d/2 + ceil(s/2), m2 = m1/2 + ceil(s/2)
        {"alike: a quarter dst, three quarters src",
         {100, 100, 0, 255, 10, 10, 10, 10},
         {104, 96, 3, 250, 10, 10, 11, 9},
         {103, 97, 3, 251, 10, 10, 11, 10},
         10,
         10},
        {"one odd byte beyond its threshold keeps its pair",
         {100, 100, 50, 200, 10, 10, 10, 10},
         {100, 100, 50, 150, 10, 10, 10, 10},
         {100, 100, 50, 200, 10, 10, 10, 10},
         60,
         40},
        {"the even threshold is the even bytes'",
         {100, 100, 50, 200, 10, 10, 10, 10},
         {100, 100, 50, 150, 10, 10, 10, 10},
         {100, 100, 50, 162, 10, 10, 10, 10},
         40,
         60},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> dst = c.dst;
        // The blend overwrites dst, so each case works on its own copy.
        EXPECT_EQ(BlendFrames(dst.data(), c.src.data(), 8, 1, 8, c.even, c.odd), 1000);
        EXPECT_EQ(dst, c.expected) << c.what;
    }
    // Rows `stride` apart; bytes beyond whole groups of 8 are left alone.
    std::vector<BYTE> dst(2 * 12, 100), src(2 * 12, 0);
    // A width of 11 holds one group of 8, so bytes 8 to 10 and the padding byte 11 stay 100.
    // Thresholds of 255 admit every difference, and 100 over 0 becomes 50, then 25.
    BlendFrames(dst.data(), src.data(), 11, 2, 12, 255, 255);
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 12; ++i) EXPECT_EQ(dst[row * 12 + i], i < 8 ? 25 : 100) << row << " " << i;
    // A null frame on either side gives the same 1000 as a completed blend.
    EXPECT_EQ(BlendFrames(nullptr, src.data(), 8, 1, 8, 0, 0), 1000);
    EXPECT_EQ(BlendFrames(dst.data(), nullptr, 8, 1, 8, 0, 0), 1000);
}

}  // namespace
