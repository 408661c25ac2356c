// Skinned backgrounds: JPEG resources as the container's bitmap and as the
// pages' pattern brushes, missing ids, and a container switching between two
// pages painted with them (grabs kept for people).
#include "dialog_fixture.h"
#include "ui/page_container_dialog.h"

#include <string>

using namespace dialog_test;

namespace {

// The skin pictures the tests embed (tests/res/resources.txt).
enum : UINT { kContainerJpeg = 400, kPageJpeg = 401, kMissingJpeg = 499 };
// The two page ids serve both as layout ids for creation and as the keys under which the container
// knows its pages.
enum : UINT { kContainerId = 5400, kFirstPage = 5401, kSecondPage = 5402, kPlaceholder = 1004 };

// The placeholder, hidden here, marks where pages go: its corner (150, 24) becomes theirs, while
// its 10 x 10 size does not limit them.
const DLGITEMLAYOUT kContainerItems[] = {
    {kPlaceholder, "Static", "", 0, 0, 150, 24, 10, 10},
    {CPageContainerDialog::IDC_BACK, "Button", "< Back", WS_VISIBLE | WS_TABSTOP, 0, 584, 642, 84, 26},
    {CPageContainerDialog::IDC_NEXT, "Button", "Next >", WS_VISIBLE | WS_TABSTOP, 0, 674, 642, 84, 26},
    {CPageContainerDialog::IDC_FINISH, "Button", "Finish", WS_VISIBLE | WS_TABSTOP, 0, 764, 642, 84, 26},
    {IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP, 0, 854, 642, 84, 26},
    {3100, "Static", "Lumetra", WS_VISIBLE, 0, 20, 24, 110, 24},
};
const DLGLAYOUT kContainerLayout = {WS_POPUP | WS_CAPTION, 0, 20, 20, 950, 680, "Skinned pages", nullptr, nullptr, 9,
                                    kContainerItems,       6};

const DLGITEMLAYOUT kFirstItems[] = {
    {3201, "Static", "Capture", WS_VISIBLE, 0, 30, 30, 300, 28},
    {3202, "Button", "Record", WS_VISIBLE | WS_TABSTOP, 0, 30, 80, 120, 30},
};
// The third button covers x 170 to 290 and y 80 to 110 of the page. The switching test probes
// (230, 95), inside it, where the first page has no control.
const DLGITEMLAYOUT kSecondItems[] = {
    {3301, "Static", "Burn", WS_VISIBLE, 0, 30, 30, 300, 28},
    {3302, "Button", "Burn disc", WS_VISIBLE | WS_TABSTOP, 0, 30, 80, 120, 30},
    {3303, "Button", "Erase disc", WS_VISIBLE | WS_TABSTOP, 0, 170, 80, 120, 30},
};
const DLGLAYOUT kFirstLayout = {WS_CHILD, 0, 0, 0, 781, 609, nullptr, nullptr, nullptr, 9, kFirstItems, 2};
const DLGLAYOUT kSecondLayout = {WS_CHILD, 0, 0, 0, 781, 609, nullptr, nullptr, nullptr, 9, kSecondItems, 3};

HINSTANCE Module() { return ::GetModuleHandle(nullptr); }

// A failed query leaves the zeroed structure as it is, so the size comes out as 0 x 0.
SIZE SizeOf(HBITMAP bitmap) {
    BITMAP info{};
    ::GetObject(bitmap, sizeof info, &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

// A page painted with its pattern brush, its texts drawn over it.
class SkinnedPage : public CPageDialog {
public:
    explicit SkinnedPage(UINT id) : CPageDialog(id) {}
    // Null until a brush has been loaded; WindowProc then leaves the colour messages to the base
    // class.
    HBRUSH Brush() const { return static_cast<HBRUSH>(m_backgroundBrush.m_hObject); }

protected:
    BOOL OnCreatePage() override {
        LoadBackgroundBrush(Module(), kPageJpeg);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Page and static texts get the same brush, and transparent text mode keeps a text's own
        // background from covering the picture. The brush is returned as the message result, which
        // is how the system learns what to paint with.
        if ((message == WM_CTLCOLORDLG || message == WM_CTLCOLORSTATIC) && Brush()) {
            ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(Brush());
        }
        return CPageDialog::WindowProc(message, wParam, lParam);
    }
};

// A container painted with its JPEG bitmap.
class SkinnedContainer : public CPageContainerDialog {
public:
    SkinnedContainer() : CPageContainerDialog(kContainerId) {}
    // The container owns the bitmap it received from LoadJpegBitmap and frees it here.
    ~SkinnedContainer() override {
        if (background) ::DeleteObject(background);
    }
    HBITMAP background = nullptr;

protected:
    // The placeholder is named after the base class has initialised and before a page is shown, as
    // pages take their position from it. A failed load shows up as a null background, which the
    // test checks after creation.
    BOOL OnInitDialog() override {
        CPageContainerDialog::OnInitDialog();
        SetPlaceholderId(kPlaceholder);
        LoadJpegBitmap(Module(), kContainerJpeg, &background);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Copies the picture over the client area and reports the erasing as done, so the base
        // class does not paint over it. The old bitmap goes back into the memory DC before that is
        // deleted, leaving the picture free for the next erase.
        if (message == WM_ERASEBKGND && background) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            HDC memory = ::CreateCompatibleDC(dc);
            HGDIOBJ old = ::SelectObject(memory, background);
            ::BitBlt(dc, 0, 0, kContainerWidth, kContainerHeight, memory, 0, 0, SRCCOPY);
            ::SelectObject(memory, old);
            ::DeleteDC(memory);
            return TRUE;
        }
        return CPageContainerDialog::WindowProc(message, wParam, lParam);
    }
};

TEST(JpegBackgrounds, AResourceBecomesABitmapOrAPatternBrush) {
    // A recognisable value that is never used as a handle: a load that fails must leave the
    // caller's variable unchanged.
    HBITMAP untouched = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(0x5eed));
    HBITMAP bitmap = untouched;
    EXPECT_FALSE(CPageContainerDialog::LoadJpegBitmap(Module(), kMissingJpeg, &bitmap));
    EXPECT_EQ(bitmap, untouched);

    ASSERT_TRUE(CPageContainerDialog::LoadJpegBitmap(Module(), kPageJpeg, &bitmap));
    ASSERT_NE(bitmap, untouched);
    SIZE size = SizeOf(bitmap);
    EXPECT_EQ(size.cx, 781);
    EXPECT_EQ(size.cy, 609);
    EXPECT_NE(UserBitmapPixel(bitmap, 10, 5), UserBitmapPixel(bitmap, 10, 600)) << "the picture, not a plain fill";

    // The page's brush paints the same picture, upright, from its top-left corner.
    SkinnedPage page(kFirstPage);
    // Loading works on a page that has no window yet; a missing resource leaves it without a
    // brush.
    page.LoadBackgroundBrush(Module(), kMissingJpeg);
    EXPECT_EQ(page.Brush(), nullptr);
    page.LoadBackgroundBrush(Module(), kPageJpeg);
    ASSERT_NE(page.Brush(), nullptr);
    HDC screen = ::GetDC(nullptr);
    HBITMAP canvas = ::CreateCompatibleBitmap(screen, 781, 609);  // in colour, unlike a new memory DC's
    ::ReleaseDC(nullptr, screen);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, canvas);
    RECT all{0, 0, 781, 609};
    ::FillRect(dc, &all, page.Brush());
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    // The points include the top-left corner, the last column (780) and the last row (608), so a
    // shifted, tiled or upside-down picture would differ in places where the image varies.
    for (POINT p : {POINT{0, 0}, POINT{400, 20}, POINT{780, 300}, POINT{5, 608}})
        EXPECT_EQ(UserBitmapPixel(canvas, p.x, p.y), UserBitmapPixel(bitmap, p.x, p.y)) << p.x << "," << p.y;
    ::DeleteObject(canvas);
    ::DeleteObject(bitmap);
}

