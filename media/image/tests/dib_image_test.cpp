// The image class: blocks, headers, row tables, palettes, GDI and the conversion
// of 16- and 32-bit pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/dib_image.h"
#include "image/dib_rows.h"
#include "image_support.h"
#include "mfc/gdi.h"
#include "testing/window_support.h"
#include "user/wingdi.h"
#include "user/winuser.h"

using image_test::FromImage;
using image_test::Picture;

namespace {

// Checks CDibImage and the DIB helper functions against values worked out by hand. Most tests
// build a picture with Create or from a packed DIB assembled in memory, then look at the raw
// block, the row tables or the pixels GDI hands back. DIB rows run bottom-up and blue first, while
// the expected pictures run top-down and red first, so many tests convert between the two. Raw
// pointers into a block come from GlobalLock, and each such lock is paired with an unlock before
// the image goes.
size_t BlockSize(const CDibImage& image) { return GlobalSize(image.GetHandle()); }

// A packed DIB made byte by byte: a header, a table and rows as given.
std::vector<BYTE> PackedDib(int width, int height, int bits, DWORD compression, const std::vector<BYTE>& table,
                            const std::vector<BYTE>& rows, DWORD clrUsed = 0) {
    // Nothing here ties the fields to the bytes that follow, so a test can state a size or colour
    // count that the table and rows do not bear out. Only biSizeImage is taken from the real rows.
    BITMAPINFOHEADER h{sizeof h, width, height, 1, WORD(bits), compression, DWORD(rows.size()), 0, 0, clrUsed, 0};
    std::vector<BYTE> dib(sizeof h);
    std::memcpy(dib.data(), &h, sizeof h);
    // The table bytes may be colour entries or, for BI_BITFIELDS, the three channel masks, as both
    // lie straight after the header.
    dib.insert(dib.end(), table.begin(), table.end());
    dib.insert(dib.end(), rows.begin(), rows.end());
    return dib;
}

// Packs red, green, blue bytes into 0xRRGGBB, the form of the expected colours: 0x12, 0x34, 0x56
// give 0x123456.
uint32_t Rgb(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }

}  // namespace

TEST(DibImage, FreshImageIsEmpty) {
    CDibImage image;
    EXPECT_EQ(image.GetWidth(), 1);
    EXPECT_EQ(image.GetHeight(), 1);
    EXPECT_EQ(image.GetBitCount(), -1);
    EXPECT_EQ(image.GetHandle(), nullptr);
    EXPECT_FALSE(image.CreatePalette());
    EXPECT_FALSE(image.SwapWithBackup());
    // Starting from a non-null value shows that a failed CreateBitmap clears the output rather
    // than leaving it alone.
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    EXPECT_FALSE(image.CreateBitmap(&bitmap));
    EXPECT_EQ(bitmap, nullptr);
}

// The block is a 40-byte header, table room where there is any, and padded rows. 1064 is 40 plus
// 256 entries of 4 bytes, and that room is kept at 1 and 4 bits too, though the pixels start right
// after the 2 or 16 entries in use. At 32 bits the room exists but the pixels start at 40.
TEST(DibImage, CreateSizesTheBlockByDepth) {
    struct Case {
        int width, height, bits;
        size_t block;
        size_t bitsOffset;
    };
    const Case cases[] = {
        {5, 3, 24, 40 + 16 * 3, 40},         // 15 bytes a row padded to 16
        {4, 2, 24, 40 + 12 * 2, 40},         // already a multiple of 4
        {5, 3, 8, 1064 + 8 * 3, 1064},       // 256-entry table
        {3, 2, 16, 40 + 8 * 2, 40},          // 6 bytes padded to 8
        {3, 2, 32, 1064 + 12 * 2, 40},       // table room, no table
        {33, 2, 1, 1064 + 8 * 2, 48},        // 2 entries; 33 bits make 8 bytes
        {9, 2, 4, 1064 + 8 * 2, 40 + 64},    // 16 entries
        {1000, 1000, 24, 40 + 3000000, 40},  // no padding needed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
        CDibImage image;
        ASSERT_TRUE(image.Create(c.width, c.height, c.bits));
        EXPECT_EQ(BlockSize(image), c.block);
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
        EXPECT_EQ(image.GetBitCount(), c.bits);
        EXPECT_EQ(image.GetPalette(), nullptr);
        auto* dib = static_cast<BYTE*>(GlobalLock(image.GetHandle()));
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib);
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biPlanes, 1);
        EXPECT_EQ(h->biCompression, DWORD(BI_RGB));
        EXPECT_EQ(size_t(FindDibBits(dib) - dib), c.bitsOffset);
        // Rows are rounded up to 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 is 4,
        // so 16 bytes a row and 48 for 3 rows.
        EXPECT_EQ(h->biSizeImage, DWORD(((c.width * c.bits + 31) / 32) * 4 * c.height));
        GlobalUnlock(image.GetHandle());
    }
}

