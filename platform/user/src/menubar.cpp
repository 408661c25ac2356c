// A top-level window's menu bar, its keyboard access, and accelerator tables.
#include "menubar.h"

#include <cctype>
#include <set>

using namespace user::detail;

namespace {

// Ties a menu to a top-level window through a window property and drives it from the keyboard, and
// keeps the accelerator tables. MenuBarDefault turns F10 and Alt keys into a posted WM_SYSCOMMAND
// with SC_KEYMENU; when that arrives, KeyMenu picks the system menu or a bar item and tracks its
// popup. Choices come back as posted WM_COMMAND or WM_SYSCOMMAND messages. Accelerator handles are
// addresses checked against a set under a lock of their own, and TranslateAccelerator asks the bar
// for a command's state before sending it.
const char kMenuBarProp[] = "user.MenuBar";

// The order of entries matters: TranslateAccelerator stops at the first that matches.
struct AccelObj {
    std::vector<ACCEL> entries;
};
std::mutex& AccelLock() {
    static std::mutex m;
    return m;
}
std::set<AccelObj*>& Accels() {
    static auto* s = new std::set<AccelObj*>;
    return *s;
}

// Returns a copy, so callers can send messages without holding the lock, even if a handler
// destroys the table meanwhile. An unknown handle gives an empty list.
std::vector<ACCEL> EntriesOf(HACCEL h) {
    std::lock_guard<std::mutex> g(AccelLock());
    auto* a = reinterpret_cast<AccelObj*>(h);
    if (!h || !Accels().count(a)) return {};
    return a->entries;
}

bool IsTopLevel(HWND hwnd) { return IsWindow(hwnd) && !(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD); }

// The position of the bar item whose access key (the letter after '&') is `key`, or -1.
int ItemOfAccessKey(HMENU bar, int key) {
    // An invalid bar has a count of -1, so the loop is skipped and the answer is -1.
    int n = GetMenuItemCount(bar);
    for (int i = 0; i < n; ++i) {
        char text[256] = {};
        GetMenuString(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        for (const char* p = text; *p; ++p) {
            if (*p != '&') continue;
            // A doubled & is a literal ampersand and marks no key. In "R&&D &X" the pair is
            // stepped over and X is the access key.
            if (p[1] == '&') {
                ++p;
                continue;
            }
            if (p[1] && std::tolower(static_cast<unsigned char>(p[1])) == std::tolower(key)) return i;
            // Only the first single & counts; the rest of the label is not searched.
            break;
        }
    }
    return -1;
}

// Runs the menu bar's item at `pos` (a popup, or a plain command) for the window.
void RunBarItem(HWND top, HMENU bar, int pos) {
    UINT state = GetMenuState(bar, static_cast<UINT>(pos), MF_BYPOSITION);
    // A missing, disabled or separator item does nothing, and the window gets no WM_INITMENU for
    // it.
    if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR))) return;
    // Sent, not posted, so the window has updated its items before the popup is built from them.
    SendMessage(top, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    if (!(state & MF_POPUP)) {
        PostMessage(top, WM_COMMAND, MAKEWPARAM(GetMenuItemID(bar, pos), 0), 0);
        return;
    }
    RECT r{};
    GetWindowRect(top, &r);
    // TrackPopupMenu sends WM_INITMENUPOPUP for the popup.
    UINT chosen = static_cast<UINT>(
        TrackPopupMenu(GetSubMenu(bar, pos), TPM_LEFTALIGN | TPM_RETURNCMD, r.left, r.top, 0, top, nullptr));
    // With TPM_RETURNCMD, TrackPopupMenu posts nothing itself, so the command is posted here; 0
    // means no choice.
    if (chosen) PostMessage(top, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

// The key is a character, or 0 when F10 asked for the bar without naming an item. The bar always
// belongs to the root window, even if a child had the focus.
void KeyMenu(HWND hwnd, int key) {
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (!IsTopLevel(top)) return;
    if (key == ' ') {
        if (!(GetWindowLong(top, GWL_STYLE) & WS_SYSMENU)) return;
        RECT r{};
        GetWindowRect(top, &r);
        UINT chosen = static_cast<UINT>(
            TrackPopupMenu(GetSystemMenu(top, FALSE), TPM_LEFTALIGN | TPM_RETURNCMD, r.left, r.top, 0, top, nullptr));
        // System menu choices are SC_ values, so they go out as WM_SYSCOMMAND rather than
        // WM_COMMAND.
        if (chosen) PostMessage(top, WM_SYSCOMMAND, chosen, 0);
        return;
    }
    HMENU bar = GetMenu(top);
    if (!bar || GetMenuItemCount(bar) <= 0) return;
    // Key 0 opens the first item; a letter that matches no item beeps.
    int pos = key == 0 ? 0 : ItemOfAccessKey(bar, key);
    if (pos < 0) {
        MessageBeep(0);
        return;
    }
    RunBarItem(top, bar, pos);
}

// Requires an exact match, not just the listed modifiers: with Ctrl+Shift held, an entry for Ctrl
// alone does not fire. GetKeyState is negative while a key is down.
bool ModifiersMatch(BYTE fVirt) {
    bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
    return shift == ((fVirt & FSHIFT) != 0) && control == ((fVirt & FCONTROL) != 0) && alt == ((fVirt & FALT) != 0);
}

}  // namespace

namespace user::detail {

bool MenuBarDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    (void)lParam;
    switch (msg) {
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of a system command internally, so they are masked
            // off before comparing.
            if ((wParam & 0xFFF0) != SC_KEYMENU) return false;
            KeyMenu(hwnd, static_cast<int>(lParam));
            *result = 0;
            return true;
        case WM_SYSCHAR:
            // Without a bar only Alt+Space goes on, because it opens the system menu and needs no
            // bar.
            if (GetMenu(GetAncestor(hwnd, GA_ROOT)) == nullptr && wParam != ' ') return false;
            PostMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
            *result = 0;
            return true;
        case WM_SYSKEYDOWN:
        case WM_KEYDOWN:
            if (wParam != VK_F10 || !GetMenu(GetAncestor(hwnd, GA_ROOT))) return false;
            // A zero lParam reaches KeyMenu as key 0, which selects the first bar item.
            PostMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
            *result = 0;
            return true;
        case WM_NCDESTROY:
            // The window takes its menu bar with it.
            if (HMENU bar = static_cast<HMENU>(RemoveProp(hwnd, kMenuBarProp))) DestroyMenu(bar);
            // Answers false even after the cleanup, so the caller's own handling of the message
            // still runs.
            return false;
    }
    return false;
}

}  // namespace user::detail

