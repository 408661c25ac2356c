// COleControl as an embedded object: IOleObject (client site, verbs, user type,
// extent, miscellaneous status), the Properties verb and IViewObject2 drawing.
#include "mfc/afxctl.h"
#include "user/olectl.h"
#include "win32/text.h"

// Lets a container host the control: it sets the site, runs verbs, negotiates the extent and asks
// for drawing. The Properties verb goes from DoVerb to OnProperties, which opens a frame over the
// control's property pages and returns FALSE when there are none or the frame fails. Both extent
// getters read the same two members, which SetExtent changes, and drawing ends in OnDraw on the
// container's DC. Services such as monikers, verb enumeration and advise links are declined with
// status codes, with their outputs cleared first.
BOOL COleControl::OnProperties(LPMSG, HWND hWndParent, LPCRECT) {
    ULONG count = 0;
    LPCLSID pages = GetPropPageIDs(count);
    if (!count) return FALSE;
    CString caption;
    if (UINT id = GetUserTypeNameID()) caption.LoadString(id);
    std::u16string wide = win32::Utf8ToWide(static_cast<LPCSTR>(caption));
    LPUNKNOWN self = GetControllingUnknown();
    HRESULT hr = OleCreatePropertyFrame(hWndParent, 0, 0, caption.IsEmpty() ? nullptr : wide.c_str(), 1, &self, count,
                                        pages, 0, 0, nullptr);
    return SUCCEEDED(hr);
}

IMPLEMENT_PART_IUNKNOWN(COleControl, OleObject)

STDMETHODIMP COleControl::XOleObject::SetClientSite(IOleClientSite* pClientSite) {
    METHOD_PROLOGUE_EX(COleControl, OleObject)
    if (pClientSite) pClientSite->AddRef();
    // The new site has already been counted, so setting the same site again cannot drop its last
    // reference. A null site just releases the old one.
    if (pThis->m_pClientSite) pThis->m_pClientSite->Release();
    pThis->m_pClientSite = pClientSite;
    return S_OK;
}

STDMETHODIMP COleControl::XOleObject::GetClientSite(IOleClientSite** ppClientSite) {
    METHOD_PROLOGUE_EX(COleControl, OleObject)
    if (!ppClientSite) return E_POINTER;
    *ppClientSite = pThis->m_pClientSite;
    // The caller receives its own reference and must release it. With no site set, the result is
    // null and still S_OK.
    if (*ppClientSite) (*ppClientSite)->AddRef();
    return S_OK;
}

STDMETHODIMP COleControl::XOleObject::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

STDMETHODIMP COleControl::XOleObject::Close(DWORD) { return S_OK; }

STDMETHODIMP COleControl::XOleObject::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }

STDMETHODIMP COleControl::XOleObject::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
    if (ppmk) *ppmk = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP COleControl::XOleObject::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }

STDMETHODIMP COleControl::XOleObject::GetClipboardData(DWORD, IDataObject** ppDataObject) {
    if (ppDataObject) *ppDataObject = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP COleControl::XOleObject::DoVerb(LONG iVerb, struct tagMSG* lpmsg, IOleClientSite*, LONG, HWND hwndParent,
                                             LPCRECT lprcPosRect) {
    METHOD_PROLOGUE_EX(COleControl, OleObject)
    switch (iVerb) {
        case OLEIVERB_PROPERTIES:
            return pThis->OnProperties(lpmsg, hwndParent, lprcPosRect) ? S_OK : E_FAIL;
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_OPEN:
        case OLEIVERB_HIDE:
        case OLEIVERB_UIACTIVATE:
        case OLEIVERB_INPLACEACTIVATE:
        case OLEIVERB_DISCARDUNDOSTATE:
            // The control has no window of its own to show or activate.
            return S_OK;
        default:
            // This is a success code, so a caller testing with FAILED will not notice an unknown
            // verb; it has to compare the value.
            return OLEOBJ_S_INVALIDVERB;
    }
}

STDMETHODIMP COleControl::XOleObject::EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) {
    if (ppEnumOleVerb) *ppEnumOleVerb = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP COleControl::XOleObject::Update() { return S_OK; }

STDMETHODIMP COleControl::XOleObject::IsUpToDate() { return S_OK; }

STDMETHODIMP COleControl::XOleObject::GetUserClassID(CLSID* pClsid) {
    METHOD_PROLOGUE_EX(COleControl, OleObject)
    if (!pClsid) return E_POINTER;
    // The class identity comes from the same GetClassID that GetClassInfo uses, so both name the
    // same class.
    return pThis->GetClassID(pClsid);
}

STDMETHODIMP COleControl::XOleObject::GetUserType(DWORD, LPOLESTR* pszUserType) {
    METHOD_PROLOGUE_EX(COleControl, OleObject)
    if (!pszUserType) return E_POINTER;
    *pszUserType = nullptr;
    CString name;
    if (UINT id = pThis->GetUserTypeNameID()) name.LoadString(id);
    // Without a name of its own, the control returns a null string and this success code, which
    // tells the container to take the name from the registry.
    if (name.IsEmpty()) return OLE_S_USEREG;
    std::u16string wide = win32::Utf8ToWide(static_cast<LPCSTR>(name));
    // Allocated with the COM task allocator because the caller frees it. The size counts UTF-16
    // units plus a terminator: a name of 4 units takes 5 * 2 = 10 bytes.
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!out) return E_OUTOFMEMORY;
    std::copy(wide.begin(), wide.end(), out);
    out[wide.size()] = 0;
    *pszUserType = out;
    return S_OK;
}

