// The standard controls answering their messages and telling their parent.
#include "testing/window_support.h"
#include "ui_fixture.h"

#include <cstring>

using namespace user_test;

namespace {

class ControlsTest : public ParentWindowTest {
protected:
    // The point is in the parent's coordinates, and the child lying there gets the press and the
    // release. The queue is drained before returning, so a test can check the outcome straight
    // after the call.
    void Click(int x, int y) {
        UserSimulateMouse(parent, WM_LBUTTONDOWN, x, y);
        UserSimulateMouse(parent, WM_LBUTTONUP, x, y);
        Drain();
    }
};

TEST_F(ControlsTest, ButtonsClickCheckAndKeepTheirRadioGroup) {
    Make("Button", "Push", BS_PUSHBUTTON, 1, 0, 0, 80, 24);
    HWND check = Make("Button", "Check", BS_AUTOCHECKBOX, 2, 0, 30, 80, 20);
    // WS_GROUP opens a group that runs up to the next control with that style. Buttons 3 and 4
    // thus share one, and button 5 starts another.
    HWND r1 = Make("Button", "A", BS_AUTORADIOBUTTON | WS_GROUP, 3, 0, 60, 80, 20);
    HWND r2 = Make("Button", "B", BS_AUTORADIOBUTTON, 4, 0, 80, 80, 20);
    Make("Button", "Next group", BS_AUTORADIOBUTTON | WS_GROUP, 5, 0, 100, 80, 20);
    Click(40, 12);
    Click(40, 40);
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    Click(40, 40);
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    Click(40, 70);
    Click(40, 110);
    EXPECT_EQ(IsDlgButtonChecked(parent, 3), BST_CHECKED);  // another group: A stays
    // BM_CLICK does what a mouse click does, including the notice to the parent, which is why
    // button 4 closes the expected list.
    SendMessage(r2, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(parent, 4), BST_CHECKED);
    // One entry for each click in the order made. The check box appears twice, since clearing it
    // is a click as much as setting it.
    std::vector<std::pair<int, int>> expected = {{1, BN_CLICKED}, {2, BN_CLICKED}, {2, BN_CLICKED},
                                                 {3, BN_CLICKED}, {5, BN_CLICKED}, {4, BN_CLICKED}};
    EXPECT_EQ(Commands(), expected);
    // A press that ends outside the button is no click.
    Log().clear();
    UserSimulateMouse(parent, WM_LBUTTONDOWN, 40, 12);
    UserSimulateMouse(parent, WM_MOUSEMOVE, 300, 200);
    UserSimulateMouse(parent, WM_LBUTTONUP, 300, 200);
    Drain();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ControlsTest, RadioButtonsDrawARoundBoxWithADotAndCheckBoxesATick) {
    // Boxes are 13 pixels, vertically centred in a 20-pixel control: rows 3 to 15.
    HWND radio = Make("Button", "R", BS_AUTORADIOBUTTON, 6, 0, 0, 80, 20);
    HWND check = Make("Button", "C", BS_AUTOCHECKBOX, 7, 0, 30, 80, 20);
    const COLORREF field = GetSysColor(COLOR_WINDOW);
    const COLORREF mark = GetSysColor(COLOR_WINDOWTEXT);
    struct Case {
        bool chosen;
        COLORREF radioCentre, checkTick;
    } cases[] = {{false, field, field}, {true, mark, mark}};
    // Both states are grabbed, so the same pixels must show the field when unchecked and the mark
    // when checked. A mark that is always or never drawn fails one of the rounds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        SendMessage(radio, BM_SETCHECK, c.chosen ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessage(check, BM_SETCHECK, c.chosen ? BST_CHECKED : BST_UNCHECKED, 0);
        Canvas grab(UserGrabWindow(parent));
        // The middle of a 13-pixel box is 6 in from its edge: column 6, and row 3 + 6 = 9.
        EXPECT_EQ(GetPixel(grab.dc, 6, 9), c.radioCentre);
        EXPECT_EQ(GetPixel(grab.dc, 0, 3), GetPixel(grab.dc, 70, 3));       // the round box leaves its corner alone
        // The check box control starts at row 30, so its box starts at 30 + 3 = 33. The two rows
        // below are counted from the same start.
        EXPECT_EQ(GetPixel(grab.dc, 0, 33), GetSysColor(COLOR_BTNSHADOW));  // the square box's edge
        EXPECT_EQ(GetPixel(grab.dc, 5, 41), c.checkTick);                   // on the tick's stroke
        EXPECT_EQ(GetPixel(grab.dc, 9, 42), field);  // under the tick's long arm: not a filled square
    }
}

