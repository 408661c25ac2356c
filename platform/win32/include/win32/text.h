#pragma once
// ANSI (UTF-8) and wide (UTF-16) text, and the small string and arithmetic helpers.
#include <string>
#include <string_view>

#include "win32/types.h"

// Every ANSI code page means UTF-8 here.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

extern "C" {

// cbMultiByte / cchWideChar of -1: the input is NUL-terminated and the terminator is
// converted too. A zero output size returns the size needed.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);

// nNumber * nNumerator / nDenominator with a 64-bit product, rounded half away from zero;
// -1 when nDenominator is 0 or the result does not fit in an int.
int MulDiv(int nNumber, int nNumerator, int nDenominator);

int lstrlen(LPCSTR lpString);
int lstrlenW(LPCWSTR lpString);
LPSTR lstrcpyn(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
LPSTR lstrcpy(LPSTR lpString1, LPCSTR lpString2);
LPSTR lstrcat(LPSTR lpString1, LPCSTR lpString2);
int lstrcmp(LPCSTR lpString1, LPCSTR lpString2);
int lstrcmpi(LPCSTR lpString1, LPCSTR lpString2);

}  // extern "C"

#define lstrlenA lstrlen
#define lstrcpynA lstrcpyn
#define lstrcpyA lstrcpy
#define lstrcatA lstrcat
#define lstrcmpA lstrcmp
#define lstrcmpiA lstrcmpi

namespace win32 {
// Whole-string conversions for platform code; invalid sequences become U+FFFD.
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);
// A terminated string; a null pointer is the empty string.
std::string WideToUtf8(const char16_t* text);
}  // namespace win32
