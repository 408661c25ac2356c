/*
 * Runs an OLE property page that lists transition effects by group, animates the one under the
 * pointer and lets it be dragged out as text. DoDataExchange takes over the controls, applies the
 * skin and, when objects are selected, opens their property panel after a delay. SelectGroup fills
 * the list and starts the icon worker; hovering publishes a token in m_hoverToken and starts the
 * preview worker when needed. Both workers are stopped before the source bitmaps are replaced or
 * freed. The panel takes its room from the list, and RestoreListLayout gives it back.
 */
#include "trans_prop_page.h"

#include "mfc/afxole.h"
#include "resource.h"
#include "trans_prop_panel.h"
#include "transctl/kvedittrans.h"
#include "transitions/trans_catalogue.h"
#include "win32/module.h"
#include "win32/text.h"

IMPLEMENT_DYNCREATE(CKvEditTransPropPage, COlePropertyPage)

IMPLEMENT_OLECREATE_EX(CKvEditTransPropPage, "KVEDITTRANS.KvEditTransPropPage.1", 0xE558BBBF, 0x59D1, 0x4354, 0x99,
                       0x15, 0x35, 0x24, 0xCF, 0x06, 0x2E, 0x1B)

BOOL CKvEditTransPropPage::CKvEditTransPropPageFactory::UpdateRegistry(BOOL bRegister) {
    if (!bRegister) return AfxOleUnregisterClass(m_clsid, nullptr);
    return AfxOleRegisterPropertyPageClass(AfxGetInstanceHandle(), m_clsid, IDS_KVEDITTRANS_PPG);
}

namespace {

struct PageButton {
    UINT id;
    const char16_t* element;
    UINT tip;
    int group;  // the group key of a group button, -1 for a view button
};

// m_buttons runs parallel to this table and the code relies on its order: entries 0 to 4 are the
// groups, 5 to 7 the views.
constexpr PageButton kPageButtons[8] = {
    {IDC_GROUP_3D, u"3DTrans", IDS_TIP_3D_GROUP, TRANS_GROUP_3D},
    {IDC_GROUP_SLIDE, u"WipeTrans", IDS_TIP_SLIDE_GROUP, TRANS_GROUP_SLIDE},
    {IDC_GROUP_WIPE, u"FXTrans", IDS_TIP_WIPE_GROUP, TRANS_GROUP_WIPE},
    {IDC_GROUP_STRETCH, u"SlideTrans", IDS_TIP_STRETCH_GROUP, TRANS_GROUP_STRETCH},
    {IDC_GROUP_ETC, u"StretchTrans", IDS_TIP_ETC_GROUP, TRANS_GROUP_FX},
    {IDC_VIEW_ICON_TITLE, u"TransListIcon", IDS_TIP_ICON_TITLE, -1},
    {IDC_VIEW_ICON, u"TransListSimple", IDS_TIP_ICON, -1},
    {IDC_VIEW_TITLE, u"TransListReport", IDS_TIP_TITLE, -1},
};

// Images 0 to 14 of m_listImages are shared by whichever row is animated, and image 0 is also the
// placeholder of a row without an icon. A row's own icon follows at 15 plus the row number, so row
// 3 has image 18.
constexpr int kAnimationImages = 15;
constexpr COLORREF kListBack = RGB(247, 247, 247);
constexpr int kGridColumnWidth = 95;
constexpr int kGridRowHeight = 85;

UINT g_dragFormat = 0;

}  // namespace

int TransPageGroupKey(int index) {
    return index >= 0 && index < kTransEffectCount ? g_transCatalogue[index].group : -1;
}

CString TransDragText(int effectIndex) {
    CString text;
    text.Format("%s;index=%d", com::GuidToString(CLSID_KvEditTrans).c_str(), effectIndex);
    return text;
}

