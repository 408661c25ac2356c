// CSequentialAllocator: the input pin's allocator.
#include "sequential_allocator.h"

#include <cstring>
#include <new>

namespace mpeg2splitter {

// Hands out the samples of one memory block in address order and keeps the filled ones as a single
// run of unparsed bytes. GetBuffer gives the sample at m_next and steps round the ring, Append
// lengthens the run that starts at m_read, and Consume moves m_read on and releases the slots left
// behind. When the run reaches the end of the block, Wrap copies its tail to the front, so that a
// packet cut there continues without a gap.
CSequentialAllocator::CSequentialAllocator(HRESULT* phr) : CMemAllocator(TEXT("CSequential Allocator"), nullptr, phr) {}

CSequentialAllocator::~CSequentialAllocator() { ConsumeAll(); }

HRESULT CSequentialAllocator::Alloc() {
    CAutoLock lock(&m_cs);
    HRESULT hr = CMemAllocator::Alloc();
    if (FAILED(hr)) return hr;
    // The buffers are laid out one after another (no prefix, alignment 1), so their
    // addresses say their slots. They are all home only after a fresh allocation.
    if (m_lFree.GetCount() == m_lAllocated && m_lAllocated > 0) {
        try {
            m_index.assign(static_cast<size_t>(m_lAllocated), nullptr);
        } catch (const std::bad_alloc&) {
            m_index.clear();
            return E_OUTOFMEMORY;
        }
        // The free list need not be in address order, so the lowest buffer is found first: SlotOf
        // measures from m_base.
        BYTE* lowest = nullptr;
        for (CMediaSample* s = m_lFree.Head(); s; s = CSampleList::Next(s)) {
            BYTE* p = nullptr;
            s->GetPointer(&p);
            if (!lowest || p < lowest) lowest = p;
        }
        m_base = lowest;
        for (CMediaSample* s = m_lFree.Head(); s; s = CSampleList::Next(s)) {
            BYTE* p = nullptr;
            s->GetPointer(&p);
            m_index[static_cast<size_t>(SlotOf(p))] = s;
        }
    }
    m_read = m_next = m_base;
    m_pending = 0;
    return hr;
}

STDMETHODIMP CSequentialAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) {
    CheckPointer(ppBuffer, E_POINTER);
    *ppBuffer = nullptr;
    CMediaSample* found = nullptr;
    for (;;) {
        {
            CAutoLock lock(&m_cs);
            if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
            if (m_flushing) return VFW_E_WRONG_STATE;
            for (CMediaSample* s = m_lFree.Head(); s; s = CSampleList::Next(s)) {
                BYTE* p = nullptr;
                s->GetPointer(&p);
                if (p == m_next) {
                    found = s;
                    break;
                }
            }
            if (found) {
                m_lFree.Remove(found);
                if (m_pending == 0) m_read = m_next;
                m_next += m_lSize;
                if (m_next >= End()) m_next = m_base;
            } else {
                // Others may wait for a sample that is home; they look again.
                if (m_lFree.GetCount() > 0) NotifySample();
                // Registered after the notify above, which would otherwise wake this thread too
                // and keep it spinning.
                SetWaiting();
            }
        }
        if (found) break;
        WaitForSingleObject(m_hSem, INFINITE);
    }
    found->m_cRef = 1;
    *ppBuffer = found;
    return S_OK;
}

void CSequentialAllocator::SetFlushing(bool flushing) {
    CAutoLock lock(&m_cs);
    m_flushing = flushing;
    if (flushing) NotifySample();
}

// The run has no gaps only while every sample before the last is full. An empty sample takes no
// reference, as it adds no bytes for Consume to pass.
void CSequentialAllocator::Append(IMediaSample* sample) {
    const LONG length = sample->GetActualDataLength();
    if (length == 0) return;
    sample->AddRef();
    m_pending += length;
}

BYTE* CSequentialAllocator::GetPending(LONG* length) const {
    *length = m_pending;
    return m_read;
}

IMediaSample* CSequentialAllocator::SampleAt(const BYTE* address) const {
    return m_index[static_cast<size_t>(SlotOf(address))];
}

// With slots of 0x10000, 0x20 bytes at offset 0xFFF0 end at 0x1000F, so slots 0 and 1 get a
// reference each. ReleaseRange must be given the same range.
void CSequentialAllocator::HoldRange(const BYTE* data, LONG length) const {
    for (LONG slot = SlotOf(data), last = SlotOf(data + length - 1); slot <= last; ++slot)
        m_index[static_cast<size_t>(slot)]->AddRef();
}

void CSequentialAllocator::ReleaseRange(const BYTE* data, LONG length) const {
    for (LONG slot = SlotOf(data), last = SlotOf(data + length - 1); slot <= last; ++slot)
        m_index[static_cast<size_t>(slot)]->Release();
}

void CSequentialAllocator::ReleaseSlots(LONG first, LONG last) {
    for (LONG slot = first; slot < last; ++slot) m_index[static_cast<size_t>(slot)]->Release();
}

HRESULT CSequentialAllocator::Consume(LONG n) {
    // Zero with bytes pending goes on, since an incomplete packet at the end of the block must
    // still reach Wrap.
    if (n <= 0 && m_pending == 0) return S_OK;
    if (n > m_pending) n = m_pending;
    const LONG first = SlotOf(m_read);
    m_read += n;
    m_pending -= n;
    LONG end = SlotOf(m_read);
    // A run used up in mid-slot gives up that slot too, because the next sample starts at a
    // boundary: with slots of 0x10000, m_read at 0x18000 moves to 0x20000 and slot 1 is released.
    if (m_pending == 0 && (m_read - m_base) % m_lSize != 0) {
        m_read = m_base + static_cast<size_t>(end + 1) * static_cast<size_t>(m_lSize);
        ++end;
    }
    ReleaseSlots(first, end);
    if (m_read + m_pending == End()) return Wrap();
    return S_OK;
}

HRESULT CSequentialAllocator::Wrap() {
    if (m_pending == 0) {
        CAutoLock lock(&m_cs);
        m_read = m_next = m_base;
        return S_OK;
    }
    // With slots of 0x10000 and 0x18000 bytes pending, k is 2: the tail goes to 0x8000 and ends at
    // 0x20000, where slot 2 is filled next. The references GetBuffer gives replace those Append
    // took.
    const LONG k = (m_pending + m_lSize - 1) / m_lSize;
    const LONG first = SlotOf(m_read);
    const LONG last = SlotOf(m_read + m_pending - 1) + 1;
    // The first k ring samples come next; the tail moves to end where slot k begins.
    for (LONG i = 0; i < k; ++i) {
        IMediaSample* sample = nullptr;
        HRESULT hr = GetBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr)) {
            ReleaseSlots(0, i);
            return hr;
        }
    }
    BYTE* to = m_base + static_cast<size_t>(k) * static_cast<size_t>(m_lSize) - m_pending;
    std::memmove(to, m_read, static_cast<size_t>(m_pending));
    m_read = to;
    ReleaseSlots(first, last);
    return S_OK;
}

}  // namespace mpeg2splitter
