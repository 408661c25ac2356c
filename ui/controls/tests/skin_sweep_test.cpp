// The skinned button and progress bar worked as a person works them: pointer and
// keys through the window system's queue, the cell each moment shows and what
// the dialog is told.
#include "skin_fixture.h"
#include "ui/flat_scroll_wrapper.h"
#include "ui/skin_button.h"
#include "ui/skin_progress.h"

#include <utility>
#include <vector>

using namespace ui_controls_test;

namespace {

// Drives a small in-memory dialog by simulated mouse and key input, letting the queue run after
// each event. The results are judged in two ways: pixels grabbed from the dialog are compared with
// pixels of the source strips, and the notifications the dialog receives are logged in order. The
// fixture builds a new dialog for each of its tests, so no state passes between them. A last test
// applies the same approach to a scroll bar wrapper on a plain window, which logs scroll messages
// instead.
enum : UINT { kSkinned = 1001, kBar = 1002, kPlain = 1004 };

// A skinned button (80x30 at 20,20), a bar (200x10 at 20,70) and a plain button.
const DLGITEMLAYOUT kItems[] = {
    {kSkinned, "Button", "Go", WS_VISIBLE | WS_TABSTOP, 0, 20, 20, 80, 30},
    {kBar, "Button", "", WS_VISIBLE, 0, 20, 70, 200, 10},
    {kPlain, "Button", "Plain", WS_VISIBLE | WS_TABSTOP, 0, 150, 20, 80, 30},
};
// The closing 3 is the number of entries in kItems and must change with it.
const DLGLAYOUT kLayout = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 260, 100, "Sweep", nullptr, nullptr, 8, kItems, 3};

class SweepDialog : public CDialog {
public:
    CSkinButton button;
    CSkinProgress bar;
    std::vector<std::pair<UINT, UINT>> told;  // control id, notification
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        button.SubclassDlgItem(kSkinned, this);
        // The cell size equals the control's 80x30, so pixel (40, 15) of the button showing cell n
        // is strip pixel (n * 80 + 40, 15).
        button.LoadBitmaps(kButtonStrip, 80, 30, FALSE);
        bar.SubclassDlgItem(kBar, this);
        bar.SetBitmap(kProgressStrip);
        // The pointer and key test expects to find this 50 unchanged at its end.
        bar.SetPos(50);
        return TRUE;
    }
    // Logs commands from every control and answers TRUE without calling the base, so nothing else
    // acts on them. Told picks out one control's entries.
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        told.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
};

class SkinSweep : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dlg.CreateIndirect(&kLayout));
        Pump();
    }
    // Runs even when SetUp's assertion failed, hence the check for a window.
    void TearDown() override {
        if (dlg.m_hWnd) dlg.DestroyWindow();
    }
    // Coordinates are the dialog's, not the control's: (60, 35) is the button's middle, 20 + 40
    // and 20 + 15.
    void Mouse(UINT kind, int x, int y) {
        UserSimulateMouse(dlg.m_hWnd, kind, x, y);
        Pump();
    }
    void Key(UINT kind, UINT vk, const char* text) {
        UserSimulateKey(dlg.m_hWnd, kind, vk, text);
        Pump();
    }
    // Which strip cell the button shows, read at its middle (40, 15); -1 for none.
    int ShownCell() {
        Pump();
        Grab g(dlg.m_hWnd);
        const COLORREF shown = g.At(20 + 40, 20 + 15);
        // The lowest matching cell wins, so cells with equal middle pixels would all be reported
        // as the first of them. Cell 4 is sampled at strip x 4 * 80 + 40 = 360.
        for (int cell = 0; cell < 5; ++cell)
            if (shown == StripPixel(kButtonStrip, cell * 80 + 40, 15)) return cell;
        return -1;
    }
    std::vector<UINT> Told(UINT id) {
        std::vector<UINT> out;
        for (auto [from, code] : dlg.told)
            if (from == id) out.push_back(code);
        return out;
    }
    SweepDialog dlg;
};

