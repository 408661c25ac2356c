#pragma once
// An ALSA playback stream for the audio renderer. The device is "default" unless the
// environment variable LUMETRA_AUDIO_DEVICE names another ALSA PCM; "none" keeps every
// audio renderer silent (tests set it on machines without a sound card, so that no
// sound server is woken up; the renderer then renders at the clock's pace only).
#include <atomic>
#include <string>
#include "dshow/streams.h"

typedef struct _snd_pcm snd_pcm_t;

namespace dshow::filters {

class AudioPlayback {
public:
    AudioPlayback() = default;
    ~AudioPlayback();
    AudioPlayback(const AudioPlayback&) = delete;
    AudioPlayback& operator=(const AudioPlayback&) = delete;

    // The device the environment chooses; empty when playback is switched off.
    static std::string DeviceName();

    // Opens the device for the format; false (and silent) when it cannot be opened.
    bool Open(const WAVEFORMATEX& wfx);
    // Any thread may ask.
    bool IsOpen() const { return m_open; }
    // Plays whole frames of the buffer, waiting while the device's buffer is full.
    void Write(const BYTE* data, LONG bytes);
    // Waits until what was written has been heard (the end of a stream).
    void Drain();
    // Throws away what is still queued (a flush) and gets ready for more.
    void Discard();
    void Close();

private:
    snd_pcm_t* m_pcm = nullptr;
    std::atomic<bool> m_open{false};
    unsigned m_frameBytes = 0;
};

}  // namespace dshow::filters
