// The effect browser page in a host's property frame: the rows of each group, the
// drag data, the docked panel and its closing, the skin version, a page without a
// skin host, the views; and its two workers: icons per group, the hover animation,
// switching groups while icons arrive, and a page destroyed while both run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "mfc/afxole.h"
#include "support/test_host.h"
#include "transitions/trans_base.h"
#include "transitions/trans_catalogue.h"
#include "user/test_hooks.h"
#include "win32/text.h"

namespace {

using namespace transctl_test;

constexpr int kList = 201;

// Plays the part of the property frame: Open takes the page through site, objects, activation and
// showing, Close takes it back in reverse. The tests work on the page from outside, through window
// messages, simulated mouse input and the state the skin host reports.
class Page : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_TRUE(RegisterModules());
        skin = CreateSkinHost();
        ASSERT_TRUE(skin);
        control = CreateControl();
        ASSERT_TRUE(control);
        frame = ::CreateWindowEx(0, "Static", "Page test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 520, 460, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        // The page goes first because it uses the control, the skin host and the frame window;
        // each of these is let go only afterwards.
        Close();
        control.Release();
        skin.Release();
        if (frame) ::DestroyWindow(frame);
        CoUninitialize();
    }

    // Opens the page as a property frame does.
    void Open(bool withSkin = true) {
        // The fixture owns the site while the page uses it, so Close has to take the site away
        // from the page before this pointer is replaced or destroyed.
        site = std::make_unique<TestPageSite>(withSkin ? static_cast<IUnknown*>(skin.Get()) : nullptr);
        ASSERT_EQ(CoCreateInstance(CLSID_KvEditTransPropPage, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                   reinterpret_cast<void**>(&page)),
                  S_OK);
        ASSERT_EQ(page->SetPageSite(site.get()), S_OK);
        IUnknown* objects[1] = {control};
        ASSERT_EQ(page->SetObjects(1, objects), S_OK);
        RECT rc{10, 10, 490, 430};
        ASSERT_EQ(page->Activate(frame, &rc, FALSE), S_OK);
        ASSERT_EQ(page->Show(SW_SHOW), S_OK);
        // IPropertyPage hands out no window handle, so the page's window is found as the first
        // child of the frame.
        window = ::GetWindow(frame, GW_CHILD);
        ASSERT_NE(window, nullptr);
        list = ::GetDlgItem(window, kList);
        ASSERT_NE(list, nullptr);
        Pump(30);
    }
    void Close() {
        // The check lets a test close the page itself and TearDown call this once more.
        if (page) {
            page->Deactivate();
            page->SetObjects(0, nullptr);
            page->SetPageSite(nullptr);
            page.Release();
        }
        window = list = nullptr;
    }

    int Rows() { return static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); }
    LVITEM Item(int row) {
        LVITEM item{};
        // Only two fields are asked for: lParam, where the page keeps the catalogue index, and
        // iImage, the place in the image list.
        item.mask = LVIF_PARAM | LVIF_IMAGE;
        item.iItem = row;
        ::SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
        return item;
    }
    void Click(HWND parentTop, HWND target) {
        RECT rc;
        ::GetWindowRect(target, &rc);
        // The middle of the target is worked out on the screen and then converted to the client
        // area of the top window, which is what the simulated mouse takes. The move comes before
        // the press, as with a real mouse.
        POINT c{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        ::ScreenToClient(parentTop, &c);
        UserSimulateMouse(parentTop, WM_MOUSEMOVE, c.x, c.y);
        UserSimulateMouse(parentTop, WM_LBUTTONDOWN, c.x, c.y);
        UserSimulateMouse(parentTop, WM_LBUTTONUP, c.x, c.y);
        Pump(10);
    }
    void ClickGroup(int id) { Click(frame, ::GetDlgItem(window, id)); }
    // Moves the mouse over a row of the list (-1: over the page beside the list).
    void HoverRow(int row) {
        POINT at{2, 2};
        ::MapWindowPoints(window, frame, &at, 1);
        if (row >= 0) {
            // LVM_GETITEMRECT reads from the left field which part of the row is wanted, so
            // LVIR_ICON goes in there and is overwritten by the result.
            RECT item{LVIR_ICON, 0, 0, 0};
            ::SendMessage(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&item));
            at = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
            ::MapWindowPoints(list, frame, &at, 1);
        }
        UserSimulateMouse(frame, WM_MOUSEMOVE, at.x, at.y);
    }
    HWND DockedPanel() {
        com::ComPtr<ISkinHostState> state;
        skin->QueryInterface(IID_ISkinHostState, reinterpret_cast<void**>(&state));
        HWND panel = nullptr;
        state->GetAttachedWindow(u"TransPropPanel", &panel);
        // The skin host may still name a window that has been destroyed or hidden, so the handle
        // counts only while it is a visible window.
        return panel && ::IsWindow(panel) && ::IsWindowVisible(panel) ? panel : nullptr;
    }
    int Calls(const char16_t* operation) {
        com::ComPtr<ISkinHostState> state;
        skin->QueryInterface(IID_ISkinHostState, reinterpret_cast<void**>(&state));
        int count = 0;
        state->GetCallCount(operation, &count);
        return count;
    }
    // Waits until every row of the group shows its own icon.
    bool WaitForIcons(int ms = 10000) {
        for (int waited = 0; waited < ms; waited += 20) {
            bool all = Rows() > 0;
            // Images 0 to 14 are the common image and the 14 preview frames, so the icon of row r
            // is image r + 15: row 0 has 15, row 17 has 32. An empty list counts as not ready.
            for (int r = 0; r < Rows() && all; ++r) all = Item(r).iImage == r + 15;
            if (all) return true;
            Pump(20);
        }
        return false;
    }

    com::ComPtr<ISkinHost> skin;
    com::ComPtr<IDispatch> control;
    std::unique_ptr<TestPageSite> site;
    com::ComPtr<IPropertyPage> page;
    HWND frame = nullptr;
    HWND window = nullptr;
    HWND list = nullptr;
};

