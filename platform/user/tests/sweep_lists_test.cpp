// Combo boxes and list boxes worked with the mouse, the keys and the wheel as a
// person works them: the notifications the parent hears and the state left behind.
#include "ui_fixture.h"

#include <cstring>
#include <set>

using namespace user_test;

namespace {

// The position of a name is its item index in each box and list filled from this array. Two names
// start with B, Bravo at 1 and Beta at 5, so a letter key has somewhere to go on to and somewhere
// to wrap back to.
const char* const kNames[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo",   "Beta", "Golf",
                              "Hotel", "India", "Juliet",  "Kilo",  "Lima",   "Mike", "November",
                              "Oscar", "Papa",  "Quebec",  "Romeo", "Sierra", "Tango"};
// Must equal the length of kNames: loops, last-item checks and scroll limits such as kCount - 6
// are worked out from it.
constexpr int kCount = 20;
constexpr DWORD kAlt = 0x20;  // the Alt key held, for the input hooks
constexpr int kComboId = 20, kListId = 30, kButtonId = 40;

// Fixture whose helpers turn a position in a child window into simulated input and drain the
// messages after each event. Tests can therefore read the log and the control's state straight
// after a call. The dropped list of a combo box is looked up on the screen, as it is not a child
// of the parent window.
class SweepLists : public ParentWindowTest {
public:
    void SetUp() override {
        ParentWindowTest::SetUp();
        // Stands to the right of the boxes, which end at x = 160, so a test can click a second
        // control and see whether a click meant for a list reached it.
        button = Make("Button", "Other", BS_PUSHBUTTON, kButtonId, 300, 10, 80, 24);
    }
    // The height of 120 includes the dropped list, as usual for a combo box. Item 1 is chosen so
    // that tests can move both up and down from the start.
    HWND MakeCombo(DWORD kind) {
        HWND c = Make("ComboBox", "", kind | WS_VSCROLL | WS_TABSTOP, kComboId, 10, 10, 150, 120);
        for (const char* s : kNames) SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessage(c, CB_SETCURSEL, 1, 0);
        return c;
    }
    // A point of a child's client area in the parent's client coordinates.
    POINT InParent(HWND child, int x, int y) {
        // Going through screen coordinates works for the parent itself too, where the point comes
        // back unchanged.
        POINT p{x, y};
        ClientToScreen(child, &p);
        ScreenToClient(parent, &p);
        return p;
    }
    // The simulated event goes to the parent with parent coordinates, so which window receives it
    // is settled by position or by capture, not by the child named here. Points outside the child
    // are allowed, and drags rely on that.
    void Mouse(HWND child, UINT kind, int x, int y, DWORD keys = 0) {
        POINT p = InParent(child, x, y);
        UserSimulateMouseWith(parent, kind, p.x, p.y, keys);
        Drain();
    }
    void Click(HWND child, int x, int y, DWORD keys = 0) {
        Mouse(child, WM_LBUTTONDOWN, x, y, keys);
        Mouse(child, WM_LBUTTONUP, x, y, keys);
    }
    // The text is what the key types, empty for keys such as the arrows. The key goes in through
    // the parent, so a test sets the focus first, or clicks the control.
    void Key(UINT vk, const char* text = "", DWORD keys = 0) {
        UserSimulateKeyPress(parent, vk, text, keys);
        Drain();
    }
    // A negative delta turns the wheel towards the user, which scrolls down; 120 is one notch.
    void Wheel(HWND child, int delta) {
        POINT p = InParent(child, 5, 5);
        UserSimulateWheel(parent, p.x, p.y, delta);
        Drain();
    }
    // The dropped list of a combo box, found as a person finds it: shown on the screen.
    static HWND DroppedList() {
        HWND found = nullptr;
        // The callback cannot capture, so the address of the result travels in the LPARAM.
        // Returning TRUE keeps the enumeration going, and the result stays null when no list is
        // visible.
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND h, LPARAM l) {
                char cls[32] = {};
                GetClassName(h, cls, sizeof cls);
                if (strcmp(cls, "ComboLBox") == 0 && IsWindowVisible(h)) *reinterpret_cast<HWND*>(l) = h;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    // A mouse event on item i of the dropped list, given where the screen shows it.
    void OnDroppedItem(UINT kind, int i) {
        HWND list = DroppedList();
        // A failed assertion leaves this helper only; the calling test carries on.
        ASSERT_NE(list, nullptr);
        RECT r;
        // The rectangle follows the scroll position, so the item must be in view for the point to
        // fall on it.
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2 - 10, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        UserSimulateMouseAt(kind, p.x, p.y, 0);
        Drain();
    }
    // The list is looked up again for the release, so it has to be still visible after the press:
    // the choice is made when the button comes up.
    void ClickDroppedItem(int i) {
        OnDroppedItem(WM_LBUTTONDOWN, i);
        OnDroppedItem(WM_LBUTTONUP, i);
    }
    static std::string Text(HWND h) {
        char buf[64] = {};
        GetWindowText(h, buf, sizeof buf);
        return buf;
    }
    static std::set<int> Selected(HWND list) {
        std::set<int> out;
        // LB_GETSEL gives a positive value for a selected item, 0 for an unselected one and
        // LB_ERR, which is negative, for a bad index. The test for > 0 keeps errors out of the
        // set.
        for (int i = 0; i < kCount; ++i)
            if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) out.insert(i);
        return out;
    }

