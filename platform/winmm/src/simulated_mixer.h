#pragma once
// Simulated mixers: a built-in pair (a sound card and a USB audio device) and any
// number described in the registry, for tests and machines without a sound card.
//
// HKLM\SOFTWARE\kavrion\KV Lumetra\SimulatedMixers
//   "Real"    dword  0 hides the system's sound cards (default: shown)
//   "BuiltIn" dword  0 leaves the built-in pair out (default: listed)
//   \<n>      one mixer per subkey, in numeric order: "Name"
//     \<d>    one destination per subkey: "Type" (component type), "Name", "Channels" (2),
//             "Controls" (comma list of Mute, Volume, Mux, Mixer), "Selected" (item chosen
//             at start), "ListText" (0: the selector cannot name its items)
//       \<s>  one source line per subkey: "Type", "Name", "Channels", "Controls"
#include <memory>
#include <vector>
#include "mixer_device.h"

namespace winmm::detail {

extern const char kSimulatedMixersKey[];

struct SimulatedSettings {
    bool showReal = true;
    std::vector<std::shared_ptr<MixerDevice>> mixers;  // fresh objects; the table keeps older equal ones
};

SimulatedSettings ReadSimulatedMixers();

}  // namespace winmm::detail
