// UTF-8 (every ANSI code page) and UTF-16 conversions, MulDiv and the lstr helpers.
#include <climits>
#include <cstring>
#include <strings.h>

#include "win32/error.h"
#include "win32/text.h"

namespace {

// It lies below 0x10000, so each replacement costs one UTF-16 unit, or the three bytes EF BF BD in
// UTF-8.
const char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; invalid input (bad lead or trail bytes, overlong
// forms, surrogates, beyond U+10FFFF, truncation) gives U+FFFD for one byte and `valid` false.
char32_t DecodeUtf8(const unsigned char* text, size_t length, size_t& i, bool& valid) {
    // The caller must ensure i < length, since the lead byte is read before any bounds check. Each
    // path below moves i forward by at least one, which is what lets the loop in ToWide end.
    unsigned char lead = text[i];
    valid = true;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int trail = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    // The lead's high bits tell how many trail bytes follow, and its low bits start the code.
    // `minimum` is the smallest code that needs this length, so an overlong form shows up later:
    // C0 80 decodes to 0, below 0x80.
    if ((lead & 0xE0) == 0xC0) {
        trail = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        trail = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        trail = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        valid = false;
        ++i;
        return kReplacement;
    }
    // length - i still counts the lead, so it has to exceed `trail`. For E2 82 at the end of the
    // text it is 2 against a trail of 2: the lead is replaced alone, and 82 is then decoded as a
    // lead of its own and replaced too.
    if (length - i <= static_cast<size_t>(trail)) {
        valid = false;
        ++i;
        return kReplacement;
    }
    // i stays on the lead until the whole sequence has passed, so a byte that breaks it is decoded
    // again by the next call. C3 41 gives U+FFFD and then a plain 'A'.
    for (int k = 1; k <= trail; ++k) {
        unsigned char c = text[i + k];
        if ((c & 0xC0) != 0x80) {
            valid = false;
            ++i;
            return kReplacement;
        }
        // Each trail byte adds six bits. For E2 82 AC the code goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (c & 0x3F);
    }
    // The upper limit needs its own test because four bytes can hold more than Unicode allows: F4
    // 90 80 80 decodes to 0x110000.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        valid = false;
        ++i;
        return kReplacement;
    }
    i += trail + 1;
    return code;
}

// Decodes one UTF-16 unit or pair; an unpaired surrogate gives U+FFFD.
char32_t DecodeUtf16(const char16_t* text, size_t length, size_t& i, bool& valid) {
    // i moves past the unit at once, so text[i] below is the candidate second half. When that is
    // no low surrogate it is left for the next call, and only the first unit is replaced.
    char16_t unit = text[i++];
    valid = true;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (i < length && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
            // D83D DE00 gives 0x3D << 10 = 0xF400, plus 0x10000 and 0x200, which is 0x1F600.
            char32_t code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i] - 0xDC00);
            ++i;
            return code;
        }
        valid = false;
        return kReplacement;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        valid = false;
        return kReplacement;
    }
    return unit;
}

// Expects a code up to 0x10FFFF, as the decoders deliver. Taking off 0x10000 leaves 20 bits, ten
// for each surrogate: 0x1F600 becomes 0xF600 and is stored as D83D DE00.
void AppendUtf16(std::u16string& out, char32_t code) {
    if (code >= 0x10000) {
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(code));
    }
}

// The lead byte carries the length mark and the top bits, each later byte six more: 0x20AC is
// stored as E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Appends to `out` without clearing it. A strict conversion stops at the first invalid sequence
// and leaves the text so far, with its U+FFFD, in `out`, so callers must drop `out` on false.
bool ToWide(std::string_view text, std::u16string& out, bool strict) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    bool allValid = true;
    while (i < text.size()) {
        bool valid;
        AppendUtf16(out, DecodeUtf8(bytes, text.size(), i, valid));
        allValid = allValid && valid;
        if (!valid && strict) return false;
    }
    return allValid || !strict;
}

// *usedDefault is only ever set to true, so the caller has to start it at false. It may be null,
// and a strict failure does not touch it.
bool ToUtf8(std::u16string_view text, std::string& out, bool strict, bool* usedDefault) {
    size_t i = 0;
    while (i < text.size()) {
        bool valid;
        AppendUtf8(out, DecodeUtf16(text.data(), text.size(), i, valid));
        if (!valid) {
            if (strict) return false;
            if (usedDefault) *usedDefault = true;
        }
    }
    return true;
}

// The number only decides acceptance and is not passed to the converters. Text marked 1252 is
// therefore read as UTF-8 too, where a lone byte E9 is invalid.
bool KnownCodePage(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP || codePage == CP_THREAD_ACP ||
           codePage == CP_UTF8 || codePage == 1252 || codePage == 28591;
}

}  // namespace

