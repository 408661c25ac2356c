// A modeless dialog that ends itself is hidden and stays until destroyed.
#include "ui_fixture.h"

namespace {

INT_PTR CALLBACK Proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

TEST(ModelessDialog, EndDialogHidesItWithoutDestroyingIt) {
    static const DLGITEMLAYOUT items[] = {{IDOK, "Button", "OK", WS_VISIBLE | BS_DEFPUSHBUTTON, 0, 10, 10, 60, 24}};
    static const DLGLAYOUT layout = {
        WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 200, 100, "Modeless", nullptr, nullptr, 0, items, 1};
    HWND dlg = CreateDialogIndirect(nullptr, &layout, nullptr, Proc);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(IsWindowVisible(dlg));
    ASSERT_TRUE(EndDialog(dlg, IDOK));
    EXPECT_FALSE(IsWindowVisible(dlg));
    EXPECT_TRUE(IsWindow(dlg));
    EXPECT_NE(GetDlgItem(dlg, IDOK), nullptr);
    ShowWindow(dlg, SW_SHOW);  // it can be shown again
    EXPECT_TRUE(IsWindowVisible(dlg));
    DestroyWindow(dlg);
}

}  // namespace
