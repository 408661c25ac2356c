// Module states: each module's instance and resource handles, and the
// thread's current state.
#include <map>
#include <mutex>

#include "mfc/modulestate.h"
#include "win32/module.h"

namespace {

// Modules keep pointers to their states until the very end: the table is never
// destroyed, and map nodes never move.
struct States {
    std::mutex lock;
    std::map<HINSTANCE, AFX_MODULE_STATE> byModule;
};

States& AllStates() {
    static States* const states = new States;
    return *states;
}

AFX_MODULE_STATE* StateOf(HINSTANCE module) {
    States& s = AllStates();
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = s.byModule.try_emplace(module, AFX_MODULE_STATE{module, module}).first;
    return &it->second;
}

thread_local AFX_MODULE_STATE* t_current = nullptr;

}  // namespace

AFX_MODULE_STATE* mfc::detail::ModuleStateFor(const void* addressInModule) {
    HINSTANCE module = win32::ModuleFromAddress(addressInModule);
    return module ? StateOf(module) : AfxGetAppModuleState();
}

AFX_MODULE_STATE* AfxGetAppModuleState() {
    static AFX_MODULE_STATE* const app = StateOf(::GetModuleHandle(nullptr));
    return app;
}

AFX_MODULE_STATE* AfxGetModuleState() { return t_current ? t_current : AfxGetAppModuleState(); }

AFX_MAINTAIN_STATE::AFX_MAINTAIN_STATE(AFX_MODULE_STATE* pNewState) : m_pPrevModuleState(t_current) {
    t_current = pNewState;
}

AFX_MAINTAIN_STATE::~AFX_MAINTAIN_STATE() { t_current = m_pPrevModuleState; }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

// NULL gives the module back its own resources.
void AfxSetResourceHandle(HINSTANCE hInstResource) {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    state->m_hCurrentResourceHandle = hInstResource ? hInstResource : state->m_hCurrentInstanceHandle;
}

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
