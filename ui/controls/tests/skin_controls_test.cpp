// The spin button, combo box, text label and link label: the cell each state
// shows, the captured background under changing text, flashing, and which
// targets a link click may open.
#include "skin_fixture.h"
#include "ui/link_label.h"
#include "ui/skin_combo_box.h"
#include "ui/skin_spin_button.h"
#include "ui/text_static.h"

#include <functional>
#include <string>
#include <vector>

using namespace ui_controls_test;

namespace {

// These are positions in the dialog's client area. The tests add them to a point inside a control
// to find that point in a grab of the whole dialog. Moving a control here moves both the layout
// and the lookups, but the sizes in kItems are separate literals.
constexpr int kSpinX = 10, kSpinY = 10;    // 16 x 24
constexpr int kComboX = 40, kComboY = 10;  // 120 x 20
constexpr int kTextX = 10, kTextY = 50;    // 160 x 24
constexpr int kLinkX = 10, kLinkY = 90;    // 160 x 20

const DLGITEMLAYOUT kItems[] = {
    {2001, UPDOWN_CLASS, "", WS_VISIBLE, 0, kSpinX, kSpinY, 16, 24},
    {2002, "ComboBox", "", WS_VISIBLE | CBS_DROPDOWNLIST, 0, kComboX, kComboY, 120, 20},
    {2003, "Static", "Start", WS_VISIBLE, 0, kTextX, kTextY, 160, 24},
    {2004, "Static", "https://example.org/", WS_VISIBLE | SS_NOTIFY, 0, kLinkX, kLinkY, 160, 20},
};
// The final 4 is the number of entries in kItems and must change with the table.
const DLGLAYOUT kLayout = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 130, "Controls", nullptr, nullptr, 8, kItems, 4};

class ControlsDialog : public CDialog {
public:
    CSkinSpinButton spin{kSpinStrip};
    CSkinComboBox combo{kComboArrow};
    CTextStatic text;
    CLinkLabel link;
    CBrush brush{RGB(200, 220, 240)};
    std::vector<int> comboCodes;  // the combo box's notifications, in order
    // The low word of wParam is the control's id and the high word its notification code. The code
    // is recorded before the base class handles the message, so the list keeps the order of
    // arrival.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == 2002) comboCodes.push_back(HIWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
    // The windows already exist from the layout; each SubclassDlgItem ties one to its C++ member.
    // The combo box and the text label share one brush, and its colour is what the tests expect to
    // find behind their text.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        spin.SubclassDlgItem(2001, this);
        combo.SubclassDlgItem(2002, this);
        combo.SetFrameColor(RGB(10, 10, 10));
        combo.SetTextColor(RGB(10, 10, 10));
        combo.SetBackgroundBrush(brush);
        text.SubclassDlgItem(2003, this);
        text.SetBackgroundBrush(brush);
        link.SubclassDlgItem(2004, this);
        return TRUE;
    }
};

class SkinControls : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here skips the test body, but TearDown still runs, which is why it
        // checks m_hWnd first.
        ASSERT_TRUE(dlg.CreateIndirect(&kLayout));
        Pump();
    }
    void TearDown() override {
        if (dlg.m_hWnd) dlg.DestroyWindow();
    }
    // Pumping first lets pending paints reach the window before the grab. The check is an EXPECT
    // because ASSERT macros cannot be used in a function that returns a value.
    COLORREF At(int x, int y) {
        Pump();
        Grab g(dlg.m_hWnd);
        EXPECT_TRUE(g.Valid());
        return g.At(x, y);
    }
    // A spin cell's pixel at x, y of the control.
    static COLORREF SpinCell(int cell, int x, int y) { return StripPixel(kSpinStrip, cell * 16 + x, y); }
    ControlsDialog dlg;
};