BEGIN_MESSAGE_MAP(CKvEditTransPropPage, COlePropertyPage)
ON_WM_CREATE()
ON_COMMAND_RANGE(IDC_GROUP_3D, IDC_GROUP_ETC, OnGroupButton)
ON_COMMAND_RANGE(IDC_VIEW_ICON_TITLE, IDC_VIEW_TITLE, OnViewButton)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_SHOWWINDOW()
ON_WM_ERASEBKGND()
ON_WM_DESTROY()
ON_WM_SETCURSOR()
ON_NOTIFY(LVN_BEGINDRAG, IDC_TRANS_LIST, OnBeginDrag)
ON_NOTIFY(NM_CUSTOMDRAW, IDC_TRANS_LIST, OnCustomDraw)
ON_NOTIFY(NM_CLICK, IDC_TRANS_LIST, OnListClick)
ON_NOTIFY(NM_DBLCLK, IDC_TRANS_LIST, OnListClick)
ON_MESSAGE(WM_TRANS_ICON_READY, OnIconReady)
ON_MESSAGE(WM_TRANS_PREVIEW_FRAME, OnPreviewFrame)
ON_MESSAGE(WM_TRANS_WORKER_FAILED, OnWorkerFailed)
ON_MESSAGE(WM_TRANS_PANEL_CLOSING, OnPanelClosing)
ON_MESSAGE(WM_TRANS_GET_PANEL_FRAME, OnGetPanelFrame)
END_MESSAGE_MAP()

CKvEditTransPropPage::CKvEditTransPropPage()
    : COlePropertyPage(IDD_PROPPAGE_KVEDITTRANS, IDS_KVEDITTRANS_PPG_CAPTION),
      m_hoverToken(std::make_shared<std::atomic<int64_t>>(-1)) {
    AfxOleLockModule(m_pModuleState);
}

CKvEditTransPropPage::~CKvEditTransPropPage() {
    // The workers are stopped before the bitmaps are deleted. OnDestroy may already have freed
    // m_sourceFrames, but it clears the handles, so nothing is deleted twice.
    m_iconWorker.Stop();
    m_previewWorker.Stop();
    for (HBITMAP& b : m_sourceFrames)
        if (b) ::DeleteObject(b), b = nullptr;
    for (HBITMAP& b : m_panelFrames)
        if (b) ::DeleteObject(b), b = nullptr;
    if (m_pSkinHost) m_pSkinHost->Release();
    AfxOleUnlockModule(m_pModuleState);
}

LRESULT CKvEditTransPropPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return COlePropertyPage::WindowProc(message, wParam, lParam);
}

// The reference gained by QueryInterface stays in m_pSkinHost until the destructor, so callers
// must not release the result. Without a site, or with a container that lacks the interface, the
// result is null and the next call asks again.
ISkinHost* CKvEditTransPropPage::SkinHost() {
    if (m_pSkinHost) return m_pSkinHost;
    LPPROPERTYPAGESITE site = GetPageSite();
    if (!site) return nullptr;
    IUnknown* container = nullptr;
    if (SUCCEEDED(site->GetPageContainer(&container)) && container) {
        container->QueryInterface(IID_ISkinHost, reinterpret_cast<void**>(&m_pSkinHost));
        container->Release();
    }
    return m_pSkinHost;
}

int CKvEditTransPropPage::OnCreate(LPCREATESTRUCT) {
    int result = static_cast<int>(Default());
    // The optional resource library lives beside this module and nowhere else.
    std::string folder = win32::ModulePathFromAddress(reinterpret_cast<const void*>(&TransPageGroupKey));
    // The string still ends in the module's file name: /a/b/page.so becomes /a/b/tranloc.so. This
    // runs at WM_CREATE, before OnInitDialog loads the tooltip strings; without the library the
    // resource handle stays as it was.
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos) {
        std::string path = folder.substr(0, slash + 1) + "tranloc.so";
        if (::GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            if (HMODULE library = ::LoadLibrary(path.c_str())) AfxSetResourceHandle(library);
    }
    return result;
}

void CKvEditTransPropPage::DoDataExchange(CDataExchange* pDX) {
    COlePropertyPage::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate) return;
    // UpdateData comes again whenever the selected objects change, but a control may be subclassed
    // only once.
    if (!m_list.GetSafeHwnd()) {
        DDX_Control(pDX, IDC_TRANS_LIST, m_list);
        for (size_t i = 0; i < std::size(kPageButtons); ++i) DDX_Control(pDX, kPageButtons[i].id, m_buttons[i]);
    }
    ApplySkin();
    // Each change restarts the 500 ms wait, so a quick run of selections opens the panel once, for
    // the last. With nothing selected OpenPanel runs at once and takes the old panel away.
    KillTimer(kPanelTimer);
    ULONG count = 0;
    GetObjectArray(&count);
    if (count) SetTimer(kPanelTimer, 500);
    else OpenPanel();
}

