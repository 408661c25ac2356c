#pragma once
// A transform filter's output pin with IAMStreamConfig, as the compressors and the ACM
// Wrapper have it: GetFormat reports the connected type, else the one the filter would
// offer now; the formats offered and how one is chosen are the deriving pin's.
#include <cstring>
#include "dshow/streams.h"

namespace dshow::filters {

class StreamConfigOutputPin : public CTransformOutputPin, public IAMStreamConfig {
public:
    StreamConfigOutputPin(LPCTSTR objectName, CTransformFilter* filter, HRESULT* phr);
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override;

protected:
    // The format GetFormat reports while the pin is not connected.
    virtual HRESULT UnconnectedFormat(CMediaType* mt) = 0;
    // GetStreamCaps' hand-out: a copy of the type and the capabilities block.
    template <class Caps>
    static HRESULT HandOutCaps(const CMediaType& mt, const Caps& caps, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) {
        *ppmt = CreateMediaType(&mt);
        if (!*ppmt) return E_OUTOFMEMORY;
        std::memcpy(pSCC, &caps, sizeof(caps));
        return S_OK;
    }
};

}  // namespace dshow::filters
