// A minimal in-process server: one aggregatable class with one interface.
#include "test_server.h"
#include <atomic>
#include <cstdlib>
#include "win32/sync.h"

namespace {

// Live Counters, kept by constructor and destructor. Together with g_locks it decides whether
// DllCanUnloadNow allows unloading.
std::atomic<LONG> g_objects{0};
std::atomic<LONG> g_locks{0};

// Non-delegating IUnknown of the counter; the counter's own IUnknown methods delegate to
// the outer object when aggregated.
class Counter : public ITestCounter {
public:
    // Without an outer object outer_ points at inner_, so the delegating methods need no special
    // case. Taking the address of inner_ before its construction works because the pointer is just
    // stored.
    explicit Counter(IUnknown* outer) : outer_(outer ? outer : &inner_), inner_(this) { ++g_objects; }
    virtual ~Counter() { --g_objects; }

    IUnknown* Inner() { return &inner_; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return outer_->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }
    STDMETHODIMP Increment() override {
        ++value_;
        return S_OK;
    }
    STDMETHODIMP GetValue(LONG* value) override {
        if (!value) return E_POINTER;
        *value = value_;
        return S_OK;
    }
    STDMETHODIMP LiveObjects(LONG* count) override {
        if (!count) return E_POINTER;
        *count = g_objects.load();
        return S_OK;
    }

private:
    struct InnerUnknown : IUnknown {
        explicit InnerUnknown(Counter* owner) : owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            if (!ppv) return E_POINTER;
            // IID_IUnknown yields this inner object, not the counter, so an aggregating outer
            // object can control the counter's lifetime without calls coming back to itself.
            if (IsEqualIID(riid, IID_IUnknown)) {
                *ppv = static_cast<IUnknown*>(this);
            } else if (IsEqualIID(riid, IID_ITestCounter)) {
                *ppv = static_cast<ITestCounter*>(owner);
            } else {
                *ppv = nullptr;
                return E_NOINTERFACE;
            }
            // Counting through the returned pointer puts an ITestCounter reference on the outer
            // object when aggregated, and on refs otherwise.
            static_cast<IUnknown*>(*ppv)->AddRef();
            return S_OK;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
        STDMETHODIMP_(ULONG) Release() override {
            LONG n = InterlockedDecrement(&refs);
            // Deleting the owner destroys this member object too, so the count is returned from
            // the local n.
            if (n == 0) delete owner;
            return static_cast<ULONG>(n);
        }
        Counter* owner;
        // Starts at 0; CreateInstance takes the first reference.
        LONG refs = 0;
    };

    IUnknown* outer_;
    InnerUnknown inner_;
    LONG value_ = 0;
};

class Factory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object, so its counts are fixed numbers and QueryInterface hands out
    // pointers without AddRef.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // An aggregating caller must ask for IUnknown, as that is the interface that does not
        // delegate back to it.
        if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        auto* object = new Counter(outer);
        IUnknown* inner = object->Inner();
        // Holds the object during the query. If the query fails, the Release below takes refs from
        // 1 to 0 and deletes it; on success refs goes 1, 2, 1 and the caller keeps one.
        inner->AddRef();
        HRESULT hr = inner->QueryInterface(riid, ppv);
        inner->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        g_locks += lock ? 1 : -1;
        return S_OK;
    }
};

Factory g_factory;

}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(rclsid, CLSID_ComTestObject)) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

STDAPI DllCanUnloadNow() { return g_objects.load() == 0 && g_locks.load() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
    // Lets a test see a failing registration through regsvr32.
    if (std::getenv("COM_TEST_FAIL_REGISTER")) return E_FAIL;
    // The address of a function in this module identifies which file to register.
    std::string path = com::ModulePathOf(reinterpret_cast<const void*>(&DllGetClassObject));
    HRESULT hr = com::RegisterInprocServer(CLSID_ComTestObject, "COM test object", path.c_str(), "Both");
    if (SUCCEEDED(hr)) hr = com::RegisterProgID(CLSID_ComTestObject, COM_TEST_PROGID, "COM test object");
    return hr;
}

STDAPI DllUnregisterServer() {
    HRESULT hr = com::UnregisterProgID(COM_TEST_PROGID);
    // Runs even if the ProgID removal failed; when both fail, the first failure is the one
    // returned.
    HRESULT hr2 = com::UnregisterInprocServer(CLSID_ComTestObject);
    return FAILED(hr) ? hr : hr2;
}
