#pragma once
// Initialising COM, creating objects by CLSID and the task allocator.
#include <functional>
#include "com/unknown.h"

typedef enum tagCOINIT {
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_MULTITHREADED = 0x0,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8
} COINIT;

typedef enum tagCLSCTX {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10
} CLSCTX;
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

typedef enum tagREGCLS {
    REGCLS_SINGLEUSE = 0,
    REGCLS_MULTIPLEUSE = 1,
    REGCLS_MULTI_SEPARATE = 2,
    REGCLS_SUSPENDED = 4,
    REGCLS_SURROGATE = 8
} REGCLS;

extern "C" {
// The first call of a thread returns S_OK, later ones S_FALSE; a call asking for another
// threading model than the thread's first returns RPC_E_CHANGED_MODE.
HRESULT CoInitialize(LPVOID pvReserved);
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void CoUninitialize(void);

// Classes are found in the process's class table (CoRegisterClassObject) first, then in
// the registry: HKCR\CLSID\{...}\InprocServer32's default value names the module, which
// is loaded once, kept for the life of the process, and asked through DllGetClassObject.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags, LPDWORD lpdwRegister);
HRESULT CoRevokeClassObject(DWORD dwRegister);
// Nothing is unloaded: modules stay loaded for the life of the process.
void CoFreeUnusedLibraries(void);

// HKCR\<ProgID>\CLSID and back (HKCR\CLSID\{...}\ProgID).
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);

// A new random (version 4) GUID.
HRESULT CoCreateGuid(GUID* pguid);

LPVOID CoTaskMemAlloc(SIZE_T cb);
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
void CoTaskMemFree(LPVOID pv);
}

namespace com {
// ANSI forms used by the platform's own code (UTF-8 ProgIDs).
HRESULT CLSIDFromProgIDA(const char* progId, CLSID* clsid);
// Every class-factory lookup of CoGetClassObject passes through here after the class
// table; exposed so that system libraries can add classes that live in the process
// (the filter graph, the device enumerator) without registry entries.
typedef HRESULT (*BuiltinClassProvider)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
void RegisterBuiltinClass(REFCLSID rclsid, BuiltinClassProvider provider);

// A class factory whose CreateInstance calls `create` (aggregation is allowed only for
// IUnknown, as COM requires); answers `riid` of the new factory in *ppv.
typedef std::function<HRESULT(IUnknown* outer, REFIID riid, void** ppv)> ObjectCreator;
HRESULT GetCreatorClassFactory(ObjectCreator create, REFIID riid, void** ppv);
}  // namespace com
