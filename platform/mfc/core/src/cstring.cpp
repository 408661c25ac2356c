// CString: MFC's text string.
#include "mfc/cstring.h"
#include "win32/text.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Only A to Z change; the bytes of multi-byte UTF-8 characters pass through untouched.
char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int Sign(int v) { return (v > 0) - (v < 0); }

size_t SafeLength(LPCSTR psz) { return psz ? std::strlen(psz) : 0; }

// Length of a counted text to append: up to nLength characters, never past a terminator.
size_t CountedLength(LPCSTR pch, int nLength) {
    if (!pch || nLength <= 0) return 0;
    // The search is bounded by nLength, so pch needs no terminator if it holds that many
    // characters.
    const void* nul = std::memchr(pch, '\0', static_cast<size_t>(nLength));
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - pch) : static_cast<size_t>(nLength);
}

// strchr also matches the set's own terminator, hence the explicit test; without it, trimming by a
// set would strip embedded NULs.
bool InSet(LPCSTR set, char c) { return c != '\0' && set && std::strchr(set, c) != nullptr; }

}  // namespace

// A negative nLength means psz is NUL-terminated; otherwise exactly that many UTF-16 units are
// converted. Null appends nothing.
void AfxAppendUtf16(std::string& out, LPCWSTR psz, int nLength) {
    if (!psz) return;
    out += nLength < 0 ? win32::WideToUtf8(psz)
                       : win32::WideToUtf8(std::u16string_view(psz, static_cast<size_t>(nLength)));
}

CString::CString(LPCSTR psz) {
    // A pointer value small enough to be a resource identifier is not an address, so it must go to
    // LoadString and never be dereferenced.
    if (psz && IS_INTRESOURCE(psz)) {
        LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(psz)));
    } else if (psz) {
        m_str = psz;
    }
}

// Every counted character is kept, embedded '\0' included: NUL-separated blocks
// (file-dialog filters, double-NUL lists) are built this way.
CString::CString(LPCSTR pch, int nLength) {
    if (pch && nLength > 0) m_str.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(char ch, int nRepeat) : m_str(nRepeat > 0 ? static_cast<size_t>(nRepeat) : 0, ch) {}

CString::CString(LPCWSTR psz) { AfxAppendUtf16(m_str, psz); }

CString::CString(LPCWSTR pch, int nLength) {
    // The length test matters: a negative count passed on would make AfxAppendUtf16 read up to a
    // terminator instead.
    if (pch && nLength > 0) AfxAppendUtf16(m_str, pch, nLength);
}

// Null empties the string. The own-text test includes the address of the terminator, so assigning
// a pointer to this string's very end gives an empty string.
CString& CString::operator=(LPCSTR psz) {
    if (psz && IS_INTRESOURCE(psz)) {
        m_str.clear();
        LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(psz)));
    } else if (!psz) {
        m_str.clear();
    } else if (psz >= m_str.data() && psz <= m_str.data() + m_str.size()) {
        m_str = std::string(psz);  // a part of this string itself
    } else {
        m_str = psz;
    }
    return *this;
}

CString& CString::operator=(LPCWSTR psz) {
    std::string s;
    AfxAppendUtf16(s, psz);
    m_str.swap(s);
    return *this;
}

CString& CString::operator=(char ch) {
    m_str.assign(1, ch);
    return *this;
}

char CString::GetAt(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetLength()) return '\0';
    return m_str[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, char ch) {
    if (nIndex < 0 || nIndex >= GetLength()) return;
    m_str[static_cast<size_t>(nIndex)] = ch;
}

CString& CString::operator+=(LPCSTR psz) {
    Append(psz);
    return *this;
}

void CString::Append(LPCSTR psz) {
    if (psz) m_str += std::string(psz);  // a copy first: psz may point into this string
}

void CString::Append(LPCSTR pch, int nLength) {
    // Stops at the first NUL, unlike the counted constructor: five characters of "ab\0cd" append
    // only "ab".
    if (pch) m_str += std::string(pch, CountedLength(pch, nLength));
}

// A copy first: pch may point into this string.
void CString::SetString(LPCSTR pch, int nLength) { m_str = CString(pch, nLength).m_str; }

// Reduces strcmp's result to -1, 0 or 1. Null compares as an empty text, and anything after an
// embedded NUL is ignored.
int CString::Compare(LPCSTR psz) const { return Sign(std::strcmp(m_str.c_str(), psz ? psz : "")); }

// Compares as unsigned bytes, so those above 127 sort after ASCII. Folding to lower case also
// decides the order against punctuation: '_' (95) sorts before 'A', which is compared as 'a' (97).
int CString::CompareNoCase(LPCSTR psz) const {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(psz ? psz : "");
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(ToLowerAscii(static_cast<char>(*a)));
        unsigned char cb = static_cast<unsigned char>(ToLowerAscii(static_cast<char>(*b)));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

// A negative start counts as 0 here too; subtracting it directly would enlarge the count and could
// overflow.
CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength() - std::max(nFirst, 0)); }

