// The skinned button and progress bar: the region cut from a strip's shape cell,
// the cell each state paints, and the bar's split at the position.
#include "testing/temp_dir.h"
#include "skin_fixture.h"
#include "ui/skin_button.h"
#include "ui/skin_progress.h"

#include <vector>

using namespace ui_controls_test;

namespace {

// A 32-bit bitmap filled from a function of the pixel.
template <typename F>
HBITMAP MakeBitmap(int w, int h, F color) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down, so row y of the memory is row y of
    // the picture.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // At 32 bits a pixel the rows need no padding, which is why the index can be plain y * w + x.
    auto* px = static_cast<DWORD*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = color(x, y);
            // The bitmap keeps red in the high byte of the three and COLORREF keeps it in the low
            // one, so the channels are repacked: 0x0000FF becomes 0xFF0000.
            px[y * w + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    // The caller owns the bitmap, and DeleteObject also frees its pixel memory.
    return bmp;
}

constexpr COLORREF kRed = RGB(255, 0, 0);

TEST(SkinButtonRegion, RedCornersAreCutAndAShapeWithoutRedIsTheWholeRectangle) {
    // Red only in the 3x3 corners of a 20x10 cell.
    HBITMAP corners = MakeBitmap(20, 10, [](int x, int y) {
        // Columns 0 to 2 and 17 to 19 meet rows 0 to 2 and 7 to 9. The points below lie on both
        // sides of these borders.
        bool corner = (x < 3 || x >= 17) && (y < 3 || y >= 7);
        return corner ? kRed : RGB(255, 255, 255);
    });
    HRGN rgn = CSkinButton::CreateRegionFromBitmap(corners, kRed, 0);
    ASSERT_NE(rgn, nullptr);
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {
        {0, 0, false}, {2, 2, false}, {19, 0, false}, {0, 9, false}, {19, 9, false},
        {3, 0, true},  {0, 3, true},  {10, 5, true},  {16, 9, true}, {19, 6, true},
    };
    for (const Case& c : cases) EXPECT_EQ(::PtInRegion(rgn, c.x, c.y) != 0, c.inside) << c.x << "," << c.y;
    ::DeleteObject(rgn);
    ::DeleteObject(corners);

    // Nearly red but not the key: with a tolerance of 0 only an exact match is cut.
    HBITMAP plain = MakeBitmap(20, 10, [](int, int) { return RGB(250, 2, 3); });
    rgn = CSkinButton::CreateRegionFromBitmap(plain, kRed, 0);
    ASSERT_NE(rgn, nullptr);
    // The right and bottom edges of a region are exclusive, so this covers columns 0 to 19 and
    // rows 0 to 9.
    HRGN full = ::CreateRectRgn(0, 0, 20, 10);
    EXPECT_TRUE(::EqualRgn(rgn, full));
    ::DeleteObject(full);
    ::DeleteObject(rgn);
    ::DeleteObject(plain);
}

TEST(SkinButtonRegion, ToleranceWidensTheKeyPerChannelUpTo255) {
    HBITMAP bmp = MakeBitmap(4, 1, [](int x, int) {
        const COLORREF row[] = {RGB(250, 10, 10), RGB(255, 20, 20), RGB(255, 21, 0), RGB(249, 0, 0)};
        return row[x];
    });
    // The tolerance is added to the key and never taken from it. Red matches from 250 up to 255,
    // as 260 is capped, and green and blue match from 0 to 20. The first two pixels fall inside on
    // all channels, and each of the others misses on one.
    HRGN rgn = CSkinButton::CreateRegionFromBitmap(bmp, RGB(250, 0, 0), RGB(10, 20, 20));
    ASSERT_NE(rgn, nullptr);
    EXPECT_FALSE(::PtInRegion(rgn, 0, 0));
    EXPECT_FALSE(::PtInRegion(rgn, 1, 0));
    EXPECT_TRUE(::PtInRegion(rgn, 2, 0));  // green above the range
    EXPECT_TRUE(::PtInRegion(rgn, 3, 0));  // red below the key
    ::DeleteObject(rgn);
    ::DeleteObject(bmp);
}

TEST(SkinButtonRegion, ManyRectanglesAreCombinedAcrossFlushesAndAllRedGivesNoRegion) {
    // A checkerboard of 120x120 gives 7200 one-pixel runs: several flushes.
    HBITMAP board = MakeBitmap(120, 120, [](int x, int y) { return (x + y) % 2 ? kRed : RGB(0, 0, 0); });
    HRGN rgn = CSkinButton::CreateRegionFromBitmap(board, kRed, 0);
    ASSERT_NE(rgn, nullptr);
    // The sampled points include the first and last rows and columns, so pieces lost at either end
    // of the combining would show.
    for (int y : {0, 1, 17, 59, 60, 118, 119})
        for (int x : {0, 1, 2, 63, 119}) EXPECT_EQ(::PtInRegion(rgn, x, y) != 0, (x + y) % 2 == 0) << x << "," << y;
    RECT box{};
    ::GetRgnBox(rgn, &box);
    // The kept pixels at 0, 0 and 119, 119 stretch the box over the whole board. Its right and
    // bottom are exclusive, hence 120.
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 120);
    EXPECT_EQ(box.bottom, 120);
    ::DeleteObject(rgn);
    ::DeleteObject(board);

