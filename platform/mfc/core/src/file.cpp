// CFile (binary file over a Win32 file handle, 64-bit lengths and positions).
#include "mfc/file.h"

#include <cerrno>
#include <cstring>

#include "win32/sync.h"

// Wraps a Win32 file handle in CFile and turns failed system calls into CFileException objects.
// Open translates its flag bits into CreateFile arguments and reports failure by return value and
// pError, while reading, writing and positioning throw through ThrowLastError. The handle, its
// ownership flag and the file name form one state that Open sets up and Close and Abort reset.
// Error codes are first reduced to a cause, and GetErrorMessage later combines that cause with the
// file name. Renaming, removing and querying by name need no open handle.
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CFileException, CException)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

CString FullPath(LPCSTR name) {
    char buf[4096];
    DWORD n = GetFullPathName(name, sizeof buf, buf, nullptr);
    // GetFullPathName returns 0 on failure and the required size when the buffer is too small, so
    // both cases fall back to the name as it was given.
    if (n == 0 || n >= sizeof buf) return CString(name);
    return CString(buf, static_cast<int>(n));
}

// The results are format strings for GetErrorMessage, which supplies exactly one string argument:
// a text may hold one %s or none, but no other conversion.
const char* CauseText(int cause) {
    switch (cause) {
        case CFileException::none:
            return "No error occurred.";
        case CFileException::fileNotFound:
            return "%s was not found.";
        case CFileException::badPath:
            return "%s contains an invalid path.";
        case CFileException::tooManyOpenFiles:
            return "%s could not be opened because there are too many open files.";
        case CFileException::accessDenied:
            return "Access to %s was denied.";
        case CFileException::invalidFile:
            return "An unsupported operation was attempted.";
        case CFileException::removeCurrentDir:
            return "%s could not be removed because it is the current directory.";
        case CFileException::directoryFull:
            return "%s could not be created because the directory is full.";
        case CFileException::badSeek:
            return "Seek failed on %s";
        case CFileException::hardIO:
            return "A hardware I/O error was reported while accessing %s.";
        case CFileException::sharingViolation:
            return "A sharing violation occurred while accessing %s.";
        case CFileException::lockViolation:
            return "A locking violation occurred while accessing %s.";
        case CFileException::diskFull:
            return "Disk full while accessing %s.";
        case CFileException::endOfFile:
            return "An attempt was made to access %s past its end.";
        default:
            return "An unexpected file error occurred while accessing %s.";
    }
}

}  // namespace

CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
    if (pnHelpContext) *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0) return FALSE;
    CString text;
    // Cause fileNotFound with the name "/tmp/a.txt" gives "/tmp/a.txt was not found."; with no
    // name it gives "an unnamed file was not found."
    text.Format(CauseText(m_cause), m_strFileName.IsEmpty() ? CString("an unnamed file") : m_strFileName);
    std::strncpy(lpszError, text, nMaxError - 1);
    lpszError[nMaxError - 1] = '\0';
    return TRUE;
}

// Many system codes fold into one cause, for example an already existing file into accessDenied.
// The mapping can't be reversed, so the throwing functions store the raw code beside the cause.
int CFileException::OsErrorToException(LONG lOsError) {
    switch (lOsError) {
        case NO_ERROR:
            return none;
        case ERROR_FILE_NOT_FOUND:
            return fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
            return badPath;
        case ERROR_TOO_MANY_OPEN_FILES:
            return tooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
        case ERROR_CANNOT_MAKE:
            return accessDenied;
        case ERROR_INVALID_HANDLE:
            return invalidFile;
        case ERROR_NEGATIVE_SEEK:
            return badSeek;
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_CRC:
        case ERROR_GEN_FAILURE:
        case ERROR_NOT_READY:
            return hardIO;
        case ERROR_SHARING_VIOLATION:
            return sharingViolation;
        case ERROR_LOCK_VIOLATION:
            return lockViolation;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return diskFull;
        case ERROR_HANDLE_EOF:
            return endOfFile;
        default:
            return genericException;
    }
}

