// CUnknown and GetInterface.
#include "dshow/streams.h"

// The controlling unknown is the outer object when aggregated and the object's own m_inner
// otherwise. The count starts at zero, so the creator must add the first reference.
CUnknown::CUnknown(LPCTSTR pName, LPUNKNOWN pUnk)
    : CBaseObject(pName), m_cRef(0), m_inner(this), m_pUnknown(pUnk ? pUnk : &m_inner) {}

CUnknown::CUnknown(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT*) : CUnknown(pName, pUnk) {}

STDMETHODIMP CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IUnknown)) {
        // Hands out m_inner, because an outer object needs an unknown that does not delegate back
        // to it.
        GetInterface(&m_inner, ppv);
        return NOERROR;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingAddRef() {
    LONG lRef = InterlockedIncrement(&m_cRef);
    return static_cast<ULONG>(lRef > 1 ? lRef : 1);
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingRelease() {
    LONG lRef = InterlockedDecrement(&m_cRef);
    if (lRef == 0) {
        // Guard against re-entrant releases from the destructor.
        InterlockedIncrement(&m_cRef);
        delete this;
        return 0;
    }
    return static_cast<ULONG>(lRef > 1 ? lRef : 1);
}

HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    *ppv = pUnk;
    // Counted through the interface itself, so an aggregated object's reference lands on its outer
    // object.
    pUnk->AddRef();
    return NOERROR;
}
