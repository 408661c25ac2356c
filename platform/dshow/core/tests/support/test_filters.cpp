#define INITGUID
#include "dshow_test/test_filters.h"
#include "module/test_transform.h"
#include <cstring>

namespace dshow_test {

CMediaType VideoType(const GUID& subtype) {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    std::memset(vih, 0, sizeof *vih);
    vih->AvgTimePerFrame = kFrameTime;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = kWidth;
    vih->bmiHeader.biHeight = kHeight;
    vih->bmiHeader.biPlanes = 1;
    WORD bits = GetBitCount(&subtype);
    vih->bmiHeader.biBitCount = bits;
    vih->bmiHeader.biCompression =
        IsEqualGUID(subtype, MEDIASUBTYPE_RGB32) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) ? BI_RGB : subtype.Data1;
    vih->bmiHeader.biSizeImage = static_cast<DWORD>(kWidth * kHeight * bits / 8);
    mt.SetSampleSize(vih->bmiHeader.biSizeImage);
    return mt;
}

TestSourcePin::TestSourcePin(HRESULT* phr, TestSource* filter, const GUID& subtype, LONG frames)
    : CSourceStream(TEXT("Test source pin"), phr, filter, u"Capture"),
      CSourceSeeking(TEXT("Test source seeking"), static_cast<IPin*>(this), phr, &m_seekLock),
      m_subtype(subtype),
      m_frames(frames) {
    m_rtDuration = frames * kFrameTime;
    m_rtStop = m_rtDuration;
}

TestSourcePin::~TestSourcePin() = default;

STDMETHODIMP TestSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IMediaSeeking)) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    if (IsEqualIID(riid, IID_IKsPropertySet)) return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT TestSourcePin::GetMediaType(CMediaType* pmt) {
    *pmt = VideoType(m_subtype);
    return S_OK;
}

HRESULT TestSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
    pRequest->cBuffers = 3;
    pRequest->cbBuffer = static_cast<LONG>(VideoType(m_subtype).GetSampleSize());
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < pRequest->cbBuffer ? E_FAIL : S_OK;
}

HRESULT TestSourcePin::OnThreadStartPlay() {
    CAutoLock lock(&m_seekLock);
    m_next = static_cast<LONG>(m_rtStart / kFrameTime);
    return DeliverNewSegment(m_rtStart, m_rtStop, m_dRateSeeking);
}

HRESULT TestSourcePin::FillBuffer(IMediaSample* pSample) {
    LONG frame;
    REFERENCE_TIME start;
    {
        CAutoLock lock(&m_seekLock);
        if (m_next >= m_frames || m_next * kFrameTime >= m_rtStop) return S_FALSE;
        frame = m_next++;
        start = frame * kFrameTime - m_rtStart;
    }
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    LONG size = pSample->GetSize();
    std::memset(data, static_cast<int>(frame & 0xFF), static_cast<size_t>(size));
    pSample->SetActualDataLength(size);
    REFERENCE_TIME stop = start + kFrameTime;
    pSample->SetTime(&start, &stop);
    pSample->SetSyncPoint(TRUE);
    ++delivered;
    return S_OK;
}

void TestSourcePin::Restart() {
    // The usual seek: flush downstream, stop the thread, start again from the new position.
    if (ThreadExists()) {
        DeliverBeginFlush();
        CSourceStream::Stop();
        DeliverEndFlush();
        CSourceStream::Pause();
    }
}

HRESULT TestSourcePin::ChangeStart() {
    Restart();
    return S_OK;
}

HRESULT TestSourcePin::ChangeStop() {
    Restart();
    return S_OK;
}

