// The process-wide values start-up sets.
#include "app_globals.h"

#include "capture/capture_engine.h"

CString g_appTitle;
CString g_launcherTitle;
CString g_appPath;
char g_outputFolder[260];
HMODULE g_languageLibrary = nullptr;
HMODULE g_extraLibrary = nullptr;
CSplashDialog* g_splashDialog = nullptr;
CMainDialog* g_mainDialog = nullptr;

// The program's one capture engine.
CCaptureEngine g_captureEngine;
