// Where a list view's items are: rows of the report and list views, cells of
// the icon view, and the hit test over them.
#include "listview.h"

namespace user::detail {

namespace {
constexpr int kStateWidth = 16;              // the check box or state image column
constexpr int kIconPadX = 5, kIconPadY = 4;  // around the image of an icon-view item
constexpr int kListColumnDefault = 120;

// Gives 0 by 0 for a null list; the callers rely on that, either adding nothing or testing cx for
// 0 to fall back to a 32 by 32 icon.
SIZE ImageSize(HIMAGELIST list) {
    int cx = 0, cy = 0;
    if (list) ImageList_GetIconSize(list, &cx, &cy);
    return SIZE{cx, cy};
}

// Where the first column's cell starts on a row: it moves when the columns are reordered.
int FirstCellLeft(HWND hwnd, ListViewState* st, const RECT& row) {
    // Without report columns there is a single cell, which starts at the row's own left edge.
    if (ViewOf(hwnd) != LVS_REPORT || st->columns.empty()) return row.left;
    // row.left already carries the horizontal scroll, so only the column offset is added. With
    // widths 100 and 60 shown in the order 1, 0, the first column's cell starts 60 to the right.
    return row.left + LvColumnLeft(st, 0);
}

int ListColumnWidth(ListViewState* st) { return st->listColumnWidth > 0 ? st->listColumnWidth : kListColumnDefault; }

// Only rows that fit whole count: a height of 100 with rows of 17 gives 5. The result is at least
// 1 because LvItemBounds divides by it.
int RowsPerColumn(HWND hwnd, ListViewState* st) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return std::max(1, static_cast<int>(rc.bottom) / std::max(1, LvRowHeight(hwnd, st)));
}
}  // namespace

bool LvShowsChecks(ListViewState* st) { return (st->exStyle & LVS_EX_CHECKBOXES) || st->stateImages; }

// The tallest of text, small image and state image decides, so one height serves every row. Text
// of 13 gives 17; with state images 20 high the row grows to 21. Check boxes without an image list
// still reserve 14 plus 1.
int LvRowHeight(HWND hwnd, ListViewState* st) {
    int h = ControlTextHeight(hwnd) + 4;
    h = std::max<int>(h, ImageSize(st->small).cy + 1);
    if (LvShowsChecks(st)) h = std::max<int>(h, std::max<int>(ImageSize(st->stateImages).cy, 14) + 1);
    return h;
}

// Measured from the header window itself, so LvLayoutHeader must have placed and shown it before
// row positions are asked for. A header that isn't visible takes no room.
int LvHeaderBottom(HWND hwnd, ListViewState* st) {
    if (ViewOf(hwnd) != LVS_REPORT || !st->header || !IsWindowVisible(st->header)) return 0;
    RECT r;
    GetWindowRect(st->header, &r);
    POINT p{r.left, r.bottom};
    ScreenToClient(hwnd, &p);
    return std::max(0, static_cast<int>(p.y));
}

// Leaves room for the padded image and two lines of label. Without an image list and with text 13
// high, the cell is 75 by 72 (32 + 8 + 26 + 6).
SIZE LvDefaultSpacing(HWND hwnd, ListViewState* st) {
    SIZE icon = ImageSize(st->normal);
    if (icon.cx == 0) icon = SIZE{32, 32};
    return SIZE{std::max<LONG>(75, icon.cx + 2 * kIconPadX + 10),
                icon.cy + 2 * kIconPadY + 2 * ControlTextHeight(hwnd) + 6};
}

// Each axis falls back to the default on its own, so setting only the width keeps the default
// height.
SIZE LvSpacing(HWND hwnd, ListViewState* st) {
    SIZE d = LvDefaultSpacing(hwnd, st);
    return SIZE{st->spacing.cx > 0 ? st->spacing.cx : d.cx, st->spacing.cy > 0 ? st->spacing.cy : d.cy};
}

