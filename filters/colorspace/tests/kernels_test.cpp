// The converters' arithmetic on known pixels, their layouts and orientation.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "colorkernels/kernels.h"
#include "kernel_test_util.h"

using colorspace_test::Buffer;
using colorspace_test::PictureOf;

namespace {

// RGB8 is missing here because RefusesWhatItCannotDo expects it to be refused as an output format.
const int kRgbOutputs[] = {kColorArgb32, kColorRgb32, kColorRgb24, kColorRgb555, kColorRgb565};

// Source, destination and converted region all get the same size, so a test only changes the
// fields it is about. The job keeps raw pointers into src and dst, so both buffers must outlive
// it. The palette and uFirst are left as ColorJob sets them.
ColorJob Job(int in, const Buffer& src, int w, int h, int out, Buffer& dst, BOOL bottomUp = TRUE) {
    ColorJob j;
    j.inFormat = in;
    j.src = src.data();
    j.srcWidth = w;
    j.srcHeight = h;
    j.outFormat = out;
    j.outBottomUp = bottomUp;
    j.dst = dst.data();
    j.dstWidth = w;
    j.dstHeight = h;
    j.width = w;
    j.height = h;
    return j;
}

// A 2×2 picture of one colour in the given YUV format.
Buffer YuvPicture(int format, uint8_t y, uint8_t u, uint8_t v, int w = 2, int h = 2) {
    Buffer b = PictureOf(format, w, h);
    // Planar layout: w*h bytes of Y, then a quarter as many of V, then as many of U. A 2×2 picture
    // has Y in bytes 0 to 3, V in byte 4 and U in byte 5.
    if (format == kColorYv12) {
        std::memset(b.data(), y, (size_t)w * h);
        std::memset(b.data() + w * h, v, (size_t)w * h / 4);
        std::memset(b.data() + w * h + w * h / 4, u, (size_t)w * h / 4);
    } else {
        // Packed formats keep two pixels in four bytes with one shared U and V, so 2×2 pixels make
        // two groups. The rows follow each other without padding, which needs an even width.
        for (int i = 0; i < w * h / 2; ++i) {
            uint8_t* p = b.data() + i * 4;
            if (format == kColorYuy2) {
                p[0] = y;
                p[1] = u;
                p[2] = y;
                p[3] = v;
            } else {
                p[0] = u;
                p[1] = y;
                p[2] = v;
                p[3] = y;
            }
        }
    }
    return b;
}

// Blue, green, red of pixel 0 of an RGB picture.
std::array<int, 3> FirstPixel(int format, const Buffer& b) {
    // Pixel 0 is the first in memory, which is the bottom row of a bottom-up picture.
    const uint8_t* p = b.data();
    if (format == kColorRgb555) {
        // The 16-bit value is stored low byte first. Each field is shifted up to eight bits with
        // zeros below, so a full five-bit field reads back as 31 << 3 = 248 and a full six-bit one
        // as 63 << 2 = 252.
        int c = p[0] | p[1] << 8;
        return {(c & 31) << 3, ((c >> 5) & 31) << 3, ((c >> 10) & 31) << 3};
    }
    if (format == kColorRgb565) {
        int c = p[0] | p[1] << 8;
        return {(c & 31) << 3, ((c >> 5) & 63) << 2, ((c >> 11) & 31) << 3};
    }
    return {p[0], p[1], p[2]};
}

TEST(ColorKernels, NeutralBlackAndWhiteFromEveryYuvInput) {
    struct Case {
        int in;
        uint8_t y;
        int expected;
    };
    const Case cases[] = {{kColorYuy2, 16, 0},
                          {kColorUyvy, 16, 0},
                          {kColorYv12, 16, 0},
                          // Planar input uses the fixed-point form, packed input the tables.
                          {kColorYv12, 235, 253},
                          {kColorYuy2, 235, 255},
                          {kColorUyvy, 235, 255}};
    for (const Case& c : cases)
        for (int out : kRgbOutputs) {
            // U and V of 128 carry no colour, so blue, green and red must all come out equal and
            // one expected value serves for the three.
            Buffer src = YuvPicture(c.in, c.y, 128, 128);
            Buffer dst = PictureOf(out, 2, 2);
            ASSERT_TRUE(ColorConvert(Job(c.in, src, 2, 2, out, dst)));
            auto px = FirstPixel(out, dst);
            int expected = c.expected;
            // Five bits per channel are expected in both 16-bit formats, for green in RGB565 as
            // well: 253 and 255 both become 248, which is a green field of 62 and not 63.
            if (out == kColorRgb555 || out == kColorRgb565) expected &= 0xF8;
            for (int ch : px) EXPECT_EQ(expected, ch) << "in " << c.in << " out " << out << " Y " << int(c.y);
        }
}

// RGB to YUV uses the full range: white gives Y 255, whereas the YUV inputs in the test above
// treat 235 as white. The fractions of Y are cut off, not rounded: pure green is 0.587 × 255 =
// 149.7 and gives 149. All four pixels are alike, so averaging the chroma cannot change the
// result.
TEST(ColorKernels, RgbToYuvValues) {
    struct Case {
        uint8_t b, g, r;
        int y, u, v;
    };
    const Case cases[] = {{0, 0, 255, 76, 90, 255}, {255, 0, 0, 29, 238, 102},  {0, 255, 0, 149, 54, 0},
                          {0, 0, 0, 0, 128, 128},   {77, 77, 77, 77, 128, 128}, {255, 255, 255, 255, 128, 128}};
    for (const Case& c : cases) {
        Buffer src = PictureOf(kColorRgb24, 2, 2);
        for (int i = 0; i < 2; ++i)
            for (int x = 0; x < 2; ++x) {
                // Two RGB24 pixels take six bytes but a row is padded to eight, so row 1 must be
                // found through ColorRowBytes and not at x * 3 from the end of row 0.
                uint8_t* p = src.data() + i * ColorRowBytes(kColorRgb24, 2) + x * 3;
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
            }
        Buffer yuy2 = PictureOf(kColorYuy2, 2, 2), uyvy = PictureOf(kColorUyvy, 2, 2),
               yv12 = PictureOf(kColorYv12, 2, 2);
        ASSERT_TRUE(ColorConvert(Job(kColorRgb24, src, 2, 2, kColorYuy2, yuy2)));
        ASSERT_TRUE(ColorConvert(Job(kColorRgb24, src, 2, 2, kColorUyvy, uyvy)));
        ASSERT_TRUE(ColorConvert(Job(kColorRgb24, src, 2, 2, kColorYv12, yv12)));
        // One group of four bytes covers both pixels of row 0. Y must appear twice, and the order
        // of the bytes is what tells the two packed formats apart.
        EXPECT_EQ((std::array<int, 4>{c.y, c.u, c.y, c.v}), (std::array<int, 4>{yuy2[0], yuy2[1], yuy2[2], yuy2[3]}));
        EXPECT_EQ((std::array<int, 4>{c.u, c.y, c.v, c.y}), (std::array<int, 4>{uyvy[0], uyvy[1], uyvy[2], uyvy[3]}));
        // YV12: Y plane, then V, then U.
        EXPECT_EQ((std::array<int, 3>{c.y, c.v, c.u}), (std::array<int, 3>{yv12[0], yv12[4], yv12[5]}));
    }
}

TEST(ColorKernels, YuvToYv12TakesChromaOfEvenRowsOnly) {
    for (int in : {kColorYuy2, kColorUyvy}) {
        // Both pictures start out equal, and only the chroma of row 1 is changed in b. Equal
        // outputs therefore show that row 1 adds nothing: a mean would turn U into about (60 + 1)
        // / 2 = 30.
        Buffer a = YuvPicture(in, 100, 60, 200, 4, 2), b = YuvPicture(in, 100, 60, 200, 4, 2);
        // Change the chroma of row 1 of the second picture.
        int u = in == kColorYuy2 ? 1 : 0;
        for (int pair = 0; pair < 2; ++pair) {
            // Row 1 starts at byte 8, since four pixels take two bytes each.
            b[8 + pair * 4 + u] = 1;
            b[8 + pair * 4 + u + 2] = 2;
        }
        Buffer outA = PictureOf(kColorYv12, 4, 2), outB = PictureOf(kColorYv12, 4, 2);
        ASSERT_TRUE(ColorConvert(Job(in, a, 4, 2, kColorYv12, outA)));
        ASSERT_TRUE(ColorConvert(Job(in, b, 4, 2, kColorYv12, outB)));
        EXPECT_EQ(0, std::memcmp(outA.data(), outB.data(), outA.size));
        // Eight bytes of Y come first, then two of V and two of U, so the planes start at 8 and
        // 10.
        EXPECT_EQ(200, outA[8]);  // V plane
        EXPECT_EQ(60, outA[10]);  // U plane
    }
}

TEST(ColorKernels, UFirstPlanesGiveTheSamePicture) {
    const int w = 4, h = 2;
    // The two buffers hold the same picture and differ only in which chroma plane comes first. U
    // and V have values far apart, so a mix-up of the planes would show in the output.
    Buffer yv12 = PictureOf(kColorYv12, w, h), i420 = PictureOf(kColorYv12, w, h);
    for (int i = 0; i < w * h; ++i) yv12[i] = i420[i] = (uint8_t)(16 + i * 20);
    const uint8_t v[2] = {30, 40}, u[2] = {200, 210};
    std::memcpy(yv12.data() + 8, v, 2);
    std::memcpy(yv12.data() + 10, u, 2);
    std::memcpy(i420.data() + 8, u, 2);
    std::memcpy(i420.data() + 10, v, 2);
    // One output each of the planar, packed and RGB kind. With YV12 output, equal bytes also mean
    // that the plane order written does not follow the order of the input.
    for (int out : {kColorYv12, kColorYuy2, kColorRgb24}) {
        Buffer a = PictureOf(out, w, h), b = PictureOf(out, w, h);
        ColorJob ja = Job(kColorYv12, yv12, w, h, out, a), jb = Job(kColorYv12, i420, w, h, out, b);
        jb.uFirst = TRUE;
        ASSERT_TRUE(ColorConvert(ja));
        ASSERT_TRUE(ColorConvert(jb));
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size)) << out;
    }
}

