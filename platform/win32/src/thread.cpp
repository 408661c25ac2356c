// Threads started by CreateThread, and the thread object of every other thread.
#include <limits.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "kernel_object.h"
#include "win32/thread.h"

using namespace win32::detail;

namespace {

// Shared by the handle, the running thread and its thread-local holder, so it outlives whichever
// lets go first. `finished` turns true once and stays so, which keeps an ended thread signalled
// for every later wait.
class ThreadObject : public KernelObject {
public:
    ThreadObject() : KernelObject(ObjectKind::Thread) {}
    bool Waitable() const override { return true; }
    bool IsSignalled(DWORD) const override { return finished; }

    // All guarded by WaitLock().
    DWORD id = 0;
    bool finished = false;
    // A flag, not a count, and only ThreadMain waits on it, before the start routine runs.
    bool suspended = false;
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
};

// The code ExitThread ended the calling thread with.
thread_local bool t_exiting = false;
// Has meaning only while t_exiting is true; the separate flag lets ExitThread(0) override whatever
// value the start routine would have returned.
thread_local DWORD t_exitThreadCode = 0;

// The calling thread's object; a thread this layer did not start gets one on first use,
// signalled when the thread ends.
struct SelfHolder {
    // Null until ThreadMain or CurrentThreadObject fills it.
    std::shared_ptr<ThreadObject> self;
    ~SelfHolder() {
        if (!self) return;
        std::lock_guard<std::mutex> guard(WaitLock());
        // For a thread from CreateThread, FinishThread has already run as the stack unwound, so
        // its exit code is kept. For other threads this is where the end is recorded.
        if (!self->finished) {
            self->finished = true;
            self->exitCode = t_exiting ? t_exitThreadCode : 0;
            NotifyWaiters();
        }
    }
};
thread_local SelfHolder t_self;
// 0 means not asked yet; a system thread id is never 0.
thread_local DWORD t_threadId = 0;

// Windows priorities as nice values; raising above normal needs privileges and is
// then only recorded.
int NiceOf(int priority) {
    // The two extremes lie outside the lowest-to-highest range, so they are tested first. A value
    // with no case of its own counts as normal.
    if (priority <= THREAD_PRIORITY_IDLE) return 19;
    if (priority >= THREAD_PRIORITY_TIME_CRITICAL) return -20;
    switch (priority) {
        case THREAD_PRIORITY_LOWEST:
            return 10;
        case THREAD_PRIORITY_BELOW_NORMAL:
            return 5;
        case THREAD_PRIORITY_ABOVE_NORMAL:
            return -5;
        case THREAD_PRIORITY_HIGHEST:
            return -10;
        default:
            return 0;
    }
}

// On Linux the call acts on the single thread whose id is given. An id of 0 would mean the caller
// itself, so a thread whose id is not known yet is skipped.
void ApplyPriority(DWORD threadId, int priority) {
    if (threadId != 0) (void)setpriority(PRIO_PROCESS, threadId, NiceOf(priority));
}

// Allocated by CreateThread and deleted by ThreadMain once it has copied the members; if no thread
// starts, CreateThread deletes it.
struct StartData {
    std::shared_ptr<ThreadObject> object;
    LPTHREAD_START_ROUTINE routine;
    LPVOID parameter;
};

// Marks the thread finished as its start routine returns or ExitThread unwinds it.
struct FinishThread {
    std::shared_ptr<ThreadObject> object;
    DWORD returned = 0;
    ~FinishThread() {
        // Comes before the thread is marked finished, so whoever wakes on its end finds its
        // mutexes already abandoned.
        AbandonMutexesOfThisThread();
        std::lock_guard<std::mutex> guard(WaitLock());
        object->exitCode = t_exiting ? t_exitThreadCode : returned;
        object->finished = true;
        NotifyWaiters();
    }
};

void* ThreadMain(void* raw) {
    StartData* start = static_cast<StartData*>(raw);
    std::shared_ptr<ThreadObject> object = start->object;
    LPTHREAD_START_ROUTINE routine = start->routine;
    LPVOID parameter = start->parameter;
    delete start;
    // Makes CurrentThreadObject return the same object the creator's handle refers to, instead of
    // creating a second one.
    t_self.self = object;
    {
        std::unique_lock<std::mutex> lock(WaitLock());
        // The id must be published before the suspend wait: CreateThread blocks until it is
        // non-zero, and would otherwise never return for a thread created suspended.
        object->id = ThreadIdOfCaller();
        NotifyWaiters();
        // A suspended thread waits here until ResumeThread.
        while (object->suspended) WaitForChange(lock);
        // A priority set during suspension was only recorded by SetThreadPriority, so it takes
        // effect here.
        if (object->priority != THREAD_PRIORITY_NORMAL) ApplyPriority(object->id, object->priority);
    }
    // Its destructor takes WaitLock(), so the block above must have released it. It runs on a
    // normal return and on the unwinding of ExitThread alike; in the latter case `returned` is
    // still 0 and the stored exit code is used.
    FinishThread finish{object};
    finish.returned = routine(parameter);
    return nullptr;
}

}  // namespace

