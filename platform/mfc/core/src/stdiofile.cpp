// CStdioFile: line-oriented text files with MFC's text-mode rules.
#include <algorithm>
#include <cstring>

#include "mfc/file.h"

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {
constexpr size_t kReadChunk = 4096;
constexpr int kEof = -1;
}  // namespace

// The local e only carries the details out of Open. The constructor has no error parameter, so a
// failure is thrown again with the same cause, system error and file name.
CStdioFile::CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags) {
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

// Old read-ahead is dropped first because its bytes belong to whatever was open before. The
// typeText and typeBinary bits are masked off and kept here as m_text. Text is the default, so
// only typeBinary turns translation off.
BOOL CStdioFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    m_readAhead.clear();
    m_readPos = 0;
    if (!CFile::Open(lpszFileName, nOpenFlags & ~static_cast<UINT>(typeText | typeBinary), pError)) return FALSE;
    m_text = (nOpenFlags & typeBinary) == 0;
    m_eofMark = false;
    return TRUE;
}

// The unread bytes must be given back while the handle is still open, since DropReadAhead seeks on
// it.
void CStdioFile::Close() {
    DropReadAhead();
    CFile::Close();
}

// Unlike Close, this discards the buffer without a seek, so no file operation comes before
// CFile::Abort.
void CStdioFile::Abort() {
    m_readAhead.clear();
    m_readPos = 0;
    CFile::Abort();
}

// Gives back what was read ahead, so that the handle's position is the
// caller's position again.
void CStdioFile::DropReadAhead() {
    // Counts raw file bytes, not translated characters. With 4096 bytes buffered and 10 consumed,
    // the handle moves back 4086.
    const size_t unread = m_readAhead.size() - m_readPos;
    m_readAhead.clear();
    m_readPos = 0;
    if (unread > 0 && m_hFile != hFileNull) CFile::Seek(-static_cast<LONGLONG>(unread), current);
}

int CStdioFile::GetByte() {
    // An empty buffer also has m_readPos equal to its size, so the first read and every later
    // refill take this path.
    if (m_readPos == m_readAhead.size()) {
        m_readAhead.resize(kReadChunk);
        m_readPos = 0;
        DWORD got = 0;
        if (!ReadFile(m_hFile, m_readAhead.data(), static_cast<DWORD>(kReadChunk), &got, nullptr)) {
            m_readAhead.clear();
            ThrowLastError();
        }
        m_readAhead.resize(got);
        if (got == 0) return kEof;
    }
    // The cast keeps byte 0xFF as 255, so it cannot be mistaken for kEof.
    return static_cast<unsigned char>(m_readAhead[m_readPos++]);
}

// One character as the program sees it: in text mode "\r\n" reads as '\n' and
// Ctrl+Z ends the file.
int CStdioFile::GetChar() {
    if (!m_text) return GetByte();
    if (m_eofMark) return kEof;
    int c = GetByte();
    if (c == 0x1A) {
        // The mark is sticky: text reads keep returning the end, even with bytes still buffered,
        // until Seek or Open clears it.
        m_eofMark = true;
        return kEof;
    }
    if (c == '\r') {
        int next = GetByte();
        if (next == '\n') return '\n';
        if (next != kEof) --m_readPos;  // GetByte just filled or advanced the buffer
    }
    return c;
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
    if (nCount == 0) return 0;
    if (!lpBuf) AfxThrowInvalidArgException();
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT n = 0;
    if (!m_text) {
        // Whatever is buffered first, then straight from the file.
        const size_t buffered = std::min<size_t>(m_readAhead.size() - m_readPos, nCount);
        std::memcpy(out, m_readAhead.data() + m_readPos, buffered);
        m_readPos += buffered;
        n = static_cast<UINT>(buffered);
        // The handle stands just after the buffered bytes, so once those are used up a direct read
        // continues without a gap.
        if (n < nCount) n += CFile::Read(out + n, nCount - n);
        return n;
    }
    // nCount limits translated characters, so "a\r\nb" fills three bytes although four are
    // consumed.
    while (n < nCount) {
        int c = GetChar();
        if (c == kEof) break;
        out[n++] = static_cast<BYTE>(c);
    }
    return n;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0) return;
    if (!lpBuf) AfxThrowInvalidArgException();
    // Without this the data would land after the read-ahead instead of at the caller's position.
    DropReadAhead();
    if (!m_text) {
        CFile::Write(lpBuf, nCount);
        return;
    }
    const char* p = static_cast<const char*>(lpBuf);
    std::string out;
    out.reserve(nCount + nCount / 16);
    for (UINT i = 0; i < nCount; ++i) {
        if (p[i] == '\n') out += '\r';
        out += p[i];
    }
    CFile::Write(out.data(), static_cast<UINT>(out.size()));
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom) {
    // The handle is ahead of the caller by the unread bytes. With 4096 read and 10 consumed,
    // Seek(5, current) becomes 5 - 4086 and lands on 15.
    if (nFrom == current) lOff -= static_cast<LONGLONG>(m_readAhead.size() - m_readPos);
    m_readAhead.clear();
    m_readPos = 0;
    m_eofMark = false;
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetPosition() const {
    return CFile::GetPosition() - static_cast<ULONGLONG>(m_readAhead.size() - m_readPos);
}

void CStdioFile::SetLength(ULONGLONG dwNewLen) {
    DropReadAhead();
    CFile::SetLength(dwNewLen);
}

void CStdioFile::Flush() {
    DropReadAhead();
    CFile::Flush();
}

// The newline ends the line but is not stored. A blank line still returns TRUE with empty text;
// FALSE means the end came before any character.
BOOL CStdioFile::ReadString(CString& rString) {
    std::string line;
    bool any = false;
    for (;;) {
        int c = GetChar();
        if (c == kEof) break;
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    // A '\0' read from the file ends the text of the line, as in a C buffer.
    rString = CString(line.data(), static_cast<int>(strnlen(line.data(), line.size())));
    return any;
}

// Works like fgets: the newline is kept and one place is reserved for the terminator. With nMax 4,
// "abcdef\n" comes back as "abc", "def" and "\n". With nMax 1 nothing is read and the result is an
// empty string, not nullptr.
LPSTR CStdioFile::ReadString(LPSTR lpsz, UINT nMax) {
    if (!lpsz || nMax == 0) return nullptr;
    UINT n = 0;
    while (n + 1 < nMax) {
        int c = GetChar();
        if (c == kEof) break;
        lpsz[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    lpsz[n] = '\0';
    return n == 0 && nMax > 1 ? nullptr : lpsz;
}

// Adds no line end of its own. In text mode each '\n' in lpsz becomes "\r\n" through Write.
void CStdioFile::WriteString(LPCSTR lpsz) {
    if (!lpsz) AfxThrowInvalidArgException();
    Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}