// Create fills the table but makes no palette object. That comes from UpdateFromDib(TRUE), which
// builds it from the table in the block.
TEST(DibImage, EightBitsGetAGreyRampButNoPalette) {
    CDibImage image;
    ASSERT_TRUE(image.Create(4, 4, 8));
    auto* dib = static_cast<BYTE*>(GlobalLock(image.GetHandle()));
    EXPECT_EQ(reinterpret_cast<BITMAPINFOHEADER*>(dib)->biClrUsed, 256u);
    EXPECT_EQ(DibNumColors(dib), 256);
    EXPECT_EQ(PaletteSize(dib), 1024);
    auto* table = reinterpret_cast<RGBQUAD*>(dib + 40);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(table[i].rgbRed, i);
        ASSERT_EQ(table[i].rgbGreen, i);
        ASSERT_EQ(table[i].rgbBlue, i);
        ASSERT_EQ(table[i].rgbReserved, 0);
    }
    GlobalUnlock(image.GetHandle());
    EXPECT_EQ(image.GetPalette(), nullptr);
    EXPECT_TRUE(image.UpdateFromDib(TRUE));
    ASSERT_NE(image.GetPalette(), nullptr);
    PALETTEENTRY e[3];
    // On a grey ramp entry 99 has red 99, so this shows that the palette follows the table and its
    // order.
    EXPECT_EQ(image.GetPalette()->GetPaletteEntries(99, 1, e), 1u);
    EXPECT_EQ(e[0].peRed, 99);
}

// Covers sizes that are not positive, unsupported depths and sizes that are too large. The last
// case, 2^30 pixels at one byte each, would still fit a 32-bit size, so Create must have a limit
// of its own below that.
TEST(DibImage, CreateRefusesWhatADibCannotHold) {
    const int cases[][3] = {
        {0, 5, 24},
        {5, 0, 24},
        {-3, 5, 24},
        {5, -2, 24},
        {5, 5, 2},
        {5, 5, 0},
        {5, 5, 48},
        {70000, 70000, 24},  // 4.9 gigapixels: more than 32 bits of size
        {65536, 65536, 1},   // the product overflows 32 bits
        {1 << 20, 1 << 10, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << "x" << c[1] << "x" << c[2]);
        CDibImage image;
        EXPECT_FALSE(image.Create(c[0], c[1], c[2]));
        EXPECT_EQ(image.GetHandle(), nullptr);
    }
}

TEST(DibImage, TwentyFourBitImagesHaveNoPalette) {
    CDibImage image;
    ASSERT_TRUE(image.Create(2, 2, 24));
    // Asking for a palette fails when the DIB has no colour table, and no palette is left behind.
    EXPECT_FALSE(image.UpdateFromDib(TRUE));
    EXPECT_EQ(image.GetPalette(), nullptr);
    EXPECT_FALSE(image.CreatePalette());
}

