// The list view and header controls: items, columns, selection, the mouse and
// keys, and the notifications and custom drawing their parent sees.
#include "ui_fixture.h"

#include <cstring>
#include <map>

using namespace user_test;

namespace {

// What the list's parent heard, copied while the notification ran.
struct Heard {
    // Of() filters on this, so the other fields mean something only in the light of it.
    UINT code;
    // Stays -1 when the code has no case in ParentProc that fills it, or when the notification
    // itself names no item, as for a click below the last row.
    int item;
    int subItem;
    // Filled for the notifications that carry an NMLISTVIEW; zero for the rest.
    UINT newState, oldState, changed;
    // In the list's own client coordinates, not the parent's: the drag test has to take 10 off its
    // parent x before comparing.
    POINT pt;
    WORD key;
    DWORD stage;
};

// Holds both directions of the conversation: what the parent heard, and how it is to answer. A
// test sets the answers before the action that triggers the notification, then reads the records.
struct ParentScript {
    std::vector<Heard> heard;
    // Compared with the item number like any other value, so the default of -1 refuses nothing as
    // long as no changing notification carries item -1.
    int vetoItem = -1;                  // LVN_ITEMCHANGING for this item is refused
    LRESULT prepaint = CDRF_DODEFAULT;  // answer to CDDS_PREPAINT
    LRESULT itemPrepaint = CDRF_DODEFAULT;
    // CLR_NONE means the parent paints nothing and just gives its scripted answer.
    COLORREF paintItems = CLR_NONE;  // custom drawing fills each item with this
    // Not split by sender: list rows and header items both land here, in the order they were asked
    // for.
    std::vector<UINT> drawItems;     // WM_DRAWITEM item ids (owner-drawn header items)
};

// The window procedure is a plain function with no way to reach the fixture object, so both sides
// meet in this one static. It outlives each test, which is why SetUp replaces it whole.
ParentScript& Script() {
    static ParentScript s;
    return s;
}

// Copies each WM_NOTIFY into a Heard by the structure its code implies, records it, and answers
// from the script. The pointers in lParam are good only while the message is being handled, so
// values are copied out and no pointer is kept.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DRAWITEM) {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        Script().drawItems.push_back(dis->itemID);
        return TRUE;
    }
    if (msg != WM_NOTIFY) return DefWindowProc(hwnd, msg, wParam, lParam);
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    // Item and sub-item start at -1 because 0 is a real index; a code without a case below is then
    // still recorded, but names no item.
    Heard h{nm->code, -1, -1, 0, 0, 0, {0, 0}, 0, 0};
    switch (nm->code) {
        case LVN_ITEMCHANGING:
        case LVN_ITEMCHANGED:
        case LVN_INSERTITEM:
        case LVN_DELETEITEM:
        case LVN_DELETEALLITEMS:
        case LVN_BEGINDRAG:
        case LVN_COLUMNCLICK: {
            // All the codes above arrive with an NMLISTVIEW, so one cast serves them. The click
            // codes below need NMITEMACTIVATE and the key code NMLVKEYDOWN.
            auto* lv = reinterpret_cast<NMLISTVIEW*>(lParam);
            h.item = lv->iItem;
            h.subItem = lv->iSubItem;
            h.newState = lv->uNewState;
            h.oldState = lv->uOldState;
            h.changed = lv->uChanged;
            h.pt = lv->ptAction;
            break;
        }
        case NM_CLICK:
        case NM_DBLCLK:
        case NM_RCLICK: {
            auto* ia = reinterpret_cast<NMITEMACTIVATE*>(lParam);
            h.item = ia->iItem;
            h.subItem = ia->iSubItem;
            h.pt = ia->ptAction;
            break;
        }
        case LVN_KEYDOWN:
            h.key = reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey;
            break;
        case NM_CUSTOMDRAW: {
            // Only the leading nmcd part is read, which every custom draw structure starts with,
            // so the cast also does for a sender that is not a list view.
            auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
            h.stage = cd->nmcd.dwDrawStage;
            h.item = static_cast<int>(cd->nmcd.dwItemSpec);
            // Custom draw answers are CDRF_ flags, not a yes or no, so this stage and the next
            // record themselves and return early, past the shared push and the veto at the end.
            if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
                Script().heard.push_back(h);
                return Script().prepaint;
            }
            if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                Script().heard.push_back(h);
                if (Script().paintItems != CLR_NONE) {
                    // Painting has to happen before the answer is returned: the device context
                    // belongs to the notification, and CDRF_SKIPDEFAULT then keeps the control
                    // from drawing over it.
                    HBRUSH b = CreateSolidBrush(Script().paintItems);
                    FillRect(cd->nmcd.hdc, &cd->nmcd.rc, b);
                    DeleteObject(b);
                }
                return Script().itemPrepaint;
            }
            // Other stages go on to the shared push and are answered with 0, which is
            // CDRF_DODEFAULT.
            break;
        }
        case HDN_ITEMCLICK:
        case HDN_ITEMCHANGING:
        case HDN_ITEMCHANGED:
        case HDN_ENDTRACK:
            h.item = reinterpret_cast<NMHEADER*>(lParam)->iItem;
            break;
    }
    // Recorded before the veto is decided, so a refused change is still heard as ITEMCHANGING.
    Script().heard.push_back(h);
    // TRUE refuses the change for lists and headers alike. Other codes fall through to 0, which
    // for LVN_DELETEALLITEMS also asks for the separate LVN_DELETEITEM notifications.
    if ((nm->code == LVN_ITEMCHANGING || nm->code == HDN_ITEMCHANGING) && h.item == Script().vetoItem) return TRUE;
    return 0;
}

