// The "Edit" class: single-line and multi-line text with a caret, selection, limit,
// clipboard keys and one level of undo.
#include "common.h"

namespace user::detail {

namespace {
// Keeps an edit's text in the window record as UTF-8, and selection, scrolling and undo in one
// state per window. Typing, pasting, deleting and EM_REPLACESEL all end in Replace, which swaps
// the selection for new text: it applies the style and the limit, saves the undo text, stores the
// result and tells the parent. Layout works out the placed lines afresh for painting, hit tests
// and caret moves, so no layout is cached that could go stale. After the caret or the text has
// changed, Moved scrolls the caret into view and repaints.
struct EditState {
    size_t selStart = 0, selEnd = 0;  // byte offsets: the anchor and the caret
    size_t limit = 30000;
    bool modified = false;
    bool focus = false;
    bool readOnly = false;
    bool dragging = false;
    int scroll = 0;     // pixels scrolled to the left in a single-line edit
    int firstLine = 0;  // the top line shown in a multi-line edit
    // One level of undo: the text before the last change; undoing swaps it back in,
    // so undoing twice redoes.
    bool canUndo = false;
    std::string undoText;
    bool typing = false;  // the undo text covers the run of typing that ends at typingEnd
    // The next typed character joins the run only when it lands here; a caret moved elsewhere
    // starts a new step.
    size_t typingEnd = 0;
};

// How a change treats the undo text: Merge joins it to the run of typing before it, Keep makes it
// a step of its own, and Forget leaves nothing to undo.
enum class Undo { Merge, Keep, Forget };

// UTF-8 bytes after the first of a character have the form 10xxxxxx, so masking with 0xC0 leaves
// 0x80. Prev and Next use this to step over whole characters: in the bytes 61 C3 A9, two
// characters, Prev from 3 gives 1.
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

bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A password is shown as one star per character, not per byte. Drawing and the caret's place both
// go through here, so the caret lines up with the stars.
std::string Shown(HWND hwnd, const std::string& text) {
    if (!(StyleOf(hwnd) & ES_PASSWORD)) return text;
    size_t n = 0;
    for (char c : text) n += !Continuation(c);
    return std::string(n, '*');
}

// Writes the window record directly, under its lock. Sending WM_SETTEXT instead would reset the
// selection and the undo text.
void SetText(HWND hwnd, const std::string& text) {
    std::lock_guard<std::recursive_mutex> g(Lock());
    if (Window* w = Find(hwnd)) w->text = text;
}

int TextWidth(HWND hwnd, const std::string& s) {
    if (s.empty()) return 0;
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
    SIZE sz{};
    GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &sz);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return sz.cx;
}

// Where the text goes: the client area inside the drawn edge, less a pixel.
RECT TextRect(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD ex = static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE));
    // A client edge is two pixels thick and a plain border one; Paint draws them inside the client
    // area, which is why the text has to keep clear of them.
    int edge = (ex & WS_EX_CLIENTEDGE) ? 2 : (StyleOf(hwnd) & WS_BORDER) ? 1 : 0;
    InflateRect(&rc, -edge - 1, -edge - 1);
    return rc;
}

// One line as shown: bytes [start, end) of the text, drawn from x, y.
struct Line {
    size_t start, end;
    int x, y;
};

