// The up-down control: arrows that step a position, tell the parent, and keep
// a buddy window's number.
#include "common.h"

namespace user::detail {

namespace {
struct UpDownState {
    int low = 100, high = 0;  // the control's own default: the up arrow counts down
    int pos = 0;
    int base = 10;
    HWND buddy = nullptr;
    int pressed = 0;  // 1 upper arrow, 2 lower arrow
    std::vector<UDACCEL> accel{{0, 1}};
};

void UpdateBuddy(HWND hwnd, UpDownState* st) {
    if (!st->buddy || !(StyleOf(hwnd) & UDS_SETBUDDYINT)) return;
    char buf[32];
    if (st->base == 16) snprintf(buf, sizeof buf, "0x%04X", st->pos);
    else snprintf(buf, sizeof buf, "%d", st->pos);
    SetWindowText(st->buddy, buf);
}

void Place(HWND hwnd, UpDownState* st) {
    DWORD style = StyleOf(hwnd);
    if (!st->buddy || !(style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT))) return;
    RECT b, me;
    GetWindowRect(st->buddy, &b);
    GetWindowRect(hwnd, &me);
    HWND parent = GetParent(hwnd);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
    int w = me.right - me.left;
    int x = (style & UDS_ALIGNLEFT) ? b.left - w : b.right;
    SetWindowPos(hwnd, nullptr, x, b.top, w, b.bottom - b.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Step(HWND hwnd, UpDownState* st, int direction /* +1 upper arrow, -1 lower arrow */) {
    int inc = static_cast<int>(st->accel.empty() ? 1 : st->accel[0].nInc);
    int delta = direction * inc;
    // With the range reversed the upper arrow counts down.
    if (st->low > st->high) delta = -delta;
    NMUPDOWN nm{};
    nm.iPos = st->pos;
    nm.iDelta = delta;
    if (NotifyParent(hwnd, &nm.hdr, UDN_DELTAPOS)) return;  // refused
    int lo = std::min(st->low, st->high), hi = std::max(st->low, st->high);
    int p = st->pos + nm.iDelta;
    if (p > hi) p = (StyleOf(hwnd) & UDS_WRAP) ? lo : hi;
    if (p < lo) p = (StyleOf(hwnd) & UDS_WRAP) ? hi : lo;
    if (p == st->pos) return;
    st->pos = p;
    UpdateBuddy(hwnd, st);
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, (StyleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, p),
                    reinterpret_cast<LPARAM>(hwnd));
}
}  // namespace

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    UpDownState* st = ControlState<UpDownState>(hwnd);
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_CREATE:
            if (StyleOf(hwnd) & UDS_AUTOBUDDY) {
                st->buddy = GetWindow(hwnd, GW_HWNDPREV);
                Place(hwnd, st);
            }
            return 0;
        case UDM_SETRANGE:
            st->high = static_cast<SHORT>(LOWORD(lParam));
            st->low = static_cast<SHORT>(HIWORD(lParam));
            return 0;
        case UDM_GETRANGE:
            return MAKELRESULT(st->high, st->low);
        case UDM_SETRANGE32:
            st->low = static_cast<int>(wParam);
            st->high = static_cast<int>(lParam);
            return 0;
        case UDM_GETRANGE32:
            if (wParam) *reinterpret_cast<int*>(wParam) = st->low;
            if (lParam) *reinterpret_cast<int*>(lParam) = st->high;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            int old = st->pos;
            int p = msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(lParam);
            st->pos = std::clamp(p, std::min(st->low, st->high), std::max(st->low, st->high));
            UpdateBuddy(hwnd, st);
            return old;
        }
        case UDM_GETPOS:
        case UDM_GETPOS32: {
            // With a number buddy the position is read back from its text.
            if (st->buddy && (StyleOf(hwnd) & UDS_SETBUDDYINT)) {
                char buf[32];
                GetWindowText(st->buddy, buf, sizeof buf);
                char* end = nullptr;
                long v = strtol(buf, &end, st->base == 16 ? 16 : 10);
                if (end != buf && !*end)
                    st->pos = std::clamp(static_cast<int>(v), std::min(st->low, st->high), std::max(st->low, st->high));
            }
            return msg == UDM_GETPOS ? MAKELRESULT(st->pos, 0) : st->pos;
        }
        case UDM_SETBUDDY: {
            HWND old = st->buddy;
            st->buddy = reinterpret_cast<HWND>(wParam);
            Place(hwnd, st);
            return reinterpret_cast<LRESULT>(old);
        }
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(st->buddy);
        case UDM_SETBASE: {
            int old = st->base;
            if (wParam != 10 && wParam != 16) return 0;
            st->base = static_cast<int>(wParam);
            UpdateBuddy(hwnd, st);
            return old;
        }
        case UDM_GETBASE:
            return st->base;
        case UDM_SETACCEL: {
            auto* a = reinterpret_cast<const UDACCEL*>(lParam);
            if (!a || !wParam) return FALSE;
            st->accel.assign(a, a + wParam);
            return TRUE;
        }
        case UDM_GETACCEL: {
            auto* a = reinterpret_cast<UDACCEL*>(lParam);
            for (size_t i = 0; a && i < std::min<size_t>(wParam, st->accel.size()); ++i) a[i] = st->accel[i];
            return static_cast<LRESULT>(st->accel.size());
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            RECT rc;
            GetClientRect(hwnd, &rc);
            POINT p = PointOf(lParam);
            bool horz = StyleOf(hwnd) & UDS_HORZ;
            bool first = horz ? p.x >= rc.right / 2 : p.y < rc.bottom / 2;
            st->pressed = horz ? (first ? 2 : 1) : (first ? 1 : 2);
            SetCapture(hwnd);
            Repaint(hwnd);
            Step(hwnd, st, first ? 1 : -1);
            return 0;
        }
        case WM_LBUTTONUP:
            if (st->pressed) {
                st->pressed = 0;
                ReleaseCapture();
                Repaint(hwnd);
                HWND parent = GetParent(hwnd);
                if (parent)
                    SendMessage(parent, (StyleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                                MAKEWPARAM(SB_ENDSCROLL, st->pos), reinterpret_cast<LPARAM>(hwnd));
            }
            return 0;
        case WM_KEYDOWN:
            if (StyleOf(hwnd) & UDS_ARROWKEYS) {
                if (wParam == VK_UP || wParam == VK_RIGHT) Step(hwnd, st, 1);
                if (wParam == VK_DOWN || wParam == VK_LEFT) Step(hwnd, st, -1);
            }
            return 0;
        case WM_ENABLE:
            Repaint(hwnd);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT rc;
            GetClientRect(hwnd, &rc);
            bool horz = StyleOf(hwnd) & UDS_HORZ;
            RECT a = rc, b = rc;
            if (horz) a.right = b.left = rc.right / 2;
            else a.bottom = b.top = rc.bottom / 2;
            COLORREF arrow = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
            for (int i = 0; i < 2; ++i) {
                RECT r = i == 0 ? a : b;
                FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
                RECT e = r;
                DrawEdge(dc, &e, st->pressed == i + 1 ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
                DrawArrow(dc, r, horz ? (i == 0 ? 2 : 3) : (i == 0 ? 0 : 1), arrow);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