// 0x0C is 00001100 in binary. Its top six bits are 3, so 32-bit input gives 3 << 5 = 96. Cut to
// five bits it is 1, which sits one place higher in the six-bit field and gives 1 << 6 = 64.
TEST(ColorKernels, RgbToRgb565GreenBits) {
    // Green 0x0C has its sixth-highest bit set: only 32-bit input keeps it.
    Buffer rgb32 = PictureOf(kColorRgb32, 2, 1), rgb24 = PictureOf(kColorRgb24, 2, 1);
    rgb32[1] = 0x0C;
    rgb24[1] = 0x0C;
    Buffer a = PictureOf(kColorRgb565, 2, 1), b = PictureOf(kColorRgb565, 2, 1);
    ASSERT_TRUE(ColorConvert(Job(kColorRgb32, rgb32, 2, 1, kColorRgb565, a)));
    ASSERT_TRUE(ColorConvert(Job(kColorRgb24, rgb24, 2, 1, kColorRgb565, b)));
    EXPECT_EQ(3 << 5, a[0] | a[1] << 8);
    EXPECT_EQ(1 << 6, b[0] | b[1] << 8);
}

TEST(ColorKernels, RgbExpansionsAndPalette) {
    Buffer rgb555 = PictureOf(kColorRgb555, 2, 1);
    // Blue fills bits 0 to 4, green starts at bit 5 and red at bit 10, which is bit 2 of the
    // second byte. The pixel is 0x403F.
    rgb555[0] = 0x1F | (0x01 << 5);  // blue 31, green 0b00001 (low bits)
    rgb555[1] = (0x10 << 2);         // red 16
    Buffer out24 = PictureOf(kColorRgb24, 2, 1);
    ASSERT_TRUE(ColorConvert(Job(kColorRgb555, rgb555, 2, 1, kColorRgb24, out24)));
    // Fields are widened by a shift alone, without copying high bits into the low ones: 31 becomes
    // 0xF8 and not 0xFF, 1 becomes 0x08 and 16 becomes 0x80.
    EXPECT_EQ((std::array<int, 3>{0xF8, 0x08, 0x80}), (std::array<int, 3>{out24[0], out24[1], out24[2]}));

    // Entries are four bytes in the order blue, green, red and an unused byte. That byte is 0
    // here, while the output must still have alpha 0xFF.
    const uint8_t palette[2 * 4] = {10, 20, 30, 0, 40, 50, 60, 0};
    Buffer rgb8 = PictureOf(kColorRgb8, 4, 1);
    rgb8[0] = 1;
    rgb8[1] = 0;
    rgb8[2] = 7;
    rgb8[3] = 255;  // 7 and 255 lie past the two entries
    Buffer out32 = PictureOf(kColorArgb32, 4, 1);
    ColorJob j = Job(kColorRgb8, rgb8, 4, 1, kColorArgb32, out32);
    j.palette = palette;
    // The entry count limits the lookup. Indices 7 and 255 must give opaque black and not whatever
    // follows the eight palette bytes in memory.
    j.paletteEntries = 2;
    ASSERT_TRUE(ColorConvert(j));
    const uint8_t expected[16] = {40, 50, 60, 0xFF, 10, 20, 30, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF};
    EXPECT_EQ(0, std::memcmp(expected, out32.data(), 16));
}

