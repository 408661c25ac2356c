#pragma once
// The current list of mixer and wave-in devices: the system's sound cards, then
// the simulated mixers. Listed again when a caller counts the devices; a device
// whose description is unchanged keeps its object (and its open handles and values).
#include <memory>
#include <string>
#include <vector>
#include "mixer_device.h"

namespace winmm::detail {

constexpr UINT kNoMixer = 0xFFFFFFFFu;

struct WaveInEntry {
    std::string name;  // the card or simulated mixer name
    std::string pcm;   // ALSA PCM, empty when simulated
    UINT mixerId = kNoMixer;
    bool simulated = false;
};

struct DeviceSnapshot {
    std::vector<std::shared_ptr<MixerDevice>> mixers;
    std::vector<WaveInEntry> waveIns;
};

// rescan: list the devices again; otherwise the last list (made once when none exists).
std::shared_ptr<const DeviceSnapshot> Devices(bool rescan);
void ForgetDevices();

}  // namespace winmm::detail
