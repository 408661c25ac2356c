#pragma once
// Shared by the profile and ASF writer tests: the shipped profiles and loading a ".prx"
// file the way a program does (the whole file, two zero bytes after it, as UTF-16 text).
#include <cstring>
#include <ostream>
#include <string>
#include <vector>
#include "dshow/wmsdk.h"
#include "testing/temp_dir.h"

namespace dshow_filters_test {

// What each shipped profile promises: NTSC qualities 0 to 3, then PAL qualities 0 to 3.
struct ShippedProfile {
    const char* file;
    int width;
    int height;
    REFERENCE_TIME frameTime;
    DWORD audioRate;
    DWORD bytesPerSecond;  // what the capture page reckons a second of this quality takes
};

inline const ShippedProfile kShippedProfiles[] = {
    {"KVProfile0.prx", 352, 240, 333667, 44100, 95000}, {"KVProfile1.prx", 352, 240, 333667, 44100, 68000},
    {"KVProfile2.prx", 320, 240, 333667, 44100, 56000}, {"KVProfile3.prx", 176, 120, 333667, 22050, 31000},
    {"KVProfile4.prx", 352, 288, 400000, 44100, 95000}, {"KVProfile5.prx", 352, 288, 400000, 44100, 68000},
    {"KVProfile6.prx", 320, 240, 400000, 44100, 56000}, {"KVProfile7.prx", 176, 144, 400000, 22050, 31000},
};

inline void PrintTo(const ShippedProfile& profile, std::ostream* os) { *os << profile.file; }

inline std::string ShippedPath(const char* file) { return testing_support::BinDir() + "/" + file; }

// The file's bytes followed by a NUL character.
inline std::vector<char16_t> ReadText(const std::string& path) {
    std::string bytes = testing_support::TempDir::ReadFile(path);
    std::vector<char16_t> text((bytes.size() + 1) / 2 + 1, u'\0');
    std::memcpy(text.data(), bytes.data(), bytes.size());
    return text;
}

inline HRESULT LoadProfile(const std::u16string_view text, IWMProfile** profile) {
    IWMProfileManager* manager = nullptr;
    HRESULT hr = WMCreateProfileManager(&manager);
    if (FAILED(hr)) return hr;
    std::u16string copy(text);
    hr = manager->LoadProfileByData(copy.c_str(), profile);
    manager->Release();
    return hr;
}

inline HRESULT LoadProfileFile(const std::string& path, IWMProfile** profile) {
    std::vector<char16_t> text = ReadText(path);
    return LoadProfile(std::u16string_view(text.data()), profile);
}

}  // namespace dshow_filters_test
