// The header control ("SysHeader32"): the column titles of a report list view,
// with owner-drawn items, click notifications, dragging of the dividers, and
// items dragged to a new place in the order.
#include "common.h"
#include "header.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace user::detail {

namespace {

// Keeps a row of column titles as two parallel lists: the items by index, and an order that says
// where each index stands from left to right. Messages change these lists, and positions are
// worked out afresh from the order and the widths whenever something is painted or hit. Mouse
// input runs as a small state machine of press, divider tracking and item dragging, held in fields
// where -1 means idle. Changes made by HDM_SETITEM, tracking and dropping go through ChangeItem,
// which asks the parent first. The parent may delete items while it is being notified, so indexes
// need checking again after such a call.
struct HeaderItem {
    // An item inserted without HDI_WIDTH keeps this default width.
    int cxy = 100;
    std::string text;
    HBITMAP bitmap = nullptr;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM param = 0;
    // -1 means no image; painting skips the image for negative values even when HDF_IMAGE is set.
    int image = -1;
};

// The order must stay a permutation of 0 to items.size() - 1, since its entries index items
// directly without a check.
struct HeaderState {
    std::vector<HeaderItem> items;
    std::vector<int> order;  // item indexes from left to right
    // Set and handed back by message; the code here does not destroy it, so it stays the caller's
    // to free.
    HIMAGELIST images = nullptr;
    int pressed = -1;   // item under a held-down button
    int tracking = -1;  // item whose divider is being dragged
    // Pointer x and item width when the divider drag began; each move computes the width from
    // these two.
    int trackStartX = 0, trackStartWidth = 0;
    // An item held down where items may be dragged, and the item being dragged.
    int held = -1;
    POINT downPt{0, 0};
    int dragging = -1;
    int dragX = 0;  // the pointer's x while dragging
    int grip = 0;   // from the item's left edge to where it was gripped
};

HeaderState* StateOf(HWND hwnd) { return ControlState<HeaderState>(hwnd); }

// Distance in pixels on either side of a right edge that still counts as the divider.
constexpr int kDividerSlop = 4;
constexpr int kMargin = 6;

// Turns an item index into its place from the left, or -1 when the order does not hold it.
int OrderOf(HeaderState* st, int i) {
    auto at = std::find(st->order.begin(), st->order.end(), i);
    return at == st->order.end() ? -1 : static_cast<int>(at - st->order.begin());
}

// Sums the widths of the items standing before i in the order. With order {2, 0, 1} and widths 50,
// 60 and 70 for items 0, 1 and 2, item 0 spans x 70 to 120. The index i must be valid, because its
// width is read unchecked.
RECT ItemRect(HWND hwnd, HeaderState* st, int i) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    int x = 0;
    for (int k : st->order) {
        if (k == i) break;
        x += st->items[static_cast<size_t>(k)].cxy;
    }
    return RECT{x, 0, x + st->items[static_cast<size_t>(i)].cxy, rc.bottom};
}

// Moves item i to place `to` of the order.
void MoveInOrder(HeaderState* st, int i, int to) {
    int from = OrderOf(st, i);
    if (from < 0) return;
    st->order.erase(st->order.begin() + from);
    // The place counts positions after the item has been taken out, the same way DropOrder counts
    // them. Moving item 0 to place 2 in {0, 1, 2} leaves {1, 2} and then gives {1, 2, 0}. Clamping
    // lets a caller pass an iOrder that is out of range.
    to = std::clamp(to, 0, static_cast<int>(st->order.size()));
    st->order.insert(st->order.begin() + to, i);
}

// Where a dragged item lands for the pointer at x: the place among the others
// whose middles lie left of the pointer.
int DropOrder(HWND hwnd, HeaderState* st, int dragged, int x) {
    int place = 0;
    for (int k : st->order) {
        // Leaving the dragged item out makes the result at most one less than the item count. With
        // three items of width 100, dragging item 0 to x 180 passes the middle of item 1 (150) but
        // not that of item 2 (250), so the place is 1.
        if (k == dragged) continue;
        RECT r = ItemRect(hwnd, st, k);
        if ((r.left + r.right) / 2 < x) ++place;
    }
    return place;
}

