#pragma once
// The kernel-object core shared by events, semaphores, mutexes, threads, processes and
// files: a table of reference-counted objects behind handle values, and one lock under
// which every wait and signal runs; each waiting thread sleeps on a condition of its own.
#include <condition_variable>
#include <memory>
#include <mutex>

#include "win32/error.h"
#include "win32/types.h"

namespace win32::detail {

enum class ObjectKind { Event, Semaphore, Mutex, Thread, Process, ProcessThread, File, Find, ChangeNotification };

class KernelObject {
public:
    explicit KernelObject(ObjectKind kind) : kind_(kind) {}
    virtual ~KernelObject() = default;
    ObjectKind kind() const { return kind_; }

    // The wait protocol, always called with WaitLock() held.
    virtual bool Waitable() const { return false; }
    virtual bool IsSignalled(DWORD /*threadId*/) const { return false; }
    // Takes what a satisfied wait takes (auto-reset, a semaphore count, mutex
    // ownership). Returns true when the object was an abandoned mutex.
    virtual bool Acquire(DWORD /*threadId*/) { return false; }

private:
    ObjectKind kind_;
};

using ObjectPtr = std::shared_ptr<KernelObject>;

// The single lock behind every wait and signal.
std::mutex& WaitLock();
void NotifyWaiters();  // call with WaitLock() held, after a state change
// Wakes only the threads waiting for `object` (with WaitLock() held, after it became
// signalled), so a busy process's events do not wake every waiting thread.
void NotifyWaitersOf(const KernelObject* object);
// Blocks until the next NotifyWaiters (or a spurious wake-up); `lock` holds WaitLock().
void WaitForChange(std::unique_lock<std::mutex>& lock);

HANDLE AddHandle(ObjectPtr object);
// The object behind a handle, or null (last error ERROR_INVALID_HANDLE).
ObjectPtr LookupHandle(HANDLE handle);
bool RemoveHandle(HANDLE handle);

// The object of the calling thread (created on first use for threads this layer did not start).
ObjectPtr CurrentThreadObject();

// Named objects, shared within the process. Returns the existing object of that name,
// or stores and returns `created`; `existed` tells which.
ObjectPtr FindOrAddNamed(const char* name, const ObjectPtr& created, bool* existed);
ObjectPtr FindNamed(const char* name);

// Mutex ownership bookkeeping for abandonment when a thread ends.
void NoteMutexOwned(const ObjectPtr& mutex);
// Abandons the mutexes the calling thread still owns; called as a thread ends.
void AbandonMutexesOfThisThread();

DWORD ThreadIdOfCaller();

template <class T>
std::shared_ptr<T> LookupAs(HANDLE handle, ObjectKind kind) {
    ObjectPtr object = LookupHandle(handle);
    if (!object) return nullptr;
    if (object->kind() != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::static_pointer_cast<T>(object);
}

}  // namespace win32::detail
