// The "Static" class: text, bitmaps, frames and owner-drawn statics.
#include "common.h"

namespace user::detail {

namespace {
// Shows text, an image, a plain rectangle, a frame or an owner's drawing, chosen at paint time by
// the type bits of the window style. The image and icon handles are kept side by side and set by
// messages, each of which asks for a repaint. Mouse and enable events reach the parent only if the
// style has SS_NOTIFY. Text, bitmap and icon statics get their background brush from the parent
// through ParentColors.
struct StaticState {
    HBITMAP image = nullptr;
    HICON icon = nullptr;
};
}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    StaticState* st = ControlState<StaticState>(hwnd);
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT fr;
    // Font messages are settled first; fr is read only when FontMessage says it handled the
    // message.
    if (FontMessage(hwnd, msg, wParam, lParam, &fr)) return fr;
    DWORD style = StyleOf(hwnd);
    // The type is a number held in the masked bits, not a set of flags, so it is compared with ==
    // further down.
    DWORD type = style & SS_TYPEMASK;
    switch (msg) {
        case WM_NCHITTEST:
            // Only a notifying static takes the pointer; others let it through to the parent.
            return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
        case WM_LBUTTONDOWN:
            if (style & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (style & SS_NOTIFY) Notify(hwnd, STN_DBLCLK);
            return 0;
        case WM_SETTEXT:
        case WM_ENABLE: {
            // The default handling has to come first: it records the new text or enabled state,
            // and the repaint and the notification follow from that.
            LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
            Repaint(hwnd);
            if (msg == WM_ENABLE && (style & SS_NOTIFY)) Notify(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
            return msg == WM_SETTEXT ? r : 0;
        }
        // Answers the handle that was set before. The handlers here delete neither the old nor the
        // new one, so freeing them stays with the sender.
        case STM_SETIMAGE: {
            LRESULT old = 0;
            if (wParam == IMAGE_BITMAP) {
                old = reinterpret_cast<LRESULT>(st->image);
                st->image = reinterpret_cast<HBITMAP>(lParam);
                // A bitmap static takes the bitmap's size unless it centres the image.
                if (st->image && !(style & SS_CENTERIMAGE)) {
                    BITMAP bm;
                    // If the bitmap cannot be queried, the window keeps its size.
                    if (GetObject(st->image, sizeof bm, &bm))
                        SetWindowPos(hwnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight,
                                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
            } else if (wParam == IMAGE_ICON) {
                old = reinterpret_cast<LRESULT>(st->icon);
                st->icon = reinterpret_cast<HICON>(lParam);
            }
            Repaint(hwnd);
            return old;
        }
        case STM_GETIMAGE:
            // Any kind other than IMAGE_BITMAP is answered with the icon.
            return wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(st->image) : reinterpret_cast<LRESULT>(st->icon);
        case STM_SETICON: {
            HICON old = st->icon;
            // The icon comes in wParam here, whereas STM_SETIMAGE carries its handle in lParam.
            st->icon = reinterpret_cast<HICON>(wParam);
            Repaint(hwnd);
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETICON:
            return reinterpret_cast<LRESULT>(st->icon);
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_ERASEBKGND:
            // Reports the background as erased so nothing is filled in ahead of WM_PAINT, which
            // avoids flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT rc;
            GetClientRect(hwnd, &rc);
            // Selected before the type is looked at, so an owner drawing the static also gets the
            // control's font.
            HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
            if (type == SS_OWNERDRAW) {
                OwnerDrawItem(hwnd, ODT_STATIC, 0, IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED, dc, rc, 0);
            } else if (type == SS_BITMAP) {
                HBRUSH bg = ParentColors(hwnd, dc, WM_CTLCOLORSTATIC);
                if (st->image) {
                    BITMAP bm;
                    GetObject(st->image, sizeof bm, &bm);
                    int x = 0, y = 0;
                    if (style & SS_CENTERIMAGE) {
                        // A centred bitmap may be smaller than the window, so the area around it
                        // is filled first.
                        FillRect(dc, &rc, bg);
                        // A bitmap larger than the window gets a negative origin and is cropped
                        // evenly: a width of 100 and a bitmap of 140 give x = -20.
                        x = (rc.right - bm.bmWidth) / 2;
                        y = (rc.bottom - bm.bmHeight) / 2;
                    }
                    HDC mem = CreateCompatibleDC(dc);
                    // A bitmap can be copied only from a memory DC it is selected into. It must be
                    // taken out again afterwards, because it cannot be selected into two DCs at
                    // once.
                    HGDIOBJ old = SelectObject(mem, st->image);
                    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
                    SelectObject(mem, old);
                    DeleteDC(mem);
                }
            } else if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
                int c = type == SS_BLACKRECT ? COLOR_WINDOWFRAME : type == SS_GRAYRECT ? COLOR_BTNSHADOW : COLOR_WINDOW;
                FillRect(dc, &rc, GetSysColorBrush(c));
            } else if (type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME) {
                int c = type == SS_BLACKFRAME  ? COLOR_WINDOWFRAME
                        : type == SS_GRAYFRAME ? COLOR_BTNSHADOW
                                               : COLOR_WINDOW;
                FrameRect(dc, &rc, GetSysColorBrush(c));
            } else if (type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT || type == SS_ETCHEDFRAME) {
                // The line types draw a single edge of the rectangle, at the top or the left; only
                // the frame type goes all the way round.
                DrawEdge(dc, &rc, EDGE_ETCHED,
                         type == SS_ETCHEDHORZ   ? BF_TOP
                         : type == SS_ETCHEDVERT ? BF_LEFT
                                                 : BF_RECT);
            } else if (type == SS_ICON) {
                HBRUSH bg = ParentColors(hwnd, dc, WM_CTLCOLORSTATIC);
                if (bg) FillRect(dc, &rc, bg);
                if (st->icon)
                    DrawIcon(dc, (style & SS_CENTERIMAGE) ? (rc.right - GetSystemMetrics(SM_CXICON)) / 2 : 0,
                             (style & SS_CENTERIMAGE) ? (rc.bottom - GetSystemMetrics(SM_CYICON)) / 2 : 0, st->icon);
            } else {
                HBRUSH bg = ParentColors(hwnd, dc, WM_CTLCOLORSTATIC);
                if (bg) FillRect(dc, &rc, bg);
                // Comes after ParentColors, because the parent may set a text colour on the same
                // DC and grey must win for a disabled static.
                if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
                UINT fmt = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
                // Types not named here keep the DrawText defaults: left-aligned and without word
                // wrap.
                if (type == SS_CENTER) fmt |= DT_CENTER | DT_WORDBREAK;
                else if (type == SS_RIGHT) fmt |= DT_RIGHT | DT_WORDBREAK;
                else if (type == SS_LEFT) fmt |= DT_LEFT | DT_WORDBREAK;
                // DrawText centres vertically only in single-line mode, so wrapping is given up
                // for it.
                if (style & SS_CENTERIMAGE) fmt = (fmt & ~DT_WORDBREAK) | DT_VCENTER | DT_SINGLELINE;
                // The ellipsis styles are values of a two-bit field, and SS_WORDELLIPSIS has both
                // bits set. Testing single bits would mistake it for the other two.
                switch (style & SS_ELLIPSISMASK) {
                    case SS_ENDELLIPSIS:
                        fmt |= DT_END_ELLIPSIS;
                        break;
                    case SS_PATHELLIPSIS:
                        fmt |= DT_PATH_ELLIPSIS;
                        break;
                    case SS_WORDELLIPSIS:
                        fmt |= DT_WORD_ELLIPSIS;
                        break;
                }
                std::string text = TextOf(hwnd);
                DrawText(dc, text.c_str(), -1, &rc, fmt | DT_EXPANDTABS);
            }
            // The font belongs to the control, so the DC gets its old one back before painting
            // ends.
            SelectObject(dc, oldFont);
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
