// The sound-card manager: the mixer device table with DirectShow names and flags,
// and the Speakers and Wave Input line tables of the chosen devices.
#include "capture/sound_card_manager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>
#include "com/com.h"
#include "device_names.h"
#include "dshow/dshow.h"
#include "win32/windows.h"

namespace {

// The terminator is set by hand because strncpy omits it for long texts. Every destination passed
// in, including the caller's own buffers in the listing methods, must hold kMixerNameChars bytes.
void CopyName(char* out, const char* text) {
    std::strncpy(out, text, kMixerNameChars - 1);
    out[kMixerNameChars - 1] = 0;
}

// The friendly names of the DirectShow audio capture devices, in enumeration order.
std::vector<std::string> AudioCaptureNames() {
    std::vector<capture::detail::NamedDevice> devices;
    std::vector<std::string> names;
    // If the listing fails the result is empty, and Refresh then keeps the plain mixer names.
    if (SUCCEEDED(capture::detail::ListDevices(CLSID_AudioInputDeviceCategory, &devices))) {
        for (const capture::detail::NamedDevice& device : devices) names.emplace_back(device.name);
    }
    // The names were copied into strings above, so the devices can be released before returning.
    // This runs after a failed listing as well.
    capture::detail::ReleaseDevices(&devices);
    return names;
}

bool IsUsbName(const char* name) {
    std::string lower(name);
    // tolower is defined only for unsigned char values and EOF, so a negative char from an
    // accented letter must be cast first.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!lower.empty() && lower.back() == ' ') lower.pop_back();
    // A name counts on any one of the patterns. "Headset USB" matches "usb", and a name cut short
    // to "Headset US" still matches " us".
    return lower.find("usb audio device") != std::string::npos || lower.find("usb") != std::string::npos ||
           lower.find(" us") != std::string::npos;
}

// Speakers and Wave Input bits from a mixer's destinations.
DWORD DestinationFlags(HMIXER h) {
    // Unreadable capabilities give 0, the same as a mixer with neither destination.
    MIXERCAPS caps{};
    if (mixerGetDevCaps(reinterpret_cast<UINT_PTR>(h), &caps, sizeof(caps)) != MMSYSERR_NOERROR) return 0;
    DWORD flags = 0;
    for (DWORD d = 0; d < caps.cDestinations; ++d) {
        MIXERLINE line;
        // Each test queries the destination again and overwrites line, which is only scratch
        // space. A destination has one type, hence the else, but a mixer with one destination of
        // each kind collects both bits.
        if (DestinationHasType(h, &line, d, 0, "Speakers")) flags |= kMixerHasSpeakers;
        else if (DestinationHasType(h, &line, d, 0, "Wave Input")) flags |= kMixerHasWaveInput;
    }
    return flags;
}

void AppendLine(MixerLineTable& table, int sourceCount, UINT mixerId, const char* typeName, const char* lineName) {
    // The table has fifteen rows; lines beyond them are left out.
    if (table.count >= kMixerTableEntries) return;
    // Rows are filled from the front, so count is both the number of rows and the next free index.
    MixerLineEntry& e = table.entries[table.count++];
    e.sourceCount = sourceCount;
    e.mixerId = mixerId;
    CopyName(e.typeName, typeName);
    CopyName(e.lineName, lineName);
}

// Appends every source line with controls of the destinations of that type.
// accept(name) filters the lines; sourceCountOverride >= 0 replaces the recorded count.
template <typename Accept>
BOOL ReadLines(HMIXER h, UINT mixerId, const char* typeName, MixerLineTable& table, int sourceCountOverride,
               Accept&& accept) {
    // Rows are added after those already in the table, which is not cleared here. Callers that
    // want a fresh list clear it first; ScanMatchingRecordingLines relies on the appending to
    // gather lines from several mixers.
    MIXERCAPS caps{};
    if (mixerGetDevCaps(reinterpret_cast<UINT_PTR>(h), &caps, sizeof(caps)) != MMSYSERR_NOERROR) return FALSE;
    BOOL any = FALSE;
    for (DWORD d = 0; d < caps.cDestinations; ++d) {
        MIXERLINE dest;
        if (!DestinationHasType(h, &dest, d, 0, typeName)) continue;
        for (DWORD s = 0; s < dest.cConnections; ++s) {
            MIXERLINE src{};
            src.cbStruct = sizeof(src);
            src.dwDestination = d;
            src.dwSource = s;
            if (mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(h), &src,
                                 MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR)
                continue;
            // A source without controls offers nothing to set and is left out, so a table can hold
            // fewer rows than the destination has sources.
            if (src.cControls == 0 || !accept(src.szName)) continue;
            char type[kMixerNameChars];
            ComponentTypeName(&src, type);
            const int before = table.count;
            // The recorded count is that of the destination's sources, not of the rows added. With
            // 3 sources, one of them without controls, two rows are added and each says 3.
            AppendLine(table, sourceCountOverride >= 0 ? sourceCountOverride : static_cast<int>(dest.cConnections),
                       mixerId, type, src.szName);
            // A full table drops the line silently, so only a grown count proves that a row was
            // added.
            if (table.count > before) any = TRUE;
        }
    }
    return any;
}

// Compares with the texts ComponentTypeName writes for source lines, so both places must change
// together.
bool IsRecordingLineType(const char* type) {
    return std::strcmp(type, "Line Level") == 0 || std::strcmp(type, "Microphone") == 0;
}

}  // namespace