TEST(DibImage, RowTablesListTheTopRowFirst) {
    CDibImage image;
    ASSERT_TRUE(image.Create(3, 3, 24));
    auto* dib = static_cast<BYTE*>(GlobalLock(image.GetHandle()));
    // This address is compared after the unlock, so the checks below need the block to stay where
    // it is between locks.
    BYTE* bits = FindDibBits(dib);
    GlobalUnlock(image.GetHandle());
    {
        CDibRowLock24 rows(image);
        ASSERT_EQ(rows.GetRowCount(), 3);
        EXPECT_EQ(rows.GetStride(), 12);
        // Three pixels at 24 bits take 9 bytes, padded to 12. The top row is stored last, so it
        // starts 24 bytes after the bottom one.
        EXPECT_EQ(rows[0], bits + 2 * 12);  // the third row in memory
        EXPECT_EQ(rows[2], bits);
    }
    {
        CDibRowLock24 rows(image.GetHandle());
        ASSERT_EQ(rows.GetRowCount(), 3);
        EXPECT_EQ(rows[1], bits + 12);
    }
    // The block is unlocked again when the tables go.
    EXPECT_EQ(GlobalFlags(image.GetHandle()) & GMEM_LOCKCOUNT, 0u);

    CDibImage grey;
    ASSERT_TRUE(grey.Create(5, 2, 8));
    CDibRowLock8 rows(grey);
    ASSERT_EQ(rows.GetRowCount(), 2);
    EXPECT_EQ(rows.GetStride(), 8);
    // Five bytes are padded to 8, and the next row down the picture lies 8 bytes earlier in
    // memory.
    EXPECT_EQ(rows[1] - rows[0], -8);

    CDibRowLockTag tag(7);
    EXPECT_EQ(tag.GetValue(), 7);
    // A tag made from a plain number carries that value and lists no rows.
    EXPECT_EQ(tag.GetRowCount(), 0);
}

TEST(DibImage, RowTablesRefuseRowsPastTheBlock) {
    // An 8-bit DIB read as 24-bit rows would reach three times as far.
    CDibImage grey;
    ASSERT_TRUE(grey.Create(64, 64, 8));
    // At 8 bits the block holds 1064 + 64 * 64 = 5160 bytes, while 64 rows of 192 bytes would need
    // 12288. The lock then lists no rows at all, not just those that fit, so a loop over
    // GetRowCount does nothing.
    CDibRowLock24 rows(grey.GetHandle());
    EXPECT_EQ(rows.GetRowCount(), 0);
    CDibRowLock24 none(static_cast<HGLOBAL>(nullptr));
    EXPECT_EQ(none.GetRowCount(), 0);
}

// Goes through each depth with a width that leaves padding or a partly used byte in most cases.
// The bits passed in are whole padded rows in DIB order, and CopyBits has to give the same bytes
// back.
TEST(DibImage, CreateFromBitsPutsRowsAfterTheTable) {
    struct Case {
        int bits;
        int width;
    };
    for (Case c : {Case{1, 20}, Case{4, 7}, Case{8, 5}, Case{24, 3}, Case{16, 3}, Case{32, 2}}) {
        SCOPED_TRACE(c.bits);
        const int height = 3;
        const size_t stride = ((size_t(c.width) * c.bits + 31) / 32) * 4;
        std::vector<BYTE> rows(stride * height);
        // The longest case has 36 bytes, so the values run from 1 to 246 without a repeat or a
        // zero. A shifted row, or one written over the zeroed table, would show.
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = BYTE(i * 7 + 1);
        CDibImage image;
        ASSERT_TRUE(image.CreateFromBits(rows.data(), c.width, height, c.bits));
        std::vector<BYTE> back(rows.size());
        image.CopyBits(back.data());
        EXPECT_EQ(back, rows);
        // The colour table is left as Create made it.
        auto* dib = static_cast<BYTE*>(GlobalLock(image.GetHandle()));
        EXPECT_EQ(size_t(FindDibBits(dib) - dib), 40u + PaletteSize(dib));
        // Below 8 bits Create leaves the table zeroed. The 8-bit case has its grey ramp and is
        // left out, and the deeper ones have no table to look at.
        for (size_t i = 40; i < 40u + PaletteSize(dib) && c.bits < 8; ++i) ASSERT_EQ(dib[i], 0) << i;
        GlobalUnlock(image.GetHandle());
    }
}

