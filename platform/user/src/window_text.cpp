// Window texts and the dialog item helpers over them.
#include "internal.h"

#include <algorithm>
#include <cstring>

using namespace user::detail;

// The text travels as WM_SETTEXT, so the window's procedure decides what is kept and whether the
// call succeeds. Null is sent as an empty string.
BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

int GetWindowText(HWND hwnd, LPSTR text, int maxCount) {
    if (!text || maxCount <= 0) return 0;
    // Emptied first, so that a failure below leaves a terminated string.
    text[0] = 0;
    std::string remote;
    bool local;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        local = Find(hwnd) != nullptr;
    }
    // A handle not found in this process's windows is tried as a remote one first. Its text is cut
    // to fit: "Hello" with maxCount 5 gives "Hell" and returns 4.
    if (!local && RemoteText(hwnd, &remote)) {
        size_t n = std::min<size_t>(static_cast<size_t>(maxCount - 1), remote.size());
        memcpy(text, remote.data(), n);
        text[n] = 0;
        return static_cast<int>(n);
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, maxCount, reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLength(HWND hwnd) {
    if (!IsWindow(hwnd)) return 0;
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Searches direct children only, not deeper ones; if two share an id, the first in the child list
// wins.
HWND GetDlgItem(HWND dialog, int id) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(dialog);
    if (!w) return nullptr;
    for (HWND c : w->children)
        if (Window* cw = Find(c); cw && static_cast<int>(cw->id) == id) return c;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowText(c, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR text, int maxCount) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        // Without a control GetWindowText is not reached, so the buffer is emptied here.
        if (text && maxCount > 0) text[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(c, text, maxCount));
}

// The same bits print differently: 0xFFFFFFFF becomes "-1" if signed, "4294967295" if not.
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, s.c_str());
}

// Accepts blanks, a minus sign if signed, digits and blanks again; anything else, as in "12a",
// fails. Failure returns 0, so only the translated flag tells it from a real 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    char buf[64];
    if (translated) *translated = FALSE;
    if (!GetDlgItemText(dialog, id, buf, sizeof buf)) return 0;
    const char* p = buf;
    while (*p == ' ' || *p == '\t') ++p;
    bool neg = false;
    if (isSigned && *p == '-') neg = true, ++p;
    if (*p < '0' || *p > '9') return 0;
    unsigned long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + unsigned(*p++ - '0');
        // Checked after each digit, so v cannot overflow. The signed limit is one above the
        // largest positive value, to let -2147483648 through; the same digits without a minus are
        // refused after the loop.
        if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) return 0;
    if (isSigned && !neg && v > 0x7FFFFFFFull) return 0;
    if (translated) *translated = TRUE;
    // "-5" returns 0xFFFFFFFB, which the caller casts back to int.
    return neg ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) return FALSE;
    SendMessage(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND c = GetDlgItem(dialog, id);
    return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

// Ids in the range without a control are skipped. A checkId outside the range clears every button
// in it.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id)
        if (HWND c = GetDlgItem(dialog, id))
            SendMessage(c, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}
