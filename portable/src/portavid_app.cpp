// CPortavidApp: command line, resource library and the conversion window.
#include "portable/portavid_app.h"

#include "portable/conversion_dlg.h"
#include "ui/program_files.h"
#include "win32/windows.h"

namespace portable {

// Runs the program as one modal conversion window set up from the command line. A last argument of
// exactly /PSP or /IPOD picks the player, and the arguments before it are joined with spaces into
// the list file's path, so "my", "list.tmp", "/PSP" gives "my list.tmp"; any other ending leaves
// the defaults. InitInstance loads the resource library before the dialog is built, and
// ExitInstance frees it after the dialog is gone.
PortavidCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    PortavidCommandLine line;
    if (args.empty()) return line;
    const std::string& last = args.back();
    if (last != "/PSP" && last != "/IPOD") return line;
    line.mode = last == "/IPOD" ? PlayerMode::Ipod : PlayerMode::Psp;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (i > 0) line.listFile += ' ';
        line.listFile += args[i];
    }
    return line;
}

}  // namespace portable

CPortavidApp::CPortavidApp() : CWinApp("Portavid") {}

BOOL CPortavidApp::InitInstance() {
    Enable3dControls();
    const CString appPath = ReadAppPath();
    m_resourceLibrary = ::LoadLibrary(appPath + "Portavid.dll");
    // If the library can't be loaded, the resource handle stays as it was.
    if (m_resourceLibrary) AfxSetResourceHandle(m_resourceLibrary);

    const portable::PortavidCommandLine line =
        portable::ParseCommandLine(win32::SplitCommandLine(m_lpCmdLine ? m_lpCmdLine : ""));
    CConversionDlg dialog;
    dialog.m_mode = line.mode;
    dialog.m_listFile = line.listFile.c_str();
    m_pMainWnd = &dialog;
    dialog.DoModal();
    // The dialog is a local object, so the pointer must not outlive it.
    m_pMainWnd = nullptr;
    // The window has already closed; FALSE ends the program without entering the message loop.
    return FALSE;
}

int CPortavidApp::ExitInstance() {
    HMODULE none = nullptr;
    FreeResourceLibraries(&m_resourceLibrary, &none);
    return CWinApp::ExitInstance();
}
