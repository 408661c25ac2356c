// A library with resources of its own, for the module-state tests: its string
// 16 differs from the program's.
#include <cstring>

#include "mfc/afx.h"

namespace {

// String block 2 (ids 16..31): id 16 = "Module text", the other 15 empty.
const BYTE kBlock[] = {11,  0, 'M', 0, 'o', 0, 'd', 0, 'u', 0, 'l', 0, 'e', 0, ' ', 0, 't', 0,
                       'e', 0, 'x', 0, 't', 0, 0,   0, 0,   0, 0,   0, 0,   0, 0,   0, 0,   0,
                       0,   0, 0,   0, 0,   0, 0,   0, 0,   0, 0,   0, 0,   0, 0,   0, 0,   0};
const LUMETRA_RESOURCE kTable[] = {{6, nullptr, 2, nullptr, kBlock, sizeof kBlock}};

struct Registration {
    Registration() { LumetraRegisterResources(kTable, kTable, 1); }
    ~Registration() { LumetraUnregisterResources(kTable); }
} g_registration;

BOOL CopyOut(const CString& s, char* out, int size) {
    if (!out || size <= 0) return FALSE;
    std::strncpy(out, s, static_cast<size_t>(size - 1));
    out[size - 1] = '\0';
    return TRUE;
}

}  // namespace

extern "C" __declspec(dllexport) HINSTANCE StateModuleOwnHandle() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxGetInstanceHandle();
}

// Loads string id as the library's exported functions do: in its own state.
extern "C" __declspec(dllexport) BOOL StateModuleLoadString(UINT id, char* out, int size) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CString s;
    if (!s.LoadString(id)) return FALSE;
    return CopyOut(s, out, size);
}

// The same without switching: reads the caller's resources.
extern "C" __declspec(dllexport) BOOL StateModuleLoadStringUnmanaged(UINT id, char* out, int size) {
    CString s;
    if (!s.LoadString(id)) return FALSE;
    return CopyOut(s, out, size);
}
