// The progress bar class.
#include "common.h"

namespace user::detail {

namespace {
// Keeps a range, a position and a step for each window and paints the filled share of the client
// area in proportion. Messages change the state and ask for a repaint; WM_PAINT then works out the
// bar afresh from the state. CLR_INVALID in a colour means that the system colour is looked up at
// paint time.
struct ProgressState {
    int low = 0, high = 100, pos = 0, step = 10;
    COLORREF bar = CLR_INVALID, bk = CLR_INVALID;
};
}  // namespace

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ProgressState* st = ControlState<ProgressState>(hwnd);
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    // Clamps to the range, with min and max taken so that a reversed range (low above high) works
    // too. It answers the previous position, which PBM_SETPOS and PBM_DELTAPOS return as it is.
    auto setPos = [&](int p) {
        int old = st->pos;
        st->pos = std::clamp(p, std::min(st->low, st->high), std::max(st->low, st->high));
        if (st->pos != old) Repaint(hwnd);
        return old;
    };
    switch (msg) {
        case PBM_SETRANGE: {
            LRESULT old = MAKELRESULT(st->low, st->high);
            // The cast to SHORT restores the sign: a low word of 0xFFF6 becomes -10, not 65526.
            st->low = static_cast<SHORT>(LOWORD(lParam));
            st->high = static_cast<SHORT>(HIWORD(lParam));
            // The old position may lie outside the new range. The repaint after it is needed even
            // if the position stays, because the filled share changes with the range.
            setPos(st->pos);
            Repaint(hwnd);
            return old;
        }
        case PBM_SETRANGE32: {
            LRESULT old = MAKELRESULT(st->low, st->high);
            st->low = static_cast<int>(wParam);
            st->high = static_cast<int>(lParam);
            setPos(st->pos);
            Repaint(hwnd);
            return old;
        }
        case PBM_GETRANGE: {
            if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) *r = PBRANGE{st->low, st->high};
            return wParam ? st->low : st->high;
        }
        case PBM_SETPOS:
            return setPos(static_cast<int>(wParam));
        case PBM_DELTAPOS:
            // wParam is read as signed, so a negative delta moves the bar back.
            return setPos(st->pos + static_cast<int>(wParam));
        case PBM_GETPOS:
            return st->pos;
        case PBM_SETSTEP: {
            int old = st->step;
            st->step = static_cast<int>(wParam);
            return old;
        }
        case PBM_STEPIT: {
            int old = st->pos;
            // Unlike PBM_SETPOS this wraps: with range 0 to 100, position 95 and step 10, 105
            // becomes 0 + (105 - 100) = 5.
            int p = st->pos + st->step;
            // Stepping past the end starts again from the bottom.
            if (p > std::max(st->low, st->high)) p = std::min(st->low, st->high) + (p - std::max(st->low, st->high));
            st->pos = p;
            Repaint(hwnd);
            return old;
        }
        case PBM_SETBARCOLOR: {
            COLORREF old = st->bar;
            st->bar = static_cast<COLORREF>(lParam);
            Repaint(hwnd);
            return old;
        }
        case PBM_SETBKCOLOR: {
            COLORREF old = st->bk;
            st->bk = static_cast<COLORREF>(lParam);
            Repaint(hwnd);
            return old;
        }
        case WM_ERASEBKGND:
            // WM_PAINT fills the whole client area, so erasing first would only cause flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT rc;
            GetClientRect(hwnd, &rc);
            HBRUSH bk = CreateSolidBrush(st->bk == CLR_INVALID ? GetSysColor(COLOR_BTNFACE) : st->bk);
            FillRect(dc, &rc, bk);
            DeleteObject(bk);
            int range = st->high - st->low;
            // An empty range would divide by zero below, so just the background is shown.
            if (range != 0) {
                bool vertical = StyleOf(hwnd) & PBS_VERTICAL;
                int extent = vertical ? rc.bottom : rc.right;
                // The product is taken in 64 bits because a wide range times the extent can
                // overflow an int. Position 50 in 0 to 200 over 300 pixels gives 50 * 300 / 200 =
                // 75. In a reversed range both differences are negative and the signs cancel.
                int filled = static_cast<int>(int64_t(st->pos - st->low) * extent / range);
                RECT bar = vertical ? RECT{0, rc.bottom - filled, rc.right, rc.bottom} : RECT{0, 0, filled, rc.bottom};
                HBRUSH b = CreateSolidBrush(st->bar == CLR_INVALID ? GetSysColor(COLOR_HIGHLIGHT) : st->bar);
                FillRect(dc, &bar, b);
                DeleteObject(b);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