// Lays the text out: one line for a single-line edit, placed by its alignment and
// scrolled; for a multi-line edit the text's lines, broken where they do not fit
// unless the edit scrolls sideways.
std::vector<Line> Layout(HWND hwnd, const EditState* st, const std::string& text) {
    DWORD style = StyleOf(hwnd);
    RECT rc = TextRect(hwnd);
    int width = rc.right - rc.left;
    int lineHeight = std::max(1, ControlTextHeight(hwnd));
    // Gives the x of one line by the alignment style. Text wider than the field starts at the left
    // whatever the style, so that scrolling begins at its first character.
    auto place = [&](size_t a, size_t b) {
        int w = TextWidth(hwnd, Shown(hwnd, text.substr(a, b - a)));
        int x = rc.left;
        if (w <= width) {
            if ((style & 3) == ES_CENTER) x += (width - w) / 2;
            else if ((style & 3) == ES_RIGHT) x += width - w;
        }
        return x;
    };
    // Never returned empty: an empty text, and the place after a final newline, still make a line
    // of no length. Callers index the result without checking.
    std::vector<Line> lines;
    if (!(style & ES_MULTILINE)) {
        int x = place(0, text.size()) - st->scroll;
        lines.push_back(Line{0, text.size(), x, rc.top + (rc.bottom - rc.top - lineHeight) / 2});
        return lines;
    }
    bool wrap = !(style & ES_AUTOHSCROLL);
    size_t pos = 0;
    for (;;) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl;
        // The \r of a line end belongs to no line, so it is not drawn and the End key stops before
        // it.
        size_t shownEnd = (end > pos && text[end - 1] == '\r') ? end - 1 : end;
        size_t a = pos;
        // Each turn moves past at least one character, even when none fits, so the loop ends. If
        // four characters fit, "aa bbb" has fit at 4, breaks after the space at 3, and gives "aa "
        // and "bbb"; a run without a space is cut at fit.
        while (wrap && a < shownEnd && TextWidth(hwnd, text.substr(a, shownEnd - a)) > width) {
            // The longest run that fits, broken after a space where there is one.
            size_t fit = Next(text, a);
            for (size_t i = fit; i < shownEnd && TextWidth(hwnd, text.substr(a, Next(text, i) - a)) <= width;)
                fit = i = Next(text, i);
            size_t brk = fit;
            for (size_t i = fit; i > a; --i)
                if (text[i - 1] == ' ') {
                    brk = i;
                    break;
                }
            lines.push_back(Line{a, brk, 0, 0});
            a = brk;
        }
        lines.push_back(Line{a, shownEnd, 0, 0});
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i].x = place(lines[i].start, lines[i].end) - st->scroll;
        // Lines above firstLine get a y above the text area; Paint skips them, and OffsetAt counts
        // its rows from lines[0].
        lines[i].y = rc.top + (static_cast<int>(i) - st->firstLine) * lineHeight;
    }
    return lines;
}

// The line that holds a byte offset: the last one starting at or before it.
size_t LineOf(const std::vector<Line>& lines, size_t at) {
    // Where a wrapped line ends and the next begins at the same offset, the later line wins, so
    // the caret shows at the start of the new row.
    size_t i = 0;
    while (i + 1 < lines.size() && lines[i + 1].start <= at) ++i;
    return i;
}

int XOf(HWND hwnd, const std::string& text, const Line& line, size_t at) {
    at = std::clamp(at, line.start, line.end);
    return line.x + TextWidth(hwnd, Shown(hwnd, text.substr(line.start, at - line.start)));
}

// The character boundary nearest to x on a line.
size_t NearestOnLine(HWND hwnd, const std::string& text, const Line& line, int x) {
    size_t best = line.start;
    int bestDistance = std::abs(x - line.x);
    for (size_t i = Next(text, line.start); i <= line.end && i > line.start; i = Next(text, i)) {
        int d = std::abs(x - XOf(hwnd, text, line, i));
        if (d < bestDistance) best = i, bestDistance = d;
        if (i >= line.end) break;
    }
    return best;
}

size_t OffsetAt(HWND hwnd, const EditState* st, const std::string& text, POINT p) {
    std::vector<Line> lines = Layout(hwnd, st, text);
    size_t i = 0;
    if (lines.size() > 1) {
        int lineHeight = std::max(1, ControlTextHeight(hwnd));
        // Rows are counted from the first line, which may lie above the window. With rows of 16, a
        // top at 3 and firstLine 2, lines[0].y is -29, so y = 10 gives 39 / 16 = 2, the third
        // line. Points above or below the text go to the first or last line.
        int row = p.y >= lines[0].y ? (p.y - lines[0].y) / lineHeight : -1;
        i = static_cast<size_t>(std::clamp(row, 0, static_cast<int>(lines.size()) - 1));
    }
    return NearestOnLine(hwnd, text, lines[i], p.x);
}

