// A main window's paint while minimised: its icon centred in the client area, through
// the window layer's minimised state; restored, the window paints as before.
#include "dialog_fixture.h"
#include "ui/minimized_icon.h"

namespace {

using dialog_test::Pump;

constexpr COLORREF kIconColor = RGB(200, 30, 90);
constexpr COLORREF kFace = RGB(255, 255, 255);

// A 32 x 32 icon of one opaque colour.
HICON SolidIcon(COLORREF color) {
    HDC screen = ::GetDC(nullptr);
    HBITMAP image = ::CreateCompatibleBitmap(screen, 32, 32);
    HDC dc = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(dc, image);
    RECT all{0, 0, 32, 32};
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(dc, &all, brush);
    ::DeleteObject(brush);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    HBITMAP mask = ::CreateBitmap(32, 32, 1, 1, nullptr);  // all 0: every pixel opaque
    ICONINFO info{TRUE, 0, 0, mask, image};
    HICON icon = ::CreateIconIndirect(&info);
    ::DeleteObject(mask);
    ::DeleteObject(image);
    return icon;
}

const DLGLAYOUT kLayout = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 201, 121, "Minimised", nullptr, nullptr, 9, nullptr, 0};

// Paints as the programs' main windows do: the icon when minimised, else its own face.
class IconWindow : public CDialog {
public:
    HICON icon = nullptr;

protected:
    afx_msg void OnPaint() {
        if (PaintMinimizedIcon(*this, icon)) return;
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(client, kFace);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(IconWindow, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(MinimizedIcon, TheIconIsCentredOnlyWhileTheWindowIsMinimised) {
    IconWindow window;
    window.icon = SolidIcon(kIconColor);
    ASSERT_NE(window.icon, nullptr);
    ASSERT_TRUE(window.CreateIndirect(&kLayout));
    Pump();
    // 201 x 121 puts the 32-pixel icon at (85, 45): the odd pixel goes to the left and top.
    const POINT inside[] = {{85, 45}, {116, 45}, {85, 76}, {116, 76}, {100, 60}};
    const POINT outside[] = {{84, 60}, {117, 60}, {100, 44}, {100, 77}, {0, 0}, {200, 120}};
    struct Step {
        int show;
        bool minimised;
    } steps[] = {{SW_SHOWNORMAL, false}, {SW_MINIMIZE, true}, {SW_RESTORE, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.show);
        window.ShowWindow(step.show);
        window.Invalidate();
        Pump();
        EXPECT_EQ(window.IsIconic() != FALSE, step.minimised);
        testing_support::Grab grab(window.m_hWnd);
        ASSERT_TRUE(grab.Valid());
        for (POINT p : inside) EXPECT_EQ(grab.At(p.x, p.y), step.minimised ? kIconColor : kFace) << p.x << "," << p.y;
        for (POINT p : outside) EXPECT_NE(grab.At(p.x, p.y), kIconColor) << p.x << "," << p.y;
    }
    window.DestroyWindow();
    ::DestroyIcon(window.icon);
}

}  // namespace
