#pragma once
// Registering the suite's filter and component files at every start.
#include "win32/types.h"

// The files, in the order they are registered (each name fits a 50-character slot).
inline constexpr char kComponentFiles[13][50] = {
    "kvmpg2video.ax",           "kvmpeg2splitter.ax", "K_DUMP3.ax",    "kvmpeg2enc.ax",
    "kvAudioTransFilter.ax",    "KVStillCap.ax",      "k_wavdest.ax",  "Flarebox.dll",
    "KvEditTrans.ocx",          "KvSkinCom.dll",      "Splicebox.dll", "KVThumbnail.ax",
    "KVColorSpaceConverter.ax",
};

// Starts the installation folder's regsvr32, silently, once per file of g_appPath
// (an argument vector each, so blanks in paths are harmless). Missing files fail
// on their own and are not reported.
void RegisterComponents();
// Waits, at most timeoutMs in all, for the registrations started above; the
// components are created only after this.
void WaitForRegistrations(DWORD timeoutMs = 15000);
