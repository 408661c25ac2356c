// GDI: memory DCs and bitmaps, DIBs in their layouts, raster operations,
// brushes, shapes, text and regions.
#include "ui_fixture.h"

#include <cstring>

namespace {

using user_test::Canvas;

// The sign of h goes straight into biHeight, so a positive value describes a bottom-up DIB and a
// negative one a top-down DIB. The remaining header fields stay zero, which BI_RGB allows for
// biSizeImage. There is room for one colour entry only, so this suits depths above 8 bits, which
// need no colour table.
BITMAPINFO Info(int w, int h, int bits) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = static_cast<WORD>(bits);
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

TEST(Gdi, FillRectSetPixelAndGetPixelOnAMemoryDC) {
    Canvas c(10, 10, RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(SetPixel(c.dc, 4, 5, RGB(200, 100, 50)), RGB(200, 100, 50));
    EXPECT_EQ(GetPixel(c.dc, 4, 5), RGB(200, 100, 50));
    // Columns run from 0 to 9, so x = 10 is the first one past the right edge and the read reports
    // failure instead of a colour.
    EXPECT_EQ(GetPixel(c.dc, 10, 0), CLR_INVALID);
    // A fresh memory DC holds a 1x1 monochrome bitmap; its compatible bitmaps are monochrome.
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(mem, 4, 4);
    BITMAP bm;
    GetObject(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(mono);
    DeleteDC(mem);
}

TEST(Gdi, RasterOperationsCombineSourceAndDestination) {
    struct Case {
        DWORD rop;
        COLORREF expected;
    };
    // The operations work bit by bit within each channel. For SRCAND, red is F0 & 3C = 30, green
    // 0F & FF = 0F and blue 55 & 0F = 05. For SRCINVERT, red is F0 ^ 3C = CC, green 0F ^ FF = F0
    // and blue 55 ^ 0F = 5A. The mixed bit patterns give every operation in the table a different
    // result.
    const COLORREF dst = RGB(0xF0, 0x0F, 0x55), src = RGB(0x3C, 0xFF, 0x0F);
    const Case cases[] = {
        {SRCCOPY, src},
        {SRCAND, RGB(0x30, 0x0F, 0x05)},
        {SRCPAINT, RGB(0xFC, 0xFF, 0x5F)},
        {SRCINVERT, RGB(0xCC, 0xF0, 0x5A)},
        {NOTSRCCOPY, RGB(0xC3, 0x00, 0xF0)},
        {DSTINVERT, RGB(0x0F, 0xF0, 0xAA)},
        {BLACKNESS, RGB(0, 0, 0)},
        {WHITENESS, RGB(255, 255, 255)},
        {PATCOPY, RGB(9, 8, 7)},
    };
    for (const Case& k : cases) {
        // Both canvases are built afresh for each case, because the blit changes the destination
        // and the next case needs it to start as dst again.
        Canvas d(4, 4, dst), s(4, 4, src);
        HBRUSH brush = CreateSolidBrush(RGB(9, 8, 7));
        // PATCOPY takes its colour from the brush selected in the destination DC, so a brush is
        // selected for each case although the other operations ignore it.
        HGDIOBJ old = SelectObject(d.dc, brush);
        // The 2 x 2 block lands at (1, 1) of a 4 x 4 canvas, which leaves a border one pixel wide
        // that must keep its colour.
        ASSERT_TRUE(BitBlt(d.dc, 1, 1, 2, 2, s.dc, 0, 0, k.rop));
        EXPECT_EQ(GetPixel(d.dc, 1, 1), k.expected) << std::hex << k.rop;
        EXPECT_EQ(GetPixel(d.dc, 0, 0), dst) << "outside the blit";
        // The old brush goes back first, since a brush must not be deleted while a DC still has it
        // selected.
        SelectObject(d.dc, old);
        DeleteObject(brush);
    }
}

TEST(Gdi, MonochromeMasksMakeTheTransparentBlitWork) {
    // The key colour magenta becomes white in the mask; the INVERT-AND-INVERT
    // sequence then keeps the destination there and the image elsewhere.
    Canvas image(2, 1, RGB(255, 0, 255));
    SetPixel(image.dc, 1, 0, RGB(10, 20, 30));
    HDC maskDc = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    // When a colour bitmap is blitted to a monochrome one, pixels equal to the source DC's
    // background colour become white and the others black. The key colour therefore has to be set
    // on image.dc, before the blit that makes the mask.
    SetBkColor(image.dc, RGB(255, 0, 255));
    BitBlt(maskDc, 0, 0, 2, 1, image.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(maskDc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(maskDc, 1, 0), RGB(0, 0, 0));
    Canvas dest(2, 1, RGB(100, 110, 120));
    // In the other direction, monochrome to colour, black mask pixels take the destination DC's
    // text colour and white ones its background colour. Black and white turn the mask into pure
    // zeros and ones for the AND step; other colours would leave stray bits in the result.
    SetTextColor(dest.dc, RGB(0, 0, 0));
    SetBkColor(dest.dc, RGB(255, 255, 255));
    // Red at pixel 0, the key: 100 ^ 255 = 155, the white mask keeps 155, and 155 ^ 255 = 100
    // restores the destination. Red at pixel 1: 100 ^ 10 = 110, the black mask clears it to 0, and
    // 0 ^ 10 = 10 leaves the image. The three blits must run in this order.
    BitBlt(dest.dc, 0, 0, 2, 1, image.dc, 0, 0, SRCINVERT);
    BitBlt(dest.dc, 0, 0, 2, 1, maskDc, 0, 0, SRCAND);
    BitBlt(dest.dc, 0, 0, 2, 1, image.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(GetPixel(dest.dc, 0, 0), RGB(100, 110, 120));
    EXPECT_EQ(GetPixel(dest.dc, 1, 0), RGB(10, 20, 30));
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
}

TEST(Gdi, DibSectionsKeepTheirLayoutBottomUpAndTopDown) {
    // Both orientations run through the same checks; the sign of the height decides only which y
    // the first row in memory stands for.
    for (int height : {3, -3}) {
        BITMAPINFO bi = Info(2, height, 32);
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_TRUE(dib && bits);
        auto* px = static_cast<uint32_t*>(bits);
        px[0] = 0x00112233;  // first row in memory: the bottom row when bottom-up
        // GDI may batch its drawing, so the batch is flushed when code moves between writing the
        // bits directly and drawing through a DC.
        GdiFlush();
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, dib);
        // With height 3 the first row in memory is the lowest one, y = 2; with -3 it is y = 0.
        int y = height > 0 ? 2 : 0;
        EXPECT_EQ(GetPixel(dc, 0, y), RGB(0x11, 0x22, 0x33)) << height;
        SetPixel(dc, 1, y, RGB(0xAA, 0xBB, 0xCC));
        // A 32-bit pixel reads as 0x00RRGGBB, whereas a COLORREF is 0x00BBGGRR, so RGB(0xAA, 0xBB,
        // 0xCC) is found as 0xAABBCC. The mask drops the top byte, which BI_RGB leaves unused.
        EXPECT_EQ(px[1] & 0xFFFFFF, 0xAABBCCu) << "drawing reaches the caller's bits";
        SelectObject(dc, old);
        DeleteDC(dc);
        DIBSECTION ds;
        // GetObject returns the number of bytes it filled in. A full DIBSECTION comes back only
        // for a bitmap made as a DIB section; an ordinary bitmap fills just a BITMAP.
        ASSERT_EQ(GetObject(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
        EXPECT_EQ(ds.dsBm.bmBits, bits);
        // Two pixels of four bytes make 8, already a multiple of four, so the rows have no
        // padding.
        EXPECT_EQ(ds.dsBm.bmWidthBytes, 8);
        DeleteObject(dib);
    }
    // A DIB without any width cannot be created, and the call answers with a null handle.
    BITMAPINFO bad = Info(0, 5, 24);
    EXPECT_EQ(CreateDIBSection(nullptr, &bad, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(Gdi, GetDIBitsWritesPaddedBottomUpRowsInBgrOrder) {
    Canvas c(3, 2, RGB(0, 0, 0));
    SetPixel(c.dc, 0, 0, RGB(1, 2, 3));  // top-left
    SetPixel(c.dc, 2, 1, RGB(4, 5, 6));  // bottom-right
    // GetDIBits requires that the bitmap is not selected into a DC, so the canvas's earlier bitmap
    // takes its place until the reads are done.
    SelectObject(c.dc, c.old);
    BITMAPINFO bi = Info(3, 2, 24);
    uint8_t bits[2 * 12];
    // The buffer starts with a value that none of the checks expect, so a zero found in the
    // padding at bits[9] must have been written by the call.
    memset(bits, 0xEE, sizeof bits);
    ASSERT_EQ(GetDIBits(c.dc, c.bitmap, 0, 2, bits, &bi, DIB_RGB_COLORS), 2);
    // Row 0 of a bottom-up DIB is the bottom row; each row is 9 bytes padded to 12.
    EXPECT_EQ(bits[6], 6);
    EXPECT_EQ(bits[7], 5);
    EXPECT_EQ(bits[8], 4);
    EXPECT_EQ(bits[9], 0);
    // The second row starts at byte 12 and holds the top of the image. Its first pixel RGB(1, 2,
    // 3) is stored blue first, as 3, 2, 1.
    EXPECT_EQ(bits[12], 3);
    EXPECT_EQ(bits[13], 2);
    EXPECT_EQ(bits[14], 1);
    // Asking for the format only.
    BITMAPINFO q{};
    // With a null buffer and biBitCount left at zero, GetDIBits fills in the header from the
    // bitmap and copies no pixels. biSize must still be set, as it tells the call which header it
    // was given.
    q.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    ASSERT_TRUE(GetDIBits(c.dc, c.bitmap, 0, 2, nullptr, &q, DIB_RGB_COLORS));
    EXPECT_EQ(q.bmiHeader.biWidth, 3);
    EXPECT_EQ(q.bmiHeader.biHeight, 2);
    SelectObject(c.dc, c.bitmap);
}

TEST(Gdi, DibsOfEveryDepthAndOrientationDrawTheirColours) {
    // Two pixels per DIB, red then blue, drawn 1:1 and from a one-pixel source rectangle.
    struct WithMasks {
        BITMAPINFOHEADER header;
        // For BI_BITFIELDS the red, green and blue masks are read from directly behind the header,
        // where a colour table would otherwise begin, so this member has to follow it.
        DWORD masks[3];
    };
    struct Case {
        const char* name;
        int bits;
        bool topDown;
        DWORD compression;
        // Bytes are in memory order. Red in 5-5-5 is 0x7C00, stored as 00 7C; in 5-6-5 it is
        // 0xF800, stored as 00 F8; blue is 0x001F in both. The 24-bit row has 6 bytes of pixels
        // and 2 of padding. The 0x7F in the first row sits in the unused fourth byte and must not
        // affect the colour.
        std::vector<uint8_t> pixels;  // one row, padded to four bytes
    } cases[] = {
        {"32 top-down", 32, true, BI_RGB, {0, 0, 255, 0x00, 255, 0, 0, 0x7F}},
        {"32 bottom-up", 32, false, BI_RGB, {0, 0, 255, 0, 255, 0, 0, 0}},
        {"24", 24, false, BI_RGB, {0, 0, 255, 255, 0, 0, 0, 0}},
        {"16 (5-5-5)", 16, false, BI_RGB, {0x00, 0x7C, 0x1F, 0x00}},
        {"16 (5-6-5 fields)", 16, true, BI_BITFIELDS, {0x00, 0xF8, 0x1F, 0x00}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WithMasks info{};
        // Each DIB is a single row, so the sign of the height must make no difference to what is
        // drawn.
        info.header = Info(2, k.topDown ? -1 : 1, k.bits).bmiHeader;
        info.header.biCompression = k.compression;
        // The masks describe 5-6-5 and are filled in for every case; the BI_RGB ones do not use
        // them.
        info.masks[0] = 0xF800, info.masks[1] = 0x07E0, info.masks[2] = 0x001F;
        const auto* bi = reinterpret_cast<const BITMAPINFO*>(&info);
        Canvas c(3, 1, RGB(0, 255, 0));
        // The result is the number of scan lines copied, here 1. The canvas is one column wider
        // than the DIB, so column 2 shows whether the blit strays.
        ASSERT_EQ(StretchDIBits(c.dc, 0, 0, 2, 1, 0, 0, 2, 1, k.pixels.data(), bi, DIB_RGB_COLORS, SRCCOPY), 1);
        EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(0, 0, 255));
        EXPECT_EQ(GetPixel(c.dc, 2, 0), RGB(0, 255, 0));  // untouched
        // The source rectangle starts at x = 1 and is one pixel wide, so blue alone must land in
        // column 2. A blit that ignored the source offset would draw red there.
        ASSERT_EQ(StretchDIBits(c.dc, 2, 0, 1, 1, 1, 0, 1, 1, k.pixels.data(), bi, DIB_RGB_COLORS, SRCCOPY), 1);
        EXPECT_EQ(GetPixel(c.dc, 2, 0), RGB(0, 0, 255));
    }
}

TEST(Gdi, StretchAndDibBlitsPlaceTheirPixels) {
    // A 2x2 bottom-up 24-bit DIB: bottom row blue, green; top row red, white.
    uint8_t bits[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
    // Each row has 2 x 3 = 6 bytes of pixels padded to 8, so the two rows fill the 16 bytes and
    // the top row begins at byte 8.
    BITMAPINFO bi = Info(2, 2, 24);
    Canvas c(4, 4, RGB(0, 0, 0));
    // Each source pixel becomes a 2 x 2 block: red covers columns and rows 0 to 1, white columns 2
    // to 3 above, blue and green the two blocks below. The result counts source lines, 2, and not
    // the 4 lines drawn.
    ASSERT_EQ(StretchDIBits(c.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, &bi, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 2, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 0, 3), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(c.dc, 3, 3), RGB(0, 255, 0));
    Canvas d(2, 2, RGB(0, 0, 0));
    ASSERT_TRUE(SetDIBitsToDevice(d.dc, 0, 0, 2, 2, 0, 0, 0, 2, bits, &bi, DIB_RGB_COLORS));
    EXPECT_EQ(GetPixel(d.dc, 0, 0), RGB(255, 0, 0));
    Canvas e(2, 2, RGB(0, 0, 0));
    // COLORONCOLOR drops the surplus rows and columns instead of combining them. Each 2 x 2 block
    // of c has one colour, so the halved image is the same whichever pixel of a block survives.
    SetStretchBltMode(e.dc, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(e.dc, 0, 0, 2, 2, c.dc, 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(GetPixel(e.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(e.dc, 1, 1), RGB(0, 255, 0));
    // CBM_INIT makes the call fill the new bitmap from bits; without it the pixels would be left
    // unset. The result is an independent bitmap that has to be deleted here.
    HBITMAP fromDib = CreateDIBitmap(c.dc, &bi.bmiHeader, CBM_INIT, bits, &bi, DIB_RGB_COLORS);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, fromDib);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(fromDib);
}

TEST(Gdi, DibPatternBrushFollowsTheBrushOrigin) {
    // A 2x1 pattern: black then white.
    struct {
        BITMAPINFOHEADER h;
        // A packed DIB has its pixels straight after the header when there is no colour table, as
        // at 24 bits. The row takes 6 bytes plus 2 of padding.
        uint8_t bits[8];
    } packed{};
    packed.h = Info(2, 1, 24).bmiHeader;
    uint8_t row[8] = {0, 0, 0, 255, 255, 255, 0, 0};
    memcpy(packed.bits, row, 8);
    HBRUSH brush = CreateDIBPatternBrushPt(&packed, DIB_RGB_COLORS);
    ASSERT_TRUE(brush);
    Canvas c(4, 1, RGB(9, 9, 9));
    RECT r{0, 0, 4, 1};
    FillRect(c.dc, &r, brush);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(255, 255, 255));
    // The pattern repeats every two columns, counted from the brush origin. With the origin at x =
    // 1, column 1 shows the pattern's first pixel, black, and column 0 the one before it, white,
    // so the two colours change places.
    SetBrushOrgEx(c.dc, 1, 0, nullptr);
    FillRect(c.dc, &r, brush);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(0, 0, 0));
    DeleteObject(brush);
}

TEST(Gdi, ShapesFollowTheirPenAndBrushAndLeaveTheEndPoint) {
    Canvas c(20, 20, RGB(255, 255, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(c.dc, red);
    // The right and bottom edges are exclusive: the outline runs from 2 to 9, and (10, 10) stays
    // white. The border is black because no pen has been selected yet and a DC starts with the
    // black stock pen.
    Rectangle(c.dc, 2, 2, 10, 10);
    EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(0, 0, 0));  // the pen's border
    EXPECT_EQ(GetPixel(c.dc, 9, 9), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(255, 0, 0));  // the brush inside
    EXPECT_EQ(GetPixel(c.dc, 10, 10), RGB(255, 255, 255));
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(c.dc, blue);
    MoveToEx(c.dc, 12, 0, nullptr);
    // A line stops short of its end point, so rows 0 to 4 are drawn and row 5 keeps the
    // background.
    LineTo(c.dc, 12, 5);
    EXPECT_EQ(GetPixel(c.dc, 12, 4), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(c.dc, 12, 5), RGB(255, 255, 255));
    SaveDC(c.dc);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SetTextColor(c.dc, RGB(1, 1, 1));
    // The argument -1 pops the most recently saved state, which undoes both the pen and the text
    // colour changed since SaveDC.
    RestoreDC(c.dc, -1);
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), blue);
    EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 0));
    // Pen and brush are swapped out before they are deleted, because a DC must not be left holding
    // a deleted object.
    SelectObject(c.dc, oldPen);
    SelectObject(c.dc, oldBrush);
    DeleteObject(blue);
    DeleteObject(red);
}

TEST(Gdi, ClipRegionLimitsDrawing) {
    Canvas c(10, 10, RGB(0, 0, 0));
    HRGN clip = CreateRectRgn(0, 0, 5, 10);
    SelectClipRgn(c.dc, clip);
    DeleteObject(clip);  // the DC keeps its own copy
    RECT all{0, 0, 10, 10};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetPixel(c.dc, 4, 4), RGB(255, 255, 255));
    // The clip has to go before the next read: GetPixel gives CLR_INVALID for a point outside the
    // clipping region. Column 5 is the first one the region excludes, as its right edge is
    // exclusive.
    SelectClipRgn(c.dc, nullptr);
    EXPECT_EQ(GetPixel(c.dc, 5, 4), RGB(0, 0, 0));
}

TEST(Gdi, TextMeasuresDrawsCentredAndWraps) {
    Canvas c(200, 60, RGB(255, 255, 255));
    // A negative height asks for a character height of 14 pixels, without the internal leading
    // that a positive value would include.
    HFONT font =
        CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial");
    HGDIOBJ old = SelectObject(c.dc, font);
    SIZE s;
    ASSERT_TRUE(GetTextExtentPoint32(c.dc, "Record", 6, &s));
    EXPECT_GT(s.cx, 20);
    EXPECT_GT(s.cy, 12);
    // DT_CALCRECT draws nothing and shrinks or widens the right edge to fit the single line. The
    // ampersand marks the next letter for underlining, so the width must match the plain word.
    RECT calc{0, 0, 1000, 0};
    DrawText(c.dc, "&Record", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.right, s.cx);  // the prefix mark takes no room
    // The width has room for one word and 2 spare pixels, so each of the three words goes on its
    // own line and the height is three times that of one.
    RECT wrap{0, 0, s.cx + 2, 0};
    int h = DrawText(c.dc, "Record Record Record", -1, &wrap, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(h, 3 * s.cy);

    // With a transparent background DrawText touches glyph pixels only, and the scan below can
    // treat every pixel that is not white as ink.
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, RGB(0, 0, 0));
    RECT box{50, 10, 150, 50};
    DrawText(c.dc, "Record", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The bounds start inside out, so the first ink pixel sets all four. If nothing was drawn,
    // right stays -1 and the ASSERT stops the test before the averages are used.
    int left = 200, right = -1, top = 60, bottom = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (GetPixel(c.dc, x, y) != RGB(255, 255, 255)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0);
    EXPECT_GE(left, 50);
    EXPECT_LT(right, 150);
    // The box centre is (50 + 150) / 2 = 100 across and (10 + 50) / 2 = 30 down. The tolerances
    // allow for ink that is not centred within the character cells.
    EXPECT_NEAR((left + right) / 2.0, 100, 3);
    EXPECT_NEAR((top + bottom) / 2.0, 30, 4);
    SelectObject(c.dc, old);
    DeleteObject(font);
}

TEST(Gdi, RegionsCombineTestAndRoundTripThroughRegionData) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    // CombineRgn overwrites an existing region and cannot create one, so an empty region is made
    // to receive the results.
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    // The union of two offset squares is not a single rectangle, hence COMPLEXREGION. Point (14,
    // 0) lies within its bounding box but in neither square.
    EXPECT_EQ(CombineRgn(r, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(r, 14, 14));
    EXPECT_FALSE(PtInRegion(r, 14, 0));
    // The squares overlap from 5 to 10 in both directions, which is one rectangle. The call
    // replaces the union held in r.
    EXPECT_EQ(CombineRgn(r, a, b, RGN_AND), SIMPLEREGION);
    RECT box;
    GetRgnBox(r, &box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(CombineRgn(r, a, a, RGN_DIFF), NULLREGION);
    // XOR keeps what belongs to exactly one square, so the overlap, where (7, 7) lies, becomes a
    // hole.
    EXPECT_EQ(CombineRgn(r, a, b, RGN_XOR), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(r, 7, 7));

    // The triangle points left, with its tip at (0, 10) and its upright side at x = 15. Point (10,
    // 10) is on its axis, while (1, 1) is well above the tip.
    POINT tri[3] = {{0, 10}, {15, 5}, {15, 15}};
    HRGN t = CreatePolygonRgn(tri, 3, ALTERNATE);
    EXPECT_TRUE(PtInRegion(t, 10, 10));
    EXPECT_FALSE(PtInRegion(t, 1, 1));

    // A null buffer makes the call return the number of bytes needed; the second call then fills a
    // buffer of that size.
    DWORD size = GetRegionData(t, 0, nullptr);
    std::vector<uint8_t> data(size);
    ASSERT_EQ(GetRegionData(t, size, reinterpret_cast<RGNDATA*>(data.data())), size);
    HRGN copy = ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(data.data()));
    EXPECT_TRUE(EqualRgn(copy, t));
    // A count that claims more rectangles than the bytes hold is refused.
    reinterpret_cast<RGNDATA*>(data.data())->rdh.nCount += 1000;
    // The byte count passed in is still the true one, so the call can tell that the header claims
    // more than it was given.
    EXPECT_EQ(ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(data.data())), nullptr);
    for (HRGN x : {a, b, r, t, copy}) DeleteObject(x);
}

TEST(Gdi, FillAndFrameRegions) {
    Canvas c(12, 12, RGB(255, 255, 255));
    HRGN rgn = CreateRectRgn(2, 2, 10, 10);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // The width of 2 applies to the upright sides and the height of 1 to the top and bottom. For a
    // region covering 2 to 9, the left side fills columns 2 and 3 and the top fills row 2.
    FrameRgn(c.dc, rgn, black, 2, 1);
    EXPECT_EQ(GetPixel(c.dc, 3, 5), RGB(0, 0, 0));  // 2 wide at the sides
    EXPECT_EQ(GetPixel(c.dc, 4, 5), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 5, 2), RGB(0, 0, 0));  // 1 high at top and bottom
    EXPECT_EQ(GetPixel(c.dc, 5, 3), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(255, 255, 255));
    FillRgn(c.dc, rgn, black);
    EXPECT_EQ(GetPixel(c.dc, 5, 5), RGB(0, 0, 0));
    DeleteObject(rgn);
}

TEST(Gdi, SystemColoursMetricsAndEdges) {
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_NE(GetSysColorBrush(COLOR_BTNFACE), nullptr);
    EXPECT_GE(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_GE(GetSystemMetrics(SM_CYSCREEN), 768);
    Canvas c(10, 10, RGB(1, 1, 1));
    RECT r{0, 0, 10, 10};
    // A sunken edge is two pixels thick, with an outer and an inner line in different colours.
    // BF_ADJUST then shrinks r to what is left inside, from 0..10 to 2..8.
    DrawEdge(c.dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(c.dc, 9, 9), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(GetPixel(c.dc, 1, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 8);
    LOGFONT lf;
    ASSERT_EQ(GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
    // A negative height gives the size of the characters and not of the whole cell.
    EXPECT_LT(lf.lfHeight, 0);
}

}  // namespace

#include "testing/temp_dir.h"

namespace {

TEST(BitmapFiles, SavedBitmapsLoadBackAndDamagedFilesAreRefused) {
    testing_support::TempDir tmp;
    Canvas c(5, 3, RGB(10, 20, 30));
    SetPixel(c.dc, 4, 2, RGB(250, 0, 0));
    SelectObject(c.dc, c.old);
    std::string path = tmp.file("x.bmp");
    ASSERT_TRUE(UserSaveBitmapFile(c.bitmap, path.c_str()));
    SelectObject(c.dc, c.bitmap);
    // The same file is loaded as a device bitmap and as a DIB section. Width and height of 0,
    // without LR_DEFAULTSIZE, keep the size stored in the file.
    for (UINT flags : {UINT(LR_LOADFROMFILE), UINT(LR_LOADFROMFILE | LR_CREATEDIBSECTION)}) {
        HBITMAP b = static_cast<HBITMAP>(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, flags));
        ASSERT_TRUE(b);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, b);
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(10, 20, 30));
        EXPECT_EQ(GetPixel(dc, 4, 2), RGB(250, 0, 0));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(b);
    }
    // Every shortened copy, and one whose header claims a huge size, is refused without harm.
    std::string bytes = testing_support::TempDir::ReadFile(path);
    // Lengths grow in steps of three from 0, so an empty file, cuts within the headers and cuts
    // within the pixels are covered.
    for (size_t n = 0; n < bytes.size(); n += 3) {
        std::string cut = tmp.file("cut.bmp");
        testing_support::TempDir::WriteFile(cut, bytes.substr(0, n));
        EXPECT_EQ(LoadImage(nullptr, cut.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr) << n;
    }
    std::string huge = bytes;
    int32_t width = 0x7FFFFFF;
    // The width is at offset 18: 14 bytes of file header and the 4 bytes of biSize come before it.
    // The pixel data stays as it was, far too short for rows of 134,217,727 pixels.
    memcpy(&huge[18], &width, 4);
    testing_support::TempDir::WriteFile(tmp.file("huge.bmp"), huge);
    EXPECT_EQ(LoadImage(nullptr, tmp.file("huge.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImage(nullptr, tmp.file("missing.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

}  // namespace
