#pragma once
// The capture settings every load and New Project start from: fixed values, the
// suite's registry key and what the machine offers (devices, CPU, output volume).
#include "capture/sound_card_manager.h"
#include "win32/windows.h"

// Everything but the file list, which the main window empties itself.
void ResetCaptureDefaults();

// The folder's volume holds files of 4 GiB and more.
BOOL IsFolderOnNtfs(const char* folder);

// The standard bit and line family (1: 525 lines, 2: 625) of a standard name;
// "LOCAL" asks the user's country. Unknown names give NTSC.
void LookupVideoStandard(const char* name, unsigned* standard, int* lineFamily);

// The device the capture page starts with: a name holding `preferred` (exact case)
// wins at once; otherwise the last capture box; otherwise 0.
int ChooseVideoDevice(const char (*names)[80], int count, const char* preferred);
// Among the table's wave inputs: the preferred name, else the last USB audio device
// (or the first that belongs to a capture box), else 0.
int ChooseAudioDevice(const MixerDeviceTable& table, const char* preferred);
