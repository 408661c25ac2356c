#pragma once
// Threads: waitable handles that keep their exit code after the thread ends.
#include "win32/sync.h"
#include "win32/types.h"

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define THREAD_ALL_ACCESS 0x1FFFFF

typedef DWORD (*PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

extern "C" {

HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);
DWORD ResumeThread(HANDLE hThread);
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// The priority is recorded and applied as a nice value where the system allows it.
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread);
DWORD GetCurrentThreadId(void);
// A pseudo handle meaning "the calling thread", as on Windows.
HANDLE GetCurrentThread(void);
DWORD GetThreadId(HANDLE Thread);
// Ends the calling thread with this exit code. The thread's stack is unwound (C++
// destructors run), its handle is signalled and GetExitCodeThread reports the code.
[[noreturn]] void ExitThread(DWORD dwExitCode);

}  // extern "C"
