#pragma once
// CAudioRecorderApp and the recorder's program-wide state: the engine, the window
// titles, the installation and output folders and the language resource library.
#include "audio_capture_engine.h"
#include "mfc/afxwin.h"
#include "ui/folder_browser.h"
#include "ui/link_label.h"

// The single engine of the program.
CAudioCaptureEngine& RecorderEngine();

struct RecorderGlobals {
    CString caption;
    CString aboutText;
    CString appFolder;     // ends with '/'
    CString outputFolder;  // ends with '/'
    HINSTANCE resourceLibrary = nullptr;
};
RecorderGlobals& Recorder();

class CAudioRecorderApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;

    // The steps of InitInstance before the window, for the tests: FALSE when another
    // suite program runs (it has been brought to the front).
    static BOOL LoadSettings();
    static BOOL IsAnotherSuiteProgramRunning();

protected:
    // F1: what the main window's "&Help" does.
    afx_msg void OnHelp();
    DECLARE_MESSAGE_MAP()
};

// The folder browser of the recorder, whose OK checks the folder with the recorder's
// own texts.
class CRecorderFolderBrowser : public CFolderBrowser {
public:
    using CFolderBrowser::CFolderBrowser;
    // 0 when the folder exists or was made, -1 when the user would not have it made,
    // else the code of the failed check or creation.
    static int ValidateOrCreateFolder(const char* path);

protected:
    int CheckFolder(const char* path) override { return ValidateOrCreateFolder(path); }
};

class CRecorderAboutDialog : public CDialog {
public:
    enum { IDD = 100 };
    explicit CRecorderAboutDialog(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    CString versionText;
    CString productName;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CLinkLabel link;
};
