#pragma once
// Shared by the filters of this library: finishing a creation the COM way.
#include "dshow/streams.h"

namespace dshow::filters {

// Hands out riid of a freshly made object (constructed with refcount 0), deleting it on failure.
inline HRESULT FinishCreate(CUnknown* object, HRESULT hr, REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    *ppv = nullptr;
    if (!object) return E_OUTOFMEMORY;
    object->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}

}  // namespace dshow::filters