TEST_F(Page, EachGroupListsItsEffectsByCatalogueIndex) {
    Open();
    struct Group {
        int button, key, rows, firstIndex;
    } groups[] = {{258, 0, 8, 0}, {262, 1, 10, 45}, {264, 2, 37, 8}, {263, 4, 11, 55}, {265, 5, 18, 66}};
    for (const Group& g : groups) {
        // The page opens with the group of button 258, so that one is looked at without a click.
        if (g.button != 258) ClickGroup(g.button);
        ASSERT_EQ(Rows(), g.rows) << g.button;
        for (int r = 0; r < g.rows; ++r) {
            EXPECT_EQ(Item(r).lParam, g.firstIndex + r) << g.button;
            EXPECT_EQ(g_transCatalogue[g.firstIndex + r].group, g.key);
        }
        // Exactly one group button may be checked, the one whose effects are listed.
        for (int id : {258, 262, 264, 263, 265})
            EXPECT_EQ(::SendMessage(::GetDlgItem(window, id), BM_GETCHECK, 0, 0),
                      id == g.button ? BST_CHECKED : BST_UNCHECKED);
    }
    // The checked group clicked again stays checked and the list is not filled again.
    LVITEM marked{};
    // The text of row 0 is overwritten as a marker; filling the list again would replace it with
    // the effect's own.
    marked.mask = LVIF_TEXT;
    char text[] = "marked";
    marked.pszText = text;
    ::SendMessage(list, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&marked));
    ClickGroup(265);
    EXPECT_EQ(::SendMessage(::GetDlgItem(window, 265), BM_GETCHECK, 0, 0), BST_CHECKED);
    char back[32] = {};
    LVITEM read{};
    read.mask = LVIF_TEXT;
    read.pszText = back;
    read.cchTextMax = sizeof back;
    ::SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&read));
    EXPECT_STREQ(back, "marked");
}

// A window that takes drops and keeps the "KavrionControl" text it was given.
class DropCatcher : public COleDropTarget {
public:
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_COPY; }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_COPY; }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint) override {
        // Registering a format name that exists already returns the same number, so this matches
        // the format the page registered under that name.
        HGLOBAL block = data->GetGlobalData(static_cast<CLIPFORMAT>(::RegisterClipboardFormat("KavrionControl")));
        if (!block) return FALSE;
        // The text is copied out as a zero-terminated string before the block is unlocked and
        // freed; the receiver owns the block it was given.
        text = static_cast<const char*>(::GlobalLock(block));
        ::GlobalUnlock(block);
        ::GlobalFree(block);
        return TRUE;
    }
    std::string text;
};