// Scrolls so that the caret shows.
void ShowCaret(HWND hwnd, EditState* st) {
    std::string text = TextOf(hwnd);
    RECT rc = TextRect(hwnd);
    int width = std::max(1, static_cast<int>(rc.right - rc.left));
    std::vector<Line> lines = Layout(hwnd, st, text);
    size_t li = LineOf(lines, std::min(st->selEnd, text.size()));
    if (StyleOf(hwnd) & ES_MULTILINE) {
        int lineHeight = std::max(1, ControlTextHeight(hwnd));
        int visible = std::max(1, static_cast<int>(rc.bottom - rc.top) / lineHeight);
        int line = static_cast<int>(li);
        if (line < st->firstLine) st->firstLine = line;
        else if (line >= st->firstLine + visible) st->firstLine = line - visible + 1;
        // firstLine may have changed, and with it each y. The breaks do not depend on scrolling,
        // so li still names the same line.
        lines = Layout(hwnd, st, text);
    }
    const Line& l = lines[li];
    int lineWidth = TextWidth(hwnd, Shown(hwnd, text.substr(l.start, l.end - l.start)));
    // XOf has the scroll already taken off; adding it back gives a position that stays fixed while
    // scroll is changed below.
    int caret = XOf(hwnd, text, l, st->selEnd) + st->scroll - rc.left;  // from the text's start
    if (lineWidth <= width && !(StyleOf(hwnd) & ES_MULTILINE)) {
        st->scroll = 0;
        return;
    }
    // Keeps one pixel for the caret. With a width of 100 and the caret at 150, scroll becomes 51
    // and the caret shows at 99.
    if (caret - st->scroll > width - 1) st->scroll = caret - width + 1;
    if (caret - st->scroll < 0) st->scroll = caret;
    // No blank space is left after the end of a text that was shortened.
    st->scroll = std::clamp(st->scroll, 0, std::max(0, lineWidth - width + 1));
}

void Moved(HWND hwnd, EditState* st) {
    ShowCaret(hwnd, st);
    Repaint(hwnd);
}

// Replaces the selection; false when the limit or the style refuses the text.
bool Replace(HWND hwnd, EditState* st, std::string insert, bool notify, Undo undo) {
    std::string text = TextOf(hwnd);
    DWORD style = StyleOf(hwnd);
    if (!(style & ES_MULTILINE)) {
        // A single-line edit keeps only what comes before the first line break, so pasting two
        // lines inserts the first.
        size_t nl = insert.find_first_of("\r\n");
        if (nl != std::string::npos) insert.resize(nl);
    }
    // One character that is not a digit refuses the whole insertion: pasting "12a" changes
    // nothing.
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
    // The anchor may lie after the caret, so the two are sorted. They are then clamped to the
    // text, because substr throws for a start past the end.
    size_t a = std::min(st->selStart, st->selEnd), b = std::max(st->selStart, st->selEnd);
    a = std::min(a, text.size());
    b = std::min(b, text.size());
    // The bytes of the selection are taken off before the new ones are counted. Limit 10, text 8,
    // selection 2 and an insertion of 6 leave room for 10 - 6 = 4, so the insertion is cut to 4
    // bytes, or fewer where that would split a character.
    if (text.size() - (b - a) + insert.size() > st->limit) {
        size_t room = st->limit > text.size() - (b - a) ? st->limit - (text.size() - (b - a)) : 0;
        while (room < insert.size() && room > 0 && Continuation(insert[room])) --room;
        insert.resize(std::min(room, insert.size()));
        if (notify) Notify(hwnd, EN_MAXTEXT);
        // With a selection the replacement goes on even when nothing fits, and then just deletes
        // it.
        if (insert.empty() && a == b) return false;
    }
    if (insert.empty() && a == b) return false;
    // A run of typing is undone as one.
    bool merge = undo == Undo::Merge && st->typing && st->canUndo && a == b && a == st->typingEnd;
    if (undo == Undo::Forget) {
        st->canUndo = false;
        st->undoText.clear();
    } else if (!merge) {
        // Typing "abc" saves the text once, at the a; b and c merge, as each lands at typingEnd,
        // so one undo removes all three.
        st->canUndo = true;
        st->undoText = text;
    }
    st->typing = undo == Undo::Merge;
    text = text.substr(0, a) + insert + text.substr(b);
    SetText(hwnd, text);
    st->selStart = st->selEnd = a + insert.size();
    st->typingEnd = st->selEnd;
    st->modified = true;
    Moved(hwnd, st);
    if (notify) {
        // The parent is told last: its handler may send messages back to this edit and has to find
        // text, selection and undo complete.
        Notify(hwnd, EN_UPDATE);
        Notify(hwnd, EN_CHANGE);
    }
    return true;
}

