// The wizard's controls and small dialogs: the step strip's states, the press-play
// balloon's shape and text, the fonts of the skinned button and text label, the About box.
#include <cstdio>

#include "wizard/wizard_about.h"
#include "wizard/wizard_controls.h"
#include "wizard/wizard_globals.h"
#include "wizard_fixture.h"

using namespace wizard_test;

namespace {

// Puts each control on a plain popup host built from an in-memory layout and judges it by its
// accessors and by the pixels of the host's picture. The fixture makes the host before a test and
// destroys it afterwards; a test subclasses one of the host's items or sets a balloon over it,
// pumps messages so that painting has happened, then grabs the window. The About box test stands
// apart, making its own dialog from a resource.
const DLGITEMLAYOUT kItems[] = {
    {1013, "Button", "", WS_VISIBLE, 0, 10, 10, 128, 31},
    {1020, "Button", "Record", WS_VISIBLE, 0, 10, 60, 238, 42},
    {1030, "Static", "", WS_VISIBLE, 0, 10, 120, 200, 30},
};
const DLGLAYOUT kHost = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 763, 540, "Host", nullptr, nullptr, 9, kItems, 3};

// A picture of a window, read pixel by pixel.
class Grab {
public:
    // The bitmap is this object's to delete. SelectObject returns the bitmap the DC came with,
    // kept so that the destructor can put it back.
    explicit Grab(HWND hwnd) : m_bitmap(UserGrabWindow(hwnd)), m_dc(::CreateCompatibleDC(nullptr)) {
        m_old = ::SelectObject(m_dc, m_bitmap);
    }
    // The order matters: GDI does not delete a bitmap still selected into a DC, so the old one
    // goes back first.
    ~Grab() {
        ::SelectObject(m_dc, m_old);
        ::DeleteDC(m_dc);
        ::DeleteObject(m_bitmap);
    }
    COLORREF At(int x, int y) const { return ::GetPixel(m_dc, x, y); }

private:
    HBITMAP m_bitmap;
    HDC m_dc;
    HGDIOBJ m_old;
};

// Takes a new picture on each call, and the temporary lives until the pixel is read. To read many
// pixels of one moment, keep a Grab instead.
COLORREF PixelAt(HWND hwnd, int x, int y) { return Grab(hwnd).At(x, y); }

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.CreateIndirect(&kHost));
        Pump();
    }
    // The window may be missing when SetUp failed or a test destroyed it.
    void TearDown() override {
        if (host.m_hWnd) host.DestroyWindow();
    }
    CDialog host;
};

TEST_F(ControlsTest, StripDrawsItsStateAndStateZeroOutsideTheRangeOrWhileDisabled) {
    CStripButton strip;
    ASSERT_TRUE(strip.SubclassDlgItem(1013, &host));
    strip.LoadStrip(IDB_WIZARD_STEPS, 128, 31, 9);
    ASSERT_TRUE(strip.IsLoaded());
    EXPECT_EQ(strip.GetStateCount(), 7) << "at most seven states";
    // Nine cells are asked for but seven count, so 6 is the last state drawn as itself: 7, 8 and
    // -1 fall back to 0. State 5 is in range and draws 0 only because the button is disabled.
    struct Case {
        int state;
        BOOL enabled;
        int drawn;
    } cases[] = {{3, TRUE, 3}, {6, TRUE, 6}, {7, TRUE, 0}, {8, TRUE, 0}, {-1, TRUE, 0}, {5, FALSE, 0}};
    for (const Case& c : cases) {
        strip.EnableWindow(c.enabled);
        strip.SetState(c.state);
        EXPECT_EQ(strip.DrawnState(), c.drawn) << c.state;
    }
    // The cells differ: state 6 lights marks that state 0 leaves dark.
    strip.EnableWindow(TRUE);
    strip.SetState(0);
    Pump();
    // Inside the sixth mark.
    const COLORREF dark = PixelAt(host.m_hWnd, 10 + 110, 10 + 15);
    strip.SetState(6);
    Pump();
    // The strip sits at (10, 10) in the host, so its own pixel (110, 15) is the host's (120, 25).
    EXPECT_NE(PixelAt(host.m_hWnd, 10 + 110, 10 + 15), dark);

    CStripButton missing;
    missing.LoadStrip(9999, 128, 31, 3);
    EXPECT_FALSE(missing.IsLoaded());
    // The strip object ends with this test but its window lives until TearDown, so the two are
    // parted here.
    strip.UnsubclassWindow();
}

