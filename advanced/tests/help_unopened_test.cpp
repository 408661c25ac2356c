// Help and the online support page when the desktop cannot open them: the person is
// told which file or address could not be opened, and nothing is said when they open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lumetra_adv_app.h"
#include "main_window_fixture.h"
#include "testing/window_support.h"
#include "testing/xdg_open.h"
#include "user/test_hooks.h"
#include "win32/windows.h"

// The application object: F1 reaches its help command.
CLumetraAdvApp theApp;

namespace {

enum { ID_HELP_CONTENTS = 32779, ID_ONLINE_SUPPORT = 32783 };

class HelpUnopened : public advanced_test::MainWindowTest {};

TEST_F(HelpUnopened, HelpAndSupportSayWhatCouldNotBeOpened) {
    const struct {
        const char* what;
        int exitCode;  // or kNoOpener
        // True when a warning box is expected. When false, the test wants no box and a non-empty
        // record from the opener instead.
        bool told;
    } cases[] = {
        {"the opener opens them", 0, false},
        {"no method available", 3, true},
        {"no opener installed", testing_support::XdgOpenStandIn::kNoOpener, true},
    };
    Open();
    const HWND main = window->GetSafeHwnd();
    char title[256] = {};
    ::GetWindowText(main, title, sizeof title);
    // The warning has to name the full path of the .chm, even though a working opener is handed
    // the index.html page of the help folder.
    const std::string help = testing_support::BinDir() + "/Lumetra3.chm";
    const std::string support = "https://support.lumetra.example/help?lang=0x0409";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir folder;
        const testing_support::XdgOpenStandIn opener(folder, c.exitCode);
        // Empties the record of shown boxes, so that one left by opening the window or by an
        // earlier case is not counted in this one.
        UserTakeShownMessageBoxes();

        const struct {
            const char* how;
            std::function<void()> ask;
            std::string named;
        } requests[] = {
            {"Help menu", [&] { ::SendMessage(main, WM_COMMAND, ID_HELP_CONTENTS, 0); }, help},
            {"F1",
             [&] {
                 // Through the application's own pump, which pre-translates it.
                 ::PostMessage(::GetDlgItem(main, 1003), WM_KEYDOWN, VK_F1, 0);
                 // The peek leaves the message queued and only tells whether there is one.
                 // PumpMessage then takes it out, and would block on an empty queue if called
                 // without this test.
                 MSG queued;
                 while (::PeekMessage(&queued, nullptr, 0, 0, PM_NOREMOVE)) theApp.PumpMessage();
             },
             help},
            {"online support", [&] { ::SendMessage(main, WM_COMMAND, ID_ONLINE_SUPPORT, 0); }, support},
        };
        for (const auto& r : requests) {
            SCOPED_TRACE(r.how);
            opener.Clear();
            r.ask();
            testing_support::Pump(20);
            const std::vector<ShownMessageBox> boxes = UserTakeShownMessageBoxes();
            // A working opener must have been asked and no box shown. Only a non-empty record is
            // required here, not a particular address.
            if (!c.told) {
                EXPECT_TRUE(boxes.empty());
                EXPECT_NE(opener.WaitForOpened(), "");
                continue;
            }
            // Stops the test unless there is exactly one box, since the lines below index the
            // first element.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, r.named + " could not be opened.");
            EXPECT_EQ(boxes[0].caption, title);
            EXPECT_EQ(boxes[0].owner, main);
            EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
        }
    }
}

}  // namespace