TEST_F(ControlsTest, AMultiLineButtonBreaksItsTextAtLineBreaksAndWhereItDoesNotFit) {
    // The rows that hold text beside the box: one line's height, or two.
    auto textRows = [&](HWND button) {
        // Both rectangles are in screen coordinates. Subtracting the parent's corner gives
        // positions inside the grab of the parent.
        RECT r;
        GetWindowRect(button, &r);
        RECT p;
        GetWindowRect(parent, &p);
        testing_support::Grab grab(parent);
        EXPECT_TRUE(grab.Valid());
        int first = -1, last = -1;
        for (int y = r.top - p.top; y < r.bottom - p.top; ++y)
            for (int x = r.left - p.left + 18; x < r.right - p.left; ++x)
                if (COLORREF c = grab.At(x, y); GetRValue(c) + GetGValue(c) + GetBValue(c) < 300) {
                    // The scan starts 18 pixels in, past the round box, and takes a pixel as text
                    // when its three channels add up to less than 300 of 765. One such pixel
                    // settles a row, so the rest of it is skipped.
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        // Both end rows count: text from row 20 to row 29 is 10 rows. A button without dark pixels
        // gives 0, which the ASSERT on the first measurement catches.
        return first < 0 ? 0 : last - first + 1;
    };
    // The height of a single line is measured and not assumed, so the test holds for whatever font
    // is in use.
    const int one = textRows(Make("Button", "Xy", BS_AUTORADIOBUTTON, 8, 0, 0, 200, 56));
    ASSERT_GT(one, 0);
    struct Case {
        // The first text breaks at its newline although it would fit. The second has no newline
        // and must break at its space, because 80 pixels are too few.
        const char* text;
        int width;
    } cases[] = {{"Xy\nXy", 200}, {"Xyxyxyxy Xyxyxyxy", 80}};
    int id = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Ids 9 and 10 put the buttons at rows 60 and 120. At 56 high they neither overlap each
        // other nor the one at row 0, so a scan sees only its own button.
        HWND button = Make("Button", c.text, BS_AUTORADIOBUTTON | BS_MULTILINE, id, 0, 60 * (id - 8), c.width, 56);
        ++id;
        // Anything above one and a half lines can only come from a second line: with a line of 10
        // rows, more than 15 are needed.
        EXPECT_GT(textRows(button), one * 3 / 2);
    }
}

// A window procedure has no way to the fixture, so the states are collected in a global. The test
// looks at the last entry, the state drawn most recently.
std::vector<UINT> g_drawStates;
LRESULT CALLBACK DrawingParent(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DRAWITEM) {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        g_drawStates.push_back(dis->itemState);
        EXPECT_EQ(dis->CtlType, static_cast<UINT>(ODT_BUTTON));
        // The rectangle is in the button's own coordinates. Its right edge is the width, 50, and
        // not 60 as it would be in the parent, where the button starts at 10.
        EXPECT_EQ(dis->rcItem.right, 50);
        return TRUE;
    }
    // Whatever is not a draw request still reaches the recorder, without which Commands() would
    // miss the click.
    return RecorderProc(h, m, w, l);
}

