// An audio compressor of the audio compressor category.
#include "compressor_audio.h"
#include <cstring>
#include "encoder_output.h"
#include "media_types.h"
#include "registration.h"
extern "C" {
#include <libavcodec/avcodec.h>
}

namespace dshow::filters {

namespace {

bool IsPcmInput(const AM_MEDIA_TYPE& mt) { return mt.subtype == MEDIASUBTYPE_PCM && IsConvertiblePcmType(mt); }

// Puts interleaved 16-bit samples into a frame in the encoder's sample layout.
void FillFrame(AVFrame* frame, const int16_t* samples, int count, int channels) {
    // Packed formats keep all channels interleaved in data[0]; the planar ones, ending in P, have
    // one plane per channel, indexed by sample alone.
    const auto format = static_cast<AVSampleFormat>(frame->format);
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < channels; ++c) {
            const int16_t s = samples[i * channels + c];
            switch (format) {
                case AV_SAMPLE_FMT_S16:
                    reinterpret_cast<int16_t*>(frame->data[0])[i * channels + c] = s;
                    break;
                case AV_SAMPLE_FMT_S16P:
                    reinterpret_cast<int16_t*>(frame->data[c])[i] = s;
                    break;
                case AV_SAMPLE_FMT_S32:
                    // Moves the value to the top half: 32767 becomes 2147418112 and -32768 becomes
                    // -2147483648, both within int32_t.
                    reinterpret_cast<int32_t*>(frame->data[0])[i * channels + c] = s * 65536;
                    break;
                case AV_SAMPLE_FMT_S32P:
                    reinterpret_cast<int32_t*>(frame->data[c])[i] = s * 65536;
                    break;
                case AV_SAMPLE_FMT_FLT:
                    reinterpret_cast<float*>(frame->data[0])[i * channels + c] = s / 32768.0f;
                    break;
                case AV_SAMPLE_FMT_FLTP:
                    reinterpret_cast<float*>(frame->data[c])[i] = s / 32768.0f;
                    break;
                case AV_SAMPLE_FMT_U8:
                    // Unsigned 8-bit audio has its silence at 128: -32768 becomes 0, 0 becomes 128
                    // and 32767 becomes 255.
                    frame->data[0][i * channels + c] = static_cast<uint8_t>((s >> 8) + 128);
                    break;
                default:
                    break;
            }
        }
    }
}

// Must list exactly the formats FillFrame has a case for. StartStreaming refuses the others;
// FillFrame would leave their frames unfilled without an error.
bool Supported(AVSampleFormat f) {
    switch (f) {
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P:
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P:
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP:
        case AV_SAMPLE_FMT_U8:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- output pin ----

AudioCompressorOutputPin::AudioCompressorOutputPin(AudioCompressor* filter, HRESULT* phr)
    : StreamConfigOutputPin(TEXT("Compressor output"), filter, phr), m_compressor(filter) {}

STDMETHODIMP AudioCompressorOutputPin::SetFormat(AM_MEDIA_TYPE* pmt) {
    // Null drops an earlier wish, and ChosenIndex then picks by the input again.
    if (!pmt) return m_compressor->SetWantedChoice(-1);
    const int index = FindAudioChoice(m_compressor->Info(), *pmt);
    if (index < 0) return VFW_E_INVALIDMEDIATYPE;
    return m_compressor->SetWantedChoice(index);
}

// Uses the same choice as the filter's GetMediaType, so the answer follows the wanted format or,
// without one, the connected input.
HRESULT AudioCompressorOutputPin::UnconnectedFormat(CMediaType* mt) {
    const AudioCompressorInfo& info = m_compressor->Info();
    return AudioChoiceType(info, info.choices[m_compressor->ChosenIndex()], mt) ? S_OK : E_FAIL;
}

STDMETHODIMP AudioCompressorOutputPin::GetNumberOfCapabilities(int* piCount, int* piSize) {
    if (!piCount || !piSize) return E_POINTER;
    *piCount = static_cast<int>(m_compressor->Info().choiceCount);
    *piSize = sizeof(AUDIO_STREAM_CONFIG_CAPS);
    return S_OK;
}

STDMETHODIMP AudioCompressorOutputPin::GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) {
    if (!ppmt || !pSCC) return E_POINTER;
    const AudioCompressorInfo& info = m_compressor->Info();
    if (iIndex < 0) return E_INVALIDARG;
    if (iIndex >= static_cast<int>(info.choiceCount)) return S_FALSE;
    const AudioChoice& c = info.choices[iIndex];
    CMediaType mt;
    if (!AudioChoiceType(info, c, &mt)) return E_FAIL;
    const auto* w = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    AUDIO_STREAM_CONFIG_CAPS caps{};
    caps.guid = MEDIATYPE_Audio;
    // Each choice is one fixed format, so minimum and maximum coincide.
    caps.MinimumChannels = caps.MaximumChannels = c.channels;
    caps.ChannelsGranularity = 1;
    caps.MinimumBitsPerSample = caps.MaximumBitsPerSample = w->wBitsPerSample;
    caps.BitsPerSampleGranularity = 1;
    caps.MinimumSampleFrequency = caps.MaximumSampleFrequency = c.rate;
    caps.SampleFrequencyGranularity = 1;
    return HandOutCaps(mt, caps, ppmt, pSCC);
}

// ---- filter ----

AudioCompressor::AudioCompressor(const AudioCompressorInfo& info, LPUNKNOWN pUnk, HRESULT*)
    : CTransformFilter("Audio compressor", pUnk, info.clsid), m_info(info) {}

AudioCompressor::~AudioCompressor() { CloseEncoder(); }

HRESULT AudioCompressor::Create(const AudioCompressorInfo& info, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new AudioCompressor(info, nullptr, &hr), hr, riid, ppv);
}