CSoundCardManager::CSoundCardManager() {
    // The result is kept because only a successful CoInitialize may be matched by CoUninitialize.
    // A thread that already had COM set up in the same mode also reports success and needs the
    // matching call.
    m_comInitialized = SUCCEEDED(CoInitialize(nullptr));
    m_hPlaybackMixer = nullptr;
    m_hRecordingMixer = nullptr;
    Reset();
}

CSoundCardManager::~CSoundCardManager() {
    // Mixers are closed before COM is given up, and the members are back in their empty state by
    // then.
    Release();
    if (m_comInitialized) CoUninitialize();
}

// Forgets the mixer handles without closing them. That is right in the constructor, where none is
// open, and in Release, which closes them first; called elsewhere with a mixer open, it would leak
// the handle.
void CSoundCardManager::Reset() {
    m_selectedDevice = 0;
    m_recordingDevice = 0;
    m_hPlaybackMixer = nullptr;
    m_hRecordingMixer = nullptr;
    std::memset(&m_speakerLines, 0, sizeof(m_speakerLines));
    std::memset(&m_waveInLines, 0, sizeof(m_waveInLines));
    std::memset(&m_devices, 0, sizeof(m_devices));
    std::memset(&m_lineChoices, 0, sizeof(m_lineChoices));
    std::memset(&m_micChoices, 0, sizeof(m_micChoices));
    m_speakersFlags = 0;
    std::memset(m_usbDeviceName, 0, sizeof(m_usbDeviceName));
}

// Clears more than the handles: the device table, both line tables and the selections go too.
// After a failed open that ends here, Refresh has to run again before any device can be selected.
void CSoundCardManager::Release() {
    CloseMixer(m_hPlaybackMixer);
    CloseMixer(m_hRecordingMixer);
    Reset();
}

// Rebuilds the device table. On the normal path open mixers, line tables and selections stay as
// they are, although positions in the new table may differ from the old ones.
BOOL CSoundCardManager::Refresh() {
    std::memset(&m_devices, 0, sizeof(m_devices));
    const UINT count = mixerGetNumDevs();
    if (count == 0) {
        Release();
        return FALSE;
    }
    const std::vector<std::string> captureNames = AudioCaptureNames();
    // Mixers whose capabilities can't be read get no row, so a row's index may differ from its
    // mixer id. If id 1 of 0, 1 and 2 fails, id 2 sits in row 1; this is why mixerId is stored in
    // the row.
    for (UINT id = 0; id < count && m_devices.count < kMixerTableEntries; ++id) {
        MIXERCAPS caps{};
        if (mixerGetDevCaps(id, &caps, sizeof(caps)) != MMSYSERR_NOERROR) continue;
        MixerDeviceEntry& e = m_devices.entries[m_devices.count++];
        CopyName(e.name, caps.szPname);
        // Windows cuts szPname to 31 characters, while DirectShow can give a longer name. The
        // first capture name that contains the short one replaces it: "Line In (Sound" becomes
        // "Line In (Sound Card)". Without a match the mixer name stays.
        for (const std::string& name : captureNames)
            if (name.find(caps.szPname) != std::string::npos) {
                CopyName(e.name, name.c_str());
                break;
            }
        e.mixerId = id;
        // The test sees the name after any replacement above. A USB device gets its fixed flags
        // without being opened, and with several of them the last one's name is remembered.
        if (IsUsbName(e.name)) {
            e.flags = kMixerUsbAudioFlags;
            CopyName(m_usbDeviceName, e.name);
        } else if (HMIXER h = OpenMixer(id, 0)) {
            // The mixer is opened only to look at its destinations and is closed again at once.
            e.flags = DestinationFlags(h);
            CloseMixer(h);
        } else {
            // A mixer that can't be opened keeps its row, but with no flags it matches no mask in
            // the lookups below.
            e.flags = 0;
        }
    }
    // A USB audio device as the only mixer is treated like having no mixer: everything is cleared
    // and FALSE returned.
    if (count == 1 && m_devices.count == 1 && (m_devices.entries[0].flags & kMixerUsbAudio)) {
        Release();
        return FALSE;
    }
    return TRUE;
}

