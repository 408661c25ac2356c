#pragma once
// ActiveX controls: COleControlModule (a control module's application object),
// COleControl (a COM object answered from a dispatch map and an interface map,
// with property exchange, persistence, drawing, verbs and property pages) and
// CPropExchange with the PX_ functions.
#include "mfc/afxdisp.h"
#include "mfc/propertypage.h"

// ---- interface maps: COM interfaces as nested parts of a class ----

struct AFX_INTERFACEMAP_ENTRY {
    const IID* piid;
    LPUNKNOWN (*pfnGetPart)(CCmdTarget* target);
};

struct AFX_INTERFACEMAP {
    const AFX_INTERFACEMAP* (*pfnGetBaseMap)();
    const AFX_INTERFACEMAP_ENTRY* pEntry;
};

#define DECLARE_INTERFACE_MAP()                           \
public:                                                   \
    static const AFX_INTERFACEMAP* GetThisInterfaceMap(); \
    const AFX_INTERFACEMAP* GetInterfaceMap() const override;

#define BEGIN_INTERFACE_MAP(theClass, theBase)                                                  \
    const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const { return GetThisInterfaceMap(); } \
    const AFX_INTERFACEMAP* theClass::GetThisInterfaceMap() {                                   \
        typedef theClass ThisClass;                                                             \
        typedef theBase TheBaseClass;                                                           \
        (void)sizeof(ThisClass*);                                                               \
        static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {
#define INTERFACE_PART(theClass, iid, localClass) \
    {&iid,                                        \
     [](CCmdTarget* t) -> LPUNKNOWN { return static_cast<LPUNKNOWN>(&static_cast<theClass*>(t)->m_x##localClass); }},
#define END_INTERFACE_MAP()                                                                                   \
    { nullptr, nullptr }                                                                                      \
    }                                                                                                         \
    ;                                                                                                         \
    static const AFX_INTERFACEMAP interfaceMap = {&TheBaseClass::GetThisInterfaceMap, &_interfaceEntries[0]}; \
    return &interfaceMap;                                                                                     \
    }

// A nested class implementing one interface; its IUnknown delegates to the object.
// The part remembers the object it is a member of.
#define BEGIN_INTERFACE_PART(localClass, baseClass)                \
    class X##localClass : public baseClass {                       \
    public:                                                        \
        explicit X##localClass(void* pOuter) : m_pOuter(pOuter) {} \
        X##localClass(const X##localClass&) = delete;              \
        X##localClass& operator=(const X##localClass&) = delete;   \
        void* m_pOuter;                                            \
        STDMETHOD_(ULONG, AddRef)() override;                      \
        STDMETHOD_(ULONG, Release)() override;                     \
        STDMETHOD(QueryInterface)(REFIID iid, LPVOID* ppvObj) override;
#define END_INTERFACE_PART(localClass) \
    }                                  \
    m_x##localClass{this};             \
    friend class X##localClass;

// The object of a part's method, with the object's module state in force.
#define METHOD_PROLOGUE_EX(theClass, localClass)        \
    theClass* pThis = static_cast<theClass*>(m_pOuter); \
    AFX_MANAGE_STATE(pThis->m_pModuleState);            \
    (void)pThis;
#define METHOD_PROLOGUE_EX_(theClass, localClass)       \
    theClass* pThis = static_cast<theClass*>(m_pOuter); \
    (void)pThis;

// The three IUnknown methods of a part, delegating to its object.
#define IMPLEMENT_PART_IUNKNOWN(theClass, localClass)                                  \
    STDMETHODIMP_(ULONG) theClass::X##localClass::AddRef() {                           \
        return static_cast<theClass*>(m_pOuter)->ExternalAddRef();                     \
    }                                                                                  \
    STDMETHODIMP_(ULONG) theClass::X##localClass::Release() {                          \
        return static_cast<theClass*>(m_pOuter)->ExternalRelease();                    \
    }                                                                                  \
    STDMETHODIMP theClass::X##localClass::QueryInterface(REFIID iid, LPVOID* ppvObj) { \
        return static_cast<theClass*>(m_pOuter)->ExternalQueryInterface(&iid, ppvObj); \
    }

// ---- property exchange ----

