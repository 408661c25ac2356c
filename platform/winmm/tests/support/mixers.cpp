// Simulated mixer descriptions written into the test's registry.
#include "winmm_test/mixers.h"

namespace winmm_test {

// Rebuilds the simulated mixer tree under kRoot and then has the devices listed again. Configure
// drives it: it deletes the old tree, writes the two root switches, then creates one key per
// mixer, destination and source through CreateKey and WriteLine. Keys are numbered from 0 at each
// level, so 0\1\2 is source 2 of destination 1 of mixer 0.
void SetDword(HKEY key, const char* name, DWORD value) {
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

void SetString(HKEY key, const char* name, const std::string& value) {
    // The size counts the terminating zero, as REG_SZ data requires: "Mic" is stored as 4 bytes.
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
}

HKEY CreateKey(const std::string& path) {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

namespace {

// Deletes children before their parent, since RegDeleteKey refuses a key that still has subkeys.
// Index 0 is read each time because a deletion moves the next subkey there.
void DeleteTree(HKEY parent, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(parent, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    char name[256];
    while (RegEnumKey(key, 0, name, sizeof(name)) == ERROR_SUCCESS) DeleteTree(key, name);
    RegCloseKey(key);
    RegDeleteKey(parent, path.c_str());
}

void WriteLine(const std::string& path, const Line& line) {
    HKEY key = CreateKey(path);
    SetDword(key, "Type", line.type);
    SetString(key, "Name", line.name);
    SetString(key, "Controls", line.controls);
    SetDword(key, "Channels", line.channels);
    for (const auto& [name, value] : line.extra) SetDword(key, name.c_str(), value);
    RegCloseKey(key);
}

}  // namespace

void Configure(bool builtIn, const std::vector<Mixer>& mixers) {
    DeleteTree(HKEY_LOCAL_MACHINE, kRoot);
    HKEY root = CreateKey(kRoot);
    SetDword(root, "Real", 0);
    SetDword(root, "BuiltIn", builtIn ? 1 : 0);
    RegCloseKey(root);
    for (size_t m = 0; m < mixers.size(); ++m) {
        const std::string mixerPath = std::string(kRoot) + "\\" + std::to_string(m);
        HKEY key = CreateKey(mixerPath);
        SetString(key, "Name", mixers[m].name);
        RegCloseKey(key);
        for (size_t d = 0; d < mixers[m].destinations.size(); ++d) {
            const std::string destPath = mixerPath + "\\" + std::to_string(d);
            WriteLine(destPath, mixers[m].destinations[d].line);
            for (size_t s = 0; s < mixers[m].destinations[d].sources.size(); ++s)
                WriteLine(destPath + "\\" + std::to_string(s), mixers[m].destinations[d].sources[s]);
        }
    }
    // Comes last, so that the new listing sees the complete tree.
    MixerResetDevices();
}

}  // namespace winmm_test
