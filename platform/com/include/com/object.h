#pragma once
// A small COM object implementing one interface (and IUnknown), reference
// counted from one: the creator's reference.
#include <atomic>
#include "com/unknown.h"

namespace com {

// The id is taken by value, so that objects of interfaces whose ids each module
// keeps hidden keep the visibility of the class that uses them.
template <class Interface, GUID kInterfaceId>
class Object : public Interface {
public:
    virtual ~Object() = default;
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
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = --refs_;
        if (!left) delete this;
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

// Hands a new object's interface to a caller: QueryInterface, then the creator's
// reference is dropped (so an unanswered riid deletes the object).
template <class T>
HRESULT HandOut(T* object, REFIID riid, void** ppv) {
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

}  // namespace com
