// The handle table and the one wait scheme behind WaitForSingleObject and
// WaitForMultipleObjects.
#include "kernel_object.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "win32/sync.h"

namespace win32::detail {
namespace {

// Maps handle values to shared objects and puts threads to sleep until those objects are
// signalled. WaitForMultipleObjects resolves its handles to references, and WaitForObjects then
// tests, takes and sleeps under WaitLock. Code that signals an object changes it under that same
// lock and calls a notify function, after which the woken thread tests again. The references held
// by a wait keep its objects alive even if their handles are closed meanwhile. The handle table
// and the name table have mutexes of their own, separate from WaitLock.
struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, ObjectPtr> objects;
    // Starts at 1 so that the first handle is 4 and the null handle is never given out.
    uintptr_t next = 1;
};

// Never destroyed: handles may be closed from static destructors of other libraries.
HandleTable& Table() {
    static HandleTable* table = new HandleTable;
    return *table;
}

// Wakes the threads in WaitForChange.
std::condition_variable& WaitCondition() {
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
}

// A thread in WaitForObjects: the objects it waits for and the condition it sleeps on.
struct Waiter {
    // Borrowed from the waiting call, whose list must stay unchanged until the waiter is unlisted.
    const std::vector<ObjectPtr>* objects;
    std::condition_variable wake;
};

// Guarded by WaitLock().
std::vector<Waiter*>& Waiters() {
    static std::vector<Waiter*>* waiters = new std::vector<Waiter*>;
    return *waiters;
}

// Lists the waiter for as long as it waits.
class WaiterEntry {
public:
    // WaitLock must be held both here and in the destructor, because the list has no lock of its
    // own.
    explicit WaiterEntry(Waiter* waiter) : waiter_(waiter) { Waiters().push_back(waiter); }
    ~WaiterEntry() {
        auto& list = Waiters();
        list.erase(std::find(list.begin(), list.end(), waiter_));
    }
    // A copy would try to unlist the same waiter a second time.
    WaiterEntry(const WaiterEntry&) = delete;
    WaiterEntry& operator=(const WaiterEntry&) = delete;

private:
    Waiter* waiter_;
};

// Names hold weak references, so a name alone does not keep its object alive.
struct NamedTable {
    std::mutex lock;
    std::unordered_map<std::string, std::weak_ptr<KernelObject>> objects;
};

NamedTable& Named() {
    static NamedTable* table = new NamedTable;
    return *table;
}

// The pseudo handles of GetCurrentProcess and GetCurrentThread.
const uintptr_t kCurrentProcess = static_cast<uintptr_t>(-1);
const uintptr_t kCurrentThread = static_cast<uintptr_t>(-2);

}  // namespace

std::mutex& WaitLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// Reaches both kinds of sleeper: threads in WaitForChange and every listed waiter. notify_one
// suffices for a waiter because a single thread sleeps on its condition.
void NotifyWaiters() {
    WaitCondition().notify_all();
    for (Waiter* waiter : Waiters()) waiter->wake.notify_one();
}

// Threads in WaitForChange are not woken by this, so a change they look for needs NotifyWaiters.
void NotifyWaitersOf(const KernelObject* object) {
    for (Waiter* waiter : Waiters()) {
        for (const ObjectPtr& waited : *waiter->objects) {
            if (waited.get() == object) {
                waiter->wake.notify_one();
                // A wait for any object may list the same one twice; one wake-up is enough.
                break;
            }
        }
    }
}

// The lock is released during the sleep and held again on return, so the caller has to retest its
// condition in a loop.
void WaitForChange(std::unique_lock<std::mutex>& lock) { WaitCondition().wait(lock); }

