// CPropertyPage and COlePropertyPage: child dialogs shown as pages, the second
// one as a COM property page of the objects a property frame hands it.
#include "mfc/propertypage.h"

#include "win32/windows.h"

// Shows dialog templates as pages and supplies their default behaviour; COlePropertyPage also
// serves IPropertyPage through its embedded m_xPropertyPage. A frame hands over a site and the
// objects to edit, and Activate builds the child dialog that Show and Move require. Edits reach
// SetModifiedFlag, which informs the site, and Apply moves the control values into the page and
// clears the dirty flag. The interface methods that load resources or call the page's hooks first
// switch to the module state captured at construction.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(COlePropertyPage, CDialog)

// ---- CPropertyPage ----

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate) {
    if (nIDCaption) m_strCaption.LoadString(nIDCaption);
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
// Pulls the control values into the members; a failed validation returns FALSE and so refuses to
// leave the page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply() {
    SetModified(FALSE);
    return TRUE;
}

void CPropertyPage::OnReset() {}

// ---- COlePropertyPage ----

namespace {
// Allocated with CoTaskMemAlloc because the receiver of a PROPPAGEINFO frees its strings with
// CoTaskMemFree. The length of -1 makes the count include the terminator: "abc" needs 4 units.
// Null means the conversion or the allocation failed.
LPOLESTR TaskString(const CString& text) {
    LPCSTR utf8 = text;
    int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (units <= 0) return nullptr;
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc(static_cast<SIZE_T>(units) * sizeof(OLECHAR)));
    if (out) ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out, units);
    return out;
}
}  // namespace

COlePropertyPage::COlePropertyPage(UINT idDlg, UINT idCaption)
    : CDialog(idDlg), m_pModuleState(AfxGetModuleState()), m_nIDCaption(idCaption) {
    m_xPropertyPage.owner = this;
}

COlePropertyPage::~COlePropertyPage() {
    // The window goes first, while the objects and the site that its last messages may use are
    // still held.
    if (m_hWnd) DestroyWindow();
    ReleaseObjects();
    if (m_pPageSite) m_pPageSite->Release();
}

// The count is kept in a local because m_dwRef is gone once the object is deleted.
ULONG COlePropertyPage::InternalRelease() {
    ULONG left = --m_dwRef;
    if (!left) delete this;
    return left;
}

void COlePropertyPage::ReleaseObjects() {
    for (LPDISPATCH d : m_dispatch)
        if (d) d->Release();
    m_dispatch.clear();
    for (LPUNKNOWN u : m_objects)
        if (u) u->Release();
    m_objects.clear();
}

// The array is lent, not given: no references are added, and the next SetObjects makes it invalid.
LPUNKNOWN* COlePropertyPage::GetObjects(ULONG* pnObjects) {
    if (pnObjects) *pnObjects = static_cast<ULONG>(m_objects.size());
    return m_objects.empty() ? nullptr : m_objects.data();
}

// The IDispatch pointers are fetched on first use. ReleaseObjects empties m_dispatch, so after
// SetObjects the sizes differ and the array is rebuilt. An object without IDispatch leaves a null
// in its slot, which keeps the indexes in step with m_objects.
LPDISPATCH* COlePropertyPage::GetObjectArray(ULONG* pnObjects) {
    if (m_dispatch.size() != m_objects.size()) {
        for (LPDISPATCH d : m_dispatch)
            if (d) d->Release();
        m_dispatch.assign(m_objects.size(), nullptr);
        for (size_t i = 0; i < m_objects.size(); ++i)
            if (m_objects[i]) m_objects[i]->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&m_dispatch[i]));
    }
    if (pnObjects) *pnObjects = static_cast<ULONG>(m_dispatch.size());
    return m_dispatch.empty() ? nullptr : m_dispatch.data();
}

