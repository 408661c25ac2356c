// The window directory: each process lists its top-level windows (handle,
// class, title) in a file of the user's runtime folder, in a folder of its display,
// and answers requests for them on a local socket beside it. Other processes of
// the same display find windows there and post or send them messages that carry
// only integers.
#include "internal.h"

#include <QCoreApplication>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace user::detail;

namespace {

enum : uint32_t { kPost = 1, kSend = 2, kActivate = 3 };

struct Request {
    uint32_t op;
    uint32_t msg;
    uint64_t hwnd;
    uint64_t wParam;
    int64_t lParam;
    uint32_t timeoutMs;
    uint32_t reserved;
};
struct Reply {
    int64_t result;
    uint32_t ok;
    uint32_t reserved;
};
static_assert(sizeof(Request) == 40 && sizeof(Reply) == 16);

struct Entry {
    uint64_t hwnd;
    pid_t pid;
    std::string cls;
    std::string title;
};

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A name safe as one part of a file name, short enough to keep socket paths within bounds.
std::string FileNamePart(const std::string& text) {
    std::string out = text.substr(0, 64);
    for (char& c : out)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
    return out;
}

// ":0", ":0.0" and "unix:0" are one display: the screen number and the local host's name go.
std::string NormalX11Display(std::string display) {
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) return display;
    const size_t dot = display.find('.', colon);
    if (dot != std::string::npos) display.erase(dot);
    if (display.compare(0, colon, "unix") == 0) display.erase(0, colon);
    return display;
}

// The windowing platform the process draws on, told by its environment as the window layer
// picks it, so that every program of one session agrees without asking Qt.
std::string PlatformFromEnvironment() {
    std::string platform = Env("QT_QPA_PLATFORM");
    platform = platform.substr(0, platform.find_first_of(";:"));
    if (!platform.empty()) return platform;
    const std::string wayland = Env("WAYLAND_DISPLAY"), x11 = Env("DISPLAY");
    if (!wayland.empty() && (x11.empty() || Env("XDG_SESSION_TYPE") == "wayland")) return "wayland";
    return x11.empty() ? "offscreen" : "xcb";
}

// Programs find one another's windows only on the same display of the same user, as within
// one desktop session; programs drawing offscreen have a scope of their own.
std::mutex g_displayLock;
std::string g_display;  // the X display a test drives programs on, instead of this process's own

std::string DisplayScope() {
    {
        std::lock_guard<std::mutex> g(g_displayLock);
        if (!g_display.empty()) return "x11-" + FileNamePart(NormalX11Display(g_display));
    }
    const std::string platform = PlatformFromEnvironment();
    if (platform == "offscreen" || platform == "minimal") return "offscreen";
    if (platform.compare(0, 7, "wayland") == 0) return "wayland-" + FileNamePart(Env("WAYLAND_DISPLAY"));
    return "x11-" + FileNamePart(NormalX11Display(Env("DISPLAY")));
}

std::string Folder() {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    std::string dir =
        (run && *run) ? std::string(run) + "/lumetra-windows" : "/tmp/lumetra-windows-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    dir += "/" + DisplayScope();
    mkdir(dir.c_str(), 0700);
    return dir;
}

std::string ListPath(pid_t pid) { return Folder() + "/" + std::to_string(pid) + ".list"; }
std::string SocketPath(pid_t pid) { return Folder() + "/" + std::to_string(pid) + ".sock"; }
std::string LockPath(pid_t pid) { return Folder() + "/" + std::to_string(pid) + ".lock"; }

pid_t PidOf(HWND hwnd) { return static_cast<pid_t>(reinterpret_cast<uintptr_t>(hwnd) >> 32); }

// A listing process holds an exclusive lock on its lock file for as long as it runs.
// The process id alone is not enough: after a crash the id can come back as some other
// program, whose "windows" would then be found and would stop a single-instance start.
void HoldLiveLock() {
    std::string path = LockPath(getpid());
    std::string tmp = path + ".tmp";
    int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // Locked before it is named, so that no reader ever sees it free while we live.
    if (flock(fd, LOCK_EX) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
        close(fd);
        unlink(tmp.c_str());
        return;
    }
    // Kept open, and so locked, until the process ends.
}

void RemoveFiles(pid_t pid) {
    unlink(ListPath(pid).c_str());
    unlink(SocketPath(pid).c_str());
}

// Whether the process that listed under `pid` still runs. The files of one that does not
// are removed (only those of that very process, not of a new one that took its id).
bool Alive(pid_t pid) {
    if (pid <= 0) return false;
    const bool running = kill(pid, 0) == 0 || errno == EPERM;
    std::string path = LockPath(pid);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A list is written only once its lock is held: without one it is a leftover.
        RemoveFiles(pid);
        return false;
    }
    if (running && flock(fd, LOCK_SH | LOCK_NB) != 0) {
        close(fd);
        return true;
    }
    struct stat opened {
    }, named{};
    if (fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
        opened.st_dev == named.st_dev) {
        RemoveFiles(pid);
        unlink(path.c_str());
    }
    close(fd);
    return false;
}

