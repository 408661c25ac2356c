// The "ListBox" class, also the list of a dropped-down combo box ("ComboLBox").
#include "common.h"

#include <strings.h>

namespace user::detail {

struct ListItem {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

struct ListState {
    std::vector<ListItem> items;
    int cur = -1;
    int top = 0;
    int itemHeight = 0;
    HWND combo = nullptr;  // for a combo box's list: the combo box it belongs to
};

ListState* ListStateOf(HWND hwnd) { return ControlState<ListState>(hwnd); }

namespace {
bool OwnerDraw(HWND hwnd, ListState* st) {
    DWORD style = st->combo ? StyleOf(st->combo) : StyleOf(hwnd);
    return style &
           (st->combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE));
}
bool HasStrings(HWND hwnd, ListState* st) {
    if (!OwnerDraw(hwnd, st)) return true;
    DWORD style = st->combo ? StyleOf(st->combo) : StyleOf(hwnd);
    return style & (st->combo ? CBS_HASSTRINGS : LBS_HASSTRINGS);
}
bool Sorted(HWND hwnd, ListState* st) {
    DWORD style = st->combo ? StyleOf(st->combo) : StyleOf(hwnd);
    return style & (st->combo ? CBS_SORT : LBS_SORT);
}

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

void NotifyList(HWND hwnd, ListState* st, int code) {
    if (st->combo) return;
    if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, code);
}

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
    RECT rc;
    GetClientRect(hwnd, &rc);
    HWND owner = st->combo ? st->combo : hwnd;
    HBRUSH bg = ParentColors(owner, dc, WM_CTLCOLORLISTBOX);
    FillRect(dc, &rc, bg);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(owner));
    int h = ItemHeight(hwnd, st);
    bool multi = StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
    for (int i = st->top; i < static_cast<int>(st->items.size()); ++i) {
        RECT r{rc.left, rc.top + (i - st->top) * h, rc.right, rc.top + (i - st->top + 1) * h};
        if (r.top >= rc.bottom) break;
        bool sel = multi ? st->items[static_cast<size_t>(i)].selected : i == st->cur;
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
        t.left += 2;
        DrawText(dc, st->items[static_cast<size_t>(i)].text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
}

int Visible(HWND hwnd, ListState* st) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    return std::max(1, static_cast<int>(rc.bottom) / std::max(1, ItemHeight(hwnd, st)));
}

void EnsureVisible(HWND hwnd, ListState* st, int i) {
    if (i < 0) return;
    int vis = Visible(hwnd, st);
    if (i < st->top) st->top = i;
    else if (i >= st->top + vis) st->top = i - vis + 1;
}
}  // namespace