// A core header is 12 bytes and its entries are 3, without the reserved byte, so 16 colours take
// 48 bytes and the pixels start at 60. Reading the entries as 4 bytes would shift both colours and
// pixels.
TEST(DibImage, HeaderFunctionsReadCoreHeaders) {
    // A 3×2 4-bit core DIB with 16 RGBTRIPLE entries.
    BITMAPCOREHEADER core{12, 3, 2, 1, 4};
    std::vector<BYTE> dib(sizeof core);
    std::memcpy(dib.data(), &core, sizeof core);
    for (int i = 0; i < 16; ++i) {
        dib.push_back(BYTE(i * 16));  // blue
        dib.push_back(BYTE(i));       // green
        dib.push_back(BYTE(255 - i));
    }
    // Three 4-bit pixels are 12 bits, padded to 4 bytes. The bottom row holds indexes 1, 2, 3 and
    // the top row 15, 0, 1.
    const BYTE rows[8] = {0x12, 0x30, 0, 0, 0xF0, 0x10, 0, 0};  // bottom row, then top
    dib.insert(dib.end(), rows, rows + 8);
    EXPECT_EQ(DibWidth(dib.data()), 3);
    EXPECT_EQ(DibHeight(dib.data()), 2);
    EXPECT_EQ(DibNumColors(dib.data()), 16);
    EXPECT_EQ(PaletteSize(dib.data()), 48);
    EXPECT_EQ(FindDibBits(dib.data()), dib.data() + 12 + 48);

    CDibImage image;
    ASSERT_TRUE(image.CreateFromPackedDib(dib.data(), DWORD(dib.size())));
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetBitCount(), 4);
    ASSERT_NE(image.GetPalette(), nullptr);
    PALETTEENTRY e;
    image.GetPalette()->GetPaletteEntries(2, 1, &e);
    // Entry 2 was stored as blue 32, green 2, red 253.
    EXPECT_EQ(e.peRed, 253);
    EXPECT_EQ(e.peGreen, 2);
    EXPECT_EQ(e.peBlue, 32);

    // GDI gets the table widened to RGBQUADs.
    HBITMAP bitmap;
    ASSERT_TRUE(image.CreateBitmap(&bitmap));
    int w = 0, h = 0;
    auto px = testing_support::BitmapPixels(bitmap, &w, &h);
    DeleteObject(bitmap);
    ASSERT_EQ(px.size(), 6u);
    EXPECT_EQ(w, 3);
    // Top row first: index 15 has red 240, green 15 and blue 240, hence 0xF00FF0, followed by
    // indexes 0 and 1, then the bottom row.
    const uint32_t expected[6] = {0xF00FF0, 0xFF0000, 0xFE0110, 0xFE0110, 0xFD0220, 0xFC0330};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(px[i], expected[i]) << i;
}

TEST(DibImage, ColourCountsAreBoundedByTheBitCount) {
    struct Case {
        int bits;
        DWORD clrUsed;
        WORD expected;
    };
    // Up to 8 bits a count of 0 means the full table, and a larger count is cut to what the depth
    // can index: 5 becomes 2 at 1 bit. Above 8 bits 0 means no table, and a stated count is kept
    // up to 256.
    const Case cases[] = {{1, 0, 2},       {1, 5, 2},  {4, 3, 3},    {4, 400, 16},      {8, 0, 256},
                          {8, 70000, 256}, {24, 0, 0}, {24, 12, 12}, {16, 1000000, 256}};
    for (const Case& c : cases) {
        // A bare header is enough, since the count and the table size follow from its fields
        // alone.
        BITMAPINFOHEADER h{40, 4, 4, 1, WORD(c.bits), BI_RGB, 0, 0, 0, c.clrUsed, 0};
        EXPECT_EQ(DibNumColors(&h), c.expected) << c.bits << " bits, " << c.clrUsed;
        EXPECT_EQ(PaletteSize(&h), c.expected * 4);
    }
}

