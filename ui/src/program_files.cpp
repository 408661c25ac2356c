// The installation folder from the registry, the resource libraries' release, and the help and
// support pages every program opens.
#include "ui/program_files.h"

#include "ui/registry_helpers.h"
#include "user/winuser.h"
#include "win32/module.h"
#include "win32/shell.h"

// Finds the suite's installation folder, releases its resource libraries at exit, and opens help
// and other targets through the Windows shell. Help is opened through OpenWithDesktop, so a
// failure there is reported to the user by the same warning box.
CString ReadAppPath() {
    const std::string own = win32::InstallationFolder();
    char value[kRegStringBufferSize] = {};
    CString path = ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AppPath", value, own.c_str())
                       ? CString(value)
                       : CString(own.c_str());
    // An empty path becomes "/", whereas OpenSuiteHelp leaves an empty folder empty.
    if (path.IsEmpty() || path[path.GetLength() - 1] != '/') path += '/';
    return path;
}

void FreeResourceLibraries(HMODULE* languageLibrary, HMODULE* extraLibrary) {
    for (HMODULE* library : {languageLibrary, extraLibrary}) {
        if (!library || !*library) continue;
        // Has to happen before FreeLibrary, or resource lookups would still go to an unloaded
        // module.
        if (AfxGetResourceHandle() == *library) AfxSetResourceHandle(nullptr);
        ::FreeLibrary(*library);
        *library = nullptr;
    }
}

BOOL OpenWithDesktop(HWND owner, const CString& target) {
    // ShellExecute reports success as a value above 32; lower values are error codes.
    if (reinterpret_cast<INT_PTR>(::ShellExecute(owner, "open", target, nullptr, nullptr, SW_SHOWNORMAL)) > 32)
        return TRUE;
    // The box belongs to the program's window and carries its title, as the programs' own boxes do.
    HWND window = owner && ::IsWindow(owner) ? ::GetAncestor(owner, GA_ROOT) : nullptr;
    char title[256] = {};
    if (window) ::GetWindowText(window, title, sizeof title);
    CString text;
    text.Format("%s could not be opened.", static_cast<LPCSTR>(target));
    ::MessageBox(window, text, title[0] ? title : nullptr, MB_OK | MB_ICONWARNING);
    return FALSE;
}

void OpenSuiteHelp(HWND owner, const CString& appPath) {
    CString help = appPath;
    if (!help.IsEmpty() && help[help.GetLength() - 1] != '/') help += '/';
    help += "Lumetra3.chm";
    OpenWithDesktop(owner, help);
}

// "page?lang=" with id "9" gives "page?lang=9"; an address without the final '=' comes back
// unchanged.
CString SupportAddress(const CString& address, const CString& languageId) {
    if (!address.IsEmpty() && address[address.GetLength() - 1] == '=') return address + languageId;
    return address;
}
