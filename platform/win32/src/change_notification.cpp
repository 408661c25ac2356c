// Folder change notifications: an inotify watch read by a thread of its own, which
// signals the handle as a waitable kernel object.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <unordered_map>

#include "kernel_object.h"
#include "posix_util.h"
#include "win32/files.h"
#include "win32/sync.h"

using namespace win32::detail;

namespace {

constexpr DWORD kNameFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
constexpr DWORD kKnownFilters = kNameFilters | FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS |
                                FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// The inotify events that can mean a change of the given kinds other than names.
uint32_t ContentEvents(DWORD filter) {
    uint32_t events = 0;
    if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) events |= IN_MODIFY;
    // Times and permissions set on a file, including its last-write time.
    if (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY | FILE_NOTIFY_CHANGE_CREATION |
                  FILE_NOTIFY_CHANGE_LAST_WRITE))
        events |= IN_ATTRIB;
    if (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) events |= IN_ACCESS;
    return events;
}

class ChangeNotification : public KernelObject {
public:
    ChangeNotification(DWORD filter, bool subtree)
        : KernelObject(ObjectKind::ChangeNotification), filter_(filter), subtree_(subtree) {
        watchEvents_ = ContentEvents(filter) | ((filter & kNameFilters) || subtree ? kNameEvents : 0);
    }
    ~ChangeNotification() override {
        if (watcher_.joinable()) {
            const uint64_t one = 1;
            ssize_t written = write(stop_, &one, sizeof one);
            (void)written;
            watcher_.join();
        }
        if (inotify_ >= 0) close(inotify_);
        if (stop_ >= 0) close(stop_);
    }

    bool Waitable() const override { return true; }
    bool IsSignalled(DWORD) const override { return signalled_; }
    // A satisfied wait leaves the handle signalled: only FindNextChangeNotification re-arms it.

    // Watches `folder`; false with the last error set when it cannot.
    bool Start(const std::string& folder) {
        inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        stop_ = eventfd(0, EFD_CLOEXEC);
        if (inotify_ < 0 || stop_ < 0) {
            SetLastError(ERROR_TOO_MANY_OPEN_FILES);
            return false;
        }
        const int watch = inotify_add_watch(inotify_, folder.c_str(), watchEvents_ | IN_ONLYDIR);
        if (watch < 0) {
            if (errno == ENOTDIR) {
                SetLastError(ERROR_DIRECTORY);
            } else if (errno == ENOSPC || errno == EMFILE) {
                SetLastError(ERROR_TOO_MANY_OPEN_FILES);
            } else {
                FailWithErrno(folder.c_str());
            }
            return false;
        }
        if (subtree_) {
            folders_[watch] = folder;
            WatchBelow(folder);
        }
        watcher_ = std::thread([this] { Watch(); });
        return true;
    }

    // Called with WaitLock() held.
    void Rearm() {
        signalled_ = pending_;
        pending_ = false;
    }

private:
    // Adds watches for the folders below `folder`, however deep.
    void WatchBelow(const std::string& folder) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.is_directory(ec) && !entry.is_symlink(ec)) WatchFolder(entry.path().string());
        }
    }
    void WatchFolder(const std::string& folder) {
        const int watch = inotify_add_watch(inotify_, folder.c_str(), watchEvents_ | IN_ONLYDIR);
        if (watch < 0) return;  // gone again, or not a folder
        folders_[watch] = folder;
        WatchBelow(folder);
    }

    // Whether an event is a change the filter asks for; new folders of a tree are watched.
    bool Take(const inotify_event& event) {
        if (event.mask & IN_Q_OVERFLOW) return true;  // events were lost: assume a change
        if (event.mask & IN_IGNORED) {
            folders_.erase(event.wd);
            return false;
        }
        if (event.mask & kNameEvents) {
            const bool folder = (event.mask & IN_ISDIR) != 0;
            if (subtree_ && folder && (event.mask & (IN_CREATE | IN_MOVED_TO)) && event.len > 0) {
                auto it = folders_.find(event.wd);
                if (it != folders_.end()) WatchFolder(it->second + "/" + event.name);
            }
            return (filter_ & (folder ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)) != 0;
        }
        return (event.mask & ContentEvents(filter_)) != 0;
    }

    void Watch() {
        alignas(inotify_event) char buffer[16384];
        pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            bool changed = false;
            ssize_t n;
            while ((n = read(inotify_, buffer, sizeof buffer)) > 0) {
                for (char* p = buffer; p < buffer + n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(p);
                    changed = Take(*event) || changed;
                    p += sizeof(inotify_event) + event->len;
                }
            }
            if (changed) Signal();
        }
    }

    void Signal() {
        std::lock_guard<std::mutex> guard(WaitLock());
        if (signalled_) {
            pending_ = true;  // kept for the next FindNextChangeNotification
        } else {
            signalled_ = true;
            NotifyWaitersOf(this);
        }
    }

    const DWORD filter_;
    const bool subtree_;
    uint32_t watchEvents_ = 0;
    int inotify_ = -1;
    int stop_ = -1;
    std::thread watcher_;
    std::unordered_map<int, std::string> folders_;  // watch -> folder, the watcher thread's own once started
    bool signalled_ = false;                        // guarded by WaitLock()
    bool pending_ = false;                          // a change since it was signalled; guarded by WaitLock()
};

}  // namespace

extern "C" {

HANDLE FindFirstChangeNotification(LPCSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter) {
    if (lpPathName == nullptr || *lpPathName == '\0' || dwNotifyFilter == 0 || (dwNotifyFilter & ~kKnownFilters)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto notification = std::make_shared<ChangeNotification>(dwNotifyFilter, bWatchSubtree != FALSE);
    if (!notification->Start(lpPathName)) return INVALID_HANDLE_VALUE;
    SetLastError(ERROR_SUCCESS);
    return AddHandle(std::move(notification));
}

BOOL FindNextChangeNotification(HANDLE hChangeHandle) {
    auto notification = LookupAs<ChangeNotification>(hChangeHandle, ObjectKind::ChangeNotification);
    if (!notification) return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    notification->Rearm();
    return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE hChangeHandle) {
    if (!LookupAs<ChangeNotification>(hChangeHandle, ObjectKind::ChangeNotification)) return FALSE;
    return RemoveHandle(hChangeHandle) ? TRUE : FALSE;
}

}  // extern "C"