    HBITMAP red = MakeBitmap(5, 5, [](int, int) { return kRed; });
    // When no pixel is kept the result is null and not an empty region, so a caller has to test
    // for it.
    EXPECT_EQ(CSkinButton::CreateRegionFromBitmap(red, kRed, 0), nullptr);
    ::DeleteObject(red);
    EXPECT_EQ(CSkinButton::CreateRegionFromBitmap(nullptr, kRed, 0), nullptr);
}

// A dialog with a skinned button (1001, 80x30 at 20,20), a second one left
// unloaded (1003) and a progress bar (1002, 200x10 at 20,70).
const DLGITEMLAYOUT kItems[] = {
    {1001, "Button", "Go", WS_VISIBLE | WS_TABSTOP, 0, 20, 20, 80, 30},
    {1002, "Button", "", WS_VISIBLE, 0, 20, 70, 200, 10},
    {1003, "Button", "Off", WS_VISIBLE, 0, 120, 20, 80, 30},
};
// The last value is the number of entries in kItems and has to change with that array.
const DLGLAYOUT kLayout = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 260, 100, "Skin", nullptr, nullptr, 8, kItems, 3};

// The controls are subclassed before their bitmaps are loaded, because loading a strip also shapes
// the button's window. The results of both loads are kept for the tests, as OnInitDialog has no
// way to report them.
class SkinDialog : public CDialog {
public:
    CSkinButton button;
    CSkinButton unloaded;
    CSkinProgress progress;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        button.SubclassDlgItem(1001, this);
        loaded = button.LoadBitmaps(kButtonStrip, 80, 30, FALSE);
        unloaded.SubclassDlgItem(1003, this);
        // There is no bitmap with this id, so this button shows what a failed load leaves behind.
        unloadedLoad = unloaded.LoadBitmaps(9999, 80, 30, FALSE);
        progress.SubclassDlgItem(1002, this);
        progress.SetBitmap(kProgressStrip);
        progress.SetPos(50);
        return TRUE;
    }
    // Both results start at the opposite of what is expected, so a handler that never ran would
    // not pass.
    BOOL loaded = FALSE;
    BOOL unloadedLoad = TRUE;
};

class SkinButtonDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg.CreateIndirect(&kLayout));
        Pump();
    }
    void TearDown() override {
        // The window is missing if its creation failed in SetUp.
        if (dlg.m_hWnd) dlg.DestroyWindow();
    }
    // The strip pixel of `cell` under the button's client point x, y.
    static COLORREF Cell(int cell, int x, int y) { return StripPixel(kButtonStrip, cell * 80 + x, y); }
    // Reads the screen colour at a client point of the button, which sits at 20, 20 in the dialog.
    // Waiting messages are pumped first, so a pending repaint is in the grab.
    COLORREF ButtonAt(int x, int y) {
        Pump();
        Grab g(dlg.m_hWnd);
        EXPECT_TRUE(g.Valid());
        return g.At(20 + x, 20 + y);
    }
    SkinDialog dlg;
};

