// Version (Windows Vista), processors, memory, the computer's name and the environment.
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "posix_util.h"
#include "win32/error.h"
#include "win32/sysinfo.h"

extern "C" {

// Answers queries about the system and gives access to environment variables. Version figures are
// fixed constants, whereas the processor count, page size, memory and host name are asked of the
// running system. The functions are independent and keep no state between calls. Callers must fill
// in the size field of the version and memory structures first, since it is checked before
// anything is written.
INT DirectXSetupGetVersion(DWORD* pdwVersion, DWORD* pdwRevision) {
    if (pdwVersion) *pdwVersion = 0x00040009;
    if (pdwRevision) *pdwRevision = 0x00000904;
    return 1;
}

BOOL GetVersionEx(LPOSVERSIONINFOA lpVersionInformation) {
    if (!lpVersionInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The caller's size field selects the plain or the extended structure; another size is
    // refused.
    DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    lpVersionInformation->dwMajorVersion = 6;
    lpVersionInformation->dwMinorVersion = 0;
    lpVersionInformation->dwBuildNumber = 6000;
    lpVersionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(lpVersionInformation->szCSDVersion, 0, sizeof lpVersionInformation->szCSDVersion);
    // The fields below exist only in the larger structure; writing them into the smaller one would
    // run past the caller's memory.
    if (size == sizeof(OSVERSIONINFOEXA)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(lpVersionInformation);
        ex->wServicePackMajor = 0;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = VER_NT_WORKSTATION;
        ex->wReserved = 0;
    }
    return TRUE;
}

// Gives 0x17700006, as 6000 is 0x1770. These numbers must agree with those in GetVersionEx.
DWORD GetVersion(void) {
    // Build number in the high word, minor then major version in the low word.
    return (6000u << 16) | (0u << 8) | 6u;
}

void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
    if (!lpSystemInfo) return;
    *lpSystemInfo = SYSTEM_INFO{};
#if defined(__x86_64__)
    lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    lpSystemInfo->dwProcessorType = PROCESSOR_AMD_X8664;
#elif defined(__aarch64__)
    // dwProcessorType keeps the zero from the clearing above, as it does for an unknown processor.
    lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__i386__)
    lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    lpSystemInfo->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
#else
    lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
    // sysconf returns -1 when it cannot tell, hence the fallback to 4096 here and to one processor
    // below.
    long page = sysconf(_SC_PAGESIZE);
    lpSystemInfo->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    lpSystemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    lpSystemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFFFFFEFFFFull);
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (count < 1) count = 1;
    lpSystemInfo->dwNumberOfProcessors = static_cast<DWORD>(count);
    // One bit per processor: 8 give 0xFF. From 64 on the mask is simply full, because shifting a
    // 64-bit value by 64 is undefined.
    lpSystemInfo->dwActiveProcessorMask = count >= 64 ? ~DWORD_PTR{0} : ((DWORD_PTR{1} << count) - 1);
    lpSystemInfo->dwAllocationGranularity = 65536;
    lpSystemInfo->wProcessorLevel = 6;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) {
    if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct sysinfo info;
    if (sysinfo(&info) != 0) return win32::detail::FailWithErrno();
    // The kernel counts memory in blocks of mem_unit bytes; a zero unit is taken as 1 so the
    // totals do not vanish.
    unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
    lpBuffer->ullTotalPhys = info.totalram * unit;
    lpBuffer->ullAvailPhys = (info.freeram + info.bufferram) * unit;
    // The page file figures cover physical memory plus swap, not swap alone.
    lpBuffer->ullTotalPageFile = (info.totalram + info.totalswap) * unit;
    lpBuffer->ullAvailPageFile = (info.freeram + info.bufferram + info.freeswap) * unit;
    lpBuffer->ullTotalVirtual = 0x7FFFFFFE0000ull;
    lpBuffer->ullAvailVirtual = 0x7FFFFFFE0000ull;
    lpBuffer->ullAvailExtendedVirtual = 0;
    // Percentage in use: with 16 GB total and 4 GB available, 100 - 25 gives 75. A zero total
    // yields 0 instead of a division by zero.
    lpBuffer->dwMemoryLoad =
        lpBuffer->ullTotalPhys ? static_cast<DWORD>(100 - lpBuffer->ullAvailPhys * 100 / lpBuffer->ullTotalPhys) : 0;
    return TRUE;
}

BOOL GetComputerName(LPSTR lpBuffer, LPDWORD nSize) {
    if (!nSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char host[256] = {};
    // One byte is held back and the array starts zeroed, so the name is terminated even if
    // gethostname cuts it short.
    if (gethostname(host, sizeof host - 1) != 0) return win32::detail::FailWithErrno();
    std::string name(host);
    // Keeps the part before the first dot; without a dot, find returns npos and substr keeps the
    // whole name.
    name = name.substr(0, name.find('.'));
    if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
    // nSize goes in as the capacity and comes back with the terminator counted on failure but not
    // on success: for "pc", 3 or 2.
    if (!lpBuffer || *nSize < name.size() + 1) {
        *nSize = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
    *nSize = static_cast<DWORD>(name.size());
    return TRUE;
}

DWORD GetEnvironmentVariable(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
    // A variable set to an empty string is still found, since getenv returns null only for a
    // missing one.
    const char* value = lpName ? getenv(lpName) : nullptr;
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return win32::detail::CopyOut(value, lpBuffer, nSize);
}

BOOL SetEnvironmentVariable(LPCSTR lpName, LPCSTR lpValue) {
    if (!lpName || !*lpName || std::strchr(lpName, '=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null value removes the variable, while an empty string keeps it with an empty value.
    int rc = lpValue ? setenv(lpName, lpValue, 1) : unsetenv(lpName);
    if (rc != 0) return win32::detail::FailWithErrno();
    return TRUE;
}

}  // extern "C"
