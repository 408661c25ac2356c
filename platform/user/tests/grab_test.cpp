// Grabbing a window with its children and regions, and a region built from a
// strip bitmap shaping a child.
#include "ui_fixture.h"
#include "testing/temp_dir.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace {

// The map lives in the function and is shared by Make, which stores a colour, and Painter, which
// reads it. An unknown handle gets a new entry of 0, which is black and not CLR_INVALID. The
// reference stays valid while other windows are added, since std::map does not move its elements.
COLORREF& FillOf(HWND hwnd) {
    static std::map<HWND, COLORREF> fills;
    return fills[hwnd];
}

// BeginPaint and EndPaint run even when the fill is CLR_INVALID, because they mark the window as
// painted; without them WM_PAINT would keep coming.
LRESULT CALLBACK Painter(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (FillOf(h) != CLR_INVALID) {
            HBRUSH b = CreateSolidBrush(FillOf(h));
            RECT r;
            GetClientRect(h, &r);
            FillRect(dc, &r, b);
            DeleteObject(b);
        }
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

// The class is registered once, by the initialiser of the static, on the first call. Children are
// created visible, but a top window is a hidden popup that the test must show. Its colour is
// stored only after creation, which is early enough because nothing is painted until then.
HWND Make(HWND parent, int x, int y, int w, int h, COLORREF fill) {
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = Painter;
        wc.lpszClassName = "Painter";
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    HWND hwnd = CreateWindowEx(0, "Painter", "", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP, x, y, w, h, parent, nullptr,
                               nullptr, nullptr);
    FillOf(hwnd) = fill;
    return hwnd;
}

// The pixel at x, y (top-down) of a 24-bit bottom-up DIB section.
COLORREF At(HBITMAP dib, int x, int y) {
    DIBSECTION ds;
    GetObject(dib, sizeof ds, &ds);
    // Rows are stored from the bottom up, so row y begins at (height - 1 - y) times the stride. In
    // an image 40 high with 180 bytes per row, y = 0 starts at byte 7020. The bytes are blue,
    // green, red, and RGB puts them back in order.
    auto* row = static_cast<uint8_t*>(ds.dsBm.bmBits) + size_t(ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes;
    return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
}

// Region of the pixels of a bitmap that are not the key colour, one rectangle per run.
HRGN RegionFromBitmap(HBITMAP bmp, COLORREF key) {
    BITMAP bm;
    GetObject(bmp, sizeof bm, &bm);
    BITMAPINFO bi{};
    // The negative height asks for top-down rows, and 32 bits per pixel leave no padding, so pixel
    // (x, y) is simply px[y * width + x].
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), bm.bmWidth, -bm.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> px(size_t(bm.bmWidth) * bm.bmHeight);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bmp, 0, bm.bmHeight, px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    std::vector<RECT> rects;
    // COLORREF keeps red in its low byte, whereas the pixels read as 0x00RRGGBB, so the key is
    // reordered: RGB(255, 0, 0) becomes 0xFF0000.
    uint32_t k = (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
    for (int y = 0; y < bm.bmHeight; ++y)
        for (int x = 0; x < bm.bmWidth;) {
            while (x < bm.bmWidth && (px[size_t(y) * bm.bmWidth + x] & 0xFFFFFF) == k) ++x;
            // Key pixels have just been skipped, and the run of other pixels begins here. In a row
            // of 10 with the key at 0 and 9, the first pass gives the rectangle from 1 to 9. The
            // second skips to x = 10 and finds an empty run, which the test below discards.
            int start = x;
            while (x < bm.bmWidth && (px[size_t(y) * bm.bmWidth + x] & 0xFFFFFF) != k) ++x;
            if (x > start) rects.push_back(RECT{start, y, x, y + 1});
        }
    // The header is followed directly by the rectangles, in the layout ExtCreateRegion reads. Six
    // runs take 32 + 6 x 16 = 128 bytes.
    std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto* rd = reinterpret_cast<RGNDATA*>(data.data());
    rd->rdh = RGNDATAHEADER{
        sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(rects.size()), 0, {0, 0, bm.bmWidth, bm.bmHeight}};
    memcpy(rd->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), rd);
}

TEST(Grab, ChildrenAndRegionsShapeTheImage) {
    HWND top = Make(nullptr, 0, 0, 60, 40, RGB(200, 0, 0));
    HWND round = Make(top, 10, 10, 20, 20, RGB(0, 0, 200));
    // The system owns a region once SetWindowRgn has taken it, so it is not deleted here. Its
    // coordinates count from the window's own corner, not the parent's.
    SetWindowRgn(round, CreateEllipticRgn(0, 0, 20, 20), FALSE);
    HWND clear = Make(top, 40, 10, 10, 10, CLR_INVALID);  // paints nothing: shows its parent
    SetWindowRgn(top, CreateRectRgn(0, 0, 55, 40), FALSE);
    ShowWindow(top, SW_SHOW);
    HBITMAP g = UserGrabWindow(top);
    ASSERT_TRUE(g);
    BITMAP bm;
    GetObject(g, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 60);
    EXPECT_EQ(bm.bmHeight, 40);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    EXPECT_EQ(At(g, 20, 20), RGB(0, 0, 200));  // the child's centre
    EXPECT_EQ(At(g, 10, 10), RGB(200, 0, 0));  // its cut-off corner shows the parent
    EXPECT_EQ(At(g, 45, 15), RGB(200, 0, 0));
    EXPECT_EQ(At(g, 57, 5), RGB(0, 0, 0));  // outside the top window's region
    DeleteObject(g);
    (void)clear;

    testing_support::TempDir tmp;
    std::string path = tmp.file("grab.bmp");
    ASSERT_TRUE(UserGrabWindowToFile(top, path.c_str()));
    std::string bytes = testing_support::TempDir::ReadFile(path);
    // A row of 60 pixels takes 180 bytes, a multiple of four, so there is no padding to add. The
    // 14 and 40 are the file and info headers.
    ASSERT_EQ(bytes.size(), 14u + 40u + 180u * 40u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    DestroyWindow(top);
    EXPECT_EQ(UserGrabWindow(top), nullptr);
}

TEST(Grab, RegionFromAStripCellShapesAChild) {
    // A 4-cell strip of 10x6 cells; cell 1 is red at its four corners only.

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The strip is made from the screen DC because a fresh memory DC holds a monochrome bitmap,
    // and a strip made from that would lose its colours.
    HBITMAP strip = CreateCompatibleBitmap(screen, 40, 6);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, strip);
    RECT all{0, 0, 40, 6};
    HBRUSH grey = CreateSolidBrush(RGB(90, 90, 90));
    FillRect(dc, &all, grey);
    for (POINT p : {POINT{10, 0}, POINT{19, 0}, POINT{10, 5}, POINT{19, 5}}) SetPixel(dc, p.x, p.y, RGB(255, 0, 0));
    HDC cellDc = CreateCompatibleDC(dc);
    // By now dc has the colour strip selected, so a bitmap compatible with it is in colour too.
    HBITMAP cell = CreateCompatibleBitmap(dc, 10, 6);
    HGDIOBJ oldCell = SelectObject(cellDc, cell);
    BitBlt(cellDc, 0, 0, 10, 6, dc, 10, 0, SRCCOPY);
    // RegionFromBitmap reads the cell with GetDIBits, which needs the bitmap out of its DC.
    SelectObject(cellDc, oldCell);
    HRGN shape = RegionFromBitmap(cell, RGB(255, 0, 0));
    ASSERT_TRUE(shape);
    EXPECT_FALSE(PtInRegion(shape, 0, 0));
    EXPECT_FALSE(PtInRegion(shape, 9, 5));
    EXPECT_TRUE(PtInRegion(shape, 1, 0));
    EXPECT_TRUE(PtInRegion(shape, 5, 3));

    HWND top = Make(nullptr, 0, 0, 30, 20, RGB(255, 255, 255));
    HWND button = Make(top, 5, 5, 10, 6, RGB(0, 128, 0));
    // The window takes over shape here, which is why it is missing from the deletions at the end.
    SetWindowRgn(button, shape, TRUE);
    ShowWindow(top, SW_SHOW);
    HBITMAP g = UserGrabWindow(top);
    // The button sits at (5, 5), so cell pixel (0, 0) appears at (5, 5) and pixel (9, 5) at (14,
    // 10). Both are key corners, where the parent shows through.
    EXPECT_EQ(At(g, 5, 5), RGB(255, 255, 255));  // cut corner
    EXPECT_EQ(At(g, 6, 5), RGB(0, 128, 0));
    EXPECT_EQ(At(g, 14, 10), RGB(255, 255, 255));
    EXPECT_EQ(At(g, 10, 8), RGB(0, 128, 0));
    DeleteObject(g);
    DestroyWindow(top);
    SelectObject(dc, old);
    DeleteObject(strip);
    DeleteObject(cell);
    DeleteObject(grey);
    DeleteDC(cellDc);
    DeleteDC(dc);
}

}  // namespace
