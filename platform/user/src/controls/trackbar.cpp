// The trackbar: a thumb on a channel, dragged or paged, told to the parent by
// WM_HSCROLL or WM_VSCROLL.
#include "common.h"

namespace user::detail {

namespace {
// Per-window state that TrackbarProc fetches and hands to the helpers below. A button press sets
// either dragging or paging, and the release or the loss of capture clears both, so the two flags
// describe one hold of the mouse. pos is kept between low and high because changes to it go
// through Move, and the range messages call Move again with the old position.
struct TrackState {
    int low = 0, high = 100, pos = 0, page = 20, line = 1, tic = 1;
    bool dragging = false;
    int paging = 0;   // while the channel is held: -1 paging up, +1 down, 0 not
    POINT pointer{};  // where the held pointer is
    // The remainder after whole notches are taken out, so between messages it lies from -119 to
    // 119 and keeps the sign of the turn.
    int wheel = 0;    // wheel turns not yet a whole notch
    HWND buddy = nullptr;
};

// Pixels along the direction of travel, half on either side of the point that stands for the
// position.
constexpr int kThumb = 10;
constexpr UINT_PTR kPageTimer = 1;
// The first wait is longer than the later ones, so a short click pages once and a held button
// starts repeating after 300 ms.
constexpr UINT kFirstRepeatMs = 300;
constexpr UINT kNextRepeatMs = 60;
constexpr int kWheelNotch = 120;

bool Vertical(HWND h) { return StyleOf(h) & TBS_VERT; }

// A strip 4 pixels thick along the middle of the client area. Each end is inset by half a thumb
// plus 2, that is 7 pixels, so the thumb stays inside the window at both ends. In a client 114
// wide the channel runs from 7 to 107, and the thumb at the high end covers 102 to 112.
RECT Channel(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (Vertical(hwnd))
        return RECT{rc.right / 2 - 2, rc.top + kThumb / 2 + 2, rc.right / 2 + 2, rc.bottom - kThumb / 2 - 2};
    return RECT{rc.left + kThumb / 2 + 2, rc.bottom / 2 - 2, rc.right - kThumb / 2 - 2, rc.bottom / 2 + 2};
}

RECT Thumb(HWND hwnd, TrackState* st) {
    RECT rc, ch = Channel(hwnd);
    GetClientRect(hwnd, &rc);
    // An empty range would divide by zero below; with 1 the thumb sits at the start of the
    // channel.
    int range = std::max(1, st->high - st->low);
    if (Vertical(hwnd)) {
        // The product is taken in 64 bits because a wide range times the channel length can
        // overflow an int. With a channel of 200 pixels, a range of 0 to 100 and pos 25, the
        // thumb's middle lies 50 pixels in.
        int y = ch.top + static_cast<int>(int64_t(st->pos - st->low) * (ch.bottom - ch.top) / range);
        return RECT{rc.left + 2, y - kThumb / 2, rc.right - 2, y + kThumb / 2};
    }
    int x = ch.left + static_cast<int>(int64_t(st->pos - st->low) * (ch.right - ch.left) / range);
    return RECT{x - kThumb / 2, rc.top + 2, x + kThumb / 2, rc.bottom - 2};
}

// The inverse of Thumb: turns a point into the nearest position. Adding half the extent before
// dividing rounds instead of cutting off. With a channel of 100 pixels and a range of 0 to 10,
// offset 34 gives 390 / 100 = 3 and offset 35 gives 400 / 100 = 4. Points beyond either end are
// clamped to the range.
int PosAt(HWND hwnd, TrackState* st, POINT p) {
    RECT ch = Channel(hwnd);
    int extent = Vertical(hwnd) ? ch.bottom - ch.top : ch.right - ch.left;
    int off = Vertical(hwnd) ? p.y - ch.top : p.x - ch.left;
    // A window too small to hold a channel has no length to divide by.
    if (extent <= 0) return st->low;
    int v = st->low + static_cast<int>((int64_t(off) * (st->high - st->low) + extent / 2) / extent);
    return std::clamp(v, st->low, st->high);
}

// Sends synchronously, so the parent has handled the code before the caller goes on. Only the two
// thumb codes carry the position, cut to the 16 bits of the high word; for the others the parent
// asks with TBM_GETPOS, which returns the full value.
void Tell(HWND hwnd, TrackState* st, int code) {
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessage(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
                    MAKEWPARAM(code, (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? st->pos : 0),
                    reinterpret_cast<LPARAM>(hwnd));
}

// Changes the position without telling the parent. That keeps TBM_SETPOS and the range messages
// silent, while the mouse and keyboard paths call Tell themselves afterwards.
void Move(HWND hwnd, TrackState* st, int pos) {
    pos = std::clamp(pos, st->low, st->high);
    if (pos != st->pos) {
        st->pos = pos;
        Repaint(hwnd);
    }
}

// Whether the held pointer still lies beyond the thumb on the side being paged toward.
bool PointerBeyondThumb(HWND hwnd, TrackState* st) {
    // Worked out afresh each time, since every page moves the thumb. The comparisons follow
    // PtInRect: the left and top edges belong to the thumb, the right and bottom ones do not.
    RECT t = Thumb(hwnd, st);
    if (st->paging < 0) return Vertical(hwnd) ? st->pointer.y < t.top : st->pointer.x < t.left;
    return Vertical(hwnd) ? st->pointer.y >= t.bottom : st->pointer.x >= t.right;
}

// One page toward the held pointer, while the thumb has not reached it.
void PageTowardPointer(HWND hwnd, TrackState* st) {
    // Only this step is skipped; the timer runs on, so paging resumes if the held pointer moves
    // farther the same way. The direction stays fixed for the whole hold, so a thumb that jumped
    // past the pointer does not swing back.
    if (!PointerBeyondThumb(hwnd, st)) return;
    Move(hwnd, st, st->pos + (st->paging < 0 ? -st->page : st->page));
    // Told after the move, so a parent that asks for the position while handling the code gets the
    // new one.
    Tell(hwnd, st, st->paging < 0 ? TB_PAGEUP : TB_PAGEDOWN);
}

// These must stay the same keys that WM_KEYDOWN acts on, so that their release sends the closing
// TB_ENDTRACK.
bool NavigationKey(WPARAM vk) {
    switch (vk) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
            return true;
    }
    return false;
}
}  // namespace

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TrackState* st = ControlState<TrackState>(hwnd);
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case TBM_GETPOS:
            return st->pos;
        case TBM_GETRANGEMIN:
            return st->low;
        case TBM_GETRANGEMAX:
            return st->high;
        case TBM_SETPOS:
            Move(hwnd, st, static_cast<int>(lParam));
            return 0;
        case TBM_SETRANGE:
            // The cast to SHORT keeps the sign: a low word of 0xFFF6 means -10, not 65526.
            st->low = static_cast<SHORT>(LOWORD(lParam));
            st->high = static_cast<SHORT>(HIWORD(lParam));
            // Brings the position into the new range: 80 becomes 50 when the range shrinks to 0 to
            // 50.
            Move(hwnd, st, st->pos);
            // Move repaints only when the position changed, but a new range can shift the thumb
            // even when it did not.
            if (wParam) Repaint(hwnd);
            return 0;
        case TBM_SETRANGEMIN:
            st->low = static_cast<int>(lParam);
            Move(hwnd, st, st->pos);
            return 0;
        case TBM_SETRANGEMAX:
            st->high = static_cast<int>(lParam);
            Move(hwnd, st, st->pos);
            return 0;
        case TBM_SETPAGESIZE: {
            int old = st->page;
            st->page = static_cast<int>(lParam);
            return old;
        }
        case TBM_GETPAGESIZE:
            return st->page;
        case TBM_SETLINESIZE: {
            int old = st->line;
            st->line = static_cast<int>(lParam);
            return old;
        }
        case TBM_GETLINESIZE:
            return st->line;
        case TBM_SETTICFREQ:
            st->tic = std::max(1, static_cast<int>(wParam));
            Repaint(hwnd);
            return 0;
        case TBM_CLEARTICS:
        case TBM_SETTIC:
        case TBM_SETSEL:
        case TBM_SETSELSTART:
        case TBM_SETSELEND:
            return TRUE;
        case TBM_GETTHUMBRECT:
            if (lParam) *reinterpret_cast<RECT*>(lParam) = Thumb(hwnd, st);
            return 0;
        case TBM_GETCHANNELRECT:
            if (lParam) *reinterpret_cast<RECT*>(lParam) = Channel(hwnd);
            return 0;
        case TBM_SETBUDDY: {
            HWND old = st->buddy;
            st->buddy = reinterpret_cast<HWND>(lParam);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_GETDLGCODE:
            // Keeps a dialog from using the arrow keys to move the focus to another control.
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // A second press of a double click is a press like the first.
            SetFocus(hwnd);
            POINT p = PointOf(lParam);
            RECT t = Thumb(hwnd, st);
            // With the capture, moves and the release arrive here even when the pointer has left
            // the window.
            SetCapture(hwnd);
            if (PtInRect(&t, p)) {
                st->dragging = true;
                return 0;
            }
            // A press on the channel pages toward the pointer, again and again while it is held.
            st->pointer = p;
            // A press beside the thumb but level with it also gets 1; PageTowardPointer then does
            // nothing, since the pointer is not past the thumb's far edge.
            st->paging = (Vertical(hwnd) ? p.y < t.top : p.x < t.left) ? -1 : 1;
            PageTowardPointer(hwnd, st);
            SetTimer(hwnd, kPageTimer, kFirstRepeatMs, nullptr);
            return 0;
        }
        case WM_TIMER:
            if (wParam != kPageTimer) break;
            // The hold can end while the parent handles a page code, and the tick below then sets
            // the timer once more. The next tick lands here and stops it.
            if (!st->paging) {
                KillTimer(hwnd, kPageTimer);
                return 0;
            }
            PageTowardPointer(hwnd, st);
            // The same id replaces the running timer, which changes the first long wait to the
            // short one.
            SetTimer(hwnd, kPageTimer, kNextRepeatMs, nullptr);
            return 0;
        case WM_MOUSEMOVE:
            if (st->paging) st->pointer = PointOf(lParam);
            if (st->dragging) {
                int p = PosAt(hwnd, st, PointOf(lParam));
                // Several pixels can map to one position, so the parent hears only when the value
                // changes.
                if (p != st->pos) {
                    Move(hwnd, st, p);
                    Tell(hwnd, st, TB_THUMBTRACK);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (st->dragging || st->paging) {
                const bool dragged = st->dragging;
                // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that
                // handler would otherwise report the end a second time.
                st->dragging = false;
                st->paging = 0;
                KillTimer(hwnd, kPageTimer);
                if (GetCapture() == hwnd) ReleaseCapture();
                if (dragged) Tell(hwnd, st, TB_THUMBPOSITION);
                Tell(hwnd, st, TB_ENDTRACK);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the pointer: the drag or paging ends where it is.
            if ((st->dragging || st->paging) && reinterpret_cast<HWND>(lParam) != hwnd) {
                const bool dragged = st->dragging;
                st->dragging = false;
                st->paging = 0;
                KillTimer(hwnd, kPageTimer);
                if (dragged) Tell(hwnd, st, TB_THUMBPOSITION);
                Tell(hwnd, st, TB_ENDTRACK);
            }
            return 0;
        case WM_MOUSEWHEEL: {
            // Each notch is a line: forward toward the low end, as the Up key.
            st->wheel += static_cast<SHORT>(HIWORD(wParam));
            // Division cuts toward zero, so small turns add up in both directions. Two turns of 80
            // give no notch and then 160 / 120 = 1, with 40 left over.
            const int notches = st->wheel / kWheelNotch;
            st->wheel -= notches * kWheelNotch;
            if (!notches) return 0;
            Move(hwnd, st, st->pos - notches * st->line);
            Tell(hwnd, st, notches > 0 ? TB_LINEUP : TB_LINEDOWN);
            // No key or button release follows a wheel turn, so the end is told right away.
            Tell(hwnd, st, TB_ENDTRACK);
            return 0;
        }
        case WM_KEYDOWN: {
            // -1 marks a key that does nothing here; 0 cannot, because TB_LINEUP is 0.
            int code = -1, to = st->pos;
            switch (wParam) {
                case VK_LEFT:
                case VK_UP:
                    code = TB_LINEUP, to -= st->line;
                    break;
                case VK_RIGHT:
                case VK_DOWN:
                    code = TB_LINEDOWN, to += st->line;
                    break;
                case VK_PRIOR:
                    code = TB_PAGEUP, to -= st->page;
                    break;
                case VK_NEXT:
                    code = TB_PAGEDOWN, to += st->page;
                    break;
                case VK_HOME:
                    code = TB_TOP, to = st->low;
                    break;
                case VK_END:
                    code = TB_BOTTOM, to = st->high;
                    break;
            }
            if (code >= 0) {
                Move(hwnd, st, to);
                Tell(hwnd, st, code);
            }
            return 0;
        }
        case WM_KEYUP:
            if (NavigationKey(wParam)) Tell(hwnd, st, TB_ENDTRACK);
            return 0;
        case WM_ERASEBKGND:
            // WM_PAINT fills the whole client area itself, so erasing first would only add
            // flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT rc;
            GetClientRect(hwnd, &rc);
            FillRect(dc, &rc, ParentColors(hwnd, dc, WM_CTLCOLORSTATIC));
            RECT ch = Channel(hwnd);
            DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT);
            RECT t = Thumb(hwnd, st);
            FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
