// COleObjectFactory: the class factories of a module, their registry entries,
// the module's live-object count and its cache of registered type libraries.
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "mfc/afxctl.h"
#include "win32/module.h"
#include "win32/text.h"

// Keeps, for each module state, its class factories, live-object count and loaded type libraries
// in one process-wide table under one mutex, and writes the registry entries for them. Factories
// join the table when constructed and leave it when destroyed. GetClassObject picks one by CLSID
// and wraps it in a COM class factory, whose create step ends in CreateObjectUnknown. CanUnloadNow
// reads the count that AfxOleLockModule and AfxOleUnlockModule move. Registry writes and type
// library loading run with the mutex released.
IMPLEMENT_DYNAMIC(COleObjectFactory, CCmdTarget)

namespace {

struct ModuleServer {
    // Plain pointers, not owned: the destructor of a factory takes its own entry out.
    std::vector<COleObjectFactory*> factories;
    LONG objects = 0;
    // Type libraries by (library, major, minor, locale), one reference each, kept
    // for the life of the process as the modules are.
    std::map<std::tuple<std::string, WORD, WORD, LCID>, LPTYPELIB> typeLibs;
};

// Allocated and not deleted, because factories may be static objects whose constructors and
// destructors run outside main, in an order that differs between source files.
std::mutex& ServersLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// The caller must hold ServersLock, also while it uses the returned reference. The first use of a
// state inserts an entry with no factories and a count of zero.
ModuleServer& ServerOf(AFX_MODULE_STATE* state) {
    static auto* servers = new std::map<AFX_MODULE_STATE*, ModuleServer>;
    return (*servers)[state];
}

std::string ModulePath(AFX_MODULE_STATE* state) {
    char path[4096];
    DWORD n = ::GetModuleFileName(state->m_hCurrentInstanceHandle, path, sizeof path);
    return n ? std::string(path, n) : std::string();
}

// An id of 0 means no text and gives an empty string.
std::string LoadText(UINT id) {
    CString text;
    if (id) text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

const char* ThreadingModel(int nRegFlags) {
    switch (nRegFlags) {
        case afxRegApartmentThreading:
            return "Apartment";
        case afxRegFreeThreading:
            return "Free";
        default:
            return nullptr;
    }
}

}  // namespace

// Needs one AfxOleUnlockModule for each call, or CanUnloadNow keeps answering S_FALSE.
void AfxOleLockModule(AFX_MODULE_STATE* pModuleState) {
    std::lock_guard<std::mutex> hold(ServersLock());
    ++ServerOf(pModuleState).objects;
}

void AfxOleUnlockModule(AFX_MODULE_STATE* pModuleState) {
    std::lock_guard<std::mutex> hold(ServersLock());
    --ServerOf(pModuleState).objects;
}

COleObjectFactory::COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance,
                                     LPCSTR lpszProgID, AFX_MODULE_STATE* pModuleState)
    : m_pModuleState(pModuleState),
      m_clsid(clsid),
      m_pRuntimeClass(pRuntimeClass),
      m_bMultiInstance(bMultiInstance),
      m_lpszProgID(lpszProgID) {
    std::lock_guard<std::mutex> hold(ServersLock());
    ServerOf(m_pModuleState).factories.push_back(this);
}

COleObjectFactory::~COleObjectFactory() {
    std::lock_guard<std::mutex> hold(ServersLock());
    auto& list = ServerOf(m_pModuleState).factories;
    std::erase(list, this);
}

// Without a ProgID just the class entry is written. With one, the same text serves as the ProgID
// and as its description.
BOOL COleObjectFactory::UpdateRegistry(BOOL bRegister) {
    if (!bRegister) return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
    std::string path = ModulePath(m_pModuleState);
    if (FAILED(com::RegisterInprocServer(m_clsid, m_lpszProgID, path.c_str(), "Apartment"))) return FALSE;
    return !m_lpszProgID || SUCCEEDED(com::RegisterProgID(m_clsid, m_lpszProgID, m_lpszProgID));
}

