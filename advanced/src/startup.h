#pragma once
// The steps of the advanced mode's start-up, one function each.
#include "mfc/afxwin.h"

// The window titles of the suite's programs: string 4, replaced by HKLM
// LanuchName, WizardName, AudioRecorderName and AdvancedName where present.
struct SuiteTitles {
    CString launcher, wizard, audioRecorder, advanced;
};
// Reads the titles and sets g_appTitle and g_launcherTitle from them.
SuiteTitles ReadSuiteTitles();
// A dialog ("#32770") of a running capture program of the suite: the audio recorder,
// the wizard or the advanced mode, in that order. NULL when none runs.
HWND FindRunningCaptureProgram(const SuiteTitles& titles);

// g_appPath (HKLM AppPath, default the installation folder) and g_outputFolder
// (HKCU OutFolder when it names a folder that exists, else the documents
// folder's "Lumetra/", else g_appPath's "Capture/", made when missing).
void InitFolders();
// The language and extra resource libraries of g_appPath, when they are there.
void LoadResourceLibraries();

// Warnings only: a screen under 1024 x 768, DirectX before 9.
void CheckScreenSize();
void CheckDirectXVersion();
