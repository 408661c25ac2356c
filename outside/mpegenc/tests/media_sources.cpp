/*
 * Generates test input for the encoder: a moving, optionally grainy picture and a 440 Hz stereo
 * tone, both of a set length. Each source is a CSource with one pin, whose base class calls
 * FillBuffer on a worker thread until it returns S_FALSE and then sends end of stream. Buffers are
 * sized once the media type is agreed, and each sample is stamped from its index, so the timeline
 * has no gaps. The two type builders at the end also supply the formats the pins offer.
 */
#include "media_sources.h"
#include <cmath>
#include <cstring>

namespace mpegenc_test {

namespace {

// {6E0D2A40-7C5B-4E1F-9A22-3B4C5D6E7F80}
const GUID kVideoSourceClsid = {0x6e0d2a40, 0x7c5b, 0x4e1f, {0x9a, 0x22, 0x3b, 0x4c, 0x5d, 0x6e, 0x7f, 0x80}};
// {6E0D2A41-7C5B-4E1F-9A22-3B4C5D6E7F80}
const GUID kAudioSourceClsid = {0x6e0d2a41, 0x7c5b, 0x4e1f, {0x9a, 0x22, 0x3b, 0x4c, 0x5d, 0x6e, 0x7f, 0x80}};

// Tied to kAudioBlockTime: 1920 / 48000 s is 40 ms, or 400000 units of 100 ns. Change both
// together or the stamps drift away from the sound.
const LONG kAudioBlockSamples = 1920;  // 40 ms at 48 kHz
const REFERENCE_TIME kAudioBlockTime = 400000;

class VideoPin : public CSourceStream {
public:
    VideoPin(HRESULT* phr, CSource* filter, const VideoSourceSetup& setup)
        : CSourceStream(TEXT("Test video pin"), phr, filter, u"Video"), m_setup(setup) {}

    HRESULT GetMediaType(CMediaType* pmt) override {
        *pmt = MakeVideoType(*m_setup.subtype, m_setup.width, m_setup.height, m_setup.frameTime);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override {
        pRequest->cBuffers = 3;
        // m_mt is the type agreed at connection, so the buffer holds exactly one picture of it.
        pRequest->cbBuffer = static_cast<LONG>(m_mt.GetSampleSize());
        ALLOCATOR_PROPERTIES actual;
        HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
        if (FAILED(hr)) return hr;
        // The allocator may grant less than was asked. FillBuffer writes a whole picture without
        // checking the buffer size, so a smaller buffer has to fail the connection.
        return actual.cbBuffer < pRequest->cbBuffer ? E_FAIL : S_OK;
    }
    HRESULT FillBuffer(IMediaSample* pSample) override {
        if (m_next >= m_setup.frames) return S_FALSE;
        LONG frame = m_next++;
        BYTE* data = nullptr;
        pSample->GetPointer(&data);
        LONG size = static_cast<LONG>(m_mt.GetSampleSize());
        // A diagonal ramp that moves four pixels a frame, with grain.
        LONG stride = size / m_setup.height;
        for (LONG y = 0; y < m_setup.height; ++y) {
            BYTE* line = data + static_cast<size_t>(y) * stride;
            for (LONG x = 0; x < stride; ++x) {
                // A fixed seed and a simple generator make the grain the same on every run, so
                // results can be repeated.
                m_seed = m_seed * 1103515245u + 12345u;
                // Takes the upper bits, as the low bits of such a generator repeat quickly. A
                // grain of 8 adds 0 to 7; zero is handled apart because it cannot be a divisor.
                int noise = m_setup.grain ? static_cast<int>((m_seed >> 16) % static_cast<unsigned>(m_setup.grain)) : 0;
                // The cast wraps at 256, which turns the ramp into repeating diagonal bands. Luma
                // and chroma bytes are filled alike.
                line[x] = static_cast<BYTE>((x + y + frame * 4) + noise);
            }
        }
        pSample->SetActualDataLength(size);
        // Multiplying by the index leaves no gaps or overlaps: at 333667 a frame, frame 3 starts
        // at 1001001, where frame 2 stops.
        REFERENCE_TIME start = frame * m_setup.frameTime, stop = start + m_setup.frameTime;
        pSample->SetTime(&start, &stop);
        pSample->SetSyncPoint(TRUE);
        return S_OK;
    }

private:
    VideoSourceSetup m_setup;
    // Not set back on a restart, so a source delivers its frames once; use a new one for each
    // recording.
    LONG m_next = 0;
    unsigned m_seed = 1;
};

class AudioPin : public CSourceStream {
public:
    AudioPin(HRESULT* phr, CSource* filter, LONG blocks)
        : CSourceStream(TEXT("Test audio pin"), phr, filter, u"Audio"), m_blocks(blocks) {}

