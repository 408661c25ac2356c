#pragma once
// What the wizard settles before its window opens: the suite's titles, whether another
// capture program of the suite already runs, the installation and work folders, the
// resource libraries, and the device settings the main window reads.
#include "mfc/afx.h"

struct SuiteTitles {
    CString launcher, wizard, recorder, advanced;
};
// String 100, replaced by the registry's names; sets g_appTitle and g_suiteTitle.
SuiteTitles ReadSuiteTitles();
// The main window of the audio recorder, the wizard or the advanced mode, when one runs.
HWND FindRunningCaptureProgram(const SuiteTitles& titles);

// The work folder: TempFolder when set, else the data folder's "Lumetra/Temp/"; created
// with every missing level; with a trailing '/'.
CString SettleTempFolder(const CString& appPath);
// Loads "Lumetra30Wiz.dll" (whose resources then replace the program's) and
// "Lumetra3Extra.dll" of the installation folder, when they are there.
void LoadWizardLibraries(const CString& appPath);

// The AnalogVideoStandard bit of an InputVideoStandard name (case ignored) and its line
// family: unknown names are NTSC_M of family 1, "LOCAL" the user's country's standard.
int VideoStandardOfName(const char* name, int* lineFamily);
// g_videoStandard and g_lineFamily from InputVideoStandard (HKCU, then HKLM); both 0
// without a value.
void ReadVideoStandardSetting();
// The resolution index: the processor rating, or CPUMode when SettingCPU is set; 0..2.
int ReadResolutionSetting(int cpuRating);