namespace win32::detail {

DWORD ThreadIdOfCaller() {
    if (t_threadId == 0) t_threadId = static_cast<DWORD>(gettid());
    return t_threadId;
}

ObjectPtr CurrentThreadObject() {
    // No lock is needed to set the id, as no other thread can reach the new object yet.
    if (!t_self.self) {
        auto object = std::make_shared<ThreadObject>();
        object->id = ThreadIdOfCaller();
        t_self.self = object;
    }
    return t_self.self;
}

}  // namespace win32::detail

extern "C" {

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
    if (lpStartAddress == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    // Set before the thread exists, so ThreadMain cannot slip past the suspend check.
    object->suspended = (dwCreationFlags & CREATE_SUSPENDED) != 0;
    auto* start = new StartData{object, lpStartAddress, lpParameter};

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nothing joins these threads; their end is reported through `finished` and NotifyWaiters
    // instead.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (dwStackSize > 0) {
        size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
        // The request is raised to the system minimum and then rounded up to whole pages: with
        // 4096-byte pages, 100000 becomes 102400.
        size_t size = dwStackSize < minimum ? minimum : dwStackSize;
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        pthread_attr_setstacksize(&attr, (size + page - 1) / page * page);
    }
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, ThreadMain, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // ThreadMain never ran, so the start data still belongs to this function.
        delete start;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HANDLE handle = AddHandle(object);
    {
        // The thread's id is its system id, known once it runs.
        std::unique_lock<std::mutex> lock(WaitLock());
        while (object->id == 0) WaitForChange(lock);
        if (lpThreadId) *lpThreadId = object->id;
    }
    return handle;
}

DWORD ResumeThread(HANDLE hThread) {
    auto object = LookupAs<ThreadObject>(hThread, ObjectKind::Thread);
    if (!object) return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> guard(WaitLock());
    // Since suspension is not counted, the result is 1 for the call that releases the thread and 0
    // for later ones. Failure is 0xFFFFFFFF.
    DWORD previous = object->suspended ? 1 : 0;
    object->suspended = false;
    NotifyWaiters();
    return previous;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    auto object = LookupAs<ThreadObject>(hThread, ObjectKind::Thread);
    if (!object || !lpExitCode) {
        // Sets an error only for the null pointer; with a bad handle, the error is left as the
        // lookup left it.
        if (object) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    *lpExitCode = object->finished ? object->exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
    auto object = LookupAs<ThreadObject>(hThread, ObjectKind::Thread);
    if (!object) return FALSE;
    bool known = nPriority == THREAD_PRIORITY_IDLE || nPriority == THREAD_PRIORITY_TIME_CRITICAL ||
                 (nPriority >= THREAD_PRIORITY_LOWEST && nPriority <= THREAD_PRIORITY_HIGHEST);
    if (!known) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    object->priority = nPriority;
    // A suspended thread gets the priority in ThreadMain when it resumes. A finished one is
    // skipped because the system may have given its id to another thread.
    if (!object->finished && !object->suspended) ApplyPriority(object->id, nPriority);
    return TRUE;
}

int GetThreadPriority(HANDLE hThread) {
    auto object = LookupAs<ThreadObject>(hThread, ObjectKind::Thread);
    if (!object) return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard<std::mutex> guard(WaitLock());
    // Returns the recorded value, even if the system refused the matching nice value.
    return object->priority;
}

DWORD GetCurrentThreadId(void) { return ThreadIdOfCaller(); }

// A constant that means whichever thread uses it, not an entry made by AddHandle.
HANDLE GetCurrentThread(void) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(-2)); }

void ExitThread(DWORD dwExitCode) {
    // Both values must be set before the unwinding starts, since the destructors of FinishThread
    // and SelfHolder read them.
    t_exiting = true;
    t_exitThreadCode = dwExitCode;
    // Unwinds the stack like an exception that nothing may catch for good.
    pthread_exit(nullptr);
}

// 0 means failure. A handle from CreateThread has its id already, because that call waits for it.
DWORD GetThreadId(HANDLE Thread) {
    auto object = LookupAs<ThreadObject>(Thread, ObjectKind::Thread);
    if (!object) return 0;
    std::lock_guard<std::mutex> guard(WaitLock());
    return object->id;
}

}  // extern "C"
