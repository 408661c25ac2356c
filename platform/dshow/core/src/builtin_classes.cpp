// The system classes that live in this library, offered to CoCreateInstance.
#include "dshow/streams.h"
#include "filter_graph.h"
#include "system_clock.h"

namespace dshow::detail {
HRESULT CreateSystemDeviceEnum(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv);
HRESULT CreateFilterMapper(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv);
HRESULT CreateCaptureGraphBuilder(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv);
}  // namespace dshow::detail


namespace {

typedef HRESULT (*Creator)(LPUNKNOWN, REFIID, void**);

HRESULT CreateMemAllocator(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    CUnknown* object = CMemAllocator::CreateInstance(pUnkOuter, &hr);
    object->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}

struct BuiltinClass {
    const CLSID* clsid;
    Creator create;
};

const BuiltinClass kClasses[] = {
    {&CLSID_FilterGraph, &dshow::detail::FilterGraph::Create},
    {&CLSID_FilterGraphNoThread, &dshow::detail::FilterGraph::Create},
    {&CLSID_SystemClock, &dshow::detail::CreateSystemClock},
    {&CLSID_SystemDeviceEnum, &dshow::detail::CreateSystemDeviceEnum},
    {&CLSID_FilterMapper2, &dshow::detail::CreateFilterMapper},
    {&CLSID_CaptureGraphBuilder, &dshow::detail::CreateCaptureGraphBuilder},
    {&CLSID_CaptureGraphBuilder2, &dshow::detail::CreateCaptureGraphBuilder},
    {&CLSID_MemoryAllocator, &CreateMemAllocator},
};

class BuiltinFactory : public IClassFactory {
public:
    explicit BuiltinFactory(Creator create) : m_create(create) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        CheckPointer(ppv, E_POINTER);
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG n = InterlockedDecrement(&m_refs);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
        CheckPointer(ppv, E_POINTER);
        *ppv = nullptr;
        if (pUnkOuter && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        return m_create(pUnkOuter, riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    virtual ~BuiltinFactory() = default;
    Creator m_create;
    LONG m_refs = 1;
};

HRESULT ProvideClass(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    for (const BuiltinClass& c : kClasses) {
        if (IsEqualCLSID(*c.clsid, rclsid)) {
            auto* factory = new BuiltinFactory(c.create);
            HRESULT hr = factory->QueryInterface(riid, ppv);
            factory->Release();
            return hr;
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Runs when the library is loaded.
const bool kRegistered = [] {
    for (const BuiltinClass& c : kClasses) com::RegisterBuiltinClass(*c.clsid, &ProvideClass);
    return true;
}();

}  // namespace
