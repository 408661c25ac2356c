#pragma once
// CString: MFC's text string. Characters are char (TCHAR is char; UTF-8 stands
// for the ANSI code page). Index and count arguments out of range are clamped
// the way MFC clamps them, never trusted.
#include <cstdarg>
#include <cstddef>
#include <string>
#include <type_traits>

#include "mfc/afxdefs.h"

class CString;

namespace mfc::detail {

// One printf argument, captured with its real type so that Format can give each
// conversion the width it has on Windows (%d and %ld are 32-bit, %I64d 64-bit)
// and never reads an argument as something it is not.
struct FormatArg {
    enum Kind { Int, UInt, Double, Str, WStr, WStr32, Ptr } kind;
    union {
        long long i;
        unsigned long long u;
        double d;
        const char* s;
        const char16_t* w;
        const wchar_t* w32;
        const void* p;
    };
};

template <class T>
FormatArg MakeFormatArg(const T& v) {
    using D = std::decay_t<T>;
    FormatArg a{};
    if constexpr (std::is_base_of_v<CString, D>) {
        a.kind = FormatArg::Str;
        a.s = v.GetString();
    } else if constexpr (std::is_same_v<D, bool>) {
        a.kind = FormatArg::Int;
        a.i = v ? 1 : 0;
    } else if constexpr (std::is_enum_v<D>) {
        a.kind = FormatArg::Int;
        a.i = static_cast<long long>(v);
    } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
        a.kind = FormatArg::Int;
        a.i = v;
    } else if constexpr (std::is_integral_v<D>) {
        a.kind = FormatArg::UInt;
        a.u = v;
    } else if constexpr (std::is_floating_point_v<D>) {
        a.kind = FormatArg::Double;
        a.d = static_cast<double>(v);
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
        a.kind = FormatArg::Ptr;
        a.p = nullptr;
    } else if constexpr (std::is_pointer_v<D>) {
        using P = std::remove_cv_t<std::remove_pointer_t<D>>;
        if constexpr (std::is_same_v<P, char> || std::is_same_v<P, unsigned char> || std::is_same_v<P, signed char>) {
            a.kind = FormatArg::Str;
            a.s = reinterpret_cast<const char*>(v);
        } else if constexpr (std::is_same_v<P, char16_t>) {
            a.kind = FormatArg::WStr;
            a.w = v;
        } else if constexpr (std::is_same_v<P, wchar_t>) {
            a.kind = FormatArg::WStr32;
            a.w32 = v;
        } else {
            a.kind = FormatArg::Ptr;
            a.p = reinterpret_cast<const void*>(v);
        }
    } else {
        static_assert(std::is_pointer_v<D>, "this type cannot be passed to Format");
    }
    return a;
}

// Appends the text of a printf-style format with the given arguments.
void AppendFormatted(std::string& out, const char* format, const FormatArg* args, size_t count);
// The same from a va_list, for FormatV: the arguments' types are taken from the
// format as on Windows; "%I64" is read as "%ll".
void AppendFormattedV(std::string& out, const char* format, va_list args);

}  // namespace mfc::detail

class CString {
public:
    CString() = default;
    CString(const CString& other) = default;
    CString(CString&& other) noexcept = default;
    // A text, or MAKEINTRESOURCE(id): the string resource id.
    CString(LPCSTR psz);
    CString(const unsigned char* psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}
    // Exactly nLength characters, embedded '\0' included (as SetString(pch, nLength)).
    CString(LPCSTR pch, int nLength);
    explicit CString(char ch, int nRepeat = 1);
    // UTF-16 text, converted.
    CString(LPCWSTR psz);
    CString(LPCWSTR pch, int nLength);

    CString& operator=(const CString& other) = default;
    CString& operator=(CString&& other) noexcept = default;
    CString& operator=(LPCSTR psz);
    CString& operator=(const unsigned char* psz) { return operator=(reinterpret_cast<LPCSTR>(psz)); }
    CString& operator=(LPCWSTR psz);
    CString& operator=(char ch);

