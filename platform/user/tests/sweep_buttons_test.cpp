// Buttons, trackbars and progress bars worked as a person works them: pointer and
// keys enter through the window system's queue, and the parent hears what the
// desktop's rules say it hears.
#include "ui_fixture.h"

#include <cstring>

using namespace user_test;

namespace {

// Controls are made at fixed places in a parent window, simulated input is pushed through the
// queue and drained, and then state, focus, capture and the recorded messages are compared with
// exact lists. Sweep holds the input helpers and TrackbarSweep adds reading the scroll messages
// the parent got. FlatBarSweep stands apart: its window procedure records into g_scrolls and moves
// its own bars. Logs are cleared after setup and before the input under test, or setup messages
// would count as results. Several tables run as a chain, where one row starts from the position
// the row before it left.
constexpr POINT kAway{390, 290};  // a spot of the parent no control covers

// Coordinates are the parent's client coordinates, not the control's. The helpers drain the queue
// before they return, so a test can check the outcome on its next line.
class Sweep : public ParentWindowTest {
protected:
    void Mouse(UINT kind, int x, int y) {
        UserSimulateMouse(parent, kind, x, y);
        Drain();
    }
    void Click(int x, int y) {
        Mouse(WM_LBUTTONDOWN, x, y);
        Mouse(WM_LBUTTONUP, x, y);
    }
    // Moves the pointer off every control, so that the next press is no double click.
    void Rest() { Mouse(WM_MOUSEMOVE, kAway.x, kAway.y); }
    // The key is given to the parent, but it is the control with the focus that answers, so tests
    // call SetFocus before using this.
    void Key(UINT kind, UINT vk, const char* text = "") {
        UserSimulateKey(parent, kind, vk, text);
        Drain();
    }
    // The same, leaving out the focus news BS_NOTIFY buttons give.
    std::vector<int> Clicks(int id) {
        std::vector<int> out;
        for (int c : Codes(id))
            if (c == BN_CLICKED || c == BN_DOUBLECLICKED) out.push_back(c);
        return out;
    }
    // BM_GETSTATE packs the check state and the focus into the same number, so the pushed bit has
    // to be masked out before it is tested.
    static bool Pushed(HWND b) { return (SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }
    static LRESULT Check(HWND b) { return SendMessage(b, BM_GETCHECK, 0, 0); }
};

const char* Name(DWORD style) {
    // The button type is a number in the low bits, not a set of flags: BS_AUTOCHECKBOX is 3, which
    // is also BS_DEFPUSHBUTTON (1) with BS_CHECKBOX (2). Masking first also keeps WS_TABSTOP and
    // BS_NOTIFY from spoiling the match.
    switch (style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
            return style & BS_NOTIFY ? "push, notify" : "push";
        case BS_DEFPUSHBUTTON:
            return "default push";
        case BS_CHECKBOX:
            return "check";
        case BS_AUTOCHECKBOX:
            return "auto check";
        case BS_3STATE:
            return "3-state";
        case BS_AUTO3STATE:
            return "auto 3-state";
        case BS_RADIOBUTTON:
            return "radio";
        case BS_AUTORADIOBUTTON:
            return "auto radio";
        case BS_OWNERDRAW:
            return "owner-drawn";
    }
    return "?";
}

// Each row makes one button, sets its check, and follows a single click in two halves: the press
// takes the focus and the capture, while the release tells the parent and changes the check. Rows
// with the same style and different starting checks walk through the automatic cycles.
TEST_F(Sweep, AClickPressesTakesTheFocusAndChecksAsEachKindOfButtonDoes) {
    struct Case {
        DWORD style;
        UINT before, after;  // BM_GETCHECK before and after the click
    } cases[] = {
        {BS_PUSHBUTTON, BST_UNCHECKED, BST_UNCHECKED},     {BS_DEFPUSHBUTTON, BST_UNCHECKED, BST_UNCHECKED},
        {BS_CHECKBOX, BST_UNCHECKED, BST_UNCHECKED},  // the parent checks it
        {BS_AUTOCHECKBOX, BST_UNCHECKED, BST_CHECKED},     {BS_AUTOCHECKBOX, BST_CHECKED, BST_UNCHECKED},
        {BS_3STATE, BST_INDETERMINATE, BST_INDETERMINATE}, {BS_AUTO3STATE, BST_UNCHECKED, BST_CHECKED},
        {BS_AUTO3STATE, BST_CHECKED, BST_INDETERMINATE},   {BS_AUTO3STATE, BST_INDETERMINATE, BST_UNCHECKED},
        {BS_RADIOBUTTON, BST_UNCHECKED, BST_UNCHECKED},    {BS_AUTORADIOBUTTON, BST_UNCHECKED, BST_CHECKED},
        {BS_AUTORADIOBUTTON, BST_CHECKED, BST_CHECKED},
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Name(c.style) << " from " << c.before);
        // The button covers x 20 to 119 and y 20 to 43, so the pointer at (60, 32) is well inside
        // it.
        HWND b = Make("Button", "Button", c.style | WS_TABSTOP, ++id, 20, 20, 100, 24);
        SendMessage(b, BM_SETCHECK, c.before, 0);
        // With the focus on the parent first, finding it on the button later proves that the press
        // moved it. The log is cleared after this, so the messages of setting up do not count.
        SetFocus(parent);
        Log().clear();
        Mouse(WM_LBUTTONDOWN, 60, 32);
        EXPECT_TRUE(Pushed(b));
        EXPECT_EQ(GetFocus(), b);
        EXPECT_EQ(GetCapture(), b);
        EXPECT_TRUE(Codes(id).empty()) << "nothing is told before the release";
        Mouse(WM_LBUTTONUP, 60, 32);
        EXPECT_FALSE(Pushed(b));
        EXPECT_EQ(GetCapture(), nullptr);
        // The whole list is compared, so a second click or a stray focus notification would fail
        // here as well as a missing click.
        EXPECT_EQ(Codes(id), std::vector<int>{BN_CLICKED});
        EXPECT_EQ(Check(b), static_cast<LRESULT>(c.after));
        // The next row puts its button at the same place, so this one has to be gone before that.
        DestroyWindow(b);
        Rest();
    }
}

TEST_F(Sweep, APressThatLeavesLooksReleasedComesBackPressedAndClicksOnlyWhereItEnds) {
    // The casts give the list a single element type, which the loop over a braced list needs.
    for (DWORD style : {DWORD(BS_PUSHBUTTON), DWORD(BS_AUTOCHECKBOX), DWORD(BS_AUTORADIOBUTTON)}) {
        SCOPED_TRACE(Name(style));
        HWND b = Make("Button", "Button", style, 7, 20, 20, 100, 24);
        // A push button shows its state in its edge: dark at the top left when pushed in.
        auto looksPushed = [&] {
            // The parent is grabbed again on each call, so the pixel shows the state after the
            // latest input. (20, 20) is the top left corner of the button in the parent.
            Canvas grab(UserGrabWindow(parent));
            return GetPixel(grab.dc, 20, 20) == GetSysColor(COLOR_BTNSHADOW);
        };
        // Only the push button is judged by its corner pixel; for the check box and the radio
        // button the test relies on BM_GETSTATE.
        const bool push = style == BS_PUSHBUTTON;
        Log().clear();
        // Out and back in: a click.
        Mouse(WM_LBUTTONDOWN, 60, 32);
        ASSERT_TRUE(Pushed(b));
        if (push) {
            EXPECT_TRUE(looksPushed());
        }
        Mouse(WM_MOUSEMOVE, 200, 150);
        EXPECT_FALSE(Pushed(b));
        if (push) {
            EXPECT_FALSE(looksPushed());
        }
        EXPECT_EQ(GetCapture(), b) << "the button keeps the pointer while the press lasts";
        Mouse(WM_MOUSEMOVE, 30, 25);
        EXPECT_TRUE(Pushed(b));
        if (push) {
            EXPECT_TRUE(looksPushed());
        }
        Mouse(WM_LBUTTONUP, 30, 25);
        EXPECT_EQ(Codes(7), std::vector<int>{BN_CLICKED});
        Rest();
        // Out and released there: no click, and the check stays.
        const LRESULT check = Check(b);
        // The finished click left a BN_CLICKED in the log, which would hide whether this second
        // press told anything.
        Log().clear();
        Mouse(WM_LBUTTONDOWN, 60, 32);
        Mouse(WM_MOUSEMOVE, 200, 150);
        Mouse(WM_LBUTTONUP, 200, 150);
        EXPECT_TRUE(Codes(7).empty());
        EXPECT_FALSE(Pushed(b));
        EXPECT_EQ(GetCapture(), nullptr);
        // The first click left the check box checked, so a wrongly counted click would show here
        // as unchecked. A radio button stays checked either way, and for it the empty list of
        // codes is the real proof.
        EXPECT_EQ(Check(b), check);
        DestroyWindow(b);
        Rest();
    }
}

// The key down only presses; the click and the change of check belong to the key up. The second
// half then breaks the pair by moving the focus in between.
TEST_F(Sweep, SpacePressesAndItsReleaseClicks) {
    struct Case {
        DWORD style;
        UINT after;
    } cases[] = {
        {BS_PUSHBUTTON, BST_UNCHECKED},    {BS_AUTOCHECKBOX, BST_CHECKED}, {BS_AUTO3STATE, BST_CHECKED},
        {BS_AUTORADIOBUTTON, BST_CHECKED}, {BS_CHECKBOX, BST_UNCHECKED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.style));
        HWND b = Make("Button", "Button", c.style, 8, 20, 20, 100, 24);
        SetFocus(b);
        Log().clear();
        Key(WM_KEYDOWN, VK_SPACE, " ");
        EXPECT_TRUE(Pushed(b));
        EXPECT_TRUE(Codes(8).empty());
        Key(WM_KEYUP, VK_SPACE, " ");
        EXPECT_FALSE(Pushed(b));
        EXPECT_EQ(Codes(8), std::vector<int>{BN_CLICKED});
        EXPECT_EQ(Check(b), static_cast<LRESULT>(c.after));
        // Space held while the focus goes elsewhere is no click.
        Log().clear();
        Key(WM_KEYDOWN, VK_SPACE, " ");
        // The release now goes to the parent, so the button never sees the key up. Losing the
        // focus must by itself undo the press, which is why the pushed state is checked at the end
        // too.
        SetFocus(parent);
        Key(WM_KEYUP, VK_SPACE, " ");
        EXPECT_TRUE(Codes(8).empty());
        EXPECT_FALSE(Pushed(b));
        DestroyWindow(b);
    }
}

