// CListCtrl, CHeaderCtrl and CImageList.
#include "mfc/afxwin.h"
#include "owner_draw.h"

#include <map>
#include <memory>

// Puts C++ calls over the image list functions and the messages of the list view and header
// controls. Most CListCtrl methods pack their arguments into the structure a message expects, send
// it and unpack the answer, so the control itself holds the items and text. Image list handles
// that come back from a control are wrapped by CImageList::FromHandle, whose wrappers last for the
// thread and do not destroy the list. An image list built by Create or given to Attach is owned
// and destroyed with its object.
IMPLEMENT_DYNAMIC(CImageList, CObject)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

// ---- CImageList ----

CImageList::~CImageList() { DeleteImageList(); }

HIMAGELIST CImageList::GetSafeHandle() const {
    const CImageList* self = this;
    return self ? m_hImageList : nullptr;
}

CImageList* PASCAL CImageList::FromHandle(HIMAGELIST h) {
    if (!h) return nullptr;
    struct Map {
        std::map<HIMAGELIST, std::unique_ptr<CImageList>> items;
        // These lists belong to someone else, so the wrappers let go of them before their
        // destructors could destroy them.
        ~Map() {
            for (auto& [handle, list] : items) list->Detach();
        }
    };
    thread_local Map map;
    auto& slot = map.items[h];
    if (!slot) {
        slot = std::make_unique<CImageList>();
        slot->m_hImageList = h;
    }
    return slot.get();
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

// Builds a list from a bitmap resource that holds the images side by side, each cx wide and as
// high as the bitmap. The initial count comes from the width: 64 pixels with cx 16 gives 4. Both
// std::max calls keep the divisor and the count at 1 or more. Returns FALSE with no list attached
// if the bitmap cannot be loaded or added.
BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
    LPCSTR name = MAKEINTRESOURCE(nBitmapID);
    HBITMAP bitmap = ::LoadBitmap(AfxFindResourceHandle(name, RT_BITMAP), name);
    if (!bitmap) return FALSE;
    BITMAP info{};
    ::GetObject(bitmap, sizeof info, &info);
    // A mask is requested just when a mask colour is given, matching the choice between the masked
    // and plain add below.
    UINT flags = ILC_COLOR32 | (crMask != CLR_NONE ? ILC_MASK : 0);
    BOOL ok = Create(cx, info.bmHeight, flags, std::max(1, static_cast<int>(info.bmWidth) / std::max(1, cx)), nGrow);
    if (ok) {
        int added = crMask != CLR_NONE ? ImageList_AddMasked(m_hImageList, bitmap, crMask)
                                       : ImageList_Add(m_hImageList, bitmap, nullptr);
        // A negative index means the images were not added, so the empty list is destroyed too.
        // The bitmap is deleted on both paths, because the list keeps its own copy of the pixels.
        if (added < 0) {
            DeleteImageList();
            ok = FALSE;
        }
    }
    ::DeleteObject(bitmap);
    return ok;
}

BOOL CImageList::Attach(HIMAGELIST h) {
    if (!h) return FALSE;
    m_hImageList = h;
    return TRUE;
}

HIMAGELIST CImageList::Detach() {
    HIMAGELIST h = m_hImageList;
    m_hImageList = nullptr;
    return h;
}

BOOL CImageList::DeleteImageList() {
    if (!m_hImageList) return FALSE;
    return ImageList_Destroy(Detach());
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
    return ImageList_Add(m_hImageList, static_cast<HBITMAP>(AfxHandle(pbmImage)),
                         static_cast<HBITMAP>(AfxHandle(pbmMask)));
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
    return ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(AfxHandle(pbmImage)), crMask);
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
    return ImageList_Replace(m_hImageList, nImage, static_cast<HBITMAP>(AfxHandle(pbmImage)),
                             static_cast<HBITMAP>(AfxHandle(pbmMask)));
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    return ImageList_Draw(m_hImageList, nImage, AfxHdc(pDC), pt.x, pt.y, nStyle);
}

// ---- CHeaderCtrl ----

CImageList* CHeaderCtrl::SetImageList(CImageList* pImageList) {
    // The message answers with the previous list, which is returned as a temporary wrapper, or as
    // null if there was none. A null argument removes the current list.
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr))));
}

void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectOwnerDraw(this, message, wParam, lParam, pResult);
}

// ---- CListCtrl ----