// The strip holds 16-pixel cells: 0 normal, 1 upper half pressed, 2 lower half pressed, 3
// disabled. SpinCell(2, 3, 18), for example, reads the strip at column 35, row 18.
TEST_F(SkinControls, SpinShowsThePressedHalfUntilReleasedInside) {
    // A body pixel of each half, away from border and arrow.
    const int x = 3, upperY = 5, lowerY = 18;
    // If the cells had the same colour at these points, the pixel checks below would pass
    // whichever cell was drawn.
    ASSERT_NE(SpinCell(0, x, upperY), SpinCell(1, x, upperY));
    ASSERT_NE(SpinCell(0, x, lowerY), SpinCell(2, x, lowerY));
    // 0xB combines UDS_WRAP (1), UDS_SETBUDDYINT (2) and UDS_ALIGNLEFT (8). The layout asks only
    // for WS_VISIBLE, so these bits must have been added after that.
    EXPECT_EQ(dlg.spin.GetStyle() & 0xB, 0xBu);
    EXPECT_EQ(At(kSpinX + x, kSpinY + upperY), SpinCell(0, x, upperY));

    dlg.spin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 5));
    EXPECT_EQ(dlg.spin.GetLook(), 1);
    EXPECT_EQ(At(kSpinX + x, kSpinY + upperY), SpinCell(1, x, upperY));
    dlg.spin.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(8, 5));
    EXPECT_EQ(dlg.spin.GetLook(), 0);

    // The upper half ends at bottom minus half the height: row 12 is the lower half.
    dlg.spin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 12));
    EXPECT_EQ(dlg.spin.GetLook(), 2);
    // A release outside the control leaves the pressed look in place; only the release inside,
    // above, brought back 0.
    dlg.spin.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 100));  // outside
    EXPECT_EQ(dlg.spin.GetLook(), 2);
    EXPECT_EQ(At(kSpinX + x, kSpinY + lowerY), SpinCell(2, x, lowerY));

    dlg.spin.EnableWindow(FALSE);
    EXPECT_EQ(dlg.spin.GetLook(), 3);
    EXPECT_EQ(At(kSpinX + x, kSpinY + upperY), SpinCell(3, x, upperY));
    // Enabling goes to the normal look, not back to the pressed look 2 that was there before
    // disabling.
    dlg.spin.EnableWindow(TRUE);
    EXPECT_EQ(dlg.spin.GetLook(), 0);
}

// A spin beside a time field lower than its cells: aligned to the field it takes the
// field's height, and both arrows must still show.
TEST(SkinSpinBesideAField, ShowsBothArrowsAtTheFieldsHeight) {
    // The spin starts 24 rows high at row 12 and the field is 15 high at row 20, so a height of 15
    // can only come from the alignment.
    const DLGITEMLAYOUT items[] = {
        {2010, "Edit", "0", WS_VISIBLE | WS_BORDER, 0, 40, 20, 30, 15},
        {2011, UPDOWN_CLASS, "", WS_VISIBLE, 0, 80, 12, 16, 24},
    };
    const DLGLAYOUT layout = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 120, 60, "Field", nullptr, nullptr, 8, items, 2};
    CDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&layout));
    CSkinSpinButton spin{kSpinStrip};
    ASSERT_TRUE(spin.SubclassDlgItem(2011, &dlg));
    spin.SetBuddy(dlg.GetDlgItem(2010));
    Pump();
    CRect placed;
    spin.GetWindowRect(&placed);
    // Grab pixels are counted from the dialog's client corner, so the screen rectangle is
    // converted before it bounds the scan.
    dlg.ScreenToClient(&placed);
    ASSERT_EQ(placed.Height(), 15) << "aligned to its field";

    // The arrows' colour, from the middle of each arrow of the normal cell (16 x 24).
    const COLORREF arrow = StripPixel(kSpinStrip, 8, 6);
    // Both arrows must have one colour, because the scan below looks for that colour alone.
    ASSERT_EQ(StripPixel(kSpinStrip, 8, 18), arrow);
    ASSERT_NE(StripPixel(kSpinStrip, 3, 3), arrow) << "the arrows stand out from the body";
    Grab g(dlg.m_hWnd);
    ASSERT_TRUE(g.Valid());
    UserSaveGrabForPeople(dlg.m_hWnd, "spin_beside_field.bmp");
    // Two arrows are two runs of rows holding arrow pixels, apart from each other.
    int runs = 0;
    bool inRun = false;
    // A run begins where a row with arrow pixels follows one without. Rows such as body, arrow,
    // arrow, body, arrow give 2; a lost arrow, or two that touch, would give 1.
    for (int y = placed.top; y < placed.bottom; ++y) {
        bool arrowRow = false;
        for (int x = placed.left; x < placed.right; ++x) arrowRow = arrowRow || g.At(x, y) == arrow;
        if (arrowRow && !inRun) ++runs;
        inRun = arrowRow;
    }
    EXPECT_EQ(runs, 2) << "an upper and a lower arrow";
    // The spin object is a local that is destroyed before dlg, so it lets go of the window while
    // both still exist.
    spin.UnsubclassWindow();
    dlg.DestroyWindow();
}

