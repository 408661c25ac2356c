// COleControl: identity, the interface map, IDispatch from the dispatch map,
// errors, and the control module's application object.
#include "mfc/afxctl.h"

// Implements the COM side of a control. Clients reach it through nested interface parts that share
// its single reference count; QueryInterface picks a part directly or from the interface maps, and
// the last release deletes the control. IDispatch calls are resolved through the dispatch map, and
// type information through GetTypeLib. A container finds the event connection point through the
// connection point container, and the sinks it registers stay referenced until Unadvise or
// destruction. InitializeIIDs has to run before the primary and event interfaces can be found.
IMPLEMENT_DYNAMIC(COleControlModule, CWinApp)
IMPLEMENT_DYNAMIC(COleControl, CWnd)

COleControlModule::COleControlModule() : CWinApp(ModuleApplication{}) {}

namespace {

// A new control's extent: 100 by 50 pixels at 96 pixels per inch, in HIMETRIC.
constexpr LONG kHimetricPerInch = 2540;
constexpr LONG kPixelsPerInch = 96;

}  // namespace

// Remembers the module state current at construction, so the control has to be created while its
// own module's state is active. Extents use integer division: 100 pixels become 2645 and 50 become
// 1322. The module lock is undone by the destructor.
COleControl::COleControl()
    : m_pModuleState(AfxGetModuleState()),
      m_cxExtent(100 * kHimetricPerInch / kPixelsPerInch),
      m_cyExtent(50 * kHimetricPerInch / kPixelsPerInch) {
    AfxOleLockModule(m_pModuleState);
}

COleControl::~COleControl() {
    // Each stored sink holds the reference that Advise obtained, and the client site one from
    // SetClientSite. Both are given back before the module is unlocked.
    for (auto& sink : m_eventSinks) sink.second->Release();
    m_eventSinks.clear();
    if (m_pClientSite) m_pClientSite->Release();
    m_pClientSite = nullptr;
    AfxOleUnlockModule(m_pModuleState);
}

void COleControl::InitializeIIDs(const IID* piidPrimary, const IID* piidEvents) {
    // The pointers are kept, not the IIDs they point to, so these must outlive the control; static
    // constants are the natural choice.
    m_piidPrimary = piidPrimary;
    m_piidEvents = piidEvents;
}

// This is the same pointer that a query for IUnknown returns, which keeps COM identity intact. No
// reference is added for the caller.
LPUNKNOWN COleControl::GetControllingUnknown() { return &m_xDispatch; }

ULONG COleControl::ExternalAddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_dwRef)); }

// The count that reaches zero leads to OnFinalRelease, which deletes the object under its module's
// state. The return value comes from a local because no member may be touched after that.
ULONG COleControl::ExternalRelease() {
    LONG left = InterlockedDecrement(&m_dwRef);
    if (left == 0) {
        AFX_MANAGE_STATE(m_pModuleState);
        OnFinalRelease();
    }
    return static_cast<ULONG>(left);
}

void COleControl::OnFinalRelease() { delete this; }

HRESULT COleControl::ExternalQueryInterface(const IID* iid, LPVOID* ppvObj) {
    return InternalQueryInterface(iid, ppvObj);
}

HRESULT COleControl::InternalQueryInterface(const IID* iid, LPVOID* ppvObj) {
    if (!ppvObj) return E_POINTER;
    *ppvObj = nullptr;
    if (!iid) return E_INVALIDARG;
    LPUNKNOWN found = nullptr;
    // These interfaces are answered before the maps are searched, so a map entry for one of them
    // has no effect.
    if (*iid == IID_IUnknown || *iid == IID_IDispatch || (m_piidPrimary && *iid == *m_piidPrimary)) {
        found = &m_xDispatch;
    } else if (*iid == IID_IPersist || *iid == IID_IPersistStream) {
        // IPersistStreamInit begins with the slots of IPersistStream.
        found = &m_xPersistStreamInit;
    } else {
        // Walks from the most derived map towards the base and stops at the first match, so a
        // derived class can replace a part of its base. A null piid ends each table and a null
        // base getter ends the chain.
        for (const AFX_INTERFACEMAP* map = GetInterfaceMap(); map && !found;
             map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
            for (const AFX_INTERFACEMAP_ENTRY* e = map->pEntry; e && e->piid; ++e) {
                if (*e->piid == *iid) {
                    found = e->pfnGetPart(this);
                    break;
                }
            }
        }
    }
    if (!found) return E_NOINTERFACE;
    // The reference is added on behalf of the caller, who must release the pointer.
    found->AddRef();
    *ppvObj = found;
    return S_OK;
}

const AFX_INTERFACEMAP* COleControl::GetInterfaceMap() const { return GetThisInterfaceMap(); }

