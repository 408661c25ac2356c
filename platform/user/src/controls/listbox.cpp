// The "ListBox" class, also the list of a dropped-down combo box ("ComboLBox").
#include "combo_list.h"
#include "common.h"
#include "view_scrollbar.h"

#include <strings.h>

namespace user::detail {

// With single selection the selected item is the one `cur` names, and `selected` only counts in
// multiple and extended boxes. In an owner-drawn box without strings `text` stays empty and `data`
// holds the value the caller passed as the item.
struct ListItem {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

// Indices into `items` use -1 for none, so inserting or deleting an item must also shift or clear
// `cur`, `anchor` and `hot`. `top` and `xoff` may be set to out-of-range values for a moment:
// Layout clamps them and rebuilds `vbar`, `hbar` and `content` from them, so call it before
// reading any of those three.
struct ListState {
    std::vector<ListItem> items;
    int cur = -1;     // the selection; in a multiple-selection box, the item with the focus
    int anchor = -1;  // where a Shift range starts (extended selection)
    int top = 0;
    int xoff = 0;     // pixels scrolled to the left
    // Item widths are never measured here. The extent is whatever the program last set, and at 0
    // no horizontal bar appears.
    int hExtent = 0;  // LB_SETHORIZONTALEXTENT
    // 0 means not measured yet; ItemHeight fills it on first use.
    int itemHeight = 0;
    int hot = -1;          // a combo box's list: the item under the pointer
    HWND combo = nullptr;  // for a combo box's list: the combo box it belongs to
    bool focus = false;
    ViewBar vbar, hbar;
    ViewBarTrack barPress;  // a press held on a bar (0 vertical, 1 horizontal)
    RECT content{};         // the client area less the bars
};

namespace {
constexpr int kHorizontalStep = 8;

// A combo box's list takes its behaviour from the combo box's style bits, not its own. The helpers
// below therefore test CBS_ flags when `combo` is set and LBS_ flags otherwise.
DWORD OwnerStyle(HWND hwnd, ListState* st) { return st->combo ? StyleOf(st->combo) : StyleOf(hwnd); }

bool OwnerDraw(HWND hwnd, ListState* st) {
    return OwnerStyle(hwnd, st) &
           (st->combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE));
}
// A box the system draws itself always holds strings; an owner-drawn one does so only when its
// style asks for it.
bool HasStrings(HWND hwnd, ListState* st) {
    if (!OwnerDraw(hwnd, st)) return true;
    return OwnerStyle(hwnd, st) & (st->combo ? CBS_HASSTRINGS : LBS_HASSTRINGS);
}
bool Sorted(HWND hwnd, ListState* st) { return OwnerStyle(hwnd, st) & (st->combo ? CBS_SORT : LBS_SORT); }
bool Multiple(HWND hwnd, ListState* st) { return !st->combo && (StyleOf(hwnd) & LBS_MULTIPLESEL); }
// LBS_MULTIPLESEL wins when both style bits are set, so Multiple and Extended are never true
// together.
bool Extended(HWND hwnd, ListState* st) {
    return !st->combo && !(StyleOf(hwnd) & LBS_MULTIPLESEL) && (StyleOf(hwnd) & LBS_EXTENDEDSEL);
}
bool MultiSel(HWND hwnd, ListState* st) { return Multiple(hwnd, st) || Extended(hwnd, st); }

// One height serves every item, also with the variable owner-draw styles: the parent is asked
// about item 0 only and the answer is cached. The default, text height plus 2, is put into the
// request first, so a parent that leaves the structure alone gets that default.
int ItemHeight(HWND hwnd, ListState* st) {
    if (st->itemHeight > 0) return st->itemHeight;
    HWND owner = st->combo ? st->combo : hwnd;
    st->itemHeight = TextHeight(hwnd, ControlFont(owner)) + 2;
    if (OwnerDraw(hwnd, st)) {
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = st->combo ? ODT_COMBOBOX : ODT_LISTBOX;
        mis.CtlID = static_cast<UINT>(ControlId(owner));
        mis.itemID = 0;
        mis.itemHeight = static_cast<UINT>(st->itemHeight);
        SendMessage(GetParent(owner), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
        st->itemHeight = static_cast<int>(mis.itemHeight);
    }
    return st->itemHeight;
}

// Places the bars the content needs and the area left for the items; keeps the
// scroll positions within what the content allows.
void Layout(HWND hwnd, ListState* st) {
    // Each bar takes room that can make the other one necessary, so the order of the tests
    // matters. With a 100 x 60 client area, bars 17 thick, four items of 16 and an extent of 90,
    // no horizontal bar is needed at first (90 <= 100). The items need 64 > 60, so the vertical
    // bar appears and the width falls to 83. Now 90 > 83, so the horizontal bar appears too and
    // the height falls to 43.
    RECT rc;
    GetClientRect(hwnd, &rc);
    const DWORD style = OwnerStyle(hwnd, st);
    const bool wantV = style & WS_VSCROLL, wantH = !st->combo && (style & WS_HSCROLL);
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    const int ih = std::max(1, ItemHeight(hwnd, st));
    const int n = static_cast<int>(st->items.size());
    int width = rc.right, height = rc.bottom;
    bool needH = wantH && st->hExtent > width;
    if (needH) height -= cy;
    bool needV = wantV && n * ih > height;
    if (needV) {
        width -= cx;
        if (!needH && wantH && st->hExtent > width) {
            needH = true;
            height -= cy;
        }
    }
    width = std::max(0, width);
    height = std::max(0, height);
    st->content = RECT{0, 0, width, height};
    // Only whole items count: a height of 43 with items of 16 gives 2. With four items `top` can
    // then go no higher than 2, which keeps the last item fully in view. The minimum of 1 keeps
    // the page usable when the window is lower than one item.
    const int visible = std::max(1, height / ih);
    st->top = std::clamp(st->top, 0, std::max(0, n - visible));
    st->xoff = std::clamp(st->xoff, 0, std::max(0, st->hExtent - width));
    st->vbar.vertical = true;
    // An empty rectangle marks a bar that is not needed. The vertical bar ends at `height` and the
    // horizontal one at `width`, which leaves the corner between them free for Paint to fill.
    st->vbar.rect = needV ? RECT{width, 0, rc.right, height} : RECT{};
    st->vbar.range = n;
    st->vbar.page = visible;
    st->vbar.pos = st->top;
    st->hbar.vertical = false;
    st->hbar.rect = needH ? RECT{0, height, width, rc.bottom} : RECT{};
    st->hbar.range = st->hExtent;
    st->hbar.page = std::max(1, width);
    st->hbar.pos = st->xoff;
}

int Visible(HWND hwnd, ListState* st) {
    Layout(hwnd, st);
    return st->vbar.page;
}

// Scrolls by the least amount that brings item i fully into view. With `top` 3 and 5 visible
// items, item 12 sets `top` to 8, showing 8 to 12, while item 1 sets it to 1. The second Layout
// carries the new `top` into the vertical bar. A negative i, meaning no selection, scrolls
// nothing.
void EnsureVisible(HWND hwnd, ListState* st, int i) {
    if (i < 0) return;
    int vis = Visible(hwnd, st);
    if (i < st->top) st->top = i;
    else if (i >= st->top + vis) st->top = i - vis + 1;
    Layout(hwnd, st);
}

// Answers -1 for a point on a bar, outside the content or below the last item, so callers need
// only test the sign before indexing.
int ItemAt(HWND hwnd, ListState* st, POINT p) {
    Layout(hwnd, st);
    if (!PtInRect(&st->content, p)) return -1;
    int i = st->top + p.y / std::max(1, ItemHeight(hwnd, st));
    return i < static_cast<int>(st->items.size()) ? i : -1;
}

// A combo box's list sends no list box notifications, and a plain list box sends them only with
// LBS_NOTIFY.
void NotifyList(HWND hwnd, ListState* st, int code) {
    if (st->combo) return;
    if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, code);
}

// The search starts after item `after`, wraps round and tests `after` itself last. With 5 items
// and `after` 3 the order is 4, 0, 1, 2, 3. Passing -1 searches from item 0 to the end, as does an
// index out of range. Case is ignored, and without `exact` the text need only match the start of
// an item.
int Find(ListState* st, int after, const char* text, bool exact) {
    int n = static_cast<int>(st->items.size());
    if (!text || n == 0) return LB_ERR;
    size_t len = strlen(text);
    for (int k = 1; k <= n; ++k) {
        int i = (after + k + n) % n;
        if (after < -1 || after >= n) i = k - 1;
        const std::string& t = st->items[static_cast<size_t>(i)].text;
        if (exact ? strcasecmp(t.c_str(), text) == 0 : strncasecmp(t.c_str(), text, len) == 0) return i;
    }
    return LB_ERR;
}

void Paint(HWND hwnd, HDC dc, ListState* st) {
    Layout(hwnd, st);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HWND owner = st->combo ? st->combo : hwnd;
    HBRUSH bg = ParentColors(owner, dc, WM_CTLCOLORLISTBOX);
    FillRect(dc, &rc, bg);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(owner));
    const RECT area = st->content;
    // The clip keeps items off the bars, and the saved state also undoes whatever an owner's
    // drawing changed in the device context. It is restored before the bars are painted, since
    // they lie outside the clip.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    int h = ItemHeight(hwnd, st);
    bool multi = MultiSel(hwnd, st);
    // While the pointer is over an item of a dropped-down list, that item alone is highlighted.
    // `cur` is left as it is, and its highlight comes back once `hot` is negative.
    int highlight = st->combo && st->hot >= 0 ? st->hot : st->cur;
    for (int i = st->top; i < static_cast<int>(st->items.size()); ++i) {
        RECT r{area.left, area.top + (i - st->top) * h, area.right, area.top + (i - st->top + 1) * h};
        if (r.top >= area.bottom) break;
        bool sel = multi ? st->items[static_cast<size_t>(i)].selected : i == highlight;
        if (OwnerDraw(hwnd, st)) {
            OwnerDrawItem(owner, st->combo ? ODT_COMBOBOX : ODT_LISTBOX, static_cast<UINT>(i),
                          (sel ? ODS_SELECTED : 0) | (IsWindowEnabled(owner) ? 0 : ODS_DISABLED), dc, r,
                          st->items[static_cast<size_t>(i)].data);
            continue;
        }
        if (sel) {
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, GetSysColor(IsWindowEnabled(owner) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        }
        SetBkMode(dc, TRANSPARENT);
        RECT t = r;
        // The text starts 2 pixels in from the edge and moves left as the box scrolls: at `xoff` 8
        // it begins 6 pixels before the edge. The right side is widened to the extent, so that
        // long text is cut by the clip and not by the item's rectangle.
        t.left += 2 - st->xoff;
        t.right = std::max(t.right, static_cast<LONG>(st->hExtent - st->xoff));
        DrawText(dc, st->items[static_cast<size_t>(i)].text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (multi && st->focus && i == st->cur) DrawFocusRect(dc, &r);
    }
    RestoreDC(dc, saved);
    PaintViewBar(hwnd, dc, st->vbar, ViewBarShownPressed(st->barPress, st->vbar, 0));
    PaintViewBar(hwnd, dc, st->hbar, ViewBarShownPressed(st->barPress, st->hbar, 1));
    if (st->vbar.Shown() && st->hbar.Shown()) {
        RECT corner{st->vbar.rect.left, st->hbar.rect.top, st->vbar.rect.right, st->hbar.rect.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
    SelectObject(dc, oldFont);
}

std::vector<bool> Selection(ListState* st) {
    std::vector<bool> s;
    for (auto& it : st->items) s.push_back(it.selected);
    return s;
}

// Both ends are included and may come in either order. Items outside the range are deselected
// unless `keepOthers` is set.
void SelectRange(ListState* st, int from, int to, bool keepOthers) {
    if (from > to) std::swap(from, to);
    for (int k = 0; k < static_cast<int>(st->items.size()); ++k) {
        bool in = k >= from && k <= to;
        if (in || !keepOthers) st->items[static_cast<size_t>(k)].selected = in;
    }
}

// The focus moves to item i as a key or a click with `keys` (MK_SHIFT, MK_CONTROL)
// takes it; answers whether the selection changed. A click toggles in a
// multiple-selection box and with Ctrl in an extended one.
bool MoveTo(HWND hwnd, ListState* st, int i, DWORD keys, bool click) {
    // `i` must be a valid index in a multiple or extended box, since the item is looked up
    // directly. Callers scroll, repaint and notify themselves.
    const bool shift = keys & MK_SHIFT, ctrl = keys & MK_CONTROL;
    if (!MultiSel(hwnd, st)) {
        bool changed = st->cur != i;
        st->cur = i;
        st->anchor = i;
        return changed;
    }
    // The flags are compared as a whole before and after, so clicking the one item already
    // selected counts as no change and sends no notification.
    std::vector<bool> before = Selection(st);
    auto& item = st->items[static_cast<size_t>(i)];
    if (Multiple(hwnd, st)) {
        if (click) item.selected = !item.selected;
    } else if (shift) {
        // The anchor stays put during Shift moves, so each one spans from the same item: with the
        // anchor at 2, Shift with item 5 selects 2 to 5, and Shift with item 0 then selects 0 to
        // 2. Without an anchor the range starts at the focus item, or at 0 if there is none. Ctrl
        // held as well keeps the selection outside the range.
        if (st->anchor < 0) st->anchor = std::max(0, st->cur);
        SelectRange(st, st->anchor, i, ctrl);
    } else if (ctrl) {
        if (click) item.selected = !item.selected;
        if (click) st->anchor = i;
    } else {
        SelectRange(st, i, i, false);
        st->anchor = i;
    }
    st->cur = i;
    return Selection(st) != before;
}

void Scrolled(HWND hwnd, ListState* st) {
    Layout(hwnd, st);
    Repaint(hwnd);
}

ViewBar& BarOf(ListState* st, int which) { return which == 0 ? st->vbar : st->hbar; }

// The step of a held part, or the thumb's place, taken to bar `which`.
void ScrollBarTo(HWND hwnd, ListState* st, int which, int pos) {
    (which == 0 ? st->top : st->xoff) = pos;
    Scrolled(hwnd, st);
}

int LineOf(int which) { return which == 0 ? 1 : kHorizontalStep; }

// The bars answer a press, a move with the button held and the release; false
// when the bar has nothing to do with the message. A combo box's list works
// under the combo box's capture and takes none of its own.
bool BarMouse(HWND hwnd, ListState* st, UINT msg, POINT p) {
    // Bar rectangles and positions are only as fresh as the last Layout, so they are rebuilt
    // before the point is tested against them.
    Layout(hwnd, st);
    ViewBarTrack& t = st->barPress;
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
        for (int which = 0; which < 2; ++which) {
            const ViewBar& bar = BarOf(st, which);
            if (!bar.Shown() || !PtInRect(&bar.rect, p)) continue;
            ViewBarPart part = ViewBarBeginPress(hwnd, &t, bar, which, p, !st->combo);
            // A press on the thumb scrolls nothing yet; the position follows it in the move
            // messages. The other parts take one step at once, and the timer in ListBoxProc
            // repeats it while the button is held.
            if (part != ViewBarPart::None && part != ViewBarPart::Thumb)
                ScrollBarTo(hwnd, st, which, ViewBarStep(bar, part, LineOf(which)));
            Repaint(hwnd);
            return true;
        }
        return false;
    }
    // A negative `which` means no press is held on a bar, so moves and releases are left alone.
    if (t.which < 0) return false;
    if (msg == WM_MOUSEMOVE) {
        const ViewBar& bar = BarOf(st, t.which);
        if (ViewBarMove(&t, bar, p)) Repaint(hwnd);
        if (t.part == ViewBarPart::Thumb) ScrollBarTo(hwnd, st, t.which, ViewBarDragPos(bar, t));
        return true;
    }
    if (msg == WM_LBUTTONUP) {
        ViewBarEndPress(hwnd, &t);
        Repaint(hwnd);
        return true;
    }
    return false;
}
}  // namespace

ListState* ListStateOf(HWND hwnd) { return ControlState<ListState>(hwnd); }

// Messages shared with the combo box: the LB_ numbers.
LRESULT ListMessage(HWND hwnd, ListState* st, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The count as it was before the message: LB_DELETESTRING relies on this when it answers n -
    // 1, the number of items left.
    int n = static_cast<int>(st->items.size());
    auto text = [&](LPARAM l) {
        return HasStrings(hwnd, st) && l ? std::string(reinterpret_cast<const char*>(l)) : std::string();
    };
    switch (msg) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            ListItem item;
            item.text = text(lParam);
            // Without strings the caller's value is not a pointer to text. It is kept as the
            // item's data, and LB_GETTEXT hands it back.
            if (!HasStrings(hwnd, st)) item.data = static_cast<ULONG_PTR>(lParam);
            int at;
            // The scan passes items that compare equal, so a new item lands after its equals:
            // adding "B" to a, b, c gives index 2. LB_INSERTSTRING ignores sorting and takes the
            // position given, with a negative one meaning the end.
            if (msg == LB_ADDSTRING && Sorted(hwnd, st) && HasStrings(hwnd, st)) {
                at = 0;
                while (at < n && strcasecmp(st->items[static_cast<size_t>(at)].text.c_str(), item.text.c_str()) <= 0)
                    ++at;
            } else if (msg == LB_ADDSTRING || static_cast<int>(wParam) < 0) {
                at = n;
            } else {
                at = static_cast<int>(wParam);
                if (at > n) return LB_ERR;
            }
            st->items.insert(st->items.begin() + at, item);
            // Items from `at` on have moved down by one, so the selection and anchor follow their
            // items: with `cur` 3, inserting at 1 makes it 4. `hot` is simply dropped until the
            // pointer moves again.
            if (st->cur >= at) ++st->cur;
            if (st->anchor >= at) ++st->anchor;
            st->hot = -1;
            Repaint(hwnd);
            return at;
        }
        case LB_DELETESTRING: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= n) return LB_ERR;
            st->items.erase(st->items.begin() + i);
            // Deleting the selected item leaves no selection, while one further down moves up with
            // its item. The anchor is treated the same way. Layout, through Scrolled, pulls `top`
            // back if the list has become too short for it.
            if (st->cur == i) st->cur = -1;
            else if (st->cur > i) --st->cur;
            if (st->anchor >= i) st->anchor = st->anchor == i ? -1 : st->anchor - 1;
            st->hot = -1;
            Scrolled(hwnd, st);
            return n - 1;
        }
        case LB_RESETCONTENT:
            st->items.clear();
            st->cur = st->anchor = st->hot = -1;
            st->top = 0;
            Scrolled(hwnd, st);
            return 0;
        case LB_GETCOUNT:
            return n;
        case LB_GETCURSEL:
        case LB_GETCARETINDEX:
            return st->cur;
        case LB_GETANCHORINDEX:
            return st->anchor;
        case LB_SETANCHORINDEX:
            if (static_cast<int>(wParam) >= n) return LB_ERR;
            st->anchor = static_cast<int>(wParam);
            return 0;
        case LB_SETCARETINDEX:
        case LB_SETCURSEL: {
            int i = static_cast<int>(wParam);
            // Index -1 clears the selection with LB_SETCURSEL but is refused for the caret. A
            // successful clear also answers LB_ERR, so that result alone does not mean failure.
            if (i >= n || (msg == LB_SETCARETINDEX && i < 0)) return LB_ERR;
            st->cur = i < 0 ? -1 : i;
            if (msg == LB_SETCURSEL) st->anchor = st->cur;
            st->hot = -1;
            EnsureVisible(hwnd, st, st->cur);
            Repaint(hwnd);
            return msg == LB_SETCARETINDEX ? 0 : i < 0 ? LB_ERR : i;
        }
        case LB_SETSEL: {
            int i = static_cast<int>(lParam);
            if (i >= n) return LB_ERR;
            // A negative index applies the new state to every item.
            for (int k = 0; k < n; ++k)
                if (i < 0 || k == i) st->items[static_cast<size_t>(k)].selected = wParam != 0;
            Repaint(hwnd);
            return 0;
        }
        case LB_GETSEL: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= n) return LB_ERR;
            // A single-selection box never sets the items' flags, so the answer comes from `cur`
            // there.
            return MultiSel(hwnd, st) ? st->items[static_cast<size_t>(i)].selected : i == st->cur;
        }
        case LB_GETSELCOUNT: {
            int c = 0;
            for (auto& it : st->items) c += it.selected;
            return c;
        }
        case LB_GETSELITEMS: {
            auto* out = reinterpret_cast<int*>(lParam);
            int c = 0;
            // Writes at most wParam indices, in ascending order, and answers how many were
            // written; a null buffer gives 0.
            for (int i = 0; i < n && out && c < static_cast<int>(wParam); ++i)
                if (st->items[static_cast<size_t>(i)].selected) out[c++] = i;
            return c;
        }
        case LB_GETTEXT: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= n || !lParam) return LB_ERR;
            const std::string& t = st->items[static_cast<size_t>(i)].text;
            if (!HasStrings(hwnd, st)) {
                memcpy(reinterpret_cast<void*>(lParam), &st->items[static_cast<size_t>(i)].data, sizeof(ULONG_PTR));
                return sizeof(ULONG_PTR);
            }
            // The terminating zero is copied too, so the caller's buffer needs one byte more than
            // LB_GETTEXTLEN answers.
            memcpy(reinterpret_cast<char*>(lParam), t.c_str(), t.size() + 1);
            return static_cast<LRESULT>(t.size());
        }
        case LB_GETTEXTLEN: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= n) return LB_ERR;
            return static_cast<LRESULT>(st->items[static_cast<size_t>(i)].text.size());
        }
        case LB_GETITEMDATA: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= n) return LB_ERR;
            return static_cast<LRESULT>(st->items[static_cast<size_t>(i)].data);
        }
        case LB_SETITEMDATA: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= n) return LB_ERR;
            st->items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lParam);
            return TRUE;
        }
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
            return Find(st, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam), msg == LB_FINDSTRINGEXACT);
        case LB_SELECTSTRING: {
            int i = Find(st, static_cast<int>(wParam), reinterpret_cast<const char*>(lParam), false);
            if (i >= 0) {
                st->cur = st->anchor = i;
                st->hot = -1;
                EnsureVisible(hwnd, st, i);
                Repaint(hwnd);
            }
            return i;
        }
        case LB_GETTOPINDEX:
            return st->top;
        case LB_SETTOPINDEX:
            if (static_cast<int>(wParam) >= n) return LB_ERR;
            // Layout clamps this, so an item near the end may not become the top one: with 10
            // items and 4 visible, asking for 9 gives 6.
            st->top = static_cast<int>(wParam);
            Scrolled(hwnd, st);
            return 0;
        case LB_GETHORIZONTALEXTENT:
            return st->hExtent;
        case LB_SETHORIZONTALEXTENT:
            st->hExtent = static_cast<int>(wParam);
            Scrolled(hwnd, st);
            return 0;
        case LB_GETITEMHEIGHT:
            return ItemHeight(hwnd, st);
        case LB_SETITEMHEIGHT:
            // A height of 0 clears the cached value, and the next ItemHeight measures again.
            st->itemHeight = LOWORD(lParam);
            Scrolled(hwnd, st);
            return 0;
        case LB_GETITEMRECT: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= n || !lParam) return LB_ERR;
            Layout(hwnd, st);
            int h = ItemHeight(hwnd, st);
            *reinterpret_cast<RECT*>(lParam) = RECT{0, (i - st->top) * h, st->content.right, (i - st->top + 1) * h};
            return 0;
        }
    }
    return LB_ERR;
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListState* st = ListStateOf(hwnd);
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT fr;
    if (FontMessage(hwnd, msg, wParam, lParam, &fr)) return fr;
    // Every message in this range ends in ListMessage, so one it has no case for answers LB_ERR
    // and does not reach DefWindowProc.
    if (msg >= LB_ADDSTRING && msg <= LB_FINDSTRINGEXACT) return ListMessage(hwnd, st, msg, wParam, lParam);
    const int n = static_cast<int>(st->items.size());
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
            // The creation parameter names the combo box for a dropped-down list and is null for a
            // plain list box. It has to be stored here because the style helpers, painting and
            // mouse handling all depend on it.
            if (cs && cs->lpCreateParams) st->combo = static_cast<HWND>(cs->lpCreateParams);
            return 0;
        }
        case WM_SIZE:
            Scrolled(hwnd, st);
            return 0;
        case WM_ERASEBKGND:
            // Paint fills the whole client area itself, so erasing first would only add flicker.
            return 1;
        case WM_PAINT:
            return PaintControl(hwnd, st, Paint);
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case kListItemAt:
        case kListSetHot:
        case kListGetHot:
        case kListBarMouse:
            if (!st->combo) break;  // only a combo box's own list knows these
            if (msg == kListItemAt) return ItemAt(hwnd, st, PointOf(lParam));
            // Falls back to the selection when the pointer is over no item, matching what Paint
            // highlights.
            if (msg == kListGetHot) return st->hot >= 0 ? st->hot : st->cur;
            if (msg == kListBarMouse) return BarMouse(hwnd, st, static_cast<UINT>(wParam), PointOf(lParam));
            if (st->hot != static_cast<int>(wParam)) {
                st->hot = static_cast<int>(wParam);
                Repaint(hwnd);
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (st->combo) return 0;  // the combo box holds the capture and works its list
            POINT p = PointOf(lParam);
            if (BarMouse(hwnd, st, msg, p)) return 0;  // as the desktop's bars, they leave the focus alone
            SetFocus(hwnd);
            int i = ItemAt(hwnd, st, p);
            if (i < 0) return 0;
            // A double click passes through here as a further press, so in a multiple-selection
            // box it toggles the item again.
            bool changed = MoveTo(hwnd, st, i, static_cast<DWORD>(wParam), true);
            EnsureVisible(hwnd, st, i);
            Repaint(hwnd);
            // Notifications go out after the selection, scroll position and repaint are settled,
            // so a parent that asks for the selection in reply gets the new one.
            if (changed) NotifyList(hwnd, st, LBN_SELCHANGE);
            if (msg == WM_LBUTTONDBLCLK) NotifyList(hwnd, st, LBN_DBLCLK);
            return 0;
        }
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
            if (!st->combo) BarMouse(hwnd, st, msg, PointOf(lParam));
            return 0;
        case WM_CAPTURECHANGED:
            // Another window has taken the capture, so no release will arrive here and the held
            // press has to be ended now.
            if (!st->combo && reinterpret_cast<HWND>(lParam) != hwnd) {
                if (ViewBarEndPress(hwnd, &st->barPress)) Repaint(hwnd);
            }
            return 0;
        case WM_TIMER:
            if (wParam == kViewBarRepeatTimer) {
                // The step is worked out from the bar's current position, so the bars are brought
                // up to date before each repeat.
                Layout(hwnd, st);
                const int which = st->barPress.which;
                const ViewBar& bar = BarOf(st, std::max(0, which));
                if (ViewBarRepeatDue(hwnd, &st->barPress, bar))
                    ScrollBarTo(hwnd, st, which, ViewBarStep(bar, st->barPress.part, LineOf(which)));
            }
            return 0;
        case WM_KEYDOWN: {
            if (!n) return 0;
            // A page is one item less than fits, so one item of the old view stays in sight: with
            // 6 visible a page moves 5.
            const int page = std::max(1, Visible(hwnd, st) - 1);
            const int from = st->cur;
            int i;
            if (ItemKeyTarget(wParam, from, page, n, &i)) {
                DWORD keys =
                    (GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0) | (GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0);
                bool changed;
                if (Extended(hwnd, st) && (keys & MK_CONTROL) && !(keys & MK_SHIFT)) {
                    st->cur = i;  // Ctrl moves only the focus
                    changed = false;
                } else {
                    changed = MoveTo(hwnd, st, i, keys, false);
                }
                EnsureVisible(hwnd, st, i);
                Repaint(hwnd);
                if (changed) NotifyList(hwnd, st, LBN_SELCHANGE);
                return 0;
            }
            switch (wParam) {
                case VK_LEFT:
                case VK_RIGHT:
                    // May go below 0 or past the extent; Scrolled brings it back within the
                    // limits.
                    st->xoff += wParam == VK_LEFT ? -kHorizontalStep : kHorizontalStep;
                    Scrolled(hwnd, st);
                    return 0;
                case VK_SPACE:
                    // Space toggles the focus item (Ctrl+Space in an extended box; plain Space selects it alone).
                    if (!MultiSel(hwnd, st) || from < 0) return 0;
                    // Passed as a click, because MoveTo toggles an item only for clicks.
                    if (MoveTo(hwnd, st, from, GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0, true))
                        NotifyList(hwnd, st, LBN_SELCHANGE);
                    Repaint(hwnd);
                    return 0;
            }
            return 0;
        }
        case WM_CHAR: {
            // A letter goes to the next item starting with it.
            if (!n || wParam <= ' ' || !HasStrings(hwnd, st)) return 0;
            char s[2] = {static_cast<char>(wParam), 0};
            // The search starts after the current item and wraps, so typing the same letter again
            // steps through the items that begin with it. Space is left out above because
            // WM_KEYDOWN handles it.
            int i = Find(st, st->cur, s, false);
            if (i < 0) return 0;
            bool changed = MoveTo(hwnd, st, i, 0, false);
            EnsureVisible(hwnd, st, i);
            Repaint(hwnd);
            if (changed) NotifyList(hwnd, st, LBN_SELCHANGE);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            // A notch is 120 and scrolls three items, towards the start when positive: 240 lowers
            // `top` by 6. A smaller turn such as 40 divides to 0 and is counted as a full notch,
            // so that it still scrolls.
            int notches = static_cast<SHORT>(HIWORD(wParam)) / 120;
            if (notches == 0) notches = static_cast<SHORT>(HIWORD(wParam)) > 0 ? 1 : -1;
            st->top -= notches * 3;
            Scrolled(hwnd, st);
            return 0;
        }
        case WM_SETFOCUS:
            st->focus = true;
            Repaint(hwnd);
            NotifyList(hwnd, st, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            st->focus = false;
            Repaint(hwnd);
            NotifyList(hwnd, st, LBN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            Repaint(hwnd);
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
