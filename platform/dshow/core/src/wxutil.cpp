// Locks, events, worker threads, object counting and the 128-bit multiply-divide.
#include "dshow/streams.h"

// Wraps Win32 locks, events and threads and adds 64-bit scaling arithmetic. The worker protocol is
// a handshake: CallWorker stores a parameter, sets m_EventSend and blocks until the thread, having
// read it through GetRequest or CheckRequest, calls Reply. The lock also records its owner and
// depth so that CritCheckIn and CritCheckOut can tell whether the calling thread holds it.
CCritSec::CCritSec() { InitializeCriticalSection(&m_CritSec); }
CCritSec::~CCritSec() { DeleteCriticalSection(&m_CritSec); }

void CCritSec::Lock() {
    EnterCriticalSection(&m_CritSec);
    m_currentOwner = GetCurrentThreadId();
    m_lockCount = m_lockCount + 1;
}

void CCritSec::Unlock() {
    m_lockCount = m_lockCount - 1;
    // Cleared only at the outermost release and before leaving, since afterwards another thread
    // may have stored its own id.
    if (m_lockCount == 0) m_currentOwner = 0;
    LeaveCriticalSection(&m_CritSec);
}

BOOL CritCheckIn(const CCritSec* pcCrit) { return pcCrit->OwningThread() == GetCurrentThreadId(); }
BOOL CritCheckOut(const CCritSec* pcCrit) { return pcCrit->OwningThread() != GetCurrentThreadId(); }

CAMEvent::CAMEvent(BOOL fManualReset, HRESULT* phr) {
    m_hEvent = CreateEvent(nullptr, fManualReset, FALSE, nullptr);
    if (!m_hEvent && phr && SUCCEEDED(*phr)) *phr = E_OUTOFMEMORY;
}

CAMEvent::~CAMEvent() {
    if (m_hEvent) CloseHandle(m_hEvent);
}

CAMThread::CAMThread(HRESULT* phr) : m_EventSend(TRUE, phr) {}

CAMThread::~CAMThread() { Close(); }

DWORD CAMThread::InitialThreadProc(LPVOID pv) {
    auto* thread = static_cast<CAMThread*>(pv);
    return thread->ThreadProc();
}

BOOL CAMThread::Create() {
    CAutoLock lock(&m_AccessLock);
    if (ThreadExists()) return FALSE;
    DWORD threadId = 0;
    m_hThread = CreateThread(nullptr, 0, &CAMThread::InitialThreadProc, this, 0, &threadId);
    return m_hThread != nullptr;
}

DWORD CAMThread::CallWorker(DWORD dwParam) {
    // One request at a time: the parameter, both events and the return value are shared by all
    // callers.
    CAutoLock lock(&m_AccessLock);
    if (!ThreadExists()) return static_cast<DWORD>(E_FAIL);
    m_dwParam = dwParam;
    m_EventSend.Set();
    m_EventComplete.Wait();
    return m_dwReturnVal;
}

// The exchange lets only one caller wait on and close the handle. The thread is not told to stop
// here, so it must end by itself or on an earlier request.
void CAMThread::Close() {
    HANDLE hThread =
        static_cast<HANDLE>(InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&m_hThread), nullptr));
    if (hThread) {
        WaitForSingleObject(hThread, INFINITE);
        CloseHandle(hThread);
    }
}

DWORD CAMThread::GetRequest() {
    m_EventSend.Wait();
    return m_dwParam;
}

BOOL CAMThread::CheckRequest(DWORD* pParam) {
    // The event is manual-reset, so testing it does not consume the request; Reply does that.
    if (!m_EventSend.Check()) return FALSE;
    if (pParam) *pParam = m_dwParam;
    return TRUE;
}

void CAMThread::Reply(DWORD dw) {
    m_dwReturnVal = dw;
    // The request is consumed before the caller is released, so that the next
    // CallWorker cannot have its request reset.
    m_EventSend.Reset();
    m_EventComplete.Set();
}

// Computes (a * b + d) / c in 128 bits, truncating toward zero and clamping to the 64-bit range.
// Passing c/2 as d rounds positive values: 7 * 3 / 2 gives 10 with d 0 and 11 with d 1. A zero
// divisor gives the limit matching the numerator's sign, the upper one for zero.
LONGLONG llMulDiv(LONGLONG a, LONGLONG b, LONGLONG c, LONGLONG d) {
    if (c == 0) return (static_cast<__int128>(a) * b + d) >= 0 ? MAX_TIME : -MAX_TIME - 1;
    __int128 product = static_cast<__int128>(a) * b + d;
    __int128 q = product / c;
    if (q > static_cast<__int128>(MAX_TIME)) return MAX_TIME;
    if (q < -static_cast<__int128>(MAX_TIME) - 1) return -MAX_TIME - 1;
    return static_cast<LONGLONG>(q);
}

LONGLONG Int64x32Div32(LONGLONG a, LONG b, LONG c, LONG rnd) { return llMulDiv(a, b, c, rnd); }

LONG CBaseObject::m_cObjects = 0;
// Objects may be created and destroyed on different threads, hence the interlocked updates of the
// shared count.
CBaseObject::CBaseObject(LPCTSTR) { InterlockedIncrement(&m_cObjects); }
CBaseObject::~CBaseObject() { InterlockedDecrement(&m_cObjects); }
LONG CBaseObject::ObjectsActive() { return m_cObjects; }

DWORD WINAPI WaitDispatchingMessages(HANDLE hObject, DWORD dwWait, HWND, UINT, HANDLE) {
    return WaitForSingleObject(hObject, dwWait);
}