// The second press of a quick pair arrives as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN.
// Depending on its style, a button either treats that as one more press, giving two clicks, or
// tells BN_DOUBLECLICKED.
TEST_F(Sweep, ADoubleClickIsToldOnlyByButtonsThatTellIt) {
    struct Case {
        DWORD style;
        std::vector<int> told;  // after a press, release, second press and release at one point
    } cases[] = {
        {BS_PUSHBUTTON, {BN_CLICKED, BN_CLICKED}},        {BS_PUSHBUTTON | BS_NOTIFY, {BN_CLICKED, BN_DOUBLECLICKED}},
        {BS_AUTOCHECKBOX, {BN_CLICKED, BN_CLICKED}},      {BS_AUTOCHECKBOX | BS_NOTIFY, {BN_CLICKED, BN_DOUBLECLICKED}},
        {BS_RADIOBUTTON, {BN_CLICKED, BN_DOUBLECLICKED}}, {BS_AUTORADIOBUTTON, {BN_CLICKED, BN_CLICKED}},
        {BS_OWNERDRAW, {BN_CLICKED, BN_DOUBLECLICKED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.style));
        HWND b = Make("Button", "Button", c.style, 9, 20, 20, 100, 24);
        Log().clear();
        Mouse(WM_LBUTTONDOWN, 60, 32);
        Mouse(WM_LBUTTONUP, 60, 32);
        Mouse(WM_LBUTTONDBLCLK, 60, 32);
        Mouse(WM_LBUTTONUP, 60, 32);
        // Clicks is used rather than Codes because the BS_NOTIFY rows also tell of gaining the
        // focus, which is not what the table lists.
        EXPECT_EQ(Clicks(9), c.told);
        EXPECT_FALSE(Pushed(b));
        EXPECT_EQ(GetCapture(), nullptr);
        if ((c.style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
            // Told as two clicks, the box goes unchecked, checked, unchecked. Told as a click and
            // a double click, only the first one toggles it and it stays checked.
            EXPECT_EQ(Check(b), c.told[1] == BN_CLICKED ? BST_UNCHECKED : BST_CHECKED);
        }
        DestroyWindow(b);
        Rest();
    }
}

TEST_F(Sweep, DisabledButtonsIgnoreThePointerAndKeys) {
    for (DWORD style :
         {DWORD(BS_PUSHBUTTON), DWORD(BS_AUTOCHECKBOX | BS_NOTIFY), DWORD(BS_AUTORADIOBUTTON), DWORD(BS_OWNERDRAW)}) {
        SCOPED_TRACE(Name(style));
        HWND b = Make("Button", "Button", style, 10, 20, 20, 100, 24);
        EnableWindow(b, FALSE);
        // Keys need a focused window to go to, and starting from the parent makes the later check
        // that the button did not take the focus mean something.
        SetFocus(parent);
        Log().clear();
        Click(60, 32);
        Mouse(WM_LBUTTONDBLCLK, 60, 32);
        Mouse(WM_LBUTTONUP, 60, 32);
        Key(WM_KEYDOWN, VK_SPACE, " ");
        Key(WM_KEYUP, VK_SPACE, " ");
        // One of the styles has BS_NOTIFY, so an empty list also shows that no focus notification
        // was sent.
        EXPECT_TRUE(Codes(10).empty());
        EXPECT_EQ(Check(b), BST_UNCHECKED);
        EXPECT_FALSE(Pushed(b));
        EXPECT_NE(GetFocus(), b);
        EXPECT_EQ(GetCapture(), nullptr);
        DestroyWindow(b);
        Rest();
    }
}

// WS_GROUP opens a group that runs up to the next control with that style. A, B, M and C therefore
// form one group and D begins another, although all five are the same parent's children.
TEST_F(Sweep, AnAutomaticRadioButtonClearsTheOthersOfItsGroupOnly) {
    HWND a = Make("Button", "A", BS_AUTORADIOBUTTON | WS_GROUP, 21, 20, 20, 100, 20);
    HWND b = Make("Button", "B", BS_AUTORADIOBUTTON, 22, 20, 50, 100, 20);
    HWND manual = Make("Button", "M", BS_RADIOBUTTON, 23, 20, 80, 100, 20);
    HWND c = Make("Button", "C", BS_AUTORADIOBUTTON, 24, 20, 110, 100, 20);
    HWND other = Make("Button", "D", BS_AUTORADIOBUTTON | WS_GROUP, 25, 20, 140, 100, 20);
    // Setting a check by message clears no neighbour, which is how A and M can both start checked
    // in one group.
    for (HWND h : {a, manual, other}) SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
    struct Case {
        POINT at;
        UINT a, b, manual, c;
    } cases[] = {
        {{40, 60}, BST_UNCHECKED, BST_CHECKED, BST_CHECKED, BST_UNCHECKED},
        {{40, 120}, BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED, BST_CHECKED},
        {{40, 30}, BST_CHECKED, BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.at.y);
        // The rows build on each other: y 60 hits B and clears A, y 120 hits C and clears B, and y
        // 30 hits A and clears C. M, not being automatic, keeps its check throughout.
        Click(k.at.x, k.at.y);
        Rest();
        EXPECT_EQ(Check(a), static_cast<LRESULT>(k.a));
        EXPECT_EQ(Check(b), static_cast<LRESULT>(k.b));
        EXPECT_EQ(Check(manual), static_cast<LRESULT>(k.manual)) << "only automatic buttons are cleared";
        EXPECT_EQ(Check(c), static_cast<LRESULT>(k.c));
        EXPECT_EQ(Check(other), BST_CHECKED) << "another group";
    }
}

// ---- in a dialog: arrows within a radio group, Enter on a focused push button ----

std::vector<std::pair<int, int>> g_dialogCommands;
// Keeps the control id and the notification code of each WM_COMMAND in order of arrival. TRUE for
// WM_INITDIALOG leaves the choice of the first focus to the dialog.
INT_PTR CALLBACK RecordingDialog(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND) {
        g_dialogCommands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

TEST_F(Sweep, InADialogArrowsMoveAndCheckWithinTheRadioGroupAndEnterClicksTheFocusedButton) {
    const DLGITEMLAYOUT items[] = {
        {31, "Button", "A", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 10, 10, 100, 20},
        {32, "Button", "B", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 10, 35, 100, 20},
        {33, "Button", "C", WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 10, 60, 100, 20},
        {34, "Button", "Apply", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, 10, 90, 80, 24},
        {IDOK, "Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 100, 90, 80, 24},
    };
    // The style lacks WS_VISIBLE, so the dialog has to be shown explicitly below. The last number
    // is the length of items and must change with it.
    const DLGLAYOUT layout = {WS_POPUP, 0, 0, 0, 200, 130, "Radio", nullptr, nullptr, 0, items, 5};
    HWND dlg = CreateDialogIndirectParam(nullptr, &layout, nullptr, RecordingDialog, 0);
    ASSERT_TRUE(dlg);
    ShowWindow(dlg, SW_SHOW);
    g_dialogCommands.clear();
    // Messages must pass through IsDialogMessage, because it is what turns arrows into moves
    // within the group and Enter into a click. Dispatching them directly would only hand the keys
    // to the focused button.
    auto key = [&](UINT vk) {
        UserSimulateKeyPress(dlg, vk, "", 0);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessage(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
    };
    // Collects all checked buttons rather than the first one, so comparing with a one-element list
    // also proves that the others were cleared.
    auto checked = [&] {
        std::vector<int> out;
        for (int id : {31, 32, 33})
            if (IsDlgButtonChecked(dlg, id) == BST_CHECKED) out.push_back(id);
        return out;
    };
    SetFocus(GetDlgItem(dlg, 31));
    struct Step {
        UINT vk;
        int focus;
        int checked;
    } steps[] = {
        {VK_DOWN, 32, 32}, {VK_RIGHT, 33, 33}, {VK_DOWN, 31, 31},  // wraps within the group
        {VK_UP, 33, 33},   {VK_LEFT, 32, 32},
    };
    // Each key starts from where the last one left the focus. From C (33), Down returns to A (31)
    // instead of going on to Apply (34), since that one opens a new group.
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << s.vk << " to " << s.focus);
        key(s.vk);
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg, s.focus));
        EXPECT_EQ(checked(), std::vector<int>{s.checked});
    }
    // The arrow keys may have sent commands of their own, and only those caused by Enter are
    // wanted below.
    g_dialogCommands.clear();
    SetFocus(GetDlgItem(dlg, 34));
    key(VK_RETURN);
    // OK is the dialog's default button, yet Enter must click Apply because a focused push button
    // takes precedence. One entry means OK was not clicked as well.
    EXPECT_EQ(g_dialogCommands, (std::vector<std::pair<int, int>>{{34, BN_CLICKED}}));
    DestroyWindow(dlg);
}

