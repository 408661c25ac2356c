// CMp3EncoderSession: one libmp3lame encoder, its settings and input format.
#include "mp3_encoder_session.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstring>

#include "mp3_frame.h"

namespace {

// Drives libmp3lame and cuts its output into single MP3 frames. Format and settings have to be
// stored before Open, which copies them into a new encoder; settings stored later wait for the
// next Open. Encode and Flush append to one fixed buffer at m_fill, and NextFrame takes frames
// from m_read on, so the bytes between the two are those still to be taken. A caller alternates
// Encode and NextFrame, because Encode stops taking input when the buffer gets full.
constexpr DWORD kInputRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
// Zero samples encoded at every open, so that the first frame holds only the
// encoder's delay and priming.
constexpr int kPrimingSamples = 48;

// Only the plain PCM tag passes; the same audio described as WAVE_FORMAT_EXTENSIBLE is refused.
bool IsEncodablePcm(const WAVEFORMATEX& f) {
    const DWORD rate = f.nSamplesPerSec;  // a copy: the packed field may sit unaligned
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) && f.wBitsPerSample == 16 &&
           std::find(std::begin(kInputRates), std::end(kInputRates), rate) != std::end(kInputRates);
}

// The encoder's parameters from the settings. Flags are passed as 0 or 1; a value the
// encoder refuses fails the whole set.
bool SetParameters(lame_t lame, const WAVEFORMATEX& in, const Mp3EncoderSettings& s) {
    const bool stereo = in.nChannels == 2;
    int mode = s.StereoMode;
    if (!stereo || s.ForceMono) mode = MONO;
    int bitRate = s.BitRate;
    // MPEG-1 Layer III has no bit rate below 32 kbit/s, so a set 24 becomes 32 at 44100 Hz but
    // stays 24 at 22050 Hz.
    if (s.SampleRate >= 32000) bitRate = std::max(bitRate, 32);
    // The setters return 0 on success, so OR-ing the results keeps any failure.
    int ok = 0;
    ok |= lame_set_num_channels(lame, in.nChannels);
    ok |= lame_set_in_samplerate(lame, static_cast<int>(in.nSamplesPerSec));
    ok |= lame_set_out_samplerate(lame, s.SampleRate);
    ok |= lame_set_brate(lame, bitRate);
    ok |= lame_set_VBR(lame, static_cast<vbr_mode>(s.Variable));
    ok |= lame_set_VBR_min_bitrate_kbps(lame, s.VariableMin);
    ok |= lame_set_VBR_max_bitrate_kbps(lame, s.VariableMax);
    ok |= lame_set_copyright(lame, s.Copyright != 0);
    ok |= lame_set_original(lame, s.Original != 0);
    ok |= lame_set_error_protection(lame, s.CRC != 0);
    ok |= lame_set_bWriteVbrTag(lame, s.Tag != 0);
    ok |= lame_set_strict_ISO(lame, s.StrictISO != 0);
    ok |= lame_set_VBR_hard_min(lame, s.EnforceVBRmin != 0);
    ok |= lame_set_mode(lame, static_cast<MPEG_mode>(mode));
    ok |= lame_set_force_ms(lame, mode == JOINT_STEREO && s.ForceMS != 0);
    // Has to follow the general settings, because its limit of 160 replaces VariableMax.
    if (s.VoiceMode) {
        ok |= lame_set_lowpassfreq(lame, 12000);
        ok |= lame_set_VBR_max_bitrate_kbps(lame, 160);
    }
    // Comes after voice mode, so with both set the lowpass is off while the 160 limit remains.
    if (s.KeepAllFrequencies) {
        ok |= lame_set_lowpassfreq(lame, -1);
        ok |= lame_set_highpassfreq(lame, -1);
    }
    ok |= lame_set_quality(lame, s.Quality);
    ok |= lame_set_VBR_q(lame, s.VBRQuality);
    return ok == 0;
}

}  // namespace

CMp3EncoderSession::CMp3EncoderSession() : m_buffer(new BYTE[kBufferSize]) {}

CMp3EncoderSession::~CMp3EncoderSession() { Close(); }

HRESULT CMp3EncoderSession::SetInputFormat(const WAVEFORMATEX* format, BOOL checkOnly) {
    CAutoLock lock(&m_lock);
    const bool ok = format && IsEncodablePcm(*format);
    if (checkOnly) return ok ? S_OK : E_INVALIDARG;
    m_inputFormatSet = ok;
    if (!ok) return E_INVALIDARG;
    std::memcpy(&m_inputFormat, format, sizeof m_inputFormat);
    // Only the plain structure was copied, so no extra bytes may be announced.
    m_inputFormat.cbSize = 0;
    return S_OK;
}

HRESULT CMp3EncoderSession::GetInputFormat(WAVEFORMATEX* format) {
    CAutoLock lock(&m_lock);
    if (!m_inputFormatSet) return E_FAIL;
    // A null pointer just asks whether a format is stored, as IsInputFormatSet does.
    if (format) *format = m_inputFormat;
    return S_OK;
}

void CMp3EncoderSession::StoreSettings(const Mp3EncoderSettings& settings) {
    CAutoLock lock(&m_lock);
    m_settings = settings;
    m_settingsSet = TRUE;
}