// The fill value 7 stands in the fourth byte of the RGB32 and the ARGB32 source alike. Only ARGB32
// input may pass it on, as that byte has no meaning in RGB32. The output starts at 0, so an alpha
// that is never written fails too.
TEST(ColorKernels, Argb32AlwaysOpaqueUnlessCopied) {
    Buffer yuy2 = YuvPicture(kColorYuy2, 100, 128, 128);
    Buffer rgb24 = PictureOf(kColorRgb24, 2, 2, 7);
    Buffer rgb32 = PictureOf(kColorRgb32, 2, 2, 7);
    Buffer argb = PictureOf(kColorArgb32, 2, 2, 7);
    struct Case {
        int in;
        const Buffer* src;
        int alpha;
    };
    const Case cases[] = {
        {kColorYuy2, &yuy2, 0xFF}, {kColorRgb24, &rgb24, 0xFF}, {kColorRgb32, &rgb32, 0xFF}, {kColorArgb32, &argb, 7}};
    for (const Case& c : cases) {
        Buffer out = PictureOf(kColorArgb32, 2, 2, 0);
        ASSERT_TRUE(ColorConvert(Job(c.in, *c.src, 2, 2, kColorArgb32, out)));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.alpha, out[i * 4 + 3]) << c.in;
    }
}