bool DoUndo(HWND hwnd, EditState* st) {
    if (!st->canUndo || st->readOnly) return false;
    std::string now = TextOf(hwnd);
    std::string back = st->undoText;
    st->undoText = now;
    st->typing = false;
    SetText(hwnd, back);
    // What came back is selected.
    size_t pre = 0;
    while (pre < now.size() && pre < back.size() && now[pre] == back[pre]) ++pre;
    size_t suf = 0;
    // The common end may not overlap the common start, hence the sizes less pre. Going from "abcd"
    // back to "abXYcd", pre and suf are both 2 and the selection is 2 to 4, the XY.
    while (suf < now.size() - pre && suf < back.size() - pre &&
           now[now.size() - 1 - suf] == back[back.size() - 1 - suf])
        ++suf;
    while (pre > 0 && pre < back.size() && Continuation(back[pre])) --pre;
    // pre has been moved back to the start of a character: two characters can share their first
    // byte, as C3 A9 and C3 A8 do, and the comparison then stops in the middle of one.
    st->selStart = pre;
    st->selEnd = back.size() - suf;
    while (st->selEnd < back.size() && Continuation(back[st->selEnd])) ++st->selEnd;
    st->modified = true;
    Moved(hwnd, st);
    Notify(hwnd, EN_UPDATE);
    Notify(hwnd, EN_CHANGE);
    return true;
}

std::string Selected(HWND hwnd, const EditState* st) {
    std::string text = TextOf(hwnd);
    size_t a = std::min({st->selStart, st->selEnd, text.size()}),
           b = std::min(std::max(st->selStart, st->selEnd), text.size());
    return text.substr(a, b - a);
}

// The selection to the clipboard as text; a password is never copied.
bool Copy(HWND hwnd, const EditState* st) {
    if (StyleOf(hwnd) & ES_PASSWORD) return false;
    std::string s = Selected(hwnd, st);
    if (s.empty()) return false;
    if (!OpenClipboard(hwnd)) return false;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
    if (block) {
        auto* p = static_cast<char*>(GlobalLock(block));
        memcpy(p, s.c_str(), s.size() + 1);
        GlobalUnlock(block);
        // After SetClipboardData succeeds the block belongs to the system and must not be freed;
        // on failure it is still ours.
        if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
    }
    CloseClipboard();
    return block != nullptr;
}

std::string ClipboardText(HWND hwnd) {
    std::string s;
    if (!OpenClipboard(hwnd)) return s;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        auto* p = static_cast<const char*>(GlobalLock(block));
        // The length stops at the block's size, since a block from another program may lack its
        // terminating zero.
        if (p) s.assign(p, strnlen(p, GlobalSize(block)));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return s;
}

void Paste(HWND hwnd, EditState* st) {
    if (st->readOnly) return;
    std::string s = ClipboardText(hwnd);
    if (!s.empty()) Replace(hwnd, st, s, true, Undo::Keep);
}

