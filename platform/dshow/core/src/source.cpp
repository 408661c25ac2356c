// CSource and CSourceStream: pins that push buffers from their own thread.
#include "dshow/streams.h"

// Runs a filter whose output pins each produce data on a thread of their own. A CSourceStream adds
// itself to its CSource on construction and removes itself on destruction, and its place in the
// array gives its id. Active creates the thread, initializes it and starts the loop that fills and
// delivers buffers; Inactive stops it and waits for it to end. Commands pass through a request and
// reply exchange, so every request must be answered once.
CSource::CSource(LPCTSTR pName, LPUNKNOWN lpunk, CLSID clsid, HRESULT*)
    : CBaseFilter(pName, lpunk, &m_cStateLock, clsid), m_iPins(0), m_paStreams(nullptr) {}

CSource::CSource(LPCTSTR pName, LPUNKNOWN lpunk, CLSID clsid)
    : CBaseFilter(pName, lpunk, &m_cStateLock, clsid), m_iPins(0), m_paStreams(nullptr) {}

CSource::~CSource() {
    // Each pin removes itself from the array as it goes.
    while (m_iPins != 0) delete m_paStreams[m_iPins - 1];
    delete[] m_paStreams;
}

// Appends, so existing pins keep their numbers. The new array is complete before the old one is
// freed.
HRESULT CSource::AddPin(CSourceStream* pStream) {
    CAutoLock lock(&m_cStateLock);
    auto** paStreams = new CSourceStream*[m_iPins + 1];
    for (int i = 0; i < m_iPins; i++) paStreams[i] = m_paStreams[i];
    paStreams[m_iPins] = pStream;
    delete[] m_paStreams;
    m_paStreams = paStreams;
    m_iPins++;
    return S_OK;
}

HRESULT CSource::RemovePin(CSourceStream* pStream) {
    for (int i = 0; i < m_iPins; i++) {
        if (m_paStreams[i] == pStream) {
            // Closing the gap keeps the order but renumbers later pins: after the first of three
            // goes, id "2" becomes "1".
            for (int j = i; j < m_iPins - 1; j++) m_paStreams[j] = m_paStreams[j + 1];
            m_iPins--;
            if (m_iPins == 0) {
                delete[] m_paStreams;
                m_paStreams = nullptr;
            }
            return S_OK;
        }
    }
    return S_FALSE;
}

STDMETHODIMP CSource::FindPin(LPCWSTR Id, IPin** ppPin) {
    CheckPointer(ppPin, E_POINTER);
    CheckPointer(Id, E_POINTER);
    // The pin's id is its number from 1, as QueryId reports it.
    int i = 0;
    for (const WCHAR* p = Id; *p; ++p) {
        // The limit is tested before multiplying, so i never exceeds 1,000,009 and cannot
        // overflow.
        if (*p < u'0' || *p > u'9' || i > 100000) {
            *ppPin = nullptr;
            return VFW_E_NOT_FOUND;
        }
        i = i * 10 + (*p - u'0');
    }
    // Ids count from 1 and the array from 0, so "2" fetches index 1. An empty id or "0" gives
    // index -1, which GetPin answers with null.
    CBasePin* pPin = GetPin(i - 1);
    if (!pPin) {
        *ppPin = nullptr;
        return VFW_E_NOT_FOUND;
    }
    *ppPin = pPin;
    pPin->AddRef();
    return NOERROR;
}

int CSource::FindPinNumber(IPin* iPin) {
    for (int i = 0; i < m_iPins; ++i)
        if (static_cast<IPin*>(m_paStreams[i]) == iPin) return i;
    return -1;
}

int CSource::GetPinCount() {
    CAutoLock lock(&m_cStateLock);
    return m_iPins;
}

// The pin comes back without an added reference; FindPin adds one before handing it out.
CBasePin* CSource::GetPin(int n) {
    CAutoLock lock(&m_cStateLock);
    if (n >= 0 && n < m_iPins) return m_paStreams[n];
    return nullptr;
}

// The filter pointer is used right away and again in the destructor, so it must be valid and
// outlive the stream.
CSourceStream::CSourceStream(LPCTSTR pObjectName, HRESULT* phr, CSource* ps, LPCWSTR pPinName)
    : CAMThread(phr), CBaseOutputPin(pObjectName, ps, ps->pStateLock(), phr, pPinName), m_pFilter(ps) {
    HRESULT hr = m_pFilter->AddPin(this);
    if (phr && FAILED(hr)) *phr = hr;
}

CSourceStream::~CSourceStream() { m_pFilter->RemovePin(this); }

STDMETHODIMP CSourceStream::QueryId(LPWSTR* Id) {
    CheckPointer(Id, E_POINTER);
    int i = 1 + m_pFilter->FindPinNumber(this);
    // A pin not in the array gives -1 from FindPinNumber, hence 0 here.
    if (i < 1) return VFW_E_NOT_FOUND;
    std::string number = std::to_string(i);
    *Id = com::CoTaskStrDup(std::u16string(number.begin(), number.end()));
    return *Id ? NOERROR : E_OUTOFMEMORY;
}