    HRESULT GetMediaType(CMediaType* pmt) override {
        *pmt = MakePcmType(2, 48000, 16);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override {
        pRequest->cBuffers = 4;
        // Two channels of 16 bits make 4 bytes a sample, 7680 bytes a block.
        pRequest->cbBuffer = kAudioBlockSamples * 4;
        ALLOCATOR_PROPERTIES actual;
        HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
        if (FAILED(hr)) return hr;
        return actual.cbBuffer < pRequest->cbBuffer ? E_FAIL : S_OK;
    }
    HRESULT FillBuffer(IMediaSample* pSample) override {
        if (m_next >= m_blocks) return S_FALSE;
        LONG block = m_next++;
        BYTE* data = nullptr;
        pSample->GetPointer(&data);
        auto* pcm = reinterpret_cast<int16_t*>(data);
        for (LONG i = 0; i < kAudioBlockSamples; ++i) {
            // Time counts from the start of the stream, not of the block. A block holds 17.6
            // periods of the tone, so starting afresh each time would put a jump at every block
            // edge.
            double t = static_cast<double>(block * kAudioBlockSamples + i) / 48000.0;
            auto v = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 440.0 * t));
            pcm[2 * i] = v;
            pcm[2 * i + 1] = v;
        }
        pSample->SetActualDataLength(kAudioBlockSamples * 4);
        REFERENCE_TIME start = block * kAudioBlockTime, stop = start + kAudioBlockTime;
        pSample->SetTime(&start, &stop);
        return S_OK;
    }

private:
    LONG m_blocks;
    LONG m_next = 0;
};

}  // namespace

CMediaType MakeVideoType(const GUID& subtype, LONG width, LONG height, REFERENCE_TIME frameTime) {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    std::memset(vih, 0, sizeof *vih);
    vih->AvgTimePerFrame = frameTime;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->bmiHeader.biPlanes = 1;
    WORD bits = GetBitCount(&subtype);
    vih->bmiHeader.biBitCount = bits;
    // For the YUV subtypes the first GUID field is the FOURCC code, which is what biCompression
    // expects; RGB has none and uses BI_RGB.
    vih->bmiHeader.biCompression =
        IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB32) ? BI_RGB : subtype.Data1;
    // Rows are padded to four bytes: 5 pixels of RGB24 take 16 bytes, not 15. A 720 x 480 YUY2
    // picture comes to 691200.
    vih->bmiHeader.biSizeImage = static_cast<DWORD>(((width * bits / 8 + 3) & ~3) * height);
    mt.SetSampleSize(vih->bmiHeader.biSizeImage);
    return mt;
}

CMediaType MakePcmType(WORD channels, DWORD rate, WORD bits) {
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = rate;
    wfx.wBitsPerSample = bits;
    // For 48 kHz stereo at 16 bits this is 4, and the byte rate below is 192000.
    wfx.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    wfx.nAvgBytesPerSec = rate * wfx.nBlockAlign;
    CMediaType mt;
    CreateAudioMediaType(&wfx, &mt, TRUE);
    return mt;
}

VideoSource::VideoSource(const VideoSourceSetup& setup, HRESULT* phr)
    : CSource(TEXT("Test video source"), nullptr, kVideoSourceClsid, phr) {
    new VideoPin(phr, this, setup);  // the pin adds itself to the filter
}

AudioSource::AudioSource(LONG blocks, HRESULT* phr)
    : CSource(TEXT("Test audio source"), nullptr, kAudioSourceClsid, phr) {
    // The pointer is not kept because the pin registers itself with the filter, and CSource
    // deletes its pins when it is destroyed.
    new AudioPin(phr, this, blocks);
}

}  // namespace mpegenc_test
