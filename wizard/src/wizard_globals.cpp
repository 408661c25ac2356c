// The wizard's globals, the burner's ties to the window layer and the string-table helpers.
#include "wizard/wizard_globals.h"

#include <cstdlib>
#include <cstring>

#include "discburn/burn_hooks.h"
#include "mfc/afxwin.h"
#include "wizard/wizard_resource.h"

CString g_appTitle;
CString g_suiteTitle;
CString g_appPath;
CString g_tempFolder;
HINSTANCE g_resourceDll = nullptr;
HINSTANCE g_extraDll = nullptr;
int g_osVersion = 0;

int g_driveCount = 0;
int g_driveIndex = 0;
// 1 is composite and 2 is S-Video; 0 means not set yet.
int g_inputCable = 0;
// Quality runs from 0, the best, to 2; g_resolution and g_cpuRating run from 0, the lowest, to 2.
int g_quality = 0;
int g_resolution = 0;
int g_cpuRating = 0;
int g_videoStandard = 0;
// 1 selects the 525 sizes, anything else the 625 sizes.
int g_lineFamily = 0;
char g_audioDeviceName[kWizardNameChars] = {};
char g_videoDeviceName[kWizardNameChars] = {};
BOOL g_dualLayer = FALSE;
int g_sourceKind = 0;
int g_deviceBus = 0;
int g_connector = 0;
int g_captureDeviceCount = 0;
BOOL g_showVideoCheck = FALSE;
BOOL g_showAudioCheck = FALSE;

CKVVideoDVD g_burner;
CCaptureEngine g_captureEngine;

namespace {
// The burner reaches the wizard's windows through the window layer: its end-of-writing
// message and its ASPI error boxes. Installed when the library loads.
BOOL PostToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(window, message, wParam, lParam);
}
int ShowBurnerBox(HWND owner, const char* text, const char* caption, UINT type) {
    return ::MessageBox(owner, text, caption, type);
}
// The value is unused; initialising it is what runs the lambda. It stands after g_burner, so the
// burner's constructor runs before the hooks are set.
const bool kBurnerHooks = [] {
    discburn::SetPostMessageHook(&PostToWindow);
    discburn::SetMessageBoxHook(&ShowBurnerBox);
    return true;
}();
}  // namespace

// Must run before the drives are counted, or it would wipe the count. Titles, paths and library
// handles are left alone, as they are settled before the dialog exists.
void ResetWizardSettings() {
    g_driveCount = g_driveIndex = g_inputCable = g_quality = g_resolution = g_cpuRating = 0;
    g_videoStandard = g_lineFamily = 0;
    std::memset(g_audioDeviceName, 0, sizeof g_audioDeviceName);
    std::memset(g_videoDeviceName, 0, sizeof g_videoDeviceName);
    g_dualLayer = FALSE;
    g_sourceKind = g_deviceBus = g_connector = g_captureDeviceCount = 0;
    g_showVideoCheck = g_showAudioCheck = FALSE;
}

HINSTANCE WizardResourceModule() { return g_resourceDll ? g_resourceDll : AfxGetResourceHandle(); }

CString WizardString(UINT id, const char* fallback) {
    CString text;
    // An entry that exists but is empty also gets the fallback.
    if (!text.LoadString(id) || text.IsEmpty()) text = fallback;
    return text;
}

CString WizardFaceName() { return WizardString(IDS_FACE_NAME, "Arial"); }

// The fallback covers a missing text only. "24" gives 24, but a text that does not start with a
// number gives 0.
int WizardNumber(UINT id, int fallback) {
    CString text = WizardString(id);
    if (text.IsEmpty()) return fallback;
    return std::atoi(text);
}
