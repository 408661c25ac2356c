// The header control ("SysHeader32"): the column titles of a report list view,
// with owner-drawn items, click notifications and dragging of the dividers.
#include "common.h"
#include "header.h"

#include <cstring>

namespace user::detail {

namespace {

struct HeaderItem {
    int cxy = 100;
    std::string text;
    HBITMAP bitmap = nullptr;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM param = 0;
    int image = -1;
};

struct HeaderState {
    std::vector<HeaderItem> items;
    HIMAGELIST images = nullptr;
    int pressed = -1;   // item under a held-down button
    int tracking = -1;  // item whose divider is being dragged
    int trackStartX = 0, trackStartWidth = 0;
};

HeaderState* StateOf(HWND hwnd) { return ControlState<HeaderState>(hwnd); }

constexpr int kDividerSlop = 4;
constexpr int kMargin = 6;

RECT ItemRect(HWND hwnd, HeaderState* st, int i) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    int x = 0;
    for (int k = 0; k < i; ++k) x += st->items[static_cast<size_t>(k)].cxy;
    return RECT{x, 0, x + st->items[static_cast<size_t>(i)].cxy, rc.bottom};
}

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
    for (int i = n - 1; i >= 0; --i) {
        RECT r = ItemRect(hwnd, st, i);
        if (std::abs(p.x - r.right) <= kDividerSlop) {
            *onDivider = true;
            return i;
        }
    }
    for (int i = 0; i < n; ++i) {
        RECT r = ItemRect(hwnd, st, i);
        if (p.x >= r.left && p.x < r.right) return i;
    }
    return -1;
}

void FillItem(const HeaderItem& it, HDITEM* out) {
    if (out->mask & HDI_WIDTH) out->cxy = it.cxy;
    if (out->mask & HDI_FORMAT) out->fmt = it.fmt;
    if (out->mask & HDI_LPARAM) out->lParam = it.param;
    if (out->mask & HDI_BITMAP) out->hbm = it.bitmap;
    if (out->mask & HDI_IMAGE) out->iImage = it.image;
    if ((out->mask & HDI_TEXT) && out->pszText && out->cchTextMax > 0) {
        size_t n = std::min(it.text.size(), static_cast<size_t>(out->cchTextMax - 1));
        memcpy(out->pszText, it.text.data(), n);
        out->pszText[n] = '\0';
    }
}

void ApplyItem(HeaderItem& it, const HDITEM* in) {
    if (in->mask & HDI_WIDTH) it.cxy = std::max(0, in->cxy);
    if (in->mask & HDI_FORMAT) it.fmt = in->fmt;
    if (in->mask & HDI_LPARAM) it.param = in->lParam;
    if (in->mask & HDI_BITMAP) it.bitmap = in->hbm;
    if (in->mask & HDI_IMAGE) it.image = in->iImage;
    if (in->mask & HDI_TEXT) it.text = (in->pszText && in->pszText != LPSTR_TEXTCALLBACK) ? in->pszText : "";
}

