// CString::LoadString over the Win32 string tables.
#include <cstring>
#include <string>

#include "mfc/cstring.h"
#include "win32/resource.h"

BOOL CString::LoadString(UINT nID) { return LoadString(AfxGetResourceHandle(), nID); }

BOOL CString::LoadString(HINSTANCE hInstance, UINT nID) {
    // The table's own UTF-16 text, read in place: no buffer can cut it short.
    const WCHAR* text = nullptr;
    int n = ::LoadStringW(hInstance, nID, reinterpret_cast<LPWSTR>(&text), 0);
    if (n <= 0 || !text) return FALSE;
    std::string s;
    AfxAppendUtf16(s, text, n);
    // The text ends at an embedded '\0', as a copy through a C buffer would.
    *this = CString(s.data(), static_cast<int>(strnlen(s.data(), s.size())));
    return TRUE;
}