// Each call makes a new value, even for an object that already has handles, and every handle holds
// its own reference.
HANDLE AddHandle(ObjectPtr object) {
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // Multiples of four, as on Windows, so no handle is mistaken for a pseudo handle.
    uintptr_t value = table.next++ << 2;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

// Returns a reference taken under the lock, so the object outlives a CloseHandle on another
// thread. The current-process pseudo handle has no object here and fails like a null handle.
ObjectPtr LookupHandle(HANDLE handle) {
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (value == kCurrentThread) return CurrentThreadObject();
    if (value != kCurrentProcess && value != 0) {
        HandleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.objects.find(value);
        if (it != table.objects.end()) return it->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

bool RemoveHandle(HANDLE handle) {
    ObjectPtr released;  // destroyed outside the table's lock
    HandleTable& table = Table();
    // Declared after `released`, so it is destroyed first: the object's destructor runs with the
    // table unlocked and may itself use handles.
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == table.objects.end()) return false;
    released = std::move(it->second);
    table.objects.erase(it);
    return true;
}

ObjectPtr FindOrAddNamed(const char* name, const ObjectPtr& created, bool* existed) {
    NamedTable& table = Named();
    std::lock_guard<std::mutex> guard(table.lock);
    // A new name creates an empty slot, and lock() returns null for that as well as for an expired
    // object, so both cases go on to store `created`.
    std::weak_ptr<KernelObject>& slot = table.objects[name];
    if (ObjectPtr object = slot.lock()) {
        *existed = true;
        return object;
    }
    slot = created;
    *existed = false;
    // Drop names whose objects are gone, so the table does not grow without bound.
    for (auto it = table.objects.begin(); it != table.objects.end();) {
        // The slot just filled survives the sweep because the caller still holds `created`.
        it = it->second.expired() ? table.objects.erase(it) : std::next(it);
    }
    return created;
}

ObjectPtr FindNamed(const char* name) {
    NamedTable& table = Named();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.objects.find(name);
    // An expired name gives null just like an unknown one; no last error is set here.
    return it == table.objects.end() ? nullptr : it->second.lock();
}

}  // namespace win32::detail

using namespace win32::detail;

namespace {

DWORD WaitForObjects(const std::vector<ObjectPtr>& objects, bool waitAll, DWORD milliseconds) {
    const DWORD threadId = ThreadIdOfCaller();
    // Fixed once, so wake-ups do not extend the wait: woken after 40 of 100 ms, the thread sleeps
    // at most 60 more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Held from the test until the sleep begins, so a signal cannot slip in between and be missed.
    std::unique_lock<std::mutex> lock(WaitLock());
    Waiter self{&objects, {}};
    // Declared after `lock`, so the waiter is unlisted before the lock is released.
    WaiterEntry listed(&self);
    for (;;) {
        if (waitAll) {
            bool all = true;
            // This pass only asks. Nothing is taken until all are signalled, so a wait that times
            // out leaves the objects as they were.
            for (const ObjectPtr& object : objects) all = all && object->IsSignalled(threadId);
            if (all) {
                DWORD result = WAIT_OBJECT_0;
                for (size_t i = 0; i < objects.size(); ++i) {
                    // Acquire stands first so that it runs for every object, even after an
                    // abandoned one was found. If objects 1 and 2 were abandoned, the result is
                    // WAIT_ABANDONED_0 + 1.
                    if (objects[i]->Acquire(threadId) && result == WAIT_OBJECT_0)
                        result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
                    NotifyWaitersOf(objects[i].get());
                }
                return result;
            }
        } else {
            // The lowest signalled index wins and only that object is taken.
            for (size_t i = 0; i < objects.size(); ++i) {
                if (objects[i]->IsSignalled(threadId)) {
                    bool abandoned = objects[i]->Acquire(threadId);
                    NotifyWaitersOf(objects[i].get());
                    return (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
                }
            }
        }
        // Comes after the test, so a zero time-out still takes an object that is ready.
        if (milliseconds == 0) return WAIT_TIMEOUT;
        if (milliseconds == INFINITE) {
            self.wake.wait(lock);
        } else if (self.wake.wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last look: a signal may have come with the time-out.
            if (std::chrono::steady_clock::now() >= deadline) {
                bool any = false, all = true;
                for (const ObjectPtr& object : objects) {
                    bool s = object->IsSignalled(threadId);
                    any = any || s;
                    all = all && s;
                }
                // Otherwise the loop goes round and takes the objects; the lock is still held, so
                // they cannot change in between.
                if (!(waitAll ? all : any)) return WAIT_TIMEOUT;
            }
        }
    }
}

}  // namespace

extern "C" {

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<ObjectPtr> objects;
    objects.reserve(nCount);
    for (DWORD i = 0; i < nCount; ++i) {
        ObjectPtr object = LookupHandle(lpHandles[i]);
        if (!object || !object->Waitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    if (bWaitAll) {
        // Waiting for all of a list that names one object twice cannot be satisfied.
        for (size_t i = 0; i < objects.size(); ++i) {
            for (size_t j = i + 1; j < objects.size(); ++j) {
                // Compares objects, not handle values, so two handles from DuplicateHandle count
                // as the same one.
                if (objects[i] == objects[j]) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return WAIT_FAILED;
                }
            }
        }
    }
    return WaitForObjects(objects, bWaitAll != FALSE, dwMilliseconds);
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

BOOL CloseHandle(HANDLE hObject) {
    uintptr_t value = reinterpret_cast<uintptr_t>(hObject);
    // Pseudo handles have no table entry, so there is nothing to release and closing them
    // succeeds.
    if (value == static_cast<uintptr_t>(-1) || value == static_cast<uintptr_t>(-2)) return TRUE;
    if (!RemoveHandle(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL DuplicateHandle(HANDLE /*hSourceProcessHandle*/, HANDLE hSourceHandle, HANDLE /*hTargetProcessHandle*/,
                     LPHANDLE lpTargetHandle, DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/, DWORD dwOptions) {
    ObjectPtr object = LookupHandle(hSourceHandle);
    if (!object) return FALSE;
    // The new handle shares the same object. Given the current-thread pseudo handle, this yields a
    // real handle that other threads can use.
    if (lpTargetHandle) *lpTargetHandle = AddHandle(object);
    if (dwOptions & DUPLICATE_CLOSE_SOURCE) CloseHandle(hSourceHandle);
    return TRUE;
}

}  // extern "C"
