// CFileFind: walks the files that match a pattern ('*' and '?' in the last component).
#include "mfc/filefind.h"

#include <cstring>

// Walks a directory search one entry behind the system. FindFile opens the search and puts the
// first match in m_next; each FindNextFile moves m_next to m_found and fetches another, and the
// getters read m_found. They therefore return empty, zero or FALSE until FindNextFile has been
// called once. Close resets this state and also runs at the start of every FindFile.
IMPLEMENT_DYNAMIC(CFileFind, CObject)

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
    if (m_hContext && m_hContext != INVALID_HANDLE_VALUE) FindClose(m_hContext);
    m_hContext = nullptr;
    m_haveFound = false;
    m_haveNext = false;
    m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCSTR pstrName, DWORD) {
    Close();
    if (!pstrName || !*pstrName) pstrName = "*.*";

    HANDLE h = FindFirstFile(pstrName, &m_next);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    m_hContext = h;
    m_haveNext = true;

    char full[4096];
    DWORD n = GetFullPathName(pstrName, sizeof full, full, nullptr);
    CString path = (n > 0 && n < sizeof full) ? CString(full, static_cast<int>(n)) : CString(pstrName);
    const int slash = path.ReverseFind('/');
    m_strRoot = slash < 0 ? CString() : path.Left(slash + 1);
    return TRUE;
}

// FALSE means that no further entry follows, not that m_found is invalid. With matches a and b,
// the first call makes a current and returns TRUE, the second makes b current and returns FALSE,
// so callers must use the entry before testing the result.
BOOL CFileFind::FindNextFile() {
    if (!m_hContext || !m_haveNext) return FALSE;
    m_found = m_next;
    m_haveFound = true;
    m_haveNext = ::FindNextFile(m_hContext, &m_next) != FALSE;
    return m_haveNext;
}

ULONGLONG CFileFind::GetLength() const {
    if (!m_haveFound) return 0;
    return (static_cast<ULONGLONG>(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow;
}

CString CFileFind::GetFileName() const {
    if (!m_haveFound) return CString();
    // strnlen bounds the scan to the array in case the name fills it without a terminator.
    return CString(m_found.cFileName, static_cast<int>(strnlen(m_found.cFileName, sizeof m_found.cFileName)));
}

CString CFileFind::GetFilePath() const {
    if (!m_haveFound) return CString();
    CString path = m_strRoot;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '/') path += '/';
    return path + GetFileName();
}

CString CFileFind::GetFileTitle() const {
    CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot <= 0 ? name : name.Left(dot);
}

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const {
    if (!m_haveFound || !pTimeStamp) return FALSE;
    *pTimeStamp = m_found.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME* pTimeStamp) const {
    if (!m_haveFound || !pTimeStamp) return FALSE;
    *pTimeStamp = m_found.ftLastAccessTime;
    return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* pTimeStamp) const {
    if (!m_haveFound || !pTimeStamp) return FALSE;
    *pTimeStamp = m_found.ftCreationTime;
    return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const {
    if (!m_haveFound) return FALSE;
    refTime = CTime(m_found.ftLastWriteTime);
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(CTime& refTime) const {
    if (!m_haveFound) return FALSE;
    refTime = CTime(m_found.ftLastAccessTime);
    return TRUE;
}

BOOL CFileFind::GetCreationTime(CTime& refTime) const {
    if (!m_haveFound) return FALSE;
    refTime = CTime(m_found.ftCreationTime);
    return TRUE;
}

BOOL CFileFind::IsDots() const {
    if (!m_haveFound || !IsDirectory()) return FALSE;
    const char* n = m_found.cFileName;
    // The comparisons stop at the first mismatch, so a directory called "..." or ".git" is not
    // taken for a dot entry.
    return (n[0] == '.' && n[1] == '\0') || (n[0] == '.' && n[1] == '.' && n[2] == '\0');
}

// One shared bit is enough; a mask of 0 matches nothing.
BOOL CFileFind::MatchesMask(DWORD dwMask) const { return m_haveFound && (m_found.dwFileAttributes & dwMask) != 0; }
