// Help, the support address and files handed to the desktop: what a person is told
// when nothing opens them (no opener, or one that fails), offscreen and on a real display.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/virtual_display.h"
#include "testing/window_support.h"
#include "testing/xdg_open.h"
#include "ui/program_files.h"
#include "user/test_hooks.h"
#include "win32/windows.h"

#if defined(__SANITIZE_ADDRESS__)
// Under the leak checker, the session bus library's own start-up allocation on a real
// display is not the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {

using testing_support::TempDir;

constexpr char kSupport[] = "https://support.lumetra.example/help?lang=0x0409";

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

const char* PlainClass() {
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "OpenWithDesktopOwner";
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    return "OpenWithDesktopOwner";
}

// A program's main window with a button on it: the button asks, the box belongs to the window.
struct ProgramWindow {
    HWND frame = CreateWindowEx(0, PlainClass(), "Lumetra Capture", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
    HWND button =
        CreateWindowEx(0, "Button", "Help", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, frame, nullptr, nullptr, nullptr);
    ~ProgramWindow() { DestroyWindow(frame); }
};

// The installation folder with its help, as the programs find it.
std::string HelpFolder(const TempDir& tmp) {
    const std::string folder = tmp.file("suite");
    CreateDirectory(folder.c_str(), nullptr);
    CreateDirectory((folder + "/Lumetra3.help").c_str(), nullptr);
    TempDir::WriteFile(folder + "/Lumetra3.help/index.html", "<html/>");
    return folder;
}

TEST(OpenWithDesktop, SaysWhatCouldNotBeOpenedWhenNothingOpensIt) {
    const struct {
        const char* what;
        int exitCode;  // or kNoOpener
        bool told;
    } cases[] = {
        {"the opener opens it", 0, false},
        {"no method available", 3, true},
        {"the action failed", 4, true},
        {"no opener installed", testing_support::XdgOpenStandIn::kNoOpener, true},
    };
    ProgramWindow window;
    ASSERT_TRUE(window.frame && window.button);
    UserTakeShownMessageBoxes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const std::string folder = HelpFolder(tmp);
        const testing_support::XdgOpenStandIn opener(tmp, c.exitCode);

        // Help, the support address, and a recording the program made.
        const std::string recording = tmp.file("Capture 01.mpg");
        TempDir::WriteFile(recording, "");
        struct Request {
            std::string named;  // what the box names
            std::function<void()> open;
        } requests[] = {
            {folder + "/Lumetra3.chm", [&] { OpenSuiteHelp(window.button, folder.c_str()); }},
            {kSupport, [&] { EXPECT_EQ(OpenWithDesktop(window.button, kSupport), c.told ? FALSE : TRUE); }},
            {recording, [&] { EXPECT_EQ(OpenWithDesktop(window.frame, recording.c_str()), c.told ? FALSE : TRUE); }},
        };
        for (const Request& r : requests) {
            SCOPED_TRACE(r.named);
            opener.Clear();
            r.open();
            const std::vector<ShownMessageBox> boxes = UserTakeShownMessageBoxes();
            if (!c.told) {
                EXPECT_TRUE(boxes.empty());
                EXPECT_NE(opener.WaitForOpened(), "");
                continue;
            }
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, r.named + " could not be opened.");
            EXPECT_EQ(boxes[0].caption, "Lumetra Capture");
            EXPECT_EQ(boxes[0].owner, window.frame);
            EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));
        }
    }
}

TEST(OpenWithDesktop, AMissingHelpFolderIsNamedToo) {
    TempDir tmp;
    testing_support::XdgOpenStandIn opener(tmp);
    UserTakeShownMessageBoxes();
    OpenSuiteHelp(nullptr, tmp.path().c_str());
    const std::vector<ShownMessageBox> boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, tmp.file("Lumetra3.chm") + " could not be opened.");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(opener.WaitForOpened(200), "");
}

// The box as a person meets it: a window of its own on a real (virtual) display, over the
// program's window, with its text and the one button it offers, answered from the keyboard.
class OpenWithDesktopOnScreen : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        if (!testing_support::VirtualDisplay::Available()) GTEST_SKIP() << "no Xvfb";
        ASSERT_FALSE(display.name().empty());
        // Before the window layer starts: it takes the display it finds then.
        setenv("DISPLAY", display.name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    testing_support::VirtualDisplay display;
};

struct SeenBox {
    bool found = false;
    bool shown = false;
    HWND owner = nullptr;
    std::vector<std::string> buttons;
    std::vector<std::string> texts;
    bool answered = false;
};
SeenBox g_seen;

BOOL CALLBACK NoteChild(HWND child, LPARAM) {
    char cls[64] = {}, text[512] = {};
    GetClassName(child, cls, sizeof cls);
    GetWindowText(child, text, sizeof text);
    if (!IsWindowVisible(child)) return TRUE;
    if (strcasecmp(cls, "Button") == 0) g_seen.buttons.push_back(text);
    else if (strcasecmp(cls, "Static") == 0 && text[0]) g_seen.texts.push_back(text);
    return TRUE;
}

// Runs in the box's modal loop: looks at the box once it is up, then presses Enter on it.
void CALLBACK LookAtTheBox(HWND, UINT, UINT_PTR, DWORD) {
    if (g_seen.answered) return;
    HWND box = FindWindow("#32770", "Lumetra Capture");
    if (!box || !IsWindowVisible(box)) return;
    g_seen.found = true;
    g_seen.shown = IsWindowVisible(box) != FALSE;
    g_seen.owner = GetWindow(box, GW_OWNER);
    EnumChildWindows(box, NoteChild, 0);
    UserSaveGrabForPeople(box, "help-could-not-be-opened.bmp");
    g_seen.answered = true;
    UserSimulateKeyPress(box, VK_RETURN, "\r", 0);
}

TEST_F(OpenWithDesktopOnScreen, HelpThatCannotOpenShowsABoxNamingTheFileWithOneOkButton) {
    const std::string folder = HelpFolder(tmp);
    testing_support::XdgOpenStandIn opener(tmp, 3);  // "no method available"
    UserSetMessageBoxAutoAnswer(FALSE);
    ProgramWindow window;
    ASSERT_TRUE(window.frame);
    ShowWindow(window.frame, SW_SHOW);
    testing_support::Pump(100);

    const UINT_PTR timer = SetTimer(nullptr, 0, 50, LookAtTheBox);
    OpenSuiteHelp(window.button, folder.c_str());
    KillTimer(nullptr, timer);

    EXPECT_EQ(opener.WaitForOpened(), folder + "/Lumetra3.help/index.html\n");
    ASSERT_TRUE(g_seen.found) << "no box was shown";
    EXPECT_EQ(g_seen.owner, window.frame);
    EXPECT_EQ(g_seen.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(g_seen.texts, std::vector<std::string>{folder + "/Lumetra3.chm could not be opened."});
    const std::vector<ShownMessageBox> boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].answer, IDOK);  // Enter takes the one button
}

}  // namespace
