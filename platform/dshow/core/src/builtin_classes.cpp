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

// Adapts the allocator's own factory function to the Creator signature. The object is counted once
// before the query, so the release at the end either leaves just the caller's reference or, when
// creation or the query failed, drops the last one.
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

// A Creator is not told which id was asked for, so ids that share one behave alike: both filter
// graph ids end in FilterGraph::Create with the same arguments, and both capture builder ids in
// one function.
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

// What the caller receives is a class factory wrapped around the creator, so riid names an
// interface of the factory and not of the final object.
HRESULT ProvideClass(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    for (const BuiltinClass& c : kClasses) {
        if (IsEqualCLSID(*c.clsid, rclsid)) {
            return com::GetCreatorClassFactory(c.create, riid, ppv);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Runs when the library is loaded.
const bool kRegistered = [] {
    // Each id is tied to the same ProvideClass, which searches kClasses again by id, so a new
    // class needs only a row there.
    for (const BuiltinClass& c : kClasses) com::RegisterBuiltinClass(*c.clsid, &ProvideClass);
    return true;
}();

}  // namespace
