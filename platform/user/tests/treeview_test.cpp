// The tree view control: items and their relatives, expansion asked of the
// parent, the selection, keys, scrolling, hit testing and in-place label editing.
#include "ui_fixture.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace user_test;

namespace {

// What the tree's parent heard, copied while the notification ran.
struct Heard {
    // The notification code, one of the TVN_ values that ParentProc picks out; the ones it ignores
    // are not recorded.
    UINT code;
    // A TVE_ value for expansion notices and a TVC_ value for selection notices; label edits are
    // stored with 0.
    UINT action;
    // Which of the two means something depends on the code: a deletion names its item in oldItem,
    // an expansion or a label edit in newItem, and a selection change uses both.
    HTREEITEM oldItem, newItem;
    std::string text;  // the label text of TVN_ENDLABELEDIT; "(null)" when cancelled
};

// Both the record of what the parent was told and the answers it gives back. The defaults refuse
// nothing and accept edited text, so a test sets just the answer it wants to differ.
struct ParentScript {
    std::vector<Heard> heard;
    bool vetoExpand = false;
    bool vetoSelect = false;
    bool vetoEdit = false;
    BOOL keepEditedText = TRUE;
    std::function<void(HTREEITEM)> onExpanding;  // fills an item as it first opens
};

// ParentProc is a plain callback with no pointer to the fixture, so the script sits in one static
// object that both can reach. It outlives each test, which is why SetUp has to reset it.
ParentScript& Script() {
    static ParentScript s;
    return s;
}

// The value returned here is the tree's answer from the parent: TRUE refuses an opening or a
// selection change, while for the end of a label edit it accepts the new text.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_NOTIFY) return DefWindowProc(hwnd, msg, wParam, lParam);
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    ParentScript& s = Script();
    switch (hdr->code) {
        case TVN_ITEMEXPANDING:
        case TVN_ITEMEXPANDED:
        case TVN_SELCHANGING:
        case TVN_SELCHANGED:
        case TVN_DELETEITEM: {
            auto* nm = reinterpret_cast<NMTREEVIEW*>(lParam);
            // Recorded before any veto or callback runs, so the order in heard stays the order of
            // arrival even if onExpanding makes the tree send further notices.
            s.heard.push_back({hdr->code, nm->action, nm->itemOld.hItem, nm->itemNew.hItem, {}});
            if (hdr->code == TVN_ITEMEXPANDING) {
                if (s.vetoExpand) return TRUE;
                // Comparing the action keeps a plain collapse from filling the item. A vetoed
                // opening has already returned above, so it does not fill anything either.
                if (s.onExpanding && nm->action == TVE_EXPAND) s.onExpanding(nm->itemNew.hItem);
            }
            if (hdr->code == TVN_SELCHANGING && s.vetoSelect) return TRUE;
            return 0;
        }
        case TVN_BEGINLABELEDIT:
        case TVN_ENDLABELEDIT: {
            // Label notices carry an NMTVDISPINFO, not an NMTREEVIEW, so they need a cast and a
            // case of their own. The text is copied into a std::string because the pointer need
            // not outlive the message.
            auto* info = reinterpret_cast<NMTVDISPINFO*>(lParam);
            s.heard.push_back({hdr->code, 0, nullptr, info->item.hItem,
                               info->item.pszText ? std::string(info->item.pszText) : "(null)"});
            // The two answers have opposite senses: TRUE at the beginning stops the edit, TRUE at
            // the end keeps its text.
            if (hdr->code == TVN_BEGINLABELEDIT) return s.vetoEdit;
            return s.keepEditedText;
        }
    }
    return 0;
}

// Reduces the record to its codes, so that one comparison checks order and number of the notices
// and an extra one fails the test too.
std::vector<UINT> Codes() {
    std::vector<UINT> out;
    for (const Heard& h : Script().heard) out.push_back(h.code);
    return out;
}