    HWND button = nullptr;
};

enum : int {
    DROP = CBN_DROPDOWN,
    CHANGE = CBN_SELCHANGE,
    OK = CBN_SELENDOK,
    CANCEL = CBN_SELENDCANCEL,
    CLOSE = CBN_CLOSEUP,
};

// The selection changes and closings the parent hears, in order.
std::vector<int> ListCodes(const std::vector<int>& all) {
    std::vector<int> out;
    for (int c : all)
        if (c == DROP || c == CHANGE || c == OK || c == CANCEL || c == CLOSE) out.push_back(c);
    return out;
}

// Runs one table of actions against both kinds of box. Each case gets a new box with item 1
// chosen, acts on it, then compares the notifications in order, the selection, the text and
// whether the list is still open.
TEST_F(SweepLists, ComboBoxesTellTheChoiceMadeWithMouseKeysAndWheel) {
    struct Case {
        const char* what;
        bool listOnly;  // an editable box's field takes letters, Home and End itself
        std::function<void(SweepLists&, HWND)> act;
        std::vector<int> codes;
        // The item expected at the end. The value -2 stands for a page-key case, where the index
        // depends on how many rows the list shows and the view is checked instead.
        int sel;
        bool dropped = false;
    };
    // Clicks where a click opens or closes the list. The low two style bits hold the kind of box,
    // so they are masked out and compared as a whole: CBS_DROPDOWNLIST is 3 and shares a bit with
    // CBS_DROPDOWN, which is 2.
    auto field = [](SweepLists& t, HWND c) {
        RECT r;
        GetClientRect(c, &r);
        // The edit field of an editable box takes its own clicks: the arrow opens it.
        int x = (GetWindowLong(c, GWL_STYLE) & 3) == CBS_DROPDOWNLIST ? 40 : r.right - 6;
        t.Click(c, x, r.bottom / 2);
    };
    // Hovering tells the parent nothing, while arrow keys tell each move. Two Downs from item 1
    // and Enter give DROP, CHANGE (2), CHANGE (3), OK, CLOSE. One Down and Escape give DROP,
    // CHANGE (2), CANCEL, CHANGE (back to 1), CLOSE: the second CHANGE reports the return to the
    // old item.
    const Case cases[] = {
        {"click an item",
         false,
         [&](SweepLists& t, HWND c) { field(t, c), t.ClickDroppedItem(3); },
         {DROP, CHANGE, OK, CLOSE},
         3},
        {"hover over items, then click the one under the pointer",
         false,
         [&](SweepLists& t, HWND c) {
             field(t, c);
             // Passing over item 4 and then item 3 must add no codes; the single CHANGE expected
             // comes from the click.
             t.OnDroppedItem(WM_MOUSEMOVE, 4);
             t.OnDroppedItem(WM_MOUSEMOVE, 3);
             t.ClickDroppedItem(3);
         },
         {DROP, CHANGE, OK, CLOSE},
         3},
        {"click the item already chosen",
         false,
         [&](SweepLists& t, HWND c) { field(t, c), t.ClickDroppedItem(1); },
         {DROP, OK, CLOSE},
         1},
        {"press on the field, drag to an item, release",
         false,
         [&](SweepLists& t, HWND c) {
             RECT r;
             GetClientRect(c, &r);
             // The press must open the list at once, since the next step looks for a visible list.
             // One press and one release then make the whole choice, with no second click.
             t.Mouse(c, WM_LBUTTONDOWN, r.right - 6, r.bottom / 2);
             t.OnDroppedItem(WM_MOUSEMOVE, 2);
             t.OnDroppedItem(WM_LBUTTONUP, 2);
         },
         {DROP, CHANGE, OK, CLOSE},
         2},
        {"hover, then Escape",
         false,
         [&](SweepLists& t, HWND c) { field(t, c), t.OnDroppedItem(WM_MOUSEMOVE, 3), t.Key(VK_ESCAPE); },
         {DROP, CANCEL, CLOSE},
         1},
        {"hover, then Enter takes the item under the pointer",
         false,
         [&](SweepLists& t, HWND c) { field(t, c), t.OnDroppedItem(WM_MOUSEMOVE, 3), t.Key(VK_RETURN); },
         {DROP, CHANGE, OK, CLOSE},
         3},
        {"hover, then click on the parent",
         false,
         [&](SweepLists& t, HWND c) {
             field(t, c), t.OnDroppedItem(WM_MOUSEMOVE, 3);
             // The point lies clear of both the box and the button. Item 3 was only hovered over,
             // so the list closes with CANCEL, no CHANGE is sent and item 1 stays.
             t.Click(t.parent, 350, 250);
         },
         {DROP, CANCEL, CLOSE},
         1},
        {"click on another control only closes the list",
         false,
         [&](SweepLists& t, HWND c) { field(t, c), t.Click(t.button, 10, 10); },
         {DROP, CANCEL, CLOSE},
         1},
        {"click the field of the dropped box",
         false,
         [&](SweepLists& t, HWND c) {
             field(t, c);
             t.OnDroppedItem(WM_MOUSEMOVE, 3);
             // Closing by the field counts as accepting, so OK comes rather than CANCEL. The
             // hovered item 3 is still not taken: there is no CHANGE and the selection stays at 1.
             field(t, c);
         },
         {DROP, OK, CLOSE},
         1},
        {"arrows while open, then Enter",
         false,
         [&](SweepLists& t, HWND c) { field(t, c), t.Key(VK_DOWN), t.Key(VK_DOWN), t.Key(VK_RETURN); },
         {DROP, CHANGE, CHANGE, OK, CLOSE},
         3},
        {"arrows while open, then Escape goes back",
         false,
         [&](SweepLists& t, HWND c) { field(t, c), t.Key(VK_DOWN), t.Key(VK_ESCAPE); },
         {DROP, CHANGE, CANCEL, CHANGE, CLOSE},
         1},
        {"hover, then Down goes on from the item under the pointer",
         false,
         [&](SweepLists& t, HWND c) { field(t, c), t.OnDroppedItem(WM_MOUSEMOVE, 4), t.Key(VK_DOWN); },
         {DROP, CHANGE},
         5,
         true},
        {"End, then Home while open",
         true,
         [&](SweepLists& t, HWND c) { field(t, c), t.Key(VK_END), t.Key(VK_HOME); },
         {DROP, CHANGE, CHANGE},
         0,
         true},
        {"PageDown twice, PageUp while open",
         false,
         [&](SweepLists& t, HWND c) { field(t, c), t.Key(VK_NEXT), t.Key(VK_NEXT), t.Key(VK_PRIOR); },
         {DROP, CHANGE, CHANGE, CHANGE},
         -2,
         true},
        {"F4 opens, F4 closes", false, [&](SweepLists& t, HWND) { t.Key(VK_F4), t.Key(VK_F4); }, {DROP, OK, CLOSE}, 1},
        {"Alt+Down opens, Alt+Up closes",
         false,
         [&](SweepLists& t, HWND) { t.Key(VK_DOWN, "", kAlt), t.Key(VK_UP, "", kAlt); },
         {DROP, OK, CLOSE},
         1},
        {"F4, Down, F4 keeps the new item",
         false,
         [&](SweepLists& t, HWND) { t.Key(VK_F4), t.Key(VK_DOWN), t.Key(VK_F4); },
         {DROP, CHANGE, OK, CLOSE},
         2},
        {"arrows while closed",
         false,
         [&](SweepLists& t, HWND) { t.Key(VK_DOWN), t.Key(VK_DOWN), t.Key(VK_UP); },
         {CHANGE, CHANGE, CHANGE},
         2},
        {"Up at the first item says nothing",
         false,
         [&](SweepLists& t, HWND) { t.Key(VK_UP), t.Key(VK_UP), t.Key(VK_UP); },
         {CHANGE},
         0},
        {"End while closed", true, [&](SweepLists& t, HWND) { t.Key(VK_END); }, {CHANGE}, kCount - 1},
        {"a letter while closed goes to the next item starting with it",
         true,
         [&](SweepLists& t, HWND) { t.Key('B', "b"); },
         {CHANGE},
         5},
        {"the same letter again wraps round",
         true,
         [&](SweepLists& t, HWND) { t.Key('B', "b"), t.Key('B', "b"); },
         {CHANGE, CHANGE},
         1},
        {"a letter while open, then Enter",
         true,
         [&](SweepLists& t, HWND c) { field(t, c), t.Key('D', "d"), t.Key(VK_RETURN); },
         {DROP, CHANGE, OK, CLOSE},
         3},
        {"the wheel over the focused box",
         false,
         [&](SweepLists& t, HWND c) { t.Wheel(c, -120), t.Wheel(c, -120), t.Wheel(c, 120); },
         {CHANGE, CHANGE, CHANGE},
         2},
        {"the wheel over the dropped list scrolls it only",
         false,
         [&](SweepLists& t, HWND c) { field(t, c), t.Wheel(c, -120); },
         {DROP},
         1,
         true},
    };
    // Both kinds must give the same codes for a shared case. Cases marked listOnly are skipped for
    // the editable box.
    for (DWORD kind : {DWORD(CBS_DROPDOWNLIST), DWORD(CBS_DROPDOWN)}) {
        for (const Case& k : cases) {
            if (k.listOnly && kind != CBS_DROPDOWNLIST) continue;
            SCOPED_TRACE(std::string(kind == CBS_DROPDOWNLIST ? "drop-down list: " : "editable: ") + k.what);
            // A new box for each case keeps a selection or an open list from leaking into the next
            // one.
            HWND c = MakeCombo(kind);
            SetFocus(c);
            Drain();
            // Cleared after the focus is set and the queue is drained, so that notifications from
            // the setup do not count as part of the action.
            Log().clear();
            k.act(*this, c);
            EXPECT_EQ(ListCodes(Codes(kComboId)), k.codes);
            // Read back even when the exact index is not checked, as the text and the view checks
            // below depend on it.
            int sel = static_cast<int>(SendMessage(c, CB_GETCURSEL, 0, 0));
            if (k.sel >= 0) {
                EXPECT_EQ(sel, k.sel);
            }
            EXPECT_EQ(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0) != 0, k.dropped);
            // The text shown must match the selection the box reports, whichever way it was
            // changed. With nothing selected the index is negative and the text must be empty.
            EXPECT_EQ(Text(c), sel >= 0 ? kNames[sel] : "");
            EXPECT_TRUE(Codes(kButtonId).empty());  // no click went through to another control
            for (int code : Codes(kComboId)) EXPECT_NE(code, CBN_EDITCHANGE);  // nothing was typed
            if (k.sel == -2) {
                // The page keys keep the selection in the dropped list's view.
                HWND list = DroppedList();
                ASSERT_NE(list, nullptr);
                int top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
                RECT item, client;
                SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(&item));
                GetClientRect(list, &client);
                // Two pages down and one up from item 1 must leave the selection further on than
                // it began.
                EXPECT_GT(sel, 1);
                // Together these two checks place the item inside the view: not above the first
                // visible row, and with its bottom edge not below the client area.
                EXPECT_LE(top, sel);
                EXPECT_LE(item.bottom, client.bottom);
            }
            // Draining after the destruction leaves an empty queue for the next case.
            DestroyWindow(c);
            Drain();
        }
    }
}