const char* ParentClass() {
    // The initializer of a local static runs once per process, so later tests reuse the class;
    // registering the same name again would fail.
    static bool registered = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "ListParent";
        // A system colour brush is owned by the system and must not be deleted, so no handle is
        // kept for it.
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
    return "ListParent";
}

// Gives each test a fresh, visible parent window. The test then calls MakeList with the styles it
// needs, and the other helpers send to that list, so MakeList has to come first.
class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Done before the window exists, so records and answers of an earlier test cannot leak
        // into this one.
        Script() = ParentScript{};
        InitCommonControls();
        parent =
            CreateWindowEx(0, ParentClass(), "parent", WS_POPUP, 0, 0, 420, 320, nullptr, nullptr, nullptr, nullptr);
        // A child counts as visible only while its ancestors are shown; the IsWindowVisible check
        // on the header rests on this.
        ShowWindow(parent, SW_SHOW);
    }
    // Destroying the parent destroys its child windows too, so the list and the header need no
    // cleanup of their own.
    void TearDown() override { DestroyWindow(parent); }

    // The position 10, 10 is shared knowledge: InParent adds the same offset, and the two must
    // change together.
    HWND MakeList(DWORD style, int w = 400, int h = 300) {
        list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(1003)), nullptr, nullptr);
        SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return list;
    }
    // Returns the index the item really got, which differs from the one asked for when that lies
    // past the end: 99 in a list of three gives 3.
    int Insert(int at, const char* text, LPARAM param = 0) {
        LVITEM it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = at;
        it.pszText = const_cast<char*>(text);
        it.lParam = param;
        return static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it)));
    }
    void SetText(int i, int sub, const char* text) {
        LVITEM it{};
        it.iSubItem = sub;
        it.pszText = const_cast<char*>(text);
        // The row travels in wParam, so iItem in the structure is left at zero; just the sub-item
        // and the text are taken from it.
        SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
    }
    std::string Text(int i, int sub = 0) {
        // Zeroed first, so a reply that writes nothing reads as an empty string. Text is cut at
        // 299 characters to leave room for the terminator.
        char buffer[300] = {};
        LVITEM it{};
        it.iSubItem = sub;
        it.pszText = buffer;
        it.cchTextMax = sizeof buffer;
        SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
        return buffer;
    }
    // Only bits in the mask change: a state of 0 with mask LVIS_SELECTED clears the selection and
    // leaves the focus alone. The result is FALSE when the parent refuses.
    BOOL SetState(int i, UINT state, UINT mask) {
        LVITEM it{};
        it.state = state;
        it.stateMask = mask;
        return static_cast<BOOL>(
            SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it)));
    }
    // Each search starts after the index it is given, so -1 begins at the top and every hit
    // becomes the next start. With items 1 and 3 selected, i runs -1, 1, 3, -1 and the result is
    // in ascending order.
    std::vector<int> Selected() {
        std::vector<int> out;
        for (int i = -1;
             (i = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
            out.push_back(i);
        return out;
    }
    void AddColumn(int at, const char* text, int width, int fmt = LVCFMT_LEFT) {
        LVCOLUMN c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        c.pszText = const_cast<char*>(text);
        c.cx = width;
        c.fmt = fmt;
        // Stores the position asked for, not the one the column lands on. Three columns added at
        // 1, 2 and 3 to an empty list land at 0, 1 and 2 but keep sub-items 1, 2 and 3.
        c.iSubItem = at;
        SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&c));
    }
    RECT ItemRect(int i, int code = LVIR_BOUNDS) {
        RECT r{};
        // LVM_GETITEMRECT reads which part is wanted from the left field, then overwrites the
        // whole rectangle. Setting it after the call, or leaving it out, would ask for
        // LVIR_BOUNDS, which is zero.
        r.left = code;
        SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // A point of the list in the parent's coordinates (the list sits at 10, 10).
    POINT InParent(int x, int y) { return POINT{x + 10, y + 10}; }
    // Returns copies in the order heard, counted from the last time heard was cleared; tests clear
    // it just before the action they want to count.
    std::vector<Heard> Of(UINT code) {
        std::vector<Heard> out;
        for (const Heard& h : Script().heard)
            if (h.code == code) out.push_back(h);
        return out;
    }
    HWND parent = nullptr;
    // Owned by the parent window, and null until MakeList runs.
    HWND list = nullptr;
};

