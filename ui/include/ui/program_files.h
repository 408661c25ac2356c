#pragma once
// What every program of the suite does with its installation folder: finding it,
// freeing the resource libraries it loaded from it when the program exits, and opening
// its help, the maker's pages and the files it made with the desktop.
#include "mfc/afx.h"
#include "win32/windows.h"

// The installation folder with a final '/': HKLM AppPath of the suite's key; when the
// value is missing the program's own folder, which is written back as the default.
CString ReadAppPath();

// The application object's exit handling: frees the language library and the extra
// skin library, each only when it was loaded, and clears both handles. A language
// library that was the resource handle gives the program back its own resources.
void FreeResourceLibraries(HMODULE* languageLibrary, HMODULE* extraLibrary);

// Opens a file, folder or web address with the desktop for `owner`. When nothing opens
// it (no opener, no program for it, or the opener failed), a warning box owned by the
// program's window and titled as it says that `target` could not be opened; FALSE then.
BOOL OpenWithDesktop(HWND owner, const CString& target);

// Opens the suite's help file, "Lumetra3.chm" of the installation folder `appPath`
// (with or without its final '/'), with the desktop for `owner` as OpenWithDesktop does.
void OpenSuiteHelp(HWND owner, const CString& appPath);

// The maker's support address as the programs open it: `address`, with the language id
// appended when it ends with '=' (a query that asks for one).
CString SupportAddress(const CString& address, const CString& languageId);
