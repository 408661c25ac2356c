#pragma once
// Counts the samples a renderer presents and keeps a copy of the last one (IRendererStats).
#include <mutex>
#include <vector>
#include "dshow/filters.h"
#include "dshow/streams.h"

namespace dshow::filters {

class SampleKeeper {
public:
    void Keep(IMediaSample* sample, bool copy);
    // Keeps a copy as the last sample without counting it as rendered.
    void Hold(IMediaSample* sample);
    void Reset();
    HRESULT Count(LONG* pCount);
    HRESULT Last(BYTE* buffer, LONG cb, LONG* pcbSize);

private:
    std::mutex m_lock;
    LONG m_count = 0;
    bool m_have = false;
    std::vector<BYTE> m_last;
};

}  // namespace dshow::filters