STDMETHODIMP TestSourcePin::Get(REFGUID guidPropSet, DWORD dwPropID, LPVOID, DWORD, LPVOID pPropData, DWORD cbPropData,
                                DWORD* pcbReturned) {
    if (!IsEqualGUID(guidPropSet, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
    if (dwPropID != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (!pPropData || cbPropData < sizeof(GUID)) return E_POINTER;
    *static_cast<GUID*>(pPropData) = PIN_CATEGORY_CAPTURE;
    if (pcbReturned) *pcbReturned = sizeof(GUID);
    return S_OK;
}

STDMETHODIMP TestSourcePin::QuerySupported(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport) {
    if (!IsEqualGUID(guidPropSet, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
    if (dwPropID != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (pTypeSupport) *pTypeSupport = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

TestSource::TestSource(LPUNKNOWN pUnk, const GUID& subtype, LONG frames, HRESULT* phr)
    : CSource(TEXT("Test source"), pUnk, CLSID_TestSource, phr) {
    m_pin = new TestSourcePin(phr, this, subtype, frames);
}

TestSinkPin::TestSinkPin(TestSink* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(TEXT("Test sink pin"), filter, lock, phr, u"Input"), m_sink(filter) {}

HRESULT TestSinkPin::CheckMediaType(const CMediaType* pmt) {
    if (!IsEqualGUID(*pmt->Type(), MEDIATYPE_Video) || !IsEqualGUID(*pmt->Subtype(), m_sink->subtype) ||
        !IsEqualGUID(*pmt->FormatType(), FORMAT_VideoInfo))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

STDMETHODIMP TestSinkPin::Receive(IMediaSample* pSample) {
    CAutoLock lock(&m_sink->m_receiveLock);
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK) return hr;
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    LONG length = pSample->GetActualDataLength();
    {
        std::lock_guard<std::mutex> guard(m_sink->lock);
        m_sink->frames.push_back(length > 0 ? data[0] : 0);
        m_sink->lastSample.assign(data, data + length);
    }
    if (m_sink->throttleMs) Sleep(m_sink->throttleMs);
    return S_OK;
}

STDMETHODIMP TestSinkPin::EndOfStream() {
    CAutoLock lock(&m_sink->m_receiveLock);
    if (m_bFlushing) return S_OK;
    {
        std::lock_guard<std::mutex> guard(m_sink->lock);
        ++m_sink->endOfStreams;
    }
    m_sink->NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

STDMETHODIMP TestSinkPin::BeginFlush() {
    CBaseInputPin::BeginFlush();
    std::lock_guard<std::mutex> guard(m_sink->lock);
    ++m_sink->beginFlushes;
    return S_OK;
}

STDMETHODIMP TestSinkPin::EndFlush() {
    {
        std::lock_guard<std::mutex> guard(m_sink->lock);
        ++m_sink->endFlushes;
    }
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP TestSinkPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    std::lock_guard<std::mutex> guard(m_sink->lock);
    ++m_sink->segments;
    m_sink->lastSegmentStart = tStart;
    return CBaseInputPin::NewSegment(tStart, tStop, dRate);
}

TestSink::TestSink(LPUNKNOWN pUnk, const GUID& accepted, HRESULT* phr)
    : CBaseFilter(TEXT("Test sink"), pUnk, &m_lock, CLSID_TestSink), subtype(accepted) {
    m_pin = new TestSinkPin(this, &m_lock, phr);
}

TestSink::~TestSink() {
    if (m_seeking) m_seeking->Release();
    delete m_pin;
}

STDMETHODIMP TestSink::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IMediaSeeking) || IsEqualIID(riid, IID_IMediaPosition)) {
        if (!m_seeking) {
            HRESULT hr = CreatePosPassThru(GetOwner(), TRUE, m_pin, &m_seeking);
            if (FAILED(hr)) return hr;
        }
        return m_seeking->QueryInterface(riid, ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP TestSink::Stop() {
    // The pin's Inactive fails pending Receive calls before the state changes.
    CAutoLock lock(&m_lock);
    return CBaseFilter::Stop();
}

TestInPlace::TestInPlace(LPUNKNOWN pUnk, HRESULT* phr)
    : CTransInPlaceFilter(TEXT("Test in-place"), pUnk, CLSID_TestInPlace, phr) {}

HRESULT TestInPlace::CheckInputType(const CMediaType* mtIn) {
    return IsEqualGUID(*mtIn->Type(), MEDIATYPE_Video) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TestInPlace::Transform(IMediaSample* pSample) {
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    LONG n = pSample->GetActualDataLength();
    for (LONG i = 0; i < n; ++i) data[i] = static_cast<BYTE>(data[i] + 1);
    return S_OK;
}

IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION dir, int index) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    IPin* pin = nullptr;
    IPin* found = nullptr;
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d == dir && index-- == 0) found = pin;
        else pin->Release();
    }
    pins->Release();
    return found;
}

LONG RefCount(IUnknown* unknown) {
    unknown->AddRef();
    return static_cast<LONG>(unknown->Release());
}

HRESULT BindByFriendlyName(REFCLSID category, const std::u16string& name, IBaseFilter** filter) {
    *filter = nullptr;
    ICreateDevEnum* devEnum = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(&devEnum));
    if (FAILED(hr)) return hr;
    IEnumMoniker* monikers = nullptr;
    hr = devEnum->CreateClassEnumerator(category, &monikers, 0);
    devEnum->Release();
    if (hr != S_OK) return E_FAIL;
    hr = E_FAIL;
    IMoniker* m = nullptr;
    bool found = false;
    while (!found && monikers->Next(1, &m, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        if (SUCCEEDED(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
            VARIANT v;
            VariantInit(&v);
            if (SUCCEEDED(bag->Read(u"FriendlyName", &v, nullptr)) && v.bstrVal) found = name == v.bstrVal;
            VariantClear(&v);
            bag->Release();
        }
        if (found) hr = m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
        m->Release();
    }
    monikers->Release();
    return hr;
}

}  // namespace dshow_test