// Slots fill left to right, then down. The index may lie past the last item; the row count then
// includes it.
POINT LvGridSlot(HWND hwnd, ListViewState* st, int index) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    SIZE s = LvSpacing(hwnd, st);
    int columns = std::max(1, static_cast<int>(rc.right) / std::max<int>(1, s.cx));
    // Rows that overflow bring the scroll bar, which takes its width from the grid.
    int n = std::max(index + 1, static_cast<int>(st->items.size()));
    // The division rounds the row count up. With 12 items, cells of 75 by 72 and a client of 380
    // by 200, 5 columns need 3 rows, or 216, which overflows; less a bar of 17, only 4 columns
    // fit, and index 5 lands at (75, 72).
    if (!(StyleOf(hwnd) & LVS_NOSCROLL) && (n + columns - 1) / columns * s.cy > rc.bottom)
        columns = std::max(1, static_cast<int>(rc.right - GetSystemMetrics(SM_CXVSCROLL)) / std::max<int>(1, s.cx));
    return POINT{(index % columns) * s.cx, (index / columns) * s.cy};
}

// Adds the widths of the columns shown before this one: widths 100, 60 and 40 in the order 2, 0, 1
// put column 1 at 140. Order entries that no longer name a column are skipped.
int LvColumnLeft(ListViewState* st, int column) {
    int x = 0;
    for (int c : st->order) {
        if (c == column) return x;
        if (c >= 0 && c < static_cast<int>(st->columns.size())) x += st->columns[static_cast<size_t>(c)].cx;
    }
    // Not in the order (it is being changed): the insertion order.
    x = 0;
    for (int k = 0; k < column && k < static_cast<int>(st->columns.size()); ++k)
        x += st->columns[static_cast<size_t>(k)].cx;
    return x;
}

void LvSyncOrder(ListViewState* st) {
    int n = static_cast<int>(st->columns.size());
    std::vector<int> order(static_cast<size_t>(n));
    // The count is compared before the array is fetched, since header and list can differ while a
    // column is being added or removed. Any mismatch or failure gives the insertion order.
    bool ok =
        st->header && n > 0 && SendMessage(st->header, HDM_GETITEMCOUNT, 0, 0) == n &&
        SendMessage(st->header, HDM_GETORDERARRAY, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(order.data()));
    if (!ok)
        for (int k = 0; k < n; ++k) order[static_cast<size_t>(k)] = k;
    st->order = order;
}

int LvTotalColumnWidth(ListViewState* st) {
    int w = 0;
    for (auto& c : st->columns) w += c.cx;
    return w;
}

// Scrolling is already subtracted here, and the other rectangles build on this one. It must not
// call LvGeometryOf, which reaches this function through LvContentHeight and would recurse. The
// index has to be valid, as the icon view may read the item's stored position.
RECT LvItemBounds(HWND hwnd, ListViewState* st, int i) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    int rowH = LvRowHeight(hwnd, st);
    switch (ViewOf(hwnd)) {
        case LVS_REPORT: {
            // With the header ending at 20, rows of 17 and scrollY 34, item 3 starts at 20 + 51 -
            // 34 = 37.
            int top = LvHeaderBottom(hwnd, st) + i * rowH - st->scrollY;
            int width = st->columns.empty() ? rc.right : LvTotalColumnWidth(st);
            return RECT{-st->scrollX, top, width - st->scrollX, top + rowH};
        }
        case LVS_LIST:
        case LVS_SMALLICON: {
            // Items run down a column before starting the next one: with 5 rows per column and a
            // width of 120, item 7 is at x 120, two rows down.
            int per = RowsPerColumn(hwnd, st), w = ListColumnWidth(st);
            int x = (i / per) * w, y = (i % per) * rowH - st->scrollY;
            return RECT{x, y, x + w, y + rowH};
        }
        default: {
            // Auto-arrange computes the cell from the index and ignores the stored position.
            POINT p =
                (StyleOf(hwnd) & LVS_AUTOARRANGE) ? LvGridSlot(hwnd, st, i) : st->items[static_cast<size_t>(i)].pos;
            SIZE s = LvSpacing(hwnd, st);
            return RECT{p.x, p.y - st->scrollY, p.x + s.cx, p.y - st->scrollY + s.cy};
        }
    }
}