// Hands out a pointer to the member itself. The manager keeps ownership, and Refresh and Release
// change the contents under the caller.
void CSoundCardManager::GetDeviceTable(MixerDeviceTable** out) {
    if (out) *out = &m_devices;
}

// One shared bit is enough: with a mask of both Speakers and Wave Input, a device that has either
// of them is counted.
int CSoundCardManager::CountDevices(DWORD mask) {
    int n = 0;
    for (int i = 0; i < m_devices.count; ++i)
        if (m_devices.entries[i].flags & mask) ++n;
    return n;
}

// Turns a position among the matching devices into a table index, both from 0. The && order
// matters, because n drops only on a matching row. With flags Speakers, Wave Input, both, and a
// mask of Wave Input, n = 1 passes row 1 and returns 2.
int CSoundCardManager::GetDeviceIndex(DWORD mask, int n) {
    if (n < 0) return -1;
    for (int i = 0; i < m_devices.count; ++i)
        if ((m_devices.entries[i].flags & mask) && n-- == 0) return i;
    return -1;
}

// The result is an index into the device table, not a mixer id; the id is in that row's mixerId.
int CSoundCardManager::GetMixerIndex(DWORD mask, int n) { return GetDeviceIndex(mask, n); }

// The pointer leads into the device table, so copy the text if it has to outlive the next Refresh
// or Release. Null means there is no such position.
const char* CSoundCardManager::GetDeviceName(DWORD mask, int n) {
    const int i = GetDeviceIndex(mask, n);
    return i < 0 ? nullptr : m_devices.entries[i].name;
}

DWORD CSoundCardManager::GetDeviceFlagsAt(DWORD mask, int n) {
    const int i = GetDeviceIndex(mask, n);
    return i < 0 ? 0 : m_devices.entries[i].flags;
}

// Names are compared exactly, case included, and the first equal row decides. 0 can mean an
// unknown name or a device without flags.
DWORD CSoundCardManager::GetDeviceFlags(const char* name) {
    if (!name) return 0;
    for (int i = 0; i < m_devices.count; ++i)
        if (std::strcmp(m_devices.entries[i].name, name) == 0) return m_devices.entries[i].flags;
    return 0;
}

// The reverse of GetDeviceIndex: it counts only matching rows. With flags Speakers, Wave Input,
// both, the third device is at position 1 for Wave Input, whereas GetDeviceIndexByName gives its
// table index 2.
int CSoundCardManager::GetDevicePosition(DWORD mask, const char* name) {
    if (!name) return -1;
    int position = 0;
    for (int i = 0; i < m_devices.count; ++i) {
        if (!(m_devices.entries[i].flags & mask)) continue;
        if (std::strcmp(m_devices.entries[i].name, name) == 0) return position;
        ++position;
    }
    return -1;
}

int CSoundCardManager::GetDeviceIndexByName(DWORD mask, const char* name) {
    if (!name) return -1;
    for (int i = 0; i < m_devices.count; ++i)
        if ((m_devices.entries[i].flags & mask) && std::strcmp(m_devices.entries[i].name, name) == 0) return i;
    return -1;
}

const char* CSoundCardManager::GetDefaultAudioDeviceName() {
    // m_usbDeviceName survives a Refresh, so it is used only if the present table still holds a
    // USB device. Otherwise the first device with Wave Input is taken, or null if there is none.
    for (int i = 0; i < m_devices.count; ++i)
        if ((m_devices.entries[i].flags & kMixerUsbAudio) && m_usbDeviceName[0]) return m_usbDeviceName;
    return GetDeviceName(kMixerHasWaveInput, 0);
}

const char* CSoundCardManager::GetUsbDeviceName() { return m_usbDeviceName; }