class CPropExchange {
public:
    virtual ~CPropExchange() = default;
    BOOL IsLoading() const { return m_bLoading; }
    DWORD GetVersion() const { return m_dwVersion; }
    // Exchanges the property-set version: stored from dwVersionDefault, or loaded
    // into dwVersionLoaded (the default when none is stored).
    virtual BOOL ExchangeVersion(DWORD& dwVersionLoaded, DWORD dwVersionDefault, BOOL bConvert) = 0;
    // pvProp is a SHORT (VT_I2), LONG (VT_I4), BOOL (VT_BOOL), float (VT_R4),
    // double (VT_R8) or CString (VT_BSTR); pvDefault the same type, or NULL. A value
    // that cannot be loaded takes the default. FALSE when it could not be exchanged.
    virtual BOOL ExchangeProp(LPCSTR pszPropName, VARTYPE vtProp, void* pvProp, const void* pvDefault) = 0;

protected:
    BOOL m_bLoading = FALSE;
    DWORD m_dwVersion = 0;
};

BOOL PX_Short(CPropExchange* pPX, LPCSTR pszPropName, SHORT& sValue, SHORT sDefault);
BOOL PX_Long(CPropExchange* pPX, LPCSTR pszPropName, LONG& lValue);
BOOL PX_Long(CPropExchange* pPX, LPCSTR pszPropName, LONG& lValue, LONG lDefault);
BOOL PX_Bool(CPropExchange* pPX, LPCSTR pszPropName, BOOL& bValue, BOOL bDefault);
BOOL PX_Float(CPropExchange* pPX, LPCSTR pszPropName, float& floatValue, float floatDefault);
BOOL PX_Double(CPropExchange* pPX, LPCSTR pszPropName, double& doubleValue, double doubleDefault);
BOOL PX_String(CPropExchange* pPX, LPCSTR pszPropName, CString& strValue, const CString& strDefault);

// ---- the control ----

// The module's application object of a control module.
class COleControlModule : public CWinApp {
    DECLARE_DYNAMIC(COleControlModule)
public:
    COleControlModule();
    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override { return 0; }
};

class COleControl : public CWnd {
    DECLARE_DYNAMIC(COleControl)
public:
    COleControl();
    ~COleControl() override;

    // COM identity: every interface's IUnknown reaches these.
    LPUNKNOWN GetControllingUnknown();
    ULONG ExternalAddRef();
    ULONG ExternalRelease();
    HRESULT ExternalQueryInterface(const IID* iid, LPVOID* ppvObj);
    HRESULT InternalQueryInterface(const IID* iid, LPVOID* ppvObj);

    // Class identity and registry-backed descriptions (DECLARE_OLECREATE_EX,
    // DECLARE_OLECTLTYPE, DECLARE_OLETYPELIB, DECLARE_PROPPAGEIDS give them).
    virtual HRESULT GetClassID(LPCLSID pclsid) = 0;
    virtual UINT GetUserTypeNameID() { return 0; }
    virtual DWORD GetMiscStatus() { return 0; }
    virtual HRESULT GetTypeLib(LCID lcid, LPTYPELIB* ppTypeLib);
    virtual LPCLSID GetPropPageIDs(ULONG& cPropPages);

    // The dispatch and event interfaces, given by the constructor of the control.
    void InitializeIIDs(const IID* piidPrimary, const IID* piidEvents);

    // State.
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
    BOOL IsModified() const { return m_bModified; }
    void ExchangeVersion(CPropExchange* pPX, DWORD dwVersionDefault, BOOL bConvert = TRUE);
    // Exchanges the base control's properties (its extent); derived controls call it
    // from their DoPropExchange.
    virtual void DoPropExchange(CPropExchange* pPX);
    // Sets every property to its default (DoPropExchange with a reset exchange).
    virtual void OnResetState();

    // Drawing into any device context (IViewObject::Draw).
    virtual void OnDraw(CDC* pdc, const CRect& rcBounds, const CRect& rcInvalid);
    // The Properties verb: the control's property pages in a property frame.
    virtual BOOL OnProperties(LPMSG lpMsg, HWND hWndParent, LPCRECT lpRect);
    LPOLECLIENTSITE GetClientSite() const { return m_pClientSite; }
    void GetControlSize(int* pcx, int* pcy) const;