CBasePin* AudioCompressor::GetPin(int n) {
    // Both pins are made on the first call, before the base class could create its own default
    // ones.
    if (!m_pInput) {
        HRESULT hr = S_OK;
        m_pInput = new CTransformInputPin(TEXT("Compressor input"), this, &hr, u"Input");
        m_pOutput = new AudioCompressorOutputPin(this, &hr);
    }
    return CTransformFilter::GetPin(n);
}

// An explicit wish wins. Otherwise the choices are compared with the input: same rate and
// channels, then same rate, then same channels, then simply the first. For 44100 Hz stereo with
// choices 48000 stereo and 44100 mono, the second is picked, as its rate matches.
int AudioCompressor::ChosenIndex() {
    {
        CAutoLock guard(&m_wantLock);
        if (m_wanted >= 0) return m_wanted;
    }
    if (!m_pInput || !m_pInput->IsConnected()) return 0;
    const WAVEFORMATEX* in = WaveFormatOf(m_pInput->CurrentMediaType());
    int rateOnly = -1, channelsOnly = -1;
    for (size_t i = 0; i < m_info.choiceCount; ++i) {
        const AudioChoice& c = m_info.choices[i];
        const bool rate = c.rate == in->nSamplesPerSec, channels = c.channels == in->nChannels;
        if (rate && channels) return static_cast<int>(i);
        if (rate && rateOnly < 0) rateOnly = static_cast<int>(i);
        if (channels && channelsOnly < 0) channelsOnly = static_cast<int>(i);
    }
    return rateOnly >= 0 ? rateOnly : channelsOnly >= 0 ? channelsOnly : 0;
}

// An index of -1 means automatic. The wish is stored before any reconnection, because GetMediaType
// and CheckTransform consult it while the pins negotiate. With the output connected, a change is
// accepted only while the filter is stopped.
HRESULT AudioCompressor::SetWantedChoice(int index) {
    if (IsOutputConnected() && !IsStopped()) return VFW_E_NOT_STOPPED;
    {
        CAutoLock guard(&m_wantLock);
        m_wanted = index;
    }
    if (!IsOutputConnected()) return S_OK;
    CMediaType mt;
    if (!AudioChoiceType(m_info, m_info.choices[ChosenIndex()], &mt)) return E_FAIL;
    if (mt == m_pOutput->CurrentMediaType()) return S_OK;
    if (m_pOutput->GetConnected()->QueryAccept(&mt) != S_OK) return VFW_E_INVALIDMEDIATYPE;
    return ReconnectPin(m_pOutput, &mt);
}

