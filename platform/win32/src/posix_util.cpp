// Small POSIX helpers shared by the file, process and shell code.
#include "posix_util.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "win32/error.h"
#include "win32/files.h"

// Translates between POSIX and Windows conventions: error numbers, times, file attributes, and
// strings copied to caller buffers, along with the path and folder helpers other code builds on.
// Nothing here keeps state apart from the last error, which is derived from errno, so a failing
// system call must be reported before another call can change errno.
DWORD win32::ErrorFromErrno(int error, const char* path) {
    using namespace win32::detail;
    switch (error) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            // Windows separates a missing file from a missing folder, while ENOENT covers both.
            // For "/data/x/f.txt" the folder "/data/x" is checked, and if it is absent the answer
            // is ERROR_PATH_NOT_FOUND. Without a path, or with a bare name, the file is blamed.
            if (path) {
                std::string folder = FolderOf(path);
                if (!folder.empty() && !IsDirectory(folder)) return ERROR_PATH_NOT_FOUND;
            }
            return ERROR_FILE_NOT_FOUND;
        case ENODEV:
        case ENXIO:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EBUSY:
        case ETXTBSY:
            return ERROR_BUSY;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEDIUM:
            return ERROR_NO_MEDIA_IN_DRIVE;
        case EPIPE:
            return ERROR_BROKEN_PIPE;
        case ENOEXEC:
            return ERROR_BAD_EXE_FORMAT;
        case ESPIPE:
            return ERROR_INVALID_FUNCTION;
        case ELOOP:
            return ERROR_CANT_RESOLVE_FILENAME;
        case ETIMEDOUT:
            return ERROR_SEM_TIMEOUT;
        case ENOTTY:
        case EOPNOTSUPP:
            return ERROR_NOT_SUPPORTED;
        default:  // EIO among them
            return ERROR_GEN_FAILURE;
    }
}

namespace win32::detail {

BOOL FailWithErrno(const char* path) {
    SetLastError(ErrorFromErrno(errno, path));
    return FALSE;
}

FILETIME FileTimeOf(const struct timespec& time) {
    // FILETIME counts 100 ns steps, so seconds are multiplied by 10,000,000 and nanoseconds
    // divided by 100; the constant is the FILETIME of POSIX time zero. A time of 1 s and 500 ns
    // adds 10,000,005 to it.
    long long ticks = 116444736000000000LL + static_cast<long long>(time.tv_sec) * 10000000LL + time.tv_nsec / 100;
    // Times before the FILETIME epoch become 0, as a negative count would turn into a huge
    // unsigned one.
    if (ticks < 0) ticks = 0;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32);
    return ft;
}

DWORD AttributesOf(const struct stat& st, const std::string& name) {
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (S_ISREG(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    } else {
        attributes |= FILE_ATTRIBUTE_DEVICE;
    }
    // Read-only means that nobody has a write bit: mode 0444 sets it and 0644 does not, whatever
    // the calling user may do.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attributes |= FILE_ATTRIBUTE_READONLY;
    // Expects the last component, not a path, because only the first character is tested. "." and
    // ".." are folder entries rather than hidden files.
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    // Nothing is written unless text and terminator both fit: "abc" returns 3 with a size of 4,
    // but 4 with a size of 3. A null buffer always gets the needed size, so it can be used to ask
    // for it.
    if (text.size() + 1 > size || buffer == nullptr) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// "/a/b" gives "/a" and "/a" gives "/", so a file in the root still has a folder that can be
// tested.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A path ending in '/' has an empty name.
std::string NameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& path) {
    // The search starts at 1 to skip a leading '/'. "/a/b/c" creates "/a", "/a/b" and then
    // "/a/b/c"; folders made before a failure are left in place.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        // EEXIST was accepted above even if the existing entry is a file, so the final check
        // decides the result. It also returns false for an empty path.
        if (slash == std::string::npos) return IsDirectory(path);
    }
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling symbolic link counts as existing, whereas
    // IsDirectory looks at the target.
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace win32::detail
