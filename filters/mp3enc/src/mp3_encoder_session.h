#pragma once
// CMp3EncoderSession: one libmp3lame encoder, its settings and input format, and the
// output buffer the encoded frames are cut from. Every operation takes the session's
// lock, so the settings can be replaced from another thread while streaming.
#include <memory>

#include "dshow/streams.h"
#include "mp3enc/mp3enc.h"

struct lame_global_struct;

class CMp3EncoderSession {
public:
    static constexpr int kBufferSize = 16384;
    // Encoding stops filling the buffer beyond this, so that one more chunk always fits.
    static constexpr int kFillLimit = 8191;
    static constexpr int kChunkSamples = 1152;

    CMp3EncoderSession();
    ~CMp3EncoderSession();
    CMp3EncoderSession(const CMp3EncoderSession&) = delete;
    CMp3EncoderSession& operator=(const CMp3EncoderSession&) = delete;

    // Checks a PCM format (16-bit, 1 or 2 channels, an MPEG rate); unless checkOnly
    // it is stored too, and a refused one clears the stored format.
    HRESULT SetInputFormat(const WAVEFORMATEX* format, BOOL checkOnly);
    // S_OK with the stored format, E_FAIL when none is stored.
    HRESULT GetInputFormat(WAVEFORMATEX* format);
    void StoreSettings(const Mp3EncoderSettings& settings);
    // FALSE (and nothing copied) while no block has been stored.
    BOOL GetSettings(Mp3EncoderSettings* settings);

    // Opens the encoder with the stored format and settings; an open session stays as
    // it is. E_UNEXPECTED without format or settings, E_FAIL when the encoder refuses them.
    HRESULT Open();
    BOOL IsOpen();
    // Encodes whole sample frames of `bytes` of PCM while the buffer has room; the
    // result is the bytes consumed, or -1 on an error.
    int Encode(const BYTE* pcm, int bytes);
    // Ends the stream: the encoder's last frames go into the buffer.
    HRESULT Flush();
    void Close();
    // Forgets the frames not yet taken.
    void DropOutput();
    // The next complete frame of the buffer and its length; 0 when none is complete.
    // The first frame of an encoder only carries its delay and priming and is passed over.
    int NextFrame(const BYTE** frame);

private:
    void CompactBuffer();

    CCritSec m_lock;
    WAVEFORMATEX m_inputFormat{};
    Mp3EncoderSettings m_settings{};
    lame_global_struct* m_lame = nullptr;
    BOOL m_inputFormatSet = FALSE;
    BOOL m_settingsSet = FALSE;
    int m_frameCount = 0;
    std::unique_ptr<BYTE[]> m_buffer;
    int m_fill = 0;
    int m_read = 0;
};
