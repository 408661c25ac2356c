// Flat scroll bars: what a window's bars answer after each kind of change, the
// position kept inside range and page, properties, and windows never initialised.
#include "ui_fixture.h"

using namespace user_test;

namespace {

// Each test gets a new window that has not been initialised for flat bars, so no range, position
// or property carries over from another test.
class FlatScrollBars : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = CreateWindowEx(0, RecorderClass(), "bars", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(hwnd);
    }
    void TearDown() override { DestroyWindow(hwnd); }
    SCROLLINFO Info(int code) {
        // Odd starting values reveal a field the call did not fill. The page is unsigned, so it
        // gets 99 where the others get -9.
        SCROLLINFO si{sizeof si, SIF_ALL, -9, -9, 99, -9, -9};
        EXPECT_TRUE(FlatSB_GetScrollInfo(hwnd, code, &si));
        return si;
    }
    HWND hwnd = nullptr;
};

TEST_F(FlatScrollBars, AWindowNotInitialisedHasNoBars) {
    int lo = 7, value = 7;
    // The upper limit may be null, and a refused call must leave the caller's lower limit at 7.
    EXPECT_FALSE(FlatSB_GetScrollRange(hwnd, SB_HORZ, &lo, nullptr));
    EXPECT_EQ(lo, 7);
    EXPECT_EQ(FlatSB_SetScrollPos(hwnd, SB_VERT, 5, TRUE), 0);
    EXPECT_FALSE(FlatSB_GetScrollProp(hwnd, WSB_PROP_VSTYLE, &value));
    EXPECT_FALSE(FlatSB_ShowScrollBar(hwnd, SB_BOTH, FALSE));
    EXPECT_FALSE(InitializeFlatSB(nullptr));
    EXPECT_EQ(UninitializeFlatSB(nullptr), E_FAIL);
}

