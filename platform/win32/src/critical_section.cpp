// Critical sections: a recursive pthread mutex kept in the structure's own storage.
#include <pthread.h>

#include <new>

#include "kernel_object.h"
#include "win32/sync.h"

// Lock() reinterprets Storage as a mutex, so the mutex must fit there and need no stricter
// alignment than 8 bytes.
static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::Storage));
static_assert(alignof(pthread_mutex_t) <= 8);

namespace {
pthread_mutex_t* Lock(LPCRITICAL_SECTION cs) { return reinterpret_cast<pthread_mutex_t*>(cs->Storage); }
}  // namespace

extern "C" {

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    *lpCriticalSection = CRITICAL_SECTION{};
    // The structure is reset before the mutex is built, since a reset afterwards would wipe it. No
    // function here changes LockCount again.
    lpCriticalSection->LockCount = -1;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(Lock(lpCriticalSection), &attr);
    pthread_mutexattr_destroy(&attr);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
    InitializeCriticalSection(lpCriticalSection);
    lpCriticalSection->SpinCount = dwSpinCount;
    return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) { pthread_mutex_destroy(Lock(lpCriticalSection)); }

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    pthread_mutex_lock(Lock(lpCriticalSection));
    // The owner and the count are written only after the mutex is held, which is what protects
    // them.
    lpCriticalSection->OwningThread =
        reinterpret_cast<HANDLE>(static_cast<uintptr_t>(win32::detail::ThreadIdOfCaller()));
    ++lpCriticalSection->RecursionCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    // As the mutex is recursive, this also succeeds when the caller already owns it, and the count
    // then goes from 1 to 2.
    if (pthread_mutex_trylock(Lock(lpCriticalSection)) != 0) return FALSE;
    lpCriticalSection->OwningThread =
        reinterpret_cast<HANDLE>(static_cast<uintptr_t>(win32::detail::ThreadIdOfCaller()));
    ++lpCriticalSection->RecursionCount;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    // The bookkeeping comes before the unlock, because another thread may take the mutex and write
    // these fields right after it. Only the outermost leave clears the owner: after two enters,
    // the first leave takes the count from 2 to 1.
    if (--lpCriticalSection->RecursionCount == 0) lpCriticalSection->OwningThread = nullptr;
    pthread_mutex_unlock(Lock(lpCriticalSection));
}

}  // extern "C"
