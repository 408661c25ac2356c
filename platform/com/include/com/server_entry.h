#pragma once
// DllGetClassObject, DllRegisterServer and DllUnregisterServer of an in-process server
// whose classes are one table. Include in exactly one source file of a module that
// defines g_ServerClasses and g_cServerClasses; the module writes DllCanUnloadNow, which
// knows whether its objects can outlive the count of references.
#include <cstddef>
#include <span>

#include "com/com.h"

extern const com::ServerClass g_ServerClasses[];
extern const int g_cServerClasses;

namespace com::detail {

inline std::span<const ServerClass> ModuleServerClasses() {
    return {g_ServerClasses, static_cast<std::size_t>(g_cServerClasses)};
}

}  // namespace com::detail

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return com::GetServerClassObject(com::detail::ModuleServerClasses(), rclsid, riid, ppv);
}
STDAPI DllRegisterServer() {
    return com::RegisterServerClasses(com::detail::ModuleServerClasses(),
                                      reinterpret_cast<const void*>(&DllGetClassObject));
}
STDAPI DllUnregisterServer() { return com::UnregisterServerClasses(com::detail::ModuleServerClasses()); }
