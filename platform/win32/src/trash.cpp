// The freedesktop trash: a file goes to the trash of its own volume (the home trash
// when it shares the home trash's volume, else $topdir/.Trash/$uid or .Trash-$uid),
// with a .trashinfo that tells where it came from and when.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "posix_util.h"
#include "win32/error.h"
#include "win32/files.h"
#include "win32/shell.h"

using namespace win32::detail;

namespace {

std::string HomeTrash() {
    const char* data = getenv("XDG_DATA_HOME");
    std::string base;
    if (data && *data) {
        base = data;
    } else {
        const char* home = getenv("HOME");
        base = std::string(home && *home ? home : "/") + "/.local/share";
    }
    return base + "/Trash";
}

bool MakeFolder(const std::string& path, mode_t mode) { return mkdir(path.c_str(), mode) == 0 || errno == EEXIST; }

dev_t DeviceOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_dev : static_cast<dev_t>(-1);
}

// The top folder of the mount that holds `path` (an absolute path).
std::string TopFolderOf(const std::string& path, dev_t device) {
    std::string top = path;
    for (;;) {
        std::string parent = FolderOf(top);
        if (parent.empty() || parent == top || DeviceOf(parent) != device) return top;
        top = parent;
    }
}

// Percent-escapes a path for the Path= key: everything but unreserved characters and '/'.
std::string EscapePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A trash folder usable for a volume's top folder, or "".
std::string VolumeTrash(const std::string& top) {
    const std::string uid = std::to_string(getuid());
    const std::string shared = (top == "/" ? "" : top) + "/.Trash";
    struct stat st;
    // A shared .Trash must be a real folder with the sticky bit.
    if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        std::string mine = shared + "/" + uid;
        if (MakeFolder(mine, 0700) && lstat(mine.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid())
            return mine;
    }
    std::string own = (top == "/" ? "" : top) + "/.Trash-" + uid;
    if (MakeFolder(own, 0700) && lstat(own.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid())
        return own;
    return "";
}

std::string DeletionDate() {
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

}  // namespace

namespace win32 {

BOOL MoveToTrash(const char* path) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char full[MAX_PATH * 16];
    if (GetFullPathName(path, sizeof full, full, nullptr) >= sizeof full) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    std::string source = full;
    while (source.size() > 1 && source.back() == '/') source.pop_back();
    struct stat st;
    if (lstat(source.c_str(), &st) != 0) return FailWithErrno(source.c_str());

    std::string trash = HomeTrash();
    std::string pathKey = source;
    if (!MakeFolders(trash + "/files") || !MakeFolders(trash + "/info")) return FailWithErrno(trash.c_str());
    if (DeviceOf(trash) != st.st_dev) {
        std::string top = TopFolderOf(source, st.st_dev);
        trash = VolumeTrash(top);
        if (trash.empty() || !MakeFolder(trash + "/files", 0700) || !MakeFolder(trash + "/info", 0700)) {
            SetLastError(ERROR_NOT_SAME_DEVICE);
            return FALSE;
        }
        // A volume's trash keeps paths relative to its top folder.
        pathKey = top == "/" ? source.substr(1) : source.substr(top.size() + 1);
    } else {
        pathKey = source;
    }

    // The .trashinfo is made first and exclusively: it reserves the name.
    const std::string name = NameOf(source);
    std::string info, target;
    int fd = -1;
    for (int n = 1; n < 100000 && fd < 0; ++n) {
        std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
        info = trash + "/info/" + candidate + ".trashinfo";
        target = trash + "/files/" + candidate;
        fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return FailWithErrno(info.c_str());
        if (fd >= 0 && Exists(target)) {
            // A leftover file without its info keeps its name; try the next one.
            close(fd);
            unlink(info.c_str());
            fd = -1;
        }
    }
    if (fd < 0) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    std::string text = "[Trash Info]\nPath=" + EscapePath(pathKey) + "\nDeletionDate=" + DeletionDate() + "\n";
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written || rename(source.c_str(), target.c_str()) != 0) {
        int saved = written ? errno : EIO;
        unlink(info.c_str());
        errno = saved;
        return FailWithErrno(source.c_str());
    }
    return TRUE;
}

}  // namespace win32
