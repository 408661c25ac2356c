#pragma once
// This platform's own doors beside the multimedia functions (no Windows counterpart).
#include "winmm/mmsystem.h"

// What a wave-in device is on this system, for the audio capture filters built
// over the same list.
struct WaveInDeviceInfo {
    char cardName[128];  // full card name, untruncated
    char pcmName[64];    // ALSA PCM to open ("hw:0,0"); empty for a simulated device
    UINT mixerId;        // the mixer that carries this device's recording lines
    BOOL simulated;      // a simulated device (no PCM behind it)
};
MMRESULT WaveInGetDeviceInfo(UINT uDeviceID, WaveInDeviceInfo* info);

// Forgets every device and the values of the simulated mixers, so that the next
// call lists them afresh from the system and the registry.
void MixerResetDevices();

// Number of mixer handles open in this process (a diagnostic for leak checks).
UINT MixerOpenHandleCount();