const AFX_INTERFACEMAP* COleControl::GetThisInterfaceMap() {
    typedef COleControl ThisClass;
    // IViewObject and IViewObject2 share one part, since the second interface extends the first.
    // IPersistStreamInit is listed here, while its IPersist and IPersistStream forms are answered
    // in InternalQueryInterface.
    static const AFX_INTERFACEMAP_ENTRY entries[] = {
        INTERFACE_PART(COleControl, IID_IPersistStreamInit, PersistStreamInit)
            INTERFACE_PART(COleControl, IID_IPersistPropertyBag, PersistPropertyBag) INTERFACE_PART(
                COleControl, IID_IOleObject, OleObject) INTERFACE_PART(COleControl, IID_IViewObject, ViewObject)
                INTERFACE_PART(COleControl, IID_IViewObject2, ViewObject)
                    INTERFACE_PART(COleControl, IID_ISpecifyPropertyPages, SpecifyPropertyPages)
                        INTERFACE_PART(COleControl, IID_IProvideClassInfo, ProvideClassInfo) INTERFACE_PART(
                            COleControl, IID_IConnectionPointContainer, ConnPtContainer){nullptr, nullptr}};
    (void)sizeof(ThisClass*);
    static const AFX_INTERFACEMAP map = {nullptr, entries};
    return &map;
}

const AFX_DISPMAP* COleControl::GetDispatchMap() const { return GetThisDispatchMap(); }

const AFX_DISPMAP* COleControl::GetThisDispatchMap() {
    // Holds nothing but the end marker: the base class adds no dispatch members of its own.
    static const AFX_DISPMAP_ENTRY entries[] = {{nullptr, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr}};
    static const AFX_DISPMAP map = {nullptr, entries};
    return &map;
}

HRESULT COleControl::GetTypeLib(LCID, LPTYPELIB* ppTypeLib) {
    // With no library to offer, this clears the output and fails, and GetTypeInfo and GetClassInfo
    // pass that failure on to their callers.
    if (ppTypeLib) *ppTypeLib = nullptr;
    return TYPE_E_CANTLOADLIBRARY;
}

// No pages by default, which makes GetPages return an empty list and OnProperties return FALSE.
// Callers read the returned array without freeing it, so it must stay owned by the control.
LPCLSID COleControl::GetPropPageIDs(ULONG& cPropPages) {
    cPropPages = 0;
    return nullptr;
}

void COleControl::ThrowError(SCODE sc, UINT nDescriptionID) {
    CString text;
    if (nDescriptionID) text.LoadString(nDescriptionID);
    // An id of 0, or a string that does not load, passes null for the description.
    AfxThrowOleDispatchScode(sc, text.IsEmpty() ? nullptr : static_cast<LPCSTR>(text));
}

void COleControl::ThrowError(SCODE sc, LPCSTR pszDescription) { AfxThrowOleDispatchScode(sc, pszDescription); }

void COleControl::SetNotSupported() { ThrowError(CTL_E_SETNOTSUPPORTED, "Property is read-only."); }

void COleControl::GetNotSupported() { ThrowError(CTL_E_GETNOTSUPPORTED, "Property is write-only."); }

void COleControl::GetControlSize(int* pcx, int* pcy) const {
    if (pcx) *pcx = static_cast<int>(m_cxExtent * kPixelsPerInch / kHimetricPerInch);
    if (pcy) *pcy = static_cast<int>(m_cyExtent * kPixelsPerInch / kHimetricPerInch);
}

void COleControl::OnDraw(CDC*, const CRect&, const CRect&) {}

// ---- IDispatch ----

IMPLEMENT_PART_IUNKNOWN(COleControl, Dispatch)

STDMETHODIMP COleControl::XDispatch::GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 1;
    return S_OK;
}

STDMETHODIMP COleControl::XDispatch::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) {
    METHOD_PROLOGUE_EX(COleControl, Dispatch)
    if (!ppTInfo) return E_POINTER;
    *ppTInfo = nullptr;
    // There is a single type description, at index 0, and it is looked up by the primary
    // interface's IID.
    if (iTInfo != 0) return DISP_E_BADINDEX;
    if (!pThis->m_piidPrimary) return E_NOTIMPL;
    com::ComPtr<ITypeLib> lib;
    HRESULT hr = pThis->GetTypeLib(lcid, &lib);
    if (FAILED(hr)) return hr;
    return lib->GetTypeInfoOfGuid(*pThis->m_piidPrimary, ppTInfo);
}

STDMETHODIMP COleControl::XDispatch::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
    METHOD_PROLOGUE_EX(COleControl, Dispatch)
    return mfc::detail::DispatchGetIDsOfNames(pThis->GetDispatchMap(), rgszNames, cNames, rgDispId);
}

STDMETHODIMP COleControl::XDispatch::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                                            VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    METHOD_PROLOGUE_EX(COleControl, Dispatch)
    // A member may drop the caller's last reference; the object lives to the end.
    pThis->ExternalAddRef();
    HRESULT hr = mfc::detail::DispatchInvoke(pThis, pThis->GetDispatchMap(), dispIdMember, wFlags, pDispParams,
                                             pVarResult, pExcepInfo, puArgErr);
    // This may delete the control, so the result is already in a local and pThis is not used
    // afterwards.
    pThis->ExternalRelease();
    return hr;
}

