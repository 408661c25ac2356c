// A class factory over a creation function, for classes that live in the process.
#include <utility>

#include "com/com.h"
#include "win32/windows.h"

namespace com {

namespace {

// Wraps a creation function in an IClassFactory, so that an in-process class needs no factory
// class of its own. GetCreatorClassFactory builds the factory and asks it for the wanted
// interface; CreateInstance later checks its arguments and forwards to the stored function. The
// factory is heap-allocated and deletes itself when its count reaches zero.
class CreatorFactory : public IClassFactory {
public:
    explicit CreatorFactory(ObjectCreator create) : m_create(std::move(create)) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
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
        // The count is kept in a local because m_refs is gone after the delete.
        LONG n = InterlockedDecrement(&m_refs);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        return m_create(outer, riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    virtual ~CreatorFactory() = default;
    ObjectCreator m_create;
    LONG m_refs = 1;
};

}  // namespace

HRESULT GetCreatorClassFactory(ObjectCreator create, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!create) return E_INVALIDARG;
    auto* factory = new CreatorFactory(std::move(create));
    HRESULT hr = factory->QueryInterface(riid, ppv);
    // Drops the count of one the factory starts with. After a successful QueryInterface the count
    // goes from 2 to 1 and the caller owns it; after a failed one it goes from 1 to 0 and the
    // factory is deleted.
    factory->Release();
    return hr;
}

}  // namespace com
