// The "Edit" class: single-line and multi-line text with a caret, selection and limit.
#include "common.h"

#include <QFontMetrics>

namespace user::detail {

namespace {
struct EditState {
    size_t selStart = 0, selEnd = 0;  // byte offsets; the caret is at selEnd
    size_t limit = 30000;
    bool modified = false;
    bool focus = false;
    bool readOnly = false;
    bool dragging = false;
    int scroll = 0;  // pixels scrolled to the left in a single-line edit
};

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
size_t Prev(const std::string& s, size_t i) {
    if (i == 0) return 0;
    do --i;
    while (i > 0 && Continuation(s[i]));
    return i;
}
size_t Next(const std::string& s, size_t i) {
    if (i >= s.size()) return s.size();
    do ++i;
    while (i < s.size() && Continuation(s[i]));
    return i;
}

std::string Shown(HWND hwnd, const std::string& text) {
    if (!(StyleOf(hwnd) & ES_PASSWORD)) return text;
    size_t n = 0;
    for (char c : text) n += !Continuation(c);
    return std::string(n, '*');
}

void SetText(HWND hwnd, const std::string& text) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (Window* w = Find(hwnd)) w->text = text;
}

int TextWidth(HWND hwnd, const std::string& s) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
    SIZE sz{};
    GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &sz);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return sz.cx;
}

size_t OffsetAt(HWND hwnd, const std::string& text, int x) {
    std::string shown = Shown(hwnd, text);
    size_t best = 0;
    for (size_t i = 0; i <= text.size(); i = Next(text, i)) {
        size_t chars = 0;
        for (size_t k = 0; k < i; ++k) chars += !Continuation(text[k]);
        std::string prefix = (StyleOf(hwnd) & ES_PASSWORD) ? std::string(chars, '*') : text.substr(0, i);
        if (TextWidth(hwnd, prefix) <= x + 2) best = i;
        if (i == text.size()) break;
    }
    return best;
}

// Replaces the selection; false when the limit or the style refuses the text.
bool Replace(HWND hwnd, EditState* st, std::string insert, bool notify) {
    std::string text = TextOf(hwnd);
    DWORD style = StyleOf(hwnd);
    if (style & ES_NUMBER)
        for (char c : insert)
            if (c < '0' || c > '9') {
                MessageBeep(0);
                return false;
            }
    if (style & ES_UPPERCASE)
        for (char& c : insert) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE)
        for (char& c : insert) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (!(style & ES_MULTILINE)) {
        size_t nl = insert.find_first_of("\r\n");
        if (nl != std::string::npos) insert.resize(nl);
    }
    size_t a = std::min(st->selStart, st->selEnd), b = std::max(st->selStart, st->selEnd);
    a = std::min(a, text.size());
    b = std::min(b, text.size());
    if (text.size() - (b - a) + insert.size() > st->limit) {
        size_t room = st->limit > text.size() - (b - a) ? st->limit - (text.size() - (b - a)) : 0;
        while (room < insert.size() && room > 0 && Continuation(insert[room])) --room;
        insert.resize(std::min(room, insert.size()));
        if (notify) Notify(hwnd, EN_MAXTEXT);
        if (insert.empty() && a == b) return false;
    }
    text = text.substr(0, a) + insert + text.substr(b);
    SetText(hwnd, text);
    st->selStart = st->selEnd = a + insert.size();
    st->modified = true;
    Repaint(hwnd);
    if (notify) {
        Notify(hwnd, EN_UPDATE);
        Notify(hwnd, EN_CHANGE);
    }
    return true;
}

