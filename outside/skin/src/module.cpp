// The module KvSkinCom: the skin component's classes, found through one table.
#include "skin/skin_host_state.h"
#include "skin_host.h"

namespace {

struct SkinClass {
    const CLSID* clsid;
    const char* description;
    HRESULT (*create)(REFIID riid, void** ppv);
};

// Every class the module serves; DllGetClassObject and registration go through it.
const SkinClass kClasses[] = {
    {&CLSID_KvSkinHost, "Skin Host", &skin::CreateSkinHost},
};

std::string ModulePath() { return com::ModulePathOf(reinterpret_cast<const void*>(&ModulePath)); }

}  // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (const SkinClass& c : kClasses) {
        if (*c.clsid != rclsid) continue;
        auto create = c.create;
        return com::GetCreatorClassFactory(
            [create](IUnknown* outer, REFIID iid, void** out) -> HRESULT {
                if (outer) return CLASS_E_NOAGGREGATION;
                return create(iid, out);
            },
            riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() { return S_FALSE; }

STDAPI DllRegisterServer() {
    std::string path = ModulePath();
    for (const SkinClass& c : kClasses) {
        HRESULT hr = com::RegisterInprocServer(*c.clsid, c.description, path.c_str(), "Apartment");
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

STDAPI DllUnregisterServer() {
    for (const SkinClass& c : kClasses) {
        HRESULT hr = com::UnregisterInprocServer(*c.clsid);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}
