// Finding class objects: the process's class table, the built-in classes, then
// in-process servers registered under HKCR\CLSID.
#include <map>
#include <mutex>
#include <vector>
#include "com/com.h"
#include "com_internal.h"
#include "registry_access.h"
#include "win32/windows.h"

namespace {

// Turns a CLSID into a class object and, through its factory, into an instance. CoCreateInstance
// asks CoGetClassObject for an IClassFactory, and that call tries the objects registered at run
// time, then the built-in providers, then the DLL named in the registry, stopping at the first
// source that knows the class. Registrations, providers and loaded modules share one ClassTable
// behind one mutex, while the registry path is read afresh on a lookup. COM must be initialised in
// the process before a lookup, but registering does not check for it.
struct RegisteredClass {
    CLSID clsid;
    IUnknown* object;
    DWORD flags;
};

// The registered map owns one reference to each object, taken in CoRegisterClassObject and given
// back on revocation or single use. The mutex is not recursive, so code holding it must not
// re-enter the table.
struct ClassTable {
    std::mutex lock;
    std::map<DWORD, RegisteredClass> registered;
    DWORD nextCookie = 1;
    std::map<CLSID, com::BuiltinClassProvider, com::GuidLess> builtin;
    // Server modules by path: loaded once and kept for the life of the process.
    std::map<std::string, HMODULE> modules;
};

ClassTable& Table() {
    static ClassTable* table = new ClassTable;  // outlives every static destructor
    return *table;
}

HRESULT FromClassTable(REFCLSID rclsid, REFIID riid, LPVOID* ppv, bool* found) {
    com::ComPtr<IUnknown> object;
    {
        ClassTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        // Walks in cookie order, so with two registrations of one CLSID the lower cookie answers.
        for (auto it = t.registered.begin(); it != t.registered.end(); ++it) {
            if (IsEqualGUID(it->second.clsid, rclsid)) {
                object = it->second.object;
                // A single-use registration leaves the table at its first match, even if
                // QueryInterface then fails, and its cookie can no longer be revoked.
                if (it->second.flags == REGCLS_SINGLEUSE) {
                    it->second.object->Release();
                    t.registered.erase(it);
                }
                break;
            }
        }
    }
    *found = static_cast<bool>(object);
    if (!object) return REGDB_E_CLASSNOTREG;
    // Runs after the guard is gone, since QueryInterface is the object's own code and may use the
    // table.
    return object->QueryInterface(riid, ppv);
}

HRESULT FromInprocServer(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    std::string path = com::InprocServerPath(rclsid);
    if (path.empty()) return REGDB_E_CLASSNOTREG;
    HMODULE module = nullptr;
    {
        ClassTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.modules.find(path);
        if (it != t.modules.end()) {
            module = it->second;
        } else {
            // Loading under the lock lets two threads that want one path share a single load. A
            // failure is not cached, so a later call tries again.
            module = LoadLibraryA(path.c_str());
            if (!module) return CO_E_DLLNOTFOUND;
            t.modules[path] = module;
        }
    }
    auto entry =
        reinterpret_cast<LPFNGETCLASSOBJECT>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (!entry) return CO_E_ERRORINDLL;
    return entry(rclsid, riid, ppv);
}

}  // namespace

namespace com {

void RegisterBuiltinClass(REFCLSID rclsid, BuiltinClassProvider provider) {
    ClassTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.builtin[rclsid] = provider;
}

std::string InprocServerPath(REFCLSID clsid) {
    std::string path;
    if (!detail::ReadClassesString("CLSID\\" + GuidToString(clsid) + "\\InprocServer32", nullptr, &path)) return {};
    return path;
}

}  // namespace com

extern "C" HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD, DWORD flags, LPDWORD lpdwRegister) {
    if (!pUnk || !lpdwRegister) return E_INVALIDARG;
    ClassTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    pUnk->AddRef();
    DWORD cookie = t.nextCookie++;
    t.registered[cookie] = RegisteredClass{rclsid, pUnk, flags};
    *lpdwRegister = cookie;
    return S_OK;
}

extern "C" HRESULT CoRevokeClassObject(DWORD dwRegister) {
    IUnknown* object = nullptr;
    {
        ClassTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.registered.find(dwRegister);
        if (it == t.registered.end()) return CO_E_OBJNOTREG;
        object = it->second.object;
        t.registered.erase(it);
    }
    // Released outside the lock because this may destroy the object, whose destructor could call
    // back into the table.
    object->Release();
    return S_OK;
}

extern "C" void CoFreeUnusedLibraries(void) {}

extern "C" HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    if (!com::detail::ComInitializedInProcess()) return CO_E_NOTINITIALIZED;
    if (!(dwClsContext & CLSCTX_INPROC)) return REGDB_E_CLASSNOTREG;

    bool found = false;
    HRESULT hr = FromClassTable(rclsid, riid, ppv, &found);
    // A registered match is final: if its QueryInterface failed, that error is returned and
    // neither provider nor DLL is tried.
    if (found) return hr;

    com::BuiltinClassProvider provider = nullptr;
    {
        ClassTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.builtin.find(rclsid);
        if (it != t.builtin.end()) provider = it->second;
    }
    if (provider) return provider(rclsid, riid, ppv);
    return FromInprocServer(rclsid, riid, ppv);
}

extern "C" HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                    LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An outer object always receives the inner object's own IUnknown.
    if (pUnkOuter && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    com::ComPtr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(pUnkOuter, riid, ppv);
}
