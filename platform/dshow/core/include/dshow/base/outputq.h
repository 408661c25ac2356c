#pragma once
// COutputQueue: delivers samples, end of stream, flushes and segments to an input pin,
// either directly or from a thread of its own so the caller never blocks downstream.
// Queued samples wake the thread a batch (lBatchSize) at a time, or at SendAnyway, an
// end of stream or a new segment; the thread then delivers all that waits.
#include "dshow/base/allocator.h"
#include <deque>

class COutputQueue : public CCritSec {
public:
    COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto = TRUE, BOOL bQueue = TRUE, LONG lBatchSize = 1,
                 BOOL bBatchExact = FALSE, LONG lListSize = 10, DWORD dwPriority = THREAD_PRIORITY_NORMAL,
                 bool bFlushingOpt = false);
    ~COutputQueue();

    void BeginFlush();
    void EndFlush();
    void EOS();
    void SendAnyway();
    void NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);
    HRESULT Receive(IMediaSample* pSample);
    HRESULT ReceiveMultiple(IMediaSample** pSamples, LONG nSamples, LONG* nSamplesProcessed);
    void Reset();
    BOOL IsIdle();
    void SetPopEvent(HANDLE hEvent) { m_hEventPop = hEvent; }

private:
    struct Item {
        enum Kind { Sample, EndOfStream, Segment } kind;
        IMediaSample* sample;
        REFERENCE_TIME start;
        REFERENCE_TIME stop;
        double rate;
    };
    static DWORD WINAPI InitialThreadProc(LPVOID pv);
    DWORD ThreadProc();
    void FreeQueue();
    void Signal();  // the caller holds the lock

    IPin* m_pPin;
    IMemInputPin* m_pInputPin;
    BOOL m_bQueue;
    BOOL m_bFlushing;
    BOOL m_bTerminate;
    HRESULT m_hr;
    HANDLE m_hThread;
    HANDLE m_hSem;
    HANDLE m_hEventPop;
    LONG m_lWaiting;
    LONG m_lBatchSize;
    LONG m_nUnsignalled;  // samples queued since the thread was last woken
    std::deque<Item> m_items;
    CAMEvent m_evIdle;
    BOOL m_bBusy;
};
