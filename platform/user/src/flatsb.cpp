// Flat scroll bars: the state of a window's two bars, kept with the window, and
// the bars themselves, drawn along its right and bottom edges and worked with the pointer.
#include "controls/common.h"
#include "controls/view_scrollbar.h"
#include "internal.h"
#include "user/flatsb.h"

#include <algorithm>
#include <array>
#include <climits>
#include <map>

using namespace user::detail;

namespace {

// Keeps the range, page and position of a window's horizontal and vertical bars and draws each
// shown bar as a child window. InitializeFlatSB hangs the state on the window and puts OwnerProc
// in front of its procedure; without that state, WithState hands back the failure value. Setters
// change the state under the lock, then Redraw and Arrange create, place or hide the bar windows
// once the lock is released. BarProc turns pointer input into scroll messages for the parent,
// which is expected to move `pos` through a setter; during a drag the moving value lives in
// `trackPos`.
struct Bar {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    BOOL shown = TRUE;
    UINT disabledArrows = ESB_ENABLE_BOTH;
};

// `bars` and `windows` are indexed directly by SB_HORZ (0) and SB_VERT (1). A code has to be
// checked before it is used as an index, since SB_BOTH (3) lies past the end.
struct FlatScrollState {
    Bar bars[2];
    std::array<INT_PTR, 12> props{};       // by bit number of WSB_PROP_*
    HWND windows[2] = {nullptr, nullptr};  // the drawn bars, made when first shown
};

// Matches a value with exactly one of the low twelve bits set: 0x100 gives 8, while 0 or a
// combination such as 3 gives -1.
int BitOf(UINT prop) {
    for (int i = 0; i < 12; ++i)
        if (prop == (1u << i)) return i;
    return -1;
}

// The pointer is borrowed from the window's own reference and dies when that is reset, so it is
// used with Lock() held.
FlatScrollState* StateOf(Window* w) { return w ? static_cast<FlatScrollState*>(w->flatScroll.get()) : nullptr; }

// Runs `use` on the window's state under the window lock; `failed` when the
// window is not initialised.
template <class R, class F>
R WithState(HWND hwnd, R failed, F use) {
    // The lock is held for the whole of `use`, which therefore just copies or changes values.
    // Window calls and messages to the owner belong after the return, so that no foreign code runs
    // under the lock.
    std::lock_guard<std::recursive_mutex> g(Lock());
    FlatScrollState* s = StateOf(Find(hwnd));
    return s ? use(*s) : failed;
}

// The bars a code names: horizontal, vertical or both.
template <class F>
bool ForBars(FlatScrollState& s, int code, bool allowBoth, F use) {
    // A false result means the code names no bar that is accepted here and `use` has not run.
    // Callers that must answer with a single value pass `allowBoth` as false.
    if (code == SB_HORZ || code == SB_VERT) {
        use(s.bars[code]);
        return true;
    }
    if (code == SB_BOTH && allowBoth) {
        use(s.bars[SB_HORZ]);
        use(s.bars[SB_VERT]);
        return true;
    }
    return false;
}

Bar* OneBar(FlatScrollState& s, int code) { return code == SB_HORZ || code == SB_VERT ? &s.bars[code] : nullptr; }

// The highest position that still shows a whole page.
int TopPos(const Bar& b) {
    // With a range of 0 to 99 and a page of 10, the last position is 99 - 10 + 1 = 90. A page of 0
    // or 1 leaves `max` itself reachable. The 64-bit step keeps the subtraction signed, because
    // `page` is unsigned.
    return b.page > 1 ? std::max(b.min, static_cast<int>(static_cast<long long>(b.max) - b.page + 1)) : b.max;
}

// std::clamp needs an upper bound that is not below the lower one, so the bound is held at `min`
// or above.
void Clamp(Bar& b) { b.pos = std::clamp(b.pos, b.min, std::max(b.min, TopPos(b))); }

// Runs before Clamp, because TopPos depends on the page. A range of 0 to 9 has 10 positions, so a
// page of 25 becomes 10; widening the range later does not bring the 25 back.
void FixPage(Bar& b) {
    long long span = static_cast<long long>(b.max) - b.min + 1;
    if (span < 0) span = 0;
    if (b.page > span) b.page = static_cast<UINT>(span);
}

// ---- the drawn bars ----
// Each shown bar is a child window laid along the edge of the window it belongs to,
// above its other children. It tells the window by WM_VSCROLL or WM_HSCROLL (lParam
// NULL, as a window's own bar does) and leaves the position to the window.

constexpr char kBarClass[] = "LumetraFlatScrollBar";

// What a drawn bar keeps while the pointer works it.
struct BarInput {
    ViewBarTrack track;
};

// The windows' original procedures under the bars' own (kept until the window goes).
std::map<HWND, WNDPROC>& Originals() {
    // The map is not destroyed at exit, so a window procedure that runs late can still look itself
    // up. Access goes under Lock().
    static auto* originals = new std::map<HWND, WNDPROC>;
    return *originals;
}

// Takes a single WSB_PROP_* bit; for anything else BitOf gives -1, which is no valid index.
int Prop(const FlatScrollState& s, UINT prop) { return static_cast<int>(s.props[BitOf(prop)]); }

int CodeOfBar(HWND barWindow) { return static_cast<int>(GetWindowLongPtr(barWindow, GWLP_USERDATA)); }

// A snapshot, read under the lock, of one bar's state and of the bar as drawn in
// its window: positions counted from the range's minimum, at the thumb's tracking
// position while it is dragged.
struct Drawn {
    Bar bar;
    ViewBar view;
};

// Returns false when the parent has no flat scroll state, leaving *d unfilled. Working on a copy
// lets painting and hit testing go on without the lock.
bool DrawnOf(HWND barWindow, bool tracking, Drawn* d) {
    const int code = CodeOfBar(barWindow);
    RECT rc;
    GetClientRect(barWindow, &rc);
    return WithState(GetParent(barWindow), false, [&](FlatScrollState& s) {
        const Bar& b = s.bars[code];
        ViewBar& v = d->view;
        d->bar = b;
        v.vertical = code == SB_VERT;
        v.rect = rc;
        // A range of 0 to 100 counts 101 positions. The count is made in 64 bits and capped,
        // because the full span of int does not fit in an int.
        v.range = static_cast<int>(std::min<long long>(static_cast<long long>(b.max) - b.min + 1, INT_MAX));
        v.page = static_cast<int>(std::min<UINT>(b.page, INT_MAX));
        v.pos = (tracking ? b.trackPos : b.pos) - b.min;
        v.arrow = Prop(s, v.vertical ? WSB_PROP_CYVSCROLL : WSB_PROP_CXHSCROLL);
        // Half the thumb metric, but at least 6: a metric of 17 gives a minimum of 8 and a
        // pageless thumb of 16.
        v.minThumb = std::max(6, Prop(s, v.vertical ? WSB_PROP_CYVTHUMB : WSB_PROP_CXHTHUMB) / 2);
        v.pagelessThumb = v.minThumb * 2;
        v.background = static_cast<COLORREF>(Prop(s, v.vertical ? WSB_PROP_VBKGCOLOR : WSB_PROP_HBKGCOLOR));
        v.flat = Prop(s, v.vertical ? WSB_PROP_VSTYLE : WSB_PROP_HSTYLE) != FSB_REGULAR_MODE;
        v.disabledArrows = b.disabledArrows;
        return true;
    });
}

void TellOwner(HWND barWindow, int sbCode, int pos) {
    HWND owner = GetParent(barWindow);
    // The position has to fit the 16-bit high word: 70000 is sent as 65535, and -5 arrives as
    // 65531. During a drag an owner with a larger range can read the whole value from nTrackPos
    // through FlatSB_GetScrollInfo.
    if (owner)
        SendMessage(owner, CodeOfBar(barWindow) == SB_VERT ? WM_VSCROLL : WM_HSCROLL,
                    MAKEWPARAM(sbCode, static_cast<WORD>(std::clamp(pos, -32768, 65535))), 0);
}

// One step of the held arrow or track part, told to the window (which moves the position).
void Step(HWND barWindow, ViewBarPart part) {
    switch (part) {
        case ViewBarPart::LineUp:
            return TellOwner(barWindow, SB_LINEUP, 0);
        case ViewBarPart::LineDown:
            return TellOwner(barWindow, SB_LINEDOWN, 0);
        case ViewBarPart::PageUp:
            return TellOwner(barWindow, SB_PAGEUP, 0);
        case ViewBarPart::PageDown:
            return TellOwner(barWindow, SB_PAGEDOWN, 0);
        default:
            return;
    }
}

// Leaves `pos` alone, so an owner that asks during a drag can tell the settled position from the
// dragged one.
void SetTrackPos(HWND barWindow, int pos) {
    const int code = CodeOfBar(barWindow);
    WithState(GetParent(barWindow), 0, [&](FlatScrollState& s) { return s.bars[code].trackPos = pos; });
}

void PaintBar(HWND barWindow, HDC dc, BarInput* in) {
    Drawn d;
    // While the thumb is held the bar is drawn from `trackPos`, so it follows the pointer even if
    // the owner leaves `pos` unchanged until release.
    if (!DrawnOf(barWindow, in->track.part == ViewBarPart::Thumb, &d)) return;
    PaintViewBar(barWindow, dc, d.view, ViewBarShownPressed(in->track, d.view, 0));
}

LRESULT CALLBACK BarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    BarInput* in = ControlState<BarInput>(hwnd);
    if (!in) return DefWindowProc(hwnd, msg, wParam, lParam);
    ViewBarTrack& t = in->track;
    switch (msg) {
        // Reports the background as erased, so the bar is not cleared before each paint and does
        // not flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            return PaintControl(hwnd, in, PaintBar);
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            Drawn d;
            if (!DrawnOf(hwnd, false, &d)) return 0;
            const ViewBarPart part = ViewBarBeginPress(hwnd, &t, d.view, 0, PointOf(lParam));
            // Pressing the thumb just starts tracking from the settled position and sends nothing
            // yet. An arrow or track press scrolls one step at once; further steps come from the
            // timer.
            if (part == ViewBarPart::Thumb) SetTrackPos(hwnd, d.bar.pos);
            else Step(hwnd, part);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case WM_TIMER: {
            if (wParam != kViewBarRepeatTimer) break;
            Drawn d;
            // The state is read afresh on each tick, because the owner may have moved the position
            // in answer to the step before.
            if (DrawnOf(hwnd, false, &d) && ViewBarRepeatDue(hwnd, &t, d.view)) Step(hwnd, t.part);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case WM_MOUSEMOVE: {
            Drawn d;
            if (t.which < 0 || !DrawnOf(hwnd, t.part == ViewBarPart::Thumb, &d)) return 0;
            // Repeats pause, and the part looks raised, while the pointer is off the held part.
            if (ViewBarMove(&t, d.view, PointOf(lParam))) InvalidateRect(hwnd, nullptr, FALSE);
            if (t.part != ViewBarPart::Thumb) return 0;
            // ViewBarDragPos works on the zero-based view, so the minimum is added back: in a
            // range that starts at 50, a result of 20 means position 70.
            const int to = d.bar.min + ViewBarDragPos(d.view, t);
            // Pointer moves that leave the position as it was send nothing. `trackPos` is stored
            // before the owner is told, since its handler may ask for nTrackPos straight away.
            if (to != d.bar.trackPos) {
                SetTrackPos(hwnd, to);
                InvalidateRect(hwnd, nullptr, FALSE);
                TellOwner(hwnd, SB_THUMBTRACK, to);
            }
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED: {
            // The message carries the window that gains the capture; if that is this bar, the
            // press goes on.
            if (msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) == hwnd) return 0;
            // Saved first, because ViewBarEndPress is handed the tracking state and may change it.
            // When that call reports no press to end, the owner is not told again.
            const ViewBarPart held = t.part;
            if (!ViewBarEndPress(hwnd, &t)) return 0;
            if (held == ViewBarPart::Thumb) {
                const int code = CodeOfBar(hwnd);
                TellOwner(hwnd, SB_THUMBPOSITION,
                          WithState(GetParent(hwnd), 0, [&](FlatScrollState& s) { return s.bars[code].trackPos; }));
            }
            TellOwner(hwnd, SB_ENDSCROLL, 0);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterBarClass() {
    // The static initialiser registers the class once per process, however many bars are made.
    static const bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = BarProc;
        wc.lpszClassName = kBarClass;
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
}

// Makes, places, shows or hides the drawn bars of `owner` as its state and size say.
void Arrange(HWND owner) {
    struct Want {
        bool shown;
        RECT rect;
        HWND window;
    } want[2]{};
    const DWORD style = static_cast<DWORD>(GetWindowLong(owner, GWL_STYLE));
    RECT client;
    if (!GetClientRect(owner, &client)) return;
    // A bar is wanted when both its own flag and the window's scroll style are set. The lock
    // covers just this calculation; the window calls below can send messages and run without it.
    const bool ok = WithState(owner, false, [&](FlatScrollState& s) {
        const bool v = s.bars[SB_VERT].shown && (style & WS_VSCROLL);
        const bool h = s.bars[SB_HORZ].shown && (style & WS_HSCROLL);
        const int cx = Prop(s, WSB_PROP_CXVSCROLL), cy = Prop(s, WSB_PROP_CYHSCROLL);
        // When both bars show, each stops short of the corner. A 200 by 100 client area with
        // 16-pixel bars gives the vertical one (184, 0, 200, 84) and the horizontal one (0, 84,
        // 184, 100).
        want[SB_VERT] = {v, RECT{client.right - cx, 0, client.right, client.bottom - (h ? cy : 0)}, s.windows[SB_VERT]};
        want[SB_HORZ] = {h, RECT{0, client.bottom - cy, client.right - (v ? cx : 0), client.bottom},
                         s.windows[SB_HORZ]};
        return true;
    });
    if (!ok) return;
    for (int code : {SB_HORZ, SB_VERT}) {
        Want& w = want[code];
        if (!w.shown) {
            if (w.window) ShowWindow(w.window, SW_HIDE);
            continue;
        }
        const RECT& r = w.rect;
        if (!w.window || !IsWindow(w.window)) {
            RegisterBarClass();
            w.window = CreateWindowEx(0, kBarClass, "", WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                      owner, nullptr, nullptr, nullptr);
            if (!w.window) continue;
            // BarProc learns from this value which bar it serves. The window is created without
            // WS_VISIBLE, so the code is in place before the first paint.
            SetWindowLongPtr(w.window, GWLP_USERDATA, code);
            WithState(owner, 0, [&](FlatScrollState& s) { return (s.windows[code] = w.window), 0; });
        }
        SetWindowPos(w.window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
        ShowWindow(w.window, SW_SHOWNA);
        InvalidateRect(w.window, nullptr, FALSE);
    }
}

// Redraws the shown bars after a change of state.
void Redraw(HWND owner) {
    if (IsWindow(owner)) Arrange(owner);
}

// Under the window's own procedure: keeps the bars along its edges as it changes size.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC original = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        auto it = Originals().find(hwnd);
        if (it != Originals().end()) original = it->second;
        // The entry is removed with the window's last message, so a reused handle does not find a
        // stale procedure. `original` is already copied and still gets this message.
        if (msg == WM_NCDESTROY && it != Originals().end()) Originals().erase(it);
    }
    LRESULT r =
        original ? CallWindowProc(original, hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
    // Runs after the window's own handling, so the bars are laid out for the size and style that
    // it left behind.
    if (msg == WM_SIZE || msg == WM_STYLECHANGED) Redraw(hwnd);
    return r;
}

}  // namespace

BOOL InitializeFlatSB(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    // A second call succeeds and keeps the existing positions and properties.
    if (w->flatScroll) return TRUE;
    auto s = std::make_shared<FlatScrollState>();
    const struct {
        UINT prop;
        INT_PTR value;
    } defaults[] = {
        {WSB_PROP_CYVSCROLL, GetSystemMetrics(SM_CXVSCROLL)},
        {WSB_PROP_CXHSCROLL, GetSystemMetrics(SM_CYHSCROLL)},
        {WSB_PROP_CYHSCROLL, GetSystemMetrics(SM_CYHSCROLL)},
        {WSB_PROP_CXVSCROLL, GetSystemMetrics(SM_CXVSCROLL)},
        {WSB_PROP_CXHTHUMB, GetSystemMetrics(SM_CXHTHUMB)},
        {WSB_PROP_CYVTHUMB, GetSystemMetrics(SM_CYVTHUMB)},
        {WSB_PROP_VBKGCOLOR, GetSysColor(COLOR_SCROLLBAR)},
        {WSB_PROP_HBKGCOLOR, GetSysColor(COLOR_SCROLLBAR)},
        {WSB_PROP_VSTYLE, FSB_REGULAR_MODE},
        {WSB_PROP_HSTYLE, FSB_REGULAR_MODE},
    };
    for (const auto& d : defaults) s->props[BitOf(d.prop)] = d.value;
    w->flatScroll = s;
    // Hooking again while OwnerProc is already in the chain would make it call itself without end.
    // The map entry can outlive UninitializeFlatSB when another procedure was put over ours.
    if (!Originals().count(hwnd) && w->proc != OwnerProc) {
        Originals()[hwnd] = w->proc;
        w->proc = OwnerProc;
    }
    return TRUE;
}

HRESULT UninitializeFlatSB(HWND hwnd) {
    HWND bars[2] = {nullptr, nullptr};
    {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = FindOrFail(hwnd);
        if (!w) return E_FAIL;
        // The handles are copied out before the state goes, so the bar windows can be destroyed
        // below without the lock held.
        if (FlatScrollState* s = StateOf(w)) std::copy(std::begin(s->windows), std::end(s->windows), bars);
        w->flatScroll.reset();
        // The window's own procedure comes back unless another was put over ours since.
        if (auto it = Originals().find(hwnd); it != Originals().end() && w->proc == OwnerProc) {
            w->proc = it->second;
            Originals().erase(it);
        }
    }
    for (HWND bar : bars)
        if (bar && IsWindow(bar)) DestroyWindow(bar);
    return S_OK;
}

BOOL FlatSB_EnableScrollBar(HWND hwnd, int code, UINT wArrows) {
    // The result tells whether the arrows of a named bar changed, so repeating the same setting
    // returns FALSE and skips the redraw.
    const BOOL changed = WithState(hwnd, FALSE, [&](FlatScrollState& s) {
        bool changed = false;
        ForBars(s, code, true, [&](Bar& b) {
            changed |= b.disabledArrows != (wArrows & ESB_DISABLE_BOTH);
            b.disabledArrows = wArrows & ESB_DISABLE_BOTH;
        });
        return changed ? TRUE : FALSE;
    });
    if (changed) Redraw(hwnd);
    return changed;
}

BOOL FlatSB_ShowScrollBar(HWND hwnd, int code, BOOL fShow) {
    const BOOL done = WithState(hwnd, FALSE, [&](FlatScrollState& s) {
        return ForBars(s, code, true, [&](Bar& b) { b.shown = fShow ? TRUE : FALSE; }) ? TRUE : FALSE;
    });
    if (!done) return FALSE;
    // As for a window's own bars, showing one gives the window its scroll style.
    const DWORD bits = code == SB_HORZ ? WS_HSCROLL : code == SB_VERT ? WS_VSCROLL : WS_HSCROLL | WS_VSCROLL;
    const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    const DWORD wanted = fShow ? style | bits : style & ~bits;
    if (wanted != style) SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(wanted));
    Redraw(hwnd);
    return TRUE;
}

BOOL FlatSB_GetScrollRange(HWND hwnd, int code, LPINT lpMinPos, LPINT lpMaxPos) {
    return WithState(hwnd, FALSE, [&](FlatScrollState& s) {
        Bar* b = OneBar(s, code);
        if (!b) return FALSE;
        if (lpMinPos) *lpMinPos = b->min;
        if (lpMaxPos) *lpMaxPos = b->max;
        return TRUE;
    });
}

BOOL FlatSB_GetScrollInfo(HWND hwnd, int code, LPSCROLLINFO lpsi) {
    if (!lpsi) return FALSE;
    return WithState(hwnd, FALSE, [&](FlatScrollState& s) {
        Bar* b = OneBar(s, code);
        if (!b) return FALSE;
        // Just the fields named in fMask are written; the rest of the caller's structure stays as
        // it was.
        if (lpsi->fMask & SIF_RANGE) {
            lpsi->nMin = b->min;
            lpsi->nMax = b->max;
        }
        if (lpsi->fMask & SIF_PAGE) lpsi->nPage = b->page;
        if (lpsi->fMask & SIF_POS) lpsi->nPos = b->pos;
        if (lpsi->fMask & SIF_TRACKPOS) lpsi->nTrackPos = b->trackPos;
        return TRUE;
    });
}

int FlatSB_GetScrollPos(HWND hwnd, int code) {
    return WithState(hwnd, 0, [&](FlatScrollState& s) {
        Bar* b = OneBar(s, code);
        return b ? b->pos : 0;
    });
}

BOOL FlatSB_GetScrollProp(HWND hwnd, int propIndex, LPINT pValue) {
    if (!pValue) return FALSE;
    return WithState(hwnd, FALSE, [&](FlatScrollState& s) {
        int bit = BitOf(static_cast<UINT>(propIndex));
        if (bit < 0) return FALSE;
        *pValue = static_cast<int>(s.props[bit]);
        return TRUE;
    });
}

int FlatSB_SetScrollPos(HWND hwnd, int code, int pos, BOOL fRedraw) {
    // Returns the position from before the call. A 0 may also mean that the window has no state or
    // that the code names no single bar.
    const int previous = WithState(hwnd, 0, [&](FlatScrollState& s) {
        Bar* b = OneBar(s, code);
        if (!b) return 0;
        int previous = b->pos;
        b->pos = pos;
        Clamp(*b);
        b->trackPos = b->pos;
        return previous;
    });
    if (fRedraw) Redraw(hwnd);
    return previous;
}

int FlatSB_SetScrollInfo(HWND hwnd, int code, LPSCROLLINFO lpsi, BOOL fRedraw) {
    if (!lpsi) return 0;
    const int now = WithState(hwnd, 0, [&](FlatScrollState& s) {
        int pos = 0;
        ForBars(s, code, false, [&](Bar& b) {
            if (lpsi->fMask & SIF_RANGE) {
                b.min = lpsi->nMin;
                b.max = std::max(lpsi->nMin, lpsi->nMax);
            }
            if (lpsi->fMask & SIF_PAGE) b.page = lpsi->nPage;
            // The order matters: range and page first, then the position, which is limited by
            // both. With a range of 0 to 99, a page of 20 and a requested position of 95, the
            // result is 80, since 99 - 20 + 1 = 80.
            FixPage(b);
            if (lpsi->fMask & SIF_POS) b.pos = lpsi->nPos;
            Clamp(b);
            b.trackPos = b.pos;
            pos = b.pos;
        });
        return pos;
    });
    if (fRedraw) Redraw(hwnd);
    return now;
}

int FlatSB_SetScrollRange(HWND hwnd, int code, int nMinPos, int nMaxPos, BOOL fRedraw) {
    const int done = WithState(hwnd, 0, [&](FlatScrollState& s) {
        return ForBars(s, code, true,
                       [&](Bar& b) {
                           b.min = nMinPos;
                           // A maximum below the minimum is raised to it, leaving a single
                           // position.
                           b.max = std::max(nMinPos, nMaxPos);
                           FixPage(b);
                           Clamp(b);
                           b.trackPos = b.pos;
                       })
                   ? TRUE
                   : FALSE;
    });
    if (done && fRedraw) Redraw(hwnd);
    return done;
}

BOOL FlatSB_SetScrollProp(HWND hwnd, UINT index, INT_PTR newValue, BOOL fRedraw) {
    const BOOL done = WithState(hwnd, FALSE, [&](FlatScrollState& s) {
        // Unlike the getter, this treats `index` as a mask: each property whose bit is set
        // receives the same value, and bits outside the mask are ignored.
        if (!(index & WSB_PROP_MASK)) return FALSE;
        for (int i = 0; i < 12; ++i)
            if (index & (1u << i)) s.props[i] = newValue;
        return TRUE;
    });
    if (done && fRedraw) Redraw(hwnd);
    return done;
}
