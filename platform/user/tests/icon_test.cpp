// Icons: made from bitmaps with masks, the stock set, drawing, and the icons a
// window keeps.
#include "ui_fixture.h"

namespace {

using user_test::Canvas;

// A 32 x 32 red icon whose middle 16 x 16 is transparent.
HICON HoledIcon() {
    // White in the mask means transparent and black opaque. The colour bitmap is red throughout,
    // also beneath the hole, so any red seen there would mean the mask was not applied.
    Canvas color(32, 32, RGB(255, 0, 0)), mask(32, 32, RGB(0, 0, 0));
    mask.Fill(RECT{8, 8, 24, 24}, RGB(255, 255, 255));
    ICONINFO info{TRUE, 0, 0, mask.Take(), color.Take()};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so the originals are deleted here. The caller gets
    // the icon and has to destroy it.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return icon;
}

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0);

TEST(Icons, TheMaskLeavesWhatIsUnderneath) {
    HICON icon = HoledIcon();
    ASSERT_NE(icon, nullptr);
    Canvas c(64, 64, kGreen);
    // Drawn at (10, 10), the hole covers 18 to 33 in both directions. Point (26, 26) is inside it,
    // and (12, 12) is icon pixel (2, 2), in the red border.
    ASSERT_TRUE(DrawIcon(c.dc, 10, 10, icon));
    EXPECT_EQ(GetPixel(c.dc, 12, 12), kRed);
    EXPECT_EQ(GetPixel(c.dc, 26, 26), kGreen);  // the hole
    EXPECT_EQ(GetPixel(c.dc, 5, 5), kGreen);    // outside the icon
    // Stretched to 64 x 64, the hole is 32 x 32.
    Canvas big(64, 64, kGreen);
    ASSERT_TRUE(DrawIconEx(big.dc, 0, 0, icon, 64, 64, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(big.dc, 20, 20), kGreen);
    EXPECT_EQ(GetPixel(big.dc, 60, 2), kRed);
    // DI_MASK draws the mask itself: black where the icon is opaque.
    Canvas mask(64, 64, kGreen);
    // A width and height of 0, without DI_DEFAULTSIZE, draw the icon at its own size, so the hole
    // is again at 8 to 23.
    DrawIconEx(mask.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_MASK);
    EXPECT_EQ(GetPixel(mask.dc, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mask.dc, 16, 16), RGB(255, 255, 255));
    ASSERT_TRUE(DestroyIcon(icon));
    // The handle is stale from here on, and both destroying and drawing it must fail.
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(DrawIcon(c.dc, 0, 0, icon));
}

TEST(Icons, InfoAndCopiesKeepTheImage) {
    HICON icon = HoledIcon();
    ICONINFO info{};
    // GetIconInfo makes new bitmaps for the caller, who must delete them. They are kept until the
    // second icon has been built from them.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    BITMAP bm{};
    GetObject(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    HICON again = CreateIconIndirect(&info);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    HICON copy = CopyIcon(again);
    // The source goes away before the copy is drawn, which shows that the copy has an image of its
    // own.
    DestroyIcon(again);
    Canvas c(64, 64, kGreen);
    DrawIcon(c.dc, 0, 0, copy);
    EXPECT_EQ(GetPixel(c.dc, 1, 1), kRed);
    EXPECT_EQ(GetPixel(c.dc, 16, 16), kGreen);
    DestroyIcon(copy);
    DestroyIcon(icon);
    // An icon needs at least a mask, so a description with neither bitmap is refused.
    ICONINFO none{TRUE, 0, 0, nullptr, nullptr};
    EXPECT_EQ(CreateIconIndirect(&none), nullptr);
    EXPECT_EQ(CopyIcon(icon), nullptr);
}

TEST(Icons, StockIconsAreSharedAndDrawn) {
    for (LPCSTR id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
        HICON icon = LoadIcon(nullptr, id);
        ASSERT_NE(icon, nullptr);
        // Loading the same stock icon twice must give the same handle, not a second copy.
        EXPECT_EQ(LoadIcon(nullptr, id), icon);
        EXPECT_TRUE(DestroyIcon(icon));  // a shared icon stays
        Canvas c(64, 64, kGreen);
        ASSERT_TRUE(DrawIcon(c.dc, 0, 0, icon));
        EXPECT_NE(GetPixel(c.dc, 16, 16), kGreen);  // something is drawn in the middle
        // The icon is drawn 32 x 32 from the corner, so (40, 40) lies beyond it.
        EXPECT_EQ(GetPixel(c.dc, 40, 40), kGreen);
    }
    // The error is cleared first, so the code read afterwards must come from the failed load.
    SetLastError(0);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(77)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST(Icons, WindowsKeepTheirBigAndSmallIcons) {
    HWND w =
        CreateWindowEx(0, user_test::RecorderClass(), "w", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(w, SW_SHOW);
    HICON big = LoadIcon(nullptr, IDI_APPLICATION), small = LoadIcon(nullptr, IDI_QUESTION);
    // WM_SETICON returns the icon it replaces, which is null for a window that had none. The big
    // and small icons are kept apart, so setting one must not change the other.
    EXPECT_EQ(SendMessage(w, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
    EXPECT_EQ(SendMessage(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)), 0);
    EXPECT_EQ(SendMessage(w, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(big));
    EXPECT_EQ(SendMessage(w, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(small));
    // Setting a null icon clears the slot and hands back the previous one.
    EXPECT_EQ(SendMessage(w, WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(big));
    EXPECT_EQ(SendMessage(w, WM_GETICON, ICON_BIG, 0), 0);
    DestroyWindow(w);
}

TEST(Icons, IconStaticsDrawTheirIcon) {
    HWND parent = CreateWindowEx(0, user_test::RecorderClass(), "p", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ShowWindow(parent, SW_SHOW);
    HWND label = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_ICON, 10, 10, 32, 32, parent, nullptr,
                                nullptr, nullptr);
    HICON icon = HoledIcon();
    SendMessage(label, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    // The label is at (10, 10), so (12, 12) shows icon pixel (2, 2) and (26, 26) shows pixel (16,
    // 16), inside the hole. What lies under the hole is left open; it just must not be red.
    Canvas grab(UserGrabWindow(parent));
    EXPECT_EQ(GetPixel(grab.dc, 12, 12), kRed);
    EXPECT_NE(GetPixel(grab.dc, 26, 26), kRed);
    DestroyWindow(parent);
    // A static control does not own an icon set by message, so the test destroys it once the
    // window is gone.
    DestroyIcon(icon);
}

}  // namespace
