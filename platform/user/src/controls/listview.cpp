// The list view control ("SysListView32"): items with sub-item texts, images and
// states, columns shown by a header in the report view, selection by mouse and
// keys, hot item, dragging, and the notifications its parent acts on.
#include "listview.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace user::detail {

// Null when the window has no list state; ListViewProc tests for that before anything else, so the
// helpers below take st as non-null.
ListViewState* ListViewStateOf(HWND hwnd) { return ControlState<ListViewState>(hwnd); }

// The result is the parent's answer. ChangeState and MouseMove read a nonzero one as a refusal,
// DeleteAll as a wish for no further notices; the other callers drop it.
LRESULT LvNotifyItem(HWND hwnd, UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed, POINT pt,
                     LPARAM param) {
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.ptAction = pt;
    nm.lParam = param;
    return NotifyParent(hwnd, &nm.hdr, code);
}

// Gives the stored text, or asks the parent with LVN_GETDISPINFO when that sub-item was set to
// LPSTR_TEXTCALLBACK. A call can therefore run the parent's code, and loops that use it must
// expect the list to change. An index out of range or a sub-item without text gives an empty
// string.
std::string LvItemText(HWND hwnd, ListViewState* st, int i, int sub) {
    if (i < 0 || i >= static_cast<int>(st->items.size()) || sub < 0) return std::string();
    const LvItem& it = st->items[static_cast<size_t>(i)];
    size_t s = static_cast<size_t>(sub);
    if (s < it.callback.size() && it.callback[s]) {
        // Zeroed, so a parent that writes nothing yields an empty label.
        char buffer[1024] = {};
        NMLVDISPINFO info{};
        info.item.mask = LVIF_TEXT;
        info.item.iItem = i;
        info.item.iSubItem = sub;
        info.item.lParam = it.param;
        info.item.pszText = buffer;
        info.item.cchTextMax = sizeof buffer;
        NotifyParent(hwnd, &info.hdr, LVN_GETDISPINFO);
        // The parent may fill the buffer or point pszText at a string of its own, so the pointer
        // is read back. The length is bounded either way: 1023 characters in the buffer, 4096
        // elsewhere. The copy is needed because the buffer ends with this call.
        if (!info.item.pszText) return std::string();
        return std::string(info.item.pszText,
                           strnlen(info.item.pszText, info.item.pszText == buffer ? sizeof buffer - 1 : 4096));
    }
    return s < it.text.size() ? it.text[s] : std::string();
}

namespace {

// The list's own timer, of an id a program does not use for its windows.
constexpr UINT_PTR kHoverSelectTimer = 0x4C56;
// How long the pointer must rest on a hot item before the timer in ListViewProc selects it.
constexpr UINT kHoverSelectMs = 400;

int Count(ListViewState* st) { return static_cast<int>(st->items.size()); }
// Also turns away -1, which hot, mark and downItem hold when they name no item.
bool Valid(ListViewState* st, int i) { return i >= 0 && i < Count(st); }

// Keeps text and callback the same length, since LvItemText indexes both by sub-item. Setting
// sub-item 2 of an item with one text grows both to 3 and leaves sub-item 1 empty. Callers bound
// sub (0 on insertion, 0 to 255 when setting), because it decides how much is allocated.
void SetText(LvItem& it, int sub, LPCSTR text) {
    size_t s = static_cast<size_t>(sub);
    if (it.text.size() <= s) {
        it.text.resize(s + 1);
        it.callback.resize(s + 1, false);
    }
    // LPSTR_TEXTCALLBACK is a marker and not a readable string, so it is compared before any copy.
    // Setting ordinary text later clears the flag again; a null text is stored as empty.
    it.callback[s] = text == LPSTR_TEXTCALLBACK;
    it.text[s] = (text && text != LPSTR_TEXTCALLBACK) ? text : "";
}

// Cuts the text to fit and ends it with a null: "Report" into max 5 gives "Repo". With a null
// buffer or no room, nothing is written.
void CopyOut(const std::string& s, LPSTR out, int max) {
    if (!out || max <= 0) return;
    size_t n = std::min(s.size(), static_cast<size_t>(max - 1));
    memcpy(out, s.data(), n);
    out[n] = '\0';
}

// Changes one item's state as the user or LVM_SETITEMSTATE does: the parent may
// refuse (LVN_ITEMCHANGING) and hears of the change (LVN_ITEMCHANGED).
bool ChangeState(HWND hwnd, ListViewState* st, int i, UINT state, UINT mask);

// A keep of -1 spares no item. The bit is cleared through ChangeState, so the parent hears of each
// item and may refuse; Count is read again on each pass because its handler may delete items.
void ClearOthers(HWND hwnd, ListViewState* st, int keep, UINT bit) {
    for (int k = 0; k < Count(st); ++k)
        if (k != keep && (st->items[static_cast<size_t>(k)].state & bit)) ChangeState(hwnd, st, k, 0, bit);
}

// Only the bits in mask are replaced: a focused and selected item (3) with state 0 and mask
// LVIS_SELECTED (2) becomes 1. True means the item now has the wanted state, also when nothing had
// to change and no notice was sent; false means a bad index, a refusal, or an item lost during the
// notices.
bool ChangeState(HWND hwnd, ListViewState* st, int i, UINT state, UINT mask) {
    if (!Valid(st, i)) return false;
    UINT old = st->items[static_cast<size_t>(i)].state;
    UINT now = (old & ~mask) | (state & mask);
    if (now == old) return true;
    POINT none{0, 0};
    LPARAM param = st->items[static_cast<size_t>(i)].param;
    // The parent is asked before other items lose focus or selection, so a refusal leaves the
    // whole list as it was.
    if (LvNotifyItem(hwnd, LVN_ITEMCHANGING, i, 0, now, old, LVIF_STATE, none, param)) return false;
    // Only one item has the focus; a single-selection list has one selected item.
    if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) ClearOthers(hwnd, st, i, LVIS_FOCUSED);
    // Tests for a bit that is newly set. ClearOthers calls back into ChangeState only to clear
    // bits, so that inner call does not reach either branch and the recursion ends after one
    // level.
    if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (StyleOf(hwnd) & LVS_SINGLESEL))
        ClearOthers(hwnd, st, i, LVIS_SELECTED);
    if (!Valid(st, i)) return false;  // the parent changed the list meanwhile
    st->items[static_cast<size_t>(i)].state = now;
    // Sent after the state is stored, so a parent that queries the item from its handler sees the
    // new value.
    LvNotifyItem(hwnd, LVN_ITEMCHANGED, i, 0, now, old, LVIF_STATE, none, param);
    Repaint(hwnd);
    return true;
}

