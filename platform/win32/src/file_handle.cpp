// CreateFile and the operations on an open file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "file_object.h"
#include "posix_util.h"
#include "win32/files.h"
#include "win32/sync.h"

using namespace win32::detail;

namespace win32::detail {

// Runs when the last shared_ptr to the object goes, so an operation still holding one keeps the
// descriptor open. Deletion works by the stored path, after the descriptor is closed, and its
// result is ignored.
FileObject::~FileObject() {
    if (fd >= 0) close(fd);
    if (deleteOnClose) {
        if (isDirectory) {
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    }
}

int FileDescriptorOf(HANDLE handle) {
    auto file = LookupAs<FileObject>(handle, ObjectKind::File);
    return file ? file->fd : -1;
}

}  // namespace win32::detail

namespace {

std::shared_ptr<FileObject> LookupFile(HANDLE handle) { return LookupAs<FileObject>(handle, ObjectKind::File); }

// Execute access counts as reading, since the descriptor has to be readable to load the contents.
bool WantsRead(DWORD access) { return access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA); }
bool WantsWrite(DWORD access) { return access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA); }

// Transfers finish before the call returns, so the result is simply filled in here. The event is
// signalled last, so that a woken thread finds the byte count in place.
void Completed(LPOVERLAPPED overlapped, DWORD bytes) {
    if (!overlapped) return;
    overlapped->Internal = 0;
    overlapped->InternalHigh = bytes;
    if (overlapped->hEvent) SetEvent(overlapped->hEvent);
}

// A valid handle refused by the system was opened without that access.
BOOL FailTransfer() {
    if (errno == EBADF) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return FailWithErrno();
}

