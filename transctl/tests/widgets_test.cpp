// The skin-drawn button and slider and the colour picker, driven with the mouse
// and keys as a person would.
#include <gtest/gtest.h>

#include <vector>

#include "color_picker.h"
#include "skin_widgets.h"
#include "support/test_host.h"
#include "user/test_hooks.h"

namespace {

using namespace transctl_test;

// A top-level window that records the commands and messages its children send.
class Host : public CWnd {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Message> seen;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
        // Messages are recorded before the base class handles them. The colour test is a range, so
        // it takes in every id from WM_COLOR_CHANGED to WM_COLOR_CANCELLED.
        if (message == WM_COMMAND || message == WM_HSCROLL ||
            (message >= WM_COLOR_CHANGED && message <= WM_COLOR_CANCELLED))
            seen.push_back({message, wParam, lParam});
        return CWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
};

class Widgets : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "widgets", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                  300, nullptr, nullptr));
    }
    void TearDown() override { host.DestroyWindow(); }

    // Takes the point in the child's coordinates and converts it, because the input enters at the
    // top-level window. The point may lie outside the child, which the hover and drag tests use.
    void Mouse(UINT kind, CWnd& child, int x, int y) {
        POINT at{x, y};
        ::MapWindowPoints(child.m_hWnd, host.m_hWnd, &at, 1);
        UserSimulateMouse(host.m_hWnd, kind, at.x, at.y);
        Pump(5);
    }
    // Makes a child window and gives it to `object`, as a dialog's controls are given.
    void Make(CWnd& object, LPCSTR cls, DWORD style, const RECT& rc, UINT id) {
        HWND hwnd = ::CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | style, rc.left, rc.top, rc.right - rc.left,
                                     rc.bottom - rc.top, host.m_hWnd,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        // The window exists before the object is attached, so the object sees no creation
        // messages. A failed assertion leaves only this helper, and the test body goes on.
        ASSERT_TRUE(object.SubclassWindow(hwnd));
    }
    // The pointer leads into seen, so use it before more input can add a message and move the
    // vector's storage.
    const Host::Message* LastOf(UINT message) {
        for (auto it = host.seen.rbegin(); it != host.seen.rend(); ++it)
            if (it->message == message) return &*it;
        return nullptr;
    }
    // An id of 0 counts the message from any child. Only the low word is compared, so the
    // notification code in the high word plays no part.
    int Count(UINT message, UINT id = 0) {
        int n = 0;
        for (const auto& m : host.seen)
            if (m.message == message && (!id || LOWORD(m.wParam) == id)) ++n;
        return n;
    }

    Host host;
};