BOOL CMp3EncoderSession::GetSettings(Mp3EncoderSettings* settings) {
    CAutoLock lock(&m_lock);
    if (!m_settingsSet) return FALSE;
    *settings = m_settings;
    return TRUE;
}

HRESULT CMp3EncoderSession::Open() {
    CAutoLock lock(&m_lock);
    if (m_lame) return S_OK;
    if (!m_inputFormatSet || !m_settingsSet) return E_UNEXPECTED;
    m_lame = lame_init();
    if (!m_lame) return E_FAIL;
    // lame_init_params has to come after all the setters, since it works out the encoder's setup
    // from them.
    if (!SetParameters(m_lame, m_inputFormat, m_settings) || lame_init_params(m_lame) < 0) {
        lame_close(m_lame);
        m_lame = nullptr;
        return E_FAIL;
    }
    // Removes leftovers of an earlier encoder; the zero count makes NextFrame pass over the new
    // one's first frame.
    m_fill = m_read = 0;
    m_frameCount = 0;
    short zeros[kPrimingSamples * 2] = {};
    // The returned size is not added to m_fill, so anything written by this call is not part of
    // the output.
    if (m_inputFormat.nChannels == 2)
        lame_encode_buffer_interleaved(m_lame, zeros, kPrimingSamples, m_buffer.get(), kBufferSize);
    else lame_encode_buffer(m_lame, zeros, zeros, kPrimingSamples, m_buffer.get(), kBufferSize);
    return S_OK;
}

BOOL CMp3EncoderSession::IsOpen() {
    CAutoLock lock(&m_lock);
    return m_lame != nullptr;
}

void CMp3EncoderSession::CompactBuffer() {
    if (m_read > 0) {
        // Unread bytes move to the front, so a frame pointer from NextFrame is no longer valid.
        // The ranges may overlap, hence memmove.
        std::memmove(m_buffer.get(), m_buffer.get() + m_read, static_cast<size_t>(m_fill - m_read));
        m_fill -= m_read;
        m_read = 0;
    }
}

int CMp3EncoderSession::Encode(const BYTE* pcm, int bytes) {
    CAutoLock lock(&m_lock);
    if (!m_lame || !pcm || bytes < 0 || bytes % 2 != 0) return -1;
    CompactBuffer();
    const int channels = m_inputFormat.nChannels;
    const int block = channels * 2;
    const int frames = bytes / block;
    int done = 0;
    // A chunk starts only with at least 16384 - 8191 = 8193 bytes free.
    while (done < frames && m_fill <= kFillLimit) {
        // 3000 sample frames go in as 1152, 1152 and 696.
        const int n = std::min(kChunkSamples, frames - done);
        // The samples are 16-bit little-endian, as the encoder takes them.
        auto* samples = reinterpret_cast<short*>(const_cast<BYTE*>(pcm + done * block));
        const int room = kBufferSize - m_fill;
        const int written = channels == 2
                                ? lame_encode_buffer_interleaved(m_lame, samples, n, m_buffer.get() + m_fill, room)
                                : lame_encode_buffer(m_lame, samples, samples, n, m_buffer.get() + m_fill, room);
        // Fails the whole call, even if earlier chunks were encoded; their output stays in the
        // buffer.
        if (written < 0) return -1;
        m_fill += written;
        done += n;
    }
    // Less than `bytes` when the buffer filled up or a partial sample frame is left over.
    return done * block;
}

HRESULT CMp3EncoderSession::Flush() {
    CAutoLock lock(&m_lock);
    if (!m_lame) return E_UNEXPECTED;
    CompactBuffer();
    // The encoder's last frames need room too; the caller should have taken the finished ones
    // before.
    if (m_fill > kFillLimit) return E_FAIL;
    const int written = lame_encode_flush(m_lame, m_buffer.get() + m_fill, kBufferSize - m_fill);
    if (written < 0) return E_FAIL;
    m_fill += written;
    return S_OK;
}

void CMp3EncoderSession::Close() {
    CAutoLock lock(&m_lock);
    // The buffer is left alone: DropOutput or the next Open empties it.
    if (m_lame) lame_close(m_lame);
    m_lame = nullptr;
}

void CMp3EncoderSession::DropOutput() {
    CAutoLock lock(&m_lock);
    m_fill = m_read = 0;
}

int CMp3EncoderSession::NextFrame(const BYTE** frame) {
    CAutoLock lock(&m_lock);
    for (;;) {
        const int left = m_fill - m_read;
        // A frame header takes four bytes, so with no more than that left there is no whole frame.
        if (left <= 4) return 0;
        const BYTE* p = m_buffer.get() + m_read;
        const int length = mp3enc::FrameLength(p);
        if (length == 0) {
            ++m_read;  // not a header: look one byte further
            continue;
        }
        // m_read stays on the header, so the frame is found again when more output arrives: with
        // 300 bytes of a 417-byte frame present, the result is 0 for now.
        if (length > left) return 0;
        m_read += length;
        // m_read has already moved past the first frame, so the loop goes on with the second.
        if (m_frameCount++ == 0) continue;
        *frame = p;
        // The frame is not copied: its pointer holds only until the next Encode, Flush or Open.
        return length;
    }
}