CString CString::Mid(int nFirst, int nCount) const {
    const int len = GetLength();
    if (nFirst < 0) nFirst = 0;
    if (nCount < 0) nCount = 0;
    if (nFirst >= len) return CString();
    // Comparing with the remainder avoids overflow in nFirst + nCount. With length 5, start 3 and
    // count 100, two characters are returned.
    if (nCount > len - nFirst) nCount = len - nFirst;
    CString r;
    r.m_str.assign(m_str, static_cast<size_t>(nFirst), static_cast<size_t>(nCount));
    return r;
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const {
    const int len = GetLength();
    if (nCount < 0) nCount = 0;
    if (nCount > len) nCount = len;
    return Mid(len - nCount, nCount);
}

CString CString::SpanIncluding(LPCSTR pszCharSet) const {
    return Left(static_cast<int>(std::strspn(m_str.c_str(), pszCharSet ? pszCharSet : "")));
}

// With a null set nothing stops the span, so the text up to the first NUL comes back;
// SpanIncluding returns an empty string in that case.
CString CString::SpanExcluding(LPCSTR pszCharSet) const {
    return Left(static_cast<int>(std::strcspn(m_str.c_str(), pszCharSet ? pszCharSet : "")));
}

// iStart is the caller's cursor, and -1 marks the end. Runs of separators are skipped, so "a,,b"
// split at "," yields "a" (iStart 2), then "b" (iStart 5), then an empty string with iStart -1.
// The last token does not set -1 itself, so a loop must handle the token before it asks for the
// next.
CString CString::Tokenize(LPCSTR pszTokens, int& iStart) const {
    const int len = GetLength();
    if (iStart < 0 || iStart >= len) {
        iStart = -1;
        return CString();
    }
    if (!pszTokens || !*pszTokens) {
        // The rest is one token; the next call ends the walk.
        CString rest = Mid(iStart);
        iStart = len;
        return rest;
    }
    const char* place = m_str.c_str() + iStart;
    const int including = static_cast<int>(std::strspn(place, pszTokens));
    // Only separators were left, so the walk ends without an empty last token.
    if (iStart + including >= len) {
        iStart = -1;
        return CString();
    }
    const int from = iStart + including;
    const int until = static_cast<int>(std::strcspn(m_str.c_str() + from, pszTokens));
    // Steps over the one separator that ended the token; when the token ran to the end, this lands
    // past the length and the next call returns -1.
    iStart = from + until + 1;
    return Mid(from, until);
}

CString& CString::MakeUpper() {
    for (char& c : m_str) c = ToUpperAscii(c);
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : m_str) c = ToLowerAscii(c);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

int CString::Replace(char chOld, char chNew) {
    int count = 0;
    // Equal characters report 0 replacements even when the character is present.
    if (chOld == chNew) return 0;
    for (char& c : m_str) {
        if (c == chOld) {
            c = chNew;
            ++count;
        }
    }
    return count;
}

// Scans left to right without overlap: replacing "aa" by "b" in "aaa" gives "ba" and returns 1.
// Inserted text goes to a separate buffer and is not searched again, so replacing "a" by "aa"
// ends. A null pszNew deletes the matches.
int CString::Replace(LPCSTR pszOld, LPCSTR pszNew) {
    const size_t oldLen = SafeLength(pszOld);
    if (oldLen == 0) return 0;
    const std::string from(pszOld);
    const std::string to(pszNew ? pszNew : "");
    std::string out;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_str.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(m_str, pos, hit - pos);
        out += to;
        pos = hit + oldLen;
        ++count;
    }
    if (count == 0) return 0;
    out.append(m_str, pos, std::string::npos);
    m_str.swap(out);
    return count;
}

