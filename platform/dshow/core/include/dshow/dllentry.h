#pragma once
// The entry points of a filter module. Include in exactly one source file of a module
// that defines g_Templates and g_cTemplates; the module's DllRegisterServer then calls
// AMovieDllRegisterServer2(TRUE) and DllUnregisterServer AMovieDllRegisterServer2(FALSE).
#include "dshow/streams.h"

extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

inline HRESULT AMovieDllRegisterServer2(BOOL bRegister) {
    std::string path = com::ModulePathOf(reinterpret_cast<const void*>(&g_Templates));
    return AMovieRegisterTemplates(g_Templates, g_cTemplates, path.c_str(), bRegister);
}

STDAPI DllGetClassObject(REFCLSID rClsID, REFIID riid, void** pv) {
    return AMovieGetClassObject(g_Templates, g_cTemplates, rClsID, riid, pv);
}

STDAPI DllCanUnloadNow() { return AMovieCanUnloadNow(); }