// Each case departs from one small valid DIB or states sizes that its bytes cannot hold. A refusal
// must leave the image without a handle, which the second check in the loop confirms.
TEST(DibImage, PackedDibsWhoseFieldsDoNotFitAreRefused) {
    const std::vector<BYTE> grey4(16, 0);  // 4 grey entries
    const std::vector<BYTE> rows2x2x8(8, 1);
    struct Case {
        const char* what;
        std::vector<BYTE> dib;
        bool accepted;
    };
    auto cut = [](std::vector<BYTE> v, size_t n) {
        v.resize(n);
        return v;
    };
    // 64 bytes in all: 40 of header, 4 entries of 4 bytes, and 2 rows of 2 pixels padded to 4.
    // Dropping a single byte is enough for a refusal.
    const std::vector<BYTE> good = PackedDib(2, 2, 8, BI_RGB, grey4, rows2x2x8, 4);
    // With 200 stated colours the table alone would need 800 bytes. A width of 0x40000000 at 32
    // bits makes a row of 2^32 bytes, which wraps to 0 in 32-bit arithmetic. The mask cases differ
    // only in the 12 bytes after the header, and masks of zero are accepted, so it is their
    // presence that counts.
    const Case cases[] = {
        {"good", good, true},
        {"rows cut short", cut(good, good.size() - 1), false},
        {"table cut short", cut(good, 40 + 10), false},
        {"header only", cut(good, 40), false},
        {"half a header", cut(good, 20), false},
        {"nothing", {}, false},
        {"stated table beyond the bytes", PackedDib(2, 2, 8, BI_RGB, grey4, rows2x2x8, 200), false},
        {"zero width", PackedDib(0, 2, 8, BI_RGB, grey4, rows2x2x8, 4), false},
        {"negative width", PackedDib(-2, 2, 8, BI_RGB, grey4, rows2x2x8, 4), false},
        {"zero height", PackedDib(2, 0, 8, BI_RGB, grey4, rows2x2x8, 4), false},
        {"top-down", PackedDib(2, -2, 8, BI_RGB, grey4, rows2x2x8, 4), true},
        {"odd bit count", PackedDib(2, 2, 7, BI_RGB, grey4, rows2x2x8, 4), false},
        {"unknown compression", PackedDib(2, 2, 8, 9, grey4, rows2x2x8, 4), false},
        {"RLE4 at 8 bits", PackedDib(2, 2, 8, BI_RLE4, grey4, rows2x2x8, 4), false},
        {"huge size", PackedDib(0x7FFFFFFF, 0x7FFFFFFF, 24, BI_RGB, {}, rows2x2x8), false},
        {"rows overflowing 32 bits", PackedDib(0x40000000, 4, 32, BI_RGB, {}, rows2x2x8), false},
        {"masks missing", PackedDib(2, 2, 16, BI_BITFIELDS, {}, rows2x2x8), false},
        {"masks present", PackedDib(2, 2, 16, BI_BITFIELDS, std::vector<BYTE>(12, 0), rows2x2x8), true},
    };
    for (const Case& c : cases) {
        CDibImage image;
        EXPECT_EQ(bool(image.CreateFromPackedDib(c.dib.data(), DWORD(c.dib.size()))), c.accepted) << c.what;
        EXPECT_EQ(image.GetHandle() != nullptr, c.accepted) << c.what;
    }
}