TEST_F(ControlsTest, OwnerDrawnButtonsAskTheirParentToDrawEachState) {
    // The procedure is replaced before the button is made, so that its first draw request is
    // already caught.
    SetWindowLongPtr(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DrawingParent));
    HWND b = Make("Button", "", BS_OWNERDRAW, 7, 10, 10, 50, 20);
    // UpdateWindow paints at once what is waiting to be painted. Without it after each change, the
    // last recorded state could still be the one before.
    UpdateWindow(b);
    ASSERT_FALSE(g_drawStates.empty());
    EXPECT_FALSE(g_drawStates.back() & ODS_SELECTED);
    UserSimulateMouse(parent, WM_LBUTTONDOWN, 20, 20);
    Drain();
    UpdateWindow(b);
    // The button is still held down here, so it has to be drawn both pressed and focused.
    EXPECT_TRUE(g_drawStates.back() & ODS_SELECTED);
    EXPECT_TRUE(g_drawStates.back() & ODS_FOCUS);
    UserSimulateMouse(parent, WM_LBUTTONUP, 20, 20);
    Drain();
    UpdateWindow(b);
    EXPECT_FALSE(g_drawStates.back() & ODS_SELECTED);
    EnableWindow(b, FALSE);
    UpdateWindow(b);
    EXPECT_TRUE(g_drawStates.back() & ODS_DISABLED);
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{7, BN_CLICKED}}));
}

TEST_F(ControlsTest, EditsTakeTypingWithinTheirLimitAndStyle) {
    HWND e = Make("Edit", "", ES_AUTOHSCROLL, 10, 10, 10, 150, 22);
    // The keys below are sent to the parent window and reach the edit only because it has the
    // focus.
    SetFocus(e);
    for (const char* ch : {"a", "b", "c"}) {
        UserSimulateKey(parent, WM_KEYDOWN, static_cast<UINT>(toupper(ch[0])), ch);
        UserSimulateKey(parent, WM_KEYUP, static_cast<UINT>(toupper(ch[0])), ch);
    }
    PumpUntil([&] { return GetWindowTextLength(e) == 3; }, 1000);
    char buf[16];
    GetWindowText(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "abc");
    int changes = 0;
    // Other notices arrive among the commands, so only EN_CHANGE is counted: one for each typed
    // letter.
    for (auto& c : Commands()) changes += c == std::make_pair(10, static_cast<int>(EN_CHANGE));
    EXPECT_EQ(changes, 3);

    // With three characters present and a limit of four there is room for one more. Replacing the
    // empty selection at the end with "xyz" inserts just the "x" and reports EN_MAXTEXT for the
    // rest.
    SendMessage(e, EM_LIMITTEXT, 4, 0);
    SendMessage(e, EM_SETSEL, 3, 3);
    SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("xyz"));
    GetWindowText(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "abcx");
    bool maxText = false;
    for (auto& c : Commands()) maxText |= c == std::make_pair(10, static_cast<int>(EN_MAXTEXT));
    EXPECT_TRUE(maxText);
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    // Equal ends mean that nothing is selected and the caret stands behind the inserted letter.
    EXPECT_EQ(a, 4u);
    EXPECT_EQ(b, 4u);

    HWND n = Make("Edit", "", ES_NUMBER, 11, 10, 40, 150, 22);
    SendMessage(n, WM_CHAR, '5', 0);
    // The letter must be refused for the result to be "7". Had it been taken, the backspace would
    // have removed it and left the 5, giving "57".
    SendMessage(n, WM_CHAR, 'x', 0);
    SendMessage(n, WM_CHAR, 8, 0);  // backspace removes the 5
    SendMessage(n, WM_CHAR, '7', 0);
    GetWindowText(n, buf, sizeof buf);
    EXPECT_STREQ(buf, "7");
}