RECT LvStateRect(HWND hwnd, ListViewState* st, int i) {
    RECT b = LvItemBounds(hwnd, st, i);
    // A zero-width rectangle contains no point, so the hit test needs no separate case for lists
    // without checks.
    if (!LvShowsChecks(st)) return RECT{b.left, b.top, b.left, b.bottom};
    if (IsIconView(hwnd)) {
        RECT icon = LvIconRect(hwnd, st, i);
        return RECT{icon.left - kStateWidth, icon.bottom - kStateWidth, icon.left, icon.bottom};
    }
    // Indent counts in small-image widths, so it has no effect without a small image list.
    // LvIconRect repeats this sum and adds kStateWidth; change both together or box and icon will
    // overlap.
    int x = FirstCellLeft(hwnd, st, b) + 2 + st->items[static_cast<size_t>(i)].indent * ImageSize(st->small).cx;
    return RECT{x, b.top, x + kStateWidth, b.bottom};
}

RECT LvIconRect(HWND hwnd, ListViewState* st, int i) {
    RECT b = LvItemBounds(hwnd, st, i);
    if (IsIconView(hwnd)) {
        SIZE icon = ImageSize(st->normal);
        if (icon.cx == 0) icon = SIZE{32, 32};
        int w = icon.cx + 2 * kIconPadX, h = icon.cy + 2 * kIconPadY;
        // Centred in the cell: a padded width of 42 in a cell of 75 starts 16 in, just enough for
        // the state box on its left.
        int left = b.left + ((b.right - b.left) - w) / 2;
        return RECT{left, b.top, left + w, b.top + h};
    }
    int x = FirstCellLeft(hwnd, st, b) + 2 + st->items[static_cast<size_t>(i)].indent * ImageSize(st->small).cx;
    if (LvShowsChecks(st)) x += kStateWidth;
    // Without small images the width is 0 and the label starts where the icon would.
    int w = st->small ? ImageSize(st->small).cx + 2 : 0;
    return RECT{x, b.top, x + w, b.bottom};
}

RECT LvLabelRect(HWND hwnd, ListViewState* st, int i) {
    RECT b = LvItemBounds(hwnd, st, i);
    RECT icon = LvIconRect(hwnd, st, i);
    // The maximum keeps the rectangle from turning inside out when the cell spacing is smaller
    // than the icon.
    if (IsIconView(hwnd)) return RECT{b.left + 2, icon.bottom, b.right - 2, std::max(icon.bottom, b.bottom - 2)};
    int right = b.right;
    // The label ends with the first column's cell, wherever that is shown, not with the row.
    if (ViewOf(hwnd) == LVS_REPORT && !st->columns.empty()) right = FirstCellLeft(hwnd, st, b) + st->columns[0].cx;
    return RECT{icon.right, b.top, std::max(icon.right, right), b.bottom};
}

RECT LvSubItemRect(HWND hwnd, ListViewState* st, int i, int column) {
    RECT b = LvItemBounds(hwnd, st, i);
    int x = b.left + LvColumnLeft(st, column);
    int w = column < static_cast<int>(st->columns.size()) ? st->columns[static_cast<size_t>(column)].cx : 0;
    return RECT{x, b.top, x + w, b.bottom};
}

