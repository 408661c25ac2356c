#pragma once
// The small COM objects of this library: each implements one interface and
// keeps its own reference count, starting at one (the creator's).
#include "com/unknown.h"

#include <atomic>

namespace user::detail {

template <class Interface, const IID& kInterfaceId>
class ComObject : public Interface {
public:
    virtual ~ComObject() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == kInterfaceId) {
            *ppv = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (!left) delete this;
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

}  // namespace user::detail
