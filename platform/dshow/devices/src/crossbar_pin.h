#pragma once
// A crossbar's pin: an analog connection between hardware blocks, carrying no samples.
#include "dshow/streams.h"

namespace dshow::devices {

// Crossbar pins carry no samples: analog signals between hardware blocks.
class CrossbarPin : public CBasePin {
public:
    CrossbarPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, PIN_DIRECTION dir, bool video)
        : CBasePin(TEXT("Crossbar pin"), filter, lock, phr, name, dir), m_video(video) {}
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return IsEqualGUID(*mt->Type(), m_video ? MEDIATYPE_AnalogVideo : MEDIATYPE_AnalogAudio) ? S_OK : E_FAIL;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0) return E_INVALIDARG;
        if (position > 0) return VFW_S_NO_MORE_ITEMS;
        mt->InitMediaType();
        mt->SetType(m_video ? &MEDIATYPE_AnalogVideo : &MEDIATYPE_AnalogAudio);
        mt->SetFormatType(&FORMAT_None);
        return S_OK;
    }
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }

private:
    bool m_video;
};

}  // namespace dshow::devices
