/*
 * Builds PCM formats and media types, and pushes a set number of sine blocks downstream as timed
 * samples. The filter creates one pin, which offers the single type made from its format and asks
 * for buffers that hold at least one block. The streaming thread then calls FillBuffer until the
 * block count is reached, and the counter goes back to zero when a thread starts to play.
 */
#include "pcm_source.h"
#include <cmath>
#include <cstring>

namespace filters_test {

WAVEFORMATEX PcmFormat(DWORD rate, WORD channels, WORD bits) {
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = rate;
    wfx.wBitsPerSample = bits;
    // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes a frame, and at 44100 Hz that makes 176400
    // bytes a second.
    wfx.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    wfx.nAvgBytesPerSec = rate * wfx.nBlockAlign;
    return wfx;
}

CMediaType PcmType(const WAVEFORMATEX& wfx) {
    CMediaType mt;
    mt.InitMediaType();
    mt.SetType(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_PCM);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    // SetFormat copies the block, so the cast doesn't lead to a write into wfx.
    mt.SetFormat(reinterpret_cast<BYTE*>(const_cast<WAVEFORMATEX*>(&wfx)), sizeof(WAVEFORMATEX));
    mt.SetSampleSize(wfx.nBlockAlign);
    return mt;
}

PcmSourcePin::PcmSourcePin(HRESULT* phr, PcmSource* filter, const WAVEFORMATEX& wfx, LONG blocks)
    : CSourceStream(TEXT("PCM source pin"), phr, filter, u"Audio"), m_wfx(wfx), m_blocks(blocks) {}

HRESULT PcmSourcePin::GetMediaType(CMediaType* pmt) {
    *pmt = PcmType(m_wfx);
    return S_OK;
}

HRESULT PcmSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
    // Larger requests from downstream are kept; these values are just the lower limits.
    pRequest->cBuffers = std::max<LONG>(pRequest->cBuffers, 4);
    pRequest->cbBuffer = std::max<LONG>(pRequest->cbBuffer, static_cast<LONG>(BlockBytes()));
    pRequest->cbAlign = std::max<LONG>(pRequest->cbAlign, 1);
    ALLOCATOR_PROPERTIES actual{};
    return pAlloc->SetProperties(pRequest, &actual);
}

HRESULT PcmSourcePin::FillBuffer(IMediaSample* pSample) {
    // S_FALSE makes CSourceStream send end of stream and stop filling.
    if (m_next >= m_blocks) return S_FALSE;
    LONG block = m_next++;
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    DWORD frames = BlockBytes() / m_wfx.nBlockAlign;
    for (DWORD i = 0; i < frames; ++i) {
        // Frames are counted from the start of the stream, so the sine runs on smoothly between
        // blocks. At 22050 Hz a block has 2205 frames, and block 2 starts at frame 4410, which is
        // 0.2 s.
        double t = static_cast<double>(block * static_cast<LONG>(frames) + static_cast<LONG>(i)) / m_wfx.nSamplesPerSec;
        double v = 0.25 * std::sin(2 * M_PI * 440 * t);
        for (WORD c = 0; c < m_wfx.nChannels; ++c) {
            BYTE* at = data + i * m_wfx.nBlockAlign + c * (m_wfx.wBitsPerSample / 8);
            // 16-bit PCM is signed around 0, but 8-bit PCM is unsigned around 128: with a peak of
            // 0.25 its bytes stay between 96 and 160.
            if (m_wfx.wBitsPerSample == 16) {
                auto s = static_cast<int16_t>(std::lround(v * 32767));
                std::memcpy(at, &s, 2);
            } else {
                *at = static_cast<BYTE>(128 + std::lround(v * 127));
            }
        }
    }
    pSample->SetActualDataLength(static_cast<LONG>(frames * m_wfx.nBlockAlign));
    // Times are in units of 100 ns, so 1000000 is 100 ms and block 3 runs from 3000000 to 4000000.
    REFERENCE_TIME start = block * 1000000LL, stop = start + 1000000LL;
    pSample->SetTime(&start, &stop);
    pSample->SetSyncPoint(TRUE);
    return S_OK;
}

PcmSource::PcmSource(const WAVEFORMATEX& wfx, LONG blocks, HRESULT* phr)
    : CSource(TEXT("PCM source"), nullptr, CLSID_TestPcmSource, phr) {
    // The base class constructor adds the pin to the filter, which deletes it when it goes, so the
    // pointer isn't kept.
    new PcmSourcePin(phr, this, wfx, blocks);
}

}  // namespace filters_test