// PreTranslateMessage rewrites the message in place, so the second of two quick clicks arrives as
// an ordinary press.
TEST_F(SkinControls, DoubleClicksReachTheSpinAsPresses) {
    MSG m{};
    m.hwnd = dlg.spin.m_hWnd;
    m.message = WM_LBUTTONDBLCLK;
    dlg.spin.PreTranslateMessage(&m);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONDOWN));
}

TEST_F(SkinControls, ComboDrawsFrameAndAnArrowCutAtTheTopWhenLow) {
    CRect client;
    dlg.combo.GetClientRect(&client);
    const int h = client.Height(), w = client.Width();
    // The test needs a control lower than the cell; otherwise there would be nothing to cut.
    ASSERT_LT(h, CSkinComboBox::kCellHeight);
    // Half of the missing height is cut at the top, rounded down. With a client 4 rows lower than
    // the cell, cut is 2 and row 1 of the control shows row 3 of the cell.
    const int cut = (CSkinComboBox::kCellHeight - h) / 2;
    Pump();
    Grab g(dlg.m_hWnd);
    ASSERT_TRUE(g.Valid());
    // Row 1 of the control shows row 1 + cut of the arrow cell.
    for (int ax : {3, 8, 12})
        EXPECT_EQ(g.At(kComboX + w - 16 + ax, kComboY + 1), StripPixel(kComboArrow, ax, 1 + cut)) << ax;
    EXPECT_EQ(g.At(kComboX, kComboY + 5), RGB(10, 10, 10));              // left frame
    EXPECT_EQ(g.At(kComboX + w - 17, kComboY + 5), RGB(10, 10, 10));     // separator
    EXPECT_EQ(g.At(kComboX + 30, kComboY + h / 2), RGB(200, 220, 240));  // captured background

    dlg.combo.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
    EXPECT_EQ(dlg.combo.GetLook(), 1);
    // Column 500 is far outside the control, so the pressed look goes although the button is still
    // held.
    dlg.combo.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(500, 5));
    EXPECT_EQ(dlg.combo.GetLook(), 0);
    dlg.combo.EnableWindow(FALSE);
    EXPECT_EQ(dlg.combo.GetLook(), 2);
    EXPECT_EQ(At(kComboX + w - 16 + 3, kComboY + 1), StripPixel(kComboArrow, 2 * 16 + 3, 1 + cut));
}