TEST_F(ListViewTest, ItemsAtTheTopComeFirstAndKeepTheirSubItems) {
    MakeList(LVS_REPORT);
    // Each insertion at 0 pushes the earlier rows down, so the names end up reversed: c, b, a. The
    // path in sub-item 1 has to move with its row, which the check on row 1 shows.
    for (const char* name : {"a.mpg", "b.avi", "c.wmv"}) {
        int at = Insert(0, name);
        EXPECT_EQ(at, 0);
        // The temporary string lives until the whole statement ends, so its characters are still
        // there while the message is handled.
        SetText(at, 1, (std::string("/media/") + name).c_str());
    }
    EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(Text(0), "c.wmv");
    EXPECT_EQ(Text(2), "a.mpg");
    EXPECT_EQ(Text(1, 1), "/media/b.avi");
    EXPECT_EQ(Text(1, 4), "");  // a sub-item never set is empty

    // Text longer than the buffer is cut and terminated.
    char small[4];
    LVITEM it{};
    it.mask = LVIF_TEXT;
    it.iItem = 0;
    it.pszText = small;
    // Four bytes hold three characters and the terminator, so "c.wmv" comes back as "c.w".
    it.cchTextMax = sizeof small;
    ASSERT_TRUE(SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)));
    EXPECT_STREQ(small, "c.w");

    // An index past the end appends; a bad index is refused.
    EXPECT_EQ(Insert(99, "d.mpg"), 3);
    // The list holds four items here, so 7 is out of range and nothing may be removed.
    EXPECT_FALSE(SendMessage(list, LVM_DELETEITEM, 7, 0));
    EXPECT_TRUE(SendMessage(list, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(Text(0), "b.avi");
    // The structure is used again with its mask and buffer unchanged; only the index is now bad,
    // so a refusal can have no other cause.
    it.iItem = 9;
    EXPECT_FALSE(SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)));
}

TEST_F(ListViewTest, DeletingTellsTheParentOfEveryItem) {
    MakeList(LVS_REPORT);
    Insert(0, "x", 11);
    Insert(1, "y", 22);
    // Drops what the two insertions caused, so the counts below belong to the deletion alone.
    Script().heard.clear();
    ASSERT_TRUE(SendMessage(list, LVM_DELETEALLITEMS, 0, 0));
    auto all = Of(LVN_DELETEALLITEMS);
    auto each = Of(LVN_DELETEITEM);
    ASSERT_EQ(all.size(), 1u);
    // One notification for the whole and then one per item, since the parent answered 0 to the
    // first; TRUE there would have suppressed these.
    ASSERT_EQ(each.size(), 2u);
    EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, FindItemMatchesLabelsAndParams) {
    MakeList(LVS_REPORT);
    Insert(0, "/home/a/Take1.mpg", 100);
    Insert(1, "/home/a/take2.mpg", 200);
    Insert(2, "/home/a/Take1.mpg.bak", 300);
    struct Case {
        UINT flags;
        const char* text;
        LPARAM param;
        int start;
        int expected;
    };
    // A start of -1 searches from the first item. In the partial case a start of 0 skips item 0,
    // item 1 does not begin with the text, and item 2 matches. With LVFI_WRAP the search from 0
    // runs off the end and comes back round to item 0 itself.
    const Case cases[] = {
        {LVFI_STRING, "/home/a/take1.mpg", 0, -1, 0},  // case does not matter, the whole label does
        {LVFI_STRING, "/home/a/Take1", 0, -1, -1},
        {LVFI_STRING | LVFI_PARTIAL, "/home/a/Take1", 0, 0, 2},  // searching starts after `start`
        {LVFI_STRING, "/home/a/Take1.mpg", 0, 0, -1},
        {LVFI_STRING | LVFI_WRAP, "/home/a/Take1.mpg", 0, 0, 0},
        {LVFI_PARAM, nullptr, 200, -1, 1},
        {LVFI_PARAM, nullptr, 999, -1, -1},
    };
    for (const Case& c : cases) {
        LVFINDINFO f{};
        f.flags = c.flags;
        f.psz = c.text;
        f.lParam = c.param;
        EXPECT_EQ(SendMessage(list, LVM_FINDITEM, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(&f)),
                  c.expected)
            << (c.text ? c.text : "param");
    }
}

