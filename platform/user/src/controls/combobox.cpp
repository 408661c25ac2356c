// The "ComboBox" class: a selection field with a list that drops down, the
// drop-down list kind and the editable kind, owner-drawn or not.
#include "combo_list.h"
#include "common.h"

namespace user::detail {

namespace {
// Runs a combo box as one window that paints the field and button, plus a popup list that holds
// the items and the selection and, for all but the drop-down list kind, a child edit. ComboBoxProc
// passes item messages on to the list, while keys from the box and from the subclassed edit both
// end in ComboKey. Selection changes by the user go through Select, which updates the list, then
// the field, then tells the parent. DropDown takes the mouse capture, so the box gets the mouse
// messages and asks the list about them with the private messages; CloseUp gives the capture back.
constexpr int kEditId = 1001;

struct ComboState {
    HWND list = nullptr;
    HWND edit = nullptr;
    // The Edit class's own procedure, to which ComboEditProc hands on what it does not take; null
    // while there is no edit or it is not yet subclassed.
    WNDPROC editProc = nullptr;
    bool dropped = false;
    bool focus = false;
    // The most height the list's items may take up, without the border; a list with few items
    // opens lower.
    int dropHeight = 100;
    int fieldHeight = 0;
    int selAtDrop = -1;    // what Escape or a click elsewhere goes back to
    bool syncing = false;  // the edit's text is being set from the selection, not typed
};

// The low two bits of the style hold the kind as a number, not as flags: 1 simple, 2 drop-down, 3
// drop-down list. It has to be compared whole, since 3 contains the bits of both others.
DWORD Kind(HWND h) { return StyleOf(h) & 3; }
bool OwnerDrawn(HWND h) { return StyleOf(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE); }

int Cur(ComboState* st) { return static_cast<int>(SendMessage(st->list, LB_GETCURSEL, 0, 0)); }
int Count(ComboState* st) { return static_cast<int>(SendMessage(st->list, LB_GETCOUNT, 0, 0)); }
// At least 1, because PageOf divides by it and a failed query would give -1.
int ItemHeightOf(ComboState* st) {
    return std::max(1, static_cast<int>(SendMessage(st->list, LB_GETITEMHEIGHT, 0, 0)));
}

std::string ItemText(ComboState* st, int i) {
    if (i < 0) return std::string();
    LRESULT n = SendMessage(st->list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n < 0) return std::string();
    // One byte more than the text, because LB_GETTEXT also writes the terminating zero; the resize
    // afterwards drops it again.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    SendMessage(st->list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return s;
}

// The field shows the current item: the window text follows it.
void SyncText(HWND hwnd, ComboState* st) {
    std::string t = ItemText(st, Cur(st));
    if (st->edit) {
        // SetWindowText makes the edit send EN_UPDATE and EN_CHANGE before it returns. The flag
        // lets WM_COMMAND drop them, or the parent would hear of typing that did not happen.
        st->syncing = true;
        SetWindowText(st->edit, t.c_str());
        st->syncing = false;
        SendMessage(st->edit, EM_SETSEL, 0, -1);
    } else {
        // The text is written straight into the window record, under its lock, because WM_SETTEXT
        // on a box without an edit is refused with CB_ERR.
        std::lock_guard<std::recursive_mutex> g(Lock());
        if (Window* w = Find(hwnd)) w->text = t;
    }
    Repaint(hwnd);
}

// Makes item i the selection, telling the parent when that changes it.
void Select(HWND hwnd, ComboState* st, int i) {
    if (i == Cur(st)) return;
    SendMessage(st->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    // The field follows before the parent is told, so a handler that reads the text on
    // CBN_SELCHANGE gets the new item.
    SyncText(hwnd, st);
    Notify(hwnd, CBN_SELCHANGE);
}

// Closes the list. Accepted, `choice` (when not -1) becomes the selection; cancelled,
// the selection goes back to the one the list opened with.
void CloseUp(HWND hwnd, ComboState* st, bool ok, int choice = -1) {
    if (!st->dropped) return;
    // Cleared first: the calls below can lead back here, through a handler of the parent or
    // through WM_CAPTURECHANGED when the capture is released, and they must find the list already
    // closed.
    st->dropped = false;
    if (ok) {
        if (choice >= 0) Select(hwnd, st, choice);
        Notify(hwnd, CBN_SELENDOK);
    } else {
        Notify(hwnd, CBN_SELENDCANCEL);
        // Arrow keys change the selection while the list is open, so cancelling may have to move
        // it back, which sends another CBN_SELCHANGE. Opened on item 2 and moved to 5, Escape
        // selects 2 again.
        Select(hwnd, st, st->selAtDrop);
    }
    ShowWindow(st->list, SW_HIDE);
    SendMessage(st->list, kListSetHot, static_cast<WPARAM>(-1), 0);
    if (GetCapture() == hwnd) ReleaseCapture();
    Repaint(hwnd);
    Notify(hwnd, CBN_CLOSEUP);
}

void DropDown(HWND hwnd, ComboState* st) {
    if (st->dropped) return;
    // Sent before the items are counted, so a parent that fills the list on CBN_DROPDOWN gets a
    // list sized for the new items.
    Notify(hwnd, CBN_DROPDOWN);
    RECT r;
    GetWindowRect(hwnd, &r);
    int count = Count(st);
    int ih = ItemHeightOf(st);
    // An empty list is still one row high, and the 2 makes room for the one-pixel border above and
    // below. With rows of 16 and dropHeight 100, 3 items give 48 + 2 = 50, and 20 items give 100 +
    // 2 = 102.
    int h = std::max(ih, std::min(st->dropHeight, std::max(1, count) * ih)) + 2;
    SetWindowPos(st->list, HWND_TOPMOST, r.left, r.bottom, r.right - r.left, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    st->selAtDrop = Cur(st);
    // Scrolled for the list's real size now that it has one.
    SendMessage(st->list, LB_SETTOPINDEX, 0, 0);
    SendMessage(st->list, LB_SETCURSEL, static_cast<WPARAM>(st->selAtDrop), 0);
    SendMessage(st->list, kListSetHot, static_cast<WPARAM>(-1), 0);
    st->dropped = true;
    SetCapture(hwnd);
    Repaint(hwnd);
}

// The items a page key moves by: a dropped list's height less one.
int PageOf(ComboState* st) { return std::max(1, st->dropHeight / ItemHeightOf(st) - 1); }

// A key that moves the selection (arrows, page keys, Home, End); false for other keys.
bool MoveKey(HWND hwnd, ComboState* st, WPARAM key) {
    int n = Count(st);
    // An open list moves on from the item under the pointer, if there is one, because that is the
    // item shown highlighted.
    int from = st->dropped ? static_cast<int>(SendMessage(st->list, kListGetHot, 0, 0)) : Cur(st);
    int i;
    if (!ItemKeyTarget(key, from, PageOf(st), n, &i)) return false;
    if (i < 0) return true;
    if (st->dropped) SendMessage(st->list, kListSetHot, static_cast<WPARAM>(-1), 0);
    Select(hwnd, st, i);
    return true;
}

// The point of a message to the combo box in the dropped list's client coordinates;
// false when it is outside the list.
bool InList(HWND hwnd, ComboState* st, LPARAM lParam, POINT* lp) {
    POINT p = PointOf(lParam);
    // Both sides are compared in screen coordinates, since the list is a popup with its own
    // origin. lp is written only when the point is inside.
    ClientToScreen(hwnd, &p);
    RECT lr;
    GetWindowRect(st->list, &lr);
    if (!PtInRect(&lr, p)) return false;
    *lp = p;
    ScreenToClient(st->list, lp);
    return true;
}

bool InField(HWND hwnd, LPARAM lParam) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    POINT p = PointOf(lParam);
    return PtInRect(&rc, p);
}

// Packs a point of the list into lParam as two 16-bit halves. A negative coordinate survives this:
// -1 becomes 0xFFFF, which a SHORT cast, as in PointOf, turns back into -1.
LRESULT ListAsk(ComboState* st, UINT msg, WPARAM wParam, POINT p) {
    return SendMessage(st->list, msg, wParam, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

// The keys of a closed or dropped combo box, wherever they arrive (the box or its edit);
// true when taken.
bool ComboKey(HWND hwnd, ComboState* st, UINT msg, WPARAM key) {
    const bool alt = msg == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
    // These keys open a closed list; on an open one they accept the highlighted item, as Enter
    // does.
    if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
        if (st->dropped) CloseUp(hwnd, st, true, static_cast<int>(SendMessage(st->list, kListGetHot, 0, 0)));
        else DropDown(hwnd, st);
        return true;
    }
    if (alt) return false;
    if (st->dropped && key == VK_RETURN) {
        CloseUp(hwnd, st, true, static_cast<int>(SendMessage(st->list, kListGetHot, 0, 0)));
        return true;
    }
    if (st->dropped && key == VK_ESCAPE) {
        CloseUp(hwnd, st, false);
        return true;
    }
    // In the edit of an editable box, Home and End move the caret.
    if (st->edit && GetFocus() == st->edit && (key == VK_HOME || key == VK_END)) return false;
    return MoveKey(hwnd, st, key);
}

// A dropped list takes Enter and Escape from its dialog; Tab still leaves it.
bool WantsKey(ComboState* st, LPARAM msgParam) {
    const MSG* m = reinterpret_cast<const MSG*>(msgParam);
    return st->dropped && (!m || m->message != WM_KEYDOWN || m->wParam != VK_TAB);
}

// Stands in front of the Edit class's procedure: keys that work the list are taken first, the rest
// goes on to editProc. The state is that of the combo box, so it is looked up through the parent.
LRESULT CALLBACK ComboEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND combo = GetParent(edit);
    ComboState* st = combo ? ControlState<ComboState>(combo) : nullptr;
    if (!st || !st->editProc) return DefWindowProc(edit, msg, wParam, lParam);
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (ComboKey(combo, st, msg, wParam)) return 0;
            break;
        case WM_CHAR:
            if (wParam == '\r' || wParam == 27) return 0;  // a single-line field types neither
            break;
        case WM_SETFOCUS:
            // Clicked into directly: the box as a whole got the focus.
            if (reinterpret_cast<HWND>(wParam) != combo && !st->focus) {
                st->focus = true;
                Notify(combo, CBN_SETFOCUS);
            }
            break;
        case WM_KILLFOCUS:
            // Focus that goes to the box itself comes straight back through its WM_SETFOCUS, so
            // only a move to another window closes the list and is reported.
            if (reinterpret_cast<HWND>(wParam) != combo) {
                st->focus = false;
                CloseUp(combo, st, false);
                Notify(combo, CBN_KILLFOCUS);
            }
            break;
        case WM_GETDLGCODE:
            return CallWindowProc(st->editProc, edit, msg, wParam, lParam) |
                   (WantsKey(st, lParam) ? DLGC_WANTALLKEYS : 0);
        case WM_MOUSEWHEEL:
            return SendMessage(combo, msg, wParam, lParam);
    }
    return CallWindowProc(st->editProc, edit, msg, wParam, lParam);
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
        // With nothing selected the parent is still asked to draw the field, with -1 as a UINT for
        // the item and 0 for its data.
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

// Translates a message about items to its list box twin, 0 for the rest. wParam, lParam and the
// answer go through unchanged, which works because CB_ERR and LB_ERR are both -1.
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
        // These four can change which item is current, so the field is set again from the list.
        // The program asked for the change itself, and no CBN_SELCHANGE is sent.
        if (msg == CB_SETCURSEL || msg == CB_SELECTSTRING || msg == CB_RESETCONTENT || msg == CB_DELETESTRING)
            SyncText(hwnd, st);
        return r;
    }
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
            // The list is a popup owned by the box rather than a child, so it can reach beyond the
            // box and its parent. The last argument hands it the box's handle as creation data.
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
            // Three pixels above and below the text row, matching the edit's place at 3, 3. With a
            // row of 16 and a height of 120 asked for, the field is 22 high and the list gets
            // max(32, 120 - 22) = 98.
            st->fieldHeight = ih + 6;
            st->dropHeight = std::max(ih * 2, (cs ? cs->cy : 100) - st->fieldHeight);
            if (Kind(hwnd) != CBS_DROPDOWNLIST) {
                st->edit = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3, 3,
                                          std::max(0, (cs ? cs->cx : 0) - 6 - GetSystemMetrics(SM_CXVSCROLL)), ih, hwnd,
                                          reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr);
                // The field's keys that work the list come to the combo box.
                if (st->edit)
                    st->editProc = reinterpret_cast<WNDPROC>(
                        SetWindowLongPtr(st->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboEditProc)));
            }
            // The layout's height is that of the dropped list; the control is as high as its field.
            SetWindowPos(hwnd, nullptr, 0, 0, cs ? cs->cx : 100, st->fieldHeight,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DESTROY:
            // The list is no child of the box, so it is destroyed by hand; clearing the handle
            // makes later item messages answer CB_ERR.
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
            if (st->syncing) return 0;  // only typing is an edit of the text
            if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE) Notify(hwnd, CBN_EDITCHANGE);
            if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_UPDATE) Notify(hwnd, CBN_EDITUPDATE);
            return 0;
        case WM_WINDOWPOSCHANGING: {
            // As at creation, a height given later is that of the dropped list.
            auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
            // Asking for the field's own height, as WM_CREATE does at its end, leaves dropHeight
            // as it is. A later height of 150 with a field of 22 and rows of 16 gives the list 128
            // and is cut back to 22.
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
            return DLGC_WANTARROWS | DLGC_WANTCHARS | (WantsKey(st, lParam) ? DLGC_WANTALLKEYS : 0);
        case WM_ENABLE:
            Repaint(hwnd);
            if (st->edit) EnableWindow(st->edit, static_cast<BOOL>(wParam));
            return 0;
        case WM_SETFOCUS:
            if (st->edit && reinterpret_cast<HWND>(wParam) == st->edit) {
                SetFocus(st->edit);  // the focus stays in the box's own field
                return 0;
            }
            st->focus = true;
            // This sends WM_KILLFOCUS to the box and WM_SETFOCUS to the edit, each naming the
            // other window; both see that and report nothing, so CBN_SETFOCUS goes out once,
            // below.
            if (st->edit) SetFocus(st->edit);
            Repaint(hwnd);
            Notify(hwnd, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            if (st->edit && reinterpret_cast<HWND>(wParam) == st->edit) return 0;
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
            // Dropped: the combo box holds the capture, so a click anywhere arrives here.
            POINT lp;
            if (InList(hwnd, st, lParam, &lp)) {
                if (!ListAsk(st, kListBarMouse, WM_LBUTTONDOWN, lp)) {
                    int i = static_cast<int>(ListAsk(st, kListItemAt, 0, lp));
                    // Pressing only highlights; the item is chosen in WM_LBUTTONUP, so the pointer
                    // can still be moved to another item or out of the list.
                    if (i >= 0) SendMessage(st->list, kListSetHot, static_cast<WPARAM>(i), 0);
                }
            } else if (InField(hwnd, lParam)) {
                CloseUp(hwnd, st, true);
            } else {
                // A click elsewhere only closes the list: it goes to no other window.
                CloseUp(hwnd, st, false);
            }
            return 0;
        }
        case WM_LBUTTONUP:
            if (st->dropped) {
                // The choice is made where the button comes up over an item.
                POINT lp;
                if (InList(hwnd, st, lParam, &lp) && !ListAsk(st, kListBarMouse, WM_LBUTTONUP, lp)) {
                    int i = static_cast<int>(ListAsk(st, kListItemAt, 0, lp));
                    if (i >= 0) CloseUp(hwnd, st, true, i);
                } else if (!InList(hwnd, st, lParam, &lp)) {
                    ListAsk(st, kListBarMouse, WM_LBUTTONUP, POINT{-1, -1});
                }
            }
            return 0;
        case WM_MOUSEMOVE:
            if (st->dropped) {
                // The pointer over the list only shows where a click would choose.
                POINT lp;
                bool in = InList(hwnd, st, lParam, &lp);
                if (!in) {
                    // Outside the list the point is still converted to its coordinates, so that
                    // the scroll bar can follow a drag that leaves the list.
                    POINT p = PointOf(lParam);
                    ClientToScreen(hwnd, &p);
                    ScreenToClient(st->list, &p);
                    lp = p;
                }
                if (ListAsk(st, kListBarMouse, WM_MOUSEMOVE, lp)) return 0;
                if (in) {
                    int i = static_cast<int>(ListAsk(st, kListItemAt, 0, lp));
                    if (i >= 0) SendMessage(st->list, kListSetHot, static_cast<WPARAM>(i), 0);
                }
            }
            return 0;
        case WM_MOUSEWHEEL:
            if (st->dropped) return SendMessage(st->list, msg, wParam, lParam);
            if (Count(st) > 0) {
                int delta = static_cast<SHORT>(HIWORD(wParam));
                // A full notch is 120: a delta of 240 moves up 2 items, -120 down 1, and a smaller
                // turn still counts as one.
                int notches = std::max(1, std::abs(delta) / 120);
                int i = std::clamp(Cur(st) + (delta > 0 ? -notches : notches), 0, Count(st) - 1);
                Select(hwnd, st, i);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the mouse: the list cannot stay open.
            if (st->dropped && reinterpret_cast<HWND>(lParam) != hwnd) {
                CloseUp(hwnd, st, false);
            }
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (ComboKey(hwnd, st, msg, wParam)) return 0;
            if (msg == WM_SYSKEYDOWN) break;
            return 0;
        case WM_CHAR: {
            // A letter in a drop-down list goes to the next item starting with it.
            if (st->edit || wParam <= ' ' || Count(st) == 0) return 0;
            char s[2] = {static_cast<char>(wParam), 0};
            int from = st->dropped ? static_cast<int>(SendMessage(st->list, kListGetHot, 0, 0)) : Cur(st);
            // LB_FINDSTRING starts after the given item and wraps round, so typing the same letter
            // again walks through the items that begin with it. From -1 the search starts at the
            // first item.
            int i = static_cast<int>(
                SendMessage(st->list, LB_FINDSTRING, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(s)));
            if (i >= 0) {
                if (st->dropped) SendMessage(st->list, kListSetHot, static_cast<WPARAM>(-1), 0);
                Select(hwnd, st, i);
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
            // The two ends come as 16-bit halves; widened through SHORT, an end of -1 reaches
            // EM_SETSEL as -1 and selects to the end of the text.
            return st->edit ? (SendMessage(st->edit, EM_SETSEL, static_cast<SHORT>(LOWORD(lParam)),
                                           static_cast<SHORT>(HIWORD(lParam))),
                               TRUE)
                            : CB_ERR;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
