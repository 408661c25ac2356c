// A live PCM capture pin: the formats a capture device takes, buffer negotiation and delivery.
#include "audio_pin.h"

#include <cstring>
#include "test_pattern.h"

namespace dshow::devices {

namespace {

struct AudioFormat {
    DWORD rate;
    WORD channels;
};
// The first row is the format of a new pin and the one SetFormat(nullptr) goes back to; a row's
// position is the index GetStreamCaps takes.
constexpr AudioFormat kAudioFormats[] = {{48000, 2}, {44100, 2}, {32000, 2}, {48000, 1}, {44100, 1}, {22050, 2}};

// Block size and byte rate are derived, so they agree with the rest: 44100 Hz stereo gives 4 bytes
// a frame and 176400 bytes a second.
WAVEFORMATEX MakeFormat(const AudioFormat& f) {
    WAVEFORMATEX w{};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = f.channels;
    w.nSamplesPerSec = f.rate;
    w.wBitsPerSample = 16;
    w.nBlockAlign = static_cast<WORD>(f.channels * 2);
    w.nAvgBytesPerSec = f.rate * w.nBlockAlign;
    return w;
}

// Rate and channel count must match in the same row: 22050 Hz is taken in stereo but not in mono.
bool Offered(const WAVEFORMATEX& w) {
    if (w.wFormatTag != WAVE_FORMAT_PCM || w.wBitsPerSample != 16) return false;
    for (const AudioFormat& f : kAudioFormats)
        if (f.rate == w.nSamplesPerSec && f.channels == w.nChannels) return true;
    return false;
}

void ToMediaType(const WAVEFORMATEX& w, CMediaType* mt) {
    mt->InitMediaType();
    CreateAudioMediaType(&w, mt, TRUE);
}

}  // namespace

AudioCapturePin::AudioCapturePin(HRESULT* phr, LiveSource* filter, LPCWSTR name)
    : LiveStream(TEXT("Audio capture pin"), phr, filter, name, PIN_CATEGORY_CAPTURE) {
    m_format = MakeFormat(kAudioFormats[0]);
}

STDMETHODIMP AudioCapturePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IAMStreamConfig)) return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    if (IsEqualIID(riid, IID_IAMBufferNegotiation)) return GetInterface(static_cast<IAMBufferNegotiation*>(this), ppv);
    return LiveStream::NonDelegatingQueryInterface(riid, ppv);
}

// Only the current format is offered, so an application picks another through SetFormat before
// connecting.
HRESULT AudioCapturePin::GetMediaType(int position, CMediaType* mt) {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    CAutoLock lock(&m_formatLock);
    ToMediaType(m_format, mt);
    return S_OK;
}

HRESULT AudioCapturePin::CheckMediaType(const CMediaType* mt) {
    // The length is checked before the format block is read as a WAVEFORMATEX.
    if (!IsEqualGUID(*mt->Type(), MEDIATYPE_Audio) || !IsEqualGUID(*mt->FormatType(), FORMAT_WaveFormatEx) ||
        mt->FormatLength() < sizeof(WAVEFORMATEX))
        return E_INVALIDARG;
    const auto* w = reinterpret_cast<const WAVEFORMATEX*>(mt->Format());
    CAutoLock lock(&m_formatLock);
    // Another format of the table is refused here until SetFormat has made it the current one.
    return w->nSamplesPerSec == m_format.nSamplesPerSec && w->nChannels == m_format.nChannels &&
                   w->wBitsPerSample == m_format.wBitsPerSample
               ? S_OK
               : E_INVALIDARG;
}

// Rounds down to whole frames: a suggested 4098 bytes of 16-bit stereo give 1024, and less than
// one frame still gives 1. Without a suggestion 48000 Hz gives 1920.
LONG AudioCapturePin::ChunkFrames() const {
    // A suggested buffer size sets the chunk; otherwise 40 ms.
    if (m_suggested.cbBuffer > 0 && m_format.nBlockAlign)
        return std::max<LONG>(1, m_suggested.cbBuffer / m_format.nBlockAlign);
    return static_cast<LONG>(m_format.nSamplesPerSec / 25);
}

// The size comes from ChunkFrames, so a buffer holds exactly the chunk that FillChunk delivers.
// The suggestion's alignment and prefix are not used.
HRESULT AudioCapturePin::DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) {
    CAutoLock lock(&m_formatLock);
    return SetAllocatorExactly(alloc, request, m_suggested.cBuffers > 0 ? m_suggested.cBuffers : 8,
                               static_cast<LONG>(ChunkFrames() * m_format.nBlockAlign));
}