// m_selectedDevice is a position among the Speakers devices, so it must be looked up with that
// same mask.
DWORD CSoundCardManager::GetSelectedDeviceFlags() { return GetDeviceFlagsAt(kMixerHasSpeakers, m_selectedDevice); }

// Finds the playback device stored in the user's Sound Mapper settings and returns its position
// among the Speakers devices. 0, the first position, is the answer whenever the setting is absent,
// unreadable or matches no device.
int CSoundCardManager::GetPreferredPlaybackIndex() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Microsoft\\Multimedia\\Sound Mapper", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return 0;
    char playback[kMixerNameChars] = {0};
    // One byte is held back for a terminator. A value that doesn't fit makes the query fail, and
    // the result is then 0.
    DWORD type = 0, size = sizeof(playback) - 1;
    const LONG r = RegQueryValueEx(key, "Playback", nullptr, &type, reinterpret_cast<LPBYTE>(playback), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ) return 0;
    // A registry string may be stored without its terminating zero. size now holds the number of
    // bytes read, so the zero goes just behind them.
    playback[std::min<DWORD>(size, sizeof(playback) - 1)] = 0;
    for (int n = 0;; ++n) {
        const char* name = GetDeviceName(kMixerHasSpeakers, n);
        if (!name) return 0;
        // An empty name would be found in any text, so it is ruled out first. The device name is
        // searched for inside the stored value, which lets a shortened mixer name match a longer
        // setting.
        if (name[0] && std::strstr(playback, name)) return n;
    }
}

// n is a position among the Wave Input devices; name is the device to use for playback if this
// mixer serves both directions. The result says whether any recording line was found, not merely
// whether the mixer opened.
BOOL CSoundCardManager::SelectRecordingDevice(int n, CString name) {
    CloseMixer(m_hRecordingMixer);
    // Must be cleared after the close, because the failure path calls Release, which would
    // otherwise close the same handle again.
    m_hRecordingMixer = nullptr;
    const int index = GetDeviceIndex(kMixerHasWaveInput, n);
    HMIXER h = index < 0 ? nullptr : OpenMixer(m_devices.entries[index].mixerId, 0);
    if (!h) {
        Release();
        return FALSE;
    }
    m_hRecordingMixer = h;
    m_recordingDevice = n;
    const UINT mixerId = m_devices.entries[index].mixerId;
    std::memset(&m_waveInLines, 0, sizeof(m_waveInLines));
    ReadLines(h, mixerId, "Wave Input", m_waveInLines, -1, [](const char*) { return true; });
    // The open mixer itself is asked instead of the row's flags, since a USB row has fixed flags
    // that were not read from its destinations.
    if ((DestinationFlags(h) & (kMixerHasSpeakers | kMixerHasWaveInput)) == (kMixerHasSpeakers | kMixerHasWaveInput)) {
        const int position = GetDevicePosition(kMixerHasSpeakers, static_cast<const char*>(name));
        // A name that isn't among the Speakers devices leaves the playback side untouched.
        if (position >= 0) OpenSpeakers(position);
    }
    // A failed Speakers open has cleared every table: that is no recording device either.
    return m_waveInLines.count > 0;
}

// n is a position among the Speakers devices. An opened mixer counts as success even if it has no
// usable Speakers lines.
BOOL CSoundCardManager::OpenSpeakers(int n) {
    CloseMixer(m_hPlaybackMixer);
    m_hPlaybackMixer = nullptr;
    const int index = GetDeviceIndex(kMixerHasSpeakers, n);
    HMIXER h = index < 0 ? nullptr : OpenMixer(m_devices.entries[index].mixerId, 0);
    if (!h) {
        Release();
        return FALSE;
    }
    m_hPlaybackMixer = h;
    m_selectedDevice = n;
    // Kept for later calls: mute and volume pick their line by these flags, and
    // BuildRecordingLines uses them to decide which recording devices to scan.
    m_speakersFlags = m_devices.entries[index].flags;
    std::memset(&m_speakerLines, 0, sizeof(m_speakerLines));
    ReadLines(h, m_devices.entries[index].mixerId, "Speakers", m_speakerLines, -1, [](const char*) { return true; });
    return TRUE;
}

