// The "ComboBox" class: a selection field with a list that drops down, the
// drop-down list kind and the editable kind, owner-drawn or not.
#include "common.h"

namespace user::detail {

struct ListItem;
struct ListState;
ListState* ListStateOf(HWND hwnd);
LRESULT ListMessage(HWND hwnd, ListState* st, UINT msg, WPARAM wParam, LPARAM lParam);

namespace {
constexpr UINT kListChose = WM_USER + 0x7F0;  // from the dropped list: an item was clicked
constexpr int kEditId = 1001;

struct ComboState {
    HWND list = nullptr;
    HWND edit = nullptr;
    bool dropped = false;
    bool focus = false;
    int dropHeight = 100;
    int fieldHeight = 0;
    int selAtDrop = -1;
};

DWORD Kind(HWND h) { return StyleOf(h) & 3; }
bool OwnerDrawn(HWND h) { return StyleOf(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE); }

int Cur(ComboState* st) { return static_cast<int>(SendMessage(st->list, LB_GETCURSEL, 0, 0)); }

std::string ItemText(ComboState* st, int i) {
    if (i < 0) return std::string();
    LRESULT n = SendMessage(st->list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n < 0) return std::string();
    std::string s(static_cast<size_t>(n) + 1, '\0');
    SendMessage(st->list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return s;
}

// The field shows the current item: the window text follows it.
void SyncText(HWND hwnd, ComboState* st) {
    std::string t = ItemText(st, Cur(st));
    if (st->edit) {
        SetWindowText(st->edit, t.c_str());
    } else {
        std::lock_guard<std::recursive_mutex> g(Lock());
        if (Window* w = Find(hwnd)) w->text = t;
    }
    Repaint(hwnd);
}

void CloseUp(HWND hwnd, ComboState* st, bool ok) {
    if (!st->dropped) return;
    st->dropped = false;
    ShowWindow(st->list, SW_HIDE);
    if (GetCapture() == hwnd) ReleaseCapture();
    Repaint(hwnd);
    Notify(hwnd, CBN_CLOSEUP);
    if (!ok && Cur(st) != st->selAtDrop) {
        SendMessage(st->list, LB_SETCURSEL, static_cast<WPARAM>(st->selAtDrop), 0);
        SyncText(hwnd, st);
    }
    Notify(hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
}

void DropDown(HWND hwnd, ComboState* st) {
    if (st->dropped) return;
    Notify(hwnd, CBN_DROPDOWN);
    RECT r;
    GetWindowRect(hwnd, &r);
    int count = static_cast<int>(SendMessage(st->list, LB_GETCOUNT, 0, 0));
    int ih = static_cast<int>(SendMessage(st->list, LB_GETITEMHEIGHT, 0, 0));
    int h = std::max(ih, std::min(st->dropHeight, std::max(1, count) * ih)) + 2;
    SetWindowPos(st->list, HWND_TOPMOST, r.left, r.bottom, r.right - r.left, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    st->selAtDrop = Cur(st);
    // Scrolled for the list's real size now that it has one.
    SendMessage(st->list, LB_SETTOPINDEX, 0, 0);
    SendMessage(st->list, LB_SETCURSEL, static_cast<WPARAM>(st->selAtDrop), 0);
    st->dropped = true;
    SetCapture(hwnd);
    Repaint(hwnd);
}

void Choose(HWND hwnd, ComboState* st, int i, bool close) {
    bool changed = Cur(st) != i;
    SendMessage(st->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    SyncText(hwnd, st);
    if (close) CloseUp(hwnd, st, true);
    if (changed) Notify(hwnd, CBN_SELCHANGE);
}

void Paint(HWND hwnd, HDC dc, ComboState* st) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool enabled = IsWindowEnabled(hwnd);
    HBRUSH bg = ParentColors(hwnd, dc, WM_CTLCOLORLISTBOX);
    FillRect(dc, &rc, bg);
    RECT frame = rc;
    DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    int bw = GetSystemMetrics(SM_CXVSCROLL);
    RECT button{frame.right - bw, frame.top, frame.right, frame.bottom};
    FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
    RECT be = button;
    DrawEdge(dc, &be, st->dropped ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    DrawArrow(dc, button, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (st->edit) return;
    RECT field{frame.left + 1, frame.top + 1, button.left - 1, frame.bottom - 1};
    int cur = Cur(st);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
    bool highlight = st->focus && !st->dropped;
    if (OwnerDrawn(hwnd)) {
        UINT drawState = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        ULONG_PTR data =
            cur >= 0 ? static_cast<ULONG_PTR>(SendMessage(st->list, LB_GETITEMDATA, static_cast<WPARAM>(cur), 0)) : 0;
        OwnerDrawItem(hwnd, ODT_COMBOBOX, static_cast<UINT>(cur), drawState, dc, field, data);
    } else {
        if (highlight) {
            FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else if (!enabled) {
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        }
        SetBkMode(dc, TRANSPARENT);
        RECT t = field;
        t.left += 2;
        std::string text = ItemText(st, cur);
        DrawText(dc, text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
}

UINT ToListMessage(UINT msg) {
    switch (msg) {
        case CB_ADDSTRING:
            return LB_ADDSTRING;
        case CB_DELETESTRING:
            return LB_DELETESTRING;
        case CB_GETCOUNT:
            return LB_GETCOUNT;
        case CB_GETCURSEL:
            return LB_GETCURSEL;
        case CB_GETLBTEXT:
            return LB_GETTEXT;
        case CB_GETLBTEXTLEN:
            return LB_GETTEXTLEN;
        case CB_INSERTSTRING:
            return LB_INSERTSTRING;
        case CB_RESETCONTENT:
            return LB_RESETCONTENT;
        case CB_FINDSTRING:
            return LB_FINDSTRING;
        case CB_FINDSTRINGEXACT:
            return LB_FINDSTRINGEXACT;
        case CB_SELECTSTRING:
            return LB_SELECTSTRING;
        case CB_SETCURSEL:
            return LB_SETCURSEL;
        case CB_GETITEMDATA:
            return LB_GETITEMDATA;
        case CB_SETITEMDATA:
            return LB_SETITEMDATA;
        case CB_GETITEMHEIGHT:
            return LB_GETITEMHEIGHT;
        case CB_SETITEMHEIGHT:
            return LB_SETITEMHEIGHT;
    }
    return 0;
}
}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ComboState* st = ControlState<ComboState>(hwnd);
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    if (msg == WM_SETFONT && st->edit) SendMessage(st->edit, WM_SETFONT, wParam, lParam);
    LRESULT fr;
    if (FontMessage(hwnd, msg, wParam, lParam, &fr)) return fr;
    if (UINT lb = ToListMessage(msg)) {
        if (!st->list) return CB_ERR;
        LRESULT r = SendMessage(st->list, lb, wParam, lParam);
        if (msg == CB_SETCURSEL || msg == CB_SELECTSTRING || msg == CB_RESETCONTENT || msg == CB_DELETESTRING)
            SyncText(hwnd, st);
        return r;
    }
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
            st->list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "", WS_POPUP | WS_BORDER, 0, 0, 10,
                                      10, hwnd, nullptr, nullptr, hwnd);
            if (!st->list) return -1;
            int ih = static_cast<int>(SendMessage(st->list, LB_GETITEMHEIGHT, 0, 0));
            if (OwnerDrawn(hwnd)) {
                // The selection field's own height comes from item -1.
                MEASUREITEMSTRUCT mis{ODT_COMBOBOX,          static_cast<UINT>(ControlId(hwnd)),
                                      static_cast<UINT>(-1), 0,
                                      static_cast<UINT>(ih), 0};
                SendMessage(GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
                ih = static_cast<int>(mis.itemHeight);
            }
            st->fieldHeight = ih + 6;
            st->dropHeight = std::max(ih * 2, (cs ? cs->cy : 100) - st->fieldHeight);
            if (Kind(hwnd) != CBS_DROPDOWNLIST) {
                st->edit = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3, 3,
                                          std::max(0, (cs ? cs->cx : 0) - 6 - GetSystemMetrics(SM_CXVSCROLL)), ih, hwnd,
                                          reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr);
            }
            // The layout's height is that of the dropped list; the control is as high as its field.
            SetWindowPos(hwnd, nullptr, 0, 0, cs ? cs->cx : 100, st->fieldHeight,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DESTROY:
            if (st->list) DestroyWindow(st->list);
            st->list = nullptr;
            return 0;
        case WM_SETTEXT:
            if (st->edit) return SetWindowText(st->edit, reinterpret_cast<const char*>(lParam));
            return CB_ERR;
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            if (st->edit) return SendMessage(st->edit, msg, wParam, lParam);
            break;
        case WM_COMMAND:
            if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE) Notify(hwnd, CBN_EDITCHANGE);
            if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_UPDATE) Notify(hwnd, CBN_EDITUPDATE);
            return 0;
        case WM_WINDOWPOSCHANGING: {
            // As at creation, a height given later is that of the dropped list.
            auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
            if (st->fieldHeight > 0 && !(wp->flags & SWP_NOSIZE) && wp->cy != st->fieldHeight) {
                const int ih = static_cast<int>(SendMessage(st->list, LB_GETITEMHEIGHT, 0, 0));
                st->dropHeight = std::max(ih * 2, wp->cy - st->fieldHeight);
                wp->cy = st->fieldHeight;
            }
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            return PaintControl(hwnd, st, Paint);
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS | (st->dropped ? DLGC_WANTALLKEYS : 0);
        case WM_ENABLE:
            Repaint(hwnd);
            if (st->edit) EnableWindow(st->edit, static_cast<BOOL>(wParam));
            return 0;
        case WM_SETFOCUS:
            st->focus = true;
            if (st->edit) SetFocus(st->edit);
            Repaint(hwnd);
            Notify(hwnd, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            st->focus = false;
            CloseUp(hwnd, st, false);
            Repaint(hwnd);
            Notify(hwnd, CBN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (!st->dropped) {
                SetFocus(hwnd);
                DropDown(hwnd, st);
                return 0;
            }
            // Dropped: the combo box holds the capture, so a click on the list arrives here.
            POINT p = PointOf(lParam);
            ClientToScreen(hwnd, &p);
            RECT lr;
            GetWindowRect(st->list, &lr);
            if (PtInRect(&lr, p)) {
                POINT lp = p;
                ScreenToClient(st->list, &lp);
                int ih = static_cast<int>(SendMessage(st->list, LB_GETITEMHEIGHT, 0, 0));
                int top = static_cast<int>(SendMessage(st->list, LB_GETTOPINDEX, 0, 0));
                int i = top + lp.y / std::max(1, ih);
                if (i >= 0 && i < static_cast<int>(SendMessage(st->list, LB_GETCOUNT, 0, 0))) Choose(hwnd, st, i, true);
                else CloseUp(hwnd, st, false);
            } else {
                CloseUp(hwnd, st, false);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (st->dropped) {
                POINT p = PointOf(lParam);
                ClientToScreen(hwnd, &p);
                RECT lr;
                GetWindowRect(st->list, &lr);
                if (PtInRect(&lr, p)) {
                    POINT lp = p;
                    ScreenToClient(st->list, &lp);
                    int ih = static_cast<int>(SendMessage(st->list, LB_GETITEMHEIGHT, 0, 0));
                    int top = static_cast<int>(SendMessage(st->list, LB_GETTOPINDEX, 0, 0));
                    SendMessage(st->list, LB_SETCURSEL, static_cast<WPARAM>(top + lp.y / std::max(1, ih)), 0);
                }
            }
            return 0;
        case kListChose:
            Choose(hwnd, st, static_cast<int>(wParam), true);
            return 0;
        case WM_KEYDOWN: {
            int n = static_cast<int>(SendMessage(st->list, LB_GETCOUNT, 0, 0));
            int cur = Cur(st);
            if (wParam == VK_F4 || (wParam == VK_DOWN && GetKeyState(VK_MENU) < 0)) {
                if (st->dropped) CloseUp(hwnd, st, true);
                else DropDown(hwnd, st);
            } else if (wParam == VK_RETURN && st->dropped) {
                CloseUp(hwnd, st, true);
            } else if (wParam == VK_ESCAPE && st->dropped) {
                CloseUp(hwnd, st, false);
            } else if (n > 0 && (wParam == VK_DOWN || wParam == VK_UP || wParam == VK_HOME || wParam == VK_END)) {
                int i = wParam == VK_DOWN   ? std::min(n - 1, cur + 1)
                        : wParam == VK_UP   ? std::max(0, cur - 1)
                        : wParam == VK_HOME ? 0
                                            : n - 1;
                if (i != cur) Choose(hwnd, st, i, false);
            }
            return 0;
        }
        case CB_SHOWDROPDOWN:
            if (wParam) DropDown(hwnd, st);
            else CloseUp(hwnd, st, true);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return st->dropped;
        case CB_GETDROPPEDCONTROLRECT:
            if (lParam) {
                RECT r;
                GetWindowRect(hwnd, &r);
                r.bottom += st->dropHeight;
                *reinterpret_cast<RECT*>(lParam) = r;
            }
            return TRUE;
        case CB_SETDROPPEDWIDTH:
            return static_cast<LRESULT>(wParam);
        case CB_LIMITTEXT:
            if (st->edit) SendMessage(st->edit, EM_LIMITTEXT, wParam, 0);
            return TRUE;
        case CB_GETEDITSEL:
            return st->edit ? SendMessage(st->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
        case CB_SETEDITSEL:
            return st->edit ? (SendMessage(st->edit, EM_SETSEL, static_cast<SHORT>(LOWORD(lParam)),
                                           static_cast<SHORT>(HIWORD(lParam))),
                               TRUE)
                            : CB_ERR;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
