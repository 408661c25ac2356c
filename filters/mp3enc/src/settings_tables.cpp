// The encoder settings as data.
#include "settings_tables.h"

#include <cstring>

#include "win32/registry.h"

namespace mp3enc {

// Keeps the encoder settings as tables of member pointers, so one loop can walk the fields of a
// block, and writes a block to the registry. SaveSettingsToRegistry opens the key through
// CRegistryKeyHolder, reads the field of each kSaved row out of the caller's block and stores it
// as a DWORD; the holder closes the key on every way out. A new field is not saved until it has a
// row there.
const Mp3EncoderSettings kBuiltInSettings = {
    .SampleRate = 44100,
    .BitRate = 128,
    .Variable = 0,
    .VariableMin = 80,
    .VariableMax = 160,
    .Quality = 5,
    .VBRQuality = 4,
    .Reserved = 3,
    .StereoMode = 1,
    .ForceMS = 0,
    .CRC = 0,
    .ForceMono = 0,
    .SetDuration = 1,
    .Copyright = 0,
    .Original = 0,
    .PES = 0,
    .EnforceVBRmin = 0,
    .VoiceMode = 0,
    .KeepAllFrequencies = 0,
    .StrictISO = 0,
    .NoShortBlock = 0,
    .Tag = 0,
    .ModeFixed = 0,
};

namespace {

using S = Mp3EncoderSettings;

// These are not the values of kBuiltInSettings: SampleRate is kInputRate instead of 44100, and
// SetDuration is 0 instead of 1. The -1 is a marker, so whoever applies the rows must put the
// input's rate in its place.
constexpr DefaultSetting kDefaults[] = {
    {&S::PES, 0},           {&S::BitRate, 128},     {&S::Variable, 0},    {&S::VariableMin, 80},
    {&S::VariableMax, 160}, {&S::Quality, 5},       {&S::VBRQuality, 4},  {&S::SampleRate, kInputRate},
    {&S::CRC, 0},           {&S::ForceMono, 0},     {&S::SetDuration, 0}, {&S::Original, 0},
    {&S::Copyright, 0},     {&S::EnforceVBRmin, 0}, {&S::VoiceMode, 0},   {&S::KeepAllFrequencies, 0},
    {&S::StrictISO, 0},     {&S::NoShortBlock, 0},  {&S::Tag, 0},         {&S::ForceMS, 0},
    {&S::StereoMode, 1},    {&S::ModeFixed, 0},
};

// The strings are the stored value names and differ from the field names in places ("Voice Mode",
// "Stereo/Mode"). Renaming one would leave values saved earlier behind under the old name.
constexpr SavedSetting kSaved[] = {
    {"BitRate", &S::BitRate},
    {"Variable", &S::Variable},
    {"VariableMin", &S::VariableMin},
    {"VariableMax", &S::VariableMax},
    {"Quality", &S::Quality},
    {"VBRQuality", &S::VBRQuality},
    {"CRC", &S::CRC},
    {"ForceMono", &S::ForceMono},
    {"SetDuration", &S::SetDuration},
    {"PES", &S::PES},
    {"Copyright", &S::Copyright},
    {"Original", &S::Original},
    {"SampleRate", &S::SampleRate},
    {"Stereo/Mode", &S::StereoMode},
    {"ForceMS", &S::ForceMS},
    {"Tag", &S::Tag},
    {"NoShortBlock", &S::NoShortBlock},
    {"StrictISO", &S::StrictISO},
    {"KeepAllFrequencies", &S::KeepAllFrequencies},
    {"Voice Mode", &S::VoiceMode},
    {"EnforceVBRmin", &S::EnforceVBRmin},
    {"Mode Fixed", &S::ModeFixed},
};

// The key the values go under: opening closes the previous key; the root key is
// never closed.
class CRegistryKeyHolder {
public:
    CRegistryKeyHolder(HKEY root, const char* path) : m_root(root) {
        std::strncpy(m_path, path, MAX_PATH - 1);
        m_path[MAX_PATH - 1] = '\0';
    }
    ~CRegistryKeyHolder() { Close(); }
    CRegistryKeyHolder(const CRegistryKeyHolder&) = delete;
    CRegistryKeyHolder& operator=(const CRegistryKeyHolder&) = delete;

    LONG Create() {
        // RegCreateKeyEx overwrites m_key, so a handle from an earlier call must be closed first
        // or it would leak.
        Close();
        DWORD disposition = 0;
        return RegCreateKeyEx(m_root, m_path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &m_key,
                              &disposition);
    }
    LONG SetDword(const char* name, DWORD value) {
        return RegSetValueEx(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    void Close() {
        if (m_key && m_key != m_root) RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    char m_path[MAX_PATH];
    HKEY m_root;
    HKEY m_key = nullptr;
};

}  // namespace

std::span<const DefaultSetting> DefaultSettings() { return kDefaults; }
std::span<const SavedSetting> SavedSettings() { return kSaved; }

HRESULT SaveSettingsToRegistry(const Mp3EncoderSettings& settings) {
    CRegistryKeyHolder key(HKEY_CURRENT_USER, kSettingsKey);
    LONG error = key.Create();
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    for (const SavedSetting& s : kSaved) {
        error = key.SetDword(s.name, static_cast<DWORD>(settings.*s.field));
        // Rows already written stay written: if VariableMin fails, BitRate and Variable are in the
        // registry and the rest are not.
        if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    }
    return S_OK;
}

}  // namespace mp3enc
