// FindFirstFile / FindNextFile: a sorted snapshot of the folder's matching entries.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "kernel_object.h"
#include "posix_util.h"
#include "win32/files.h"

using namespace win32::detail;

namespace win32::detail {

// Serves a folder search from memory. FindFirstFile splits the path into folder and pattern, lets
// MatchPattern pick names and Fill stat them, and stores the records in a FindObject behind a
// handle. FindNextFile then steps through that stored list, so files added or removed later do not
// change a running search. A name without wildcards skips the directory scan and is looked up
// directly. FindClose gives up the handle's reference to the list.
bool MatchPattern(const char* pattern, const char* name) {
    if (std::strcmp(pattern, "*.*") == 0) return true;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        char p = *pattern;
        if (p == '*') {
            // The star first stands for nothing; its place and the current name position are kept
            // for a retry.
            star = pattern++;
            resume = name;
        } else if (p != '\0' &&
                   (p == '?' || tolower(static_cast<unsigned char>(p)) == tolower(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            // Mismatch after a star: let it swallow one more character and try again. With "*ab"
            // and "aab", 'b' fails against the second 'a', so matching restarts at 'a' from
            // position 1 and succeeds.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // Only stars may be left over once the name is used up: "a*" matches "a", "a?" does not.
    return *pattern == '\0';
}

}  // namespace win32::detail

namespace {

struct FindObject : KernelObject {
    FindObject() : KernelObject(ObjectKind::Find) {}
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

bool HasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

bool Fill(const std::string& folder, const std::string& name, WIN32_FIND_DATAA& data) {
    // The name and its terminator must fit in cFileName.
    if (name.size() >= MAX_PATH) return false;
    std::string path = folder.empty() ? name : folder == "/" ? "/" + name : folder + "/" + name;
    struct stat st;
    // stat follows links; lstat is the fallback that keeps a dangling link in the listing.
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) return false;
    data = WIN32_FIND_DATAA{};
    data.dwFileAttributes = AttributesOf(st, name);
    // struct stat has no creation time here, so the modification time stands in for it.
    data.ftCreationTime = FileTimeOf(st.st_mtim);
    data.ftLastAccessTime = FileTimeOf(st.st_atim);
    data.ftLastWriteTime = FileTimeOf(st.st_mtim);
    unsigned long long size = S_ISDIR(st.st_mode) ? 0 : static_cast<unsigned long long>(st.st_size);
    // The size is split into two 32-bit halves: 5368709120 bytes give high 1 and low 1073741824.
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
    std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
    return true;
}

// "." and ".." first, then by name without case (as NTFS lists them), then with case.
bool ListOrder(const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
    auto rank = [](const char* n) { return std::strcmp(n, ".") == 0 ? 0 : std::strcmp(n, "..") == 0 ? 1 : 2; };
    int ra = rank(a.cFileName), rb = rank(b.cFileName);
    if (ra != rb) return ra < rb;
    int c = strcasecmp(a.cFileName, b.cFileName);
    // Names differing only in case can coexist here, so the second comparison gives them a
    // definite order: "A" before "a".
    return c != 0 ? c < 0 : std::strcmp(a.cFileName, b.cFileName) < 0;
}

}  // namespace

extern "C" {

HANDLE FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFileName || !*lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string pathPattern = lpFileName;
    std::string folder = FolderOf(pathPattern);
    std::string pattern = NameOf(pathPattern);
    if (pattern.empty()) {
        // "folder/" names nothing, as "folder\" does on Windows.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    if (!HasWildcards(pattern)) {
        WIN32_FIND_DATAA data;
        if (!Fill(folder, pattern, data)) {
            FailWithErrno(pathPattern.c_str());
            return INVALID_HANDLE_VALUE;
        }
        find->entries.push_back(data);
    } else {
        DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
        if (!dir) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        while (dirent* entry = readdir(dir)) {
            if (!MatchPattern(pattern.c_str(), entry->d_name)) continue;
            WIN32_FIND_DATAA data;
            // An entry Fill cannot describe, such as one deleted since readdir, is left out
            // without failing the search.
            if (Fill(folder, entry->d_name, data)) find->entries.push_back(data);
        }
        closedir(dir);
        if (find->entries.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        std::sort(find->entries.begin(), find->entries.end(), ListOrder);
    }
    *lpFindFileData = find->entries[0];
    // Entry 0 has just been handed out, so FindNextFile starts at 1.
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return AddHandle(find);
}

BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    auto find = LookupAs<FindObject>(hFindFile, ObjectKind::Find);
    if (!find) return FALSE;
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The position stays at the end, so further calls keep failing the same way.
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *lpFindFileData = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
    // The kind check comes first, so a handle of another kind is refused and stays open.
    if (!LookupAs<FindObject>(hFindFile, ObjectKind::Find)) return FALSE;
    RemoveHandle(hFindFile);
    return TRUE;
}

}  // extern "C"
