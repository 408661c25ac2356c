// List views, their header and tree views worked as a person works them: clicks,
// keys, the wheel and drags that enter the window system's queue, checked
// against the notifications the parent hears and the state the control keeps.
#include "ui_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace user_test;

namespace {

// What the parent heard, copied while the notification ran.
struct Heard {
    // Comes first and has no default because ParentProc builds the record as Heard h{nm->code}.
    // The members after it then keep their defaults, so a field that a notification does not carry
    // can be told from a real row 0.
    UINT code;
    // For LVN_KEYDOWN this holds the virtual key code instead of a row. For header notifications
    // it is the column's index.
    int item = -1;
    int subItem = -1;
    UINT newState = 0, oldState = 0, changed = 0;
    int order = -1;  // header notifications: iOrder when the item carries it
    // A TVC_ value says what changed a tree's selection, and a TVE_ value says which way a branch
    // went, so its meaning depends on code.
    UINT action = 0;
    HTREEITEM treeItem = nullptr;
};

// Links a test to the window procedure: heard grows in the order the notifications ran, and the
// three answers are what ParentProc returns for them. Tests clear heard before a step so that the
// checks see that step alone.
struct Script {
    std::vector<Heard> heard;
    LRESULT beginDragAnswer = 0;  // HDN_BEGINDRAG
    LRESULT endDragAnswer = 0;    // HDN_ENDDRAG
    LRESULT clickAnswer = 0;      // NM_CLICK
};

// A window procedure gets no pointer to the test object, so both reach the same record through
// this function. It outlives each test, which is why SetUp replaces its contents.
Script& Parent() {
    static Script s;
    return s;
}

// NM_CLICK and NM_DBLCLK come from lists and trees alike with the same code but different
// structures, so the sender's class decides how lParam may be read.
bool IsList(HWND hwnd) {
    char buffer[64] = {};
    GetClassName(hwnd, buffer, sizeof buffer);
    return strcmp(buffer, WC_LISTVIEW) == 0;
}

// Turns each notification of interest into a Heard record and returns the scripted answer. The
// structure behind lParam exists only during the call, so its fields are copied here and the
// pointer is never kept.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_NOTIFY) return DefWindowProc(hwnd, msg, wParam, lParam);
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    Heard h{nm->code};
    LRESULT answer = 0;
    switch (nm->code) {
        case LVN_KEYDOWN:
            // The key notification names no row, so the item field is reused for the virtual key.
            h.item = reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey;
            break;
        case LVN_ITEMCHANGING:
        case LVN_ITEMCHANGED:
        case LVN_BEGINDRAG:
        // These four share the NMLISTVIEW layout, so one cast serves them. They are answered with
        // 0, which for LVN_ITEMCHANGING lets the change go ahead.
        case LVN_COLUMNCLICK: {
            auto* lv = reinterpret_cast<NMLISTVIEW*>(lParam);
            h.item = lv->iItem;
            h.subItem = lv->iSubItem;
            h.newState = lv->uNewState;
            h.oldState = lv->uOldState;
            h.changed = lv->uChanged;
            break;
        }
        case NM_CLICK:
        case NM_DBLCLK:
        case LVN_ITEMACTIVATE: {
            // A tree's clicks carry only the header.
            if (IsList(nm->hwndFrom)) {
                // Valid only for a list's notification. For a tree this would read past the end of
                // the plain NMHDR, so its item and subItem stay -1.
                auto* ia = reinterpret_cast<NMITEMACTIVATE*>(lParam);
                h.item = ia->iItem;
                h.subItem = ia->iSubItem;
            }
            if (nm->code == NM_CLICK) answer = Parent().clickAnswer;
            break;
        }
        case HDN_BEGINDRAG:
        case HDN_ENDDRAG:
        case HDN_ITEMCLICK:
        case HDN_ENDTRACK: {
            auto* hd = reinterpret_cast<NMHEADER*>(lParam);
            h.item = hd->iItem;
            // pitem may be null, and iOrder means something only when the mask has HDI_ORDER.
            // Otherwise order stays -1, which cannot be taken for the first place.
            if (hd->pitem && (hd->pitem->mask & HDI_ORDER)) h.order = hd->pitem->iOrder;
            // TRUE here tells the header that the parent handles the drag, so no drop follows.
            // TRUE for HDN_ENDDRAG below lets the drag finish but leaves the columns where they
            // were.
            if (nm->code == HDN_BEGINDRAG) answer = Parent().beginDragAnswer;
            if (nm->code == HDN_ENDDRAG) answer = Parent().endDragAnswer;
            break;
        }
        case TVN_SELCHANGING:
        case TVN_SELCHANGED:
        case TVN_ITEMEXPANDING:
        case TVN_ITEMEXPANDED:
        case TVN_BEGINDRAG: {
            auto* tv = reinterpret_cast<NMTREEVIEW*>(lParam);
            h.action = tv->action;
            // itemNew is the item being selected, opened, closed or dragged. The item that loses
            // the selection is not recorded.
            h.treeItem = tv->itemNew.hItem;
            break;
        }
        // Returns before the push below, so other notifications, such as those for painting or
        // focus, never enter the record. A new code must get its own case before a test can look
        // for it.
        default:
            return 0;
    }
    Parent().heard.push_back(h);
    return answer;
}

// Returns copies in the order heard, so the result stays valid when a later step clears or extends
// the record.
std::vector<Heard> Of(UINT code) {
    std::vector<Heard> out;
    for (const Heard& h : Parent().heard)
        if (h.code == code) out.push_back(h);
    return out;
}

// Keeps the order across different codes, which Of cannot show. The list of codes leaves out
// notifications the test does not care about, so they cannot upset an exact comparison.
std::vector<UINT> Codes(std::initializer_list<UINT> only) {
    std::vector<UINT> out;
    for (const Heard& h : Parent().heard)
        if (std::find(only.begin(), only.end(), h.code) != only.end()) out.push_back(h.code);
    return out;
}

// Fixture shared by the list and tree tests. It owns the parent window that hears the
// notifications and turns points in a child's client area into input queued through that parent.
class Views : public ::testing::Test {
protected:
    void SetUp() override {
        // The record is a static that survives from test to test, so answers and notifications
        // left by the previous test must be dropped before a new window exists.
        Parent() = Script{};
        InitCommonControls();
        // A class name can be registered only once in a process while SetUp runs for each test.
        // The static initialiser runs the first time only, and later tests check the stored
        // result.
        static bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "SweepViewsParent";
            wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        // A popup without caption or frame, so its client area starts at the window's own corner.
        // It must be large enough to hold the children placed at 10, 10.
        parent = CreateWindowEx(0, "SweepViewsParent", "views", WS_POPUP, 0, 0, 520, 420, nullptr, nullptr, nullptr,
                                nullptr);
        ShowWindow(parent, SW_SHOW);
    }
    // Destroying the parent destroys its child windows too, so the list or tree needs no cleanup
    // of its own.
    void TearDown() override { DestroyWindow(parent); }

