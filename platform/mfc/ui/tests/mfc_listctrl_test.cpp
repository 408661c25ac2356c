// CListCtrl, CHeaderCtrl and CImageList: a skinned list as the programs build
// one (a subclassed header drawing its own items, a small image list), its
// reflected notifications, and the selection walk.
#include <gtest/gtest.h>

#include "mfc/afxwin.h"
#include "user/test_hooks.h"

#include <string>
#include <vector>

namespace {

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("MfcListTest") {}
    BOOL InitInstance() override { return FALSE; }
};
TestApp theApp;

// Handles messages until three peeks in a row find none. Each message handled sets the count back
// to zero, because it may have caused others.
void Drain() {
    MSG m;
    for (int idle = 0; idle < 3;) {
        if (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessage(&m);
            idle = 0;
        } else {
            ++idle;
        }
    }
}

class OwnHeader : public CHeaderCtrl {
public:
    std::vector<UINT> drawn;
    // Paints nothing and only notes the item's index, so the test can tell which header items were
    // left to this class.
    void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
};

class SkinList : public CListCtrl {
public:
    OwnHeader header;
    CImageList images;
    int itemDraws = 0;

protected:
    // Called from SubclassWindow, when the native list already exists and m_hWnd is set. That is
    // why the header can be found here and subclassed in turn, before the columns are inserted.
    void PreSubclassWindow() override {
        if (CHeaderCtrl* h = GetHeaderCtrl()) header.SubclassWindow(h->GetSafeHwnd());
        images.Create(16, 16, ILC_COLOR32, 1, 1);
        SetImageList(&images, LVSIL_SMALL);
        SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
        CListCtrl::PreSubclassWindow();
    }
    afx_msg void OnCustomDraw(NMHDR* nm, LRESULT* result) {
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(nm);
        // The first notification is for the whole control. Only this answer makes the list send
        // one for each item as well; with the default answer itemDraws would stay 0.
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) *result = CDRF_NOTIFYITEMDRAW;
        else {
            ++itemDraws;
            *result = CDRF_DODEFAULT;
        }
    }
    DECLARE_MESSAGE_MAP()
};

// The list sends its custom draw notification to its parent. The reflecting entry lets the list
// handle it itself, and ListOwner has no entry for it.
BEGIN_MESSAGE_MAP(SkinList, CListCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

enum { IDC_LIST = 1008 };

// Receives the notifications that the list does not handle itself, matched by code and by the
// control id IDC_LIST, which therefore has to be the id the list is created with.
class ListOwner : public CWnd {
public:
    std::vector<WORD> keys;
    int doubleClicks = 0;

protected:
    afx_msg void OnKeyDownList(NMHDR* nm, LRESULT* result) {
        keys.push_back(reinterpret_cast<NMLVKEYDOWN*>(nm)->wVKey);
        *result = 0;
    }
    afx_msg void OnDoubleClick(NMHDR*, LRESULT* result) {
        ++doubleClicks;
        *result = 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ListOwner, CWnd)
ON_NOTIFY(LVN_KEYDOWN, IDC_LIST, OnKeyDownList)
ON_NOTIFY(NM_DBLCLK, IDC_LIST, OnDoubleClick)
END_MESSAGE_MAP()

class ListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, 0, 0, 660, 200, nullptr,
                                   nullptr));
        // Created as a plain window and attached afterwards, so that PreSubclassWindow meets a
        // finished control. The position 18, 20 is used again by the mouse test.
        HWND raw = ::CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 18, 20,
                                    632, 114, owner.m_hWnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(IDC_LIST)),
                                    nullptr, nullptr);
        ASSERT_TRUE(list.SubclassWindow(raw));
        list.InsertColumn(0, "File", LVCFMT_LEFT, 210);
        list.InsertColumn(1, "Size", LVCFMT_RIGHT, 210);
        list.InsertColumn(2, "Play Time", LVCFMT_CENTER, 193);
    }
    // Destroying the owner destroys the list and its header with it, while the C++ objects for
    // them are still alive.
    void TearDown() override { owner.DestroyWindow(); }
    ListOwner owner;
    SkinList list;
};

