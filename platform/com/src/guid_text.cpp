// The text form of GUIDs.
#include <cstdio>
#include <cstring>
#include "com/com.h"

namespace com {

// Converts GUIDs to and from their braced text and makes new random ones. GuidToString is the one
// formatter and ParseText the one parser, and the exported calls add argument checks, wide
// characters and task memory around them. CLSIDFromString also accepts a ProgID, which it resolves
// through the registry.
std::string GuidToString(REFGUID g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

template <class Char>
static int HexDigit(Char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <class Char>
static bool ParseText(const Char* s, GUID* g) {
    if (!s || !g) return false;
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters, then the end.
    static const char pattern[] = "{########-####-####-####-############}";
    // Holds the 32 digit values without braces or hyphens, so the fields below are addressed by
    // digit position alone.
    BYTE nibbles[32];
    int n = 0;
    for (int i = 0; i < 38; ++i) {
        Char c = s[i];
        if (c == 0) return false;
        if (pattern[i] == '#') {
            int d = HexDigit(c);
            if (d < 0) return false;
            nibbles[n++] = static_cast<BYTE>(d);
        } else if (c != static_cast<Char>(pattern[i])) {
            return false;
        }
    }
    if (s[38] != 0) return false;
    // Joins count digits, high digit first: the digits 1, A, 2, F give 0x1A2F.
    auto take = [&](int from, int count) {
        uint32_t v = 0;
        for (int k = 0; k < count; ++k) v = (v << 4) | nibbles[from + k];
        return v;
    };
    g->Data1 = take(0, 8);
    g->Data2 = static_cast<WORD>(take(8, 4));
    g->Data3 = static_cast<WORD>(take(12, 4));
    // Data4 takes two digits a byte from digit 16 on: k = 0 reads digits 16 and 17, k = 7 reads 30
    // and 31.
    for (int k = 0; k < 8; ++k) g->Data4[k] = static_cast<BYTE>(take(16 + 2 * k, 2));
    return true;
}

bool ParseGuid(const char* text, GUID* guid) { return ParseText(text, guid); }
bool ParseGuid(const char16_t* text, GUID* guid) { return ParseText(text, guid); }

}  // namespace com

extern "C" int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    // 39 is the 38 characters plus the terminator; a smaller buffer gets nothing written and a
    // return of 0.
    if (!lpsz || cchMax < 39) return 0;
    std::string text = com::GuidToString(rguid);
    for (int i = 0; i < 38; ++i) lpsz[i] = static_cast<OLECHAR>(text[i]);
    lpsz[38] = 0;
    return 39;
}

// The text is in task memory that the caller must release with CoTaskMemFree.
extern "C" HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    if (!lplpsz) return E_INVALIDARG;
    *lplpsz = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (!*lplpsz) return E_OUTOFMEMORY;
    StringFromGUID2(rclsid, *lplpsz, 39);
    return S_OK;
}

extern "C" HRESULT StringFromIID(REFIID riid, LPOLESTR* lplpsz) { return StringFromCLSID(riid, lplpsz); }

extern "C" HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
    if (!lpiid) return E_INVALIDARG;
    // A null string succeeds with GUID_NULL, whereas malformed text fails and leaves *lpiid as it
    // was.
    if (!lpsz) {
        *lpiid = GUID_NULL;
        return S_OK;
    }
    return com::ParseGuid(lpsz, lpiid) ? S_OK : E_INVALIDARG;
}

extern "C" HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
    if (!pclsid) return E_INVALIDARG;
    if (!lpsz) {
        *pclsid = GUID_NULL;
        return S_OK;
    }
    // An opening brace commits the text to being a GUID; a malformed one is not retried as a
    // ProgID.
    if (lpsz[0] == u'{') {
        if (com::ParseGuid(lpsz, pclsid)) return S_OK;
        *pclsid = GUID_NULL;
        return CO_E_CLASSSTRING;
    }
    HRESULT hr = CLSIDFromProgID(lpsz, pclsid);
    return SUCCEEDED(hr) ? hr : CO_E_CLASSSTRING;
}

#include <random>

extern "C" HRESULT CoCreateGuid(GUID* pguid) {
    if (!pguid) return E_INVALIDARG;
    static thread_local std::random_device device;
    BYTE bytes[16];
    for (int i = 0; i < 16; i += 4) {
        uint32_t r = device();
        std::memcpy(bytes + i, &r, 4);
    }
    // Only the top bits are replaced: 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes
    // 0xBF. Byte 6 is the high byte of Data3, so the third group of the text starts with 4.
    bytes[6] = static_cast<BYTE>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<BYTE>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    pguid->Data1 = (static_cast<DWORD>(bytes[0]) << 24) | (static_cast<DWORD>(bytes[1]) << 16) |
                   (static_cast<DWORD>(bytes[2]) << 8) | bytes[3];
    pguid->Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    pguid->Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::memcpy(pguid->Data4, bytes + 8, 8);
    return S_OK;
}