    // ---- input, in the list's or tree's own client coordinates ----
    POINT Top(HWND child, POINT p) {
        // Simulated input is given in the parent's coordinates. For a list placed at 10, 10
        // without a border, the client point 5, 5 becomes 15, 15.
        MapWindowPoints(child, parent, &p, 1);
        return p;
    }
    // Only queues the input. Nothing reaches the control until the caller drains the queue or
    // pumps it, which lets a test hold the button down between two calls.
    void Mouse(HWND child, UINT kind, POINT p, DWORD keys = 0) {
        POINT t = Top(child, p);
        UserSimulateMouseWith(parent, kind, t.x, t.y, keys);
    }
    // Press and release are both queued before either is handled, and the same modifier keys go
    // with both.
    void Click(HWND child, POINT p, DWORD keys = 0) {
        Mouse(child, WM_LBUTTONDOWN, p, keys);
        Mouse(child, WM_LBUTTONUP, p, keys);
        Drain();
    }
    // The second press arrives as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN, as Windows delivers
    // it. The control therefore sees a full single click first, and tests expect NM_CLICK before
    // NM_DBLCLK.
    void DoubleClick(HWND child, POINT p) {
        Mouse(child, WM_LBUTTONDOWN, p);
        Mouse(child, WM_LBUTTONUP, p);
        Mouse(child, WM_LBUTTONDBLCLK, p);
        Mouse(child, WM_LBUTTONUP, p);
        Drain();
    }
    // A person's hand is slower than the program: each step is handled before the next comes,
    // so the window that took the capture on the press gets the moves that leave it.
    void Drag(HWND child, POINT from, std::vector<POINT> path) {
        // The path must hold at least one point, because the button is released at path.back().
        // Points may lie outside the child, even at negative coordinates.
        Mouse(child, WM_LBUTTONDOWN, from);
        Drain();
        for (POINT p : path) {
            Mouse(child, WM_MOUSEMOVE, p);
            Drain();
        }
        Mouse(child, WM_LBUTTONUP, path.back());
        Drain();
    }
    // The key goes to whichever window has the focus, so tests click the control first. The text
    // is the character the key types and stays empty for keys such as the arrows that type none.
    void Key(UINT vk, const char* text = "", DWORD keys = 0) {
        UserSimulateKeyPress(parent, vk, text, keys);
        Drain();
    }

    HWND parent = nullptr;
};

// ---- list views ----

