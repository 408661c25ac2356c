// The level meter: which rows of each band are lit for a level, read from a grab.
#include <gtest/gtest.h>

#include <vector>

#include "recorder_resource.h"
#include "skin_list_ctrl.h"
#include "spectrum_meter.h"
#include "user/test_hooks.h"

namespace {

// Checks two custom-drawn controls, the level meter and the list header. For the meter, Read turns
// both a grab of the window and the meter's source bitmap into Pixels, and the test compares them
// row by row in the middle of each band. The header test instead reads back column formats as the
// sort column moves, with a bitmap set on one column.
struct Pixels {
    int width = 0, height = 0;
    std::vector<BYTE> bgr;  // top-down
    COLORREF At(int x, int y) const {
        const BYTE* p = &bgr[(static_cast<size_t>(y) * width + x) * 3];
        return RGB(p[2], p[1], p[0]);
    }
};

Pixels Read(HBITMAP bitmap) {
    BITMAP info = {};
    ::GetObject(bitmap, sizeof(info), &info);
    Pixels px;
    px.width = info.bmWidth;
    px.height = info.bmHeight;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = px.width;
    // A negative height asks for the rows from the top down, so that y in At counts from the upper
    // edge.
    bi.bmiHeader.biHeight = -px.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    // Bitmap rows are padded to a multiple of 4 bytes: a width of 483 needs 1449 and takes 1452.
    // The copy below drops the padding, since At expects packed rows.
    const int stride = (px.width * 3 + 3) & ~3;
    std::vector<BYTE> rows(static_cast<size_t>(stride) * px.height);
    HDC dc = ::GetDC(nullptr);
    ::GetDIBits(dc, bitmap, 0, px.height, rows.data(), &bi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    px.bgr.resize(static_cast<size_t>(px.width) * px.height * 3);
    for (int y = 0; y < px.height; ++y)
        std::copy_n(&rows[static_cast<size_t>(y) * stride], px.width * 3,
                    &px.bgr[static_cast<size_t>(y) * px.width * 3]);
    return px;
}

TEST(SpectrumMeter, EachBandIsLitFromTheFootToItsLevel) {
    HWND host =
        ::CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 483, 61, nullptr, nullptr, nullptr, nullptr);
    CSpectrumMeter meter;
    ASSERT_TRUE(meter.SubclassWindow(host));
    ASSERT_EQ(meter.SetBitmap(IDB_METER), 1);
    const int height = 61, cell = 23;

    // Levels per band; the rows lit are height * level / 100, clamped.
    const int levels[20] = {0, 1, 2, 10, 25, 49, 50, 51, 75, 98, 99, 100, 150, -5, 33, 66, 80, 90, 5, 0};
    int block[23] = {2, 16, 48000};
    // The band levels start at the fourth int of the block, after three leading values.
    std::copy(std::begin(levels), std::end(levels), block + 3);
    meter.SetBands(block);
    HBITMAP grab = UserGrabWindow(host);
    ASSERT_NE(grab, nullptr);
    const Pixels shown = Read(grab);
    ::DeleteObject(grab);
    CBitmap strip;
    ASSERT_TRUE(strip.LoadBitmap(IDB_METER));
    const Pixels cells = Read(static_cast<HBITMAP>(strip.m_hObject));

    for (int band = 0; band < 20; ++band) {
        SCOPED_TRACE(band);
        // Integer division cuts down: level 1 gives 61 / 100 = 0 rows, level 2 gives 1 and level
        // 49 gives 29. Level 150 gives 91 and -5 gives -3, hence the clamp to 0 through 61.
        int lit = height * levels[band] / 100;
        lit = std::max(0, std::min(lit, height));
        const int x = band * cell + cell / 2;
        for (int y = 0; y < height; ++y) {
            // With 29 rows lit, rows 32 to 60 come from the band's own cell. The rows above come
            // from the cell after the twentieth, sampled at x = 20 * 23 + 11 = 471.
            const int source = y >= height - lit ? band * cell + cell / 2 : 20 * cell + cell / 2;
            ASSERT_EQ(shown.At(x, y), cells.At(source, y)) << "row " << y;
        }
    }
    // Past the 20 bars the control is left as it was.
    EXPECT_EQ(meter.Level(12), 150);
    UserSaveGrabForPeople(host, "recorder_meter.bmp");
    // Detach the object first, so that the window is destroyed without it.
    meter.UnsubclassWindow();
    ::DestroyWindow(host);
}

TEST(SpectrumMeter, WithoutItsBitmapItPaintsNothing) {
    CSpectrumMeter meter;
    // No bitmap has this id, so loading fails and the meter reports that it is not loaded.
    EXPECT_EQ(meter.SetBitmap(9999), 0);
    EXPECT_FALSE(meter.IsLoaded());
}

}  // namespace

namespace {

TEST(SkinHeader, TheSortColumnIsOwnerDrawnUnlessItHasABitmapOfItsOwn) {
    HWND host =
        ::CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 120, nullptr, nullptr, nullptr, nullptr);
    HWND listWindow = ::CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 632, 114, host,
                                       reinterpret_cast<HMENU>(1008), nullptr, nullptr);
    CSkinListCtrl list;
    ASSERT_TRUE(list.SubclassWindow(listWindow));
    list.InsertColumn(0, "File", LVCFMT_LEFT, 210);
    list.InsertColumn(1, "Size", LVCFMT_RIGHT, 210);
    CSkinHeaderCtrl& header = list.Header();
    ASSERT_TRUE(header.m_hWnd);

    CBitmap picture;
    ASSERT_TRUE(picture.LoadBitmap(IDB_METER));
    HDITEM item = {};
    item.mask = HDI_FORMAT | HDI_BITMAP;
    item.fmt = HDF_BITMAP | HDF_RIGHT;
    item.hbm = static_cast<HBITMAP>(picture.m_hObject);
    ASSERT_TRUE(header.SetItem(1, &item));

    // The return value is the previous sort column, so the two calls give 0 and then 1.
    EXPECT_EQ(header.SetSortColumn(1, TRUE), 0);  // the list made column 0 the sort column
    HDITEM read = {};
    read.mask = HDI_FORMAT;
    header.GetItem(1, &read);
    // Column 1 carries a bitmap and so keeps its own drawing even as the sort column; column 0 has
    // none and becomes owner-drawn below.
    EXPECT_EQ(read.fmt & HDF_OWNERDRAW, 0);
    EXPECT_EQ(header.SetSortColumn(0, FALSE), 1);
    header.GetItem(0, &read);
    EXPECT_NE(read.fmt & HDF_OWNERDRAW, 0);
    UserSaveGrabForPeople(host, "recorder_list_header.bmp");
    list.UnsubclassWindow();
    ::DestroyWindow(host);
}

}  // namespace