STDMETHODIMP AudioCapturePin::SetFormat(AM_MEDIA_TYPE* pmt) {
    if (Streaming()) return VFW_E_NOT_STOPPED;
    CAutoLock lock(&m_formatLock);
    if (!pmt) {
        m_format = MakeFormat(kAudioFormats[0]);
        return S_OK;
    }
    if (!IsEqualGUID(pmt->majortype, MEDIATYPE_Audio) || !IsEqualGUID(pmt->formattype, FORMAT_WaveFormatEx) ||
        pmt->cbFormat < sizeof(WAVEFORMATEX) || !pmt->pbFormat)
        return VFW_E_INVALIDMEDIATYPE;
    const auto* w = reinterpret_cast<const WAVEFORMATEX*>(pmt->pbFormat);
    if (!Offered(*w)) return VFW_E_INVALIDMEDIATYPE;
    if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
    // Only rate and channels are taken over, so the caller's block size and byte rate never reach
    // m_format.
    m_format = MakeFormat({w->nSamplesPerSec, w->nChannels});
    return S_OK;
}

STDMETHODIMP AudioCapturePin::GetFormat(AM_MEDIA_TYPE** ppmt) {
    if (!ppmt) return E_POINTER;
    CMediaType mt;
    GetMediaType(0, &mt);
    *ppmt = CreateMediaType(&mt);
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP AudioCapturePin::GetNumberOfCapabilities(int* count, int* size) {
    if (!count || !size) return E_POINTER;
    *count = static_cast<int>(std::size(kAudioFormats));
    *size = sizeof(AUDIO_STREAM_CONFIG_CAPS);
    return S_OK;
}

STDMETHODIMP AudioCapturePin::GetStreamCaps(int index, AM_MEDIA_TYPE** ppmt, BYTE* caps) {
    if (!ppmt || !caps) return E_POINTER;
    if (index < 0 || index >= static_cast<int>(std::size(kAudioFormats))) return S_FALSE;
    const AudioFormat& f = kAudioFormats[index];
    CMediaType mt;
    ToMediaType(MakeFormat(f), &mt);
    *ppmt = CreateMediaType(&mt);
    AUDIO_STREAM_CONFIG_CAPS c{};
    c.guid = MEDIATYPE_Audio;
    // Minimum equals maximum because each index describes one fixed format, not a range.
    c.MinimumChannels = c.MaximumChannels = f.channels;
    c.ChannelsGranularity = 1;
    c.MinimumBitsPerSample = c.MaximumBitsPerSample = 16;
    c.BitsPerSampleGranularity = 8;
    c.MinimumSampleFrequency = c.MaximumSampleFrequency = f.rate;
    c.SampleFrequencyGranularity = 1;
    // The caller's buffer must have at least the size that GetNumberOfCapabilities reports.
    std::memcpy(caps, &c, sizeof(c));
    return S_OK;
}

STDMETHODIMP AudioCapturePin::SuggestAllocatorProperties(const ALLOCATOR_PROPERTIES* props) {
    if (!props) return E_POINTER;
    // DecideBufferSize reads the suggestion while connecting, so a later one would not change the
    // buffers already agreed.
    if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
    CAutoLock lock(&m_formatLock);
    m_suggested = *props;
    return S_OK;
}

STDMETHODIMP AudioCapturePin::GetAllocatorProperties(ALLOCATOR_PROPERTIES* props) {
    if (!props) return E_POINTER;
    CAutoLock lock(&m_formatLock);
    // Reports the suggestion, not what the allocator settled on, and fails until a suggestion has
    // a positive size or count.
    if (m_suggested.cbBuffer <= 0 && m_suggested.cBuffers <= 0) return E_FAIL;
    *props = m_suggested;
    return S_OK;
}

WAVEFORMATEX AudioCapturePin::CurrentFormat() {
    CAutoLock lock(&m_formatLock);
    return m_format;
}

LONG AudioCapturePin::CurrentChunkFrames() {
    CAutoLock lock(&m_formatLock);
    return ChunkFrames();
}

REFERENCE_TIME AudioCapturePin::ChunkTime() {
    CAutoLock lock(&m_formatLock);
    // 1920 frames at 48000 Hz make 400000 units of 100 ns, or 40 ms. The product needs 64 bits:
    // 1920 * 10000000 does not fit in a LONG.
    return static_cast<REFERENCE_TIME>(ChunkFrames()) * 10000000 / m_format.nSamplesPerSec;
}

HRESULT AudioCapturePin::FillChunk(IMediaSample* sample, LONGLONG n) {
    WAVEFORMATEX w;
    LONG frames;
    {
        // Format and chunk size are read under one lock so that they belong together; the tone is
        // then made without holding it.
        CAutoLock lock(&m_formatLock);
        w = m_format;
        frames = ChunkFrames();
    }
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const LONG bytes = std::min<LONG>(frames * w.nBlockAlign, sample->GetSize());
    // n * frames is the tone's start position: chunk 3 of 1920 frames starts at 5760, right where
    // chunk 2 ended.
    FillTestTone(data, bytes / w.nBlockAlign, w.nChannels, w.nSamplesPerSec, n * frames);
    sample->SetActualDataLength(bytes);
    return S_OK;
}

}  // namespace dshow::devices
