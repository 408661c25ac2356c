// Menus and icons that the MFC classes load through the resource chain.
#include <gtest/gtest.h>

#include "mfc/afxwin.h"

namespace {

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("MfcResourcesTest") {}
    BOOL InitInstance() override { return FALSE; }
};
TestApp theApp;

TEST(MfcResources, MenusLoadWithTheirPopups) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(148));
    CMenu* help = menu.GetSubMenu(1);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->GetMenuItemCount(), 3u);
    EXPECT_EQ(help->GetMenuItemID(2), 32775u);
    // The About item gets the program's text, as the recorder's help menu does.
    ASSERT_TRUE(help->ModifyMenu(32775, MF_BYCOMMAND | MF_STRING, 32775, "About KV Recorder"));
    CString text;
    help->GetMenuString(32775, text, MF_BYCOMMAND);
    EXPECT_EQ(text, CString("About KV Recorder"));
    CMenu missing;
    EXPECT_FALSE(missing.LoadMenu(999));
}

TEST(MfcResources, TheApplicationLoadsItsIcons) {
    HICON icon = theApp.LoadIcon(128);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(theApp.LoadIcon(MAKEINTRESOURCE(128)), icon);  // shared, as LoadIcon's are
    EXPECT_EQ(theApp.LoadIcon(129), nullptr);
    EXPECT_NE(theApp.LoadStandardIcon(IDI_APPLICATION), nullptr);
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), "icons", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    w.SetIcon(icon, TRUE);
    w.SetIcon(icon, FALSE);
    EXPECT_EQ(reinterpret_cast<HICON>(w.SendMessage(WM_GETICON, ICON_BIG)), icon);
    w.DestroyWindow();
}

}  // namespace
