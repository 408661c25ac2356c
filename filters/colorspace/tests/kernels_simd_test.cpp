// Every vector converter against the reference, byte for byte, on random
// pictures of many sizes, both orientations and narrower outputs.
#include <gtest/gtest.h>

#include <cstring>

#include "colorkernels/kernels.h"
#include "kernel_test_util.h"

using colorspace_test::Buffer;
using colorspace_test::PictureOf;

namespace {

const int kInputs[] = {kColorYuy2,  kColorUyvy,  kColorYv12,   kColorArgb32,
                       kColorRgb32, kColorRgb24, kColorRgb555, kColorRgb8};
const int kOutputs[] = {kColorYuy2,  kColorUyvy,  kColorYv12,   kColorArgb32,
                        kColorRgb32, kColorRgb24, kColorRgb555, kColorRgb565};

struct Size {
    int w, h;
};
// Widths around the vector steps (8 and 16 pixels) and odd heights.
const Size kSizes[] = {{2, 1},  {2, 2},  {6, 3},   {8, 2},   {14, 5},  {16, 4}, {18, 7}, {30, 2}, {32, 9},
                       {34, 6}, {62, 3}, {66, 10}, {130, 4}, {720, 6}, {1, 1},  {5, 3},  {23, 9}};

// Runs each test once per instruction set; the parameter is a ColorSimd value held as an int.
class ColorSimdLevels : public ::testing::TestWithParam<int> {};

TEST_P(ColorSimdLevels, MatchesTheReference) {
    const ColorSimd level = (ColorSimd)GetParam();
    // The levels are ordered, so a processor whose best is lower can't run this one. The test is
    // then skipped, not passed.
    if (ColorSimdBest() < level) GTEST_SKIP() << "processor lacks this instruction set";
    // A fixed seed for each level, so that a mismatch can be repeated.
    std::mt19937 rng(1234 + GetParam());
    uint8_t palette[256 * 4];
    for (auto& b : palette) b = (uint8_t)rng();
    int compared = 0;
    for (int in : kInputs)
        for (int out : kOutputs) {
            if (!ColorCanConvert(in, out)) continue;
            for (const Size& s : kSizes)
                for (int narrower : {0, 2})
                    for (BOOL bottomUp : {TRUE, FALSE}) {
                        // Two more source pixels give the source its own pitch while keeping an
                        // even width even, as the chroma-sharing formats need.
                        int srcW = s.w + narrower, w = s.w, h = s.h;
                        // Sizes such as 5 × 3 run only for pairs in which both formats allow them.
                        if (!ColorSizeFits(in, srcW, h) || !ColorSizeFits(out, w, h)) continue;
                        Buffer src = PictureOf(in, srcW, h);
                        src.Randomize(rng);
                        // Both outputs start with the same fill, so row pads that neither version
                        // writes compare equal, while a byte written by only one of them is likely
                        // to show up.
                        Buffer ref = PictureOf(out, w, h, 0x5A), fast = PictureOf(out, w, h, 0x5A);
                        ColorJob j;
                        j.inFormat = in;
                        j.src = src.data();
                        j.srcWidth = srcW;
                        j.srcHeight = h;
                        // Alternates the chroma plane order over the sizes: width 6 gives 1, width
                        // 8 gives 0.
                        j.uFirst = (s.w / 2) & 1;
                        j.palette = palette;
                        // Fewer entries than the 256 pixel values, so random RGB8 bytes from 200
                        // up point past the table, and both versions have to treat them alike.
                        j.paletteEntries = 200;
                        j.outFormat = out;
                        j.outBottomUp = bottomUp;
                        j.dstWidth = w;
                        j.dstHeight = h;
                        j.width = w;
                        j.height = h;
                        j.dst = ref.data();
                        ASSERT_TRUE(ColorConvert(j, kColorSimdScalar));
                        j.dst = fast.data();
                        ASSERT_TRUE(ColorConvert(j, level));
                        // Checked apart from the comparison, which looks only at the picture
                        // itself and would miss a write beyond it.
                        ASSERT_TRUE(fast.GuardsIntact() && ref.GuardsIntact())
                            << in << "->" << out << " " << w << "x" << h;
                        ASSERT_EQ(0, std::memcmp(ref.data(), fast.data(), ref.size))
                            << in << "->" << out << " " << w << "x" << h << " from width " << srcW
                            << (bottomUp ? " bottom-up" : " top-down");
                        ++compared;
                    }
        }
    // The loops skip pairs and sizes that don't fit; this makes sure that they did not skip nearly
    // everything and pass without testing.
    EXPECT_GT(compared, 500);
}

// Every Y, U and V byte value through the packed-input tables.
TEST_P(ColorSimdLevels, PackedInputEveryYuvValue) {
    const ColorSimd level = (ColorSimd)GetParam();
    if (ColorSimdBest() < level) GTEST_SKIP() << "processor lacks this instruction set";
    const int w = 256, h = 256;  // row = U, pair = V; Y runs through 0..255 across four rows
    for (int yBase = 0; yBase < 256; yBase += 128) {
        Buffer src = PictureOf(kColorYuy2, w, h);
        for (int row = 0; row < h; ++row)
            for (int pair = 0; pair < w / 2; ++pair) {
                uint8_t* p = src.data() + row * w * 2 + pair * 4;
                // The bytes are Y, U, Y, V. With yBase 128, row 3 and pair 10 they are 138, 3, 245
                // and 21. Even rows carry the even V values and odd rows the odd ones; the two
                // yBase passes together cover every Y. Each value occurs, though not each
                // combination.
                p[0] = (uint8_t)(yBase + pair);
                p[1] = (uint8_t)row;
                p[2] = (uint8_t)(yBase + 127 - pair);
                p[3] = (uint8_t)(pair * 2 + (row & 1));
            }
        for (int out : {kColorArgb32, kColorRgb565}) {
            Buffer ref = PictureOf(out, w, h), fast = PictureOf(out, w, h);
            ColorJob j;
            j.inFormat = kColorYuy2;
            j.src = src.data();
            // The orientation keeps its default, which is fine for a comparison because both
            // conversions use the same job.
            j.srcWidth = j.dstWidth = j.width = w;
            j.srcHeight = j.dstHeight = j.height = h;
            j.outFormat = out;
            j.dst = ref.data();
            ASSERT_TRUE(ColorConvert(j, kColorSimdScalar));
            j.dst = fast.data();
            ASSERT_TRUE(ColorConvert(j, level));
            ASSERT_EQ(0, std::memcmp(ref.data(), fast.data(), ref.size)) << out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ColorSimdLevels, ::testing::Values((int)kColorSimdSse2, (int)kColorSimdAvx2),
                         [](const ::testing::TestParamInfo<int>& i) {
                             // Every level other than SSE2 is named Avx2, so a further level needs
                             // its own name here: googletest does not accept duplicates.
                             return i.param == kColorSimdSse2 ? "Sse2" : "Avx2";
                         });

}  // namespace
