// Events, semaphores and mutexes.
#include <vector>

#include "kernel_object.h"
#include "win32/sync.h"

using namespace win32::detail;

namespace {

// Implements events, semaphores and mutexes as kernel objects behind handles. IsSignalled tells
// whether a thread could take the object now, Acquire applies the effect of taking it, and a true
// result means an abandoned mutex was taken over. The objects have no lock of their own: the
// functions here change their state under WaitLock(), then notify waiters before letting go.
// Creation goes through CreateNamed and opening through OpenNamed, so names follow one set of
// rules for the three kinds. Owned mutexes are also listed per thread, so that a thread's end can
// free them.
class Event : public KernelObject {
public:
    Event(bool manualReset, bool signalled)
        : KernelObject(ObjectKind::Event), manualReset_(manualReset), signalled_(signalled) {}
    bool Waitable() const override { return true; }
    bool IsSignalled(DWORD) const override { return signalled_; }
    // Taking an auto-reset event clears it, so one signal satisfies one wait; a manual-reset event
    // stays signalled until ResetEvent.
    bool Acquire(DWORD) override {
        if (!manualReset_) signalled_ = false;
        return false;
    }
    void Set(bool signalled) { signalled_ = signalled; }

private:
    bool manualReset_;
    bool signalled_;
};

// The count stays between 0 and maximum_. Release guards the upper bound, but Acquire decrements
// unchecked and relies on IsSignalled having been true under the same lock.
class Semaphore : public KernelObject {
public:
    Semaphore(LONG count, LONG maximum) : KernelObject(ObjectKind::Semaphore), count_(count), maximum_(maximum) {}
    bool Waitable() const override { return true; }
    bool IsSignalled(DWORD) const override { return count_ > 0; }
    bool Acquire(DWORD) override {
        --count_;
        return false;
    }
    bool Release(LONG count, LONG* previous) {
        // Comparing with the remaining room avoids overflowing count_ + count. At count 3 of 5,
        // releasing 2 gives 5, while releasing 3 is refused and changes nothing.
        if (count <= 0 || count > maximum_ - count_) return false;
        if (previous) *previous = count_;
        count_ += count;
        return true;
    }

private:
    LONG count_;
    LONG maximum_;
};

// An owner_ of 0 means free. Instances must be held by a shared_ptr, because Acquire calls
// shared_from_this().
class Mutex : public KernelObject, public std::enable_shared_from_this<Mutex> {
public:
    Mutex() : KernelObject(ObjectKind::Mutex) {}
    bool Waitable() const override { return true; }
    bool IsSignalled(DWORD threadId) const override { return owner_ == 0 || owner_ == threadId; }
    bool Acquire(DWORD threadId) override {
        // The owner taking it again only deepens recursion_; each such Acquire needs its own
        // Release.
        if (owner_ == threadId) {
            ++recursion_;
            return false;
        }
        owner_ = threadId;
        recursion_ = 1;
        // This writes to the calling thread's list, so threadId must be the caller's own id.
        NoteMutexOwned(shared_from_this());
        // Abandonment is reported once, to the next new owner, and then forgotten.
        bool wasAbandoned = abandoned_;
        abandoned_ = false;
        return wasAbandoned;
    }
    bool Release(DWORD threadId) {
        if (owner_ != threadId || recursion_ == 0) return false;
        if (--recursion_ == 0) owner_ = 0;
        return true;
    }
    // The owning thread ended without releasing.
    void Abandon(DWORD threadId) {
        // The thread's list can still hold mutexes it has released, perhaps owned by another
        // thread by now; those must stay untouched.
        if (owner_ != threadId) return;
        owner_ = 0;
        recursion_ = 0;
        abandoned_ = true;
    }

private:
    DWORD owner_ = 0;
    DWORD recursion_ = 0;
    bool abandoned_ = false;
};

// Mutexes this thread has owned; those still owned when it ends are abandoned.
struct OwnedMutexes {
    // Weak pointers, so that being listed does not keep a mutex alive after its handles are gone.
    std::vector<std::weak_ptr<Mutex>> mutexes;
    DWORD threadId = 0;
    ~OwnedMutexes() {
        if (mutexes.empty()) return;
        std::lock_guard<std::mutex> guard(WaitLock());
        for (auto& weak : mutexes) {
            if (auto mutex = weak.lock()) mutex->Abandon(threadId);
        }
        NotifyWaiters();
    }
};
thread_local OwnedMutexes t_owned;

// Creates a possibly named object: an existing object of the same name and kind is
// opened instead (last error ERROR_ALREADY_EXISTS).
HANDLE CreateNamed(LPCSTR name, ObjectPtr created) {
    // Unnamed objects skip the name table and are new each time.
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_SUCCESS);
        return AddHandle(std::move(created));
    }
    bool existed = false;
    ObjectPtr object = FindOrAddNamed(name, created, &existed);
    // A name already used by another kind of object cannot be shared, so the call fails instead of
    // returning a handle of the wrong kind.
    if (existed && object->kind() != created->kind()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HANDLE handle = AddHandle(object);
    // Set last, after AddHandle, because CreateMutex reads this value to learn whether its object
    // is new.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenNamed(LPCSTR name, ObjectKind kind) {
    ObjectPtr object = name ? FindNamed(name) : nullptr;
    if (!object) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (object->kind() != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return AddHandle(object);
}

}  // namespace

