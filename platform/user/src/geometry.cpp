// Showing, enabling, placing and stacking windows; focus, activation and capture.
#include "internal.h"
#include "host.h"

#include <QWidget>

#include <algorithm>
#include <map>

using namespace user::detail;

namespace user::detail {
// Fits the window's backing image to its rectangle and keeps the overlapping top left part of the
// old picture. It touches the Window directly, so the caller holds Lock(), as SetWindowPos does.
void ResizeSurface(Window* w) {
    int cx = std::max(0, static_cast<int>(w->rect.right - w->rect.left));
    int cy = std::max(0, static_cast<int>(w->rect.bottom - w->rect.top));
    if (w->surface.width() == cx && w->surface.height() == cy && !w->surface.isNull()) return;
    // A QImage with a zero side is null and cannot be painted on, so a collapsed window still gets
    // one pixel. New area starts as opaque black.
    QImage next(std::max(cx, 1), std::max(cy, 1), QImage::Format_RGB32);
    next.fill(0xff000000u);
    if (!w->surface.isNull()) {
        // Rows are copied one at a time because the two images have different strides. Going from
        // 100 x 50 to 80 x 60 copies 50 rows of 320 bytes, and the last 10 rows stay black. The
        // factor 4 is the pixel size of Format_RGB32.
        for (int y = 0; y < std::min(next.height(), w->surface.height()); ++y)
            memcpy(next.scanLine(y), w->surface.constScanLine(y), 4 * std::min(next.width(), w->surface.width()));
    }
    w->surface = next;
}
}  // namespace user::detail

namespace user::detail {
// Changes the minimised style and then tells the widget, the window procedure and the painter, in
// that order. If the state is already as asked, nothing is sent. The window's rectangle is not
// altered, so WM_SIZE carries the full size even when minimising.
void SetMinimized(HWND hwnd, bool minimized) {
    RECT client{};
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        if (!w || ((w->style & WS_MINIMIZE) != 0) == minimized) return;
        if (minimized) w->style |= WS_MINIMIZE;
        else w->style &= ~WS_MINIMIZE;
        client = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    }
    // From here on the lock is released, as the message handler may run arbitrary window code. The
    // style is already set, so that code sees the new state.
    SyncWidget(hwnd);
    SendMessage(hwnd, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}
}  // namespace user::detail

namespace user::detail {
// Each top-level window keeps the control that had the keyboard when it last lost it,
// so that coming back to the window brings the keyboard back to that control.
namespace {
// The map is allocated once and never destroyed, so it stays usable while other static objects are
// torn down at exit. Callers hold Lock() while they use it.
std::map<HWND, HWND>& SavedFocus() {
    static auto* m = new std::map<HWND, HWND>;
    return *m;
}
}  // namespace

void RememberFocus(HWND top, HWND focus) {
    // Focus on the top window itself needs no record: SetActiveWindow falls back to the top window
    // when nothing is remembered.
    if (!top || !focus || focus == top || !IsChild(top, focus)) return;
    std::lock_guard<std::recursive_mutex> g(Lock());
    SavedFocus()[top] = focus;
}

void ForgetFocus(HWND top) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    SavedFocus().erase(top);
}

HWND RememberedFocus(HWND top) {
    HWND f = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        auto it = SavedFocus().find(top);
        if (it == SavedFocus().end()) return nullptr;
        f = it->second;
        // A dead window's entry is dropped for good. A control that merely fails the later tests
        // keeps its entry and can be chosen again once it is shown or enabled.
        if (!Find(top) || !Find(f)) {
            SavedFocus().erase(it);
            return nullptr;
        }
    }
    // A control since hidden, disabled or moved elsewhere cannot take the keyboard.
    if (!IsChild(top, f) || !IsWindowVisible(f)) return nullptr;
    // A disabled container blocks the controls inside it, so each ancestor below top is checked as
    // well as the control. The top window's own state is not tested here.
    for (HWND h = f; h && h != top; h = GetParent(h))
        if (!IsWindowEnabled(h)) return nullptr;
    return f;
}
}  // namespace user::detail

namespace {
// A window that may take the activation from one going away.
bool CanTakeActivation(HWND h) { return h && IsWindow(h) && IsWindowVisible(h) && IsWindowEnabled(h); }

// The desktop's keyboard goes to the active window: raised and activated on the desktop too.
void ActivateWidget(HWND top) {
    // Qt widgets may only be touched from the GUI thread. On other threads the window system's own
    // activation state still changes, but the widget is left alone.
    if (!IsGuiThread()) return;
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(top);
    if (!w || !w->widget) return;
    w->widget->raise();
    w->widget->activateWindow();
}
}  // namespace

