// The CLSID entries an in-process server writes for itself.
#include "com/com.h"
#include "registry_access.h"
#include "win32/windows.h"

namespace com {

// Writes and deletes CLSID keys through the registry helpers and turns their bool results into
// HRESULTs, SELFREG_E_CLASS standing for a failed write or delete.
HRESULT RegisterInprocServer(REFCLSID clsid, const char* description, const char* modulePath,
                             const char* threadingModel) {
    if (!modulePath || !*modulePath) return E_INVALIDARG;
    std::string key = "CLSID\\" + GuidToString(clsid);
    // The && chain stops at the first failed write; keys already written stay, and
    // UnregisterInprocServer deletes the whole CLSID tree.
    bool ok = detail::WriteClassesString(key, nullptr, description ? description : "") &&
              detail::WriteClassesString(key + "\\InprocServer32", nullptr, modulePath);
    // A null or empty model leaves ThreadingModel unwritten and is no error.
    if (ok && threadingModel && *threadingModel)
        ok = detail::WriteClassesString(key + "\\InprocServer32", "ThreadingModel", threadingModel);
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterInprocServer(REFCLSID clsid) {
    return detail::DeleteClassesTree("CLSID\\" + GuidToString(clsid)) ? S_OK : SELFREG_E_CLASS;
}

HRESULT WriteClassesValue(const std::string& subkey, const char* valueName, const std::string& value) {
    return detail::WriteClassesString(subkey, valueName, value) ? S_OK : SELFREG_E_CLASS;
}

std::string ModulePathOf(const void* addressInModule) { return win32::ModulePathFromAddress(addressInModule); }

}  // namespace com
