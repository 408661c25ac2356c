// The flat scroll bar wrapper: every call reaches the window it was given, and
// nothing is set before it has one.
#include <gtest/gtest.h>

#include "mfc/afxwin.h"
#include "ui/flat_scroll_wrapper.h"

namespace {

// A position is set past the end, read back through the wrapper and straight from the window, and
// then the wrapper is let go. Calls before a successful Initialize, or after Uninitialize, answer
// 0 rather than fail.
TEST(FlatScrollWrapper, DrivesTheBarsOfItsWindow) {
    CFlatScrollWrapper bars;
    EXPECT_FALSE(bars.Initialize(nullptr));
    EXPECT_EQ(bars.SetScrollRange(SB_VERT, 0, 50), 0);

    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "list", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    ASSERT_TRUE(bars.Initialize(&wnd));
    EXPECT_TRUE(bars.SetScrollRange(SB_VERT, 0, 50));
    SCROLLINFO page{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 10, 0, 0};
    bars.SetScrollInfo(SB_VERT, &page);
    EXPECT_EQ(bars.SetScrollPos(SB_VERT, 60), 0);
    // A page of 10 in the range 0 to 50 leaves 50 - 10 + 1 = 41 as the last position, so 60 is
    // pulled back to it.
    EXPECT_EQ(bars.GetScrollPos(SB_VERT), 41);
    EXPECT_EQ(::FlatSB_GetScrollPos(wnd.m_hWnd, SB_VERT), 41) << "the state is the window's own";
    int lo = -1, hi = -1;
    EXPECT_TRUE(bars.GetScrollRange(SB_VERT, &lo, &hi));
    EXPECT_EQ(hi, 50);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(bars.GetScrollInfo(SB_VERT, &info));
    EXPECT_EQ(info.nPage, 10u);
    EXPECT_TRUE(bars.SetScrollProp(WSB_PROP_VSTYLE, FSB_ENCARTA_MODE));
    int style = -1;
    EXPECT_TRUE(bars.GetScrollProp(WSB_PROP_VSTYLE, &style));
    EXPECT_EQ(style, FSB_ENCARTA_MODE);
    EXPECT_TRUE(bars.EnableScrollBar(SB_HORZ, ESB_DISABLE_BOTH));
    EXPECT_TRUE(bars.ShowScrollBar(SB_HORZ, FALSE));
    EXPECT_EQ(bars.Uninitialize(), S_OK);
    // The position was 41, so 0 shows the wrapper no longer reaches the window.
    EXPECT_EQ(bars.GetScrollPos(SB_VERT), 0);
    wnd.DestroyWindow();
}

}  // namespace
