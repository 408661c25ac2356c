/*
 * Declares queries about the machine and the process environment, with the structures they fill.
 * The caller owns each structure or buffer and passes its address. The version and memory
 * structures start with a size field that the caller sets before the call, since the size tells
 * the callee which layout it was given.
 */
#pragma once
// The system: version (reported as Windows Vista), processors, memory, names, environment.
#include "win32/types.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

// These values belong in wProcessorArchitecture; the PROCESSOR_INTEL_PENTIUM and
// PROCESSOR_AMD_X8664 values below belong in dwProcessorType and must not be mixed with them.
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xffff
#define PROCESSOR_INTEL_PENTIUM 586
#define PROCESSOR_AMD_X8664 8664

// Does not count the terminating NUL, so a buffer for the longest name needs 16 characters.
#define MAX_COMPUTERNAME_LENGTH 15

typedef struct _OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA, OSVERSIONINFO, *POSVERSIONINFO, *LPOSVERSIONINFO;

// Repeats the fields of OSVERSIONINFOA in the same order, so a pointer to it can be cast to
// LPOSVERSIONINFOA for GetVersionEx.
typedef struct _OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXA, *POSVERSIONINFOEXA, *LPOSVERSIONINFOEXA, OSVERSIONINFOEX, *POSVERSIONINFOEX, *LPOSVERSIONINFOEX;

// Five DWORDs and 128 characters make 148 bytes; the extended form adds three WORDs and two BYTEs
// for 156. Callers announce the layout by these sizes, so a changed field would break the
// distinction.
static_assert(sizeof(OSVERSIONINFOA) == 148);
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

typedef struct _SYSTEM_INFO {
    // Both views share the same four bytes: on a little-endian machine the architecture is the low
    // word of dwOemId.
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    // One bit per processor, so its width limits how many can be shown; dwNumberOfProcessors
    // carries the count itself.
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

typedef struct _MEMORYSTATUSEX {
    // Set to sizeof(MEMORYSTATUSEX) before calling GlobalMemoryStatusEx.
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;

extern "C" {

// Windows Vista: 6.0 build 6000, VER_PLATFORM_WIN32_NT, no service pack; an
// OSVERSIONINFOEX (told by dwOSVersionInfoSize) also gets VER_NT_WORKSTATION.
BOOL GetVersionEx(LPOSVERSIONINFOA lpVersionInformation);
// In the Windows packing the low byte is the major version, the next byte the minor one and the
// high word the build, so 6.0 build 6000 reads as 0x17700006.
DWORD GetVersion(void);
// The DirectX setup library's version query: DirectX 9.0c here (version 0x00040009,
// revision 0x00000904). Returns non-zero.
INT DirectXSetupGetVersion(DWORD* pdwVersion, DWORD* pdwRevision);
void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);
// The host name, cut at MAX_COMPUTERNAME_LENGTH characters as NetBIOS names are.
BOOL GetComputerName(LPSTR lpBuffer, LPDWORD nSize);
DWORD GetEnvironmentVariable(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
// A null lpValue removes the variable, as on Windows.
BOOL SetEnvironmentVariable(LPCSTR lpName, LPCSTR lpValue);

}  // extern "C"

#define GetVersionExA GetVersionEx
#define GetComputerNameA GetComputerName
#define GetEnvironmentVariableA GetEnvironmentVariable
#define SetEnvironmentVariableA SetEnvironmentVariable