void CKvEditTransPropPage::OnObjectsChanged() {
    if (m_hWnd) UpdateData(FALSE);
}

BOOL CKvEditTransPropPage::OnInitDialog() {
    // The base class runs DoDataExchange, which subclasses the controls; before that m_buttons and
    // m_list have no windows.
    COlePropertyPage::OnInitDialog();
    for (size_t i = 0; i < std::size(kPageButtons); ++i) m_buttons[i].SetToolTipText(kPageButtons[i].tip, TRUE);
    m_buttons[5].SetCheck(BST_CHECKED);
    m_list.SetBkColor(kListBack);
    m_list.SetTextColor(RGB(0, 0, 0));
    m_list.SetTextBkColor(kListBack);
    m_buttons[0].SetCheck(BST_CHECKED);
    SelectGroup(TRANS_GROUP_3D);
    for (UINT id : {IDC_VIEW_ICON, IDC_VIEW_TITLE, IDC_VIEW_ICON_TITLE})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    return TRUE;
}

void CKvEditTransPropPage::ApplySkin() {
    StopPreviewThread();
    ISkinHost* skin = SkinHost();
    if (!skin) return;
    int version = 0;
    skin->GetSkinVersion(&version);
    // Only a higher version is applied. It is stored before the SelectGroup call at the end, which
    // comes back into ApplySkin while there is no image list; the stored version makes that inner
    // call return here and ends the recursion.
    if (version <= m_skinVersion) return;
    StopIconThread();
    m_skinVersion = version;

    skin->SelectSection(u"TransPage");
    skin->EnterElement(u"TransList", TRUE);
    HBITMAP first = nullptr;
    skin->GetBitmap(u"TRANS1", &first);
    LONG width = 0, height = 0;
    // The first picture sets the cell size. On success m_sourceFrames takes ownership of both
    // bitmaps; a picture whose size can't be read is deleted and the old list images stay.
    if (first && TransBitmapSize(first, &width, &height)) {
        m_cellWidth = width;
        m_cellHeight = height;
        m_list.SetIconSpacing(width + 19, height + 30);
        m_listImages = std::make_unique<CImageList>();
        m_listImages->Create(width, height, ILC_COLOR32, 16, 15);
        m_frameImages = std::make_unique<CImageList>();
        m_frameImages->Create(width, height, ILC_COLOR32, 15, 15);
        CBitmap* picture = CBitmap::FromHandle(first);
        for (int i = 0; i < kAnimationImages; ++i) m_listImages->Add(picture, static_cast<CBitmap*>(nullptr));
        HBITMAP second = nullptr;
        skin->GetBitmap(u"TRANS2", &second);
        m_list.SetImageList(m_listImages.get(), LVSIL_NORMAL);
        for (HBITMAP& b : m_sourceFrames)
            if (b) ::DeleteObject(b), b = nullptr;
        m_sourceFrames[0] = first;
        m_sourceFrames[1] = second;
        m_framesReady = 0;
        m_animatedRow = -1;
    } else if (first) {
        ::DeleteObject(first);
    }
    skin->EnterElement(u"TransList", FALSE);
    skin->AttachElement(u"TransList", &m_list);
    if (m_panelWindow) RestoreListLayout(TRUE);
    for (size_t i = 0; i < std::size(kPageButtons); ++i) skin->AttachElement(kPageButtons[i].element, &m_buttons[i]);

    for (HBITMAP& b : m_panelFrames)
        if (b) ::DeleteObject(b), b = nullptr;
    skin->EnterElement(u"TransPreview", TRUE);
    skin->GetBitmap(u"1", &m_panelFrames[0]);
    skin->GetBitmap(u"2", &m_panelFrames[1]);
    skin->EnterElement(u"TransPreview", FALSE);
    SelectGroup(m_currentGroup);
}