HRESULT AudioCompressor::CheckInputType(const CMediaType* mtIn) {
    return IsPcmInput(*mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AudioCompressor::GetMediaType(int iPosition, CMediaType* pMediaType) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    return AudioChoiceType(m_info, m_info.choices[ChosenIndex()], pMediaType) ? S_OK : VFW_E_NO_TYPES;
}

HRESULT AudioCompressor::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    if (!IsPcmInput(*mtIn)) return VFW_E_TYPE_NOT_ACCEPTED;
    const int index = FindAudioChoice(m_info, *mtOut);
    if (index < 0) return VFW_E_TYPE_NOT_ACCEPTED;
    {
        CAutoLock guard(&m_wantLock);
        // With a wish set, the output connects with that format alone.
        if (m_wanted >= 0 && m_wanted != index) return VFW_E_TYPE_NOT_ACCEPTED;
    }
    CMediaType mine;
    if (!AudioChoiceType(m_info, m_info.choices[index], &mine)) return VFW_E_TYPE_NOT_ACCEPTED;
    // Beyond finding the choice, the whole type must equal the one built for it, since
    // StartStreaming opens the encoder from the choice and not from the type.
    return *mtOut == mine ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AudioCompressor::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) {
    // One codec frame a buffer: a block, an MPEG frame, or a tenth of a second of PCM.
    const WAVEFORMATEX* out = WaveFormatOf(m_pOutput->CurrentMediaType());
    // Takes the largest of two blocks, a fifth of a second and 8192 bytes. 44100 Hz 16-bit stereo
    // PCM gets 35280, twice the tenth of a second that one frame holds.
    const LONG size =
        std::max<LONG>({static_cast<LONG>(out->nBlockAlign) * 2, static_cast<LONG>(out->nAvgBytesPerSec / 5), 8192});
    return SetAllocatorAtLeast(pAllocator, pprop, 4, size);
}

HRESULT AudioCompressor::StartStreaming() {
    // EndFlush calls this with an encoder still open, so the old one goes first.
    CloseEncoder();
    const int index = FindAudioChoice(m_info, m_pOutput->CurrentMediaType());
    if (index < 0) return E_UNEXPECTED;
    const AudioChoice& choice = m_info.choices[index];
    m_codec = OpenAudioEncoder(m_info, choice);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_codec || !m_frame || !m_packet || !Supported(m_codec->sample_fmt)) {
        CloseEncoder();
        return E_FAIL;
    }
    // Encoders without a frame size take any count: a tenth of a second at a time.
    m_frameSamples = m_codec->frame_size > 0 ? m_codec->frame_size : static_cast<int>(choice.rate / 10);
    // Format, sample count and channel layout have to be set before av_frame_get_buffer, which
    // sizes the buffers from them.
    m_frame->format = m_codec->sample_fmt;
    m_frame->nb_samples = m_frameSamples;
    m_frame->sample_rate = m_codec->sample_rate;
    if (av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout) < 0 || av_frame_get_buffer(m_frame, 0) < 0) {
        CloseEncoder();
        return E_OUTOFMEMORY;
    }
    const WAVEFORMATEX in = PcmFieldsOf(*WaveFormatOf(m_pInput->CurrentMediaType()));
    const WAVEFORMATEX wanted = PcmWaveFormat(choice.rate, choice.channels, 16);
    // Input that already is 16-bit at the encoder's rate and channel count skips the converter;
    // the rest goes through it, and m_converted holds its output.
    m_copy = in.nSamplesPerSec == wanted.nSamplesPerSec && in.nChannels == wanted.nChannels && in.wBitsPerSample == 16;
    if (!m_copy && !m_converter.Open(in, wanted)) {
        CloseEncoder();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    m_pending.clear();
    m_samplesSent = 0;
    m_haveBase = false;
    m_base = 0;
    return S_OK;
}

// Can be called more than once, as the free functions reset the pointers to null. Samples in
// m_pending are dropped, so EndOfStream has to encode them first.
void AudioCompressor::CloseEncoder() {
    if (m_codec) avcodec_free_context(&m_codec);
    if (m_frame) av_frame_free(&m_frame);
    if (m_packet) av_packet_free(&m_packet);
    m_converter.Close();
    m_pending.clear();
}

HRESULT AudioCompressor::StopStreaming() {
    CloseEncoder();
    return S_OK;
}