// The caller gets a reference to release. An object that is neither a control nor a property page
// has no interface to give out here and is deleted.
LPUNKNOWN COleObjectFactory::CreateObjectUnknown() {
    CObject* object = m_pRuntimeClass ? m_pRuntimeClass->CreateObject() : nullptr;
    if (!object) return nullptr;
    if (object->IsKindOf(RUNTIME_CLASS(COleControl))) return static_cast<COleControl*>(object)->GetControllingUnknown();
    if (object->IsKindOf(RUNTIME_CLASS(COlePropertyPage)))
        return static_cast<COlePropertyPage*>(object)->GetInterface();
    delete object;
    return nullptr;
}

BOOL COleObjectFactory::UpdateRegistryAll(AFX_MODULE_STATE* pModuleState, BOOL bRegister) {
    std::vector<COleObjectFactory*> factories;
    {
        // Works on a copy, since UpdateRegistry shouldn't run under a mutex that isn't recursive:
        // an override that made a factory would lock it twice. The factories must live until the
        // walk ends. The first failure stops it and leaves earlier entries written.
        std::lock_guard<std::mutex> hold(ServersLock());
        factories = ServerOf(pModuleState).factories;
    }
    AFX_MANAGE_STATE(pModuleState);
    for (COleObjectFactory* f : factories)
        if (!f->UpdateRegistry(bRegister)) return FALSE;
    return TRUE;
}

HRESULT COleObjectFactory::GetClassObject(AFX_MODULE_STATE* pModuleState, REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    COleObjectFactory* factory = nullptr;
    {
        std::lock_guard<std::mutex> hold(ServersLock());
        // The search doesn't stop at a match, so of two factories with one CLSID the later
        // registered wins.
        for (COleObjectFactory* f : ServerOf(pModuleState).factories)
            if (f->m_clsid == rclsid) factory = f;
    }
    if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
    // Holds a plain pointer to the factory, which must therefore outlive the class object made
    // from this closure.
    auto create = [factory](IUnknown* outer, REFIID iid, void** out) -> HRESULT {
        if (outer) return CLASS_E_NOAGGREGATION;
        AFX_MANAGE_STATE(factory->m_pModuleState);
        LPUNKNOWN object = factory->CreateObjectUnknown();
        if (!object) return E_OUTOFMEMORY;
        // The query takes the caller's reference and the Release gives back the one from creation,
        // so an object that lacks the interface isn't kept.
        HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    };
    return com::GetCreatorClassFactory(create, riid, ppv);
}

HRESULT COleObjectFactory::CanUnloadNow(AFX_MODULE_STATE* pModuleState) {
    std::lock_guard<std::mutex> hold(ServersLock());
    return ServerOf(pModuleState).objects == 0 ? S_OK : S_FALSE;
}

BOOL AfxOleRegisterControlClass(HINSTANCE hInstance, REFCLSID clsid, LPCSTR pszProgID, UINT idTypeName, UINT idBitmap,
                                int nRegFlags, DWORD dwMiscStatus, REFGUID tlid, WORD wVerMajor, WORD wVerMinor) {
    char path[4096];
    DWORD n = ::GetModuleFileName(hInstance, path, sizeof path);
    if (!n) return FALSE;
    // Copied out now because path is reused below for the version text.
    std::string modulePath(path, n);
    std::string typeName = LoadText(idTypeName);
    std::string key = "CLSID\\" + com::GuidToString(clsid);
    char text[64];
    if (FAILED(com::RegisterInprocServer(clsid, typeName.c_str(), modulePath.c_str(), ThreadingModel(nRegFlags))))
        return FALSE;
    if (pszProgID && FAILED(com::RegisterProgID(clsid, pszProgID, typeName.c_str()))) return FALSE;
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(dwMiscStatus));
    // The icon-style form of path, comma and resource id: id 7 gives the module path followed by
    // ", 7".
    std::string bitmap = modulePath + ", " + std::to_string(idBitmap);
    std::snprintf(path, sizeof path, "%u.%u", wVerMajor, wVerMinor);
    const std::pair<std::string, std::string> values[] = {
        {key + "\\Control", ""},         {key + "\\ToolboxBitmap32", bitmap},          {key + "\\MiscStatus", "0"},
        {key + "\\MiscStatus\\1", text}, {key + "\\TypeLib", com::GuidToString(tlid)}, {key + "\\Version", path},
    };
    // Stops at the first failed write; values already written stay.
    for (const auto& [subkey, value] : values)
        if (FAILED(com::WriteClassesValue(subkey, nullptr, value))) return FALSE;
    return TRUE;
}

