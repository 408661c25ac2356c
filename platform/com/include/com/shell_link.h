#pragma once
// The shell's link object (CLSID_ShellLink): loaded through IPersistFile from a
// link file and asked for its target through IShellLinkA. On Linux a link file is
// a symbolic link, or a desktop entry of Type=Link whose URL is a file: URL.
#include "com/storage.h"
#include "win32/files.h"

struct _ITEMIDLIST;

DEFINE_GUID(CLSID_ShellLink, 0x00021401, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IShellLinkA, 0x000214EE, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IPersistFile, 0x0000010B, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// GetPath flags.
#define SLGP_SHORTPATH 0x0001
#define SLGP_UNCPRIORITY 0x0002
#define SLGP_RAWPATH 0x0004

interface IPersistFile : public IPersist {
    STDMETHOD(IsDirty)() = 0;
    STDMETHOD(Load)(LPCOLESTR pszFileName, DWORD dwMode) = 0;
    STDMETHOD(Save)(LPCOLESTR pszFileName, BOOL fRemember) = 0;
    STDMETHOD(SaveCompleted)(LPCOLESTR pszFileName) = 0;
    STDMETHOD(GetCurFile)(LPOLESTR* ppszFileName) = 0;
};

interface IShellLinkA : public IUnknown {
    // The target; HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) when it does not fit
    // cch characters with the terminator (a cut path would name another file).
    STDMETHOD(GetPath)(LPSTR pszFile, int cch, WIN32_FIND_DATAA* pfd, DWORD fFlags) = 0;
    STDMETHOD(GetIDList)(_ITEMIDLIST** ppidl) = 0;
    STDMETHOD(SetIDList)(const _ITEMIDLIST* pidl) = 0;
    STDMETHOD(GetDescription)(LPSTR pszName, int cch) = 0;
    STDMETHOD(SetDescription)(LPCSTR pszName) = 0;
    STDMETHOD(GetWorkingDirectory)(LPSTR pszDir, int cch) = 0;
    STDMETHOD(SetWorkingDirectory)(LPCSTR pszDir) = 0;
    STDMETHOD(GetArguments)(LPSTR pszArgs, int cch) = 0;
    STDMETHOD(SetArguments)(LPCSTR pszArgs) = 0;
    STDMETHOD(GetHotkey)(WORD* pwHotkey) = 0;
    STDMETHOD(SetHotkey)(WORD wHotkey) = 0;
    STDMETHOD(GetShowCmd)(int* piShowCmd) = 0;
    STDMETHOD(SetShowCmd)(int iShowCmd) = 0;
    STDMETHOD(GetIconLocation)(LPSTR pszIconPath, int cch, int* piIcon) = 0;
    STDMETHOD(SetIconLocation)(LPCSTR pszIconPath, int iIcon) = 0;
    STDMETHOD(SetRelativePath)(LPCSTR pszPathRel, DWORD dwReserved) = 0;
    STDMETHOD(Resolve)(HWND hwnd, DWORD fFlags) = 0;
    STDMETHOD(SetPath)(LPCSTR pszFile) = 0;
};
