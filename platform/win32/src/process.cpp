// Processes: started with posix_spawn, waited for by a reaper thread per child.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "file_object.h"
#include "kernel_object.h"
#include "posix_util.h"
#include "process_spawn.h"
#include "win32/module.h"
#include "win32/process.h"

// Starts programs and tracks them until they end. A creation request is split into arguments,
// resolved to a file and spawned; the child then gets a shared object that handles refer to and a
// thread that waits for it. That thread records the exit code and wakes waiters under WaitLock(),
// the same lock used to query or terminate the child, so a finished process and its code are seen
// together. The calling process is represented by a pseudo-handle that has no object and is tested
// for before a lookup.
extern char** environ;

using namespace win32::detail;

namespace {

class ProcessObject : public KernelObject {
public:
    explicit ProcessObject(pid_t pid) : KernelObject(ObjectKind::Process), pid(pid) {}
    bool Waitable() const override { return true; }
    // Takes no lock itself, so the caller must hold WaitLock().
    bool IsSignalled(DWORD) const override { return finished; }

    const pid_t pid;
    // Guarded by WaitLock().
    bool finished = false;
    DWORD exitCode = STILL_ACTIVE;
    // Set by TerminateProcess along with the code it was given; Reap prefers that code to the
    // status of the kill signal.
    bool terminated = false;
    DWORD terminateCode = 0;
};

// The started program's main thread: a distinct object, signalled with the process.
class MainThreadObject : public KernelObject {
public:
    explicit MainThreadObject(std::shared_ptr<ProcessObject> process)
        : KernelObject(ObjectKind::ProcessThread), process_(std::move(process)) {}
    bool Waitable() const override { return true; }
    bool IsSignalled(DWORD threadId) const override { return process_->IsSignalled(threadId); }

private:
    // Shares ownership, so the thread handle still works after the process handle has been closed.
    std::shared_ptr<ProcessObject> process_;
};

// Takes its own shared reference, so the object outlives handles that are closed while the child
// is still running.
void Reap(std::shared_ptr<ProcessObject> process) {
    int status = 0;
    pid_t rc;
    do {
        // Blocks without holding WaitLock(), otherwise one running child would stall everything
        // else that needs the lock. A wait interrupted by a signal is simply repeated.
        rc = waitpid(process->pid, &status, 0);
    } while (rc < 0 && errno == EINTR);
    std::lock_guard<std::mutex> guard(WaitLock());
    if (process->terminated) {
        process->exitCode = process->terminateCode;
    } else if (rc == process->pid && WIFEXITED(status)) {
        process->exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    } else if (rc == process->pid && WIFSIGNALED(status)) {
        // Follows the shell convention: a child killed by signal 9 reports 137.
        process->exitCode = 128u + static_cast<DWORD>(WTERMSIG(status));
    } else {
        process->exitCode = 0;  // reaped elsewhere: nothing more is known
    }
    // Set in the same locked section as exitCode, before the waiters are notified, so a woken
    // waiter finds the final code.
    process->finished = true;
    NotifyWaiters();
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    // The regular-file test matters because folders usually carry execute permission too.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The value equals INVALID_HANDLE_VALUE, so this must be checked before the handle is looked up as
// an object.
bool IsCurrentProcess(HANDLE handle) { return reinterpret_cast<uintptr_t>(handle) == static_cast<uintptr_t>(-1); }

}  // namespace

namespace win32::detail {

// Returns a runnable file, or "" if there is none. A name with a folder is tried only as given. A
// bare one is looked for in the installation folder, then the current folder and, if allowed,
// along PATH, after "tool.exe" has become "tool".
std::string ResolveProgram(const std::string& name, bool searchPath) {
    if (name.empty()) return "";
    std::string mapped = win32::MapModuleName(name);
    if (HasFolder(mapped)) return IsExecutableFile(mapped) ? mapped : "";
    std::string candidate = win32::InstallationFolder() + mapped;
    if (IsExecutableFile(candidate)) return candidate;
    // The "./" gives the name a slash, which stops posix_spawnp from searching PATH for it.
    if (IsExecutableFile(mapped)) return "./" + mapped;
    if (!searchPath) return "";
    const char* path = getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t colon = folders.find(':', start);
        if (colon == std::string::npos) colon = folders.size();
        std::string folder = folders.substr(start, colon - start);
        // Empty PATH entries are skipped rather than taken as the current folder.
        if (!folder.empty()) {
            candidate = folder + "/" + mapped;
            if (IsExecutableFile(candidate)) return candidate;
        }
        start = colon + 1;
    }
    return "";
}

HANDLE SpawnProcess(const SpawnRequest& request, DWORD* processId) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int i = 0; i < 3; ++i) {
        // A negative entry leaves that stream as inherited. The copy made by dup2 is not
        // close-on-exec, so a pipe end from CreatePipe reaches the child as its standard stream
        // while the original descriptor is closed there.
        if (request.stdio[i] >= 0) posix_spawn_file_actions_adddup2(&actions, request.stdio[i], i);
    }
    if (!request.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling and an empty mask.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // The two signal sets take effect only with these flags. Without them the child would inherit
    // blocked signals, and ignored ones would stay ignored after the exec.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    // The pointers refer to strings owned by the request, which must stay unchanged until the
    // spawn returns. Both lists end in a null pointer, as exec requires.
    for (const std::string& arg : request.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : request.environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, request.program.c_str(), &actions, &attributes, argv.data(),
                          request.ownEnvironment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns its error number instead of setting errno, so rc is translated
    // directly.
    if (rc != 0) {
        SetLastError(ErrorFromErrno(rc, request.program.c_str()));
        return nullptr;
    }
    auto process = std::make_shared<ProcessObject>(pid);
    // Detached because nobody joins it; the child is reaped even if its handles are closed at
    // once.
    std::thread(Reap, process).detach();
    if (processId) *processId = static_cast<DWORD>(pid);
    return AddHandle(process);
}

}  // namespace win32::detail