// Settles the minimised state first, then visibility, then activation, and returns whether the
// window was visible before. If visibility does not change, the whole second half is skipped, so
// showing a visible window again does not activate it.
BOOL ShowWindow(HWND hwnd, int cmd) {
    bool wasVisible, show;
    bool child, minimized;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        show = cmd != SW_HIDE;
        child = (w->style & WS_CHILD) != 0;
        minimized = (w->style & WS_MINIMIZE) != 0;
        if (cmd == SW_MAXIMIZE) w->style |= WS_MAXIMIZE;
        else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) w->style &= ~WS_MAXIMIZE;
    }
    const bool minimize =
        cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE || cmd == SW_FORCEMINIMIZE;
    const bool restore = cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_MAXIMIZE;
    // A minimised window stays so unless the command restores it: SW_SHOW on one leaves it
    // minimised, while SW_RESTORE clears the state.
    bool wantMinimized = minimize || (minimized && !restore);
    // A top-level window is minimised by the desktop; where it cannot be (no window
    // manager), the window stays on screen and is not called minimised.
    if (wantMinimized && !child && !DesktopCanMinimize()) wantMinimized = false;
    if (wantMinimized != minimized) SetMinimized(hwnd, wantMinimized);
    if (wasVisible != show) {
        // Sent before WS_VISIBLE changes, so the handler still sees the old state.
        SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
        // The active window going away hands the activation to its owner first, so
        // that the keyboard (and the display's input focus) never falls to nowhere.
        if (!show && !child && GetActiveWindow() == hwnd) {
            HWND owner = GetWindow(hwnd, GW_OWNER);
            if (owner && owner != hwnd && CanTakeActivation(owner)) SetActiveWindow(owner);
        }
        {
            std::lock_guard<std::recursive_mutex> g(Lock());
            Window* w = Find(hwnd);
            // The messages above may have destroyed the window, so it is looked up again rather
            // than kept as a pointer across them.
            if (!w) return wasVisible;
            if (show) w->style |= WS_VISIBLE;
            else w->style &= ~WS_VISIBLE;
        }
        if (show) InvalidateRect(hwnd, nullptr, TRUE);
        if (child) {
            HWND parent = GetParent(hwnd);
            if (!show) {
                RECT r;
                GetWindowRect(hwnd, &r);
                // The window's screen rectangle is turned into the parent's coordinates, so the
                // parent repaints just the area that the child uncovers.
                MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
                InvalidateRect(parent, &r, TRUE);
                HWND focus = GetFocus();
                // Focus may sit on the hidden child or on something deep inside it. Either way it
                // moves to the parent, so keys do not go to a control that cannot be seen.
                if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(parent);
            }
            ScheduleRepaint(hwnd);
        } else {
            // The style bit must be set by now, as the widget is brought in line with the window's
            // state before it can be activated.
            SyncWidget(hwnd);
            // A window made active while hidden (its dialog set the focus) becomes
            // active on the desktop as it comes up.
            const bool activate = show && !minimize && !wantMinimized && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE;
            if (activate && SetActiveWindow(hwnd) == hwnd) ActivateWidget(hwnd);
        }
    }
    return wasVisible;
}

