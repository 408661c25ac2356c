// The installation folder from the registry and the resource libraries' release.
#include "ui/program_files.h"

#include "ui/registry_helpers.h"
#include "win32/module.h"

CString ReadAppPath() {
    const std::string own = win32::InstallationFolder();
    char value[kRegStringBufferSize] = {};
    CString path = ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AppPath", value, own.c_str())
                       ? CString(value)
                       : CString(own.c_str());
    if (path.IsEmpty() || path[path.GetLength() - 1] != '/') path += '/';
    return path;
}

void FreeResourceLibraries(HMODULE* languageLibrary, HMODULE* extraLibrary) {
    for (HMODULE* library : {languageLibrary, extraLibrary}) {
        if (!library || !*library) continue;
        if (AfxGetResourceHandle() == *library) AfxSetResourceHandle(nullptr);
        ::FreeLibrary(*library);
        *library = nullptr;
    }
}
