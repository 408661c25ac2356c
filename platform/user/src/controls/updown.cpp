// The up-down control: arrows that step a position, tell the parent, and keep
// a buddy window's number.
#include "common.h"

#include "win32/systime.h"

namespace user::detail {

namespace {
// A held arrow steps again after this delay, then at this interval.
constexpr UINT kRepeatDelayMs = 500;
constexpr UINT kRepeatIntervalMs = 100;
constexpr UINT_PTR kRepeatTimer = 1;

const char kBuddyProcProp[] = "UpDownBuddyProc";
const char kBuddyOwnerProp[] = "UpDownBuddyOwner";

struct UpDownState {
    int low = 100, high = 0;  // the control's own default: the up arrow counts down
    int pos = 0;
    int base = 10;
    HWND buddy = nullptr;
    int pressed = 0;      // 1 upper arrow, 2 lower arrow
    bool over = false;    // the pointer is over the pressed arrow
    DWORD pressTick = 0;  // when the arrow (or key) went down, for the acceleration
    std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
};

std::string WithThousands(int v) {
    std::string digits = std::to_string(v < 0 ? -static_cast<long long>(v) : static_cast<long long>(v));
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return v < 0 ? "-" + out : out;
}

std::string PosText(HWND hwnd, const UpDownState* st) {
    char buf[32];
    if (st->base == 16) {
        snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(st->pos));
        return buf;
    }
    if (StyleOf(hwnd) & UDS_NOTHOUSANDS) return std::to_string(st->pos);
    return WithThousands(st->pos);
}

void UpdateBuddy(HWND hwnd, UpDownState* st) {
    if (!st->buddy || !(StyleOf(hwnd) & UDS_SETBUDDYINT)) return;
    SetWindowText(st->buddy, PosText(hwnd, st).c_str());
}

// The number a buddy shows becomes the position, so steps go from what a person typed;
// text that is no number leaves the position as it is.
bool ReadBuddy(HWND hwnd, UpDownState* st) {
    if (!st->buddy || !(StyleOf(hwnd) & UDS_SETBUDDYINT)) return true;
    char buf[64];
    GetWindowText(st->buddy, buf, sizeof buf);
    std::string s;
    for (const char* c = buf; *c; ++c)
        if (*c != ',' && *c != ' ') s += *c;
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(s.c_str(), &end, st->base == 16 ? 16 : 10);
    if (end == s.c_str() || *end || errno == ERANGE) return false;
    long long lo = std::min(st->low, st->high), hi = std::max(st->low, st->high);
    st->pos = static_cast<int>(std::clamp(v, lo, hi));
    return v == st->pos;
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

// The increment for a step taken `elapsedMs` after the press: the last entry of the
// acceleration table whose time has come.
int Increment(const UpDownState* st, DWORD elapsedMs) {
    int inc = 1;
    for (const UDACCEL& a : st->accel)
        if (static_cast<ULONGLONG>(a.nSec) * 1000 <= elapsedMs) inc = static_cast<int>(a.nInc);
    return inc;
}

void Scroll(HWND hwnd, int code, int pos) {
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, (StyleOf(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, pos),
                    reinterpret_cast<LPARAM>(hwnd));
}

void Step(HWND hwnd, UpDownState* st, int direction /* +1 upper arrow, -1 lower arrow */) {
    ReadBuddy(hwnd, st);
    int delta = direction * Increment(st, GetTickCount() - st->pressTick);
    // With the range reversed the upper arrow counts down.
    if (st->low > st->high) delta = -delta;
    NMUPDOWN nm{};
    nm.iPos = st->pos;
    nm.iDelta = delta;
    if (NotifyParent(hwnd, &nm.hdr, UDN_DELTAPOS)) return;  // refused
    int lo = std::min(st->low, st->high), hi = std::max(st->low, st->high);
    long long p = static_cast<long long>(st->pos) + nm.iDelta;
    if (p > hi) p = (StyleOf(hwnd) & UDS_WRAP) ? lo : hi;
    if (p < lo) p = (StyleOf(hwnd) & UDS_WRAP) ? hi : lo;
    if (p == st->pos) return;
    st->pos = static_cast<int>(p);
    UpdateBuddy(hwnd, st);
    Scroll(hwnd, SB_THUMBPOSITION, st->pos);
}

// Which arrow a point of the client area is over: 1 upper (or right), 2 lower (or left), 0 none.
int ArrowAt(HWND hwnd, POINT p) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (!PtInRect(&rc, p)) return 0;
    if (StyleOf(hwnd) & UDS_HORZ) return p.x >= rc.right / 2 ? 1 : 2;
    return p.y < rc.bottom / 2 ? 1 : 2;
}

void EndPress(HWND hwnd, UpDownState* st) {
    if (!st->pressed) return;
    st->pressed = 0;
    KillTimer(hwnd, kRepeatTimer);
    Repaint(hwnd);
    Scroll(hwnd, SB_ENDSCROLL, st->pos);
}

// Up and Down typed into the buddy step the control that has UDS_ARROWKEYS.
LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(GetProp(hwnd, kBuddyProcProp));
    HWND owner = static_cast<HWND>(GetProp(hwnd, kBuddyOwnerProp));
    if (owner && IsWindow(owner) && (StyleOf(owner) & UDS_ARROWKEYS) && IsWindowEnabled(owner) &&
        (wParam == VK_UP || wParam == VK_DOWN) && (msg == WM_KEYDOWN || msg == WM_KEYUP)) {
        SendMessage(owner, msg, wParam, lParam);
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        RemoveProp(hwnd, kBuddyOwnerProp);
        if (reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWLP_WNDPROC)) == BuddyProc) {
            SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            RemoveProp(hwnd, kBuddyProcProp);
        }
    }
    return previous ? CallWindowProc(previous, hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

void ReleaseBuddy(HWND hwnd, UpDownState* st) {
    HWND b = st->buddy;
    if (!b || !IsWindow(b) || GetProp(b, kBuddyOwnerProp) != static_cast<HANDLE>(hwnd)) return;
    RemoveProp(b, kBuddyOwnerProp);
    // Put the buddy's procedure back unless someone subclassed it after us; our
    // procedure then only passes messages on.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtr(b, GWLP_WNDPROC)) == BuddyProc) {
        SetWindowLongPtr(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetProp(b, kBuddyProcProp)));
        RemoveProp(b, kBuddyProcProp);
    }
}