// Keeps one list open while the selection jumps to both ends and by pages, and checks after each
// key that the whole selected row is inside the client area.
TEST_F(SweepLists, ADroppedListKeepsTheKeyboardSelectionInView) {
    HWND c = MakeCombo(CBS_DROPDOWNLIST);
    SetFocus(c);
    Key(VK_F4);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    RECT client;
    GetClientRect(list, &client);
    // End comes first to force a scroll down, and Home then has to scroll back up. The page keys
    // follow from the top, so both directions are tried by jumps and by pages.
    for (UINT vk : {VK_END, VK_HOME, VK_NEXT, VK_NEXT, VK_NEXT, VK_PRIOR}) {
        SCOPED_TRACE(vk);
        Key(vk);
        int sel = static_cast<int>(SendMessage(c, CB_GETCURSEL, 0, 0));
        RECT item;
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(&item));
        EXPECT_GE(item.top, 0);
        EXPECT_LE(item.bottom, client.bottom);
    }
    // The box and its dropped list each report a selection, and the two must agree after all the
    // moves.
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), static_cast<LRESULT>(SendMessage(list, LB_GETCURSEL, 0, 0)));
}

// Plays scripted steps on a list exactly six rows high and compares the selection and double-click
// codes, the selected set, the caret and, where given, the first visible item.
TEST_F(SweepLists, ListBoxesSelectByTheirStyleAndTellOnlyChanges) {
    enum : int { SEL = LBN_SELCHANGE, DBL = LBN_DBLCLK };
    struct Step {
        enum { Click, DoubleClick, Key, Wheel } how;
        // For a Wheel step this holds the delta instead, for example -120 for one notch down.
        int item;  // the item clicked, or the virtual key
        // The MK_ flags held during the step, 0 for none. They decide between toggling and
        // extending in an extended list.
        DWORD keys;
    };
    struct Case {
        const char* what;
        DWORD style;
        std::vector<Step> steps;
        std::vector<int> codes;
        std::set<int> selected;
        // The item with the focus, which can differ from the selection: in the multiple-selection
        // list, clicking 1, 3 and 1 again leaves item 3 selected and the caret on 1.
        int caret;
        int top = -1;  // -1: not checked
    };
    using S = Step;
    // Without LBS_NOTIFY a list sends the parent no selection or double-click codes, so each group
    // carries it; one case passes style 0 to show the silence.
    const DWORD single = LBS_NOTIFY, multiple = LBS_NOTIFY | LBS_MULTIPLESEL, extended = LBS_NOTIFY | LBS_EXTENDEDSEL;
    // Six rows show, so End puts item 20 - 6 = 14 at the top. Page keys move by five, keeping one
    // row of overlap: 0, 5, 10, then back to 5. The letter B goes from 0 to 1, to 5 and round to
    // 1. Two wheel notches scroll three items each. With Shift, the range runs from the anchor: a
    // click on 2, two Downs and an Up end at 3 and select 2 and 3.
    const Case cases[] = {
        {"single: a click selects", single, {{S::Click, 2, 0}}, {SEL}, {2}, 2},
        {"single: clicking the selected item again says nothing",
         single,
         {{S::Click, 2, 0}, {S::Click, 2, 0}},
         {SEL},
         {2},
         2},
        {"single: a double click", single, {{S::DoubleClick, 3, 0}}, {SEL, DBL}, {3}, 3},
        {"single: no notifications without LBS_NOTIFY", 0, {{S::Click, 2, 0}, {S::DoubleClick, 3, 0}}, {}, {3}, 3},
        {"single: arrows",
         single,
         {{S::Click, 2, 0}, {S::Key, VK_DOWN, 0}, {S::Key, VK_DOWN, 0}, {S::Key, VK_UP, 0}},
         {SEL, SEL, SEL, SEL},
         {3},
         3},
        {"single: Up at the top says nothing",
         single,
         {{S::Click, 0, 0}, {S::Key, VK_UP, 0}, {S::Key, VK_HOME, 0}},
         {SEL},
         {0},
         0},
        {"single: End scrolls the last item into view",
         single,
         {{S::Click, 0, 0}, {S::Key, VK_END, 0}},
         {SEL, SEL},
         {kCount - 1},
         kCount - 1,
         kCount - 6},
        {"single: PageDown, then PageUp",
         single,
         {{S::Click, 0, 0}, {S::Key, VK_NEXT, 0}, {S::Key, VK_NEXT, 0}, {S::Key, VK_PRIOR, 0}},
         {SEL, SEL, SEL, SEL},
         {5},
         5},
        {"single: letters go to the next item starting with them",
         single,
         {{S::Click, 0, 0}, {S::Key, 'B', 0}, {S::Key, 'B', 0}, {S::Key, 'B', 0}},
         {SEL, SEL, SEL, SEL},
         {1},
         1},
        {"single: the wheel scrolls, the selection stays",
         single,
         {{S::Click, 0, 0}, {S::Wheel, -120, 0}, {S::Wheel, -120, 0}},
         {SEL},
         {0},
         0,
         6},
        {"multiple: clicks toggle",
         multiple,
         {{S::Click, 1, 0}, {S::Click, 3, 0}, {S::Click, 1, 0}},
         {SEL, SEL, SEL},
         {3},
         1},
        {"multiple: arrows move the focus only, Space toggles",
         multiple,
         {{S::Click, 1, 0}, {S::Key, VK_DOWN, 0}, {S::Key, VK_DOWN, 0}, {S::Key, VK_SPACE, 0}},
         {SEL, SEL},
         {1, 3},
         3},
        {"extended: a click selects one item", extended, {{S::Click, 1, 0}, {S::Click, 4, 0}}, {SEL, SEL}, {4}, 4},
        {"extended: Shift+click selects a range from the anchor",
         extended,
         {{S::Click, 1, 0}, {S::Click, 4, MK_SHIFT}, {S::Click, 2, MK_SHIFT}},
         {SEL, SEL, SEL},
         {1, 2},
         2},
        {"extended: Ctrl+click toggles",
         extended,
         {{S::Click, 1, 0}, {S::Click, 4, MK_CONTROL}, {S::Click, 1, MK_CONTROL}},
         {SEL, SEL, SEL},
         {4},
         1},
        {"extended: Ctrl+click moves the anchor for Shift",
         extended,
         {{S::Click, 1, 0}, {S::Click, 3, MK_CONTROL}, {S::Click, 5, MK_SHIFT}},
         {SEL, SEL, SEL},
         {3, 4, 5},
         5},
        {"extended: Shift+arrows grow the range, a plain arrow starts again",
         extended,
         {{S::Click, 2, 0}, {S::Key, VK_DOWN, MK_SHIFT}, {S::Key, VK_DOWN, MK_SHIFT}, {S::Key, VK_UP, MK_SHIFT}},
         {SEL, SEL, SEL, SEL},
         {2, 3},
         3},
        {"extended: a plain arrow selects one item",
         extended,
         {{S::Click, 2, 0}, {S::Key, VK_DOWN, MK_SHIFT}, {S::Key, VK_DOWN, 0}},
         {SEL, SEL, SEL},
         {4},
         4},
        {"extended: Shift+End selects to the end",
         extended,
         {{S::Click, 4, 0}, {S::Key, VK_END, MK_SHIFT}},
         {SEL, SEL},
         {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
         19,
         kCount - 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        HWND l = Make("ListBox", "", k.style | WS_VSCROLL, kListId, 10, 10, 150, 10);
        for (const char* s : kNames) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        const int ih = static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
        // The item height is known only once the list exists, so it is made 10 high and then sized
        // to six rows. The flags make the call ignore the zero position and the null window.
        SetWindowPos(l, nullptr, 0, 0, 150, ih * 6, SWP_NOMOVE | SWP_NOZORDER);
        Drain();
        Log().clear();
        for (const Step& s : k.steps) {
            RECT r;
            switch (s.how) {
                case Step::Click:
                case Step::DoubleClick:
                    // Asked for at each step, since an earlier key or wheel step may have scrolled
                    // the list and moved the row.
                    SendMessage(l, LB_GETITEMRECT, static_cast<WPARAM>(s.item), reinterpret_cast<LPARAM>(&r));
                    Click(l, 20, (r.top + r.bottom) / 2, s.keys);
                    if (s.how == Step::DoubleClick) {
                        // The second press of a double click arrives as WM_LBUTTONDBLCLK in place
                        // of a WM_LBUTTONDOWN. The first click gives SEL and this one DBL, hence
                        // the expected pair.
                        Mouse(l, WM_LBUTTONDBLCLK, 20, (r.top + r.bottom) / 2, s.keys);
                        Mouse(l, WM_LBUTTONUP, 20, (r.top + r.bottom) / 2, s.keys);
                    }
                    break;
                case Step::Key: {
                    // Letter keys have the codes of capital letters, and adding 32 gives the small
                    // one: 'B' is 66 and 'b' is 98. Arrow, page and Space codes lie outside A to Z
                    // and get an empty text.
                    char text[2] = {static_cast<char>(s.item >= 'A' && s.item <= 'Z' ? s.item + 32 : 0), 0};
                    Key(static_cast<UINT>(s.item), text, s.keys);
                    break;
                }
                case Step::Wheel:
                    Wheel(l, s.item);
                    break;
            }
        }
        // Focus codes are left out, so the first click compares as a single SEL.
        std::vector<int> codes;
        for (int c : Codes(kListId))
            if (c == SEL || c == DBL) codes.push_back(c);
        EXPECT_EQ(codes, k.codes);
        EXPECT_EQ(Selected(l), k.selected);
        EXPECT_EQ(SendMessage(l, LB_GETCARETINDEX, 0, 0), k.caret);
        if (k.top >= 0) {
            EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), k.top);
        }
        DestroyWindow(l);
        Drain();
    }
}

