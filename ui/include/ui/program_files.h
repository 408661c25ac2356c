#pragma once
// What every program of the suite does with its installation folder: finding it,
// and freeing the resource libraries it loaded from it when the program exits.
#include "mfc/afx.h"
#include "win32/windows.h"

// The installation folder with a final '/': HKLM AppPath of the suite's key; when the
// value is missing the program's own folder, which is written back as the default.
CString ReadAppPath();

// The application object's exit handling: frees the language library and the extra
// skin library, each only when it was loaded, and clears both handles. A language
// library that was the resource handle gives the program back its own resources.
void FreeResourceLibraries(HMODULE* languageLibrary, HMODULE* extraLibrary);

// Opens the suite's help file, "Lumetra3.chm" of the installation folder `appPath`
// (with or without its final '/'), through the shell for `owner`.
void OpenSuiteHelp(HWND owner, const CString& appPath);

// The maker's support address as the programs open it: `address`, with the language id
// appended when it ends with '=' (a query that asks for one).
CString SupportAddress(const CString& address, const CString& languageId);