void COlePropertyPage::SetModifiedFlag(BOOL bModified) {
    // Controls filled while the page is made are no change of the user's.
    if (bModified && m_bInitializing) return;
    m_bDirty = bModified;
    if (bModified && m_pPageSite) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

// A page without a window has no control values to collect, which counts as success.
BOOL COlePropertyPage::OnApply() { return !m_hWnd || UpdateData(TRUE); }

STDMETHODIMP COlePropertyPage::XPropertyPage::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPropertyPage) {
        *ppv = static_cast<IPropertyPage*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP COlePropertyPage::XPropertyPage::SetPageSite(IPropertyPageSite* pPageSite) {
    AFX_MANAGE_STATE(owner->m_pModuleState);
    // The new site is referenced before the old one is released, so setting the same site twice
    // can't free it in between.
    if (pPageSite) pPageSite->AddRef();
    if (owner->m_pPageSite) owner->m_pPageSite->Release();
    owner->m_pPageSite = pPageSite;
    if (pPageSite) owner->OnSetPageSite();
    return S_OK;
}

STDMETHODIMP COlePropertyPage::XPropertyPage::Activate(HWND hWndParent, LPCRECT pRect, BOOL) {
    AFX_MANAGE_STATE(owner->m_pModuleState);
    if (owner->m_hWnd) return E_UNEXPECTED;
    LPCSTR name = owner->m_lpszTemplateName;
    LPCDLGLAYOUT layout = FindDialogLayout(AfxFindResourceHandle(name, RT_DIALOG), name);
    if (!layout) return E_FAIL;
    // A page is a child of the frame, shown when the frame says so.
    DLGLAYOUT child = *layout;
    // Changed in a local copy, so the shared template keeps its own style.
    child.style = (child.style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_VISIBLE)) | WS_CHILD;
    // Covers the whole creation, during which SetModifiedFlag(TRUE) is ignored; it ends on failure
    // too.
    owner->m_bInitializing = TRUE;
    BOOL created = owner->CreateIndirect(&child, CWnd::FromHandle(hWndParent));
    owner->m_bInitializing = FALSE;
    if (!created) return E_FAIL;
    // Move needs the window, so the position is set after creation. A null rectangle keeps the
    // template's place.
    if (pRect) Move(pRect);
    return S_OK;
}

STDMETHODIMP COlePropertyPage::XPropertyPage::Deactivate() {
    AFX_MANAGE_STATE(owner->m_pModuleState);
    if (owner->m_hWnd) owner->DestroyWindow();
    return S_OK;
}

// Reads the template rather than a window, so it works before Activate. A missing template reports
// a size of 0 by 0.
STDMETHODIMP COlePropertyPage::XPropertyPage::GetPageInfo(PROPPAGEINFO* pPageInfo) {
    AFX_MANAGE_STATE(owner->m_pModuleState);
    if (!pPageInfo) return E_POINTER;
    CString title;
    if (owner->m_nIDCaption) title.LoadString(owner->m_nIDCaption);
    LPCSTR name = owner->m_lpszTemplateName;
    LPCDLGLAYOUT layout = FindDialogLayout(AfxFindResourceHandle(name, RT_DIALOG), name);
    pPageInfo->cb = sizeof(PROPPAGEINFO);
    pPageInfo->pszTitle = TaskString(title);
    pPageInfo->size.cx = layout ? layout->cx : 0;
    pPageInfo->size.cy = layout ? layout->cy : 0;
    pPageInfo->pszDocString = nullptr;
    pPageInfo->pszHelpFile = nullptr;
    pPageInfo->dwHelpContext = 0;
    return S_OK;
}

STDMETHODIMP COlePropertyPage::XPropertyPage::SetObjects(ULONG cObjects, IUnknown** ppUnk) {
    AFX_MANAGE_STATE(owner->m_pModuleState);
    // A count of 0 may come with a null array: it drops the held objects, and OnObjectsChanged
    // isn't called.
    if (cObjects && !ppUnk) return E_POINTER;
    owner->ReleaseObjects();
    for (ULONG i = 0; i < cObjects; ++i) {
        if (ppUnk[i]) ppUnk[i]->AddRef();
        // Null entries are stored as well, so the count stays the one the frame passed.
        owner->m_objects.push_back(ppUnk[i]);
    }
    if (cObjects) owner->OnObjectsChanged();
    return S_OK;
}

STDMETHODIMP COlePropertyPage::XPropertyPage::Show(UINT nCmdShow) {
    AFX_MANAGE_STATE(owner->m_pModuleState);
    if (!owner->m_hWnd) return E_UNEXPECTED;
    owner->ShowWindow(static_cast<int>(nCmdShow));
    return S_OK;
}

STDMETHODIMP COlePropertyPage::XPropertyPage::Move(LPCRECT pRect) {
    AFX_MANAGE_STATE(owner->m_pModuleState);
    if (!pRect) return E_POINTER;
    if (!owner->m_hWnd) return E_UNEXPECTED;
    owner->MoveWindow(pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top);
    return S_OK;
}

STDMETHODIMP COlePropertyPage::XPropertyPage::IsPageDirty() { return owner->m_bDirty ? S_OK : S_FALSE; }

STDMETHODIMP COlePropertyPage::XPropertyPage::Apply() {
    AFX_MANAGE_STATE(owner->m_pModuleState);
    if (!owner->OnApply()) return E_FAIL;
    // Reached only after OnApply succeeded; a refused apply leaves the page dirty.
    owner->m_bDirty = FALSE;
    return S_OK;
}

STDMETHODIMP COlePropertyPage::XPropertyPage::TranslateAccelerator(struct tagMSG* pMsg) {
    AFX_MANAGE_STATE(owner->m_pModuleState);
    return pMsg && owner->m_hWnd && owner->PreTranslateMessage(pMsg) ? S_OK : S_FALSE;
}