TEST_F(ListViewTest, SelectionStatesAndTheirNotifications) {
    MakeList(LVS_REPORT);
    for (int i = 0; i < 4; ++i) Insert(i, "item");
    Script().heard.clear();
    // Both bits go in one call, and the parent hears one change carrying both, not one for each
    // bit.
    ASSERT_TRUE(SetState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    ASSERT_TRUE(SetState(3, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessage(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    auto changed = Of(LVN_ITEMCHANGED);
    // Two SetState calls gave two notifications; refused or empty changes would not appear here.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].item, 1);
    EXPECT_EQ(changed[0].changed, static_cast<UINT>(LVIF_STATE));
    EXPECT_EQ(changed[0].oldState, 0u);
    EXPECT_EQ(changed[0].newState, static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));

    // The focus is one item's; moving it takes it from the other.
    SetState(2, LVIS_FOCUSED, LVIS_FOCUSED);
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 2);
    // The search starts after item 2, so it finds nothing: item 1 has lost the focus it was given
    // above.
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, 2, LVNI_FOCUSED), -1);

    // The parent may refuse a change.
    Script().vetoItem = 0;
    EXPECT_FALSE(SetState(0, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));

    // Item -1 means every item; no notification when nothing changes.
    Script().vetoItem = -1;
    ASSERT_TRUE(SetState(-1, 0, LVIS_SELECTED));
    EXPECT_TRUE(Selected().empty());
    // The call above did change items and was heard, so the record is emptied before the same call
    // is repeated with nothing left to clear.
    Script().heard.clear();
    SetState(-1, 0, LVIS_SELECTED);
    EXPECT_TRUE(Of(LVN_ITEMCHANGED).empty());

    // Deleting a selected item keeps the others' states in place.
    SetState(2, LVIS_SELECTED, LVIS_SELECTED);
    SetState(3, LVIS_SELECTED, LVIS_SELECTED);
    SendMessage(list, LVM_DELETEITEM, 2, 0);
    // Items 2 and 3 were selected. Deleting 2 moves 3 up into its place, so a selected item at
    // index 2 is the old item 3 with its state intact.
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
}

TEST_F(ListViewTest, SingleSelectionKeepsOneSelectedItem) {
    MakeList(LVS_REPORT | LVS_SINGLESEL);
    for (int i = 0; i < 3; ++i) Insert(i, "item");
    SetState(0, LVIS_SELECTED, LVIS_SELECTED);
    // The list clears item 0 by itself; the caller does not have to.
    SetState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
}

TEST_F(ListViewTest, ClickSelectsAndTellsTheParentDoubleClickToo) {
    MakeList(LVS_REPORT | LVS_SHOWSELALWAYS);
    AddColumn(0, "File", 200);
    AddColumn(1, "Size", 100, LVCFMT_RIGHT);
    for (int i = 0; i < 3; ++i) Insert(i, "file");
    // The label part is used so that the middle of the rectangle is sure to lie on the item's text
    // area, whatever the row's full width.
    RECT r1 = ItemRect(1, LVIR_LABEL);
    POINT p = InParent((r1.left + r1.right) / 2, (r1.top + r1.bottom) / 2);
    UserSimulateMouse(parent, WM_LBUTTONDOWN, p.x, p.y);
    UserSimulateMouse(parent, WM_LBUTTONUP, p.x, p.y);
    Drain();
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    EXPECT_EQ(GetFocus(), list);
    auto clicks = Of(NM_CLICK);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, 1);

    // The double-click message takes the place of the second button-down, as Windows delivers it;
    // the release still follows.
    UserSimulateMouse(parent, WM_LBUTTONDBLCLK, p.x, p.y);
    UserSimulateMouse(parent, WM_LBUTTONUP, p.x, p.y);
    Drain();
    auto doubles = Of(NM_DBLCLK);
    ASSERT_EQ(doubles.size(), 1u);
    EXPECT_EQ(doubles[0].item, 1);

    // A click below the items clears the selection and names no item.
    Script().heard.clear();
    // The last row's bottom is measured, so the empty spot stays below the items if the row height
    // changes.
    RECT last = ItemRect(2);
    POINT empty = InParent(20, last.bottom + 30);
    UserSimulateMouse(parent, WM_LBUTTONDOWN, empty.x, empty.y);
    UserSimulateMouse(parent, WM_LBUTTONUP, empty.x, empty.y);
    Drain();
    EXPECT_TRUE(Selected().empty());
    ASSERT_EQ(Of(NM_CLICK).size(), 1u);
    EXPECT_EQ(Of(NM_CLICK)[0].item, -1);
}