int CFileException::ErrnoToException(int nErrno) {
    switch (nErrno) {
        case 0:
            return none;
        case ENOENT:
            return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return badPath;
        case EMFILE:
        case ENFILE:
            return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EEXIST:
        case EROFS:
            return accessDenied;
        case EBADF:
            return invalidFile;
        case EIO:
            return hardIO;
        case ENOSPC:
        case EFBIG:
            return diskFull;
        default:
            return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName) {
    throw new CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

// The errno value goes into m_lOsError, the same field that holds Win32 codes after ThrowOsError,
// so a reader of that field has to know which kind of call failed.
void CFileException::ThrowErrno(int nErrno, LPCSTR lpszFileName) {
    throw new CFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
}

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName) {
    throw new CFileException(cause, lOsError, lpszFileName);
}

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// An attached handle stays the caller's: the destructor leaves it open because m_bCloseOnDelete is
// FALSE. An explicit Close or Abort does close it.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : CFile() {
    // The local object only collects the error details; a heap copy is thrown, since catchers end
    // exceptions with Delete(). The delegated constructor has already finished, so the destructor
    // runs on this throw and finds no handle to close.
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile() {
    // The qualified call avoids virtual dispatch, and Abort is used because Close can throw, which
    // a destructor must not do.
    if (m_hFile != hFileNull && m_bCloseOnDelete) CFile::Abort();
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    if (pError) pError->Clear();
    // Opening an object that is still open starts afresh; the old handle is
    // closed rather than leaked.
    if (m_hFile != hFileNull && m_bCloseOnDelete) CloseHandle(m_hFile);
    // A handle attached without ownership is merely dropped here; closing it remains the caller's
    // job.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (!lpszFileName || !*lpszFileName) {
        if (pError) {
            pError->m_cause = CFileException::badPath;
            pError->m_lOsError = ERROR_BAD_PATHNAME;
        }
        return FALSE;
    }
    // The full path is stored before the file is opened, so it stays set after a failed open, and
    // later changes of the current directory don't affect it.
    m_strFileName = FullPath(lpszFileName);

    DWORD access = 0;
    // The two low bits are one access value, not separate flags; the remaining combination is
    // treated as read-only.
    switch (nOpenFlags & 3) {
        case modeRead:
            access = GENERIC_READ;
            break;
        case modeWrite:
            access = GENERIC_WRITE;
            break;
        case modeReadWrite:
            access = GENERIC_READ | GENERIC_WRITE;
            break;
        default:
            access = GENERIC_READ;
            break;
    }
    DWORD share = 0;
    // The modes name what other openers are denied, while Win32 wants what they are allowed:
    // denying writes becomes FILE_SHARE_READ. Exclusive and compatibility modes share nothing, and
    // unlisted values share both.
    switch (nOpenFlags & 0x70) {
        case shareCompat:
        case shareExclusive:
            share = 0;
            break;
        case shareDenyWrite:
            share = FILE_SHARE_READ;
            break;
        case shareDenyRead:
            share = FILE_SHARE_WRITE;
            break;
        default:
            share = FILE_SHARE_READ | FILE_SHARE_WRITE;
            break;
    }
    DWORD disposition = OPEN_EXISTING;
    // modeNoTruncate matters only together with modeCreate: OPEN_ALWAYS keeps the contents of an
    // existing file, whereas CREATE_ALWAYS empties it.
    if (nOpenFlags & modeCreate) disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (nOpenFlags & osWriteThrough) flags |= FILE_FLAG_WRITE_THROUGH;
    if (nOpenFlags & osRandomAccess) flags |= FILE_FLAG_RANDOM_ACCESS;
    if (nOpenFlags & osSequentialScan) flags |= FILE_FLAG_SEQUENTIAL_SCAN;

    HANDLE h = CreateFile(lpszFileName, access, share, nullptr, disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (pError) {
            // The error code is saved before anything else, as later calls could overwrite the
            // thread's last error. The name recorded in pError is the one the caller passed, not
            // the full path.
            pError->m_lOsError = static_cast<LONG>(GetLastError());
            pError->m_cause = CFileException::OsErrorToException(pError->m_lOsError);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

void CFile::ThrowLastError() const { CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName); }

void CFile::Close() {
    BOOL ok = TRUE;
    if (m_hFile != hFileNull) ok = CloseHandle(m_hFile);
    // The state is reset before the result is tested, so even a Close that throws leaves no handle
    // behind for the destructor to close a second time.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (!ok) ThrowLastError();
}

// Same reset as Close, but a failing CloseHandle is ignored, so this can be used during cleanup.
void CFile::Abort() {
    if (m_hFile != hFileNull) CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

void CFile::Flush() {
    if (m_hFile == hFileNull) return;
    if (!FlushFileBuffers(m_hFile)) ThrowLastError();
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    if (nCount == 0) return 0;
    if (!lpBuf) AfxThrowInvalidArgException();
    // With nCount 100 and a first read of 60 bytes, the next call asks for 40 at offset 60. A
    // result below nCount therefore means the end was reached; a failure midway throws and the
    // partial count is lost to the caller.
    DWORD total = 0;
    // A short read is not the end on pipes and some file systems: keep reading.
    while (total < nCount) {
        DWORD got = 0;
        if (!ReadFile(m_hFile, static_cast<BYTE*>(lpBuf) + total, nCount - total, &got, nullptr)) ThrowLastError();
        if (got == 0) break;
        total += got;
    }
    return total;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0) return;
    if (!lpBuf) AfxThrowInvalidArgException();
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr)) ThrowLastError();
    // A call that succeeds but writes fewer bytes is reported as a full disk. No system error
    // exists for this case, so -1 stands in for the code.
    if (written != nCount) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    LARGE_INTEGER distance;
    distance.QuadPart = lOff;
    LARGE_INTEGER pos;
    pos.QuadPart = 0;
    // nFrom is passed on unchanged as the Win32 move method, so the enumeration values must stay
    // equal to FILE_BEGIN, FILE_CURRENT and FILE_END.
    if (nFrom > end) AfxThrowInvalidArgException();
    if (!SetFilePointerEx(m_hFile, distance, &pos, nFrom)) ThrowLastError();
    return static_cast<ULONGLONG>(pos.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER pos;
    pos.QuadPart = 0;
    // Moving by zero bytes from the current position changes nothing and returns where the file
    // pointer is.
    if (!SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT)) ThrowLastError();
    return static_cast<ULONGLONG>(pos.QuadPart);
}