TEST(ColorKernels, Yv12ChromaIsTheMeanOfItsOwnBlock) {
    // Columns 0-1 red, 2-3 blue: each 2×2 block is one colour, so its mean is exact.
    const int w = 4, h = 2;
    Buffer src = PictureOf(kColorRgb24, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = src.data() + y * ColorRowBytes(kColorRgb24, w) + x * 3;
            // Setting byte 2 makes the pixel red and byte 0 makes it blue, as RGB24 is stored blue
            // first.
            if (x < 2) p[2] = 255;
            else p[0] = 255;
        }
    Buffer out = PictureOf(kColorYv12, w, h);
    ASSERT_TRUE(ColorConvert(Job(kColorRgb24, src, w, h, kColorYv12, out)));
    // Bytes 8 and 9 are V, 10 and 11 are U, each with the red block first. The numbers are those
    // for pure red and pure blue in RgbToYuvValues. A block that was off by one column would mix
    // the two colours and miss them.
    EXPECT_EQ((std::array<int, 4>{255, 102, 90, 238}), (std::array<int, 4>{out[8], out[9], out[10], out[11]}));
}

TEST(ColorKernels, OrientationOfRgbOutput) {
    // Two rows of different grey: the first YUY2 row lands last in a bottom-up picture.
    Buffer src = PictureOf(kColorYuy2, 2, 2);
    // Through the packed tables Y 16 becomes 0 and Y 235 becomes 255, so a single byte tells which
    // source row ended up where.
    const uint8_t rows[2][4] = {{16, 128, 16, 128}, {235, 128, 235, 128}};
    std::memcpy(src.data(), rows, 8);
    for (BOOL bottomUp : {TRUE, FALSE}) {
        Buffer out = PictureOf(kColorRgb24, 2, 2);
        ASSERT_TRUE(ColorConvert(Job(kColorYuy2, src, 2, 2, kColorRgb24, out, bottomUp)));
        LONG stride = ColorRowBytes(kColorRgb24, 2);
        EXPECT_EQ(bottomUp ? 255 : 0, out[0]);
        EXPECT_EQ(bottomUp ? 0 : 255, out[stride]);
    }
    // RGB input is bottom-up: it reaches a top-down RGB output flipped and a bottom-up one unchanged.
    Buffer rgb = PictureOf(kColorRgb24, 2, 2);
    // This is the blue byte of the first pixel in memory, which belongs to the bottom row of the
    // picture.
    rgb[0] = 9;
    for (BOOL bottomUp : {TRUE, FALSE}) {
        Buffer out = PictureOf(kColorRgb32, 2, 2);
        ASSERT_TRUE(ColorConvert(Job(kColorRgb24, rgb, 2, 2, kColorRgb32, out, bottomUp)));
        // An RGB32 row of two pixels is eight bytes, so index 8 is the start of the second row.
        EXPECT_EQ(9, out[bottomUp ? 0 : 8]);
    }
}

