// printf-style formatting with Windows argument widths, for CString::Format.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "mfc/cstring.h"

namespace mfc::detail {
namespace {

// Appends one conversion printed by snprintf with a single argument.
template <class T>
void AppendOne(std::string& out, const std::string& conversion, T value) {
    // The conversion must fit the type T exactly, as snprintf can't check it; callers build it
    // with a matching length prefix.
    char small[128];
    int n = std::snprintf(small, sizeof small, conversion.c_str(), value);
    if (n < 0) return;
    // snprintf returns the full length without the terminator even when it had to cut the text. Up
    // to 127 characters are taken from the stack buffer; a result of 200 is printed again into 201
    // bytes.
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), conversion.c_str(), value);
    out.append(big.data(), static_cast<size_t>(n));
}

// Also serves the unsigned conversions, whose callers cast the result back and so recover the same
// 64 bits.
long long AsSigned(const FormatArg& a) {
    switch (a.kind) {
        case FormatArg::Int:
            return a.i;
        case FormatArg::UInt:
            return static_cast<long long>(a.u);
        case FormatArg::Double:
            // Casting a double outside the range of long long is undefined, so NaN, infinities and
            // values from 9.2e18 up in magnitude become 0. Others are truncated: 3.9 gives 3.
            return (std::isfinite(a.d) && std::fabs(a.d) < 9.2e18) ? static_cast<long long>(a.d) : 0;
        default:
            return static_cast<long long>(reinterpret_cast<intptr_t>(a.p));
    }
}

double AsDouble(const FormatArg& a) {
    switch (a.kind) {
        case FormatArg::Int:
            return static_cast<double>(a.i);
        case FormatArg::UInt:
            return static_cast<double>(a.u);
        case FormatArg::Double:
            return a.d;
        default:
            return 0.0;
    }
}

// The bits a conversion reads on Windows: none, l and I32 read 32 bits; ll, I64,
// I, z, j, t and q read 64; h 16; hh 8.
int LengthBits(const std::string& length) {
    if (length == "hh") return 8;
    if (length == "h") return 16;
    if (length.empty() || length == "l" || length == "I32" || length == "w") return 32;
    return 64;
}

}  // namespace

