// BSTR: a DWORD byte length, the UTF-16 characters, a terminator. The pointer handed
// out is to the characters.
#include <cstdlib>
#include <cstring>
#include "com/com.h"
#include "win32/text.h"

namespace {

BSTR AllocBytes(const void* data, UINT bytes) {
    // Length prefix, the bytes, and a wide terminator (two bytes; a byte-length BSTR may
    // have an odd length, so its terminator starts right after its last byte).
    auto* block = static_cast<BYTE*>(std::malloc(sizeof(DWORD) + static_cast<size_t>(bytes) + sizeof(OLECHAR) + 1));
    if (!block) return nullptr;
    DWORD length = bytes;
    std::memcpy(block, &length, sizeof length);
    BYTE* chars = block + sizeof(DWORD);
    if (data) std::memcpy(chars, data, bytes);
    else std::memset(chars, 0, bytes);
    chars[bytes] = 0;
    chars[bytes + 1] = 0;
    chars[bytes + 2] = 0;
    return reinterpret_cast<BSTR>(chars);
}

UINT WideLength(const OLECHAR* s) {
    UINT n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace

extern "C" BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    if (ui > 0x7FFFFFF0u / sizeof(OLECHAR)) return nullptr;
    return AllocBytes(strIn, ui * static_cast<UINT>(sizeof(OLECHAR)));
}

extern "C" BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz) return nullptr;
    return SysAllocStringLen(psz, WideLength(psz));
}

extern "C" BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
    if (len > 0x7FFFFFF0u) return nullptr;
    return AllocBytes(psz, len);
}

extern "C" void SysFreeString(BSTR bstrString) {
    if (bstrString) std::free(reinterpret_cast<BYTE*>(bstrString) - sizeof(DWORD));
}

extern "C" UINT SysStringByteLen(BSTR bstr) {
    if (!bstr) return 0;
    DWORD length;
    std::memcpy(&length, reinterpret_cast<BYTE*>(bstr) - sizeof(DWORD), sizeof length);
    return length;
}

extern "C" UINT SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(OLECHAR); }

extern "C" INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
    if (!pbstr) return FALSE;
    // psz may point into the old string: copy before freeing it.
    BSTR fresh = SysAllocStringLen(psz, len);
    if (!fresh) return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

extern "C" INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (!pbstr) return FALSE;
    if (!psz) {
        SysFreeString(*pbstr);
        *pbstr = nullptr;
        return TRUE;
    }
    return SysReAllocStringLen(pbstr, psz, WideLength(psz));
}

namespace com {

BSTR BstrFromUtf8(const char* text) {
    const std::u16string wide = win32::Utf8ToWide(text ? text : "");
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string Utf8FromBstr(BSTR text) {
    return text ? win32::WideToUtf8(std::u16string_view(text, SysStringLen(text))) : std::string();
}

std::string TakeUtf8(BSTR text) {
    std::string out = Utf8FromBstr(text);
    SysFreeString(text);
    return out;
}

}  // namespace com
