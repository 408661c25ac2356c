#pragma once
// The system's sound cards over ALSA: their capture PCMs, and each card's simple
// mixer seen as one mixer device.
#include <memory>
#include <string>
#include <vector>
#include "mixer_device.h"

namespace winmm::detail {

struct AlsaCapturePcm {
    int device = 0;
    std::string name;  // the PCM's own name
    std::string pcm;   // "hw:C,D"
};

struct AlsaCard {
    int index = 0;
    std::string name;  // the card's name
    std::vector<AlsaCapturePcm> captures;
};

std::vector<AlsaCard> ListAlsaCards();

// The card's mixer, or null when it has none worth listing. Its identity stays
// the same for as long as the card does.
std::shared_ptr<MixerDevice> OpenAlsaMixer(const AlsaCard& card);

// Component type of a source line from an ALSA element or item name.
DWORD ComponentTypeFromName(const std::string& name);

}  // namespace winmm::detail