HRESULT AudioCompressor::Receive(IMediaSample* pSample) {
    AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    // Samples of streams other than media bypass the encoder.
    if (props->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(pSample);
    if (!m_codec) return E_UNEXPECTED;
    if (!m_haveBase) {
        REFERENCE_TIME start = 0, stop = 0;
        // Only the first sample's start time is used; later output times are counted from the
        // samples encoded, so gaps in the input's times do not show. An untimed first sample
        // leaves the base at 0.
        if (SUCCEEDED(pSample->GetTime(&start, &stop))) m_base = start;
        m_haveBase = true;
    }
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    long bytes = pSample->GetActualDataLength();
    if (bytes <= 0) return S_OK;
    const int channels = m_codec->ch_layout.nb_channels;
    const BYTE* pcm = data;
    if (!m_copy) {
        m_converted.resize(static_cast<size_t>(m_converter.OutputBound(bytes)));
        bytes = m_converter.Convert(data, bytes, m_converted.data(), static_cast<long>(m_converted.size()));
        if (bytes < 0) return E_FAIL;
        pcm = m_converted.data();
    }
    // Counts 16-bit values in whole sample frames: 10 bytes of stereo make 2 frames, 4 values, and
    // the 2 odd bytes are dropped.
    const size_t count =
        static_cast<size_t>(bytes) / (2 * static_cast<size_t>(channels)) * static_cast<size_t>(channels);
    const auto* samples = reinterpret_cast<const int16_t*>(pcm);
    m_pending.insert(m_pending.end(), samples, samples + count);
    return EncodePending(false);
}

// Encodes m_pending in pieces of m_frameSamples, keeping a shorter rest for the next call unless
// last is set. With 1152 samples a frame and two channels, a piece is 2304 values.
HRESULT AudioCompressor::EncodePending(bool last) {
    const int channels = m_codec->ch_layout.nb_channels;
    const size_t whole = static_cast<size_t>(m_frameSamples) * static_cast<size_t>(channels);
    size_t at = 0;
    HRESULT result = S_OK;
    while (m_pending.size() - at >= whole || (last && m_pending.size() > at)) {
        size_t take = std::min(whole, m_pending.size() - at);
        int frameSamples = static_cast<int>(take / static_cast<size_t>(channels));
        if (take < whole) {
            // The last piece: encoders of fixed blocks get it padded with silence.
            const bool small =
                (m_codec->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) ||
                m_codec->frame_size == 0;
            if (!small) {
                // The zeros fill the piece to full length, so the loop ends after it.
                m_pending.resize(at + whole, 0);
                take = whole;
                frameSamples = m_frameSamples;
            }
        }
        // The encoder may still hold a reference to the buffer from the previous round; writing
        // into it would alter audio not yet encoded.
        if (av_frame_make_writable(m_frame) < 0) return E_FAIL;
        m_frame->nb_samples = frameSamples;
        FillFrame(m_frame, m_pending.data() + at, frameSamples, channels);
        // Timestamps count samples per channel, the unit Encode assumes when it divides by the
        // sample rate.
        m_frame->pts = m_samplesSent;
        m_samplesSent += frameSamples;
        at += take;
        HRESULT hr = Encode(m_frame);
        // The first result other than S_OK is kept, and the remaining pieces are encoded all the
        // same.
        if (hr != S_OK && result == S_OK) result = hr;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<ptrdiff_t>(at));
    return result;
}

HRESULT AudioCompressor::Encode(const AVFrame* frame) {
    // Packets are timed by their samples from the first input sample's start.
    return EncodeAndDeliver(m_codec, m_packet, frame, m_pOutput, [this](IMediaSample* out, const AVPacket& packet) {
        // An encoder's start-up delay can give negative timestamps, which are held at 0.
        const int64_t pts = packet.pts == AV_NOPTS_VALUE ? 0 : std::max<int64_t>(packet.pts, 0);
        const int64_t duration = packet.duration > 0 ? packet.duration : m_frameSamples;
        // At 48000 Hz, a packet with pts 1152 and 1152 samples runs from 240000 to 480000 after
        // m_base. Working from the running sample count keeps rounding errors from adding up.
        REFERENCE_TIME start = m_base + pts * 10000000 / m_codec->sample_rate;
        REFERENCE_TIME stop = m_base + (pts + duration) * 10000000 / m_codec->sample_rate;
        out->SetTime(&start, &stop);
        out->SetSyncPoint(TRUE);
    });
}

HRESULT AudioCompressor::EndOfStream() {
    if (m_codec) {
        // What the resampler and the encoder still hold belongs before the end.
        if (!m_copy) {
            std::vector<BYTE> rest(65536);
            const long bytes = m_converter.Drain(rest.data(), static_cast<long>(rest.size()));
            const int channels = m_codec->ch_layout.nb_channels;
            if (bytes > 0) {
                const auto* samples = reinterpret_cast<const int16_t*>(rest.data());
                m_pending.insert(m_pending.end(), samples, samples + bytes / (2 * channels) * channels);
            }
        }
        // The order matters: the converter's rest has joined m_pending, now the incomplete piece
        // is encoded, and then the null frame makes the encoder give up what it buffers. After
        // that the encoder takes no more frames.
        EncodePending(true);
        Encode(nullptr);
    }
    return CTransformFilter::EndOfStream();
}

HRESULT AudioCompressor::EndFlush() {
    // A fresh encoder discards what was buffered before the flush and lets the next sample set a
    // new time base. A stopped filter has no codec and is left alone.
    if (m_codec) StartStreaming();
    return CTransformFilter::EndFlush();
}

}  // namespace dshow::filters
