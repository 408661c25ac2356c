// Flat scroll bars: the state of a window's two bars, kept with the window.
#include "internal.h"
#include "user/flatsb.h"

#include <algorithm>
#include <array>

using namespace user::detail;

namespace {

struct Bar {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    BOOL shown = TRUE;
    UINT disabledArrows = ESB_ENABLE_BOTH;
};

struct FlatScrollState {
    Bar bars[2];
    std::array<INT_PTR, 12> props{};  // by bit number of WSB_PROP_*
};

int BitOf(UINT prop) {
    for (int i = 0; i < 12; ++i)
        if (prop == (1u << i)) return i;
    return -1;
}

FlatScrollState* StateOf(Window* w) { return w ? static_cast<FlatScrollState*>(w->flatScroll.get()) : nullptr; }

// Runs `use` on the window's state under the window lock; `failed` when the
// window is not initialised.
template <class R, class F>
R WithState(HWND hwnd, R failed, F use) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    FlatScrollState* s = StateOf(Find(hwnd));
    return s ? use(*s) : failed;
}

// The bars a code names: horizontal, vertical or both.
template <class F>
bool ForBars(FlatScrollState& s, int code, bool allowBoth, F use) {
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
void Clamp(Bar& b) {
    int top = b.max;
    if (b.page > 1) top = std::max(b.min, static_cast<int>(static_cast<long long>(b.max) - b.page + 1));
    b.pos = std::clamp(b.pos, b.min, std::max(b.min, top));
}

void FixPage(Bar& b) {
    long long span = static_cast<long long>(b.max) - b.min + 1;
    if (span < 0) span = 0;
    if (b.page > span) b.page = static_cast<UINT>(span);
}

}  // namespace

BOOL InitializeFlatSB(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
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
    return TRUE;
}

HRESULT UninitializeFlatSB(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    Window* w = FindOrFail(hwnd);
    if (!w) return E_FAIL;
    w->flatScroll.reset();
    return S_OK;
}

BOOL FlatSB_EnableScrollBar(HWND hwnd, int code, UINT wArrows) {
    return WithState(hwnd, FALSE, [&](FlatScrollState& s) {
        bool changed = false;
        ForBars(s, code, true, [&](Bar& b) {
            changed |= b.disabledArrows != (wArrows & ESB_DISABLE_BOTH);
            b.disabledArrows = wArrows & ESB_DISABLE_BOTH;
        });
        return changed ? TRUE : FALSE;
    });
}

BOOL FlatSB_ShowScrollBar(HWND hwnd, int code, BOOL fShow) {
    return WithState(hwnd, FALSE, [&](FlatScrollState& s) {
        return ForBars(s, code, true, [&](Bar& b) { b.shown = fShow ? TRUE : FALSE; }) ? TRUE : FALSE;
    });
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

int FlatSB_SetScrollPos(HWND hwnd, int code, int pos, BOOL) {
    return WithState(hwnd, 0, [&](FlatScrollState& s) {
        Bar* b = OneBar(s, code);
        if (!b) return 0;
        int previous = b->pos;
        b->pos = pos;
        Clamp(*b);
        b->trackPos = b->pos;
        return previous;
    });
}

int FlatSB_SetScrollInfo(HWND hwnd, int code, LPSCROLLINFO lpsi, BOOL) {
    if (!lpsi) return 0;
    return WithState(hwnd, 0, [&](FlatScrollState& s) {
        int pos = 0;
        ForBars(s, code, false, [&](Bar& b) {
            if (lpsi->fMask & SIF_RANGE) {
                b.min = lpsi->nMin;
                b.max = std::max(lpsi->nMin, lpsi->nMax);
            }
            if (lpsi->fMask & SIF_PAGE) b.page = lpsi->nPage;
            FixPage(b);
            if (lpsi->fMask & SIF_POS) b.pos = lpsi->nPos;
            Clamp(b);
            b.trackPos = b.pos;
            pos = b.pos;
        });
        return pos;
    });
}

int FlatSB_SetScrollRange(HWND hwnd, int code, int nMinPos, int nMaxPos, BOOL) {
    return WithState(hwnd, 0, [&](FlatScrollState& s) {
        return ForBars(s, code, true,
                       [&](Bar& b) {
                           b.min = nMinPos;
                           b.max = std::max(nMinPos, nMaxPos);
                           FixPage(b);
                           Clamp(b);
                           b.trackPos = b.pos;
                       })
                   ? TRUE
                   : FALSE;
    });
}

BOOL FlatSB_SetScrollProp(HWND hwnd, UINT index, INT_PTR newValue, BOOL) {
    return WithState(hwnd, FALSE, [&](FlatScrollState& s) {
        if (!(index & WSB_PROP_MASK)) return FALSE;
        for (int i = 0; i < 12; ++i)
            if (index & (1u << i)) s.props[i] = newValue;
        return TRUE;
    });
}
