// The library's ties to the rest of the system, replaceable.
#include "discburn/burn_hooks.h"

#include <atomic>

#include "burn_state.h"

namespace discburn {
namespace {
// Atomic because a hook can be replaced while job threads read it; the benchmark swaps the sleep
// hook in mid-burn.
std::atomic<PostMessageHook> g_post{nullptr};
std::atomic<MessageBoxHook> g_messageBox{nullptr};
std::atomic<SleepHook> g_sleep{nullptr};
}  // namespace

void SetPostMessageHook(PostMessageHook hook) { g_post = hook; }
void SetMessageBoxHook(MessageBoxHook hook) { g_messageBox = hook; }
void SetSleepHook(SleepHook hook) { g_sleep = hook; }

void Wait(DWORD milliseconds) {
    // One load serves both the test and the call, so a hook cleared in between cannot lead to a
    // null call.
    SleepHook hook = g_sleep;
    if (hook) {
        hook(milliseconds);
    } else {
        Sleep(milliseconds);
    }
}

bool WaitForChange(HANDLE change, DWORD milliseconds) {
    if (!change) {
        Wait(milliseconds);
        return false;
    }
    bool changed;
    if (SleepHook hook = g_sleep) {
        // A faster clock: the poll keeps the clock's pace unless a change is already there.
        changed = WaitForSingleObject(change, 0) == WAIT_OBJECT_0;
        if (!changed) {
            // The change cannot cut the hook short, so one arriving meanwhile is seen only by the
            // zero-timeout check after it; BenchSleep turns 1000 ms into 10.
            hook(milliseconds);
            changed = WaitForSingleObject(change, 0) == WAIT_OBJECT_0;
        }
    } else {
        changed = WaitForSingleObject(change, milliseconds) == WAIT_OBJECT_0;
    }
    // Without re-arming, the handle would stay signalled and the next wait would return at once.
    if (changed) FindNextChangeNotification(change);
    return changed;
}

BOOL PostNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PostMessageHook hook = g_post;
    // With no hook installed the message is dropped and reported as FALSE.
    return hook ? hook(window, message, wParam, lParam) : FALSE;
}

int ShowMessageBox(const char* text, const char* caption, UINT type) {
    MessageBoxHook hook = g_messageBox;
    return hook ? hook(nullptr, text, caption, type) : 0;
}

}  // namespace discburn