TEST_F(ListViewTest, PressAndMoveBeginsADragOfThePressedItem) {
    MakeList(LVS_REPORT);
    AddColumn(0, "File", 200);
    for (int i = 0; i < 3; ++i) Insert(i, "file");
    // Two items are selected through messages beforehand, because a drag should carry all of them
    // although only item 2 is pressed.
    SetState(0, LVIS_SELECTED, LVIS_SELECTED);
    SetState(2, LVIS_SELECTED, LVIS_SELECTED);
    RECT r = ItemRect(2, LVIR_LABEL);
    POINT p = InParent(r.left + 10, (r.top + r.bottom) / 2);
    Script().heard.clear();
    UserSimulateMouse(parent, WM_LBUTTONDOWN, p.x, p.y);
    UserSimulateMouse(parent, WM_MOUSEMOVE, p.x + 2, p.y + 1);  // within the drag threshold
    EXPECT_TRUE(Of(LVN_BEGINDRAG).empty());
    UserSimulateMouse(parent, WM_MOUSEMOVE, p.x + 30, p.y + 5);
    UserSimulateMouse(parent, WM_LBUTTONUP, p.x + 30, p.y + 5);
    Drain();
    auto drags = Of(LVN_BEGINDRAG);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].item, 2);
    // The point is where the button went down, not where the drag was noticed 30 pixels further
    // on.
    EXPECT_EQ(drags[0].pt.x, p.x - 10);
    // A press that became a drag must not count as a click as well when the button is released.
    EXPECT_TRUE(Of(NM_CLICK).empty());
    // Pressing on a selected item keeps the whole selection for the drag.
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
}

TEST_F(ListViewTest, KeysReachTheParentAndMoveTheSelection) {
    MakeList(LVS_REPORT);
    AddColumn(0, "File", 200);
    for (int i = 0; i < 3; ++i) Insert(i, "file");
    // Arrow keys move from the focused item, so item 0 gets the focus along with the selection;
    // Down then leads to item 1.
    SetState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The keys below are simulated on the parent and reach the list because it has the focus.
    SetFocus(list);
    UserSimulateKey(parent, WM_KEYDOWN, VK_DELETE, "");
    UserSimulateKey(parent, WM_KEYDOWN, VK_DOWN, "");
    Drain();
    auto keys = Of(LVN_KEYDOWN);
    // Both keys are reported, also the one the list acts on itself. Delete is only reported:
    // removing the item is left to the parent.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].key, VK_DELETE);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
}

TEST_F(ListViewTest, HotItemEnsureVisibleAndHitTestAgree) {
    MakeList(LVS_REPORT, 300, 100);
    AddColumn(0, "File", 200);
    for (int i = 0; i < 30; ++i) Insert(i, "file");
    // Returns the previous hot item, and there was none.
    EXPECT_EQ(SendMessage(list, LVM_SETHOTITEM, 25, 0), -1);
    EXPECT_EQ(SendMessage(list, LVM_GETHOTITEM, 0, 0), 25);
    // Making an item hot does not scroll to it; that takes LVM_ENSUREVISIBLE below.
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 0);
    ASSERT_TRUE(SendMessage(list, LVM_ENSUREVISIBLE, 25, FALSE));
    // Measured after the scroll, because item rectangles move with the view; taken earlier, it
    // would lie below the client area and fail the hit test too.
    RECT client, r = ItemRect(25);
    GetClientRect(list, &client);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, client.bottom);
    EXPECT_GT(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 0);

    LVHITTESTINFO hit{};
    hit.pt = POINT{(r.left + 50), (r.top + r.bottom) / 2};
    EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 25);
    EXPECT_TRUE(hit.flags & LVHT_ONITEM);
    // The column ends at 200 and the list at 300, so 250 is inside the window but on no item.
    hit.pt = POINT{250, (r.top + r.bottom) / 2};  // beside the only column
    EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_NOWHERE));
}