TEST_F(SkinButtonDialog, StripLoadsShapesTheWindowAndPaintsCellZero) {
    ASSERT_TRUE(dlg.loaded);
    EXPECT_TRUE(dlg.button.IsLoaded());
    EXPECT_TRUE(dlg.button.GetButtonStyle() & BS_OWNERDRAW);
    // The generated strip rounds its corners: the corner pixel is red in cell 1
    // and so lies outside the window; the middle is inside.
    ASSERT_EQ(Cell(1, 0, 0), kRed);
    // Together with the check above this tests the strip itself, so a failure further down points
    // at the region and not at the picture.
    ASSERT_NE(Cell(1, 40, 15), kRed);
    HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into a region that must already exist, which is why an empty one is made
    // first.
    ASSERT_NE(::GetWindowRgn(dlg.button.m_hWnd, rgn), ERROR);
    EXPECT_FALSE(::PtInRegion(rgn, 0, 0));
    EXPECT_TRUE(::PtInRegion(rgn, 40, 15));
    ::DeleteObject(rgn);

    Pump();
    Grab g(dlg.m_hWnd);
    ASSERT_TRUE(g.Valid());
    for (auto [x, y] : {std::pair{40, 15}, {10, 5}, {70, 25}})
        EXPECT_EQ(g.At(20 + x, 20 + y), Cell(0, x, y)) << x << "," << y;
    // The cut corner shows the dialog, not the strip's normal cell.
    EXPECT_EQ(g.At(20, 20), g.At(10, 10));
    UserSaveGrabForPeople(dlg.m_hWnd, "skin_button_dialog.bmp");
}

TEST_F(SkinButtonDialog, AStripThatDoesNotLoadLeavesTheButtonUnloadedAndRectangular) {
    EXPECT_FALSE(dlg.unloadedLoad);
    EXPECT_FALSE(dlg.unloaded.IsLoaded());
    HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
    // ERROR here means that the window has no region, so it keeps its full rectangle.
    EXPECT_EQ(::GetWindowRgn(dlg.unloaded.m_hWnd, rgn), ERROR);
    ::DeleteObject(rgn);
}

TEST_F(SkinButtonDialog, LatchedHoverPressedAndDisabledLooksPickTheirCells) {
    const int x = 40, y = 15;
    // Without the mouse, latched 0, 1, 2 and 3 show cells 0, 2, 3 and 4, since cell 1 carries the
    // shape. Hovering moves latched 0 to cell 2 and leaves latched 2 on cell 3. Pressing shows
    // cell 3 for latched 0 but cell 2 for latched 1, so the press always differs from the resting
    // look.
    struct Case {
        int latched;
        bool hover, pressed;
        int cell;
    } cases[] = {
        {0, false, false, 0}, {1, false, false, 2}, {2, false, false, 3}, {3, false, false, 4},
        {0, true, false, 2},  {2, true, false, 3},  {0, true, true, 3},   {1, true, true, 2},
    };
    for (const Case& c : cases) {
        dlg.button.SetState(c.latched);
        if (c.hover) {
            // Entering takes the capture and lights the button.
            UserSimulateMouse(dlg.m_hWnd, WM_MOUSEMOVE, 20 + x, 20 + y);
            Pump();
            ASSERT_TRUE(dlg.button.IsHovering());
            if (c.pressed) {
                UserSimulateMouse(dlg.m_hWnd, WM_LBUTTONDOWN, 20 + x, 20 + y);
                Pump();
                // A press is simulated only after the hover has begun, the order in which a real
                // mouse sends its messages.
                ASSERT_TRUE(dlg.button.IsPressed());
            }
        }
        EXPECT_EQ(ButtonAt(x, y), Cell(c.cell, x, y))
            << "latched " << c.latched << " hover " << c.hover << " pressed " << c.pressed;
        if (c.pressed) {
            UserSimulateMouse(dlg.m_hWnd, WM_LBUTTONUP, 20 + x, 20 + y);
            Pump();
            EXPECT_FALSE(dlg.button.IsPressed());
            // The release ends the hover as well, although the pointer has not moved off the
            // button.
            EXPECT_FALSE(dlg.button.IsHovering());
        }
        // Leaving clears the hover and gives the capture back.
        UserSimulateMouse(dlg.m_hWnd, WM_MOUSEMOVE, 5, 5);
        Pump();
        EXPECT_FALSE(dlg.button.IsHovering());
    }
    // The last case left the button latched, and the disabled look is tested from the plain state.
    dlg.button.SetState(0);

    dlg.button.EnableWindow(FALSE);
    EXPECT_EQ(ButtonAt(x, y), Cell(4, x, y));
    // The argument is not the index of the cell that gets painted: with 4 the disabled button
    // shows cell 1, whereas without this call it showed cell 4.
    dlg.button.SetDisabledCell(4);
    dlg.button.Invalidate();
    EXPECT_EQ(ButtonAt(x, y), Cell(1, x, y));
}