int CString::Remove(char ch) {
    const size_t before = m_str.size();
    // std::remove only moves the kept characters forward; erase then cuts off the leftover tail.
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int nIndex, char ch) {
    nIndex = std::clamp(nIndex, 0, GetLength());
    m_str.insert(static_cast<size_t>(nIndex), 1, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCSTR psz) {
    nIndex = std::clamp(nIndex, 0, GetLength());
    // The copy protects against psz pointing into this string, whose characters move during the
    // insert.
    if (psz) m_str.insert(static_cast<size_t>(nIndex), std::string(psz));
    return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
    const int len = GetLength();
    // A negative index becomes 0 without shortening the count: Delete(-2, 3) on "hello" leaves
    // "lo".
    if (nIndex < 0) nIndex = 0;
    if (nCount > 0 && nIndex < len) {
        nCount = std::min(nCount, len - nIndex);
        m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
    }
    return GetLength();
}

CString& CString::TrimRight() {
    size_t n = m_str.size();
    while (n > 0 && IsSpace(m_str[n - 1])) --n;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimRight(char chTarget) {
    size_t n = m_str.size();
    while (n > 0 && m_str[n - 1] == chTarget) --n;
    m_str.resize(n);
    return *this;
}

// A null set matches nothing, so the string stays as it is.
CString& CString::TrimRight(LPCSTR pszTargets) {
    size_t n = m_str.size();
    while (n > 0 && InSet(pszTargets, m_str[n - 1])) --n;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimLeft() {
    size_t n = 0;
    while (n < m_str.size() && IsSpace(m_str[n])) ++n;
    // Erasing once after the count moves the remaining text a single time.
    m_str.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(char chTarget) {
    size_t n = 0;
    while (n < m_str.size() && m_str[n] == chTarget) ++n;
    m_str.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(LPCSTR pszTargets) {
    size_t n = 0;
    while (n < m_str.size() && InSet(pszTargets, m_str[n])) ++n;
    m_str.erase(0, n);
    return *this;
}

int CString::Find(char ch, int nStart) const {
    if (nStart < 0) nStart = 0;
    // Looking for '\0' reports not found, even if the string holds an embedded one.
    if (nStart >= GetLength() || ch == '\0') return -1;
    size_t hit = m_str.find(ch, static_cast<size_t>(nStart));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::Find(LPCSTR pszSub, int nStart) const {
    if (nStart < 0) nStart = 0;
    // A start equal to the length is allowed, unlike in the character overload, so an empty pszSub
    // is found there.
    if (nStart > GetLength() || !pszSub) return -1;
    // Searching stops at an embedded '\0', as strstr does.
    const char* base = m_str.c_str();
    const char* hit = std::strstr(base + nStart, pszSub);
    return hit ? static_cast<int>(hit - base) : -1;
}

int CString::ReverseFind(char ch) const {
    if (ch == '\0') return -1;
    // Searches the whole stored length, so it also sees characters behind an embedded NUL.
    size_t hit = m_str.rfind(ch);
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::FindOneOf(LPCSTR pszCharSet) const {
    // strpbrk works on the terminated text, so characters after an embedded NUL are not examined.
    if (!pszCharSet) return -1;
    const char* base = m_str.c_str();
    const char* hit = std::strpbrk(base, pszCharSet);
    return hit ? static_cast<int>(hit - base) : -1;
}

void CString::FormatV(LPCSTR pszFormat, va_list args) {
    // Formatting into a separate buffer keeps this string's text intact while arguments that point
    // into it are read.
    std::string out;
    mfc::detail::AppendFormattedV(out, pszFormat, args);
    m_str.swap(out);
}

void CString::AppendFormatV(LPCSTR pszFormat, va_list args) {
    std::string out;  // an argument may point into this string
    mfc::detail::AppendFormattedV(out, pszFormat, args);
    m_str += out;
}

// Growing the string makes its length nMinBufLength, with NUL padding, until ReleaseBuffer cuts it
// back. The pointer lasts only until an operation reallocates the text.
LPSTR CString::GetBuffer(int nMinBufLength) {
    if (nMinBufLength > GetLength()) m_str.resize(static_cast<size_t>(nMinBufLength), '\0');
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength) {
    size_t n;
    // A negative length measures up to the first NUL: after GetBuffer(260) and writing "abc", the
    // length becomes 3.
    if (nNewLength < 0) {
        n = std::strlen(m_str.c_str());  // the buffer always ends with a terminator
    } else {
        // The cap keeps resize from lengthening the string beyond the buffer that was handed out.
        n = std::min(static_cast<size_t>(nNewLength), m_str.size());
    }
    m_str.resize(n);
}

LPSTR CString::GetBufferSetLength(int nNewLength) {
    // Sets the length exactly, so it can also shorten, which GetBuffer does not: 2 on "hello"
    // leaves "he".
    m_str.resize(nNewLength > 0 ? static_cast<size_t>(nNewLength) : 0, '\0');
    return m_str.data();
}

void CString::Preallocate(int nLength) {
    // Reserves capacity only; the length and text stay the same.
    if (nLength > 0) m_str.reserve(static_cast<size_t>(nLength));
}

void CString::Truncate(int nNewLength) {
    // Can only shorten; a negative or larger length is ignored.
    if (nNewLength >= 0 && nNewLength < GetLength()) m_str.resize(static_cast<size_t>(nNewLength));
}

CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, LPCSTR b) {
    CString r(a);
    // A null b adds nothing, because Append skips it.
    r += b;
    return r;
}

CString operator+(LPCSTR a, const CString& b) {
    // Goes through the LPCSTR constructor, so null counts as empty and a resource identifier is
    // loaded as its string.
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(char a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}
