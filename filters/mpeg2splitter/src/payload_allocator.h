#pragma once
// CPayloadAllocator: every output pin's allocator. Its samples own no memory: each
// points at a payload inside the input ring and holds the input samples under it
// until the downstream filter lets it go.
#include "dshow/streams.h"
#include "sequential_allocator.h"

namespace mpeg2splitter {

class CPayloadAllocator : public CBaseAllocator {
public:
    CPayloadAllocator(CSequentialAllocator* ring, HRESULT* phr);  // holds a reference on the ring
    ~CPayloadAllocator() override;

    // A new sample over [data, data + length), which lies in the ring; null without memory.
    IMediaSample* CreateSample(BYTE* data, LONG length);
    STDMETHODIMP ReleaseBuffer(IMediaSample* pSample) override;

protected:
    void Free() override {}

private:
    CSequentialAllocator* m_ring;
};

}  // namespace mpeg2splitter