TEST_F(Page, ADraggedRowHandsOverTheClassAndItsCatalogueIndex) {
    Open();
    CWnd target;
    // The target begins at x = 600, to the right of the frame, which ends at 520, so the drop
    // point lies over no other test window.
    ASSERT_TRUE(target.CreateEx(0, AfxRegisterWndClass(0), "drop here", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 0, 200,
                                200, nullptr, nullptr));
    DropCatcher catcher;
    ASSERT_TRUE(catcher.Register(&target));
    RECT tr;
    target.GetWindowRect(&tr);
    struct Case {
        int group, row, index;
    } cases[] = {{258, 3, 3}, {263, 2, 57}};
    for (const Case& c : cases) {
        ClickGroup(c.group);
        // Emptied for each case, so that a drop that never arrives cannot pass with the text of
        // the one before.
        catcher.text.clear();
        // The path must be queued before the notification, which returns only when the drag is
        // over. The first point holds the left button down, the second has it released, and that
        // is the drop.
        UserQueueDragPath({{tr.left + 50, tr.top + 50, MK_LBUTTON, FALSE}, {tr.left + 60, tr.top + 60, 0, FALSE}});
        NMLISTVIEW nm{};
        nm.hdr.hwndFrom = list;
        nm.hdr.idFrom = kList;
        // The notification is sent to the page as the list would send it, so the drag starts
        // without a real mouse movement over the row.
        nm.hdr.code = LVN_BEGINDRAG;
        nm.iItem = c.row;
        ::SendMessage(window, WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&nm));
        EXPECT_EQ(catcher.text, "{214CAF08-34A9-4655-B8C7-066270529D57};index=" + std::to_string(c.index));
    }
    // The drop target is unregistered while its window still exists.
    catcher.Revoke();
    target.DestroyWindow();
}