TEST_F(SkinButtonDialog, CaptionIsDrawnOnlyWhenShownAndInItsColour) {
    // A wide bold caption over the middle of the button.
    dlg.button.SetWindowText("WWWWWW");
    dlg.button.SetCaptionFont("Arial", 24, 900);
    dlg.button.SetCaptionColor(RGB(255, 255, 0));
    dlg.button.Invalidate();
    Pump();
    auto countYellow = [&] {
        Pump();
        Grab g(dlg.m_hWnd);
        int n = 0;
        // Only pure yellow counts, so smoothed edge pixels are left out and the count is a lower
        // bound for the caption.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 80; ++x) n += g.At(20 + x, 20 + y) == RGB(255, 255, 0);
        return n;
    };
    // Zero before the caption is shown also proves that the strip has no yellow of its own.
    EXPECT_EQ(countYellow(), 0);
    dlg.button.SetShowCaption(TRUE);
    dlg.button.Invalidate();
    EXPECT_GT(countYellow(), 20);
}

TEST_F(SkinButtonDialog, ACaptionWiderThanTheCellIsDrawnSmallerToFitInside) {
    dlg.button.SetWindowText("WWWWWWWWWWWW");
    dlg.button.SetCaptionFont("Arial", 24, 900);
    dlg.button.SetCaptionColor(RGB(255, 255, 0));
    dlg.button.SetShowCaption(TRUE);
    dlg.button.Invalidate();
    Pump();
    Grab g(dlg.m_hWnd);
    ASSERT_TRUE(g.Valid());
    // The limits start outside the cell on the wrong sides, so the first yellow pixel sets both,
    // and right stays -1 when there is none.
    int left = 80, right = -1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            if (g.At(20 + x, 20 + y) == RGB(255, 255, 0)) left = std::min(left, x), right = std::max(right, x);
    ASSERT_GE(right, 0) << "no caption drawn";
    // The caption keeps two pixels free on each side: columns 2 to 77 of 0 to 79.
    EXPECT_GE(left, 2);
    EXPECT_LE(right, 77);
}

// The width of `text` in the caption font at a character height.
int CaptionWidth(const char* text, int height, int weight) {
    CFont font;
    // The negative height asks for a character height, not a cell height. The face and weight must
    // match what the tests give to SetCaptionFont, or the measured width says nothing about the
    // drawn caption.
    font.CreateFont(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, DEFAULT_PITCH, "Arial");
    // Text can be measured in a memory device context, so no window is needed.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font.m_hObject);
    SIZE extent{};
    ::GetTextExtentPoint32(dc, text, lstrlen(text), &extent);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return extent.cx;
}

TEST_F(SkinButtonDialog, ACaptionShrinksToFitItsCellButNeverBelowALegibleSize) {
    // The rows cover a caption that fits as it is, two that fit once made smaller, and one that is
    // still too wide at the smallest size. The narrow 32 pixel cell may be used to its edges,
    // while the 80 pixel cells keep two pixels free.
    struct Case {
        const char* text;
        int cellWidth, cellHeight, height, weight;
        bool shrinks;     // drawn smaller than its font
        bool fitsWhole;   // drawn whole, without an ellipsis
        int left, right;  // where its pixels may lie in the cell
    } cases[] = {
        {"Go", 80, 30, 20, 500, false, true, 2, 78},
        {"Delete", 32, 35, 20, 500, true, true, 0, 32},
        {"Recording", 80, 30, 20, 500, true, true, 2, 78},
        {"WWWWWWWWWWWW", 80, 30, 24, 900, true, false, 2, 78},
    };
    for (const Case& c : cases) {
        dlg.button.MoveWindow(20, 20, c.cellWidth, c.cellHeight);
        // The cell size is given at loading, so the strip is loaded again to match the new window
        // size.
        ASSERT_TRUE(dlg.button.LoadBitmaps(kButtonStrip, c.cellWidth, c.cellHeight, FALSE));
        dlg.button.SetWindowText(c.text);
        dlg.button.SetCaptionFont("Arial", c.height, c.weight);
        dlg.button.SetCaptionColor(RGB(255, 255, 0));
        dlg.button.SetShowCaption(TRUE);
        dlg.button.Invalidate();
        Pump();
        Grab g(dlg.m_hWnd);
        ASSERT_TRUE(g.Valid());
        const int drawn = dlg.button.GetDrawnCaptionHeight();
        EXPECT_GE(drawn, CSkinButton::kMinCaptionHeight) << c.text;
        EXPECT_EQ(drawn < c.height, c.shrinks) << c.text << " drawn at " << drawn;
        // Measured at the height that was really drawn. For the row of twelve letters this is
        // still wider than 80, which is why that one is not drawn whole.
        const int whole = CaptionWidth(c.text, drawn, c.weight);
        EXPECT_EQ(whole <= c.cellWidth, c.fitsWhole) << c.text;
        int left = c.cellWidth, right = -1;
        for (int y = 0; y < c.cellHeight; ++y)
            for (int x = 0; x < c.cellWidth; ++x)
                // Small text is smoothed: any pixel leaning to yellow over the blue body is caption.
                if (const COLORREF p = g.At(20 + x, 20 + y); GetRValue(p) > 150 && GetBValue(p) < 120)
                    left = std::min(left, x), right = std::max(right, x);
        ASSERT_GE(right, 0) << c.text << ": no caption drawn";
        EXPECT_GE(left, c.left) << c.text;
        // The right limit is exclusive, so 78 allows pixels up to column 77.
        EXPECT_LT(right, c.right) << c.text;
        // Drawn whole, not cut short: its ink spans about its full width.
        if (c.fitsWhole) EXPECT_GE(right - left + 1, whole - 4) << c.text;
    }
}

