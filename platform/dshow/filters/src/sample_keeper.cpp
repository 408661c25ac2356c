// Counts the samples a renderer presents and keeps a copy of the last one (IRendererStats).
#include "sample_keeper.h"
#include <cstring>

namespace dshow::filters {

// Holds, under one mutex, the number of presented samples and the bytes of the last one copied, so
// that other threads can ask for them during streaming. Keep counts and copies on request, Hold
// only copies, and Reset empties both. A negative length is treated as zero.
void SampleKeeper::Keep(IMediaSample* sample, bool copy) {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    LONG size = std::max<LONG>(sample->GetActualDataLength(), 0);
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_count;
    m_have = true;
    if (copy) m_last.assign(data, data + size);
}

void SampleKeeper::Hold(IMediaSample* sample) {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    LONG size = std::max<LONG>(sample->GetActualDataLength(), 0);
    std::lock_guard<std::mutex> guard(m_lock);
    m_have = true;
    m_last.assign(data, data + size);
}

void SampleKeeper::Reset() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_count = 0;
    m_have = false;
    m_last.clear();
}

HRESULT SampleKeeper::Count(LONG* pCount) {
    CheckPointer(pCount, E_POINTER);
    std::lock_guard<std::mutex> guard(m_lock);
    *pCount = m_count;
    return S_OK;
}

// The size is reported in every case past the pointer check, so a null buffer serves to ask for
// it. With 100 bytes kept and a buffer of 40, the call fails and reports 100.
HRESULT SampleKeeper::Last(BYTE* buffer, LONG cb, LONG* pcbSize) {
    CheckPointer(pcbSize, E_POINTER);
    std::lock_guard<std::mutex> guard(m_lock);
    *pcbSize = static_cast<LONG>(m_last.size());
    if (!m_have) return S_FALSE;
    if (buffer) {
        if (cb < *pcbSize) return E_OUTOFMEMORY;  // too small: nothing copied, size given
        std::memcpy(buffer, m_last.data(), m_last.size());
    }
    return S_OK;
}

}  // namespace dshow::filters