namespace win32 {

std::u16string Utf8ToWide(std::string_view text) {
    std::u16string out;
    ToWide(text, out, false);
    return out;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    ToUtf8(text, out, false, nullptr);
    return out;
}

// Null gives an empty string; otherwise the text ends at its first zero unit, unlike the view
// overload, which converts embedded zeros.
std::string WideToUtf8(const char16_t* text) { return text ? WideToUtf8(std::u16string_view(text)) : std::string(); }

}  // namespace win32

extern "C" {

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
    // A null output buffer is accepted only with a size of 0, the request for the needed length.
    // -1 is the one negative input length with a meaning.
    if (!KnownCodePage(CodePage) || lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (cchWideChar > 0 && lpWideCharStr == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted and counted like any other character, so "abc" returns
    // 4. With an explicit length no terminator is added.
    size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::u16string wide;
    if (!ToWide(std::string_view(lpMultiByteStr, length), wide, (dwFlags & MB_ERR_INVALID_CHARS) != 0)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (wide.size() > INT_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The size query comes after the full conversion, so it returns the exact count and reports
    // invalid input just as the real call would.
    if (cchWideChar == 0) return static_cast<int>(wide.size());
    // A short buffer is left untouched rather than filled with part of the text.
    if (wide.size() > static_cast<size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(char16_t));
    return static_cast<int>(wide.size());
}

// The caller's default character is ignored: an unpaired surrogate becomes U+FFFD, three bytes in
// the output.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR, LPBOOL lpUsedDefaultChar) {
    if (!KnownCodePage(CodePage) || lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 ||
        cbMultiByte < 0 || (cbMultiByte > 0 && lpMultiByteStr == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t length = 0;
    if (cchWideChar == -1) {
        while (lpWideCharStr[length] != 0) ++length;
        ++length;
    } else {
        length = static_cast<size_t>(cchWideChar);
    }
    std::string out;
    bool usedDefault = false;
    if (!ToUtf8(std::u16string_view(lpWideCharStr, length), out, (dwFlags & WC_ERR_INVALID_CHARS) != 0, &usedDefault)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Written before the size checks, so a size query and a call with too small a buffer report it
    // as well. The failures above leave it unset.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    if (out.size() > INT_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cbMultiByte == 0) return static_cast<int>(out.size());
    if (out.size() > static_cast<size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpMultiByteStr, out.data(), out.size());
    return static_cast<int>(out.size());
}

// Both signs are taken off first so that rounding works on magnitudes. MulDiv(-7, 1, 2) computes
// (7 + 1) / 2 = 4 and returns -4.
int MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0) return -1;
    // Two 32-bit factors give at most 2^62, so the 64-bit product cannot overflow.
    long long product = static_cast<long long>(nNumber) * nNumerator;
    bool negative = (product < 0) != (nDenominator < 0);
    unsigned long long magnitude =
        product < 0 ? 0ULL - static_cast<unsigned long long>(product) : static_cast<unsigned long long>(product);
    unsigned long long divisor = nDenominator < 0
                                     ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(nDenominator))
                                     : static_cast<unsigned long long>(nDenominator);
    // Half away from zero: add half the divisor to the magnitude before dividing.
    unsigned long long quotient = (magnitude + divisor / 2) / divisor;
    // The negative side reaches one further, to -2147483648. The failure value -1 is also a valid
    // result, as for MulDiv(-1, 1, 1), so callers cannot tell the two apart.
    if (negative ? quotient > 2147483648ULL : quotient > 2147483647ULL) return -1;
    return negative ? static_cast<int>(0LL - static_cast<long long>(quotient)) : static_cast<int>(quotient);
}

int lstrlen(LPCSTR lpString) { return lpString ? static_cast<int>(std::strlen(lpString)) : 0; }

// Counts UTF-16 units, not characters: U+1F600 counts as 2.
int lstrlenW(LPCWSTR lpString) {
    if (!lpString) return 0;
    int n = 0;
    while (lpString[n]) ++n;
    return n;
}

// iMaxLength includes the terminator: "abcdef" with 4 stores "abc", and with 1 an empty string.
LPSTR lstrcpyn(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    if (!lpString1 || !lpString2 || iMaxLength <= 0) return nullptr;
    int i = 0;
    for (; i < iMaxLength - 1 && lpString2[i]; ++i) lpString1[i] = lpString2[i];
    lpString1[i] = '\0';
    return lpString1;
}

// lpString1 must have room for all of lpString2 and its terminator, as no size is passed.
LPSTR lstrcpy(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2) return nullptr;
    return std::strcpy(lpString1, lpString2);
}

LPSTR lstrcat(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2) return nullptr;
    return std::strcat(lpString1, lpString2);
}

// Null compares as an empty string. strcmp promises only the sign of its result, so it is reduced
// to -1, 0 or 1.
int lstrcmp(LPCSTR lpString1, LPCSTR lpString2) {
    int r = std::strcmp(lpString1 ? lpString1 : "", lpString2 ? lpString2 : "");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int lstrcmpi(LPCSTR lpString1, LPCSTR lpString2) {
    int r = strcasecmp(lpString1 ? lpString1 : "", lpString2 ? lpString2 : "");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

}  // extern "C"