TEST_F(ListViewTest, ColumnsLiveInTheHeaderAndFollowItsDividers) {
    MakeList(LVS_REPORT);
    // Inserting past the end appends, as the suite's lists insert at 1, 2 and 3 into an empty list.
    AddColumn(1, "File", 105);
    AddColumn(2, "Size", 130, LVCFMT_RIGHT);
    AddColumn(3, "Time", 150, LVCFMT_CENTER);
    HWND header = reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(IsWindowVisible(header));
    ASSERT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 3);
    char text[32] = {};
    HDITEM h{};
    h.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    h.pszText = text;
    h.cchTextMax = sizeof text;
    SendMessage(header, HDM_GETITEM, 1, reinterpret_cast<LPARAM>(&h));
    EXPECT_STREQ(text, "Size");
    EXPECT_EQ(h.cxy, 130);
    // The mask drops the flags that say what the item holds and leaves just the alignment.
    EXPECT_EQ(h.fmt & HDF_JUSTIFYMASK, HDF_RIGHT);

    SendMessage(list, LVM_SETCOLUMNWIDTH, 0, 80);
    // The same structure and buffer serve again, so the width read here replaces the 130 from
    // before.
    SendMessage(header, HDM_GETITEM, 0, reinterpret_cast<LPARAM>(&h));
    EXPECT_EQ(h.cxy, 80);

    // Dragging the first divider 40 pixels right widens the list's column.
    RECT hr;
    GetWindowRect(header, &hr);
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    // Simulated mouse positions are in the parent's client coordinates, while the header's
    // rectangle is on the screen; subtracting the parent's origin converts them.
    int y = (hr.top + hr.bottom) / 2 - origin.y;
    // The divider sits at the right edge of column 0, which was just set to 80. Moving it by 40
    // gives the 120 expected below.
    int x = hr.left - origin.x + 80;
    UserSimulateMouse(parent, WM_LBUTTONDOWN, x, y);
    UserSimulateMouse(parent, WM_MOUSEMOVE, x + 40, y);
    UserSimulateMouse(parent, WM_LBUTTONUP, x + 40, y);
    Drain();
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0), 120);
    EXPECT_EQ(Of(HDN_ENDTRACK).size(), 1u);

    // A click on a column title is a column click for the list's parent.
    Script().heard.clear();
    // Column 1 now starts at 120 and is 130 wide, so 60 further in is well inside its title and
    // away from both dividers.
    int x2 = hr.left - origin.x + 120 + 60;
    UserSimulateMouse(parent, WM_LBUTTONDOWN, x2, y);
    UserSimulateMouse(parent, WM_LBUTTONUP, x2, y);
    Drain();
    auto clicks = Of(LVN_COLUMNCLICK);
    ASSERT_EQ(clicks.size(), 1u);
    // This is the column's position, not its stored sub-item: AddColumn gave the "Size" column
    // sub-item 2.
    EXPECT_EQ(clicks[0].subItem, 1);

    // Other views hide the header.
    SetWindowLong(list, GWL_STYLE, (GetWindowLong(list, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_ICON);
    EXPECT_FALSE(IsWindowVisible(header));
}

TEST_F(ListViewTest, CheckBoxesStartUncheckedAndToggleOnTheirBox) {
    MakeList(LVS_REPORT);
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    EXPECT_EQ(SendMessage(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    AddColumn(0, "File", 200);
    Insert(0, "file");
    // The state image index is kept in bits 12 to 15 of the item state: 1 is the empty box, 2 the
    // checked one.
    EXPECT_EQ(SendMessage(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK),
              static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(1)));
    LVHITTESTINFO hit{};
    RECT r = ItemRect(0);
    // Walks right along the middle of the row until the hit test reports the box, so the test does
    // not depend on where the box is drawn. The loop leaves hit.pt on the first matching point,
    // which the click then uses.
    for (int x = r.left; x < r.left + 40; ++x) {
        hit.pt = POINT{x, (r.top + r.bottom) / 2};
        SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.flags == LVHT_ONITEMSTATEICON) break;
    }
    ASSERT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMSTATEICON));
    POINT p = InParent(hit.pt.x, hit.pt.y);
    UserSimulateMouse(parent, WM_LBUTTONDOWN, p.x, p.y);
    UserSimulateMouse(parent, WM_LBUTTONUP, p.x, p.y);
    Drain();
    EXPECT_EQ(SendMessage(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK),
              static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(2)));
}

TEST_F(ListViewTest, IconViewLaysItemsOnAGridOfTheIconSpacing) {
    MakeList(LVS_ICON | LVS_AUTOARRANGE, 300, 300);
    HIMAGELIST images = ImageList_Create(48, 56, ILC_COLOR32, 16, 15);
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    // The spacing is the whole cell, 67 by 86: the 48 by 56 image plus 19 across and 30 down,
    // which leaves room for the label.
    SendMessage(list, LVM_SETICONSPACING, 0, MAKELPARAM(48 + 19, 56 + 30));
    for (int i = 0; i < 5; ++i) Insert(i, "effect");
    // 300 / 67 = 4 cells a row: item 4 starts the second row.
    RECT r0 = ItemRect(0), r1 = ItemRect(1), r4 = ItemRect(4);
    EXPECT_EQ(r1.left - r0.left, 67);
    EXPECT_EQ(r4.left, r0.left);
    // One row further down is one cell height, 56 + 30 = 86. Item 4 would have started at 4 * 67 =
    // 268 and ended at 335, past the width of 300.
    EXPECT_EQ(r4.top - r0.top, 86);
    RECT icon = ItemRect(1, LVIR_ICON), label = ItemRect(1, LVIR_LABEL);
    EXPECT_GE(icon.right - icon.left, 48);
    EXPECT_GE(label.top, icon.bottom);
    LVHITTESTINFO hit{};
    hit.pt = POINT{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
    EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMICON));

    // Without auto-arrangement an item stays where it is put.
    SetWindowLong(list, GWL_STYLE, GetWindowLong(list, GWL_STYLE) & ~LVS_AUTOARRANGE);
    SendMessage(list, LVM_SETITEMPOSITION, 3, MAKELPARAM(200, 150));
    RECT moved = ItemRect(3);
    EXPECT_EQ(moved.left, 200);
    EXPECT_EQ(moved.top, 150);
    // Detached before it is destroyed, because the list window lives on until TearDown and would
    // be left holding a dead handle.
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_NORMAL, 0);
    ImageList_Destroy(images);
}

