// CPullPin: reads an IAsyncReader from its own thread.
#include "dshow/streams.h"

// Pulls data from an IAsyncReader on a worker thread and hands each sample to Receive. Connect
// obtains the reader, allocator and length; Active and Inactive start and stop the worker, and
// Seek restarts it at a new position. Positions are byte offsets multiplied by UNITS, held in
// REFERENCE_TIME. Control methods serialize on m_AccessLock2, which must be re-entrant because
// they call each other while holding it.
CPullPin::CPullPin()
    : m_pAlloc(nullptr), m_State(TS_Not), m_tStart(0), m_tStop(0), m_tDuration(0), m_bSync(FALSE), m_pReader(nullptr) {}

CPullPin::~CPullPin() { Disconnect(); }

HRESULT CPullPin::Connect(IUnknown* pUnk, IMemAllocator* pAlloc, BOOL bSync) {
    CAutoLock lock(&m_AccessLock2);
    if (m_pReader) return VFW_E_ALREADY_CONNECTED;
    HRESULT hr = pUnk->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&m_pReader));
    if (FAILED(hr)) return hr;
    hr = DecideAllocator(pAlloc, nullptr);
    if (FAILED(hr)) {
        // Undoes the partial connection, so m_pReader is null again and Connect can be retried.
        Disconnect();
        return hr;
    }
    LONGLONG llTotal = 0, llAvail = 0;
    hr = m_pReader->Length(&llTotal, &llAvail);
    if (FAILED(hr)) {
        Disconnect();
        return hr;
    }
    // Bytes become time units here: a 1,000-byte source has a duration of 1,000 * UNITS.
    m_tDuration = llTotal * UNITS;
    m_tStop = m_tDuration;
    m_bSync = bSync;
    return S_OK;
}

HRESULT CPullPin::Disconnect() {
    CAutoLock lock(&m_AccessLock2);
    // The worker uses both the reader and the allocator, so it has to be gone before either is
    // released.
    StopThread();
    if (m_pReader) {
        m_pReader->Release();
        m_pReader = nullptr;
    }
    if (m_pAlloc) {
        m_pAlloc->Release();
        m_pAlloc = nullptr;
    }
    return S_OK;
}

HRESULT CPullPin::DecideAllocator(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps) {
    ALLOCATOR_PROPERTIES* pRequest;
    ALLOCATOR_PROPERTIES Request;
    if (!pProps) {
        Request.cBuffers = 3;
        Request.cbBuffer = 64 * 1024;
        Request.cbAlign = 1;
        Request.cbPrefix = 0;
        pRequest = &Request;
    } else {
        pRequest = pProps;
    }
    if (m_pAlloc) {
        m_pAlloc->Release();
        m_pAlloc = nullptr;
    }
    // The reader makes the final choice; pAlloc and the request are only proposals, and Process
    // reads back the actual properties.
    return m_pReader->RequestAllocator(pAlloc, pRequest, &m_pAlloc);
}

HRESULT CPullPin::Duration(REFERENCE_TIME* ptDuration) {
    *ptDuration = m_tDuration;
    return S_OK;
}

HRESULT CPullPin::Active() { return StartThread(); }
HRESULT CPullPin::Inactive() { return StopThread(); }

HRESULT CPullPin::Seek(REFERENCE_TIME tStart, REFERENCE_TIME tStop) {
    CAutoLock lock(&m_AccessLock2);
    ThreadState state = m_State;
    // Process copies m_tStart and m_tStop once on entry, so a running worker must be paused and
    // started again to see new values. In other states they are just stored for the next start.
    if (state == TS_Starting) {
        // What was read before the new position is flushed out of the graph.
        BeginFlush();
        PauseThread();
        EndFlush();
    }
    m_tStart = tStart;
    m_tStop = tStop;
    if (state == TS_Starting) StartThread();
    return S_OK;
}

HRESULT CPullPin::StartThread() {
    CAutoLock lock(&m_AccessLock2);
    if (!m_pAlloc || !m_pReader) return E_UNEXPECTED;
    HRESULT hr;
    if (!ThreadExists()) {
        // Process takes its buffers from this allocator, so it is committed before the thread
        // exists.
        hr = m_pAlloc->Commit();
        if (FAILED(hr)) return hr;
        if (!Create()) return E_FAIL;
    }
    m_State = TS_Starting;
    hr = static_cast<HRESULT>(CallWorker(TM_Start));
    return hr;
}

