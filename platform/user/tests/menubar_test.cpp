// Menus from text, a window's menu bar run from the keyboard, the system menu's
// added items, and accelerator tables.
#include "ui_fixture.h"

using namespace user_test;

namespace {

// One text that touches each feature the tests need: a comment line, nested popups, a tab before
// the shortcut, escaped quotes, a separator, GRAYED and CHECKED. At the top level File is 0, Burn
// is 1 and Help is 2, a plain command without a popup.
const char kMenuText[] =
    "# the main window's menu\n"
    "POPUP \"&File\"\n"
    "  MENUITEM 101 \"&Open\\tCtrl+O\"\n"
    "  MENUITEM SEPARATOR\n"
    "  MENUITEM 102 \"E&xit\" GRAYED\n"
    "END\n"
    "POPUP \"&Burn\"\n"
    "  POPUP \"&Disc\"\n"
    "    MENUITEM 201 \"Audio \\\"CD\\\"\" CHECKED\n"
    "  END\n"
    "END\n"
    "MENUITEM 300 \"&Help\"\n";

// Gives each test a shown top-level window of the recording class. Messages end up in the shared
// Log, which Received filters by window and message.
class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        // The result is thrown away, so menus shown in an earlier test do not count in this one.
        UserTakeShownMenus();
        top = CreateWindowEx(0, RecorderClass(), "top", WS_POPUP | WS_SYSMENU, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
        ShowWindow(top, SW_SHOW);
    }
    void TearDown() override {
        // One test destroys the window itself, so the handle may be dead by now.
        if (IsWindow(top)) DestroyWindow(top);
    }
    // Returns only the wParam values, in order. For WM_COMMAND that is the id in the low word and
    // the source in the high word: 0 for a menu, 1 for an accelerator.
    std::vector<WPARAM> Received(UINT msg) {
        std::vector<WPARAM> out;
        for (const Seen& s : Log())
            if (s.hwnd == top && s.msg == msg) out.push_back(s.wParam);
        return out;
    }
    HWND top = nullptr;
};

TEST_F(MenuBarTest, TextFormBuildsNestedMenus) {
    HMENU menu = LoadMenuFromText(kMenuText);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 0), 101u);
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    // Looking up by command searches the submenus as well, so the bar's handle is enough for 102,
    // one level down, and 201, two levels down.
    EXPECT_TRUE(GetMenuState(menu, 102, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu, 201, MF_BYCOMMAND) & MF_CHECKED);
    char text[64] = {};
    GetMenuString(menu, 201, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Audio \"CD\"");
    EXPECT_EQ(GetMenuItemID(menu, 2), 300u);
    DestroyMenu(menu);
}