namespace {
// Fills all the fields regardless of mask; the control reads the ones the mask marks. The text
// pointer loses its const because the same structure also serves for reading text back, but
// inserting and setting do not write through it.
LVITEM ItemOf(UINT mask, int item, int subItem, LPCSTR text, int image, UINT state, UINT stateMask, LPARAM lParam) {
    LVITEM it{};
    it.mask = mask;
    it.iItem = item;
    it.iSubItem = subItem;
    it.pszText = const_cast<LPSTR>(text);
    it.iImage = image;
    it.state = state;
    it.stateMask = stateMask;
    it.lParam = lParam;
    return it;
}
}  // namespace

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam) {
    // Subitem 0 is the item itself; text for further columns is set once the item exists.
    LVITEM item = ItemOf(nMask, nItem, 0, lpszItem, nImage, nState, nStateMask, lParam);
    return InsertItem(&item);
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
                        LPARAM lParam) {
    LVITEM item = ItemOf(nMask, nItem, nSubItem, lpszItem, nImage, nState, nStateMask, lParam);
    return SetItem(&item);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText) {
    // This message takes the row from wParam and just the subitem and text from the structure, so
    // mask and iItem stay zero.
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszText);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const {
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = lpszText;
    item.cchTextMax = nLen;
    return static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    // Grows the buffer until the text fits.
    for (int size = 256;; size *= 4) {
        std::string buffer(static_cast<size_t>(size), '\0');
        int n = GetItemText(nItem, nSubItem, buffer.data(), size);
        // A count of size - 1 means the buffer was filled and text may be cut off. With 300
        // characters the first pass yields 255, so the loop retries with 1024 and stops at 300.
        // The sizes reach 1 << 20 exactly, where the text is returned even if truncated.
        if (n < size - 1 || size >= (1 << 20)) return CString(buffer.c_str());
    }
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // Zero is returned for a failed query as well as for a stored zero, so callers cannot tell the
    // two apart.
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    LVITEM item{};
    item.state = nState;
    // Bits outside nMask keep their present state; a bit set in nMask but clear in nState is
    // turned off.
    item.stateMask = nMask;
    return SetItemState(nItem, &item);
}

// A position is the item index plus one, so that item 0 differs from the null that means no
// selection.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    int i = GetNextItem(-1, LVNI_SELECTED);
    return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<INT_PTR>(i) + 1);
}

// Returns the item at pos and moves pos to the next selected one. With items 2 and 5 selected, pos
// starts at 3; the first call returns 2 and sets pos to 6, the second returns 5 and sets it to
// null. Test pos before calling: null yields -1 and restarts at the first selected item.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    int i = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
    int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<INT_PTR>(next) + 1);
    return i;
}

int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPSTR>(lpszColumnHeading);
    column.fmt = nFormat;
    // A width or subitem of -1 means not given: its mask bit stays clear and the control uses its
    // default.
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
    HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    if (!header) return nullptr;
    // The object that subclassed the header, else a wrapper kept for the thread.
    if (auto* own = dynamic_cast<CHeaderCtrl*>(CWnd::FromHandlePermanent(header))) return own;
    struct Map {
        std::map<HWND, std::unique_ptr<CHeaderCtrl>> items;
        // The header windows belong to their list controls, so the wrappers drop the handles
        // before they are destroyed.
        ~Map() {
            for (auto& [h, w] : items) w->m_hWnd = nullptr;
        }
    };
    thread_local Map map;
    auto& slot = map.items[header];
    if (!slot) slot = std::make_unique<CHeaderCtrl>();
    slot->m_hWnd = header;
    return slot.get();
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
        SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                    reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr))));
}

CImageList* CListCtrl::GetImageList(int nImageListType) const {
    return CImageList::FromHandle(
        reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(nImageListType))));
}

CSize CListCtrl::SetIconSpacing(int cx, int cy) {
    DWORD old = static_cast<DWORD>(SendMessage(LVM_SETICONSPACING, 0, MAKELPARAM(cx, cy)));
    // The old spacing comes back packed in one value: 0x00500040 means 64 across and 80 down.
    return CSize(LOWORD(old), HIWORD(old));
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
    if (!lpRect) return FALSE;
    // On the way in, left carries the code for which part of the item is wanted; the control then
    // overwrites the whole rectangle.
    lpRect->left = static_cast<LONG>(nCode);
    return static_cast<BOOL>(
        SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const {
    RECT r{};
    // The request travels in the result structure: top holds the subitem and left the area. The
    // local copy keeps ref untouched when the call fails.
    r.top = iSubItem;
    r.left = nArea;
    BOOL ok =
        static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(iItem), reinterpret_cast<LPARAM>(&r)));
    if (ok) ref = r;
    return ok;
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    LVHITTESTINFO info{};
    info.pt = pt;
    // The structure overload fills info.flags as well as returning the index, which is why the
    // flags are copied out afterwards.
    int i = HitTest(&info);
    if (pFlags) *pFlags = info.flags;
    return i;
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectOwnerDraw(this, message, wParam, lParam, pResult);
}
