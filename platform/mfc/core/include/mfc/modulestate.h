#pragma once
// Module states: each module (the program, or a shared library built on MFC
// such as an ActiveX control) has its own instance and resource handles. The
// thread's current state is the program's unless a library switches to its
// own with AFX_MANAGE_STATE(AfxGetStaticModuleState()) at the top of a function
// that outside code calls; the previous state comes back when that scope ends.
#include "mfc/afxdefs.h"

struct AFX_MODULE_STATE {
    HINSTANCE m_hCurrentInstanceHandle;
    HINSTANCE m_hCurrentResourceHandle;
};

// The thread's current module state.
AFX_MODULE_STATE* AfxGetModuleState();
// The program's module state.
AFX_MODULE_STATE* AfxGetAppModuleState();

namespace mfc::detail {
// The state of the module holding addressInModule, made once per module.
AFX_MODULE_STATE* ModuleStateFor(const void* addressInModule);
}  // namespace mfc::detail

// The state of the module that calls it. Hidden visibility gives every shared
// object its own copy of this function, and so its own module.
__attribute__((visibility("hidden"))) inline AFX_MODULE_STATE* AfxGetStaticModuleState() {
    static const char marker = 0;
    static AFX_MODULE_STATE* const state = mfc::detail::ModuleStateFor(&marker);
    return state;
}

class AFX_MAINTAIN_STATE {
public:
    explicit AFX_MAINTAIN_STATE(AFX_MODULE_STATE* pNewState);
    ~AFX_MAINTAIN_STATE();
    AFX_MAINTAIN_STATE(const AFX_MAINTAIN_STATE&) = delete;
    AFX_MAINTAIN_STATE& operator=(const AFX_MAINTAIN_STATE&) = delete;

private:
    AFX_MODULE_STATE* m_pPrevModuleState;
};

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE afxManageState_(p)
