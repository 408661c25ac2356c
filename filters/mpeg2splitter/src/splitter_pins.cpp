// The splitter's pins: the input pin that pulls the program stream on a thread of its own.
#include "splitter_pins.h"

#include <new>

#include "splitter_filter.h"
#include "splitter_seeking.h"

namespace mpeg2splitter {

// ---- pull pin ----

HRESULT CSplitterPullPin::Receive(IMediaSample* sample) { return m_pin->Receive(sample); }
// A normal end of reading goes to EndOfFile, which drains the last packet; the input pin's
// EndOfStream, used after a failure, does not.
HRESULT CSplitterPullPin::EndOfStream() { return m_pin->EndOfFile(); }
void CSplitterPullPin::OnError(HRESULT hr) { m_pin->OnPullError(hr); }
HRESULT CSplitterPullPin::BeginFlush() { return m_pin->BeginFlush(); }
HRESULT CSplitterPullPin::EndFlush() { return m_pin->EndFlush(); }
HRESULT CSplitterPullPin::PendingSeek(REFERENCE_TIME* position) { return m_pin->GetPendingSeek(position); }

// ---- input pin ----

CSplitterInputPin::CSplitterInputPin(CSplitterFilterBase* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(TEXT("Input"), filter, lock, phr, u"Input"), m_filter(filter), m_pull(this) {}

// The pull pin was handed the ring, so it lets go before the pin drops its own reference.
CSplitterInputPin::~CSplitterInputPin() {
    m_pull.Disconnect();
    if (m_ring) m_ring->Release();
}

// CBaseInputPin would hand out IMemInputPin, and an upstream filter could then push samples;
// refusing it here leaves pulling as the only way in.
STDMETHODIMP CSplitterInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IMemInputPin)) {
        if (ppv) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    return CBaseInputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CSplitterInputPin::CheckMediaType(const CMediaType* pmt) { return m_filter->CheckInputType(pmt); }

// Prepares a fresh ring for each connection attempt and gives it to the pull pin, which looks for
// a reader on the other pin.
HRESULT CSplitterInputPin::CheckConnect(IPin* pPin) {
    HRESULT hr = CBaseInputPin::CheckConnect(pPin);
    if (FAILED(hr)) return hr;
    hr = S_OK;
    auto* ring = new (std::nothrow) CSequentialAllocator(&hr);
    if (!ring) return E_OUTOFMEMORY;
    // The object starts with no references, so this one belongs to the pin, and the Release on
    // failure destroys the ring.
    ring->AddRef();
    if (FAILED(hr)) {
        ring->Release();
        return hr;
    }
    // An earlier attempt may have left a ring behind. The new one is stored before the pull pin
    // connects, so BreakConnect or the destructor can release it if that fails.
    if (m_ring) m_ring->Release();
    m_ring = ring;
    return m_pull.Connect(pPin, m_ring, TRUE);
}

HRESULT CSplitterInputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = CBaseInputPin::CompleteConnect(pReceivePin);
    if (FAILED(hr)) return hr;
    return m_filter->CompleteConnect(pReceivePin);
}

HRESULT CSplitterInputPin::BreakConnect() {
    // The filter is told first, while the pull pin and the ring are still in place; the ring is
    // released only after the pull pin has disconnected.
    m_filter->BreakConnect();
    m_pull.Disconnect();
    if (m_ring) {
        m_ring->Release();
        m_ring = nullptr;
    }
    return CBaseInputPin::BreakConnect();
}

HRESULT CSplitterInputPin::Active() { return m_pull.Active(); }

// The pull thread is stopped before the ring is decommitted. Without a ring there was no
// connection to stop.
HRESULT CSplitterInputPin::Inactive() {
    if (!m_ring) return VFW_E_NO_ALLOCATOR;
    m_pull.Inactive();
    return m_ring->Decommit();
}

// Ends the stream after a result other than S_OK from the filter or the pull pin. An error also
// raises EC_ERRORABORT; S_FALSE only ends the stream. The original result is returned, whatever
// EndOfStream says.
HRESULT CSplitterInputPin::Failed(HRESULT hr) {
    // A ring decommitted by Stop, or flushing for a seek, fails the reading on purpose.
    if (hr == VFW_E_NOT_COMMITTED || hr == VFW_E_WRONG_STATE) return hr;
    if (FAILED(hr)) m_filter->NotifyEvent(EC_ERRORABORT, hr, 0);
    EndOfStream();
    return hr;
}