// Each case starts with item 1, "MPEG", selected, and lists the notifications it must cause and
// the selection it must leave.
TEST_F(SkinControls, ComboTellsTheDialogTheChoiceMadeWithMouseAndKeys) {
    const char* const names[] = {"AVI", "MPEG", "WMV"};
    for (const char* s : names) dlg.combo.AddString(s);
    CRect wr;
    dlg.combo.GetWindowRect(&wr);
    // The item height places the mouse on the list. With a height of 16, the middle of item 2 is 1
    // + 32 + 8 = 41 rows below the combo box.
    const int ih = static_cast<int>(dlg.combo.SendMessage(CB_GETITEMHEIGHT, 0, 0));
    auto field = [&] {
        ::UserSimulateClick(dlg.m_hWnd, kComboX + 30, kComboY + 10);
        Pump();
    };
    // A mouse event on item i of the dropped list, where the screen shows it (under a 1-pixel border).
    auto item = [&](UINT kind, int i) {
        ::UserSimulateMouseAt(kind, wr.left + 20, wr.bottom + 1 + i * ih + ih / 2, 0);
        Pump();
    };
    auto key = [&](UINT vk) {
        ::UserSimulateKeyPress(dlg.m_hWnd, vk, "", 0);
        Pump();
    };
    enum : int {
        DROP = CBN_DROPDOWN,
        CHANGE = CBN_SELCHANGE,
        OK = CBN_SELENDOK,
        CANCEL = CBN_SELENDCANCEL,
        CLOSE = CBN_CLOSEUP
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<int> codes;
        int sel;
    } cases[] = {
        {"hover over items, click the one under the pointer",
         [&] {
             field();
             // Hovering over two items must report nothing: the single CHANGE expected comes from
             // the click.
             item(WM_MOUSEMOVE, 2);
             item(WM_MOUSEMOVE, 0);
             item(WM_LBUTTONDOWN, 0);
             item(WM_LBUTTONUP, 0);
         },
         {DROP, CHANGE, OK, CLOSE},
         0},
        {"hover, then Escape", [&] { field(), item(WM_MOUSEMOVE, 2), key(VK_ESCAPE); }, {DROP, CANCEL, CLOSE}, 1},
        {"a click on the dialog closes the list",
         [&] {
             // This opens the list; the click after it lands at row 120, below the link label,
             // which ends at row 110.
             field();
             ::UserSimulateClick(dlg.m_hWnd, 100, 120);
             Pump();
         },
         {DROP, CANCEL, CLOSE},
         1},
        {"Down while closed", [&] { key(VK_DOWN); }, {CHANGE}, 2},
        {"F4, Up, Enter", [&] { key(VK_F4), key(VK_UP), key(VK_RETURN); }, {DROP, CHANGE, OK, CLOSE}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.combo.SetCurSel(1);
        dlg.combo.SetFocus();
        Pump();
        // Cleared last, so notifications caused by setting the selection and the focus are not
        // counted in the case.
        dlg.comboCodes.clear();
        c.act();
        std::vector<int> codes;
        // Other codes, such as those for focus, may arrive in between; only the five named above
        // are compared.
        for (int code : dlg.comboCodes)
            if (code == DROP || code == CHANGE || code == OK || code == CANCEL || code == CLOSE) codes.push_back(code);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(dlg.combo.GetCurSel(), c.sel);
        EXPECT_FALSE(dlg.combo.GetDroppedState());
        char text[16] = {};
        dlg.combo.GetWindowText(text, sizeof text);
        EXPECT_STREQ(text, names[c.sel]);
        EXPECT_EQ(dlg.combo.GetLook(), 0);  // not left pressed
    }
}

TEST_F(SkinControls, TextLabelRedrawsNewTextOverTheSameBackground) {
    // Ten wide bold letters, aligned left, reach past column 80, while a single one stays in the
    // left half.
    dlg.text.SetTextStyle("WWWWWWWWWW", 18, RGB(0, 0, 0), DT_LEFT, 700);
    dlg.text.Invalidate();
    auto darkInRightHalf = [&] {
        Pump();
        Grab g(dlg.m_hWnd);
        int n = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 80; x < 160; ++x) n += g.At(kTextX + x, kTextY + y) == RGB(0, 0, 0);
        return n;
    };
    EXPECT_GT(darkInRightHalf(), 10);
    // Nothing invalidates the label here, so SetText must itself cause the repaint that removes
    // the old letters.
    dlg.text.SetText("W");
    EXPECT_EQ(darkInRightHalf(), 0);
    EXPECT_EQ(At(kTextX + 150, kTextY + 12), RGB(200, 220, 240));
}

// The label has no window here, so its text must be kept in the object itself.
TEST(TextStatic, TextIsCutTo255Characters) {
    CTextStatic label;
    std::string longText(400, 'x');
    label.SetTextStyle(longText.c_str(), 10, 0, DT_CENTER, 700);
    EXPECT_EQ(std::string(label.GetText()), std::string(255, 'x'));
}

