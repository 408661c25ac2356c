// The scroll bars that controls draw themselves look and answer alike whichever
// control carries them: a held part looks pressed only while the pointer is on
// it, and a bar too short for its thumb has none.
#include "ui_fixture.h"

#include "user/flatsb.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace user_test;

namespace {

// Rows, items or lines put into a host. Forty are more than a 200 pixel high control can show, so
// there is something to scroll.
constexpr int kRows = 40;

// A window that moves its flat bar's position as the bar tells it.
LRESULT CALLBACK FlatOwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m != WM_VSCROLL) return DefWindowProc(h, m, w, l);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    FlatSB_GetScrollInfo(h, SB_VERT, &si);
    const int page = static_cast<int>(si.nPage);
    const int code = LOWORD(w);
    // The new position is worked out from the bar's own page and position: at position 0 with a
    // page of 8, SB_PAGEDOWN gives 8. Codes not named here, such as SB_ENDSCROLL, fall through to
    // the present position, so ending a scroll moves nothing.
    const int to = code == SB_LINEUP       ? si.nPos - 1
                   : code == SB_LINEDOWN   ? si.nPos + 1
                   : code == SB_PAGEUP     ? si.nPos - page
                   : code == SB_PAGEDOWN   ? si.nPos + page
                   : code == SB_THUMBTRACK ? static_cast<SHORT>(HIWORD(w))
                                           : si.nPos;
    // The target is not clamped here. A line up at position 0 passes -1, and keeping to the range
    // is left to the bar.
    FlatSB_SetScrollPos(h, SB_VERT, to, TRUE);
    return 0;
}

// A control with a vertical bar along its right edge, at the parent's origin.
struct Host {
    // Goes into SCOPED_TRACE, so a failure in the shared loop tells which control it came from.
    const char* name;
    HWND window = nullptr;
    // Reads the scroll position from the control itself, as the index of the first visible row or
    // the bar's position, so that one set of expectations fits the different kinds of control.
    std::function<int()> pos;
};

// Makes one shown parent window and offers the four controls as Host values of the same shape.
// Tests press and read pixels through the parent, which works with the control's own coordinates
// because Child places it at 0, 0.
class ScrollBars : public ::testing::Test {
protected:
    void SetUp() override {
        parent = CreateWindowEx(0, RecorderClass(), "bars", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, nullptr, nullptr,
                                nullptr, nullptr);
        ShowWindow(parent, SW_SHOW);
        Drain();
        // The width of a vertical bar. The tests also use it as the height of the bar's arrows.
        cx = GetSystemMetrics(SM_CXVSCROLL);
    }
    // Destroying the parent takes along a child that a failed assertion might leave behind.
    void TearDown() override { DestroyWindow(parent); }

    HWND Child(const char* cls, DWORD style, int w, int h) {
        HWND c =
            CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, parent, nullptr, nullptr, nullptr);
        SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return c;
    }

    Host ListView(int w, int h) {
        HWND list = Child(WC_LISTVIEW, LVS_REPORT | LVS_NOCOLUMNHEADER, w, h);
        LVCOLUMN c{};
        c.mask = LVCF_WIDTH;
        // The column leaves room for the vertical bar, so the rows do not also call for a
        // horizontal bar, which would move the down arrow up.
        c.cx = w - cx;
        SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&c));
        for (int i = 0; i < kRows; ++i) {
            std::string text = "row " + std::to_string(i);
            LVITEM it{};
            it.mask = LVIF_TEXT;
            it.iItem = i;
            it.pszText = text.data();
            SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
        }
        return {"list view", list, [list] { return static_cast<int>(SendMessage(list, LVM_GETTOPINDEX, 0, 0)); }};
    }

    Host TreeView(int w, int h) {
        HWND tree = Child(WC_TREEVIEW, 0, w, h);
        // The returned function outlives this method and std::function may copy it, so the item
        // handles are held in a shared vector instead of a local one.
        auto items = std::make_shared<std::vector<HTREEITEM>>();
        for (int i = 0; i < kRows; ++i) {
            std::string text = "item " + std::to_string(i);
            TVINSERTSTRUCT in{};
            in.hParent = TVI_ROOT;
            in.hInsertAfter = TVI_LAST;
            in.item.mask = TVIF_TEXT;
            in.item.pszText = text.data();
            items->push_back(
                reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in))));
        }
        return {"tree view", tree, [tree, items] {
                    auto first = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
                    // Turns the first visible handle into its insertion index, comparable with a
                    // list's top index. A handle that is not found would give 40, the end of the
                    // vector.
                    return static_cast<int>(std::find(items->begin(), items->end(), first) - items->begin());
                }};
    }

    Host FlatBar(int w, int h) {
        // A static initialiser runs once per process, while this method runs once per test.
        // Registering the same class name a second time would fail.
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = FlatOwnerProc;
            wc.lpszClassName = "ScrollBarsFlatOwner";
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
            return RegisterClass(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        HWND owner = Child("ScrollBarsFlatOwner", WS_VSCROLL, w, h);
        InitializeFlatSB(owner);
        // Positions run from 0 to 39 with a page of 8, so the furthest position that still shows a
        // full page is 39 - 8 + 1 = 32.
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, kRows - 1, 8, 0, 0};
        FlatSB_SetScrollInfo(owner, SB_VERT, &si, TRUE);
        FlatSB_ShowScrollBar(owner, SB_HORZ, FALSE);
        return {"flat bar", owner, [owner] { return FlatSB_GetScrollPos(owner, SB_VERT); }};
    }

    Host ListBox(int w, int h) {
        // LBS_NOINTEGRALHEIGHT keeps the height exactly as asked. Without it the box would shrink
        // to whole rows, and the arrow positions that the tests compute from h would miss.
        HWND box = Child(WC_LISTBOX, WS_VSCROLL | LBS_NOINTEGRALHEIGHT, w, h);
        for (int i = 0; i < kRows; ++i)
            SendMessage(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("line " + std::to_string(i)).c_str()));
        return {"list box", box, [box] { return static_cast<int>(SendMessage(box, LB_GETTOPINDEX, 0, 0)); }};
    }

    // Each host made when its turn comes, so that it lies alone at the origin.
    std::vector<std::function<Host(int, int)>> Hosts() {
        // The functions capture this, so they are good only while the fixture lives.
        return {[this](int w, int h) { return ListView(w, h); }, [this](int w, int h) { return TreeView(w, h); },
                [this](int w, int h) { return FlatBar(w, h); }, [this](int w, int h) { return ListBox(w, h); }};
    }

    void Mouse(UINT kind, int x, int y) {
        UserSimulateMouse(parent, kind, x, y);
        // Messages that the input gave rise to, painting among them, are handled before the test
        // looks at the result.
        Drain();
    }
    COLORREF Pixel(int x, int y) {
        // Grabs the window afresh at each call, so a colour read earlier is never reused after the
        // mouse has moved.
        Canvas grab(UserGrabWindow(parent));
        return GetPixel(grab.dc, x, y);
    }

    HWND parent = nullptr;
    int cx = 0;
};