void CKvEditTransPropPage::SelectGroup(int key) {
    StopIconThread();
    m_list.DeleteAllItems();
    if (!m_listImages) ApplySkin();
    // Cuts the images back to the 15 shared ones. Of 22 images seven go, each at index 15, because
    // the rest move down.
    if (m_listImages)
        while (m_listImages->GetImageCount() > kAnimationImages) m_listImages->Remove(kAnimationImages);
    int row = 0;
    for (int index = 0; index < kTransEffectCount; ++index) {
        if (TransPageGroupKey(index) != key) continue;
        // Rows start on image 0. The item data holds the catalogue index, which differs from the
        // row number; dragging and PublishHover read the effect from there.
        m_list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, row++, g_transCatalogue[index].displayName, 0, 0, 0,
                          index);
    }
    m_currentGroup = key;
    StartIconThread();
    if (m_viewMode == 1) ArrangeIconGrid();
    else m_list.Arrange(LVA_DEFAULT);
    // The rows have other effects now: the animation starts over.
    m_framesReady = 0;
    m_animatedRow = -1;
    // A new generation makes the token differ even when the pointer rests on the same row and
    // effect.
    ++m_previewGeneration;
    PublishHover();
}

void CKvEditTransPropPage::OnGroupButton(UINT nID) {
    // The buttons act as radio buttons: the click has already flipped this one.
    for (size_t i = 0; i < 5; ++i) {
        if (kPageButtons[i].id != nID) continue;
        // Unchecked after the click means it was already the chosen one: it is checked again and
        // the list is left alone.
        if (m_buttons[i].GetCheck() == BST_UNCHECKED) {
            m_buttons[i].SetCheck(BST_CHECKED);
            return;
        }
        for (size_t j = 0; j < 5; ++j)
            if (j != i) m_buttons[j].SetCheck(BST_UNCHECKED);
        SelectGroup(kPageButtons[i].group);
        return;
    }
}

void CKvEditTransPropPage::OnViewButton(UINT nID) {
    for (size_t i = 5; i < 8; ++i) {
        if (kPageButtons[i].id != nID) continue;
        if (m_buttons[i].GetCheck() == BST_UNCHECKED) {
            m_buttons[i].SetCheck(BST_CHECKED);
            return;
        }
        for (size_t j = 5; j < 8; ++j)
            if (j != i) m_buttons[j].SetCheck(BST_UNCHECKED);
        SetListView(nID);
        return;
    }
}

// The mode set here also steers OnCustomDraw and later arranging: 0 shows picture and title, 1 the
// picture on a fixed grid, 2 leaves a plain list to the control.
void CKvEditTransPropPage::SetListView(UINT buttonId) {
    DWORD style = m_list.GetStyle() & ~static_cast<DWORD>(LVS_TYPEMASK);
    if (buttonId == IDC_VIEW_ICON_TITLE) {
        ::SetWindowLong(m_list.m_hWnd, GWL_STYLE, static_cast<LONG>(style | LVS_ICON));
        m_viewMode = 0;
        m_list.SetIconSpacing(m_cellWidth + 19, m_cellHeight + 19);
        m_list.Arrange(LVA_DEFAULT);
    } else if (buttonId == IDC_VIEW_ICON) {
        ::SetWindowLong(m_list.m_hWnd, GWL_STYLE, static_cast<LONG>(style | LVS_ICON));
        m_viewMode = 1;
        m_list.SetIconSpacing(m_cellWidth + 10, m_cellHeight + 10);
        ArrangeIconGrid();
    } else {
        ::SetWindowLong(m_list.m_hWnd, GWL_STYLE, static_cast<LONG>(style | LVS_LIST));
        m_viewMode = 2;
    }
    m_list.Invalidate();
}

void CKvEditTransPropPage::ArrangeIconGrid() {
    CRect client;
    m_list.GetClientRect(client);
    // At least one column, so a client narrower than 95 causes no division by zero. Width 300
    // gives 3 columns; item 4 lands in column 1 of row 1, at x left + 105 and y 95.
    int columns = std::max(1, client.Width() / kGridColumnWidth);
    for (int n = 0; n < m_list.GetItemCount(); ++n)
        m_list.SetItemPosition(
            n, CPoint(client.left + 10 + kGridColumnWidth * (n % columns), 10 + kGridRowHeight * (n / columns)));
}