HRESULT CSourceStream::CheckMediaType(const CMediaType* pMediaType) {
    CAutoLock lock(m_pFilter->pStateLock());
    CMediaType mt;
    GetMediaType(&mt);
    // Only the exact type this pin proposes is accepted.
    return mt == *pMediaType ? NOERROR : E_FAIL;
}

HRESULT CSourceStream::GetMediaType(int iPosition, CMediaType* pMediaType) {
    CAutoLock lock(m_pFilter->pStateLock());
    if (iPosition < 0) return E_INVALIDARG;
    // One type is offered, at position 0, supplied by the overload without an index.
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    return GetMediaType(pMediaType);
}

HRESULT CSourceStream::GetMediaType(CMediaType*) { return E_UNEXPECTED; }

HRESULT CSourceStream::Active() {
    CAutoLock lock(m_pFilter->pStateLock());
    if (m_pFilter->IsActive()) return S_FALSE;
    // An unconnected pin is no error; it just gets no thread.
    if (!IsConnected()) return NOERROR;
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;
    if (ThreadExists()) return E_UNEXPECTED;
    if (!Create()) return E_FAIL;
    // Waits for the result of OnThreadCreate, so a failed setup is known before Pause starts the
    // loop.
    hr = Init();
    if (FAILED(hr)) return hr;
    return Pause();
}

HRESULT CSourceStream::Inactive() {
    CAutoLock lock(m_pFilter->pStateLock());
    if (!IsConnected()) return NOERROR;
    // Decommit first so a thread blocked in GetDeliveryBuffer wakes and fails.
    HRESULT hr = CBaseOutputPin::Inactive();
    if (FAILED(hr)) return hr;
    if (ThreadExists()) {
        // Stop must come first: the buffer loop answers an exit request with E_UNEXPECTED, and
        // only the command loop in ThreadProc accepts it.
        hr = Stop();
        if (FAILED(hr)) return hr;
        hr = Exit();
        if (FAILED(hr)) return hr;
        Close();
    }
    return NOERROR;
}

DWORD CSourceStream::ThreadProc() {
    HRESULT hr;
    Command com;
    do {
        com = GetRequest();
        // Until initialization is requested, every other command is refused.
        if (com != CMD_INIT) Reply(static_cast<DWORD>(E_UNEXPECTED));
    } while (com != CMD_INIT);

    hr = OnThreadCreate();
    if (FAILED(hr)) {
        OnThreadDestroy();
        Reply(static_cast<DWORD>(hr));
        return 1;
    }
    Reply(NOERROR);

    Command cmd;
    do {
        cmd = GetRequest();
        switch (cmd) {
            case CMD_EXIT:
                Reply(NOERROR);
                break;
            case CMD_RUN:
                // Run is not used; the loop starts on Pause.
            case CMD_PAUSE:
                // Answered before the loop begins, or the caller would be blocked for as long as
                // data flows.
                Reply(NOERROR);
                DoBufferProcessingLoop();
                break;
            case CMD_STOP:
                // Also answers the stop that ended DoBufferProcessingLoop, which leaves that
                // request pending.
                Reply(NOERROR);
                break;
            default:
                Reply(static_cast<DWORD>(E_NOTIMPL));
                break;
        }
    } while (cmd != CMD_EXIT);

    hr = OnThreadDestroy();
    return FAILED(hr) ? 1 : 0;
}

HRESULT CSourceStream::DoBufferProcessingLoop() {
    Command com;
    OnThreadStartPlay();
    do {
        while (!CheckRequest(&com)) {
            IMediaSample* pSample = nullptr;
            HRESULT hr = GetDeliveryBuffer(&pSample, nullptr, nullptr, 0);
            if (FAILED(hr)) {
                // Without a buffer, perhaps because the allocator was decommitted, the short sleep
                // avoids spinning until a request arrives.
                Sleep(1);
                continue;
            }
            hr = FillBuffer(pSample);
            if (hr == S_OK) {
                hr = Deliver(pSample);
                pSample->Release();
                if (hr != S_OK) return S_OK;  // downstream refused: stop pushing
            } else if (hr == S_FALSE) {
                // End of the stream.
                pSample->Release();
                DeliverEndOfStream();
                return S_OK;
            } else {
                pSample->Release();
                // Any other result, even another success code, is treated as an error: downstream
                // gets its end of stream before the graph is told to abort.
                DeliverEndOfStream();
                m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
                return hr;
            }
        }
        // A request arrived: Run and Pause keep the loop going.
        if (com == CMD_RUN || com == CMD_PAUSE) Reply(NOERROR);
        else if (com != CMD_STOP) Reply(static_cast<DWORD>(E_UNEXPECTED));
    } while (com != CMD_STOP);
    return S_FALSE;
}