// Titles and class names are kept on one line each: tabs and line breaks become blanks.
std::string Clean(std::string s) {
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

std::vector<Entry> ReadList(pid_t pid) {
    std::vector<Entry> out;
    FILE* f = fopen(ListPath(pid).c_str(), "r");
    if (!f) return out;
    char line[2048];
    while (fgets(line, sizeof line, f)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        size_t a = l.find('\t');
        size_t b = a == std::string::npos ? a : l.find('\t', a + 1);
        if (b == std::string::npos) continue;
        Entry e;
        e.hwnd = strtoull(l.substr(0, a).c_str(), nullptr, 16);
        e.pid = pid;
        e.cls = l.substr(a + 1, b - a - 1);
        e.title = l.substr(b + 1);
        // An entry can only name a window of the process that listed it.
        if (static_cast<pid_t>(e.hwnd >> 32) == pid) out.push_back(e);
    }
    fclose(f);
    return out;
}

// Every other live process's entries; the files of dead processes are removed.
std::vector<Entry> OtherEntries() {
    std::vector<Entry> out;
    DIR* d = opendir(Folder().c_str());
    if (!d) return out;
    std::vector<pid_t> pids;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() < 6 || name.substr(name.size() - 5) != ".list") continue;
        char* end = nullptr;
        long pid = strtol(name.c_str(), &end, 10);
        if (end != name.c_str() + name.size() - 5 || pid <= 0) continue;
        pids.push_back(static_cast<pid_t>(pid));
    }
    closedir(d);
    for (pid_t pid : pids) {
        if (pid == getpid() || !Alive(pid)) continue;
        for (Entry& e : ReadList(pid)) out.push_back(std::move(e));
    }
    return out;
}

bool Listed(HWND hwnd, Entry* found) {
    pid_t pid = PidOf(hwnd);
    if (pid == getpid() || !Alive(pid)) return false;
    for (Entry& e : ReadList(pid))
        if (e.hwnd == reinterpret_cast<uintptr_t>(hwnd)) {
            if (found) *found = e;
            return true;
        }
    return false;
}

// What another process may ask of a window: messages that hold no pointers.
bool Allowed(UINT msg) {
    return msg >= WM_USER || msg == WM_NULL || msg == WM_CLOSE || msg == WM_COMMAND || msg == WM_SYSCOMMAND;
}

