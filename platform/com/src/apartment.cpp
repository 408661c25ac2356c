// CoInitialize(Ex)/CoUninitialize: a per-thread count and threading model, and a
// process-wide count that says whether COM is in use at all.
#include <atomic>
#include "com/com.h"
#include "com_internal.h"

namespace {

struct ThreadState {
    int count = 0;
    DWORD model = 0;
};
thread_local ThreadState t_state;
std::atomic<int> g_processCount{0};

}  // namespace

namespace com::detail {
bool ComInitializedInProcess() { return g_processCount.load() > 0; }
}  // namespace com::detail

extern "C" HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit) {
    DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
    if (t_state.count > 0) {
        if (t_state.model != model) return RPC_E_CHANGED_MODE;
        ++t_state.count;
        ++g_processCount;
        return S_FALSE;
    }
    t_state.model = model;
    t_state.count = 1;
    ++g_processCount;
    return S_OK;
}

extern "C" HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

extern "C" void CoUninitialize(void) {
    if (t_state.count == 0) return;
    --t_state.count;
    --g_processCount;
}
