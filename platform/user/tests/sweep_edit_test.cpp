// Edit boxes and up-down controls worked as a person works them: keys, the mouse,
// the clipboard and undo, arrows clicked and held, a buddy's typed number.
#include "ui_fixture.h"

#include <cstring>
#include <memory>

using namespace user_test;

namespace {

// A key as a person presses it: the virtual key, the text it types, the keys held.
struct Key {
    // The virtual key, the characters it yields and the MK_ flags held go together to
    // UserSimulateKeyPress. Keys that type nothing carry an empty text, not a null pointer.
    UINT vk;
    const char* text;
    DWORD held;
};
// The Ctrl letters keep their plain text, "a" for Ctrl+A and so on, so a test that presses one
// also shows that the edit does not insert the letter while Ctrl is held.
const Key kBack{VK_BACK, "\b", 0}, kDelete{VK_DELETE, "", 0}, kHome{VK_HOME, "", 0}, kEnd{VK_END, "", 0},
    kLeft{VK_LEFT, "", 0}, kRight{VK_RIGHT, "", 0}, kUp{VK_UP, "", 0}, kDown{VK_DOWN, "", 0},
    kShiftLeft{VK_LEFT, "", MK_SHIFT}, kShiftRight{VK_RIGHT, "", MK_SHIFT}, kShiftHome{VK_HOME, "", MK_SHIFT},
    kShiftEnd{VK_END, "", MK_SHIFT}, kCtrlLeft{VK_LEFT, "", MK_CONTROL}, kCtrlRight{VK_RIGHT, "", MK_CONTROL},
    kEnter{VK_RETURN, "\r", 0}, kCtrlA{'A', "a", MK_CONTROL}, kCtrlC{'C', "c", MK_CONTROL},
    kCtrlX{'X', "x", MK_CONTROL}, kCtrlV{'V', "v", MK_CONTROL}, kCtrlZ{'Z', "z", MK_CONTROL},
    kShiftDelete{VK_DELETE, "", MK_SHIFT}, kCtrlInsert{VK_INSERT, "", MK_CONTROL},
    kShiftInsert{VK_INSERT, "", MK_SHIFT};

// Text past 511 characters would be cut off here. The zeroed buffer makes a window without text
// come back as an empty string.
std::string TextOf(HWND h) {
    char buf[512] = {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
}

// Reads the selection through the two pointers, not the packed return value, which has 16 bits for
// each end. The first number is the lower end even when the caret is there, so a backward drag
// from 9 to 2 reads as {2, 9}.
std::pair<DWORD, DWORD> SelOf(HWND h) {
    DWORD a = 0, b = 0;
    SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
}

// A failed ASSERT_TRUE leaves this helper but not the test that called it, which then runs on with
// the clipboard as it was.
void PutOnClipboard(const char* text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard takes movable memory, and the extra byte holds the terminator that CF_TEXT
    // readers look for.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
    memcpy(GlobalLock(block), text, strlen(text) + 1);
    GlobalUnlock(block);
    // From here the block belongs to the clipboard, which is why it is not freed.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

// An empty result can mean that the clipboard did not open, that it holds no text, or that the
// text is empty.
std::string FromClipboard() {
    std::string s;
    if (!OpenClipboard(nullptr)) return s;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        // The text is copied while the block is locked. The handle stays the clipboard's own, so
        // it is unlocked but not freed.
        s = static_cast<const char*>(GlobalLock(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return s;
}

// The pixels of a window grab (a 24-bit bottom-up DIB section), read in place.
class Pixels {
public:
    // Takes a snapshot: later drawing does not show in it, so a test makes a new object after it
    // changes the window. If the grab fails, info_ stays zeroed and At answers CLR_INVALID for any
    // point.
    explicit Pixels(HWND hwnd) : bitmap_(UserGrabWindow(hwnd)) {
        if (bitmap_) GetObject(bitmap_, sizeof info_, &info_);
    }
    ~Pixels() {
        if (bitmap_) DeleteObject(bitmap_);
    }
    // The object owns its bitmap, and a copy would delete the same handle twice.
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    // Turns top-down window coordinates into the bottom-up rows of the bitmap: in a grab 300 rows
    // high, y 0 is row 299 in memory. Rows are bmWidthBytes apart because they may be padded, and
    // a pixel's bytes lie blue, green, red, so x 2 reads red from byte 8, green from 7 and blue
    // from 6.
    COLORREF At(int x, int y) const {
        if (!info_.bmBits || x < 0 || y < 0 || x >= info_.bmWidth || y >= info_.bmHeight) return CLR_INVALID;
        const auto* row = static_cast<const BYTE*>(info_.bmBits) + (info_.bmHeight - 1 - y) * info_.bmWidthBytes;
        return RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }

private:
    HBITMAP bitmap_;
    BITMAP info_{};
};

// Width of a text in the controls' font.
int Width(const char* s) {
    // Measures on the screen DC with the stock GUI font, so pixel positions worked out from it
    // hold only while the controls draw in that font. The old font goes back before the DC is
    // released, and the stock font is not deleted.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE sz{};
    GetTextExtentPoint32(dc, s, static_cast<int>(strlen(s)), &sz);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return sz.cx;
}

class SweepEdit : public ParentWindowTest {
protected:
    // The key is given to the parent, yet the tests expect it in whichever control has the focus,
    // so SetFocus or a click has to come first. Drain then lets the key take effect before the
    // caller checks anything.
    void Press(const Key& k) {
        UserSimulateKeyPress(parent, k.vk, k.text, k.held);
        Drain();
    }
    void Type(const char* s) {
        // Queues the whole string and drains once at the end, so the edit meets the keys as a
        // burst.
        for (; *s; ++s) {
            char ch[2] = {*s, 0};
            // Letter keys have the codes of the capitals, so 'a' becomes 0x41. Other characters
            // pass their own code, which matches the virtual key for digits and capitals but not
            // for most punctuation; text with punctuation would need a mapping here.
            UINT vk = (*s >= 'a' && *s <= 'z') ? static_cast<UINT>(*s - 'a' + 'A') : static_cast<UINT>(*s);
            UserSimulateKeyPress(parent, vk, ch, 0);
        }
        Drain();
    }
    // The point is in the parent's coordinates, the same ones in which the controls are placed, so
    // a test can add offsets to a control's left and top.
    void Mouse(UINT kind, int x, int y, DWORD held = 0) {
        UserSimulateMouseWith(parent, kind, x, y, held);
        Drain();
    }
    void Click(int x, int y, DWORD held = 0) {
        Mouse(WM_LBUTTONDOWN, x, y, held);
        Mouse(WM_LBUTTONUP, x, y, held);
    }
    // A double click as the desktop delivers it: the second press comes as WM_LBUTTONDBLCLK.
    void DoubleClick(int x, int y) {
        Click(x, y);
        Mouse(WM_LBUTTONDBLCLK, x, y);
        Mouse(WM_LBUTTONUP, x, y);
    }
    // Moves the pointer well away and waits past the double-click time, so the next
    // press is a single one.
    void Settle() {
        Mouse(WM_MOUSEMOVE, 390, 290);
        // The condition does not come true, so the pump runs for its full 600 ms, longer than the
        // default double-click time of 500 ms.
        PumpUntil([] { return false; }, 600);
    }
    // Counts what the parent has logged since the last Log().clear(), so callers clear the log
    // just before the action they measure. WM_COMMAND carries the control id in the low word and
    // the notification code in the high word.
    int Notifications(int id, int code) {
        int n = 0;
        for (const Seen& s : Log())
            n += s.hwnd == parent && s.msg == WM_COMMAND && LOWORD(s.wParam) == id && HIWORD(s.wParam) == code;
        return n;
    }
};

// ---- Keys ----------------------------------------------------------------------

struct KeyCase {
    const char* name;
    DWORD style;
    const char* start;
    // Offsets count characters from the start of the text, and a line break counts as two.
    int selFrom, selTo;  // set up before the keys; -1, -1 for the caret at the end
    std::vector<Key> keys;
    const char* typed;  // typed after the keys
    const char* text;
    DWORD wantFrom, wantTo;
    // The expected number of EN_CHANGE and also of EN_UPDATE messages. A refused key adds nothing:
    // "1a2" typed into a number field gives 2.
    int changes;
    // Zero leaves the control's own limit in place.
    int limit = 0;
    bool maxText = false;
};

TEST_F(SweepEdit, KeysEditMoveAndSelectAsOnTheDesktop) {
    // Every row runs its keys first and its typed text after them. In the time field row, "10"
    // with the caret at 0 goes through End, two backspaces and "5", which makes three changes and
    // leaves "5" with the caret at 1. In "ab\r\ncd" the second line starts at offset 4, so Down
    // from offset 1 keeps column 1 and lands on 5, and Backspace at 4 removes both break
    // characters in one change. With a limit of 3, the "d" of "abcd" brings EN_MAXTEXT and no
    // change.
    const KeyCase cases[] = {
        {"typing", 0, "", -1, -1, {}, "abc", "abc", 3, 3, 3},
        {"backspace twice", 0, "hello", -1, -1, {kBack, kBack}, "", "hel", 3, 3, 2},
        {"delete after home", 0, "hello", -1, -1, {kHome, kDelete}, "", "ello", 0, 0, 1},
        {"backspace at start does nothing", 0, "hello", 0, 0, {kBack}, "", "hello", 0, 0, 0},
        {"delete at end does nothing", 0, "hello", -1, -1, {kDelete}, "", "hello", 5, 5, 0},
        {"shift+right selects", 0, "hello", 0, 0, {kShiftRight, kShiftRight}, "", "hello", 0, 2, 0},
        {"shift+home selects to start", 0, "hello", -1, -1, {kShiftHome}, "", "hello", 0, 5, 0},
        {"shift+end then shift+left", 0, "hello", 1, 1, {kShiftEnd, kShiftLeft}, "", "hello", 1, 4, 0},
        {"left collapses a selection to its start", 0, "hello", 1, 4, {kLeft}, "", "hello", 1, 1, 0},
        {"right collapses a selection to its end", 0, "hello", 1, 4, {kRight}, "", "hello", 4, 4, 0},
        {"ctrl+right to the next word",
         0,
         "hello big world",
         0,
         0,
         {kCtrlRight, kCtrlRight},
         "",
         "hello big world",
         10,
         10,
         0},
        {"ctrl+left to the word start", 0, "hello big world", -1, -1, {kCtrlLeft}, "", "hello big world", 10, 10, 0},
        {"typing replaces the selection", 0, "hello", 0, 5, {}, "x", "x", 1, 1, 1},
        {"backspace removes the selection", 0, "hello", 1, 4, {kBack}, "", "ho", 1, 1, 1},
        {"ctrl+a selects all", 0, "hello", 2, 2, {kCtrlA}, "", "hello", 0, 5, 0},
        {"a number field refuses letters", ES_NUMBER, "", -1, -1, {}, "1a2", "12", 2, 2, 2},
        {"the limit stops typing", 0, "", -1, -1, {}, "abcd", "abc", 3, 3, 3, 3, true},
        {"read-only takes no typing", ES_READONLY, "abc", -1, -1, {kBack, kDelete}, "x", "abc", 3, 3, 0},
        {"read-only still moves and selects", ES_READONLY, "abc", -1, -1, {kShiftLeft}, "", "abc", 2, 3, 0},
        {"a time field retyped", ES_NUMBER | ES_CENTER, "10", 0, 0, {kEnd, kBack, kBack}, "5", "5", 1, 1, 3},
        {"uppercase", ES_UPPERCASE, "", -1, -1, {}, "ab", "AB", 2, 2, 2},
        {"multi-line enter breaks the line",
         ES_MULTILINE | ES_WANTRETURN,
         "ab",
         -1,
         -1,
         {kEnter},
         "cd",
         "ab\r\ncd",
         6,
         6,
         3},
        {"multi-line up and down keep the column",
         ES_MULTILINE | ES_WANTRETURN,
         "ab\r\ncd",
         1,
         1,
         {kDown},
         "",
         "ab\r\ncd",
         5,
         5,
         0},
        {"multi-line home and end hold to the line",
         ES_MULTILINE | ES_WANTRETURN,
         "ab\r\ncd",
         5,
         5,
         {kHome, kShiftEnd},
         "",
         "ab\r\ncd",
         4,
         6,
         0},
        {"multi-line backspace joins lines",
         ES_MULTILINE | ES_WANTRETURN,
         "ab\r\ncd",
         4,
         4,
         {kBack},
         "",
         "abcd",
         2,
         2,
         1},
        {"multi-line up from the second line",
         ES_MULTILINE | ES_WANTRETURN,
         "ab\r\ncd",
         -1,
         -1,
         {kUp},
         "",
         "ab\r\ncd",
         2,
         2,
         0},
    };
    int id = 100;
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh id per case keeps the notification counts of one edit apart from those of
        // another.
        ++id;
        HWND e = Make("Edit", c.start, WS_BORDER | ES_AUTOHSCROLL | c.style, id, 10, 10, 200,
                      (c.style & ES_MULTILINE) ? 80 : 22);
        if (c.limit) SendMessage(e, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
        SetFocus(e);
        int n = static_cast<int>(strlen(c.start));
        // The table's -1 is replaced by the text length, because EM_SETSEL gives a start of -1 a
        // meaning of its own: it drops the selection and does not move the caret to the end.
        SendMessage(e, EM_SETSEL, c.selFrom < 0 ? n : c.selFrom, c.selFrom < 0 ? n : c.selTo);
        Drain();
        // Creating the edit, limiting it and giving it the focus may log messages too. They are
        // drained and dropped so that the counts below belong to the keys alone.
        Log().clear();
        for (const Key& k : c.keys) Press(k);
        Type(c.typed);
        EXPECT_EQ(TextOf(e), c.text);
        EXPECT_EQ(SelOf(e), std::make_pair(c.wantFrom, c.wantTo));
        EXPECT_EQ(Notifications(id, EN_CHANGE), c.changes);
        EXPECT_EQ(Notifications(id, EN_UPDATE), c.changes);
        // Comparing the two truth values also catches an EN_MAXTEXT that arrives in a case without
        // a limit.
        EXPECT_EQ(Notifications(id, EN_MAXTEXT) > 0, c.maxText);
        DestroyWindow(e);
    }
}

// Keys typed faster than the program takes them each keep their text, and a key-down
// a program takes without translating it (as an accelerator does) leaves no text for
// the next press of that key.
TEST_F(SweepEdit, EveryQueuedKeyPressTypesItsOwnText) {
    HWND e = Make("Edit", "", WS_BORDER | ES_AUTOHSCROLL, 150, 10, 10, 200, 22);
    SetFocus(e);
    // No drain between these presses: five key-downs wait together, with repeats of the same key
    // among them, so a text stored per key and not per press would come out wrong.
    for (int i = 0; i < 3; ++i) UserSimulateKeyPress(parent, '0', "0", 0);
    UserSimulateKeyPress(parent, 'B', "b", 0);
    UserSimulateKeyPress(parent, 'B', "b", 0);
    Drain();
    EXPECT_EQ(TextOf(e), "000bb");

    UserSimulateKeyPress(parent, 'A', "a", MK_CONTROL);
    // Brings the simulated press to where PeekMessage can take it, without dispatching it to the
    // edit.
    UserProcessPending();
    MSG m;
    // Removing the key-down here means the edit does not see Ctrl+A and nothing gets selected. Its
    // "a" must vanish with it and not wait for the next press of the same key.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));  // taken, not translated
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('A'));
    Drain();
    Type("a");
    // Exactly one "a" is added at the end. A leftover text would add another, and a Ctrl+A that
    // got through would have let the typing replace "000bb".
    EXPECT_EQ(TextOf(e), "000bba");
    EXPECT_EQ(SelOf(e), std::make_pair(DWORD{6}, DWORD{6}));
}

// ---- The clipboard ---------------------------------------------------------------

struct ClipCase {
    const char* name;
    DWORD style;
    const char* start;
    int selFrom, selTo;
    // The key wins if its vk is not 0, so a row that means to send a message has to use `none`.
    Key key;  // a key, or vk 0 and `message` sent instead
    UINT message;
    const char* clipBefore;
    const char* text;
    // In rows where nothing may be copied this repeats clipBefore, which shows that the old
    // content was left alone.
    const char* clipAfter;
    DWORD wantFrom, wantTo;
    int changes;
    int limit = 0;
};

TEST_F(SweepEdit, ClipboardKeysAndMessagesCopyCutPasteAndClear) {
    const Key none{0, "", 0};
    // Pasted text is first cut to what the field can hold. A single line takes the part before the
    // first break, so "42\r\n7" gives "42" and passes as digits, while "3a" is refused whole,
    // without keeping the 3. With a limit of 4, "abc" has room for one more character, so "XYZ"
    // gives "abcX". In the multi-line row the caret ends at 8, which is 3 + 2 + 3 with the break
    // counted as two.
    const ClipCase cases[] = {
        {"ctrl+c copies", 0, "hello", 1, 4, kCtrlC, 0, "old", "hello", "ell", 1, 4, 0},
        {"ctrl+insert copies", 0, "hello", 1, 4, kCtrlInsert, 0, "old", "hello", "ell", 1, 4, 0},
        {"WM_COPY copies", 0, "hello", 0, 2, none, WM_COPY, "old", "hello", "he", 0, 2, 0},
        {"copy of nothing leaves the clipboard", 0, "hello", 2, 2, kCtrlC, 0, "old", "hello", "old", 2, 2, 0},
        {"ctrl+x cuts", 0, "hello", 1, 4, kCtrlX, 0, "old", "ho", "ell", 1, 1, 1},
        {"shift+delete cuts", 0, "hello", 1, 4, kShiftDelete, 0, "old", "ho", "ell", 1, 1, 1},
        {"WM_CUT cuts", 0, "hello", 3, 5, none, WM_CUT, "old", "hel", "lo", 3, 3, 1},
        {"ctrl+v pastes over the selection", 0, "hello", 1, 4, kCtrlV, 0, "XY", "hXYo", "XY", 3, 3, 1},
        {"shift+insert pastes", 0, "hello", 5, 5, kShiftInsert, 0, "!", "hello!", "!", 6, 6, 1},
        {"WM_PASTE pastes", 0, "", 0, 0, none, WM_PASTE, "abc", "abc", "abc", 3, 3, 1},
        {"WM_CLEAR deletes without copying", 0, "hello", 0, 4, none, WM_CLEAR, "old", "o", "old", 0, 0, 1},
        {"a password is not copied", ES_PASSWORD, "secret", 0, 6, kCtrlC, 0, "old", "secret", "old", 0, 6, 0},
        {"a password is not cut", ES_PASSWORD, "secret", 0, 6, kCtrlX, 0, "old", "secret", "old", 0, 6, 0},
        {"read-only copies", ES_READONLY, "hello", 0, 5, kCtrlC, 0, "old", "hello", "hello", 0, 5, 0},
        {"read-only refuses a cut", ES_READONLY, "hello", 0, 5, kCtrlX, 0, "old", "hello", "old", 0, 5, 0},
        {"read-only refuses a paste", ES_READONLY, "hello", 0, 5, kCtrlV, 0, "new", "hello", "new", 0, 5, 0},
        {"read-only refuses a clear", ES_READONLY, "hello", 0, 5, none, WM_CLEAR, "x", "hello", "x", 0, 5, 0},
        {"a number field refuses pasted letters", ES_NUMBER, "12", 2, 2, kCtrlV, 0, "3a", "12", "3a", 2, 2, 0},
        {"a number field takes pasted digits", ES_NUMBER, "12", 2, 2, kCtrlV, 0, "34", "1234", "34", 4, 4, 1},
        {"a number field takes the first pasted line of digits", ES_NUMBER, "", 0, 0, kCtrlV, 0, "42\r\n7", "42",
         "42\r\n7", 2, 2, 1},
        {"a paste is cut to the limit", 0, "abc", 3, 3, kCtrlV, 0, "XYZ", "abcX", "XYZ", 4, 4, 1, 4},
        {"a single line takes the first pasted line", 0, "", 0, 0, kCtrlV, 0, "one\r\ntwo", "one", "one\r\ntwo", 3, 3,
         1},
        {"a multi-line edit takes every pasted line", ES_MULTILINE, "", 0, 0, kCtrlV, 0, "one\r\ntwo", "one\r\ntwo",
         "one\r\ntwo", 8, 8, 1},
    };
    int id = 200;
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        HWND e = Make("Edit", c.start, WS_BORDER | ES_AUTOHSCROLL | c.style, id, 10, 10, 200,
                      (c.style & ES_MULTILINE) ? 80 : 22);
        if (c.limit) SendMessage(e, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
        SetFocus(e);
        SendMessage(e, EM_SETSEL, c.selFrom, c.selTo);
        // Each case puts down its own content, since the one before it may have left copied text
        // behind.
        PutOnClipboard(c.clipBefore);
        Drain();
        Log().clear();
        // Keys take the input path through the queue, while messages go straight to the control.
        // Both have to end in the same text, clipboard and selection.
        if (c.key.vk) Press(c.key);
        else SendMessage(e, c.message, 0, 0);
        Drain();
        EXPECT_EQ(TextOf(e), c.text);
        EXPECT_EQ(FromClipboard(), c.clipAfter);
        EXPECT_EQ(SelOf(e), std::make_pair(c.wantFrom, c.wantTo));
        EXPECT_EQ(Notifications(id, EN_CHANGE), c.changes);
        // The row with a limit pastes more than fits, so besides the shortened paste the parent
        // must be told that the limit was reached.
        if (c.limit) EXPECT_GT(Notifications(id, EN_MAXTEXT), 0);
        DestroyWindow(e);
    }
}

// ---- Undo --------------------------------------------------------------------------

TEST_F(SweepEdit, UndoTakesBackTheLastChangeAndAgainRedoesIt) {
    HWND e = Make("Edit", "", WS_BORDER | ES_AUTOHSCROLL, 300, 10, 10, 200, 22);
    SetFocus(e);
    EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
    EXPECT_FALSE(SendMessage(e, EM_UNDO, 0, 0)) << "nothing to undo";

    Type("abc");  // a run of typing is one change
    EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
    // Drops the three changes logged by typing "abc", so the count below is the single one made by
    // the undo.
    Log().clear();
    Press(kCtrlZ);
    EXPECT_EQ(TextOf(e), "");
    EXPECT_EQ(Notifications(300, EN_CHANGE), 1);
    Press(kCtrlZ);  // undoing the undo
    EXPECT_EQ(TextOf(e), "abc");
    EXPECT_EQ(SelOf(e), std::make_pair(DWORD{0}, DWORD{3})) << "what came back is selected";

    // A caret move ends the run: the next typing is a change of its own.
    Press(kEnd);
    // End has dropped the selection that the redo left on "abc"; without it, "de" would replace
    // those letters and not follow them.
    Type("de");
    Press(kHome);
    Type("X");
    // The text is "Xabcde" at this point, and the undo takes back the X alone because Home closed
    // the run that held "de".
    Press(kCtrlZ);
    EXPECT_EQ(TextOf(e), "abcde");

    // A cut and a paste are undone too.
    SendMessage(e, EM_SETSEL, 1, 3);
    // Cuts "bc", offsets 1 to 3, out of "abcde".
    Press(kCtrlX);
    EXPECT_EQ(TextOf(e), "ade");
    Press(kCtrlZ);
    EXPECT_EQ(TextOf(e), "abcde");
    PutOnClipboard("ZZ");
    SendMessage(e, EM_SETSEL, 0, 5);
    Press(kCtrlV);
    EXPECT_EQ(TextOf(e), "ZZ");
    // WM_UNDO and EM_UNDO are two ways to the same action; Ctrl+Z has been used up to here. The
    // paste replaced all five letters, and one undo brings them back in place of "ZZ".
    EXPECT_EQ(SendMessage(e, WM_UNDO, 0, 0), TRUE);
    EXPECT_EQ(TextOf(e), "abcde");

    // A replacement the program says cannot be undone, emptying the buffer, and a
    // new text all leave nothing to undo.
    SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("!"));
    EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
    // Gives the edit something to undo again, so that the check after EM_EMPTYUNDOBUFFER does not
    // pass merely because the buffer was empty already. The "r" below does the same for
    // SetWindowText.
    Type("q");
    EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
    SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
    Type("r");
    SetWindowText(e, "fresh");
    EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
    std::string before = TextOf(e);
    Press(kCtrlZ);
    EXPECT_EQ(TextOf(e), before);

    // A read-only edit is not undone.
    Type("s");
    // The typed "s" is there to be undone, so it is the read-only state that must stop Ctrl+Z. The
    // text reads "sfresh" because SetWindowText left the caret at the start.
    SendMessage(e, EM_SETREADONLY, TRUE, 0);
    Press(kCtrlZ);
    EXPECT_EQ(TextOf(e), "sfresh");
}

// ---- The mouse ---------------------------------------------------------------------

TEST_F(SweepEdit, MouseSelectsByPressDragShiftClickAndDoubleClick) {
    // Left-aligned, with a border: the text starts two pixels in.
    const int left = 20, top = 20;
    HWND e = Make("Edit", "hello big world", WS_BORDER | ES_AUTOHSCROLL, 400, left, top, 250, 22);
    // Gives the x of the boundary after a prefix. Some calls add or take one pixel to land clearly
    // on one side of it; a click goes to the nearest boundary, so one pixel past "he" still means
    // offset 2.
    auto xAt = [&](const char* prefix) { return left + 2 + Width(prefix); };
    const int y = top + 11;
    Click(xAt("he") + 1, y);
    EXPECT_EQ(GetFocus(), e) << "a click gives the focus";
    EXPECT_EQ(SelOf(e), std::make_pair(DWORD{2}, DWORD{2}));
    Settle();

    // The press sets the anchor at offset 1 and the release sets the caret after "hello bi", at 8.
    // The moves between them carry the button held, as a real drag does.
    Mouse(WM_LBUTTONDOWN, xAt("h") + 1, y);
    Mouse(WM_MOUSEMOVE, xAt("hello b") - 1, y);
    Mouse(WM_MOUSEMOVE, xAt("hello bi") + 1, y);
    Mouse(WM_LBUTTONUP, xAt("hello bi") + 1, y);
    EXPECT_EQ(SelOf(e), std::make_pair(DWORD{1}, DWORD{8})) << "a drag selects";
    Settle();
    // The anchor is still the 1 of the drag before, so the selection grows from {1, 8} to {1, 13}
    // and does not start anew at the click.
    Click(xAt("hello big wor"), y, MK_SHIFT);
    EXPECT_EQ(SelOf(e), std::make_pair(DWORD{1}, DWORD{13})) << "shift+click extends from the anchor";
    Settle();
    // A drag backwards keeps the press as the anchor.
    Mouse(WM_LBUTTONDOWN, xAt("hello big"), y);
    Mouse(WM_MOUSEMOVE, xAt("he"), y);
    Mouse(WM_LBUTTONUP, xAt("he"), y);
    EXPECT_EQ(SelOf(e), std::make_pair(DWORD{2}, DWORD{9}));
    // The two ends of a selection look alike in EM_GETSEL, so a key tells them apart: with the
    // caret at 2 the result is {1, 9}, whereas a caret at 9 would have given {2, 8}.
    Press(kShiftLeft);
    EXPECT_EQ(SelOf(e), std::make_pair(DWORD{1}, DWORD{9})) << "the caret is where the drag ended";
    Settle();

    struct {
        const char* before;  // the double click lands inside the next word
        DWORD from, to;
    } words[] = {{"hel", 0, 5}, {"hello b", 6, 9}, {"hello big wo", 10, 15}};
    for (auto& w : words) {
        SCOPED_TRACE(w.before);
        DoubleClick(xAt(w.before), y);
        EXPECT_EQ(SelOf(e), std::make_pair(w.from, w.to)) << "a double click selects the word";
        // Without the pause, the first press of the next double click could be counted together
        // with this one.
        Settle();
    }
}

// A text longer than its box scrolls to keep the caret in view, and clicks land on
// the characters shown.
TEST_F(SweepEdit, ALongTextScrollsWithTheCaret) {
    const char* text = "abcdefghijklmnopqrstuvwxyz0123456789";
    const int n = static_cast<int>(strlen(text));
    HWND e = Make("Edit", text, WS_BORDER | ES_AUTOHSCROLL, 700, 20, 20, 60, 22);
    // Everything below relies on the text being wider than the box; if it fitted, nothing would
    // scroll and the clicks would prove nothing.
    ASSERT_GT(Width(text), 60);
    Click(25, 31);
    // The click is three pixels into the text, so depending on the width of the "a" it falls on
    // offset 0 or 1.
    EXPECT_LE(SelOf(e).first, 1u);
    Press(kEnd);
    Settle();
    Click(75, 31);  // the right edge now shows the end of the text
    // Near the right edge the nearest boundary may lie on either side of the last character, so
    // both n - 1 and n are accepted.
    EXPECT_GE(static_cast<int>(SelOf(e).first), n - 1);
    Settle();
    Press(kShiftHome);
    // The start alone is fixed here. The other end is the anchor from the click at the right edge,
    // which can be n - 1 or n.
    EXPECT_EQ(SelOf(e), std::make_pair(DWORD{0}, static_cast<DWORD>(SelOf(e).second)));
    Press(kLeft);
    Click(25, 31);  // and back at the start
    EXPECT_LE(SelOf(e).first, 1u);
    // A drag past the right edge selects on into the hidden part.
    Settle();
    Mouse(WM_LBUTTONDOWN, 25, 31);
    // The box ends at x 80, so these moves are far outside it and reach the edit because it holds
    // the mouse while the button is down.
    Mouse(WM_MOUSEMOVE, 200, 31);
    Mouse(WM_MOUSEMOVE, 210, 31);
    Mouse(WM_LBUTTONUP, 210, 31);
    EXPECT_GT(static_cast<int>(SelOf(e).second), 12);
}

// Centred and right-aligned fields: a click lands on the character under the
// pointer, and the caret and the selection are drawn where the characters are.
TEST_F(SweepEdit, AlignedTextMapsClicksAndDrawsCaretAndSelectionOverTheCharacters) {
    struct {
        const char* name;
        DWORD align;
    } aligns[] = {{"centred", ES_CENTER}, {"right", ES_RIGHT}};
    int id = 500;
    for (auto& a : aligns) {
        SCOPED_TRACE(a.name);
        const int left = 40, top = 40, w = 120, h = 24;
        HWND e = Make("Edit", "59", WS_BORDER | ES_NUMBER | a.align, ++id, left, top, w, h);
        const int tw = Width("59"), inner = w - 4;
        // The text area is the box less two pixels on either side. If "59" were 12 pixels wide,
        // 116 pixels would remain inside and the text would start at 42 + 52 = 94 when centred and
        // at 42 + 104 = 146 when right-aligned.
        const int x0 = left + 2 + (a.align == ES_CENTER ? (inner - tw) / 2 : inner - tw);
        const int y = top + h / 2;
        // The four points are the near edge of the 5, one pixel on each side of the boundary
        // between the digits, and the far edge of the 9. The two middle ones must agree on offset
        // 1, which shows that a click rounds to the nearest boundary.
        struct {
            int x;
            DWORD at;
        } clicks[] = {{x0 + 1, 0}, {x0 + Width("5") - 1, 1}, {x0 + Width("5") + 1, 1}, {x0 + tw - 1, 2}};
        // Beside the text; also pressed between the clicks on the digits, so that no two
        // presses in a row are near enough to make a double click.
        const int before = left + 4, after = left + w - 4;
        // In the right-aligned field the text runs up to left + w - 2, so this point touches the
        // end of the 9; it still rounds to offset 2.
        Click(after, y);
        EXPECT_EQ(SelOf(e), std::make_pair(DWORD{2}, DWORD{2}));
        for (auto& c : clicks) {
            SCOPED_TRACE(c.x - x0);
            Click(c.x, y);
            EXPECT_EQ(SelOf(e), std::make_pair(c.at, c.at));
            Click(before, y);
            EXPECT_EQ(SelOf(e), std::make_pair(DWORD{0}, DWORD{0}));
        }
        // The caret after the 5 is drawn between the digits.
        SendMessage(e, EM_SETSEL, 1, 1);
        auto grab = std::make_unique<Pixels>(parent);
        const COLORREF caret = GetSysColor(COLOR_WINDOWTEXT), back = GetSysColor(COLOR_WINDOW);
        int caretX = -1;
        // The scan leaves out the border columns. A column counts as the caret when seven rows
        // around the middle are all in the text colour, a longer unbroken stroke than the digits
        // are expected to have. If none is found, caretX stays -1 and the check below fails.
        for (int x = left + 2; x < left + w - 2; ++x) {
            bool column = true;
            for (int yy = y - 3; yy <= y + 3; ++yy) column = column && grab->At(x, yy) == caret;
            if (column) caretX = x;
        }
        EXPECT_NEAR(caretX, x0 + Width("5"), 1);
        (void)back;

        // A double click selects the number; the highlight covers the digits.
        DoubleClick(x0 + 2, y);
        EXPECT_EQ(SelOf(e), std::make_pair(DWORD{0}, DWORD{2}));
        // The first grab shows the field before the double click, so a new one is needed. It is
        // held by pointer because Pixels cannot be assigned.
        grab = std::make_unique<Pixels>(parent);
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        int first = -1, last = -1;
        for (int x = left; x < left + w; ++x) {
            bool lit = false;  // the digits cover some rows of the highlight
            // One highlighted pixel in the 13 rows is enough, since a digit's stroke may hide the
            // rest of its column.
            for (int yy = y - 6; yy <= y + 6; ++yy) lit = lit || grab->At(x, yy) == highlight;
            if (lit) {
                if (first < 0) first = x;
                last = x;
            }
        }
        EXPECT_NEAR(first, x0, 1);
        // The last lit column belongs to the text, hence the - 1: a start of 94 and a width of 12
        // end at 105.
        EXPECT_NEAR(last, x0 + tw - 1, 1);
        UserSaveGrabForPeople(parent, a.align == ES_CENTER ? "edit_centred_selection.bmp" : "edit_right_selection.bmp");
        Settle();
        DestroyWindow(e);
    }
}

// ---- Up-down controls -------------------------------------------------------------

struct Deltas {
    // Parallel lists with one entry per UDN_DELTAPOS: the position before the step, and the change
    // about to be made.
    std::vector<int> pos, delta;
};
// A window procedure is a plain function and cannot reach the fixture, so the running test lends
// it its record here. SetUp sets the pointer and TearDown clears it; while it is null nothing is
// recorded.
Deltas* g_deltas = nullptr;

LRESULT CALLBACK SpinParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY && g_deltas) {
        auto* nm = reinterpret_cast<NMUPDOWN*>(lParam);
        if (nm->hdr.code == UDN_DELTAPOS) {
            g_deltas->pos.push_back(nm->iPos);
            g_deltas->delta.push_back(nm->iDelta);
        }
    }
    // The message still goes through the recorder, so Log() stays complete, and the recorder's
    // answer is what the up-down gets. A nonzero answer to UDN_DELTAPOS would forbid the step.
    return RecorderProc(hwnd, msg, wParam, lParam);
}

class SweepSpin : public SweepEdit {
protected:
    void SetUp() override {
        SweepEdit::SetUp();
        // The base SetUp comes first because this replaces the procedure of the parent window.
        SetWindowLongPtr(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SpinParent));
        g_deltas = &deltas;
    }
    void TearDown() override {
        // Cleared before the base takes the window down, so that messages sent during its end are
        // not recorded.
        g_deltas = nullptr;
        SweepEdit::TearDown();
    }
    // A centred number field with an up-down right of it, as the programs' time fields.
    void MakePair(DWORD spinStyle, int low, int high, int pos) {
        buddy = Make("Edit", "", WS_BORDER | ES_NUMBER | ES_CENTER, 601, 20, 20, 40, 24);
        spin = Make(UPDOWN_CLASS, "", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | spinStyle, 602, 0, 0, 16, 24);
        // The order matters: the buddy has to be known before the position is set, because
        // UDS_SETBUDDYINT writes the number into it, and the range has to be there first, because
        // a position is held within it.
        SendMessage(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
        SendMessage(spin, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
        SendMessage(spin, UDM_SETPOS32, 0, pos);
        Drain();
        // Setting up changes the buddy's text and may notify the parent, so both records start
        // empty for the caller.
        Log().clear();
        deltas = {};
    }
    void Retype(const char* text) {
        // The click, in the middle of the buddy, gives it the focus. Ctrl+A then makes the first
        // typed digit replace the old number.
        Click(40, 32);
        Press(kCtrlA);
        Type(text);
    }
    // The lParam check keeps out scroll messages that come from anything but this up-down.
    int Scrolls(int code) {
        int n = 0;
        for (const Seen& s : Log())
            n += s.hwnd == parent && s.msg == WM_VSCROLL && LOWORD(s.wParam) == code &&
                 reinterpret_cast<HWND>(s.lParam) == spin;
        return n;
    }
    static constexpr int kUpper = 26, kLower = 38, kArrowX = 68;  // the spin sits at 60..76, 20..44
    Deltas deltas;
    HWND buddy = nullptr, spin = nullptr;
};

TEST_F(SweepSpin, ArrowsStepFromTheNumberTypedInTheBuddyAndWrapOrClamp) {
    // A step begins by taking in the buddy's number, and notifiedPos is that number after it is
    // held to the range, before the step. A typed 75 in 0 to 59 becomes 59, is notified as 59, and
    // the lower arrow shows 58. At 59 the upper arrow stays there, or goes to 0 with UDS_WRAP. The
    // upper arrow moves towards `high`, so a range from 10 to 0 turns 5 into 4.
    struct {
        const char* name;
        DWORD style;
        int low, high, pos;
        const char* typed;  // nullptr: nothing typed
        int y;
        const char* shown;
        int notifiedPos;
    } cases[] = {
        {"typed 59 then up clamps", 0, 0, 59, 0, "59", kUpper, "59", 59},
        {"typed 59 then up wraps", UDS_WRAP, 0, 59, 0, "59", kUpper, "0", 59},
        {"typed 30 then down", 0, 0, 59, 0, "30", kLower, "29", 30},
        {"typed 0 then down wraps", UDS_WRAP, 0, 59, 12, "0", kLower, "59", 0},
        {"typed beyond the range is taken at the limit", 0, 0, 59, 5, "75", kLower, "58", 59},
        {"no number typed steps from the position", 0, 0, 59, 7, nullptr, kUpper, "8", 7},
        {"reversed range: the upper arrow counts down", 0, 10, 0, 5, nullptr, kUpper, "4", 5},
        {"thousands are separated", 0, 0, 5000, 999, nullptr, kUpper, "1,000", 999},
        {"a typed number is shown with separators", 0, 0, 5000, 0, "1500", kUpper, "1,501", 1500},
        {"no thousands separator", UDS_NOTHOUSANDS, 0, 5000, 1999, nullptr, kUpper, "2000", 1999},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakePair(c.style, c.low, c.high, c.pos);
        if (c.typed) Retype(c.typed);
        // Typing into the buddy has filled the log, so both records are emptied again just before
        // the click.
        deltas = {};
        Log().clear();
        Click(kArrowX, c.y);  // a second click here in the next case is a double click: a press too
        EXPECT_EQ(TextOf(buddy), c.shown);
        // A step that ends where it began, as with the clamped 59, is notified too. The assertion
        // stops the test here because the next line reads the first entry.
        ASSERT_EQ(deltas.pos.size(), 1u) << "one UDN_DELTAPOS per click";
        EXPECT_EQ(deltas.pos[0], c.notifiedPos);
        EXPECT_EQ(Scrolls(SB_ENDSCROLL), 1);
        DestroyWindow(spin);
        DestroyWindow(buddy);
    }
    // A buddy that shows no number is an error to UDM_GETPOS; the position stays.
    MakePair(0, 0, 59, 9);
    // SetWindowText gets a letter into a number field, since ES_NUMBER filters typing and pasting
    // but not a text set by the program.
    SetWindowText(buddy, "x");
    // UDM_GETPOS packs its answer: the position in the low word and a nonzero high word for an
    // error. UDM_GETPOS32 below returns the position and reports the error through the pointer.
    LRESULT got = SendMessage(spin, UDM_GETPOS, 0, 0);
    EXPECT_EQ(LOWORD(got), 9);
    EXPECT_NE(HIWORD(got), 0);
    BOOL failed = FALSE;
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)), 9);
    EXPECT_TRUE(failed);
    SetWindowText(buddy, "12");
    // `failed` is still TRUE from the call before, so this also shows that success writes FALSE
    // and does not leave the flag untouched.
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)), 12);
    EXPECT_FALSE(failed);
}

TEST_F(SweepSpin, AHeldArrowRepeatsAfterADelayAndSpeedsUp) {
    MakePair(0, 0, 1000, 0);
    // The button stays down over the following checks, so whatever steps come after the first are
    // the control's own repeats.
    Mouse(WM_LBUTTONDOWN, kArrowX, kUpper);
    EXPECT_EQ(TextOf(buddy), "1") << "the press steps at once";
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(TextOf(buddy), "1") << "no repeat before the delay";
    PumpUntil([&] { return deltas.pos.size() >= 6; }, 2000);
    EXPECT_GE(deltas.pos.size(), 6u) << "held, it repeats";
    // The pointer off the arrow pauses the repeat; back on, it goes on.
    Mouse(WM_MOUSEMOVE, kArrowX, kLower);
    // The pointer is now over the other arrow, but the press began on the upper one, so neither
    // may go on stepping. One more step is tolerated below for a repeat that was already under
    // way.
    size_t paused = deltas.pos.size();
    PumpUntil([] { return false; }, 400);
    EXPECT_LE(deltas.pos.size(), paused + 1);
    Mouse(WM_MOUSEMOVE, kArrowX, kUpper);
    PumpUntil([&] { return deltas.pos.size() >= paused + 3; }, 1500);
    Mouse(WM_LBUTTONUP, kArrowX, kUpper);
    size_t steps = deltas.pos.size();
    // Both records were emptied in MakePair and count from the same press, so each notification
    // must have its WM_VSCROLL.
    EXPECT_EQ(Scrolls(SB_THUMBPOSITION), static_cast<int>(steps)) << "WM_VSCROLL for every step";
    EXPECT_EQ(Scrolls(SB_ENDSCROLL), 1);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(deltas.pos.size(), steps) << "released, it stops";
    // Holds while the steps are of 1 from 0, so the number shown equals their count. A hold long
    // enough to reach the larger increments of the acceleration table would break this equality.
    EXPECT_EQ(TextOf(buddy), std::to_string(steps));
    Settle();

    // Acceleration per UDM_SETACCEL: a larger step once its time has come.
    UDACCEL accel[] = {{0, 1}, {1, 10}};
    // Each entry is a time in seconds and an increment: steps of 1 from the start, steps of 10
    // after one second.
    EXPECT_TRUE(SendMessage(spin, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(accel)));
    SendMessage(spin, UDM_SETPOS32, 0, 0);
    deltas = {};
    Mouse(WM_LBUTTONDOWN, kArrowX, kUpper);
    // Waits for the first step of 10 and gives up after 2.5 seconds; the release then keeps it the
    // last one recorded.
    PumpUntil([&] { return !deltas.delta.empty() && deltas.delta.back() == 10; }, 2500);
    Mouse(WM_LBUTTONUP, kArrowX, kUpper);
    ASSERT_FALSE(deltas.delta.empty());
    EXPECT_EQ(deltas.delta.front(), 1);
    EXPECT_EQ(deltas.delta.back(), 10);
    // The default table speeds up too.
    UDACCEL got[3] = {};
    // A second control is needed because the table of the first has just been replaced. It has no
    // buddy and is used for its defaults alone.
    HWND other = Make(UPDOWN_CLASS, "", 0, 603, 200, 200, 16, 24);
    EXPECT_EQ(SendMessage(other, UDM_GETACCEL, 3, reinterpret_cast<LPARAM>(got)), 3);
    EXPECT_EQ(got[0].nInc, 1u);
    EXPECT_GT(got[2].nInc, got[1].nInc);
    EXPECT_GT(got[1].nInc, got[0].nInc);
}

TEST_F(SweepSpin, UpAndDownInTheBuddyStepWithArrowKeys) {
    // From position 7, `steps` is the number expected both of UDN_DELTAPOS and of WM_VSCROLL
    // messages, so the rows with 0 also show that the parent hears nothing.
    struct {
        const char* name;
        DWORD style;
        Key key;
        const char* shown;
        int steps;
    } cases[] = {
        {"up", UDS_ARROWKEYS, kUp, "8", 1},
        {"down", UDS_ARROWKEYS, kDown, "6", 1},
        {"left moves the caret, not the number", UDS_ARROWKEYS, kLeft, "7", 0},
        {"without UDS_ARROWKEYS the keys do not step", 0, kUp, "7", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakePair(c.style, 0, 59, 7);
        // The arrow keys go to the buddy, which needs the focus, and stepping must not move the
        // focus to the up-down.
        Click(40, 32);
        Press(c.key);
        EXPECT_EQ(TextOf(buddy), c.shown);
        EXPECT_EQ(static_cast<int>(deltas.pos.size()), c.steps);
        EXPECT_EQ(Scrolls(SB_THUMBPOSITION), c.steps);
        EXPECT_EQ(GetFocus(), buddy);
        // The next case clicks the same point, and without the pause that press could arrive as a
        // double click.
        Settle();
        DestroyWindow(spin);
        DestroyWindow(buddy);
    }
    // Typed and then stepped by key: from the typed number.
    MakePair(UDS_ARROWKEYS, 0, 59, 0);
    Retype("42");
    // The position was set to 0, so 43 can only come from the 42 read out of the buddy at the
    // moment of the step.
    Press(kUp);
    EXPECT_EQ(TextOf(buddy), "43");
}

}  // namespace
