// CBaseOutputPin and CBaseInputPin: allocator negotiation, delivery and streaming checks.
#include <cstring>
#include "dshow/streams.h"

// Links an output pin to an input pin: the two agree on an allocator, then samples and stream
// signals pass from one to the other. CheckConnect fetches the peer's IMemInputPin,
// CompleteConnect settles the allocator with it, and BreakConnect gives both back. Active commits
// the allocator and Inactive decommits it, which opens and closes the supply of buffers. On the
// input side, Receive checks the pin's state through CheckStreaming and gathers the sample's
// properties in m_SampleProps for derived classes to use. Flushing and run-time errors are flags
// that make it turn samples away.
CBaseOutputPin::CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT), m_pAllocator(nullptr), m_pInputPin(nullptr) {}

// Relies on CheckConnect having filled m_pInputPin. The allocator reference gained here is held
// until BreakConnect.
HRESULT CBaseOutputPin::CompleteConnect(IPin*) { return DecideAllocator(m_pInputPin, &m_pAllocator); }

// Tries the input pin's allocator first and one from InitAllocator second. Either must be
// obtained, sized by DecideBufferSize and accepted by the input pin; a failure at any of these
// steps drops it. On success the caller owns the reference in ppAlloc, and when both fail ppAlloc
// is null and the second error is returned.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
    *ppAlloc = nullptr;
    ALLOCATOR_PROPERTIES prop;
    std::memset(&prop, 0, sizeof prop);
    // The result is ignored because the call is optional: CBaseInputPin returns E_NOTIMPL. The
    // zeroed structure then means no wishes, and an alignment of 0 is raised to 1, the smallest
    // valid one.
    pPin->GetAllocatorRequirements(&prop);
    if (prop.cbAlign == 0) prop.cbAlign = 1;

    HRESULT hr = pPin->GetAllocator(ppAlloc);
    if (SUCCEEDED(hr)) {
        hr = DecideBufferSize(*ppAlloc, &prop);
        if (SUCCEEDED(hr)) {
            hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
            if (SUCCEEDED(hr)) return NOERROR;
        }
    }
    if (*ppAlloc) {
        (*ppAlloc)->Release();
        *ppAlloc = nullptr;
    }
    hr = InitAllocator(ppAlloc);
    if (SUCCEEDED(hr)) {
        hr = DecideBufferSize(*ppAlloc, &prop);
        if (SUCCEEDED(hr)) {
            hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
            if (SUCCEEDED(hr)) return NOERROR;
        }
    }
    if (*ppAlloc) {
        (*ppAlloc)->Release();
        *ppAlloc = nullptr;
    }
    return hr;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** ppAlloc) { return CreateMemoryAllocator(ppAlloc); }

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                                          DWORD dwFlags) {
    if (m_pAllocator) return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
    return E_NOINTERFACE;
}

// Samples travel through IMemInputPin, while end of stream, flushes and new segments use the
// peer's IPin.
HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample) {
    if (!m_pInputPin) return VFW_E_NOT_CONNECTED;
    return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pPin) {
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr)) return hr;
    // The reference is kept in m_pInputPin for the whole connection. A peer without this interface
    // cannot take samples from memory, so the connection is refused.
    hr = pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
    if (FAILED(hr)) return VFW_E_NO_TRANSPORT;
    return NOERROR;
}

HRESULT CBaseOutputPin::BreakConnect() {
    if (m_pAllocator) {
        // Decommit makes a thread blocked in GetBuffer return with an error before the pin lets go
        // of the allocator. If it fails, both pointers are kept.
        HRESULT hr = m_pAllocator->Decommit();
        if (FAILED(hr)) return hr;
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = nullptr;
    }
    return NOERROR;
}

// GetDeliveryBuffer can hand out samples only after this commit.
HRESULT CBaseOutputPin::Active() {
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Commit();
}

// Besides freeing blocked threads, this clears the run-time error so that the next start is not
// held back by the last one.
HRESULT CBaseOutputPin::Inactive() {
    m_bRunTimeError = false;
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}

// These three calls travel downstream into input pins. An output pin sends them with the Deliver
// methods below and does not expect to receive them.
STDMETHODIMP CBaseOutputPin::EndOfStream() { return E_UNEXPECTED; }
STDMETHODIMP CBaseOutputPin::BeginFlush() { return E_UNEXPECTED; }
STDMETHODIMP CBaseOutputPin::EndFlush() { return E_UNEXPECTED; }