// flags must be given, subItem may be null. The lowest index wins where icon cells overlap.
int LvHitTest(HWND hwnd, ListViewState* st, POINT p, UINT* flags, int* subItem) {
    RECT view = LvGeometryOf(hwnd, st).view;
    *flags = 0;
    if (subItem) *subItem = -1;
    if (p.y < view.top) *flags |= LVHT_ABOVE;
    if (p.y >= view.bottom) *flags |= LVHT_BELOW;
    if (p.x < view.left) *flags |= LVHT_TOLEFT;
    if (p.x >= view.right) *flags |= LVHT_TORIGHT;
    // Outside the view the directions combine, as in above and to the left, and no item is looked
    // at.
    if (*flags) return -1;
    bool report = ViewOf(hwnd) == LVS_REPORT;
    bool fullRow = (st->exStyle & LVS_EX_FULLROWSELECT) != 0;
    for (int i = 0; i < static_cast<int>(st->items.size()); ++i) {
        RECT b = LvItemBounds(hwnd, st, i);
        if (!PtInRect(&b, p)) continue;
        RECT state = LvStateRect(hwnd, st, i), icon = LvIconRect(hwnd, st, i), label = LvLabelRect(hwnd, st, i);
        if (report && subItem) {
            for (int c = 0; c < static_cast<int>(st->columns.size()); ++c) {
                RECT s = LvSubItemRect(hwnd, st, i, c);
                // The right edge is exclusive, so neighbouring columns never both claim a point.
                if (p.x >= s.left && p.x < s.right) *subItem = c;
            }
        }
        if (PtInRect(&state, p)) *flags = LVHT_ONITEMSTATEICON;
        else if (PtInRect(&icon, p)) *flags = LVHT_ONITEMICON;
        else if (PtInRect(&label, p) || (report && fullRow)) *flags = LVHT_ONITEMLABEL;
        else continue;  // beside the item's own parts
        // Views without columns report the label's sub-item, 0.
        if (subItem && *subItem < 0) *subItem = 0;
        return i;
    }
    *flags = LVHT_NOWHERE;
    return -1;
}

int LvContentHeight(HWND hwnd, ListViewState* st) {
    int n = static_cast<int>(st->items.size());
    switch (ViewOf(hwnd)) {
        case LVS_REPORT:
            return n * LvRowHeight(hwnd, st);
        case LVS_LIST:
        case LVS_SMALLICON:
            // Height of the fullest column, which is the first.
            return std::min(n, RowsPerColumn(hwnd, st)) * LvRowHeight(hwnd, st);
        default: {
            int bottom = 0;
            // Adding scrollY back cancels the scroll in the bounds, so the height doesn't change
            // while scrolling.
            for (int i = 0; i < n; ++i) bottom = std::max<int>(bottom, LvItemBounds(hwnd, st, i).bottom + st->scrollY);
            return bottom;
        }
    }
}

LvGeometry LvGeometryOf(HWND hwnd, ListViewState* st) {
    LvGeometry g;
    RECT rc;
    GetClientRect(hwnd, &rc);
    int top = std::min<int>(LvHeaderBottom(hwnd, st), rc.bottom);
    bool report = ViewOf(hwnd) == LVS_REPORT;
    bool bars = !(StyleOf(hwnd) & LVS_NOSCROLL);
    int contentH = LvContentHeight(hwnd, st);
    int contentW = report && !st->columns.empty() ? LvTotalColumnWidth(st) : 0;
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    // Each bar takes room from the other's direction: decide twice.
    bool needV = false, needH = false;
    // With 210 by 90 of content in 200 by 100 and bars of 17, the first pass finds only the
    // horizontal bar; the second sees 90 against 83 and adds the vertical one. LVS_NOSCROLL skips
    // both.
    for (int k = 0; k < 2 && bars; ++k) {
        needV = contentH > rc.bottom - top - (needH ? cy : 0);
        needH = contentW > rc.right - (needV ? cx : 0);
    }
    g.view = RECT{0, top, std::max<int>(0, rc.right - (needV ? cx : 0)),
                  std::max(top, static_cast<int>(rc.bottom) - (needH ? cy : 0))};
    g.vUnit = report ? std::max(1, LvRowHeight(hwnd, st)) : 1;
    int viewH = g.view.bottom - g.view.top, viewW = g.view.right - g.view.left;
    g.v.vertical = true;
    g.v.range = report ? static_cast<int>(st->items.size()) : contentH;
    // A partly visible last row doesn't count towards the page.
    g.v.page = report ? std::max(1, viewH / g.vUnit) : viewH;
    g.v.pos = st->scrollY / g.vUnit;
    if (needV) g.v.rect = RECT{g.view.right, top, static_cast<LONG>(rc.right), g.view.bottom};
    g.h.vertical = false;
    g.h.range = contentW;
    g.h.page = viewW;
    g.h.pos = st->scrollX;
    if (needH) g.h.rect = RECT{0, g.view.bottom, g.view.right, static_cast<LONG>(rc.bottom)};
    return g;
}