off_t OverlappedOffset(const OVERLAPPED* overlapped) {
    // The high half is widened before the shift, which would otherwise exceed its 32 bits.
    // OffsetHigh 1 and Offset 16 give 4294967312.
    return static_cast<off_t>((static_cast<unsigned long long>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
}

}  // namespace

extern "C" {

// Turns the Windows access, disposition and flags into one open() call and wraps the descriptor in
// a FileObject. The share mode, security attributes and template handle are ignored. Folders take
// a separate path, because they can be opened only for reading.
HANDLE CreateFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                  DWORD dwFlagsAndAttributes, HANDLE) {
    if (lpFileName == nullptr || *lpFileName == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = lpFileName;
    struct stat st;
    // Taken before open(), because a creating disposition makes the file exist and the answer
    // would be lost. It decides the ERROR_ALREADY_EXISTS report at the end.
    const bool existed = stat(lpFileName, &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        // Folders open only for their times and attributes, and only when asked for.
        if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || dwCreationDisposition == CREATE_NEW ||
            dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING) {
            SetLastError(dwCreationDisposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        int fd = open(lpFileName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            FailWithErrno(lpFileName);
            return INVALID_HANDLE_VALUE;
        }
        // A successful open sets the last error too: it is how the caller of OPEN_ALWAYS learns
        // that the folder was already there.
        SetLastError(dwCreationDisposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return AddHandle(
            std::make_shared<FileObject>(fd, path, (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0, true));
    }

    int flags = O_CLOEXEC;
    const bool read = WantsRead(dwDesiredAccess);
    const bool write = WantsWrite(dwDesiredAccess);
    // A request for neither reading nor writing, such as access 0 to query attributes, still opens
    // read-only, so it needs read permission on the file.
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    // With FILE_APPEND_DATA but neither GENERIC_WRITE nor FILE_WRITE_DATA, writes go to the end of
    // the file wherever the position is.
    if (dwDesiredAccess & FILE_APPEND_DATA && !(dwDesiredAccess & (GENERIC_WRITE | FILE_WRITE_DATA))) flags |= O_APPEND;
    if (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;

    switch (dwCreationDisposition) {
        case CREATE_NEW:
            // O_EXCL makes the existence test and the creation one step, so two callers cannot
            // both create the file.
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            // Truncating changes the file, so it is refused unless write access was asked for.
            if (!write) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            flags |= O_TRUNC;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    // A read-only file may still be created with write access, as on Windows.
    mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    // The mode matters only when the file is created, and the process umask still removes bits
    // from it.
    int fd = open(lpFileName, flags, mode);
    if (fd < 0) {
        if (errno == EEXIST) {
            SetLastError(ERROR_FILE_EXISTS);
        } else {
            FailWithErrno(lpFileName);
        }
        return INVALID_HANDLE_VALUE;
    }
    bool reportExisting = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
    HANDLE handle = AddHandle(
        std::make_shared<FileObject>(fd, path, (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0, false));
    // Set after AddHandle, so that nothing done while registering the handle can replace the value
    // the caller reads.
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
    // Cleared first, so every early failure below reports zero bytes.
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    auto file = LookupFile(hFile);
    if (!file) return FALSE;
    if (file->isDirectory) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    if (nNumberOfBytesToRead > 0 && lpBuffer == nullptr) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    struct stat st;
    // Decides whether a short read is continued: a regular file is read until the request is
    // filled or the file ends, while other kinds stop after one successful read and do not block
    // for more.
    const bool regular = fstat(file->fd, &st) == 0 && S_ISREG(st.st_mode);
    auto* out = static_cast<char*>(lpBuffer);
    DWORD done = 0;
    off_t offset = lpOverlapped ? OverlappedOffset(lpOverlapped) : 0;
    while (done < nNumberOfBytesToRead) {
        // With an OVERLAPPED the read starts at its offset and leaves the file position alone;
        // otherwise it starts at the position and advances it. Adding done continues after a short
        // read.
        ssize_t n = lpOverlapped ? pread(file->fd, out + done, nNumberOfBytesToRead - done, offset + done)
                                 : read(file->fd, out + done, nNumberOfBytesToRead - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
            return FailTransfer();
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
        // Pipes and devices deliver what they have, as on Windows.
        if (!regular) break;
    }
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
    // End of file is reported in two ways. For a 100-byte file, an overlapped read of 80 bytes at
    // offset 60 succeeds with 40, and one at offset 100 fails with ERROR_HANDLE_EOF. Without an
    // OVERLAPPED, a read at the end succeeds with 0 bytes.
    if (lpOverlapped && done == 0 && nNumberOfBytesToRead > 0) {
        SetLastError(ERROR_HANDLE_EOF);
        return FALSE;
    }
    Completed(lpOverlapped, done);
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    auto file = LookupFile(hFile);
    if (!file) return FALSE;
    if (file->isDirectory) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    if (nNumberOfBytesToWrite > 0 && lpBuffer == nullptr) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    const auto* in = static_cast<const char*>(lpBuffer);
    DWORD done = 0;
    off_t offset = lpOverlapped ? OverlappedOffset(lpOverlapped) : 0;
    // Unlike ReadFile, this goes on after a short write for every kind of file, so success means
    // that all bytes were taken. On failure the count tells how many were written before it.
    while (done < nNumberOfBytesToWrite) {
        ssize_t n = lpOverlapped ? pwrite(file->fd, in + done, nNumberOfBytesToWrite - done, offset + done)
                                 : write(file->fd, in + done, nNumberOfBytesToWrite - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
            return FailTransfer();
        }
        done += static_cast<DWORD>(n);
    }
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
    Completed(lpOverlapped, done);
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod) {
    auto file = LookupFile(hFile);
    if (!file) return FALSE;
    // The target is worked out in full and checked before the position moves, so a refused request
    // leaves the position as it was. Seeking past the end is allowed.
    long long base = 0;
    if (dwMoveMethod == FILE_CURRENT) {
        base = lseek(file->fd, 0, SEEK_CUR);
    } else if (dwMoveMethod == FILE_END) {
        struct stat st;
        // A failed fstat becomes -1, and the check below then reports the errno it left.
        base = fstat(file->fd, &st) == 0 ? st.st_size : -1;
    } else if (dwMoveMethod != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (base < 0) return FailWithErrno();
    long long target = 0;
    // Catches both a sum beyond 64 bits and a target before the start: base 10 with distance -11
    // gives -1 and is refused.
    if (__builtin_add_overflow(base, liDistanceToMove.QuadPart, &target) || target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    if (lseek(file->fd, target, SEEK_SET) < 0) return FailWithErrno();
    if (lpNewFilePointer) lpNewFilePointer->QuadPart = target;
    return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
    LARGE_INTEGER distance;
    if (lpDistanceToMoveHigh) {
        // The low half is cast to DWORD first, or a negative value would be sign-extended over the
        // high half. High -1 with low -16 combines to -16. Without a high part, the low value is
        // itself the signed distance.
        distance.QuadPart =
            static_cast<LONGLONG>((static_cast<unsigned long long>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                  static_cast<DWORD>(lDistanceToMove));
    } else {
        distance.QuadPart = lDistanceToMove;
    }
    auto file = LookupFile(hFile);
    if (!file) return INVALID_SET_FILE_POINTER;
    // Kept so that the move can be undone if the new position turns out not to fit the return
    // value.
    off_t previous = lseek(file->fd, 0, SEEK_CUR);
    LARGE_INTEGER position;
    if (!SetFilePointerEx(hFile, distance, &position, dwMoveMethod)) return INVALID_SET_FILE_POINTER;
    // The limit is 0xFFFFFFFE, because 0xFFFFFFFF is INVALID_SET_FILE_POINTER and would read as a
    // failure.
    if (!lpDistanceToMoveHigh && position.QuadPart > 0xFFFFFFFELL) {
        // Without the high part the new position must be told in 32 bits.
        if (previous >= 0) lseek(file->fd, previous, SEEK_SET);
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(position.QuadPart >> 32);
    // With a high part, a valid low half can equal INVALID_SET_FILE_POINTER. The caller tells the
    // two apart by the last error, so success has to clear it.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(position.QuadPart);
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    auto file = LookupFile(hFile);
    if (!file) return FALSE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) return FailWithErrno();
    if (lpFileSize) lpFileSize->QuadPart = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
    if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(static_cast<unsigned long long>(size.QuadPart) >> 32);
    // A low half of 0xFFFFFFFF is also INVALID_FILE_SIZE, so the last error is cleared to mark
    // success. A size of 5368709120 is returned as high 1 and low 1073741824.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size.QuadPart);
}

BOOL SetEndOfFile(HANDLE hFile) {
    auto file = LookupFile(hFile);
    if (!file) return FALSE;
    // The file ends at the current position, so callers seek first. A position past the old end
    // extends the file with zeros.
    off_t position = lseek(file->fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->fd, position) != 0) return FailWithErrno();
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
    auto file = LookupFile(hFile);
    if (!file) return FALSE;
    // EINVAL and EROFS come from descriptors that cannot be synchronised, such as pipes, and count
    // as flushed.
    if (fsync(file->fd) != 0 && errno != EINVAL && errno != EROFS) return FailWithErrno();
    return TRUE;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) {
    auto file = LookupFile(hFile);
    if (!file) return FALSE;
    struct statx sx;
    // statx is used because fstat gives no birth time. A file system that does not record one
    // leaves STATX_BTIME out of the mask, and the modification time then takes its place.
    if (statx(file->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return FailWithErrno();
    auto toTimespec = [](const struct statx_timestamp& t) { return timespec{t.tv_sec, t.tv_nsec}; };
    if (lpCreationTime)
        *lpCreationTime = FileTimeOf(toTimespec((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime));
    if (lpLastAccessTime) *lpLastAccessTime = FileTimeOf(toTimespec(sx.stx_atime));
    if (lpLastWriteTime) *lpLastWriteTime = FileTimeOf(toTimespec(sx.stx_mtime));
    return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
    auto file = LookupFile(hFile);
    if (!file) return FALSE;
    auto toTimespec = [](const FILETIME* ft) {
        // A null time is left unchanged on the file. The creation time parameter is ignored
        // altogether.
        if (!ft) return timespec{0, UTIME_OMIT};
        long long ticks =
            static_cast<long long>((static_cast<unsigned long long>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime) -
            116444736000000000LL;
        long long seconds = ticks / 10000000LL;
        long long rest = ticks % 10000000LL;
        // Division truncates towards zero, but the nanoseconds must not be negative. For ticks -1,
        // seconds 0 and rest -1 become seconds -1 and rest 9999999, which is 999999900
        // nanoseconds.
        if (rest < 0) {
            rest += 10000000LL;
            --seconds;
        }
        return timespec{static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
    };
    timespec times[2] = {toTimespec(lpLastAccessTime), toTimespec(lpLastWriteTime)};
    if (futimens(file->fd, times) != 0) return FailWithErrno();
    return TRUE;
}

}  // extern "C"