void TakeBuddy(HWND hwnd, UpDownState* st, HWND buddy) {
    ReleaseBuddy(hwnd, st);
    st->buddy = buddy;
    if (!buddy || !IsWindow(buddy)) return;
    if (!GetProp(buddy, kBuddyProcProp)) {
        LONG_PTR old = SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
        SetProp(buddy, kBuddyProcProp, reinterpret_cast<HANDLE>(old));
    }
    SetProp(buddy, kBuddyOwnerProp, static_cast<HANDLE>(hwnd));
}
}  // namespace

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    UpDownState* st = ControlState<UpDownState>(hwnd);
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_CREATE:
            if (StyleOf(hwnd) & UDS_AUTOBUDDY) {
                TakeBuddy(hwnd, st, GetWindow(hwnd, GW_HWNDPREV));
                Place(hwnd, st);
            }
            return 0;
        case WM_DESTROY:
            KillTimer(hwnd, kRepeatTimer);
            ReleaseBuddy(hwnd, st);
            st->buddy = nullptr;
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
            // With a number buddy the position is read back from its text; text that
            // is no number in the range is reported as an error.
            bool ok = ReadBuddy(hwnd, st);
            if (msg == UDM_GETPOS) return MAKELRESULT(st->pos, ok ? 0 : 1);
            if (lParam) *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
            return st->pos;
        }
        case UDM_SETBUDDY: {
            HWND old = st->buddy;
            TakeBuddy(hwnd, st, reinterpret_cast<HWND>(wParam));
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
            int arrow = ArrowAt(hwnd, PointOf(lParam));
            if (!arrow || !IsWindowEnabled(hwnd)) return 0;
            st->pressed = arrow;
            st->over = true;
            st->pressTick = GetTickCount();
            SetCapture(hwnd);
            Repaint(hwnd);
            Step(hwnd, st, arrow == 1 ? 1 : -1);
            // The parent may have ended the press while it was told of the step.
            if (st->pressed) SetTimer(hwnd, kRepeatTimer, kRepeatDelayMs, nullptr);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (st->pressed) {
                bool over = ArrowAt(hwnd, PointOf(lParam)) == st->pressed;
                if (over != st->over) {
                    st->over = over;
                    Repaint(hwnd);
                }
            }
            return 0;
        case WM_TIMER:
            if (wParam != kRepeatTimer) break;
            if (!st->pressed || GetCapture() != hwnd) {
                KillTimer(hwnd, kRepeatTimer);
                return 0;
            }
            SetTimer(hwnd, kRepeatTimer, kRepeatIntervalMs, nullptr);
            // A held arrow repeats only while the pointer stays over it.
            if (st->over) Step(hwnd, st, st->pressed == 1 ? 1 : -1);
            return 0;
        case WM_LBUTTONUP:
            if (st->pressed) {
                if (GetCapture() == hwnd) ReleaseCapture();
                EndPress(hwnd, st);
            }
            return 0;
        case WM_CAPTURECHANGED:
        case WM_CANCELMODE:
            EndPress(hwnd, st);
            return 0;
        case WM_KEYDOWN:
            if ((StyleOf(hwnd) & UDS_ARROWKEYS) && IsWindowEnabled(hwnd)) {
                int direction = (wParam == VK_UP || wParam == VK_RIGHT)    ? 1
                                : (wParam == VK_DOWN || wParam == VK_LEFT) ? -1
                                                                           : 0;
                if (!direction) return 0;
                // A held key repeats by itself; the first press starts the acceleration.
                if (!(lParam & (1 << 30))) st->pressTick = GetTickCount();
                Step(hwnd, st, direction);
            }
            return 0;
        case WM_KEYUP:
            if ((StyleOf(hwnd) & UDS_ARROWKEYS) &&
                (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT))
                Scroll(hwnd, SB_ENDSCROLL, st->pos);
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
            // The first half is the upper arrow, or the left (lower) one of a horizontal control.
            int sunken = !st->over ? 0 : horz ? (st->pressed == 1 ? 2 : st->pressed == 2 ? 1 : 0) : st->pressed;
            for (int i = 0; i < 2; ++i) {
                RECT r = i == 0 ? a : b;
                FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
                RECT e = r;
                DrawEdge(dc, &e, sunken == i + 1 ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
                DrawArrow(dc, r, horz ? (i == 0 ? 2 : 3) : (i == 0 ? 0 : 1), arrow);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