TEST(DibImage, CopiesAndBackupsAreIndependent) {
    CDibImage image;
    ASSERT_TRUE(image.Create(2, 2, 8));
    image.UpdateFromDib(TRUE);
    // The backup is taken before the pixel is marked, so the mark tells the two blocks apart
    // later.
    ASSERT_TRUE(image.SaveBackup());
    CDibImage copy(image);
    EXPECT_NE(copy.GetHandle(), image.GetHandle());
    EXPECT_EQ(BlockSize(copy), BlockSize(image));
    ASSERT_NE(copy.GetPalette(), nullptr);
    EXPECT_FALSE(copy.SwapWithBackup());  // the backup is not copied

    // Marks the image, then swaps the unmarked backup in.
    auto* dib = static_cast<BYTE*>(GlobalLock(image.GetHandle()));
    // The first pixel byte in memory belongs to the bottom row, so in the 2 by 2 picture, listed
    // top row first with one byte a pixel, it is pixels[2].
    FindDibBits(dib)[0] = 77;
    GlobalUnlock(image.GetHandle());
    HGLOBAL before = image.GetHandle();
    EXPECT_TRUE(image.SwapWithBackup());
    // A swap exchanges the blocks, so the handle changes and one fetched earlier no longer names
    // the current picture.
    EXPECT_NE(image.GetHandle(), before);
    EXPECT_EQ(FromImage(image, true).pixels[2], 0);
    // The second swap brings the marked block back, so the first one kept it as the new backup.
    EXPECT_TRUE(image.SwapWithBackup());
    EXPECT_EQ(FromImage(image, true).pixels[2], 77);  // bottom-left pixel
    EXPECT_EQ(FromImage(copy, true).pixels[2], 0);

    image.Free();
    EXPECT_EQ(image.GetHandle(), nullptr);
    // Free drops the backup together with the picture and its palette.
    EXPECT_FALSE(image.SwapWithBackup());
    EXPECT_EQ(image.GetPalette(), nullptr);
    EXPECT_EQ(image.GetBitCount(), -1);
    EXPECT_EQ(image.GetWidth(), 2);  // sizes keep their last values
}

// An uneven width makes the padding count: 13 pixels are 39 bytes in a row of 40. A reader that
// ignored the stride would drift by one byte a row.
TEST(DibImage, CreateBitmapShowsThePicture) {
    const Picture picture = image_test::Gradient(13, 7);
    CDibImage image;
    ASSERT_TRUE(image.Create(13, 7, 24));
    {
        // The inner scope ends the lock before the bitmap is made.
        CDibRowLock24 rows(image);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                const uint8_t* p = picture.At(x, y);
                // The picture holds red first and the DIB blue first, so the outer bytes are
                // swapped.
                rows[y][3 * x] = p[2], rows[y][3 * x + 1] = p[1], rows[y][3 * x + 2] = p[0];
            }
    }
    HBITMAP bitmap = nullptr;
    ASSERT_TRUE(image.CreateBitmap(&bitmap));
    ASSERT_NE(bitmap, nullptr);
    int w = 0, h = 0;
    const auto px = testing_support::BitmapPixels(bitmap, &w, &h);
    DeleteObject(bitmap);
    ASSERT_EQ(w, 13);
    ASSERT_EQ(h, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) ASSERT_EQ(px[size_t(y) * 13 + x], Rgb(picture.At(x, y))) << x << "," << y;
}

TEST(DibImage, CreateBitmapFailsWhenGdiRefuses) {
    // An RLE DIB is a valid packed DIB that the platform's GDI does not draw.
    const std::vector<BYTE> rle = {0, 1, 0, 0};  // end of bitmap
    // The stated 2 colours match the 8 table bytes. Loading has to succeed, so that the failure
    // under test comes from GDI and not from the packed DIB check.
    std::vector<BYTE> dib = PackedDib(2, 2, 8, BI_RLE8, std::vector<BYTE>(8, 0), rle, 2);
    CDibImage image;
    ASSERT_TRUE(image.CreateFromPackedDib(dib.data(), DWORD(dib.size())));
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    EXPECT_FALSE(image.CreateBitmap(&bitmap));
    EXPECT_EQ(bitmap, nullptr);
}