// ---- IProvideClassInfo, ISpecifyPropertyPages ----

IMPLEMENT_PART_IUNKNOWN(COleControl, ProvideClassInfo)

STDMETHODIMP COleControl::XProvideClassInfo::GetClassInfo(ITypeInfo** ppTI) {
    METHOD_PROLOGUE_EX(COleControl, ProvideClassInfo)
    if (!ppTI) return E_POINTER;
    *ppTI = nullptr;
    CLSID clsid;
    pThis->GetClassID(&clsid);
    com::ComPtr<ITypeLib> lib;
    HRESULT hr = pThis->GetTypeLib(0, &lib);
    if (FAILED(hr)) return hr;
    // Looks up the class by its CLSID, whereas GetTypeInfo looks up the primary interface by its
    // IID.
    return lib->GetTypeInfoOfGuid(clsid, ppTI);
}

IMPLEMENT_PART_IUNKNOWN(COleControl, SpecifyPropertyPages)

STDMETHODIMP COleControl::XSpecifyPropertyPages::GetPages(CAUUID* pPages) {
    METHOD_PROLOGUE_EX(COleControl, SpecifyPropertyPages)
    if (!pPages) return E_POINTER;
    ULONG count = 0;
    LPCLSID ids = pThis->GetPropPageIDs(count);
    // The result is made empty first and the count is set after the copy, so a failed allocation
    // leaves a valid empty list. The array uses the COM task allocator because the caller frees
    // it; two pages take 32 bytes.
    pPages->cElems = 0;
    pPages->pElems = nullptr;
    if (!count) return S_OK;
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(count * sizeof(GUID)));
    if (!pPages->pElems) return E_OUTOFMEMORY;
    for (ULONG i = 0; i < count; ++i) pPages->pElems[i] = ids[i];
    pPages->cElems = count;
    return S_OK;
}

// ---- connection points: the event interface ----

IMPLEMENT_PART_IUNKNOWN(COleControl, ConnPtContainer)

STDMETHODIMP COleControl::XConnPtContainer::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP COleControl::XConnPtContainer::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    METHOD_PROLOGUE_EX(COleControl, ConnPtContainer)
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    // One connection point exists, for the event interface. Until InitializeIIDs has supplied that
    // IID, every request is refused.
    if (!pThis->m_piidEvents || riid != *pThis->m_piidEvents) return CONNECT_E_NOCONNECTION;
    *ppCP = &pThis->m_xEventConnPt;
    (*ppCP)->AddRef();
    return S_OK;
}

IMPLEMENT_PART_IUNKNOWN(COleControl, EventConnPt)

STDMETHODIMP COleControl::XEventConnPt::GetConnectionInterface(IID* pIID) {
    METHOD_PROLOGUE_EX(COleControl, EventConnPt)
    if (!pIID) return E_POINTER;
    *pIID = pThis->m_piidEvents ? *pThis->m_piidEvents : IID_NULL;
    return S_OK;
}

STDMETHODIMP COleControl::XEventConnPt::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
    METHOD_PROLOGUE_EX(COleControl, EventConnPt)
    if (!ppCPC) return E_POINTER;
    *ppCPC = &pThis->m_xConnPtContainer;
    (*ppCPC)->AddRef();
    return S_OK;
}

STDMETHODIMP COleControl::XEventConnPt::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
    METHOD_PROLOGUE_EX(COleControl, EventConnPt)
    if (!pdwCookie) return E_POINTER;
    *pdwCookie = 0;
    if (!pUnkSink) return E_POINTER;
    LPUNKNOWN sink = nullptr;
    // Prefers the event interface itself and falls back to plain IDispatch. FindConnectionPoint
    // hands out this part just when m_piidEvents is set, which the dereference relies on.
    if (FAILED(pUnkSink->QueryInterface(*pThis->m_piidEvents, reinterpret_cast<void**>(&sink))) &&
        FAILED(pUnkSink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink))))
        return CONNECT_E_CANNOTCONNECT;
    *pdwCookie = pThis->m_dwNextCookie++;
    // The reference from QueryInterface passes to the list, so no further AddRef is needed.
    pThis->m_eventSinks.emplace_back(*pdwCookie, sink);
    return S_OK;
}

STDMETHODIMP COleControl::XEventConnPt::Unadvise(DWORD dwCookie) {
    METHOD_PROLOGUE_EX(COleControl, EventConnPt)
    auto& sinks = pThis->m_eventSinks;
    for (auto it = sinks.begin(); it != sinks.end(); ++it) {
        if (it->first == dwCookie) {
            // The entry leaves the list before the sink is released, because Release can run
            // foreign code that calls back into the control and changes the list.
            LPUNKNOWN sink = it->second;
            sinks.erase(it);
            sink->Release();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

STDMETHODIMP COleControl::XEventConnPt::EnumConnections(IEnumConnections** ppEnum) {
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
}
