// The advanced mode's application object.
#include "lumetra_adv_app.h"

#include "app_globals.h"
#include "capture_settings.h"
#include "main_dialog.h"
#include "mfc/afxole.h"
#include "splash_dialog.h"
#include "startup.h"
#include "ui/program_files.h"
#include "ui/system_helpers.h"

BEGIN_MESSAGE_MAP(CLumetraAdvApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CLumetraAdvApp::CLumetraAdvApp() : CWinApp("LumetraAdv") {}

BOOL CLumetraAdvApp::InitInstance() {
    const SuiteTitles titles = ReadSuiteTitles();
    // Tested before anything is initialised: a second start brings the running program to the
    // front and ends.
    if (HWND running = FindRunningCaptureProgram(titles)) {
        SetForegroundWindow(running);
        return FALSE;
    }
    AfxOleInit();
    AfxEnableControlContainer();
    GetWindowsVersionCode();
    ClearCaptureSettings();
    InitFolders();
    LoadResourceLibraries();
    CheckScreenSize();
    if (g_windowsVersion < 8) CheckDirectXVersion();

    // The splash is on screen a second before the main window is built.
    ShowSplash();
    const DWORD shown = GetTickCount();
    MSG msg;
    // Messages are pumped during the wait so that the splash can paint. The unsigned subtraction
    // stays right when the tick count wraps.
    while (GetTickCount() - shown < 1000) {
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        Sleep(10);
    }

    CMainDialog main;
    // Must precede DoModal, which builds the window and its pages.
    main.SetPlaceholderId(CMainDialog::kPlaceholder);
    main.DoModal();
    return FALSE;
}

int CLumetraAdvApp::ExitInstance() {
    // The framework calls this even when InitInstance returns FALSE, so also after the early exit
    // above.
    FreeResourceLibraries(&g_languageLibrary, &g_extraLibrary);
    return CWinApp::ExitInstance();
}

void CLumetraAdvApp::OnHelp() {
    // g_mainDialog is null until the window initialises, and F1 then does nothing.
    if (g_mainDialog) g_mainDialog->OnHelp();
}