TEST_F(ListViewTest, CustomDrawAsksPerItemAndMaySkipTheDefault) {
    MakeList(LVS_ICON | LVS_AUTOARRANGE, 300, 200);
    for (int i = 0; i < 3; ++i) Insert(i, "effect");
    // Without this answer to the first stage the list does not ask about single items, and the two
    // settings below would have no effect.
    Script().prepaint = CDRF_NOTIFYITEMDRAW;
    Script().itemPrepaint = CDRF_SKIPDEFAULT;
    Script().paintItems = RGB(255, 0, 0);
    Canvas grab(UserGrabWindow(parent));
    ASSERT_NE(grab.bitmap, nullptr);
    std::vector<int> items;
    for (const Heard& h : Of(NM_CUSTOMDRAW))
        if (h.stage == CDDS_ITEMPREPAINT) items.push_back(h.item);
    // Equality demands more than that each item was asked for: a second paint pass or another
    // order would fail too.
    EXPECT_EQ(items, (std::vector<int>{0, 1, 2}));

    // What the parent drew is what shows: each item's cell is red.
    RECT r = ItemRect(1);
    POINT p = InParent((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(GetPixel(grab.dc, p.x, p.y), RGB(255, 0, 0));
}

TEST_F(ListViewTest, SelectedRowsShowTheHighlight) {
    MakeList(LVS_REPORT | LVS_SHOWSELALWAYS);
    // A mask of 0 means that the given value replaces the whole extended style; the check box test
    // names its bits instead.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    AddColumn(0, "File", 150);
    AddColumn(1, "Size", 150);
    Insert(0, "one");
    Insert(1, "two");
    SetFocus(list);
    SetState(1, LVIS_SELECTED, LVIS_SELECTED);
    Canvas grab(UserGrabWindow(parent));
    RECT sel = ItemRect(1), plain = ItemRect(0);
    // x = 290 lies in the second column, 150 to 300, which has no text, and one pixel below the
    // row's top. The colour there shows that the highlight covers the full row and not just the
    // label.
    POINT inSel = InParent(290, sel.top + 1), inPlain = InParent(290, plain.top + 1);
    EXPECT_EQ(GetPixel(grab.dc, inSel.x, inSel.y), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(grab.dc, inPlain.x, inPlain.y), GetSysColor(COLOR_WINDOW));
}

TEST_F(ListViewTest, TrackSelectionSelectsTheItemThePointerRestsOn) {
    MakeList(LVS_REPORT);
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_TRACKSELECT | LVS_EX_FULLROWSELECT);
    AddColumn(0, "File", 200);
    for (int i = 0; i < 3; ++i) Insert(i, "file");
    SetState(0, LVIS_SELECTED, LVIS_SELECTED);
    RECT r = ItemRect(2);
    POINT p = InParent(20, (r.top + r.bottom) / 2);
    // Only a move, with no button: the selection must follow from the pointer resting there.
    UserSimulateMouse(parent, WM_MOUSEMOVE, p.x, p.y);
    Drain();
    EXPECT_EQ(SendMessage(list, LVM_GETHOTITEM, 0, 0), 2);
    EXPECT_EQ(Selected(), (std::vector<int>{0}));  // not at once
    // The selection changes after a hover delay, so the test waits for it, for up to three
    // seconds.
    EXPECT_TRUE(PumpUntil([&] { return Selected() == std::vector<int>{2}; }, 3000));
}

TEST_F(ListViewTest, OwnerDrawnReportRowsAreDrawnByTheParent) {
    MakeList(LVS_REPORT | LVS_OWNERDRAWFIXED);
    AddColumn(0, "File", 200);
    Insert(0, "one");
    Insert(1, "two");
    // Drops requests from any painting before the grab, so the list below comes from one drawing.
    Script().drawItems.clear();
    // The bitmap is not looked at; taking it forces a paint, and the handle is the caller's to
    // delete.
    DeleteObject(UserGrabWindow(parent));
    EXPECT_EQ(Script().drawItems, (std::vector<UINT>{0, 1}));
}

TEST_F(ListViewTest, SortItemsOrdersByTheCallersComparison) {
    MakeList(LVS_REPORT);
    Insert(0, "b", 2);
    Insert(1, "c", 3);
    Insert(2, "a", 1);
    // The comparison is given the items' lParam values, not their indices. Taking a from b puts
    // larger values first, so 3, 2, 1 gives c, b, a.
    auto byParamDescending = [](LPARAM a, LPARAM b, LPARAM) -> int { return static_cast<int>(b - a); };
    ASSERT_TRUE(
        SendMessage(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(static_cast<PFNLVCOMPARE>(byParamDescending))));
    EXPECT_EQ(Text(0), "c");
    EXPECT_EQ(Text(2), "a");
}

// ---- header on its own ----

class HeaderTest : public ListViewTest {
protected:
    // The header sits at 0, 0 in the parent, so mouse positions need no InParent. No list is made
    // here, so helpers that send to the list are of no use in these tests.
    HWND MakeHeader() {
        header = CreateWindowEx(0, WC_HEADER, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS, 0, 0, 300, 24, parent,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(7)), nullptr, nullptr);
        return header;
    }
    int Add(int at, const char* text, int width, int fmt = HDF_LEFT | HDF_STRING) {
        HDITEM h{};
        h.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
        h.pszText = const_cast<char*>(text);
        h.cxy = width;
        h.fmt = fmt;
        // Built from the position asked for, so Add(1, ...) stores 10, which the last test reads
        // back.
        h.lParam = at * 10;
        return static_cast<int>(
            SendMessage(header, HDM_INSERTITEM, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&h)));
    }
    HWND header = nullptr;
};