// Each conversion is parsed into flags, width, precision and length, then rebuilt for snprintf
// with a length prefix that suits the widened argument. Arguments carry their kind, so a mismatch
// is converted or printed as nothing instead of being misread. Output is appended to out, and a
// null format adds nothing.
void AppendFormatted(std::string& out, const char* format, const FormatArg* args, size_t count) {
    if (!format) return;
    size_t next = 0;
    // Hands out arguments strictly in order, including those for '*' widths and precisions. Once
    // they run out it returns false and leaves a as it was.
    auto take = [&](FormatArg& a) {
        if (next >= count) return false;
        a = args[next++];
        return true;
    };
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            const char* q = std::strchr(p, '%');
            size_t n = q ? static_cast<size_t>(q - p) : std::strlen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        // start remembers the '%', so that an unfinished or unknown conversion can be copied out
        // as written.
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        // The test of *p in the loop is needed because strchr also finds the terminating '\0' and
        // would run past the end of the format.
        std::string flags;
        while (*p && std::strchr("-+ #0", *p)) flags += *p++;
        std::string width;
        if (*p == '*') {
            ++p;
            FormatArg w{};
            long long v = take(w) ? AsSigned(w) : 0;
            // As in C, a negative '*' width means left alignment: -8 becomes the flag '-' and
            // width 8.
            if (v < 0) {
                flags += '-';
                v = -v;
            }
            // The cap keeps a stray argument from requesting an enormous padded string.
            width = std::to_string(v > 100000 ? 100000 : v);
        } else {
            while (*p >= '0' && *p <= '9') width += *p++;
        }
        std::string precision;
        // Kept apart from the digits because "%.f" means precision 0, while "%f" means the default
        // of 6; in both cases the digit string is empty.
        bool hasPrecision = false;
        if (*p == '.') {
            hasPrecision = true;
            ++p;
            if (*p == '*') {
                ++p;
                FormatArg w{};
                long long v = take(w) ? AsSigned(w) : 0;
                if (v < 0) {
                    hasPrecision = false;  // a negative precision counts as none
                } else {
                    precision = std::to_string(v > 100000 ? 100000 : v);
                }
            } else {
                while (*p >= '0' && *p <= '9') precision += *p++;
            }
        }
        std::string length;
        // Longer prefixes are tested first, otherwise the single-letter branch would take the 'I'
        // of "I64" or the first 'h' of "hh" and leave the rest to be read as the conversion.
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            length = "I64";
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            length = "I32";
            p += 3;
        } else if (p[0] == 'h' && p[1] == 'h') {
            length = "hh";
            p += 2;
        } else if (p[0] == 'l' && p[1] == 'l') {
            length = "ll";
            p += 2;
        } else if (*p && std::strchr("hlLIqjztw", *p)) {
            length = std::string(1, *p++);
        }
        const char conv = *p;
        if (conv == '\0') {
            out.append(start);  // an unfinished conversion is kept as text
            break;
        }
        ++p;
        // The parsed length prefix is left out on purpose; each case adds its own. "%-8hd" gives
        // the head "%-8" and is printed with "%-8lld".
        std::string head = "%" + flags + width;
        if (hasPrecision) head += "." + precision;

        // A conversion without its argument prints nothing.
        if (next >= count && std::strchr("diuoxXfFeEgGaAcCsSpn", conv)) continue;

        FormatArg a{};
        switch (conv) {
            case 'd':
            case 'i': {
                const bool have = take(a);
                long long v = have ? AsSigned(a) : 0;
                const int bits = LengthBits(length);
                // Narrowing gives the value Windows would have read: 70000 under "%hd" prints
                // 4464, and 200 under "%hhd" prints -56. Pointers are exempt and keep their full
                // address.
                if (have && a.kind != FormatArg::Ptr) {
                    if (bits == 8) v = static_cast<signed char>(v);
                    else if (bits == 16) v = static_cast<short>(v);
                    else if (bits == 32) v = static_cast<int32_t>(v);
                }
                AppendOne(out, head + "lld", v);
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                const bool have = take(a);
                // A negative int is sign-extended to 64 bits here, so the narrowing below matters:
                // -1 under "%x" would otherwise print sixteen f digits instead of eight.
                unsigned long long v = have ? static_cast<unsigned long long>(AsSigned(a)) : 0;
                const int bits = LengthBits(length);
                // A pointer keeps all its bits: on Windows it fitted the conversion.
                if (have && a.kind != FormatArg::Ptr) {
                    if (bits == 8) v = static_cast<uint8_t>(v);
                    else if (bits == 16) v = static_cast<uint16_t>(v);
                    else if (bits == 32) v = static_cast<uint32_t>(v);
                }
                AppendOne(out, head + "ll" + conv, v);
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A': {
                double v = take(a) ? AsDouble(a) : 0.0;
                // The parsed prefix is not repeated, as the value passed is a plain double and an
                // 'L' would make snprintf read a long double.
                AppendOne(out, head + conv, v);
                break;
            }
            case 'c':
            case 'C': {
                std::string ch;
                if (take(a)) {
                    long long v = AsSigned(a);
                    // Plain "%c" takes one byte as it is; "%C", "%lc" and "%wc" take a UTF-16
                    // unit, which may turn into several bytes. That is why the result is printed
                    // as a string below.
                    if (conv == 'c' && length != "l" && length != "w") {
                        ch.assign(1, static_cast<char>(v));
                    } else {
                        char16_t w = static_cast<char16_t>(v);
                        AfxAppendUtf16(ch, &w, 1);
                    }
                }
                // "%c" of 0 writes one NUL, as printf does.
                if (ch.size() == 1 && ch[0] == '\0' && width.empty()) {
                    out += '\0';
                } else {
                    AppendOne(out, "%" + flags + width + "s", ch.c_str());
                }
                break;
            }
            case 's':
            case 'S': {
                // Owns the converted bytes that s may point into, so it must live until the
                // AppendOne call after the branches.
                std::string text;
                const char* s = nullptr;
                if (take(a)) {
                    if (a.kind == FormatArg::Str) {
                        s = a.s;
                    } else if (a.kind == FormatArg::WStr && a.w) {
                        AfxAppendUtf16(text, a.w);
                        s = text.c_str();
                    } else if (a.kind == FormatArg::WStr32 && a.w32) {
                        // L"" text is UTF-32 here: each unit through the UTF-16 path.
                        for (const wchar_t* q = a.w32; *q; ++q) {
                            char32_t c = static_cast<char32_t>(*q);
                            if (c >= 0x10000 && c <= 0x10FFFF) {
                                // Splits a code point above 0xFFFF into a surrogate pair: 0x1F600
                                // less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00. Both
                                // halves go into one call so that they are converted together.
                                const char16_t pair[2] = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                                                          static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
                                AfxAppendUtf16(text, pair, 2);
                            } else {
                                // Values beyond 0x10FFFF are not Unicode and become the
                                // replacement character.
                                const char16_t unit = c < 0x10000 ? static_cast<char16_t>(c) : u'\uFFFD';
                                AfxAppendUtf16(text, &unit, 1);
                            }
                        }
                        s = text.c_str();
                    } else if (a.kind == FormatArg::Ptr && a.p == nullptr) {
                        s = nullptr;
                    } else {
                        s = "";  // not a string: nothing to print
                    }
                }
                // A null string prints "(null)" instead of being dereferenced. A precision in head
                // still applies: "%.3s" of "abcdef" prints "abc".
                AppendOne(out, head + "s", s ? s : "(null)");
                break;
            }
            case 'p': {
                const void* v = nullptr;
                if (take(a)) {
                    v = (a.kind == FormatArg::Str || a.kind == FormatArg::WStr || a.kind == FormatArg::WStr32 ||
                         a.kind == FormatArg::Ptr)
                            ? a.p
                            : reinterpret_cast<const void*>(static_cast<uintptr_t>(AsSigned(a)));
                }
                // Two hex digits per byte plus the terminator. Pointers print zero-padded in upper
                // case without "0x", so with 8-byte pointers 0x1A2B becomes 0000000000001A2B; any
                // precision is ignored.
                char digits[2 * sizeof(void*) + 1];
                std::snprintf(digits, sizeof digits, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v)));
                AppendOne(out, "%" + flags + width + "s", static_cast<const char*>(digits));
                break;
            }
            case 'n':
                // The argument is still consumed, so the conversions after it keep their own
                // arguments.
                take(a);  // never written through
                break;
            default:
                out.append(start, static_cast<size_t>(p - start));
                break;
        }
    }
}