    // Size and access.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    // Out-of-range indexes read as '\0' and writes to them are ignored.
    char GetAt(int nIndex) const;
    char operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, char ch);
    // A CString cannot itself go through a C "..." (printf, wsprintf): pass
    // (LPCSTR)s or s.GetString() there. Format takes CString as it is.
    operator LPCSTR() const { return m_str.c_str(); }
    LPCSTR GetString() const { return m_str.c_str(); }

    // Joining.
    CString& operator+=(const CString& s) {
        m_str += s.m_str;
        return *this;
    }
    CString& operator+=(LPCSTR psz);
    CString& operator+=(char ch) {
        m_str += ch;
        return *this;
    }
    CString& operator+=(LPCWSTR psz) { return operator+=(CString(psz)); }
    void Append(LPCSTR psz);
    // At most nLength characters, stopping at a terminator.
    void Append(LPCSTR pch, int nLength);
    void Append(const CString& s) { m_str += s.m_str; }
    void AppendChar(char ch) { m_str += ch; }
    void SetString(LPCSTR psz) { *this = psz; }
    void SetString(LPCSTR pch, int nLength);

    // Comparison: strcmp order; NoCase compares as lower case, as _stricmp does.
    int Compare(LPCSTR psz) const;
    int CompareNoCase(LPCSTR psz) const;
    int Collate(LPCSTR psz) const { return Compare(psz); }
    int CollateNoCase(LPCSTR psz) const { return CompareNoCase(psz); }

    // Extraction.
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCSTR pszCharSet) const;
    CString SpanExcluding(LPCSTR pszCharSet) const;
    // The next token after iStart, skipping leading delimiters; iStart becomes
    // -1 after the last token.
    CString Tokenize(LPCSTR pszTokens, int& iStart) const;

    // Changing case and order (ASCII letters only).
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // Editing; each returns a count (replaced, removed) or the new length.
    int Replace(char chOld, char chNew);
    int Replace(LPCSTR pszOld, LPCSTR pszNew);
    int Remove(char ch);
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, LPCSTR psz);
    int Delete(int nIndex, int nCount = 1);

    // Trimming white space (space, \t, \n, \v, \f, \r), one character, or a set.
    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(LPCSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(LPCSTR pszTargets);
    CString& Trim() {
        TrimRight();
        return TrimLeft();
    }
    CString& Trim(char chTarget) {
        TrimRight(chTarget);
        return TrimLeft(chTarget);
    }
    CString& Trim(LPCSTR pszTargets) {
        TrimRight(pszTargets);
        return TrimLeft(pszTargets);
    }

    // Searching; -1 when not found or when nStart lies past the end.
    int Find(char ch, int nStart = 0) const;
    int Find(LPCSTR pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR pszCharSet) const;

    // printf-style formatting. The arguments keep their types: CString may be
    // passed for %s, and %d/%ld/%x take 32-bit values, %I64d/%lld 64-bit ones.
    template <class... Args>
    void Format(LPCSTR pszFormat, const Args&... args) {
        const mfc::detail::FormatArg list[] = {mfc::detail::MakeFormatArg(args)..., mfc::detail::FormatArg{}};
        std::string out;
        mfc::detail::AppendFormatted(out, pszFormat, list, sizeof...(Args));
        m_str.swap(out);
    }
    template <class... Args>
    void Format(UINT nFormatID, const Args&... args) {
        CString format;
        format.LoadString(nFormatID);
        Format(format.GetString(), args...);
    }
    template <class... Args>
    void AppendFormat(LPCSTR pszFormat, const Args&... args) {
        const mfc::detail::FormatArg list[] = {mfc::detail::MakeFormatArg(args)..., mfc::detail::FormatArg{}};
        std::string out;  // an argument may be this string itself
        mfc::detail::AppendFormatted(out, pszFormat, list, sizeof...(Args));
        m_str += out;
    }
    void FormatV(LPCSTR pszFormat, va_list args);
    void AppendFormatV(LPCSTR pszFormat, va_list args);

    // The string resource nID of the MFC resource handle (or of hInstance).
    BOOL LoadString(UINT nID);
    BOOL LoadString(HINSTANCE hInstance, UINT nID);

    // Direct access to the characters. GetBuffer gives room for at least
    // nMinBufLength characters plus a terminator; ReleaseBuffer(-1) takes the
    // length up to the first '\0' (bounded by the buffer).
    LPSTR GetBuffer(int nMinBufLength);
    LPSTR GetBuffer() { return GetBuffer(0); }
    void ReleaseBuffer(int nNewLength = -1);
    LPSTR GetBufferSetLength(int nNewLength);
    void FreeExtra() { m_str.shrink_to_fit(); }
    LPSTR LockBuffer() { return GetBuffer(0); }
    void UnlockBuffer() {}
    void Preallocate(int nLength);
    int GetAllocLength() const { return static_cast<int>(m_str.capacity()); }
    void Truncate(int nNewLength);

    // No conversion is needed between the ANSI and OEM code pages here.
    void AnsiToOem() {}
    void OemToAnsi() {}

    // The C++ string underneath, for platform code.
    const std::string& str() const { return m_str; }

private:
    std::string m_str;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCSTR b);
CString operator+(LPCSTR a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

inline bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
inline bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator==(const CString& a, char b) { return a.GetLength() == 1 && a.GetAt(0) == b; }
inline bool operator==(char a, const CString& b) { return b == a; }
inline bool operator!=(const CString& a, char b) { return !(a == b); }
inline bool operator!=(char a, const CString& b) { return !(b == a); }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
inline bool operator!=(LPCSTR a, const CString& b) { return !(a == b); }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
inline bool operator<(LPCSTR a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
inline bool operator>(LPCSTR a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString& a, LPCSTR b) { return a.Compare(b) <= 0; }
inline bool operator<=(LPCSTR a, const CString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString& a, LPCSTR b) { return a.Compare(b) >= 0; }
inline bool operator>=(LPCSTR a, const CString& b) { return b.Compare(a) <= 0; }

typedef CString CStringA;

// Appends the UTF-8 form of UTF-16 text (nLength -1: up to the terminator).
void AfxAppendUtf16(std::string& out, LPCWSTR psz, int nLength = -1);