TEST_F(ControlsTest, ComboBoxDropsDownAndReportsTheChoice) {
    HWND c = Make("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL, 20, 10, 10, 150, 200);
    RECT r;
    GetWindowRect(c, &r);
    EXPECT_LT(r.bottom - r.top, 40);  // the layout's height was the dropped list's
    // So is a height given later: the control keeps its field's height.
    MoveWindow(c, 10, 10, 150, 300, TRUE);
    RECT moved, dropped;
    GetWindowRect(c, &moved);
    EXPECT_EQ(moved.bottom - moved.top, r.bottom - r.top);
    SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // The height passed to MoveWindow is not lost: it becomes the height of the field and the
    // dropped list together.
    EXPECT_EQ(dropped.bottom - dropped.top, 300);
    for (const char* s : {"NTSC", "PAL", "SECAM"}) SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(c, CB_SETCURSEL, 1, 0), 1);
    char buf[16];
    GetWindowText(c, buf, sizeof buf);
    EXPECT_STREQ(buf, "PAL");
    // A start of -1 searches from the first item. The match needs the whole text but disregards
    // case, so "secam" finds item 2.
    EXPECT_EQ(SendMessage(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("secam")), 2);
    EXPECT_EQ(SendMessage(c, CB_GETLBTEXTLEN, 2, 0), 5);

    Click(50, 15);  // drops the list down
    EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    int ih = static_cast<int>(SendMessage(c, CB_GETITEMHEIGHT, 0, 0));
    // The list opens directly under the field, which starts at row 10 of the parent, so its first
    // row is 10 plus the height of the field.
    int top = static_cast<int>(r.bottom - r.top) + 10;
    // Two and a half item heights down is the middle of the third item; with items of 16 rows that
    // is 40 below the top of the list.
    Click(50, top + ih * 2 + ih / 2);  // the third item
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    bool changed = false;
    for (auto& cmd : Commands()) changed |= cmd == std::make_pair(20, static_cast<int>(CBN_SELCHANGE));
    EXPECT_TRUE(changed);
}

TEST_F(ControlsTest, OwnerDrawnComboMeasuresAndDrawsThroughItsParent) {
    // The parent does the drawing, but CBS_HASSTRINGS lets the control keep the text, so
    // CB_ADDSTRING takes a string here and not a value for the parent to interpret.
    HWND c = Make("ComboBox", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 21, 10, 10, 150, 200);
    SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    SendMessage(c, CB_SETCURSEL, 0, 0);
    UpdateWindow(c);
    // Only a lower bound is checked, since how often a control measures or repaints is not part of
    // its contract.
    EXPECT_GE(Count(parent, WM_MEASUREITEM), 1);
    EXPECT_GE(Count(parent, WM_DRAWITEM), 1);
}

TEST_F(ControlsTest, ListBoxSelectsOnClick) {
    // Without a sorting style the items keep the order they were added in, "b" then "a".
    // LBS_NOTIFY is what makes the list tell its parent about the selection.
    HWND l = Make("ListBox", "", LBS_NOTIFY, 30, 10, 10, 150, 100);
    for (const char* s : {"b", "a"}) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    int ih = static_cast<int>(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
    // One and a half item heights below the list's top at row 10 is the middle of the second item,
    // index 1.
    Click(50, 10 + ih + ih / 2);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
    int changes = 0;
    for (auto& c : Commands()) changes += c == std::make_pair(30, static_cast<int>(LBN_SELCHANGE));
    EXPECT_EQ(changes, 1);
    SendMessage(l, LB_SETITEMDATA, 1, 77);
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 1, 0), 77);
    // The list has two items, so index 5 is out of range and gives LB_ERR.
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 5, 0), LB_ERR);
}

TEST_F(ControlsTest, ProgressBarFillsItsShareOfTheWidth) {
    HWND p = Make(PROGRESS_CLASS, "", 0, 40, 0, 0, 200, 10);
    SendMessage(p, PBM_SETRANGE32, 0, 100);
    // PBM_SETPOS returns the position it replaces: 0 for this first call, and 50 for the call that
    // asks for 500.
    EXPECT_EQ(SendMessage(p, PBM_SETPOS, 50, 0), 0);
    EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 50);
    EXPECT_EQ(SendMessage(p, PBM_SETPOS, 500, 0), 50);  // clamped to the range
    SendMessage(p, PBM_SETPOS, 50, 0);
    SendMessage(p, PBM_SETBARCOLOR, 0, RGB(0, 200, 0));
    SendMessage(p, PBM_SETBKCOLOR, 0, RGB(10, 10, 10));
    Canvas grab(UserGrabWindow(parent));
    // Half of 200 pixels is 100, so the bar covers columns 0 to 99 and the background starts at
    // column 100.
    EXPECT_EQ(GetPixel(grab.dc, 99, 5), RGB(0, 200, 0));
    EXPECT_EQ(GetPixel(grab.dc, 100, 5), RGB(10, 10, 10));
}

