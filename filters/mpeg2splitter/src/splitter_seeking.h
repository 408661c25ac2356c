#pragma once
// CSplitterSeeking: an output pin's IMediaSeeking. A new start time makes the
// filter look for the byte position of that time and move its reading there.
#include "dshow/streams.h"

namespace mpeg2splitter {

class CSplitterFilterBase;
class CSplitterOutputPin;

class CSplitterSeeking : public CSourceSeeking {
public:
    // Aggregated in the pin: its IUnknown is the pin's.
    CSplitterSeeking(CSplitterOutputPin* pin, CSplitterFilterBase* filter, HRESULT* phr);

protected:
    HRESULT ChangeStart() override;
    HRESULT ChangeStop() override { return S_OK; }
    HRESULT ChangeRate() override { return S_OK; }

private:
    CCritSec m_lock;
    CSplitterOutputPin* m_pin;
    CSplitterFilterBase* m_filter;
};

}  // namespace mpeg2splitter
