// CBasePropertyPage: a filter's property page over a dialog layout.
#include "dshow/base/cprop.h"

#include <cstring>

// Hosts a dialog as a COM property page inside a frame's window. The frame hands over a site and
// one object, then Activate creates the child dialog and Deactivate destroys it; Show and Move
// work only between those two. DialogProc routes window messages to the page through a pointer
// stored in the dialog. Apply passes edits on through OnApplyChanges once both site and object are
// present.
CBasePropertyPage::CBasePropertyPage(LPCTSTR pName, LPUNKNOWN pUnk, LPCDLGLAYOUT layout, const char* title)
    : CUnknown(pName, pUnk), m_layout(layout), m_title(title) {}

CBasePropertyPage::CBasePropertyPage(LPCTSTR pName, LPUNKNOWN pUnk, LPCDLGLAYOUT layout, HINSTANCE resources,
                                     UINT titleId)
    : CUnknown(pName, pUnk), m_layout(layout), m_resources(resources) {
    char title[256] = "";
    LoadString(resources, titleId, title, sizeof title);
    m_loadedTitle = title;
    // m_title points into m_loadedTitle, so that string must not change while the page lives.
    m_title = m_loadedTitle.c_str();
}

CBasePropertyPage::~CBasePropertyPage() {
    // Covers a page released without Deactivate; the window would otherwise keep a pointer to a
    // dead page for DialogProc to use.
    if (m_hwnd) DestroyWindow(m_hwnd);
    if (m_pPageSite) m_pPageSite->Release();
}

STDMETHODIMP CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IPropertyPage)) return GetInterface(static_cast<IPropertyPage*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        SetWindowLongPtr(hwnd, DWLP_USER, lParam);
        // m_Dlg is set here because m_hwnd gets its value only after the create call returns, and
        // OnReceiveMessage may need the handle during WM_INITDIALOG.
        reinterpret_cast<CBasePropertyPage*>(lParam)->m_Dlg = hwnd;
    }
    auto* page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtr(hwnd, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find no page pointer and get default handling.
    return page ? page->OnReceiveMessage(hwnd, uMsg, wParam, lParam) : FALSE;
}

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

STDMETHODIMP CBasePropertyPage::SetPageSite(LPPROPERTYPAGESITE pPageSite) {
    if (pPageSite) {
        // A site must be cleared with NULL before another can be set, which keeps AddRef and
        // Release paired.
        if (m_pPageSite) return E_UNEXPECTED;
        m_pPageSite = pPageSite;
        m_pPageSite->AddRef();
    } else {
        if (!m_pPageSite) return E_UNEXPECTED;
        m_pPageSite->Release();
        m_pPageSite = nullptr;
    }
    return NOERROR;
}

STDMETHODIMP CBasePropertyPage::Activate(HWND hwndParent, LPCRECT prect, BOOL) {
    if (!prect) return E_POINTER;
    if (m_hwnd) return E_UNEXPECTED;
    DLGLAYOUT child = *m_layout;
    // The change is made on a copy, so the shared layout stays intact. Without WS_VISIBLE the
    // dialog stays hidden until OnActivate has filled it and Move has placed it.
    child.style = (child.style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_VISIBLE)) | WS_CHILD;
    m_hwnd = CreateDialogIndirectParam(m_resources, &child, hwndParent, DialogProc, reinterpret_cast<LPARAM>(this));
    if (!m_hwnd) return E_OUTOFMEMORY;
    OnActivate();
    Move(prect);
    return Show(SW_SHOWNORMAL);
}

STDMETHODIMP CBasePropertyPage::Deactivate() {
    if (!m_hwnd) return E_UNEXPECTED;
    OnDeactivate();
    DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    m_Dlg = nullptr;
    return NOERROR;
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(LPPROPPAGEINFO pPageInfo) {
    if (!pPageInfo) return E_POINTER;
    const size_t units = std::strlen(m_title) + 1;  // the titles are ASCII
    auto* title = static_cast<LPOLESTR>(CoTaskMemAlloc(units * sizeof(OLECHAR)));
    if (!title) return E_OUTOFMEMORY;
    // Going through unsigned char avoids sign extension, and units counts the terminator, so the
    // loop copies it too. The caller frees the string with CoTaskMemFree.
    for (size_t i = 0; i < units; ++i) title[i] = static_cast<OLECHAR>(static_cast<unsigned char>(m_title[i]));
    pPageInfo->cb = sizeof(PROPPAGEINFO);
    pPageInfo->pszTitle = title;
    pPageInfo->size.cx = m_layout->cx;
    pPageInfo->size.cy = m_layout->cy;
    pPageInfo->pszDocString = nullptr;
    pPageInfo->pszHelpFile = nullptr;
    pPageInfo->dwHelpContext = 0;
    return NOERROR;
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG cObjects, LPUNKNOWN* ppUnk) {
    if (cObjects == 1) {
        if (!ppUnk || !*ppUnk) return E_POINTER;
        m_bObjectSet = TRUE;
        return OnConnect(*ppUnk);
    }
    if (cObjects == 0) {
        m_bObjectSet = FALSE;
        return OnDisconnect();
    }
    return E_UNEXPECTED;
}

STDMETHODIMP CBasePropertyPage::Show(UINT nCmdShow) {
    if (!m_hwnd) return E_UNEXPECTED;
    if (nCmdShow != SW_SHOW && nCmdShow != SW_SHOWNORMAL && nCmdShow != SW_HIDE) return E_INVALIDARG;
    ShowWindow(m_hwnd, static_cast<int>(nCmdShow));
    InvalidateRect(m_hwnd, nullptr, TRUE);
    return NOERROR;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT prect) {
    if (!prect) return E_POINTER;
    if (!m_hwnd) return E_UNEXPECTED;
    // MoveWindow wants a size, not a corner: left 10 and right 210 give a width of 200.
    MoveWindow(m_hwnd, prect->left, prect->top, prect->right - prect->left, prect->bottom - prect->top, TRUE);
    return NOERROR;
}

STDMETHODIMP CBasePropertyPage::Apply() {
    if (!m_bObjectSet || !m_pPageSite) return E_UNEXPECTED;
    if (!m_bDirty) return NOERROR;
    HRESULT hr = OnApplyChanges();
    // After a failure the page stays dirty, so a later Apply tries again.
    if (SUCCEEDED(hr)) m_bDirty = FALSE;
    return hr;
}

HRESULT SinglePropertyPage(CAUUID* pPages, REFCLSID page) {
    if (!pPages) return E_POINTER;
    // The count stays 0 until the array exists, so a failed allocation leaves the caller an empty
    // list.
    pPages->cElems = 0;
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pPages->pElems) return E_OUTOFMEMORY;
    pPages->cElems = 1;
    pPages->pElems[0] = page;
    return NOERROR;
}
