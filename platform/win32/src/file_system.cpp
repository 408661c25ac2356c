// Deleting, moving and copying files, folders and attributes.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "posix_util.h"
#include "win32/files.h"

using namespace win32::detail;

namespace {

// Copies from the current position of one descriptor to the other until end of file. On false,
// errno still holds the reason, and part of the data may have been written.
bool CopyContents(int from, int to) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        // write() may take fewer bytes than offered, so the rest of the block is offered again
        // before the next read.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
    }
}

// Copies a regular file, keeping its permissions and times; a partial copy is removed.
BOOL CopyRegularFile(const char* from, const char* to, bool failIfExists) {
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return FailWithErrno(from);
    struct stat st;
    if (fstat(in, &st) != 0) {
        // close() may change errno, so the reason for the failure is kept across it.
        int saved = errno;
        close(in);
        errno = saved;
        return FailWithErrno(from);
    }
    if (S_ISDIR(st.st_mode)) {
        close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    // The copy is created writable by its owner and gets its exact mode once the data is in: a
    // 0444 source starts as 0644 at most and ends as 0444.
    int out = open(to, flags, (st.st_mode & 07777) | S_IWUSR);
    if (out < 0) {
        int saved = errno;
        close(in);
        if (saved == EEXIST) {
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        errno = saved;
        return FailWithErrno(to);
    }
    bool ok = CopyContents(in, out);
    // Saved at once, because the calls that follow can overwrite it.
    int saved = errno;
    if (ok) {
        // The times are set after the last write, which would otherwise move the modification time
        // to now. Failures to set times or mode are ignored, so a file system that refuses them
        // still gets its copy.
        timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
        fchmod(out, st.st_mode & 07777);
    }
    close(in);
    // Some file systems report a failed write only on close, so this result counts too. An earlier
    // error takes precedence.
    if (close(out) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(to);
        errno = saved;
        return FailWithErrno(to);
    }
    return TRUE;
}

}  // namespace

extern "C" {

BOOL DeleteFile(LPCSTR lpFileName) {
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Folders are refused with the Windows error here, before unlink can give its own.
    if (IsDirectory(lpFileName)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(lpFileName) != 0) return FailWithErrno(lpFileName);
    return TRUE;
}

BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    if (!lpExistingFileName || !lpNewFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat source;
    // lstat looks at a symbolic link itself, which is also what rename moves, so a dangling link
    // can be moved.
    if (lstat(lpExistingFileName, &source) != 0) return FailWithErrno(lpExistingFileName);
    const bool replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0;
    struct stat target;
    if (lstat(lpNewFileName, &target) == 0) {
        // Device and inode together identify a file. A target that is the source itself is not
        // refused here but left to the rename call.
        bool same = target.st_dev == source.st_dev && target.st_ino == source.st_ino;
        if (!same && (!replace || S_ISDIR(target.st_mode))) {
            SetLastError(replace ? ERROR_ACCESS_DENIED : ERROR_ALREADY_EXISTS);
            return FALSE;
        }
    }
    // RENAME_NOREPLACE refuses an existing target as part of the rename, so one created after the
    // lstat above is not overwritten.
    int rc = replace ? rename(lpExistingFileName, lpNewFileName)
                     : renameat2(AT_FDCWD, lpExistingFileName, AT_FDCWD, lpNewFileName, RENAME_NOREPLACE);
    // File systems that lack the flag answer EINVAL, and a plain rename is tried instead.
    if (rc != 0 && !replace && errno == EINVAL) rc = rename(lpExistingFileName, lpNewFileName);
    if (rc == 0) return TRUE;
    if (errno == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // Across volumes a file is copied and the original deleted, when the caller allows it.
    if (errno == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && S_ISREG(source.st_mode)) {
        // The original is deleted only after a complete copy. If that deletion fails, the call
        // fails with both files present.
        if (!CopyRegularFile(lpExistingFileName, lpNewFileName, !replace)) return FALSE;
        if (unlink(lpExistingFileName) != 0) return FailWithErrno(lpExistingFileName);
        return TRUE;
    }
    return FailWithErrno(lpNewFileName);
}

BOOL MoveFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    // Without MOVEFILE_REPLACE_EXISTING, an existing target makes the move fail.
    return MoveFileEx(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    if (!lpExistingFileName || !lpNewFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat a, b;
    // Two names can lead to one file through links. This has to be caught first, because opening
    // the target with O_TRUNC would empty the source before it is read.
    if (stat(lpExistingFileName, &a) == 0 && stat(lpNewFileName, &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino) {
        SetLastError(bFailIfExists ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return CopyRegularFile(lpExistingFileName, lpNewFileName, bFailIfExists != FALSE);
}

BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    if (!lpPathName || !*lpPathName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(lpPathName, 0777) != 0) {
        // For mkdir, ENOENT means that a parent folder is missing; parents are not created.
        if (errno == ENOENT) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        return FailWithErrno(lpPathName);
    }
    return TRUE;
}

BOOL RemoveDirectory(LPCSTR lpPathName) {
    if (!lpPathName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (rmdir(lpPathName) != 0) {
        if (errno == ENOTDIR) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
        return FailWithErrno(lpPathName);
    }
    return TRUE;
}

DWORD GetFileAttributes(LPCSTR lpFileName) {
    struct stat st;
    if (!lpFileName || stat(lpFileName, &st) != 0) {
        // stat was not called for a null name, so errno is set by hand to give FailWithErrno a
        // definite cause.
        if (!lpFileName) errno = EINVAL;
        FailWithErrno(lpFileName);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st, NameOf(lpFileName));
}

BOOL GetFileAttributesEx(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
    if (!lpFileName || fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st;
    if (stat(lpFileName, &st) != 0) return FailWithErrno(lpFileName);
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    data->dwFileAttributes = AttributesOf(st, NameOf(lpFileName));
    // stat carries no birth time, so the modification time is given as the creation time.
    // GetFileTime, which uses statx, can report a different one for the same file.
    data->ftCreationTime = FileTimeOf(st.st_mtim);
    data->ftLastAccessTime = FileTimeOf(st.st_atim);
    data->ftLastWriteTime = FileTimeOf(st.st_mtim);
    // The size stat gives for a folder depends on the file system, so 0 is reported instead.
    unsigned long long size = S_ISDIR(st.st_mode) ? 0 : static_cast<unsigned long long>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    return TRUE;
}

BOOL SetFileAttributes(LPCSTR lpFileName, DWORD dwFileAttributes) {
    struct stat st;
    if (!lpFileName || stat(lpFileName, &st) != 0) {
        if (!lpFileName) errno = EINVAL;
        return FailWithErrno(lpFileName);
    }
    mode_t mode = st.st_mode & 07777;
    // Read-only clears all three write bits, so 0664 becomes 0444. Clearing the attribute acts
    // only when no write bit is left: 0444 becomes 0644, while 0464 stays. Other attributes are
    // accepted without effect.
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else if (!(mode & (S_IWUSR | S_IWGRP | S_IWOTH))) {
        // The owner may write again; others' rights are left as they are.
        mode |= S_IWUSR;
    }
    if (chmod(lpFileName, mode) != 0) return FailWithErrno(lpFileName);
    return TRUE;
}

}  // extern "C"