void CKvEditTransPropPage::OpenPanel() {
    KillTimer(kPanelTimer);
    ULONG count = 0;
    LPDISPATCH* objects = GetObjectArray(&count);
    if (!count || !objects || !objects[0]) {
        if (m_panelWindow) RestoreListLayout(TRUE);
        return;
    }
    COleDispatchDriver control(objects[0], FALSE);
    DISPID id = control.GetIDOfName("Properties");
    LONGLONG result = 0;
    // The selected object's method gets this page's window, the current panel and the skin host,
    // and answers with the panel's window. The same window as before needs no new layout; zero
    // takes the old panel down.
    HRESULT hr = control.InvokeHelper(id, DISPATCH_METHOD, VT_I8, &result, VTS_I8 VTS_I8 VTS_UNKNOWN,
                                      reinterpret_cast<LONGLONG>(m_hWnd), reinterpret_cast<LONGLONG>(m_panelWindow),
                                      static_cast<IUnknown*>(SkinHost()));
    if (FAILED(hr)) return;
    HWND panel = reinterpret_cast<HWND>(result);
    if (panel && panel != m_panelWindow) {
        int h = 0;
        if (ISkinHost* skin = SkinHost()) {
            int x = 0, y = 0, w = 0;
            skin->GetElementRect(u"TransPropPanel", &x, &y, &w, &h);
        } else {
            CRect own;
            ::GetWindowRect(panel, own);
            h = own.Height();
        }
        CRect r = m_listRect;
        // With m_listRect 10,10 to 310,410 and h 100, the list ends at y 307; the panel starts
        // there, 5 to the left of the list, and reaches down to y 412.
        m_list.MoveWindow(r.left, r.top, r.right - r.left + 1, r.bottom - r.top - h - 3);
        ::MoveWindow(panel, r.left - 5, r.bottom - h - 3, r.right - r.left + 6, h + 5, TRUE);
        m_list.UpdateWindow();
        ::UpdateWindow(panel);
        m_panelWindow = panel;
        Invalidate();
    } else if (!panel && m_panelWindow) {
        RestoreListLayout(TRUE);
    }
}

void CKvEditTransPropPage::RestoreListLayout(BOOL closePanel) {
    HWND panel = m_panelWindow;
    // Cleared before WM_CLOSE is sent: a WM_TRANS_PANEL_CLOSING that arrives during the close then
    // finds no panel and does not enter here a second time.
    m_panelWindow = nullptr;
    if (closePanel && panel && ::IsWindow(panel)) ::SendMessage(panel, WM_CLOSE, 0, 0);
    if (m_list.GetSafeHwnd())
        m_list.MoveWindow(m_listRect.left, m_listRect.top, m_listRect.Width(), m_listRect.Height());
    Invalidate();
}

LRESULT CKvEditTransPropPage::OnPanelClosing(WPARAM, LPARAM) {
    if (m_panelWindow) RestoreListLayout(FALSE);
    return 0;
}

LRESULT CKvEditTransPropPage::OnGetPanelFrame(WPARAM wParam, LPARAM) {
    // The page keeps ownership: ApplySkin deletes these bitmaps when a newer skin comes, so a
    // receiver must neither delete nor keep them.
    return wParam < 2 ? reinterpret_cast<LRESULT>(m_panelFrames[wParam]) : 0;
}

void CKvEditTransPropPage::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kPanelTimer) {
        OpenPanel();
    } else if (nIDEvent == kAnimationTimer) {
        if (m_hoveredRow >= 0 && m_framesReady > 0) {
            LVITEM item{};
            item.mask = LVIF_IMAGE;
            item.iItem = m_hoveredRow;
            m_list.GetItem(&item);
            // Steps through images 0 to m_framesReady and round again. With 4 frames ready, row 2
            // leaves its own image 17 for 18 % 5 = 3, then shows 4, 0, 1.
            item.iImage = (item.iImage + 1) % (m_framesReady + 1);
            m_list.SetItem(&item);
        }
    } else {
        COlePropertyPage::OnTimer(nIDEvent);
    }
}

