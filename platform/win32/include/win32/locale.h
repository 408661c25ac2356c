#pragma once
// The user's locale, as far as the suite asks about it.
#include "win32/types.h"

typedef DWORD LCTYPE;

#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_ICOUNTRY 0x00000005u          // the country's code, mostly its telephone code
#define LOCALE_SISO3166CTRYNAME 0x0000005Au  // two-letter country name
#define LOCALE_SISO639LANGNAME 0x00000059u   // two-letter language name

// Answers from the POSIX locale of the user (LC_ALL, LC_TELEPHONE, LANG). Returns the
// characters written including the NUL, the size needed when cchData is 0, or 0 on failure.
int GetLocaleInfo(LCID locale, LCTYPE type, LPSTR data, int cchData);
#define GetLocaleInfoA GetLocaleInfo
