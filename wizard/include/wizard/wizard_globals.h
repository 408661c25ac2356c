#pragma once
// The wizard's globals: the titles and folders the application settles, the settings
// block the pages read and set, and the program's one capture engine (g_captureEngine,
// capture_engine.h), sound-card manager (g_soundCardManager, sound_card_manager.h) and
// disc burner, all defined by this library.
#include "capture/capture_engine.h"
#include "capture/sound_card_manager.h"
#include "discburn/kvVideoDVD.h"
#include "mfc/afx.h"

constexpr int kWizardNameChars = 260;

extern CString g_appTitle;    // caption of every message box and of the main window
extern CString g_suiteTitle;  // the suite's title: the About item and box
extern CString g_appPath;     // installation folder, with a trailing '/'
extern CString g_tempFolder;  // the work folder, with a trailing '/'
extern HINSTANCE g_resourceDll;
extern HINSTANCE g_extraDll;
extern int g_osVersion;

// The settings block (ResetWizardSettings zeroes it).
extern int g_driveCount;
extern int g_driveIndex;
extern int g_inputCable;  // 0 tuner, 1 composite, 2 S-Video
extern int g_quality;     // 0 best, 1 good, 2 normal
extern int g_resolution;  // 0..2
extern int g_cpuRating;
extern int g_videoStandard;  // AnalogVideoStandard bit
extern int g_lineFamily;     // 1: 525 lines, 2: 625 lines, 0 unknown
extern char g_audioDeviceName[kWizardNameChars];
extern char g_videoDeviceName[kWizardNameChars];
extern BOOL g_dualLayer;
extern int g_sourceKind;
extern int g_deviceBus;
extern int g_connector;
extern int g_captureDeviceCount;
extern BOOL g_showVideoCheck;
extern BOOL g_showAudioCheck;

void ResetWizardSettings();

extern CKVVideoDVD g_burner;

// The module that holds the wizard's pictures and strings: the resource library when it
// is loaded, else the program's own resources.
HINSTANCE WizardResourceModule();
// The string of the wizard's table, or `fallback` when it is missing or empty.
CString WizardString(UINT id, const char* fallback = "");
// The face name of the wizard's text (string 162, "Arial" when missing).
CString WizardFaceName();
// A number of the string table (strings 163, 164, 165, 174), or `fallback`.
int WizardNumber(UINT id, int fallback);