class ListViews : public Views {
protected:
    // Builds the list that the other helpers work on through the list member. An earlier one is
    // destroyed first, so a single test can run its cases against several styles.
    HWND MakeList(DWORD style, DWORD ex, int w, int h) {
        if (list) DestroyWindow(list);
        list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(1000)), nullptr, nullptr);
        SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        // A mask of 0 in wParam makes the message set the extended styles as a whole, not just
        // selected bits.
        SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(ex));
        return list;
    }
    void AddColumn(int at, const char* text, int width) {
        LVCOLUMN c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        c.pszText = const_cast<char*>(text);
        c.cx = width;
        // Ties the column to the sub-item of the same number. Columns may later be shown in
        // another order, but this number goes on naming the texts they show.
        c.iSubItem = at;
        SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&c));
    }
    // The first text creates the row and the others fill its sub-items, so texts must not be
    // empty. The row number the list returns is used from then on, not the one asked for.
    void AddRow(int at, const std::vector<std::string>& texts) {
        LVITEM it{};
        it.mask = LVIF_TEXT;
        it.iItem = at;
        it.pszText = const_cast<char*>(texts[0].c_str());
        int row = static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it)));
        for (size_t s = 1; s < texts.size(); ++s) {
            LVITEM sub{};
            sub.iSubItem = static_cast<int>(s);
            sub.pszText = const_cast<char*>(texts[s].c_str());
            SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
        }
    }
    // Reads at most 63 characters plus the terminator, enough for the short texts used here. A
    // longer text would be cut without notice.
    std::string Text(int i, int sub) {
        char buffer[64] = {};
        LVITEM it{};
        it.iSubItem = sub;
        it.pszText = buffer;
        it.cchTextMax = sizeof buffer;
        SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
        return buffer;
    }
    std::vector<int> Selected() {
        std::vector<int> out;
        // The search looks after the given item, so -1 starts at row 0 and each hit is the start
        // of the next search. Rows come out in ascending order and can be compared directly with a
        // literal list.
        for (int i = -1;
             (i = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
            out.push_back(i);
        return out;
    }
    // Gives -1 when no item has the focus.
    int Focused() {
        return static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    }
    // Hides the fixture's Top(child, point) within this class. Mouse is defined in the base class
    // and still finds the one that maps points.
    int Top() { return static_cast<int>(SendMessage(list, LVM_GETTOPINDEX, 0, 0)); }
    // The state image index sits in bits 12 to 15 of the item state: 0x1000 gives 1 for an empty
    // box and 0x2000 gives 2 for a checked one.
    int Checked(int i) {
        return static_cast<int>(
            (SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK) >> 12));
    }
    RECT ItemRect(int i, int code) {
        RECT r{};
        // The message reads from left which part of the item is wanted and then overwrites the
        // whole rectangle with the answer.
        r.left = code;
        SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    RECT SubItemRect(int i, int column) {
        RECT r{};
        // On input, top carries the sub-item and left the part wanted. Both are replaced by
        // coordinates in the list's client area.
        r.top = column;
        r.left = LVIR_BOUNDS;
        SendMessage(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static POINT Mid(RECT r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    HWND Header() { return reinterpret_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0)); }
    // Passing two points converts both corners from the screen at once. The header lies at the
    // list's top, so bottom is also its height, and left turns negative when the columns are
    // scrolled.
    RECT HeaderBox() {  // the header in the list's coordinates
        RECT r;
        GetWindowRect(Header(), &r);
        MapWindowPoints(nullptr, list, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    std::vector<int> Order() {
        // Fixed at four columns, so it suits only lists that have four. The -1 entries show up in
        // a comparison if the message fills nothing in.
        std::vector<int> order(4, -1);
        SendMessage(list, LVM_GETCOLUMNORDERARRAY, 4, reinterpret_cast<LPARAM>(order.data()));
        return order;
    }

    // Set by MakeList, which must run before the other helpers are used.
    HWND list = nullptr;
};

// The list the conversion window shows, with the extended styles it sets.
constexpr DWORD kFileListStyle = LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP;
// LVS_EX_FULLROWSELECT and LVS_EX_ONECLICKACTIVATE change what a click does, and the click test
// keeps a flag for each in its Setup.
constexpr DWORD kFileListEx = LVS_EX_GRIDLINES | LVS_EX_TRACKSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT |
                              LVS_EX_ONECLICKACTIVATE | LVS_EX_CHECKBOXES;

// The cases form one sequence on one list: each starts from the selection, focus and mark the case
// before it left. Moving, adding or removing a case changes what the later ones must expect. The
// sequence runs once for each set of extended styles.
TEST_F(ListViews, ClicksSelectCheckActivateAndDrag) {
    enum Where { Label, Box, SubItem, Below };
    enum Act { Press, Double, DragAway };
    struct Case {
        const char* name;
        int item;
        Where where;
        DWORD keys;
        Act act;
        // The rows selected after this step, including those kept from earlier steps.
        std::vector<int> selected;
        int focused;
        int clickItem;  // the item NM_CLICK names; -2 when no NM_CLICK is heard
        int box3;       // the state image of item 3: 1 unchecked, 2 checked
    };
    // The two flags repeat what ex contains and choose the expected results, so they must be
    // changed together with it.
    struct Setup {
        const char* name;
        DWORD ex;
        bool oneClick, fullRow;
    } setups[] = {
        {"plain", LVS_EX_CHECKBOXES, false, false},
        {"file list", kFileListEx, true, true},
    };
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.name);
        MakeList(kFileListStyle, setup.ex, 400, 240);
        AddColumn(0, "Name", 150);
        AddColumn(1, "Size", 120);
        for (int i = 0; i < 8; ++i) AddRow(i, {"file " + std::to_string(i), std::to_string(i * 100)});
        // A sub-item cell selects its row only when the whole row selects.
        std::vector<int> subSel = setup.fullRow ? std::vector<int>{0} : std::vector<int>{};
        // Without full row selection, a click on the second column hits no item, so NM_CLICK
        // reports -1.
        int subClick = setup.fullRow ? 0 : -1;
        // The preceding shift click left the focus on row 6. In the plain list the cell click
        // clears the selection but leaves that focus alone, while in the full row list it moves to
        // row 0.
        int subFocus = setup.fullRow ? 0 : 6;
        // The mark follows the last click made without shift, even one that deselects. After ctrl
        // has dropped row 2, selecting with shift at row 6 gives 2 to 6 and not 4 to 6. The check
        // box cases repeat the selection and focus of the case before them, because the box
        // changes neither.
        const Case cases[] = {
            {"click a label", 2, Label, 0, Press, {2}, 2, 2, 1},
            {"ctrl adds", 4, Label, MK_CONTROL, Press, {2, 4}, 4, 4, 1},
            {"ctrl drops again", 2, Label, MK_CONTROL, Press, {4}, 2, 2, 1},
            {"shift extends from the mark", 6, Label, MK_SHIFT, Press, {2, 3, 4, 5, 6}, 6, 6, 1},
            {"a sub-item cell", 0, SubItem, 0, Press, subSel, subFocus, subClick, 1},
            {"the check box checks", 3, Box, 0, Press, subSel, subFocus, 3, 2},
            {"another label", 1, Label, 0, Press, {1}, 1, 1, 2},
            {"the check box again unchecks", 3, Box, 0, Press, {1}, 1, 3, 1},
            {"a double click", 5, Label, 0, Double, {5}, 5, 5, 1},
            {"below the items", 7, Below, 0, Press, {}, 5, -1, 1},
            {"an item dragged away", 6, Label, 0, DragAway, {6}, 6, -2, 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Must come before the input, or the counts checked below would include the previous
            // case.
            Parent().heard.clear();
            RECT label = ItemRect(c.item, LVIR_LABEL);
            POINT p = Mid(label);
            p.x = label.left + 12;
            // The check box lies just left of the icon's place, so eight pixels left of that edge
            // falls inside it. The height is the label's middle, computed above.
            if (c.where == Box) p = POINT{ItemRect(c.item, LVIR_ICON).left - 8, p.y};
            if (c.where == SubItem) p = Mid(SubItemRect(c.item, 1));
            // Item 7 is the last row, so a point 40 below its label is in the empty part of the
            // list.
            if (c.where == Below) p.y = label.bottom + 40;
            if (c.act == Press) Click(list, p, c.keys);
            if (c.act == Double) DoubleClick(list, p);
            // The first step moves only a little and the second goes well clear of the press, yet
            // exactly one LVN_BEGINDRAG must come out of the whole path.
            if (c.act == DragAway) Drag(list, p, {POINT{p.x + 2, p.y + 1}, POINT{p.x + 30, p.y + 12}});
            EXPECT_EQ(Selected(), c.selected);
            EXPECT_EQ(Focused(), c.focused);
            // Holds for each case, so a click that hits no item must still give the list the
            // focus.
            EXPECT_EQ(GetFocus(), list);
            EXPECT_EQ(Checked(3), c.box3);
            auto clicks = Of(NM_CLICK);
            // A press that became a drag must not also be reported as a click.
            if (c.clickItem == -2) {
                EXPECT_TRUE(clicks.empty());
            } else {
                ASSERT_FALSE(clicks.empty());
                EXPECT_EQ(clicks[0].item, c.clickItem);
            }
            // Every change was asked before it was told, with the same states.
            const auto& heard = Parent().heard;
            auto asked = Of(LVN_ITEMCHANGING), told = Of(LVN_ITEMCHANGED);
            // A change that was refused would be asked but never told, and the counts would
            // differ. ParentProc refuses none, so each question must have led to a change.
            ASSERT_EQ(asked.size(), told.size());
            for (size_t k = 0; k < heard.size(); ++k) {
                if (heard[k].code != LVN_ITEMCHANGED) continue;
                EXPECT_EQ(heard[k].changed, static_cast<UINT>(LVIF_STATE));
                // Looks only at records before position k, so a question that came after its
                // answer does not count. Item and newState must both match.
                bool askedBefore =
                    std::any_of(heard.begin(), heard.begin() + static_cast<long>(k), [&](const Heard& a) {
                        return a.code == LVN_ITEMCHANGING && a.item == heard[k].item && a.newState == heard[k].newState;
                    });
                EXPECT_TRUE(askedBefore) << "item " << heard[k].item;
            }
            if (c.where == Box) {
                ASSERT_EQ(told.size(), 1u) << "the box changes its item's check only";
                EXPECT_EQ(told[0].item, 3);
                // newState may carry other bits, so only the state image part is compared. For a
                // box just checked that is INDEXTOSTATEIMAGEMASK(2), or 0x2000.
                EXPECT_EQ(told[0].newState & LVIS_STATEIMAGEMASK, static_cast<UINT>(INDEXTOSTATEIMAGEMASK(c.box3)));
            }
            if (c.act == Double) {
                ASSERT_EQ(Of(NM_DBLCLK).size(), 1u);
                EXPECT_EQ(Of(NM_DBLCLK)[0].item, 5);
                // Activated once: by the first click or by the double click.
                ASSERT_EQ(Of(LVN_ITEMACTIVATE).size(), 1u);
                EXPECT_EQ(Of(LVN_ITEMACTIVATE)[0].item, 5);
            } else if (c.act == Press && c.where == Label && c.keys == 0) {
                // Only plain single clicks on a label are held to this count. Clicks with ctrl or
                // shift are left out of the check.
                EXPECT_EQ(Of(LVN_ITEMACTIVATE).size(), setup.oneClick ? 1u : 0u);
            }
            if (c.act == DragAway) {
                auto drags = Of(LVN_BEGINDRAG);
                ASSERT_EQ(drags.size(), 1u);
                EXPECT_EQ(drags[0].item, 6);
            } else {
                EXPECT_TRUE(Of(LVN_BEGINDRAG).empty());
            }
        }
    }
}

// One sequence of keys on one list, each case starting where the one before it ended. The expected
// rows are written in terms of the page size, because that depends on the font and the header
// height.
TEST_F(ListViews, KeysMoveSelectCheckAndFindItems) {
    MakeList(kFileListStyle, LVS_EX_CHECKBOXES, 300, 160);
    AddColumn(0, "Name", 200);
    const char* names[] = {"Apple", "Banana", "Blueberry", "Cherry", "Date"};
    for (int i = 0; i < 30; ++i) AddRow(i, {i < 5 ? names[i] : "Item " + std::to_string(i)});
    const int page = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
    // With more than two rows to a page, page - 2 is at least row 1. With fewer than 30, the list
    // has to scroll, so the page keys and the visibility check are put to use.
    ASSERT_GT(page, 2);
    ASSERT_LT(page, 30);
    // Gives the list the keyboard focus and sets both the focused item and the mark to row 0, the
    // start for the first key.
    Click(list, Mid(ItemRect(0, LVIR_LABEL)));
    ASSERT_EQ(GetFocus(), list);
    auto range = [](int a, int b) {
        std::vector<int> v;
        for (int i = a; i <= b; ++i) v.push_back(i);
        return v;
    };
    // With 8 rows to a page, page down goes from 0 to 7, the last row shown. The next brings up
    // rows 7 to 14 and lands on 14, which is 2 * 8 - 2. Page up then goes to the first row shown,
    // 7, and up to 6. The letters b and l must stay next to each other, because the list joins
    // quick keys into the prefix "bl".
    struct Case {
        const char* name;
        UINT vk;
        const char* text;
        DWORD keys;
        int focused;
        std::vector<int> selected;
        int box4;
    } cases[] = {
        {"down", VK_DOWN, "", 0, 1, {1}, 1},
        {"shift+down twice, first", VK_DOWN, "", MK_SHIFT, 2, {1, 2}, 1},
        {"shift+down twice, second", VK_DOWN, "", MK_SHIFT, 3, {1, 2, 3}, 1},
        {"shift+up shrinks from the mark", VK_UP, "", MK_SHIFT, 2, {1, 2}, 1},
        {"ctrl+down moves the focus only", VK_DOWN, "", MK_CONTROL, 3, {1, 2}, 1},
        {"ctrl+down again", VK_DOWN, "", MK_CONTROL, 4, {1, 2}, 1},
        {"ctrl+space selects the focused item", VK_SPACE, " ", MK_CONTROL, 4, {1, 2, 4}, 1},
        {"space checks the focused item", VK_SPACE, " ", 0, 4, {1, 2, 4}, 2},
        {"space again unchecks", VK_SPACE, " ", 0, 4, {1, 2, 4}, 1},
        {"end", VK_END, "", 0, 29, {29}, 1},
        {"home", VK_HOME, "", 0, 0, {0}, 1},
        {"page down: the last row shown", VK_NEXT, "", 0, page - 1, {page - 1}, 1},
        {"page down again: a page further", VK_NEXT, "", 0, 2 * page - 2, {2 * page - 2}, 1},
        {"page up: the first row shown", VK_PRIOR, "", 0, page - 1, {page - 1}, 1},
        {"ctrl+a selects all", 'A', "a", MK_CONTROL, page - 1, range(0, 29), 1},
        {"up", VK_UP, "", 0, page - 2, {page - 2}, 1},
        {"typing b finds Banana", 'B', "b", 0, 1, {1}, 1},
        {"typing l next finds Blueberry", 'L', "l", 0, 2, {2}, 1},
        {"right in a report moves nothing", VK_RIGHT, "", 0, 2, {2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Separates the keys, so the LVN_KEYDOWN checked below belongs to this one.
        Parent().heard.clear();
        Key(c.vk, c.text, c.keys);
        EXPECT_EQ(Focused(), c.focused);
        EXPECT_EQ(Selected(), c.selected);
        // Row 4 is checked after each key, so a key that touched the box by mistake would show.
        // Only the two plain space cases change it.
        EXPECT_EQ(Checked(4), c.box4);
        ASSERT_FALSE(Of(LVN_KEYDOWN).empty());
        // The focused item is in sight, whole.
        RECT r = ItemRect(c.focused, LVIR_BOUNDS), client;
        GetClientRect(list, &client);
        // The header covers the top of the list's client area, so a row is in sight only from the
        // header's lower edge, not from 0.
        EXPECT_GE(r.top, HeaderBox().bottom);
        EXPECT_LE(r.bottom, client.bottom);
    }
    // Return activates the focused item.
    Parent().heard.clear();
    // The last case left the focus on row 2, Blueberry.
    Key(VK_RETURN, "\r");
    ASSERT_EQ(Of(LVN_ITEMACTIVATE).size(), 1u);
    EXPECT_EQ(Of(LVN_ITEMACTIVATE)[0].item, 2);
}

// The steps share one list and one scroll position. With 12 rows and 8 in view, the top row runs
// from 0 to 4, which is where the expected ends come from.
TEST_F(ListViews, RowsThatDoNotFitGetAScrollBarThatArrowsTrackThumbAndWheelMove) {
    // The conversion window's list: twelve files, room for about eight, and the columns
    // leaving room for the bar.
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    // The height of 100 is provisional. Row and header heights are known only once the list has a
    // font and rows, and the list is then resized to fit them.
    MakeList(kFileListStyle, kFileListEx, 400, 100);
    AddColumn(0, "Name", 150);
    // The two columns together take 400 - cx, exactly the width left beside the vertical bar. One
    // pixel more would bring in a horizontal bar and change the number of rows that fit.
    AddColumn(1, "Size", 400 - cx - 150);
    for (int i = 0; i < 12; ++i) AddRow(i, {"clip " + std::to_string(i), std::to_string(i)});
    const int rowH = ItemRect(0, LVIR_BOUNDS).bottom - ItemRect(0, LVIR_BOUNDS).top;
    const int headerH = HeaderBox().bottom;
    // Eight and a half rows: the half row at the bottom does not count as a whole one, so the page
    // stays at 8.
    SetWindowPos(list, nullptr, 0, 0, 400, headerH + 8 * rowH + rowH / 2, SWP_NOMOVE | SWP_NOZORDER);
    Drain();
    RECT client;
    GetClientRect(list, &client);
    ASSERT_EQ(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0), 8);

    // The bar is drawn along the right edge below the header; a list that fits has none.
    auto barInk = [&](int x) {
        HBITMAP grab = UserGrabWindow(list);
        int ink = 0;
        for (int y = headerH + 2; y < client.bottom - 2; ++y)
            ink += UserBitmapPixel(grab, x, y) != GetSysColor(COLOR_WINDOW);
        DeleteObject(grab);
        return ink;
    };
    EXPECT_GT(barInk(client.right - cx / 2), (client.bottom - headerH) / 2);
    const int x = client.right - cx / 2;
    // The client rectangle still includes the bars, so points on them are measured inward from its
    // edges. Each arrow is cx long, so trackEnd, at cx + 3 from the bottom, lies just above the
    // down arrow.
    const POINT up{x, headerH + 3}, down{x, client.bottom - 3}, trackEnd{x, client.bottom - cx - 3};
    LVHITTESTINFO hit{};
    hit.pt = down;
    // Although the point lies within the client rectangle and at the height of a row, the bar
    // takes precedence.
    EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1) << "no item under the bar";

    // Puts the selection on row 0, so the clicks on the bar can be shown not to move it.
    Click(list, Mid(ItemRect(0, LVIR_LABEL)));
    // The top row goes 0, 1, 2, 1 and then a page down. That would be 1 + 8 = 9 but stops at the
    // last possible top, 12 - 8 = 4. A page up from 4 stops at 0 in the same way.
    struct Case {
        const char* name;
        POINT at;
        int top;
    } cases[] = {
        {"the down arrow steps a row", down, 1},
        {"again", POINT{x, client.bottom - 4}, 2},
        {"the up arrow steps back", up, 1},
        {"the track below the thumb pages", trackEnd, 4},
        {"the track above it pages back", POINT{x, headerH + cx + 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parent().heard.clear();
        Click(list, c.at);
        EXPECT_EQ(Top(), c.top);
        EXPECT_EQ(Selected(), (std::vector<int>{0})) << "the bar leaves the selection alone";
        EXPECT_TRUE(Of(NM_CLICK).empty());
    }

    // The thumb follows the pointer while the button is held, even off the bar and outside the list.
    const POINT thumb{x, headerH + cx + 5};
    // The last point is far beyond the track, so the position must stop at 4. The move arrives at
    // all only because the list holds the mouse capture.
    Drag(list, thumb, {POINT{x, thumb.y + 10}, POINT{x - 40, client.bottom + 60}});
    EXPECT_EQ(Top(), 4);
    // After the drag above, the thumb rests against the down arrow, so it is gripped just above
    // that.
    Drag(list, POINT{x, client.bottom - cx - 5}, {POINT{x - 30, -50}});
    EXPECT_EQ(Top(), 0);

    // An arrow held down goes on stepping until the end.
    Mouse(list, WM_LBUTTONDOWN, down);
    EXPECT_TRUE(PumpUntil([&] { return Top() == 4; }, 3000));
    Mouse(list, WM_LBUTTONUP, down);
    Drain();
    // The list must give up the capture on release, or later mouse input would still go to it.
    EXPECT_EQ(GetCapture(), nullptr);

    // The wheel, up to the ends.
    UserSimulateWheel(parent, 100, 60, 120);
    Drain();
    EXPECT_EQ(Top(), 1);
    UserSimulateWheel(parent, 100, 60, 120);
    Drain();
    EXPECT_EQ(Top(), 0);

    // Columns wider than the list: a bar along the bottom too, and the header moves with the rows.
    SendMessage(list, LVM_SETCOLUMNWIDTH, 1, 500);
    Drain();
    // The two bars meet in the corner, so the rows and the bottom bar both end cx before the
    // client's right edge.
    const int viewRight = client.right - cx;
    EXPECT_LT(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0), 8) << "the bottom bar takes room from the rows";
    const POINT right{viewRight - 3, client.bottom - cy / 2};
    // Taken before the click, because the size of one horizontal step is not assumed, only that
    // the header moves by the same amount.
    const int before = SubItemRect(0, 1).left;
    Click(list, right);
    const int moved = before - SubItemRect(0, 1).left;
    EXPECT_GT(moved, 0);
    EXPECT_EQ(HeaderBox().left, -moved);
    // More than half of the columns' width is in view, so the thumb covers the middle of the
    // bottom bar and can be gripped there. The drag ends well past the right end to reach the
    // limit.
    Drag(list, POINT{viewRight / 2, client.bottom - cy / 2},
         {POINT{viewRight / 2 + 10, client.bottom - cy / 2}, POINT{client.right + 50, client.bottom + 20}});
    EXPECT_EQ(SubItemRect(0, 1).right, viewRight) << "the last column's end reaches the bar";
    RECT last{};
    SendMessage(Header(), HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&last));
    // The header item's rectangle is in the header's own coordinates. Adding the header's left
    // edge, negative while scrolled, brings it into the list's coordinates for comparison.
    EXPECT_EQ(last.right + HeaderBox().left, viewRight) << "the header in step";
    Key(VK_LEFT);
    EXPECT_GT(SubItemRect(0, 1).right, viewRight) << "the left key scrolls back";
    // The last row shows whole above the bottom bar.
    Key(VK_END);
    // The client rectangle does not shrink for the bottom bar, so its height cy has to be taken
    // off by hand.
    EXPECT_LE(ItemRect(11, LVIR_BOUNDS).bottom, client.bottom - cy);
    EXPECT_GT(barInk(client.right - cx / 2), 0);
    UserSaveGrabForPeople(parent, "sweep_views_list_bars.bmp");
}

// Works the header through the list's window, in the list's coordinates. The columns are 80 wide,
// so the titles start at 0, 80, 160 and 240 as long as the order is 0, 1, 2, 3.
TEST_F(ListViews, HeaderItemsDraggedToANewPlaceReorderTheColumns) {
    MakeList(kFileListStyle, kFileListEx, 420, 200);
    for (int c = 0; c < 4; ++c) AddColumn(c, ("Col " + std::to_string(c)).c_str(), 80);
    for (int i = 0; i < 3; ++i)
        AddRow(i, {"r" + std::to_string(i) + "c0", "r" + std::to_string(i) + "c1", "r" + std::to_string(i) + "c2",
                   "r" + std::to_string(i) + "c3"});
    // The middle of the header's height, used for each mouse point in this test.
    const int y = HeaderBox().bottom / 2;
    auto slot = [](int k) { return 80 * k + 40; };  // the middle of the k-th title shown
    // The drop place depends on which side of a title's middle the pointer ends. Dragging column 0
    // to slot(2) + 10 = 210 passes the third title's middle at 200, so it lands after it: the
    // order becomes 1, 2, 0, 3 and HDN_ENDDRAG carries place 2. An endOrder of -1 skips that check
    // for cases without an HDN_ENDDRAG.
    struct Case {
        const char* name;
        int from;  // the slot pressed
        std::vector<int> path;
        LRESULT beginAnswer, endAnswer;
        std::vector<int> order;
        std::vector<UINT> codes;
        int endOrder;
    } cases[] = {
        {"a press without moving is a click",
         1,
         {slot(1) + 2},
         0,
         0,
         {0, 1, 2, 3},
         {HDN_ITEMCLICK, LVN_COLUMNCLICK},
         -1},
        {"dragged and brought back is a click",
         1,
         {slot(1) + 30, slot(2) + 20, slot(1) - 5},
         0,
         0,
         {0, 1, 2, 3},
         {HDN_BEGINDRAG, HDN_ENDDRAG, HDN_ITEMCLICK, LVN_COLUMNCLICK},
         1},
        {"the first column dropped past the third",
         0,
         {slot(0) + 20, slot(2) + 10},
         0,
         0,
         {1, 2, 0, 3},
         {HDN_BEGINDRAG, HDN_ENDDRAG},
         2},
        {"the last dropped at the left end", 3, {slot(3) - 20, 2}, 0, 0, {3, 0, 1, 2}, {HDN_BEGINDRAG, HDN_ENDDRAG}, 0},
        {"the parent refuses the drop",
         0,
         {slot(0) + 20, slot(3) + 10},
         0,
         TRUE,
         {0, 1, 2, 3},
         {HDN_BEGINDRAG, HDN_ENDDRAG},
         3},
        {"the parent takes the drag itself", 0, {slot(0) + 20, slot(3)}, TRUE, 0, {0, 1, 2, 3}, {HDN_BEGINDRAG}, -1},
    };
    // The starting order that is put back before each case.
    const std::vector<int> identity{0, 1, 2, 3};

    // While held, the title follows the pointer and a bar marks the gap it would drop into.
    {
        auto pixel = [&](int px) {
            HBITMAP grab = UserGrabWindow(Header());
            COLORREF c = UserBitmapPixel(grab, px, y);
            DeleteObject(grab);
            return c;
        };
        // Taken before the press to prove that this spot is plain button face, so the shadow found
        // there later must come from the moving title.
        EXPECT_EQ(pixel(150), GetSysColor(COLOR_BTNFACE));
        Mouse(list, WM_LBUTTONDOWN, POINT{slot(0), y});
        Drain();
        // A first move of 20 starts the drag, and the long move that follows shows it under way.
        // Each is drained so that the header has handled it before the pixels are read.
        Mouse(list, WM_MOUSEMOVE, POINT{slot(0) + 20, y});
        Drain();
        Mouse(list, WM_MOUSEMOVE, POINT{190, y});
        Drain();
        // The title was pressed 40 from its left edge, so with the pointer at 190 that edge is
        // drawn at 150.
        EXPECT_EQ(pixel(150), GetSysColor(COLOR_BTNSHADOW)) << "the moving title's left edge, gripped 40 from it";
        // 190 is past the second title, which ends at 160, but short of the third one's middle at
        // 200, so the gap marked is the one at 160.
        EXPECT_EQ(pixel(160), GetSysColor(COLOR_HIGHLIGHT)) << "the gap after the second title";
        UserSaveGrabForPeople(parent, "sweep_views_header_drag.bmp");
        Mouse(list, WM_LBUTTONUP, POINT{190, y});
        Drain();
        EXPECT_EQ(Order(), (std::vector<int>{1, 0, 2, 3}));
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the natural order, so slot k shows column k. This is what lets
        // c.from serve both as the place to press and as the column expected in the notifications.
        ASSERT_TRUE(SendMessage(list, LVM_SETCOLUMNORDERARRAY, 4, reinterpret_cast<LPARAM>(identity.data())));
        Parent().heard.clear();
        Parent().beginDragAnswer = c.beginAnswer;
        Parent().endDragAnswer = c.endAnswer;
        std::vector<POINT> path;
        for (int px : c.path) path.push_back(POINT{px, y});
        Drag(list, POINT{slot(c.from), y}, path);
        // The list's column click and the header's own click, which it passes on, come in either order.
        std::vector<UINT> codes = Codes({HDN_BEGINDRAG, HDN_ENDDRAG, HDN_ITEMCLICK, LVN_COLUMNCLICK});
        std::vector<UINT> want = c.codes;
        std::sort(codes.begin(), codes.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(codes, want);
        EXPECT_EQ(Order(), c.order);
        // The list and its header each answer for the column order, and the two must agree after a
        // drop, a refusal or no drag at all.
        std::vector<int> headerOrder(4, -1);
        SendMessage(Header(), HDM_GETORDERARRAY, 4, reinterpret_cast<LPARAM>(headerOrder.data()));
        EXPECT_EQ(headerOrder, c.order);
        if (c.endOrder >= 0) {
            ASSERT_EQ(Of(HDN_ENDDRAG).size(), 1u);
            EXPECT_EQ(Of(HDN_ENDDRAG)[0].order, c.endOrder);
            EXPECT_EQ(Of(HDN_ENDDRAG)[0].item, c.from);
        }
        if (!Of(LVN_COLUMNCLICK).empty()) EXPECT_EQ(Of(LVN_COLUMNCLICK)[0].subItem, c.from);
        // A header that kept the capture after a refused or taken over drag would swallow the
        // mouse input of the next case.
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // The last cases left an answer set, which would interfere with the drags below.
    Parent().beginDragAnswer = Parent().endDragAnswer = 0;

    // After the last column was moved to the left end: it is drawn and hit there, its
    // sub-items keep their texts, and its divider is the first.
    const std::vector<int> moved{3, 0, 1, 2};
    ASSERT_TRUE(SendMessage(list, LVM_SETCOLUMNORDERARRAY, 4, reinterpret_cast<LPARAM>(moved.data())));
    EXPECT_EQ(SubItemRect(1, 3).left, 0);
    EXPECT_EQ(SubItemRect(1, 1).left, 160);
    EXPECT_EQ(Text(1, 3), "r1c3");
    LVHITTESTINFO hit{};
    hit.pt = POINT{20, Mid(ItemRect(1, LVIR_BOUNDS)).y};
    // The message returns the row, here 1, and writes the sub-item into hit. The point at x = 20
    // is in the leftmost column, which is now column 3.
    EXPECT_EQ(SendMessage(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.iSubItem, 3);
    LVCOLUMN col{};
    col.mask = LVCF_ORDER;
    // Asks the opposite question to the order array: not which column is in a place, but which
    // place column 0 has. It is second from the left, so 1.
    SendMessage(list, LVM_GETCOLUMN, 0, reinterpret_cast<LPARAM>(&col));
    EXPECT_EQ(col.iOrder, 1);
    // The divider at 80 belongs to the column left of it, now column 3. Moving it 30 to the right
    // widens that column from 80 to 110 and only shifts column 0.
    Drag(list, POINT{80, y}, {POINT{90, y}, POINT{110, y}});
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 3, 0), 110);
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0), 80);
    // The first column's check box and label go where its title went.
    RECT title{};
    SendMessage(Header(), HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&title));
    EXPECT_EQ(title.left, 110);
    // The check box comes before the icon, so the icon starts right of the column's own edge at
    // 110. The column ends at 110 + 80 = 190, which bounds the label below.
    EXPECT_GT(ItemRect(1, LVIR_ICON).left, 110);
    EXPECT_LE(ItemRect(1, LVIR_LABEL).right, 190);
    UserSaveGrabForPeople(parent, "sweep_views_reordered.bmp");

    // Orders that do not name every column once are refused.
    const std::vector<int> twice{0, 0, 1, 2};
    EXPECT_FALSE(SendMessage(list, LVM_SETCOLUMNORDERARRAY, 4, reinterpret_cast<LPARAM>(twice.data())));
    EXPECT_EQ(Order(), moved);

    // Without the style a title cannot be dragged: released over another, it is not even a click.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, 0);
    Parent().heard.clear();
    // After the resize, column 0 spans 110 to 190 and column 2 spans 270 to 350. The press is on
    // the first and the release on the second.
    Drag(list, POINT{150, y}, {POINT{170, y}, POINT{300, y}});
    EXPECT_TRUE(Codes({HDN_BEGINDRAG, HDN_ENDDRAG, HDN_ITEMCLICK, LVN_COLUMNCLICK}).empty());
    EXPECT_EQ(Order(), moved);
}

// Icon view has no rows or page count to compare, so scrolling is measured by the view's origin
// and the icons' rectangles.
TEST_F(ListViews, AnIconViewThatOverflowsScrollsByItsBarAndKeepsItsIconsClearOfIt) {
    // The advanced program's file list: large icons, arranged automatically.
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    MakeList(LVS_ICON | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE, 0, 240, 200);
    for (int i = 0; i < 20; ++i) AddRow(i, {"clip " + std::to_string(i)});
    RECT client;
    GetClientRect(list, &client);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        // The automatic arrangement has to leave out the strip of width cx that the bar covers, or
        // the icons in the last column would lie partly under it.
        EXPECT_LE(ItemRect(i, LVIR_BOUNDS).right, client.right - cx);
    }
    // The origin's y is 0 at the top and grows as the view scrolls down.
    auto originY = [&] {
        POINT o{};
        SendMessage(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&o));
        return static_cast<int>(o.y);
    };
    const POINT down{client.right - cx / 2, client.bottom - 3};
    // Besides scrolling one step, this click gives the list the focus that the End and Home keys
    // below need.
    Click(list, down);
    EXPECT_GT(originY(), 0);
    Key(VK_END);
    EXPECT_LE(ItemRect(19, LVIR_BOUNDS).bottom, client.bottom) << "the last icon scrolled into sight";
    Key(VK_HOME);
    EXPECT_EQ(originY(), 0);
}