// Dark pixels (text) of a grab within a rectangle of a window's client area.
int DarkPixels(HWND parent, HWND w, RECT r) {
    HBITMAP grab = UserGrabWindow(parent);
    BITMAP bm{};
    GetObject(grab, sizeof bm, &bm);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = -bm.bmHeight;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a pixel takes four bytes and rows need no padding, so width * height * 4 is the
    // exact size.
    std::vector<uint8_t> px(static_cast<size_t>(bm.bmWidth) * bm.bmHeight * 4);
    // GetDIBits needs a device context only for its colour information, so the one for the screen
    // is enough.
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, grab, 0, static_cast<UINT>(bm.bmHeight), px.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(grab);
    // Finds where the client area of w starts inside the parent, as the grab is indexed from the
    // parent's origin.
    POINT o{0, 0};
    ClientToScreen(w, &o);
    ScreenToClient(parent, &o);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            // Row first, then column. In a grab 400 wide, with w at (10, 10), the pixel x = 3, y =
            // 2 is (12 * 400 + 13) * 4 = byte 19252.
            const uint8_t* p = &px[(static_cast<size_t>(o.y + y) * bm.bmWidth + (o.x + x)) * 4];
            // Adds blue, green and red, which together reach 765 for white, and skips the fourth
            // byte. The comparison yields 1 or 0, so it counts the pixel directly.
            n += p[0] + p[1] + p[2] < 200;
        }
    return n;
}