// An empty target falls back on the window text, but only if that text is itself an address. The
// scheme may be in capitals; a space in the address, or a scheme with nothing after it, gives an
// empty result.
TEST_F(SkinControls, LinkClickOpensOnlyWebAddressesNeverItsOwnText) {
    struct Case {
        const char* windowText;
        const char* target;
        const char* opened;
    } cases[] = {
        {"https://example.org/", "", "https://example.org/"},
        {"notepad.exe", "", ""},
        {"xterm -e rm -rf ~", "", ""},
        {"About", "mailto:team@example.org", "mailto:team@example.org"},
        {"About", "http://example.org/a b", ""},
        {"About", "/usr/bin/xterm", ""},
        {"About", "https://", ""},
        {"HTTP://EXAMPLE.ORG", "", "HTTP://EXAMPLE.ORG"},
    };
    for (const Case& c : cases) {
        dlg.link.SetWindowText(c.windowText);
        dlg.link.SetLinkUrl(c.target);
        EXPECT_EQ(std::string(dlg.link.GetLinkToOpen()), c.opened) << c.windowText << " / " << c.target;
    }
    // A click on a label whose text is not an address runs nothing and does not crash.
    dlg.link.SetWindowText("false");
    dlg.link.SetLinkUrl("");
    dlg.link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
}

TEST_F(SkinControls, FlashingTextAlternatesAndStoppingRestoresIt) {
    dlg.link.SetWindowText("Hello");
    dlg.link.FlashText(TRUE);
    CString s;
    // Sending WM_TIMER by hand flips the text at once. The real timer cannot interfere, since no
    // messages are pumped until the last part of the test.
    dlg.link.SendMessage(WM_TIMER, 1);
    dlg.link.GetWindowText(s);
    EXPECT_EQ(std::string(s), "");
    dlg.link.SendMessage(WM_TIMER, 1);
    dlg.link.GetWindowText(s);
    EXPECT_EQ(std::string(s), "Hello");
    // This third tick hides the text again, so that stopping has something to restore.
    dlg.link.SendMessage(WM_TIMER, 1);
    dlg.link.FlashText(FALSE);
    dlg.link.GetWindowText(s);
    EXPECT_EQ(std::string(s), "Hello");
    // The real timer runs at 500 ms.
    dlg.link.FlashText(TRUE);
    // 650 ms falls between the first tick at 500 and the second at 1000, so the text has flipped
    // exactly once.
    Pump(650);
    dlg.link.GetWindowText(s);
    EXPECT_EQ(std::string(s), "");
    dlg.link.FlashText(FALSE);
    dlg.link.GetWindowText(s);
    EXPECT_EQ(std::string(s), "Hello");
}

TEST_F(SkinControls, LinkFontSettersChainAndLimitTheFace) {
    dlg.link.SetFontBold(TRUE).SetFontItalic(TRUE).SetFontUnderline(TRUE).SetFontSize(13).SetFontName(
        CString(std::string(40, 'F').c_str()));
    const LOGFONT& lf = dlg.link.GetLogFont();
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    // A negative lfHeight asks for a character height of 13, where a positive one would mean the
    // cell height.
    EXPECT_EQ(lf.lfHeight, -13);
    // lfFaceName holds 32 characters including the terminating null, so 31 of the 40 remain.
    EXPECT_EQ(std::string(lf.lfFaceName), std::string(31, 'F'));
    dlg.link.SetLink(FALSE);
    // Without SS_NOTIFY a static control does not tell its parent about clicks.
    EXPECT_FALSE(dlg.link.GetStyle() & SS_NOTIFY);
    dlg.link.SetLink(TRUE);
    EXPECT_TRUE(dlg.link.GetStyle() & SS_NOTIFY);
}

TEST_F(SkinControls, LinkBackgroundComesFromItsBrush) {
    // With no text, no letter can cover the pixel sampled in the middle of the label.
    dlg.link.SetWindowText("");
    dlg.link.SetBkColor(RGB(1, 2, 3));
    dlg.link.Invalidate();
    EXPECT_EQ(At(kLinkX + 80, kLinkY + 10), RGB(1, 2, 3));
}

}  // namespace
