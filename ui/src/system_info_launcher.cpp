// CSystemInfoLauncher: the registry values that name the system information program.
#include "ui/system_info_launcher.h"

#include "ui/program_files.h"
#include "win32/windows.h"

#include <string>

namespace {

// A value of an HKLM key, at most 259 characters; FALSE when it cannot be read.
BOOL ReadMachineValue(LPCSTR key, LPCSTR name, std::string& value) {
    HKEY hkey = nullptr;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &hkey) != ERROR_SUCCESS) return FALSE;
    char buffer[MAX_PATH] = {};
    DWORD size = sizeof buffer - 1;
    LONG result = ::RegQueryValueEx(hkey, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
    ::RegCloseKey(hkey);
    if (result != ERROR_SUCCESS) return FALSE;
    value = buffer;
    return TRUE;
}

// A program named "X.exe" is the file "X" here; other files keep their names.
BOOL ProgramExists(const std::string& path) {
    if (::GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES) return TRUE;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string mapped = folder + win32::MapModuleName(path.substr(folder.size()));
    return mapped != path && ::GetFileAttributes(mapped.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

BOOL CSystemInfoLauncher::FindMsInfoPath(CString& path) {
    path.Empty();
    std::string found;
    if (ReadMachineValue("Software\\Microsoft\\Shared Tools\\MSInfo", "Path", found)) {
        path = found.c_str();
        return ProgramExists(found);
    }
    if (!ReadMachineValue("Software\\Microsoft\\Shared Tools Location", "MSInfo", found)) return FALSE;
    if (!found.empty() && found.back() != '/') found += '/';
    found += "MSInfo32.exe";
    path = found.c_str();
    return ProgramExists(found);
}

void CSystemInfoLauncher::Run() {
    CString path;
    if (FindMsInfoPath(path)) OpenWithDesktop(nullptr, path);
}

void CheckComputerSpec() { CSystemInfoLauncher().Run(); }
