// The parameter panel opened through the control's Properties with the skin host:
// which controls each effect class enables, the spin ranges, the previous window a
// host hands back, the direction buttons, Apply, Close and WM_CLOSE, the time slider
// against the host's time, the notifications, and the preview frames.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "mfc/afxdisp.h"
#include "support/test_host.h"
#include "trans_prop_panel.h"
#include "transitions/trans_catalogue.h"
#include "user/test_hooks.h"
#include "win32/text.h"

namespace {

using namespace transctl_test;

// The page's part for the panel: a top-level window that hands out the preview
// pictures and hears when the panel closes.
struct ParentState {
    // Filled from the skin in SetUp and deleted in TearDown. ParentProc hands out the handles
    // themselves and keeps ownership.
    HBITMAP frames[2] = {};
    int closings = 0;
};
// A window procedure has no access to the fixture, so this state is global. It outlives each test,
// which is why SetUp resets the count and TearDown nulls the bitmaps after deleting them.
ParentState g_parent;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // wParam is the picture's index, 0 or 1. It is unsigned, so the single comparison bounds the
    // array access, and any larger index is answered with 0, meaning no bitmap.
    if (message == WM_TRANS_GET_PANEL_FRAME) return wParam < 2 ? reinterpret_cast<LRESULT>(g_parent.frames[wParam]) : 0;
    if (message == WM_TRANS_PANEL_CLOSING) {
        // Counts the panel's closings so a test can check that each way of closing tells the
        // parent.
        ++g_parent.closings;
        return 0;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

// Turns a class name into its catalogue index, which is what Open selects by. An unknown name
// gives -1, so callers assert that the result is not negative before they use it.
int IndexOfClass(const char* className) {
    for (int i = 0; i < kTransEffectCount; ++i)
        if (std::strcmp(g_transCatalogue[i].className, className) == 0) return i;
    return -1;
}

class Panel : public ::testing::Test {
protected:
    // The order matters: COM comes first, then the modules, and only then the control and the
    // skin. A failed assertion leaves SetUp at once, but gtest still runs TearDown, so TearDown
    // has to cope with members that are still null.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_TRUE(RegisterModules());
        control = CreateControl();
        ASSERT_TRUE(control);
        ASSERT_EQ(control->QueryInterface(IID_ITransEffectControl, reinterpret_cast<void**>(&effects)), S_OK);
        skin = CreateSkinHost();
        ASSERT_TRUE(skin);
        // The two pictures are looked up by name inside the TransPreview element. The call with
        // TRUE enters it and the call with FALSE leaves it again, so the two lookups must stay
        // between them.
        skin->EnterElement(u"TransPreview", TRUE);
        skin->GetBitmap(u"1", &g_parent.frames[0]);
        skin->GetBitmap(u"2", &g_parent.frames[1]);
        skin->EnterElement(u"TransPreview", FALSE);
        // The count is global and would otherwise carry over the closings of the test before.
        g_parent.closings = 0;
        // The class stays registered for later tests in the same process, where registering it
        // again fails. For that reason only the window's creation is checked, not the
        // registration.
        WNDCLASS wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = ::GetModuleHandle(nullptr);
        wc.lpszClassName = "PanelTestParent";
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        ::RegisterClass(&wc);
        // This window is both the parent passed to Properties and the target of the simulated
        // mouse input, so it is visible and a real top-level window.
        parent = ::CreateWindowEx(0, "PanelTestParent", "Panel test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 200,
                                  nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        // A test may have closed the panel itself and left an old handle in the member, so the
        // handle is tested before WM_CLOSE is sent to it.
        if (panel && ::IsWindow(panel)) ::SendMessage(panel, WM_CLOSE, 0, 0);
        // The smart pointers are members and would be destroyed only after TearDown has returned.
        // They are released by hand here so that no interface is let go after CoUninitialize.
        effects.Release();
        control.Release();
        skin.Release();
        if (parent) ::DestroyWindow(parent);
        // The parent window is destroyed before this loop, so it can no longer hand out a bitmap
        // that is being deleted.
        for (HBITMAP& b : g_parent.frames)
            if (b) ::DeleteObject(b), b = nullptr;
        CoUninitialize();
    }

    // Selects the effect, then calls Properties with the parent, the previous window and the skin,
    // and keeps the returned window in panel for the other helpers. It returns a value, so it can
    // use only EXPECT; callers assert on the handle themselves.
    HWND Open(int index, HWND previous = nullptr) {
        EXPECT_EQ(Put(control, dispidSelect, I4(index)), S_OK);
        VARIANT skinArg;
        VariantInit(&skinArg);
        skinArg.vt = VT_UNKNOWN;
        skinArg.punkVal = skin;
        // The variant carries a reference of its own, apart from the one held by the fixture's
        // smart pointer.
        skin->AddRef();
        VARIANT result;
        EXPECT_EQ(
            Call(control, dispidProperties,
                 {I8(reinterpret_cast<LONGLONG>(parent)), I8(reinterpret_cast<LONGLONG>(previous)), skinArg}, &result),
            S_OK);
        // Window handles cross the automation call as 64-bit integers in both directions, so the
        // result is read from llVal and cast back.
        panel = reinterpret_cast<HWND>(result.llVal);
        return panel;
    }

    // Clicks a child of the panel with the mouse, as a person would.
    void Click(int id) {
        // An assertion that fails here ends only Click, not the test that called it.
        HWND button = ::GetDlgItem(panel, id);
        ASSERT_NE(button, nullptr);
        RECT rc;
        ::GetWindowRect(button, &rc);
        // The window rectangle is in screen coordinates. A button from 100 to 140 has its center
        // at 120, which is then converted to the parent's client area, because the mouse input is
        // given to the parent.
        POINT center{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        ::ScreenToClient(parent, &center);
        // The move comes first so that the pointer is over the button before it is pressed, then
        // the press and release make one full click.
        UserSimulateMouse(parent, WM_MOUSEMOVE, center.x, center.y);
        UserSimulateMouse(parent, WM_LBUTTONDOWN, center.x, center.y);
        UserSimulateMouse(parent, WM_LBUTTONUP, center.x, center.y);
        // Lets the messages caused by the click be handled before the caller reads the panel or
        // the control.
        Pump(20);
    }

    // Reads the control's parameter text back as a map, so a test sees what the control holds
    // rather than what the panel shows. The line "direction=12045" becomes the key "direction"
    // with the value "12045". Asking for a name that is not in the text gives an empty string.
    std::map<std::string, std::string> Values() {
        std::map<std::string, std::string> values;
        std::string text = ParameterText(control);
        size_t pos = 0;
        while (pos < text.size()) {
            // Each line, the last one included, has to end with a newline, because the next search
            // starts one past the newline found here.
            size_t end = text.find('\n', pos);
            std::string line = text.substr(pos, end - pos);
            size_t eq = line.find('=');
            values[line.substr(0, eq)] = line.substr(eq + 1);
            pos = end + 1;
        }
        return values;
    }

    // Takes name=value lines in the same form that Values reads, and gives them to the control in
    // one property put.
    void SetParameters(const std::string& text) {
        VARIANT v = Text(text.c_str());
        ASSERT_EQ(Put(control, dispidParameter, v), S_OK);
        VariantClear(&v);
    }

    // TearDown releases these three pointers itself, so they are already empty when the fixture's
    // members are destroyed.
    com::ComPtr<IDispatch> control;
    com::ComPtr<ITransEffectControl> effects;
    com::ComPtr<ISkinHost> skin;
    HWND parent = nullptr;
    HWND panel = nullptr;
    // Outlives the control, which holds it to the end.
    TestTimeHost host;
};

// The controls each class uses: E edges, C corners, S spins, or single ids.
const std::map<std::string, std::set<int>>& ExpectedControls() {
    // The lambda runs once, on the first call, and later calls return the same table. That keeps
    // it cheap to ask for the table inside the loop over the effects.
    static const std::map<std::string, std::set<int>> table = [] {
        const std::set<int> edges{231, 232, 233, 234}, corners{236, 237, 238, 239}, spins{269, 270};
        // Builds the union of several groups. An id that occurs in two groups is kept once, so the
        // groups may overlap.
        auto join = [](std::initializer_list<std::set<int>> parts) {
            std::set<int> all;
            for (const auto& p : parts) all.insert(p.begin(), p.end());
            return all;
        };
        std::map<std::string, std::set<int>> t;
        for (const char* c : {"C_T_DoorOpen", "C_T_DoorClose", "C_T_Rolling", "C_T_Wipe", "C_T_DiagonalBase_Slide",
                              "C_T_Clock", "C_T_DoubleSweep", "C_T_Swap", "C_T_Shuffle", "C_T_Mesh", "C_T_StretchSide",
                              "C_T_StretchBarnDoor", "C_T_Funnel"})
            t[c] = edges;
        for (const char* c : {"C_T_3D_Rotate", "C_T_3D_RevolvingCube", "C_T_Rotate"}) t[c] = join({edges, {227}});
        for (const char* c : {"C_T_Tumble", "C_T_Tunnel", "C_T_WindshieldI", "C_T_StretchSlideWiping"})
            t[c] = join({edges, {241}});
        for (const char* c : {"C_T_ZipWipe", "C_T_BlindShowBase_BlindShowI", "C_T_BlindShowBase_BlindShowII",
                              "C_T_BlindShowBase_BoxLineIII", "C_T_CheckerBoard", "C_T_CheckerboardTriangle"})
            t[c] = join({edges, spins});
        t["C_T_DiagonalBase_Diagonal"] = corners;
        for (const char* c : {"C_T_BlindShowBase_BoxLineI", "C_T_BlindShowBase_BoxLineII"})
            t[c] = join({corners, spins});
        t["C_T_WindshieldII"] = join({corners, {241}});
        t["C_T_SwishEdge"] = join({edges, corners});
        for (const char* c : {"C_T_CrossZoom", "C_T_ZoomOver"}) t[c] = join({edges, corners, {235}});
        for (const char* c : {"C_T_Box", "C_T_ZoomIn"}) t[c] = join({edges, corners, {235, 241}});
        t["C_T_Slide"] = join({edges, corners, {241}});
        // A mixed case: the four edges, only two of the four corners, 241 and both spins, which
        // makes nine enabled controls.
        t["C_T_SlicesStretch"] = join({edges, {237, 239, 241}, spins});
        t["C_T_BarnDoorOpen"] = {233, 234};
        t["C_T_BarnDoorClose"] = {231, 232};
        t["C_T_BlindShowBase_LineCross"] = join({{232, 234}, spins});
        t["C_T_SlicesWipe"] = join({{232, 234, 241}, spins});
        for (const char* c :
             {"C_T_WipeSplit", "C_T_StretchSplit", "C_T_Blade", "C_T_ExpandShow", "C_T_ExpandShowCover"})
            t[c] = {232, 234, 241};
        t["C_T_SolidLines"] = {232, 234};
        // The two blind classes mirror each other: each uses one spin and leaves the other
        // disabled. The test about an unused spin depends on 270 being absent here.
        t["C_T_BlindVer"] = {232, 233, 235, 269};
        t["C_T_BlindHor"] = {231, 234, 235, 270};
        t["C_T_ZoomTrails"] = {269};
        for (const char* c : {"C_T_BlindShowBase_CrossFlex", "C_T_BlindShowBase_Alternation", "C_T_GlassBlock",
                              "C_T_RandomPixels", "C_T_Multicircle", "C_T_BlockTiles"})
            t[c] = spins;
        for (const char* c : {"C_T_noname3", "C_T_noname4"}) t[c] = join({spins, {241}});
        for (const char* c :
             {"C_T_QuadTwoStep", "C_T_Circle", "C_T_FourCornersBase_wipe", "C_T_QuadQuartoBase_wipe",
              "C_T_QuadDiagonal", "C_T_QuadQuartoBase_slide1", "C_T_QuadQuartoBase_slide2", "C_T_QuadQuartoBase_slide3",
              "C_T_FourCornersBase_slide", "C_T_FourCornersBase_stretch", "C_T_Spin", "C_T_Lens", "C_T_Radiator"})
            t[c] = {241};
        for (const char* c : {"C_T_FadeOutIn", "C_T_SpinIII", "C_T_CrossRotate"}) t[c] = {227};
        // Classes that use none of the controls still need an entry, because the test treats a
        // class missing from the table as a failure, not as an empty set.
        for (const char* c : {"C_T_QuadReveal", "C_T_SpreadOut", "C_T_SpreadOutII", "C_T_Fade", "C_T_SweepTurner",
                              "C_T_SweepWhirler", "C_T_Wheel", "C_T_A_NoName100", "C_T_CheckDoors", "C_T_Diffusion"})
            t[c] = {};
        return t;
    }();
    return table;
}

TEST_F(Panel, EveryEffectClassEnablesItsControlsAndSpinRange) {
    // The ids checked for every effect. An id that is in this list but not in the class's set must
    // be disabled, so the test catches controls enabled by mistake as well as those left out.
    const int editable[] = {227, 231, 232, 233, 234, 235, 236, 237, 238, 239, 241, 269, 270};
    // Only the classes that differ from the usual range of 1 to 50 are listed.
    const std::map<std::string, std::pair<int, int>> ranges = {
        {"C_T_RandomPixels", {1, 25}}, {"C_T_GlassBlock", {1, 10}},   {"C_T_noname3", {3, 50}},
        {"C_T_noname4", {3, 50}},      {"C_T_Multicircle", {10, 50}},
    };
    for (int index = 0; index < kTransEffectCount; ++index) {
        const char* cls = g_transCatalogue[index].className;
        // An effect class added to the catalogue stops the test here until the table has an entry
        // for it.
        auto expected = ExpectedControls().find(cls);
        ASSERT_NE(expected, ExpectedControls().end()) << cls;
        // The first pass has no panel and passes null. Each later pass names the open panel as the
        // previous window, so the same window is bound to the next effect and must drop the state
        // of the one before.
        ASSERT_NE(Open(index, panel), nullptr) << cls;
        for (int id : editable)
            EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(panel, id)) != 0, expected->second.count(id) == 1)
                << cls << " control " << id;
        auto range = ranges.count(cls) ? ranges.at(cls) : std::make_pair(1, 50);
        // The range is checked on both spins, even where the effect leaves one or both disabled.
        for (int spin : {269, 270}) {
            // Both values start at -1, which is in none of the ranges, so a spin that does not
            // answer cannot pass by chance.
            int lower = -1, upper = -1;
            ::SendMessage(::GetDlgItem(panel, spin), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                          reinterpret_cast<LPARAM>(&upper));
            EXPECT_EQ(std::make_pair(lower, upper), range) << cls;
        }
    }
    // Reopened with its own window as the previous one, the same panel is bound again.
    HWND first = panel;
    EXPECT_EQ(Open(3, first), first);
    // The same window handle alone would not prove the rebinding, so the name shown through the
    // skin is checked as well.
    EXPECT_EQ(SkinText(skin, u"TransName"), g_transCatalogue[3].displayName);
    Grab(parent, "transctl_panel");
}

// A window the host handed out before, standing for an earlier panel: it counts the
// WM_CLOSE it receives and stays.
int g_previousCloses = 0;

LRESULT CALLBACK PreviousProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // DefWindowProc would destroy the window on WM_CLOSE. Handling the message here keeps it
    // alive, so one window can serve several cases.
    if (message == WM_CLOSE) {
        ++g_previousCloses;
        return 0;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(Panel, APreviousWindowIsClosedUnlessItIsThePanelOrGone) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PreviousProc;
    wc.hInstance = ::GetModuleHandle(nullptr);
    wc.lpszClassName = "PanelTestPrevious";
    ::RegisterClass(&wc);
    HWND other = ::CreateWindowEx(0, "PanelTestPrevious", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    // Created while the other window exists, so the two handles differ, and destroyed only after
    // both are known to be valid. What remains is a handle that once named a real window.
    HWND gone = ::CreateWindowEx(0, "PanelTestPrevious", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                 wc.hInstance, nullptr);
    ASSERT_TRUE(other && gone);
    ::DestroyWindow(gone);

    // The panel's own handle is known only once a case has opened it, so the table names the kind
    // of window and the loop looks up the handle.
    enum Previous { kOther, kGone, kPanel };
    const struct {
        const char* when;
        bool panelOpen;
        Previous previous;
        int closes;
    } cases[] = {
        {"no panel yet, another window", false, kOther, 1},
        {"a panel open, another window", true, kOther, 1},
        {"no panel yet, a window that is gone", false, kGone, 0},
        {"a panel open, a window that is gone", true, kGone, 0},
        {"a panel open, its own window", true, kPanel, 0},
    };
    for (const auto& c : cases) {
        // Opens effect 0 only for cases that start with a panel. The second Open then asks for
        // effect 1, so a panel that was not bound again would still show the wrong name.
        HWND open = c.panelOpen ? Open(0) : nullptr;
        ASSERT_EQ(open != nullptr, c.panelOpen) << c.when;
        g_previousCloses = 0;
        HWND previous = c.previous == kOther ? other : c.previous == kGone ? gone : open;
        HWND reopened = Open(1, previous);
        ASSERT_NE(reopened, nullptr) << c.when;
        // In the second case, for example, the panel on effect 0 is open and the other window is
        // passed: that window gets one WM_CLOSE, and the panel is not replaced but bound to effect
        // 1.
        EXPECT_EQ(g_previousCloses, c.closes) << c.when;
        if (open) {
            EXPECT_EQ(reopened, open) << c.when << ": the one panel is bound again";
        }
        EXPECT_EQ(SkinText(skin, u"TransName"), g_transCatalogue[1].displayName) << c.when;
        ::SendMessage(reopened, WM_CLOSE, 0, 0);
        // The panel is closed at the end of each pass so that the next case starts without one, as
        // its panelOpen flag assumes.
        Pump(10);
    }
    ::DestroyWindow(other);
}

TEST_F(Panel, DirectionButtonsActAsOneChoice) {
    int wipe = IndexOfClass("C_T_Wipe");
    ASSERT_GE(wipe, 0);
    // Direction 0 belongs to none of the buttons, so the panel opens with no button checked and
    // the first click is a change from nothing to one choice.
    SetParameters("index=" + std::to_string(wipe) + "\ndirection=0\n");
    ASSERT_NE(Open(wipe), nullptr);
    // A code without a button leaves all of them unchecked.
    for (int id = 231; id <= 239; ++id) EXPECT_EQ(::SendMessage(::GetDlgItem(panel, id), BM_GETCHECK, 0, 0), 0) << id;
    Click(233);
    EXPECT_EQ(Values()["direction"], "12045");
    EXPECT_EQ(::SendMessage(::GetDlgItem(panel, 233), BM_GETCHECK, 0, 0), BST_CHECKED);
    // Choosing a second button must both store its own code and clear the first button, which is
    // checked through 233 below.
    Click(232);
    EXPECT_EQ(Values()["direction"], "12046");
    EXPECT_EQ(::SendMessage(::GetDlgItem(panel, 233), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The checked button clicked again stays checked and changes nothing.
    Click(232);
    EXPECT_EQ(::SendMessage(::GetDlgItem(panel, 232), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(Values()["direction"], "12046");
}

TEST_F(Panel, ApplyKeepsCloseRestoresAndWmCloseKeeps) {
    int blinds = IndexOfClass("C_T_BlindShowBase_BlindShowI");
    ASSERT_GE(blinds, 0);
    // The starting values for lines and direction differ from the edits made below, so a kept edit
    // and a restored value cannot be confused.
    const std::string start =
        "index=" + std::to_string(blinds) + "\nhorzlines=5\nvertlines=6\ndirection=12043\nbgcolor=255\ninvert=0\n";
    struct Case {
        const char* how;
        bool kept;
    } cases[] = {{"apply", true}, {"close", false}, {"wm_close", true}};
    for (const Case& c : cases) {
        SetParameters(start);
        // Cleared after the parameters are set, so only notifications from this pass's panel are
        // counted.
        host.changedCalls = 0;
        ASSERT_EQ(effects->SetTimeHost(&host), S_OK);
        ASSERT_NE(Open(blinds), nullptr);
        // Two edits follow, a direction and a line count. Setting the spin's position by message
        // does not notify its parent, so the WM_VSCROLL that a user's click would cause is sent by
        // hand, with the spin's handle in lParam.
        Click(234);  // direction 12044
        ::SendMessage(::GetDlgItem(panel, 269), UDM_SETPOS32, 0, 9);
        ::SendMessage(panel, WM_VSCROLL, SB_THUMBPOSITION, reinterpret_cast<LPARAM>(::GetDlgItem(panel, 269)));
        // The values are read while the panel is still open: edits reach the control at once, and
        // closing only decides whether they stay.
        EXPECT_EQ(Values()["horzlines"], "9") << c.how;
        EXPECT_EQ(Values()["direction"], "12044") << c.how;
        // One call for the direction and one for the spin is the least expected; further calls are
        // allowed.
        EXPECT_GE(host.changedCalls, 2) << c.how;
        if (std::string(c.how) == "apply") Click(IDOK);
        else if (std::string(c.how) == "close") Click(IDCANCEL);
        else ::SendMessage(panel, WM_CLOSE, 0, 0);
        Pump(20);
        EXPECT_FALSE(::IsWindow(panel)) << c.how;
        // Close must bring back both edited values, 9 to 5 and 12044 to 12043, while the other two
        // ways leave them as edited.
        EXPECT_EQ(Values()["horzlines"], c.kept ? "9" : "5") << c.how;
        EXPECT_EQ(Values()["direction"], c.kept ? "12044" : "12043") << c.how;
        // No edit touched this value, so it has to come through unchanged whichever way the panel
        // closes.
        EXPECT_EQ(Values()["bgcolor"], "255") << c.how;
        ASSERT_EQ(effects->SetTimeHost(nullptr), S_OK);
    }
    // One closing for each of the three passes: the parent is told even when the edits are thrown
    // away.
    EXPECT_EQ(g_parent.closings, 3);
}

TEST_F(Panel, ASpinTheEffectDoesNotUseIsLeftByEditsAndTakenByApply) {
    int ver = IndexOfClass("C_T_BlindVer");  // horizontal lines only
    ASSERT_GE(ver, 0);
    // 77 lies above the spin's upper limit of 50, so the control's value and the position shown by
    // the spin can be told apart.
    SetParameters("index=" + std::to_string(ver) + "\nhorzlines=4\nvertlines=77\n");
    ASSERT_NE(Open(ver), nullptr);
    HWND vertical = ::GetDlgItem(panel, 270);
    EXPECT_FALSE(::IsWindowEnabled(vertical));
    EXPECT_EQ(::SendMessage(vertical, UDM_GETPOS32, 0, 0), 50);  // the class's range ends at 50
    // The click edits the direction only. If an edit wrote back all the controls, 77 would turn
    // into 50 here.
    Click(235);
    EXPECT_EQ(Values()["direction"], "12047");
    EXPECT_EQ(Values()["vertlines"], "77");
    // Apply reads the disabled spin too, so the limited position 50 replaces 77, while 4 lies
    // within its range and stays as it was.
    Click(IDOK);
    EXPECT_EQ(Values()["vertlines"], "50");
    EXPECT_EQ(Values()["horzlines"], "4");
}

TEST_F(Panel, TheTimeSliderFollowsTheHostsRangeInHalfSeconds) {
    // One slider step is half a second: the range of 0 to 10 seconds becomes 0 to 20, and 2.0
    // seconds becomes position 4.
    host.minTime = 0.0;
    host.maxTime = 10.0;
    host.time = 2.0;
    ASSERT_EQ(effects->SetTimeHost(&host), S_OK);
    ASSERT_NE(Open(0), nullptr);
    HWND slider = ::GetDlgItem(panel, 202);
    EXPECT_EQ(::SendMessage(slider, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(::SendMessage(slider, TBM_GETRANGEMAX, 0, 0), 20);
    EXPECT_EQ(::SendMessage(slider, TBM_GETPOS, 0, 0), 4);
    EXPECT_EQ(SkinText(skin, u"TransTimeValue"), "2.0 sec");

    // A click on the track at position 7 sets 3.5 seconds.
    RECT rc;
    ::GetClientRect(slider, &rc);
    // Adding 19 before dividing by 20 rounds up, so the point is not left of seven twentieths of
    // the width. With a width of 150, 52.5 becomes 53.
    int x = (7 * rc.right + 19) / 20;
    POINT at{x, rc.bottom / 2};
    ::MapWindowPoints(slider, parent, &at, 1);
    UserSimulateMouse(parent, WM_LBUTTONDOWN, at.x, at.y);
    UserSimulateMouse(parent, WM_LBUTTONUP, at.x, at.y);
    Pump(20);
    EXPECT_EQ(::SendMessage(slider, TBM_GETPOS, 0, 0), 7);
    EXPECT_EQ(host.time, 3.5);
    EXPECT_EQ(SkinText(skin, u"TransTimeValue"), "3.5 sec");

    // The step buttons stop at the ends of the range but tell the time again.
    host.time = 10.0;
    ASSERT_EQ(effects->NotifyTimeChanged(0, 0), S_OK);
    EXPECT_EQ(::SendMessage(slider, TBM_GETPOS, 0, 0), 20);
    EXPECT_EQ(SkinText(skin, u"TransTimeValue"), "3.5 sec");  // a time notification leaves the text
    // The count is taken just before the click, so the check below sees only the call made by this
    // button.
    int sets = host.setTimeCalls;
    Click(261);
    EXPECT_EQ(::SendMessage(slider, TBM_GETPOS, 0, 0), 20);
    EXPECT_EQ(host.setTimeCalls, sets + 1);
    // The step back moves from 20 to 19, and 19 half seconds are 9.5.
    Click(259);
    EXPECT_EQ(::SendMessage(slider, TBM_GETPOS, 0, 0), 19);
    EXPECT_EQ(host.time, 9.5);

    // A new range is read with the time.
    host.maxTime = 20.0;
    // 12.25 seconds are 24.5 steps, so this value shows the rounding: the slider goes up to 25,
    // while the text with one decimal reads 12.2.
    host.time = 12.25;
    // Unlike the time notification above, this one also renews the text.
    ASSERT_EQ(effects->NotifyRangeChanged(1, 0, 0, 0, 0), S_OK);
    EXPECT_EQ(::SendMessage(slider, TBM_GETRANGEMAX, 0, 0), 40);
    EXPECT_EQ(::SendMessage(slider, TBM_GETPOS, 0, 0), 25);
    EXPECT_EQ(SkinText(skin, u"TransTimeValue"), "12.2 sec");
    Grab(parent, "transctl_panel_time");
}

TEST_F(Panel, WithoutATimeRangeTheTimeControlsGo) {
    // Makes the host refuse its range, which leaves the slider without limits to work with.
    host.failRange = true;
    ASSERT_EQ(effects->SetTimeHost(&host), S_OK);
    ASSERT_NE(Open(0), nullptr);
    HWND slider = ::GetDlgItem(panel, 202);
    EXPECT_FALSE(::IsWindowVisible(slider));
    EXPECT_FALSE(::IsWindowEnabled(slider));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(panel, 259)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(panel, 261)));
    EXPECT_EQ(SkinText(skin, u"TransTimeValue"), "");
    // The panel must not even ask for the time once the range has failed.
    EXPECT_EQ(host.getTimeCalls, 0);
}

std::vector<BYTE> Pixels(HBITMAP bitmap, LONG* width, LONG* height) {
    BITMAP bm{};
    ::GetObject(bitmap, sizeof bm, &bm);
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    BITMAPINFO info{};
    // The buffer below allows three bytes for each pixel, so the header has to describe a 24-bit
    // picture; a deeper format would write past its end.
    info.bmiHeader = Header(bm.bmWidth, bm.bmHeight);
    // Rows in a DIB are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes
    // 16, while 160 needs exactly 480. The vector starts zeroed, so padding that is not written
    // compares equal.
    std::vector<BYTE> bytes(static_cast<size_t>((bm.bmWidth * 3 + 3) & ~3) * bm.bmHeight);
    ::GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(bm.bmHeight), bytes.data(), &info, DIB_RGB_COLORS);
    return bytes;
}

// A picture scaled as the preview scales it.
std::vector<BYTE> Scaled(HBITMAP picture, LONG width, LONG height) {
    BITMAP bm{};
    ::GetObject(picture, sizeof bm, &bm);
    HDC screen = ::GetDC(nullptr);
    // Made to match the screen's DC, not a memory DC. A new memory DC holds a monochrome bitmap,
    // and a bitmap made to match it would lose the colors.
    HBITMAP target = ::CreateCompatibleBitmap(screen, width, height);
    HDC from = ::CreateCompatibleDC(screen), to = ::CreateCompatibleDC(screen);
    // The old objects are kept so that both bitmaps can be selected out again before the DCs are
    // deleted. GetDIBits also requires that the target is not selected into a DC when Pixels reads
    // it.
    HGDIOBJ oldFrom = ::SelectObject(from, picture), oldTo = ::SelectObject(to, target);
    ::SetStretchBltMode(to, COLORONCOLOR);
    ::StretchBlt(to, 0, 0, width, height, from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    ::SelectObject(from, oldFrom);
    ::SelectObject(to, oldTo);
    ::DeleteDC(from);
    ::DeleteDC(to);
    ::ReleaseDC(nullptr, screen);
    LONG w, h;
    // The size is already known to the caller, so w and h only satisfy the parameters of Pixels.
    std::vector<BYTE> bytes = Pixels(target, &w, &h);
    ::DeleteObject(target);
    return bytes;
}

TEST_F(Panel, ThePreviewRunsFromTheFirstPictureToTheEndState) {
    int fade = IndexOfClass("C_T_Fade");
    ASSERT_GE(fade, 0);
    ASSERT_NE(Open(fade), nullptr);
    auto first = reinterpret_cast<HBITMAP>(::SendMessage(panel, WM_TRANS_PANEL_PREVIEW, 0, 0));
    // Frame 14 is asked for as the end state. It must equal the second picture exactly, with
    // nothing of the first left in it.
    auto last = reinterpret_cast<HBITMAP>(::SendMessage(panel, WM_TRANS_PANEL_PREVIEW, 14, 0));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    LONG w = 0, h = 0;
    std::vector<BYTE> start = Pixels(first, &w, &h);
    // The 160 x 120 pictures fill the area inside the preview's 1-pixel frame.
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    // Compares every byte, so the preview and Scaled must use the same size and stretch mode; a
    // smoothing mode on either side would make the pictures differ.
    EXPECT_EQ(start, Scaled(g_parent.frames[0], w, h));
    EXPECT_EQ(Pixels(last, &w, &h), Scaled(g_parent.frames[1], w, h));
    ::DeleteObject(first);
    ::DeleteObject(last);
    Pump(400);
    Grab(parent, "transctl_panel_preview");
}

}  // namespace