TEST_F(SkinSweep, ThePressedCellFollowsThePointerOutAndBackAndOnlyAReleaseInsideClicks) {
    // The cells tell the looks apart at the middle.
    ASSERT_NE(StripPixel(kButtonStrip, 40, 15), StripPixel(kButtonStrip, 2 * 80 + 40, 15));
    ASSERT_NE(StripPixel(kButtonStrip, 2 * 80 + 40, 15), StripPixel(kButtonStrip, 3 * 80 + 40, 15));
    // Each step starts from the state the one before left, so the order matters. The point (240,
    // 90) lies outside all three controls. After the release the plain cell 0 is expected, not the
    // hover cell 2, although the pointer is still over the button.
    struct Step {
        UINT kind;
        int x, y;
        int cell;      // shown after the step
        bool pressed;  // IsPressed after the step
        const char* what;
    } steps[] = {
        {WM_MOUSEMOVE, 60, 35, 2, false, "hovered"},
        {WM_LBUTTONDOWN, 60, 35, 3, true, "pressed"},
        {WM_MOUSEMOVE, 240, 90, 0, false, "held outside: looks released"},
        {WM_MOUSEMOVE, 50, 30, 3, true, "back inside: pressed again"},
        {WM_LBUTTONUP, 50, 30, 0, false, "released inside"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Mouse(s.kind, s.x, s.y);
        EXPECT_EQ(ShownCell(), s.cell);
        EXPECT_EQ(dlg.button.IsPressed() != FALSE, s.pressed);
    }
    // One entry for the whole sequence: leaving and coming back with the button held must add
    // none.
    EXPECT_EQ(Told(kSkinned), std::vector<UINT>{BN_CLICKED});
    EXPECT_EQ(::GetFocus(), dlg.button.m_hWnd) << "a click focuses the button";

    // Out and released there: nothing, and the pointer is given back.
    dlg.told.clear();
    Mouse(WM_MOUSEMOVE, 60, 35);
    Mouse(WM_LBUTTONDOWN, 60, 35);
    Mouse(WM_MOUSEMOVE, 240, 90);
    Mouse(WM_LBUTTONUP, 240, 90);
    // One more move after the release outside, so a button still tracking the pointer would show
    // it in the checks below.
    Mouse(WM_MOUSEMOVE, 245, 92);
    EXPECT_TRUE(dlg.told.empty());
    EXPECT_EQ(ShownCell(), 0);
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(SkinSweep, SpaceShowsThePressedCellAndClicksOnRelease) {
    // Simulated keys go to the window with the focus, so the button needs it first.
    dlg.button.SetFocus();
    Key(WM_KEYDOWN, VK_SPACE, " ");
    EXPECT_EQ(ShownCell(), 3);
    EXPECT_TRUE(dlg.told.empty());
    Key(WM_KEYUP, VK_SPACE, " ");
    EXPECT_EQ(ShownCell(), 0);
    EXPECT_EQ(Told(kSkinned), std::vector<UINT>{BN_CLICKED});
}

// The second press arrives as WM_LBUTTONDBLCLK and is told as BN_DOUBLECLICKED. The release after
// it must not add a second BN_CLICKED.
TEST_F(SkinSweep, ADoubleClickIsOneClickAndADoubleClickAsForEveryOwnerDrawnButton) {
    Mouse(WM_LBUTTONDOWN, 60, 35);
    Mouse(WM_LBUTTONUP, 60, 35);
    Mouse(WM_LBUTTONDBLCLK, 60, 35);
    Mouse(WM_LBUTTONUP, 60, 35);
    EXPECT_EQ(Told(kSkinned), (std::vector<UINT>{BN_CLICKED, BN_DOUBLECLICKED}));
    EXPECT_FALSE(dlg.button.IsPressed());
}

// Cell 4 is the disabled look, and it must stay through move, press and release.
TEST_F(SkinSweep, ADisabledSkinnedButtonShowsItsCellAndIgnoresThePointer) {
    dlg.button.EnableWindow(FALSE);
    for (UINT kind : {UINT(WM_MOUSEMOVE), UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONUP)}) {
        Mouse(kind, 60, 35);
        EXPECT_EQ(ShownCell(), 4) << kind;
    }
    EXPECT_FALSE(dlg.button.IsHovering());
    EXPECT_TRUE(dlg.told.empty());
    EXPECT_NE(::GetFocus(), dlg.button.m_hWnd);
}

TEST_F(SkinSweep, TheBarIgnoresThePointerAndKeysAndNeverTakesTheFocus) {
    // The focus starts on another control, so that a bar taking it on a click would be noticed.
    HWND plain = ::GetDlgItem(dlg.m_hWnd, kPlain);
    ::SetFocus(plain);
    Mouse(WM_LBUTTONDOWN, 100, 75);
    Mouse(WM_LBUTTONUP, 100, 75);
    Mouse(WM_LBUTTONDBLCLK, 100, 75);
    Mouse(WM_LBUTTONUP, 100, 75);
    EXPECT_EQ(::GetFocus(), plain);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_TRUE(Told(kBar).empty());
    // Even when given the focus by a program, Space does not press it.
    dlg.bar.SetFocus();
    Key(WM_KEYDOWN, VK_SPACE, " ");
    Key(WM_KEYUP, VK_SPACE, " ");
    EXPECT_TRUE(Told(kBar).empty());
    EXPECT_EQ(dlg.bar.GetPos(), 50);
}

TEST_F(SkinSweep, TheBarRepaintsAtEachNewPosition) {
    // 200 pixels for 0..100: the split is at twice the position.
    struct Case {
        bool message;  // PBM_SETPOS rather than SetPos
        int pos;
    } cases[] = {{false, 25}, {true, 80}, {true, 0}, {false, 100}};
    // PBM_SETPOS answers the position it replaces, so the last one is carried along: setting 80
    // after 25 must answer 25.
    int previous = dlg.bar.GetPos();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.message ? "PBM_SETPOS " : "SetPos ") << c.pos);
        if (c.message) {
            EXPECT_EQ(dlg.bar.SendMessage(PBM_SETPOS, static_cast<WPARAM>(c.pos), 0), previous);
        } else {
            dlg.bar.SetPos(c.pos);
        }
        previous = c.pos;
        EXPECT_EQ(dlg.bar.SendMessage(PBM_GETPOS, 0, 0), c.pos);
        // No pump: the bar paints as its position is set.
        Grab g(dlg.m_hWnd);
        ASSERT_TRUE(g.Valid());
        // The strip holds the unfilled picture in rows 0 to 9 and the filled one from row 10. At
        // position 25 the split is 50: column 49 must match the filled row 13 and column 50 the
        // unfilled row 3. Positions 0 and 100 have only one side to check.
        const int split = 2 * c.pos;
        if (split > 0) {
            EXPECT_EQ(g.At(20 + split - 1, 70 + 3), StripPixel(kProgressStrip, split - 1, 10 + 3));
        }
        if (split < 200) {
            EXPECT_EQ(g.At(20 + split, 70 + 3), StripPixel(kProgressStrip, split, 3));
        }
    }
}

