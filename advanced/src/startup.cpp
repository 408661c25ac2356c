// The advanced mode's start-up steps: titles, the single-instance check, folders,
// resource libraries and the warnings.
#include "startup.h"

#include <cstring>

#include "app_globals.h"
#include "ui/folder_rules.h"
#include "ui/program_files.h"
#include "ui/registry_helpers.h"
#include "win32/windows.h"

namespace {

// Reads the suite's names and folders from the registry and puts the results into globals that
// other steps rely on. ReadSuiteTitles sets g_appTitle, the caption of both warning boxes, and
// returns the titles FindRunningCaptureProgram searches for. InitFolders sets g_appPath and has to
// run before LoadResourceLibraries, which builds its library paths from it.
enum { IDS_TITLE = 4, IDS_SCREEN_TOO_SMALL = 45, IDS_DIRECTX_TOO_OLD = 50 };

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// A value read without a default (nothing is written back when it is missing).
bool ReadSuiteValue(HKEY hive, const char* name, CString* value) {
    char text[kRegStringBufferSize] = {};
    if (!ReadRegString(hive, SUITE_REGISTRY_KEY, name, text, nullptr)) return false;
    *value = text;
    return true;
}

// An empty folder becomes "/", "/a" becomes "/a/", and a folder that already ends in a slash is
// unchanged.
CString WithSlash(CString folder) {
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '/') folder += '/';
    return folder;
}

}  // namespace

SuiteTitles ReadSuiteTitles() {
    g_appTitle = LoadText(IDS_TITLE);
    SuiteTitles titles{g_appTitle, g_appTitle, g_appTitle, g_appTitle};
    ReadSuiteValue(HKEY_LOCAL_MACHINE, "LanuchName", &titles.launcher);
    ReadSuiteValue(HKEY_LOCAL_MACHINE, "WizardName", &titles.wizard);
    ReadSuiteValue(HKEY_LOCAL_MACHINE, "AudioRecorderName", &titles.audioRecorder);
    if (ReadSuiteValue(HKEY_LOCAL_MACHINE, "AdvancedName", &titles.advanced)) g_appTitle = titles.advanced;
    g_launcherTitle = titles.launcher;
    return titles;
}

HWND FindRunningCaptureProgram(const SuiteTitles& titles) {
    for (const CString* title : {&titles.audioRecorder, &titles.wizard, &titles.advanced})
        if (HWND window = FindWindow("#32770", *title)) return window;
    return nullptr;
}

void InitFolders() {
    g_appPath = ReadAppPath();

    char documents[MAX_PATH] = {};
    CString fallback;
    if (SUCCEEDED(SHGetFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents)))
        fallback = WithSlash(documents) + "Lumetra/";
    else fallback = g_appPath + "Capture/";

    // A stored folder is used only when it exists and fits the output folder's
    // 260 bytes with its final '/'.
    char stored[kRegStringBufferSize] = {};
    CString chosen;
    if (ReadRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "OutFolder", stored, fallback) && FolderExists(stored)) {
        CString folder = WithSlash(stored);
        // Strictly less, because the terminating null needs a byte too: 259 characters with the
        // slash still fit the 260 bytes, 260 do not.
        if (folder.GetLength() < static_cast<int>(sizeof g_outputFolder)) chosen = folder;
    }
    if (chosen.IsEmpty()) {
        chosen = fallback.GetLength() < static_cast<int>(sizeof g_outputFolder) ? fallback : CString("/tmp/");
        CreateDirectory(chosen, nullptr);
    }
    std::memset(g_outputFolder, 0, sizeof g_outputFolder);
    std::strncpy(g_outputFolder, chosen, sizeof g_outputFolder - 1);
}

void LoadResourceLibraries() {
    g_languageLibrary = LoadLibrary(g_appPath + "Lumetra30Adv.dll");
    // From here on LoadText finds the language library's strings; without the library the resource
    // handle stays as it was.
    if (g_languageLibrary) AfxSetResourceHandle(g_languageLibrary);
    g_extraLibrary = LoadLibrary(g_appPath + "Lumetra3Extra.dll");
}

void CheckScreenSize() {
    if (GetSystemMetrics(SM_CXSCREEN) < 1024 || GetSystemMetrics(SM_CYSCREEN) < 768)
        MessageBox(nullptr, LoadText(IDS_SCREEN_TOO_SMALL), g_appTitle, MB_ICONWARNING);
}

void CheckDirectXVersion() {
    DWORD version = 0, revision = 0;
    // Both numbers start at 0, so a call that stores nothing counts as too old and brings up the
    // warning as well.
    DirectXSetupGetVersion(&version, &revision);
    if (version < 0x40009) MessageBox(nullptr, LoadText(IDS_DIRECTX_TOO_OLD), g_appTitle, MB_OK);
}