TEST_F(MenuBarTest, MalformedTextsAreRefused) {
    // Each text breaks one rule: a missing or stray END, an id that is no number or exceeds 16
    // bits (70000 > 65535), an open quote, an unknown flag, an unknown keyword.
    const char* bad[] = {
        "POPUP \"&File\"\n  MENUITEM 1 \"a\"\n",  // no END
        "END\n",
        "MENUITEM x \"a\"\n",
        "MENUITEM 70000 \"a\"\n",
        "MENUITEM 1 \"unclosed\n",
        "MENUITEM 1 \"a\" BOLD\n",
        "SUBMENU \"a\"\nEND\n",
    };
    for (const char* text : bad) EXPECT_EQ(LoadMenuFromText(text), nullptr) << text;
    // Cleared first, so the code read afterwards was set by LoadMenu.
    SetLastError(0);
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(147)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(MenuBarTest, TheBarBelongsToItsTopLevelWindow) {
    HMENU menu = LoadMenuFromText(kMenuText);
    HWND child = CreateWindowEx(0, "Static", "", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
    // A refused menu stays with the caller, so the same handle can be given to the top-level
    // window next.
    EXPECT_FALSE(SetMenu(child, menu));
    ASSERT_TRUE(SetMenu(top, menu));
    EXPECT_EQ(GetMenu(top), menu);
    EXPECT_TRUE(DrawMenuBar(top));
    // Taken away, the bar is the caller's again and outlives the window.
    ASSERT_TRUE(SetMenu(top, nullptr));
    EXPECT_EQ(GetMenu(top), nullptr);
    DestroyWindow(top);
    EXPECT_TRUE(IsMenu(menu));
    // Left on a window, it goes with it.
    HWND other =
        CreateWindowEx(0, RecorderClass(), "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetMenu(other, menu);
    DestroyWindow(other);
    EXPECT_FALSE(IsMenu(menu));
}

TEST_F(MenuBarTest, AccessKeysRunThePopupAndPostTheChosenCommand) {
    SetMenu(top, LoadMenuFromText(kMenuText));
    // Queued beforehand, because the menu runs inside the SendMessage below and the test gets no
    // turn while it is open.
    UserQueueMenuChoice(201);
    SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 'b');
    Drain();
    auto shown = UserTakeShownMenus();
    ASSERT_EQ(shown.size(), 1u);
    // Only the popup's own level is recorded; item 201 lies inside "&Disc" and is still found and
    // chosen.
    EXPECT_EQ(shown[0], (std::vector<std::string>{"&Disc"}));
    EXPECT_EQ(Received(WM_INITMENU).size(), 1u);
    EXPECT_EQ(Received(WM_INITMENUPOPUP).size(), 1u);
    EXPECT_EQ(Received(WM_COMMAND), (std::vector<WPARAM>{MAKEWPARAM(201, 0)}));

    // A plain item of the bar is a command at once; an unknown key does nothing;
    // a grayed item cannot be chosen.
    Log().clear();
    SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 'h');
    SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 'q');
    // Queued although it cannot succeed: the single 300 expected below shows that the grayed 102
    // sent no command.
    UserQueueMenuChoice(102);
    SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 'f');
    Drain();
    EXPECT_EQ(Received(WM_COMMAND), (std::vector<WPARAM>{MAKEWPARAM(300, 0)}));

    // Alt with a letter arrives as WM_SYSCHAR and opens the same way; F10 opens the first popup.
    Log().clear();
    UserQueueMenuChoice(101);
    DefWindowProc(top, WM_SYSCHAR, 'f', 0);
    UserQueueMenuChoice(101);
    DefWindowProc(top, WM_KEYDOWN, VK_F10, 0);
    Drain();
    EXPECT_EQ(Received(WM_COMMAND), (std::vector<WPARAM>{MAKEWPARAM(101, 0), MAKEWPARAM(101, 0)}));
}

TEST_F(MenuBarTest, AltSpaceRunsTheSystemMenuWithTheProgramsItems) {
    HMENU sys = GetSystemMenu(top, FALSE);
    AppendMenu(sys, MF_SEPARATOR, 0, nullptr);
    AppendMenu(sys, MF_STRING, 16, "&About Portavid ...");
    UserQueueMenuChoice(16);
    DefWindowProc(top, WM_SYSCHAR, ' ', 0);
    Drain();
    auto shown = UserTakeShownMenus();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].back(), "&About Portavid ...");
    // Items added to the system menu arrive as WM_SYSCOMMAND, not WM_COMMAND. The last one is
    // read, so earlier system commands do not disturb the check.
    EXPECT_EQ(Received(WM_SYSCOMMAND).back(), 16u);
}

class AcceleratorTest : public MenuBarTest {};

MSG Key(HWND hwnd, UINT msg, WPARAM key) { return MSG{hwnd, msg, key, 0, 0, {0, 0}}; }