// The others are cleared first, so the parent hears of the deselections before the new selection.
// With i at -1 this just empties the selection.
void SelectOnly(HWND hwnd, ListViewState* st, int i) {
    ClearOthers(hwnd, st, i, LVIS_SELECTED);
    if (Valid(st, i)) ChangeState(hwnd, st, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Keeps the remembered indexes on the same items after an insertion or removal at a position.
// Inserting at 2 moves 2 to 3 and leaves 1; removing 2 turns 2 into -1 and 5 into 4. An index of
// -1 lies below each position and stays.
void ShiftIndexes(ListViewState* st, int at, int delta) {
    for (int* v : {&st->hot, &st->mark, &st->downItem}) {
        if (delta < 0 && *v == at) *v = -1;
        else if (*v >= at) *v += delta;
    }
}

// The search begins after start, so -1 begins at the first item. With five items and start 3, the
// order is 4, 0, 1, 2, 3 when wrapping and just 4 otherwise. LVFI_PARAM wins over text; text
// compares without regard to case, and LVFI_PARTIAL asks only for a matching beginning. The result
// is -1 when nothing matches.
int FindItem(HWND hwnd, ListViewState* st, int start, const LVFINDINFO* info) {
    if (!info) return -1;
    int n = Count(st);
    int from = std::max(0, start + 1);
    int steps = (info->flags & LVFI_WRAP) ? n : n - from;
    for (int k = 0; k < steps; ++k) {
        int i = (from + k) % std::max(1, n);
        // Fetching a label may run the parent's code, which can shorten the list below the n taken
        // at the start.
        if (!Valid(st, i)) break;
        const LvItem& it = st->items[static_cast<size_t>(i)];
        if (info->flags & LVFI_PARAM) {
            if (it.param == info->lParam) return i;
            continue;
        }
        if ((info->flags & (LVFI_STRING | LVFI_PARTIAL)) && info->psz) {
            std::string label = LvItemText(hwnd, st, i, 0);
            bool match = (info->flags & LVFI_PARTIAL) ? strncasecmp(label.c_str(), info->psz, strlen(info->psz)) == 0
                                                      : strcasecmp(label.c_str(), info->psz) == 0;
            if (match) return i;
        }
    }
    return -1;
}

// The low byte of flags holds state bits of the same values as the LVIS_ ones, and an item must
// have all of them. With none given, the direct neighbour matches. Direction goes by index:
// LVNI_ABOVE and LVNI_TOLEFT search backwards, anything else forwards. The start item itself is
// not tested.
int NextItem(ListViewState* st, int start, UINT flags) {
    UINT want = flags & 0xFF;
    bool back = (flags & (LVNI_ABOVE | LVNI_TOLEFT)) != 0;
    int n = Count(st);
    for (int i = back ? start - 1 : start + 1; i >= 0 && i < n; i += back ? -1 : 1)
        if ((st->items[static_cast<size_t>(i)].state & want) == want) return i;
    return -1;
}

// Returns the index the item really got, which in a sorted list can differ from the one asked for,
// or -1 for a null or sub-item request.
int InsertItem(HWND hwnd, ListViewState* st, const LVITEM* in) {
    if (!in || in->iSubItem != 0) return -1;
    LvItem it;
    if (in->mask & LVIF_TEXT) SetText(it, 0, in->pszText);
    if (in->mask & LVIF_IMAGE) it.image = in->iImage;
    if (in->mask & LVIF_PARAM) it.param = in->lParam;
    if (in->mask & LVIF_INDENT) it.indent = std::max(0, in->iIndent);
    if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask;
    // State image 1 is the empty check box and 2 the checked one, as ToggleCheck uses them. A
    // caller that gave a state image of its own keeps it.
    if ((st->exStyle & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
    int n = Count(st);
    // A position past the end appends, and a negative one inserts at the front.
    int at = std::clamp(in->iItem, 0, n);
    DWORD style = StyleOf(hwnd);
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        bool down = (style & LVS_SORTDESCENDING) != 0;
        // Both branches yield a string by value, and the reference keeps that temporary alive for
        // the comparisons below.
        const std::string& label = it.text.empty() ? std::string() : it.text[0];
        at = 0;
        // Stops at the first item that belongs after the new one, so an equal label goes behind
        // those already there. Ascending, "b" into "a", "c", "c" lands at 1 and another "c" at 3.
        // This relies on the list being in order already.
        while (at < n) {
            int c = strcasecmp(LvItemText(hwnd, st, at, 0).c_str(), label.c_str());
            if (down ? c < 0 : c > 0) break;
            ++at;
        }
    }
    // The slot is taken by the old count, not by the insertion index, so a new icon goes after the
    // existing ones in the grid.
    it.pos = LvGridSlot(hwnd, st, n);
    UINT selected = it.state & (LVIS_SELECTED | LVIS_FOCUSED);
    it.state &= ~selected;  // taken below, so that the rules of single selection hold
    st->items.insert(st->items.begin() + at, it);
    // Done before the notification, so hot, mark and downItem are right again when the parent's
    // handler runs.
    ShiftIndexes(st, at, 1);
    POINT none{0, 0};
    LvNotifyItem(hwnd, LVN_INSERTITEM, at, 0, 0, 0, 0, none, it.param);
    // Goes by index and not by reference, as the parent may have changed the list on
    // LVN_INSERTITEM; ChangeState checks the index again.
    if (selected) ChangeState(hwnd, st, at, selected, selected);
    Repaint(hwnd);
    return at;
}

// The notice goes out while the item still exists, so the parent can read it and free what its
// lParam refers to.
bool DeleteItem(HWND hwnd, ListViewState* st, int i) {
    if (!Valid(st, i)) return false;
    POINT none{0, 0};
    LvNotifyItem(hwnd, LVN_DELETEITEM, i, 0, 0, 0, 0, none, st->items[static_cast<size_t>(i)].param);
    // The handler may itself have removed items, so the index is checked again before erasing.
    if (!Valid(st, i)) return false;
    st->items.erase(st->items.begin() + i);
    ShiftIndexes(st, i, -1);
    // With fewer items the old scroll position may lie past the end.
    LvClampScroll(hwnd, st);
    Repaint(hwnd);
    return true;
}

// A nonzero answer to LVN_DELETEALLITEMS spares the parent one LVN_DELETEITEM for each item. The
// items stay in place until all notices are out, and are then dropped together.
bool DeleteAll(HWND hwnd, ListViewState* st) {
    POINT none{0, 0};
    bool quiet = LvNotifyItem(hwnd, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, none, 0) != 0;
    if (!quiet)
        for (int i = 0; i < Count(st); ++i)
            LvNotifyItem(hwnd, LVN_DELETEITEM, i, 0, 0, 0, 0, none, st->items[static_cast<size_t>(i)].param);
    st->items.clear();
    // No index can name an item of an empty list.
    st->hot = st->mark = st->downItem = -1;
    st->scrollY = 0;
    Repaint(hwnd);
    return true;
}

// Text can be set for a sub-item; image, lParam, indent and state belong to the item as a whole
// and are taken only with sub-item 0. The limit of 255 bounds how far SetText may grow the item.
BOOL SetItem(HWND hwnd, ListViewState* st, const LVITEM* in) {
    if (!in || !Valid(st, in->iItem) || in->iSubItem < 0 || in->iSubItem > 255) return FALSE;
    LvItem& it = st->items[static_cast<size_t>(in->iItem)];
    if (in->mask & LVIF_TEXT) SetText(it, in->iSubItem, in->pszText);
    if (in->iSubItem == 0) {
        if (in->mask & LVIF_IMAGE) it.image = in->iImage;
        if (in->mask & LVIF_PARAM) it.param = in->lParam;
        if (in->mask & LVIF_INDENT) it.indent = std::max(0, in->iIndent);
        // Comes last because it may call the parent, whose handler may insert or delete items and
        // so invalidate the reference held above. ChangeState itself works by index.
        if (in->mask & LVIF_STATE) ChangeState(hwnd, st, in->iItem, in->state, in->stateMask);
    }
    Repaint(hwnd);
    return TRUE;
}

// Fills only the fields named in mask. A sub-item reports image -1, while lParam, indent and state
// are those of the item whichever sub-item is asked for.
BOOL GetItem(HWND hwnd, ListViewState* st, LVITEM* out) {
    if (!out || !Valid(st, out->iItem) || out->iSubItem < 0) return FALSE;
    const LvItem& it = st->items[static_cast<size_t>(out->iItem)];
    if (out->mask & LVIF_TEXT) CopyOut(LvItemText(hwnd, st, out->iItem, out->iSubItem), out->pszText, out->cchTextMax);
    if (out->mask & LVIF_IMAGE) out->iImage = out->iSubItem == 0 ? it.image : -1;
    if (out->mask & LVIF_PARAM) out->lParam = it.param;
    if (out->mask & LVIF_INDENT) out->iIndent = it.indent;
    if (out->mask & LVIF_STATE) out->state = it.state & out->stateMask;
    return TRUE;
}

// The justification bits have the same values in both controls, so they pass over unchanged; other
// column format bits are dropped.
int HeaderFormat(int lvFmt) { return HDF_STRING | (lvFmt & LVCFMT_JUSTIFYMASK); }

// Columns live twice, in st->columns and as items of the header, at the same indexes. Whatever
// adds, removes or changes one must do the same to the other. Returns the position used, after
// clamping, or -1 without a description.
int InsertColumn(HWND hwnd, ListViewState* st, int at, const LVCOLUMN* in) {
    if (!in) return -1;
    at = std::clamp(at, 0, static_cast<int>(st->columns.size()));
    LvColumn c;
    if (in->mask & LVCF_FMT) c.fmt = in->fmt;
    if (in->mask & LVCF_WIDTH) c.cx = std::max(0, in->cx);
    if ((in->mask & LVCF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACK) c.text = in->pszText;
    // Without LVCF_SUBITEM the column shows the sub-item of its own position: the third column
    // inserted at the end shows sub-item 2.
    c.subItem = (in->mask & LVCF_SUBITEM) ? in->iSubItem : at;
    if (in->mask & LVCF_IMAGE) c.image = in->iImage;
    st->columns.insert(st->columns.begin() + at, c);
    if (st->header) {
        HDITEM h{};
        // The order is passed on only when the caller gave one; otherwise iOrder is filled below
        // but the mask makes the header ignore it.
        h.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | ((in->mask & LVCF_ORDER) ? HDI_ORDER : 0);
        // HDITEM wants a writable pointer although this is an input. The local c outlives the
        // SendMessage call, which returns only when the header has handled it.
        h.pszText = const_cast<char*>(c.text.c_str());
        h.cxy = c.cx;
        h.fmt = HeaderFormat(c.fmt);
        h.iOrder = in->iOrder;
        SendMessage(st->header, HDM_INSERTITEM, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&h));
    }
    // Runs after the header has its new item, since st->order follows the header's display order.
    LvSyncOrder(st);
    LvClampScroll(hwnd, st);
    Repaint(hwnd);
    return at;
}

// Measures with the control's font. The old font must be selected back before the DC is released;
// if measuring fails, the width stays 0.
int TextWidth(HWND hwnd, const std::string& s) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

BOOL SetColumnWidth(HWND hwnd, ListViewState* st, int col, int cx) {
    if (ViewOf(hwnd) == LVS_LIST) {
        // The list view has one width for all its columns, addressed as column 0. It is kept at 1
        // or more because 0 means that no width was set, in which case the queries answer 120.
        if (col != 0) return FALSE;
        st->listColumnWidth = std::max(1, cx);
        Repaint(hwnd);
        return TRUE;
    }
    if (col < 0 || col >= static_cast<int>(st->columns.size())) return FALSE;
    LvColumn& c = st->columns[static_cast<size_t>(col)];
    // Autosizing takes the widest text plus 12 pixels. With labels of 40 and 73 and a title of 60,
    // the result is 85; the title counts only for LVSCW_AUTOSIZE_USEHEADER. Texts supplied by the
    // parent are fetched for each item, so this is slow on long lists.
    if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
        int w = cx == LVSCW_AUTOSIZE_USEHEADER ? TextWidth(hwnd, c.text) + 12 : 0;
        for (int i = 0; i < Count(st); ++i)
            w = std::max(w, TextWidth(hwnd, LvItemText(hwnd, st, i, col == 0 ? 0 : c.subItem)) + 12);
        if (col == 0 && Count(st)) w += LvIconRect(hwnd, st, 0).right;  // check box and image before the label
        // The last column also fills what the others leave free. In a client width of 400 with
        // columns totalling 300, of which this one has 100, the others take 200 and this one
        // becomes at least 200 wide.
        if (cx == LVSCW_AUTOSIZE_USEHEADER && col + 1 == static_cast<int>(st->columns.size())) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            int left = LvTotalColumnWidth(st) - c.cx;
            w = std::max<int>(w, rc.right - left);
        }
        cx = w;
    }
    // Negative widths other than the two autosize values, which were resolved above, become 0.
    c.cx = std::max(0, cx);
    if (st->header) {
        HDITEM h{};
        h.mask = HDI_WIDTH;
        h.cxy = c.cx;
        SendMessage(st->header, HDM_SETITEM, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&h));
    }
    LvClampScroll(hwnd, st);
    Repaint(hwnd);
    return TRUE;
}