STDMETHODIMP COleControl::XOleObject::SetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
    METHOD_PROLOGUE_EX(COleControl, OleObject)
    if (!psizel) return E_POINTER;
    // Sizes are kept for the content aspect alone; icon, thumbnail and print aspects are refused
    // here and in the getters.
    if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    // Containers often repeat the current size. Comparing first keeps such calls from marking the
    // control as modified, which would ask for a needless save.
    if (psizel->cx != pThis->m_cxExtent || psizel->cy != pThis->m_cyExtent) {
        pThis->m_cxExtent = psizel->cx;
        pThis->m_cyExtent = psizel->cy;
        pThis->SetModifiedFlag();
    }
    return S_OK;
}

STDMETHODIMP COleControl::XOleObject::GetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
    METHOD_PROLOGUE_EX(COleControl, OleObject)
    if (!psizel) return E_POINTER;
    if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    // The extent is in HIMETRIC units, as SetExtent stored it, not in pixels.
    psizel->cx = pThis->m_cxExtent;
    psizel->cy = pThis->m_cyExtent;
    return S_OK;
}

STDMETHODIMP COleControl::XOleObject::Advise(IAdviseSink*, DWORD* pdwConnection) {
    // A zero connection number goes with the refusal. As no link is ever made, Unadvise has none
    // to find and reports that.
    if (pdwConnection) *pdwConnection = 0;
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP COleControl::XOleObject::Unadvise(DWORD) { return OLE_E_NOCONNECTION; }

STDMETHODIMP COleControl::XOleObject::EnumAdvise(IEnumSTATDATA** ppenumAdvise) {
    if (ppenumAdvise) *ppenumAdvise = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP COleControl::XOleObject::GetMiscStatus(DWORD, DWORD* pdwStatus) {
    METHOD_PROLOGUE_EX(COleControl, OleObject)
    if (!pdwStatus) return E_POINTER;
    *pdwStatus = pThis->GetMiscStatus();
    return S_OK;
}

STDMETHODIMP COleControl::XOleObject::SetColorScheme(struct tagLOGPALETTE*) { return E_NOTIMPL; }

// ---- IViewObject2 ----

IMPLEMENT_PART_IUNKNOWN(COleControl, ViewObject)

STDMETHODIMP COleControl::XViewObject::Draw(DWORD dwDrawAspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdcDraw,
                                            LPCRECTL lprcBounds, LPCRECTL, DrawContinueProc, ULONG_PTR) {
    METHOD_PROLOGUE_EX(COleControl, ViewObject)
    if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!hdcDraw || !lprcBounds) return E_INVALIDARG;
    // The bounds arrive as a RECTL and are copied into a CRect in the coordinates of the DC. They
    // serve as both rectangles of OnDraw, so the whole control is drawn each time.
    CRect bounds(lprcBounds->left, lprcBounds->top, lprcBounds->right, lprcBounds->bottom);
    // The DC belongs to the container. FromHandle gives a wrapper that does not delete it, and
    // OnDraw must not detach or delete it either.
    CDC* dc = CDC::FromHandle(hdcDraw);
    // Saving and restoring the state undoes whatever OnDraw leaves selected or changed, such as
    // pens, fonts, colours or clipping, so that the container can go on drawing with the same DC.
    int saved = dc->SaveDC();
    pThis->OnDraw(dc, bounds, bounds);
    dc->RestoreDC(saved);
    return S_OK;
}

STDMETHODIMP COleControl::XViewObject::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                                   struct tagLOGPALETTE** ppColorSet) {
    if (ppColorSet) *ppColorSet = nullptr;
    // Reports success without a colour set: the control has no palette to offer, and the container
    // uses its own.
    return S_FALSE;
}

STDMETHODIMP COleControl::XViewObject::Freeze(DWORD, LONG, void*, DWORD* pdwFreeze) {
    if (pdwFreeze) *pdwFreeze = 0;
    return E_NOTIMPL;
}

STDMETHODIMP COleControl::XViewObject::Unfreeze(DWORD) { return E_NOTIMPL; }

STDMETHODIMP COleControl::XViewObject::SetAdvise(DWORD, DWORD, IAdviseSink*) { return OLE_E_ADVISENOTSUPPORTED; }

STDMETHODIMP COleControl::XViewObject::GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) {
    // SetAdvise accepts no sink, so there is none to report; the outputs are optional, and those
    // supplied are cleared.
    if (pAspects) *pAspects = 0;
    if (pAdvf) *pAdvf = 0;
    if (ppAdvSink) *ppAdvSink = nullptr;
    return S_OK;
}

STDMETHODIMP COleControl::XViewObject::GetExtent(DWORD dwDrawAspect, LONG, DVTARGETDEVICE*, LPSIZEL lpsizel) {
    METHOD_PROLOGUE_EX(COleControl, ViewObject)
    if (!lpsizel) return E_POINTER;
    if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    // Gives the same values as IOleObject's GetExtent, so the two interfaces cannot disagree about
    // the size.
    lpsizel->cx = pThis->m_cxExtent;
    lpsizel->cy = pThis->m_cyExtent;
    return S_OK;
}
