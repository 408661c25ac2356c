#pragma once
// Registry entries of in-process servers, shared by every module's DllRegisterServer.
#include <span>
#include <string>
#include "com/guid.h"
#include "com/unknown.h"

namespace com {

// Writes CLSID\{clsid} (default value: description) and its InprocServer32 key
// (default value: modulePath, ThreadingModel when given). S_OK or SELFREG_E_CLASS.
HRESULT RegisterInprocServer(REFCLSID clsid, const char* description, const char* modulePath,
                             const char* threadingModel);
// Removes CLSID\{clsid} with everything below it. S_OK (also when it was absent) or
// SELFREG_E_CLASS.
HRESULT UnregisterInprocServer(REFCLSID clsid);
// Writes <progId>\CLSID and CLSID\{clsid}\ProgID.
HRESULT RegisterProgID(REFCLSID clsid, const char* progId, const char* description);
HRESULT UnregisterProgID(const char* progId);
// Writes one string value under HKEY_CLASSES_ROOT (valueName NULL: the key's default
// value), creating the key. S_OK or SELFREG_E_CLASS.
HRESULT WriteClassesValue(const std::string& subkey, const char* valueName, const std::string& value);
// The InprocServer32 path registered for a class, or "" when none.
std::string InprocServerPath(REFCLSID clsid);
// The path of the module (program or shared object) that holds an address: the value
// a module registers as its own InprocServer32.
std::string ModulePathOf(const void* addressInModule);

// One creatable class of an in-process server, declared as data in the module's
// class table; the four entry points of the module go through the table.
struct ServerClass {
    const CLSID* clsid;
    const char* description;
    const char* progId;     // may be null
    const char* altProgId;  // a second ProgID naming the same class, or null
    // A new object answering riid in *ppv (the factory refuses aggregation).
    HRESULT (*create)(REFIID riid, void** ppv);
};
// DllGetClassObject: a factory of the class, CLASS_E_CLASSNOTAVAILABLE when the table lacks it.
HRESULT GetServerClassObject(std::span<const ServerClass> classes, REFCLSID clsid, REFIID riid, void** ppv);
// DllRegisterServer: every class with "Apartment" threading, the module's path (the
// module that holds addressInModule) and its ProgIDs. The first failure is returned.
HRESULT RegisterServerClasses(std::span<const ServerClass> classes, const void* addressInModule);
// DllUnregisterServer: the classes and their ProgIDs.
HRESULT UnregisterServerClasses(std::span<const ServerClass> classes);

}  // namespace com
