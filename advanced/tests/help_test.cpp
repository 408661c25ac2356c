// The Help menu's commands and the converter hand-off, against a recording
// xdg-open on PATH and a converter fixture in the installation folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "lumetra_adv_app.h"
#include "main_window_fixture.h"
#include "startup.h"
#include "testing/window_support.h"
#include "testing/xdg_open.h"
#include "ui/program_files.h"
#include "user/test_hooks.h"
#include "win32/windows.h"

// The application object: F1 reaches its help command.
CLumetraAdvApp theApp;

namespace {

using testing_support::TempDir;

class HelpTest : public advanced_test::MainWindowTest {
protected:
    void TearDown() override {
        // No converter outlives the test, whatever it ended with (one may still be starting).
        for (int i = 0; i < 50; ++i) {
            for (const char* title : {"iPod Conversion", "PSP Conversion"})
                if (HWND converter = ::FindWindow("#32770", title)) ::SendMessage(converter, WM_CLOSE, 0, 0);
            testing_support::Pump(20);
        }
        MainWindowTest::TearDown();
    }
    static HWND WaitForWindow(const char* title) {
        testing_support::PumpUntil([&] { return ::FindWindow("#32770", title) != nullptr; }, 5000);
        return ::FindWindow("#32770", title);
    }
    std::string WaitFor(const std::string& file, const std::string& text) {
        testing_support::PumpUntil([&] { return TempDir::ReadFile(file).find(text) != std::string::npos; }, 5000);
        return TempDir::ReadFile(file);
    }
    // Adds a file to the list control as the file list shows it (name, path in sub-item 1).
    void ListFile(const std::string& path, bool selected) {
        CListCtrl* list = static_cast<CListCtrl*>(window->GetDlgItem(1003));
        const int item = list->InsertItem(list->GetItemCount(), path.substr(path.rfind('/') + 1).c_str());
        list->SetItemText(item, 1, path.c_str());
        if (selected) list->SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
    }

    testing_support::XdgOpenStandIn opener{tmp};
};

TEST_F(HelpTest, HelpOpensTheHtmlHelpFromTheMenuAndFromF1) {
    Open();
    const std::string index = testing_support::BinDir() + "/Lumetra3.help/index.html\n";
    window->SendMessage(WM_COMMAND, 32779);
    EXPECT_EQ(opener.WaitForOpened(), index);
    opener.Clear();
    EXPECT_TRUE(std::filesystem::exists(testing_support::BinDir() + "/Lumetra3.help/index.html"));

    // F1 on a control of the window, through the application's own pump, which pre-translates it.
    ::PostMessage(::GetDlgItem(window->GetSafeHwnd(), 1003), WM_KEYDOWN, VK_F1, 0);
    MSG queued;
    while (::PeekMessage(&queued, nullptr, 0, 0, PM_NOREMOVE)) theApp.PumpMessage();
    EXPECT_EQ(opener.WaitForOpened(), index);
}

TEST_F(HelpTest, SupportAddressGetsTheLanguageOnlyAfterAnEqualsSign) {
    Open();
    window->SendMessage(WM_COMMAND, 32783);
    EXPECT_EQ(opener.WaitForOpened(), "https://support.lumetra.example/help?lang=0x0409\n");
    TearDown();

    opener.Clear();
    g_appPath = (testing_support::BinDir() + "/../tests/modules/").c_str();
    LoadResourceLibraries();
    Open();
    window->SendMessage(WM_COMMAND, 32783);
    EXPECT_EQ(opener.WaitForOpened(), "https://support.lumetra.example/help\n");
    TearDown();
    FreeResourceLibraries(&g_languageLibrary, &g_extraLibrary);
}

TEST_F(HelpTest, ConverterGetsTheSelectionAndOneWindowPerMode) {
    // The converter of the installation folder is the fixture.
    std::filesystem::create_directories(tmp.file("app"));
    std::filesystem::copy_file(testing_support::BinDir() + "/../tests/portavid_fixture", tmp.file("app/Portavid"));
    const std::string log = tmp.file("portavid.log");
    setenv("PORTAVID_LOG", log.c_str(), 1);
    Open();
    g_appPath = (tmp.file("app") + "/").c_str();
    ListFile("/media/first clip.mpg", true);
    ListFile("/media/skipped.mpg", false);
    ListFile("/media/third;clip.mpg", true);

    window->OnIpod();
    std::string text = WaitFor(log, "third");
    const std::string list = text.substr(text.find("start IPOD ") + 11, text.find('\n') - 11);
    EXPECT_EQ(text, "start IPOD " + list + "\nline /media/first clip.mpg\r\nline /media/third;clip.mpg\r\n");
    ASSERT_NE(WaitForWindow("iPod Conversion"), nullptr);
    EXPECT_EQ(TempDir::ReadFile(list), "/media/first clip.mpg\r\n/media/third;clip.mpg\r\n");

    window->OnIpod();  // already running: brought forward, nothing started
    testing_support::Pump(300);
    EXPECT_EQ(TempDir::ReadFile(log), text);

    window->OnPsp();  // the other mode: the running one is closed, then PSP starts
    text = WaitFor(log, "start PSP");
    EXPECT_NE(text.find("closed IPOD\nstart PSP "), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(list));  // the previous list is gone
    HWND psp = WaitForWindow("PSP Conversion");
    ASSERT_NE(psp, nullptr);
    ::SendMessage(psp, WM_CLOSE, 0, 0);
    WaitFor(log, "closed PSP");
    unsetenv("PORTAVID_LOG");
}

}  // namespace