ULONGLONG CFile::GetLength() const {
    LARGE_INTEGER size;
    size.QuadPart = 0;
    if (!GetFileSizeEx(m_hFile, &size)) ThrowLastError();
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG dwNewLen) {
    // SetEndOfFile cuts or extends the file at the file pointer, so the pointer has to move first.
    // It is not restored: afterwards the position equals the new length.
    Seek(static_cast<LONGLONG>(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile)) ThrowLastError();
}

CString CFile::GetFileName() const {
    const int slash = m_strFileName.ReverseFind('/');
    return slash < 0 ? m_strFileName : m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const {
    CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    // Only the last extension is removed: "a.tar.gz" gives "a.tar". A name whose only dot comes
    // first, such as ".profile", is kept whole, as is one without a dot.
    return dot <= 0 ? name : name.Left(dot);
}

namespace {

CTime FromFileTime(const FILETIME& ft) {
    // An all-zero FILETIME marks a time that is not available, so it becomes a default CTime
    // instead of a date in 1601.
    if (ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0) return CTime();
    return CTime(ft);
}

BOOL StatusFromAttributes(LPCSTR fullName, const WIN32_FILE_ATTRIBUTE_DATA& data, CFileStatus& rStatus) {
    rStatus.m_ctime = FromFileTime(data.ftCreationTime);
    rStatus.m_atime = FromFileTime(data.ftLastAccessTime);
    rStatus.m_mtime = FromFileTime(data.ftLastWriteTime);
    // The widening cast must come before the shift, or the high half would be lost: high 1 and low
    // 5 give 4294967301.
    rStatus.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Only the low eight attribute bits fit the field; higher ones, such as
    // FILE_ATTRIBUTE_COMPRESSED, are dropped.
    rStatus.m_attribute = static_cast<BYTE>(data.dwFileAttributes & 0xFF);
    rStatus.m_padding = 0;
    // Paths longer than MAX_PATH - 1 characters are cut, so m_szFullName can't always be used to
    // reopen the file.
    std::strncpy(rStatus.m_szFullName, fullName, MAX_PATH - 1);
    rStatus.m_szFullName[MAX_PATH - 1] = '\0';
    return TRUE;
}

}  // namespace

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
    // On failure only the size has been cleared; the other fields keep what the caller had in
    // them.
    std::memset(&rStatus.m_size, 0, sizeof rStatus.m_size);
    if (m_strFileName.IsEmpty()) return FALSE;
    return GetStatus(m_strFileName, rStatus);
}

BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus) {
    if (!lpszFileName || !*lpszFileName) return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesEx(lpszFileName, GetFileExInfoStandard, &data)) return FALSE;
    return StatusFromAttributes(FullPath(lpszFileName), data, rStatus);
}

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName) {
    if (!MoveFile(lpszOldName, lpszNewName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszOldName);
}

void CFile::Remove(LPCSTR lpszFileName) {
    if (!DeleteFile(lpszFileName)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszFileName);
}