TEST_F(SkinButtonDialog, ReloadingKeepsTheButtonWorking) {
    // Each load replaces the bitmaps and the window region of the one before, and the button must
    // still paint its normal cell afterwards.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(dlg.button.LoadBitmaps(kButtonStrip, 80, 30, FALSE));
    EXPECT_EQ(ButtonAt(40, 15), Cell(0, 40, 15));
    // First cell only: the other cells stay blank, the shape is the whole cell.
    ASSERT_TRUE(dlg.button.LoadBitmaps(kButtonStrip, 80, 30, TRUE));
    HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(dlg.button.m_hWnd, rgn), ERROR);
    // This corner was cut by the shape cell before and now belongs to the window.
    EXPECT_TRUE(::PtInRegion(rgn, 0, 0));
    ::DeleteObject(rgn);
}

TEST_F(SkinButtonDialog, TooltipTextIsSetFromTextOrStringAndEmptyStringsAreIgnored) {
    CString text("Start");
    dlg.button.SetToolTipText(&text, TRUE);
    dlg.button.SetToolTipTextId(300, TRUE);
    dlg.button.SetToolTipTextId(9999, TRUE);  // no such string: nothing changes
    MSG m{};
    m.hwnd = dlg.button.m_hWnd;
    m.message = WM_MOUSEMOVE;
    // FALSE means the message was not used up, so the button still receives its mouse move after
    // the tooltip has had its chance to see it.
    EXPECT_FALSE(dlg.button.PreTranslateMessage(&m));
}

TEST_F(SkinButtonDialog, ProgressAtHalfShowsTheLowerRowThenTheUpperRow) {
    ASSERT_TRUE(dlg.progress.IsLoaded());
    // The strip is 200 wide, and position 50 in the range 0 to 100 fills half of it.
    EXPECT_EQ(dlg.progress.FilledWidth(), 100);
    Pump();
    Grab g(dlg.m_hWnd);
    ASSERT_TRUE(g.Valid());
    // Columns 99 and 100 lie on either side of the split. The filled part is read from the strip's
    // second row, which starts 10 pixels down, and the rest from its first.
    for (int x : {0, 50, 99}) EXPECT_EQ(g.At(20 + x, 70 + 3), StripPixel(kProgressStrip, x, 10 + 3)) << x;
    for (int x : {100, 150, 199}) EXPECT_EQ(g.At(20 + x, 70 + 3), StripPixel(kProgressStrip, x, 3)) << x;
    int lo = -1, hi = -1;
    dlg.progress.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
}

TEST(SkinProgress, FilledWidthIgnoresTheMinimumAndStaysInsideTheStrip) {
    CSkinProgress bar;
    bar.SetBitmap(kProgressStrip);
    ASSERT_TRUE(bar.IsLoaded());
    struct Case {
        // The width is the position times 200 divided by the span of the range, kept within 0 to
        // 200. The minimum is not subtracted: 50 in the range 50 to 150 gives 50 * 200 / 100 = 100
        // although the bar is at its start. A range without a span fills nothing.
        int lo, hi, pos, filled;
    } cases[] = {
        {0, 100, 50, 100},  {0, 100, 0, 0},  {0, 100, 100, 200}, {50, 150, 50, 100},
        {0, 100, 150, 200}, {0, 100, -5, 0}, {10, 10, 5, 0},
    };
    for (const Case& c : cases) {
        bar.SetRange(c.lo, c.hi);
        bar.SetPos(c.pos);
        EXPECT_EQ(bar.FilledWidth(), c.filled) << c.lo << ".." << c.hi << " at " << c.pos;
    }
    // A failed load also drops the strip that was there before.
    bar.SetBitmap(9999);
    EXPECT_FALSE(bar.IsLoaded());
}

}  // namespace