TEST_F(Page, TheEditedEffectsPanelDocksAndGoesWhenThePageMoves) {
    Open();
    RECT full;
    ::GetWindowRect(list, &full);
    Pump(800);  // the panel opens half a second after the page
    HWND panel = DockedPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(::GetParent(panel), window);
    RECT shorter, docked;
    ::GetWindowRect(list, &shorter);
    ::GetWindowRect(panel, &docked);
    // The list gives up the 150 of the panel and a gap of 3; the panel window itself is 5 higher
    // than 150.
    EXPECT_EQ(shorter.bottom - shorter.top, (full.bottom - full.top) - 150 - 3);
    EXPECT_EQ(docked.bottom - docked.top, 150 + 5);
    Grab(frame, "transctl_page_docked");

    // Moving the page closes the panel and gives the list its height back.
    ::SetWindowPos(window, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump(20);
    EXPECT_FALSE(::IsWindow(panel));
    RECT back;
    ::GetWindowRect(list, &back);
    // The full height must return, not only the panel vanish: the list was shortened when the
    // panel docked.
    EXPECT_EQ(back.bottom - back.top, full.bottom - full.top);

    // A resize does the same to a panel docked again.
    IUnknown* objects[1] = {control};
    // Handing the page the same control again is enough to bring the panel back, after the same
    // delay as on opening.
    page->SetObjects(1, objects);
    Pump(800);
    panel = DockedPanel();
    ASSERT_NE(panel, nullptr);
    ::SetWindowPos(window, nullptr, 0, 0, 470, 420, SWP_NOMOVE | SWP_NOZORDER);
    // The page was 480 by 420 and is now 470 by 420: a change of the width alone closes the panel.
    Pump(20);
    EXPECT_FALSE(::IsWindow(panel));
}

TEST_F(Page, TheSkinIsAppliedAgainOnlyWhenItsVersionGrows) {
    Open();
    int sections = Calls(u"SelectSection");
    // The number of section selections tells how often the page has applied the skin; opening it
    // counts as one.
    EXPECT_EQ(sections, 1);
    IUnknown* objects[1] = {control};
    page->SetObjects(1, objects);
    // The skin version is unchanged, so the second SetObjects must not read the skin again.
    EXPECT_EQ(Calls(u"SelectSection"), sections);
    com::ComPtr<ISkinHostState> state;
    skin->QueryInterface(IID_ISkinHostState, reinterpret_cast<void**>(&state));
    state->SetSkinVersion(2);
    page->SetObjects(1, objects);
    EXPECT_EQ(Calls(u"SelectSection"), sections + 1);
    // Applying the skin again leaves the list with the eight rows of its group, neither emptied
    // nor filled twice.
    EXPECT_EQ(Rows(), 8);
}

TEST_F(Page, WithoutASkinHostTheEffectsAreListedByName) {
    Open(false);
    EXPECT_EQ(Rows(), 8);
    // The list has no image list at all in this case, so its rows are told apart only by their
    // text.
    EXPECT_EQ(::SendMessage(list, LVM_GETIMAGELIST, LVSIL_NORMAL, 0), 0);
    char name[64] = {};
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.pszText = name;
    item.cchTextMax = sizeof name;
    ::SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(name, g_transCatalogue[0].displayName);
    Grab(frame, "transctl_page_unskinned");
}

TEST_F(Page, TheViewsShowIconsAndTitlesIconsOrTitles) {
    Open();
    ASSERT_TRUE(WaitForIcons());
    Grab(frame, "transctl_page_icon_title");
    struct View {
        int button;
        DWORD style;
        const char* grab;
    } views[] = {{269, LVS_ICON, "transctl_page_icon"}, {270, LVS_LIST, "transctl_page_title"}};
    for (const View& v : views) {
        // BM_SETCHECK tells the parent nothing, so the click is made up of two messages: one that
        // checks the button and the BN_CLICKED command that the page acts on.
        HWND button = ::GetDlgItem(window, v.button);
        ::SendMessage(button, BM_SETCHECK, BST_CHECKED, 0);
        ::SendMessage(window, WM_COMMAND, MAKEWPARAM(v.button, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        Pump(50);
        // The mask cuts the view type out of the list's other style bits.
        EXPECT_EQ(::GetWindowLong(list, GWL_STYLE) & LVS_TYPEMASK, v.style);
        Grab(frame, v.grab);
    }
    // In icon-only view the rows sit on a grid of 95 by 85.
    HWND icon = ::GetDlgItem(window, 269);
    ::SendMessage(icon, BM_SETCHECK, BST_CHECKED, 0);
    ::SendMessage(window, WM_COMMAND, MAKEWPARAM(269, BN_CLICKED), reinterpret_cast<LPARAM>(icon));
    // The loop ended in the title view, so the icon view was chosen again first. The grid starts
    // at 10, 10; row 1 is one cell to the right, at x = 10 + 95 = 105, in the same line.
    POINT second{};
    ::SendMessage(list, LVM_GETITEMPOSITION, 1, reinterpret_cast<LPARAM>(&second));
    EXPECT_EQ(second.x, 10 + 95);
    EXPECT_EQ(second.y, 10);
}

// ---- the workers ----

std::vector<BYTE> ImagePixels(HWND list, int image, LONG width, LONG height) {
    // The image is drawn into a bitmap and read back as 24-bit rows, so what is compared is what
    // the list would show, including the effect of any mask.
    auto images = reinterpret_cast<HIMAGELIST>(::SendMessage(list, LVM_GETIMAGELIST, LVSIL_NORMAL, 0));
    HDC screen = ::GetDC(nullptr);
    HBITMAP target = ::CreateCompatibleBitmap(screen, width, height);
    HDC dc = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(dc, target);
    ImageList_Draw(images, image, dc, 0, 0, ILD_NORMAL);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    // The bitmap has left the device context by now; GetDIBits must not be given a bitmap that is
    // still selected into one.
    BITMAPINFO info{};
    info.bmiHeader = Header(width, height);
    std::vector<BYTE> bytes(static_cast<size_t>(width) * height * 3);
    ::GetDIBits(nullptr, target, 0, static_cast<UINT>(height), bytes.data(), &info, DIB_RGB_COLORS);
    ::DeleteObject(target);
    return bytes;
}

std::vector<BYTE> Rows24(HBITMAP bitmap, LONG width, LONG height) {
    BITMAPINFO info{};
    // Used with a width of 48, a row takes 144 bytes, a multiple of 4, so width * height * 3 bytes
    // hold the whole picture without padding.
    info.bmiHeader = Header(width, height);
    std::vector<BYTE> bytes(static_cast<size_t>(width) * height * 3);
    ::GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(height), bytes.data(), &info, DIB_RGB_COLORS);
    return bytes;
}

// Adds to the page fixture an independent rendering of the icons, so that what the workers deliver
// can be checked by its pixels and not only by image numbers.
class Workers : public Page {
protected:
    // The icon the page should show for an effect: its frame at its preview
    // position over the skin's two list pictures.
    std::vector<BYTE> ExpectedIcon(int index) {
        // The pictures are looked up by name inside the section and element entered before, and
        // the element is left again afterwards. The page uses the same skin host, so these calls
        // also count in what Calls reports.
        skin->SelectSection(u"TransPage");
        skin->EnterElement(u"TransList", TRUE);
        HBITMAP a = nullptr, b = nullptr;
        skin->GetBitmap(u"TRANS1", &a);
        skin->GetBitmap(u"TRANS2", &b);
        skin->EnterElement(u"TransList", FALSE);
        std::vector<BYTE> first = Rows24(a, 48, 56), second = Rows24(b, 48, 56), dest(first.size(), 0);
        ::DeleteObject(a);
        ::DeleteObject(b);
        // The position is the effect's own preview percentage: a percent of 40, for example, would
        // render at 0.4.
        std::unique_ptr<CTransBase> effect(CreateTransEffect(index));
        BITMAPINFOHEADER h = Header(48, 56);
        effect->Render(&h, first.data(), second.data(), dest.data(), effect->percent / 100.0);
        return dest;
    }
};

TEST_F(Workers, EveryRowGetsTheIconOfItsOwnEffect) {
    Open();
    ASSERT_TRUE(WaitForIcons());
    // Fade's icon has black in it: a mask would have made holes there.
    for (int r = 0; r < Rows(); ++r)
        EXPECT_EQ(ImagePixels(list, r + 15, 48, 56), ExpectedIcon(static_cast<int>(Item(r).lParam))) << r;
}

TEST_F(Workers, SwitchingGroupsWhileIconsArriveKeepsOnlyTheNewGroupsIcons) {
    Open();
    ClickGroup(264);  // 37 rows: icons still arriving
    // The switches follow each other without waiting for icons, so results for a group already
    // left may still be on their way when the next one is filled.
    ClickGroup(262);
    ClickGroup(264);
    ClickGroup(265);
    ASSERT_TRUE(WaitForIcons());
    auto images = reinterpret_cast<HIMAGELIST>(::SendMessage(list, LVM_GETIMAGELIST, LVSIL_NORMAL, 0));
    // 15 common images and one for each of the 18 rows make 33; an icon added for an earlier group
    // would raise the count.
    EXPECT_EQ(ImageList_GetImageCount(images), 15 + 18);
    // The first, a middle and the last row stand for catalogue indices 66, 75 and 83.
    for (int r : {0, 9, 17}) EXPECT_EQ(ImagePixels(list, r + 15, 48, 56), ExpectedIcon(66 + r)) << r;
}

TEST_F(Workers, HoveringPlaysFourteenFramesThenCycles) {
    Open();
    ASSERT_TRUE(WaitForIcons());
    HoverRow(2);
    // Frames arrive one by one; the row cycles through image 0 and the frames.
    std::set<int> shown, all;
    for (int i = 0; i <= 14; ++i) all.insert(i);
    for (int waited = 0; waited < 6000 && !std::includes(shown.begin(), shown.end(), all.begin(), all.end());
         waited += 10) {
        Pump(10);
        shown.insert(Item(2).iImage);
    }
    EXPECT_TRUE(std::includes(shown.begin(), shown.end(), all.begin(), all.end()));
    // Once all have arrived, the row shows nothing but image 0 and the 14 frames.
    shown.clear();
    // 40 rounds of 25 make about a second of watching.
    for (int i = 0; i < 40; ++i) {
        Pump(25);
        shown.insert(Item(2).iImage);
    }
    // The largest number seen is at most 14, so the row's own icon, image 17, no longer appears
    // between the frames.
    EXPECT_LE(*shown.rbegin(), 14);
    // Leaving the row gives it its icon back.
    HoverRow(-1);
    Pump(20);
    EXPECT_EQ(Item(2).iImage, 2 + 15);
}

TEST_F(Workers, ThePageGoesPromptlyWithBothWorkersRunning) {
    Open();
    HoverRow(1);
    ClickGroup(264);
    // The icons are not waited for, so the 37-row group is still being worked on when the hover
    // starts its previews and the page is closed.
    HoverRow(5);
    auto start = std::chrono::steady_clock::now();
    // The time taken covers the whole of Close. Threads that Stop joins hold it up until their
    // bodies see the flag, so a body that polls too rarely would show here.
    Close();
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(2));
    Pump(50);  // nothing left behind reaches a page that has gone
}

TEST_F(Workers, AWorkersControlLeavesTheUsersPanelOpen) {
    Open();
    Pump(800);
    HWND panel = DockedPanel();
    ASSERT_NE(panel, nullptr);
    // Each control closes the panel as it goes only if the panel shows an effect of its own; the
    // panel here belongs to the user's control, which lives on.
    HoverRow(0);  // the preview worker's control comes and goes
    ClickGroup(262);
    ClickGroup(258);
    // Each group's icon worker made a control and let it go again.
    ASSERT_TRUE(WaitForIcons());
    Pump(100);
    EXPECT_TRUE(::IsWindow(panel));
    // The same handle is expected, so a panel that was closed and opened anew would not pass.
    EXPECT_EQ(DockedPanel(), panel);
}

}  // namespace
