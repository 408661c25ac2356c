// The creation hooks (WH_CBT) a program sets on its thread.
#include "internal.h"

#include <map>
#include <mutex>

using namespace user::detail;

namespace {
struct Hook {
    HOOKPROC proc;
    DWORD thread;
};
std::mutex g_hookLock;
std::map<uintptr_t, Hook>& Hooks() {
    static auto* m = new std::map<uintptr_t, Hook>;
    return *m;
}
uintptr_t g_nextHook = 1;
}  // namespace

namespace user::detail {

bool CallCbtHooks(int code, HWND hwnd, CREATESTRUCT* cs) {
    std::vector<std::pair<uintptr_t, HOOKPROC>> mine;
    {
        std::lock_guard<std::mutex> g(g_hookLock);
        for (auto& [h, hook] : Hooks())
            if (hook.thread == CurrentThreadId()) mine.emplace_back(h, hook.proc);
    }
    // The newest hook runs first, as on Windows; CallNextHookEx is how it passes on.
    CBT_CREATEWND cw{cs, nullptr};
    for (auto it = mine.rbegin(); it != mine.rend(); ++it)
        if (it->second(code, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cw)) != 0) return false;
    return true;
}

}  // namespace user::detail

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (idHook != WH_CBT || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(g_hookLock);
    uintptr_t h = g_nextHook++;
    Hooks()[h] = Hook{proc, threadId ? threadId : CurrentThreadId()};
    return reinterpret_cast<HHOOK>(h);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    std::lock_guard<std::mutex> g(g_hookLock);
    return Hooks().erase(reinterpret_cast<uintptr_t>(hook)) ? TRUE : FALSE;
}

// Each hook is called in turn by the layer itself, so passing on does nothing more.
LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }
