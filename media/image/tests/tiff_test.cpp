// TIFF files written by libtiff in every kind, strip layout and compression the
// reader takes, compared with libtiff's own RGBA reading; kinds it refuses; and
// files written by the image class read back by libtiff.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <vector>

#include "image/dib_image.h"
#include "image/dib_rows.h"
#include "image_support.h"
#include "testing/temp_dir.h"

using image_test::Picture;

namespace {

class Tiff : public testing_support::TempDirTest {};

// 23 is no multiple of 4 or 8, so a 1-bit row ends in an unused bit and 8- and 24-bit DIB rows in
// padding bytes; 19 is no multiple of 7, so strips of 7 rows end with a short one. Rounder sizes
// would leave these cases untested.
constexpr uint32_t kWidth = 23, kHeight = 19;

// The defaults describe a file the reader accepts. The tests override fields with designated
// initializers, which have to follow declaration order, so moving a field breaks them.
struct TiffLayout {
    uint16_t bits = 8;
    uint16_t samples = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint32_t rowsPerStrip = 0;  // 0: no RowsPerStrip tag, one strip
    uint16_t compression = COMPRESSION_NONE;
    bool wideMap = true;  // palette values spread over 16 bits, or kept below 256
    bool tiled = false;
};

// Writes a picture of the kind: a pattern whose every sample depends on x and y.
void WriteTiff(const std::string& path, const TiffLayout& s) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, s.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
    if (s.samples == 4) {
        const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (s.photometric == PHOTOMETRIC_PALETTE) {
        // One entry for each possible sample value: 256 at 8 bits, 16 at 4. libtiff takes that
        // length from BitsPerSample, so that tag has to be set first, and it copies the arrays,
        // which end with this block.
        const int n = 1 << s.bits;
        std::vector<uint16_t> r(n), g(n), b(n);
        for (int i = 0; i < n; ++i) {
            // 37 and 91 are odd, so no two of 256 indices share a red or a green: index 10 gives
            // 114, 142, 245. A wrong index shows as a wrong colour.
            const int R = (i * 37) % 256, G = (i * 91) % 256, B = 255 - i % 256;
            // Times 257 repeats the byte in both halves: 114 becomes 29298, or 0x7272. The narrow
            // map stores 114 itself, which a reader taking the high byte would turn into 0.
            r[i] = uint16_t(s.wideMap ? R * 257 : R), g[i] = uint16_t(s.wideMap ? G * 257 : G);
            b[i] = uint16_t(s.wideMap ? B * 257 : B);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    // Rows start on a byte boundary, so the bits are rounded up: 23 one-bit samples take 3 bytes,
    // 23 RGB pixels 69.
    const tmsize_t rowBytes = (tmsize_t(kWidth) * s.bits * (s.planar == PLANARCONFIG_CONTIG ? s.samples : 1) + 7) / 8;
    auto rowOf = [&](uint32_t y, uint16_t plane) {
        // Samples under 8 bits are ORed in below, so the row has to start at zero.
        std::vector<uint8_t> row(size_t(rowBytes), 0);
        for (uint32_t x = 0; x < kWidth; ++x) {
            const int per = s.planar == PLANARCONFIG_CONTIG ? s.samples : 1;
            for (int c = 0; c < per; ++c) {
                // With separate planes c stays 0 and plane takes its place, so a sample has the
                // same value in either arrangement: x 3, y 2, second sample gives 33 + 14 + 50 =
                // 97.
                const uint32_t v = (x * 11 + y * 7 + (c + plane) * 50) & ((1u << std::min<int>(s.bits, 16)) - 1);
                const size_t sample = size_t(x) * per + size_t(c);
                if (s.bits == 8) {
                    row[sample] = uint8_t(v);
                } else if (s.bits == 16) {
                    row[2 * sample] = uint8_t(v * 97), row[2 * sample + 1] = uint8_t(v >> 2);
                } else {
                    const size_t bit = sample * s.bits;
                    // The first sample goes in the highest bits. One-bit sample 10 lands in byte
                    // 1, shifted by 8 - 1 - 2 = 5; 4-bit sample 3 is the low half of byte 1.
                    row[bit / 8] |= uint8_t((v & ((1 << s.bits) - 1)) << (8 - s.bits - bit % 8));
                }
            }
        }
        return row;
    };
    if (s.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
        // The tile size and count come from the tags, so those are set first. Two tiles across and
        // two down cover the picture; a constant filling is enough, as no test compares tiled
        // pixels.
        std::vector<uint8_t> tile(TIFFTileSize(tif), 0x55);
        for (uint32_t t = 0; t < TIFFNumberOfTiles(tif); ++t) TIFFWriteEncodedTile(tif, t, tile.data(), tile.size());
        TIFFClose(tif);
        return;
    }
    const uint32_t rps = s.rowsPerStrip ? s.rowsPerStrip : kHeight;
    if (s.rowsPerStrip) TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
    const uint16_t planes = s.planar == PLANARCONFIG_CONTIG ? 1 : s.samples;
    for (uint16_t plane = 0; plane < planes; ++plane) {
        for (uint32_t y0 = 0; y0 < kHeight; y0 += rps) {
            std::vector<uint8_t> strip;
            // The last strip holds just the rows left: strips of 7 start at rows 0, 7 and 14 and
            // have 7, 7 and 5.
            for (uint32_t y = y0; y < std::min(kHeight, y0 + rps); ++y) {
                const std::vector<uint8_t> row = rowOf(y, plane);
                strip.insert(strip.end(), row.begin(), row.end());
            }
            // With separate planes, the strips of one plane follow those of the plane before, and
            // TIFFComputeStrip finds the number from row and plane.
            ASSERT_NE(
                TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, y0, plane), strip.data(), tmsize_t(strip.size())), -1);
        }
    }
    // Closing writes the directory with the tags; until then the file cannot be read back.
    TIFFClose(tif);
}

// libtiff's own reading, top row first, red-green-blue.
Picture LibtiffPixels(const std::string& path) {
    // Returned as it is when libtiff cannot open or decode the file, so the comparison with a
    // loaded image fails.
    Picture p;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return p;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> rgba(size_t(w) * h);
    // The plain TIFFReadRGBAImage puts the bottom row first, hence the oriented call.
    if (TIFFReadRGBAImageOriented(tif, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
        p = Picture{int(w), int(h), 3, std::vector<uint8_t>(size_t(w) * h * 3)};
        for (size_t i = 0; i < rgba.size(); ++i) {
            p.pixels[3 * i] = uint8_t(TIFFGetR(rgba[i]));
            p.pixels[3 * i + 1] = uint8_t(TIFFGetG(rgba[i]));
            p.pixels[3 * i + 2] = uint8_t(TIFFGetB(rgba[i]));
        }
    }
    TIFFClose(tif);
    return p;
}

}  // namespace

TEST_F(Tiff, EveryKindStripLayoutAndCompressionMatchesLibtiff) {
    struct Kind {
        const char* what;
        TiffLayout layout;
        // Depth expected after loading, not the file's: 1-bit files become 8-bit images.
        int dibBits;
    };
    const Kind kinds[] = {
        {"1-bit min-is-white", {.bits = 1, .photometric = PHOTOMETRIC_MINISWHITE}, 8},
        {"1-bit min-is-black", {.bits = 1, .photometric = PHOTOMETRIC_MINISBLACK}, 8},
        {"grey min-is-black", {.photometric = PHOTOMETRIC_MINISBLACK}, 8},
        {"grey min-is-white", {.photometric = PHOTOMETRIC_MINISWHITE}, 8},
        {"palette, 16-bit map", {.photometric = PHOTOMETRIC_PALETTE}, 8},
        {"palette, 8-bit map", {.photometric = PHOTOMETRIC_PALETTE, .wideMap = false}, 8},
        {"RGB", {.samples = 3, .photometric = PHOTOMETRIC_RGB}, 24},
    };
    // This gives 19 strips, then 3 with a short last one, then one strip with the tag and one
    // without. With 7 kinds and 4 compressions that makes 112 files, each written over the one
    // before.
    const uint32_t stripRows[] = {1, 7, kHeight, 0};
    const uint16_t compressions[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_PACKBITS,
                                     COMPRESSION_ADOBE_DEFLATE};
    for (const Kind& kind : kinds) {
        for (uint32_t rows : stripRows) {
            for (uint16_t compression : compressions) {
                SCOPED_TRACE(testing::Message()
                             << kind.what << ", rows per strip " << rows << ", compression " << compression);
                TiffLayout layout = kind.layout;
                layout.rowsPerStrip = rows;
                layout.compression = compression;
                const std::string path = tmp.file("in.tif");
                WriteTiff(path, layout);
                CDibImage image;
                ASSERT_TRUE(image.LoadTiff(path.c_str()));
                EXPECT_EQ(image.GetBitCount(), kind.dibBits);
                EXPECT_EQ(image.GetWidth(), int(kWidth));
                EXPECT_EQ(image.GetHeight(), int(kHeight));
                EXPECT_EQ(image_test::FromImage(image).pixels, LibtiffPixels(path).pixels);
            }
        }
    }
}

TEST_F(Tiff, KindsTheImageCannotShowAreRefused) {
    struct Case {
        const char* what;
        TiffLayout layout;
    };
    const Case cases[] = {
        {"16-bit grey", {.bits = 16}},
        {"4-bit grey", {.bits = 4}},
        {"2-bit grey", {.bits = 2}},
        {"4-bit palette", {.bits = 4, .photometric = PHOTOMETRIC_PALETTE}},
        {"RGBA", {.samples = 4, .photometric = PHOTOMETRIC_RGB}},
        {"48-bit RGB", {.bits = 16, .samples = 3, .photometric = PHOTOMETRIC_RGB}},
        {"RGB in planes", {.samples = 3, .photometric = PHOTOMETRIC_RGB, .planar = PLANARCONFIG_SEPARATE}},
        {"CMYK", {.samples = 4, .photometric = PHOTOMETRIC_SEPARATED}},
        {"grey with two samples", {.samples = 2}},
        {"tiled", {.tiled = true}},
    };
    for (const Case& c : cases) {
        const std::string path = tmp.file("refused.tif");
        WriteTiff(path, c.layout);
        // A new image for each case, so the null handle below shows that the refused load left
        // nothing behind.
        CDibImage image;
        EXPECT_FALSE(image.LoadTiff(path.c_str())) << c.what;
        EXPECT_EQ(image.GetHandle(), nullptr) << c.what;
        EXPECT_EQ(TiffToDib(path.c_str()), nullptr) << c.what;
    }
    CDibImage image;
    EXPECT_FALSE(image.LoadTiff(tmp.file("missing.tif").c_str()));
    image_test::WriteBytes(tmp.file("text.tif"), {'h', 'e', 'l', 'l', 'o'});
    EXPECT_FALSE(image.LoadTiff(tmp.file("text.tif").c_str()));
}

TEST_F(Tiff, SavedFilesReadBackInLibtiff) {
    // 24 bits, 8-bit grey, 8-bit with a colour table, 1 bit and 32 bits.
    CDibImage rgb;
    const Picture picture = image_test::Gradient(kWidth, kHeight);
    ASSERT_TRUE(rgb.Create(kWidth, kHeight, 24));
    {
        // The block ends the row lock before the image is saved. DIB pixels are stored blue,
        // green, red, so the picture's bytes go in reversed.
        CDibRowLock24 rows(rgb);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                const uint8_t* p = picture.At(int(x), int(y));
                rows[int(y)][3 * x] = p[2], rows[int(y)][3 * x + 1] = p[1], rows[int(y)][3 * x + 2] = p[0];
            }
    }
    CDibImage grey;
    ASSERT_TRUE(grey.Create(kWidth, kHeight, 8));
    {
        CDibRowLock8 rows(grey);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) rows[int(y)][x] = uint8_t(x * 10 + y);
    }
    CDibImage palette;
    const std::string palettePath = tmp.file("palette.tif");
    WriteTiff(palettePath, TiffLayout{.photometric = PHOTOMETRIC_PALETTE});
    ASSERT_TRUE(palette.LoadTiff(palettePath.c_str()));
    CDibImage bilevel;
    ASSERT_TRUE(bilevel.Create(kWidth, kHeight, 1));
    {
        auto* dib = static_cast<BYTE*>(GlobalLock(bilevel.GetHandle()));
        // The colour table follows the 40-byte header, and RGBQUAD starts with blue, so the two
        // entries are red and green. A save that took 1 bit to mean black and white would fail the
        // comparison.
        auto* table = reinterpret_cast<RGBQUAD*>(dib + 40);
        table[0] = RGBQUAD{0, 0, 200, 0};
        table[1] = RGBQUAD{0, 200, 0, 0};
        BYTE* bits = FindDibBits(dib);
        // A 1-bit row of 23 pixels is padded to 4 bytes, so 76 bytes are filled, from 0x5A up to
        // 0xA5 without wrapping.
        for (uint32_t i = 0; i < 4 * kHeight; ++i) bits[i] = BYTE(0x5A + i);
        GlobalUnlock(bilevel.GetHandle());
    }
    CDibImage wide;
    ASSERT_TRUE(wide.Create(kWidth, kHeight, 32));

    for (CDibImage* image : {&rgb, &grey, &palette, &bilevel, &wide}) {
        SCOPED_TRACE(image->GetBitCount());
        const std::string path = tmp.file("saved.tif");
        ASSERT_TRUE(image->SaveTiff(path.c_str()));
        // A 32-bit image is compared through its 24-bit form. Only this copy is converted, so the
        // file comes from the 32-bit image itself.
        CDibImage shown(*image);
        if (shown.GetBitCount() == 32) {
            ASSERT_TRUE(shown.ConvertTo24());
        }
        EXPECT_EQ(LibtiffPixels(path).pixels, image_test::FromImage(shown).pixels);
        CDibImage back;
        ASSERT_TRUE(back.Load(path.c_str()));
        EXPECT_EQ(image_test::FromImage(back).pixels, image_test::FromImage(shown).pixels);
    }
    // An image that holds nothing and a path in a folder that does not exist both have to fail.
    EXPECT_FALSE(CDibImage().SaveTiff(tmp.file("empty.tif").c_str()));
    EXPECT_FALSE(rgb.SaveTiff(tmp.file("missing/x.tif").c_str()));
}
