// Class factories over CFactoryTemplate tables, and module self-registration.
#include "dshow/streams.h"
#include "win32/text.h"
#include "mapper_store.h"

namespace {

// Counts LockServer calls that are still open; AMovieCanUnloadNow reports S_FALSE until it is back
// at zero.
LONG g_cActiveObjectsLocks = 0;

// Creates objects from one template row. Deriving from CBaseObject makes a living factory count as
// an active object, so it holds off unloading just as the objects it creates do.
class CClassFactory : public IClassFactory, public CBaseObject {
public:
    explicit CClassFactory(const CFactoryTemplate* pTemplate)
        : CBaseObject(TEXT("Class factory")), m_pTemplate(pTemplate) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        CheckPointer(ppv, E_POINTER);
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return NOERROR;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG lRef = InterlockedDecrement(&m_cRef);
        if (lRef == 0) delete this;
        return static_cast<ULONG>(lRef);
    }
    STDMETHODIMP CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** pv) override {
        CheckPointer(pv, E_POINTER);
        *pv = nullptr;
        // An aggregating outer object must ask for IUnknown.
        if (pUnkOuter && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        HRESULT hr = NOERROR;
        CUnknown* pObj = m_pTemplate->CreateInstance(pUnkOuter, &hr);
        // A creator can return null without setting an error, and a success code must not reach
        // the caller without an object.
        if (!pObj) return FAILED(hr) ? hr : E_OUTOFMEMORY;
        if (FAILED(hr)) {
            // No reference has been taken yet, so the object is deleted directly and not released.
            delete pObj;
            return hr;
        }
        // Hold a reference while asking, so a failed query frees the object.
        pObj->NonDelegatingAddRef();
        hr = pObj->NonDelegatingQueryInterface(riid, pv);
        pObj->NonDelegatingRelease();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL fLock) override {
        if (fLock) InterlockedIncrement(&g_cActiveObjectsLocks);
        else InterlockedDecrement(&g_cActiveObjectsLocks);
        return NOERROR;
    }

private:
    // Private, so that a factory can be destroyed only through Release.
    ~CClassFactory() override = default;
    // Starts at zero; AMovieGetClassObject adds the first reference.
    LONG m_cRef = 0;
    // Borrowed from the caller's table, which must outlive the factory.
    const CFactoryTemplate* const m_pTemplate;
};

}  // namespace

// Finds the first row that has both the class id and a creation function, and returns a factory
// for it. Rows without a creation function are passed over, so a table can hold entries that serve
// registration only.
HRESULT AMovieGetClassObject(const CFactoryTemplate* templates, int count, REFCLSID rClsID, REFIID riid, void** pv) {
    CheckPointer(pv, E_POINTER);
    *pv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    for (int i = 0; i < count; i++) {
        const CFactoryTemplate* pT = &templates[i];
        if (pT->IsClassID(rClsID) && pT->m_lpfnNew) {
            auto* pFactory = new CClassFactory(pT);
            pFactory->AddRef();
            *pv = static_cast<IClassFactory*>(pFactory);
            return NOERROR;
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT AMovieCanUnloadNow() {
    return (CBaseObject::ObjectsActive() == 0 && g_cActiveObjectsLocks == 0) ? S_OK : S_FALSE;
}

// Writes or removes the filter's mapper entry directly; the mapper argument is not used. Null
// setup data gives S_FALSE, which still counts as success.
HRESULT AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* psetupdata, IFilterMapper2*, BOOL bRegister) {
    if (!psetupdata) return S_FALSE;
    if (!bRegister)
        return dshow::detail::UnregisterFilterEntry(CLSID_LegacyAmFilterCategory, nullptr, *psetupdata->clsID);
    REGFILTER2 rf2;
    // Version 1 selects the form of the structure in which cPins and rgPins describe the pins.
    rf2.dwVersion = 1;
    rf2.dwMerit = psetupdata->dwMerit;
    rf2.cPins = psetupdata->nPins;
    rf2.rgPins = psetupdata->lpPin;
    return dshow::detail::RegisterFilterEntry(*psetupdata->clsID, psetupdata->strName, CLSID_LegacyAmFilterCategory,
                                              nullptr, &rf2);
}

// Handles the rows in table order and stops at the first failure, leaving the rows before it as
// they are. If the second of three rows fails, the first stays registered and the third is not
// touched.
HRESULT AMovieRegisterTemplates(const CFactoryTemplate* templates, int count, const char* modulePath, BOOL bRegister) {
    HRESULT hr = S_OK;
    for (int i = 0; i < count && SUCCEEDED(hr); i++) {
        const CFactoryTemplate* pT = &templates[i];
        std::string name = win32::WideToUtf8(pT->m_Name ? pT->m_Name : u"");
        if (bRegister) {
            // The class is registered before its filter entry, and removal below goes the other
            // way round, so a listed filter has its class behind it.
            hr = com::RegisterInprocServer(*pT->m_ClsID, name.c_str(), modulePath, "Both");
            if (SUCCEEDED(hr) && pT->m_pAMovieSetup_Filter)
                hr = AMovieSetupRegisterFilter2(pT->m_pAMovieSetup_Filter, nullptr, TRUE);
        } else {
            // The result is not checked, so a filter entry that cannot be removed does not keep
            // the class registered.
            if (pT->m_pAMovieSetup_Filter) AMovieSetupRegisterFilter2(pT->m_pAMovieSetup_Filter, nullptr, FALSE);
            hr = com::UnregisterInprocServer(*pT->m_ClsID);
        }
        // The row's own hook runs last and only after success. It gets bRegister to tell the two
        // directions apart, and its outcome does not affect hr.
        if (SUCCEEDED(hr) && pT->m_lpfnInit) pT->m_lpfnInit(bRegister, pT->m_ClsID);
    }
    return hr;
}
