// The tree view's geometry (rows, item parts, scroll bar) and its painting.
#include "treeview.h"

namespace user::detail {

// Turns the item tree into a flat list of rows, measures where each row's parts go, and draws
// them. PaintTree leads: ShownRows flattens the tree, GeometryOf sizes the rows and decides on a
// scroll bar from their count, ClampTop brings the first row into range, and PaintItem then draws
// the rows in view from the rectangles PartsOf gives. The row list is rebuilt on each paint, so a
// row index holds only until items are added, removed, expanded or collapsed. Depth counts parents
// up to the hidden root, which itself gives 0, as null does.
int DepthOf(const TreeNode* n) {
    int depth = -1;
    for (; n && n->parent; n = n->parent) ++depth;
    return std::max(0, depth);
}

std::vector<TreeNode*> ShownRows(TreeState* st) {
    std::vector<TreeNode*> rows;
    std::vector<TreeNode*> stack;
    // Siblings are pushed last to first so that the first is popped first. With A expanded over B
    // and C, and then D, the stack holds D, A; popping A adds C, B, and the rows come out A, B, C,
    // D.
    for (auto it = st->root.kids.rbegin(); it != st->root.kids.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        rows.push_back(n);
        if (IsExpanded(n))
            for (auto it = n->kids.rbegin(); it != n->kids.rend(); ++it) stack.push_back(it->get());
    }
    return rows;
}

namespace {

int ImageHeight(HIMAGELIST list) {
    int w = 0, h = 0;
    if (list) ImageList_GetIconSize(list, &w, &h);
    return h;
}

int ImageWidth(HIMAGELIST list) {
    int w = 0, h = 0;
    if (list) ImageList_GetIconSize(list, &w, &h);
    return w;
}

// A height set on the control wins; otherwise the taller of text and image decides. Text of 13 and
// images of 16 give max(17, 18) = 18.
int RowHeight(HWND hwnd, TreeState* st) {
    if (st->itemHeight > 0) return st->itemHeight;
    return std::max(ControlTextHeight(hwnd) + 4, ImageHeight(st->images) + 2);
}

// These widths match the edge or frame PaintTree draws inside the client area; the client edge
// takes precedence over WS_BORDER.
int BorderOf(HWND hwnd) {
    if (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) return 2;
    return (StyleOf(hwnd) & WS_BORDER) ? 1 : 0;
}

// Measures with the font selected in dc, so the caller must select the control's font first.
int TextWidth(HDC dc, const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

}  // namespace

TreeGeometry GeometryOf(HWND hwnd, TreeState* st, int rowCount) {
    TreeGeometry g;
    RECT client;
    GetClientRect(hwnd, &client);
    int border = BorderOf(hwnd);
    RECT inner{client.left + border, client.top + border, client.right - border, client.bottom - border};
    // At least 1, as the next line divides by it.
    g.rowHeight = std::max(1, RowHeight(hwnd, st));
    g.fit = std::max(1, static_cast<int>(inner.bottom - inner.top) / g.rowHeight);
    g.content = inner;
    // The bar takes width only, so fit stays right after the content is narrowed. An inner height
    // of 100 with rows of 18 fits 5; a sixth item brings in the bar.
    if (rowCount > g.fit) {
        int width = GetSystemMetrics(SM_CXVSCROLL);
        g.bar = RECT{inner.right - width, inner.top, inner.right, inner.bottom};
        g.content.right = g.bar.left;
    }
    return g;
}

void ClampTop(TreeState* st, const TreeGeometry& g, int rowCount) {
    // With 12 rows and 5 fitting, top stays within 0 to 7; when all rows fit it returns to 0.
    st->top = std::clamp(st->top, 0, std::max(0, rowCount - g.fit));
}

TreeItemParts PartsOf(HWND hwnd, TreeState* st, const TreeGeometry& g, const TreeNode* n, int row) {
    TreeItemParts p;
    // A row above top gets a y above the content; nothing is clipped here.
    int y = g.content.top + (row - st->top) * g.rowHeight;
    p.row = RECT{g.content.left, y, g.content.right, y + g.rowHeight};
    DWORD style = StyleOf(hwnd);
    p.level = DepthOf(n) + ((style & TVS_LINESATROOT) ? 1 : 0);
    int x = g.content.left + p.level * st->indent;
    // At level 0 there is no indent column to hold a button, so top-level items have one only with
    // TVS_LINESATROOT.
    if (p.level > 0 && (style & TVS_HASBUTTONS) && HasButton(n)) {
        // The middle of the last indent column, where PaintLines runs its vertical line. With an
        // indent of 19 at level 1, that is 10 pixels from the content's left edge.
        int cx = x - st->indent / 2, cy = y + g.rowHeight / 2;
        p.button = RECT{cx - 4, cy - 4, cx + 5, cy + 5};
    }
    if (st->images) {
        int w = ImageWidth(st->images);
        p.image = RECT{x, y, x + w, y + g.rowHeight};
        x += w + 3;
    }
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
    // The 6 extra pixels leave 3 on either side of the text; PaintItem insets its text to match.
    int width = TextWidth(dc, n->text) + 6;
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    p.label = RECT{x, y, x + width, y + g.rowHeight};
    return p;
}

ViewBar BarOf(TreeState* st, const TreeGeometry& g, int rowCount) {
    ViewBar b;
    b.vertical = true;
    b.rect = g.bar;
    b.range = rowCount;
    b.page = g.fit;
    b.pos = st->top;
    return b;
}

namespace {

void Line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

bool HasNextSibling(const TreeNode* n) { return n->parent && n->parent->kids.back().get() != n; }

// The dotted lines that join an item to its parent and its siblings.
void PaintLines(HWND hwnd, HDC dc, TreeState* st, const TreeItemParts& p, const TreeNode* n) {
    if (p.level == 0) return;
    int mid = (p.row.top + p.row.bottom) / 2;
    auto column = [&](int level) { return static_cast<int>(p.row.left) + level * st->indent - st->indent / 2; };
    int x = column(p.level);
    bool firstAtRoot = n->parent == &st->root && st->root.kids.front().get() == n;
    // The first top-level item has nothing above to join, so its line starts at the middle. A last
    // sibling's line stops there, with mid + 1 because LineTo leaves out its end point.
    Line(dc, x, firstAtRoot ? mid : p.row.top, x, HasNextSibling(n) ? p.row.bottom : mid + 1);
    Line(dc, x, mid, p.row.left + p.level * st->indent, mid);
    int level = p.level - 1;
    // An ancestor with a later sibling needs its line carried through this row. Stopping at level
    // 0 skips top-level ancestors when they have no column of their own.
    for (const TreeNode* a = n->parent; a && a != &st->root && level > 0; a = a->parent, --level)
        if (HasNextSibling(a)) Line(dc, column(level), p.row.top, column(level), p.row.bottom);
    (void)hwnd;
}

void PaintButton(HDC dc, const RECT& r, bool expanded) {
    // The fill covers the dotted lines crossing the button, so the button must be painted after
    // them.
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    Line(dc, r.left + 2, cy, r.right - 2, cy);
    // The upright stroke turns the minus of an expanded item into a plus.
    if (!expanded) Line(dc, cx, r.top + 2, cx, r.bottom - 2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PaintItem(HWND hwnd, HDC dc, TreeState* st, const TreeGeometry& g, TreeNode* n, int row, bool focused) {
    TreeItemParts p = PartsOf(hwnd, st, g, n, row);
    DWORD style = StyleOf(hwnd);
    if (style & TVS_HASLINES) {
        HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ old = SelectObject(dc, pen);
        PaintLines(hwnd, dc, st, p, n);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    if (p.button.right > p.button.left) PaintButton(dc, p.button, IsExpanded(n));
    bool selected = n == st->caret;
    if (st->images) {
        int h = 0, w = 0;
        ImageList_GetIconSize(st->images, &w, &h);
        int image = selected ? n->selectedImage : n->image;
        // The image rectangle spans the whole row, so the icon is centred in it: 16 high in a row
        // of 18 starts 1 pixel down.
        int y = (p.image.top + p.image.bottom - h) / 2;
        if (image >= 0) ImageList_Draw(st->images, image, dc, p.image.left, y, ILD_TRANSPARENT);
    }
    if (n == st->editing) return;  // the edit box stands over the label
    COLORREF text = GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    if (selected && focused) {
        FillRect(dc, &p.label, GetSysColorBrush(COLOR_HIGHLIGHT));
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (selected && (style & TVS_SHOWSELALWAYS)) {
        FillRect(dc, &p.label, GetSysColorBrush(COLOR_BTNFACE));
    }
    SetTextColor(dc, text);
    SetBkMode(dc, TRANSPARENT);
    RECT t = p.label;
    t.left += 3;
    DrawText(dc, n->text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (selected && focused) DrawFocusRect(dc, &p.label);
}

void PaintBar(HWND hwnd, HDC dc, TreeState* st, const TreeGeometry& g, int rowCount) {
    ViewBar bar = BarOf(st, g, rowCount);
    PaintViewBar(hwnd, dc, bar, ViewBarShownPressed(st->bar, bar, 0));
}

}  // namespace

void PaintTree(HWND hwnd, HDC dc, TreeState* st) {
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    std::vector<TreeNode*> rows = ShownRows(st);
    int count = static_cast<int>(rows.size());
    TreeGeometry g = GeometryOf(hwnd, st, count);
    // Rows may have gone since top was set, as when a parent is collapsed, so painting itself may
    // change st->top.
    ClampTop(st, g, count);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
    bool focused = GetFocus() == hwnd;
    // The clip keeps rows off the border and the bar; restoring the saved state lifts it before
    // those are drawn.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, g.content.left, g.content.top, g.content.right, g.content.bottom);
    // One row beyond fit is included, as the space left below the whole rows may show part of it.
    for (int i = st->top; i < count && i <= st->top + g.fit; ++i) PaintItem(hwnd, dc, st, g, rows[i], i, focused);
    RestoreDC(dc, saved);
    PaintBar(hwnd, dc, st, g, count);
    RECT frame = client;
    if (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
    else if (StyleOf(hwnd) & WS_BORDER) FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
    SelectObject(dc, oldFont);
}

}  // namespace user::detail
