// What a window does with a message its procedure leaves to the system.
#include "internal.h"
#include "host.h"
#include "menubar.h"
#include "icons_internal.h"

#include <QWindow>

#include <cstring>

using namespace user::detail;

namespace user::detail {
// Gives the default answer to messages that a window procedure passes on. The menu bar and icon
// handlers are asked first, and the switch in DefWindowProc runs only if both decline. Text, font
// and redraw state live in the Window record, which is looked up by handle under the global lock,
// and a handle without a record gets a zero answer or no effect. Several defaults send further
// messages, to the window itself or up to its parent, so one message can pass through many
// procedures before it is settled.
void ForgetFocus(HWND top);
}

namespace {
LRESULT CopyText(const std::string& text, WPARAM max, LPARAM out) {
    char* buf = reinterpret_cast<char*>(out);
    // A max of 0 must stop here, since max - 1 would wrap round to a huge count.
    if (!buf || max == 0) return 0;
    // Room is kept for the terminator, which the returned length leaves out: "Hello" with a max of
    // 4 copies "Hel" and returns 3.
    size_t n = std::min<size_t>(max - 1, text.size());
    memcpy(buf, text.data(), n);
    buf[n] = 0;
    return static_cast<LRESULT>(n);
}

HBRUSH ClassBrush(HWND hwnd) {
    HBRUSH b = reinterpret_cast<HBRUSH>(GetClassLongPtr(hwnd, GCLP_HBRBACKGROUND));
    // Small values are colour numbers plus one, not handles: 6 stands for COLOR_WINDOW, which is
    // 5. The offset keeps colour 0 apart from a null brush, which is returned as null.
    uintptr_t v = reinterpret_cast<uintptr_t>(b);
    // (HBRUSH)(COLOR_x + 1) names a system colour.
    if (v > 0 && v <= 31) return GetSysColorBrush(static_cast<int>(v - 1));
    return b;
}
}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT menuResult = 0;
    if (MenuBarDefault(hwnd, msg, wParam, lParam, &menuResult)) return menuResult;
    if (IconDefault(hwnd, msg, wParam, lParam, &menuResult)) return menuResult;
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
            // A name that is really an integer resource id is no pointer to text and must not be
            // read as a string.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
                std::lock_guard<std::recursive_mutex> g(Lock());
                if (Window* w = Find(hwnd)) w->text = cs->lpszName;
            }
            return TRUE;
        }
        case WM_SETTEXT: {
            {
                // The inner block lets go of this hold on the lock before the widget and the
                // directory of windows are brought up to date.
                std::lock_guard<std::recursive_mutex> g(Lock());
                Window* w = Find(hwnd);
                if (!w) return FALSE;
                w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            }
            if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) {
                SyncWidget(hwnd);
                DirectoryChanged();
            }
            return TRUE;
        }
        case WM_GETTEXT: {
            std::lock_guard<std::recursive_mutex> g(Lock());
            Window* w = Find(hwnd);
            return w ? CopyText(w->text, wParam, lParam) : 0;
        }
        case WM_GETTEXTLENGTH: {
            std::lock_guard<std::recursive_mutex> g(Lock());
            Window* w = Find(hwnd);
            // Counted in bytes without the terminator, so a caller sizes its buffer one larger.
            return w ? static_cast<LRESULT>(w->text.size()) : 0;
        }
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_NCDESTROY:
            ForgetFocus(hwnd);  // the control it would give the keyboard back to
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are reserved for the system and must be masked
            // off before comparing.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    // Sent rather than destroying at once, so the window's own procedure can still
                    // refuse to close.
                    SendMessage(hwnd, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(hwnd, SW_MINIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(hwnd, SW_RESTORE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(hwnd, SW_MAXIMIZE);
                    break;
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // The empty paint marks the window as drawn; without it the update region would stay
            // and ask for painting again.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH b = ClassBrush(hwnd);
            // Zero tells the sender that the background was not erased.
            if (!b) return 0;
            RECT rc;
            GetClientRect(hwnd, &rc);
            FillRect(reinterpret_cast<HDC>(wParam), &rc, b);
            return 1;
        }
        case WM_SETCURSOR: {
            HWND target = reinterpret_cast<HWND>(wParam);
            if ((GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) && GetParent(hwnd)) {
                // The parent is asked first and may override the child's cursor. Its own default
                // asks further up, so the outermost window gets the first say.
                if (SendMessage(GetParent(hwnd), WM_SETCURSOR, wParam, lParam)) return TRUE;
            }
            // wParam names the window under the pointer. A parent asked on a child's behalf fails
            // this test, so it doesn't force its class cursor on the child.
            if (LOWORD(lParam) == HTCLIENT && target == hwnd) {
                HCURSOR c = reinterpret_cast<HCURSOR>(GetClassLongPtr(hwnd, GCLP_HCURSOR));
                SetCursor(c ? c : LoadCursor(nullptr, IDC_ARROW));
                return TRUE;
            }
            return FALSE;
        }
        case WM_NCHITTEST: {
            RECT r;
            GetWindowRect(hwnd, &r);
            // The casts to SHORT keep the sign of coordinates left of or above the origin: 0xFFF6
            // is -10, not 65526.
            POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            return PtInRect(&r, p) ? HTCLIENT : HTNOWHERE;
        }
        case WM_NCLBUTTONDOWN:
            if (wParam == HTCAPTION) {
                // Dragging by the caption, or by what the window calls its caption.
                HWND top = TopLevelOf(hwnd);
                std::lock_guard<std::recursive_mutex> g(Lock());
                if (Window* w = Find(top); w && w->widget && w->widget->windowHandle())
                    w->widget->windowHandle()->startSystemMove();
            }
            return 0;
        case WM_MOUSEACTIVATE:
            if ((GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) && GetParent(hwnd)) {
                LRESULT r = SendMessage(GetParent(hwnd), WM_MOUSEACTIVATE, wParam, lParam);
                // Any nonzero answer from the parent is final, including one that refuses
                // activation.
                if (r) return r;
            }
            return MA_ACTIVATE;
        case WM_WINDOWPOSCHANGED: {
            auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
            if (!wp) return 0;
            // WM_MOVE and WM_SIZE come from here, so a procedure that keeps WM_WINDOWPOSCHANGED to
            // itself gets neither from this message.
            if (!(wp->flags & SWP_NOMOVE)) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(wp->x, wp->y));
            if (!(wp->flags & SWP_NOSIZE)) SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(wp->cx, wp->cy));
            return 0;
        }
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORSCROLLBAR: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            // The text background colour matches the returned brush, so text blends into the
            // control. System brushes are shared, and the receiver must not delete them.
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        case WM_MOUSEWHEEL:
        case WM_CONTEXTMENU:
            // The message climbs from child to parent until a procedure handles it or a top-level
            // window ends it with 0.
            if ((GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) && GetParent(hwnd))
                return SendMessage(GetParent(hwnd), msg, wParam, lParam);
            return 0;
        case WM_SETREDRAW: {
            std::lock_guard<std::recursive_mutex> g(Lock());
            // The flag is the opposite of the message's argument: a wParam of 0 turns drawing off.
            if (Window* w = Find(hwnd)) w->redrawOff = !wParam;
            return 0;
        }
        case WM_SETFONT: {
            std::lock_guard<std::recursive_mutex> g(Lock());
            // The window only notes the handle; deleting the font stays with whoever made it.
            if (Window* w = Find(hwnd)) w->font = reinterpret_cast<HFONT>(wParam);
            return 0;
        }
        case WM_GETFONT: {
            std::lock_guard<std::recursive_mutex> g(Lock());
            Window* w = Find(hwnd);
            return w ? reinterpret_cast<LRESULT>(w->font) : 0;
        }
        case WM_QUERYENDSESSION:
        case WM_DEVICECHANGE:
        case WM_POWERBROADCAST:
            return TRUE;
        case WM_NCACTIVATE:
            return TRUE;
        case WM_SYSKEYDOWN:
            // Alt+F4 is posted, not sent, so closing starts after this key message is finished.
            if (wParam == VK_F4 && !(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
                PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_PRINTCLIENT:
        case WM_PRINT:
            return 0;
    }
    return 0;
}
