// The shell's special folders as XDG folders.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "posix_util.h"
#include "win32/error.h"
#include "win32/module.h"
#include "win32/shell.h"

using namespace win32::detail;

namespace {

// Finds the Linux folder for a Windows folder number and creates folders on request.
// SHGetFolderPath takes the path from the environment, the user-dirs.dirs file or a default under
// the home folder, then trims it, checks its length and makes sure it exists before copying it
// out. SHGetSpecialFolderPath wraps that call and turns its HRESULT into a last error. Nothing is
// cached, so a changed environment shows at the next call.
std::string Home() {
    const char* home = getenv("HOME");
    return home && *home ? home : "/";
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = getenv(name);
    // A variable that is set but empty counts as unset.
    return value && *value ? value : fallback;
}

// A user folder: $NAME, else its line in user-dirs.dirs, else ~/fallback.
std::string UserFolder(const char* name, const char* fallback) {
    const char* value = getenv(name);
    if (value && *value) return value;
    // If the file cannot be opened, the first getline fails and the fallback is used.
    std::ifstream dirs(EnvOr("XDG_CONFIG_HOME", Home() + "/.config") + "/user-dirs.dirs");
    std::string line;
    const std::string key = std::string(name) + "=";
    while (std::getline(dirs, line)) {
        // The key must start the line, which also passes over commented-out entries.
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string text = line.substr(key.size());
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
        // With HOME=/home/user, the value "$HOME/Music" becomes /home/user/Music.
        if (text.compare(0, 5, "$HOME") == 0) text = Home() + text.substr(5);
        // An empty or relative value is ignored, and the search goes on with the later lines.
        if (!text.empty() && text[0] == '/') return text;
    }
    return Home() + "/" + fallback;
}

}  // namespace

extern "C" {

HRESULT SHGetFolderPath(HWND, int csidl, HANDLE, DWORD, LPSTR pszPath) {
    if (!pszPath) return E_INVALIDARG;
    // Cleared first, so any failure below leaves the caller an empty string.
    pszPath[0] = '\0';
    std::string folder;
    // The flag bits share the integer with the folder number and must be masked off before the
    // comparison.
    switch (csidl & ~CSIDL_FLAG_MASK) {
        case CSIDL_PERSONAL:
            folder = UserFolder("XDG_DOCUMENTS_DIR", "Documents");
            break;
        case CSIDL_DESKTOP:
        case CSIDL_DESKTOPDIRECTORY:
            folder = UserFolder("XDG_DESKTOP_DIR", "Desktop");
            break;
        case CSIDL_MYMUSIC:
            folder = UserFolder("XDG_MUSIC_DIR", "Music");
            break;
        case CSIDL_MYVIDEO:
            folder = UserFolder("XDG_VIDEOS_DIR", "Videos");
            break;
        case CSIDL_MYPICTURES:
            folder = UserFolder("XDG_PICTURES_DIR", "Pictures");
            break;
        case CSIDL_APPDATA:
            folder = EnvOr("XDG_CONFIG_HOME", Home() + "/.config");
            break;
        case CSIDL_LOCAL_APPDATA:
        case CSIDL_COMMON_APPDATA:
            folder = EnvOr("XDG_DATA_HOME", Home() + "/.local/share");
            break;
        case CSIDL_PROGRAM_FILES:
            folder = win32::InstallationFolder();
            break;
        default:
            return E_INVALIDARG;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Callers pass no size, so the path and its terminator are kept within MAX_PATH, the room the
    // buffer must have.
    if (folder.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    if (!IsDirectory(folder)) {
        // A missing folder is an error unless the caller asked for it to be created.
        if (!(csidl & CSIDL_FLAG_CREATE)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        if (!MakeFolders(folder)) return HRESULT_FROM_WIN32(win32::ErrorFromErrno(errno, folder.c_str()));
    }
    std::memcpy(pszPath, folder.c_str(), folder.size() + 1);
    return S_OK;
}

BOOL SHGetSpecialFolderPath(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate) {
    HRESULT hr = SHGetFolderPath(hwnd, csidl | (fCreate ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT, pszPath);
    if (FAILED(hr)) {
        // Unwraps the Win32 code inside the HRESULT: 0x80070002 has the Win32 facility and gives
        // 2, ERROR_FILE_NOT_FOUND.
        SetLastError(HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

int SHCreateDirectoryEx(HWND, LPCSTR pszPath, const void*) {
    // Only absolute paths are accepted; an empty string fails here too.
    if (!pszPath || pszPath[0] != '/') return ERROR_BAD_PATHNAME;
    std::string folder = pszPath;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Zero therefore means that this call had to make the folder. The result is the error code
    // itself, and the last error is not set here.
    if (IsDirectory(folder)) return ERROR_ALREADY_EXISTS;
    if (!MakeFolders(folder)) return static_cast<int>(win32::ErrorFromErrno(errno, folder.c_str()));
    return ERROR_SUCCESS;
}

}  // extern "C"
