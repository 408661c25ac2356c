// The "Button" class: push, default, check, radio, group box and owner-drawn buttons.
#include "common.h"

namespace user::detail {

namespace {
// Draws and runs the button control, from push buttons to check boxes, radio buttons and group
// boxes. ButtonProc receives the messages and keeps the per-window ButtonState up to date, and
// Paint draws from that state and the window style. A mouse or space-bar press first changes the
// pushed look; its release, or BM_CLICK, goes to Clicked, which updates the check state of the
// automatic kinds and then notifies the parent. Programs change the check through BM_SETCHECK,
// which meets Clicked again in SetCheck and sends the parent no click.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    // Whether the button is drawn pressed. During a mouse press it follows the pointer in and out
    // of the button, so it also decides whether the release counts as a click.
    bool pushed = false;
    // Set from mouse press to release or loss of capture, even while the pointer is outside and
    // pushed is false.
    bool tracking = false;
    bool spaceDown = false;
    bool focus = false;
    // Set by BM_SETIMAGE and not freed by this code; the previous handle goes back to the caller.
    HBITMAP image = nullptr;
};

// Read from the style at each use, so a kind changed by BM_SETSTYLE takes effect with the next
// message.
UINT TypeOf(HWND h) { return StyleOf(h) & BS_TYPEMASK; }
// The kinds are consecutive values and not separate bits, so they have to be compared whole.
bool IsCheck(UINT t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool IsRadio(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// A radio button's round box, with a dot when it is chosen.
void DrawRadioMark(HDC dc, const RECT& b, COLORREF face, COLORREF mark, bool chosen) {
    HBRUSH faceBrush = CreateSolidBrush(face);
    HPEN rim = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldBrush = SelectObject(dc, faceBrush);
    HGDIOBJ oldPen = SelectObject(dc, rim);
    Ellipse(dc, b.left, b.top, b.right, b.bottom);
    if (chosen) {
        HBRUSH dot = CreateSolidBrush(mark);
        HPEN dotRim = CreatePen(PS_SOLID, 1, mark);
        SelectObject(dc, dot);
        SelectObject(dc, dotRim);
        // The box is 13 pixels wide, so an inset of 4 on both sides leaves a dot of 5.
        Ellipse(dc, b.left + 4, b.top + 4, b.right - 4, b.bottom - 4);
        // The dot's brush and pen must leave the DC before they are deleted, since GDI objects may
        // not be deleted while selected.
        SelectObject(dc, faceBrush);
        SelectObject(dc, rim);
        DeleteObject(dot);
        DeleteObject(dotRim);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(faceBrush);
    DeleteObject(rim);
}

// A check box's square box, with a tick when checked and a grey fill when indeterminate.
void DrawCheckMark(HDC dc, RECT b, COLORREF face, COLORREF mark, UINT check) {
    HBRUSH faceBrush = CreateSolidBrush(face);
    FillRect(dc, &b, faceBrush);
    DeleteObject(faceBrush);
    DrawEdge(dc, &b, EDGE_SUNKEN, BF_RECT);
    if (check == BST_INDETERMINATE) {
        RECT m = b;
        // From a 13-pixel box this leaves a 7-pixel square, clear of the sunken edge.
        InflateRect(&m, -3, -3);
        FillRect(dc, &m, GetSysColorBrush(COLOR_BTNSHADOW));
    } else if (check) {
        HPEN pen = CreatePen(PS_SOLID, 2, mark);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        // The offsets suit the 13-pixel box that Paint passes; another box size would need other
        // points.
        const POINT tick[] = {{b.left + 3, b.top + 6}, {b.left + 5, b.top + 9}, {b.left + 10, b.top + 3}};
        Polyline(dc, tick, 3);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
}

// A button's text, vertically centred: on one line, or wrapped (and at its own line
// breaks) for a multi-line button.
void DrawLabel(HDC dc, const std::string& text, RECT r, UINT align, bool multiline) {
    if (!multiline) {
        DrawText(dc, text.c_str(), -1, &r, align | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    RECT need = r;
    // DT_CALCRECT measures without drawing and writes the wrapped height into the copy, so the
    // real rectangle keeps its size.
    DrawText(dc, text.c_str(), -1, &need, align | DT_WORDBREAK | DT_CALCRECT);
    const int height = need.bottom - need.top;
    // DT_VCENTER works for single lines alone, so the top is moved by hand: text 16 high in a
    // space of 40 starts 12 lower. Text that is too tall starts at the top.
    if (height < r.bottom - r.top) r.top += (r.bottom - r.top - height) / 2;
    DrawText(dc, text.c_str(), -1, &r, align | DT_WORDBREAK);
}

void Paint(HWND hwnd, HDC dc, ButtonState* st) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    UINT type = TypeOf(hwnd);
    bool enabled = IsWindowEnabled(hwnd);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
    // The owner draws the whole button, so none of the standard drawing below runs, and the font
    // is put back before leaving.
    if (type == BS_OWNERDRAW) {
        UINT drawState = (st->pushed ? ODS_SELECTED : 0) | (enabled ? 0 : ODS_DISABLED) | (st->focus ? ODS_FOCUS : 0);
        OwnerDrawItem(hwnd, ODT_BUTTON, 0, drawState, dc, rc, 0);
        SelectObject(dc, oldFont);
        return;
    }
    std::string text = TextOf(hwnd);
    HBRUSH bg = ParentColors(hwnd, dc,
                             (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
    SetBkMode(dc, TRANSPARENT);
    // This comes after the parent has had its turn with the DC, so that grey wins over a text
    // colour the parent chose.
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (type == BS_GROUPBOX) {
        SIZE s{};
        GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &s);
        // The frame starts half a text line down, so its top edge runs through the middle of the
        // title.
        RECT frame{rc.left, rc.top + s.cy / 2, rc.right, rc.bottom};
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty()) {
            // The background patch breaks the frame behind the title. It is 4 pixels wider than
            // the text, which starts 2 pixels in, leaving a gap of 2 on both sides.
            RECT t{rc.left + 8, rc.top, rc.left + 12 + s.cx, rc.top + s.cy};
            FillRect(dc, &t, bg);
            t.left += 2;
            DrawText(dc, text.c_str(), -1, &t, DT_LEFT | DT_SINGLELINE);
        }
    } else if (IsCheck(type) || IsRadio(type)) {
        FillRect(dc, &rc, bg);
        int box = 13;
        bool right = StyleOf(hwnd) & BS_LEFTTEXT;
        // The box is centred vertically: in a client area 20 high it starts at (20 - 13) / 2 = 3.
        // BS_LEFTTEXT moves it to the right edge.
        RECT b{right ? rc.right - box : rc.left, (rc.top + rc.bottom - box) / 2, 0, 0};
        b.right = b.left + box;
        b.bottom = b.top + box;
        const COLORREF face = GetSysColor(st->pushed || !enabled ? COLOR_BTNFACE : COLOR_WINDOW);
        const COLORREF mark = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        if (IsRadio(type)) DrawRadioMark(dc, b, face, mark, st->check != BST_UNCHECKED);
        else DrawCheckMark(dc, b, face, mark, st->check);
        RECT t = rc;
        // The text gives up the width of the box and 4 pixels of space on the side where the box
        // stands.
        if (right) t.right -= box + 4;
        else t.left += box + 4;
        DrawLabel(dc, text, t, right ? DT_RIGHT : DT_LEFT, StyleOf(hwnd) & BS_MULTILINE);
    } else {
        FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        RECT r = rc;
        if (type == BS_DEFPUSHBUTTON) {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
            // Shrinking by one pixel keeps the raised or sunken edge from covering the default
            // button's frame.
            InflateRect(&r, -1, -1);
        }
        // BF_ADJUST shrinks the rectangle to the inside of the edge, which is where the label then
        // goes.
        DrawEdge(dc, &r, st->pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
        if (st->image) {
            BITMAP bm;
            GetObject(st->image, sizeof bm, &bm);
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, st->image);
            BitBlt(dc, (rc.left + rc.right - bm.bmWidth) / 2, (rc.top + rc.bottom - bm.bmHeight) / 2, bm.bmWidth,
                   bm.bmHeight, mem, 0, 0, SRCCOPY);
            // The bitmap is taken out of the memory DC before the DC goes, so that it can be
            // selected elsewhere again.
            SelectObject(mem, old);
            DeleteDC(mem);
        } else {
            if (st->pushed) OffsetRect(&r, 1, 1);
            SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            DrawLabel(dc, text, r, DT_CENTER, StyleOf(hwnd) & BS_MULTILINE);
        }
        if (st->focus) {
            RECT f = rc;
            InflateRect(&f, -4, -4);
            DrawFocusRect(dc, &f);
        }
    }
    SelectObject(dc, oldFont);
}

void SetCheck(HWND hwnd, ButtonState* st, UINT check) {
    // An unchanged state causes no repaint.
    if (st->check == check) return;
    st->check = check;
    Repaint(hwnd);
}

// What a completed click does before the parent hears of it.
void Clicked(HWND hwnd, ButtonState* st) {
    UINT type = TypeOf(hwnd);
    // An automatic check box flips, while the three-state kind steps through 0, 1, 2 and back to
    // 0: unchecked, checked, indeterminate.
    if (type == BS_AUTOCHECKBOX) SetCheck(hwnd, st, st->check ? BST_UNCHECKED : BST_CHECKED);
    else if (type == BS_AUTO3STATE) SetCheck(hwnd, st, (st->check + 1) % 3);
    else if (type == BS_AUTORADIOBUTTON) {
        // The other automatic radio buttons of the group are cleared.
        HWND parent = GetParent(hwnd);
        HWND first = hwnd;
        // Walks back through the siblings to the one with WS_GROUP that opens the group, or to the
        // first sibling if none has it. A button that carries WS_GROUP itself is its own start.
        for (HWND h = hwnd; h && !(StyleOf(h) & WS_GROUP);) {
            HWND prev = GetWindow(h, GW_HWNDPREV);
            if (!prev) break;
            first = prev;
            h = prev;
        }
        for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
            // The next WS_GROUP begins another group. The start is exempt because it normally
            // carries the style itself. With A (group), B, C, D (group) and a click on C, the walk
            // starts at A, clears A and B, skips C and stops at D.
            if (h != first && (StyleOf(h) & WS_GROUP)) break;
            if (h != hwnd && GetParent(h) == parent && (StyleOf(h) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        SetCheck(hwnd, st, BST_CHECKED);
    }
    // Sent last, so a parent that asks for the check state in its handler gets the new one.
    Notify(hwnd, BN_CLICKED);
}
}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ButtonState* st = ControlState<ButtonState>(hwnd);
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT fr;
    if (FontMessage(hwnd, msg, wParam, lParam, &fr)) return fr;
    UINT type = TypeOf(hwnd);
    switch (msg) {
        case WM_PAINT:
            return PaintControl(hwnd, st, Paint);
        case WM_ERASEBKGND:
            // Reports the background as dealt with, so nothing is erased ahead of Paint, which
            // would flicker.
            return 1;
        case WM_NCHITTEST:
            // Lets mouse input pass through the frame to windows beneath it, such as the controls
            // it surrounds.
            if (type == BS_GROUPBOX) return HTTRANSPARENT;
            break;
        case WM_SETTEXT:
        case WM_ENABLE: {
            // The default handling goes first, so the repaint shows the new text or enabled state.
            LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
            Repaint(hwnd);
            return msg == WM_SETTEXT ? r : 0;
        }
        case WM_GETDLGCODE:
            if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            if (type == BS_GROUPBOX) return DLGC_STATIC;
            return DLGC_BUTTON;
        case WM_LBUTTONDBLCLK:
            // Buttons that tell of double clicks take the second press as one; the
            // others take it as another press, and so another click.
            if ((StyleOf(hwnd) & BS_NOTIFY) || type == BS_RADIOBUTTON || type == BS_USERBUTTON ||
                type == BS_OWNERDRAW) {
                Notify(hwnd, BN_DOUBLECLICKED);
                return 0;
            }
            [[fallthrough]];
        case WM_LBUTTONDOWN:
            if (type == BS_GROUPBOX) return 0;
            // With the capture held, moves and the release arrive here even when the pointer has
            // left the button.
            SetCapture(hwnd);
            SetFocus(hwnd);
            st->tracking = true;
            st->pushed = true;
            Repaint(hwnd);
            return 0;
        case WM_MOUSEMOVE:
            if (st->tracking) {
                RECT rc;
                GetClientRect(hwnd, &rc);
                bool inside = PtInRect(&rc, PointOf(lParam));
                // Repaints when the pointer crosses the border and not on each move.
                if (inside != st->pushed) {
                    st->pushed = inside;
                    Repaint(hwnd);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (st->tracking) {
                // Saved before the reset below. A press released outside the button has pushed
                // false and so makes no click.
                bool click = st->pushed;
                st->tracking = false;
                st->pushed = false;
                // Releasing the capture sends WM_CAPTURECHANGED to this window, and tracking must
                // be false by then or that case would treat it as a cancelled press.
                ReleaseCapture();
                Repaint(hwnd);
                // The click comes last, once the press is fully undone, because the parent's
                // handler may send this button further messages.
                if (click) Clicked(hwnd, st);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Another window has taken the capture, so the press is dropped without a click.
            if (st->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
                st->tracking = false;
                st->pushed = false;
                Repaint(hwnd);
            }
            return 0;
        case WM_KEYDOWN:
            // A held key repeats WM_KEYDOWN; spaceDown lets the first one through and ignores the
            // rest.
            if (wParam == VK_SPACE && !st->spaceDown) {
                st->spaceDown = true;
                st->pushed = true;
                Repaint(hwnd);
            }
            return 0;
        case WM_KEYUP:
            // A release counts if the press was seen here. A space pressed in another window
            // before the focus moved makes no click.
            if (wParam == VK_SPACE && st->spaceDown) {
                st->spaceDown = false;
                st->pushed = false;
                Repaint(hwnd);
                Clicked(hwnd, st);
            }
            return 0;
        case WM_SETFOCUS:
            st->focus = true;
            Repaint(hwnd);
            if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            st->focus = false;
            // Losing the focus cancels a space-bar press, so its later release does not click. A
            // mouse press in progress keeps its look, because the capture governs it.
            st->spaceDown = false;
            if (st->pushed && !st->tracking) st->pushed = false;
            Repaint(hwnd);
            if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_KILLFOCUS);
            return 0;
        case BM_GETCHECK:
            return (IsCheck(type) || IsRadio(type)) ? st->check : 0;
        case BM_SETCHECK:
            // Push buttons and group boxes ignore the message. Indeterminate is taken by the two
            // three-state kinds, and other check boxes and radio buttons become unchecked when
            // sent it.
            if (IsCheck(type) || IsRadio(type))
                SetCheck(hwnd, st,
                         wParam == BST_CHECKED ? BST_CHECKED
                         : wParam == BST_INDETERMINATE && (type == BS_3STATE || type == BS_AUTO3STATE)
                             ? BST_INDETERMINATE
                             : BST_UNCHECKED);
            return 0;
        case BM_GETSTATE:
            // The check value fills the low two bits and the flags lie above it: a checked box
            // with the focus gives 1 | 8 = 9.
            return st->check | (st->pushed ? BST_PUSHED : 0) | (st->focus ? BST_FOCUS : 0);
        case BM_SETSTATE:
            // Changes the look alone; no click follows and the parent is not told.
            if (st->pushed != (wParam != 0)) {
                st->pushed = wParam != 0;
                Repaint(hwnd);
            }
            return 0;
        case BM_SETSTYLE: {
            DWORD style = (StyleOf(hwnd) & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
            {
                // The inner block ends the lock before Repaint is called, so it is held just for
                // the change to the window record.
                std::lock_guard<std::recursive_mutex> g(Lock());
                if (Window* w = Find(hwnd))
                    w->style = style | (static_cast<DWORD>(wParam) & ~static_cast<DWORD>(BS_TYPEMASK) & 0xFFFF);
            }
            if (lParam) Repaint(hwnd);
            return 0;
        }
        case BM_CLICK:
            // Goes straight to the click without showing a press. A disabled button ignores it.
            if (IsWindowEnabled(hwnd)) Clicked(hwnd, st);
            return 0;
        case BM_SETIMAGE: {
            // The old handle is returned so that the caller can free it. Image types other than a
            // bitmap leave the stored one in place.
            HBITMAP old = st->image;
            if (wParam == IMAGE_BITMAP) st->image = reinterpret_cast<HBITMAP>(lParam);
            Repaint(hwnd);
            return reinterpret_cast<LRESULT>(old);
        }
        case BM_GETIMAGE:
            return wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(st->image) : 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
