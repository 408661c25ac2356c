#pragma once
// Modules: an HMODULE is the module's load address, as on Windows. Module names keep
// their Windows base names: "X.dll", "X.ax" and "X.ocx" load the shared object "X.so",
// "X.exe" is the program "X"; "kernel32.dll" is this library.
#include <string>

#include "win32/types.h"

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

// void (*)(void) converts to any function pointer type without a cast warning, which
// every GetProcAddress caller needs.
typedef void (*FARPROC)(void);
typedef void (*NEARPROC)(void);
typedef void (*PROC)(void);

extern "C" {

// A name without a folder is looked for in the installation folder first, then along
// the system's library search path. Every successful call counts one reference.
HMODULE LoadLibrary(LPCSTR lpLibFileName);
HMODULE LoadLibraryEx(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
BOOL FreeLibrary(HMODULE hLibModule);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// NULL: the main program. A name: a module already loaded (mapped as LoadLibrary does).
HMODULE GetModuleHandle(LPCSTR lpModuleName);
// NULL: the main program's path.
DWORD GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

}  // extern "C"

#define LoadLibraryA LoadLibrary
#define LoadLibraryExA LoadLibraryEx
#define GetModuleHandleA GetModuleHandle
#define GetModuleFileNameA GetModuleFileName

namespace win32 {
// The installation folder with a trailing '/': $LUMETRA_BIN_DIR when set (tests and
// runs from a build), else the folder of the running program.
std::string InstallationFolder();
// "X.dll"/"X.ax"/"X.ocx" -> "X.so", "X.exe" -> "X"; other names unchanged.
std::string MapModuleName(const std::string& name);
// The module that holds an address (its load address), or NULL.
HMODULE ModuleFromAddress(const void* address);
// The file of the module that holds an address.
std::string ModulePathFromAddress(const void* address);
}  // namespace win32