// Gives each test a fresh popup parent with an empty tree inside. The helpers wrap the tree's
// messages and use SendMessage, so whatever the parent hears is already in Script().heard when
// they return.
class TreeView : public ::testing::Test {
protected:
    void SetUp() override {
        Script() = ParentScript();
        // The class stays registered for the life of the process and a second registration under
        // the same name would fail, so the static runs it once and later tests reuse the result.
        static bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "TreeParent";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        parent = CreateWindowEx(0, "TreeParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                                nullptr);
        Make(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS, 200, 200);
    }
    // Destroying the parent takes the child tree with it, so the tree needs no call of its own.
    void TearDown() override { DestroyWindow(parent); }

    // Replaces the current tree, so a test can ask for another style or size after SetUp. Item
    // handles from the earlier tree are worthless afterwards.
    void Make(DWORD style, int w, int h) {
        if (tree) DestroyWindow(tree);
        // For a child window the menu argument carries the control's id.
        tree = CreateWindowEx(WS_EX_CLIENTEDGE, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, parent,
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_NE(tree, nullptr);
        // Drops whatever the parent heard while the old tree went and the new one came, so a test
        // begins with an empty record.
        Script().heard.clear();
    }

    // A nonzero children count declares that the item can be opened although nothing has been
    // inserted below it, which is how a test gets an item that is filled on opening.
    HTREEITEM Add(HTREEITEM under, const char* text, HTREEITEM after = TVI_LAST, int children = 0) {
        TVINSERTSTRUCT in{};
        in.hParent = under;
        in.hInsertAfter = after;
        in.item.mask = TVIF_TEXT | TVIF_CHILDREN;
        in.item.pszText = const_cast<char*>(text);
        in.item.cChildren = children;
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&in)));
    }
    // Relations such as TVGN_ROOT and TVGN_CARET need no starting item, hence the null default.
    HTREEITEM Next(UINT how, HTREEITEM from = nullptr) {
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from)));
    }
    // Returns "(none)" when the tree does not accept the handle, which lets tests probe deleted
    // items. Texts longer than 63 characters would be cut by the buffer.
    std::string Text(HTREEITEM item) {
        char text[64] = "";
        TVITEM it{};
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = text;
        it.cchTextMax = sizeof text;
        if (!SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it))) return "(none)";
        return text;
    }
    BOOL Expand(HTREEITEM item, UINT how = TVE_EXPAND) {
        return static_cast<BOOL>(SendMessage(tree, TVM_EXPAND, how, reinterpret_cast<LPARAM>(item)));
    }
    BOOL Select(HTREEITEM item) {
        return static_cast<BOOL>(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
    }
    UINT State(HTREEITEM item) {
        return static_cast<UINT>(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), 0xFFFF));
    }
    // A FALSE result from the tree means the item is not shown; callers who care pass ok, since
    // the returned rectangle alone does not tell them.
    RECT Rect(HTREEITEM item, BOOL textOnly, BOOL* ok = nullptr) {
        RECT r{};
        std::memcpy(&r, &item, sizeof item);  // the tree reads the item from the rectangle
        BOOL got = static_cast<BOOL>(SendMessage(tree, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&r)));
        if (ok) *ok = got;
        return r;
    }
    // The texts of the shown items, top to bottom.
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        // Starting at the root item and not at TVGN_FIRSTVISIBLE lists the rows from the top even
        // if the tree is scrolled.
        for (HTREEITEM i = Next(TVGN_ROOT); i; i = Next(TVGN_NEXTVISIBLE, i)) out.push_back(Text(i));
        return out;
    }
    void Key(UINT vk) { SendMessage(tree, WM_KEYDOWN, vk, 0); }

    HWND parent = nullptr;
    HWND tree = nullptr;
};