// Changes an item as HDM_SETITEM does: the parent may refuse the change.
bool ChangeItem(HWND hwnd, HeaderState* st, int i, const HDITEM& change) {
    HDITEM copy = change;
    if (NotifyHeader(hwnd, HDN_ITEMCHANGING, i, 0, &copy)) return false;
    if (i >= static_cast<int>(st->items.size())) return false;  // the parent removed it meanwhile
    ApplyItem(st->items[static_cast<size_t>(i)], &change);
    NotifyHeader(hwnd, HDN_ITEMCHANGED, i, 0, &copy);
    Repaint(hwnd);
    return true;
}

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
        int y = up ? cy - 2 + k : cy + 1 - k;
        MoveToEx(dc, cx - k, y, nullptr);
        LineTo(dc, cx + k + 1, y);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void Paint(HWND hwnd, HDC dc, HeaderState* st) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (int i = 0; i < static_cast<int>(st->items.size()); ++i) {
        const HeaderItem& it = st->items[static_cast<size_t>(i)];
        RECT r = ItemRect(hwnd, st, i);
        if (r.left >= rc.right) break;
        if (it.fmt & HDF_OWNERDRAW) {
            OwnerDrawItem(hwnd, ODT_HEADER, static_cast<UINT>(i), i == st->pressed ? ODS_SELECTED : 0, dc, r,
                          static_cast<ULONG_PTR>(it.param));
            continue;
        }
        RECT edge = r;
        DrawEdge(dc, &edge, i == st->pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        RECT t{r.left + kMargin, r.top, r.right - kMargin, r.bottom};
        if (i == st->pressed) OffsetRect(&t, 1, 1);
        if ((it.fmt & HDF_IMAGE) && st->images && it.image >= 0) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(st->images, &cx, &cy);
            ImageList_Draw(st->images, it.image, dc, t.left, (r.top + r.bottom - cy) / 2, ILD_TRANSPARENT);
            t.left += cx + kMargin / 2;
        }
        if (it.fmt & (HDF_SORTUP | HDF_SORTDOWN)) {
            DrawSortArrow(dc, r, (it.fmt & HDF_SORTUP) != 0);
            t.right -= 3 * kMargin;
        }
        UINT align = (it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER  ? DT_CENTER
                     : (it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                                                               : DT_LEFT;
        if (t.right > t.left)
            DrawText(dc, it.text.c_str(), -1, &t, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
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
            Repaint(hwnd);
            return at;
        }
        case HDM_DELETEITEM: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= n) return FALSE;
            st->items.erase(st->items.begin() + i);
            st->pressed = st->tracking = -1;
            Repaint(hwnd);
            return TRUE;
        }
        case HDM_GETITEM: {
            int i = static_cast<int>(wParam);
            auto* out = reinterpret_cast<HDITEM*>(lParam);
            if (i < 0 || i >= n || !out) return FALSE;
            FillItem(st->items[static_cast<size_t>(i)], out);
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
            int h = (StyleOf(hwnd) & HDS_HIDDEN) ? 0 : HeaderHeight(hwnd);
            RECT* r = layout->prc;
            *layout->pwpos = WINDOWPOS{hwnd, nullptr, r->left, r->top, r->right - r->left, h, SWP_NOZORDER};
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
            return static_cast<int>(wParam) < n ? static_cast<LRESULT>(wParam) : -1;
        case HDM_GETORDERARRAY: {
            auto* out = reinterpret_cast<int*>(lParam);
            if (!out || static_cast<int>(wParam) < n) return FALSE;
            for (int i = 0; i < n; ++i) out[i] = i;
            return TRUE;
        }
        case HDM_SETORDERARRAY:
            return TRUE;  // columns keep their order
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            return PaintControl(hwnd, st, Paint);
        case WM_SETCURSOR: {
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
                if (NotifyHeader(hwnd, HDN_BEGINTRACK, i, 0, &cur)) return 0;
                st->tracking = i;
                st->trackStartX = PointOf(lParam).x;
                st->trackStartWidth = cur.cxy;
            } else if (StyleOf(hwnd) & HDS_BUTTONS) {
                st->pressed = i;
                Repaint(hwnd);
            } else {
                return 0;
            }
            SetCapture(hwnd);
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (st->tracking >= 0 && st->tracking < n) {
                HDITEM cur{};
                cur.mask = HDI_WIDTH;
                cur.cxy = std::max(0, st->trackStartWidth + PointOf(lParam).x - st->trackStartX);
                if (NotifyHeader(hwnd, HDN_TRACK, st->tracking, 0, &cur)) return 0;
                if (st->tracking >= 0 && st->tracking < static_cast<int>(st->items.size()))
                    SetWidth(hwnd, st, st->tracking, cur.cxy);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            int tracking = st->tracking, pressed = st->pressed;
            st->tracking = st->pressed = -1;
            if (GetCapture() == hwnd) ReleaseCapture();
            if (tracking >= 0 && tracking < n) {
                HDITEM cur{};
                cur.mask = HDI_WIDTH;
                cur.cxy = st->items[static_cast<size_t>(tracking)].cxy;
                NotifyHeader(hwnd, HDN_ENDTRACK, tracking, 0, &cur);
            } else if (pressed >= 0) {
                Repaint(hwnd);
                bool divider = false;
                if (HitItem(hwnd, st, PointOf(lParam), &divider) == pressed && !divider)
                    NotifyHeader(hwnd, HDN_ITEMCLICK, pressed, 0, nullptr);
            }
            return 0;
        }
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lParam) != hwnd && (st->pressed >= 0 || st->tracking >= 0)) {
                st->pressed = st->tracking = -1;
                Repaint(hwnd);
            }
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