BOOL SetMenu(HWND hwnd, HMENU menu) {
    if (!IsTopLevel(hwnd)) {
        // A live child window is a wrong argument, while a dead handle is an invalid window.
        SetLastError(IsWindow(hwnd) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (menu && !IsMenu(menu)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The previous bar is not destroyed: it is the caller's again.
    if (menu) SetProp(hwnd, kMenuBarProp, menu);
    else RemoveProp(hwnd, kMenuBarProp);
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    if (!IsTopLevel(hwnd)) return nullptr;
    HMENU menu = static_cast<HMENU>(GetProp(hwnd, kMenuBarProp));
    // The property may outlive the menu if someone destroys it directly, so a stale handle is
    // reported as no menu.
    return IsMenu(menu) ? menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) {
    if (!IsTopLevel(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;  // the bar is built from the menu each time it is opened
}

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    if (!entries || count <= 0 || count > 0x10000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* a = new AccelObj;
    // The entries are copied, so the caller's array may be released after the call.
    a->entries.assign(entries, entries + count);
    std::lock_guard<std::mutex> g(AccelLock());
    Accels().insert(a);
    return reinterpret_cast<HACCEL>(a);
}

BOOL DestroyAcceleratorTable(HACCEL accel) {
    std::lock_guard<std::mutex> g(AccelLock());
    auto* a = reinterpret_cast<AccelObj*>(accel);
    // Erasing doubles as the validity check: a second destroy of the same handle finds nothing and
    // fails without touching the memory.
    if (!accel || !Accels().erase(a)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete a;
    return TRUE;
}

int CopyAcceleratorTable(HACCEL accel, LPACCEL out, int count) {
    std::vector<ACCEL> entries = EntriesOf(accel);
    // A null buffer asks for the number of entries.
    if (!out) return static_cast<int>(entries.size());
    int n = std::min(count, static_cast<int>(entries.size()));
    for (int i = 0; i < n; ++i) out[i] = entries[static_cast<size_t>(i)];
    // A negative count copies nothing and returns 0.
    return std::max(0, n);
}

// Returns 1 when the message was used up, whether or not a command was sent, and 0 when the caller
// should go on dispatching it.
int TranslateAccelerator(HWND hwnd, HACCEL accel, LPMSG msg) {
    if (!msg || !IsWindow(hwnd)) return 0;
    bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyDown && !character) return 0;
    std::vector<ACCEL> entries = EntriesOf(accel);
    for (const ACCEL& a : entries) {
        bool hit = false;
        // Virtual-key entries match only key-down messages with exact modifiers. Character entries
        // match only character messages, and their FALT flag must agree with the message being
        // WM_SYSCHAR.
        if (a.fVirt & FVIRTKEY) hit = keyDown && msg->wParam == a.key && ModifiersMatch(a.fVirt);
        else hit = character && msg->wParam == a.key && ((a.fVirt & FALT) != 0) == (msg->message == WM_SYSCHAR);
        if (!hit) continue;
        HMENU bar = GetMenu(hwnd);
        // A command that is not in the bar has state -1 and is sent without any state check.
        UINT state = bar ? GetMenuState(bar, a.cmd, MF_BYCOMMAND) : static_cast<UINT>(-1);
        if (state != static_cast<UINT>(-1)) {
            // The window sets its items' states when asked, as before opening the menu.
            SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
            // Read again because the WM_INITMENU handler may just have enabled, disabled or
            // removed the item. A disabled command still consumes the keystroke.
            state = GetMenuState(bar, a.cmd, MF_BYCOMMAND);
            if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) return 1;
        }
        // The 1 in the high word marks an accelerator as the source; command 100 arrives as
        // 0x10064.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