extern "C" {

BOOL CreateProcess(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                   DWORD, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                   LPPROCESS_INFORMATION lpProcessInformation) {
    if ((!lpApplicationName || !*lpApplicationName) && (!lpCommandLine || !*lpCommandLine)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SpawnRequest request;
    // With no command line the application name becomes the only argument, quoted so that a path
    // with spaces is not split.
    request.argv = win32::SplitCommandLine(
        lpCommandLine && *lpCommandLine ? lpCommandLine : win32::QuoteArgument(lpApplicationName).c_str());
    if (request.argv.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Never a shell: the named program itself is started with the split arguments.
    if (lpApplicationName && *lpApplicationName) {
        // An explicit application name is not searched for along PATH; only a program taken from
        // the command line is. In both cases argv[0] stays as the arguments gave it.
        request.program = ResolveProgram(lpApplicationName, false);
    } else {
        request.program = ResolveProgram(request.argv[0], true);
    }
    if (request.program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (lpCurrentDirectory && *lpCurrentDirectory) {
        // Tested before the spawn so that a bad folder is reported as ERROR_DIRECTORY and not as a
        // failure of the program.
        if (!IsDirectory(lpCurrentDirectory)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
        request.workingFolder = lpCurrentDirectory;
    }
    if (lpEnvironment) {
        // A separate flag, because an empty block means an empty environment, while a null pointer
        // means the parent's.
        request.ownEnvironment = true;
        // The block is a run of terminated strings closed by an empty one: "A=1\0B=2\0\0" yields
        // two entries.
        for (const char* entry = static_cast<const char*>(lpEnvironment); *entry; entry += std::strlen(entry) + 1)
            request.environment.push_back(entry);
    }
    if (lpStartupInfo && (lpStartupInfo->dwFlags & STARTF_USESTDHANDLES)) {
        HANDLE std[3] = {lpStartupInfo->hStdInput, lpStartupInfo->hStdOutput, lpStartupInfo->hStdError};
        for (int i = 0; i < 3; ++i) {
            // Null and invalid handles leave the request's default in place for that stream.
            if (std[i] && std[i] != INVALID_HANDLE_VALUE) request.stdio[i] = FileDescriptorOf(std[i]);
        }
    }
    DWORD pid = 0;
    HANDLE process = SpawnProcess(request, &pid);
    if (!process) return FALSE;
    if (lpProcessInformation) {
        lpProcessInformation->hProcess = process;
        // The main thread's handle is signalled with the process; its id is the process id.
        lpProcessInformation->hThread =
            AddHandle(std::make_shared<MainThreadObject>(LookupAs<ProcessObject>(process, ObjectKind::Process)));
        lpProcessInformation->dwProcessId = pid;
        lpProcessInformation->dwThreadId = pid;
    } else {
        // Nobody receives the handle, so it is closed here; the reaper keeps its own reference to
        // the object.
        CloseHandle(process);
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    if (IsCurrentProcess(hProcess)) {
        if (lpExitCode) *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto process = LookupAs<ProcessObject>(hProcess, ObjectKind::Process);
    if (!process) return FALSE;
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Makes the flag and the code one consistent read. A running process is not an error: the call
    // succeeds with STILL_ACTIVE.
    std::lock_guard<std::mutex> guard(WaitLock());
    *lpExitCode = process->finished ? process->exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
    // Ends at once, without exit handlers or static destructors, unlike ExitProcess.
    if (IsCurrentProcess(hProcess)) _exit(static_cast<int>(uExitCode));
    auto process = LookupAs<ProcessObject>(hProcess, ObjectKind::Process);
    if (!process) return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    if (process->finished) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Recorded before the signal and under the lock Reap needs, so the reaper reports this code
    // rather than 137. It is kept whole: 300 reads back as 300, although a POSIX exit status holds
    // only 8 bits.
    process->terminated = true;
    process->terminateCode = uExitCode;
    if (kill(process->pid, SIGKILL) != 0) return FailWithErrno();
    return TRUE;
}

DWORD GetProcessId(HANDLE Process) {
    if (IsCurrentProcess(Process)) return static_cast<DWORD>(getpid());
    auto process = LookupAs<ProcessObject>(Process, ObjectKind::Process);
    // The pid is constant, so no lock is needed, and it is still returned after the process has
    // ended.
    return process ? static_cast<DWORD>(process->pid) : 0;
}

DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

HANDLE GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(-1)); }

LPSTR GetCommandLine(void) {
    // Built on the first call and kept for the life of the process, so the returned pointer stays
    // valid. Callers share this one buffer, and a change made through it is seen by later calls.
    static std::string* line = [] {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto* text = new std::string;
        size_t start = 0;
        while (start < raw.size()) {
            // The kernel separates arguments with zero bytes. Each is quoted before joining, so
            // one that contains spaces remains a single argument.
            size_t end = raw.find('\0', start);
            if (end == std::string::npos) end = raw.size();
            if (!text->empty()) *text += ' ';
            *text += win32::QuoteArgument(raw.substr(start, end - start));
            start = end + 1;
        }
        return text;
    }();
    return line->data();
}

// std::exit runs exit handlers and static destructors and flushes C streams before the process
// ends.
void ExitProcess(UINT uExitCode) { std::exit(static_cast<int>(uExitCode)); }

}  // extern "C"
