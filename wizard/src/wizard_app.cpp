/*
 * Runs the wizard as one modal dialog and ends the program when it closes. If a capture program is
 * already running, InitInstance brings it forward and stops there. Otherwise the paths and
 * resource libraries are settled first, since the dialog and its pages read them from globals.
 * ExitInstance frees those libraries last.
 */
#include "wizard/wizard_app.h"

#include "mfc/afxole.h"
#include "ui/program_files.h"
#include "ui/system_helpers.h"
#include "wizard/wizard_globals.h"
#include "wizard/wizard_main_dialog.h"
#include "wizard/wizard_startup.h"

BOOL CLumetraWizApp::InitInstance() {
    const SuiteTitles titles = ReadSuiteTitles();
    if (HWND running = FindRunningCaptureProgram(titles)) {
        ::SetForegroundWindow(running);
        return FALSE;
    }
    AfxOleInit();
    g_osVersion = GetWindowsVersionCode();
    g_appPath = ReadAppPath();
    g_tempFolder = SettleTempFolder(g_appPath);
    LoadWizardLibraries(g_appPath);
    // The platform reports Vista or later, so there is no DirectX version to check.
    {
        // The inner block destroys the pages and the dialog before the burner they use is shut
        // down.
        CWizardMainDialog wizard;
        CWizardPages pages;
        pages.AddTo(wizard);
        m_pMainWnd = &wizard;
        wizard.DoModal();
        m_pMainWnd = nullptr;
    }
    g_burner.Uninitialize();
    // FALSE tells MFC not to start a message loop, as the dialog has already run its own.
    return FALSE;
}

int CLumetraWizApp::ExitInstance() {
    FreeResourceLibraries(&g_resourceDll, &g_extraDll);
    return CWinApp::ExitInstance();
}
