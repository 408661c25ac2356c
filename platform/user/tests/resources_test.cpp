// Menus, accelerators and icons from the program's own resources.
#include "ui_fixture.h"

namespace {

// The null module handle together with MAKEINTRESOURCE numbers is how these tests reach the
// program's own resources.
TEST(Resources, MenusComeFromTheProgram) {
    HMENU menu = LoadMenu(nullptr, MAKEINTRESOURCE(147));
    ASSERT_NE(menu, nullptr);
    // The submenu is owned by the menu that holds it, so the one DestroyMenu below frees both.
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
    // Zero width and height with no flags ask for the icon's stored size, and the answer must be
    // the very handle LoadIcon gave.
    EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCE(128), IMAGE_ICON, 0, 0, 0), icon);
    user_test::Canvas canvas(16, 16, RGB(0, 255, 0));
    ASSERT_TRUE(DrawIcon(canvas.dc, 0, 0, icon));
    // The canvas starts green, so green here means DrawIcon left a transparent pixel untouched.
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 3, 3), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(canvas.dc, 7, 7), RGB(255, 255, 255));
}

}  // namespace
