#pragma once
// The shell: opening files and programs, file operations with the trash, special folders.
#include "win32/showwindow.h"
#include "win32/types.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_DLLNOTFOUND 32
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31

#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400
#define FOF_NOCOPYSECURITYATTRIBS 0x0800
#define FOF_NORECURSION 0x1000

typedef WORD FILEOP_FLAGS;

typedef struct _SHFILEOPSTRUCTA {
    HWND hwnd;
    UINT wFunc;
    LPCSTR pFrom;  // one or more names, each NUL-terminated, the list ending with an extra NUL
    LPCSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCSTR lpszProgressTitle;
} SHFILEOPSTRUCTA, *LPSHFILEOPSTRUCTA, SHFILEOPSTRUCT, *LPSHFILEOPSTRUCT;

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS 0x0005
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

extern "C" {

// "open" (or NULL): a program (X or "X.exe") of the installation folder is started with
// the parameters split into arguments; any other file, folder or URL is handed to
// xdg-open; a help file "X.chm" opens the HTML help folder "X.help/index.html" beside
// it. Returns a value above 32 on success, an SE_ERR_ code otherwise with the last error
// set: SE_ERR_NOASSOC (ERROR_NO_ASSOCIATION) when no opener is installed, it cannot start,
// or it exits with a failure within a second and a half (it is waited for that long);
// one still running then counts as started.
HINSTANCE ShellExecute(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                       INT nShowCmd);
// FO_DELETE with FOF_ALLOWUNDO moves to the freedesktop trash; without it, deletes
// (folders with their contents). FO_COPY, FO_MOVE and FO_RENAME of single names too.
// Returns 0 on success.
int SHFileOperation(LPSHFILEOPSTRUCTA lpFileOp);
// CSIDL_PERSONAL: the XDG documents folder; CSIDL_APPDATA: $XDG_CONFIG_HOME;
// CSIDL_LOCAL_APPDATA and CSIDL_COMMON_APPDATA: $XDG_DATA_HOME. pszPath holds MAX_PATH.
HRESULT SHGetFolderPath(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);
BOOL SHGetSpecialFolderPath(HWND hwnd, LPSTR pszPath, int csidl, BOOL fCreate);
// Creates an absolute folder with every missing level: ERROR_SUCCESS, ERROR_ALREADY_EXISTS
// when it was there, else the error of the level that failed.
int SHCreateDirectoryEx(HWND hwnd, LPCSTR pszPath, const void* securityAttributes);

}  // extern "C"

#define ShellExecuteA ShellExecute
#define SHFileOperationA SHFileOperation
#define SHGetFolderPathA SHGetFolderPath
#define SHGetSpecialFolderPathA SHGetSpecialFolderPath
#define SHCreateDirectoryExA SHCreateDirectoryEx

namespace win32 {
// Moves a file or folder to the freedesktop trash of its volume (the home trash when it
// is on the home volume), writing its .trashinfo. FALSE with the last error set on failure.
BOOL MoveToTrash(const char* path);
}  // namespace win32