TEST_F(Widgets, TheButtonKeepsItsOwnCheckState) {
    CSkinRepeatButton toggle, plain;
    Make(toggle, "Button", BS_AUTOCHECKBOX | BS_PUSHLIKE, CRect(10, 10, 90, 40), 100);
    Make(plain, "Button", BS_PUSHBUTTON, CRect(100, 10, 180, 40), 101);
    // The button type sits in the low byte, and BS_PUSHLIKE lies outside it. Once the type is
    // owner-draw, the system no longer keeps a check state, so the object has to.
    EXPECT_EQ(toggle.GetStyle() & 0xFF, static_cast<DWORD>(BS_OWNERDRAW));

    struct Case {
        WPARAM check;
        LRESULT reads;
    } cases[] = {{BST_CHECKED, BST_CHECKED}, {BST_INDETERMINATE, BST_UNCHECKED}, {BST_UNCHECKED, BST_UNCHECKED}};
    // There are two states only: setting the indeterminate one reads back as unchecked.
    for (const Case& c : cases) {
        toggle.SendMessage(BM_SETCHECK, c.check);
        EXPECT_EQ(toggle.SendMessage(BM_GETCHECK), c.reads) << c.check;
    }

    // A click flips a toggle and is a click; a quick double click flips it twice.
    Mouse(WM_MOUSEMOVE, toggle, 20, 10);
    EXPECT_TRUE(toggle.IsHovering());
    Mouse(WM_LBUTTONDOWN, toggle, 20, 10);
    Mouse(WM_LBUTTONUP, toggle, 20, 10);
    EXPECT_EQ(toggle.GetCheck(), BST_CHECKED);
    EXPECT_EQ(Count(WM_COMMAND, 100), 1);
    // The second press of a quick pair arrives as WM_LBUTTONDBLCLK and must count as a press. The
    // check goes from checked to unchecked and back, and the commands from 1 to 3.
    Mouse(WM_LBUTTONDOWN, toggle, 20, 10);
    Mouse(WM_LBUTTONUP, toggle, 20, 10);
    Mouse(WM_LBUTTONDBLCLK, toggle, 20, 10);
    Mouse(WM_LBUTTONUP, toggle, 20, 10);
    EXPECT_EQ(toggle.GetCheck(), BST_CHECKED);
    EXPECT_EQ(Count(WM_COMMAND, 100), 3);

    Mouse(WM_MOUSEMOVE, plain, 20, 10);
    Mouse(WM_LBUTTONDOWN, plain, 20, 10);
    Mouse(WM_LBUTTONUP, plain, 20, 10);
    // A plain push button sends its command without ever taking a check.
    EXPECT_EQ(plain.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(Count(WM_COMMAND, 101), 1);
    // Leaving the button ends its hover.
    Mouse(WM_MOUSEMOVE, plain, 200, 100);
    EXPECT_FALSE(plain.IsHovering());
}

TEST_F(Widgets, AHeldRepeatButtonRepeatsAfterHalfASecond) {
    CSkinRepeatButton button;
    Make(button, "Button", BS_PUSHBUTTON, CRect(10, 10, 40, 40), 102);
    button.m_autoRepeat = TRUE;
    Mouse(WM_MOUSEMOVE, button, 5, 5);
    Mouse(WM_LBUTTONDOWN, button, 5, 5);
    Pump(400);
    EXPECT_EQ(Count(WM_COMMAND, 102), 0);
    Pump(450);  // 850 ms held: one at 500, then every 100
    int repeats = Count(WM_COMMAND, 102);
    // On an exact clock there would be four, at 500, 600, 700 and 800 ms. The wide bounds allow
    // for timers that run late.
    EXPECT_GE(repeats, 1);
    EXPECT_LE(repeats, 5);
    // Held with the pointer off the button: it waits; back on it, it goes on.
    Mouse(WM_MOUSEMOVE, button, 80, 5);
    // Counted after the move, so a repeat that fires while the move is being handled is not taken
    // for one sent off the button.
    const int away = Count(WM_COMMAND, 102);
    Pump(350);
    EXPECT_EQ(Count(WM_COMMAND, 102), away);
    Mouse(WM_MOUSEMOVE, button, 5, 5);
    Pump(350);
    EXPECT_GT(Count(WM_COMMAND, 102), away);
    repeats = Count(WM_COMMAND, 102);
    Mouse(WM_LBUTTONUP, button, 5, 5);
    // The count is read again just before the release, so the one extra command can only come from
    // the release or a repeat in that short gap.
    EXPECT_EQ(Count(WM_COMMAND, 102), repeats + 1);  // and the click of the release
    // This wait is three repeat intervals long, so a timer still running after the release would
    // show.
    Pump(300);
    EXPECT_EQ(Count(WM_COMMAND, 102), repeats + 1);
}

TEST_F(Widgets, TheSliderMapsTheTravelOntoItsRange) {
    CSkinSlider slider;
    Make(slider, "Button", BS_OWNERDRAW, CRect(10, 10, 210, 30), 103);
    slider.SetRange(0, 20);
    // The slider is 200 pixels wide for 20 steps, so a step takes 10 pixels. 70 gives 7, and 199
    // gives 19.9, which is cut to 19.
    struct Case {
        int x, pos;
    } cases[] = {{0, 0}, {100, 10}, {70, 7}, {199, 19}};
    for (const Case& c : cases) {
        Mouse(WM_LBUTTONDOWN, slider, c.x, 10);
        Mouse(WM_LBUTTONUP, slider, c.x, 10);
        EXPECT_EQ(slider.GetPos(), c.pos) << c.x;
        const Host::Message* scroll = LastOf(WM_HSCROLL);
        ASSERT_NE(scroll, nullptr);
        // The whole wParam is the position, unlike a standard WM_HSCROLL with its scroll code in
        // the low word.
        EXPECT_EQ(static_cast<int>(scroll->wParam), c.pos);
    }
    // A drag with the left button follows the mouse, also beyond the ends.
    struct Drag {
        int from, to, pos;
    } drags[] = {{20, 150, 15}, {190, 260, 20}, {5, -30, 0}};
    // Each drag starts on the slider and the last two leave it, so it must keep receiving the
    // mouse outside its window. 260 would map to 26 and is held at 20; -30 is held at 0.
    for (const Drag& d : drags) {
        Mouse(WM_LBUTTONDOWN, slider, d.from, 10);
        Mouse(WM_MOUSEMOVE, slider, d.to, 10);
        EXPECT_EQ(slider.GetPos(), d.pos) << d.to;
        Mouse(WM_LBUTTONUP, slider, d.to, 10);
    }

    slider.SetPos(-5);
    EXPECT_EQ(slider.GetPos(), 0);
    slider.SetRange(10, 5);  // inverted: the maximum wins
    // With the range 10 to 5, 7 is first raised to the minimum 10 and then cut to the maximum 5.
    // Applying the limits the other way round would give 10.
    slider.SetPos(7);
    EXPECT_EQ(slider.GetPos(), 5);

    // A slider with no travel ignores clicks.
    CSkinSlider flat;
    // Left and right are both 10, so the width is zero and mapping a click would divide by it. The
    // message is sent straight to the window, as there is no area for a simulated click to hit.
    Make(flat, "Button", BS_OWNERDRAW, CRect(10, 50, 10, 60), 104);
    size_t before = host.seen.size();
    flat.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 5));
    EXPECT_EQ(host.seen.size(), before);
    EXPECT_EQ(flat.GetPos(), 0);
}