// Counterpart of LvNotifyItem for clicks and activation: NMITEMACTIVATE also carries the modifier
// keys. The item may be -1 for a click on empty ground.
LRESULT NotifyActivate(HWND hwnd, UINT code, int item, int sub, POINT pt, UINT keys) {
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.ptAction = pt;
    nm.uKeyFlags = keys;
    return NotifyParent(hwnd, &nm.hdr, code);
}

// The high bit of GetKeyState tells that the key is down; the low bit is just its toggle state and
// is masked away.
UINT KeyFlags() {
    return ((GetKeyState(VK_CONTROL) & 0x8000) ? LVKF_CONTROL : 0) |
           ((GetKeyState(VK_SHIFT) & 0x8000) ? LVKF_SHIFT : 0) | ((GetKeyState(VK_MENU) & 0x8000) ? LVKF_ALT : 0);
}

// The state image index sits in bits 12 to 15: 0x2000 is index 2, checked, and turns into 1;
// anything else turns into 2. The caller must pass a valid index, as the state is read before
// ChangeState checks it. The parent can refuse the change.
void ToggleCheck(HWND hwnd, ListViewState* st, int i) {
    UINT cur = (st->items[static_cast<size_t>(i)].state & LVIS_STATEIMAGEMASK) >> 12;
    ChangeState(hwnd, st, i, INDEXTOSTATEIMAGEMASK(cur == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

// ---- scroll bars ----

const ViewBar& BarOf(const LvGeometry& g, int which) { return which == 0 ? g.v : g.h; }

// One step of a held arrow or track part.
void StepBar(HWND hwnd, ListViewState* st, int which, ViewBarPart part) {
    // Bars count in their own units, while LvScrollTo takes pixels; vUnit converts the vertical
    // position.
    LvGeometry g = LvGeometryOf(hwnd, st);
    if (which == 0) {
        // In the report an arrow moves one unit of the bar, in the other views as many as a row is
        // high.
        int line = ViewOf(hwnd) == LVS_REPORT ? 1 : LvRowHeight(hwnd, st);
        LvScrollTo(hwnd, st, st->scrollX, ViewBarStep(g.v, part, line) * g.vUnit);
    } else {
        LvScrollTo(hwnd, st, ViewBarStep(g.h, part, std::max(8, ControlTextHeight(hwnd))), st->scrollY);
    }
}

// A press on a scroll bar (or the square between two); false when the point is on neither.
bool PressBars(HWND hwnd, ListViewState* st, POINT p) {
    // Bar 0 is the vertical one and 1 the horizontal one, a numbering shared with BarOf, StepBar
    // and st->bar.which.
    LvGeometry g = LvGeometryOf(hwnd, st);
    RECT rc;
    GetClientRect(hwnd, &rc);
    for (int which = 0; which < 2; ++which) {
        const ViewBar& bar = BarOf(g, which);
        if (!bar.Shown() || !PtInRect(&bar.rect, p)) continue;
        ViewBarPart part = ViewBarBeginPress(hwnd, &st->bar, bar, which, p);
        // An arrow or the track scrolls at once and then repeats by timer. A press on the thumb
        // moves nothing until DragBar follows the pointer.
        if (part != ViewBarPart::None && part != ViewBarPart::Thumb) StepBar(hwnd, st, which, part);
        Repaint(hwnd);
        return true;
    }
    // The corner between the bars, and the room beside the header's end.
    return p.y >= g.view.top && PtInRect(&rc, p) && !PtInRect(&g.view, p);
}

// Needs a held bar, st->bar.which at 0 or 1; WM_MOUSEMOVE checks that first.
void DragBar(HWND hwnd, ListViewState* st, POINT p) {
    LvGeometry g = LvGeometryOf(hwnd, st);
    // The held part looks pressed only while the pointer is on it.
    if (ViewBarMove(&st->bar, BarOf(g, st->bar.which), p)) Repaint(hwnd);
    // Arrows and track scroll by the repeat timer, not by mouse moves.
    if (st->bar.part != ViewBarPart::Thumb) return;
    if (st->bar.which == 0) LvScrollTo(hwnd, st, st->scrollX, ViewBarDragPos(g.v, st->bar) * g.vUnit);
    else LvScrollTo(hwnd, st, ViewBarDragPos(g.h, st->bar), st->scrollY);
}

// A press of the left button: selection as the desktop does it, and the start of a possible drag.
void ButtonDown(HWND hwnd, ListViewState* st, POINT p, WPARAM keys, bool doubleClick) {
    SetFocus(hwnd);
    // A press on a bar ends here, so it neither changes the selection nor arms a click.
    if (PressBars(hwnd, st, p)) return;
    UINT flags = 0;
    int sub = -1;
    int i = LvHitTest(hwnd, st, p, &flags, &sub);
    bool single = (StyleOf(hwnd) & LVS_SINGLESEL) != 0;
    // Drops what an earlier press may have left; the branch for selected items below sets it anew.
    st->deselectOnUp = false;
    if (i < 0) {
        // A press on empty ground clears the selection but leaves the focus where it is. With Ctrl
        // held, the selection stays too.
        if (!(keys & MK_CONTROL)) ClearOthers(hwnd, st, -1, LVIS_SELECTED);
    } else if (flags == LVHT_ONITEMSTATEICON && (st->exStyle & LVS_EX_CHECKBOXES)) {
        // A double click arrives as an ordinary press followed by this message, so the box flips
        // once and not back again.
        if (!doubleClick) ToggleCheck(hwnd, st, i);
    } else if ((keys & MK_CONTROL) && !single) {
        // Ctrl flips this item alone and gives it the focus; the mark moves along, so a later
        // Shift press extends from here.
        bool sel = (st->items[static_cast<size_t>(i)].state & LVIS_SELECTED) != 0;
        ChangeState(hwnd, st, i, (sel ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        st->mark = i;
    } else if ((keys & MK_SHIFT) && !single && Valid(st, st->mark)) {
        // Selects all between the mark and the pressed item and drops the rest: mark 6 and a press
        // on 2 select 2 to 6. The mark is left alone, so another Shift press on 9 gives 6 to 9.
        int a = std::min(st->mark, i), b = std::max(st->mark, i);
        for (int k = 0; k < Count(st); ++k)
            ChangeState(hwnd, st, k, (k >= a && k <= b) ? LVIS_SELECTED : 0, LVIS_SELECTED);
        ChangeState(hwnd, st, i, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        // Pressing on a selected item keeps the selection, which may be dragged; a click drops the others.
        if (Valid(st, i) && (st->items[static_cast<size_t>(i)].state & LVIS_SELECTED)) {
            ChangeState(hwnd, st, i, LVIS_FOCUSED, LVIS_FOCUSED);
            // Puts off dropping the other selected items until the release. ButtonUp carries it
            // out, unless MouseMove has turned the press into a drag of the whole selection.
            st->deselectOnUp = true;
        } else {
            SelectOnly(hwnd, st, i);
        }
        st->mark = i;
    }
    // Returns without arming buttonDown, so the release after a double click sends no NM_CLICK.
    // Lists that activate on one click did so at the first release and are left out here.
    if (doubleClick) {
        NotifyActivate(hwnd, NM_DBLCLK, i, sub, p, KeyFlags());
        if (i >= 0 && !(st->exStyle & LVS_EX_ONECLICKACTIVATE))
            NotifyActivate(hwnd, LVN_ITEMACTIVATE, i, sub, p, KeyFlags());
        return;
    }
    // Armed even when no item was hit: ButtonUp then reports NM_CLICK with item -1, while
    // MouseMove starts no drag without a valid downItem.
    st->buttonDown = true;
    st->dragStarted = false;
    st->downItem = i;
    st->downPt = p;
    // Brings the moves and the release here even when the pointer leaves the window.
    SetCapture(hwnd);
}

void ButtonUp(HWND hwnd, ListViewState* st, POINT p) {
    // A release counts as a click only after a press that was neither cancelled, double, nor
    // turned into a drag.
    if (!st->buttonDown) return;
    st->buttonDown = false;
    // This sends WM_CAPTURECHANGED back into ListViewProc, which also clears buttonDown; downItem
    // and deselectOnUp survive it and are used below.
    if (GetCapture() == hwnd) ReleaseCapture();
    if (st->dragStarted) return;
    int i = st->downItem;
    if (st->deselectOnUp && Valid(st, i)) SelectOnly(hwnd, st, i);
    st->deselectOnUp = false;
    UINT flags = 0;
    int sub = -1;
    // Only the sub-item is wanted here, taken from where the button went down. The item stays the
    // one pressed, even if the pointer was released over another.
    LvHitTest(hwnd, st, st->downPt, &flags, &sub);
    NotifyActivate(hwnd, NM_CLICK, i, sub, p, KeyFlags());
    // The index is checked again, as the parent may have deleted the item on NM_CLICK.
    if (Valid(st, i) && (st->exStyle & LVS_EX_ONECLICKACTIVATE))
        NotifyActivate(hwnd, LVN_ITEMACTIVATE, i, sub, p, KeyFlags());
}

// Two jobs: turning a held press into a drag, and following the hot item in lists with one of the
// tracking styles.
void MouseMove(HWND hwnd, ListViewState* st, POINT p) {
    if (st->buttonDown && !st->dragStarted && Valid(st, st->downItem)) {
        // Exceeding the system's drag distance on either axis is enough. If it is 4, a move of 4
        // is still a click and 5 starts the drag.
        if (std::abs(p.x - st->downPt.x) > GetSystemMetrics(SM_CXDRAG) ||
            std::abs(p.y - st->downPt.y) > GetSystemMetrics(SM_CYDRAG)) {
            // The press is ended and the capture given up before the parent is told, so the parent
            // can capture the mouse for its own drag. Clearing buttonDown also keeps later moves
            // from reporting the drag twice.
            st->dragStarted = true;
            st->deselectOnUp = false;
            st->buttonDown = false;
            if (GetCapture() == hwnd) ReleaseCapture();
            LvNotifyItem(hwnd, LVN_BEGINDRAG, st->downItem, 0, 0, 0, 0, st->downPt,
                         st->items[static_cast<size_t>(st->downItem)].param);
            return;
        }
    }
    if (!(st->exStyle & (LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE))) return;
    UINT flags = 0;
    int i = LvHitTest(hwnd, st, p, &flags, nullptr);
    // Leaving the items gives i = -1, which is reported like any other change. If the parent
    // refuses with a nonzero answer, hot stays as it was and the next move asks again.
    if (i != st->hot) {
        if (LvNotifyItem(hwnd, LVN_HOTTRACK, i, 0, 0, 0, 0, p, 0) == 0) {
            // Setting the timer below again under the same id restarts it, so the rest period
            // counts from the moment the pointer reached the current item.
            st->hot = i;
            Repaint(hwnd);
            // Resting on an item selects it when the list tracks its selection.
            if ((st->exStyle & LVS_EX_TRACKSELECT) && i >= 0)
                SetTimer(hwnd, kHoverSelectTimer, kHoverSelectMs, nullptr);
            else KillTimer(hwnd, kHoverSelectTimer);
        }
    }
    // A leave request is good for one WM_MOUSELEAVE, which resets the flag so that the next move
    // asks anew. If the request fails, the flag stays false and the next move tries again.
    if (!st->trackingLeave) {
        TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
        st->trackingLeave = TrackMouseEvent(&tme) != FALSE;
    }
}

void KeyDown(HWND hwnd, ListViewState* st, UINT vk) {
    NMLVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    // The parent hears of the key before the list acts on it, also when the list is empty. Count
    // and focus are read afterwards, since its handler may change both.
    NotifyParent(hwnd, &kd.hdr, LVN_KEYDOWN);
    int n = Count(st);
    if (n == 0) return;
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0, shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool single = (StyleOf(hwnd) & LVS_SINGLESEL) != 0;
    DWORD view = ViewOf(hwnd);
    // -1 when no item has the focus; the arrow keys then go to item 0.
    int cur = NextItem(st, -1, LVNI_FOCUSED);
    // With check boxes the space bar flips the box, or with Ctrl the selection where several items
    // may be selected. Without them it selects the focused item, and Ctrl can also take it out.
    if (vk == VK_SPACE) {
        if (!Valid(st, cur)) return;
        bool sel = (st->items[static_cast<size_t>(cur)].state & LVIS_SELECTED) != 0;
        if ((st->exStyle & LVS_EX_CHECKBOXES) && !ctrl) ToggleCheck(hwnd, st, cur);
        else if (ctrl && !single) ChangeState(hwnd, st, cur, sel ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        else if (!sel) SelectOnly(hwnd, st, cur);
        return;
    }
    if (vk == 'A' && ctrl) {
        if (!single)
            for (int k = 0; k < Count(st); ++k) ChangeState(hwnd, st, k, LVIS_SELECTED, LVIS_SELECTED);
        return;
    }
    // NM_RETURN goes out even without a focused item; the activation needs one that still exists
    // after that notice.
    if (vk == VK_RETURN) {
        NMHDR hdr{};
        NotifyParent(hwnd, &hdr, NM_RETURN);
        if (Valid(st, cur)) NotifyActivate(hwnd, LVN_ITEMACTIVATE, cur, 0, POINT{0, 0}, KeyFlags());
        return;
    }
    LvGeometry g = LvGeometryOf(hwnd, st);
    // At least 1, because it divides below.
    int rowH = std::max(1, LvRowHeight(hwnd, st));
    if (view == LVS_REPORT && (vk == VK_LEFT || vk == VK_RIGHT)) {
        // The report's rows have nothing beside them: the columns scroll.
        int step = std::max(8, ControlTextHeight(hwnd));
        LvScrollTo(hwnd, st, st->scrollX + (vk == VK_LEFT ? -step : step), st->scrollY);
        return;
    }
    // Whole rows in view: 205 pixels with rows of 20 make 10. At least 1, so a very low window
    // still has a page.
    int page = std::max(1, static_cast<int>(g.view.bottom - g.view.top) / rowH);
    int across = 1;  // items from one column to the next
    // In the list view items run down and then on to the next column, so left and right jump by
    // the rows of a column: from 14 with 10 rows, left goes to 4.
    if (view == LVS_LIST) across = std::max(1, static_cast<int>(g.view.bottom) / rowH);
    int next = cur;
    switch (vk) {
        case VK_UP:
            next = cur < 0 ? 0 : std::max(0, cur - 1);
            break;
        case VK_DOWN:
            next = cur < 0 ? 0 : std::min(n - 1, cur + 1);
            break;
        case VK_LEFT:
            next = cur < 0 ? 0 : std::max(0, cur - across);
            break;
        case VK_RIGHT:
            next = cur < 0 ? 0 : std::min(n - 1, cur + across);
            break;
        case VK_HOME:
            next = 0;
            break;
        case VK_END:
            next = n - 1;
            break;
        case VK_PRIOR: {
            // The first row shown, or a page up from there when the focus is on it already.
            int topRow = st->scrollY / rowH;
            // With the first row at 5, a page of 10 and the focus on 12, the first press goes to 5
            // and the next to max(0, 5 - 9) = 0. A page moves by one row less than it holds, so
            // one row stays in view as a link.
            next = view == LVS_REPORT && cur > topRow ? topRow : std::max(0, cur - page + 1);
            break;
        }
        case VK_NEXT: {
            // Mirror image of page up: with the first row at 5 and a page of 10, the focus goes
            // from 8 to 14 and then to 23, or to the last item if that comes sooner.
            int bottomRow = std::min(n - 1, st->scrollY / rowH + page - 1);
            next = view == LVS_REPORT && cur < bottomRow ? bottomRow : std::min(n - 1, std::max(0, cur) + page - 1);
            break;
        }
        default:
            return;
    }
    if (ctrl) {
        // Ctrl moves the focus alone; selection and mark stay, so the space bar can then pick
        // single items.
        ChangeState(hwnd, st, next, LVIS_FOCUSED, LVIS_FOCUSED);
    } else if (shift && !single) {
        // Shift extends from the selection mark, which stays.
        int anchor = Valid(st, st->mark) ? st->mark : std::max(0, cur);
        int a = std::min(anchor, next), b = std::max(anchor, next);
        // ChangeState checks each index, so a list that shrinks under n during the notices does no
        // harm to the loop.
        for (int k = 0; k < n; ++k) ChangeState(hwnd, st, k, (k >= a && k <= b) ? LVIS_SELECTED : 0, LVIS_SELECTED);
        ChangeState(hwnd, st, next, LVIS_FOCUSED, LVIS_FOCUSED);
        // Matters when there was no valid mark: the item that had the focus becomes the mark, and
        // the next Shift key extends from the same place.
        st->mark = anchor;
    } else {
        SelectOnly(hwnd, st, next);
        st->mark = next;
    }
    LvEnsureVisible(hwnd, st, next, false);
    Repaint(hwnd);
}

// Selects the next item whose label starts with the letters typed in quick succession.
void TypeAhead(HWND hwnd, ListViewState* st, char c) {
    constexpr DWORD kEndTypeAhead = 1000;
    DWORD now = Now();
    // The unsigned difference stays right when the tick count wraps round to zero.
    if (now - st->typedAt > kEndTypeAhead) st->typed.clear();
    st->typedAt = now;
    // Typing the same single letter again keeps the search text at that one letter, so "s", "s"
    // steps through the items with "s", while "s", "e" looks for "se".
    bool repeat = st->typed.size() == 1 && st->typed[0] == c;
    if (!repeat) st->typed.push_back(c);
    int n = Count(st);
    if (n == 0) return;
    int from = std::max(0, NextItem(st, -1, LVNI_FOCUSED));
    // A longer search may stay on the focused item; a new or repeated letter moves on.
    int first = st->typed.size() > 1 && !repeat ? 0 : 1;
    // Runs to n inclusive, so that a search starting behind the focused item still tests that one
    // last. With four items, focus on 2 and first = 1, the order is 3, 0, 1, 2. The early return
    // above keeps the modulo from dividing by zero.
    for (int k = first; k <= n; ++k) {
        int i = (from + k) % n;
        if (strncasecmp(LvItemText(hwnd, st, i, 0).c_str(), st->typed.c_str(), st->typed.size()) == 0) {
            SelectOnly(hwnd, st, i);
            st->mark = i;
            LvEnsureVisible(hwnd, st, i, false);
            Repaint(hwnd);
            return;
        }
    }
}

void CreateHeader(HWND hwnd, ListViewState* st) {
    // The button style makes the header clickable, which LVS_NOSORTHEADER rules out. The header
    // starts hidden and without size; LvLayoutHeader places it. If creation fails, header stays
    // null, which is why its uses test it.
    DWORD style = WS_CHILD | HDS_HORZ | ((StyleOf(hwnd) & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS);
    st->header = CreateWindowEx(0, WC_HEADER, "", style, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
    if (st->header) SendMessage(st->header, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(hwnd)), 0);
    LvLayoutHeader(hwnd, st);
}

// The header's notifications: the list follows its widths, turns clicks into
// LVN_COLUMNCLICK and passes everything on to its own parent.
LRESULT HeaderNotify(HWND hwnd, ListViewState* st, NMHDR* nm, WPARAM wParam, LPARAM lParam) {
    auto* h = reinterpret_cast<NMHEADER*>(nm);
    // The fields past NMHDR are read only under the two codes tested here. The index is checked
    // against st->columns because the header can report an item the list has no column for.
    if (nm->code == HDN_ITEMCHANGED && h->iItem >= 0 && h->iItem < static_cast<int>(st->columns.size())) {
        HDITEM item{};
        item.mask = HDI_WIDTH;
        // The width is asked from the header instead of read from the notice, whose item data need
        // not contain it.
        if (SendMessage(st->header, HDM_GETITEM, static_cast<WPARAM>(h->iItem), reinterpret_cast<LPARAM>(&item)))
            st->columns[static_cast<size_t>(h->iItem)].cx = item.cxy;
        LvSyncOrder(st);
        LvClampScroll(hwnd, st);
        Repaint(hwnd);
    }
    // The clicked column travels in iSubItem, with iItem at -1.
    if (nm->code == HDN_ITEMCLICK) LvNotifyItem(hwnd, LVN_COLUMNCLICK, -1, h->iItem, 0, 0, 0, POINT{0, 0}, 0);
    HWND parent = GetParent(hwnd);
    // The parent's answer goes back to the header, so the parent can refuse header actions as if
    // the header were its own child.
    return parent ? SendMessage(parent, WM_NOTIFY, wParam, lParam) : 0;
}

}  // namespace

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListViewState* st = ListViewStateOf(hwnd);
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    // Most list messages carry an item or column index in wParam; the narrowing cast keeps -1
    // intact for those that give it a meaning.
    int i = static_cast<int>(wParam);
    switch (msg) {
        case WM_CREATE:
            CreateHeader(hwnd, st);
            return 0;
        // The default handler keeps the font, as it also answers WM_GETFONT. The header gets the
        // same font before it is laid out again.
        case WM_SETFONT:
            DefWindowProc(hwnd, msg, wParam, lParam);
            if (st->header) SendMessage(st->header, WM_SETFONT, wParam, lParam);
            LvLayoutHeader(hwnd, st);
            if (LOWORD(lParam)) Repaint(hwnd);
            return 0;
        case WM_GETFONT:
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_SIZE:
        // A style change can switch the view, so header and scroll range are worked out anew just
        // as for a new size.
        case WM_STYLECHANGED:
            LvLayoutHeader(hwnd, st);
            LvClampScroll(hwnd, st);
            Repaint(hwnd);
            return 0;
        case WM_ERASEBKGND:
            // Claims the background as erased and leaves it to WM_PAINT.
            return 1;
        case WM_PAINT:
            return PaintControl(hwnd, st, LvPaint);
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<NMHDR*>(lParam);
            // The second test keeps a notice without a sender from matching a header that was
            // never created.
            if (nm && nm->hwndFrom == st->header && st->header) return HeaderNotify(hwnd, st, nm, wParam, lParam);
            return 0;
        }
        case WM_GETDLGCODE:
            // Without this a dialog would use the arrow keys to move between controls, and letters
            // would not reach TypeAhead.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            NMHDR hdr{};
            NotifyParent(hwnd, &hdr, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
            Repaint(hwnd);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            ButtonDown(hwnd, st, PointOf(lParam), wParam, msg == WM_LBUTTONDBLCLK);
            return 0;
        case WM_LBUTTONUP:
            // A release that ends a press on a scroll bar is used up by it and must not count as a
            // click on an item.
            if (ViewBarEndPress(hwnd, &st->bar)) Repaint(hwnd);
            else ButtonUp(hwnd, st, PointOf(lParam));
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the capture, so the press is dropped without a click and a held
            // scroll bar is let go.
            if (reinterpret_cast<HWND>(lParam) != hwnd) {
                st->buttonDown = false;
                if (ViewBarEndPress(hwnd, &st->bar)) Repaint(hwnd);
            }
            return 0;
        case WM_RBUTTONDOWN: {
            SetFocus(hwnd);
            UINT flags = 0;
            int hit = LvHitTest(hwnd, st, PointOf(lParam), &flags, nullptr);
            // A right press on a selected item keeps the whole selection, so that a context menu
            // can apply to all of it; on an unselected item it selects that one.
            if (Valid(st, hit) && !(st->items[static_cast<size_t>(hit)].state & LVIS_SELECTED))
                SelectOnly(hwnd, st, hit);
            return 0;
        }
        case WM_RBUTTONUP: {
            UINT flags = 0;
            int sub = -1;
            int hit = LvHitTest(hwnd, st, PointOf(lParam), &flags, &sub);
            NotifyActivate(hwnd, NM_RCLICK, hit, sub, PointOf(lParam), KeyFlags());
            return 0;
        }
        case WM_MOUSEMOVE:
            // While a bar is held, which is 0 or 1 and moves belong to it, so no hot item or drag
            // comes from them.
            if (st->bar.which >= 0) DragBar(hwnd, st, PointOf(lParam));
            else MouseMove(hwnd, st, PointOf(lParam));
            return 0;
        case WM_TIMER:
            if (wParam == kViewBarRepeatTimer) {
                LvGeometry g = LvGeometryOf(hwnd, st);
                int which = st->bar.which;
                if (which >= 0 && ViewBarRepeatDue(hwnd, &st->bar, BarOf(g, which)))
                    StepBar(hwnd, st, which, st->bar.part);
                else if (which < 0) KillTimer(hwnd, kViewBarRepeatTimer);
                return 0;
            }
            if (wParam != kHoverSelectTimer) break;
            // A timer repeats until it is killed, and resting on an item should select once.
            KillTimer(hwnd, kHoverSelectTimer);
            // Everything is tested again because the list, its style or the button may have
            // changed while the timer ran.
            if (Valid(st, st->hot) && !st->buttonDown && (st->exStyle & LVS_EX_TRACKSELECT) &&
                !(st->items[static_cast<size_t>(st->hot)].state & LVIS_SELECTED)) {
                // With Ctrl held in a list of multiple selection the item is added to the
                // selection; otherwise it replaces it.
                if (StyleOf(hwnd) & LVS_SINGLESEL) SelectOnly(hwnd, st, st->hot);
                else if (GetKeyState(VK_CONTROL) < 0)
                    ChangeState(hwnd, st, st->hot, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                else SelectOnly(hwnd, st, st->hot);
                st->mark = st->hot;
            }
            return 0;
        case WM_MOUSELEAVE:
            KillTimer(hwnd, kHoverSelectTimer);
            // Lets the next mouse move ask for leave tracking again.
            st->trackingLeave = false;
            if (st->hot >= 0 &&
                (st->exStyle & (LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE))) {
                st->hot = -1;
                Repaint(hwnd);
            }
            return 0;
        case WM_MOUSEWHEEL: {
            // Only the sign of the wheel movement counts: each message scrolls three rows, 54
            // pixels with rows of 18, up for a positive turn.
            int step = 3 * LvRowHeight(hwnd, st);
            LvScrollTo(hwnd, st, st->scrollX, st->scrollY + (static_cast<SHORT>(HIWORD(wParam)) > 0 ? -step : step));
            return 0;
        }
        case WM_KEYDOWN:
            KeyDown(hwnd, st, static_cast<UINT>(wParam));
            return 0;
        case WM_CHAR:
            // Printable ASCII without the space, which KeyDown handles as a selection key.
            if (wParam > ' ' && wParam < 0x7F) TypeAhead(hwnd, st, static_cast<char>(wParam));
            return 0;
        case WM_ENABLE:
            Repaint(hwnd);
            return 0;

        case LVM_GETBKCOLOR:
            // CLR_DEFAULT is resolved at each query and not when set, so the answer follows
            // changes of the system colours.
            return static_cast<LRESULT>(st->bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : st->bk);
        case LVM_SETBKCOLOR:
            st->bk = static_cast<COLORREF>(lParam);
            Repaint(hwnd);
            return TRUE;
        case LVM_GETTEXTCOLOR:
            return static_cast<LRESULT>(st->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : st->text);
        case LVM_SETTEXTCOLOR:
            st->text = static_cast<COLORREF>(lParam);
            Repaint(hwnd);
            return TRUE;
        case LVM_GETTEXTBKCOLOR:
            return static_cast<LRESULT>(st->textBk == CLR_DEFAULT ? CLR_NONE : st->textBk);
        case LVM_SETTEXTBKCOLOR:
            st->textBk = static_cast<COLORREF>(lParam);
            Repaint(hwnd);
            return TRUE;
        case LVM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(i == LVSIL_NORMAL  ? st->normal
                                             : i == LVSIL_SMALL ? st->small
                                             : i == LVSIL_STATE ? st->stateImages
                                                                : nullptr);
        case LVM_SETIMAGELIST: {
            HIMAGELIST* slot = i == LVSIL_NORMAL  ? &st->normal
                               : i == LVSIL_SMALL ? &st->small
                               : i == LVSIL_STATE ? &st->stateImages
                                                  : nullptr;
            if (!slot) return 0;
            HIMAGELIST old = *slot;
            *slot = reinterpret_cast<HIMAGELIST>(lParam);
            Repaint(hwnd);
            // The former image list goes back to the caller; it is not destroyed here.
            return reinterpret_cast<LRESULT>(old);
        }
        case LVM_GETITEMCOUNT:
            return Count(st);
        case LVM_SETITEMCOUNT:
            // A hint for memory only: the number of items does not change, and the cap keeps a
            // huge count from reserving too much.
            st->items.reserve(std::min<size_t>(wParam, 100000));
            return TRUE;
        case LVM_INSERTITEM:
            return InsertItem(hwnd, st, reinterpret_cast<const LVITEM*>(lParam));
        case LVM_SETITEM:
            return SetItem(hwnd, st, reinterpret_cast<const LVITEM*>(lParam));
        case LVM_GETITEM:
            return GetItem(hwnd, st, reinterpret_cast<LVITEM*>(lParam));
        case LVM_DELETEITEM:
            return DeleteItem(hwnd, st, i) ? TRUE : FALSE;
        case LVM_DELETEALLITEMS:
            return DeleteAll(hwnd, st) ? TRUE : FALSE;
        case LVM_SETITEMTEXT: {
            auto* in = reinterpret_cast<const LVITEM*>(lParam);
            // The item comes from wParam here, not from iItem as in LVM_SETITEM.
            if (!in || !Valid(st, i) || in->iSubItem < 0 || in->iSubItem > 255) return FALSE;
            SetText(st->items[static_cast<size_t>(i)], in->iSubItem, in->pszText);
            Repaint(hwnd);
            return TRUE;
        }
        case LVM_GETITEMTEXT: {
            auto* out = reinterpret_cast<LVITEM*>(lParam);
            // Room for at least the final null is required, since the length is then measured in
            // the buffer. The result is the number of characters copied, which is less than the
            // full text if it was cut.
            if (!out || !Valid(st, i) || !out->pszText || out->cchTextMax <= 0) return 0;
            CopyOut(LvItemText(hwnd, st, i, out->iSubItem), out->pszText, out->cchTextMax);
            return static_cast<LRESULT>(strlen(out->pszText));
        }
        case LVM_SETITEMSTATE: {
            auto* in = reinterpret_cast<const LVITEM*>(lParam);
            if (!in) return FALSE;
            // -1 applies the change to all items; a refusal for one does not stop the rest, and
            // the answer is TRUE regardless.
            if (i == -1) {
                for (int k = 0; k < Count(st); ++k) ChangeState(hwnd, st, k, in->state, in->stateMask);
                return TRUE;
            }
            return Valid(st, i) && ChangeState(hwnd, st, i, in->state, in->stateMask) ? TRUE : FALSE;
        }
        case LVM_GETITEMSTATE:
            return Valid(st, i)
                       ? static_cast<LRESULT>(st->items[static_cast<size_t>(i)].state & static_cast<UINT>(lParam))
                       : 0;
        case LVM_GETSELECTEDCOUNT: {
            // Counted afresh on each call, so there is no counter to keep in step with state
            // changes.
            int c = 0;
            for (auto& it : st->items) c += (it.state & LVIS_SELECTED) ? 1 : 0;
            return c;
        }
        case LVM_GETNEXTITEM:
            return NextItem(st, i, static_cast<UINT>(lParam));
        case LVM_FINDITEM:
            return FindItem(hwnd, st, i, reinterpret_cast<const LVFINDINFO*>(lParam));
        case LVM_GETITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r || !Valid(st, i)) return FALSE;
            // The caller puts the wanted part in left, so it is read before the rectangle is
            // overwritten.
            switch (r->left) {
                case LVIR_ICON:
                    *r = LvIconRect(hwnd, st, i);
                    break;
                case LVIR_LABEL:
                    *r = LvLabelRect(hwnd, st, i);
                    break;
                case LVIR_SELECTBOUNDS: {
                    RECT b = LvItemBounds(hwnd, st, i);
                    // Outside the icon views the selection begins at the image and leaves out the
                    // check box before it.
                    if (!IsIconView(hwnd)) b.left = LvIconRect(hwnd, st, i).left;
                    *r = b;
                    break;
                }
                default:
                    *r = LvItemBounds(hwnd, st, i);
                    break;
            }
            return TRUE;
        }
        case LVM_GETSUBITEMRECT: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r || !Valid(st, i) || ViewOf(hwnd) != LVS_REPORT) return FALSE;
            // On input top holds the column and left the wanted part; both are read before the
            // result replaces them. Column 0 is accepted even in a list without columns. Its
            // bounds are those of the whole row, while other columns give their own cell.
            int col = r->top;
            if (col < 0 || col >= std::max<int>(1, static_cast<int>(st->columns.size()))) return FALSE;
            if (col == 0 && r->left == LVIR_LABEL) *r = LvLabelRect(hwnd, st, i);
            else if (col == 0 && r->left == LVIR_ICON) *r = LvIconRect(hwnd, st, i);
            else *r = col == 0 && r->left == LVIR_BOUNDS ? LvItemBounds(hwnd, st, i) : LvSubItemRect(hwnd, st, i, col);
            return TRUE;
        }
        case LVM_HITTEST:
        case LVM_SUBITEMHITTEST: {
            auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
            if (!info) return -1;
            int sub = -1;
            info->iItem = LvHitTest(hwnd, st, info->pt, &info->flags, &sub);
            // Written for this message alone; a plain hit test leaves the caller's iSubItem as it
            // was.
            if (msg == LVM_SUBITEMHITTEST) info->iSubItem = sub;
            return info->iItem;
        }
        case LVM_ENSUREVISIBLE:
            if (!Valid(st, i)) return FALSE;
            LvEnsureVisible(hwnd, st, i, lParam != 0);
            Repaint(hwnd);
            return TRUE;
        case LVM_SCROLL:
            // The message gives distances, while LvScrollTo takes the position to reach.
            LvScrollTo(hwnd, st, st->scrollX + static_cast<int>(wParam), st->scrollY + static_cast<int>(lParam));
            return TRUE;
        case LVM_GETTOPINDEX:
            if (IsIconView(hwnd)) return 0;
            // Scrolled by 90 with rows of 20, the top item is 4. The count caps the answer for
            // short lists.
            return std::min(Count(st), st->scrollY / std::max(1, LvRowHeight(hwnd, st)));
        case LVM_GETCOUNTPERPAGE: {
            if (IsIconView(hwnd)) return Count(st);
            RECT view = LvGeometryOf(hwnd, st).view;
            return std::max(0, static_cast<int>(view.bottom - view.top) / std::max(1, LvRowHeight(hwnd, st)));
        }
        case LVM_GETORIGIN: {
            auto* p = reinterpret_cast<POINT*>(lParam);
            if (!p || ViewOf(hwnd) == LVS_REPORT || ViewOf(hwnd) == LVS_LIST) return FALSE;
            *p = POINT{0, st->scrollY};
            return TRUE;
        }
        case LVM_GETVIEWRECT: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r || ViewOf(hwnd) == LVS_REPORT) return FALSE;
            RECT all{0, 0, 0, 0};
            for (int k = 0; k < Count(st); ++k) {
                RECT b = LvItemBounds(hwnd, st, k);
                // UnionRect ignores empty rectangles, so the initial zero one does not stretch the
                // result to the origin.
                UnionRect(&all, &all, &b);
            }
            *r = all;
            return TRUE;
        }
        case LVM_REDRAWITEMS:
        case LVM_UPDATE:
            // The whole control is repainted, whatever range the caller names.
            Repaint(hwnd);
            return TRUE;
        case LVM_ARRANGE:
            // Slots follow the index, so icons moved by hand return to list order.
            for (int k = 0; k < Count(st); ++k) st->items[static_cast<size_t>(k)].pos = LvGridSlot(hwnd, st, k);
            Repaint(hwnd);
            return TRUE;
        case LVM_SETITEMPOSITION:
        case LVM_SETITEMPOSITION32: {
            if (!Valid(st, i)) return FALSE;
            POINT p;
            // The older message packs two 16-bit coordinates into lParam, the other passes a
            // pointer to a full POINT.
            if (msg == LVM_SETITEMPOSITION) p = PointOf(lParam);
            else if (lParam) p = *reinterpret_cast<const POINT*>(lParam);
            else return FALSE;
            st->items[static_cast<size_t>(i)].pos = POINT{p.x, p.y};
            Repaint(hwnd);
            return TRUE;
        }
        case LVM_GETITEMPOSITION: {
            auto* p = reinterpret_cast<POINT*>(lParam);
            if (!p || !Valid(st, i)) return FALSE;
            // Item bounds move with the vertical scroll; adding scrollY below turns them back into
            // a position within the list.
            RECT b = LvItemBounds(hwnd, st, i);
            *p = POINT{b.left, b.top + st->scrollY};
            return TRUE;
        }
        case LVM_GETSTRINGWIDTH:
            return lParam ? TextWidth(hwnd, reinterpret_cast<const char*>(lParam)) : 0;
        case LVM_SETICONSPACING: {
            // Read before the change, as the message returns the spacing in effect until now. An
            // lParam of -1 resets the field to zeros, giving up the program's own spacing.
            SIZE old = LvSpacing(hwnd, st);
            if (lParam == -1) st->spacing = SIZE{0, 0};
            else st->spacing = SIZE{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            Repaint(hwnd);
            return MAKELONG(old.cx, old.cy);
        }
        case LVM_GETITEMSPACING: {
            if (wParam) {
                int w = st->listColumnWidth > 0 ? st->listColumnWidth : 120;
                return MAKELONG(w, LvRowHeight(hwnd, st));
            }
            SIZE s = LvSpacing(hwnd, st);
            return MAKELONG(s.cx, s.cy);
        }
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            DWORD old = st->exStyle;
            // A mask of 0 means all bits. Otherwise bits outside it survive: old 4, mask 0x20 and
            // value 0x20 give 0x24.
            DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
            st->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
            // Turning check boxes on gives an empty box to items without a state image, as
            // InsertItem does for new ones. The states are written directly, so the parent gets no
            // notices for this.
            if ((st->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
                for (auto& it : st->items)
                    if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
            if (st->header) {
                DWORD hs = StyleOf(st->header);
                DWORD want = (st->exStyle & LVS_EX_HEADERDRAGDROP) ? (hs | HDS_DRAGDROP) : (hs & ~HDS_DRAGDROP);
                if (want != hs) SetWindowLong(st->header, GWL_STYLE, static_cast<LONG>(want));
            }
            Repaint(hwnd);
            return static_cast<LRESULT>(old);
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return static_cast<LRESULT>(st->exStyle);
        case LVM_SETHOTITEM: {
            int old = st->hot;
            // An invalid index clears the hot item. Unlike a mouse move, this does not ask the
            // parent.
            st->hot = Valid(st, i) ? i : -1;
            Repaint(hwnd);
            return old;
        }
        case LVM_GETHOTITEM:
            return st->hot;
        case LVM_GETSELECTIONMARK:
            return st->mark;
        case LVM_SETSELECTIONMARK: {
            int old = st->mark;
            // The index is in lParam here, and an invalid one clears the mark.
            st->mark = Valid(st, static_cast<int>(lParam)) ? static_cast<int>(lParam) : -1;
            return old;
        }
        case LVM_SORTITEMS: {
            auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
            if (!compare) return FALSE;
            LPARAM sortParam = static_cast<LPARAM>(wParam);
            // The program's function receives the lParam values of two items, not their indexes.
            // Stable sorting keeps items it calls equal in their present order. State and texts
            // travel with the items, so the selection stays on the same ones.
            std::stable_sort(st->items.begin(), st->items.end(), [&](const LvItem& a, const LvItem& b) {
                return compare(a.param, b.param, sortParam) < 0;
            });
            // Both hold positions, which name other items after the sort.
            st->hot = st->mark = -1;
            Repaint(hwnd);
            return TRUE;
        }
        case LVM_GETHEADER:
            return reinterpret_cast<LRESULT>(st->header);
        case LVM_INSERTCOLUMN:
            return InsertColumn(hwnd, st, i, reinterpret_cast<const LVCOLUMN*>(lParam));
        case LVM_DELETECOLUMN:
            if (i < 0 || i >= static_cast<int>(st->columns.size())) return FALSE;
            // Column and header item go together to keep the indexes of both in step. The items
            // keep their sub-item texts, which other columns may show.
            st->columns.erase(st->columns.begin() + i);
            if (st->header) SendMessage(st->header, HDM_DELETEITEM, wParam, 0);
            LvSyncOrder(st);
            LvClampScroll(hwnd, st);
            Repaint(hwnd);
            return TRUE;
        case LVM_GETCOLUMN: {
            auto* out = reinterpret_cast<LVCOLUMN*>(lParam);
            if (!out || i < 0 || i >= static_cast<int>(st->columns.size())) return FALSE;
            const LvColumn& c = st->columns[static_cast<size_t>(i)];
            if (out->mask & LVCF_FMT) out->fmt = c.fmt;
            if (out->mask & LVCF_WIDTH) out->cx = c.cx;
            if (out->mask & LVCF_TEXT) CopyOut(c.text, out->pszText, out->cchTextMax);
            if (out->mask & LVCF_SUBITEM) out->iSubItem = c.subItem;
            if (out->mask & LVCF_IMAGE) out->iImage = c.image;
            if (out->mask & LVCF_ORDER) {
                // order lists column indexes from left to right, and the answer is the place of
                // this one in it: with 2, 0, 1 column 0 is at 1. A column not found there reports
                // its own index.
                auto at = std::find(st->order.begin(), st->order.end(), i);
                out->iOrder = at == st->order.end() ? i : static_cast<int>(at - st->order.begin());
            }
            return TRUE;
        }
        case LVM_SETCOLUMN: {
            auto* in = reinterpret_cast<const LVCOLUMN*>(lParam);
            if (!in || i < 0 || i >= static_cast<int>(st->columns.size())) return FALSE;
            LvColumn& c = st->columns[static_cast<size_t>(i)];
            if (in->mask & LVCF_FMT) c.fmt = in->fmt;
            if ((in->mask & LVCF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACK) c.text = in->pszText;
            if (in->mask & LVCF_SUBITEM) c.subItem = in->iSubItem;
            if (in->mask & LVCF_IMAGE) c.image = in->iImage;
            if (st->header) {
                HDITEM h{};
                // Text and format are sent whether or not they changed, taken from the updated
                // column, so the header ends up with the same values.
                h.mask = HDI_TEXT | HDI_FORMAT | ((in->mask & LVCF_ORDER) ? HDI_ORDER : 0);
                h.pszText = const_cast<char*>(c.text.c_str());
                h.fmt = HeaderFormat(c.fmt);
                h.iOrder = in->iOrder;
                SendMessage(st->header, HDM_SETITEM, wParam, reinterpret_cast<LPARAM>(&h));
                LvSyncOrder(st);
            }
            // Left to the end so that autosizing measures the new title and sub-item.
            // SetColumnWidth also informs the header and repaints.
            if (in->mask & LVCF_WIDTH) return SetColumnWidth(hwnd, st, i, in->cx);
            Repaint(hwnd);
            return TRUE;
        }
        case LVM_GETCOLUMNWIDTH:
            if (ViewOf(hwnd) == LVS_LIST) return st->listColumnWidth > 0 ? st->listColumnWidth : 120;
            return i >= 0 && i < static_cast<int>(st->columns.size()) ? st->columns[static_cast<size_t>(i)].cx : 0;
        case LVM_SETCOLUMNWIDTH:
            // The low word is widened with its sign, so 0xFFFF arrives as -1, LVSCW_AUTOSIZE, and
            // 0xFFFE as -2, LVSCW_AUTOSIZE_USEHEADER.
            return SetColumnWidth(hwnd, st, i, static_cast<SHORT>(LOWORD(lParam)));
        case LVM_GETCOLUMNORDERARRAY: {
            auto* out = reinterpret_cast<int*>(lParam);
            // wParam tells how many entries the caller's array holds. A larger array is fine, a
            // smaller one is refused before anything is written.
            if (!out || i < static_cast<int>(st->order.size())) return FALSE;
            std::copy(st->order.begin(), st->order.end(), out);
            return TRUE;
        }
        case LVM_SETCOLUMNORDERARRAY: {
            // The array must have one entry for each column. The header applies the order first
            // and may reject it; the list's own copy is refreshed only after it agrees.
            if (!lParam || i != static_cast<int>(st->columns.size()) || !st->header) return FALSE;
            if (!SendMessage(st->header, HDM_SETORDERARRAY, wParam, lParam)) return FALSE;
            LvSyncOrder(st);
            Repaint(hwnd);
            return TRUE;
        }
    }
    // Reached by messages without a case above and by timers that are not the list's own.
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