// Adds the Wave Input lines that have a namesake among the Speakers lines, so the speaker table
// must be filled first. The rows carry a source count of 0, and ListInputLinesEx then accepts only
// microphones among them.
BOOL CSoundCardManager::ScanMatchingRecordingLines(int tableIndex) {
    // GetDeviceIndex returns -1 for a missing device, and its result is passed straight in.
    if (tableIndex < 0) return FALSE;
    const UINT mixerId = m_devices.entries[tableIndex].mixerId;
    HMIXER h = OpenMixer(mixerId, 0);
    if (!h) return FALSE;
    const BOOL any = ReadLines(h, mixerId, "Wave Input", m_waveInLines, 0, [this](const char* name) {
        for (int i = 0; i < m_speakerLines.count; ++i)
            if (std::strcmp(m_speakerLines.entries[i].lineName, name) == 0) return true;
        return false;
    });
    CloseMixer(h);
    return any;
}

// Mode 0 lists all lines of the selected recording device, and mode 1 those that match the
// Speakers lines. Any other mode leaves the table empty and returns FALSE. The mixers opened on
// the way are temporary; m_hRecordingMixer is not changed.
BOOL CSoundCardManager::BuildRecordingLines(int mode) {
    std::memset(&m_waveInLines, 0, sizeof(m_waveInLines));
    if (mode == 0) {
        int index = GetDeviceIndex(kMixerHasWaveInput, m_recordingDevice);
        if (index < 0) {
            // If the remembered position no longer exists, the first device is used and also
            // becomes the remembered one.
            m_recordingDevice = 0;
            index = GetDeviceIndex(kMixerHasWaveInput, 0);
        }
        if (index >= 0) {
            const UINT mixerId = m_devices.entries[index].mixerId;
            if (HMIXER h = OpenMixer(mixerId, 0)) {
                ReadLines(h, mixerId, "Wave Input", m_waveInLines, -1, [](const char*) { return true; });
                CloseMixer(h);
            }
        }
    } else if (mode == 1) {
        const DWORD both = kMixerHasSpeakers | kMixerHasWaveInput;
        if ((m_speakersFlags & both) == both) {
            ScanMatchingRecordingLines(GetDeviceIndex(kMixerHasWaveInput, m_selectedDevice));
        } else if (m_speakersFlags & kMixerHasSpeakers) {
            // A playback-only device has no recording lines of its own, so all recording devices
            // are searched and their matches pile up in one table.
            for (int n = 0; n < CountDevices(kMixerHasWaveInput); ++n)
                ScanMatchingRecordingLines(GetDeviceIndex(kMixerHasWaveInput, n));
        }
    }
    return m_waveInLines.count > 0;
}

// names must offer a buffer of kMixerNameChars bytes for each line that may be listed, at most
// kMixerTableEntries. *count is the number of names written.
void CSoundCardManager::ListInputLines(int* count, char** names) {
    int n = 0;
    for (int i = 0; i < m_waveInLines.count; ++i)
        if (IsRecordingLineType(m_waveInLines.entries[i].typeName) && names)
            CopyName(names[n++], m_waveInLines.entries[i].lineName);
    if (count) *count = n;
}

// A microphone goes into both lists, a line input only into the first. A "Line Level" row with a
// source count of 3 is listed, and with a count of 1 it is not; a "Microphone" row passes with
// either count.
void CSoundCardManager::ListInputLinesEx(int* count, char** names, int* micCount, char** micNames) {
    int n = 0, m = 0;
    for (int i = 0; i < m_waveInLines.count; ++i) {
        const MixerLineEntry& e = m_waveInLines.entries[i];
        const bool microphone = std::strcmp(e.typeName, "Microphone") == 0;
        // A destination with a choice of sources, or a lone microphone (a USB headset's).
        const bool usable = (e.sourceCount > 1 && IsRecordingLineType(e.typeName)) || (microphone && e.sourceCount < 2);
        if (!usable) continue;
        if (names) CopyName(names[n++], e.lineName);
        if (microphone && micNames) CopyName(micNames[m++], e.lineName);
    }
    if (count) *count = n;
    if (micCount) *micCount = m;
}

// The pointer leads into the recording table and is good only until that table is cleared or
// rebuilt. With equal names the first row is returned.
const MixerLineEntry* CSoundCardManager::FindWaveInLine(const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < m_waveInLines.count; ++i)
        if (std::strcmp(m_waveInLines.entries[i].lineName, name) == 0) return &m_waveInLines.entries[i];
    return nullptr;
}

// Opens the mixer that owns the line, which need not be the selected recording device when the
// table was gathered from several mixers. The handle stays open in m_hRecordingMixer.
BOOL CSoundCardManager::SelectRecordingSource(const char* name) {
    const MixerLineEntry* line = FindWaveInLine(name);
    if (!line) return FALSE;
    CloseMixer(m_hRecordingMixer);
    // The assignment replaces the closed handle even on failure, when it becomes null, so no dead
    // handle is left behind.
    m_hRecordingMixer = OpenMixer(line->mixerId, 0);
    if (!m_hRecordingMixer) return FALSE;
    return SelectWaveInSource(m_hRecordingMixer, name);
}