// The test switches this while it runs, and sets it back to 0 because the value outlives the test.
LRESULT g_refuse = 0;
LRESULT CALLBACK RefusingParent(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The control asks before it moves. A nonzero answer to UDN_DELTAPOS keeps the position as it
    // is, and 0 lets the step happen.
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == UDN_DELTAPOS) return g_refuse;
    return RecorderProc(h, m, w, l);
}

TEST_F(ControlsTest, UpDownStepsItsBuddyWrapsAndCanBeRefused) {
    SetWindowLongPtr(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RefusingParent));
    HWND buddy = Make("Edit", "", 0, 50, 10, 10, 40, 20);
    // UDS_SETBUDDYINT makes the control write its position into the buddy as text. UDS_ALIGNRIGHT
    // moves it to the buddy's right edge, 10 + 40 = 50, whatever place it was created at.
    HWND ud = Make(UPDOWN_CLASS, "", UDS_SETBUDDYINT | UDS_WRAP | UDS_ALIGNRIGHT, 51, 0, 0, 16, 20);
    SendMessage(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    RECT r;
    GetWindowRect(ud, &r);
    EXPECT_EQ(r.left, 50);  // placed right of its buddy
    SendMessage(ud, UDM_SETRANGE32, 0, 2);
    SendMessage(ud, UDM_SETPOS32, 0, 2);
    char buf[8];
    GetWindowText(buddy, buf, sizeof buf);
    EXPECT_STREQ(buf, "2");
    // The arrows share the rows 10 to 30, so row 12 lies in the upper one and row 27 in the lower.
    // The screen coordinate r.left is used as a parent coordinate, which needs the parent's client
    // area to start at screen column 0.
    Click(r.left + 8, 12);  // upper arrow at the top of the range wraps to the bottom
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 0);
    Click(r.left + 8, 27);  // lower arrow wraps to the top
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 2);
    g_refuse = 1;
    // Not refused, this click would step from 2 down to 1, so an unchanged 2 shows that the answer
    // was obeyed.
    Click(r.left + 8, 27);
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 2);
    g_refuse = 0;
    int scrolls = Count(parent, WM_VSCROLL);
    EXPECT_GE(scrolls, 2);
    SetWindowText(buddy, "1");
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 1);  // read back from the buddy
}

TEST_F(ControlsTest, TrackbarClampsAndTellsItsParent) {
    HWND t = Make(TRACKBAR_CLASS, "", 0, 60, 10, 10, 200, 30);
    // The low word is the minimum and the high word the maximum, so the range is 0 to 10 and the
    // 20 set next is cut to 10.
    SendMessage(t, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessage(t, TBM_SETPOS, TRUE, 20);
    EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 10);
    SendMessage(t, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(SendMessage(t, TBM_GETPOS, 0, 0), 9);
    bool told = false;
    // A horizontal trackbar reports through WM_HSCROLL with the kind of move in the low word; one
    // step towards the minimum is TB_LINEUP.
    for (const Seen& s : Log()) told |= s.hwnd == parent && s.msg == WM_HSCROLL && LOWORD(s.wParam) == TB_LINEUP;
    EXPECT_TRUE(told);
}

TEST_F(ControlsTest, StaticsPassClicksOnUnlessTheyNotify) {
    Make("Static", "label", SS_LEFT, 70, 0, 0, 100, 20);
    // SS_NOTIFY makes the control keep the click and turn it into an STN_CLICKED command. Without
    // it a static lets the mouse through to the window behind.
    Make("Static", "link", SS_LEFT | SS_NOTIFY, 71, 0, 30, 100, 20);
    Click(10, 10);
    Click(10, 40);
    EXPECT_EQ(Count(parent, WM_LBUTTONDOWN), 1);  // the plain label's click reached the parent
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{71, STN_CLICKED}}));
}

