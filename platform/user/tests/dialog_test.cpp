// Dialogs: layouts in code and in resources, the modal loop and what ends it,
// keyboard navigation and the default and cancel buttons.
#include "ui_fixture.h"

#include "win32/resource.h"

#include <cstring>
#include <thread>

namespace {

// A scripted dialog procedure runs under both modal and modeless dialogs, and the tests check what
// ends them and with which result. The procedure finds its script through a global pointer that
// the fixture sets before each test; a test fills in what to do at init, starts the dialog, then
// reads back the recorded parameter, commands and ticks. Layouts come from static tables or from
// resource text that is parsed when looked up.
enum { IDC_NAME = 100, IDC_GO = 101, WM_FINISH = WM_USER + 40, WM_TICKED = WM_USER + 41 };

// The order of the items is the tab order that the keyboard test walks through, and IDOK is the
// one default button.
const DLGITEMLAYOUT kItems[] = {
    {IDC_NAME, "Edit", "", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 10, 10, 120, 22},
    {IDC_GO, "Button", "Go", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 140, 10, 60, 24},
    {IDOK, "Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 50, 60, 24},
    {IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 80, 50, 60, 24},
};
// The last number must match the length of kItems. The style has no WS_VISIBLE, so a modeless
// dialog made from it has to be shown by the test.
const DLGLAYOUT kLayout = {WS_POPUP | WS_CAPTION, 0, 50, 50, 220, 90, "Test dialog", nullptr, nullptr, 0, kItems, 4};

struct Script {
    LPARAM param = 0;
    std::vector<std::pair<UINT, WPARAM>> commands;
    std::function<void(HWND)> onInit;
    int ticks = 0;
};
// The dialog procedure is a plain function without access to the fixture, so it reaches the
// running test's script through this pointer.
Script* g_script = nullptr;

// TRUE means the message was dealt with; FALSE leaves it to the default dialog handling, which the
// close button test relies on.
INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            g_script->param = lParam;
            if (g_script->onInit) g_script->onInit(hwnd);
            // TRUE also lets the dialog manager set the focus itself, which puts it on the first
            // tab stop.
            return TRUE;
        case WM_COMMAND:
            // The low word is the control's id, the high word its notification code.
            g_script->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(hwnd, LOWORD(wParam));
            return TRUE;
        case WM_FINISH:
            EndDialog(hwnd, static_cast<INT_PTR>(wParam));
            return TRUE;
        case WM_TIMER:
            // Testing for exactly 3 ends the dialog once even if another tick comes in. The
            // counter is not reset between two dialogs of one test.
            if (++g_script->ticks == 3) EndDialog(hwnd, 300);
            return TRUE;
    }
    return FALSE;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { g_script = &script; }
    Script script;
};

// The message is posted before the modal loop starts, so it has to wait in the queue and still be
// delivered. Its wParam, 42, becomes the result of the call.
TEST_F(DialogTest, AMessagePostedDuringInitEndsTheModalLoop) {
    HWND owner = CreateWindowEx(0, user_test::RecorderClass(), "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
    HWND seen = nullptr;
    bool ownerDisabled = false;
    script.onInit = [&](HWND dlg) {
        seen = dlg;
        ownerDisabled = !IsWindowEnabled(owner);
        PostMessage(dlg, WM_FINISH, 42, 0);
    };
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kLayout, owner, Proc, 1234), 42);
    EXPECT_EQ(script.param, 1234);
    EXPECT_FALSE(IsWindow(seen));
    // The owner is disabled while the dialog runs and enabled again after.
    EXPECT_FALSE(ownerDisabled);  // disabled only once the dialog is made
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST_F(DialogTest, AnotherThreadAndTimersCanEndIt) {
    HWND dlg = nullptr;
    std::thread poster;
    script.onInit = [&](HWND d) {
        dlg = d;
        // The handle is captured by value because the thread goes on after the init callback has
        // returned.
        poster = std::thread([d] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            PostMessage(d, WM_FINISH, 7, 0);
        });
    };
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kLayout, nullptr, Proc, 0), 7);
    // A thread object that is still joinable ends the program when destroyed, so it is joined
    // here.
    poster.join();

    // With no callback given, the timer arrives as WM_TIMER in the procedure, whose third tick
    // ends the dialog with 300.
    script.onInit = [](HWND d) { SetTimer(d, 9, 10, nullptr); };
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kLayout, nullptr, Proc, 0), 300);
    EXPECT_EQ(script.ticks, 3);
}