// The streaming lock is held through parsing and delivery. Failed then calls EndOfStream, which
// takes the same lock again; that works because a critical section can be re-entered by its own
// thread.
STDMETHODIMP CSplitterInputPin::Receive(IMediaSample* pSample) {
    CAutoLock lock(m_filter->StreamingLock());
    // CheckStreaming gives S_FALSE during a flush and an error when stopped; either way the sample
    // is dropped without ending the stream.
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    hr = m_filter->Receive(pSample);
    return hr == S_OK ? hr : Failed(hr);
}

STDMETHODIMP CSplitterInputPin::EndOfStream() {
    CAutoLock lock(m_filter->StreamingLock());
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return m_filter->EndOfStream(false);
}

HRESULT CSplitterInputPin::EndOfFile() {
    CAutoLock lock(m_filter->StreamingLock());
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return m_filter->EndOfStream(true);
}

void CSplitterInputPin::OnPullError(HRESULT hr) {
    // A wrong-state error comes from reading that was halted deliberately, so it is passed over.
    if (hr == VFW_E_WRONG_STATE) return;
    Failed(hr);
}

STDMETHODIMP CSplitterInputPin::BeginFlush() {
    // This takes the filter lock and not the streaming lock, which Receive may be holding while it
    // is blocked downstream; waiting for it here would keep the flush from ever freeing that
    // thread.
    CAutoLock lock(m_pLock);
    CBaseInputPin::BeginFlush();
    // A reader waiting for a sample that a downstream filter lets go only at the end
    // of the flush would keep the seek from pausing it.
    if (m_ring) m_ring->SetFlushing(true);
    return m_filter->BeginFlush();
}

STDMETHODIMP CSplitterInputPin::EndFlush() {
    if (m_ring) m_ring->SetFlushing(false);
    CBaseInputPin::EndFlush();
    // Taking the streaming lock waits for a Receive still under way, so the filter's EndFlush does
    // not run in the middle of parsing.
    CAutoLock lock(m_filter->StreamingLock());
    return m_filter->EndFlush();
}

HRESULT CSplitterInputPin::GetPendingSeek(REFERENCE_TIME* position) { return m_filter->GetPendingSeek(position); }

// ---- output pins ----

CSplitterOutputPin::CSplitterOutputPin(CSplitterFilterBase* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name)
    : CBaseOutputPin(TEXT("Output"), filter, lock, phr, name), m_filter(filter) {}

CSplitterOutputPin::~CSplitterOutputPin() {
    delete m_queue;
    delete m_seeking;
}

STDMETHODIMP CSplitterOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IMediaSeeking)) {
        // The seeking object is made on first request and kept until the pin is destroyed; the
        // lock stops two callers from making one each.
        CAutoLock lock(m_pLock);
        if (!m_seeking) {
            HRESULT hr = S_OK;
            m_seeking = new (std::nothrow) CSplitterSeeking(this, m_filter, &hr);
            if (!m_seeking) return E_OUTOFMEMORY;
        }
        return m_seeking->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CSplitterOutputPin::CheckMediaType(const CMediaType* pmt) {
    // Only types registered through AddMediaType are accepted; the base classes take S_FALSE as a
    // refusal.
    for (const CMediaType& mt : m_types)
        if (mt == *pmt) return S_OK;
    return S_FALSE;
}

HRESULT CSplitterOutputPin::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition < 0) return E_INVALIDARG;
    if (static_cast<size_t>(iPosition) >= m_types.size()) return VFW_S_NO_MORE_ITEMS;
    *pmt = m_types[static_cast<size_t>(iPosition)];
    return S_OK;
}

// The pin insists on its own allocator, built on the input pin's ring, and does not ask the
// downstream pin for one. This fails while the input pin has no ring, so the input must be
// connected first.
HRESULT CSplitterOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
    *ppAlloc = nullptr;
    CSequentialAllocator* ring = m_filter->Ring();
    if (!ring) return E_UNEXPECTED;
    HRESULT hr = S_OK;
    auto* payloads = new (std::nothrow) CPayloadAllocator(ring, &hr);
    if (!payloads) return E_OUTOFMEMORY;
    payloads->AddRef();
    ALLOCATOR_PROPERTIES props{};
    if (SUCCEEDED(hr)) hr = DecideBufferSize(payloads, &props);
    // TRUE announces the samples as read-only: they are created over data passed to Deliver, not
    // over buffers the receiver may change.
    if (SUCCEEDED(hr)) hr = pPin->NotifyAllocator(payloads, TRUE);
    if (FAILED(hr)) {
        payloads->Release();
        return hr;
    }
    // The one reference passes to the base class through ppAlloc; m_payloads is a plain pointer
    // for Deliver and must be cleared when the connection breaks.
    m_payloads = payloads;
    *ppAlloc = payloads;
    return S_OK;
}