// Returns whether the window was disabled before the call, not whether the call worked. Enabling
// an enabled window or disabling a disabled one sends no message.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (wasDisabled == !enable) return wasDisabled;
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
    }
    if (!enable) {
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) {
            // A window disabled while another works (a modal dialog over it) gets its
            // keyboard back where it was.
            if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) RememberFocus(hwnd, focus);
            SetFocus(nullptr);
        }
        if (GetCapture() == hwnd) ReleaseCapture();
    }
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// Works in three stages: it offers the planned position to the window, applies it under the lock,
// then repaints, shows, activates and reports. Coordinates are relative to the parent for a child
// and to the screen for a top-level window.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WINDOWPOS wp{};
    bool child;
    RECT old{};
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        old = w->rect;
        child = (w->style & WS_CHILD) != 0;
    }
    wp.hwnd = hwnd;
    wp.hwndInsertAfter = insertAfter;
    // Parts the flags say to keep are filled from the current rectangle, so the handler below gets
    // a complete position and size.
    wp.x = (flags & SWP_NOMOVE) ? old.left : x;
    wp.y = (flags & SWP_NOMOVE) ? old.top : y;
    wp.cx = (flags & SWP_NOSIZE) ? old.right - old.left : std::max(0, cx);
    wp.cy = (flags & SWP_NOSIZE) ? old.bottom - old.top : std::max(0, cy);
    wp.flags = flags;
    // The handler gets a pointer to wp and may alter the position or size. The new rectangle is
    // therefore built from wp afterwards, not from the arguments.
    if (!(flags & SWP_NOSENDCHANGING)) SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    bool moved, sized;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(hwnd);
        // The handler may also have destroyed the window, which ends the call before anything is
        // changed.
        if (!w) return FALSE;
        RECT r{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
        // Compared with the old rectangle rather than read from the flags, so a move to the same
        // place counts as no move.
        moved = r.left != old.left || r.top != old.top;
        sized = (r.right - r.left) != (old.right - old.left) || (r.bottom - r.top) != (old.bottom - old.top);
        w->rect = r;
        if (sized) ResizeSurface(w);
        if (!(flags & SWP_NOZORDER)) {
            std::vector<HWND>* list = nullptr;
            // Only children have a stacking list here, kept by the parent with the topmost first.
            // For a top-level window the list stays null and only the topmost style below can
            // change.
            if (child) {
                if (Window* p = Find(w->parent)) list = &p->children;
            }
            if (list) {
                // Taken out before the search so that the window is never listed twice. With A, B,
                // C and C placed after A, the list becomes A, B and then A, C, B.
                list->erase(std::remove(list->begin(), list->end(), hwnd), list->end());
                if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
                    list->insert(list->begin(), hwnd);
                } else if (insertAfter == HWND_BOTTOM) {
                    list->push_back(hwnd);
                } else {
                    auto it = std::find(list->begin(), list->end(), insertAfter);
                    // If insertAfter is not a sibling, the window goes to the bottom.
                    list->insert(it == list->end() ? list->end() : it + 1, hwnd);
                }
            }
            if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
        }
    }
    if (child && (moved || sized || !(flags & SWP_NOZORDER))) {
        HWND parent = GetParent(hwnd);
        // The old rectangle is in the parent's coordinates already, so it marks exactly the area
        // the child has left.
        InvalidateRect(parent, &old, TRUE);
        InvalidateRect(hwnd, nullptr, TRUE);
    } else if (sized) {
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    if (!child) SyncWidget(hwnd);
    if (!(flags & SWP_NOACTIVATE) && !child && !(flags & SWP_HIDEWINDOW) && IsWindowVisible(hwnd))
        SetActiveWindow(hwnd);
    // Tells the handler what really happened: a call that asked for a move but changed nothing
    // reports SWP_NOMOVE, and likewise for the size.
    wp.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // The null insertAfter has no effect, because SWP_NOZORDER skips the restacking.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w || !rect) return FALSE;
    // A child's own rectangle is relative to its parent, so only its size is used and the position
    // comes from ScreenOrigin.
    POINT o = ScreenOrigin(w);
    *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w || !point) return FALSE;
    POINT o = ScreenOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w || !point) return FALSE;
    POINT o = ScreenOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    POINT a{0, 0}, b{0, 0};
    if (from) {
        Window* w = FindOrFail(from);
        if (!w) return 0;
        a = ScreenOrigin(w);
    }
    if (to) {
        Window* w = FindOrFail(to);
        if (!w) return 0;
        b = ScreenOrigin(w);
    }
    // Going through screen coordinates, a point gains the source origin and loses the target's.
    // From a window at 100 to one at 30, x grows by 70. A null window stands for the screen, with
    // origin 0.
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The result packs both shifts and is 0 when the origins match, just as on failure. Clearing
    // the last error lets a caller tell the two apart.
    SetLastError(0);
    return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

namespace {
// Finds the deepest visible window under a screen point, starting from one that is known to
// contain it. Each nested call takes the lock again, which works because it is recursive.
HWND Descend(HWND hwnd, POINT screen, bool skipDisabled) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    POINT o = ScreenOrigin(w);
    for (HWND c : w->children) {
        Window* cw = Find(c);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        if (skipDisabled && (cw->style & WS_DISABLED)) continue;
        // The point relative to the child's corner: with the parent at 100 and the child at 10,
        // screen x 115 gives 5. The right and bottom edges are outside, so neighbours that touch
        // never both match.
        QPoint q(screen.x - o.x - cw->rect.left, screen.y - o.y - cw->rect.top);
        if (q.x() < 0 || q.y() < 0 || q.x() >= cw->rect.right - cw->rect.left ||
            q.y() >= cw->rect.bottom - cw->rect.top)
            continue;
        // A region is in the window's own coordinates. A point in the rectangle but outside the
        // region falls through to the sibling beneath.
        if (cw->hasRegion && !cw->region.contains(q)) continue;
        // The first match wins, as children are listed from the top down. There is no return to
        // lower siblings after this.
        return Descend(c, screen, skipDisabled);
    }
    return hwnd;
}
}  // namespace

