// ProgIDs: HKCR\<ProgID>\CLSID and HKCR\CLSID\{...}\ProgID.
#include "com/com.h"
#include "win32/text.h"
#include "registry_access.h"

namespace com {

// Maps ProgIDs to CLSIDs and back through the registry, and writes or removes those entries.
// RegisterProgID writes both directions, so a lookup either way reads a single value. The wide
// exported calls convert their text to or from UTF-8 around the narrow registry helpers.
HRESULT CLSIDFromProgIDA(const char* progId, CLSID* clsid) {
    if (!progId || !clsid) return E_INVALIDARG;
    std::string text;
    // An empty ProgID is refused before the lookup, which would otherwise read the key "\CLSID". A
    // missing key and unparsable text both end in GUID_NULL and CO_E_CLASSSTRING.
    if (!*progId || !detail::ReadClassesString(std::string(progId) + "\\CLSID", nullptr, &text) ||
        !ParseGuid(text.c_str(), clsid)) {
        *clsid = GUID_NULL;
        return CO_E_CLASSSTRING;
    }
    return S_OK;
}

HRESULT RegisterProgID(REFCLSID clsid, const char* progId, const char* description) {
    if (!progId || !*progId) return E_INVALIDARG;
    std::string key(progId);
    // The writes run in this order and stop at the first that fails. A null description is stored
    // as empty text.
    bool ok = detail::WriteClassesString(key, nullptr, description ? description : "") &&
              detail::WriteClassesString(key + "\\CLSID", nullptr, GuidToString(clsid)) &&
              detail::WriteClassesString("CLSID\\" + GuidToString(clsid) + "\\ProgID", nullptr, key);
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterProgID(const char* progId) {
    if (!progId || !*progId) return E_INVALIDARG;
    return detail::DeleteClassesTree(progId) ? S_OK : SELFREG_E_CLASS;
}

}  // namespace com

extern "C" HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    // The temporary UTF-8 string lives until the call returns, so its c_str() stays valid.
    return com::CLSIDFromProgIDA(win32::WideToUtf8(lpszProgID).c_str(), lpclsid);
}

extern "C" HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
    if (!lplpszProgID) return E_INVALIDARG;
    *lplpszProgID = nullptr;
    std::string text;
    if (!com::detail::ReadClassesString("CLSID\\" + com::GuidToString(clsid) + "\\ProgID", nullptr, &text))
        return REGDB_E_CLASSNOTREG;
    *lplpszProgID = com::CoTaskStrDup(win32::Utf8ToWide(text));
    return *lplpszProgID ? S_OK : E_OUTOFMEMORY;
}
