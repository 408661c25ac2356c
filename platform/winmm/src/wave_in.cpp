// Wave-in devices: the capture PCMs of the sound cards, then one per simulated
// mixer that records.
#include <algorithm>
#include <cstring>
#include "device_table.h"
#include "winmm/platform.h"

using namespace winmm::detail;

namespace {
// Answers wave-in queries from the waveIns list that Devices returns, where a device id is simply
// an index. Both detail calls check the pointer and then the id, and copy names through CopyText,
// which cuts long text and fills the rest with zeros. With size 32, a 40-character name keeps 31
// characters and a terminator; size must be at least 1.
void CopyText(char* out, size_t size, const std::string& text) {
    const size_t n = std::min(size - 1, text.size());
    std::memcpy(out, text.data(), n);
    std::memset(out + n, 0, size - n);
}
}  // namespace

UINT waveInGetNumDevs() { return static_cast<UINT>(Devices(true)->waveIns.size()); }

MMRESULT waveInGetDevCaps(UINT_PTR uDeviceID, LPWAVEINCAPSA pwic, UINT cbwic) {
    if (!pwic) return MMSYSERR_INVALPARAM;
    auto devices = Devices(false);
    if (uDeviceID == WAVE_MAPPER) {
        if (devices->waveIns.empty()) return MMSYSERR_BADDEVICEID;
        // The mapper id stands for the first device, so it fails only when the list is empty.
        uDeviceID = 0;
    }
    if (uDeviceID >= devices->waveIns.size()) return MMSYSERR_BADDEVICEID;
    const WaveInEntry& w = devices->waveIns[uDeviceID];
    WAVEINCAPSA caps;
    std::memset(&caps, 0, sizeof(caps));
    caps.wMid = 0xFFFF;
    caps.wPid = 2;
    caps.vDriverVersion = 0x0100;
    CopyText(caps.szPname, sizeof(caps.szPname), w.name);
    // The PCMs are opened through ALSA's converting plug layer, so the classic formats all work.
    caps.dwFormats = 0x000FFFFFu;
    caps.wChannels = 2;
    // A caller with a smaller structure gets just its leading bytes, and a larger cbwic copies no
    // more than caps holds.
    std::memcpy(pwic, &caps, std::min<size_t>(cbwic, sizeof(caps)));
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInGetDeviceInfo(UINT uDeviceID, WaveInDeviceInfo* info) {
    if (!info) return MMSYSERR_INVALPARAM;
    auto devices = Devices(false);
    if (uDeviceID >= devices->waveIns.size()) return MMSYSERR_BADDEVICEID;
    const WaveInEntry& w = devices->waveIns[uDeviceID];
    std::memset(info, 0, sizeof(*info));
    CopyText(info->cardName, sizeof(info->cardName), w.name);
    CopyText(info->pcmName, sizeof(info->pcmName), w.pcm);
    info->mixerId = w.mixerId;
    info->simulated = w.simulated ? TRUE : FALSE;
    return MMSYSERR_NOERROR;
}
