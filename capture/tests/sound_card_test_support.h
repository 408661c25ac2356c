#pragma once
// Simulated mixers for the sound-card manager's tests: the mixer API's own test
// support, plus the destinations these tests use.
#include "winmm_test/mixers.h"

namespace capture_test {

using namespace winmm_test;

// Destinations used by several tests.
inline Destination Speakers(std::vector<Line> sources) {
    return {{MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Master", "Mute,Volume"}, std::move(sources)};
}
inline Destination WaveIn(const std::string& controls, std::vector<Line> sources,
                          std::vector<std::pair<std::string, DWORD>> extra = {}) {
    return {{MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording", controls, 2, std::move(extra)}, std::move(sources)};
}

}  // namespace capture_test