// Returns the parent's answer, which callers read as a refusal or takeover when nonzero. The item
// is passed by pointer, so the parent can also edit it, and may be null for plain clicks.
LRESULT NotifyHeader(HWND hwnd, UINT code, int item, int button, HDITEM* pitem) {
    NMHEADER nm{};
    nm.iItem = item;
    nm.iButton = button;
    nm.pitem = pitem;
    return NotifyParent(hwnd, &nm.hdr, code);
}

// Item index under x, and whether x is on that item's right divider.
int HitItem(HWND hwnd, HeaderState* st, POINT p, bool* onDivider) {
    *onDivider = false;
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (p.y < rc.top || p.y >= rc.bottom) return -1;
    int n = static_cast<int>(st->items.size());
    // Dividers first, from the right, so that a zero-width item can be widened again.
    for (int k = n - 1; k >= 0; --k) {
        // If a zero-width item follows one that ends at x 100, both right edges lie at 100.
        // Walking from the right finds the zero-width one first; the other direction would keep it
        // hidden for good.
        int i = st->order[static_cast<size_t>(k)];
        RECT r = ItemRect(hwnd, st, i);
        if (std::abs(p.x - r.right) <= kDividerSlop) {
            *onDivider = true;
            return i;
        }
    }
    // Reached when no divider is near. The right edge is exclusive, so neighbours do not both
    // claim a pixel, and x past the last item gives -1.
    for (int i = 0; i < n; ++i) {
        RECT r = ItemRect(hwnd, st, i);
        if (p.x >= r.left && p.x < r.right) return i;
    }
    return -1;
}

// Writes just the fields named in the caller's mask. The order is passed in because an item does
// not know its own place.
void FillItem(const HeaderItem& it, int order, HDITEM* out) {
    if (out->mask & HDI_ORDER) out->iOrder = order;
    if (out->mask & HDI_WIDTH) out->cxy = it.cxy;
    if (out->mask & HDI_FORMAT) out->fmt = it.fmt;
    if (out->mask & HDI_LPARAM) out->lParam = it.param;
    if (out->mask & HDI_BITMAP) out->hbm = it.bitmap;
    if (out->mask & HDI_IMAGE) out->iImage = it.image;
    if ((out->mask & HDI_TEXT) && out->pszText && out->cchTextMax > 0) {
        // Leaves room for the terminator: a buffer of 4 receives at most 3 characters and a zero,
        // so longer text is cut short.
        size_t n = std::min(it.text.size(), static_cast<size_t>(out->cchTextMax - 1));
        memcpy(out->pszText, it.text.data(), n);
        out->pszText[n] = '\0';
    }
}

// Copies the masked fields into the item. HDI_ORDER is left to the callers, since the order lives
// in HeaderState.
void ApplyItem(HeaderItem& it, const HDITEM* in) {
    if (in->mask & HDI_WIDTH) it.cxy = std::max(0, in->cxy);
    if (in->mask & HDI_FORMAT) it.fmt = in->fmt;
    if (in->mask & HDI_LPARAM) it.param = in->lParam;
    if (in->mask & HDI_BITMAP) it.bitmap = in->hbm;
    if (in->mask & HDI_IMAGE) it.image = in->iImage;
    // A null pointer or the callback marker is not readable text, so both store an empty string.
    if (in->mask & HDI_TEXT) it.text = (in->pszText && in->pszText != LPSTR_TEXTCALLBACK) ? in->pszText : "";
}

// Changes an item as HDM_SETITEM does: the parent may refuse the change.
bool ChangeItem(HWND hwnd, HeaderState* st, int i, const HDITEM& change) {
    // The parent is shown a copy, so whatever it writes there does not alter the values applied
    // below.
    HDITEM copy = change;
    if (NotifyHeader(hwnd, HDN_ITEMCHANGING, i, 0, &copy)) return false;
    if (i >= static_cast<int>(st->items.size())) return false;  // the parent removed it meanwhile
    ApplyItem(st->items[static_cast<size_t>(i)], &change);
    // Runs after the other fields are stored and before HDN_ITEMCHANGED, so a parent that queries
    // the header from that notification sees the new place.
    if (change.mask & HDI_ORDER) MoveInOrder(st, i, change.iOrder);
    NotifyHeader(hwnd, HDN_ITEMCHANGED, i, 0, &copy);
    Repaint(hwnd);
    return true;
}

