#pragma once
// Writes simulated mixer descriptions into the test's registry and lists the
// devices afresh.
#include <string>
#include <vector>
#include "win32/registry.h"
#include "winmm/platform.h"

namespace winmm_test {

constexpr const char* kRoot = "SOFTWARE\\kavrion\\KV Lumetra\\SimulatedMixers";

struct Line {
    DWORD type;
    std::string name;
    std::string controls;
    DWORD channels = 2;
    std::vector<std::pair<std::string, DWORD>> extra = {};
};

struct Destination {
    Line line;
    std::vector<Line> sources;
};

struct Mixer {
    std::string name;
    std::vector<Destination> destinations;
};

// Registry writes for settings beside the mixers (HKEY_LOCAL_MACHINE paths).
HKEY CreateKey(const std::string& path);
void SetDword(HKEY key, const char* name, DWORD value);
void SetString(HKEY key, const char* name, const std::string& value);

// Replaces the whole simulated set: no real cards, built-ins as asked, these mixers.
void Configure(bool builtIn, const std::vector<Mixer>& mixers);

}  // namespace winmm_test
