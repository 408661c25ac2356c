// A transform filter's output pin with IAMStreamConfig, as the compressors and the ACM Wrapper have it.
#include "stream_config_pin.h"

namespace dshow::filters {

StreamConfigOutputPin::StreamConfigOutputPin(LPCTSTR objectName, CTransformFilter* filter, HRESULT* phr)
    : CTransformOutputPin(objectName, filter, phr, u"Output") {}

STDMETHODIMP StreamConfigOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IAMStreamConfig)) return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    return CTransformOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP StreamConfigOutputPin::GetFormat(AM_MEDIA_TYPE** ppmt) {
    CheckPointer(ppmt, E_POINTER);
    *ppmt = nullptr;
    CMediaType mt;
    if (IsConnected()) mt = CurrentMediaType();
    else if (HRESULT hr = UnconnectedFormat(&mt); FAILED(hr)) return hr;
    *ppmt = CreateMediaType(&mt);
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

}  // namespace dshow::filters
