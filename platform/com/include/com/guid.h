#pragma once
// GUIDs: the 16-byte identifiers of classes and interfaces, their text form
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" and comparison.
//
// DEFINE_GUID defines a GUID where its header declares it. Each shared object keeps
// its own hidden copy, so modules that name the same GUIDs never clash when loaded
// into one process, and no source file has to provide the storage.
#include <cstring>
#include <string>
#include "com/comdef.h"

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
static_assert(sizeof(GUID) == 16);

typedef GUID IID;
typedef GUID CLSID;
typedef GUID FMTID;
typedef GUID* LPGUID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const FMTID& REFFMTID;

#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    __attribute__((visibility("hidden"))) inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

DEFINE_GUID(GUID_NULL, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL
#define FMTID_NULL GUID_NULL

extern "C" {
// Writes "{...}" (38 characters and the terminator); returns the characters written
// including the terminator, or 0 when cchMax is too small.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
// Both return a CoTaskMemAlloc'ed string.
HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
// Parses "{...}"; CO_E_CLASSSTRING on a malformed text. CLSIDFromString also accepts a
// ProgID registered under HKEY_CLASSES_ROOT.
HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid);
}

namespace com {
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as the registry keys hold it.
std::string GuidToString(REFGUID guid);
// Parses the braced text form (case-insensitive); false when malformed.
bool ParseGuid(const char* text, GUID* guid);
bool ParseGuid(const char16_t* text, GUID* guid);
// An ordering for maps keyed by GUID.
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};
}  // namespace com
