#pragma once
// The shell's folder chooser (SHBrowseForFolder) and the item lists that name
// its folders.
#include "user/winuser.h"

// An item list names one folder. Here it is an opaque blob: one item holding
// the folder's UTF-8 path, then the terminating zero size. Lists returned to
// callers come from the task allocator: free them with CoTaskMemFree or ILFree.
typedef struct _SHITEMID {
    USHORT cb;  // size of the item including cb itself
    BYTE abID[1];
} SHITEMID, *LPSHITEMID;
typedef const SHITEMID* LPCSHITEMID;

typedef struct _ITEMIDLIST {
    SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef LPITEMIDLIST PIDLIST_ABSOLUTE;
typedef LPCITEMIDLIST PCIDLIST_ABSOLUTE;

typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

typedef struct _browseinfoA {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;  // the top folder the user may reach; NULL for "/"
    LPSTR pszDisplayName;        // MAX_PATH characters: the chosen folder's name
    LPCSTR lpszTitle;            // the prompt above the folders
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;  // handed to lpfn as lpData
    int iImage;
} BROWSEINFOA, BROWSEINFO, *LPBROWSEINFOA, *LPBROWSEINFO;

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
#define BIF_BROWSEINCLUDEURLS 0x00000080
#define BIF_UAHINT 0x00000100
#define BIF_NONEWFOLDERBUTTON 0x00000200
#define BIF_NOTRANSLATETARGETS 0x00000400
#define BIF_BROWSEFORCOMPUTER 0x00001000
#define BIF_BROWSEFORPRINTER 0x00002000
#define BIF_BROWSEINCLUDEFILES 0x00004000
#define BIF_SHAREABLE 0x00008000

// Messages to the callback.
#define BFFM_INITIALIZED 1      // lParam 0
#define BFFM_SELCHANGED 2       // lParam the selection's item list (valid during the call)
#define BFFM_VALIDATEFAILEDA 3  // lParam the typed text; return 0 to close, non-zero to stay
#define BFFM_VALIDATEFAILED BFFM_VALIDATEFAILEDA
#define BFFM_IUNKNOWN 5

// Messages the callback sends to the chooser window.
#define BFFM_SETSTATUSTEXTA (WM_USER + 100)  // lParam the text
#define BFFM_SETSTATUSTEXTW (WM_USER + 104)  // lParam the text in UTF-16
#define BFFM_SETSTATUSTEXT BFFM_SETSTATUSTEXTA
#define BFFM_ENABLEOK (WM_USER + 101)       // lParam non-zero enables OK
#define BFFM_SETSELECTIONA (WM_USER + 102)  // wParam TRUE: lParam a path, else an item list
#define BFFM_SETSELECTIONW (WM_USER + 103)  // the same with a UTF-16 path
#define BFFM_SETSELECTION BFFM_SETSELECTIONA
#define BFFM_SETOKTEXT (WM_USER + 105)    // lParam the button text (UTF-8 here)
#define BFFM_SETEXPANDED (WM_USER + 106)  // as BFFM_SETSELECTION, and opens the folder

// The chooser window's controls.
#define IDC_BROWSE_FOLDERS 14145    // the folder tree (a tree view whose items' lParam are item lists)
#define IDC_BROWSE_PROMPT 14146     // lpszTitle
#define IDC_BROWSE_STATUS 14147     // the status line of BIF_STATUSTEXT
#define IDC_BROWSE_EDIT 14148       // the edit box of BIF_EDITBOX
#define IDC_BROWSE_NEWFOLDER 14150  // "Make New Folder": BIF_NEWDIALOGSTYLE without BIF_NONEWFOLDERBUTTON

// Runs the chooser modally: a tree of the folders below pidlRoot, or of the
// home folder and the whole file system when there is none. The chosen
// folder's item list, or NULL when the user cancelled.
PIDLIST_ABSOLUTE SHBrowseForFolder(LPBROWSEINFOA lpbi);
// Copies the list's path (MAX_PATH characters); FALSE for a NULL or foreign list.
BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath);
// A list naming the path (no check that it exists); NULL for NULL or a relative path.
PIDLIST_ABSOLUTE ILCreateFromPath(LPCSTR pszPath);
PIDLIST_ABSOLUTE ILClone(PCIDLIST_ABSOLUTE pidl);
UINT ILGetSize(PCIDLIST_ABSOLUTE pidl);
void ILFree(PIDLIST_ABSOLUTE pidl);