TEST_F(TreeView, ItemsAreInsertedWhereAskedAndFoundThroughTheirRelatives) {
    HTREEITEM b = Add(TVI_ROOT, "b");
    HTREEITEM a = Add(TVI_ROOT, "a", TVI_FIRST);
    HTREEITEM d = Add(TVI_ROOT, "d");
    HTREEITEM c = Add(TVI_ROOT, "C", TVI_SORT);  // ignoring case: between b and d
    HTREEITEM c2 = Add(nullptr, "c2", c);        // right after C
    HTREEITEM child = Add(b, "b1");
    Add(child, "b1x");
    // Five items at the top level, plus b1 and b1x below b.
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 7);

    std::vector<std::string> tops;
    for (HTREEITEM i = Next(TVGN_ROOT); i; i = Next(TVGN_NEXT, i)) tops.push_back(Text(i));
    EXPECT_EQ(tops, (std::vector<std::string>{"a", "b", "C", "c2", "d"}));
    EXPECT_EQ(Next(TVGN_PREVIOUS, c), b);
    EXPECT_EQ(Next(TVGN_PREVIOUS, a), nullptr);
    EXPECT_EQ(Next(TVGN_NEXT, d), nullptr);
    EXPECT_EQ(Next(TVGN_CHILD, b), child);
    EXPECT_EQ(Next(TVGN_PARENT, child), b);
    // A top-level item reports no parent at all, not TVI_ROOT.
    EXPECT_EQ(Next(TVGN_PARENT, b), nullptr);
    EXPECT_EQ(Next(TVGN_NEXTVISIBLE, c2), d);
    // Children of a closed item are not shown; opened, they come between it and its next sibling.
    EXPECT_EQ(Next(TVGN_NEXTVISIBLE, b), c);
    EXPECT_TRUE(Expand(b));
    // b1x stays out of the list because b1 itself is still closed; opening b shows one level.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"a", "b", "b1", "C", "c2", "d"}));
    EXPECT_EQ(Next(TVGN_PREVIOUSVISIBLE, c), child);
    EXPECT_EQ(Next(TVGN_LASTVISIBLE), d);

    // Text is cut to the caller's buffer; a deleted item (and its children) is gone for good.
    char small[3] = "";
    // Three chars are just enough for "c2" and its terminator, so the size passed has to count the
    // terminator.
    TVITEM it{};
    it.mask = TVIF_TEXT;
    it.hItem = c2;
    it.pszText = small;
    it.cchTextMax = sizeof small;
    ASSERT_TRUE(SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it)));
    EXPECT_STREQ(small, "c2");
    EXPECT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));
    // These handles are stale now, so the tree has to tell a dead handle from a live one and
    // answer with failure.
    EXPECT_EQ(Text(b), "(none)");
    EXPECT_EQ(Text(child), "(none)");
    EXPECT_EQ(Next(TVGN_CHILD, b), nullptr);
    // Of the seven items, b, b1 and b1x are gone, which leaves a, C, c2 and d.
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 4);
    std::vector<HTREEITEM> deleted;
    for (const Heard& h : Script().heard)
        if (h.code == TVN_DELETEITEM) deleted.push_back(h.oldItem);
    EXPECT_EQ(deleted.size(), 3u) << "one notice for the item and each item below it";
    // The item itself is reported last, after those below it.
    EXPECT_EQ(deleted.back(), b);
}