    // Errors of dispatch members: raised as DISP_E_EXCEPTION with this SCODE.
    [[noreturn]] void ThrowError(SCODE sc, UINT nDescriptionID);
    [[noreturn]] void ThrowError(SCODE sc, LPCSTR pszDescription = nullptr);
    // For properties that cannot be set or read.
    [[noreturn]] void SetNotSupported();
    [[noreturn]] void GetNotSupported();

    virtual const AFX_DISPMAP* GetDispatchMap() const;
    static const AFX_DISPMAP* GetThisDispatchMap();
    virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;
    static const AFX_INTERFACEMAP* GetThisInterfaceMap();

    AFX_MODULE_STATE* m_pModuleState;

protected:
    // The last reference went: the object deletes itself.
    virtual void OnFinalRelease();

    DWORD m_dwVersionLoaded = 0;
    BOOL m_bModified = FALSE;
    // The extent in HIMETRIC units.
    LONG m_cxExtent;
    LONG m_cyExtent;

public:
    BEGIN_INTERFACE_PART(Dispatch, IDispatch)
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override;
    STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
    STDMETHOD(Invoke)
    (DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
     EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    END_INTERFACE_PART(Dispatch)

    BEGIN_INTERFACE_PART(PersistStreamInit, IPersistStreamInit)
    STDMETHOD(GetClassID)(CLSID* pClassID) override;
    STDMETHOD(IsDirty)() override;
    STDMETHOD(Load)(IStream* pStm) override;
    STDMETHOD(Save)(IStream* pStm, BOOL fClearDirty) override;
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pCbSize) override;
    STDMETHOD(InitNew)() override;
    END_INTERFACE_PART(PersistStreamInit)

    BEGIN_INTERFACE_PART(PersistPropertyBag, IPersistPropertyBag)
    STDMETHOD(GetClassID)(CLSID* pClassID) override;
    STDMETHOD(InitNew)() override;
    STDMETHOD(Load)(IPropertyBag* pPropBag, IErrorLog* pErrorLog) override;
    STDMETHOD(Save)(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) override;
    END_INTERFACE_PART(PersistPropertyBag)

    BEGIN_INTERFACE_PART(OleObject, IOleObject)
    STDMETHOD(SetClientSite)(IOleClientSite* pClientSite) override;
    STDMETHOD(GetClientSite)(IOleClientSite** ppClientSite) override;
    STDMETHOD(SetHostNames)(LPCOLESTR, LPCOLESTR) override;
    STDMETHOD(Close)(DWORD dwSaveOption) override;
    STDMETHOD(SetMoniker)(DWORD, IMoniker*) override;
    STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker** ppmk) override;
    STDMETHOD(InitFromData)(IDataObject*, BOOL, DWORD) override;
    STDMETHOD(GetClipboardData)(DWORD, IDataObject** ppDataObject) override;
    STDMETHOD(DoVerb)
    (LONG iVerb, struct tagMSG* lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
     LPCRECT lprcPosRect) override;
    STDMETHOD(EnumVerbs)(IEnumOLEVERB** ppEnumOleVerb) override;
    STDMETHOD(Update)() override;
    STDMETHOD(IsUpToDate)() override;
    STDMETHOD(GetUserClassID)(CLSID* pClsid) override;
    STDMETHOD(GetUserType)(DWORD dwFormOfType, LPOLESTR* pszUserType) override;
    STDMETHOD(SetExtent)(DWORD dwDrawAspect, SIZEL* psizel) override;
    STDMETHOD(GetExtent)(DWORD dwDrawAspect, SIZEL* psizel) override;
    STDMETHOD(Advise)(IAdviseSink*, DWORD* pdwConnection) override;
    STDMETHOD(Unadvise)(DWORD) override;
    STDMETHOD(EnumAdvise)(IEnumSTATDATA** ppenumAdvise) override;
    STDMETHOD(GetMiscStatus)(DWORD dwAspect, DWORD* pdwStatus) override;
    STDMETHOD(SetColorScheme)(struct tagLOGPALETTE*) override;
    END_INTERFACE_PART(OleObject)

    BEGIN_INTERFACE_PART(ViewObject, IViewObject2)
    STDMETHOD(Draw)
    (DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd, HDC hdcTargetDev, HDC hdcDraw,
     LPCRECTL lprcBounds, LPCRECTL lprcWBounds, DrawContinueProc pfnContinue, ULONG_PTR dwContinue) override;
    STDMETHOD(GetColorSet)(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, struct tagLOGPALETTE** ppColorSet) override;
    STDMETHOD(Freeze)(DWORD, LONG, void*, DWORD* pdwFreeze) override;
    STDMETHOD(Unfreeze)(DWORD) override;
    STDMETHOD(SetAdvise)(DWORD, DWORD, IAdviseSink*) override;
    STDMETHOD(GetAdvise)(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) override;
    STDMETHOD(GetExtent)(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE* ptd, LPSIZEL lpsizel) override;
    END_INTERFACE_PART(ViewObject)

    BEGIN_INTERFACE_PART(SpecifyPropertyPages, ISpecifyPropertyPages)
    STDMETHOD(GetPages)(CAUUID* pPages) override;
    END_INTERFACE_PART(SpecifyPropertyPages)

    BEGIN_INTERFACE_PART(ProvideClassInfo, IProvideClassInfo)
    STDMETHOD(GetClassInfo)(ITypeInfo** ppTI) override;
    END_INTERFACE_PART(ProvideClassInfo)

    BEGIN_INTERFACE_PART(ConnPtContainer, IConnectionPointContainer)
    STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) override;
    STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) override;
    END_INTERFACE_PART(ConnPtContainer)

    // The event interface's connection point; the sinks are kept, no event is fired
    // by this base.
    BEGIN_INTERFACE_PART(EventConnPt, IConnectionPoint)
    STDMETHOD(GetConnectionInterface)(IID* pIID) override;
    STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) override;
    STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    STDMETHOD(Unadvise)(DWORD dwCookie) override;
    STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) override;
    END_INTERFACE_PART(EventConnPt)