// Goes through ChangeItem, so a width set by dragging can be refused by the parent just like one
// set by message.
void SetWidth(HWND hwnd, HeaderState* st, int i, int width) {
    HDITEM change{};
    change.mask = HDI_WIDTH;
    change.cxy = std::max(0, width);
    ChangeItem(hwnd, st, i, change);
}

void DrawSortArrow(HDC dc, RECT r, bool up) {
    int cx = r.right - kMargin - 5, cy = (r.top + r.bottom) / 2;
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int k = 0; k < 4; ++k) {
        // Row k is 2k + 1 pixels wide, so the rows grow 1, 3, 5, 7. Pointing up, the tip is at cy
        // - 2 and the base at cy + 1; pointing down, the two swap ends.
        int y = up ? cy - 2 + k : cy + 1 - k;
        MoveToEx(dc, cx - k, y, nullptr);
        // LineTo leaves out its end point, hence the extra 1; without it the tip row would draw
        // nothing.
        LineTo(dc, cx + k + 1, y);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PaintItem(HWND hwnd, HDC dc, HeaderState* st, int i, RECT r, bool down) {
    const HeaderItem& it = st->items[static_cast<size_t>(i)];
    // An owner-drawn item is left wholly to the owner, background and edge included, with the
    // item's param passed as its data.
    if (it.fmt & HDF_OWNERDRAW) {
        OwnerDrawItem(hwnd, ODT_HEADER, static_cast<UINT>(i), down ? ODS_SELECTED : 0, dc, r,
                      static_cast<ULONG_PTR>(it.param));
        return;
    }
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = r;
    DrawEdge(dc, &edge, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT t{r.left + kMargin, r.top, r.right - kMargin, r.bottom};
    // Shifting the content by one pixel makes the item look pushed in, matching the sunken edge.
    if (down) OffsetRect(&t, 1, 1);
    if ((it.fmt & HDF_IMAGE) && st->images && it.image >= 0) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(st->images, &cx, &cy);
        ImageList_Draw(st->images, it.image, dc, t.left, (r.top + r.bottom - cy) / 2, ILD_TRANSPARENT);
        t.left += cx + kMargin / 2;
    }
    if (it.fmt & (HDF_SORTUP | HDF_SORTDOWN)) {
        DrawSortArrow(dc, r, (it.fmt & HDF_SORTUP) != 0);
        // Keeps the text clear of the arrow, which is placed from the item's full right edge and
        // not from the text rectangle.
        t.right -= 3 * kMargin;
    }
    UINT align = (it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER  ? DT_CENTER
                 : (it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                                                           : DT_LEFT;
    // A narrow item has no room between its margins: at width 10 the text would start at 6 and end
    // at 4.
    if (t.right > t.left)
        DrawText(dc, it.text.c_str(), -1, &t, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void Paint(HWND hwnd, HDC dc, HeaderState* st) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (int i : st->order) {
        RECT r = ItemRect(hwnd, st, i);
        // Items are visited from left to right, so once one starts past the client area the rest
        // do too.
        if (r.left >= rc.right) break;
        if (i == st->dragging) {
            // The dragged item's place stays empty while the item follows the pointer.
            RECT hole = r;
            DrawEdge(dc, &hole, EDGE_SUNKEN, BF_RECT);
            continue;
        }
        PaintItem(hwnd, dc, st, i, r, i == st->pressed);
    }
    int n = static_cast<int>(st->items.size());
    // Drawn after the loop so that it lies on top of the items it passes over.
    if (st->dragging >= 0 && st->dragging < n) {
        // The item itself under the pointer, and over it a bar at the gap where it would land.
        RECT own = ItemRect(hwnd, st, st->dragging);
        int left = st->dragX - st->grip;
        RECT moved{left, own.top, left + (own.right - own.left), own.bottom};
        PaintItem(hwnd, dc, st, st->dragging, moved, false);
        FrameRect(dc, &moved, GetSysColorBrush(COLOR_BTNSHADOW));
        int from = OrderOf(st, st->dragging), to = DropOrder(hwnd, st, st->dragging, st->dragX);
        RECT at = ItemRect(hwnd, st, st->order[static_cast<size_t>(to)]);
        // The drop place ignores the dragged item, so moving right needs the far edge of the item
        // at that place. Dragging item 0 of three 100-wide items to x 180 gives place 1, and the
        // bar goes at 200, the right edge of item 1. Moving left uses the near edge.
        int gap = to <= from ? at.left : at.right;
        RECT mark{gap - 1, rc.top, gap + 1, rc.bottom};
        FillRect(dc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    SelectObject(dc, oldFont);
}

int HeaderHeight(HWND hwnd) { return ControlTextHeight(hwnd) + 8; }

}  // namespace

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HeaderState* st = StateOf(hwnd);
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT fr;
    if (FontMessage(hwnd, msg, wParam, lParam, &fr)) return fr;
    // Counted on entry. A parent that adds or removes items during a notification makes it stale,
    // so code after one compares with st->items.size().
    int n = static_cast<int>(st->items.size());
    switch (msg) {
        case HDM_GETITEMCOUNT:
            return n;
        case HDM_INSERTITEM: {
            auto* in = reinterpret_cast<const HDITEM*>(lParam);
            if (!in) return -1;
            int at = std::clamp(static_cast<int>(wParam), 0, n);
            HeaderItem it;
            ApplyItem(it, in);
            st->items.insert(st->items.begin() + at, it);
            // Later items move up one index; the new one takes its place in the order.
            for (int& k : st->order)
                if (k >= at) ++k;
            // Without HDI_ORDER the place equals the index. Inserting at 1 into order {1, 0} first
            // renumbers it to {2, 0} and then gives {2, 1, 0}.
            int place = (in->mask & HDI_ORDER) ? std::clamp(in->iOrder, 0, n) : std::min(at, n);
            st->order.insert(st->order.begin() + place, at);
            Repaint(hwnd);
            return at;
        }
        case HDM_DELETEITEM: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= n) return FALSE;
            st->items.erase(st->items.begin() + i);
            // Must come before the renumbering below, while i still names the deleted item.
            // Deleting item 0 from {2, 0, 1} leaves {2, 1}, which becomes {1, 0}.
            st->order.erase(st->order.begin() + OrderOf(st, i));
            for (int& k : st->order)
                if (k > i) --k;
            // The stored indexes may now name another item or none, so a press or drag in progress
            // is dropped.
            st->pressed = st->tracking = st->held = st->dragging = -1;
            Repaint(hwnd);
            return TRUE;
        }
        case HDM_GETITEM: {
            int i = static_cast<int>(wParam);
            auto* out = reinterpret_cast<HDITEM*>(lParam);
            if (i < 0 || i >= n || !out) return FALSE;
            FillItem(st->items[static_cast<size_t>(i)], OrderOf(st, i), out);
            return TRUE;
        }
        case HDM_SETITEM: {
            int i = static_cast<int>(wParam);
            auto* in = reinterpret_cast<const HDITEM*>(lParam);
            if (i < 0 || i >= n || !in) return FALSE;
            return ChangeItem(hwnd, st, i, *in) ? TRUE : FALSE;
        }
        case HDM_LAYOUT: {
            auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
            if (!layout || !layout->prc || !layout->pwpos) return FALSE;
            // A hidden header asks for height 0, which leaves the caller's rectangle whole.
            int h = (StyleOf(hwnd) & HDS_HIDDEN) ? 0 : HeaderHeight(hwnd);
            RECT* r = layout->prc;
            *layout->pwpos = WINDOWPOS{hwnd, nullptr, r->left, r->top, r->right - r->left, h, SWP_NOZORDER};
            // Takes the header's strip off the top, so the caller gets back the area left for its
            // content. The window itself is not moved here.
            r->top += h;
            return TRUE;
        }
        case HDM_HITTEST: {
            auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
            if (!info) return -1;
            RECT rc;
            GetClientRect(hwnd, &rc);
            bool divider = false;
            int i = HitItem(hwnd, st, info->pt, &divider);
            info->flags = 0;
            if (info->pt.y < rc.top) info->flags |= HHT_ABOVE;
            if (info->pt.y >= rc.bottom) info->flags |= HHT_BELOW;
            if (info->pt.x < rc.left) info->flags |= HHT_TOLEFT;
            if (info->pt.x >= rc.right) info->flags |= HHT_TORIGHT;
            // HitItem limits y but not x, so a hit can be combined with HHT_TOLEFT or HHT_TORIGHT
            // when the item reaches outside the client area.
            if (i >= 0) info->flags |= divider ? HHT_ONDIVIDER : HHT_ONHEADER;
            else if (!info->flags) info->flags = HHT_NOWHERE;
            info->iItem = i;
            return i;
        }
        case HDM_GETITEMRECT: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= n || !lParam) return FALSE;
            *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, st, i);
            return TRUE;
        }
        case HDM_SETIMAGELIST: {
            HIMAGELIST old = st->images;
            st->images = reinterpret_cast<HIMAGELIST>(lParam);
            Repaint(hwnd);
            return reinterpret_cast<LRESULT>(old);
        }
        case HDM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(st->images);
        case HDM_ORDERTOINDEX:
            return static_cast<int>(wParam) < n ? st->order[wParam] : -1;
        case HDM_GETORDERARRAY: {
            auto* out = reinterpret_cast<int*>(lParam);
            // wParam is the capacity of the caller's array; a smaller one is refused before
            // anything is written.
            if (!out || static_cast<int>(wParam) < n) return FALSE;
            std::copy(st->order.begin(), st->order.end(), out);
            return TRUE;
        }
        case HDM_SETORDERARRAY: {
            // Only an order that names every item once.
            auto* in = reinterpret_cast<const int*>(lParam);
            if (!in || static_cast<int>(wParam) != n) return FALSE;
            std::vector<int> order(in, in + n);
            std::vector<int> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            // Once sorted, a valid order reads 0, 1, 2 and so on. {2, 0, 1} passes, while {0, 0,
            // 2} fails at k = 1.
            for (int k = 0; k < n; ++k)
                if (sorted[static_cast<size_t>(k)] != k) return FALSE;
            st->order = order;
            Repaint(hwnd);
            return TRUE;
        }
        case WM_ERASEBKGND:
            // Paint fills the whole client area itself, so erasing first would only add flicker.
            return 1;
        case WM_PAINT:
            return PaintControl(hwnd, st, Paint);
        case WM_SETCURSOR: {
            // This message carries no pointer position, so it is fetched and converted to client
            // coordinates for HitItem.
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(hwnd, &p);
            bool divider = false;
            if (HitItem(hwnd, st, p, &divider) >= 0 && divider) {
                SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
                return TRUE;
            }
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            bool divider = false;
            int i = HitItem(hwnd, st, PointOf(lParam), &divider);
            if (i < 0) return 0;
            if (msg == WM_LBUTTONDBLCLK) {
                NotifyHeader(hwnd, divider ? HDN_DIVIDERDBLCLICK : HDN_ITEMDBLCLICK, i, 0, nullptr);
                return 0;
            }
            if (divider) {
                HDITEM cur{};
                cur.mask = HDI_WIDTH;
                cur.cxy = st->items[static_cast<size_t>(i)].cxy;
                // A nonzero answer stops the drag before any state is set or the mouse captured.
                if (NotifyHeader(hwnd, HDN_BEGINTRACK, i, 0, &cur)) return 0;
                st->tracking = i;
                st->trackStartX = PointOf(lParam).x;
                // Read back from cur, so a start width the parent wrote there is the one used.
                st->trackStartWidth = cur.cxy;
            } else if (StyleOf(hwnd) & (HDS_BUTTONS | HDS_DRAGDROP)) {
                // With both styles on, the item is pressed and held at once; which one counts
                // depends on whether the pointer moves far enough before release.
                if (StyleOf(hwnd) & HDS_BUTTONS) st->pressed = i;
                if (StyleOf(hwnd) & HDS_DRAGDROP) {
                    st->held = i;
                    st->downPt = PointOf(lParam);
                }
                Repaint(hwnd);
            } else {
                return 0;
            }
            // Capture keeps moves and the release coming here even when the pointer leaves the
            // header.
            SetCapture(hwnd);
            return 0;
        }
        case WM_MOUSEMOVE: {
            POINT p = PointOf(lParam);
            // Small jitters during a click stay below the system's drag threshold and do not start
            // a drag.
            if (st->held >= 0 && st->held < n && st->dragging < 0 &&
                (std::abs(p.x - st->downPt.x) > GetSystemMetrics(SM_CXDRAG) ||
                 std::abs(p.y - st->downPt.y) > GetSystemMetrics(SM_CYDRAG))) {
                int i = st->held;
                // Cleared before the parent is notified, so mouse messages handled during that
                // call cannot begin the same drag again.
                st->held = -1;
                HDITEM cur{};
                cur.mask = HDI_ORDER;
                cur.iOrder = OrderOf(st, i);
                // The parent may take the drag over; the header then lets go of it.
                if (NotifyHeader(hwnd, HDN_BEGINDRAG, i, 0, &cur) || i >= static_cast<int>(st->items.size())) {
                    st->pressed = -1;
                    if (GetCapture() == hwnd) ReleaseCapture();
                    Repaint(hwnd);
                    return 0;
                }
                st->pressed = -1;
                st->dragging = i;
                // Measured from where the button went down, not from the current point, so the
                // item does not jump by the threshold distance. Pressed at 130 on an item starting
                // at 100, the grip is 30, and a pointer at 180 draws the item from 150.
                st->grip = st->downPt.x - ItemRect(hwnd, st, i).left;
            }
            if (st->dragging >= 0) {
                st->dragX = p.x;
                Repaint(hwnd);
                return 0;
            }
            if (st->tracking >= 0 && st->tracking < n) {
                HDITEM cur{};
                cur.mask = HDI_WIDTH;
                // Starting at width 100 and x 98, a pointer at 130 gives 132. Working from the
                // start values lets the divider meet the pointer again after it has gone past zero
                // width.
                cur.cxy = std::max(0, st->trackStartWidth + PointOf(lParam).x - st->trackStartX);
                if (NotifyHeader(hwnd, HDN_TRACK, st->tracking, 0, &cur)) return 0;
                // The parent may have deleted items during HDN_TRACK, which resets tracking to -1.
                // The width applied is read from cur, so the parent can adjust it there.
                if (st->tracking >= 0 && st->tracking < static_cast<int>(st->items.size()))
                    SetWidth(hwnd, st, st->tracking, cur.cxy);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            // Copied out and cleared before ReleaseCapture, because that call sends
            // WM_CAPTURECHANGED, which would otherwise treat the release as a cancelled gesture.
            int tracking = st->tracking, pressed = st->pressed, dragging = st->dragging;
            st->tracking = st->pressed = st->held = st->dragging = -1;
            if (GetCapture() == hwnd) ReleaseCapture();
            if (dragging >= 0 && dragging < n) {
                int from = OrderOf(st, dragging), to = DropOrder(hwnd, st, dragging, PointOf(lParam).x);
                HDITEM drop{};
                drop.mask = HDI_ORDER;
                drop.iOrder = to;
                // Sent even when the item lands where it began, so a parent that saw HDN_BEGINDRAG
                // also hears of the drop.
                bool refused = NotifyHeader(hwnd, HDN_ENDDRAG, dragging, 0, &drop) != 0;
                Repaint(hwnd);
                if (dragging >= static_cast<int>(st->items.size())) return 0;
                if (to == from) {
                    // Dropped back on its own place: a click after all.
                    if (StyleOf(hwnd) & HDS_BUTTONS) NotifyHeader(hwnd, HDN_ITEMCLICK, dragging, 0, nullptr);
                } else if (!refused) {
                    HDITEM change{};
                    change.mask = HDI_ORDER;
                    change.iOrder = to;
                    ChangeItem(hwnd, st, dragging, change);
                }
            } else if (tracking >= 0 && tracking < n) {
                HDITEM cur{};
                cur.mask = HDI_WIDTH;
                cur.cxy = st->items[static_cast<size_t>(tracking)].cxy;
                // The moves have already applied the width, so this just reports the final value.
                NotifyHeader(hwnd, HDN_ENDTRACK, tracking, 0, &cur);
            } else if (pressed >= 0) {
                Repaint(hwnd);
                bool divider = false;
                // A click counts when the button comes up over the same item and off its divider;
                // sliding away before release cancels it.
                if (HitItem(hwnd, st, PointOf(lParam), &divider) == pressed && !divider)
                    NotifyHeader(hwnd, HDN_ITEMCLICK, pressed, 0, nullptr);
            }
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Another window taking the capture cancels the gesture without a click or a drop.
            // Widths already set by tracking stay as they are.
            if (reinterpret_cast<HWND>(lParam) != hwnd &&
                (st->pressed >= 0 || st->tracking >= 0 || st->held >= 0 || st->dragging >= 0)) {
                st->pressed = st->tracking = st->held = st->dragging = -1;
                Repaint(hwnd);
            }
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