TEST(DibImage, DrawCopiesOrStretches) {
    // 4×2 picture: top row red, green, blue, white; bottom row black, grey...
    const uint32_t colours[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {0x000000, 0x808080, 0x404040, 0xC0C0C0}};
    CDibImage image;
    ASSERT_TRUE(image.Create(4, 2, 24));
    {
        CDibRowLock24 rows(image);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                // The lowest byte of 0xRRGGBB is blue, which a DIB stores first.
                rows[y][3 * x] = BYTE(colours[y][x]), rows[y][3 * x + 1] = BYTE(colours[y][x] >> 8);
                rows[y][3 * x + 2] = BYTE(colours[y][x] >> 16);
            }
    }
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC, since a new memory DC holds a monochrome bitmap and
    // would give a monochrome result.
    HBITMAP target = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, 8, 8};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    // Magenta is not in the picture, so a pixel still showing it was not drawn on.
    FillRect(dc, &all, magenta);

    // Same size: the source's right half of the top row, 1:1 at (5, 1).
    RECT src{2, 0, 4, 1}, dst{5, 1, 7, 2};
    EXPECT_GT(image.Draw(dc, &src, &dst), 0);
    EXPECT_EQ(GetPixel(dc, 5, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 6, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 4, 1), RGB(255, 0, 255));
    EXPECT_EQ(GetPixel(dc, 5, 2), RGB(255, 0, 255));
    // One pixel more: stretched, the whole picture doubled into (0, 4)-(8, 8).
    RECT whole{0, 0, 4, 2}, big{0, 4, 8, 8};
    EXPECT_GT(image.Draw(dc, &whole, &big), 0);
    EXPECT_EQ(GetPixel(dc, 0, 4), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 3, 5), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 7, 7), RGB(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(GetPixel(dc, 2, 6), RGB(0x80, 0x80, 0x80));

    // A bitmap cannot be deleted while it is selected in a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteObject(magenta);
    DeleteDC(dc);
}

TEST(DibImage, ConvertTo24KeepsThePicture) {
    // Each case: a 3×2 picture at 16 or 32 bits and the colours it shows.
    struct Case {
        const char* what;
        int bits;
        DWORD compression;
        std::vector<DWORD> masks;
        std::vector<DWORD> pixels;  // top row first
        std::vector<uint32_t> expected;
    };
    // The middle greys show how channels are widened. A 5-bit 16 has to become 0x84 and a 6-bit 32
    // has to become 0x82, where a plain shift would give 0x80 for both. Full channels reach 0xFF.
    // In the 32-bit case 0xFF000000 comes out black, so the top byte plays no part in the colour.
    const Case cases[] = {
        {"555 without masks",
         16,
         BI_RGB,
         {},
         {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0000, 0x4210},
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x848484}},
        {"565 masks",
         16,
         BI_BITFIELDS,
         {0xF800, 0x07E0, 0x001F},
         {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410},
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x848284}},
        {"32 bits",
         32,
         BI_RGB,
         {},
         {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456, 0xFF000000, 0x00FEDCBA},
         {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0x000000, 0xFEDCBA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int bytes = c.bits / 8;
        const size_t stride = ((3 * size_t(c.bits) + 31) / 32) * 4;
        std::vector<BYTE> rows(stride * 2, 0);
        for (int i = 0; i < 6; ++i) {
            // Pixels are listed top row first, so 0 to 2 go into memory row 1 and 3 to 5 into row
            // 0.
            const int memoryRow = 1 - i / 3;  // bottom-up
            // Copies the low 2 or 4 bytes of the value, which come first on a little-endian
            // machine.
            std::memcpy(&rows[memoryRow * stride + (i % 3) * bytes], &c.pixels[i], bytes);
        }
        std::vector<BYTE> table;
        for (DWORD m : c.masks) table.insert(table.end(), reinterpret_cast<BYTE*>(&m), reinterpret_cast<BYTE*>(&m) + 4);
        const std::vector<BYTE> dib = PackedDib(3, 2, c.bits, c.compression, table, rows);
        CDibImage image;
        ASSERT_TRUE(image.CreateFromPackedDib(dib.data(), DWORD(dib.size())));
        ASSERT_TRUE(image.ConvertTo24());
        EXPECT_EQ(image.GetBitCount(), 24);
        EXPECT_EQ(image.GetWidth(), 3);
        EXPECT_EQ(image.GetHeight(), 2);
        // The new block is a header and two rows of 9 bytes padded to 12, with no masks or table
        // room left over.
        EXPECT_EQ(BlockSize(image), 40u + 12u * 2);
        const Picture p = FromImage(image);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(Rgb(p.At(i % 3, i / 3)), c.expected[i]) << i;
    }
    CDibImage grey;
    ASSERT_TRUE(grey.Create(2, 2, 8));
    HGLOBAL before = grey.GetHandle();
    EXPECT_FALSE(grey.ConvertTo24());
    // An 8-bit image is refused, and the refusal keeps its block in place.
    EXPECT_EQ(grey.GetHandle(), before);
}