class SkinnedPages : public OleTest {
protected:
    void SetUp() override {
        OleTest::SetUp();
        Register(kContainerId, kContainerLayout);
        Register(kFirstPage, kFirstLayout);
        Register(kSecondPage, kSecondLayout);
    }
};

TEST_F(SkinnedPages, TheContainerSwitchesBetweenTwoPagesOverItsBackground) {
    // The pages are declared before the container, which keeps pointers to them, so they are
    // destroyed after it.
    SkinnedPage first(kFirstPage), second(kSecondPage);
    SkinnedContainer container;
    container.AddPage(&first, kFirstPage);
    container.AddPage(&second, kSecondPage);
    ASSERT_TRUE(container.Create(kContainerId));
    ASSERT_NE(container.background, nullptr);
    container.ShowWindow(SW_SHOW);
    // Showing a page needs the container's window, so it follows Create; the pump then lets the
    // painting happen before the grab.
    container.ShowFirstPage();
    Pump();

    HBITMAP before = UserGrabWindow(container.m_hWnd);
    EXPECT_TRUE(UserSaveGrabForPeople(container.m_hWnd, "page_container_first.bmp"));
    container.SendMessage(WM_COMMAND, CPageContainerDialog::IDC_NEXT);
    Pump();
    HBITMAP after = UserGrabWindow(container.m_hWnd);
    EXPECT_TRUE(UserSaveGrabForPeople(container.m_hWnd, "page_container_second.bmp"));

    ASSERT_TRUE(before && after);
    SIZE size = SizeOf(after);
    EXPECT_EQ(size.cx, 950);
    EXPECT_EQ(size.cy, 680);
    // Beside the page the container's picture shows; on the page, the page's.
    EXPECT_EQ(UserBitmapPixel(after, 60, 400), UserBitmapPixel(container.background, 60, 400));
    // x = 60 is left of the page, which starts at 150, and y = 400 is well below the container's
    // text, which ends at 48.
    EXPECT_EQ(UserBitmapPixel(before, 60, 400), UserBitmapPixel(container.background, 60, 400));
    // Leaving a page hides its window but does not destroy it.
    EXPECT_TRUE(first.IsCreated() && !first.IsWindowVisible());
    EXPECT_TRUE(second.IsWindowVisible());
    CRect page;
    second.GetWindowRect(&page);
    // GetWindowRect answers in screen coordinates, so the rectangle is converted before it is
    // compared with the placeholder's corner.
    container.ScreenToClient(&page);
    EXPECT_EQ(page, CRect(150, 24, 150 + 781, 24 + 609));
    // The second page's third button is where the first page had nothing.
    EXPECT_NE(UserBitmapPixel(before, 150 + 230, 24 + 95), UserBitmapPixel(after, 150 + 230, 24 + 95));
    ::DeleteObject(before);
    ::DeleteObject(after);
    container.DestroyWindow();
}

}  // namespace
