// Full paths, the current folder and temporary files.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "posix_util.h"
#include "win32/files.h"

using namespace win32::detail;

namespace {

// Answers path questions with Windows calling conventions, using POSIX paths throughout. Relative
// names are joined to the current folder and folded as text, and results go out through the shared
// copy helper, which reports either the length written or the size needed. Temporary names are
// built here too, and the file is created only when the caller leaves the choice of a unique
// number to the code. Failures set the last error, mostly by translating errno.
std::string CurrentFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) return buffer.data();
        // ERANGE means the buffer was too small, so it is doubled and tried again. Other failures
        // return "" and leave errno for the caller to translate.
        if (errno != ERANGE) return "";
        buffer.resize(buffer.size() * 2);
    }
}

// Folds "//", "." and ".." in an absolute path; keeps a trailing '/'.
std::string Normalize(const std::string& path) {
    // Works on the text alone and does not look at the disk, so ".." after a symbolic link removes
    // the link's name rather than going to its target's parent. "/a//b/./../c/" gives the parts a
    // and c, and the result "/a/c/".
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(i, slash - i);
        if (part == "..") {
            // At the root there is nothing to remove, so "/../x" becomes "/x".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    if (out.empty()) return "/";
    if (path.back() == '/') out += "/";
    return out;
}

}  // namespace

extern "C" {

DWORD GetFullPathName(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string path = lpFileName;
    if (path[0] != '/') {
        std::string cwd = CurrentFolder();
        if (cwd.empty()) {
            FailWithErrno();
            return 0;
        }
        path = cwd + "/" + path;
    }
    std::string full = Normalize(path);
    DWORD result = CopyOut(full, lpBuffer, nBufferLength);
    // The file part points into the caller's buffer, so it is set only when the text was copied.
    // The null test is needed because a large nBufferLength with no buffer also makes the result
    // smaller than it.
    if (result < nBufferLength && lpBuffer && lpFilePart) {
        size_t slash = full.find_last_of('/');
        *lpFilePart = slash + 1 < full.size() ? lpBuffer + slash + 1 : nullptr;
    }
    return result;
}

DWORD GetCurrentDirectory(DWORD nBufferLength, LPSTR lpBuffer) {
    std::string cwd = CurrentFolder();
    if (cwd.empty()) {
        FailWithErrno();
        return 0;
    }
    return CopyOut(cwd, lpBuffer, nBufferLength);
}

BOOL SetCurrentDirectory(LPCSTR lpPathName) {
    if (!lpPathName || chdir(lpPathName) != 0) {
        // chdir was skipped for a null path, so errno is set here to keep a stale value from being
        // reported.
        if (!lpPathName) errno = EINVAL;
        // Handled before the general translation, which could answer ERROR_PATH_NOT_FOUND for a
        // missing parent folder.
        if (errno == ENOENT) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        if (errno == ENOTDIR) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
        return FailWithErrno(lpPathName);
    }
    return TRUE;
}

DWORD GetTempPath(DWORD nBufferLength, LPSTR lpBuffer) {
    const char* tmp = getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    if (folder.back() != '/') folder += '/';
    return CopyOut(folder, lpBuffer, nBufferLength);
}

UINT GetTempFileName(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = lpPathName;
    if (folder.empty()) folder = ".";
    if (folder.back() != '/') folder += '/';
    std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : "";
    if (prefix.find('/') != std::string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string name;
    // Keeping 16 bits limits the text to four hex digits, which fit hex[8]. With folder "/tmp",
    // prefix "setup" and 0x1ABCD the name is "/tmp/setABCD.tmp"; no file is created in this case.
    UINT unique = uUnique & 0xFFFF;
    if (uUnique != 0) {
        char hex[8];
        snprintf(hex, sizeof hex, "%X", unique);
        name = folder + prefix + hex + ".tmp";
    } else {
        // A new file with a unique name, created here so that no other program can take it.
        std::string templ = folder + prefix + "XXXXXX.tmp";
        // Checked before mkstemps, so a name too long for the caller's MAX_PATH buffer leaves no
        // file behind.
        if (templ.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::vector<char> buffer(templ.begin(), templ.end());
        buffer.push_back('\0');
        // The 4 is the length of ".tmp", which mkstemps keeps while it overwrites the six X's in
        // the buffer.
        int fd = mkstemps(buffer.data(), 4);
        if (fd < 0) {
            FailWithErrno(buffer.data());
            return 0;
        }
        close(fd);
        name = buffer.data();
        unique = 0;
        for (char c : name) unique = unique * 31 + static_cast<unsigned char>(c);
        // The number is a hash of the finished name and does not appear in it. Zero is replaced by
        // 1 because a return of 0 means failure.
        unique = (unique & 0xFFFF) ? (unique & 0xFFFF) : 1;
    }
    if (name.size() >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
    return unique;
}

}  // extern "C"