TEST_F(TreeView, OpeningIsAskedOfTheParentWhichMayFillTheItemThen) {
    // Declared to have children but given none, so the tree offers to open it and asks the parent
    // first.
    HTREEITEM lazy = Add(TVI_ROOT, "lazy", TVI_LAST, 1);
    HTREEITEM empty = Add(TVI_ROOT, "empty");
    int fills = 0;
    Script().onExpanding = [&](HTREEITEM item) {
        // The flag is still clear during the first opening and set from then on, so the children
        // are not added twice. A collapse with reset clears it and allows another fill.
        if (State(item) & TVIS_EXPANDEDONCE) return;
        ++fills;
        // This inserts into the tree while its TVM_EXPAND is still running, so the tree must look
        // at the item's children after the parent has answered, not before.
        Add(item, "one");
        Add(item, "two");
    };
    Script().vetoExpand = true;
    EXPECT_FALSE(Expand(lazy));
    EXPECT_FALSE(State(lazy) & TVIS_EXPANDED);
    Script().vetoExpand = false;
    Script().heard.clear();
    EXPECT_TRUE(Expand(lazy));
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}));
    EXPECT_EQ(Script().heard[0].action, static_cast<UINT>(TVE_EXPAND));
    EXPECT_EQ(Script().heard[0].newItem, lazy);
    EXPECT_EQ(State(lazy) & (TVIS_EXPANDED | TVIS_EXPANDEDONCE), static_cast<UINT>(TVIS_EXPANDED | TVIS_EXPANDEDONCE));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"lazy", "one", "two", "empty"}));
    // Opening again, or an item with nothing to open, tells the parent nothing.
    Script().heard.clear();
    // An item that is already open counts as success, one with nothing to open as failure; both
    // stay silent.
    EXPECT_TRUE(Expand(lazy));
    EXPECT_FALSE(Expand(empty));
    EXPECT_TRUE(Codes().empty());

    // Closing with the selection inside brings the selection up to the closed item.
    Select(Next(TVGN_CHILD, lazy));
    Script().heard.clear();
    EXPECT_TRUE(Expand(lazy, TVE_TOGGLE));
    EXPECT_EQ(Next(TVGN_CARET), lazy);
    // The parent is asked about the closing first, then the selection moves out of the vanishing
    // rows, and the closing is reported at the end.
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_SELCHANGING, TVN_SELCHANGED, TVN_ITEMEXPANDED}));
    // A reset drops the children, so the next opening fills the item again.
    EXPECT_TRUE(Expand(lazy, TVE_COLLAPSE | TVE_COLLAPSERESET));
    // The toggle had already closed the item, so the reset has to drop the children of a closed
    // item as well.
    EXPECT_EQ(Next(TVGN_CHILD, lazy), nullptr);
    EXPECT_FALSE(State(lazy) & TVIS_EXPANDEDONCE);
    EXPECT_TRUE(Expand(lazy));
    // One fill came from the first successful opening and one from the opening after the reset;
    // the vetoed attempt and the repeated opening added none.
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"lazy", "one", "two", "empty"}));
}

TEST_F(TreeView, SelectionChangesAreAskedToldAndFollowDeletion) {
    HTREEITEM a = Add(TVI_ROOT, "a");
    HTREEITEM b = Add(TVI_ROOT, "b");
    EXPECT_TRUE(Select(a));
    Script().heard.clear();
    Script().vetoSelect = true;
    EXPECT_FALSE(Select(b));
    EXPECT_EQ(Next(TVGN_CARET), a);
    Script().vetoSelect = false;
    EXPECT_TRUE(Select(b));
    // The first TVN_SELCHANGING belongs to the refused attempt, which is not followed by a
    // TVN_SELCHANGED; the other two come from the accepted one.
    ASSERT_EQ(Codes(), (std::vector<UINT>{TVN_SELCHANGING, TVN_SELCHANGING, TVN_SELCHANGED}));
    // A reference into the vector, valid until the record is next changed, so it is read before
    // the clear below.
    const Heard& told = Script().heard.back();
    EXPECT_EQ(told.oldItem, a);
    EXPECT_EQ(told.newItem, b);
    EXPECT_EQ(told.action, static_cast<UINT>(TVC_UNKNOWN));
    EXPECT_TRUE(State(b) & TVIS_SELECTED);
    EXPECT_FALSE(State(a) & TVIS_SELECTED);
    Script().heard.clear();
    EXPECT_TRUE(Select(b));
    EXPECT_TRUE(Codes().empty()) << "selecting the selection again changes nothing";
    SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b));
    // Item a still exists, yet the selection becomes empty instead of moving to it.
    EXPECT_EQ(Next(TVGN_CARET), nullptr);
}

