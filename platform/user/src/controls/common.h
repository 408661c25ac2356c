#pragma once
// What the built-in controls share: their font, colours from the parent,
// notifications, and drawing helpers.
#include "../internal.h"

namespace user::detail {

inline HFONT ControlFont(HWND hwnd) {
    HFONT f = reinterpret_cast<HFONT>(DefWindowProc(hwnd, WM_GETFONT, 0, 0));
    return f ? f : DefaultGuiFont();
}

inline int ControlId(HWND hwnd) { return static_cast<int>(GetWindowLongPtr(hwnd, GWLP_ID)); }
inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// WM_COMMAND with a notification code to the parent.
inline void Notify(HWND hwnd, int code) {
    HWND parent = GetParent(hwnd);
    if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(ControlId(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

// WM_NOTIFY to the parent, with the header filled in; the parent's answer
// (0 without a parent).
inline LRESULT NotifyParent(HWND hwnd, NMHDR* hdr, UINT code) {
    hdr->hwndFrom = hwnd;
    hdr->idFrom = static_cast<UINT_PTR>(ControlId(hwnd));
    hdr->code = code;
    HWND parent = GetParent(hwnd);
    return parent ? SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

// WM_DRAWITEM to the parent of `owner`: the whole of one owner-drawn item.
inline void OwnerDrawItem(HWND owner, UINT ctlType, UINT itemId, UINT itemState, HDC dc, const RECT& rc,
                          ULONG_PTR itemData) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ctlType;
    dis.CtlID = static_cast<UINT>(ControlId(owner));
    dis.itemID = itemId;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = itemState;
    dis.hwndItem = owner;
    dis.hDC = dc;
    dis.rcItem = rc;
    dis.itemData = itemData;
    if (HWND parent = GetParent(owner)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Asks the parent for the background brush and text colours (WM_CTLCOLOR*).
inline HBRUSH ParentColors(HWND hwnd, HDC dc, UINT msg) {
    HWND parent = GetParent(hwnd);
    HBRUSH b = nullptr;
    if (parent)
        b = reinterpret_cast<HBRUSH>(
            SendMessage(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    if (!b)
        b = reinterpret_cast<HBRUSH>(
            DefWindowProc(hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    return b;
}

inline std::string TextOf(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    return w ? w->text : std::string();
}

inline void Repaint(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// WM_SETFONT and WM_GETFONT as every control answers them.
inline bool FontMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_SETFONT) {
        DefWindowProc(hwnd, msg, wParam, lParam);
        if (LOWORD(lParam)) Repaint(hwnd);
        *result = 0;
        return true;
    }
    if (msg == WM_GETFONT) {
        *result = DefWindowProc(hwnd, msg, wParam, lParam);
        return true;
    }
    return false;
}

// WM_PAINT as the controls answer it: paint(hwnd, dc, state) between BeginPaint and EndPaint.
template <class State>
LRESULT PaintControl(HWND hwnd, State* st, void (*paint)(HWND, HDC, State*)) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    paint(hwnd, dc, st);
    EndPaint(hwnd, &ps);
    return 0;
}

// The height of a line of `font` (tmHeight), measured on the window's DC.
inline int TextHeight(HWND hwnd, HFONT font) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return tm.tmHeight;
}

inline int ControlTextHeight(HWND hwnd) { return TextHeight(hwnd, ControlFont(hwnd)); }

inline POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

inline void DrawArrow(HDC dc, RECT r, int dir /* 0 up, 1 down, 2 left, 3 right */, COLORREF color) {
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    int size = std::max(1, std::min<int>(r.right - r.left, r.bottom - r.top) / 4);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < size; ++i) {
        switch (dir) {
            case 0:
                MoveToEx(dc, cx - i, cy - size / 2 + i, nullptr), LineTo(dc, cx + i + 1, cy - size / 2 + i);
                break;
            case 1:
                MoveToEx(dc, cx - i, cy + size / 2 - i, nullptr), LineTo(dc, cx + i + 1, cy + size / 2 - i);
                break;
            case 2:
                MoveToEx(dc, cx - size / 2 + i, cy - i, nullptr), LineTo(dc, cx - size / 2 + i, cy + i + 1);
                break;
            case 3:
                MoveToEx(dc, cx + size / 2 - i, cy - i, nullptr), LineTo(dc, cx + size / 2 - i, cy + i + 1);
                break;
        }
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Where a key that moves through a list's items (arrows, page keys, Home, End) takes
// the current item `from` (-1 for none) among `count`, `page` items to a page: into
// *target, clamped to the items (-1 when there are none). False for any other key.
inline bool ItemKeyTarget(WPARAM key, int from, int page, int count, int* target) {
    int i;
    switch (key) {
        case VK_UP:
            i = from - 1;
            break;
        case VK_DOWN:
            i = from + 1;
            break;
        case VK_PRIOR:
            i = from - page;
            break;
        case VK_NEXT:
            i = std::max(0, from) + page;
            break;
        case VK_HOME:
            i = 0;
            break;
        case VK_END:
            i = count - 1;
            break;
        default:
            return false;
    }
    *target = count > 0 ? std::clamp(i, 0, count - 1) : -1;
    return true;
}

}  // namespace user::detail