class Picker : public Widgets {
protected:
    void SetUp() override {
        // The host window has to exist before Make can put a child in it.
        Widgets::SetUp();
        Make(picker, "Button", BS_PUSHBUTTON, CRect(10, 10, 90, 30), 105);
        picker.SetColor(RGB(255, 0, 0));
    }
    // Clicks the picker and returns its popup. GetPopup turns null once a choice closes the popup,
    // so call this again for each opening and don't keep the old pointer.
    CColorPickerPopup* Open() {
        int before = Count(WM_COLOR_DROPDOWN);
        Mouse(WM_MOUSEMOVE, picker, 10, 5);
        Mouse(WM_LBUTTONDOWN, picker, 10, 5);
        Mouse(WM_LBUTTONUP, picker, 10, 5);
        EXPECT_EQ(Count(WM_COLOR_DROPDOWN), before + 1);
        return picker.GetPopup();
    }
    // Points are in the popup's own coordinates, because the input goes directly to its window and
    // not through the host.
    void PopupMouse(CColorPickerPopup* popup, UINT kind, CPoint at) {
        UserSimulateMouse(popup->m_hWnd, kind, at.x, at.y);
        Pump(5);
    }
    COLORREF Last(UINT message) {
        for (auto it = host.seen.rbegin(); it != host.seen.rend(); ++it)
            if (it->message == message) return static_cast<COLORREF>(it->wParam);
        // The top byte is not zero, so this can equal no RGB value, and it is not CLR_DEFAULT
        // either. A message that never came therefore fails the comparison.
        return 0x12345678;
    }
    CColorPicker picker;
};

TEST_F(Picker, ChoosingAutomaticGivesTheDefaultColour) {
    CColorPickerPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->ChosenEntry(), 16);  // red is palette entry 16
    CRect automatic = popup->EntryRect(CColorPickerPopup::kDefaultEntry);
    // Hovering only previews: the parent is told of the colour, while the picker keeps its own
    // until the button is released.
    PopupMouse(popup, WM_MOUSEMOVE, automatic.CenterPoint());
    EXPECT_EQ(Last(WM_COLOR_CHANGED), CLR_DEFAULT);
    EXPECT_EQ(picker.GetColor(), RGB(255, 0, 0));  // unchanged until the end
    PopupMouse(popup, WM_LBUTTONUP, automatic.CenterPoint());
    EXPECT_EQ(Last(WM_COLOR_CHOSEN), CLR_DEFAULT);
    EXPECT_EQ(Count(WM_COLOR_CLOSEUP), 1);
    EXPECT_EQ(picker.GetColor(), CLR_DEFAULT);
    EXPECT_EQ(picker.GetPopup(), nullptr);
}

TEST_F(Picker, EscapeAndReleasingOutsideCancelWithTheFormerColour) {
    CColorPickerPopup* popup = Open();
    PopupMouse(popup, WM_MOUSEMOVE, popup->EntryRect(3).CenterPoint());
    EXPECT_EQ(Last(WM_COLOR_CHANGED), CColorPickerPopup::PaletteColor(3));
    UserSimulateKey(popup->m_hWnd, WM_KEYDOWN, VK_ESCAPE, "");
    Pump(5);
    EXPECT_EQ(Last(WM_COLOR_CANCELLED), RGB(255, 0, 0));
    EXPECT_EQ(picker.GetColor(), RGB(255, 0, 0));

    popup = Open();
    PopupMouse(popup, WM_MOUSEMOVE, popup->EntryRect(5).CenterPoint());
    CRect window;
    popup->GetWindowRect(window);
    // The window rectangle is used for its size alone: 40 pixels past the width and height is
    // outside the popup.
    PopupMouse(popup, WM_LBUTTONUP, CPoint(window.Width() + 40, window.Height() + 40));
    // One cancel from Escape and one from this release.
    EXPECT_EQ(Count(WM_COLOR_CANCELLED), 2);
    EXPECT_EQ(picker.GetColor(), RGB(255, 0, 0));
}