void Paint(HWND hwnd, HDC dc, EditState* st) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool enabled = IsWindowEnabled(hwnd);
    HBRUSH bg = ParentColors(hwnd, dc, (st->readOnly || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    FillRect(dc, &rc, bg);
    DWORD ex = static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE));
    if ((ex & WS_EX_CLIENTEDGE) || (StyleOf(hwnd) & WS_BORDER)) {
        RECT e = rc;
        DrawEdge(dc, &e, (ex & WS_EX_CLIENTEDGE) ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        rc = e;
    }
    InflateRect(&rc, -1, -1);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    std::string text = Shown(hwnd, TextOf(hwnd));
    DWORD style = StyleOf(hwnd);
    if (style & ES_MULTILINE) {
        DrawText(dc, text.c_str(), -1, &rc, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    } else {
        UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        if ((style & 3) == ES_CENTER) fmt |= DT_CENTER;
        else if ((style & 3) == ES_RIGHT) fmt |= DT_RIGHT;
        RECT t = rc;
        t.left -= st->scroll;
        size_t a = std::min(st->selStart, st->selEnd), b = std::max(st->selStart, st->selEnd);
        std::string raw = TextOf(hwnd);
        if (st->focus && a != b && b <= raw.size()) {
            int x0 = TextWidth(hwnd, Shown(hwnd, raw.substr(0, a))),
                x1 = TextWidth(hwnd, Shown(hwnd, raw.substr(0, b)));
            RECT sel{t.left + x0, rc.top, t.left + x1, rc.bottom};
            FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        DrawText(dc, text.c_str(), -1, &t, fmt);
        if (st->focus && st->selEnd <= raw.size()) {
            int x = t.left + TextWidth(hwnd, Shown(hwnd, raw.substr(0, st->selEnd)));
            RECT caret{x, rc.top + 2, x + 1, rc.bottom - 2};
            FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
    }
    SelectObject(dc, oldFont);
}

int LineCount(const std::string& s) {
    int n = 1;
    for (char c : s) n += c == '\n';
    return n;
}
}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    EditState* st = ControlState<EditState>(hwnd);
    if (!st) return DefWindowProc(hwnd, msg, wParam, lParam);
    LRESULT fr;
    if (FontMessage(hwnd, msg, wParam, lParam, &fr)) return fr;
    DWORD style = StyleOf(hwnd);
    switch (msg) {
        case WM_CREATE:
            st->readOnly = (style & ES_READONLY) != 0;
            st->selStart = st->selEnd = 0;
            return 0;
        case WM_PAINT:
            return PaintControl(hwnd, st, Paint);
        case WM_ERASEBKGND:
            return 1;
        case WM_SETTEXT: {
            // The limit holds for typing only: a program may set a longer text.
            std::string t = lParam ? reinterpret_cast<const char*>(lParam) : "";
            SetText(hwnd, t);
            st->selStart = st->selEnd = 0;
            st->scroll = 0;
            st->modified = false;
            Repaint(hwnd);
            Notify(hwnd, EN_UPDATE);
            Notify(hwnd, EN_CHANGE);
            return TRUE;
        }
        case WM_ENABLE:
            Repaint(hwnd);
            return 0;
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            if ((style & ES_MULTILINE) && (style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
            return code;
        }
        case WM_SETFOCUS:
            st->focus = true;
            Repaint(hwnd);
            Notify(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            st->focus = false;
            Repaint(hwnd);
            Notify(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            SetFocus(hwnd);
            std::string text = TextOf(hwnd);
            size_t at = OffsetAt(hwnd, text, PointOf(lParam).x + st->scroll);
            if (msg == WM_LBUTTONDBLCLK) {
                st->selStart = 0;
                st->selEnd = text.size();
            } else {
                st->selStart = st->selEnd = at;
                st->dragging = true;
                SetCapture(hwnd);
            }
            Repaint(hwnd);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (st->dragging) {
                st->selEnd = OffsetAt(hwnd, TextOf(hwnd), PointOf(lParam).x + st->scroll);
                Repaint(hwnd);
            }
            return 0;
        case WM_LBUTTONUP:
            if (st->dragging) {
                st->dragging = false;
                ReleaseCapture();
            }
            return 0;
        case WM_CHAR: {
            if (st->readOnly) return 0;
            uint32_t ch = static_cast<uint32_t>(wParam);
            if (ch == 8) {
                if (st->selStart == st->selEnd) st->selStart = Prev(TextOf(hwnd), st->selEnd);
                Replace(hwnd, st, "", true);
                return 0;
            }
            if (ch == '\r') {
                if (style & ES_MULTILINE) Replace(hwnd, st, "\r\n", true);
                return 0;
            }
            if (ch < 32 && ch != '\t') return 0;
            std::string utf8;
            if (ch < 0x80) utf8 += static_cast<char>(ch);
            else if (ch < 0x800)
                utf8 += static_cast<char>(0xC0 | (ch >> 6)), utf8 += static_cast<char>(0x80 | (ch & 0x3F));
            else if (ch < 0x10000)
                utf8 += static_cast<char>(0xE0 | (ch >> 12)), utf8 += static_cast<char>(0x80 | ((ch >> 6) & 0x3F)),
                    utf8 += static_cast<char>(0x80 | (ch & 0x3F));
            else
                utf8 += static_cast<char>(0xF0 | (ch >> 18)), utf8 += static_cast<char>(0x80 | ((ch >> 12) & 0x3F)),
                    utf8 += static_cast<char>(0x80 | ((ch >> 6) & 0x3F)), utf8 += static_cast<char>(0x80 | (ch & 0x3F));
            Replace(hwnd, st, utf8, true);
            return 0;
        }
        case WM_KEYDOWN: {
            std::string text = TextOf(hwnd);
            bool shift = GetKeyState(VK_SHIFT) < 0;
            size_t caret = st->selEnd;
            switch (wParam) {
                case VK_LEFT:
                    caret = Prev(text, caret);
                    break;
                case VK_RIGHT:
                    caret = Next(text, caret);
                    break;
                case VK_HOME:
                    caret = 0;
                    break;
                case VK_END:
                    caret = text.size();
                    break;
                case VK_DELETE:
                    if (!st->readOnly) {
                        if (st->selStart == st->selEnd) st->selEnd = Next(text, st->selEnd);
                        Replace(hwnd, st, "", true);
                    }
                    return 0;
                default:
                    return 0;
            }
            st->selEnd = caret;
            if (!shift) st->selStart = caret;
            Repaint(hwnd);
            return 0;
        }
        case EM_GETSEL: {
            DWORD a = static_cast<DWORD>(std::min(st->selStart, st->selEnd)),
                  b = static_cast<DWORD>(std::max(st->selStart, st->selEnd));
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
            return MAKELRESULT(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
        }
        case EM_SETSEL: {
            size_t n = TextOf(hwnd).size();
            long a = static_cast<long>(static_cast<int>(wParam)), b = static_cast<long>(static_cast<int>(lParam));
            if (a < 0) {
                st->selStart = st->selEnd = std::min(st->selStart, st->selEnd);
            } else {
                st->selStart = std::min<size_t>(static_cast<size_t>(a), n);
                st->selEnd = b < 0 ? n : std::min<size_t>(static_cast<size_t>(b), n);
            }
            Repaint(hwnd);
            return 0;
        }
        case EM_REPLACESEL:
            Replace(hwnd, st, lParam ? reinterpret_cast<const char*>(lParam) : "", true);
            return 0;
        case EM_LIMITTEXT:
            st->limit = wParam ? static_cast<size_t>(wParam) : ((style & ES_MULTILINE) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
            return 0;
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(st->limit);
        case EM_SETREADONLY:
            st->readOnly = wParam != 0;
            {
                std::lock_guard<std::recursive_mutex> g(Lock());
                if (Window* w = Find(hwnd)) w->style = wParam ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
            }
            Repaint(hwnd);
            return TRUE;
        case EM_GETMODIFY:
            return st->modified;
        case EM_SETMODIFY:
            st->modified = wParam != 0;
            return 0;
        case EM_GETLINECOUNT:
            return LineCount(TextOf(hwnd));
        case EM_LINELENGTH: {
            std::string text = TextOf(hwnd);
            size_t at = static_cast<int>(wParam) < 0 ? st->selEnd : std::min<size_t>(wParam, text.size());
            size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
            start = (start == std::string::npos || at == 0) ? 0 : start + 1;
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            if (end > start && text[end - 1] == '\r') --end;
            return static_cast<LRESULT>(end - start);
        }
        case EM_LINEINDEX: {
            std::string text = TextOf(hwnd);
            int line = static_cast<int>(wParam);
            if (line < 0) return 0;
            size_t pos = 0;
            for (int i = 0; i < line; ++i) {
                pos = text.find('\n', pos);
                if (pos == std::string::npos) return -1;
                ++pos;
            }
            return static_cast<LRESULT>(pos);
        }
        case EM_GETLINE: {
            std::string text = TextOf(hwnd);
            size_t pos = 0;
            for (WPARAM i = 0; i < wParam; ++i) {
                pos = text.find('\n', pos);
                if (pos == std::string::npos) return 0;
                ++pos;
            }
            size_t end = text.find('\n', pos);
            std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            char* buf = reinterpret_cast<char*>(lParam);
            if (!buf) return 0;
            WORD max;
            memcpy(&max, buf, sizeof max);
            size_t n = std::min<size_t>(max, line.size());
            memcpy(buf, line.data(), n);
            return static_cast<LRESULT>(n);
        }
        case EM_CANUNDO:
            return FALSE;
        case EM_SCROLLCARET:
            return TRUE;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