TEST_F(TreeView, KeysWalkTheShownItems) {
    HTREEITEM apple = Add(TVI_ROOT, "apple");
    HTREEITEM berry = Add(TVI_ROOT, "berry", TVI_LAST, 1);
    Add(berry, "blue");
    Add(berry, "black");
    Add(TVI_ROOT, "cherry");
    Select(apple);
    // The rows form one continuous walk: each starts from the caret and the open state the row
    // before it left, so they cannot be reordered. Right first opens berry and then steps to blue;
    // Left first climbs to berry and then closes it. A typed letter searches onward from the caret
    // and wraps, so b leads from cherry to berry and then to blue. Keys with nowhere to go leave
    // the caret alone.
    struct Case {
        UINT key;
        char typed;  // a letter typed instead of a key
        const char* caret;
        bool berryOpen;
    } cases[] = {
        {VK_DOWN, 0, "berry", false}, {VK_RIGHT, 0, "berry", true}, {VK_RIGHT, 0, "blue", true},
        {VK_DOWN, 0, "black", true},  {VK_DOWN, 0, "cherry", true}, {VK_DOWN, 0, "cherry", true},
        {VK_HOME, 0, "apple", true},  {VK_END, 0, "cherry", true},  {0, 'b', "berry", true},
        {0, 'b', "blue", true},       {VK_LEFT, 0, "berry", true},  {VK_LEFT, 0, "berry", false},
        {VK_UP, 0, "apple", false},   {VK_ADD, 0, "apple", false},  {VK_LEFT, 0, "apple", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? std::string(1, c.typed) : std::to_string(c.key));
        // No message loop translates keys here, so the typed letter is sent as the WM_CHAR it
        // would have become.
        if (c.typed) SendMessage(tree, WM_CHAR, static_cast<WPARAM>(c.typed), 0);
        else Key(c.key);
        EXPECT_EQ(Text(Next(TVGN_CARET)), c.caret);
        EXPECT_EQ((State(berry) & TVIS_EXPANDED) != 0, c.berryOpen);
    }
    // The parent hears keyboard selections as such.
    Script().heard.clear();
    Key(VK_DOWN);
    ASSERT_FALSE(Script().heard.empty());
    EXPECT_EQ(Script().heard.back().action, static_cast<UINT>(TVC_BYKEYBOARD));
}