void Clear(HWND hwnd, EditState* st) {
    if (st->readOnly || st->selStart == st->selEnd) return;
    Replace(hwnd, st, "", true, Undo::Keep);
}

// The start and end of the word (or the run of spaces) at a byte offset of a line.
std::pair<size_t, size_t> WordAt(const std::string& text, size_t lineStart, size_t lineEnd, size_t at) {
    if (lineStart == lineEnd) return {at, at};
    // At the line's end there is no character to the right, so the one before decides. In "ab
    // cd", offset 2 gives the spaces, 2 to 4, and offset 6 gives cd, 4 to 6.
    size_t probe = at < lineEnd ? at : Prev(text, at);
    bool space = Space(text[probe]);
    size_t a = probe, b = Next(text, probe);
    while (a > lineStart && Space(text[Prev(text, a)]) == space) a = Prev(text, a);
    while (b < lineEnd && Space(text[b]) == space) b = Next(text, b);
    return {a, b};
}

// Ctrl+Left and Ctrl+Right: to the start of the previous or next word.
size_t WordLeft(const std::string& text, size_t at) {
    while (at > 0 && Space(text[Prev(text, at)])) at = Prev(text, at);
    while (at > 0 && !Space(text[Prev(text, at)])) at = Prev(text, at);
    return at;
}
// Goes past the rest of the word and then past the spaces, the other way round from WordLeft. In
// "one two", 0 goes to 4, and WordLeft from 7 goes to 4. Line breaks count as spaces, so both
// cross lines.
size_t WordRight(const std::string& text, size_t at) {
    while (at < text.size() && !Space(text[at])) at = Next(text, at);
    while (at < text.size() && Space(text[at])) at = Next(text, at);
    return at;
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
    }
    RECT tr = TextRect(hwnd);
    int saved = SaveDC(dc);
    IntersectClipRect(dc, tr.left, tr.top, tr.right, tr.bottom);
    SelectObject(dc, ControlFont(hwnd));
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    std::string raw = TextOf(hwnd);
    int lineHeight = std::max(1, ControlTextHeight(hwnd));
    size_t a = std::min({st->selStart, st->selEnd, raw.size()}),
           b = std::min(std::max(st->selStart, st->selEnd), raw.size());
    bool showSel = (st->focus || (StyleOf(hwnd) & ES_NOHIDESEL)) && a != b;
    // Read after the grey of a disabled edit is set, so that the text after a selected part goes
    // back to the right colour.
    COLORREF normal = GetTextColor(dc);
    std::vector<Line> lines = Layout(hwnd, st, raw);
    for (const Line& l : lines) {
        if (l.y + lineHeight <= tr.top || l.y >= tr.bottom) continue;
        std::string shown = Shown(hwnd, raw.substr(l.start, l.end - l.start));
        // The whole line is drawn first; the selected part is then painted over it at the x that
        // XOf measures.
        TextOut(dc, l.x, l.y, shown.c_str(), static_cast<int>(shown.size()));
        size_t sa = std::max(a, l.start), sb = std::min(b, l.end);
        if (showSel && sa < sb) {
            int x0 = XOf(hwnd, raw, l, sa), x1 = XOf(hwnd, raw, l, sb);
            RECT sel{x0, l.y, x1, l.y + lineHeight};
            FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            std::string part = Shown(hwnd, raw.substr(sa, sb - sa));
            TextOut(dc, x0, l.y, part.c_str(), static_cast<int>(part.size()));
            SetTextColor(dc, normal);
        }
    }
    // The caret is a filled one-pixel bar drawn here, not the system's caret, so a move shows only
    // after a repaint.
    if (st->focus && st->selEnd <= raw.size()) {
        const Line& l = lines[LineOf(lines, st->selEnd)];
        int x = XOf(hwnd, raw, l, st->selEnd);
        RECT caret{x, l.y, x + 1, l.y + lineHeight};
        FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    RestoreDC(dc, saved);
}

// Counts lines by newline, as EM_LINEINDEX and EM_GETLINE do; rows made by wrapping in Layout are
// not counted.
int LineCount(const std::string& s) {
    int n = 1;
    for (char c : s) n += c == '\n';
    return n;
}

