#pragma once
// CPullPin: an input pin helper that pulls data from an upstream IAsyncReader on a
// thread of its own and hands each sample to Receive.
#include "dshow/base/allocator.h"

class CPullPin : public CAMThread {
public:
    CPullPin();
    ~CPullPin() override;

    HRESULT Connect(IUnknown* pUnk, IMemAllocator* pAlloc, BOOL bSync);
    HRESULT Disconnect();
    virtual HRESULT DecideAllocator(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps);
    HRESULT Seek(REFERENCE_TIME tStart, REFERENCE_TIME tStop);
    HRESULT Duration(REFERENCE_TIME* ptDuration);
    HRESULT Active();
    HRESULT Inactive();
    LONGLONG AlignDown(LONGLONG ll, LONG lAlign) { return ll & ~static_cast<LONGLONG>(lAlign - 1); }
    LONGLONG AlignUp(LONGLONG ll, LONG lAlign) { return (ll + (lAlign - 1)) & ~static_cast<LONGLONG>(lAlign - 1); }
    IAsyncReader* GetReader() {
        if (m_pReader) m_pReader->AddRef();
        return m_pReader;
    }

    virtual HRESULT Receive(IMediaSample*) = 0;
    virtual HRESULT EndOfStream() = 0;
    virtual void OnError(HRESULT hr) = 0;
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;

protected:
    // Asked after every sample Receive took: S_OK with a position (a byte offset
    // times UNITS) moves the reading there, and the next sample is marked as a
    // discontinuity. By default there is none.
    virtual HRESULT PendingSeek(REFERENCE_TIME*) { return S_FALSE; }

    IMemAllocator* m_pAlloc;

private:
    enum ThreadMsg { TM_Pause, TM_Start, TM_Exit };
    enum ThreadState { TS_Not, TS_Paused, TS_Starting, TS_Exiting } m_State;
    DWORD ThreadProc() override;
    void Process();
    HRESULT StartThread();
    HRESULT PauseThread();
    HRESULT StopThread();

    REFERENCE_TIME m_tStart;
    REFERENCE_TIME m_tStop;
    REFERENCE_TIME m_tDuration;
    BOOL m_bSync;
    IAsyncReader* m_pReader;
    CCritSec m_AccessLock2;
};
