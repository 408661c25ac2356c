#pragma once
// Locks, events, worker threads and 64-bit arithmetic helpers.
#include "dshow/dshow.h"
#include "win32/windows.h"

class CCritSec {
public:
    CCritSec();
    ~CCritSec();
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;
    void Lock();
    void Unlock();
    // Used by CritCheckIn/CritCheckOut.
    DWORD OwningThread() const { return m_currentOwner; }
    DWORD LockCount() const { return m_lockCount; }

private:
    CRITICAL_SECTION m_CritSec;
    volatile DWORD m_currentOwner = 0;
    volatile DWORD m_lockCount = 0;
};

BOOL CritCheckIn(const CCritSec* pcCrit);
BOOL CritCheckOut(const CCritSec* pcCrit);

class CAutoLock {
public:
    explicit CAutoLock(CCritSec* plock) : m_pLock(plock) { m_pLock->Lock(); }
    ~CAutoLock() { m_pLock->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

protected:
    CCritSec* m_pLock;
};

class CAMEvent {
public:
    explicit CAMEvent(BOOL fManualReset = FALSE, HRESULT* phr = nullptr);
    ~CAMEvent();
    CAMEvent(const CAMEvent&) = delete;
    CAMEvent& operator=(const CAMEvent&) = delete;
    operator HANDLE() const { return m_hEvent; }
    void Set() { SetEvent(m_hEvent); }
    BOOL Wait(DWORD dwTimeout = INFINITE) { return WaitForSingleObject(m_hEvent, dwTimeout) == WAIT_OBJECT_0; }
    void Reset() { ResetEvent(m_hEvent); }
    BOOL Check() { return Wait(0); }

protected:
    HANDLE m_hEvent;
};

// A worker thread driven by requests: CallWorker(request) waits for the thread's
// Reply(); the thread loops on GetRequest()/CheckRequest() inside ThreadProc().
class CAMThread {
public:
    CCritSec m_AccessLock;
    CCritSec m_WorkerLock;

    explicit CAMThread(HRESULT* phr = nullptr);
    virtual ~CAMThread();
    CAMThread(const CAMThread&) = delete;
    CAMThread& operator=(const CAMThread&) = delete;

    static DWORD InitialThreadProc(LPVOID pv);
    BOOL Create();
    DWORD CallWorker(DWORD dwParam);
    void Close();
    BOOL ThreadExists() const { return m_hThread != nullptr; }
    virtual DWORD ThreadProc() = 0;

    DWORD GetRequest();
    BOOL CheckRequest(DWORD* pParam);
    void Reply(DWORD dw);
    HANDLE GetRequestHandle() const { return m_EventSend; }
    DWORD GetRequestParam() const { return m_dwParam; }

protected:
    CAMEvent m_EventSend;
    CAMEvent m_EventComplete;
    DWORD m_dwParam = 0;
    DWORD m_dwReturnVal = 0;
    HANDLE m_hThread = nullptr;
};

// (a * b + d) / c with a 128-bit intermediate; the result saturates at the LONGLONG range.
LONGLONG llMulDiv(LONGLONG a, LONGLONG b, LONGLONG c, LONGLONG d);
// (a * b + rnd) / c
LONGLONG Int64x32Div32(LONGLONG a, LONG b, LONG c, LONG rnd);

// Object counting for DllCanUnloadNow.
class CBaseObject {
public:
    explicit CBaseObject(LPCTSTR pName);
    virtual ~CBaseObject();
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    static LONG ObjectsActive();

private:
    static LONG m_cObjects;
};

#define NAME(x) (x)
#ifndef ASSERT
#define ASSERT(x) ((void)0)
#endif
#define DbgLog(x) ((void)0)
#define CheckPointer(p, ret)              \
    do {                                  \
        if ((p) == nullptr) return (ret); \
    } while (0)
#define ValidateReadPtr(p, cb) ((void)0)
#define ValidateWritePtr(p, cb) ((void)0)
#define ValidateReadWritePtr(p, cb) ((void)0)
#define EXECUTE_ASSERT(x) ((void)(x))

// Waits on a handle while no window message pump is needed here.
DWORD WINAPI WaitDispatchingMessages(HANDLE hObject, DWORD dwWait, HWND hwnd = nullptr, UINT uMsg = 0,
                                     HANDLE hEvent = nullptr);