HRESULT CPullPin::PauseThread() {
    CAutoLock lock(&m_AccessLock2);
    if (!ThreadExists()) return E_UNEXPECTED;
    // Flushing the reader releases a worker waiting for a read, so that it can get back to the
    // request CallWorker is about to send.
    m_pReader->BeginFlush();
    m_State = TS_Paused;
    HRESULT hr = static_cast<HRESULT>(CallWorker(TM_Pause));
    m_pReader->EndFlush();
    return hr;
}

HRESULT CPullPin::StopThread() {
    CAutoLock lock(&m_AccessLock2);
    if (!ThreadExists()) return S_FALSE;
    m_State = TS_Exiting;
    if (m_pReader) m_pReader->BeginFlush();
    HRESULT hr = static_cast<HRESULT>(CallWorker(TM_Exit));
    if (m_pReader) m_pReader->EndFlush();
    // Close waits for the thread to end, so the allocator is decommitted with no worker left.
    Close();
    if (m_pAlloc) m_pAlloc->Decommit();
    return hr;
}

DWORD CPullPin::ThreadProc() {
    for (;;) {
        DWORD cmd = GetRequest();
        switch (cmd) {
            case TM_Exit:
                Reply(S_OK);
                return 0;
            case TM_Pause:
                Reply(S_OK);
                break;
            case TM_Start:
                // Replying before Process frees the caller from CallWorker at once; otherwise it
                // would wait for the whole stream.
                Reply(S_OK);
                Process();
                break;
            default:
                Reply(static_cast<DWORD>(E_UNEXPECTED));
                break;
        }
    }
}

void CPullPin::Process() {
    ALLOCATOR_PROPERTIES Actual;
    HRESULT hr = m_pAlloc->GetProperties(&Actual);
    if (FAILED(hr) || Actual.cbBuffer <= 0) {
        OnError(FAILED(hr) ? hr : E_UNEXPECTED);
        return;
    }
    LONG align = Actual.cbAlign > 0 ? Actual.cbAlign : 1;
    // Starts on an aligned byte at or before the request: with align 512, byte 1000 becomes 512.
    REFERENCE_TIME tCurrent = AlignDown(m_tStart / UNITS, align) * UNITS;
    REFERENCE_TIME tStop = m_tStop;
    BOOL bDiscontinuity = FALSE;
    for (;;) {
        DWORD request;
        // This only peeks; the request stays pending for GetRequest in ThreadProc, which answers
        // it.
        if (CheckRequest(&request)) return;
        if (tCurrent >= tStop) {
            EndOfStream();
            return;
        }
        IMediaSample* pSample = nullptr;
        hr = m_pAlloc->GetBuffer(&pSample, nullptr, nullptr, 0);
        if (FAILED(hr)) {
            OnError(hr);
            return;
        }
        LONGLONG llPos = tCurrent / UNITS;
        LONGLONG llEnd = AlignUp(tStop / UNITS, align);
        LONGLONG llLength = Actual.cbBuffer;
        // The last read is cut at the aligned stop: from byte 0 with stop 1000, align 512 and a
        // 65536-byte buffer, the length is 1024.
        if (llPos + llLength > llEnd) llLength = llEnd - llPos;
        REFERENCE_TIME tStart = llPos * UNITS;
        REFERENCE_TIME tEnd = (llPos + llLength) * UNITS;
        // The sample's times tell the reader which bytes to fetch.
        pSample->SetTime(&tStart, &tEnd);
        if (bDiscontinuity) {
            pSample->SetDiscontinuity(TRUE);
            bDiscontinuity = FALSE;
        }
        if (m_bSync) {
            hr = m_pReader->SyncReadAligned(pSample);
        } else {
            hr = m_pReader->Request(pSample, 0);
            if (SUCCEEDED(hr)) {
                IMediaSample* pDone = nullptr;
                DWORD_PTR user = 0;
                hr = m_pReader->WaitForNext(INFINITE, &pDone, &user);
                pSample = pDone;
            }
        }
        if (FAILED(hr) || !pSample) {
            if (pSample) pSample->Release();
            // VFW_E_WRONG_STATE is what a flushing reader returns, so it ends the loop without
            // being reported as an error.
            if (hr != VFW_E_WRONG_STATE) OnError(hr);
            return;
        }
        tCurrent = tEnd;
        hr = Receive(pSample);
        pSample->Release();
        // A success code other than S_OK also stops the loop, but quietly.
        if (hr != S_OK) {
            if (FAILED(hr)) OnError(hr);
            return;
        }
        REFERENCE_TIME tSeek = 0;
        if (PendingSeek(&tSeek) == S_OK) {
            // Replaces the position just advanced to; the next sample is marked as a
            // discontinuity.
            tCurrent = AlignDown(tSeek / UNITS, align) * UNITS;
            bDiscontinuity = TRUE;
        }
    }
}