TEST_F(ScrollBars, AHeldPartLooksPressedOnlyWhileThePointerIsOnIt) {
    const int w = 200, h = 200;
    for (const auto& make : Hosts()) {
        const Host host = make(w, h);
        SCOPED_TRACE(host.name);
        ShowWindow(host.window, SW_SHOW);
        Drain();
        // With a bar 16 wide, x is 192, the middle of the bar. The down arrow then covers rows 184
        // to 199, corner is at 185, 185 and track at row 181.
        const int x = w - cx / 2;
        const POINT corner{w - cx + 1, h - cx + 1};  // inside the down arrow's edge
        const POINT track{x, h - cx - 3};            // the track just above the down arrow
        EXPECT_EQ(Pixel(track.x, track.y), GetSysColor(COLOR_SCROLLBAR)) << "the track at rest";
        // The look at rest is recorded, not assumed, since its colour may differ from one control
        // to another. The later checks compare against it.
        const COLORREF raised = Pixel(corner.x, corner.y);

        Mouse(WM_LBUTTONDOWN, x, h - cx / 2);
        EXPECT_EQ(host.pos(), 1) << "the press steps at once";
        const COLORREF sunken = Pixel(corner.x, corner.y);
        EXPECT_NE(sunken, raised);
        // Same height but far to the left of the bar. The button is still down, so the control
        // must hear of the move through its mouse capture.
        Mouse(WM_MOUSEMOVE, 20, h - cx / 2);
        EXPECT_EQ(Pixel(corner.x, corner.y), raised) << "off the arrow, still held";
        Mouse(WM_MOUSEMOVE, x, h - cx / 2);
        EXPECT_EQ(Pixel(corner.x, corner.y), sunken) << "back on it";
        Mouse(WM_LBUTTONUP, x, h - cx / 2);
        EXPECT_EQ(Pixel(corner.x, corner.y), raised);
        // Letting go must also release the capture, or the next host's mouse input would go to
        // this control.
        EXPECT_EQ(GetCapture(), nullptr);

        // The track between the thumb and the held pointer darkens while it pages.
        const int before = host.pos();
        // The point lies at the far end of the track, so after one page the thumb has not yet
        // reached it and the darkened track can be read there.
        Mouse(WM_LBUTTONDOWN, track.x, track.y);
        EXPECT_GT(host.pos(), before);
        EXPECT_EQ(Pixel(track.x, track.y), GetSysColor(COLOR_3DDKSHADOW));
        Mouse(WM_MOUSEMOVE, 20, track.y);
        EXPECT_EQ(Pixel(track.x, track.y), GetSysColor(COLOR_SCROLLBAR)) << "off the bar, still held";
        Mouse(WM_LBUTTONUP, 20, track.y);
        EXPECT_EQ(Pixel(track.x, track.y), GetSysColor(COLOR_SCROLLBAR));
        // The next host is made at the same origin, so this one has to go first or it would lie
        // over it.
        DestroyWindow(host.window);
        Drain();
    }
}

TEST_F(ScrollBars, ABarTooShortForItsThumbHasNoneAndOnlyItsArrowsWork) {
    // With arrows 16 high this is 37 pixels: 32 for the two arrows and 5 of track, too little for
    // a thumb.
    const int w = 160, h = 2 * GetSystemMetrics(SM_CXVSCROLL) + 5;
    for (const auto& make : Hosts()) {
        const Host host = make(w, h);
        SCOPED_TRACE(host.name);
        ShowWindow(host.window, SW_SHOW);
        Drain();
        const int x = w - cx / 2;
        // Half of 37 is 18, within the track's rows 16 to 20.
        EXPECT_EQ(Pixel(x, h / 2), GetSysColor(COLOR_SCROLLBAR)) << "no thumb on the track";
        Mouse(WM_LBUTTONDOWN, x, h / 2);
        Mouse(WM_LBUTTONUP, x, h / 2);
        EXPECT_EQ(host.pos(), 0) << "the track pages nothing";
        // Row 35 in the example, inside the down arrow, which covers rows 21 to 36.
        Mouse(WM_LBUTTONDOWN, x, h - 2);
        Mouse(WM_LBUTTONUP, x, h - 2);
        EXPECT_EQ(host.pos(), 1) << "the down arrow steps";
        DestroyWindow(host.window);
        Drain();
    }
}

}  // namespace
