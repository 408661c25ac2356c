/*
 * Gives the capture settings their starting values, first fixed ones, then those found in the
 * registry, then those worked out from the CPU, the output volume, the codec lists and the
 * attached devices. ResetCaptureDefaults drives it and uses the other functions to turn stored
 * text and device tables into numbers. Start-up must have filled g_outputFolder beforehand,
 * because the burn folders and the split size are taken from it. Each lookup has a fallback, so
 * missing registry values or devices still give a usable index or code.
 */
#include "capture_defaults.h"

#include <cstring>

#include "app_globals.h"
#include "capture/compressor_list.h"
#include "capture/cpu_info.h"
#include "capture_settings.h"
#include "project_file.h"
#include "ui/country_table.h"
#include "ui/registry_helpers.h"

namespace {

struct StandardName {
    const char* name;
    unsigned standard;
    int lineFamily;
};

// Names are compared whole and without regard to case, so the order of the rows does not matter
// and "PAL" cannot catch "PAL_B". PAL_M is in family 1 because it runs on 525 lines.
constexpr StandardName kStandards[] = {
    {"NTSC", 0x1, 1},        {"PAL", 0x10, 2},         {"NTSC_M", 0x1, 1},
    {"NTSC_M_J", 0x2, 1},    {"NTSC_433", 0x4, 1},     {"PAL_B", 0x10, 2},
    {"PAL_D", 0x20, 2},      {"PAL_H", 0x80, 2},       {"PAL_I", 0x100, 2},
    {"PAL_M", 0x200, 1},     {"PAL_N", 0x400, 2},      {"PAL_60", 0x800, 2},
    {"SECAM_B", 0x1000, 2},  {"SECAM_D", 0x2000, 2},   {"SECAM_G", 0x4000, 2},
    {"SECAM_H", 0x8000, 2},  {"SECAM_K", 0x10000, 2},  {"SECAM_K1", 0x20000, 2},
    {"SECAM_L", 0x40000, 2}, {"SECAM_L1", 0x80000, 2}, {"PAL_N_COMBO", 0x100000, 2},
};

// Name parts of the USB capture boxes the program prefers; the last is the video
// chip such boxes are built on, as its Linux driver names it.
constexpr const char* kCaptureBoxParts[] = {"USB2.0 Pexilo", "USB2.0 TVBOX", "USB2.0 TV BOX", "USB2.0 Tarnel",
                                            "em28xx"};
constexpr char kCaptureBoxAudio[] = "USB Pexilo AUDIO";

bool ContainsNoCase(const char* text, const char* part) {
    CString upperText = text, upperPart = part;
    upperText.MakeUpper();
    upperPart.MakeUpper();
    return upperText.Find(upperPart) >= 0;
}

bool IsCaptureBox(const char* name) {
    for (const char* part : kCaptureBoxParts)
        if (ContainsNoCase(name, part)) return true;
    return false;
}

// ReadRegString is given no size, so the text lands in a full-size buffer first and CopyTextField
// then fits it to the field. When the read fails the field is left as it was.
void ReadWmvText(const char* value, char* field, size_t size) {
    char text[kRegStringBufferSize] = {};
    if (ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, value, text, "  ")) CopyTextField(field, size, text);
}

}  // namespace

void LookupVideoStandard(const char* name, unsigned* standard, int* lineFamily) {
    if (CString(name).CompareNoCase("LOCAL") == 0) {
        CCountryTable table;
        *lineFamily = table.GetLocalTvSystem();
        *standard = table.GetLocalVideoStandard();
        return;
    }
    for (const StandardName& entry : kStandards) {
        if (CString(name).CompareNoCase(entry.name) == 0) {
            *standard = entry.standard;
            *lineFamily = entry.lineFamily;
            return;
        }
    }
    *standard = 0x1;
    *lineFamily = 1;
}

int ChooseVideoDevice(const char (*names)[80], int count, const char* preferred) {
    // Also the answer for an empty list, so a caller must check the count before using the index.
    int chosen = 0;
    for (int i = 0; i < count; ++i) {
        if (strstr(names[i], preferred)) return i;
        if (IsCaptureBox(names[i])) chosen = i;
    }
    return chosen;
}

// The result counts wave inputs, not table rows: with an output, a microphone and a USB input in
// the table, the USB input is 1. The first pass finds the fallback, the second looks for the
// preferred name and overrides it.
int ChooseAudioDevice(const MixerDeviceTable& table, const char* preferred) {
    int chosen = 0;
    int n = 0;
    for (int i = 0; i < table.count && i < kMixerTableEntries; ++i) {
        const MixerDeviceEntry& entry = table.entries[i];
        if (!(entry.flags & kMixerHasWaveInput)) continue;
        if (entry.flags & kMixerUsbAudio) {
            chosen = n;
            // Stopping here keeps the first capture box; without the break a later USB audio
            // device would replace it.
            if (ContainsNoCase(entry.name, kCaptureBoxAudio)) break;
        }
        ++n;
    }
    n = 0;
    for (int i = 0; i < table.count && i < kMixerTableEntries; ++i) {
        const MixerDeviceEntry& entry = table.entries[i];
        if (!(entry.flags & kMixerHasWaveInput)) continue;
        if (strstr(entry.name, preferred)) return n;
        ++n;
    }
    return chosen;
}

