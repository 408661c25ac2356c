#pragma once
// The property frame: a modal dialog showing the property pages of objects,
// one tab per page, with OK, Cancel and Apply.
#include "com/com.h"
#include "user/winuser.h"

#define IDC_FRAME_APPLY 0x3021      // the Apply button
#define IDC_FRAME_TAB_FIRST 0x3100  // the tab of page i is IDC_FRAME_TAB_FIRST + i

extern "C" {
// Creates the pages (CoCreateInstance of each class as IPropertyPage), gives each
// its site and the objects, and runs the frame modally at (x, y) in the owner's
// client coordinates. OK applies the dirty pages and closes; Apply applies them
// and stays; Cancel closes. Pages that cannot be created are left out; E_FAIL
// when none can. The caption is "<caption> Properties", or "Properties".
HRESULT OleCreatePropertyFrame(HWND hwndOwner, UINT x, UINT y, LPCOLESTR lpszCaption, ULONG cObjects, LPUNKNOWN* ppUnk,
                               ULONG cPages, LPCLSID pPageClsID, LCID lcid, DWORD dwReserved, LPVOID pvReserved);
}