TEST_F(ListCtrlTest, RowsTextsAndTheSelectionWalk) {
    for (int i = 0; i < 4; ++i) {
        // Inserting at the current count appends, so the rows are take0.wav to take3.wav at
        // indexes 0 to 3.
        int row = list.InsertItem(list.GetItemCount(), ("take" + std::to_string(i) + ".wav").c_str(), 0);
        list.SetItemText(row, 1, "   1.00 MB");
    }
    EXPECT_EQ(list.GetItemText(2, 0), CString("take2.wav"));
    EXPECT_EQ(list.GetItemText(3, 1), CString("   1.00 MB"));
    std::string longName(1000, 'x');
    list.SetItemText(0, 2, longName.c_str());
    EXPECT_EQ(list.GetItemText(0, 2).GetLength(), 1000);  // longer than any first buffer

    // The first flag is the new state and the second the mask, which confines the change to the
    // selected bit.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    list.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    std::vector<int> walked;
    // GetNextSelectedItem returns the item at pos and moves pos on to the next selected one, so
    // the loop needs no step of its own. It yields 1, then 3, and then pos is null.
    for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;) walked.push_back(list.GetNextSelectedItem(pos));
    EXPECT_EQ(walked, (std::vector<int>{1, 3}));
    EXPECT_EQ(list.GetSelectedCount(), 2u);

    EXPECT_TRUE(list.SetItemData(2, 0xBEEF));
    EXPECT_EQ(list.GetItemData(2), 0xBEEFu);
    LVFINDINFO find{};
    find.flags = LVFI_STRING;
    // The search ignores case, and without LVFI_PARTIAL the whole text has to match, so this finds
    // take3.wav.
    find.psz = "TAKE3.WAV";
    EXPECT_EQ(list.FindItem(&find), 3);
}

TEST_F(ListCtrlTest, SubclassedHeaderDrawsItsOwnerDrawnItems) {
    ASSERT_EQ(list.header.m_hWnd, list.GetHeaderCtrl()->GetSafeHwnd());
    // Not just the same window but the same object: the lookup by handle gives back the
    // subclassing header and no temporary wrapper.
    EXPECT_EQ(list.GetHeaderCtrl(), &list.header);
    EXPECT_EQ(list.GetExtendedStyle(), static_cast<DWORD>(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_FLATSB));
    EXPECT_EQ(list.GetImageList(LVSIL_SMALL)->GetSafeHandle(), list.images.GetSafeHandle());
    HDITEM item{};
    // The present format is read first and the flag added to it, so that the column keeps its
    // alignment and text flags.
    item.mask = HDI_FORMAT;
    list.header.GetItem(0, &item);
    item.fmt |= HDF_OWNERDRAW;
    list.header.SetItem(0, &item);
    list.InsertItem(0, "take.wav");
    // Grabbing makes the window draw itself; the bitmap is not needed and is deleted at once. The
    // check on drawn is exact: only column 0 is owner-drawn, and it must be drawn just once.
    DeleteObject(UserGrabWindow(owner.m_hWnd));
    EXPECT_EQ(list.header.drawn, (std::vector<UINT>{0}));
    EXPECT_GE(list.itemDraws, 1);  // the list's own custom drawing came back to it
}

TEST_F(ListCtrlTest, NotificationsReachTheOwnersMessageMap) {
    list.InsertItem(0, "take.wav");
    CRect r;
    ASSERT_TRUE(list.GetItemRect(0, &r, LVIR_LABEL));
    // The key is handed to the owner window, and the focus is what directs it to the list.
    list.SetFocus();
    UserSimulateKey(owner.m_hWnd, WM_KEYDOWN, VK_DELETE, "");
    // The label rectangle is relative to the list, so the list's position in the owner is added. A
    // label starting at 4 gives x = 18 + 4 + 5 = 27.
    int x = 18 + r.left + 5, y = 20 + r.CenterPoint().y;
    // The order in which Windows reports a double click: the second press comes as
    // WM_LBUTTONDBLCLK, so one notification is expected.
    for (UINT kind : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
        UserSimulateMouse(owner.m_hWnd, kind, x, y);
        Drain();
    }
    EXPECT_EQ(owner.keys, (std::vector<WORD>{VK_DELETE}));
    EXPECT_EQ(owner.doubleClicks, 1);
    UINT flags = 0;
    // HitTest takes the list's own coordinates, so the same spot is given without the 18 and 20.
    EXPECT_EQ(list.HitTest(CPoint(r.left + 5, r.CenterPoint().y), &flags), 0);
    EXPECT_TRUE(flags & LVHT_ONITEM);
}

TEST(ImageListClass, OwnsItsListUnlessDetached) {
    HIMAGELIST kept;
    {
        CImageList images;
        ASSERT_TRUE(images.Create(80, 60, ILC_COLOR32, 0, 10));
        EXPECT_EQ(images.GetImageCount(), 0);
        // Detach hands the list over to the caller, so the destructor leaves it alone and it has
        // to be destroyed by hand.
        kept = images.Detach();
    }
    EXPECT_EQ(ImageList_GetImageCount(kept), 0);
    EXPECT_TRUE(ImageList_Destroy(kept));  // still alive after the object went
    HIMAGELIST gone;
    {
        CImageList images;
        images.Create(16, 16, ILC_COLOR32, 1, 1);
        // A mere copy of the handle. The object still owns the list and destroys it at the end of
        // the block, so destroying it again must fail.
        gone = images.m_hImageList;
    }
    EXPECT_FALSE(ImageList_Destroy(gone));
}

}  // namespace