TEST_F(AcceleratorTest, MatchingKeysBecomeCommands) {
    // Entries with FVIRTKEY match key-down messages by key code; the others match character
    // messages, where case counts. That is why 'x' is handled and 'X' is not.
    const ACCEL entries[] = {
        {FVIRTKEY, VK_F5, 501},
        {FVIRTKEY | FCONTROL, 'O', 502},
        {0, 'x', 503},
        {FALT, 'y', 504},
    };
    HACCEL accel = CreateAcceleratorTable(entries, 4);
    ASSERT_NE(accel, nullptr);
    // With no buffer the call copies nothing and returns the number of entries.
    EXPECT_EQ(CopyAcceleratorTable(accel, nullptr, 0), 4);
    struct Case {
        UINT msg;
        WPARAM key;
        int handled;
    } cases[] = {
        {WM_KEYDOWN, VK_F5, 1}, {WM_KEYUP, VK_F5, 0}, {WM_KEYDOWN, 'O', 0},  // Control is not down
        {WM_CHAR, 'x', 1},      {WM_CHAR, 'X', 0},    {WM_CHAR, 'y', 0},     // needs Alt: a WM_SYSCHAR
        {WM_SYSCHAR, 'y', 1},
    };
    for (const Case& c : cases) {
        MSG m = Key(top, c.msg, c.key);
        EXPECT_EQ(TranslateAccelerator(top, accel, &m), c.handled) << c.msg << " " << c.key;
    }
    // The three handled cases in order; the high word of 1 marks them as coming from an
    // accelerator.
    EXPECT_EQ(Received(WM_COMMAND), (std::vector<WPARAM>{MAKEWPARAM(501, 1), MAKEWPARAM(503, 1), MAKEWPARAM(504, 1)}));
    ASSERT_TRUE(DestroyAcceleratorTable(accel));
    EXPECT_FALSE(DestroyAcceleratorTable(accel));
    MSG m = Key(top, WM_KEYDOWN, VK_F5);
    // A destroyed table matches nothing, so the key is left for normal handling.
    EXPECT_EQ(TranslateAccelerator(top, accel, &m), 0);
}

TEST_F(AcceleratorTest, DisabledMenuCommandsAreSwallowed) {
    SetMenu(top, LoadMenuFromText(kMenuText));
    const ACCEL entries[] = {{FVIRTKEY, VK_F2, 102}, {FVIRTKEY, VK_F3, 101}};
    HACCEL accel = CreateAcceleratorTable(entries, 2);
    MSG grayed = Key(top, WM_KEYDOWN, VK_F2), enabled = Key(top, WM_KEYDOWN, VK_F3);
    // Handled, though no command follows: the grayed item eats the key, so it does not go on to
    // the window as typing.
    EXPECT_EQ(TranslateAccelerator(top, accel, &grayed), 1);
    EXPECT_EQ(TranslateAccelerator(top, accel, &enabled), 1);
    EXPECT_EQ(Received(WM_COMMAND), (std::vector<WPARAM>{MAKEWPARAM(101, 1)}));
    EXPECT_EQ(Received(WM_INITMENU).size(), 2u);  // the window could update its items first
    DestroyAcceleratorTable(accel);
}

TEST_F(AcceleratorTest, TextFormNamesKeysAndModifiers) {
    HACCEL accel = LoadAcceleratorsFromText(
        "# keys\nVK_F1 17 VIRTKEY\n\"O\" 502 VIRTKEY CONTROL\n\"x\" 503\n0x2E 504 VIRTKEY SHIFT\n");
    ASSERT_NE(accel, nullptr);
    ACCEL out[4] = {};
    ASSERT_EQ(CopyAcceleratorTable(accel, out, 4), 4);
    EXPECT_EQ(out[0].key, VK_F1);
    EXPECT_EQ(out[0].fVirt, FVIRTKEY);
    EXPECT_EQ(out[1].key, 'O');
    EXPECT_EQ(out[1].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ(out[2].key, 'x');
    EXPECT_EQ(out[2].fVirt, 0);
    // The text gave this key as the number 0x2E, which is the code of VK_DELETE.
    EXPECT_EQ(out[3].key, VK_DELETE);
    EXPECT_EQ(out[3].cmd, 504);
    DestroyAcceleratorTable(accel);
    // A text with no entries, empty or only a comment, is refused just like one with an unknown
    // key or modifier.
    for (const char* bad : {"VK_NOPE 1\n", "\"ab\" 1\n", "VK_F1 x\n", "VK_F1 1 WINKEY\n", "", "# nothing\n"})
        EXPECT_EQ(LoadAcceleratorsFromText(bad), nullptr) << bad;
}

}  // namespace