// Messages shared with the combo box: the LB_ numbers.
LRESULT ListMessage(HWND hwnd, ListState* st, UINT msg, WPARAM wParam, LPARAM lParam) {
    int n = static_cast<int>(st->items.size());
    auto text = [&](LPARAM l) {
        return HasStrings(hwnd, st) && l ? std::string(reinterpret_cast<const char*>(l)) : std::string();
    };
    switch (msg) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            ListItem item;
            item.text = text(lParam);
            if (!HasStrings(hwnd, st)) item.data = static_cast<ULONG_PTR>(lParam);
            int at;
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
            if (st->cur >= at) ++st->cur;
            Repaint(hwnd);
            return at;
        }
        case LB_DELETESTRING: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= n) return LB_ERR;
            st->items.erase(st->items.begin() + i);
            if (st->cur == i) st->cur = -1;
            else if (st->cur > i) --st->cur;
            Repaint(hwnd);
            return n - 1;
        }
        case LB_RESETCONTENT:
            st->items.clear();
            st->cur = -1;
            st->top = 0;
            Repaint(hwnd);
            return 0;
        case LB_GETCOUNT:
            return n;
        case LB_GETCURSEL:
            return st->cur;
        case LB_SETCURSEL: {
            int i = static_cast<int>(wParam);
            if (i >= n) return LB_ERR;
            st->cur = i < 0 ? -1 : i;
            EnsureVisible(hwnd, st, st->cur);
            Repaint(hwnd);
            return i < 0 ? LB_ERR : i;
        }
        case LB_SETSEL: {
            int i = static_cast<int>(lParam);
            if (i >= n) return LB_ERR;
            for (int k = 0; k < n; ++k)
                if (i < 0 || k == i) st->items[static_cast<size_t>(k)].selected = wParam != 0;
            Repaint(hwnd);
            return 0;
        }
        case LB_GETSEL: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= n) return LB_ERR;
            bool multi = StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
            return multi ? st->items[static_cast<size_t>(i)].selected : i == st->cur;
        }
        case LB_GETSELCOUNT: {
            int c = 0;
            for (auto& it : st->items) c += it.selected;
            return c;
        }
        case LB_GETSELITEMS: {
            auto* out = reinterpret_cast<int*>(lParam);
            int c = 0;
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
                st->cur = i;
                Repaint(hwnd);
            }
            return i;
        }
        case LB_GETTOPINDEX:
            return st->top;
        case LB_SETTOPINDEX:
            if (static_cast<int>(wParam) >= n) return LB_ERR;
            st->top = static_cast<int>(wParam);
            Repaint(hwnd);
            return 0;
        case LB_GETITEMHEIGHT:
            return ItemHeight(hwnd, st);
        case LB_SETITEMHEIGHT:
            st->itemHeight = LOWORD(lParam);
            Repaint(hwnd);
            return 0;
        case LB_GETITEMRECT: {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= n || !lParam) return LB_ERR;
            RECT rc;
            GetClientRect(hwnd, &rc);
            int h = ItemHeight(hwnd, st);
            *reinterpret_cast<RECT*>(lParam) = RECT{0, (i - st->top) * h, rc.right, (i - st->top + 1) * h};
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
    if (msg >= LB_ADDSTRING && msg <= LB_FINDSTRINGEXACT) return ListMessage(hwnd, st, msg, wParam, lParam);
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
            if (cs && cs->lpCreateParams) st->combo = static_cast<HWND>(cs->lpCreateParams);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            return PaintControl(hwnd, st, Paint);
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (!st->combo) SetFocus(hwnd);
            POINT p = PointOf(lParam);
            int i = st->top + p.y / std::max(1, ItemHeight(hwnd, st));
            if (i < 0 || i >= static_cast<int>(st->items.size())) return 0;
            if (StyleOf(hwnd) & LBS_MULTIPLESEL) st->items[static_cast<size_t>(i)].selected ^= true;
            bool changed = st->cur != i;
            st->cur = i;
            Repaint(hwnd);
            if (st->combo) {
                SendMessage(st->combo, WM_USER + 0x7F0, static_cast<WPARAM>(i), 0);  // the combo box takes the choice
                return 0;
            }
            if (changed || (StyleOf(hwnd) & LBS_MULTIPLESEL)) NotifyList(hwnd, st, LBN_SELCHANGE);
            if (msg == WM_LBUTTONDBLCLK) NotifyList(hwnd, st, LBN_DBLCLK);
            return 0;
        }
        case WM_KEYDOWN: {
            int n = static_cast<int>(st->items.size());
            if (!n) return 0;
            int i = st->cur;
            if (wParam == VK_UP) i = std::max(0, i - 1);
            else if (wParam == VK_DOWN) i = std::min(n - 1, i + 1);
            else if (wParam == VK_HOME) i = 0;
            else if (wParam == VK_END) i = n - 1;
            else return 0;
            if (i != st->cur) {
                st->cur = i;
                EnsureVisible(hwnd, st, i);
                Repaint(hwnd);
                NotifyList(hwnd, st, LBN_SELCHANGE);
            }
            return 0;
        }
        case WM_MOUSEWHEEL: {
            int delta = static_cast<SHORT>(HIWORD(wParam)) > 0 ? -3 : 3;
            st->top =
                std::clamp(st->top + delta, 0, std::max(0, static_cast<int>(st->items.size()) - Visible(hwnd, st)));
            Repaint(hwnd);
            return 0;
        }
        case WM_SETFOCUS:
            NotifyList(hwnd, st, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            NotifyList(hwnd, st, LBN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            Repaint(hwnd);
            return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