// Works on a raw va_list with no kinds or count, so unlike AppendFormatted it relies on the
// caller's arguments matching the format. It only rewrites the format and leaves the conversions
// to vsnprintf.
void AppendFormattedV(std::string& out, const char* format, va_list args) {
    if (!format) return;
    // Windows length prefixes become their C99 forms; "%n" is dropped.
    std::string fmt;
    for (const char* p = format; *p;) {
        if (*p != '%') {
            fmt += *p++;
            continue;
        }
        const size_t percentAt = fmt.size();
        fmt += *p++;
        // "%%" is copied as a pair, so its second '%' isn't taken for the start of a conversion.
        if (*p == '%') {
            fmt += *p++;
            continue;
        }
        while (*p && std::strchr("-+ #0123456789.*", *p)) fmt += *p++;
        // "%I64d" becomes "%lld" and "%I32u" becomes "%u". The conversion letter itself is copied
        // as ordinary text by the next pass of the loop.
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            fmt += "ll";
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            p += 3;
        }
        if (*p == 'n') {
            // Takes its pointer argument and prints nothing; nothing is written through it.
            fmt.resize(percentAt);
            fmt += "%.0s";
            ++p;
            continue;
        }
    }
    // vsnprintf uses up the list it is given, so each of the two possible passes works on a fresh
    // copy of args.
    va_list copy;
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt.c_str(), copy);
    va_end(copy);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_copy(copy, args);
    std::vsnprintf(big.data(), big.size(), fmt.c_str(), copy);
    va_end(copy);
    out.append(big.data(), static_cast<size_t>(n));
}

}  // namespace mfc::detail