TEST_F(DialogTest, QuitEndsTheDialogAndReachesTheOuterLoop) {
    script.onInit = [](HWND) { PostQuitMessage(3); };
    DialogBoxIndirectParam(nullptr, &kLayout, nullptr, Proc, 0);
    MSG m;
    // The modal loop takes the quit message to end itself, so it must post it again for the
    // caller's loop. Removing it here also keeps it from ending the loop of a later test.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(DialogTest, EnterEscapeAndTabWorkThroughIsDialogMessage) {
    // A modeless dialog has no loop of its own, so the test pumps the messages itself.
    HWND dlg = CreateDialogIndirectParam(nullptr, &kLayout, nullptr, Proc, 0);
    ASSERT_TRUE(dlg);
    ShowWindow(dlg, SW_SHOW);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_NAME));  // the first tab stop
    // Sends a key down and up, then empties the queue. Each message is offered to IsDialogMessage
    // first, and only those it leaves are translated and dispatched, since handling one twice
    // would act on the key twice.
    auto key = [&](UINT vk) {
        UserSimulateKey(dlg, WM_KEYDOWN, vk, "");
        UserSimulateKey(dlg, WM_KEYUP, vk, "");
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessage(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
    };
    key(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_GO));
    key(VK_RETURN);  // a focused push button is the one pressed
    // Two tabs go from Go past OK to Cancel.
    key(VK_TAB);
    key(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
    key(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_NAME));  // wraps around
    key(VK_RETURN);                                    // from the edit: the default button
    ShowWindow(dlg, SW_SHOW);                          // EndDialog hid it; keys reach shown windows only
    key(VK_ESCAPE);
    std::vector<std::pair<UINT, WPARAM>> expected = {{IDC_GO, BN_CLICKED}, {IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED}};
    std::vector<std::pair<UINT, WPARAM>> clicks;
    // Controls can report other things through WM_COMMAND too, such as focus changes of the edit,
    // so only clicks are compared.
    for (auto& c : script.commands)
        if (c.second == BN_CLICKED) clicks.push_back(c);
    EXPECT_EQ(clicks, expected);
    // A control is no dialog: ending it is refused instead of taking its state for a dialog's.
    EXPECT_FALSE(EndDialog(GetDlgItem(dlg, IDOK), 1));
    // The dialog hid itself on OK; the button keeps its own style.
    EXPECT_TRUE(GetWindowLong(GetDlgItem(dlg, IDOK), GWL_STYLE) & WS_VISIBLE);
    // EndDialog only hides a modeless dialog, so it has to be destroyed explicitly.
    DestroyWindow(dlg);
}

// A layout kept as text in the program's resources.
const char kText[] =
    "# the wait dialog\n"
    "DIALOG 0 0 200 80 0x80C00000 0 \"Waiting \\\"now\\\"\" \"\" \"Arial\" 9\n"
    "CONTROL 1 \"Button\" \"OK\" 0x10010001 0 10 40 60 24\n"
    "CONTROL 300 \"Static\" \"Please wait\" 0x10000000 0 10 10 180 20\n"
    "CONTROL 301 \"Static\" \"two\\nlines \\\\n\" 0x10000000 0 10 30 180 20\n";
const char kBad[] = "DIALOG 0 0 200 80 0 0 \"x\" \"\" \"\" 9\nCONTROL 1 \"Button\" \"OK\" 0 0 10 40 60\n";
// The sizes include the zero that ends each string.
const LUMETRA_RESOURCE kResources[] = {
    {5, nullptr, 180, nullptr, reinterpret_cast<const BYTE*>(kText), sizeof kText},
    {5, nullptr, 181, nullptr, reinterpret_cast<const BYTE*>(kBad), sizeof kBad},
};