// A window that hears its bars.
class ScrolledWnd : public CWnd {
public:
    std::vector<std::pair<UINT, UINT>> told;  // message, code

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The low word is the scroll code; a thumb position in the high word is dropped.
        if (message == WM_VSCROLL || message == WM_HSCROLL) told.emplace_back(message, LOWORD(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(FlatScrollWrapperSweep, TheWrappedWindowsBarAnswersThePointerWhileShown) {
    ScrolledWnd wnd;
    ASSERT_TRUE(
        wnd.CreateEx(0, AfxRegisterWndClass(0), "list", WS_POPUP | WS_VSCROLL, 0, 0, 200, 100, nullptr, nullptr));
    CFlatScrollWrapper bars;
    ASSERT_TRUE(bars.Initialize(&wnd));
    bars.SetScrollRange(SB_VERT, 0, 50);
    wnd.ShowWindow(SW_SHOW);
    Pump();
    int thick = 0, arrow = 0;
    // The click point is the middle of the down arrow, worked out from the bar's own measures:
    // with both at 16 it would be (192, 92).
    ASSERT_TRUE(bars.GetScrollProp(WSB_PROP_CXVSCROLL, &thick));
    ASSERT_TRUE(bars.GetScrollProp(WSB_PROP_CYVSCROLL, &arrow));
    // No horizontal bar: the vertical one runs to the bottom.
    const POINT down{200 - thick / 2, 100 - arrow / 2};
    // Press and release are both sent before the single Pump.
    auto click = [&] {
        UserSimulateMouse(wnd.m_hWnd, WM_LBUTTONDOWN, down.x, down.y);
        UserSimulateMouse(wnd.m_hWnd, WM_LBUTTONUP, down.x, down.y);
        Pump();
    };
    click();
    // The press gives the line step and the release the end of scrolling.
    EXPECT_EQ(wnd.told, (std::vector<std::pair<UINT, UINT>>{{WM_VSCROLL, SB_LINEDOWN}, {WM_VSCROLL, SB_ENDSCROLL}}));
    wnd.told.clear();
    bars.ShowScrollBar(SB_VERT, FALSE);
    click();
    EXPECT_TRUE(wnd.told.empty());
    // Shown again before Uninitialize, so that the silence after it cannot come from a hidden bar.
    bars.ShowScrollBar(SB_VERT, TRUE);
    EXPECT_EQ(bars.Uninitialize(), S_OK);
    click();
    EXPECT_TRUE(wnd.told.empty()) << "the bars go with the wrapper";
    wnd.DestroyWindow();
}

}  // namespace
