#pragma once
// The clipboard with its standard and registered formats, and the dropped-files
// block (CF_HDROP) that the clipboard and drag and drop carry file lists in.
#include "user/winuser.h"
#include "win32/global.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_UNICODETEXT 13
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17

// The number of a named format, the same for every caller of the process
// (0xC000 and up; names compare without regard to case); 0 for an empty name.
// Between programs a registered format travels by its name.
UINT RegisterClipboardFormat(LPCSTR lpszFormat);
// The name of a registered format; 0 for a predefined or unknown one.
int GetClipboardFormatName(UINT format, LPSTR lpszFormatName, int cchMaxCount);

// The clipboard is shared with the desktop: text as text/plain, CF_HDROP as
// text/uri-list, a registered format as application/x-qt-windows-mime;value="name".
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
// Frees what the clipboard holds; the opener becomes its owner.
BOOL EmptyClipboard();
// The clipboard takes over the block (GlobalAlloc'ed); NULL when not open.
HANDLE SetClipboardData(UINT format, HANDLE hMem);
// The clipboard's own block: read it, do not free it; NULL when not open or absent.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();
int CountClipboardFormats();

// The dropped-files block: this header, then the names, each ended by a NUL,
// and one more NUL after the last.
typedef struct _DROPFILES {
    DWORD pFiles;  // offset of the first name
    POINT pt;      // drop point
    BOOL fNC;      // pt is in the non-client area
    BOOL fWide;    // names are UTF-16; else 8-bit (UTF-8 here)
} DROPFILES, *LPDROPFILES;
static_assert(sizeof(DROPFILES) == 20);

// With iFile 0xFFFFFFFF the number of names; with a NULL buffer the length of
// name iFile; else copies it (cut to cch - 1) and answers the characters copied.
// A malformed block answers 0.
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
// The drop point in the client area of the target; FALSE for a non-client drop.
BOOL DragQueryPoint(HDROP hDrop, LPPOINT lppt);
// Frees the block of a WM_DROPFILES.
void DragFinish(HDROP hDrop);
// A window that accepts files is sent WM_DROPFILES for files dropped on it
// (WS_EX_ACCEPTFILES); a registered drop target (RegisterDragDrop) comes first.
void DragAcceptFiles(HWND hWnd, BOOL fAccept);