TEST_F(Picker, KeysMoveThroughTheGridAndItsEntries) {
    CColorPickerPopup* popup = Open();
    // A row holds 8 entries, so Down takes 0 to 8 and Up takes 9 to 1. The automatic entry comes
    // before 0: Left or Up from there reaches it. The first Right lands on 0 although red is
    // chosen, so the highlight does not start from the chosen entry.
    struct Step {
        UINT key;
        int entry;
    } steps[] = {{VK_RIGHT, 0}, {VK_LEFT, CColorPickerPopup::kDefaultEntry},
                 {VK_DOWN, 0},  {VK_DOWN, 8},
                 {VK_RIGHT, 9}, {VK_UP, 1},
                 {VK_LEFT, 0},  {VK_UP, CColorPickerPopup::kDefaultEntry}};
    for (const Step& s : steps) {
        UserSimulateKey(popup->m_hWnd, WM_KEYDOWN, s.key, "");
        Pump(2);
        EXPECT_EQ(popup->HighlightedEntry(), s.entry) << s.key;
    }
    // From the automatic entry, six steps pass 0, 8, 16, 24 and 32 and end on the custom entry.
    for (int i = 0; i < 6; ++i) UserSimulateKey(popup->m_hWnd, WM_KEYDOWN, VK_DOWN, "");
    Pump(2);
    EXPECT_EQ(popup->HighlightedEntry(), CColorPickerPopup::kCustomEntry);
    // Left from the custom entry goes to the last colour, 39, as five rows of 8 make 40.
    UserSimulateKey(popup->m_hWnd, WM_KEYDOWN, VK_LEFT, "");
    Pump(2);
    EXPECT_EQ(popup->HighlightedEntry(), 39);
    UserSimulateKey(popup->m_hWnd, WM_KEYDOWN, VK_RETURN, "");
    Pump(5);
    EXPECT_EQ(picker.GetColor(), CColorPickerPopup::PaletteColor(39));
}

TEST_F(Picker, AColourOffThePaletteOpensOnTheCustomEntry) {
    picker.SetColor(RGB(1, 2, 3));
    CColorPickerPopup* popup = Open();
    EXPECT_EQ(popup->ChosenEntry(), CColorPickerPopup::kCustomEntry);
    CRect custom = popup->EntryRect(CColorPickerPopup::kCustomEntry);
    // The colour chooser cancelled keeps the colour; one chosen is taken.
    UserQueueColorAnswer(FALSE, 0);
    PopupMouse(popup, WM_MOUSEMOVE, custom.CenterPoint());
    PopupMouse(popup, WM_LBUTTONUP, custom.CenterPoint());
    // Cancelling the chooser still ends in WM_COLOR_CHOSEN, carrying the former colour, and not in
    // a cancel message.
    EXPECT_EQ(Last(WM_COLOR_CHOSEN), RGB(1, 2, 3));
    popup = Open();
    // The answer must be queued before the release, which is what opens the chooser. The rectangle
    // from the first popup is used again, so both openings must have the same layout.
    UserQueueColorAnswer(TRUE, RGB(10, 20, 30));
    PopupMouse(popup, WM_MOUSEMOVE, custom.CenterPoint());
    PopupMouse(popup, WM_LBUTTONUP, custom.CenterPoint());
    EXPECT_EQ(picker.GetColor(), RGB(10, 20, 30));
}

TEST_F(Picker, DataExchangeReadsAndShowsTheColour) {
    COLORREF colour = RGB(7, 8, 9);
    // FALSE copies the variable into the control, and TRUE below reads it back. The control is
    // looked up by its id, 105, among the host's children.
    CDataExchange show(&host, FALSE);
    DDX_ColorPicker(&show, 105, colour);
    EXPECT_EQ(picker.GetColor(), RGB(7, 8, 9));
    picker.SetColor(RGB(4, 5, 6));
    CDataExchange save(&host, TRUE);
    DDX_ColorPicker(&save, 105, colour);
    EXPECT_EQ(colour, RGB(4, 5, 6));
}

}  // namespace
