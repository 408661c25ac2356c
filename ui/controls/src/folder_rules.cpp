// The rules for an output folder typed or chosen by the user.
#include "ui/folder_rules.h"

#include "mfc/afxwin.h"
#include "win32/windows.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Lengths are compared with >=, so the longest accepted path has MAX_PATH - 1 characters and still
// fits a MAX_PATH buffer with its terminator.
constexpr size_t kMaxFolderPath = MAX_PATH;  // paths must be shorter
constexpr size_t kMaxProbedPath = 1299;      // CanReadWriteFolder reads this much

bool IsDirectory(const std::string& path) {
    DWORD attributes = ::GetFileAttributes(path.c_str());
    // The invalid value has all bits set, the directory bit included, so without the first test a
    // missing path would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The process id keeps two running programs apart and the counter keeps calls within one program
// apart. In process 812 the first call for "/data/" gives "/data/.lumetra-probe-812-0"; the
// trailing slash is dropped so that it is not doubled.
std::string ProbeName(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    char name[64];
    std::snprintf(name, sizeof name, "/.lumetra-probe-%lu-%u", static_cast<unsigned long>(::GetCurrentProcessId()),
                  counter++);
    return (folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder) + name;
}

void Report(const char* path, int code, UINT invalidTextId) {
    CString text;
    if (code == 1) {
        CString invalid;
        invalid.LoadString(invalidTextId);
        text.Format("%s \n\n%s", path, static_cast<LPCSTR>(invalid));
    } else {
        text.Format("The folder:\n\n%s\n\ncan not be created. Please double check.", path);
    }
    ::MessageBox(nullptr, text, AfxGetAppName(), MB_ICONWARNING);
}
}  // namespace

// Judges one path component, not a whole path, since '/' itself is refused. The edge rule also
// turns away "." and "..", so a path cannot climb upwards; "my.folder" passes, ".hidden" does not.
BOOL IsValidFolderName(const char* name) {
    if (!name || !*name) return FALSE;
    auto edge = [](char c) { return c == '\t' || c == ' ' || c == '.'; };
    if (edge(name[0]) || edge(name[std::strlen(name) - 1])) return FALSE;
    return std::strpbrk(name, "\"*/:<>?\\|") == nullptr;
}

// Returns 0 for a good path, 1 for a malformed one and 2 when a level is not a folder after the
// attempt to create it. With checkOnly the disk is not touched. Otherwise names are checked and
// levels created in the same pass, so "/a/b?" makes "/a" before it returns 1; run a check first to
// avoid that.
int CreateFolderPath(const char* path, BOOL checkOnly) {
    if (!path || path[0] != '/') return 1;
    const size_t length = std::strlen(path);
    if (length >= kMaxFolderPath) return 1;
    // The root has no component, and the loop below would reject it as an empty name.
    if (length == 1) return checkOnly || IsDirectory("/") ? 0 : 2;

    size_t start = 1;
    while (true) {
        size_t end = start;
        while (end < length && path[end] != '/') ++end;
        std::string component(path + start, end - start);
        // An empty component (a doubled or trailing '/') is no folder name.
        if (!IsValidFolderName(component.c_str())) return 1;
        if (!checkOnly) {
            std::string level(path, end);
            ::CreateDirectory(level.c_str(), nullptr);  // an existing level is no error
            // This test decides success, not the result of the call above: a plain file of that
            // name, or a failed creation, ends here.
            if (!IsDirectory(level)) return 2;
        }
        if (end == length) return 0;
        start = end + 1;
    }
}

// Checks the syntax first, so the user is asked only about a path that could be created. Returns 0
// when the folder exists at the end, -1 when the user declines, which is not reported, or the code
// of CreateFolderPath after a message box.
int ValidateOrCreateFolder(const char* path, UINT invalidTextId, UINT askCreateTextId) {
    int code = CreateFolderPath(path, TRUE);
    if (code != 0) {
        Report(path ? path : "", code, invalidTextId);
        return code;
    }
    if (!FolderExists(path)) {
        CString question, ask;
        ask.LoadString(askCreateTextId);
        question.Format("%s\n\n%s", path, static_cast<LPCSTR>(ask));
        if (::MessageBox(nullptr, question, AfxGetAppName(), MB_ICONQUESTION | MB_YESNO) != IDYES) return -1;
        code = CreateFolderPath(path, FALSE);
        if (code != 0) {
            Report(path, code, invalidTextId);
            return code;
        }
    }
    return 0;
}

// Appends in place, so the buffer must hold MAX_PATH characters. On 1 the path is unchanged; a
// null name counts as success. "/data" plus "out" needs 5 + 1 + 3 = 9 characters, while "/" gets
// no second separator.
int AppendPathComponent(char* path, const char* name) {
    if (!path || !*path) return 1;
    if (!name) return 0;
    const size_t length = std::strlen(path);
    const bool separator = length > 1 && path[length - 1] != '/';
    if (length + (separator ? 1 : 0) + std::strlen(name) >= kMaxFolderPath) return 1;
    if (separator) std::strcat(path, "/");
    std::strcat(path, name);
    return 0;
}

BOOL FolderExists(const char* folder) { return folder && *folder && IsDirectory(folder); }

void CanReadWriteFolder(const char* path, BOOL* canAddSubfolder, BOOL* canAddFile) {
    // Both answers are set before the early returns, so a caller reads FALSE for a null path or a
    // missing folder. Either pointer may be null.
    if (canAddSubfolder) *canAddSubfolder = FALSE;
    if (canAddFile) *canAddFile = FALSE;
    if (!path) return;
    std::string folder(path, ::strnlen(path, kMaxProbedPath));
    if (!IsDirectory(folder)) return;
    // Folder handles carry no access rights here, so each right is tried for
    // real with a uniquely named entry that is removed at once.
    std::string probe = ProbeName(folder);
    if (::CreateDirectory(probe.c_str(), nullptr)) {
        ::RemoveDirectory(probe.c_str());
        if (canAddSubfolder) *canAddSubfolder = TRUE;
    }
    probe = ProbeName(folder);
    // CREATE_NEW fails on an existing entry, so the probe cannot overwrite or delete a file that
    // was already there.
    HANDLE file = ::CreateFile(probe.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        ::DeleteFile(probe.c_str());
        if (canAddFile) *canAddFile = TRUE;
    }
}