// ---- tree views ----

class TreeViews : public Views {
protected:
    // Returns nothing because a fatal gtest assertion can only be used in a void function. The
    // assertion leaves this helper only and does not end the calling test.
    void MakeTree(DWORD style, int w, int h) {
        tree = CreateWindowEx(WS_EX_CLIENTEDGE, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent,
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_NE(tree, nullptr);
    }
    HTREEITEM Add(HTREEITEM under, const char* text) {
        TVINSERTSTRUCT in{};
        in.hParent = under;
        // Puts each new item after its siblings, so the tree shows them in the order of the calls.
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT;
        in.item.pszText = const_cast<char*>(text);
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
    }
    // The selected item, or null while nothing is selected, as in a tree that has just been
    // filled.
    HTREEITEM Caret() { return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); }
    HTREEITEM FirstShown() {
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
    }
    bool Open(HTREEITEM item) {
        return (SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) !=
               0;
    }
    RECT Label(HTREEITEM item) {
        RECT r{};
        // The message expects the item's handle in the first bytes of the rectangle it will fill.
        // Copying the bytes does this without treating the RECT as an object of another type.
        std::memcpy(&r, &item, sizeof item);
        // TRUE asks for the text's rectangle only, not the whole line. An item inside a closed
        // branch has no rectangle, so the branch must be open before its items are clicked.
        SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // The middle of the item's +/- box: half an indent left of where the item's column starts.
    POINT ButtonOf(HTREEITEM item) {
        RECT r = Label(item);
        int indent = static_cast<int>(SendMessage(tree, TVM_GETINDENT, 0, 0));
        return POINT{static_cast<int>(r.left) - indent / 2, static_cast<int>((r.top + r.bottom) / 2)};
    }
    static POINT Mid(RECT r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    HWND tree = nullptr;
};

// The cases share one tree and run in order. Dog can be clicked in the second case only because
// the first one opened Animals.
TEST_F(TreeViews, ButtonsLabelsAndDoubleClicksOpenAndSelect) {
    MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 240, 240);
    HTREEITEM animals = Add(TVI_ROOT, "Animals");
    // The comma operator adds Cat first and keeps only Dog's handle. Cat is there so that Dog is
    // not the first child.
    HTREEITEM dog = (Add(animals, "Cat"), Add(animals, "Dog"));
    HTREEITEM plants = Add(TVI_ROOT, "Plants");
    Add(plants, "Fern");
    HTREEITEM rocks = Add(TVI_ROOT, "Rocks");
    enum Act { Press, Double, DragAway };
    enum Where { Button, LabelOf, RightOf };
    // The codes are compared in their exact order, because the order is what is tested: NM_CLICK
    // comes before the selection changes, so the parent can still stop it. Closing Animals would
    // hide the selected Dog, so the selection moves to Animals between the expanding and expanded
    // notifications.
    struct Case {
        const char* name;
        HTREEITEM item;
        Where where;
        Act act;
        LRESULT clickAnswer;
        HTREEITEM caret;
        bool animalsOpen, plantsOpen;
        std::vector<UINT> codes;
    } cases[] = {
        {"the button opens", animals, Button, Press, 0, nullptr, true, false, {TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}},
        {"a label: the click is heard, then the selection changes",
         dog,
         LabelOf,
         Press,
         0,
         dog,
         true,
         false,
         {NM_CLICK, TVN_SELCHANGING, TVN_SELCHANGED}},
        {"beside a label nothing is selected", rocks, RightOf, Press, 0, dog, true, false, {NM_CLICK}},
        {"the button closes and the selection moves out",
         animals,
         Button,
         Press,
         0,
         animals,
         false,
         false,
         {TVN_ITEMEXPANDING, TVN_SELCHANGING, TVN_SELCHANGED, TVN_ITEMEXPANDED}},
        {"a double click selects and opens",
         plants,
         LabelOf,
         Double,
         0,
         plants,
         false,
         true,
         {NM_CLICK, TVN_SELCHANGING, TVN_SELCHANGED, NM_DBLCLK, TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}},
        {"an item dragged away is not selected", rocks, LabelOf, DragAway, 0, plants, false, true, {TVN_BEGINDRAG}},
        {"a click the parent keeps selects nothing", rocks, LabelOf, Press, TRUE, plants, false, true, {NM_CLICK}},
        {"a second double click closes",
         plants,
         LabelOf,
         Double,
         0,
         plants,
         false,
         false,
         {NM_CLICK, NM_DBLCLK, TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parent().heard.clear();
        // Set for each case, so the TRUE that makes the parent keep a click does not carry over
        // into the next one.
        Parent().clickAnswer = c.clickAnswer;
        RECT label = Label(c.item);
        POINT p = c.where == Button ? ButtonOf(c.item) : Mid(label);
        // Still on the item's line but past its text, so the click is reported without selecting
        // anything.
        if (c.where == RightOf) p.x = label.right + 30;
        if (c.act == Press) Click(tree, p);
        if (c.act == Double) DoubleClick(tree, p);
        if (c.act == DragAway) Drag(tree, p, {POINT{p.x + 2, p.y}, POINT{p.x + 30, p.y + 20}});
        EXPECT_EQ(Caret(), c.caret);
        EXPECT_EQ(Open(animals), c.animalsOpen);
        EXPECT_EQ(Open(plants), c.plantsOpen);
        EXPECT_EQ(Codes({NM_CLICK, NM_DBLCLK, TVN_SELCHANGING, TVN_SELCHANGED, TVN_ITEMEXPANDING, TVN_ITEMEXPANDED,
                         TVN_BEGINDRAG}),
                  c.codes);
        // Limited to label cases, because the selection that moves when a branch is closed by its
        // button was not chosen with the mouse.
        for (const Heard& h : Of(TVN_SELCHANGED))
            if (c.where == LabelOf) EXPECT_EQ(h.action, static_cast<UINT>(TVC_BYMOUSE));
        for (const Heard& h : Of(TVN_ITEMEXPANDING)) {
            EXPECT_EQ(h.treeItem, c.item);
            // The state after the input tells which way the branch went: if it is open now, the
            // notification must have said TVE_EXPAND, and if it is closed, TVE_COLLAPSE.
            EXPECT_EQ(h.action, static_cast<UINT>(c.where == Button && c.item == animals && !c.animalsOpen
                                                      ? TVE_COLLAPSE
                                                      : (Open(c.item) ? TVE_EXPAND : TVE_COLLAPSE)));
        }
        // Also holds when the parent kept the click or the press became a drag.
        EXPECT_EQ(GetFocus(), tree);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

// A has the children A1, which holds A1a, and A2. B has none, and C holds C1. Each key starts from
// the selection and open branches the key before it left.
TEST_F(TreeViews, KeysWalkOpenAndCloseTheBranches) {
    MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 240, 240);
    HTREEITEM a = Add(TVI_ROOT, "A");
    HTREEITEM a1 = Add(a, "A1");
    Add(a1, "A1a");
    HTREEITEM a2 = Add(a, "A2");
    HTREEITEM b = Add(TVI_ROOT, "B");
    HTREEITEM c = Add(TVI_ROOT, "C");
    HTREEITEM c1 = Add(c, "C1");
    // A single click on a label selects without opening, so the walk starts on A with the branches
    // closed.
    Click(tree, Mid(Label(a)));
    ASSERT_EQ(Caret(), a);
    // Star works only below the selected item: A and A1 open while C stays closed, so End then
    // stops at C and not at C1. Once C is open, the lines shown are A, A1, A1a, A2, B, C, C1. That
    // is the order the last Up keys follow from C1 back to A2.
    struct Case {
        const char* name;
        UINT vk;
        const char* text;
        HTREEITEM caret;
        bool aOpen, a1Open, cOpen;
    } cases[] = {
        {"down", VK_DOWN, "", b, false, false, false},
        {"up", VK_UP, "", a, false, false, false},
        {"right opens", VK_RIGHT, "", a, true, false, false},
        {"right again goes to the first child", VK_RIGHT, "", a1, true, false, false},
        {"right opens the child", VK_RIGHT, "", a1, true, true, false},
        {"left closes it", VK_LEFT, "", a1, true, false, false},
        {"left again goes to the parent", VK_LEFT, "", a, true, false, false},
        {"minus closes", VK_SUBTRACT, "-", a, false, false, false},
        {"plus opens", VK_ADD, "+", a, true, false, false},
        {"star opens the whole branch", VK_MULTIPLY, "*", a, true, true, false},
        {"end: the last item shown", VK_END, "", c, true, true, false},
        {"right on the last opens it", VK_RIGHT, "", c, true, true, true},
        {"down into it", VK_DOWN, "", c1, true, true, true},
        {"home", VK_HOME, "", a, true, true, true},
        {"page down stops at the end", VK_NEXT, "", c1, true, true, true},
        {"up", VK_UP, "", c, true, true, true},
        {"up passes the open branch's last", VK_UP, "", b, true, true, true},
        {"up again", VK_UP, "", a2, true, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Both must be read before the key is sent, because the checks below compare the tree with
        // its earlier state.
        HTREEITEM before = Caret();
        bool wasOpen = Open(before);
        Parent().heard.clear();
        Key(k.vk, k.text);
        EXPECT_EQ(Caret(), k.caret);
        EXPECT_EQ(Open(a), k.aOpen);
        EXPECT_EQ(Open(a1), k.a1Open);
        EXPECT_EQ(Open(c), k.cOpen);
        if (k.caret != before) {
            // Exactly one pair is allowed, so a key that selected an item in between on its way
            // would fail here.
            EXPECT_EQ(Codes({TVN_SELCHANGING, TVN_SELCHANGED}), (std::vector<UINT>{TVN_SELCHANGING, TVN_SELCHANGED}));
            EXPECT_EQ(Of(TVN_SELCHANGED).back().action, static_cast<UINT>(TVC_BYKEYBOARD));
            EXPECT_EQ(Of(TVN_SELCHANGED).back().treeItem, k.caret);
        } else {
            EXPECT_TRUE(Of(TVN_SELCHANGED).empty());
        }
        // Looks only at the item that was selected before the key. When star opens A1 while A is
        // open already, A does not change and this part is skipped; a1Open covers that case.
        if (Open(before) != wasOpen) {
            ASSERT_FALSE(Of(TVN_ITEMEXPANDED).empty());
            EXPECT_EQ(Of(TVN_ITEMEXPANDED)[0].treeItem, before);
            EXPECT_EQ(Of(TVN_ITEMEXPANDING)[0].action, static_cast<UINT>(wasOpen ? TVE_COLLAPSE : TVE_EXPAND));
        }
    }
}

// The list test's counterpart for a tree of 40 items. The number that fits depends on the font, so
// the ends are given in terms of fit.
TEST_F(TreeViews, ATreeThatDoesNotFitScrollsByItsBar) {
    MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT, 200, 120);
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 40; ++i) items.push_back(Add(TVI_ROOT, ("item " + std::to_string(i)).c_str()));
    const int fit = static_cast<int>(SendMessage(tree, TVM_GETVISIBLECOUNT, 0, 0));
    ASSERT_LT(fit, 40);
    // The position of the first item shown, counted in the order of insertion. It would be 40 if
    // the tree named an item that is not in the list.
    auto top = [&] { return static_cast<int>(std::find(items.begin(), items.end(), FirstShown()) - items.begin()); };
    RECT client;
    GetClientRect(tree, &client);
    // The points on the bar are reckoned from inside a two pixel edge, which the client rectangle
    // used here still includes.
    const int cx = GetSystemMetrics(SM_CXVSCROLL), border = 2;
    const int x = client.right - border - cx / 2;
    const POINT up{x, border + 3}, down{x, client.bottom - border - 3};
    // Selects the first item, so the cases can show that scrolling leaves the selection alone even
    // when that item is out of sight.
    Click(tree, Mid(Label(items[0])));
    ASSERT_EQ(Caret(), items[0]);

    // The top goes 0, 1, 0, then a whole page of fit items down, and back to 0.
    struct Case {
        const char* name;
        POINT at;
        int top;
    } cases[] = {
        {"down arrow", down, 1},
        {"up arrow", POINT{x, border + 4}, 0},
        {"track below the thumb", POINT{x, client.bottom - border - cx - 3}, fit},
        {"track above it", POINT{x, border + cx + 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click(tree, c.at);
        EXPECT_EQ(top(), c.top);
        EXPECT_EQ(Caret(), items[0]);
    }
    // Held, the arrow goes on to the end.
    Mouse(tree, WM_LBUTTONDOWN, down);
    // With fit items in view, the last possible top is 40 - fit. The press is handled inside the
    // pump, and the release is sent only after the end has been reached.
    EXPECT_TRUE(PumpUntil([&] { return top() == 40 - fit; }, 4000));
    Mouse(tree, WM_LBUTTONUP, down);
    Drain();
    EXPECT_EQ(GetCapture(), nullptr);
    // The thumb dragged back to the top, the pointer leaving the tree on the way.
    Drag(tree, POINT{x, client.bottom - border - cx - 4}, {POINT{x, client.bottom - 30}, POINT{x + 50, -80}});
    EXPECT_EQ(top(), 0);
    // One notch towards the user scrolls three items down from the top.
    UserSimulateWheel(parent, 60, 60, -120);
    Drain();
    EXPECT_EQ(top(), 3);
    UserSaveGrabForPeople(parent, "sweep_views_tree_bar.bmp");
}

}  // namespace