void CKvEditTransPropPage::OnPaint() {
    // m_listRect is the list's full place in page coordinates: OpenPanel shrinks the list from it
    // and RestoreListLayout goes back to it. It is measured at the first paint after a resize, for
    // which OnSize has closed the panel.
    if (m_measureList && m_list.GetSafeHwnd()) {
        m_list.GetWindowRect(m_listRect);
        ScreenToClient(m_listRect);
        m_measureList = FALSE;
    }
    Default();
}

void CKvEditTransPropPage::OnSize(UINT nType, int cx, int cy) {
    COlePropertyPage::OnSize(nType, cx, cy);
    if (m_panelWindow) RestoreListLayout(TRUE);
    if (m_list.GetSafeHwnd()) {
        m_list.Arrange(LVA_DEFAULT);
        if (m_viewMode == 1) ArrangeIconGrid();
    }
    m_measureList = TRUE;
}

void CKvEditTransPropPage::OnMove(int x, int y) {
    COlePropertyPage::OnMove(x, y);
    if (m_panelWindow) RestoreListLayout(TRUE);
}

void CKvEditTransPropPage::OnShowWindow(BOOL bShow, UINT nStatus) {
    COlePropertyPage::OnShowWindow(bShow, nStatus);
    // The panel is hidden along with the page, not closed, so it comes back with its contents.
    if (m_panelWindow) ::ShowWindow(m_panelWindow, bShow ? SW_SHOW : SW_HIDE);
}

BOOL CKvEditTransPropPage::OnEraseBkgnd(CDC* pDC) {
    if (!m_pSkinHost) return COlePropertyPage::OnEraseBkgnd(pDC);
    CRect clip;
    pDC->GetClipBox(clip);
    m_pSkinHost->DrawElement(u"TransContent", pDC->GetSafeHdc(), clip);
    return TRUE;
}

void CKvEditTransPropPage::OnDestroy() {
    if (m_panelWindow) RestoreListLayout(TRUE);
    KillTimer(kPanelTimer);
    KillTimer(kAnimationTimer);
    // The order matters: the workers stop before their messages are dropped, since a running
    // worker could post more, and only then do the bitmaps go.
    StopPreviewThread();
    StopIconThread();
    DropWorkerMessages();
    for (HBITMAP& b : m_sourceFrames)
        if (b) ::DeleteObject(b), b = nullptr;
    if (m_frameImages) m_frameImages->SetImageCount(0);
    // The list window still exists, as a parent gets WM_DESTROY before its children. It must let
    // go of the images now, because a list view destroys its image list with itself unless told to
    // share it, and m_listImages owns this one.
    m_list.SetImageList(nullptr, LVSIL_NORMAL);
    COlePropertyPage::OnDestroy();
}

// By default a child passes WM_SETCURSOR to its parent first, so the page learns of pointer moves
// over the list. Outside the list or between items row is -1, which ends the hover.
BOOL CKvEditTransPropPage::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    int row = -1;
    if (m_list.GetSafeHwnd()) {
        CPoint pt;
        ::GetCursorPos(&pt);
        m_list.ScreenToClient(&pt);
        CRect client;
        m_list.GetClientRect(client);
        if (client.PtInRect(pt)) {
            UINT flags = 0;
            row = m_list.HitTest(pt, &flags);
        }
    }
    HoverRow(row);
    return COlePropertyPage::OnSetCursor(pWnd, nHitTest, message);
}

