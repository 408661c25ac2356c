// The tooltip control: tools over rectangles of windows, shown after the
// pointer rests on one (relayed mouse messages), hidden on a click or leaving.
#include "common.h"

namespace user::detail {

namespace {
// Keeps a list of tools and shows one tip window for the tool under the pointer. Mouse messages
// arrive through TTM_RELAYEVENT; Relay finds the tool and starts the show timer, whose tick calls
// Show, which places the window and starts the hide timer. Clicks, leaving the tool and the hide
// timer all end in Hide. The tip's text is kept as the window's own text, which WM_PAINT reads
// back, and the index of the current tool has to be kept in step when tools are deleted.
constexpr UINT_PTR kShowTimer = 1, kHideTimer = 2;

// A tool is identified by hwnd and id together. With TTF_IDISHWND the id is itself a window
// handle, and the whole of that window counts instead of rect.
struct Tool {
    UINT flags;
    HWND hwnd;
    UINT_PTR id;
    RECT rect;
    std::string text;
    // Set when the text is to be asked from hwnd each time the tip is shown; the stored text is
    // then empty.
    bool callback;
    LPARAM lParam;
};

struct TipState {
    std::vector<Tool> tools;
    bool active = true;
    int current = -1;  // the tool under the pointer
    bool shown = false;
    // Both in milliseconds: the rest before showing, and how long the tip stays up.
    UINT initial = 500, autopop = 5000;
    // Zero or less means no width was set; Show then wraps at 400 pixels.
    int maxWidth = -1;
    COLORREF bk = CLR_INVALID, fg = CLR_INVALID;
    POINT last{};
};

int FindTool(TipState* st, HWND hwnd, UINT_PTR id) {
    for (size_t i = 0; i < st->tools.size(); ++i)
        if (st->tools[i].hwnd == hwnd && st->tools[i].id == id) return static_cast<int>(i);
    return -1;
}

std::string TextOfTool(HWND tip, Tool& t) {
    if (!t.callback) return t.text;
    // Laid out like the ANSI NMTTDISPINFO, since the tool's window reads and fills it in as that
    // structure.
    struct {
        NMHDR hdr;
        LPSTR lpszText;
        char szText[80];
        HINSTANCE hinst;
        UINT uFlags;
        LPARAM lParam;
    } info{};
    info.hdr.hwndFrom = tip;
    info.hdr.idFrom = t.id;
    info.hdr.code = TTN_GETDISPINFO;
    // The receiver may write into szText or point lpszText at its own string. The structure starts
    // zeroed, so an unanswered request yields an empty text and Show displays nothing.
    info.lpszText = info.szText;
    info.lParam = t.lParam;
    SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
    // A resource number in place of a string pointer is not loaded; szText is used instead.
    return info.lpszText && !IS_INTRESOURCE(info.lpszText) ? info.lpszText : info.szText;
}

// Killing the show timer also cancels a tip that is still waiting. The current tool is left as it
// is, so after a click the tip does not return until the pointer has moved off the tool and back.
void Hide(HWND hwnd, TipState* st) {
    KillTimer(hwnd, kShowTimer);
    KillTimer(hwnd, kHideTimer);
    if (st->shown) {
        st->shown = false;
        ShowWindow(hwnd, SW_HIDE);
    }
}

void Show(HWND hwnd, TipState* st) {
    if (st->current < 0 || st->current >= static_cast<int>(st->tools.size()) || !st->active) return;
    Tool& t = st->tools[static_cast<size_t>(st->current)];
    std::string text = TextOfTool(hwnd, t);
    if (text.empty()) return;
    // Goes straight to the default handler to store the text, which WM_PAINT later fetches with
    // TextOf.
    DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
    RECT r{0, 0, st->maxWidth > 0 ? st->maxWidth : 400, 0};
    // Measures with the same font and wrapping that WM_PAINT uses; otherwise the text might not
    // fit the window.
    DrawText(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    bool balloon = StyleOf(hwnd) & TTS_BALLOON;
    // Must match the padding in WM_PAINT, as the window is sized for the text plus this on each
    // side.
    int pad = balloon ? 8 : 3;
    POINT p;
    GetCursorPos(&p);
    // Placed 20 pixels below the pointer so as not to lie under it, and shown without taking the
    // activation from the user's window.
    SetWindowPos(hwnd, HWND_TOPMOST, p.x, p.y + 20, r.right + 2 * pad, r.bottom + 2 * pad,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The region leaves out its right and bottom edges, hence the extra 1. After SetWindowRgn the
    // system owns the region, so it is not deleted here.
    if (balloon)
        SetWindowRgn(hwnd, CreateRoundRectRgn(0, 0, r.right + 2 * pad + 1, r.bottom + 2 * pad + 1, 12, 12), FALSE);
    st->shown = true;
    // Setting a timer that is already running restarts it, so a refreshed tip gets its full time
    // again.
    SetTimer(hwnd, kHideTimer, st->autopop, nullptr);
}

void Relay(HWND hwnd, TipState* st, const MSG* m) {
    if (!m || !st->active) return;
    if (m->message == WM_LBUTTONDOWN || m->message == WM_RBUTTONDOWN || m->message == WM_MBUTTONDOWN ||
        m->message == WM_LBUTTONUP || m->message == WM_MOUSEWHEEL) {
        Hide(hwnd, st);
        return;
    }
    if (m->message != WM_MOUSEMOVE) return;
    // The casts to SHORT keep coordinates negative where the pointer is left of or above the
    // window, as happens during mouse capture.
    POINT p{static_cast<SHORT>(LOWORD(m->lParam)), static_cast<SHORT>(HIWORD(m->lParam))};
    int found = -1;
    // There is no early exit, so where tools overlap the one latest in the list wins.
    for (size_t i = 0; i < st->tools.size(); ++i) {
        const Tool& t = st->tools[i];
        if (t.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(t.id) == m->hwnd) found = static_cast<int>(i);
        } else if (t.hwnd == m->hwnd && PtInRect(&t.rect, p)) {
            found = static_cast<int>(i);
        }
    }
    // Acts only on a change of tool. Moving about within one does not restart the delay, and
    // moving onto none hides the tip and sets current to -1.
    if (found != st->current) {
        Hide(hwnd, st);
        st->current = found;
        if (found >= 0) SetTimer(hwnd, kShowTimer, st->initial, nullptr);
    }
}
}  // namespace

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TipState* st = ControlState<TipState>(hwnd);
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT fr;
    if (FontMessage(hwnd, msg, wParam, lParam, &fr)) return fr;
    // Meaningful only for the messages that carry a TOOLINFO; for others lParam is something else
    // and ti must not be followed.
    auto* ti = reinterpret_cast<TOOLINFO*>(lParam);
    switch (msg) {
        case TTM_ADDTOOL: {
            if (!ti) return FALSE;
            Tool t{ti->uFlags, ti->hwnd, ti->uId, ti->rect, std::string(), ti->lpszText == LPSTR_TEXTCALLBACK,
                   ti->lParam};
            // The callback marker is a special pointer value, not a string, so it is ruled out
            // before the text is copied.
            if (!t.callback && ti->lpszText && !IS_INTRESOURCE(ti->lpszText)) t.text = ti->lpszText;
            // Adding a known pair of hwnd and id replaces the entry in place, so the list holds no
            // duplicates and the indexes stay put.
            int i = FindTool(st, t.hwnd, t.id);
            if (i >= 0) st->tools[static_cast<size_t>(i)] = t;
            else st->tools.push_back(t);
            return TRUE;
        }
        case TTM_DELTOOL: {
            if (!ti) return 0;
            int i = FindTool(st, ti->hwnd, ti->uId);
            if (i >= 0) {
                // Hidden before the erase, while current still refers to this tool.
                if (i == st->current) Hide(hwnd, st), st->current = -1;
                st->tools.erase(st->tools.begin() + i);
                // Later tools move down by one: with current 3 and tool 1 deleted, current becomes
                // 2.
                if (st->current > i) --st->current;
            }
            return 0;
        }
        case TTM_NEWTOOLRECT: {
            int i = ti ? FindTool(st, ti->hwnd, ti->uId) : -1;
            if (i >= 0) st->tools[static_cast<size_t>(i)].rect = ti->rect;
            return 0;
        }
        case TTM_UPDATETIPTEXT: {
            int i = ti ? FindTool(st, ti->hwnd, ti->uId) : -1;
            if (i >= 0) {
                Tool& t = st->tools[static_cast<size_t>(i)];
                t.callback = ti->lpszText == LPSTR_TEXTCALLBACK;
                t.text = (!t.callback && ti->lpszText && !IS_INTRESOURCE(ti->lpszText)) ? ti->lpszText : "";
                // A visible tip is shown again at once, so that its size fits the new text.
                if (st->shown && i == st->current) Show(hwnd, st);
            }
            return 0;
        }
        case TTM_GETTOOLINFO: {
            int i = ti ? FindTool(st, ti->hwnd, ti->uId) : -1;
            if (i < 0) return FALSE;
            const Tool& t = st->tools[static_cast<size_t>(i)];
            ti->uFlags = t.flags;
            ti->rect = t.rect;
            ti->lParam = t.lParam;
            if (ti->lpszText && !t.callback) strcpy(ti->lpszText, t.text.c_str());
            return TRUE;
        }
        case TTM_GETTEXT: {
            int i = ti ? FindTool(st, ti->hwnd, ti->uId) : -1;
            if (i >= 0 && ti->lpszText) {
                std::string t = st->tools[static_cast<size_t>(i)].text;
                // A nonzero wParam is the buffer size with the terminator: 10 allows at most 9
                // characters.
                size_t n = wParam ? std::min<size_t>(wParam - 1, t.size()) : t.size();
                memcpy(ti->lpszText, t.data(), n);
                ti->lpszText[n] = 0;
            }
            return 0;
        }
        case TTM_GETTOOLCOUNT:
            return static_cast<LRESULT>(st->tools.size());
        case TTM_ACTIVATE:
            st->active = wParam != 0;
            if (!st->active) Hide(hwnd, st);
            return 0;
        case TTM_RELAYEVENT:
            Relay(hwnd, st, reinterpret_cast<const MSG*>(lParam));
            return 0;
        case TTM_POP:
            Hide(hwnd, st);
            return 0;
        case TTM_UPDATE:
            if (st->shown) Show(hwnd, st);
            return 0;
        case TTM_SETDELAYTIME:
            // The automatic setting drives both delays, with the display time ten times the
            // initial one: 500 gives 500 and 5000. Neither goes below 10 milliseconds.
            if (wParam == TTDT_INITIAL || wParam == TTDT_AUTOMATIC)
                st->initial = static_cast<UINT>(std::max<LPARAM>(10, lParam));
            if (wParam == TTDT_AUTOPOP || wParam == TTDT_AUTOMATIC)
                st->autopop = static_cast<UINT>(std::max<LPARAM>(10, lParam * (wParam == TTDT_AUTOMATIC ? 10 : 1)));
            return 0;
        case TTM_SETMAXTIPWIDTH: {
            int old = st->maxWidth;
            st->maxWidth = static_cast<int>(lParam);
            return old;
        }
        case TTM_SETTIPBKCOLOR:
            st->bk = static_cast<COLORREF>(wParam);
            return 0;
        case TTM_SETTIPTEXTCOLOR:
            st->fg = static_cast<COLORREF>(wParam);
            return 0;
        case TTM_TRACKACTIVATE:
        case TTM_TRACKPOSITION:
        case TTM_SETTITLE:
            return TRUE;
        case WM_TIMER:
            if (wParam == kShowTimer) {
                // Window timers repeat, so this one is stopped after its first tick.
                KillTimer(hwnd, kShowTimer);
                Show(hwnd, st);
            } else if (wParam == kHideTimer) {
                Hide(hwnd, st);
            }
            return 0;
        case WM_NCHITTEST:
            // Lets the pointer through, so the tip does not take mouse input away from the window
            // beneath it.
            return HTTRANSPARENT;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
            Hide(hwnd, st);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT rc;
            GetClientRect(hwnd, &rc);
            HBRUSH bk = CreateSolidBrush(st->bk == CLR_INVALID ? GetSysColor(COLOR_INFOBK) : st->bk);
            FillRect(dc, &rc, bk);
            DeleteObject(bk);
            FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
            HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, st->fg == CLR_INVALID ? GetSysColor(COLOR_INFOTEXT) : st->fg);
            int pad = (StyleOf(hwnd) & TTS_BALLOON) ? 8 : 3;
            InflateRect(&rc, -pad, -pad);
            std::string text = TextOf(hwnd);
            DrawText(dc, text.c_str(), -1, &rc, DT_WORDBREAK | DT_NOPREFIX);
            SelectObject(dc, old);
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
