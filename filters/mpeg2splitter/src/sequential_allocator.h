#pragma once
// CSequentialAllocator: the input pin's allocator. One block cut into equal samples,
// handed out strictly in ring order, so that what the pull thread reads lies back
// to back in memory and the parser sees one contiguous run of pending bytes.
#include <vector>

#include "dshow/streams.h"

namespace mpeg2splitter {

class CSequentialAllocator : public CMemAllocator {
public:
    explicit CSequentialAllocator(HRESULT* phr);
    ~CSequentialAllocator() override;

    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                           DWORD dwFlags) override;

    // While flushing, GetBuffer fails with VFW_E_WRONG_STATE instead of waiting for a
    // sample downstream still holds, so that a seek can pause the reader.
    void SetFlushing(bool flushing);

    // Takes a reference on a filled sample and adds its bytes to the pending run.
    void Append(IMediaSample* sample);
    // The start of the pending run and its length.
    BYTE* GetPending(LONG* length) const;
    // Marks n pending bytes as used; samples left behind are released.
    HRESULT Consume(LONG n);
    HRESULT ConsumeAll() { return Consume(m_pending); }
    // The sample whose buffer holds `address` (which lies inside the ring).
    IMediaSample* SampleAt(const BYTE* address) const;
    // A reference on every sample under [data, data + length) (a payload may straddle
    // samples), and its release.
    void HoldRange(const BYTE* data, LONG length) const;
    void ReleaseRange(const BYTE* data, LONG length) const;

protected:
    HRESULT Alloc() override;

private:
    LONG SlotOf(const BYTE* address) const { return static_cast<LONG>((address - m_base) / m_lSize); }
    BYTE* End() const { return m_base + static_cast<size_t>(m_lSize) * static_cast<size_t>(m_lCount); }
    void ReleaseSlots(LONG first, LONG last);  // [first, last)
    HRESULT Wrap();

    BYTE* m_base = nullptr;
    BYTE* m_next = nullptr;
    BYTE* m_read = nullptr;
    LONG m_pending = 0;
    bool m_flushing = false;
    std::vector<CMediaSample*> m_index;
};

}  // namespace mpeg2splitter
