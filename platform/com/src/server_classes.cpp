// The entry points of an in-process server over its table of classes.
#include "com/com.h"

namespace com {

namespace {
// Looks classes up in a table the caller passes in, and registers or unregisters the entries of
// that table. A request for a class object goes through Find to the entry's create function, which
// is wrapped in a class factory. Registration stops at the first failure, while unregistration
// carries on past failures so that one bad entry does not keep the rest registered.
const ServerClass* Find(std::span<const ServerClass> classes, REFCLSID clsid) {
    for (const ServerClass& c : classes)
        if (c.clsid && IsEqualCLSID(*c.clsid, clsid)) return &c;
    return nullptr;
}
}  // namespace

HRESULT GetServerClassObject(std::span<const ServerClass> classes, REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    const ServerClass* c = Find(classes, clsid);
    // An entry with no create function counts as not available here.
    if (!c || !c->create) return CLASS_E_CLASSNOTAVAILABLE;
    // Copied out so that the factory's lambda does not hold on to the table entry.
    auto create = c->create;
    return GetCreatorClassFactory([create](IUnknown*, REFIID iid, void** out) { return create(iid, out); }, riid, ppv);
}

HRESULT RegisterServerClasses(std::span<const ServerClass> classes, const void* addressInModule) {
    const std::string path = ModulePathOf(addressInModule);
    if (path.empty()) return SELFREG_E_CLASS;
    for (const ServerClass& c : classes) {
        HRESULT hr = RegisterInprocServer(*c.clsid, c.description, path.c_str(), "Apartment");
        // The second ProgID first, so that the class's own ProgID value names the first.
        for (const char* progId : {c.altProgId, c.progId})
            if (SUCCEEDED(hr) && progId) hr = RegisterProgID(*c.clsid, progId, c.description);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT UnregisterServerClasses(std::span<const ServerClass> classes) {
    HRESULT result = S_OK;
    for (const ServerClass& c : classes) {
        for (const char* progId : {c.progId, c.altProgId})
            if (progId && FAILED(UnregisterProgID(progId))) result = SELFREG_E_CLASS;
        if (FAILED(UnregisterInprocServer(*c.clsid))) result = SELFREG_E_CLASS;
    }
    return result;
}

}  // namespace com