// Call after items, columns or size change. It repaints nothing in the list itself; that is left
// to the caller. With rows of 17, a scrollY of 40 becomes 34.
void LvClampScroll(HWND hwnd, ListViewState* st) {
    LvGeometry g = LvGeometryOf(hwnd, st);
    int oldX = st->scrollX;
    // The report scrolls by whole rows, so that the last row shows whole.
    st->scrollY = std::clamp(st->scrollY / g.vUnit, 0, g.v.MaxPos()) * g.vUnit;
    st->scrollX = std::clamp(st->scrollX, 0, g.h.MaxPos());
    if (st->scrollX != oldX) LvLayoutHeader(hwnd, st);
}

void LvScrollTo(HWND hwnd, ListViewState* st, int x, int y) {
    int oldX = st->scrollX, oldY = st->scrollY;
    st->scrollX = x;
    st->scrollY = y;
    LvClampScroll(hwnd, st);
    // The clamp moves the header only when it alters x itself, so an x already in range needs this
    // call.
    if (st->scrollX != oldX) LvLayoutHeader(hwnd, st);
    // Compared after clamping, so scrolling on at either end causes no repaint.
    if (st->scrollX != oldX || st->scrollY != oldY) InvalidateRect(hwnd, nullptr, TRUE);
}

void LvEnsureVisible(HWND hwnd, ListViewState* st, int i, bool partialOk) {
    if (i < 0 || i >= static_cast<int>(st->items.size())) return;
    LvGeometry g = LvGeometryOf(hwnd, st);
    RECT rc = g.view;
    int top = rc.top;
    RECT b = LvItemBounds(hwnd, st, i);
    if (partialOk && b.bottom > top && b.top < rc.bottom) return;
    if (ViewOf(hwnd) == LVS_REPORT) {
        // In whole rows, so that the item shows whole.
        int first = st->scrollY / g.vUnit;
        // Moves as little as possible: with 5 rows from row 2, item 9 makes row 5 the first, while
        // item 1 becomes the first row itself.
        if (i < first) first = i;
        else if (i >= first + g.v.page) first = i - g.v.page + 1;
        st->scrollY = first * g.vUnit;
        LvClampScroll(hwnd, st);
        return;
    }
    // Scrolling down stops at the item's top, so an item taller than the view shows its start. In
    // a view 100 high, one from 80 to 200 scrolls by 80, not 100.
    if (b.top < top) st->scrollY -= top - b.top;
    else if (b.bottom > rc.bottom) st->scrollY += std::min<int>(b.bottom - rc.bottom, b.top - top);
    LvClampScroll(hwnd, st);
}

// With scrollX 30 and a width of 200, the header sits at -30 and is 230 wide, so its right edge
// stays put.
void LvLayoutHeader(HWND hwnd, ListViewState* st) {
    if (!st->header) return;
    bool show = ViewOf(hwnd) == LVS_REPORT && !(StyleOf(hwnd) & LVS_NOCOLUMNHEADER);
    RECT rc;
    GetClientRect(hwnd, &rc);
    WINDOWPOS wp{};
    HDLAYOUT layout{&rc, &wp};
    if (SendMessage(st->header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout))) {
        // A header that keeps its own height (a skinned one) is only widened.
        RECT cur;
        GetWindowRect(st->header, &cur);
        int h = (cur.bottom - cur.top) > 0 ? (cur.bottom - cur.top) : wp.cy;
        // Scrolled columns take their titles along.
        SetWindowPos(st->header, nullptr, wp.x - st->scrollX, wp.y, wp.cx + st->scrollX, h,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Done even when the layout request fails, because LvHeaderBottom goes by this visibility.
    ShowWindow(st->header, show ? SW_SHOWNA : SW_HIDE);
}

}  // namespace user::detail