// ---- trackbars ----

struct Told {
    int code;
    int pos;  // HIWORD of wParam
};
// The test macros need equality to compare lists of these, and the stream operator below makes a
// failed comparison print codes and positions.
bool operator==(const Told& a, const Told& b) { return a.code == b.code && a.pos == b.pos; }
std::ostream& operator<<(std::ostream& o, const Told& t) { return o << "{" << t.code << ", " << t.pos << "}"; }

// Trackbars report by WM_HSCROLL or WM_VSCROLL to the parent instead of WM_COMMAND, so this reads
// the parent's log for those messages.
class TrackbarSweep : public Sweep {
protected:
    HWND MakeBar(DWORD style) {
        const bool vertical = style & TBS_VERT;
        // The bar is 200 long and 30 thick with its corner at (20, 20), so it ends at 220 along
        // its length and its middle line is at 35. The pointer positions in the tests depend on
        // these numbers.
        HWND t = Make(TRACKBAR_CLASS, "", style, 60, 20, 20, vertical ? 30 : 200, vertical ? 200 : 30);
        SendMessage(t, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
        SendMessage(t, TBM_SETPAGESIZE, 0, 10);
        SendMessage(t, TBM_SETLINESIZE, 0, 1);
        return t;
    }
    // Returns the messages in order since the last clearing. The high word holds a position only
    // for the two thumb codes; the others are expected with 0.
    std::vector<Told> Scrolls(UINT msg = WM_HSCROLL) {
        std::vector<Told> out;
        for (const Seen& s : Log())
            if (s.hwnd == parent && s.msg == msg) out.push_back(Told{LOWORD(s.wParam), HIWORD(s.wParam)});
        return out;
    }
    int Pos(HWND t) { return static_cast<int>(SendMessage(t, TBM_GETPOS, 0, 0)); }
    // The centre of the thumb, in the parent's coordinates.
    POINT ThumbCentre(HWND t) {
        RECT r;
        SendMessage(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
        // The rectangle comes in the bar's own coordinates; 20 is the bar's offset in the parent,
        // so this must change if MakeBar places the bar elsewhere.
        return POINT{20 + (r.left + r.right) / 2, 20 + (r.top + r.bottom) / 2};
    }
};

TEST_F(TrackbarSweep, AClickOnTheChannelPagesTowardItOnce) {
    HWND t = MakeBar(0);
    SendMessage(t, TBM_SETPOS, TRUE, 50);
    struct Case {
        int x;  // in the parent
        int code, pos;
    } cases[] = {{200, TB_PAGEDOWN, 60}, {40, TB_PAGEUP, 50}, {30, TB_PAGEUP, 40}};
    // The position carries over from row to row: 50 pages down to 60, then up to 50, then up to
    // 40, as the presses fall beyond the thumb on one side or the other.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Log().clear();
        Click(c.x, 35);
        Rest();
        EXPECT_EQ(Pos(t), c.pos);
        EXPECT_EQ(Scrolls(), (std::vector<Told>{{c.code, 0}, {TB_ENDTRACK, 0}}));
        EXPECT_EQ(GetFocus(), t);
    }
}

// Holding the button pages on a timer, and the paging has to stop by itself once the thumb lies
// under the pointer, without telling the end until the button is let go.
TEST_F(TrackbarSweep, AHeldPressOnTheChannelRepeatsUntilTheThumbReachesThePointer) {
    for (DWORD style : {DWORD(0), DWORD(TBS_VERT)}) {
        SCOPED_TRACE(style ? "vertical" : "horizontal");
        HWND t = MakeBar(style);
        const UINT msg = style ? WM_VSCROLL : WM_HSCROLL;
        SendMessage(t, TBM_SETPOS, TRUE, 10);
        Log().clear();
        // Pressed three quarters along, at value 75 or so.
        const POINT at = style ? POINT{35, 20 + 150} : POINT{20 + 150, 35};
        UserSimulateMouse(parent, WM_LBUTTONDOWN, at.x, at.y);
        ASSERT_TRUE(PumpUntil([&] {
            RECT r;
            SendMessage(t, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
            // Brings the thumb from the bar's coordinates into the parent's, where the pressed
            // point is given.
            OffsetRect(&r, 20, 20);
            return PtInRect(&r, at) != FALSE;
        }));
        // A condition that is never true makes this a plain wait, long enough for further repeats
        // to show if paging had not stopped.
        PumpUntil([] { return false; }, 400);  // held on: the thumb stays under the pointer
        const int reached = Pos(t);
        // Pages of 10 from 10 land on whole tens, and with the pointer near 75 the thumb can cover
        // it at 70 or at 80.
        EXPECT_GE(reached, 70);
        EXPECT_LE(reached, 80);
        std::vector<Told> told = Scrolls(msg);
        // Going from 10 to 70 takes (70 - 10) / 10 = 6 pages, the fewest that satisfy the bounds
        // above.
        EXPECT_GE(told.size(), 6u);
        for (const Told& k : told) EXPECT_EQ(k, (Told{TB_PAGEDOWN, 0})) << "no end before the release";
        Log().clear();
        Mouse(WM_LBUTTONUP, at.x, at.y);
        EXPECT_EQ(Scrolls(msg), (std::vector<Told>{{TB_ENDTRACK, 0}}));
        EXPECT_EQ(Pos(t), reached);
        EXPECT_EQ(GetCapture(), nullptr);
        PumpUntil([] { return false; }, 200);
        EXPECT_EQ(Pos(t), reached) << "no paging after the release";
        DestroyWindow(t);
        Rest();
    }
}

TEST_F(TrackbarSweep, DraggingTheThumbTracksThenSetsThePositionThenEnds) {
    for (DWORD style : {DWORD(0), DWORD(TBS_VERT)}) {
        SCOPED_TRACE(style ? "vertical" : "horizontal");
        HWND t = MakeBar(style);
        const UINT msg = style ? WM_VSCROLL : WM_HSCROLL;
        SendMessage(t, TBM_SETPOS, TRUE, 20);
        RECT ch;
        SendMessage(t, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&ch));
        Log().clear();
        // The drag starts at the thumb's centre, so the centre stays under the pointer and a point
        // computed for a value gives exactly that value.
        const POINT from = ThumbCentre(t);
        // Scales the value over the channel's length and adds the bar's offset of 20. A channel
        // 180 long, for example, puts 60 at 60 * 180 / 100 = 108 past its start.
        auto along = [&](int value) {  // the parent point of a value on the channel
            const int extent = style ? ch.bottom - ch.top : ch.right - ch.left;
            const int off = (style ? ch.top : ch.left) + 20 + value * extent / 100;
            return style ? POINT{from.x, off} : POINT{off, from.y};
        };
        Mouse(WM_LBUTTONDOWN, from.x, from.y);
        EXPECT_TRUE(Scrolls(msg).empty()) << "a press on the thumb moves nothing";
        // The bar ends at 220, so 290 and 390 are far beyond it. The button holds the capture, and
        // the moves still reach it there.
        const POINT mid = along(60), past = style ? POINT{from.x, 290} : POINT{390, from.y};
        Mouse(WM_MOUSEMOVE, mid.x, mid.y);
        EXPECT_EQ(Pos(t), 60);
        Mouse(WM_MOUSEMOVE, past.x, past.y);  // beyond the end: held at the top of the range
        EXPECT_EQ(Pos(t), 100);
        Mouse(WM_MOUSEMOVE, mid.x, mid.y);
        Mouse(WM_LBUTTONUP, mid.x, mid.y);
        // Coming back from 100 to 60 before the release shows that the final position is taken
        // from where the pointer is let go, not from the furthest point reached.
        EXPECT_EQ(Scrolls(msg), (std::vector<Told>{{TB_THUMBTRACK, 60},
                                                   {TB_THUMBTRACK, 100},
                                                   {TB_THUMBTRACK, 60},
                                                   {TB_THUMBPOSITION, 60},
                                                   {TB_ENDTRACK, 0}}));
        EXPECT_EQ(Pos(t), 60);
        EXPECT_EQ(GetCapture(), nullptr);
        DestroyWindow(t);
        Rest();
    }
}

TEST_F(TrackbarSweep, KeysMoveByLineAndPageToTheEndsAndEndOnRelease) {
    HWND t = MakeBar(0);
    struct Case {
        UINT vk;
        int from, to, code;
    } cases[] = {
        {VK_LEFT, 50, 49, TB_LINEUP},    {VK_UP, 50, 49, TB_LINEUP},    {VK_RIGHT, 50, 51, TB_LINEDOWN},
        {VK_DOWN, 50, 51, TB_LINEDOWN},  {VK_PRIOR, 50, 40, TB_PAGEUP}, {VK_NEXT, 50, 60, TB_PAGEDOWN},
        {VK_HOME, 50, 0, TB_TOP},        {VK_END, 50, 100, TB_BOTTOM},  {VK_LEFT, 0, 0, TB_LINEUP},
        {VK_NEXT, 95, 100, TB_PAGEDOWN}, {VK_PRIOR, 5, 0, TB_PAGEUP},
    };
    SetFocus(t);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.vk << " from " << c.from);
        // The rows are independent because the position is set anew for each. The log is cleared
        // after this and before the key.
        SendMessage(t, TBM_SETPOS, TRUE, c.from);
        Log().clear();
        Key(WM_KEYDOWN, c.vk);
        EXPECT_EQ(Pos(t), c.to);
        // Exactly one code is expected even where the position cannot move, as with VK_LEFT at 0.
        // Paging from 95 would give 105 and from 5 would give -5, and both are held at the ends
        // while the code is told all the same.
        EXPECT_EQ(Scrolls(), (std::vector<Told>{{c.code, 0}}));
        Key(WM_KEYUP, c.vk);
        EXPECT_EQ(Scrolls(), (std::vector<Told>{{c.code, 0}, {TB_ENDTRACK, 0}}));
    }
    // Other keys neither move it nor end anything.
    SendMessage(t, TBM_SETPOS, TRUE, 50);
    Log().clear();
    UserSimulateKeyPress(parent, 'A', "a", 0);
    Drain();
    EXPECT_EQ(Pos(t), 50);
    EXPECT_TRUE(Scrolls().empty());
}

