#pragma once
// The small MFC vocabulary every other MFC header leans on: diagnostics that
// compile away, POSITION, and the module's resource handle.
#include "win32/types.h"

#ifndef ASSERT
#define ASSERT(f) ((void)0)
#endif
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(p) ((void)0)
#define ASSERT_KINDOF(class_name, object) ((void)0)
#define ASSERT_POINTER(p, type) ((void)0)
#define ASSERT_NULL_OR_POINTER(p, type) ((void)0)
#define DEBUG_ONLY(f) ((void)0)
#define TRACE(...) ((void)0)
#define TRACE0(sz) ((void)0)
#define TRACE1(sz, p1) ((void)0)
#define TRACE2(sz, p1, p2) ((void)0)
#define TRACE3(sz, p1, p2, p3) ((void)0)
#ifndef UNUSED
#define UNUSED(x) ((void)(x))
#endif
#define UNUSED_ALWAYS(x) ((void)(x))
// MFC sources often say "#define new DEBUG_NEW"; there is no debug heap here.
#define DEBUG_NEW new
#define AFXAPI
#define AFX_CDECL
#define AFX_DATA
#define AFX_CORE_DATA
#define AFX_EXT_CLASS
#define AFX_EXT_API
#define AFX_EXT_DATA
#define AFX_INLINE inline
#define AFX_STATIC static
#define AFX_STATIC_DATA static
#define AFX_COMDAT

// Address checks are advisory in MFC; here every non-null address passes.
inline BOOL AfxIsValidAddress(const void* p, UINT_PTR /*nBytes*/ = 1, BOOL /*bReadWrite*/ = TRUE) {
    return p != nullptr;
}
inline BOOL AfxIsValidString(LPCSTR p, int /*nLength*/ = -1) { return p != nullptr; }
inline BOOL AfxIsValidString(LPCWSTR p, int /*nLength*/ = -1) { return p != nullptr; }

// Before the first place of a list or map (POSITION is the Win32 core's).
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<INT_PTR>(-1)))

// The module whose resources LoadString and the dialog classes read, kept in
// the current module state (mfc/modulestate.h). It starts as the module
// itself; a program that loads a language library makes that library the
// resource handle.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
// The current module's own handle: the program's, or a library's inside
// AFX_MANAGE_STATE(AfxGetStaticModuleState()).
HINSTANCE AfxGetInstanceHandle();
