// Windows: creation and destruction order, the window tree, geometry, window
// longs and texts, showing and minimising.
#include "ui_fixture.h"

using namespace user_test;

namespace {

// Log() is one static list for the whole test program, so it is emptied before each test, or
// messages from earlier windows would be counted. There is no TearDown: a test destroys the
// windows it makes, and destroying the top one takes its children along.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { Log().clear(); }
    // The default style lacks WS_VISIBLE, so the window starts hidden and a test that needs it
    // shown passes the flag or calls ShowWindow. WS_POPUP alone gives no border or caption, so the
    // client area is the full w by h and starts at x, y on the screen.
    HWND Top(DWORD style = WS_POPUP, int x = 100, int y = 50, int w = 300, int h = 200) {
        return CreateWindowEx(0, RecorderClass(), "top", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    }
    HWND Child(HWND parent, int id, int x, int y, int w, int h) {
        // For a WS_CHILD window the menu argument carries the control id. The int is widened to
        // pointer size before it becomes a handle.
        return CreateWindowEx(0, RecorderClass(), "child", WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
};

TEST_F(WindowTest, CreationSendsNcCreateCreateSizeMoveInOrderWithTheCreateParams) {
    int token = 42;
    HWND h = CreateWindowEx(0, RecorderClass(), "title", WS_POPUP, 10, 20, 300, 200, nullptr, nullptr, nullptr, &token);
    ASSERT_TRUE(h);
    // MessagesOf keeps the order of the log and repeats duplicates, so this checks both the
    // sequence and that each of the four came exactly once.
    EXPECT_EQ(MessagesOf(h, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(LastCreateParams(), &token);
    for (const Seen& s : Log()) {
        // Both messages pack two 16-bit values into lParam, low word first: width and height for
        // WM_SIZE, x and y of the client area for WM_MOVE. With no frame these equal the numbers
        // given to CreateWindowEx.
        if (s.msg == WM_SIZE) {
            EXPECT_EQ(s.lParam, MAKELPARAM(300, 200));
        }
        if (s.msg == WM_MOVE) {
            EXPECT_EQ(s.lParam, MAKELPARAM(10, 20));
        }
    }
    char buf[16];
    EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "title");
    EXPECT_TRUE(DestroyWindow(h));
}

// Answering WM_CREATE with -1 makes CreateWindowEx destroy the half-made window and return null.
LRESULT CALLBACK RefuseCreate(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_CREATE) return -1;
    return DefWindowProc(h, m, w, l);
}

TEST_F(WindowTest, UnknownClassAndRefusedCreateGiveNoWindow) {
    // Cleared first, so that the code read below must come from the failed creation.
    SetLastError(0);
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), 1407u);
    // A child without a parent is refused too.
    EXPECT_EQ(CreateWindowEx(0, RecorderClass(), "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);

    WNDCLASS wc{};
    wc.lpfnWndProc = RefuseCreate;
    wc.lpszClassName = "Refuser";
    ASSERT_TRUE(RegisterClass(&wc));
    EXPECT_FALSE(RegisterClass(&wc));  // registered once only
    EXPECT_EQ(CreateWindowEx(0, "Refuser", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    // A class can be unregistered only when no window of it is left, so this also shows that the
    // refused window is gone.
    EXPECT_TRUE(UnregisterClass("Refuser", nullptr));
}

TEST_F(WindowTest, DestroySendsDestroyParentFirstAndNcDestroyChildFirst) {
    HWND top = Top();
    HWND child = Child(top, 7, 0, 0, 10, 10);
    HWND grandchild = Child(child, 8, 0, 0, 5, 5);
    Log().clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Seen& s : Log())
        if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) order.emplace_back(s.hwnd, s.msg);
    // WM_DESTROY travels down the tree and WM_NCDESTROY comes back up, so a parent's children
    // still exist while it handles WM_DESTROY, and its own last message comes after theirs.
    std::vector<std::pair<HWND, UINT>> expected = {{top, WM_DESTROY},        {child, WM_DESTROY},
                                                   {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
                                                   {child, WM_NCDESTROY},    {top, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    for (HWND h : {top, child, grandchild}) EXPECT_FALSE(IsWindow(h));
    // Zero is also a legal control id, so only the last error tells a dead handle from a window
    // whose id is 0.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtr(child, GWLP_ID), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(WindowTest, TreeLookupsAndEnumerationFollowCreationOrder) {
    HWND top = Top();
    HWND a = Child(top, 100, 0, 0, 10, 10);
    HWND b = Child(top, 101, 20, 0, 10, 10);
    HWND inner = Child(a, 102, 1, 1, 5, 5);
    EXPECT_EQ(GetParent(a), top);
    EXPECT_EQ(GetParent(inner), a);
    EXPECT_EQ(GetDlgItem(top, 101), b);
    EXPECT_EQ(GetDlgItem(top, 102), nullptr);  // only direct children
    EXPECT_EQ(GetDlgCtrlID(inner), 102);
    EXPECT_TRUE(IsChild(top, inner));
    EXPECT_FALSE(IsChild(b, inner));
    // A new child goes behind its older siblings, so the first one made is on top and GW_HWNDNEXT
    // leads to the one made after it.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetAncestor(inner, GA_ROOT), top);

    std::vector<HWND> seen;
    EnumChildWindows(
        top,
        [](HWND h, LPARAM l) -> BOOL {
            // The lambda captures nothing, as it must convert to a plain function pointer, so the
            // vector's address comes in through lParam. Returning TRUE keeps the enumeration
            // going.
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    // Depth first: a's own child is listed before a's sibling b.
    EXPECT_EQ(seen, (std::vector<HWND>{a, inner, b}));
    DestroyWindow(top);
}

TEST_F(WindowTest, GeometryMapsThroughNestedChildren) {
    HWND top = Top(WS_POPUP, 100, 50, 300, 200);
    HWND a = Child(top, 1, 10, 20, 100, 100);
    HWND inner = Child(a, 2, 5, 6, 30, 30);
    RECT r;
    ASSERT_TRUE(GetWindowRect(inner, &r));
    // Offsets add up through the parents: 100 + 10 + 5 = 115 across and 50 + 20 + 6 = 76 down. The
    // right edge is 115 + 30 = 145.
    EXPECT_EQ(r.left, 115);
    EXPECT_EQ(r.top, 76);
    EXPECT_EQ(r.right, 145);
    // A client rectangle starts at 0, 0, so right and bottom are simply the width and height.
    ASSERT_TRUE(GetClientRect(inner, &r));
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 30);
    POINT p{0, 0};
    ClientToScreen(inner, &p);
    EXPECT_EQ(p.x, 115);
    EXPECT_EQ(p.y, 76);
    ScreenToClient(top, &p);
    // Back from the screen to top's client area: 115 - 100 = 15 and 76 - 50 = 26.
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 26);
    POINT pts[1] = {{0, 0}};
    MapWindowPoints(inner, top, pts, 1);
    EXPECT_EQ(pts[0].x, 15);

    Log().clear();
    // SWP_NOZORDER makes the null insert-after handle ignored. Position and size both change,
    // hence one message of each kind.
    ASSERT_TRUE(SetWindowPos(a, nullptr, 40, 30, 50, 60, SWP_NOZORDER));
    EXPECT_EQ(Count(a, WM_SIZE), 1);
    EXPECT_EQ(Count(a, WM_MOVE), 1);
    GetWindowRect(inner, &r);
    // The grandchild keeps its place inside a and moves with it: 100 + 40 + 5 = 145.
    EXPECT_EQ(r.left, 145);
    Log().clear();
    MoveWindow(a, 40, 30, 50, 60, TRUE);  // no change: neither size nor move reported
    EXPECT_EQ(Count(a, WM_SIZE), 0);
    EXPECT_EQ(Count(a, WM_MOVE), 0);
    DestroyWindow(top);
}

// Subclass procedure that looks up the procedure it replaced in the window's "old" property on
// every message, so the property has to be there whenever a message arrives. Only WM_USER + 1 has
// its answer changed.
LRESULT CALLBACK Doubling(HWND h, UINT m, WPARAM w, LPARAM l) {
    WNDPROC old = reinterpret_cast<WNDPROC>(GetProp(h, "old"));
    if (m == WM_USER + 1) return 2 * CallWindowProc(old, h, m, w, l);
    return CallWindowProc(old, h, m, w, l);
}

TEST_F(WindowTest, WindowLongsStylesExtraBytesAndSubclassing) {
    HWND top = Top();
    HWND c = Child(top, 5, 0, 0, 10, 10);
    EXPECT_EQ(GetWindowLongPtr(c, GWLP_ID), 5);
    SetWindowLongPtr(c, GWLP_ID, 9);
    EXPECT_EQ(GetDlgItem(top, 9), c);
    // SetWindowLongPtr returns the previous value, which is 0 for user data not yet set.
    EXPECT_EQ(SetWindowLongPtr(c, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtr(c, GWLP_USERDATA), 1234);
    // RecorderClass asks for 16 extra bytes, so an 8-byte value at offset 8 fills bytes 8 to 15,
    // the last place where one fits.
    SetWindowLongPtr(c, 8, 0x1122334455667788LL);
    EXPECT_EQ(GetWindowLongPtr(c, 8), 0x1122334455667788LL);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtr(c, 16), 0);  // past the 16 extra bytes
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_TRUE(GetWindowLong(c, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(GetWindowLong(c, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(IsWindowVisible(c));  // its parent is hidden

    EXPECT_EQ(SendMessage(c, WM_USER + 1, 3, 4), 7);
    WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Doubling)));
    SetProp(c, "old", reinterpret_cast<HANDLE>(old));
    // RecorderProc still answers 3 + 4 = 7, and Doubling makes it 14.
    EXPECT_EQ(SendMessage(c, WM_USER + 1, 3, 4), 14);
    EXPECT_EQ(RemoveProp(c, "old"), reinterpret_cast<HANDLE>(old));
    SetWindowLongPtr(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    EXPECT_EQ(SendMessage(c, WM_USER + 1, 3, 4), 7);
    DestroyWindow(top);
}

TEST_F(WindowTest, TextsRoundTripAndTruncate) {
    HWND top = Top();
    ASSERT_TRUE(SetWindowText(top, "Capture settings"));
    EXPECT_EQ(GetWindowTextLength(top), 16);
    char small[8];
    // Eight bytes hold seven characters and the terminator, and the count returned leaves the
    // terminator out.
    EXPECT_EQ(GetWindowText(top, small, sizeof small), 7);
    EXPECT_STREQ(small, "Capture");
    HWND c = Child(top, 3, 0, 0, 1, 1);
    // The value travels as unsigned, and the last argument, TRUE, has it written with its sign as
    // "-25". The read below needs the same flag.
    SetDlgItemInt(top, 3, static_cast<UINT>(-25), TRUE);
    BOOL ok = FALSE;
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(top, 3, &ok, TRUE)), -25);
    EXPECT_TRUE(ok);
    SetWindowText(c, "12x");
    // Trailing letters make the whole text invalid instead of giving 12. The verdict comes through
    // ok, since a returned 0 could be a real number.
    GetDlgItemInt(top, 3, &ok, FALSE);
    EXPECT_FALSE(ok);
    DestroyWindow(top);
}

TEST_F(WindowTest, ShowHideAndEnableNotifyTheWindow) {
    HWND top = Top();
    Log().clear();
    // ShowWindow returns whether the window was visible before the call, not whether it succeeded.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(top));
    EXPECT_EQ(Count(top, WM_SHOWWINDOW), 1);
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(top));
    // EnableWindow returns whether the window was disabled before, so disabling an enabled one
    // gives FALSE.
    EXPECT_FALSE(EnableWindow(top, FALSE));
    EXPECT_FALSE(IsWindowEnabled(top));
    EXPECT_TRUE(EnableWindow(top, TRUE));  // it was disabled
    EXPECT_EQ(Count(top, WM_ENABLE), 2);
    DestroyWindow(top);
}

// Who minimises or restores the window in a step: the program, through ShowWindow
// or the system menu, or the desktop (its buttons, the taskbar).
enum class By { Show, SysCommand, Desktop };

TEST_F(WindowTest, MinimisedStateFollowsTheProgramAndTheDesktopAlike) {
    HWND top = Top(WS_POPUP | WS_VISIBLE);
    ASSERT_FALSE(IsIconic(top));
    // The steps share one window, so each row starts from the state the row above left, and moving
    // a row changes what the later ones should expect. The second minimise in a row from the
    // desktop, for example, sends no WM_SIZE because nothing changes.
    struct Step {
        By by;
        int what;  // show command, system command, or 1 (minimise) / 0 (restore) from the desktop
        bool iconic;
        int size;  // the WM_SIZE kind sent, -1 for none
    } steps[] = {
        {By::Show, SW_MINIMIZE, true, SIZE_MINIMIZED},
        {By::Show, SW_SHOW, true, -1},  // showing keeps it minimised
        {By::Desktop, 0, false, SIZE_RESTORED},
        {By::Desktop, 1, true, SIZE_MINIMIZED},
        {By::Desktop, 1, true, -1},
        {By::Show, SW_RESTORE, false, SIZE_RESTORED},
        {By::SysCommand, SC_MINIMIZE, true, SIZE_MINIMIZED},
        {By::Desktop, 0, false, SIZE_RESTORED},
        {By::Show, SW_SHOWMINNOACTIVE, true, SIZE_MINIMIZED},
        {By::SysCommand, SC_RESTORE, false, SIZE_RESTORED},
        {By::Show, SW_SHOWMINIMIZED, true, SIZE_MINIMIZED},
        {By::Show, SW_SHOWNORMAL, false, SIZE_RESTORED},
        {By::Desktop, 0, false, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(step.by) << " " << step.what);
        Log().clear();
        // With nothing left to repaint, an update region found after the step must come from the
        // step itself.
        ValidateRect(top, nullptr);
        if (step.by == By::Show) ShowWindow(top, step.what);
        else if (step.by == By::SysCommand) SendMessage(top, WM_SYSCOMMAND, step.what, 0);
        else ASSERT_TRUE(UserSimulateDesktopMinimize(top, step.what));
        UserProcessPending();
        EXPECT_EQ(IsIconic(top) != FALSE, step.iconic);
        // Minimised is a state apart from hidden: an iconic window still counts as visible.
        EXPECT_TRUE(IsWindowVisible(top));
        std::vector<Seen> sizes;
        for (const Seen& s : Log())
            if (s.hwnd == top && s.msg == WM_SIZE) sizes.push_back(s);
        // A step that changes nothing must send no WM_SIZE, and the repaint check below is skipped
        // for it.
        if (step.size < 0) {
            EXPECT_TRUE(sizes.empty());
            continue;
        }
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(static_cast<int>(sizes[0].wParam), step.size);
        // The size reported is the full 300 by 200 even when the window is being minimised.
        EXPECT_EQ(sizes[0].lParam, MAKELPARAM(300, 200));
        // Either way the whole window paints again: its icon, or its face.
        RECT dirty{};
        // The repaint may already have run as WM_PAINT or still be waiting as an update region, so
        // either is accepted. A right edge of 300 means the region reaches the full width.
        EXPECT_TRUE(Count(top, WM_PAINT) > 0 || (GetUpdateRect(top, &dirty, FALSE) && dirty.right == 300));
    }
    DestroyWindow(top);
}

TEST_F(WindowTest, AHiddenWindowShownMinimisedComesUpMinimisedAndTheDesktopRestoresIt) {
    HWND top = Top();
    ShowWindow(top, SW_SHOWMINIMIZED);
    UserProcessPending();
    EXPECT_TRUE(IsWindowVisible(top));
    EXPECT_TRUE(IsIconic(top));
    ShowWindow(top, SW_HIDE);
    EXPECT_TRUE(IsIconic(top));  // hiding keeps the state for the next show
    // SW_SHOW makes the window visible without restoring it, so it comes back minimised until the
    // desktop restores it below.
    ShowWindow(top, SW_SHOW);
    UserProcessPending();
    EXPECT_TRUE(IsIconic(top));
    ASSERT_TRUE(UserSimulateDesktopMinimize(top, FALSE));
    UserProcessPending();
    EXPECT_FALSE(IsIconic(top));
    DestroyWindow(top);
}

}  // namespace