HRESULT CBaseOutputPin::DeliverEndOfStream() {
    IPin* connected = m_Connected;
    if (!connected) return VFW_E_NOT_CONNECTED;
    return connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    IPin* connected = m_Connected;
    if (!connected) return VFW_E_NOT_CONNECTED;
    return connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    IPin* connected = m_Connected;
    if (!connected) return VFW_E_NOT_CONNECTED;
    return connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    IPin* connected = m_Connected;
    if (!connected) return VFW_E_NOT_CONNECTED;
    return connected->NewSegment(tStart, tStop, dRate);
}

CBaseInputPin::CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT),
      m_pAllocator(nullptr),
      m_bReadOnly(FALSE),
      m_bFlushing(FALSE) {
    std::memset(&m_SampleProps, 0, sizeof m_SampleProps);
}

CBaseInputPin::~CBaseInputPin() {
    // The media type of the last sample may still be held, as it is otherwise freed only by the
    // next Receive.
    if (m_pOwnedSampleType) DeleteMediaType(m_pOwnedSampleType);
    if (m_pAllocator) {
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IMemInputPin)) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    CheckPointer(ppAllocator, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    // Created on first request and kept, so later calls return the same allocator, each with a
    // reference for the caller.
    if (!m_pAllocator) {
        HRESULT hr = CreateMemoryAllocator(&m_pAllocator);
        if (FAILED(hr)) return hr;
    }
    *ppAllocator = m_pAllocator;
    m_pAllocator->AddRef();
    return NOERROR;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    CheckPointer(pAllocator, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    IMemAllocator* pOldAllocator = m_pAllocator;
    // The new allocator is often the one this pin supplied through GetAllocator. Taking the
    // reference before releasing the old one keeps it alive in that case.
    pAllocator->AddRef();
    m_pAllocator = pAllocator;
    if (pOldAllocator) pOldAllocator->Release();
    m_bReadOnly = static_cast<BYTE>(bReadOnly);
    return NOERROR;
}

HRESULT CBaseInputPin::BreakConnect() {
    if (m_pAllocator) {
        // The connection's allocator may still be committed by the other side.
        m_pAllocator->Decommit();
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    return S_OK;
}

// Returns S_OK when the sample may be processed. A derived class calls this first and stops on any
// other result, S_FALSE during a flush included.
STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample) {
    CheckPointer(pSample, E_POINTER);
    HRESULT hr = CheckStreaming();
    if (S_OK != hr) return hr;
    // The type from the previous sample stays valid until here, since m_SampleProps.pMediaType may
    // point to it.
    if (m_pOwnedSampleType) {
        DeleteMediaType(m_pOwnedSampleType);
        m_pOwnedSampleType = nullptr;
    }

    IMediaSample2* pSample2 = nullptr;
    if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&pSample2)))) {
        // The media type pointer filled in here still belongs to the sample, so m_pOwnedSampleType
        // stays null on this path.
        hr = pSample2->GetProperties(sizeof(m_SampleProps), reinterpret_cast<BYTE*>(&m_SampleProps));
        pSample2->Release();
        if (FAILED(hr)) return hr;
    } else {
        // A sample with only the older interface has its properties put together call by call, so
        // the code after this sees the same structure either way.
        m_SampleProps.cbData = sizeof(m_SampleProps);
        m_SampleProps.dwTypeSpecificFlags = 0;
        m_SampleProps.dwStreamId = AM_STREAM_MEDIA;
        m_SampleProps.dwSampleFlags = 0;
        if (S_OK == pSample->IsDiscontinuity()) m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
        if (S_OK == pSample->IsPreroll()) m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
        if (S_OK == pSample->IsSyncPoint()) m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
        if (SUCCEEDED(pSample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop)))
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
        m_SampleProps.pMediaType = nullptr;
        if (S_OK == pSample->GetMediaType(&m_SampleProps.pMediaType)) {
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
            // GetMediaType returns a copy that the caller must free. It is remembered here for the
            // next Receive or the destructor.
            m_pOwnedSampleType = m_SampleProps.pMediaType;
        }
        pSample->GetPointer(&m_SampleProps.pbBuffer);
        m_SampleProps.lActual = pSample->GetActualDataLength();
        m_SampleProps.cbBuffer = pSample->GetSize();
    }

    // Without a type change there is nothing more to check, because the format was accepted when
    // the pins connected or at an earlier change.
    if (!(m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED)) return NOERROR;

    CMediaType type(*m_SampleProps.pMediaType);
    hr = CheckMediaType(&type);
    if (hr == NOERROR) return NOERROR;
    // A format change the pin cannot take stops the stream.
    m_bRunTimeError = true;
    // The flag set above makes CheckStreaming refuse further samples until a flush ends or the pin
    // goes inactive. Ending the stream tells the filter that no more data will come, and the event
    // reports the abort.
    EndOfStream();
    m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
    return VFW_E_INVALIDMEDIATYPE;
}

