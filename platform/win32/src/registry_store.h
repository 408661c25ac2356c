#pragma once
// One hive file shared by several processes: an in-process copy that is re-read when
// the file changed, and writes that take the file lock, apply one change to the newest
// contents and replace the file atomically.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "registry_hive.h"

namespace win32_registry {

// What tells one version of the file from another. Every write gives the file a new
// inode and a modification time later than the one before, so no change is missed.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileIdentity& other) const;
};

// The largest hive file that is read; a larger one counts as unreadable, and a change
// that would make the hive larger is refused.
constexpr off_t kMaxHiveFileBytes = 64 * 1024 * 1024;
off_t MaxHiveFileBytes();
// For tests: another limit (0 for kMaxHiveFileBytes), so that a hive outgrows it without
// tens of megabytes of text; returns the limit before.
off_t SetMaxHiveFileBytesForTesting(off_t bytes);

class HiveStore {
public:
    // rootName "HKEY_LOCAL_MACHINE" is kept in "HKEY_LOCAL_MACHINE.reg".
    explicit HiveStore(std::string rootName);

    // Every member below is called with Mutex() held.
    std::mutex& Mutex() { return mutex_; }

    // The hive as last read or written, re-read first when the file changed. The file
    // is looked at no more often than every kCheckIntervalNs on the coarse monotonic
    // clock (a few milliseconds), which keeps a read from a cached hive far below the
    // cost of one stat().
    const HiveTree& Current();
    // Counts every replacement of the tree: pointers into it stay good while it holds.
    uint64_t Generation() const { return generation_; }

    // change(tree, &changed) edits a copy of the newest contents of the file (read
    // again under the lock when it changed); when it returns ERROR_SUCCESS with changed
    // set, the copy is written and becomes Current(). A file that cannot be read whole
    // is left alone: ERROR_REGISTRY_IO_FAILED.
    LONG Modify(const std::function<LONG(HiveTree&, bool&)>& change);

    // Makes the last write durable (file and folder synced to disk).
    bool Flush();

    std::vector<std::string> Problems() const;
    // Forget the copy and the folder (read from the environment again).
    void Reset();

    static constexpr int64_t kCheckIntervalNs = 2000000;

private:
    enum class ReadResult { Ok, Missing, Failed };
    void Configure();
    ReadResult ReadFile(std::string* text, FileIdentity* identity, std::string* error) const;
    // Reads the file into the copy; false when it could not be read whole.
    bool Reload();
    bool WriteFile(const std::string& text, const FileIdentity& previous, FileIdentity* written) const;

    std::mutex mutex_;
    std::string rootName_;
    bool configured_ = false;
    std::string folder_, path_, lockPath_;
    HiveTree tree_;
    FileIdentity identity_;  // of the file tree_ was read from or written to
    bool loaded_ = false;    // tree_ holds a whole read of the file at identity_
    uint64_t generation_ = 1;
    int64_t nextCheck_ = 0;  // coarse monotonic time, ns
    std::vector<std::string> problems_;
    bool problemsShown_ = false;
};

// The registry folder: $LUMETRA_REGISTRY_DIR, else $XDG_CONFIG_HOME/lumetra, else
// ~/.config/lumetra.
std::string RegistryFolder();

}  // namespace win32_registry