TEST_F(HeaderTest, ItemsRectsAndHitTests) {
    MakeHeader();
    EXPECT_EQ(Add(0, "File", 100), 0);
    EXPECT_EQ(Add(5, "Size", 80), 1);  // clamped to the end
    RECT r{};
    ASSERT_TRUE(SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 180);
    struct Case {
        int x;
        int item;
        UINT flags;
    } cases[] = {{50, 0, HHT_ONHEADER}, {101, 0, HHT_ONDIVIDER}, {140, 1, HHT_ONHEADER}, {250, -1, HHT_NOWHERE}};
    // Item 0 ends at 100, yet x = 101 still reports its divider: the grip reaches into the next
    // item. 250 is past the last item, which ends at 180.
    for (const Case& c : cases) {
        HDHITTESTINFO hit{};
        hit.pt = POINT{c.x, 10};
        EXPECT_EQ(SendMessage(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), c.item) << c.x;
        EXPECT_EQ(hit.flags, c.flags) << c.x;
    }
    // HDM_LAYOUT takes the space on offer and answers in both structures: wp gets the header's
    // place, and the top of area moves down by its height to leave the rest for the content.
    RECT area{0, 0, 300, 200};
    WINDOWPOS wp{};
    HDLAYOUT layout{&area, &wp};
    ASSERT_TRUE(SendMessage(header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
    EXPECT_GT(wp.cy, 0);
    EXPECT_EQ(area.top, wp.cy);
    EXPECT_EQ(wp.cx, 300);
    EXPECT_FALSE(SendMessage(header, HDM_DELETEITEM, 4, 0));
}

TEST_F(HeaderTest, OwnerDrawnItemsAreDrawnByTheParent) {
    MakeHeader();
    Add(0, "File", 100);
    Add(1, "Size", 80, HDF_STRING | HDF_OWNERDRAW);
    Script().drawItems.clear();
    HBITMAP grab = UserGrabWindow(parent);
    DeleteObject(grab);
    // Item 0 lacks HDF_OWNERDRAW, so the header draws it and the parent is not asked.
    EXPECT_EQ(Script().drawItems, (std::vector<UINT>{1}));
}

TEST_F(HeaderTest, ClickTellsTheParentAndChangesMayBeRefused) {
    MakeHeader();
    Add(0, "File", 100);
    Add(1, "Size", 80);
    // Item 1 spans 100 to 180, so 140 is its middle and clear of the dividers.
    UserSimulateMouse(parent, WM_LBUTTONDOWN, 140, 10);
    UserSimulateMouse(parent, WM_LBUTTONUP, 140, 10);
    Drain();
    auto clicks = Of(HDN_ITEMCLICK);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].item, 1);

    HDITEM h{};
    h.mask = HDI_WIDTH;
    h.cxy = 60;
    ASSERT_TRUE(SendMessage(header, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&h)));
    EXPECT_EQ(Of(HDN_ITEMCHANGED).size(), 1u);
    Script().vetoItem = 1;
    h.cxy = 10;
    EXPECT_FALSE(SendMessage(header, HDM_SETITEM, 1, reinterpret_cast<LPARAM>(&h)));
    // Cleared so that the 80 below can only come from the header, not from the refused request
    // left in the structure.
    h.cxy = 0;
    h.mask = HDI_WIDTH | HDI_LPARAM;
    SendMessage(header, HDM_GETITEM, 1, reinterpret_cast<LPARAM>(&h));
    EXPECT_EQ(h.cxy, 80);
    EXPECT_EQ(h.lParam, 10);
}

}  // namespace
