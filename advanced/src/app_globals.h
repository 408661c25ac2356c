#pragma once
// The process-wide values that start-up sets and the rest of the program reads.
#include "mfc/afx.h"
#include "win32/windows.h"

class CMainDialog;
class CSplashDialog;

extern CString g_appTitle;         // caption of the main window and of every message box
extern CString g_launcherTitle;    // the suite launcher's title (About menu item, About box)
extern CString g_appPath;          // the installation folder, ending in '/'
extern char g_outputFolder[260];   // recordings go here; ends in '/', at most 259 characters
extern HMODULE g_languageLibrary;  // "Lumetra30Adv.dll" of the installation folder, or NULL
extern HMODULE g_extraLibrary;     // "Lumetra3Extra.dll" beside it, or NULL
extern CSplashDialog* g_splashDialog;
extern CMainDialog* g_mainDialog;