TEST(ColorKernels, RgbRowsArePaddedToFourBytes) {
    // Rows round up to a multiple of four: 5 × 3 = 15 becomes 16, 5 × 2 = 10 becomes 12, and 5
    // becomes 8.
    EXPECT_EQ(16, ColorRowBytes(kColorRgb24, 5));
    EXPECT_EQ(12, ColorRowBytes(kColorRgb555, 5));
    EXPECT_EQ(8, ColorRowBytes(kColorRgb8, 5));
    EXPECT_EQ(20, ColorRowBytes(kColorRgb32, 5));
    EXPECT_EQ(12, ColorRowBytes(kColorYuy2, 6));
    EXPECT_EQ(6u * 4 + 2 * 3 * 2, ColorImageBytes(kColorYv12, 6, 4));
    // A size of 0 means that the picture cannot exist in that format: YV12 needs an even height
    // and YUY2 an even width.
    EXPECT_EQ(0u, ColorImageBytes(kColorYv12, 6, 3));
    EXPECT_EQ(0u, ColorImageBytes(kColorYuy2, 5, 3));

    // Second row of a 5-wide RGB24 picture starts at byte 16; the pad bytes stay.
    Buffer src = YuvPicture(kColorYv12, 235, 128, 128, 6, 2);
    Buffer out = PictureOf(kColorRgb24, 5, 2, 0x11);
    ColorJob j = Job(kColorYv12, src, 6, 2, kColorRgb24, out);
    // The output is five pixels wide but only four columns are converted. Bytes 12 to 14 are the
    // fifth pixel and byte 15 is padding, so all four must keep the fill value.
    j.dstWidth = 5;
    j.width = 4;
    ASSERT_TRUE(ColorConvert(j));
    EXPECT_EQ(253, out[16]);
    EXPECT_EQ(0x11, out[12]);
    EXPECT_EQ(0x11, out[15]);
    EXPECT_TRUE(out.GuardsIntact());
}

TEST(ColorKernels, NarrowerOutputKeepsTheInputRowPitch) {
    // Input 8 wide with a distinct grey per row; output 4 wide: row r of the output
    // must still come from input row r.
    const int w = 8, h = 4;
    Buffer src = PictureOf(kColorYuy2, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) {
            uint8_t* p = src.data() + y * 2 * w + x * 4;
            // Values run from 40 to 43 in row 0 and from 80 to 83 in row 1, so each byte names its
            // row and pair. With the pitch of the output, 8 bytes and not 16, output row 1 would
            // start at pair 2 of input row 0 and show 42 where 80 is expected.
            p[0] = p[2] = (uint8_t)(40 + 40 * y + x);
            p[1] = p[3] = 128;
        }
    Buffer out = PictureOf(kColorYuy2, 4, h);
    ColorJob j = Job(kColorYuy2, src, w, h, kColorYuy2, out);
    j.dstWidth = 4;
    j.width = 4;
    ASSERT_TRUE(ColorConvert(j));
    for (int y = 0; y < h; ++y) EXPECT_EQ(40 + 40 * y, out[y * 8]) << y;
    EXPECT_TRUE(out.GuardsIntact());
}

TEST(ColorKernels, RefusesWhatItCannotDo) {
    Buffer src = PictureOf(kColorRgb24, 8, 8), dst = PictureOf(kColorRgb24, 8, 8);
    ColorJob ok = Job(kColorRgb24, src, 8, 8, kColorRgb24, dst);
    // The unchanged job has to succeed first; otherwise the refusals below could have a cause
    // other than the one field changed.
    EXPECT_TRUE(ColorConvert(ok));
    struct Case {
        const char* what;
        ColorJob job;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh copy of the good job, so changes do not add up.
    auto add = [&](const char* what, auto change) {
        ColorJob j = ok;
        change(j);
        cases.push_back({what, j});
    };
    add("RGB565 is no input", [](ColorJob& j) { j.inFormat = kColorRgb565; });
    add("RGB8 is no output", [](ColorJob& j) { j.outFormat = kColorRgb8; });
    add("unknown format", [](ColorJob& j) { j.outFormat = 4; });
    add("region wider than the output", [](ColorJob& j) { j.dstWidth = 6; });
    add("region taller than the input", [](ColorJob& j) { j.srcHeight = 7; });
    // The width of the output and of the region shrink together, so that the odd width is the only
    // thing wrong and not a region that fails to fit.
    add("odd width for YUY2", [](ColorJob& j) {
        j.outFormat = kColorYuy2;
        j.dstWidth = j.width = 7;
    });
    add("odd height for YV12", [](ColorJob& j) {
        j.outFormat = kColorYv12;
        j.height = 7;
    });
    // Job sets no palette, so changing the input format is enough.
    add("RGB8 without a palette", [](ColorJob& j) { j.inFormat = kColorRgb8; });
    // The value is even, so a test for odd widths alone would let it through.
    add("negative size", [](ColorJob& j) { j.width = -2; });
    for (const Case& c : cases) EXPECT_FALSE(ColorConvert(c.job)) << c.what;
    // Several of these jobs describe a size or format that dst was not made for, so they have to
    // be turned down before anything is written.
    EXPECT_TRUE(dst.GuardsIntact());
}

}  // namespace
