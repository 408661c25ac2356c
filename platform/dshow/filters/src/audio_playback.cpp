// An ALSA playback stream for the audio renderer.
#include "audio_playback.h"
#include <alsa/asoundlib.h>
#include <cstdlib>
#include "dshow/filters.h"

namespace dshow::filters {

namespace {

// The buffering asked of ALSA: 0.2 seconds, or 9600 frames at 48 kHz.
const unsigned kLatencyMicroseconds = 200000;

// Maps a wave format to the ALSA sample format with the same memory layout; on false, *format is
// left unset.
bool FormatOf(const WAVEFORMATEX& wfx, snd_pcm_format_t* format) {
    if (wfx.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
        if (wfx.wBitsPerSample != 32) return false;
        *format = SND_PCM_FORMAT_FLOAT_LE;
        return true;
    }
    if (wfx.wFormatTag != WAVE_FORMAT_PCM) return false;
    switch (wfx.wBitsPerSample) {
        case 8:
            *format = SND_PCM_FORMAT_U8;
            return true;
        case 16:
            *format = SND_PCM_FORMAT_S16_LE;
            return true;
        // 24-bit wave samples are packed in three bytes, which is the _3LE layout; S24_LE would
        // take four bytes per sample.
        case 24:
            *format = SND_PCM_FORMAT_S24_3LE;
            return true;
        case 32:
            *format = SND_PCM_FORMAT_S32_LE;
            return true;
        default:
            return false;
    }
}

}  // namespace

AudioPlayback::~AudioPlayback() { Close(); }

std::string AudioPlayback::DeviceName() {
    const char* chosen = std::getenv(kAudioDeviceVariable);
    // An empty variable counts as unset. It must not be passed on, because Open takes an empty
    // name as playback switched off.
    if (!chosen || !*chosen) return "default";
    if (std::string(chosen) == "none") return "";
    return chosen;
}

bool AudioPlayback::Open(const WAVEFORMATEX& wfx) {
    Close();
    std::string device = DeviceName();
    snd_pcm_format_t format;
    // Write divides by the block size, so zero is refused here.
    if (device.empty() || !FormatOf(wfx, &format) || wfx.nChannels == 0 || wfx.nBlockAlign == 0) return false;
    // Opened without waiting, so that a device in use elsewhere fails at once.
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
    // Back to blocking mode, so that snd_pcm_writei waits for room in Write. The 1 lets ALSA
    // resample when the device lacks the rate.
    if (snd_pcm_nonblock(pcm, 0) < 0 || snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, wfx.nChannels,
                                                           wfx.nSamplesPerSec, 1, kLatencyMicroseconds) < 0) {
        snd_pcm_close(pcm);
        return false;
    }
    m_pcm = pcm;
    m_frameBytes = wfx.nBlockAlign;
    m_open = true;
    return true;
}

void AudioPlayback::Write(const BYTE* data, LONG bytes) {
    if (!m_pcm || !data || bytes <= 0) return;
    // Rounds down to whole frames: 1003 bytes of 4-byte frames give 250 frames, and the last 3
    // bytes are not played.
    snd_pcm_uframes_t left = static_cast<snd_pcm_uframes_t>(bytes) / m_frameBytes;
    while (left > 0) {
        snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, data, left);
        if (n < 0) {
            // An underrun or a suspend: recover and go on; anything else ends playback.
            if (snd_pcm_recover(m_pcm, static_cast<int>(n), 1) < 0) {
                Close();
                return;
            }
            // Nothing was consumed, so the same data is offered again.
            continue;
        }
        // A write may take fewer frames than offered; the loop goes on behind those taken.
        left -= static_cast<snd_pcm_uframes_t>(n);
        data += static_cast<size_t>(n) * m_frameBytes;
    }
}

void AudioPlayback::Drain() {
    if (m_pcm) snd_pcm_drain(m_pcm);
    // Draining leaves the PCM stopped, and it takes no more data until it is prepared again.
    if (m_pcm) snd_pcm_prepare(m_pcm);
}

void AudioPlayback::Discard() {
    if (!m_pcm) return;
    snd_pcm_drop(m_pcm);
    snd_pcm_prepare(m_pcm);
}

void AudioPlayback::Close() {
    if (!m_pcm) return;
    // Cleared before the handle goes, so IsOpen on another thread does not report a device that is
    // already closed.
    m_open = false;
    // Dropping queued sound first keeps the close from waiting for it to play.
    snd_pcm_drop(m_pcm);
    snd_pcm_close(m_pcm);
    m_pcm = nullptr;
}

}  // namespace dshow::filters
