// One dialog from a layout with every skinned control together; its grab is
// kept as skin_test_dialog.bmp in $LUMETRA_GRAB_DIR, when set, for people to look at.
#include "testing/temp_dir.h"
#include "skin_fixture.h"
#include "ui/link_label.h"
#include "ui/skin_button.h"
#include "ui/skin_combo_box.h"
#include "ui/skin_progress.h"
#include "ui/skin_spin_button.h"
#include "ui/text_static.h"

using namespace ui_controls_test;

namespace {

// Stop is disabled by the layout itself, so it must show its disabled cell from the first paint.
// The progress bar is created as a plain "Button" window that CSkinProgress takes over, and the
// edit field stays unskinned.
const DLGITEMLAYOUT kItems[] = {
    {3001, "Static", "Recording", WS_VISIBLE, 0, 20, 16, 200, 24},
    {3002, "Button", "Start", WS_VISIBLE | WS_TABSTOP, 0, 20, 52, 80, 30},
    {3003, "Button", "Stop", WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 0, 110, 52, 80, 30},
    {3004, "Button", "", WS_VISIBLE, 0, 20, 96, 200, 10},
    {3005, "Edit", "5", WS_VISIBLE | WS_BORDER, 0, 20, 120, 40, 24},
    {3006, UPDOWN_CLASS, "", WS_VISIBLE, 0, 62, 120, 16, 24},
    {3007, "ComboBox", "", WS_VISIBLE | CBS_DROPDOWNLIST, 0, 90, 120, 130, 20},
    {3008, "Static", "https://example.org/", WS_VISIBLE | SS_NOTIFY, 0, 20, 156, 200, 20},
};
const DLGLAYOUT kLayout = {WS_POPUP | WS_VISIBLE, 0,       0,       0, 240,    190,
                           "Skinned controls",    nullptr, nullptr, 8, kItems, 8};

class ShowcaseDialog : public CDialog {
public:
    CTextStatic title;
    CSkinButton start, stop;
    CSkinProgress progress;
    CSkinSpinButton spin{kSpinStrip};
    CSkinComboBox combo{kComboArrow};
    CLinkLabel link;
    // The dialog's face colour, so that the title and the combo box blend into the dialog around
    // them.
    CBrush brush{::GetSysColor(COLOR_BTNFACE)};
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        title.SubclassDlgItem(3001, this);
        title.SetBackgroundBrush(brush);
        title.SetTextStyle("Recording", 16, RGB(44, 72, 112), DT_LEFT, 700);
        // Both buttons use the same strip of 80 x 30 cells, so any difference in their pixels
        // comes from their state.
        for (CSkinButton* b : {&start, &stop}) {
            b->SubclassDlgItem(b == &start ? 3002 : 3003, this);
            b->LoadBitmaps(kButtonStrip, 80, 30, FALSE);
            b->SetCaptionFont("Arial", 14, 700);
            b->SetShowCaption(TRUE);
        }
        CString tip("Start recording");
        start.SetToolTipText(&tip, TRUE);
        stop.SetDisabledCaptionColor(RGB(90, 94, 102));
        progress.SubclassDlgItem(3004, this);
        progress.SetBitmap(kProgressStrip);
        // On a bar 200 pixels wide, position 50 puts the split at column 100; the test samples
        // column 50 on one side and 150 on the other.
        progress.SetPos(50);
        spin.SubclassDlgItem(3006, this);
        combo.SubclassDlgItem(3007, this);
        combo.SetBackgroundBrush(brush);
        combo.SetFrameColor(RGB(10, 10, 10));
        combo.SetTextColor(RGB(10, 10, 10));
        combo.AddString("DVD");
        combo.AddString("Video CD");
        combo.SetCurSel(0);
        link.SubclassDlgItem(3008, this);
        // Each setter returns the label, which lets the calls be chained.
        link.SetTextColor(RGB(0, 0, 238)).SetBkColor(::GetSysColor(COLOR_BTNFACE)).SetFontUnderline(TRUE);
        return TRUE;
    }
};

// One grab serves all the checks. Each point is the control's position in kItems plus an offset
// inside the control, so moving an item there means changing the numbers here.
TEST(SkinDialog, EveryControlDrawsItsSkinInOneDialog) {
    ShowcaseDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&kLayout));
    Pump();
    Grab g(dlg.m_hWnd);
    ASSERT_TRUE(g.Valid());
    // Start in its normal cell, Stop in its last cell, the bar split at half.
    EXPECT_EQ(g.At(20 + 5, 52 + 15), StripPixel(kButtonStrip, 5, 15));
    // The disabled cell is the fifth, so its column 5 is column 4 * 80 + 5 = 325 of the strip.
    EXPECT_EQ(g.At(110 + 5, 52 + 15), StripPixel(kButtonStrip, 4 * 80 + 5, 15));
    // The filled part comes from the strip's second band, 10 rows down: row 2 of the bar is row 12
    // of the strip. The unfilled part, checked next, uses row 2 directly.
    EXPECT_EQ(g.At(20 + 50, 96 + 2), StripPixel(kProgressStrip, 50, 12));
    EXPECT_EQ(g.At(20 + 150, 96 + 2), StripPixel(kProgressStrip, 150, 2));
    EXPECT_EQ(g.At(62 + 3, 120 + 5), StripPixel(kSpinStrip, 3, 5));
    EXPECT_EQ(g.At(90, 120 + 5), RGB(10, 10, 10));
    testing_support::TempDir out;
    EXPECT_TRUE(UserGrabWindowToFile(dlg.m_hWnd, out.file("skin_test_dialog.bmp").c_str()));
    EXPECT_TRUE(UserSaveGrabForPeople(dlg.m_hWnd, "skin_test_dialog.bmp"));
    // The window goes while the control members and the brush it uses still exist.
    dlg.DestroyWindow();
}

}  // namespace
