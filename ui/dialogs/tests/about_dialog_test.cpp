// The About box: its caption and texts, the look of its link, and the web
// address opened when the link is clicked (through a stand-in xdg-open).
#include "dialog_fixture.h"
#include "testing/temp_dir.h"
#include "testing/xdg_open.h"
#include "ui/about_dialog.h"

#include <string>

using namespace dialog_test;

namespace {

const char kAddress[] = "https://www.kavrion.example/lumetra";  // string 30 of the test's table

// Looks at itself once shown, clicks its link, then closes.
class LookedAtAbout : public CAboutDialog {
public:
    std::string caption, name, version, link;
    LOGFONT linkFont{};
    int bluePixels = 0;
    bool handCursor = false;
    CRect linkRect;

protected:
    BOOL OnInitDialog() override {
        CAboutDialog::OnInitDialog();
        // Posted, not called: the message is handled in the modal loop, after OnInitDialog has
        // returned.
        PostMessage(WM_APP);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_APP) return CAboutDialog::WindowProc(message, wParam, lParam);
        // Lets waiting messages, paints among them, run before the window is read and grabbed.
        Pump();
        CString text;
        GetWindowText(text);
        caption = text;
        GetDlgItemText(IDC_PRODUCT_NAME, text);
        name = text;
        GetDlgItemText(IDC_PRODUCT_VERSION, text);
        version = text;
        GetDlgItemText(IDC_LINK, text);
        link = text;
        linkFont = m_link.GetLogFont();
        m_link.GetWindowRect(&linkRect);
        // The rectangle is used below to index the grabbed picture and to aim the click, both
        // taken relative to the dialog.
        ScreenToClient(&linkRect);
        handCursor = CountHandCursor();
        bluePixels = CountBluePixels();
        UserSaveGrabForPeople(m_hWnd, "about_box.bmp");
        CPoint middle = linkRect.CenterPoint();
        UserSimulateMouse(m_hWnd, WM_LBUTTONDOWN, middle.x, middle.y);
        UserSimulateMouse(m_hWnd, WM_LBUTTONUP, middle.x, middle.y);
        PostMessage(WM_COMMAND, IDOK);
        return 0;
    }

private:
    bool CountHandCursor() {
        // Tells the link that the mouse moved over its client area; GetCursor then gives the
        // cursor in force after its answer.
        m_link.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_link.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return ::GetCursor() == ::LoadCursor(nullptr, IDC_HAND);
    }
    int CountBluePixels() {
        HBITMAP grab = UserGrabWindow(m_hWnd);
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, grab);
        int blue = 0;
        for (int y = linkRect.top; y < linkRect.bottom; ++y)
            for (int x = linkRect.left; x < linkRect.right; ++x) {
                COLORREF c = ::GetPixel(dc, x, y);
                // Counts strongly blue pixels: RGB(0, 0, 255) passes, while white has red and
                // green at 255 and fails.
                blue += GetBValue(c) > 180 && GetRValue(c) < 90 && GetGValue(c) < 90;
            }
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        ::DeleteObject(grab);
        return blue;
    }
};

class AboutDialog : public testing_support::TempDirTest {
protected:
    testing_support::XdgOpenStandIn opener{tmp};
};

TEST_F(AboutDialog, ShowsTheProductAndOpensTheMakersAddress) {
    LookedAtAbout about;
    about.m_strProductName = "kavrion Lumetra 3.0";
    about.m_strProductVersion = "Version 3.0.1";
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_EQ(about.caption, "kavrion Lumetra 3.0");
    EXPECT_EQ(about.name, "kavrion Lumetra 3.0");
    EXPECT_EQ(about.version, "Version 3.0.1");
    EXPECT_EQ(about.link, kAddress);
    // A negative lfHeight names the character height, here 12, rather than the cell height.
    EXPECT_EQ(about.linkFont.lfHeight, -12);
    EXPECT_TRUE(about.linkFont.lfUnderline);
    EXPECT_TRUE(about.handCursor);
    EXPECT_GT(about.bluePixels, 20) << "the link is drawn in blue";

    EXPECT_EQ(opener.WaitForOpened(), std::string(kAddress) + "\n");
}

}  // namespace