TEST_F(ControlsTest, BalloonSitsCentredWithItsTextRectangleAndWrapsTheHint) {
    CWizardBalloonTip tip(&host);
    ASSERT_TRUE(tip.CreateTip());
    tip.ShowWindow(SW_SHOW);
    Pump();
    CRect r;
    tip.GetWindowRect(&r);
    host.ScreenToClient(&r);
    // Integer division: (763 - 240) / 2 = 261, so the balloon spans 261 to 501 across and 5 to 125
    // down.
    EXPECT_EQ(r, CRect((763 - 240) / 2, 5, (763 - 240) / 2 + 240, 5 + 120));
    // a = 230, h = 120: b = trunc(120 * 0.5 * 0.70710856) = 42, c = trunc(230 * 0.5 * ...) = 81.
    EXPECT_EQ(tip.GetTextRect(), CRect(115 - 81 + 10, 60 - 42, 115 + 81 + 10, 60 + 42));
    EXPECT_STREQ(tip.GetText(), "\nYou can start capturing by pressing [Play] on your camcorder or VCR");
    EXPECT_FALSE(tip.TextFitsOneLine());
    // Row 110 lies below the text rectangle, which ends at 60 + 42 = 102, so no letter can cover
    // this pixel.
    EXPECT_EQ(PixelAt(host.m_hWnd, r.left + 120, r.top + 110), CBalloonTip::kFillColor);
    UserSaveGrabForPeople(host.m_hWnd, "wizard_balloon.bmp");
    tip.Close();
    tip.DestroyWindow();
}

// A balloon whose shape cannot be made.
class UnshapedBalloon : public CWizardBalloonTip {
public:
    using CWizardBalloonTip::CWizardBalloonTip;

protected:
    // ERROR is the region functions' failure result, so the failed shape is reached without GDI
    // having to fail.
    int CombineShape(CRgn&) override { return ERROR; }
};

TEST_F(ControlsTest, ABalloonWithoutItsShapeStillDrawsItsEllipseAndAsksNothing) {
    UnshapedBalloon tip(&host);
    ASSERT_TRUE(tip.CreateTip());
    tip.ShowWindow(SW_SHOW);
    for (int i = 0; i < 3; ++i) {
        tip.Invalidate();
        Pump();
    }
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty()) << "painting never asks";
    CRect r;
    tip.GetWindowRect(&r);
    host.ScreenToClient(&r);
    EXPECT_EQ(PixelAt(host.m_hWnd, r.left + 120, r.top + 60), CBalloonTip::kFillColor);
    tip.DestroyWindow();
}

TEST_F(ControlsTest, SkinnedButtonAndLabelTakeTheWizardsFace) {
    CWizardSkinButton button;
    ASSERT_TRUE(button.SubclassDlgItem(1020, &host));
    EXPECT_TRUE(button.HasCaptionFont());
    EXPECT_TRUE(button.GetButtonStyle() & BS_OWNERDRAW);
    button.UnsubclassWindow();

    CWizardTextStatic label;
    ASSERT_TRUE(label.SubclassDlgItem(1030, &host));
    label.SetText("Is the picture shown?", 18, RGB(0, 0, 0), DT_CENTER, 700);
    EXPECT_STREQ(label.GetText(), "Is the picture shown?");
    Pump();
    Grab grab(host.m_hWnd);
    int dark = 0;
    // Samples the label's own area, 200 columns by 15 rows. Only pure black counts, so smoothed
    // letter edges do not.
    for (int x = 10; x < 210; ++x)
        for (int y = 120; y < 150; y += 2) dark += grab.At(x, y) == RGB(0, 0, 0);
    EXPECT_GT(dark, 10) << "the text is drawn";
    label.UnsubclassWindow();
}

TEST(AboutBox, ShowsTheTitleVersionAndAddressAsALink) {
    // Set before the dialog is constructed, because the product name is checked before any window
    // exists.
    g_suiteTitle = "kavrion Lumetra 3.0";
    CWizardAboutDialog about;
    EXPECT_STREQ(about.m_strProductName, "kavrion Lumetra 3.0");
    EXPECT_STREQ(about.m_strProductVersion, "Product Version : 3.0.16");
    ASSERT_TRUE(about.Create(IDD_WIZARD_ABOUT));
    about.ShowWindow(SW_SHOW);
    Pump();
    CString caption, link;
    about.GetWindowText(caption);
    about.GetDlgItemText(IDC_ABOUT_LINK, link);
    EXPECT_STREQ(caption, "kavrion Lumetra 3.0");
    EXPECT_STREQ(link, "https://www.kavrion.com/");
    // A static control tells its parent of clicks only with SS_NOTIFY, which the link needs.
    EXPECT_TRUE(about.GetDlgItem(IDC_ABOUT_LINK)->GetStyle() & SS_NOTIFY);
    UserSaveGrabForPeople(about.m_hWnd, "wizard_about.bmp");
    about.DestroyWindow();
}

}  // namespace