HWND WindowFromPoint(POINT point) {
    std::vector<HWND> tops = TopLevelWindows();
    // Windows that stay on top come first.
    std::stable_sort(tops.begin(), tops.end(), [](HWND a, HWND b) {
        return (GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST) > (GetWindowLong(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
    });
    for (HWND h : tops) {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(h);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        QPoint q(point.x - w->rect.left, point.y - w->rect.top);
        if (q.x() < 0 || q.y() < 0 || q.x() >= w->rect.right - w->rect.left || q.y() >= w->rect.bottom - w->rect.top)
            continue;
        if (w->hasRegion && !w->region.contains(q)) continue;
        // Disabled children are passed over, so the point goes to what lies beneath them or to
        // their parent.
        return Descend(h, point, true);
    }
    return nullptr;
}

// Takes the point in the parent's client coordinates and looks at direct children only, hidden and
// disabled ones included. A point over no child gives the parent itself, and a point outside the
// parent gives null.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(parent);
    if (!w) return nullptr;
    if (point.x < 0 || point.y < 0 || point.x >= w->rect.right - w->rect.left ||
        point.y >= w->rect.bottom - w->rect.top)
        return nullptr;
    for (HWND c : w->children) {
        Window* cw = Find(c);
        if (!cw) continue;
        POINT q{point.x - cw->rect.left, point.y - cw->rect.top};
        if (q.x >= 0 && q.y >= 0 && q.x < cw->rect.right - cw->rect.left && q.y < cw->rect.bottom - cw->rect.top &&
            (!cw->hasRegion || cw->region.contains(QPoint(q.x, q.y))))
            return c;
    }
    return parent;
}

// Without SWP_NOACTIVATE, this also activates a visible top-level window.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

HWND GetActiveWindow() { return MyQueue()->active; }

// Moves the calling thread's activation to the top-level window that holds hwnd, and returns the
// one active before. It and SetFocus call each other: SetFocus activates first, and this function
// then places the focus inside the new window.
HWND SetActiveWindow(HWND hwnd) {
    ThreadQueue* q = MyQueue();
    HWND top = hwnd ? TopLevelOf(hwnd) : nullptr;
    HWND old = q->active;
    if (old == top) return old;
    if (top && !IsWindow(top)) return nullptr;
    // Set before any message goes out, so handlers see the new active window, and the SetFocus
    // call below finds it active and does not come back here.
    q->active = top;
    if (old && IsWindow(old)) {
        // The focus is still the old window's at this point, so it has to be recorded before it
        // moves on.
        if (q->focus) RememberFocus(old, q->focus);
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
    }
    if (top) {
        SendMessage(top, WM_NCACTIVATE, TRUE, 0);
        SendMessage(top, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
        HWND focus = GetFocus();
        // A WM_ACTIVATE handler may have put the focus in this window itself, and then its choice
        // stands.
        if (!focus || TopLevelOf(focus) != top) {
            // The handlers may also have destroyed the window or activated another one, in which
            // case the focus is left alone.
            if (IsWindow(top) && q->active == top) {
                HWND back = RememberedFocus(top);
                SetFocus(back ? back : top);
            }
        }
        ActivateWidget(top);
    }
    return old;
}

BOOL SetForegroundWindow(HWND hwnd) {
    bool local;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        local = Find(hwnd) != nullptr;
    }
    // A window not found in this process's own table is handed to RemoteActivate, whose answer
    // becomes the result.
    if (!local) return RemoteActivate(hwnd) ? TRUE : FALSE;
    // SetActiveWindow works on the calling thread's queue, so it is used only when that thread
    // owns the window.
    if (GetWindowThreadProcessId(hwnd, nullptr) == CurrentThreadId()) SetActiveWindow(hwnd);
    else PostMessage(hwnd, WM_NULL, 0, 0);
    return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL FlashWindow(HWND hwnd, BOOL) { return IsWindow(hwnd); }

// Returns the window that had the focus before. A null hwnd takes the focus away without changing
// the active window.
HWND SetFocus(HWND hwnd) {
    ThreadQueue* q = MyQueue();
    HWND old = q->focus;
    if (hwnd && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (hwnd == old) return old;
    if (hwnd) {
        HWND top = TopLevelOf(hwnd);
        if (q->active != top) SetActiveWindow(top);
        // Activation may already have given the focus to this very window, and its messages must
        // not be sent twice.
        if (q->focus == hwnd) return old;
    }
    q->focus = hwnd;
    if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler can move the focus again or destroy the window, so WM_SETFOCUS is
    // sent only if hwnd still holds the focus.
    if (hwnd && q->focus == hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() { return MyQueue()->focus; }

HWND SetCapture(HWND hwnd) {
    ThreadQueue* q = MyQueue();
    HWND old = q->capture;
    if (!IsWindow(hwnd)) return old;
    q->capture = hwnd;
    if (old && old != hwnd && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    if (IsGuiThread()) {
        std::lock_guard<std::recursive_mutex> g(Lock());
        // The grab is made on the top-level window's widget, and only while it is visible, since
        // Qt cannot grab the mouse for a hidden one. q->capture still names the exact window asked
        // for.
        if (Window* w = Find(TopLevelOf(hwnd)); w && w->widget && w->widget->isVisible()) w->widget->grabMouse();
    }
    return old;
}

BOOL ReleaseCapture() {
    ThreadQueue* q = MyQueue();
    HWND old = q->capture;
    // Cleared before the message, so a handler of WM_CAPTURECHANGED that calls GetCapture sees no
    // capture.
    q->capture = nullptr;
    if (IsGuiThread()) {
        if (QWidget* g = QWidget::mouseGrabber()) g->releaseMouse();
    }
    if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return MyQueue()->capture; }

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track) { return track != nullptr; }
UINT GetDoubleClickTime() { return 500; }
BOOL MessageBeep(UINT) { return TRUE; }

namespace {
// The cursor starts as the first id that LoadCursor accepts, so SetCursor returns a usable handle
// even on its first call.
HCURSOR g_cursorHandle = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(32512));
int g_cursorCount = 0;
}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (!instance && IS_INTRESOURCE(name)) {
        uintptr_t id = reinterpret_cast<uintptr_t>(name);
        // For predefined cursors the id itself serves as the handle, so nothing is allocated.
        // Other names fail with the error below.
        if (id >= 32512 && id <= 32651) return reinterpret_cast<HCURSOR>(id);
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = g_cursorHandle;
    g_cursorHandle = cursor;
    SetCursorShape(cursor);
    return old;
}

HCURSOR GetCursor() { return g_cursorHandle; }
// Returns the count after the change: from 0, one call with FALSE gives -1, and a following TRUE
// brings it back to 0.
int ShowCursor(BOOL show) { return show ? ++g_cursorCount : --g_cursorCount; }
BOOL DestroyCursor(HCURSOR) { return TRUE; }

// LoadIcon and DestroyIcon are with the icons (icon.cpp).

// ---- rectangles ----

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
    if (!r) return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT dst, const RECT* src) {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}
BOOL InflateRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    // Each edge moves by the full amount, so the width grows by twice dx. Negative values shrink,
    // and may cross the edges, which IsRectEmpty then reports as empty.
    r->left -= dx;
    r->top -= dy;
    r->right += dx;
    r->bottom += dy;
    return TRUE;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL PtInRect(const RECT* r, POINT p) {
    // Left and top are inside, right and bottom are not, so a point on the line between two
    // touching rectangles belongs to just one.
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    // Built in a local first, so dst may be the same rectangle as a or b. Ranges 0 to 10 and 5 to
    // 20 give 5 to 10, while 0 to 10 and 10 to 20 meet at 10 with no width and count as empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    // An empty rectangle adds nothing, wherever it lies. Otherwise an all-zero one would stretch
    // the union to the origin.
    if (IsRectEmpty(a)) {
        *dst = *b;
    } else if (IsRectEmpty(b)) {
        *dst = *a;
    } else {
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(dst);
}
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    *dst = *a;
    RECT i;
    // With no overlap, a is the whole answer.
    if (!IntersectRect(&i, a, b)) return !IsRectEmpty(dst);
    // The result must be a single rectangle, so b can only be cut off when it covers a full side
    // of a. Taking {0, 0, 4, 10} from {0, 0, 10, 10} leaves {4, 0, 10, 10}; a bite from a corner
    // or the middle leaves a whole. If b covers all of a, left moves to the right edge and the
    // result is empty.
    if (i.top == a->top && i.bottom == a->bottom) {
        if (i.left == a->left) dst->left = i.right;
        else if (i.right == a->right) dst->right = i.left;
    } else if (i.left == a->left && i.right == a->right) {
        if (i.top == a->top) dst->top = i.bottom;
        else if (i.bottom == a->bottom) dst->bottom = i.top;
    }
    return !IsRectEmpty(dst);
}
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
