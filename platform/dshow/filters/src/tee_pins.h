#pragma once
// What the two tees have in common: outputs that carry exactly the input's type and,
// where they pass the input's very samples on, hand downstream the input's allocator.
#include "dshow/streams.h"

namespace dshow::filters {

class TeeInputPin : public CBaseInputPin {
public:
    using CBaseInputPin::CBaseInputPin;
    IMemAllocator* Allocator() const { return m_pAllocator; }
};

class TeeOutputPin : public CBaseOutputPin {
public:
    // passesSamplesOn: the pin delivers the input's samples themselves (not copies).
    TeeOutputPin(LPCTSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name,
                 TeeInputPin* input, bool passesSamplesOn);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) override;
    // The input's allocator is committed and decommitted by the input's own connection.
    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT BreakConnect() override;

protected:
    TeeInputPin* Input() const { return m_input; }

private:
    TeeInputPin* m_input;
    bool m_passesSamplesOn;
    bool m_sharesInputAllocator = false;
};

}  // namespace dshow::filters
