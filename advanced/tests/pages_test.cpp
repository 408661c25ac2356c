// The pages with the real stand-in components: created once on first use, the
// burner's older ProgID, a missing editor, the close request, busy pages.
#include <gtest/gtest.h>

#include "main_window_fixture.h"
#include "register_components.h"
#include "user/test_hooks.h"
#include "win32/windows.h"

namespace {

using advanced_test::MainWindowTest;
using testing_support::TempDir;

enum { kCapture = 1000, kEdit = 1001, kBurn = 1002 };

// The component windows in the page area (children of the main window other than its controls).
int ComponentWindows(HWND main) {
    int n = 0;
    for (HWND c = ::GetWindow(main, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        if (::GetDlgCtrlID(c) == 0) ++n;
    return n;
}

TEST_F(MainWindowTest, EditAndBurnPagesHostTheComponentsOnce) {
    Open();
    HWND main = window->GetSafeHwnd();
    Click(kEdit);
    IPackComponent* editor = window->Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(window->CurrentPage(), 1);
    EXPECT_EQ(g_currentPage, 1);
    TempDir::WriteFile(tmp.file("clip.mpg"), "x");
    EXPECT_EQ(Answer(editor, "add file " + tmp.file("clip.mpg")), 0);
    testing_support::Pump(30);
    UserSaveGrabForPeople(main, "advanced_edit.bmp");

    Click(kBurn);
    ASSERT_NE(window->Burner(), nullptr);
    EXPECT_EQ(window->CurrentPage(), 2);
    testing_support::Pump(30);
    UserSaveGrabForPeople(main, "advanced_burn.bmp");
    Click(kEdit);
    Click(kCapture);
    Click(kBurn);
    EXPECT_EQ(window->Editor(), editor);   // made once, shown again
    EXPECT_EQ(ComponentWindows(main), 3);  // the capture page and the two components
    // The page area holds the component: the editor knows the clip, the burner not.
    EXPECT_TRUE(window->IsFileBusy(tmp.file("clip.mpg").c_str()));
    EXPECT_FALSE(window->IsFileBusy(tmp.file("other.mpg").c_str()));
}

TEST_F(MainWindowTest, BurnerComesFromItsOlderProgIdToo) {
    Open();
    WaitForRegistrations();  // the start's own registrations come first
    com::UnregisterProgID("KvPack.BurnDisk_Lumetra30");
    Click(kBurn);
    EXPECT_NE(window->Burner(), nullptr);
}

TEST_F(MainWindowTest, WithoutAnEditorThePageStaysEmptyButSwitches) {
    Open();
    WaitForRegistrations();
    com::UnregisterProgID("KvPack.Editor");
    Click(kEdit);
    EXPECT_EQ(window->Editor(), nullptr);
    EXPECT_EQ(window->CurrentPage(), 1);
    Click(kBurn);
    EXPECT_EQ(window->CurrentPage(), 2);
    Click(kEdit);  // tried again, still none
    EXPECT_EQ(window->CurrentPage(), 1);
    EXPECT_EQ(window->Editor(), nullptr);
}

TEST_F(MainWindowTest, CloseRequestOnTheBurnPageStopsAndCloses) {
    Open();
    HWND main = window->GetSafeHwnd();
    Click(kEdit);
    ::SendMessage(main, WM_PACK_CLOSE, 0, 0);  // on page 1 nothing happens
    EXPECT_TRUE(::IsWindowVisible(main));
    Click(kBurn);
    UserTakeShownMessageBoxes();
    ::SendMessage(main, WM_PACK_CLOSE, 0, 0);
    testing_support::Pump(20);
    EXPECT_FALSE(::IsWindowVisible(main));
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());  // no question on this road
    EXPECT_EQ(window->Burner(), nullptr);
    EXPECT_EQ(window->Editor(), nullptr);
}

}  // namespace
