// Disk space, volume information and drive types from statvfs/statfs.
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "posix_util.h"
#include "win32/files.h"
#include "win32/test_hooks.h"

using namespace win32::detail;

namespace {

// File-system magic numbers (linux/magic.h).
const long kMsdosMagic = 0x4d44;
const long kExfatMagic = 0x2011BAB0;
const long kIso9660Magic = 0x9660;
const long kUdfMagic = 0x15013346;
const long kNfsMagic = 0x6969;
const long kSmbMagic = 0x517B;
const long kCifsMagic = 0xFF534D42;
const long kSmb2Magic = 0xFE534D42;
const long kTmpfsMagic = 0x01021994;
const long kRamfsMagic = 0x858458f6;

// Null and empty both mean the current folder, with "/" as the fallback when that cannot be read,
// so the result is never empty.
std::string RootOr(LPCSTR path) {
    if (path && *path) return path;
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "/";
}

// `vfs` is filled only when this returns true. On failure the last error is already set, so
// callers just return FALSE.
bool StatVolume(LPCSTR root, struct statvfs& vfs) {
    std::string path = RootOr(root);
    if (statvfs(path.c_str(), &vfs) != 0) {
        FailWithErrno(path.c_str());
        // The argument names a folder rather than a file, so a missing one is reported as a
        // missing path.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

// -1 means no override, which leaves 0 free to simulate a full disk. It is atomic so that a test
// can change it while other threads query.
std::atomic<LONGLONG> g_freeBytesForTest{-1};

// Saturates instead of wrapping: a plain cast would turn 0x100000001 into 1.
DWORD Clamp32(unsigned long long value) { return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value); }

}  // namespace

extern "C" {

BOOL GetDiskFreeSpaceEx(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                        PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
    struct statvfs vfs;
    if (!StatVolume(lpDirectoryName, vfs)) return FALSE;
    // The block counts are in units of f_frsize; f_bsize stands in where a file system reports 0
    // for it.
    unsigned long long unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // f_bavail leaves out blocks reserved for privileged users while f_bfree includes them, so the
    // caller's figure can be the smaller one. The product is 64 bits wide, so volumes beyond 4 GiB
    // come out right.
    if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = unit * vfs.f_bavail;
    if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = unit * vfs.f_blocks;
    if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = unit * vfs.f_bfree;
    const LONGLONG forced = g_freeBytesForTest.load();
    // Only the two free figures are replaced; the total stays real. The path must still exist,
    // since the volume is queried first.
    if (forced >= 0) {
        if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = static_cast<ULONGLONG>(forced);
        if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = static_cast<ULONGLONG>(forced);
    }
    return TRUE;
}

BOOL GetDiskFreeSpace(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                      LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
    struct statvfs vfs;
    if (!StatVolume(lpRootPathName, vfs)) return FALSE;
    unsigned long long unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // A cluster is one allocation unit, split into 512-byte sectors: 4096 gives 8 sectors of 512.
    // A unit below 512 becomes a single sector of its own size, which keeps the division below
    // from giving 0.
    DWORD bytesPerSector = unit >= 512 ? 512 : static_cast<DWORD>(unit);
    DWORD sectorsPerCluster = static_cast<DWORD>(unit / bytesPerSector);
    if (lpSectorsPerCluster) *lpSectorsPerCluster = sectorsPerCluster;
    if (lpBytesPerSector) *lpBytesPerSector = bytesPerSector;
    // The counts a caller can reach: free to this user, as Windows reports with quotas.
    if (lpNumberOfFreeClusters) *lpNumberOfFreeClusters = Clamp32(vfs.f_bavail);
    // With 4096-byte clusters the count reaches its limit at 16 TiB, and larger volumes report
    // that maximum. The test override is not consulted in this function.
    if (lpTotalNumberOfClusters) *lpTotalNumberOfClusters = Clamp32(vfs.f_blocks);
    return TRUE;
}

BOOL GetVolumeInformation(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                          LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength, LPDWORD lpFileSystemFlags,
                          LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize) {
    std::string root = RootOr(lpRootPathName);
    struct statfs fs;
    if (statfs(root.c_str(), &fs) != 0) {
        FailWithErrno(root.c_str());
        if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const long type = static_cast<long>(fs.f_type);
    const char* name = "NTFS";  // holds files of 4 GiB and more
    // Defaults for every type not matched below; a matched type replaces the whole set instead of
    // adding to it.
    DWORD flags = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK | FILE_PERSISTENT_ACLS |
                  FILE_SUPPORTS_SPARSE_FILES;
    if (type == kMsdosMagic) {
        name = "FAT32";
        // Case-sensitive search is left out here and for exFAT, so callers can tell that two names
        // differing only in case may clash.
        flags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    } else if (type == kExfatMagic) {
        name = "exFAT";
        flags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    } else if (type == kIso9660Magic) {
        name = "CDFS";
        flags = FILE_CASE_SENSITIVE_SEARCH | FILE_UNICODE_ON_DISK;
    } else if (type == kUdfMagic) {
        name = "UDF";
        flags = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    }
    // Added after the type is settled, because the branches above overwrite `flags`.
    if (fs.f_flags & ST_RDONLY) flags |= FILE_READ_ONLY_VOLUME;

    // No label is looked up: a caller who asks for one gets an empty string.
    if (lpVolumeNameBuffer && nVolumeNameSize > 0) lpVolumeNameBuffer[0] = '\0';
    if (lpVolumeSerialNumber) {
        // The 64-bit file system id is folded into the 32-bit serial number: words 0x12345678 and
        // 0x0000FFFF give 0x1234A987. It is copied as raw bytes because the names of its members
        // differ between C libraries.
        int words[2];
        std::memcpy(words, &fs.f_fsid, sizeof words);
        *lpVolumeSerialNumber = static_cast<DWORD>(words[0]) ^ static_cast<DWORD>(words[1]);
    }
    if (lpMaximumComponentLength) *lpMaximumComponentLength = static_cast<DWORD>(fs.f_namelen);
    if (lpFileSystemFlags) *lpFileSystemFlags = flags;
    if (lpFileSystemNameBuffer) {
        size_t length = std::strlen(name);
        // The size has to include the terminator, so "NTFS" needs 5. This check comes last, so the
        // other outputs are already filled in when it fails.
        if (nFileSystemNameSize < length + 1) {
            SetLastError(ERROR_BAD_LENGTH);
            return FALSE;
        }
        std::memcpy(lpFileSystemNameBuffer, name, length + 1);
    }
    return TRUE;
}

UINT GetDriveType(LPCSTR lpRootPathName) {
    std::string root = RootOr(lpRootPathName);
    struct statfs fs;
    // statfs also succeeds for a plain file, hence the folder check first. The failure is told by
    // the return value alone; this function sets no error itself.
    if (!IsDirectory(root) || statfs(root.c_str(), &fs) != 0) return DRIVE_NO_ROOT_DIR;
    const long type = static_cast<long>(fs.f_type);
    if (type == kIso9660Magic || type == kUdfMagic) return DRIVE_CDROM;
    if (type == kNfsMagic || type == kSmbMagic || type == kCifsMagic || type == kSmb2Magic) return DRIVE_REMOTE;
    if (type == kTmpfsMagic || type == kRamfsMagic) return DRIVE_RAMDISK;
    // Whatever matched no list counts as fixed, including a FAT or exFAT volume on a removable
    // drive.
    return DRIVE_FIXED;
}

}  // extern "C"

// Any negative value removes the override. It applies to the whole process and lasts until the
// next call, so a test that sets it has to reset it.
void Win32SetDiskFreeBytesForTest(LONGLONG bytes) { g_freeBytesForTest = bytes < 0 ? -1 : bytes; }
