// SHFileOperation: delete (to the trash with FOF_ALLOWUNDO), copy, move and rename.
#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "posix_util.h"
#include "win32/error.h"
#include "win32/files.h"
#include "win32/shell.h"

using namespace win32::detail;
namespace fs = std::filesystem;

namespace {

// The names of a double-NUL-terminated list.
std::vector<std::string> NameList(LPCSTR list) {
    std::vector<std::string> names;
    if (!list) return names;
    // Steps over each name and its NUL until it meets an empty name. For a, NUL, bc, NUL, NUL it
    // advances by 2, then by 3, and stops. No name in the result is therefore empty.
    for (const char* p = list; *p; p += names.back().size() + 1) names.emplace_back(p);
    return names;
}

// A name with wildcards in its last component stands for the entries it matches.
std::vector<std::string> Expand(const std::string& name, bool filesOnly) {
    std::string pattern = NameOf(name);
    // A plain name is returned without looking at the disk or at filesOnly, so that a missing one
    // reaches the caller's existence check. A pattern that matches nothing, or whose folder cannot
    // be read, adds no names.
    if (pattern.find_first_of("*?") == std::string::npos) return {name};
    std::string folder = FolderOf(name);
    std::vector<std::string> out;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return out;
    while (dirent* entry = readdir(dir)) {
        std::string n = entry->d_name;
        if (n == "." || n == ".." || !MatchPattern(pattern.c_str(), n.c_str())) continue;
        // The root is joined separately to avoid a double slash, and a name without a folder stays
        // relative.
        std::string path = folder.empty() ? n : folder == "/" ? "/" + n : folder + "/" + n;
        if (filesOnly && IsDirectory(path)) continue;
        out.push_back(path);
    }
    closedir(dir);
    return out;
}

DWORD ErrorOf(const std::error_code& ec, const std::string& path) {
    // The filesystem library's error codes carry errno values on this platform, so they go through
    // the same mapping as the system calls.
    return win32::ErrorFromErrno(ec.value(), path.c_str());
}

DWORD DeleteOne(const std::string& path, bool toTrash) {
    if (toTrash) return win32::MoveToTrash(path.c_str()) ? ERROR_SUCCESS : GetLastError();
    std::error_code ec;
    // Removes folders with everything in them, and does not follow symbolic links. A path that is
    // already gone is no error here; the caller has checked existence beforehand.
    fs::remove_all(path, ec);
    return ec ? ErrorOf(ec, path) : ERROR_SUCCESS;
}

DWORD Transfer(UINT function, const std::string& from, const std::string& to, bool silentReplace) {
    std::string target = to;
    // An existing folder as destination receives the source under its own name: a/x.txt copied to
    // folder b becomes b/x.txt. A rename takes the destination literally. back() needs a non-empty
    // string, which NameList guarantees.
    if (function != FO_RENAME && IsDirectory(to)) target = (to.back() == '/' ? to : to + "/") + NameOf(from);
    std::error_code ec;
    if (function == FO_COPY) {
        auto options = fs::copy_options::recursive |
                       (silentReplace ? fs::copy_options::overwrite_existing : fs::copy_options::skip_existing);
        if (!silentReplace && Exists(target)) return ERROR_ALREADY_EXISTS;
        // When replacing, a folder copied onto an existing one is merged: files with the same name
        // are overwritten and others stay.
        fs::copy(from, target, options, ec);
        return ec ? ErrorOf(ec, from) : ERROR_SUCCESS;
    }
    if (Exists(target) && !silentReplace) return ERROR_ALREADY_EXISTS;
    // MoveFileEx sets the last error on failure, which is read straight afterwards. Its copying
    // across volumes covers regular files only, so a folder can be moved only within one volume.
    if (MoveFileEx(from.c_str(), target.c_str(),
                   MOVEFILE_COPY_ALLOWED | (silentReplace ? MOVEFILE_REPLACE_EXISTING : 0)))
        return ERROR_SUCCESS;
    return GetLastError();
}

}  // namespace

extern "C" {

int SHFileOperation(LPSHFILEOPSTRUCTA lpFileOp) {
    if (!lpFileOp) return ERROR_INVALID_PARAMETER;
    lpFileOp->fAnyOperationsAborted = FALSE;
    std::vector<std::string> sources;
    const bool filesOnly = (lpFileOp->fFlags & FOF_FILESONLY) != 0;
    // Wildcards are expanded before any work starts, so entries created by the operation itself
    // are not picked up.
    for (const std::string& name : NameList(lpFileOp->pFrom)) {
        for (const std::string& path : Expand(name, filesOnly)) sources.push_back(path);
    }
    if (sources.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return ERROR_FILE_NOT_FOUND;
    }
    // All sources are checked before the first one is touched, so a single missing name leaves
    // everything unchanged.
    for (const std::string& path : sources) {
        if (!Exists(path)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return ERROR_FILE_NOT_FOUND;
        }
    }
    DWORD result = ERROR_SUCCESS;
    switch (lpFileOp->wFunc) {
        case FO_DELETE:
            for (const std::string& path : sources) {
                DWORD error = DeleteOne(path, (lpFileOp->fFlags & FOF_ALLOWUNDO) != 0);
                // A failure does not stop the loop. The remaining items are still processed, and
                // the first error is the one returned.
                if (error != ERROR_SUCCESS && result == ERROR_SUCCESS) result = error;
            }
            break;
        case FO_COPY:
        case FO_MOVE:
        case FO_RENAME: {
            std::vector<std::string> targets = NameList(lpFileOp->pTo);
            if (targets.empty()) {
                result = ERROR_INVALID_PARAMETER;
                break;
            }
            const bool multiple = (lpFileOp->fFlags & FOF_MULTIDESTFILES) != 0;
            // A rename has one literal destination, so a list or a wildcard matching several
            // entries is refused.
            if (lpFileOp->wFunc == FO_RENAME && sources.size() != 1) {
                result = ERROR_INVALID_PARAMETER;
                break;
            }
            // Without confirmation dialogs, FOF_NOCONFIRMATION is what lets a copy replace.
            const bool replace = (lpFileOp->fFlags & FOF_NOCONFIRMATION) != 0;
            for (size_t i = 0; i < sources.size(); ++i) {
                // Without FOF_MULTIDESTFILES every source goes to the first destination, normally
                // a folder.
                const std::string& to = multiple && i < targets.size() ? targets[i] : targets[0];
                DWORD error = Transfer(lpFileOp->wFunc, sources[i], to, replace);
                if (error != ERROR_SUCCESS && result == ERROR_SUCCESS) result = error;
            }
            break;
        }
        default:
            result = ERROR_INVALID_PARAMETER;
    }
    if (result != ERROR_SUCCESS) {
        SetLastError(result);
        // Set for any failure, even if some of the items were processed.
        lpFileOp->fAnyOperationsAborted = TRUE;
    }
    return static_cast<int>(result);
}

}  // extern "C"