// Encodes a code point in one to four bytes, the first giving the count. 0xE9 becomes C3 A9 and
// 0x20AC becomes E2 82 AC.
std::string Utf8(uint32_t ch) {
    std::string utf8;
    if (ch < 0x80) utf8 += static_cast<char>(ch);
    else if (ch < 0x800) utf8 += static_cast<char>(0xC0 | (ch >> 6)), utf8 += static_cast<char>(0x80 | (ch & 0x3F));
    else if (ch < 0x10000)
        utf8 += static_cast<char>(0xE0 | (ch >> 12)), utf8 += static_cast<char>(0x80 | ((ch >> 6) & 0x3F)),
            utf8 += static_cast<char>(0x80 | (ch & 0x3F));
    else
        utf8 += static_cast<char>(0xF0 | (ch >> 18)), utf8 += static_cast<char>(0x80 | ((ch >> 12) & 0x3F)),
            utf8 += static_cast<char>(0x80 | ((ch >> 6) & 0x3F)), utf8 += static_cast<char>(0x80 | (ch & 0x3F));
    return utf8;
}

// The caret's new place for a movement key, or npos for a key that does not move it.
size_t MoveFor(HWND hwnd, EditState* st, const std::string& text, WPARAM key, bool shift, bool ctrl) {
    size_t caret = std::min(st->selEnd, text.size());
    size_t a = std::min({st->selStart, st->selEnd, text.size()}),
           b = std::min(std::max(st->selStart, st->selEnd), text.size());
    bool multi = StyleOf(hwnd) & ES_MULTILINE;
    std::vector<Line> lines = Layout(hwnd, st, text);
    const Line& line = lines[LineOf(lines, caret)];
    switch (key) {
        case VK_LEFT:
            if (ctrl) return WordLeft(text, caret);
            if (!shift && a != b) return a;  // a selection collapses to its edge
            // A \r\n pair is passed in one step, or the caret would stop between its halves.
            if (caret > 0 && text[caret - 1] == '\n' && caret > 1 && text[caret - 2] == '\r') return caret - 2;
            return Prev(text, caret);
        case VK_RIGHT:
            if (ctrl) return WordRight(text, caret);
            if (!shift && a != b) return b;
            if (caret < text.size() && text[caret] == '\r' && caret + 1 < text.size() && text[caret + 1] == '\n')
                return caret + 2;
            return Next(text, caret);
        case VK_HOME:
            return (ctrl || !multi) ? 0 : line.start;
        case VK_END:
            return (ctrl || !multi) ? text.size() : line.end;
        case VK_UP:
        case VK_DOWN: {
            if (!multi) return std::string::npos;
            size_t li = LineOf(lines, caret);
            // On the first or last line the caret stays, but returning it rather than npos still
            // lets the key drop a selection.
            if (key == VK_UP && li == 0) return caret;
            if (key == VK_DOWN && li + 1 >= lines.size()) return caret;
            size_t to = key == VK_UP ? li - 1 : li + 1;
            // Aims at the caret's present x; no column is remembered from earlier moves, so
            // passing through a short line can shift the caret.
            return NearestOnLine(hwnd, text, lines[to], XOf(hwnd, text, line, caret));
        }
    }
    return std::string::npos;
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
            // Copied from the style once; EM_SETREADONLY later changes both together.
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
            st->firstLine = 0;
            st->modified = false;
            st->canUndo = false;
            st->typing = false;
            st->undoText.clear();
            Repaint(hwnd);
            Notify(hwnd, EN_UPDATE);
            Notify(hwnd, EN_CHANGE);
            return TRUE;
        }
        case WM_SIZE:
            // A new size can change the wrapping and the room for text, so the caret may have gone
            // out of view.
            ShowCaret(hwnd, st);
            Repaint(hwnd);
            return 0;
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
            st->typing = false;
            Repaint(hwnd);
            Notify(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            std::string text = TextOf(hwnd);
            size_t at = OffsetAt(hwnd, st, text, PointOf(lParam));
            st->typing = false;
            if (msg == WM_LBUTTONDBLCLK) {
                std::vector<Line> lines = Layout(hwnd, st, text);
                const Line& l = lines[LineOf(lines, at)];
                auto [a, b] = WordAt(text, l.start, l.end, at);
                st->selStart = a;
                st->selEnd = b;
            } else {
                st->selEnd = at;
                if (!(wParam & MK_SHIFT)) st->selStart = at;
                st->dragging = true;
                SetCapture(hwnd);
            }
            Moved(hwnd, st);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (st->dragging) {
                size_t at = OffsetAt(hwnd, st, TextOf(hwnd), PointOf(lParam));
                if (at != st->selEnd) {
                    st->selEnd = at;
                    Moved(hwnd, st);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (st->dragging) {
                st->dragging = false;
                ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            st->dragging = false;
            return 0;
        case WM_CHAR: {
            uint32_t ch = static_cast<uint32_t>(wParam);
            // Ctrl with a letter arrives as the letter's place in the alphabet, from 1 to 0x1A.
            // These come before the read-only test because copying and selecting must still work;
            // DoUndo, Paste and WM_CUT check readOnly themselves.
            switch (ch) {
                case 1:  // Ctrl+A
                    st->selStart = 0;
                    st->selEnd = TextOf(hwnd).size();
                    st->typing = false;
                    Moved(hwnd, st);
                    return 0;
                case 3:  // Ctrl+C
                    SendMessage(hwnd, WM_COPY, 0, 0);
                    return 0;
                case 0x16:  // Ctrl+V
                    SendMessage(hwnd, WM_PASTE, 0, 0);
                    return 0;
                case 0x18:  // Ctrl+X
                    SendMessage(hwnd, WM_CUT, 0, 0);
                    return 0;
                case 0x1A:  // Ctrl+Z
                    SendMessage(hwnd, EM_UNDO, 0, 0);
                    return 0;
            }
            if (st->readOnly) return 0;
            if (ch == 8) {
                // Backspace without a selection selects what is before the caret and deletes that.
                // At offset 0 the selection stays empty and Replace returns false.
                if (st->selStart == st->selEnd) {
                    std::string text = TextOf(hwnd);
                    size_t at = std::min(st->selEnd, text.size());
                    st->selStart = (at >= 2 && text[at - 1] == '\n' && text[at - 2] == '\r') ? at - 2 : Prev(text, at);
                }
                Replace(hwnd, st, "", true, Undo::Keep);
                return 0;
            }
            if (ch == '\r') {
                if (style & ES_MULTILINE) Replace(hwnd, st, "\r\n", true, Undo::Keep);
                return 0;
            }
            if (ch < 32 && ch != '\t') return 0;
            if (ch == 0x7F) return 0;  // Ctrl+Backspace
            Replace(hwnd, st, Utf8(ch), true, Undo::Merge);
            return 0;
        }
        case WM_SYSCHAR:
            if (wParam == 8 && (lParam & (1 << 29))) {  // Alt+Backspace undoes
                SendMessage(hwnd, EM_UNDO, 0, 0);
                return 0;
            }
            break;
        case WM_KEYDOWN: {
            std::string text = TextOf(hwnd);
            bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
            if (wParam == VK_DELETE) {
                if (shift) {
                    SendMessage(hwnd, WM_CUT, 0, 0);
                } else if (!st->readOnly) {
                    if (st->selStart == st->selEnd) {
                        size_t at = std::min(st->selEnd, text.size());
                        st->selStart = at;
                        // A line end comes first, so that both its bytes go together; otherwise
                        // Ctrl deletes up to the next word, and Delete alone takes one character.
                        st->selEnd = (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n') ? at + 2
                                     : ctrl ? WordRight(text, at)
                                            : Next(text, at);
                    }
                    Replace(hwnd, st, "", true, Undo::Keep);
                }
                return 0;
            }
            if (wParam == VK_INSERT) {
                if (ctrl) SendMessage(hwnd, WM_COPY, 0, 0);
                else if (shift) SendMessage(hwnd, WM_PASTE, 0, 0);
                return 0;
            }
            size_t caret = MoveFor(hwnd, st, text, wParam, shift, ctrl);
            if (caret == std::string::npos) return 0;
            st->selEnd = caret;
            if (!shift) st->selStart = caret;
            st->typing = false;
            Moved(hwnd, st);
            return 0;
        }
        case WM_COPY:
            Copy(hwnd, st);
            return 0;
        case WM_CUT:
            // Copy returns false for a password or an empty selection, and then nothing is
            // deleted.
            if (!st->readOnly && Copy(hwnd, st)) Clear(hwnd, st);
            return 0;
        case WM_PASTE:
            Paste(hwnd, st);
            return 0;
        case WM_CLEAR:
            Clear(hwnd, st);
            return 0;
        case WM_UNDO:
        case EM_UNDO:
            return DoUndo(hwnd, st) ? TRUE : FALSE;
        case EM_CANUNDO:
            return st->canUndo ? TRUE : FALSE;
        case EM_EMPTYUNDOBUFFER:
            st->canUndo = false;
            st->typing = false;
            st->undoText.clear();
            return 0;
        case EM_GETSEL: {
            DWORD a = static_cast<DWORD>(std::min(st->selStart, st->selEnd)),
                  b = static_cast<DWORD>(std::max(st->selStart, st->selEnd));
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
            // Each half of the answer holds at most 65535; the full offsets go out through the
            // pointers.
            return MAKELRESULT(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
        }
        case EM_SETSEL: {
            size_t n = TextOf(hwnd).size();
            // Narrowed to int first, so that a -1 passed as 0xFFFFFFFF in a 64-bit parameter is
            // still negative. 0 and -1 select everything; a negative start drops the selection and
            // leaves the caret at its lower end.
            long a = static_cast<long>(static_cast<int>(wParam)), b = static_cast<long>(static_cast<int>(lParam));
            if (a < 0) {
                st->selStart = st->selEnd = std::min(st->selStart, st->selEnd);
            } else {
                st->selStart = std::min<size_t>(static_cast<size_t>(a), n);
                st->selEnd = b < 0 ? n : std::min<size_t>(static_cast<size_t>(b), n);
            }
            st->typing = false;
            Moved(hwnd, st);
            return 0;
        }
        case EM_REPLACESEL:
            // readOnly is not checked here: it stops the user, not the program. The limit and the
            // number style still apply.
            Replace(hwnd, st, lParam ? reinterpret_cast<const char*>(lParam) : "", true,
                    wParam ? Undo::Keep : Undo::Forget);
            return 0;
        case EM_LIMITTEXT:
            // 0 asks for the largest limit. A text already longer is not cut; Replace then finds
            // no room.
            st->limit = wParam ? static_cast<size_t>(wParam) : ((style & ES_MULTILINE) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
            return 0;
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(st->limit);
        case EM_SETREADONLY:
            st->readOnly = wParam != 0;
            {
                std::lock_guard<std::recursive_mutex> g(Lock());
                // The style bit follows, so that code that reads the window's style agrees with
                // the state.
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
            // The search starts one byte before the offset, so a newline at the offset itself ends
            // this line rather than starting it. In "ab\r\ncd", offset 5 finds the newline at 3,
            // so start is 4 and the length 2.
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
            // The caller puts the buffer's size in its first two bytes; it has to be read before
            // the text overwrites it, and memcpy does so without assuming alignment. No
            // terminating zero is written.
            memcpy(&max, buf, sizeof max);
            size_t n = std::min<size_t>(max, line.size());
            memcpy(buf, line.data(), n);
            return static_cast<LRESULT>(n);
        }
        case EM_SCROLLCARET:
            Moved(hwnd, st);
            return TRUE;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace user::detail
