// The recorder's application object, its program-wide state, the folder check and the About box.
#include "recorder_app.h"

#include "capture/sound_card_manager.h"
#include "mfc/afxole.h"
#include "recorder_dialog.h"
#include "recorder_resource.h"
#include "ui/folder_rules.h"
#include "ui/registry_helpers.h"
#include "ui/system_helpers.h"

namespace {
// "C:/Music" becomes "C:/Music/", a folder that already ends in '/' is unchanged, and an empty one
// becomes "/".
CString WithSlash(CString folder) {
    if (folder.IsEmpty() || folder.Right(1) != "/") folder += "/";
    return folder;
}

CString ReadLocalMachineString(const char* name, const CString& fallback) {
    char value[kRegStringBufferSize] = {};
    return ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, name, value, nullptr) ? CString(value) : fallback;
}
}  // namespace

// The engine is built on the first call rather than at program load, so it does not depend on the
// order in which global objects such as theApp are constructed.
CAudioCaptureEngine& RecorderEngine() {
    static CAudioCaptureEngine engine;
    return engine;
}

RecorderGlobals& Recorder() {
    static RecorderGlobals globals;
    return globals;
}

// Looks for a top-level dialog window ("#32770" is the system's dialog class) under each of three
// registered titles, using this program's own caption where a title is not registered. It has to
// run before the recorder's own window exists, or it could find that one.
BOOL CAudioRecorderApp::IsAnotherSuiteProgramRunning() {
    CString own;
    own.LoadString(IDS_RECORDER_CAPTION);
    for (const char* name : {"AudioRecorderName", "WizardName", "AdvancedName"}) {
        const CString title = ReadLocalMachineString(name, own);
        if (HWND other = ::FindWindow("#32770", title)) {
            ::SetForegroundWindow(other);
            return TRUE;
        }
    }
    return FALSE;
}

// Fills the shared state in a fixed order: titles, check for a running program, folders, resource
// library. When the check stops it, the folders and the library are left unset.
BOOL CAudioRecorderApp::LoadSettings() {
    RecorderGlobals& g = Recorder();
    CString caption;
    caption.LoadString(IDS_RECORDER_CAPTION);
    g.caption = ReadLocalMachineString("AudioRecorderName", caption);
    g.aboutText = ReadLocalMachineString("LanuchName", g.caption);
    if (IsAnotherSuiteProgramRunning()) return FALSE;

    GetWindowsVersionCode();
    // The installation folder is the program's own, whatever the current directory.
    const CString programFolder = WithSlash(win32::InstallationFolder().c_str());
    char value[kRegStringBufferSize] = {};
    ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AppPath", value, programFolder);
    // An empty value falls back to the program's own folder, so appFolder is usable for the paths
    // built from it below.
    g.appFolder = WithSlash(value[0] ? CString(value) : programFolder);

    CString defaultFolder;
    char documents[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents)))
        defaultFolder.Format("%sLumetra/", static_cast<LPCSTR>(WithSlash(documents)));
    else defaultFolder.Format("%sCapture/", static_cast<LPCSTR>(g.appFolder));
    char stored[kRegStringBufferSize] = {};
    // The stored folder is used only while it still exists. Otherwise the default is taken and
    // created; if it is already there, CreateDirectory changes nothing.
    if (ReadRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "AudioOutFolder", stored, defaultFolder) &&
        FolderExists(stored)) {
        g.outputFolder = WithSlash(stored);
    } else {
        g.outputFolder = defaultFolder;
        ::CreateDirectory(defaultFolder, nullptr);
    }

    CString library;
    library.Format("%sAudioRecorder.dll", static_cast<LPCSTR>(g.appFolder));
    // Once the handle is set, strings and dialog templates are looked up in this library, so it
    // must happen before the main window is created. Without the library the program's own
    // resources stay in use.
    g.resourceLibrary = ::LoadLibrary(library);
    if (g.resourceLibrary) AfxSetResourceHandle(g.resourceLibrary);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CAudioRecorderApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

void CAudioRecorderApp::OnHelp() {
    // The cast relies on InitInstance storing nothing but a CRecorderDialog in m_pMainWnd; the
    // pointer is null before and after that window's life.
    if (CRecorderDialog* window = static_cast<CRecorderDialog*>(m_pMainWnd)) window->OnHelpFile();
}

BOOL CAudioRecorderApp::InitInstance() {
    if (!LoadSettings()) return FALSE;
    AfxOleInit();
    CRecorderDialog window;
    m_pMainWnd = &window;
    window.DoModal();
    // The window is a local object, so the pointer is cleared before it is destroyed.
    m_pMainWnd = nullptr;
    // DoModal has already run the whole session, and FALSE makes MFC go on to ExitInstance without
    // starting a message loop.
    return FALSE;
}

int CAudioRecorderApp::ExitInstance() {
    if (Recorder().resourceLibrary) {
        ::FreeLibrary(Recorder().resourceLibrary);
        // Clearing the handle keeps a second call from freeing the library again.
        Recorder().resourceLibrary = nullptr;
    }
    return CWinApp::ExitInstance();
}

// --- Folder check ---------------------------------------------------------------

int CRecorderFolderBrowser::ValidateOrCreateFolder(const char* path) {
    const CString& caption = Recorder().caption;
    // Shows the text that fits the code and hands the code back unchanged, so a caller can report
    // and return in one statement. Code 1 means a bad name; other codes are shown as a failed
    // creation.
    auto report = [&](int code) {
        CString text, line;
        if (code == 1) {
            line.LoadString(IDS_BAD_FOLDER_NAME);
            text.Format("%s \n\n%s", path, static_cast<LPCSTR>(line));
        } else {
            text.Format("The folder:\n\n%s\n\ncan not be created. Please double check.", path);
        }
        ::MessageBox(nullptr, text, caption, MB_ICONWARNING);
        return code;
    };
    int code = CreateFolderPath(path, TRUE);
    if (code != 0) return report(code);
    if (::GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
        CString question, ask;
        ask.LoadString(IDS_ASK_CREATE_FOLDER);
        question.Format("%s\n\n%s", path, static_cast<LPCSTR>(ask));
        // Refusing is the user's own choice, so -1 is returned without a warning.
        if (::MessageBox(nullptr, question, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return -1;
        code = CreateFolderPath(path, FALSE);
        if (code != 0) return report(code);
    }
    return 0;
}

// --- About box ------------------------------------------------------------------

void CRecorderAboutDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ABOUT_LINK, link);
    // Both texts are only shown here, so the creator of the dialog sets them before DoModal.
    DDX_Text(pDX, IDC_ABOUT_VERSION, versionText);
    DDX_Text(pDX, IDC_ABOUT_PRODUCT, productName);
}

BOOL CRecorderAboutDialog::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches the link object to its control. The
    // styling below needs that window.
    CDialog::OnInitDialog();
    CString address;
    address.LoadString(IDS_WEB_ADDRESS);
    link.SetLink(TRUE)
        .SetTextColor(RGB(0, 0, 255))
        .SetFontSize(12)
        .SetFontUnderline(TRUE)
        .SetLinkCursor(::LoadCursor(nullptr, IDC_HAND))
        .SetText(address);
    SetWindowText(productName);
    return TRUE;
}
