#pragma once
// The analog video input of a capture filter, where its crossbar connects.
#include "live_stream.h"

namespace dshow::devices {

// The analog video input a crossbar connects to.
class AnalogInPin : public CBasePin, public IKsPropertySet {
public:
    AnalogInPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBasePin(TEXT("Analog video in"), filter, lock, phr, u"Analog Video In", PINDIR_INPUT) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        return CBasePin::GetOwner()->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return CBasePin::GetOwner()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CBasePin::GetOwner()->Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IKsPropertySet)) return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
        return CBasePin::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return IsEqualGUID(*mt->Type(), MEDIATYPE_AnalogVideo) ? S_OK : E_INVALIDARG;
    }
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }
    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) override {
        return PinCategory(PIN_CATEGORY_ANALOGVIDEOIN, set, id, data, size, returned);
    }
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override {
        if (!IsEqualGUID(set, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
        if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
        if (support) *support = KSPROPERTY_SUPPORT_GET;
        return S_OK;
    }
};

}  // namespace dshow::devices