// processed is both the count and the index of the next sample. If the third of five samples gives
// S_FALSE, the result is S_FALSE with 2 processed.
STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, LONG nSamples, LONG* nSamplesProcessed) {
    CheckPointer(pSamples, E_POINTER);
    HRESULT hr = S_OK;
    LONG processed = 0;
    while (nSamples-- > 0) {
        hr = Receive(pSamples[processed]);
        if (hr != S_OK) break;
        processed++;
    }
    if (nSamplesProcessed) *nSamplesProcessed = processed;
    return hr;
}

// S_OK means Receive may block, S_FALSE that it will not. The answer is S_FALSE only if at least
// one output is connected and each connected peer says the same. A filter without connected
// outputs, such as a renderer, counts as blocking.
STDMETHODIMP CBaseInputPin::ReceiveCanBlock() {
    int cPins = m_pFilter->GetPinCount();
    int cOutputPins = 0;
    for (int c = 0; c < cPins; c++) {
        CBasePin* pPin = m_pFilter->GetPin(c);
        if (!pPin) break;
        PIN_DIRECTION pd;
        if (FAILED(pPin->QueryDirection(&pd))) return E_UNEXPECTED;
        if (pd != PINDIR_OUTPUT) continue;
        IPin* pConnected = nullptr;
        if (SUCCEEDED(pPin->ConnectedTo(&pConnected))) {
            cOutputPins++;
            IMemInputPin* pInputPin = nullptr;
            HRESULT hr = pConnected->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pInputPin));
            pConnected->Release();
            if (SUCCEEDED(hr)) {
                hr = pInputPin->ReceiveCanBlock();
                pInputPin->Release();
                if (hr != S_FALSE) return S_OK;
            } else {
                // A peer that cannot be asked is assumed to block.
                return S_OK;
            }
        }
    }
    return cOutputPins == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseInputPin::BeginFlush() {
    CAutoLock lck(m_pLock);
    m_bFlushing = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
    CAutoLock lck(m_pLock);
    m_bFlushing = FALSE;
    // A flush also ends the state left by a rejected format, so data after a seek is accepted
    // again.
    m_bRunTimeError = false;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

// The order decides what the sender sees: a stopped filter gives an error even during a flush, and
// a flush gives S_FALSE even after a run-time error.
HRESULT CBaseInputPin::CheckStreaming() {
    if (IsStopped()) return VFW_E_WRONG_STATE;
    if (m_bFlushing) return S_FALSE;
    if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

// Quality messages go to the sink if one was set, otherwise upstream to the connected output pin.
// Without either the result is VFW_E_NOT_FOUND.
HRESULT CBaseInputPin::PassNotify(Quality& q) {
    if (m_pQSink) return m_pQSink->Notify(m_pFilter, q);
    if (!m_Connected) return VFW_E_NOT_FOUND;
    IQualityControl* pIQC = nullptr;
    HRESULT hr = m_Connected->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&pIQC));
    if (FAILED(hr) || !pIQC) return VFW_E_NOT_FOUND;
    hr = pIQC->Notify(m_pFilter, q);
    pIQC->Release();
    return hr;
}

STDMETHODIMP CBaseInputPin::Notify(IBaseFilter*, Quality q) { return PassNotify(q); }

// The run-time error is cleared even if no allocator was ever agreed, the case that returns early.
HRESULT CBaseInputPin::Inactive() {
    m_bRunTimeError = false;
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    m_bFlushing = FALSE;
    return m_pAllocator->Decommit();
}
