#pragma once
// The encoder settings as data: the built-in block, what SetDefaults writes, and the
// registry values SaveSettings writes.
#include <span>

#include "mp3enc/mp3enc.h"

namespace mp3enc {

using SettingField = int32_t Mp3EncoderSettings::*;

// The block a new filter starts with and ResetSettings restores.
extern const Mp3EncoderSettings kBuiltInSettings;

// SetDefaults' writes, in their order; kInputRate stands for the input's rate.
inline constexpr int32_t kInputRate = -1;
struct DefaultSetting {
    SettingField field;
    int32_t value;
};
std::span<const DefaultSetting> DefaultSettings();

// The registry values of SaveSettings, in the order written (the reserved field has none).
struct SavedSetting {
    const char* name;
    SettingField field;
};
std::span<const SavedSetting> SavedSettings();

inline constexpr char kSettingsKey[] = "SOFTWARE\\kavrion\\KV MP3 Encoder Filter";

// Writes the block's values under HKCU kSettingsKey; the first failure is returned.
HRESULT SaveSettingsToRegistry(const Mp3EncoderSettings& settings);

}  // namespace mp3enc