// Works the vertical bar by its arrows, track and thumb, and checks that scrolling neither selects
// an item nor tells the parent anything.
TEST_F(SweepLists, AListBoxScrollBarStepsPagesAndDragsAndTellsNoSelection) {
    HWND l = Make("ListBox", "", LBS_NOTIFY | WS_VSCROLL, kListId, 10, 10, 150, 10);
    // One item in a list 100 high leaves nothing to scroll, so this list should show no bar
    // although it has WS_VSCROLL. Its own id keeps its notifications out of the codes checked for
    // the first list.
    HWND few = Make("ListBox", "", LBS_NOTIFY | WS_VSCROLL, kListId + 1, 170, 10, 100, 100);
    for (const char* s : kNames) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessage(few, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    const int ih = static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
    SetWindowPos(l, nullptr, 0, 0, 150, ih * 6, SWP_NOMOVE | SWP_NOZORDER);
    Drain();
    // The width of the bar also serves as the height of its arrow buttons in the points below.
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    RECT rc;
    GetClientRect(l, &rc);
    // The bar lies inside the client rectangle here, so its middle is measured from the right edge
    // in client coordinates. The last possible first item is 20 - 6 = 14.
    const int barX = rc.right - cx / 2, maxTop = kCount - 6;
    auto top = [&] { return static_cast<int>(SendMessage(l, LB_GETTOPINDEX, 0, 0)); };
    {
        // A bar is drawn only where the items do not fit.
        Canvas grab(UserGrabWindow(parent));
        // The list starts at (10, 10) in the parent, so this is 5 pixels in from its right edge
        // and 5 down, on the bar. The next check takes the same spot in the short list, which must
        // show plain window colour.
        EXPECT_EQ(GetPixel(grab.dc, 10 + rc.right - 5, 10 + 5), GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(GetPixel(grab.dc, 170 + 100 - 5, 10 + 5), GetSysColor(COLOR_WINDOW));
    }
    EXPECT_TRUE(UserSaveGrabForPeople(parent, "listbox_scroll_bar.bmp"));
    Log().clear();
    // The cases share one list and each starts where the last one ended, so their order matters:
    // the top item runs 1, 0, 6, 0, 0, 14, 0, 0. A page on the track is six rows, with no overlap.
    struct Case {
        const char* what;
        std::function<void()> act;
        int top;
    } cases[] = {
        {"the lower arrow steps one item", [&] { Click(l, barX, rc.bottom - cx / 2); }, 1},
        {"the upper arrow steps back", [&] { Click(l, barX, cx / 2); }, 0},
        {"the track below the thumb pages", [&] { Click(l, barX, rc.bottom - cx - 3); }, 6},
        {"the track above the thumb pages back", [&] { Click(l, barX, cx + 1); }, 0},
        {"the upper arrow at the top stays", [&] { Click(l, barX, cx / 2); }, 0},
        {"the thumb dragged to the end",
         [&] {
             // With item 0 at the top the thumb sits right under the upper arrow, so 3 pixels
             // below that arrow takes hold of it.
             Mouse(l, WM_LBUTTONDOWN, barX, cx + 3);
             EXPECT_EQ(GetCapture(), l);  // the list keeps the mouse while the thumb is held
             // Halfway down must land strictly between the ends, which shows that the list follows
             // the thumb during the drag and not just at the release.
             Mouse(l, WM_MOUSEMOVE, barX, rc.bottom / 2);
             EXPECT_GT(top(), 0);
             EXPECT_LT(top(), maxTop);
             Mouse(l, WM_MOUSEMOVE, barX + 60, rc.bottom + 40);  // past the list, still held
             EXPECT_EQ(top(), maxTop);
             Mouse(l, WM_LBUTTONUP, barX + 60, rc.bottom + 40);
             EXPECT_EQ(GetCapture(), nullptr);
         },
         maxTop},
        {"the thumb dragged back to the start",
         [&] {
             RECT item;
             SendMessage(l, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
             // The case before left the list at its end, so the thumb now rests against the lower
             // arrow.
             Mouse(l, WM_LBUTTONDOWN, barX, rc.bottom - cx - 3);
             // Far above the list the position must stop at item 0.
             Mouse(l, WM_MOUSEMOVE, barX, -50);
             Mouse(l, WM_LBUTTONUP, barX, -50);
         },
         0},
        {"the lower arrow held repeats",
         [&] {
             Mouse(l, WM_LBUTTONDOWN, barX, rc.bottom - cx / 2);
             // A single press steps once, so reaching item 4 with no further input shows that the
             // held arrow repeats.
             EXPECT_TRUE(PumpUntil([&] { return top() >= 4; }));
             Mouse(l, WM_LBUTTONUP, barX, rc.bottom - cx / 2);
             const int held = top();
             // The condition is never met, so this just keeps messages running long enough for a
             // leftover repeat to show itself.
             PumpUntil([] { return false; }, 300);
             EXPECT_EQ(top(), held);  // and stops when let go
             // Puts the list back at the top for the expected value of this case and for the click
             // below, which must hit item 0.
             SendMessage(l, LB_SETTOPINDEX, 0, 0);
         },
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.act();
        EXPECT_EQ(top(), k.top);
    }
    // Covers all the cases above, as the log was last cleared before the first of them.
    EXPECT_TRUE(Codes(kListId).empty());
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), LB_ERR);
    // A click beside the bar still picks an item.
    Click(l, 10, ih / 2);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 0);
}

// Drags and clicks the horizontal bar, and judges the scroll position by whether dark text pixels
// show in the first row.
TEST_F(SweepLists, AWideListBoxScrollsItsTextSideways) {
    HWND l = Make("ListBox", "", WS_HSCROLL, kListId, 10, 10, 150, 100);
    SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Alpha"));
    // The extent of 600 pixels against a width of 150 is what gives the list something to scroll;
    // the text itself is far shorter.
    SendMessage(l, LB_SETHORIZONTALEXTENT, 600, 0);
    EXPECT_EQ(SendMessage(l, LB_GETHORIZONTALEXTENT, 0, 0), 600);
    Drain();
    const int cy = GetSystemMetrics(SM_CYHSCROLL);
    const int ih = static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
    RECT rc;
    GetClientRect(l, &rc);
    // The first row over the full width, so text counts as gone only when no part of it shows.
    const RECT row{0, 0, rc.right, ih};
    const int barY = rc.bottom - cy / 2;
    // Shows that the text can be found before scrolling; without this a later count of 0 would
    // prove nothing.
    EXPECT_GT(DarkPixels(parent, l, row), 0);
    {
        Canvas grab(UserGrabWindow(parent));
        EXPECT_EQ(GetPixel(grab.dc, 10 + 5, 10 + rc.bottom - 5), GetSysColor(COLOR_BTNFACE));
    }
    EXPECT_TRUE(UserSaveGrabForPeople(parent, "listbox_wide.bmp"));
    Mouse(l, WM_LBUTTONDOWN, cy + 3, barY);  // the thumb, dragged right to the end
    // The pointer ends well past the right edge, so the drag must stop at the end of the range,
    // about 600 - 150 = 450 pixels, which takes the short text wholly out of view.
    Mouse(l, WM_MOUSEMOVE, rc.right + 100, barY);
    Mouse(l, WM_LBUTTONUP, rc.right + 100, barY);
    EXPECT_EQ(DarkPixels(parent, l, row), 0);
    Click(l, cy / 2, barY);  // the left arrow: a few pixels, the text still out of view
    EXPECT_EQ(DarkPixels(parent, l, row), 0);
    Click(l, cy + 2, barY);  // the track left of the thumb pages back
    Click(l, cy + 2, barY);
    Click(l, cy + 2, barY);
    Click(l, cy + 2, barY);
    // Checks only that some text is back after the four pages, not the exact offset.
    EXPECT_GT(DarkPixels(parent, l, row), 0);
}

// Scrolls the open list of a combo box by its bar. The list must stay open with item 1 still
// chosen, and a later click must pick an item that was out of view at first.
TEST_F(SweepLists, ADroppedListScrollsByItsBarAndStaysOpen) {
    HWND c = MakeCombo(CBS_DROPDOWNLIST);
    SetFocus(c);
    Key(VK_F4);
    HWND list = DroppedList();
    ASSERT_NE(list, nullptr);
    // Drops the DROPDOWN code sent by F4, so the log can be expected empty after the scrolling.
    Log().clear();
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    RECT rc;
    GetClientRect(list, &rc);
    {
        Canvas grab(UserGrabWindow(list));
        EXPECT_EQ(GetPixel(grab.dc, rc.right - 5 + 1, 5 + 1), GetSysColor(COLOR_BTNFACE));  // +1: the list's border
    }
    // The dropped list is a window of its own on the screen, so its points go in as screen
    // coordinates rather than through the parent.
    auto at = [&](UINT kind, int x, int y) {
        POINT p{x, y};
        ClientToScreen(list, &p);
        UserSimulateMouseAt(kind, p.x, p.y, 0);
        Drain();
    };
    auto top = [&] { return static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0)); };
    const int barX = rc.right - cx / 2;
    at(WM_LBUTTONDOWN, barX, rc.bottom - cx / 2);
    at(WM_LBUTTONUP, barX, rc.bottom - cx / 2);
    EXPECT_EQ(top(), 1);
    // One step down has barely moved the thumb, so this point is still on it.
    at(WM_LBUTTONDOWN, barX, cx + 3);  // the thumb, dragged to the end
    at(WM_MOUSEMOVE, barX, rc.bottom + 30);
    at(WM_LBUTTONUP, barX, rc.bottom + 30);
    // The exact end depends on how many rows the dropped list shows, so only a clear move past
    // item 5 is asked for.
    EXPECT_GT(top(), 5);
    EXPECT_TRUE(UserSaveGrabForPeople(list, "combo_dropped_list_scrolled.bmp"));
    EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(ListCodes(Codes(kComboId)).empty());
    // Works only because of the drag above: the click is aimed at the item's rectangle, which must
    // lie within the visible list.
    ClickDroppedItem(kCount - 1);  // the last item, now in view
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), kCount - 1);
    EXPECT_EQ(ListCodes(Codes(kComboId)), (std::vector<int>{CHANGE, OK, CLOSE}));
}

