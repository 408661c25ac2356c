// The start window: its look (minimised too), the three buttons starting their programs
// with no arguments, a program that cannot start, and the About box's texts.
#include <gtest/gtest.h>

#include "starter/starter_about.h"
#include "starter/starter_app.h"
#include "starter/starter_dialog.h"
#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "ui/registry_helpers.h"
#include "user/test_hooks.h"

using testing_support::Pump;
using testing_support::PumpUntil;
using testing_support::TempDir;

namespace {

// Stand-ins for the three programs: each writes how many arguments it got.
class StarterTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserTakeShownMessageBoxes();
        for (const char* name : {"LumetraWiz", "LumetraAdv", "KVAudioRecorder"}) {
            const std::string path = tmp.file(name);
            TempDir::WriteFile(path, "#!/bin/sh\necho $# > \"$0.started\"\n");
            ::chmod(path.c_str(), 0755);
        }
    }
    void Open() {
        dlg = std::make_unique<CStarterDialog>("Lumetra", (tmp.path() + "/").c_str());
        ASSERT_TRUE(dlg->Create(CStarterDialog::IDD));
        dlg->ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override {
        if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    }
    bool Enabled(int id) { return dlg->GetDlgItem(id)->IsWindowEnabled(); }

    TempDir tmp;
    std::unique_ptr<CStarterDialog> dlg;
};

TEST_F(StarterTest, TheWindowIsSkinnedAndPlacedAsDrawn) {
    Open();
    CRect window;
    dlg->GetWindowRect(&window);
    EXPECT_EQ(window.Width(), 788);
    EXPECT_EQ(window.Height(), 600);
    EXPECT_FALSE(dlg->GetStyle() & WS_CAPTION);
    struct Place {
        int id, x, y, width, height;
    } places[] = {{1000, 303, 121, 378, 38}, {1001, 303, 260, 378, 38}, {1002, 303, 401, 378, 38},
                  {IDOK, 575, 559, 188, 34}, {1005, 303, 310, 80, 80},  {1006, 303, 453, 378, 80}};
    for (const Place& p : places) {
        CRect r;
        dlg->GetDlgItem(p.id)->GetWindowRect(&r);
        dlg->ScreenToClient(&r);
        EXPECT_EQ(r, CRect(p.x, p.y, p.x + p.width, p.y + p.height)) << p.id;
    }
    CString text;
    dlg->GetDlgItemText(1005, text);
    EXPECT_STREQ(text, "Capture \nEdit \nBurn   ");
    EXPECT_EQ(CStarterButton::CaptionHeight(), 20);
    // The background is painted behind the controls: the grab's free spots are not plain.
    HBITMAP grab = UserGrabWindow(dlg->m_hWnd);
    ASSERT_TRUE(grab);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, grab);
    const COLORREF top = ::GetPixel(dc, 10, 10), bottom = ::GetPixel(dc, 10, 590);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(grab);
    EXPECT_NE(top, bottom);
    EXPECT_TRUE(UserSaveGrabForPeople(dlg->m_hWnd, "lumetra_starter.bmp"));
}

TEST_F(StarterTest, MinimisedTheWindowPaintsItsIconInTheMiddle) {
    Open();
    for (int show : {SW_MINIMIZE, SW_RESTORE}) {
        SCOPED_TRACE(show);
        dlg->ShowWindow(show);
        dlg->Invalidate();
        Pump();
        EXPECT_EQ(dlg->IsIconic() != FALSE, show == SW_MINIMIZE);
        // The buttons and texts leave a band of the icon free.
        const testing_support::IconInGrab seen = testing_support::FindCentredIconInGrab(dlg->m_hWnd);
        EXPECT_GE(seen.visible, 100);
        if (show == SW_MINIMIZE) EXPECT_EQ(seen.matching, seen.visible);
        else EXPECT_LT(seen.matching, seen.visible / 2);  // the background again
    }
}

TEST_F(StarterTest, EachButtonStartsItsProgramWithoutArgumentsAndCloses) {
    struct Case {
        int id;
        const char* program;
    } cases[] = {{1000, "LumetraWiz"}, {1001, "LumetraAdv"}, {1002, "KVAudioRecorder"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        Open();
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), 0);
        for (int id : {1000, 1001, 1002}) EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_TRUE(PumpUntil([&] { return !dlg->IsWindowVisible(); }, 3000));
        const std::string started = tmp.file(std::string(c.program) + ".started");
        ASSERT_TRUE(PumpUntil([&] { return ::GetFileAttributes(started.c_str()) != INVALID_FILE_ATTRIBUTES; }));
        PumpUntil([&] { return TempDir::ReadFile(started) == "0\n"; }, 2000);
        EXPECT_EQ(TempDir::ReadFile(started), "0\n");
        dlg->DestroyWindow();
    }
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
}

TEST_F(StarterTest, AProgramThatCannotStartLeavesTheStarterOpenWithAMessage) {
    ::unlink(tmp.file("LumetraAdv").c_str());
    Open();
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), 0);
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(dlg->IsWindowVisible());
    for (int id : {1000, 1001, 1002}) EXPECT_TRUE(Enabled(id)) << id;
    auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, tmp.file("LumetraAdv.exe") + " could not be started.");
    EXPECT_EQ(boxes[0].caption, "Lumetra");
}

TEST_F(StarterTest, TheTitleComesFromTheRegistryOrTheStringTable) {
    EXPECT_STREQ(CLumetraApp::ReadTitle(), "Lumetra");
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "LanuchName", "");
    EXPECT_STREQ(CLumetraApp::ReadTitle(), "Lumetra");  // never an empty title
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "LanuchName", "KV Lumetra 3");
    EXPECT_STREQ(CLumetraApp::ReadTitle(), "KV Lumetra 3");
}

TEST_F(StarterTest, TheAboutBoxShowsTitleVersionAndAddress) {
    Open();
    CStarterAboutDialog about("Lumetra", dlg.get());
    ASSERT_TRUE(about.Create(CStarterAboutDialog::IDD, dlg.get()));
    CString title, version, link;
    about.GetWindowText(title);
    about.GetDlgItemText(CStarterAboutDialog::IDC_VERSION, version);
    about.GetDlgItemText(CStarterAboutDialog::IDC_LINK, link);
    EXPECT_STREQ(title, "Lumetra");
    EXPECT_STREQ(version, "Product Version : 3.0.16");
    EXPECT_STREQ(link, "https://www.kavrion.example/");
    about.DestroyWindow();
}

}  // namespace