bool WriteAll(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n) {
        ssize_t w = write(fd, c, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        c += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool ReadAll(int fd, void* p, size_t n, int timeoutMs) {
    char* c = static_cast<char*>(p);
    while (n) {
        pollfd pfd{fd, POLLIN, 0};
        int r = poll(&pfd, 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        ssize_t got = read(fd, c, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        c += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

void Serve(int client) {
    Request rq{};
    Reply rp{};
    if (ReadAll(client, &rq, sizeof rq, 2000)) {
        HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(rq.hwnd));
        bool local;
        {
            std::lock_guard<std::recursive_mutex> g(Lock());
            Window* w = Find(hwnd);
            local = w && !(w->style & WS_CHILD);
        }
        if (local && (rq.op == kActivate || Allowed(rq.msg))) {
            SetRelayingForOtherProcess(true);
            if (rq.op == kPost) {
                rp.ok = PostMessage(hwnd, rq.msg, static_cast<WPARAM>(rq.wParam), static_cast<LPARAM>(rq.lParam));
            } else if (rq.op == kSend) {
                DWORD_PTR r = 0;
                rp.ok = SendMessageTimeout(hwnd, rq.msg, static_cast<WPARAM>(rq.wParam), static_cast<LPARAM>(rq.lParam),
                                           SMTO_NORMAL, std::min<uint32_t>(rq.timeoutMs, 60000), &r) != 0;
                rp.result = static_cast<int64_t>(r);
            } else if (rq.op == kActivate && QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [hwnd] { SetActiveWindow(hwnd); }, Qt::QueuedConnection);
                rp.ok = 1;
            }
            SetRelayingForOtherProcess(false);
        }
        WriteAll(client, &rp, sizeof rp);
    }
    close(client);
}

void Cleanup() {
    RemoveFiles(getpid());
    unlink(LockPath(getpid()).c_str());
}

void StartListener() {
    static std::once_flag once;
    std::call_once(once, [] {
        HoldLiveLock();
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string path = SocketPath(getpid());
        if (path.size() >= sizeof addr.sun_path) {
            close(fd);
            return;
        }
        strcpy(addr.sun_path, path.c_str());
        unlink(path.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
            close(fd);
            return;
        }
        chmod(path.c_str(), 0600);
        atexit(Cleanup);
        // Each request is served on its own short thread, so that a send that waits
        // for the window's thread does not hold up the others.
        std::thread([fd] {
            for (;;) {
                int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) {
                    if (errno == EINTR || errno == ECONNABORTED) continue;
                    return;
                }
                std::thread(Serve, client).detach();
            }
        }).detach();
    });
}

bool Ask(HWND hwnd, const Request& rq, Reply* rp, int timeoutMs) {
    pid_t pid = PidOf(hwnd);
    if (pid == getpid() || !Alive(pid)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = SocketPath(pid);
    if (path.size() >= sizeof addr.sun_path) {
        close(fd);
        return false;
    }
    strcpy(addr.sun_path, path.c_str());
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && WriteAll(fd, &rq, sizeof rq) &&
              ReadAll(fd, rp, sizeof *rp, timeoutMs) && rp->ok;
    close(fd);
    return ok;
}

}  // namespace

namespace user::detail {

void DirectoryChanged() {
    StartListener();
    std::string text;
    for (HWND h : TopLevelWindows()) {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(h);
        if (!w || w->destroying) continue;
        char id[32];
        snprintf(id, sizeof id, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(h)));
        text += std::string(id) + "\t" + Clean(w->cls->name) + "\t" + Clean(w->text) + "\n";
    }
    // Replaced whole, so that a reader never sees half a list.
    std::string path = ListPath(getpid());
    std::string tmp = path + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool ok = WriteAll(fd, text.data(), text.size());
    close(fd);
    if (ok) rename(tmp.c_str(), path.c_str());
    else unlink(tmp.c_str());
}

bool IsRemoteWindow(HWND hwnd) { return hwnd && Listed(hwnd, nullptr); }

bool RemotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Allowed(msg) || !Listed(hwnd, nullptr)) return false;
    Request rq{kPost, msg, reinterpret_cast<uintptr_t>(hwnd), wParam, lParam, 0, 0};
    Reply rp{};
    return Ask(hwnd, rq, &rp, 5000);
}

bool RemoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result) {
    if (!Allowed(msg) || !Listed(hwnd, nullptr)) return false;
    Request rq{kSend, msg, reinterpret_cast<uintptr_t>(hwnd), wParam, lParam, timeoutMs, 0};
    Reply rp{};
    if (!Ask(hwnd, rq, &rp, static_cast<int>(std::min<UINT>(timeoutMs, 60000)) + 500)) return false;
    *result = static_cast<LRESULT>(rp.result);
    return true;
}

bool RemoteActivate(HWND hwnd) {
    if (!Listed(hwnd, nullptr)) return false;
    Request rq{kActivate, 0, reinterpret_cast<uintptr_t>(hwnd), 0, 0, 0, 0};
    Reply rp{};
    return Ask(hwnd, rq, &rp, 2000);
}

bool RemoteText(HWND hwnd, std::string* text) {
    Entry e;
    if (!hwnd || !Listed(hwnd, &e)) return false;
    *text = e.title;
    return true;
}

}  // namespace user::detail

namespace {
bool Match(const std::string& cls, const std::string& title, LPCSTR className, LPCSTR windowName) {
    if (className && !IS_INTRESOURCE(className) && strcasecmp(cls.c_str(), className) != 0) return false;
    if (windowName && title != windowName) return false;
    return true;
}
}  // namespace

HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    if (parent) {
        // Children of a window of this process.
        bool passed = childAfter == nullptr;
        for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (!passed) {
                passed = c == childAfter;
                continue;
            }
            std::lock_guard<std::recursive_mutex> g(Lock());
            Window* w = Find(c);
            if (w && Match(w->cls->name, w->text, className, windowName)) return c;
        }
        return nullptr;
    }
    bool passed = childAfter == nullptr;
    for (HWND h : TopLevelWindows()) {
        std::lock_guard<std::recursive_mutex> g(Lock());
        Window* w = Find(h);
        if (!w || w->destroying) continue;
        if (!passed) {
            passed = h == childAfter;
            continue;
        }
        if (Match(w->cls->name, w->text, className, windowName)) return h;
    }
    for (const Entry& e : OtherEntries()) {
        HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(e.hwnd));
        if (!passed) {
            passed = h == childAfter;
            continue;
        }
        if (Match(e.cls, e.title, className, windowName)) return h;
    }
    return nullptr;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) { return FindWindowEx(nullptr, nullptr, className, windowName); }

void UserFindWindowsOnDisplay(const char* display) {
    {
        std::lock_guard<std::mutex> g(g_displayLock);
        g_display = display ? display : "";
    }
    DirectoryChanged();
}
