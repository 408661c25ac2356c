// COutputQueue: direct delivery, or a queue emptied by a thread of its own.
#include "dshow/streams.h"

// Passes samples, end-of-stream and segment changes to a downstream pin, either directly in the
// caller's thread or through m_items and a worker thread. In queued mode callers append under the
// object's lock and Signal wakes ThreadProc, which takes the whole queue at once and delivers it
// outside the lock. The first result other than S_OK is kept in m_hr and turns later samples away
// until EndFlush or Reset clears it. m_evIdle is set only while the queue is empty and no batch is
// being delivered, and EndFlush relies on it. The queue takes over the caller's reference on each
// sample and releases it on every path.
COutputQueue::COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL, BOOL bQueue, LONG lBatchSize, BOOL, LONG, DWORD, bool)
    : m_pPin(pInputPin),
      m_pInputPin(nullptr),
      m_bQueue(bQueue),
      m_bFlushing(FALSE),
      m_bTerminate(FALSE),
      m_hr(S_OK),
      m_hThread(nullptr),
      m_hSem(nullptr),
      m_hEventPop(nullptr),
      m_lWaiting(0),
      m_lBatchSize(lBatchSize > 1 ? lBatchSize : 1),
      m_nUnsignalled(0),
      m_evIdle(TRUE),
      m_bBusy(FALSE) {
    m_evIdle.Set();
    HRESULT hr = pInputPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
    if (FAILED(hr)) {
        if (phr) *phr = hr;
        return;
    }
    if (m_bQueue) {
        m_hSem = CreateSemaphore(nullptr, 0, 0x7FFFFFFF, nullptr);
        DWORD id = 0;
        m_hThread = CreateThread(nullptr, 0, InitialThreadProc, this, 0, &id);
        if (!m_hThread && phr) *phr = E_OUTOFMEMORY;
    }
}

COutputQueue::~COutputQueue() {
    if (m_hThread) {
        {
            CAutoLock lck(this);
            // The flag is set before the semaphore is released, so the woken thread sees it. It
            // finishes a batch already in hand, then exits; FreeQueue releases whatever is still
            // queued.
            m_bTerminate = TRUE;
        }
        ReleaseSemaphore(m_hSem, 1, nullptr);
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
    }
    FreeQueue();
    if (m_hSem) CloseHandle(m_hSem);
    if (m_pInputPin) m_pInputPin->Release();
}

DWORD WINAPI COutputQueue::InitialThreadProc(LPVOID pv) { return static_cast<COutputQueue*>(pv)->ThreadProc(); }

DWORD COutputQueue::ThreadProc() {
    std::deque<Item> batch;
    for (;;) {
        WaitForSingleObject(m_hSem, INFINITE);
        {
            CAutoLock lck(this);
            if (m_bTerminate) return 0;
            // One wakeup empties the whole queue, so the semaphore can hold counts for items
            // already taken. Those wakeups find nothing and go back to waiting.
            if (m_items.empty()) continue;
            // Swapping keeps the lock short: callers can go on queueing while downstream blocks in
            // Receive.
            batch.swap(m_items);
            m_nUnsignalled = 0;
            m_bBusy = TRUE;
        }
        if (m_hEventPop) SetEvent(m_hEventPop);
        HRESULT hr = S_OK;
        for (Item& item : batch) {
            switch (item.kind) {
                case Item::Sample:
                    // After the first result other than S_OK, the rest of the batch is released
                    // undelivered. If the second of three samples returns S_FALSE, the third is
                    // never sent.
                    if (hr == S_OK && m_hr == S_OK && !m_bFlushing) hr = m_pInputPin->Receive(item.sample);
                    item.sample->Release();
                    break;
                case Item::EndOfStream:
                    if (!m_bFlushing) m_pPin->EndOfStream();
                    break;
                case Item::Segment:
                    m_pPin->NewSegment(item.start, item.stop, item.rate);
                    break;
            }
        }
        // The batch must be empty before the next swap, or delivered items would return to
        // m_items.
        batch.clear();
        CAutoLock lck(this);
        if (hr != S_OK && m_hr == S_OK) m_hr = hr;
        m_bBusy = FALSE;
        // Items may have arrived during delivery, in which case the queue is not idle yet.
        if (m_items.empty()) m_evIdle.Set();
    }
}