TEST_F(TreeView, TheSelectionIsScrolledIntoSightAndTheScrollBarMovesTheRows) {
    // The shorter tree makes sure that 60 items do not fit and scrolling is needed.
    Make(TVS_HASBUTTONS | TVS_LINESATROOT, 200, 100);
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 60; ++i) items.push_back(Add(TVI_ROOT, ("item " + std::to_string(i)).c_str()));
    const int fit = static_cast<int>(SendMessage(tree, TVM_GETVISIBLECOUNT, 0, 0));
    // The row arithmetic below makes sense if more than one row fits but not all of them.
    ASSERT_GT(fit, 1);
    ASSERT_LT(fit, 60);
    RECT client;
    GetClientRect(tree, &client);
    auto rowOf = [&](HTREEITEM item) {
        return static_cast<int>(std::find(items.begin(), items.end(), item) - items.begin());
    };

    Select(items[40]);
    BOOL shown = FALSE;
    RECT r = Rect(items[40], FALSE, &shown);
    ASSERT_TRUE(shown);
    EXPECT_GE(r.top, client.top);
    EXPECT_LE(r.bottom, client.bottom);
    // Item 40 lands on the last full row: if five rows fit, the first one shown is 36 and the rows
    // run from 36 to 40.
    EXPECT_EQ(rowOf(Next(TVGN_FIRSTVISIBLE)), 40 - fit + 1) << "scrolled just far enough";

    // The scroll bar lies along the right edge: its arrows move a row, its track a page.
    const int x = client.right - 6;
    // Each click starts where the one before it left off. The arrows cancel out, so the page click
    // starts at row 41 - fit and ends at 41; that full step needs 41 to be no more than 60 - fit,
    // so at most 19 rows may fit.
    struct Case {
        int y;
        int moved;
    } cases[] = {{client.bottom - 6, 1}, {6, -1}, {client.bottom - 24, fit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        int before = rowOf(Next(TVGN_FIRSTVISIBLE));
        TVHITTESTINFO hit{};
        hit.pt = POINT{x, c.y};
        EXPECT_EQ(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0) << "no item under the bar";
        // The bar lies inside the client area, so ordinary client mouse messages reach it, and the
        // tree must check for the bar before it looks for an item.
        SendMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, c.y));
        SendMessage(tree, WM_LBUTTONUP, 0, MAKELPARAM(x, c.y));
        EXPECT_EQ(rowOf(Next(TVGN_FIRSTVISIBLE)), before + c.moved);
    }
    EXPECT_EQ(Next(TVGN_CARET), items[40]) << "scrolling leaves the selection where it is";
    // The wheel, and the ends it cannot pass.
    for (int i = 0; i < 30; ++i) SendMessage(tree, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    // The last item stops at the bottom row, so the first row shown cannot go past 60 - fit.
    EXPECT_EQ(rowOf(Next(TVGN_FIRSTVISIBLE)), 60 - fit);
    // From the end to the top is at least 41 rows, so 30 notches are enough because one notch
    // moves more than a single row.
    for (int i = 0; i < 30; ++i) SendMessage(tree, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(rowOf(Next(TVGN_FIRSTVISIBLE)), 0);
}

TEST_F(TreeView, ARowIsTestedForItsButtonLabelAndIndent) {
    HTREEITEM top = Add(TVI_ROOT, "top", TVI_LAST, 1);
    HTREEITEM inner = Add(top, "inner");
    // Starts as TRUE so that the FALSE expected below must have come from the tree.
    BOOL shown = TRUE;
    Rect(inner, TRUE, &shown);
    EXPECT_FALSE(shown) << "an item inside a closed one has no rectangle";
    Expand(top);
    RECT label = Rect(inner, TRUE);
    RECT row = Rect(inner, FALSE);
    EXPECT_GT(label.left, Rect(top, TRUE).left) << "a child stands indented under its parent";
    EXPECT_LE(row.left, label.left);
    EXPECT_GE(row.right, label.right);

    // Returns the flags and hands the item back through the pointer, which is overwritten on each
    // call, with null where there is no item.
    auto hitAt = [&](int x, int y, HTREEITEM* item) {
        TVHITTESTINFO hit{};
        hit.pt = POINT{x, y};
        *item = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        return hit.flags;
    };
    // Halfway down inner's row, so the horizontal probes that follow differ in x alone.
    const int mid = (label.top + label.bottom) / 2;
    HTREEITEM item;
    EXPECT_EQ(hitAt(label.left + 2, mid, &item), static_cast<UINT>(TVHT_ONITEMLABEL));
    EXPECT_EQ(item, inner);
    EXPECT_EQ(hitAt(label.right + 5, mid, &item), static_cast<UINT>(TVHT_ONITEMRIGHT));
    // inner has no children and so no button, which leaves plain indent to the left of its label.
    EXPECT_EQ(hitAt(label.left - 3, mid, &item), static_cast<UINT>(TVHT_ONITEMINDENT));
    // inner is the last row, so a point well below it meets no item.
    EXPECT_EQ(hitAt(label.left, label.bottom + 40, &item), static_cast<UINT>(TVHT_NOWHERE));
    EXPECT_EQ(item, nullptr);
    // The top item's button opens and closes it under the mouse.
    RECT topLabel = Rect(top, TRUE);
    int buttonX = -1;
    // Finds the button by probing from the left edge up to the label instead of assuming its
    // place. If no pixel answers as a button, buttonX stays -1 and the assertion stops the test
    // before it clicks.
    for (int x = 0; x < topLabel.left && buttonX < 0; ++x)
        if (hitAt(x, (topLabel.top + topLabel.bottom) / 2, &item) == TVHT_ONITEMBUTTON) buttonX = x;
    ASSERT_GE(buttonX, 0);
    SendMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(buttonX, (topLabel.top + topLabel.bottom) / 2));
    // The item was opened earlier in the test, so this click closes it; the press alone does so,
    // without a release.
    EXPECT_FALSE(State(top) & TVIS_EXPANDED);
    EXPECT_EQ(Next(TVGN_CARET), nullptr) << "the button opens and closes without selecting";
}