BOOL AfxOleRegisterPropertyPageClass(HINSTANCE hInstance, REFCLSID clsid, UINT idTypeName, int nRegFlags) {
    char path[4096];
    DWORD n = ::GetModuleFileName(hInstance, path, sizeof path);
    if (!n) return FALSE;
    std::string typeName = LoadText(idTypeName);
    return SUCCEEDED(
        com::RegisterInprocServer(clsid, typeName.c_str(), std::string(path, n).c_str(), ThreadingModel(nRegFlags)));
}

// The ProgID is removed after the class, and is left alone if the class couldn't be removed.
BOOL AfxOleUnregisterClass(REFCLSID clsid, LPCSTR pszProgID) {
    if (FAILED(com::UnregisterInprocServer(clsid))) return FALSE;
    return !pszProgID || SUCCEEDED(com::UnregisterProgID(pszProgID));
}

BOOL AfxOleRegisterTypeLib(HINSTANCE hInstance, REFGUID tlid, LPCSTR pszFileName, LPCSTR pszHelpDir) {
    char path[4096];
    DWORD n = ::GetModuleFileName(hInstance, path, sizeof path);
    if (!n) return FALSE;
    // Without a file name the library is taken from the module's own file.
    std::string file = pszFileName ? pszFileName : std::string(path, n);
    std::u16string wideFile = win32::Utf8ToWide(file);
    com::ComPtr<ITypeLib> lib;
    if (FAILED(LoadTypeLib(wideFile.c_str(), &lib))) return FALSE;
    // The module must hold the library it registers.
    TLIBATTR* attr = nullptr;
    if (FAILED(lib->GetLibAttr(&attr))) return FALSE;
    // Compared before ReleaseTLibAttr, which frees the structure attr points to.
    bool same = attr->guid == tlid;
    lib->ReleaseTLibAttr(attr);
    if (!same) return FALSE;
    std::u16string wideHelp = win32::Utf8ToWide(pszHelpDir ? pszHelpDir : "");
    return SUCCEEDED(RegisterTypeLib(lib, wideFile.c_str(), pszHelpDir ? wideHelp.c_str() : nullptr));
}

BOOL AfxOleUnregisterTypeLib(REFGUID tlid, WORD wVerMajor, WORD wVerMinor, LCID lcid) {
    return SUCCEEDED(UnRegisterTypeLib(tlid, wVerMajor, wVerMinor, lcid, SYS_WIN64));
}

// Answers from the module's cache, loading the registered library on a miss. The caller gets its
// own reference to release, apart from the one the cache keeps.
HRESULT AfxGetCachedTypeLib(AFX_MODULE_STATE* pModuleState, REFGUID tlid, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                            LPTYPELIB* ppTypeLib) {
    if (!ppTypeLib) return E_POINTER;
    *ppTypeLib = nullptr;
    auto key = std::make_tuple(com::GuidToString(tlid), wVerMajor, wVerMinor, lcid);
    {
        std::lock_guard<std::mutex> hold(ServersLock());
        auto& libs = ServerOf(pModuleState).typeLibs;
        auto it = libs.find(key);
        if (it != libs.end()) {
            *ppTypeLib = it->second;
            // Taken while the lock is still held, so that the pointer handed out already has its
            // reference.
            it->second->AddRef();
            return S_OK;
        }
    }
    // The load runs unlocked, so two threads may both miss and load the same library. The emplace
    // below settles it: the first one in is kept, and the other thread releases its copy and uses
    // the cached one.
    LPTYPELIB lib = nullptr;
    HRESULT hr = LoadRegTypeLib(tlid, wVerMajor, wVerMinor, lcid, &lib);
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> hold(ServersLock());
    auto [it, inserted] = ServerOf(pModuleState).typeLibs.emplace(key, lib);
    if (!inserted) {
        lib->Release();
        lib = it->second;
    }
    // The reference from LoadRegTypeLib stays with the cache; this one is the caller's.
    lib->AddRef();
    *ppTypeLib = lib;
    return S_OK;
}
