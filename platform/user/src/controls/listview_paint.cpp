// Painting a list view: background, the parent's custom drawing, owner-drawn
// report rows, and the default look of items, check boxes and grid lines.
#include "listview.h"

namespace user::detail {

namespace {

// Painting runs in a fixed order: background, the parent's say over the whole control, the visible
// items, grid lines, scroll bars and the corner between them. For each visible item LvPaint either
// hands the row to the owner or, if the parent asked for it, offers the item for custom drawing
// and then falls back on DrawItem. Colours are resolved once per paint and passed by pointer
// through CustomDraw, so what the parent changes flows into the default look. The answer to the
// first notification decides which later ones are sent.
struct Colors {
    COLORREF bk, text, textBk;
};

// CLR_DEFAULT is resolved at each paint, so a changed system colour shows without touching the
// state. An unset text background becomes CLR_NONE, which DrawItem reads as "do not fill behind
// the text".
Colors ColorsOf(ListViewState* st) {
    return Colors{st->bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : st->bk,
                  st->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : st->text,
                  st->textBk == CLR_DEFAULT ? CLR_NONE : st->textBk};
}

// The two colours are both input and output: the parent sees the current values in the structure
// and whatever it leaves there is copied back. The result is the parent's CDRF_ flags, which
// callers test bit by bit.
LRESULT CustomDraw(HWND hwnd, DWORD stage, HDC dc, RECT rc, int item, int sub, UINT itemState, LPARAM param,
                   COLORREF* text, COLORREF* textBk) {
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = stage;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = rc;
    cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
    cd.nmcd.uItemState = itemState;
    cd.nmcd.lItemlParam = param;
    cd.clrText = *text;
    cd.clrTextBk = *textBk;
    cd.iSubItem = sub;
    LRESULT r = NotifyParent(hwnd, &cd.nmcd.hdr, NM_CUSTOMDRAW);
    *text = cd.clrText;
    *textBk = cd.clrTextBk;
    return r;
}

void DrawCheck(HDC dc, RECT r, int stateImage, HIMAGELIST images) {
    // State image numbers count from one; zero means the item has no check image.
    if (stateImage <= 0) return;
    int cy = (r.top + r.bottom) / 2;
    if (images) {
        int w = 0, h = 0;
        ImageList_GetIconSize(images, &w, &h);
        // The image list counts from zero, hence the minus one: state image 2 is list entry 1.
        ImageList_Draw(images, stateImage - 1, dc, r.left, cy - h / 2, ILD_TRANSPARENT);
        return;
    }
    // Without an image list a 13 by 13 box is drawn, centred on cy: it runs from cy - 6 up to, but
    // not including, cy + 7.
    RECT box{r.left + 1, cy - 6, r.left + 14, cy + 7};
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
    // State image 1 is the empty box; 2 and above get the tick.
    if (stateImage < 2) return;
    HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, box.left + 3, cy, nullptr);
    LineTo(dc, box.left + 5, cy + 3);
    LineTo(dc, box.left + 10, cy - 3);
    // The pen must leave the DC before it is deleted, since a selected pen cannot be freed.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The mask drops the other format flags, which share the same integer as the alignment.
UINT AlignOf(int fmt) {
    switch (fmt & LVCFMT_JUSTIFYMASK) {
        case LVCFMT_RIGHT:
            return DT_RIGHT;
        case LVCFMT_CENTER:
            return DT_CENTER;
        default:
            return DT_LEFT;
    }
}

// The default look of one item; `text` and `textBk` are the colours custom
// drawing left for an item that is not highlighted.
void DrawItem(HWND hwnd, HDC dc, ListViewState* st, int i, bool highlight, bool focusedWindow, COLORREF text,
              COLORREF textBk) {
    const LvItem& it = st->items[static_cast<size_t>(i)];
    bool report = ViewOf(hwnd) == LVS_REPORT;
    bool icon = IsIconView(hwnd);
    bool hotLook =
        i == st->hot &&
        (st->exStyle & (LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE | LVS_EX_UNDERLINEHOT));
    // A selection in an unfocused window is filled with the button face colour, so it keeps the
    // normal window text colour instead of the highlight one.
    COLORREF selText = GetSysColor(focusedWindow ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    RECT label = LvLabelRect(hwnd, st, i);
    RECT iconRect = LvIconRect(hwnd, st, i);

    // The state image number sits in bits 12 to 15 of the item state, so 0x2000 shifts down to 2,
    // a ticked box.
    if (LvShowsChecks(st))
        DrawCheck(dc, LvStateRect(hwnd, st, i), static_cast<int>((it.state & LVIS_STATEIMAGEMASK) >> 12),
                  st->stateImages);

    HIMAGELIST images = icon ? st->normal : st->small;
    if (images && it.image >= 0) {
        int w = 0, h = 0;
        ImageList_GetIconSize(images, &w, &h);
        int x = icon ? iconRect.left + (iconRect.right - iconRect.left - w) / 2 : iconRect.left + 1;
        int y =
            icon ? iconRect.top + (iconRect.bottom - iconRect.top - h) / 2 : (iconRect.top + iconRect.bottom - h) / 2;
        // In icon views the image itself is tinted for a selected item; elsewhere the highlight
        // behind the text is the only sign.
        UINT style = ILD_TRANSPARENT | ((highlight && icon) ? ILD_SELECTED : 0);
        ImageList_Draw(images, it.image, dc, x, y, style);
    }

    SetBkMode(dc, TRANSPARENT);
    if (report) {
        RECT row = LvItemBounds(hwnd, st, i);
        bool fullRow = (st->exStyle & LVS_EX_FULLROWSELECT) != 0;
        // A full row starts at the label, unless the first column was moved away from the left.
        if (LvColumnLeft(st, 0) == 0) row.left = label.left;
        if (highlight) {
            RECT fill = fullRow ? row : label;
            FillRect(dc, &fill, GetSysColorBrush(focusedWindow ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        } else if (textBk != CLR_NONE) {
            HBRUSH b = CreateSolidBrush(textBk);
            FillRect(dc, &row, b);
            DeleteObject(b);
        }
        // With no columns the loop still runs once, so the item's own text is drawn in the label.
        for (int c = 0; c < std::max<int>(1, static_cast<int>(st->columns.size())); ++c) {
            RECT cell = c == 0 ? label : LvSubItemRect(hwnd, st, i, c);
            // Columns after the first look up which sub-item they show, while column 0 always
            // shows sub-item 0 and is left-aligned whatever its format says.
            int sub = c == 0 || st->columns.empty() ? 0 : st->columns[static_cast<size_t>(c)].subItem;
            int fmt = st->columns.empty() || c == 0 ? LVCFMT_LEFT : st->columns[static_cast<size_t>(c)].fmt;
            bool lit = highlight && (c == 0 || fullRow);
            SetTextColor(dc, lit ? selText : hotLook ? GetSysColor(COLOR_HOTLIGHT) : text);
            InflateRect(&cell, -4, 0);
            // The text is inset by 4 pixels on both sides, so a column 8 pixels wide or less has
            // no room for text.
            if (cell.right <= cell.left) continue;
            std::string s = LvItemText(hwnd, st, i, sub);
            DrawText(dc, s.c_str(), -1, &cell,
                     AlignOf(fmt) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (focusedWindow && (it.state & LVIS_FOCUSED)) {
            RECT f = fullRow ? row : label;
            DrawFocusRect(dc, &f);
        }
        return;
    }

    std::string s = LvItemText(hwnd, st, i, 0);
    UINT format = DT_NOPREFIX | DT_END_ELLIPSIS;
    RECT t = label;
    if (icon) {
        format |= DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL;
        // The highlight hugs the text.
        RECT calc = label;
        // This call only measures; nothing is drawn. It uses the same flags as the final drawing
        // so that the lines break alike.
        DrawText(dc, s.c_str(), -1, &calc, format | DT_CALCRECT);
        int w = std::min<int>(calc.right - calc.left, label.right - label.left);
        // Centres the text box with one spare pixel on each side. For a label from 0 to 80 and
        // text 40 wide, left is 0 + 20 - 1 = 19 and right is 19 + 42 = 61.
        t.left = label.left + ((label.right - label.left) - w) / 2 - 1;
        t.right = t.left + w + 2;
        t.bottom = std::min<int>(label.bottom, label.top + (calc.bottom - calc.top) + 2);
    } else {
        format |= DT_SINGLELINE | DT_VCENTER;
        RECT calc = label;
        DrawText(dc, s.c_str(), -1, &calc, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        t.right = std::min<int>(label.right, label.left + (calc.right - calc.left) + 4);
    }
    if (highlight) FillRect(dc, &t, GetSysColorBrush(focusedWindow ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    else if (textBk != CLR_NONE) {
        HBRUSH b = CreateSolidBrush(textBk);
        FillRect(dc, &t, b);
        DeleteObject(b);
    }
    SetTextColor(dc, highlight ? selText : hotLook ? GetSysColor(COLOR_HOTLIGHT) : text);
    RECT inner = t;
    // Takes the spare pixel off each side again, so in an icon view the text gets the width that
    // was measured for it.
    InflateRect(&inner, -1, 0);
    DrawText(dc, s.c_str(), -1, &inner, format);
    if (focusedWindow && (it.state & LVIS_FOCUSED)) DrawFocusRect(dc, &t);
}

void DrawGrid(HWND hwnd, HDC dc, ListViewState* st, const RECT& view) {
    int top = view.top, rowH = LvRowHeight(hwnd, st);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, pen);
    // The right end of the last column in client coordinates, so horizontal lines stop where the
    // columns do.
    int width = LvTotalColumnWidth(st) - st->scrollX;
    // Starts at the bottom pixel of the first row that is at least partly visible. With top 24,
    // rowH 20 and scrollY 30 that is 24 - 10 + 20 - 1 = 33, then 53, 73 and so on. rowH must be
    // positive for the remainder and for the loop to advance.
    for (int y = top - st->scrollY % rowH + rowH - 1; y < view.bottom; y += rowH) {
        MoveToEx(dc, -st->scrollX, y, nullptr);
        LineTo(dc, width, y);
    }
    for (int c = 0; c < static_cast<int>(st->columns.size()); ++c) {
        int x = LvColumnLeft(st, c) + st->columns[static_cast<size_t>(c)].cx - st->scrollX;
        // The line takes the last pixel inside the column, not the first pixel of the next one.
        MoveToEx(dc, x - 1, top, nullptr);
        LineTo(dc, x - 1, view.bottom);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

}  // namespace

void LvPaint(HWND hwnd, HDC dc, ListViewState* st) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    Colors colors = ColorsOf(st);
    if (colors.bk != CLR_NONE) {
        HBRUSH b = CreateSolidBrush(colors.bk);
        FillRect(dc, &rc, b);
        DeleteObject(b);
    }
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
    COLORREF text = colors.text, textBk = colors.textBk;
    // Colours the parent changes here become the starting colours of every item drawn below.
    LRESULT whole = CustomDraw(hwnd, CDDS_PREPAINT, dc, rc, 0, 0, 0, 0, &text, &textBk);
    // The background is already filled by now; the early return must still put the old font back.
    if (whole & CDRF_SKIPDEFAULT) {
        SelectObject(dc, oldFont);
        return;
    }
    bool report = ViewOf(hwnd) == LVS_REPORT;
    bool focused = GetFocus() == hwnd;
    bool showSel = focused || (StyleOf(hwnd) & LVS_SHOWSELALWAYS);
    bool ownerDraw = report && (StyleOf(hwnd) & LVS_OWNERDRAWFIXED);
    LvGeometry g = LvGeometryOf(hwnd, st);
    const RECT& view = g.view;
    HRGN clip = CreateRectRgn(view.left, view.top, view.right, view.bottom);
    SelectClipRgn(dc, clip);
    // SelectClipRgn works on a copy of the region, so the original can be deleted at once.
    DeleteObject(clip);
    for (int i = 0; i < static_cast<int>(st->items.size()); ++i) {
        RECT b = LvItemBounds(hwnd, st, i);
        // Items wholly outside the view are skipped before any notification is sent, so the parent
        // hears only about visible ones.
        if (b.bottom <= view.top || b.top >= view.bottom || b.right <= view.left || b.left >= view.right) continue;
        const LvItem& it = st->items[static_cast<size_t>(i)];
        bool selected = (it.state & LVIS_SELECTED) != 0;
        // Custom drawing is told of a selection even when the unfocused control hides it. The
        // owner-draw state below reports it only when it is to be shown.
        UINT itemState = (selected ? CDIS_SELECTED : 0) | ((it.state & LVIS_FOCUSED) && focused ? CDIS_FOCUS : 0) |
                         (i == st->hot ? CDIS_HOT : 0);
        if (ownerDraw) {
            UINT drawState =
                (selected && showSel ? ODS_SELECTED : 0) | ((it.state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0);
            OwnerDrawItem(hwnd, ODT_LISTVIEW, static_cast<UINT>(i), drawState, dc, b, static_cast<ULONG_PTR>(it.param));
            continue;
        }
        // Copies for each item, so a colour the parent sets for one does not carry over to the
        // next.
        COLORREF itemText = text, itemBk = textBk;
        LRESULT r = CDRF_DODEFAULT;
        // Fonts, colours or clipping the parent changes in the DC while handling an item are
        // undone by the matching RestoreDC.
        int saved = SaveDC(dc);
        if (whole & CDRF_NOTIFYITEMDRAW)
            r = CustomDraw(hwnd, CDDS_ITEMPREPAINT, dc, b, i, 0, itemState, it.param, &itemText, &itemBk);
        if (!(r & CDRF_SKIPDEFAULT)) {
            if (report && (r & CDRF_NOTIFYSUBITEMDRAW) && !st->columns.empty()) {
                // Each cell is offered to the parent; the default look covers the rest.
                bool skipAll = true;
                for (int c = 0; c < static_cast<int>(st->columns.size()); ++c) {
                    COLORREF t = itemText, k = itemBk;
                    RECT cell = LvSubItemRect(hwnd, st, i, c);
                    if (!(CustomDraw(hwnd, CDDS_ITEMPREPAINT | CDDS_SUBITEM, dc, cell, i, c, itemState, it.param, &t,
                                     &k) &
                          CDRF_SKIPDEFAULT))
                        skipAll = false;
                }
                if (!skipAll) DrawItem(hwnd, dc, st, i, selected && showSel, focused, itemText, itemBk);
            } else {
                DrawItem(hwnd, dc, st, i, selected && showSel, focused, itemText, itemBk);
            }
        }
        // Sent even when the parent skipped the default look, and before the DC is restored, so
        // changes made at the prepaint stage still hold.
        if (r & CDRF_NOTIFYPOSTPAINT)
            CustomDraw(hwnd, CDDS_ITEMPOSTPAINT, dc, b, i, 0, itemState, it.param, &itemText, &itemBk);
        RestoreDC(dc, saved);
    }
    if (report && (st->exStyle & LVS_EX_GRIDLINES)) DrawGrid(hwnd, dc, st, view);
    // The bars and the corner are drawn next and must not be cut off by the item clip.
    SelectClipRgn(dc, nullptr);
    for (int which = 0; which < 2; ++which) {
        const ViewBar& bar = which == 0 ? g.v : g.h;
        PaintViewBar(hwnd, dc, bar, ViewBarShownPressed(st->bar, bar, which));
    }
    // Where both bars are shown, neither covers the square at their meeting point, so it is filled
    // here.
    if (g.v.Shown() && g.h.Shown()) {
        RECT corner{g.v.rect.left, g.h.rect.top, g.v.rect.right, g.h.rect.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
    if (whole & CDRF_NOTIFYPOSTPAINT) CustomDraw(hwnd, CDDS_POSTPAINT, dc, rc, 0, 0, 0, 0, &text, &textBk);
    SelectObject(dc, oldFont);
}

}  // namespace user::detail