namespace win32::detail {
// Does the work of the OwnedMutexes destructor on request; clearing the list leaves the destructor
// nothing to repeat.
void AbandonMutexesOfThisThread() {
    if (t_owned.mutexes.empty()) return;
    std::lock_guard<std::mutex> guard(WaitLock());
    for (auto& weak : t_owned.mutexes) {
        if (auto mutex = weak.lock()) mutex->Abandon(t_owned.threadId);
    }
    t_owned.mutexes.clear();
    NotifyWaiters();
}

void NoteMutexOwned(const ObjectPtr& mutex) {
    t_owned.threadId = ThreadIdOfCaller();
    auto& list = t_owned.mutexes;
    // Entries of destroyed mutexes are dropped whenever a new one is noted.
    for (auto it = list.begin(); it != list.end();) it = it->expired() ? list.erase(it) : std::next(it);
    list.push_back(std::static_pointer_cast<Mutex>(mutex));
}
}  // namespace win32::detail

extern "C" {

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
    return CreateNamed(lpName, std::make_shared<Event>(bManualReset != FALSE, bInitialState != FALSE));
}

HANDLE OpenEvent(DWORD, BOOL, LPCSTR lpName) { return OpenNamed(lpName, ObjectKind::Event); }

static BOOL SetEventState(HANDLE hEvent, bool signalled) {
    auto event = LookupAs<Event>(hEvent, ObjectKind::Event);
    if (!event) return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    event->Set(signalled);
    // Only signalling can let a waiter through, so a reset wakes nobody.
    if (signalled) NotifyWaitersOf(event.get());
    return TRUE;
}

BOOL SetEvent(HANDLE hEvent) { return SetEventState(hEvent, true); }
BOOL ResetEvent(HANDLE hEvent) { return SetEventState(hEvent, false); }

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName) {
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed(lpName, std::make_shared<Semaphore>(lInitialCount, lMaximumCount));
}

HANDLE OpenSemaphore(DWORD, BOOL, LPCSTR lpName) { return OpenNamed(lpName, ObjectKind::Semaphore); }

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
    auto semaphore = LookupAs<Semaphore>(hSemaphore, ObjectKind::Semaphore);
    if (!semaphore) return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    if (!semaphore->Release(lReleaseCount, lpPreviousCount)) {
        // Release gives no reason for refusing; with a positive count it can only be lack of room.
        SetLastError(lReleaseCount <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    NotifyWaitersOf(semaphore.get());
    return TRUE;
}

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
    auto mutex = std::make_shared<Mutex>();
    HANDLE handle = CreateNamed(lpName, mutex);
    // An existing named mutex is opened, not taken.
    if (handle && bInitialOwner && GetLastError() != ERROR_ALREADY_EXISTS) {
        std::lock_guard<std::mutex> guard(WaitLock());
        // Here the name was new or absent, so this mutex is the object behind the handle.
        mutex->Acquire(ThreadIdOfCaller());
    }
    return handle;
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR lpName) { return OpenNamed(lpName, ObjectKind::Mutex); }

BOOL ReleaseMutex(HANDLE hMutex) {
    auto mutex = LookupAs<Mutex>(hMutex, ObjectKind::Mutex);
    if (!mutex) return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    if (!mutex->Release(ThreadIdOfCaller())) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Also runs after an inner release; IsSignalled then still refuses other threads.
    NotifyWaitersOf(mutex.get());
    return TRUE;
}

}  // extern "C"
