#pragma once
// The advanced mode's capture choices: one process-wide block, zeroed at start-up,
// whose values the code names one by one (g_currentPage, g_outputType ...).
#include "capture/capture_engine.h"
#include "win32/types.h"

struct CaptureSettingsBlock {
    int currentPage;       // main window page: 0 capture, 1 edit, 2 burn
    int videoDeviceIndex;  // in the capture page's device list
    int audioDeviceIndex;
    int inputCable;         // 0 tuner, 1 composite, 2 S-Video
    int captureStateSpare;  // read and written back only
    int splitSizeMB;
    int outputType;  // 0 VCD, 1 SVCD, 2 DVD, 3 long-play DVD, 4 AVI, 5 WMV
    int isPal;       // 1 PAL (AVI: VGA), 0 NTSC (AVI: QVGA)
    int quality;     // 0 best, 1 good, 2 normal, 3 average
    int recordAndBurn;
    int dvdResolution;  // 0 to 2
    int cpuClass;       // 0 to 2
    int videoStandard;  // AnalogVideoStandard bit
    int lineFamily;     // 1 for 525 lines, 2 for 625
    int outputOnNtfs;   // the output folder's file system holds files of 4 GiB and more
    int videoCodecIndex;
    int audioCodecIndex;  // -1 none
    int burnInfoState[6];
    char burnTempFolder[260];
    char burnVideoTsFolder[260];
    char burnImageFolder[260];
};

extern CaptureSettingsBlock CaptureSettings;

inline int& g_currentPage = CaptureSettings.currentPage;
inline int& g_videoDeviceIndex = CaptureSettings.videoDeviceIndex;
inline int& g_audioDeviceIndex = CaptureSettings.audioDeviceIndex;
inline int& g_inputCable = CaptureSettings.inputCable;
inline int& g_captureStateSpare = CaptureSettings.captureStateSpare;
inline int& g_splitSizeMB = CaptureSettings.splitSizeMB;
inline int& g_outputType = CaptureSettings.outputType;
inline int& g_isPal = CaptureSettings.isPal;
inline int& g_quality = CaptureSettings.quality;
inline int& g_recordAndBurn = CaptureSettings.recordAndBurn;
inline int& g_dvdResolution = CaptureSettings.dvdResolution;
inline int& g_cpuClass = CaptureSettings.cpuClass;
inline int& g_videoStandard = CaptureSettings.videoStandard;
inline int& g_lineFamily = CaptureSettings.lineFamily;
inline int& g_outputOnNtfs = CaptureSettings.outputOnNtfs;
inline int& g_videoCodecIndex = CaptureSettings.videoCodecIndex;
inline int& g_audioCodecIndex = CaptureSettings.audioCodecIndex;
inline int (&g_burnInfoState)[6] = CaptureSettings.burnInfoState;
inline char (&g_burnTempFolder)[260] = CaptureSettings.burnTempFolder;
inline char (&g_burnVideoTsFolder)[260] = CaptureSettings.burnVideoTsFolder;
inline char (&g_burnImageFolder)[260] = CaptureSettings.burnImageFolder;

// The WMV header texts and the output and profile paths of a WMV recording.
extern WmvStartBlock g_wmvInfo;

// Both blocks to zero bytes, as at start-up.
void ClearCaptureSettings();