void CKvEditTransPropPage::HoverRow(int row) {
    if (row != m_hoveredRow) {
        KillTimer(kAnimationTimer);
        if (m_hoveredRow >= 0 && m_hoveredRow < m_list.GetItemCount()) {
            // The row being left goes back to its own icon, or to image 0 when that icon has not
            // been added yet.
            int own = m_hoveredRow + kAnimationImages;
            int image = m_listImages && own < m_listImages->GetImageCount() ? own : 0;
            m_list.SetItem(m_hoveredRow, 0, LVIF_IMAGE, nullptr, image, 0, 0, 0);
        }
        m_hoveredRow = row;
        // Frames still held for this row are played again at once; any other row raises the
        // generation, which changes the token.
        if (row >= 0 && row == m_animatedRow && m_framesReady > 0) {
            SetTimer(kAnimationTimer, 100);
        } else if (row >= 0) {
            ++m_previewGeneration;
        }
        PublishHover();
    }
    // This stands outside the row check, so a worker stopped by ApplySkin starts again even while
    // the pointer stays on the same row.
    if (m_hoveredRow >= 0 && !m_previewWorker.Running() && m_sourceFrames[0]) StartPreviewThread();
}

void CKvEditTransPropPage::PublishHover() {
    int64_t token = -1;
    if (m_hoveredRow >= 0 && m_hoveredRow < m_list.GetItemCount()) {
        auto index = static_cast<int64_t>(m_list.GetItemData(m_hoveredRow));
        // The generation fills the high 32 bits and the catalogue index the low ones: generation 3
        // and effect 12 give 12884901900. The value -1 stands for no hovered row.
        token = (static_cast<int64_t>(m_previewGeneration) << 32) | index;
        m_previewRow = m_hoveredRow;
    }
    m_hoverToken->store(token);
}

void CKvEditTransPropPage::OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    auto* nm = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    if (m_panelWindow) RestoreListLayout(TRUE);
    if (nm->iItem < 0) return;
    CString text = TransDragText(static_cast<int>(m_list.GetItemData(nm->iItem)));
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(text.GetLength()) + 1);
    if (!block) return;
    std::memcpy(::GlobalLock(block), static_cast<LPCSTR>(text), static_cast<size_t>(text.GetLength()) + 1);
    ::GlobalUnlock(block);
    if (!g_dragFormat) g_dragFormat = ::RegisterClipboardFormat("KavrionControl");
    COleDataSource source;
    // The data source owns the block from here on, so it is not freed here. DoDragDrop returns
    // only when the drag has ended, so the source can live on the stack.
    source.CacheGlobalData(static_cast<CLIPFORMAT>(g_dragFormat), block);
    CWaitCursor wait;
    source.DoDragDrop(DROPEFFECT_COPY);
}

void CKvEditTransPropPage::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
    *pResult = CDRF_DODEFAULT;
    if (m_viewMode == 2) return;
    // The control first announces the whole list; only this answer makes it report each item.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *pResult = CDRF_NOTIFYITEMDRAW;
        return;
    }
    // From here the item is drawn in full, and CDRF_SKIPDEFAULT at the end keeps the control from
    // drawing over it.
    if (cd->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return;
    int item = static_cast<int>(cd->nmcd.dwItemSpec);
    CDC* dc = CDC::FromHandle(cd->nmcd.hdc);
    if (m_viewMode == 0) {
        CRect label;
        m_list.GetItemRect(item, label, LVIR_LABEL);
        dc->FillSolidRect(label, kListBack);
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkColor(kListBack);
        dc->DrawText(m_list.GetItemText(item, 0), label, DT_CENTER | DT_WORDBREAK);
    }
    CRect icon;
    m_list.GetItemRect(item, icon, LVIR_ICON);
    LVITEM lv{};
    lv.mask = LVIF_IMAGE | LVIF_STATE;
    lv.iItem = item;
    lv.stateMask = LVIS_SELECTED;
    m_list.GetItem(&lv);
    CPoint at(icon.left + 5, icon.top + 4);
    // The image index comes from the item, so the animation timer changes the picture just by
    // setting it.
    if (m_listImages && lv.iImage >= 0 && lv.iImage < m_listImages->GetImageCount())
        m_listImages->Draw(dc, lv.iImage, at, ILD_TRANSPARENT);
    bool selected = (lv.state & LVIS_SELECTED) != 0;
    CPen pen(PS_SOLID, selected ? 2 : 1, selected ? RGB(0, 0, 255) : RGB(196, 200, 202));
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(at.x, at.y, at.x + m_cellWidth, at.y + m_cellHeight);
    // The old objects go back before pen is destroyed, as a pen must not be deleted while it is
    // selected.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    *pResult = CDRF_SKIPDEFAULT;
}