// The dialog procedure is a plain callback with no link to the test's locals, so both reach the
// recorded pairs of control id and notification code through this one list.
std::vector<std::pair<int, int>>& DialogCommands() {
    static std::vector<std::pair<int, int>> commands;
    return commands;
}

// Returns TRUE for WM_INITDIALOG alone, which lets the dialog set its first focus, and FALSE
// otherwise, so default handling goes on. OK and Cancel are recorded but do not close the dialog,
// which lets one dialog serve all the cases.
INT_PTR CALLBACK RecordingDialog(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND) DialogCommands().emplace_back(LOWORD(wParam), HIWORD(wParam));
    return msg == WM_INITDIALOG;
}

// While a list is open, Enter and Escape must accept or cancel its choice without reaching the OK
// and Cancel buttons. With the list closed, the same keys must press those buttons.
TEST(SweepListsInDialog, EnterAndEscapeWorkTheDroppedListNotTheDialog) {
    const DLGITEMLAYOUT items[] = {
        {20, "ComboBox", "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 10, 10, 120, 100},
        {21, "ComboBox", "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, 0, 10, 40, 120, 100},
        {IDOK, "Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 140, 10, 60, 24},
        {IDCANCEL, "Button", "Cancel", WS_VISIBLE | WS_TABSTOP, 0, 140, 40, 60, 24},
    };
    const DLGLAYOUT layout = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 220, 90, "Options", nullptr, nullptr, 0, items, 4};
    HWND dlg = CreateDialogIndirect(nullptr, &layout, nullptr, RecordingDialog);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    auto pump = [&] {
        MSG m;
        for (int idle = 0; idle < 3;) {
            if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                // IsDialogMessage is what turns Tab, Enter and Escape into dialog actions. A
                // message it has handled must not be dispatched a second time.
                if (!IsDialogMessage(dlg, &m)) {
                    TranslateMessage(&m);
                    DispatchMessage(&m);
                }
                // Any message starts the count again, so pumping ends after three empty looks in a
                // row.
                idle = 0;
            } else {
                ++idle;
            }
        }
    };
    auto key = [&](UINT vk) {
        UserSimulateKeyPress(dlg, vk, "", 0);
        pump();
    };
    // Each case starts from item 1 of three. F4, Down, Enter ends at 2 with no button command,
    // while Enter alone leaves 1 and gives IDOK.
    struct Case {
        int id;
        std::vector<UINT> keys;
        int sel;
        std::vector<std::pair<int, int>> dialogCommands;  // from the dialog's buttons
    } cases[] = {
        {20, {VK_F4, VK_DOWN, VK_ESCAPE}, 1, {}},
        {20, {VK_F4, VK_DOWN, VK_RETURN}, 2, {}},
        {20, {VK_RETURN}, 1, {{IDOK, BN_CLICKED}}},
        {21, {VK_F4, VK_DOWN, VK_ESCAPE}, 1, {}},
        {21, {VK_F4, VK_DOWN, VK_RETURN}, 2, {}},
        {21, {VK_ESCAPE}, 1, {{IDCANCEL, BN_CLICKED}}},
        // Tab leaves the box: the list closes and the choice is cancelled.
        {20, {VK_F4, VK_DOWN, VK_TAB}, 1, {}},
        {21, {VK_F4, VK_DOWN, VK_TAB}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "combo " << c.id << ", keys " << c.keys.size());
        HWND combo = GetDlgItem(dlg, c.id);
        // The dialog and its boxes are used again, so the items are put back and item 1 chosen
        // again before each case.
        SendMessage(combo, CB_RESETCONTENT, 0, 0);
        for (const char* s : {"AVI", "MPEG", "WMV"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessage(combo, CB_SETCURSEL, 1, 0);
        SetFocus(combo);
        pump();
        // Cleared after the pump, so commands caused by filling the box and moving the focus are
        // not counted.
        DialogCommands().clear();
        for (UINT vk : c.keys) key(vk);
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), c.sel);
        EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
        HWND focus = GetFocus();
        // An editable box may hold the focus in its inner edit field, so a focused child of the
        // box counts too. Tab is the one last key that must move the focus away.
        EXPECT_EQ(focus == combo || GetParent(focus) == combo, c.keys.back() != VK_TAB);
        // The boxes' own notifications arrive as WM_COMMAND as well, so the record is cut down to
        // the two buttons before comparing.
        std::vector<std::pair<int, int>> others;
        for (auto& cmd : DialogCommands())
            if (cmd.first == IDOK || cmd.first == IDCANCEL) others.push_back(cmd);
        EXPECT_EQ(others, c.dialogCommands);
    }
    DestroyWindow(dlg);
}

}  // namespace