// A notch is 120. The rows run on from one another: 50 to 49, then two notches at once to 51 with
// a single message, then two halves of 60 that together move one line to 50. The unused half must
// therefore be kept between messages.
TEST_F(TrackbarSweep, TheWheelMovesALineANotchForwardTowardTheLowEnd) {
    HWND t = MakeBar(0);
    SendMessage(t, TBM_SETPOS, TRUE, 50);
    Click(ThumbCentre(t).x, ThumbCentre(t).y);  // a click on the thumb focuses it and moves nothing
    ASSERT_EQ(GetFocus(), t);
    ASSERT_EQ(Pos(t), 50);
    struct Case {
        int delta, pos;
        std::vector<Told> told;
    } cases[] = {
        {120, 49, {{TB_LINEUP, 0}, {TB_ENDTRACK, 0}}},
        {-240, 51, {{TB_LINEDOWN, 0}, {TB_ENDTRACK, 0}}},
        {60, 51, {}},  // half a notch: nothing yet
        {60, 50, {{TB_LINEUP, 0}, {TB_ENDTRACK, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        Log().clear();
        UserSimulateWheel(parent, 100, 35, c.delta);
        Drain();
        EXPECT_EQ(Pos(t), c.pos);
        EXPECT_EQ(Scrolls(), c.told);
    }
}

TEST_F(TrackbarSweep, TheRangeClampsThePositionAndThePointer) {
    HWND t = MakeBar(0);
    struct Case {
        int low, high, set, kept;
    } cases[] = {{0, 100, 150, 100}, {0, 100, -5, 0}, {10, 20, 5, 10}, {-50, -10, 0, -10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high << " set " << c.set);
        // The ends are set by separate messages because each carries a whole number, which suits
        // the negative ranges, while TBM_SETRANGE packs both into two words. Redrawing waits for
        // the second message.
        SendMessage(t, TBM_SETRANGEMIN, FALSE, c.low);
        SendMessage(t, TBM_SETRANGEMAX, TRUE, c.high);
        SendMessage(t, TBM_SETPOS, TRUE, c.set);
        EXPECT_EQ(Pos(t), c.kept);
    }
    // Narrowing the range moves the position inside it.
    SendMessage(t, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessage(t, TBM_SETPOS, TRUE, 90);
    SendMessage(t, TBM_SETRANGEMAX, TRUE, 30);
    EXPECT_EQ(Pos(t), 30);
    // A page from near the end stops at the end.
    SendMessage(t, TBM_SETPOS, TRUE, 25);
    // The press is near the far end, past the thumb. A page of 10 from 25 would give 35, which the
    // range's top of 30 cuts short.
    Click(215, 35);
    EXPECT_EQ(Pos(t), 30);
}

// ---- progress bars ----

TEST_F(Sweep, AProgressBarIgnoresThePointerAndNeverTakesTheFocus) {
    HWND p = Make(PROGRESS_CLASS, "", 0, 40, 20, 20, 200, 16);
    SendMessage(p, PBM_SETPOS, 30, 0);
    SetFocus(parent);
    Log().clear();
    Click(100, 28);
    Mouse(WM_LBUTTONDBLCLK, 100, 28);
    Mouse(WM_LBUTTONUP, 100, 28);
    Mouse(WM_RBUTTONDOWN, 100, 28);
    Mouse(WM_RBUTTONUP, 100, 28);
    UserSimulateWheel(parent, 100, 28, 120);
    Drain();
    EXPECT_EQ(GetFocus(), parent);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(SendMessage(p, PBM_GETPOS, 0, 0), 30);
    EXPECT_EQ(Count(parent, WM_COMMAND), 0);
    EXPECT_EQ(Count(parent, WM_NOTIFY), 0);
}

// ---- flat scroll bars ----

// A window that scrolls as the suite's windows do: it moves its bar's position as told.
std::vector<std::pair<UINT, WPARAM>> g_scrolls;  // message, wParam; lParam must be NULL
// A window's bar does not move by itself: it reports a code, and the program has to set the new
// position. Without the call at the end here, held arrows and track presses would report forever
// from the same place. Horizontal line and page codes share the numbers of the vertical ones, so
// one switch serves both bars.
LRESULT CALLBACK ScrollingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_VSCROLL || m == WM_HSCROLL) {
        EXPECT_EQ(l, 0) << "a window's own bar names no control";
        g_scrolls.emplace_back(m, w);
        const int bar = m == WM_VSCROLL ? SB_VERT : SB_HORZ;
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        FlatSB_GetScrollInfo(h, bar, &si);
        int pos = si.nPos;
        switch (LOWORD(w)) {
            case SB_LINEUP:
                --pos;
                break;
            case SB_LINEDOWN:
                ++pos;
                break;
            case SB_PAGEUP:
                // The page size is unsigned, so it is made an int to keep the arithmetic signed. A
                // result past either end is left for FlatSB_SetScrollPos to bring into range.
                pos -= static_cast<int>(si.nPage);
                break;
            case SB_PAGEDOWN:
                pos += static_cast<int>(si.nPage);
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                // The position travels in 16 bits; reading it as a SHORT keeps a negative one
                // negative.
                pos = static_cast<SHORT>(HIWORD(w));
                break;
        }
        FlatSB_SetScrollPos(h, bar, pos, TRUE);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

// The window is 200 by 150 and both bars lie inside it. Sizes of the bars are asked for rather
// than assumed, and the tests derive their points from them.
class FlatBarSweep : public ::testing::Test {
protected:
    void SetUp() override {
        // A class name can be registered only once in a process, while SetUp runs for each test.
        // The static keeps the first result for the later ones.
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = ScrollingProc;
            wc.lpszClassName = "SweepScrolling";
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        g_scrolls.clear();
        owner = CreateWindowEx(0, "SweepScrolling", "list", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, 0, 200, 150, nullptr,
                               nullptr, nullptr, nullptr);
        // The window must be set up for flat scroll bars before the other FlatSB calls are made on
        // it.
        ASSERT_TRUE(InitializeFlatSB(owner));
        for (int bar : {SB_VERT, SB_HORZ}) {
            // With a range of 0 to 99 and a page of 10, the last position is 99 - 10 + 1 = 90, the
            // number the paging and dragging tests expect at the end.
            SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
            FlatSB_SetScrollInfo(owner, bar, &si, TRUE);
        }
        ShowWindow(owner, SW_SHOW);
        Drain();
        FlatSB_GetScrollProp(owner, WSB_PROP_CXVSCROLL, &thick);
        FlatSB_GetScrollProp(owner, WSB_PROP_CYVSCROLL, &arrow);
        FlatSB_GetScrollProp(owner, WSB_PROP_CYHSCROLL, &hthick);
        // The middle line of the vertical bar: were the bar 16 wide, x would be 200 - 8 = 192.
        x = 200 - thick / 2;
    }
    void TearDown() override { DestroyWindow(owner); }
    void Mouse(UINT kind, int px, int py) {
        UserSimulateMouse(owner, kind, px, py);
        Drain();
    }
    std::vector<int> Codes(UINT msg = WM_VSCROLL) {
        std::vector<int> out;
        for (auto [m, w] : g_scrolls)
            if (m == msg) out.push_back(LOWORD(w));
        return out;
    }
    int Pos(int bar = SB_VERT) { return FlatSB_GetScrollPos(owner, bar); }
    int Bottom() { return 150 - hthick; }  // where the vertical bar ends, above the horizontal one
    HWND owner = nullptr;
    int thick = 0, arrow = 0, hthick = 0, x = 0;
};

TEST_F(FlatBarSweep, BarsAreDrawnAlongTheEdgesAndGoWhenHidden) {
    Canvas shown(UserGrabWindow(owner));
    const COLORREF face = GetSysColor(COLOR_BTNFACE), track = GetSysColor(COLOR_SCROLLBAR);
    const COLORREF field = GetSysColor(COLOR_WINDOW);
    // If the two colours were equal, the pixel checks could not tell a bar from the window behind
    // it.
    ASSERT_NE(face, field);
    struct Spot {
        int px, py;
        COLORREF color;
        const char* what;
    } spots[] = {
        {200 - thick + 4, 4, face, "up arrow"},
        {200 - thick + 4, Bottom() - 4, face, "down arrow"},
        {x, Bottom() - arrow - 3, track, "track below the thumb"},
        {4, 150 - 4, face, "left arrow"},
        {100, 140, track, "horizontal track"},
        {100, 60, field, "the window's own area"},
    };
    for (const Spot& s : spots) EXPECT_EQ(GetPixel(shown.dc, s.px, s.py), s.color) << s.what;
    UserSaveGrabForPeople(owner, "flat_scroll_bars.bmp");

    FlatSB_ShowScrollBar(owner, SB_VERT, FALSE);
    Drain();
    // Hiding the bar also takes its style bit off the window, so code that reads the style sees
    // the change.
    EXPECT_FALSE(GetWindowLong(owner, GWL_STYLE) & WS_VSCROLL);
    Canvas hidden(UserGrabWindow(owner));
    EXPECT_EQ(GetPixel(hidden.dc, 200 - thick + 4, 4), field);
    EXPECT_EQ(GetPixel(hidden.dc, 200 - 4, 150 - 4), face) << "the horizontal bar takes the corner";
    // This is where the up arrow was; a hidden bar must not answer there.
    Mouse(WM_LBUTTONDOWN, 200 - thick + 4, 4);
    Mouse(WM_LBUTTONUP, 200 - thick + 4, 4);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(FlatBarSweep, ArrowsAndTrackTellTheirCodesAndEndTheScroll) {
    FlatSB_SetScrollPos(owner, SB_VERT, 50, TRUE);
    FlatSB_SetScrollPos(owner, SB_HORZ, 50, TRUE);
    struct Case {
        int px, py;
        UINT msg;
        int code, pos;
    } cases[] = {
        {x, arrow / 2, WM_VSCROLL, SB_LINEUP, 49},
        {x, Bottom() - arrow / 2, WM_VSCROLL, SB_LINEDOWN, 50},
        {x, arrow + 2, WM_VSCROLL, SB_PAGEUP, 40},
        {x, Bottom() - arrow - 2, WM_VSCROLL, SB_PAGEDOWN, 50},
        {4, 150 - hthick / 2, WM_HSCROLL, SB_LINELEFT, 49},
        {200 - thick - 4, 150 - hthick / 2, WM_HSCROLL, SB_LINERIGHT, 50},
    };
    // Each bar's position runs on through its own rows: vertically 50, 49, 50, 40, 50 and
    // horizontally 50, 49, 50. At 50 the thumb is near the middle, so points just inside the
    // arrows lie on the track.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.px << "," << c.py);
        g_scrolls.clear();
        Mouse(WM_LBUTTONDOWN, c.px, c.py);
        Mouse(WM_LBUTTONUP, c.px, c.py);
        EXPECT_EQ(Codes(c.msg), (std::vector<int>{c.code, SB_ENDSCROLL}));
        EXPECT_EQ(Pos(c.msg == WM_VSCROLL ? SB_VERT : SB_HORZ), c.pos);
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_NE(GetFocus(), GetWindow(owner, GW_CHILD)) << "a bar takes no focus";
    }
}

TEST_F(FlatBarSweep, AHeldArrowRepeatsWhileThePointerIsOnIt) {
    Mouse(WM_LBUTTONDOWN, x, Bottom() - arrow / 2);
    EXPECT_TRUE(PumpUntil([&] { return Codes().size() >= 4; }));
    for (int c : Codes()) EXPECT_EQ(c, SB_LINEDOWN);
    // Off the arrow, still held: the repeats pause.
    Mouse(WM_MOUSEMOVE, 40, 40);
    // Counted after the pointer has left the arrow and the queue is drained, so the wait that
    // follows would reveal a repeat still running.
    const size_t paused = Codes().size();
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Codes().size(), paused);
    Mouse(WM_LBUTTONUP, 40, 40);
    EXPECT_EQ(Codes().back(), SB_ENDSCROLL);
    // The bar starts at 0 and each code moves it by one line, so the position equals the number of
    // codes told; the closing SB_ENDSCROLL moves nothing.
    EXPECT_EQ(Pos(), static_cast<int>(paused));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Codes().size(), paused + 1) << "nothing after the release";
}

TEST_F(FlatBarSweep, AHeldTrackPagesUntilTheThumbReachesThePointer) {
    const int at = Bottom() - arrow - 3;  // just above the down arrow: the last page
    Mouse(WM_LBUTTONDOWN, x, at);
    ASSERT_TRUE(PumpUntil([&] { return Pos() == 90; }));
    PumpUntil([] { return false; }, 300);
    Mouse(WM_LBUTTONUP, x, at);
    std::vector<int> codes = Codes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    codes.pop_back();
    for (int c : codes) EXPECT_EQ(c, SB_PAGEDOWN);
    // Nine pages lead from 0 to 90. The bound leaves room for one more, but not for paging through
    // the whole wait above.
    EXPECT_LE(codes.size(), 10u) << "no pages once the thumb is under the pointer";
    EXPECT_EQ(Pos(), 90);
}

TEST_F(FlatBarSweep, DraggingTheThumbTracksThenSetsThePositionAndEnds) {
    // The thumb is at the top: just below the up arrow.
    const int from = arrow + 3;
    Mouse(WM_LBUTTONDOWN, x, from);
    EXPECT_TRUE(Codes().empty()) << "a press on the thumb tells nothing yet";
    Mouse(WM_MOUSEMOVE, x, from + 30);
    SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    FlatSB_GetScrollInfo(owner, SB_VERT, &si);
    // The value depends on the bar's measured sizes, so it is read back instead of computed.
    // Returning to the same point later must give the same value again.
    const int midway = si.nTrackPos;
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 90);
    Mouse(WM_MOUSEMOVE, x, 149);  // past the end: the last whole page
    FlatSB_GetScrollInfo(owner, SB_VERT, &si);
    // Dragging stops at 90, not 99, because the thumb stands for a page of 10 and the last page
    // begins there.
    EXPECT_EQ(si.nTrackPos, 90);
    Mouse(WM_MOUSEMOVE, x, from + 30);
    Mouse(WM_LBUTTONUP, x, from + 30);
    std::vector<std::pair<int, int>> told;
    for (auto [m, w] : g_scrolls) told.emplace_back(LOWORD(w), HIWORD(w));
    const std::vector<std::pair<int, int>> expected = {{SB_THUMBTRACK, midway},
                                                       {SB_THUMBTRACK, 90},
                                                       {SB_THUMBTRACK, midway},
                                                       {SB_THUMBPOSITION, midway},
                                                       {SB_ENDSCROLL, 0}};
    EXPECT_EQ(told, expected);
    EXPECT_EQ(Pos(), midway);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(FlatBarSweep, DisabledArrowsIgnoreThePointerAndTheBarFollowsTheWindowsSize) {
    FlatSB_SetScrollPos(owner, SB_VERT, 50, TRUE);
    struct Case {
        UINT arrows;
        int py;
        std::vector<int> codes;
    } cases[] = {
        {ESB_DISABLE_DOWN, Bottom() - arrow / 2, {}},
        {ESB_DISABLE_DOWN, arrow / 2, {SB_LINEUP, SB_ENDSCROLL}},
        {ESB_DISABLE_BOTH, arrow + 2, {}},
        {ESB_ENABLE_BOTH, Bottom() - arrow / 2, {SB_LINEDOWN, SB_ENDSCROLL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "arrows " << c.arrows << " at " << c.py);
        // Each call replaces the arrows' former state, so the last row brings back the down arrow
        // that the first one disabled. With both arrows disabled the track is dead too, as the
        // third row shows.
        FlatSB_EnableScrollBar(owner, SB_VERT, c.arrows);
        g_scrolls.clear();
        Mouse(WM_LBUTTONDOWN, x, c.py);
        Mouse(WM_LBUTTONUP, x, c.py);
        EXPECT_EQ(Codes(), c.codes);
    }
    // Wider and taller: the bar moves to the new edge.
    MoveWindow(owner, 0, 0, 300, 220, TRUE);
    Drain();
    g_scrolls.clear();
    // The down arrow now ends above the horizontal bar of the larger window, so the point is
    // measured from 300 and 220 instead of from x and Bottom(), which still describe the old size.
    Mouse(WM_LBUTTONDOWN, 300 - thick / 2, 220 - hthick - arrow / 2);
    Mouse(WM_LBUTTONUP, 300 - thick / 2, 220 - hthick - arrow / 2);
    EXPECT_EQ(Codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
}

}  // namespace