TEST_F(TreeView, ALabelIsEditedInPlace) {
    struct Case {
        const char* how;
        UINT key;   // that ends the edit; 0 ends it by TVM_ENDEDITLABELNOW
        BOOL keep;  // the parent's answer to TVN_ENDLABELEDIT
        const char* told;
        const char* after;
    } cases[] = {
        {"Enter, kept", VK_RETURN, TRUE, "renamed", "renamed"},
        {"Enter, refused", VK_RETURN, FALSE, "renamed", "name"},
        {"Escape", VK_ESCAPE, TRUE, "(null)", "name"},
        {"ended from outside", 0, TRUE, "renamed", "renamed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case gets its own item, deleted at the end of the pass, because an accepted edit
        // would leave the next case starting from "renamed".
        HTREEITEM item = Add(TVI_ROOT, "name");
        Script().heard.clear();
        Script().keepEditedText = c.keep;
        HWND edit = reinterpret_cast<HWND>(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item)));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0)), edit);
        EXPECT_EQ(GetParent(edit), tree);
        char text[32] = "";
        GetWindowText(edit, text, sizeof text);
        EXPECT_STREQ(text, "name");
        EXPECT_TRUE(SendMessage(edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS) << "Enter and Escape reach the edit";
        SetWindowText(edit, "renamed");
        // The key goes to the edit control, which has to pass the end of the edit on to the tree.
        // In the other branch FALSE means the text is to be kept, where TRUE would cancel.
        if (c.key) SendMessage(edit, WM_KEYDOWN, c.key, 0);
        else SendMessage(tree, TVM_ENDEDITLABELNOW, FALSE, 0);
        // The edit control is already destroyed when the message returns, and the tree no longer
        // reports it.
        EXPECT_FALSE(IsWindow(edit));
        EXPECT_EQ(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), 0);
        ASSERT_EQ(Codes(), (std::vector<UINT>{TVN_BEGINLABELEDIT, TVN_ENDLABELEDIT}));
        EXPECT_EQ(Script().heard[1].text, c.told);
        // After Escape the old name stays although the parent would have answered TRUE: with null
        // text there is nothing to accept.
        EXPECT_EQ(Text(item), c.after);
        SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    }
    // The parent may refuse the edit; deleting the item ends its edit.
    HTREEITEM item = Add(TVI_ROOT, "name");
    Script().vetoEdit = true;
    // A refusal gives no edit control, so the call returns null.
    EXPECT_EQ(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item)), 0);
    Script().vetoEdit = false;
    HWND edit = reinterpret_cast<HWND>(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item)));
    ASSERT_NE(edit, nullptr);
    Script().heard.clear();
    SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_FALSE(IsWindow(edit));
    ASSERT_FALSE(Script().heard.empty());
    // The end of the edit is reported ahead of any deletion notice, and as a cancelled edit, so
    // the unsaved text is not offered to the parent.
    EXPECT_EQ(Script().heard[0].code, static_cast<UINT>(TVN_ENDLABELEDIT));
    EXPECT_EQ(Script().heard[0].text, "(null)");
}

}  // namespace
