#pragma once
// The sound cards as the suite sees them through the mixer API: which mixers exist,
// their DirectShow audio capture names, which record ("Wave Input") or play
// ("Speakers"), which is a USB audio device, and for a chosen recording device
// its recording lines and which of them records.
#include "mfc/afx.h"
#include "winmm/mmsystem.h"

constexpr int kMixerTableEntries = 15;
constexpr int kMixerNameChars = 260;

// Device flags.
constexpr DWORD kMixerHasSpeakers = 1;
constexpr DWORD kMixerHasWaveInput = 2;
constexpr DWORD kMixerUsbAudio = 4;
constexpr DWORD kMixerUsbAudioFlags = 7;

struct MixerDeviceEntry {
    char name[kMixerNameChars];
    UINT mixerId;
    DWORD flags;
};

struct MixerDeviceTable {
    int count;
    MixerDeviceEntry entries[kMixerTableEntries];
};

struct MixerLineEntry {
    int sourceCount;
    UINT mixerId;
    char typeName[kMixerNameChars];
    char lineName[kMixerNameChars];
};

struct MixerLineTable {
    int count;
    MixerLineEntry entries[kMixerTableEntries];
};

struct MixerNameList {
    int count;
    char names[kMixerTableEntries][kMixerNameChars];
};

class CSoundCardManager {
public:
    CSoundCardManager();
    ~CSoundCardManager();
    CSoundCardManager(const CSoundCardManager&) = delete;
    CSoundCardManager& operator=(const CSoundCardManager&) = delete;

    void Reset();
    void Release();
    BOOL Refresh();

    // Mask arguments select the entries whose flags share a bit with the mask.
    void GetDeviceTable(MixerDeviceTable** out);
    int CountDevices(DWORD mask);
    int GetDeviceIndex(DWORD mask, int n);
    int GetMixerIndex(DWORD mask, int n);
    const char* GetDeviceName(DWORD mask, int n);
    DWORD GetDeviceFlagsAt(DWORD mask, int n);
    DWORD GetDeviceFlags(const char* name);
    int GetDevicePosition(DWORD mask, const char* name);
    int GetDeviceIndexByName(DWORD mask, const char* name);
    const char* GetDefaultAudioDeviceName();
    const char* GetUsbDeviceName();
    DWORD GetSelectedDeviceFlags();
    int GetPreferredPlaybackIndex();

    BOOL SelectRecordingDevice(int n, CString name);
    BOOL OpenSpeakers(int n);
    BOOL BuildRecordingLines(int mode);

    // names (and micNames) point to at least kMixerTableEntries buffers of kMixerNameChars.
    void ListInputLines(int* count, char** names);
    void ListInputLinesEx(int* count, char** names, int* micCount, char** micNames);
    BOOL SelectRecordingSource(const char* name);
    BOOL MonitorOnly(const char* name);
    BOOL GetMixerNameOfLine(const char* name, char* out);

    // The opened Speakers device's mix.
    BOOL GetMute();
    BOOL SetMute(BOOL mute);
    BOOL GetVolume(int* minimum, int* maximum, int* value);
    BOOL SetVolume(int value);
    BOOL SetSourceMute(const char* name, BOOL mute);

private:
    const MixerLineEntry* FindWaveInLine(const char* name) const;
    BOOL ScanMatchingRecordingLines(int tableIndex);

    int m_selectedDevice;
    int m_recordingDevice;
    HMIXER m_hPlaybackMixer;
    HMIXER m_hRecordingMixer;
    MixerLineTable m_speakerLines;
    MixerLineTable m_waveInLines;
    MixerDeviceTable m_devices;
    MixerNameList m_lineChoices;
    MixerNameList m_micChoices;
    DWORD m_speakersFlags;
    char m_usbDeviceName[kMixerNameChars];
    BOOL m_comInitialized;
};

// The process's sound-card manager (the capture engine asks it for device flags).
extern CSoundCardManager g_soundCardManager;

// The mixer functions below the manager; h is a handle from OpenMixer.
HMIXER OpenMixer(UINT id, DWORD_PTR callback);
BOOL CloseMixer(HMIXER h);
BOOL DestinationHasType(HMIXER h, MIXERLINE* line, DWORD destination, DWORD source, const char* typeName);
BOOL ComponentTypeName(const MIXERLINE* line, char* out);
BOOL ControlTypeName(const MIXERCONTROL* control, char* out);
UINT DestinationInfo(HMIXER h, const char* typeName, DWORD* lineId);
BOOL GetDestinationMute(HMIXER h, DWORD componentType);
BOOL SetDestinationMute(HMIXER h, DWORD componentType, BOOL mute);
BOOL GetLineVolume(HMIXER h, DWORD lineId, BOOL single, int* minimum, int* maximum, int* value);
BOOL SetLineVolume(HMIXER h, DWORD lineId, int value, BOOL single);
BOOL SetLineMute(HMIXER h, DWORD lineId, BOOL mute);
BOOL SetSpeakersSourceMute(HMIXER h, const char* typeName, const char* name, BOOL mute);
BOOL SelectByMute(HMIXER h, const char* typeName, const char* name, BOOL value);
BOOL SelectWaveInSource(HMIXER h, const char* name);
