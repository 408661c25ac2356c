// The hive file: read whole or not at all, replaced atomically under the file lock.
#include "registry_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "posix_util.h"

namespace win32_registry {

namespace {

std::atomic<off_t> g_maxHiveFileBytes{kMaxHiveFileBytes};

// Nanoseconds on a clock that does not follow changes of the wall time, used to space out the file
// checks. The coarse variant is cheap enough to ask on every read.
int64_t CoarseNow() {
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool Later(const timespec& a, const timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

FileIdentity IdentityOf(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    return id;
}

// A file that cannot even be looked at never matches, so it is read (and fails) again.
FileIdentity StatPath(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return IdentityOf(st);
    FileIdentity id;
    // Any failure but "not there" becomes size -1, which the comparison refuses even against
    // itself. A missing file keeps exists false and matches another missing one.
    if (errno != ENOENT) {
        id.exists = true;
        id.size = -1;
    }
    return id;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Keeps other programs out, where the hive's mutex only orders threads. The lock sits on a file of
// its own because the hive file is replaced by rename: a lock on that would stay with the old
// inode.
class LockFile {
public:
    explicit LockFile(const std::string& path) {
        // Without O_CLOEXEC a program started meanwhile would inherit the descriptor and keep the
        // lock after this object closes its own.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~LockFile() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const {
    if (!exists || !other.exists) return exists == other.exists;
    return size >= 0 && device == other.device && inode == other.inode && size == other.size &&
           SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

off_t MaxHiveFileBytes() { return g_maxHiveFileBytes.load(std::memory_order_relaxed); }

// Returns the limit in force before, so that a test can put it back; 0 or less restores the
// default.
off_t SetMaxHiveFileBytesForTesting(off_t bytes) {
    return g_maxHiveFileBytes.exchange(bytes > 0 ? bytes : kMaxHiveFileBytes);
}

std::string RegistryFolder() {
    const char* dir = std::getenv("LUMETRA_REGISTRY_DIR");
    if (dir && *dir) return dir;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/lumetra";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        struct passwd* pw = ::getpwuid(::getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
    }
    return std::string(home) + "/.config/lumetra";
}

HiveStore::HiveStore(std::string rootName) : rootName_(std::move(rootName)) {}

// The paths are settled on first use; later changes of the environment have no effect until Reset.
void HiveStore::Configure() {
    if (configured_) return;
    folder_ = RegistryFolder();
    path_ = folder_ + "/" + rootName_ + ".reg";
    lockPath_ = path_ + ".lock";
    configured_ = true;
}

const HiveTree& HiveStore::Current() {
    int64_t now = CoarseNow();
    // Within the interval the file is not looked at, so another program's change may show up late
    // by that much. This process's own changes go straight into tree_.
    if (now < nextCheck_) return tree_;
    Configure();
    // Set before the reload, so that reads retry an unreadable file once per interval and not on
    // each call.
    nextCheck_ = now + kCheckIntervalNs;
    if (!loaded_ || !(StatPath(path_) == identity_)) Reload();
    return tree_;
}

HiveStore::ReadResult HiveStore::ReadFile(std::string* text, FileIdentity* identity, std::string* error) const {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            *identity = FileIdentity();
            return ReadResult::Missing;
        }
        *error = std::strerror(errno);
        return ReadResult::Failed;
    }
    const off_t limit = MaxHiveFileBytes();
    ReadResult result = ReadResult::Failed;
    *error = "the file kept changing while it was read";
    // A file rewritten in place while it is read is read again; our own writers
    // replace it whole, so this only meets other editors.
    for (int attempt = 0; attempt < 5 && result == ReadResult::Failed; ++attempt) {
        struct stat before, after;
        if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
            *error = "not a regular file";
            break;
        }
        if (before.st_size > limit) {
            *error = "larger than " + std::to_string(limit) + " bytes";
            break;
        }
        text->clear();
        text->reserve(static_cast<size_t>(before.st_size));
        bool readError = false;
        char buf[65536];
        off_t offset = 0;
        while (true) {
            // An explicit offset lets each attempt start from 0 on the same descriptor, which
            // stays with one file even if a writer renames a new one into place.
            ssize_t n = ::pread(fd, buf, sizeof buf, offset);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *error = std::strerror(errno);
                readError = true;
                break;
            }
            if (n == 0) break;
            text->append(buf, static_cast<size_t>(n));
            offset += n;
            if (offset > limit) break;  // grew while read: caught below
        }
        if (readError) break;
        if (::fstat(fd, &after) != 0) break;
        FileIdentity a = IdentityOf(before), b = IdentityOf(after);
        // Accepted only when the file's identity held still and the bytes read add up to its size;
        // otherwise the loop tries again.
        if (a == b && offset == after.st_size) {
            *identity = b;
            result = ReadResult::Ok;
        }
    }
    ::close(fd);
    return result;
}

bool HiveStore::Reload() {
    std::string text, error;
    FileIdentity id;
    ReadResult result = ReadFile(&text, &id, &error);
    if (result == ReadResult::Failed) {
        // Readers keep the last whole copy; writers refuse until the file reads whole.
        loaded_ = false;
        problems_ = {path_ + ": cannot be read (" + error + "); it is not written until it can be"};
        if (!problemsShown_) std::fprintf(stderr, "registry: %s\n", problems_.front().c_str());
        problemsShown_ = true;
        return false;
    }
    // A missing file is an empty hive and counts as loaded, so the first write can create it.
    ParsedHive parsed = result == ReadResult::Ok ? ParseHive(text, rootName_) : ParsedHive();
    tree_ = std::move(parsed.tree);
    identity_ = id;
    loaded_ = true;
    // The new tree has replaced the keys that open handles remember by pointer. The new number
    // makes them search again; without it Read would follow dangling pointers.
    ++generation_;
    problems_.clear();
    for (const std::string& p : parsed.problems) problems_.push_back(path_ + ": " + p);
    if (!problems_.empty() && !problemsShown_) {
        std::fprintf(stderr, "registry: %s: %zu unreadable lines kept aside as they are, first %s\n", path_.c_str(),
                     parsed.problems.size(), parsed.problems.front().c_str());
        problemsShown_ = true;
    }
    return true;
}

bool HiveStore::WriteFile(const std::string& text, const FileIdentity& previous, FileIdentity* written) const {
    // In the hive's own folder, because a rename replaces a file atomically only within one file
    // system.
    std::string temp = folder_ + "/." + rootName_ + ".reg.XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // A strictly later modification time than the file replaced, so that readers
    // comparing identities see the change even on a reused inode.
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    ::clock_gettime(CLOCK_REALTIME, &times[1]);
    // If the old file is stamped 10 s and 999999999 ns and the clock is not past that, the new one
    // gets 11 s and 0 ns.
    if (previous.exists && !Later(times[1], previous.modified)) {
        times[1] = previous.modified;
        if (++times[1].tv_nsec >= 1000000000) {
            times[1].tv_nsec = 0;
            ++times[1].tv_sec;
        }
    }
    // Atomic but lazy, as registry writes are: the rename never leaves a torn file, and
    // RegFlushKey (Flush) is what makes the change durable.
    bool ok = WriteAll(fd, text) && ::futimens(fd, times) == 0 && ::rename(temp.c_str(), path_.c_str()) == 0;
    // Taken after the rename, which may alter the change time; an earlier identity might not match
    // and would cause a needless reload.
    struct stat st;
    if (ok && ::fstat(fd, &st) == 0) {
        *written = IdentityOf(st);
    } else if (ok) {
        *written = StatPath(path_);
    } else {
        ::unlink(temp.c_str());
    }
    ::close(fd);
    return ok;
}

LONG HiveStore::Modify(const std::function<LONG(HiveTree&, bool&)>& change) {
    Configure();
    if (!win32::detail::MakeFolders(folder_)) return ERROR_REGISTRY_IO_FAILED;
    LockFile lock(lockPath_);
    if (!lock.held()) return ERROR_REGISTRY_IO_FAILED;
    // Checked under the lock and whatever the interval says: another program may have written
    // since the last read, and building on an old tree would undo its work.
    if (!loaded_ || !(StatPath(path_) == identity_)) {
        if (!Reload()) return ERROR_REGISTRY_IO_FAILED;
    }
    nextCheck_ = CoarseNow() + kCheckIntervalNs;
    // The change works on a copy, so an error from it or a failed write leaves tree_ and the
    // pointers remembered into it as they were.
    HiveTree next = tree_;
    bool changed = false;
    LONG rc = change(next, changed);
    if (rc != ERROR_SUCCESS || !changed) return rc;
    // A hive larger than is read back would lose every setting: refused, the file kept.
    const std::string text = FormatHive(next, rootName_);
    if (text.size() > static_cast<size_t>(MaxHiveFileBytes())) return ERROR_NOT_ENOUGH_QUOTA;
    FileIdentity written;
    if (!WriteFile(text, identity_, &written)) return ERROR_REGISTRY_IO_FAILED;
    tree_ = std::move(next);
    identity_ = written;
    ++generation_;
    return ERROR_SUCCESS;
}

bool HiveStore::Flush() {
    Configure();
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;  // nothing written yet: nothing to flush
    // fsync covers the file's data whichever descriptor wrote it, so a freshly opened one will do.
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // The rename is recorded in the folder, so that is synced too. With ok last, this sync
        // runs even when the file's own failed.
        ok = ::fsync(dir) == 0 && ok;
        ::close(dir);
    }
    return ok;
}

std::vector<std::string> HiveStore::Problems() const { return problems_; }

void HiveStore::Reset() {
    configured_ = false;
    loaded_ = false;
    tree_ = HiveTree();
    identity_ = FileIdentity();
    // The generation moves on instead of starting over, so a pointer remembered before the reset
    // cannot match a later tree.
    ++generation_;
    problems_.clear();
    problemsShown_ = false;
    nextCheck_ = 0;
}

}  // namespace win32_registry