void COutputQueue::Signal() {
    m_nUnsignalled = 0;
    ReleaseSemaphore(m_hSem, 1, nullptr);
}

// Drops waiting end-of-stream and segment entries as well as samples. While a batch is out, the
// idle event is left for the thread to set.
void COutputQueue::FreeQueue() {
    CAutoLock lck(this);
    for (Item& item : m_items)
        if (item.kind == Item::Sample) item.sample->Release();
    m_items.clear();
    m_nUnsignalled = 0;
    if (!m_bBusy) m_evIdle.Set();
}

HRESULT COutputQueue::Receive(IMediaSample* pSample) {
    LONG processed = 0;
    return ReceiveMultiple(&pSample, 1, &processed);
}

HRESULT COutputQueue::ReceiveMultiple(IMediaSample** ppSamples, LONG nSamples, LONG* nSamplesProcessed) {
    if (!m_bQueue) {
        if (m_bFlushing) {
            for (LONG i = 0; i < nSamples; i++) ppSamples[i]->Release();
            *nSamplesProcessed = 0;
            return S_FALSE;
        }
        HRESULT hr = m_pInputPin->ReceiveMultiple(ppSamples, nSamples, nSamplesProcessed);
        for (LONG i = 0; i < nSamples; i++) ppSamples[i]->Release();
        return hr;
    }
    CAutoLock lck(this);
    if (m_hr != S_OK || m_bFlushing) {
        for (LONG i = 0; i < nSamples; i++) ppSamples[i]->Release();
        *nSamplesProcessed = 0;
        return m_hr != S_OK ? m_hr : S_FALSE;
    }
    if (m_items.empty() && !m_bBusy) m_evIdle.Reset();  // set only while idle
    for (LONG i = 0; i < nSamples; i++) m_items.push_back(Item{Item::Sample, ppSamples[i], 0, 0, 0.0});
    m_nUnsignalled += nSamples;
    // With a batch size of 3, single samples count 1, 2, 3, and only the third wakes the thread. A
    // smaller remainder waits for SendAnyway, EOS or NewSegment.
    if (m_nUnsignalled >= m_lBatchSize) Signal();
    *nSamplesProcessed = nSamples;
    return S_OK;
}

void COutputQueue::EOS() {
    if (!m_bQueue) {
        m_pPin->EndOfStream();
        return;
    }
    CAutoLock lck(this);
    if (m_items.empty() && !m_bBusy) m_evIdle.Reset();
    m_items.push_back(Item{Item::EndOfStream, nullptr, 0, 0, 0.0});
    // Signals regardless of the batch size, so samples held back earlier go out ahead of the
    // end-of-stream.
    Signal();
}

void COutputQueue::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    if (!m_bQueue) {
        m_pPin->NewSegment(tStart, tStop, dRate);
        return;
    }
    CAutoLock lck(this);
    if (m_items.empty() && !m_bBusy) m_evIdle.Reset();
    m_items.push_back(Item{Item::Segment, nullptr, tStart, tStop, dRate});
    Signal();
}

void COutputQueue::BeginFlush() {
    {
        CAutoLock lck(this);
        // Set before the queue is emptied, so no sample can slip in after FreeQueue.
        m_bFlushing = TRUE;
    }
    FreeQueue();
    m_pPin->BeginFlush();
}

void COutputQueue::EndFlush() {
    // Wait until the thread delivers nothing more from before the flush.
    if (m_bQueue) m_evIdle.Wait();
    {
        CAutoLock lck(this);
        // Cleared only after the wait, since a batch from before the flush could still store its
        // result in m_hr.
        m_hr = S_OK;
        m_bFlushing = FALSE;
    }
    m_pPin->EndFlush();
}

void COutputQueue::SendAnyway() {
    if (!m_bQueue) return;
    CAutoLock lck(this);
    // Pushes out a partial batch; with nothing held back, no wakeup is spent.
    if (m_nUnsignalled > 0) Signal();
}

void COutputQueue::Reset() {
    FreeQueue();
    CAutoLock lck(this);
    m_hr = S_OK;
}

BOOL COutputQueue::IsIdle() {
    CAutoLock lck(this);
    return m_items.empty() && !m_bBusy;
}
