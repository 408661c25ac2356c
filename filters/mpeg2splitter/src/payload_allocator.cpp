// CPayloadAllocator: every output pin's allocator.
#include "payload_allocator.h"

#include <new>

namespace mpeg2splitter {

CPayloadAllocator::CPayloadAllocator(CSequentialAllocator* ring, HRESULT* phr)
    : CBaseAllocator(TEXT("CPayloadAllocator"), nullptr, phr), m_ring(ring) {
    m_ring->AddRef();
}

CPayloadAllocator::~CPayloadAllocator() { m_ring->Release(); }

IMediaSample* CPayloadAllocator::CreateSample(BYTE* data, LONG length) {
    if (length <= 0) return nullptr;
    HRESULT hr = S_OK;
    auto* sample = new (std::nothrow) CMediaSample(nullptr, this, &hr, data, length);
    if (!sample) return nullptr;
    // Taken only once the sample exists, so a failed allocation leaves no range held;
    // ReleaseBuffer gives the same range back.
    m_ring->HoldRange(data, length);
    sample->AddRef();
    // Each sample keeps the allocator, and through it the ring, alive until ReleaseBuffer.
    AddRef();
    return sample;
}

STDMETHODIMP CPayloadAllocator::ReleaseBuffer(IMediaSample* pSample) {
    CheckPointer(pSample, E_POINTER);
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    m_ring->ReleaseRange(data, pSample->GetSize());
    delete static_cast<CMediaSample*>(pSample);
    // Comes last, as it may destroy this allocator; nothing after it touches a member.
    Release();
    return S_OK;
}

}  // namespace mpeg2splitter
