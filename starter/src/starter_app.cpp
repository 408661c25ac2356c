// CLumetraApp: title, single instance, installation folder, resource libraries.
#include "starter/starter_app.h"

#include "starter/starter_dialog.h"
#include "ui/program_files.h"
#include "ui/registry_helpers.h"

CLumetraApp::CLumetraApp() : CWinApp("Lumetra") {}

CString CLumetraApp::ReadTitle() {
    CString title;
    title.LoadString(IDS_TITLE);
    char value[kRegStringBufferSize] = {};
    // A value that is present but empty is passed over too, so string 101 stays the title.
    if (ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "LanuchName", value, nullptr) && value[0]) title = value;
    return title;
}

BOOL CLumetraApp::InitInstance() {
    // The title is read before the resource libraries are loaded, and the search for a running
    // starter needs it.
    m_title = ReadTitle();
    // An empty title would match any untitled dialog.
    if (!m_title.IsEmpty()) {
        // "#32770" is the window class of dialogs; the starter's window is told from others by its
        // title alone.
        if (HWND running = ::FindWindow("#32770", m_title)) {
            ::SetForegroundWindow(running);
            return FALSE;
        }
    }
    m_appPath = ReadAppPath();
    // Loaded before the dialog is built, so that its resources can be used; without the library
    // the resource handle stays as it was.
    m_launchLibrary = ::LoadLibrary(m_appPath + "LumetraLaunch.dll");
    if (m_launchLibrary) AfxSetResourceHandle(m_launchLibrary);
    m_extraLibrary = ::LoadLibrary(m_appPath + "Lumetra3Extra.dll");
    Enable3dControls();

    CStarterDialog dialog(m_title, m_appPath);
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // The modal dialog has run its own message loop, so FALSE ends the program without entering
    // another.
    return FALSE;
}

int CLumetraApp::ExitInstance() {
    FreeResourceLibraries(&m_launchLibrary, &m_extraLibrary);
    return CWinApp::ExitInstance();
}
