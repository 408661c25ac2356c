// Windows version code, free space and file size queries, the recycle-bin delete, and
// keeping the display awake.
#include "ui/system_helpers.h"

#include <climits>
#include <cstring>
#include <string>

#include "user/winuser.h"

int g_windowsVersion = 0;

// Maps a version record to the program's own code without touching the global. Versions with no
// code of their own, such as NT 6.1, return current, so the caller's earlier value stands; an
// unknown platform gives 7.
int WindowsVersionCodeFor(const OSVERSIONINFOEXA& info, int current) {
    switch (info.dwPlatformId) {
        case VER_PLATFORM_WIN32s:
            return 0;
        case VER_PLATFORM_WIN32_WINDOWS:
            if (info.dwMajorVersion != 4) return current;
            if (info.dwMinorVersion == 0) return 1;
            // Version 4.10 is split by the second character of the service pack text: " A" gives
            // 4, anything else 3.
            if (info.dwMinorVersion == 10) return info.szCSDVersion[1] == 'A' ? 4 : 3;
            if (info.dwMinorVersion == 90) return 5;
            return current;
        case VER_PLATFORM_WIN32_NT:
            if (info.dwMajorVersion <= 4) return 2;
            if (info.dwMajorVersion == 5 && info.dwMinorVersion == 0) return 6;
            if (info.dwMajorVersion == 5 && info.dwMinorVersion == 1) return 7;
            if (info.dwMajorVersion == 6 && info.dwMinorVersion == 0)
                return info.wProductType == VER_NT_WORKSTATION ? 8 : 9;
            return current;
        default:
            return 7;
    }
}

int GetWindowsVersionCode() {
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    // The size field tells GetVersionEx which structure it was handed. If the extended one is
    // refused, the record is cleared and the shorter one tried; if that fails too, the last known
    // code is returned.
    if (!GetVersionEx(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
        info = OSVERSIONINFOEXA{};
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionEx(reinterpret_cast<OSVERSIONINFOA*>(&info))) return g_windowsVersion;
    }
    g_windowsVersion = WindowsVersionCodeFor(info, g_windowsVersion);
    return g_windowsVersion;
}

namespace {

// The folder whose volume holds `fullPath`: the path itself or its nearest existing
// ancestor, since an output folder may not have been created yet.
std::string ExistingVolumeFolder(std::string path) {
    // Cuts one component at a time: if only "/a" exists, "/a/b/c" becomes "/a/b" and then "/a". A
    // path that runs out of slashes gives an empty string.
    while (!path.empty() && GetFileAttributes(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) return "";
        // A slash at position 0 is kept, so "/a" becomes "/" and not an empty path.
        path.resize(slash == 0 ? 1 : slash);
        // The root cannot be shortened further; without this exit a failed lookup of "/" would
        // loop forever.
        if (path == "/") break;
    }
    return path;
}

}  // namespace

// Returns the volume's free space in KB, or -1 on failure.
int GetFreeSpaceOfPath(const char* path) {
    if (path == nullptr || std::strlen(path) >= MAX_PATH) return -1;
    char full[MAX_PATH];
    DWORD length = GetFullPathName(path, MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) return -1;
    std::string folder = ExistingVolumeFolder(full);
    if (folder.empty()) return -1;
    ULARGE_INTEGER available, total, totalFree;
    if (!GetDiskFreeSpaceEx(folder.c_str(), &available, &total, &totalFree)) return -1;
    ULONGLONG kb = totalFree.QuadPart >> 10;
    // Free space beyond the int range is capped: 3 TB is 3221225472 KB and comes back as
    // 2147483647.
    return kb > static_cast<ULONGLONG>(INT_MAX) ? INT_MAX : static_cast<int>(kb);
}

ULONGLONG GetDiskFreeBytes(const char* path) {
    ULARGE_INTEGER available, total, totalFree;
    // Failure is reported as the largest possible count, not as zero, so callers must test for it
    // before comparing sizes.
    if (path == nullptr || !GetDiskFreeSpaceEx(path, &available, &total, &totalFree)) return ~0ULL;
    return totalFree.QuadPart;
}

int GetFileSizeKB(CString path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return 0;
    // Rounds down, so a file of 1023 bytes gives 0, the same result as a file that cannot be
    // opened.
    ULONGLONG kb = file.GetLength() >> 10;
    file.Close();
    return kb > static_cast<ULONGLONG>(INT_MAX) ? INT_MAX : static_cast<int>(kb);
}

BOOL DeleteFileToRecycleBin(CString path) {
    // The shell takes a list of names ended by an empty one; a name that does not fit
    // MAX_PATH with both terminators is refused rather than cut.
    if (path.GetLength() > MAX_PATH - 2) return FALSE;
    char from[MAX_PATH + 1] = {};
    std::memcpy(from, static_cast<LPCSTR>(path), static_cast<size_t>(path.GetLength()));
    SHFILEOPSTRUCTA op{};
    op.hwnd = nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = from;
    op.pTo = nullptr;
    // FOF_ALLOWUNDO is what asks for the recycle bin instead of a permanent delete; the other
    // flags keep the shell from asking or showing errors.
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_SIMPLEPROGRESS | FOF_NOERRORUI;
    return SHFileOperation(&op) == 0 && !op.fAnyOperationsAborted;
}

void CDisplayAwakeKeeper::KeepDisplayAwake() {
    // A second call would read the screen saver setting already switched off here and lose the
    // user's own.
    if (m_keptAwake) return;
    // If the setting cannot be read, the saver is taken to be on, so LetDisplaySleep turns it on
    // again.
    if (!::SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &m_screenSaverWasActive, 0)) m_screenSaverWasActive = TRUE;
    ::SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    ::SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    m_keptAwake = TRUE;
}

void CDisplayAwakeKeeper::LetDisplaySleep() {
    if (!m_keptAwake) return;
    ::SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, m_screenSaverWasActive, nullptr, 0);
    ::SetThreadExecutionState(ES_CONTINUOUS);
    m_keptAwake = FALSE;
}