BOOL IsFolderOnNtfs(const char* folder) {
    char fileSystem[64] = {};
    // Windows takes a null root as the current directory's volume, so a missing folder is turned
    // away before the query.
    if (!folder || !*folder) return FALSE;
    if (!GetVolumeInformation(folder, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, sizeof fileSystem))
        return FALSE;
    return CString(fileSystem).CompareNoCase("NTFS") == 0;
}

void ResetCaptureDefaults() {
    memset(&CaptureSettings, 0, sizeof CaptureSettings);

    DWORD value = 1;
    g_inputCable = 1;
    if (ReadRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "InputCable", &value, 1)) g_inputCable = value;
    // The values are those RouteInput switches on: 0 tuner, 1 composite, 2 S-Video. A stored 7
    // becomes 1.
    if (g_inputCable < 0 || g_inputCable > 2) g_inputCable = 1;
    g_quality = 0;
    g_outputType = 2;
    g_lineFamily = 1;

    char text[kRegStringBufferSize] = {};
    // The user's own choice comes before the machine's. With neither present the block is skipped
    // and the line family stays at 1.
    if (ReadRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "InputVideoStandard", text, nullptr) ||
        ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "InputVideoStandard", text, nullptr)) {
        unsigned standard = 0;
        LookupVideoStandard(text, &standard, &g_lineFamily);
        g_videoStandard = static_cast<int>(standard);
        // Family 1 gives 0 and family 2 gives 1.
        g_isPal = g_lineFamily - 1 < 0 ? 0 : g_lineFamily - 1;
    }

    strcpy(g_burnTempFolder, g_outputFolder);
    strcpy(g_burnVideoTsFolder, g_outputFolder);
    strcpy(g_burnImageFolder, g_outputFolder);

    DWORD settingCpu = 0;
    ReadRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "SettingCPU", &settingCpu, 0);
    g_cpuClass = GetCpuClass();
    if (settingCpu) {
        DWORD mode = 0;
        // Compared while still unsigned, so a huge stored value becomes 2; cast first, 0xFFFFFFFF
        // would turn into -1 and end up as 0.
        if (ReadRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "CPUMode", &mode, 0))
            g_dvdResolution = mode > 2 ? 2 : static_cast<int>(mode);
    } else {
        g_dvdResolution = g_cpuClass;
    }
    if (g_dvdResolution < 0) g_dvdResolution = 0;
    if (g_dvdResolution > 2) g_dvdResolution = 2;

    g_outputOnNtfs = IsFolderOnNtfs(g_outputFolder) ? 1 : 0;
    // In MB: the smaller size stays under the 4096 MB a single file can reach on FAT32.
    g_splitSizeMB = g_outputOnNtfs ? 4196 : 3896;

    g_videoCodecIndex = g_videoCodecList ? g_videoCodecList->FindByName("Microsoft Video 1") : -1;
    g_audioCodecIndex = g_audioCodecList ? g_audioCodecList->FindByName("IMA ADPCM") : -1;

    memset(&g_wmvInfo, 0, sizeof g_wmvInfo);
    ReadWmvText("WMV_Title", g_wmvInfo.title, sizeof g_wmvInfo.title);
    ReadWmvText("WMV_Author", g_wmvInfo.author, sizeof g_wmvInfo.author);
    ReadWmvText("WMV_Copyright", g_wmvInfo.copyright, sizeof g_wmvInfo.copyright);
    ReadWmvText("WMV_Description", g_wmvInfo.description, sizeof g_wmvInfo.description);

    char preferred[kRegStringBufferSize] = {};
    // strstr finds an empty string in any name, so an empty preference would select the first
    // device. The placeholder text matches no ordinary name and lets the fallback rules decide.
    if (!ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "VideoDeviceName", preferred, nullptr) || !*preferred)
        strcpy(preferred, "NOT FIND DEVICE");
    char names[kDeviceNameSlots][kDeviceNameChars] = {};
    int count = g_captureEngine.ListVideoDevices(&names[0][0], kDeviceNameSlots);
    g_videoDeviceIndex = ChooseVideoDevice(names, count, preferred);

    if (!ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AudioDeviceName", preferred, nullptr))
        strcpy(preferred, "NO FIND DEVICE");
    else if (!*preferred) strcpy(preferred, "NOT FIND DEVICE");
    MixerDeviceTable* table = nullptr;
    g_soundCardManager.GetDeviceTable(&table);
    g_audioDeviceIndex = table ? ChooseAudioDevice(*table, preferred) : 0;
}
