#pragma once
// A test source of PCM audio: a 440 Hz sine in blocks of 100 ms, pushed as fast as taken.
#include "dshow/streams.h"

namespace filters_test {

// {8C1F0A30-5E2B-4B7D-9E31-2A6C4D5B7E01}
inline const GUID CLSID_TestPcmSource = {0x8c1f0a30, 0x5e2b, 0x4b7d, {0x9e, 0x31, 0x2a, 0x6c, 0x4d, 0x5b, 0x7e, 0x01}};

WAVEFORMATEX PcmFormat(DWORD rate, WORD channels, WORD bits);
CMediaType PcmType(const WAVEFORMATEX& wfx);

class PcmSource;

class PcmSourcePin : public CSourceStream {
public:
    PcmSourcePin(HRESULT* phr, PcmSource* filter, const WAVEFORMATEX& wfx, LONG blocks);
    HRESULT GetMediaType(CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT FillBuffer(IMediaSample* pSample) override;
    HRESULT OnThreadStartPlay() override {
        m_next = 0;
        return S_OK;
    }

private:
    DWORD BlockBytes() const { return m_wfx.nAvgBytesPerSec / 10; }
    WAVEFORMATEX m_wfx;
    LONG m_blocks;
    LONG m_next = 0;
};

class PcmSource : public CSource {
public:
    PcmSource(const WAVEFORMATEX& wfx, LONG blocks, HRESULT* phr);
};

}  // namespace filters_test