TEST_F(DialogTest, LayoutsComeFromResourceText) {
    LumetraRegisterResources(reinterpret_cast<const void*>(&Proc), kResources, 2);
    LPCDLGLAYOUT l = FindDialogLayout(nullptr, MAKEINTRESOURCE(180));
    ASSERT_TRUE(l);
    EXPECT_STREQ(l->caption, "Waiting \"now\"");
    ASSERT_EQ(l->itemCount, 3u);
    EXPECT_EQ(l->items[1].id, 300);
    // The text holds a backslash and n, which becomes a line break, and later two backslashes and
    // n, which become one backslash followed by a plain n. Unescaping therefore has to go from
    // left to right, without looking again at what it has produced.
    EXPECT_STREQ(l->items[2].text, "two\nlines \\n");
    EXPECT_EQ(l->items[0].style, 0x10010001u);
    EXPECT_EQ(l->items[0].cy, 24);
    script.onInit = [](HWND d) {
        char buf[32];
        GetDlgItemText(d, 300, buf, sizeof buf);
        EXPECT_STREQ(buf, "Please wait");
        RECT r;
        GetClientRect(d, &r);
        // The layout's width of 200 is that of the client area.
        EXPECT_EQ(r.right, 200);
        // Enter goes to the dialog itself. Control 1 is the default button because the low bits of
        // its style 0x10010001 are 1, BS_DEFPUSHBUTTON, and its id equals IDOK.
        PostMessage(d, WM_KEYDOWN, VK_RETURN, 0);  // the default button ends it
    };
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(180), nullptr, Proc, 0), IDOK);
    EXPECT_EQ(FindDialogLayout(nullptr, MAKEINTRESOURCE(181)), nullptr);  // a CONTROL line short of a number
    // Without a usable layout no dialog is made and the call returns -1, which no button id used
    // here can be mistaken for.
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(181), nullptr, Proc, 0), -1);
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(999), nullptr, Proc, 0), -1);
    LumetraUnregisterResources(kResources);
}

// The dialog is 300 by 400 on a screen of 800 by 600. The first owner's middle is (400, 300),
// which gives (250, 100). The second's is (100, 50), which gives (-50, -150), moved to (0, 0). The
// third's is (750, 550), which gives (600, 350), moved back to (800 - 300, 600 - 400) = (500,
// 200).
TEST_F(DialogTest, ACentredDialogStaysOnTheScreen) {
    UserSetScreenSize(800, 600);
    DLGLAYOUT tall = kLayout;
    tall.style |= DS_CENTER;
    tall.cx = 300;
    tall.cy = 400;
    struct Case {
        RECT owner;
        POINT at;
    } cases[] = {
        {{200, 100, 600, 500}, {250, 100}},  // centred over its owner
        {{0, 0, 200, 100}, {0, 0}},          // would stick out above and left
        {{700, 500, 800, 600}, {500, 200}},  // would stick out below and right
    };
    for (const Case& c : cases) {
        HWND owner = CreateWindowEx(0, user_test::RecorderClass(), "", WS_POPUP, c.owner.left, c.owner.top,
                                    c.owner.right - c.owner.left, c.owner.bottom - c.owner.top, nullptr, nullptr,
                                    nullptr, nullptr);
        HWND dialog = CreateDialogIndirectParam(nullptr, &tall, owner, Proc, 0);
        ASSERT_NE(dialog, nullptr);
        RECT r;
        GetWindowRect(dialog, &r);
        EXPECT_EQ(r.left, c.at.x);
        EXPECT_EQ(r.top, c.at.y);
        DestroyWindow(dialog);
        DestroyWindow(owner);
    }
    UserSetScreenSize(0, 0);
}

TEST_F(DialogTest, CloseButtonMeansCancel) {
    // The procedure has no case for closing, so the default handling has to turn this into a
    // WM_COMMAND with IDCANCEL, which then ends the dialog.
    script.onInit = [](HWND d) { PostMessage(d, WM_SYSCOMMAND, SC_CLOSE, 0); };
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kLayout, nullptr, Proc, 0), IDCANCEL);
}

}  // namespace
