/*
 * Checks that ExitThread, called from inside a thread procedure, ends the thread with the given
 * code, runs the destructors on its stack and leaves a held mutex abandoned. The tests wait for
 * the thread to finish before they read its exit code or g_unwound.
 */
#include <gtest/gtest.h>

#include "win32/windows.h"

namespace {

struct Flag {
    bool* set;
    ~Flag() { *set = true; }
};

bool g_unwound = false;

// Sits one call below the thread procedure, so the flag is set only if leaving the thread destroys
// the locals of this frame.
void Deeper(DWORD code) {
    Flag flag{&g_unwound};
    ExitThread(code);
}

DWORD ExitsFromDeepInside(LPVOID parameter) {
    Deeper(static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter)));
    return 1;  // never reached
}

DWORD ExitsHoldingAMutex(LPVOID parameter) {
    WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
    ExitThread(9);
}

}  // namespace

TEST(ExitThread, EndsTheThreadWithItsCodeAndUnwinds) {
    g_unwound = false;
    HANDLE thread = CreateThread(nullptr, 0, ExitsFromDeepInside, reinterpret_cast<LPVOID>(uintptr_t{42}), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(g_unwound);
    CloseHandle(thread);
}

TEST(ExitThread, MutexesHeldAreAbandoned) {
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, ExitsHoldingAMutex, mutex, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 9u);
    // An abandoned wait still gives this thread ownership, which is why ReleaseMutex follows.
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), static_cast<DWORD>(WAIT_ABANDONED));
    ReleaseMutex(mutex);
    CloseHandle(thread);
    CloseHandle(mutex);
}
