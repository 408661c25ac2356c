// The balloon tip: its shape, where it sits on its parent, its text rectangle
// and that only its owner closes it.
#include "testing/temp_dir.h"
#include "skin_fixture.h"
#include "ui/balloon_tip.h"

using namespace ui_controls_test;

namespace {

const DLGLAYOUT kPage = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 300, "Page", nullptr, nullptr, 8, nullptr, 0};

class BalloonTip : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(page.CreateIndirect(&kPage));
        ASSERT_TRUE(tip.CreateTip());
        tip.ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override {
        if (tip.m_hWnd) tip.DestroyWindow();
        if (page.m_hWnd) page.DestroyWindow();
    }
    CDialog page;
    CBalloonTip tip{&page};
};

TEST_F(BalloonTip, SitsCentredNearTheTopWithItsTextRectangle) {
    CRect r;
    tip.GetWindowRect(&r);
    page.ScreenToClient(&r);
    EXPECT_EQ(r.Width(), 280);
    EXPECT_EQ(r.Height(), 140);
    EXPECT_EQ(r.left, (400 - 280) / 2);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(tip.GetTextRect(), CRect(50, 21, 240, 119));
    EXPECT_EQ(tip.GetParent()->m_hWnd, page.m_hWnd);
}

TEST_F(BalloonTip, IsShapedAsEllipseWithPointerAndFilled) {
    HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(tip.m_hWnd, rgn), ERROR);
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {
        {145, 70, true}, {5, 63, true}, {0, 0, false}, {2, 50, false}, {279, 0, false}, {275, 70, true},
    };
    for (const Case& c : cases) EXPECT_EQ(::PtInRegion(rgn, c.x, c.y) != 0, c.inside) << c.x << "," << c.y;
    ::DeleteObject(rgn);

    Pump();
    Grab g(page.m_hWnd);
    ASSERT_TRUE(g.Valid());
    const int ox = 60, oy = 5;
    EXPECT_EQ(g.At(ox + 145, oy + 125), CBalloonTip::kFillColor);
    EXPECT_EQ(g.At(ox + 2, oy + 20), g.At(2, 2));  // outside: the page shows
    COLORREF pointer = g.At(ox + 5, oy + 63);
    EXPECT_TRUE(pointer == CBalloonTip::kFillColor || pointer == CBalloonTip::kFrameColor);
    // The frame runs along the ellipse's left end.
    EXPECT_EQ(g.At(ox + 10, oy + 40 + 30), CBalloonTip::kFrameColor);
    // The hint is drawn in black inside the text rectangle, wrapped: it is wider than it.
    EXPECT_FALSE(tip.TextFitsOneLine());
    int dark = 0;
    for (int y = 21; y < 119; ++y)
        for (int x = 50; x < 240; x += 2) dark += g.At(ox + x, oy + y) == RGB(0, 0, 0);
    EXPECT_GT(dark, 20);
    UserSaveGrabForPeople(page.m_hWnd, "balloon_tip.bmp");
}

TEST_F(BalloonTip, EnterAndEscapeDoNotCloseItCloseDoes) {
    tip.SendMessage(WM_COMMAND, IDOK);
    tip.SendMessage(WM_COMMAND, IDCANCEL);
    Pump();
    EXPECT_TRUE(tip.IsWindowVisible());
    tip.Close();
    Pump();
    EXPECT_FALSE(tip.m_hWnd && tip.IsWindowVisible());
}

}  // namespace
