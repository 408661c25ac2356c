// Menus, accelerators and icons from the program's own resources.
#include "ui_fixture.h"

namespace {

TEST(Resources, MenusComeFromTheProgram) {
    HMENU menu = LoadMenu(nullptr, MAKEINTRESOURCE(147));
    ASSERT_NE(menu, nullptr);
    HMENU burn = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(burn), 2);
    EXPECT_EQ(GetMenuItemID(burn, 1), 32772u);
    DestroyMenu(menu);
}

TEST(Resources, AcceleratorsComeFromTheProgram) {
    HACCEL accel = LoadAccelerators(nullptr, MAKEINTRESOURCE(100));
    ASSERT_NE(accel, nullptr);
    ACCEL entries[2] = {};
    ASSERT_EQ(CopyAcceleratorTable(accel, entries, 2), 2);
    EXPECT_EQ(entries[0].key, VK_F1);
    EXPECT_EQ(entries[0].cmd, 17);
    EXPECT_EQ(entries[1].key, 'D');
    EXPECT_EQ(entries[1].fVirt, FVIRTKEY | FCONTROL);
    DestroyAcceleratorTable(accel);
}

TEST(Resources, IconsComeFromTheProgramWithTheirTransparency) {
    HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(128));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCE(128), IMAGE_ICON, 0, 0, 0), icon);
    HDC screen = GetDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, 16, 16};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(dc, &all, green);
    DeleteObject(green);
    ASSERT_TRUE(DrawIcon(dc, 0, 0, icon));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 7, 7), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(canvas);
}

}  // namespace