TEST_F(ControlsTest, TooltipShowsTheToolTextAfterThePointerRests) {
    HWND tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent,
                              nullptr, nullptr, nullptr);
    ASSERT_TRUE(tip);
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = parent;
    ti.uId = 1;
    // The tool is an area of the parent and not a window of its own. It is known by the pair of
    // window and id, and the rectangle is in the parent's client coordinates.
    ti.rect = RECT{0, 0, 100, 100};
    char text[] = "Start recording";
    ti.lpszText = text;
    ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    // A delay of 20 ms keeps the test short; the wait below allows 2 seconds for a slow machine.
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 20);
    // The tooltip was not asked to watch the parent, so it learns of the mouse only from messages
    // relayed to it. The point (50, 50) lies inside the tool's area.
    MSG m{parent, WM_MOUSEMOVE, 0, MAKELPARAM(50, 50), 0, {}};
    SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }, 2000));
    char shown[32];
    GetWindowText(tip, shown, sizeof shown);
    EXPECT_STREQ(shown, "Start recording");
    // The same message goes out again as a button press, which must hide the tip at once, without
    // any pumping in between.
    m.message = WM_LBUTTONDOWN;
    SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    EXPECT_FALSE(IsWindowVisible(tip));
    DestroyWindow(tip);
}

}  // namespace

namespace {

TEST_F(ControlsTest, PopupMenusReturnOrSendTheChosenItem) {
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 31, "Inner");
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 11, "&Play");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING | MF_GRAYED, 12, "Delete");
    // For a popup item the id argument carries the handle of the submenu, which the menu then
    // owns.
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 11u);
    EXPECT_EQ(GetSubMenu(menu, 3), sub);
    // EnableMenuItem returns the state before the change, hence MF_GRAYED. The item is grayed
    // again right after, as the choice of 12 below depends on it.
    EXPECT_EQ(EnableMenuItem(menu, 12, MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    EnableMenuItem(menu, 12, MF_GRAYED);

    UserTakeShownMenus();
    UserQueueMenuChoice(11);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, parent, nullptr), 11);
    UserQueueMenuChoice(12);  // grayed: not chosen
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, parent, nullptr), 0);
    UserQueueMenuChoice(31);  // an item of the submenu, sent to the owner
    // Without TPM_RETURNCMD the choice goes to the owner as a WM_COMMAND, so the queue has to be
    // drained before looking for it.
    TrackPopupMenu(menu, 0, 10, 10, 0, parent, nullptr);
    Drain();
    // Just this one command may appear, because the other calls return their choice instead of
    // sending it. A command from a menu has 0 where a control puts its notification code.
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{31, 0}}));
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, parent, nullptr), 0);  // offscreen: dismissed
    auto shown = UserTakeShownMenus();
    // A menu is recorded when it is shown, whatever comes of it, so the grayed choice and the
    // dismissal count too. The owner likewise gets WM_INITMENUPOPUP once for each of the four.
    ASSERT_EQ(shown.size(), 4u);
    // Labels keep their ampersand, a separator is written as "-", and the items of the submenu are
    // not listed.
    EXPECT_EQ(shown[0], (std::vector<std::string>{"&Play", "-", "Delete", "More"}));
    EXPECT_EQ(Count(parent, WM_INITMENUPOPUP), 4);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(sub));  // went with its menu

    // FALSE asks for the window's own menu without resetting it. The second call must give the
    // same handle, or the added item would be lost.
    HMENU sys = GetSystemMenu(parent, FALSE);
    ASSERT_TRUE(sys);
    // The system uses the low four bits of these ids itself, so an added command needs a multiple
    // of 16.
    AppendMenu(sys, MF_STRING, 0x0010, "About...");
    EXPECT_EQ(GetSystemMenu(parent, FALSE), sys);
    char text[16];
    GetMenuString(sys, 0x0010, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "About...");
}

}  // namespace