// Walks the recording lines and switches their namesakes under Speakers. With rows "Mic" and "Line
// In" and the name "Mic", the first is unmuted and the second muted. Speakers sources that have no
// recording row are not touched.
BOOL CSoundCardManager::MonitorOnly(const char* name) {
    if (!name || !m_hPlaybackMixer) return FALSE;
    BOOL unmuted = FALSE;
    for (int i = 0; i < m_waveInLines.count; ++i) {
        const char* line = m_waveInLines.entries[i].lineName;
        const BOOL mute = std::strcmp(line, name) != 0;
        const BOOL done = SetSpeakersSourceMute(m_hPlaybackMixer, "Speakers", line, mute);
        // Only the unmuting of the wanted line decides the result; a line that could not be muted
        // does not count as failure.
        if (!mute && done) unmuted = TRUE;
    }
    return unmuted;
}

BOOL CSoundCardManager::GetMixerNameOfLine(const char* name, char* out) {
    const MixerLineEntry* line = FindWaveInLine(name);
    if (!line || !out) return FALSE;
    // The row is found by its mixer id, because ids and table indices can differ.
    for (int i = 0; i < m_devices.count; ++i)
        if (m_devices.entries[i].mixerId == line->mixerId) {
            CopyName(out, m_devices.entries[i].name);
            return TRUE;
        }
    return FALSE;
}

BOOL CSoundCardManager::GetMute() {
    if (!m_hPlaybackMixer) return FALSE;
    // For a USB audio device the mute is taken from the Wave Input destination, otherwise from
    // Speakers. SetMute makes the same choice, and the two must agree or a mute that was set would
    // not be read back.
    return GetDestinationMute(m_hPlaybackMixer, (m_speakersFlags & kMixerUsbAudio)
                                                    ? MIXERLINE_COMPONENTTYPE_DST_WAVEIN
                                                    : MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
}

BOOL CSoundCardManager::SetMute(BOOL mute) {
    if (!m_hPlaybackMixer) return FALSE;
    return SetDestinationMute(
        m_hPlaybackMixer,
        (m_speakersFlags & kMixerUsbAudio) ? MIXERLINE_COMPONENTTYPE_DST_WAVEIN : MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
        mute);
}

// The line whose volume the manager speaks of: the Speakers destination, or
// destination 0 of a USB audio device.
static BOOL VolumeLine(HMIXER h, DWORD flags, DWORD* lineId) {
    if (!h) return FALSE;
    // DestinationInfo returns a source count, which is 0 for a Speakers line without sources. A
    // line id that is no longer 0 shows that the line was found all the same, so callers must pass
    // *lineId as 0.
    if (!(flags & kMixerUsbAudio)) return DestinationInfo(h, "Speakers", lineId) > 0 || *lineId != 0;
    MIXERLINE line{};
    line.cbStruct = sizeof(line);
    line.dwDestination = 0;
    if (mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(h), &line,
                         MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR)
        return FALSE;
    *lineId = line.dwLineID;
    return TRUE;
}

// Passes on the raw range and position of the control; pointers the caller doesn't need may be
// null. SetVolume expects a value from this same range.
BOOL CSoundCardManager::GetVolume(int* minimum, int* maximum, int* value) {
    DWORD lineId = 0;
    if (!VolumeLine(m_hPlaybackMixer, m_speakersFlags, &lineId)) return FALSE;
    return GetLineVolume(m_hPlaybackMixer, lineId, TRUE, minimum, maximum, value);
}

BOOL CSoundCardManager::SetVolume(int value) {
    DWORD lineId = 0;
    if (!VolumeLine(m_hPlaybackMixer, m_speakersFlags, &lineId)) return FALSE;
    return SetLineVolume(m_hPlaybackMixer, lineId, value, TRUE);
}

// Mutes one source of the playback mix, not the recording input itself. It needs a playback mixer
// opened by OpenSpeakers.
BOOL CSoundCardManager::SetSourceMute(const char* name, BOOL mute) {
    if (!m_hPlaybackMixer || !name) return FALSE;
    return SetSpeakersSourceMute(m_hPlaybackMixer, "Speakers", name, mute);
}
