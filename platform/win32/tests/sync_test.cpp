/*
 * Checks the Win32 waiting and threading calls: events, semaphores, mutexes, waits on several
 * objects, threads, critical sections and interlocked operations. Most checks wait with a time of
 * 0, which asks for an object's state without blocking; a successful wait may also change that
 * state, so the order of the checks matters. Second threads come in where ownership or wake-ups
 * are tested, and their results are read after a join or through an atomic. Waits that could hang
 * if something broke mostly carry a time limit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "win32/windows.h"

namespace {

// The parameter is a number carried in a pointer; its low 32 bits become the thread's exit code.
DWORD ReturnParameter(LPVOID parameter) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter)); }

// The parameter is an event that keeps the thread alive until the test sets it, so the test
// decides when the thread ends. An event that is never set would leave it waiting forever.
DWORD WaitForEventThenReturn7(LPVOID parameter) {
    WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
    return 7;
}

long long ElapsedMs(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(Events, AutoResetReleasesOneWaitAndManualResetStaysSet) {
    // The second argument selects manual reset and the third the starting state, so both events
    // start set.
    HANDLE autoEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    HANDLE manualEvent = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(autoEvent, nullptr);
    ASSERT_NE(manualEvent, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // The wait before this one took the signal and reset the event.
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(ResetEvent(manualEvent));
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(autoEvent);
    CloseHandle(manualEvent);
}

TEST(Events, AutoResetWakesExactlyOneOfTwoWaiters) {
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> woken{0};
    // The time limit lets the joins below return even if a wake-up is lost.
    auto waiter = [&] {
        if (WaitForSingleObject(event, 2000) == WAIT_OBJECT_0) ++woken;
    };
    std::thread a(waiter), b(waiter);
    // Gives both threads time to reach their wait, so that the signal finds two waiters.
    Sleep(50);
    SetEvent(event);
    // Looks every 10 ms for up to about 5 seconds, longer than the waiters' own limit, and goes on
    // as soon as one has woken.
    for (int i = 0; i < 500 && woken.load() == 0; ++i) Sleep(10);
    Sleep(50);  // room for a wrong second wake-up to show
    EXPECT_EQ(woken.load(), 1);
    // Releases the waiter that is left, before its 2 seconds run out.
    SetEvent(event);
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
    CloseHandle(event);
}

TEST(Events, TimeOutWaitsAboutAsLongAsAsked) {
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 60), static_cast<DWORD>(WAIT_TIMEOUT));
    // Whole milliseconds are cut off and not rounded, so 59.9 ms counts as 59; hence one less than
    // the 60 asked for.
    EXPECT_GE(ElapsedMs(start), 59);
    CloseHandle(event);
}

TEST(Events, NamedEventsAreSharedAndOpenable) {
    HANDLE first = CreateEvent(nullptr, TRUE, FALSE, "Win32Test.Named");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = CreateEvent(nullptr, TRUE, FALSE, "Win32Test.Named");
    ASSERT_NE(second, nullptr);
    // The call succeeds and gives a handle to the existing event; only the last error tells this
    // apart from a new one, so it has to be read before another call changes it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    HANDLE opened = OpenEvent(EVENT_ALL_ACCESS, FALSE, "Win32Test.Named");
    ASSERT_NE(opened, nullptr);
    // Set through one handle and seen through the other two. The event is manual-reset, so the
    // first wait leaves it set for the second.
    SetEvent(second);
    EXPECT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(opened, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // A different kind of object cannot take the name.
    EXPECT_EQ(CreateMutex(nullptr, FALSE, "Win32Test.Named"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(first);
    CloseHandle(second);
    CloseHandle(opened);
    // The name goes with the last handle.
    EXPECT_EQ(OpenEvent(EVENT_ALL_ACCESS, FALSE, "Win32Test.Named"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Semaphores, CountAndMaximum) {
    // Starts with a count of 1 and allows 2 at most. One wait brings it to 0, and releasing 2
    // brings it to 2 and reports the 0 from before.
    HANDLE semaphore = CreateSemaphore(nullptr, 1, 2, nullptr);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 0);
    // One more would make 3, above the maximum. The failed release adds nothing: just two waits
    // succeed afterwards.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // A starting count above the maximum is refused.
    EXPECT_EQ(CreateSemaphore(nullptr, 3, 2, nullptr), nullptr);
    CloseHandle(semaphore);
}

TEST(Mutexes, RecursiveOwnershipAndOnlyTheOwnerReleases) {
    HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    // Created as owned, so this wait makes it owned twice, and it takes two releases to free it.
    // The third release below then fails.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));  // recursion
    DWORD other = 0;
    BOOL otherReleased = TRUE;
    // Ownership belongs to a thread, so another thread is needed to show that it can neither take
    // nor release the mutex.
    std::thread t([&] {
        other = WaitForSingleObject(mutex, 20);
        otherReleased = ReleaseMutex(mutex);
    });
    t.join();
    EXPECT_EQ(other, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(otherReleased);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(mutex);
}

TEST(Mutexes, OwnerEndingAbandonsTheMutex) {
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    // The thread ends while it still owns the mutex.
    std::thread t([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0)); });
    t.join();
    // An abandoned wait still hands over the mutex, so it must be released like any other. The
    // report comes once: the next wait is an ordinary success.
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), static_cast<DWORD>(WAIT_ABANDONED_0));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST(WaitForMultipleObjects, AnyGivesTheLowestSignalledIndex) {
    HANDLE events[3];
    for (HANDLE& e : events) e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Index 2 is set before index 1, yet the result is 1: position in the array decides, not the
    // order of setting.
    SetEvent(events[2]);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    ResetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 2));
    for (HANDLE e : events) CloseHandle(e);
}

TEST(WaitForMultipleObjects, AllWaitsForEveryObjectAndTakesThemTogether) {
    HANDLE a = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    HANDLE b = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[2] = {a, b};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    // A wait-all that timed out took nothing.
    EXPECT_EQ(WaitForSingleObject(a, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // The check above used up this event's signal, so it is set again. It then stays set until the
    // other one joins it.
    SetEvent(a);
    std::thread setter([&] {
        Sleep(30);
        SetEvent(b);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
    setter.join();
    EXPECT_EQ(WaitForSingleObject(a, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // both auto-reset taken
    EXPECT_EQ(WaitForSingleObject(b, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(a);
    CloseHandle(b);
}

TEST(WaitForMultipleObjects, BadArgumentsFail) {
    HANDLE event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    // A wait on no objects at all is an error.
    EXPECT_EQ(WaitForMultipleObjects(0, &event, FALSE, 0), WAIT_FAILED);
    // One bad handle fails the whole call, even though the event before it is already set.
    HANDLE bogus[2] = {event, reinterpret_cast<HANDLE>(0x12344)};
    EXPECT_EQ(WaitForMultipleObjects(2, bogus, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The same object twice is refused when waiting for all.
    HANDLE twice[2] = {event, event};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);  // closed
    EXPECT_FALSE(CloseHandle(event));
}

TEST(Threads, ExitCodeIdAndHandleOutliveTheThread) {
    HANDLE gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    // The gate is still closed, so the thread is certain to be running for the checks of its id
    // and of STILL_ACTIVE.
    HANDLE thread = CreateThread(nullptr, 0, WaitForEventThenReturn7, gate, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(thread), id);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(thread, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(gate);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    Sleep(20);
    // Long after it ended, the handle is still signalled and keeps the code.
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    HANDLE copy = nullptr;
    // Closing the source in the same call turns the copy into a move: the old handle value stops
    // working, and the new one still gives the exit code.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
    EXPECT_FALSE(GetExitCodeThread(thread, &code));  // the source was closed
    ASSERT_TRUE(GetExitCodeThread(copy, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(copy);
    CloseHandle(gate);
}

TEST(Threads, SuspendedThreadRunsOnlyAfterResume) {
    HANDLE thread =
        CreateThread(nullptr, 64 * 1024, ReturnParameter, reinterpret_cast<LPVOID>(42), CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    // A suspended thread has not ended, so its handle is not signalled.
    EXPECT_EQ(WaitForSingleObject(thread, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    // Returns the suspend count from before the call; 1 means that this call let the thread run.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 42u);
    CloseHandle(thread);
}

TEST(Threads, PriorityIsRecordedAndCheckedAndWaitAnyTakesAThread) {
    HANDLE gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, WaitForEventThenReturn7, gate, 0, nullptr);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));  // recorded even without the right to raise
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
    // A value that is not one of the accepted levels is refused.
    EXPECT_FALSE(SetThreadPriority(thread, 5));
    // The changes above belong to the other thread; the calling thread keeps its own priority.
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE handles[2] = {never, thread};
    // Opened only now, so that the thread was alive for the priority checks. Its end signals the
    // handle at index 1, while index 0 is never set.
    SetEvent(gate);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 5000), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    CloseHandle(never);
    CloseHandle(thread);
    CloseHandle(gate);
}

TEST(CriticalSections, RecursiveAndExclusive) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner again
    BOOL otherGotIt = TRUE;
    std::thread t([&] { otherGotIt = TryEnterCriticalSection(&cs); });
    t.join();
    EXPECT_FALSE(otherGotIt);
    // Entered twice, so left twice; with one leave missing, the workers below would block forever.
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);

    // A plain variable: adding one is a read and a write, so without the lock two threads could
    // lose updates and end below 2 x 10000.
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            EnterCriticalSection(&cs);
            ++counter;
            LeaveCriticalSection(&cs);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
    DeleteCriticalSection(&cs);
}

TEST(Interlocked, ReturnValuesFollowWindows) {
    // Increment and decrement return the new value, while the exchange calls return the old one: 9
    // + 3 stores 12 but returns 9.
    LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    EXPECT_EQ(value, 12);
    // The last argument is the value to compare with: 11 is not 12, so nothing is stored. The
    // result is the old value either way, and comparing it with that argument tells whether the
    // swap took place.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 11), 12);  // no swap
    EXPECT_EQ(value, 12);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
    EXPECT_EQ(value, 1);
    PVOID pointer = nullptr;
    int target = 0;
    EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &target, nullptr), nullptr);
    EXPECT_EQ(pointer, &target);
}
