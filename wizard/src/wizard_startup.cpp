// The wizard's start-up settings: titles, single instance, folders, libraries, video
// standard and resolution.
#include "wizard/wizard_startup.h"

#include "ui/country_table.h"
#include "ui/folder_rules.h"
#include "ui/registry_helpers.h"
#include "user/user.h"
#include "win32/shell.h"
#include "wizard/wizard_globals.h"
#include "wizard/wizard_resource.h"

namespace {
// Settles the wizard's start-up state from the registry, with a fallback for each missing value,
// and leaves most of it in globals. ReadSuiteTitles has to run before FindRunningCaptureProgram,
// which searches for the titles it returns. Folder and library paths are built by plain joining,
// so appPath must already end in a separator. The video standard and resolution settings are
// turned from stored text and numbers into values the rest of the wizard can use.
struct StandardName {
    const char* name;
    int standard;
    int family;
};
// Several names share a number, such as PAL and PAL_B with 16, so a number cannot be turned back
// into one name. PAL_M is the one PAL row in family 1.
constexpr StandardName kStandards[] = {
    {"NTSC", 1, 1},          {"NTSC_M", 1, 1},         {"NTSC_M_J", 2, 1},
    {"NTSC_433", 4, 1},      {"PAL", 16, 2},           {"PAL_B", 16, 2},
    {"PAL_D", 32, 2},        {"PAL_H", 128, 2},        {"PAL_I", 256, 2},
    {"PAL_M", 512, 1},       {"PAL_N", 1024, 2},       {"PAL_60", 2048, 2},
    {"SECAM_B", 4096, 2},    {"SECAM_D", 8192, 2},     {"SECAM_G", 0x4000, 2},
    {"SECAM_H", 0x8000, 2},  {"SECAM_K", 0x10000, 2},  {"SECAM_K1", 0x20000, 2},
    {"SECAM_L", 0x40000, 2}, {"SECAM_L1", 0x80000, 2}, {"PAL_N_COMBO", 0x100000, 2},
};

CString WithSlash(CString folder) {
    // The empty test comes first because the index would otherwise be -1. "C:/Temp" becomes
    // "C:/Temp/", and an empty folder becomes "/".
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '/') folder += "/";
    return folder;
}

// Reads a title of the suite's programs; `fallback` when the value is missing.
CString Title(const char* valueName, const CString& fallback) {
    char text[kRegStringBufferSize] = {};
    return ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, valueName, text, nullptr) ? CString(text) : fallback;
}

// Creates missing parent folders too. A folder that already exists counts as success.
BOOL CreateEveryLevel(const CString& folder) {
    const int r = ::SHCreateDirectoryEx(nullptr, folder, nullptr);
    return r == ERROR_SUCCESS || r == ERROR_ALREADY_EXISTS;
}
}  // namespace

SuiteTitles ReadSuiteTitles() {
    // Set before the titles are read, because it is the fallback for all four of them.
    g_appTitle = WizardString(IDS_APP_TITLE, "Lumetra Wizard");
    SuiteTitles titles{Title("LanuchName", g_appTitle), Title("WizardName", g_appTitle),
                       Title("AudioRecorderName", g_appTitle), Title("AdvancedName", g_appTitle)};
    // From here on message boxes carry the wizard's registered title, if there is one.
    g_appTitle = titles.wizard;
    g_suiteTitle = titles.launcher;
    return titles;
}

HWND FindRunningCaptureProgram(const SuiteTitles& titles) {
    // "#32770" is the window class of Windows dialogs. The launcher is not looked for. Call this
    // before the wizard opens a window with one of these titles, or it may find itself.
    for (const CString* title : {&titles.recorder, &titles.wizard, &titles.advanced})
        if (HWND window = ::FindWindow("#32770", *title)) return window;
    return nullptr;
}

CString SettleTempFolder(const CString& appPath) {
    char data[MAX_PATH] = {};
    CString computed;
    if (SUCCEEDED(::SHGetFolderPath(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, data))) {
        computed.Format("%s/Lumetra/Temp/", data);
    } else if (::GetTempPath(MAX_PATH, data)) {
        computed = data;
    } else {
        computed = appPath + "Temp/";
    }
    char value[kRegStringBufferSize] = {};
    CString folder = computed;
    // A folder set by the user wins over the computed one; a failed read leaves the computed path
    // in place.
    if (ReadRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "TempFolder", value, computed)) folder = value;
    if (!FolderExists(folder)) CreateEveryLevel(folder);
    return WithSlash(folder);
}

void LoadWizardLibraries(const CString& appPath) {
    g_resourceDll = ::LoadLibrary(appPath + "Lumetra30Wiz.dll");
    // MFC then loads dialogs and strings from the library, so this must precede the first page.
    // When loading fails, the current resource handle stays.
    if (g_resourceDll) AfxSetResourceHandle(g_resourceDll);
    g_extraDll = ::LoadLibrary(appPath + "Lumetra3Extra.dll");
}

// Names match without regard to case: "pal_m" gives 512 and family 1. A null or unknown name gives
// 1 and family 1. lineFamily is always written, so it must not be null.
int VideoStandardOfName(const char* name, int* lineFamily) {
    if (name && lstrcmpi(name, "LOCAL") == 0) {
        CCountryTable countries;
        *lineFamily = countries.GetLocalTvSystem();
        return static_cast<int>(countries.GetLocalVideoStandard());
    }
    for (const StandardName& s : kStandards) {
        if (name && lstrcmpi(name, s.name) == 0) {
            *lineFamily = s.family;
            return s.standard;
        }
    }
    *lineFamily = 1;
    return 1;
}

void ReadVideoStandardSetting() {
    char name[kRegStringBufferSize] = {};
    // The user's value is tried before the machine's. With neither, both globals keep their
    // values.
    if (ReadRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "InputVideoStandard", name, nullptr) ||
        ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "InputVideoStandard", name, nullptr)) {
        g_videoStandard = VideoStandardOfName(name, &g_lineFamily);
    }
}

int ReadResolutionSetting(int cpuRating) {
    DWORD setting = 0;
    ReadRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "SettingCPU", &setting, kNoDwordDefault);
    int resolution = cpuRating;
    // A nonzero SettingCPU puts the stored CPUMode in place of the measured rating; a missing mode
    // counts as 0.
    if (setting != 0) {
        DWORD mode = 0;
        resolution = ReadRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "CPUMode", &mode, 0)
                         ? static_cast<int>(static_cast<LONG>(mode))
                         : 0;
    }
    // Keeps the result within 0 to 2: a stored 5 gives 2, and 0xFFFFFFFF, read as -1, gives 0.
    return resolution < 0 ? 0 : resolution > 2 ? 2 : resolution;
}