TEST_F(FlatScrollBars, PositionsStayInsideTheRangeLessThePage) {
    ASSERT_TRUE(InitializeFlatSB(hwnd));
    SCROLLINFO fresh = Info(SB_VERT);
    EXPECT_EQ(fresh.nMin, 0);
    EXPECT_EQ(fresh.nMax, 100);
    EXPECT_EQ(fresh.nPage, 0u);
    EXPECT_EQ(fresh.nPos, 0);

    // Range 10 to 60, page 11, position 40. The last field, the track position, is not named in
    // the mask.
    SCROLLINFO set{sizeof set, SIF_RANGE | SIF_PAGE | SIF_POS, 10, 60, 11, 40, 0};
    EXPECT_EQ(FlatSB_SetScrollInfo(hwnd, SB_VERT, &set, TRUE), 40);
    // The rows depend on their order: each `previous` is the position kept by the row before, and
    // the first is the 40 set above.
    struct Case {
        int asked, kept, previous;
    } cases[] = {
        {45, 45, 40},  // inside
        {51, 50, 45},  // the last whole page starts at 60 - 11 + 1
        {9, 10, 50},   // below the range
        {-5, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(FlatSB_SetScrollPos(hwnd, SB_VERT, c.asked, TRUE), c.previous);
        EXPECT_EQ(FlatSB_GetScrollPos(hwnd, SB_VERT), c.kept);
    }
    // The horizontal bar is a bar of its own.
    EXPECT_EQ(Info(SB_HORZ).nMax, 100);

    // A page larger than the range is cut to it; a narrower range moves the position in.
    SCROLLINFO page{sizeof page, SIF_PAGE, 0, 0, 500, 0, 0};
    // Both ends count, so 10 to 60 holds 60 - 10 + 1 = 51 positions and the page of 500 is cut to
    // 51.
    FlatSB_SetScrollInfo(hwnd, SB_VERT, &page, FALSE);
    EXPECT_EQ(Info(SB_VERT).nPage, 51u);
    // -20 to -10 holds 11 positions, which cuts the page from 51 to 11. The highest position is
    // then -10 - 11 + 1 = -20, the only one left, and the old 10 moves there.
    EXPECT_TRUE(FlatSB_SetScrollRange(hwnd, SB_BOTH, -20, -10, TRUE));
    int lo = 0, hi = 0;
    EXPECT_TRUE(FlatSB_GetScrollRange(hwnd, SB_HORZ, &lo, &hi));
    EXPECT_EQ(lo, -20);
    EXPECT_EQ(hi, -10);
    SCROLLINFO after = Info(SB_VERT);
    EXPECT_EQ(after.nPage, 11u);
    EXPECT_EQ(after.nPos, -20);
    EXPECT_EQ(after.nTrackPos, -20);
}

TEST_F(FlatScrollBars, ArrowsVisibilityAndPropertiesAreKept) {
    ASSERT_TRUE(InitializeFlatSB(hwnd));
    EXPECT_TRUE(FlatSB_EnableScrollBar(hwnd, SB_HORZ, ESB_DISABLE_LEFT));
    EXPECT_FALSE(FlatSB_EnableScrollBar(hwnd, SB_HORZ, ESB_DISABLE_LEFT)) << "nothing changed";
    // Counts as a change because the horizontal bar still had an arrow disabled.
    EXPECT_TRUE(FlatSB_EnableScrollBar(hwnd, SB_BOTH, ESB_ENABLE_BOTH));
    EXPECT_TRUE(FlatSB_ShowScrollBar(hwnd, SB_VERT, FALSE));
    // 7 names no bar, so the call is refused.
    EXPECT_FALSE(FlatSB_ShowScrollBar(hwnd, 7, FALSE));

    int value = -1;
    ASSERT_TRUE(FlatSB_GetScrollProp(hwnd, WSB_PROP_VSTYLE, &value));
    EXPECT_EQ(value, FSB_REGULAR_MODE);
    ASSERT_TRUE(FlatSB_GetScrollProp(hwnd, WSB_PROP_CXVSCROLL, &value));
    EXPECT_EQ(value, GetSystemMetrics(SM_CXVSCROLL));
    // Setting accepts several properties joined in one call, while reading takes one at a time,
    // hence the loop.
    EXPECT_TRUE(FlatSB_SetScrollProp(hwnd, WSB_PROP_VSTYLE | WSB_PROP_HSTYLE, FSB_FLAT_MODE, TRUE));
    for (int prop : {WSB_PROP_VSTYLE, WSB_PROP_HSTYLE}) {
        ASSERT_TRUE(FlatSB_GetScrollProp(hwnd, prop, &value));
        EXPECT_EQ(value, FSB_FLAT_MODE);
    }
    EXPECT_TRUE(FlatSB_SetScrollProp(hwnd, WSB_PROP_HBKGCOLOR, RGB(1, 2, 3), FALSE));
    ASSERT_TRUE(FlatSB_GetScrollProp(hwnd, WSB_PROP_HBKGCOLOR, &value));
    // Colours pass through the same int as the other properties and are cast back to compare.
    EXPECT_EQ(static_cast<COLORREF>(value), RGB(1, 2, 3));
    EXPECT_FALSE(FlatSB_GetScrollProp(hwnd, WSB_PROP_VSTYLE | WSB_PROP_HSTYLE, &value)) << "one property at a time";
    // 0x1000 is not one of the property bits, so nothing is set.
    EXPECT_FALSE(FlatSB_SetScrollProp(hwnd, 0x1000, 1, FALSE));

    // Initialising again keeps the state; uninitialising forgets it.
    EXPECT_TRUE(InitializeFlatSB(hwnd));
    ASSERT_TRUE(FlatSB_GetScrollProp(hwnd, WSB_PROP_HBKGCOLOR, &value));
    EXPECT_EQ(static_cast<COLORREF>(value), RGB(1, 2, 3));
    // From here the window answers like one never initialised, and the read below fails again.
    EXPECT_EQ(UninitializeFlatSB(hwnd), S_OK);
    EXPECT_FALSE(FlatSB_GetScrollProp(hwnd, WSB_PROP_HBKGCOLOR, &value));
}

}  // namespace