HRESULT CSplitterOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES*) {
    // Asks for 100 buffers of 65,536 bytes, with alignment 1 and no prefix.
    ALLOCATOR_PROPERTIES request{100, 0x10000, 1, 0}, actual{};
    return pAlloc->SetProperties(&request, &actual);
}

HRESULT CSplitterOutputPin::BreakConnect() {
    m_payloads = nullptr;  // the base releases it
    return CBaseOutputPin::BreakConnect();
}

HRESULT CSplitterOutputPin::Active() {
    // Set even for an unconnected pin, so the first sample after each start carries a new segment.
    m_discontinuity = true;
    if (!IsConnected()) return S_OK;
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;
    hr = S_OK;
    // The queue delivers on its own thread in exact batches of 50, so a slow receiver does not
    // directly hold up the others. Fewer than 50 samples wait until the batch fills or SendAnyway
    // pushes them out.
    auto* queue = new (std::nothrow) COutputQueue(GetConnected(), &hr, FALSE, TRUE, 50, TRUE, 50);
    if (!queue) return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete queue;
        return hr;
    }
    m_queue = queue;
    return S_OK;
}

HRESULT CSplitterOutputPin::Inactive() {
    // The base class decommits the allocator first; deleting the queue then ends its thread and
    // frees samples still waiting.
    HRESULT hr = CBaseOutputPin::Inactive();
    delete m_queue;
    m_queue = nullptr;
    return hr;
}

// The end of stream goes through the queue so that it arrives after the samples already there;
// without a queue it is sent directly. The flush and segment calls below choose the same way.
HRESULT CSplitterOutputPin::DeliverEndOfStream() {
    if (!m_queue) return CBaseOutputPin::DeliverEndOfStream();
    m_queue->EOS();
    return S_OK;
}

HRESULT CSplitterOutputPin::DeliverBeginFlush() {
    if (!m_queue) return CBaseOutputPin::DeliverBeginFlush();
    m_queue->BeginFlush();
    return S_OK;
}

HRESULT CSplitterOutputPin::DeliverEndFlush() {
    // After a flush the receiver needs a new segment, which the next Deliver sends.
    m_discontinuity = true;
    if (!m_queue) return CBaseOutputPin::DeliverEndFlush();
    m_queue->EndFlush();
    return S_OK;
}

HRESULT CSplitterOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    if (!m_queue) return CBaseOutputPin::DeliverNewSegment(tStart, tStop, dRate);
    m_queue->NewSegment(tStart, tStop, dRate);
    return S_OK;
}

void CSplitterOutputPin::SendAnyway() {
    if (m_queue) m_queue->SendAnyway();
}

// Wraps the payload in a sample and queues it. A pin that is unconnected or not active returns
// S_FALSE and the data is skipped, which is not a failure.
HRESULT CSplitterOutputPin::Deliver(const BYTE* data, LONG length, REFERENCE_TIME time, BOOL hasTime) {
    if (!IsConnected() || !m_queue || !m_payloads) return S_FALSE;
    IMediaSample* sample = m_payloads->CreateSample(const_cast<BYTE*>(data), length);
    if (!sample) return E_OUTOFMEMORY;
    if (hasTime) {
        // Sample times count from the seek position: a time of 25,000,000 after a seek to
        // 20,000,000 starts at 5,000,000, half a second in, and stops at 5,000,001.
        REFERENCE_TIME start = time - m_filter->SeekStart();
        REFERENCE_TIME stop = start + 1;
        sample->SetTime(&start, &stop);
        sample->SetSyncPoint(TRUE);
    }
    if (m_discontinuity) {
        m_discontinuity = false;
        sample->SetDiscontinuity(TRUE);
        // Queued before the sample, so the receiver learns the segment first. It happens once per
        // start or flush, since the flag has just been cleared.
        m_queue->NewSegment(m_filter->SeekStart(), m_filter->Duration(), 1.0);
    }
    sample->SetActualDataLength(length);
    // The queue takes over the sample's reference, so there is no Release here.
    return m_queue->Receive(sample);
}

HRESULT CSplitterOutputPin::AddMediaType(const CMediaType& mt) {
    // Growing the vector can throw; the exception is turned into a result code because callers of
    // StreamSink work with HRESULTs.
    try {
        m_types.push_back(mt);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CSplitterOutputPin::GetConnectionType(CMediaType* mt) {
    // Asked on the pull thread under the streaming lock, so not through the pin's
    // lock (the filter lock, which comes first); the type only changes while stopped.
    if (!IsConnected()) return VFW_E_NOT_CONNECTED;
    *mt = m_mt;
    return S_OK;
}

}  // namespace mpeg2splitter