private:
    HRESULT SaveToStream(IStream* pStm);
    HRESULT LoadFromStream(IStream* pStm);

    LONG m_dwRef = 1;
    const IID* m_piidPrimary = nullptr;
    const IID* m_piidEvents = nullptr;
    LPOLECLIENTSITE m_pClientSite = nullptr;
    std::vector<std::pair<DWORD, LPUNKNOWN>> m_eventSinks;
    DWORD m_dwNextCookie = 1;
};

// The user type name (a string id) and miscellaneous status of a control class.
#define DECLARE_OLECTLTYPE(class_name) \
public:                                \
    UINT GetUserTypeNameID() override; \
    DWORD GetMiscStatus() override;
#define IMPLEMENT_OLECTLTYPE(class_name, idsUserTypeName, dwOleMisc) \
    UINT class_name::GetUserTypeNameID() { return idsUserTypeName; } \
    DWORD class_name::GetMiscStatus() { return dwOleMisc; }

// The type library the control's type information comes from (the registered one).
#define DECLARE_OLETYPELIB(class_name) \
public:                                \
    HRESULT GetTypeLib(LCID lcid, LPTYPELIB* ppTypeLib) override;
#define IMPLEMENT_OLETYPELIB(class_name, tlid, wVerMajor, wVerMinor)                             \
    HRESULT class_name::GetTypeLib(LCID lcid, LPTYPELIB* ppTypeLib) {                            \
        return AfxGetCachedTypeLib(m_pModuleState, tlid, wVerMajor, wVerMinor, lcid, ppTypeLib); \
    }

// The control's property pages, by class id.
#define DECLARE_PROPPAGEIDS(class_name) \
public:                                 \
    LPCLSID GetPropPageIDs(ULONG& cPropPages) override;
#define BEGIN_PROPPAGEIDS(class_name, count)                \
    LPCLSID class_name::GetPropPageIDs(ULONG& cPropPages) { \
        static CLSID _pages[count] = {
#define PROPPAGEID(clsid) clsid,
#define END_PROPPAGEIDS(class_name)                  \
    }                                                \
    ;                                                \
    cPropPages = sizeof(_pages) / sizeof(_pages[0]); \
    return _pages;                                   \
    }
