// CBaseAllocator (the free list, commit and waiting) and CMemAllocator (one block).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "dshow/streams.h"

// Lends out a fixed pool of media samples and blocks callers while the pool is empty.
// SetProperties records sizes while decommitted, Commit has Alloc build the samples, GetBuffer
// takes one from m_lFree and ReleaseBuffer puts it back. m_cs guards the list, counts and flags,
// while threads wait on m_hSem outside that lock. A Decommit with samples still out is finished by
// the ReleaseBuffer that brings the last one home, and a reference taken in Commit keeps the
// allocator alive until then.
void CBaseAllocator::CSampleList::Remove(CMediaSample* pSample) {
    CMediaSample** pSearch;
    for (pSearch = &m_List; *pSearch != nullptr; pSearch = &(*pSearch)->m_pNext) {
        if (*pSearch == pSample) {
            *pSearch = pSample->m_pNext;
            pSample->m_pNext = nullptr;
            m_nOnList--;
            return;
        }
    }
}

CBaseAllocator::CBaseAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, BOOL, BOOL)
    : CUnknown(pName, pUnk),
      m_lWaiting(0),
      m_lCount(0),
      m_lAllocated(0),
      m_lSize(0),
      m_lAlignment(0),
      m_lPrefix(0),
      m_bChanged(FALSE),
      m_bCommitted(FALSE),
      m_bDecommitInProgress(FALSE) {
    m_hSem = CreateSemaphore(nullptr, 0, 0x7FFFFFFF, nullptr);
    if (!m_hSem && phr) *phr = E_OUTOFMEMORY;
}

CBaseAllocator::~CBaseAllocator() {
    if (m_hSem) CloseHandle(m_hSem);
}

STDMETHODIMP CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IMemAllocator)) return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Only stores the request; memory is built by the next Commit. Sizes can't change while committed
// or while a sample is out, because the rebuild deletes the old pool. Zero counts and sizes pass
// here but make Alloc fail with VFW_E_SIZENOTSET.
STDMETHODIMP CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) {
    CheckPointer(pRequest, E_POINTER);
    CheckPointer(pActual, E_POINTER);
    CAutoLock cObjectLock(&m_cs);
    std::memset(pActual, 0, sizeof *pActual);
    if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
    if (m_lAllocated != m_lFree.GetCount()) return VFW_E_BUFFERS_OUTSTANDING;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0) return E_INVALIDARG;
    pActual->cbBuffer = m_lSize = pRequest->cbBuffer;
    pActual->cBuffers = m_lCount = pRequest->cBuffers;
    pActual->cbAlign = m_lAlignment = pRequest->cbAlign;
    pActual->cbPrefix = m_lPrefix = pRequest->cbPrefix;
    m_bChanged = TRUE;
    return NOERROR;
}

STDMETHODIMP CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* pActual) {
    CheckPointer(pActual, E_POINTER);
    CAutoLock cObjectLock(&m_cs);
    pActual->cbBuffer = m_lSize;
    pActual->cBuffers = m_lCount;
    pActual->cbAlign = m_lAlignment;
    pActual->cbPrefix = m_lPrefix;
    return NOERROR;
}

// A woken thread has no claim to a sample: it retakes the lock and tests m_bCommitted and the list
// again, since another caller may have been quicker. The two time arguments are ignored.
STDMETHODIMP CBaseAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*, DWORD dwFlags) {
    CheckPointer(ppBuffer, E_POINTER);
    *ppBuffer = nullptr;
    CMediaSample* pSample = nullptr;
    for (;;) {
        {
            CAutoLock cObjectLock(&m_cs);
            if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
            pSample = m_lFree.RemoveHead();
            if (!pSample) {
                if (dwFlags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
                // The wait is registered under the lock that found the list empty, then done after
                // the lock is dropped. A ReleaseBuffer in between raises the semaphore first, so
                // the wake-up isn't lost. Waiting with m_cs held would keep ReleaseBuffer from
                // adding a sample.
                SetWaiting();
            }
        }
        if (pSample) break;
        WaitForSingleObject(m_hSem, INFINITE);
    }
    pSample->m_cRef = 1;
    *ppBuffer = pSample;
    return NOERROR;
}

STDMETHODIMP CBaseAllocator::ReleaseBuffer(IMediaSample* pSample) {
    CheckPointer(pSample, E_POINTER);
    // Release can destroy this object and m_cs with it, so it is only noted here and done after
    // the lock's scope ends. Decommit does the same.
    BOOL bRelease = FALSE;
    {
        CAutoLock cal(&m_cs);
        m_lFree.Add(static_cast<CMediaSample*>(pSample));
        if (m_lWaiting != 0) NotifySample();
        // Finishes a Decommit that found samples out. With m_lAllocated 3 and one sample out,
        // Decommit counted 2 free and set the flag; this return makes it 3, so Free runs now.
        if (m_bDecommitInProgress && m_lFree.GetCount() == m_lAllocated) {
            Free();
            m_bDecommitInProgress = FALSE;
            bRelease = TRUE;
        }
    }
    // The reference Commit took is given back once every buffer is home.
    if (bRelease) Release();
    return NOERROR;
}

// Call with m_cs held. It wakes every registered waiter, not one per sample: with 3 waiting and 1
// sample back, at most one gets it and the others register again.
void CBaseAllocator::NotifySample() {
    if (m_lWaiting != 0) {
        ReleaseSemaphore(m_hSem, m_lWaiting, nullptr);
        m_lWaiting = 0;
    }
}

STDMETHODIMP CBaseAllocator::Commit() {
    CAutoLock cObjectLock(&m_cs);
    if (m_bCommitted) return NOERROR;
    // A Decommit still waiting for its buffers keeps the reference it holds.
    bool stillHeld = m_bDecommitInProgress;
    m_bDecommitInProgress = FALSE;
    // On failure the allocator stays decommitted and the flag is put back, so the last returning
    // sample still finishes the earlier Decommit.
    HRESULT hr = Alloc();
    if (FAILED(hr)) {
        m_bDecommitInProgress = stillHeld;
        return hr;
    }
    m_bCommitted = TRUE;
    if (!stillHeld) AddRef();
    return NOERROR;
}

STDMETHODIMP CBaseAllocator::Decommit() {
    BOOL bRelease = FALSE;
    {
        CAutoLock cObjectLock(&m_cs);
        if (!m_bCommitted) return NOERROR;
        m_bCommitted = FALSE;
        if (m_lFree.GetCount() < m_lAllocated) {
            m_bDecommitInProgress = TRUE;
        } else {
            m_bDecommitInProgress = FALSE;
            Free();
            bRelease = TRUE;
        }
        // Wake anyone waiting in GetBuffer: they now fail with VFW_E_NOT_COMMITTED.
        NotifySample();
    }
    if (bRelease) Release();
    return NOERROR;
}

// Gives overrides three answers: failure when sizes are unset, S_FALSE when the existing pool can
// be reused, NOERROR when it must be built.
HRESULT CBaseAllocator::Alloc() {
    if (m_lCount <= 0 || m_lSize <= 0 || m_lAlignment <= 0) return VFW_E_SIZENOTSET;
    if (!m_bChanged) return S_FALSE;
    return NOERROR;
}

CMemAllocator::CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseAllocator(pName, pUnk, phr, TRUE, TRUE), m_pBuffer(nullptr) {}

CMemAllocator::~CMemAllocator() {
    Decommit();
    ReallyFree();
}

CUnknown* CMemAllocator::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    return new CMemAllocator(TEXT("CMemAllocator"), pUnk, phr);
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) {
    CheckPointer(pRequest, E_POINTER);
    CheckPointer(pActual, E_POINTER);
    ALLOCATOR_PROPERTIES request = *pRequest;
    if (request.cbAlign == 0) request.cbAlign = 1;
    // The alignment must be a power of two.
    if (request.cbAlign < 0 || (request.cbAlign & (request.cbAlign - 1)) != 0) return VFW_E_BADALIGN;
    if (request.cbBuffer < 0 || request.cbPrefix < 0) return E_INVALIDARG;
    CAutoLock cObjectLock(&m_cs);
    if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
    if (m_lAllocated != m_lFree.GetCount()) return VFW_E_BUFFERS_OUTSTANDING;
    // Round the buffer (with its prefix) up to the alignment.
    LONGLONG total = static_cast<LONGLONG>(request.cbBuffer) + request.cbPrefix;
    // With cbBuffer 1000, cbPrefix 4 and cbAlign 16 the total is 1004 and the remainder 12, so the
    // total becomes 1008 and cbBuffer 1004. The 64-bit sum lets large requests reach the range
    // check without overflowing.
    LONGLONG remainder = total % request.cbAlign;
    if (remainder != 0) total += request.cbAlign - remainder;
    if (total > 0x7FFFFFFF) return E_OUTOFMEMORY;
    request.cbBuffer = static_cast<LONG>(total) - request.cbPrefix;
    return CBaseAllocator::SetProperties(&request, pActual);
}

HRESULT CMemAllocator::Alloc() {
    CAutoLock lck(&m_cs);
    HRESULT hr = CBaseAllocator::Alloc();
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) return NOERROR;
    // A rebuild follows a successful SetProperties, which needs every sample home, so ReallyFree
    // finds the whole old pool on the free list.
    if (m_pBuffer) ReallyFree();

    LONGLONG alignedSize = static_cast<LONGLONG>(m_lSize) + m_lPrefix;
    if (m_lAlignment > 1) {
        LONGLONG remainder = alignedSize % m_lAlignment;
        if (remainder != 0) alignedSize += m_lAlignment - remainder;
    }
    LONGLONG total = alignedSize * m_lCount;
    if (total <= 0 || total > 0x7FFFFFFFLL) return E_OUTOFMEMORY;
    size_t alignment =
        m_lAlignment > static_cast<LONG>(sizeof(void*)) ? static_cast<size_t>(m_lAlignment) : sizeof(void*);
    size_t bytes = static_cast<size_t>(total);
    // aligned_alloc wants a size that is a multiple of the alignment. Three 5-byte buffers with
    // m_lAlignment 1 need 15 bytes; with 8-byte pointers the alignment becomes 8 and the size 16.
    bytes = (bytes + alignment - 1) / alignment * alignment;
    m_pBuffer = static_cast<LPBYTE>(std::aligned_alloc(alignment, bytes));
    if (!m_pBuffer) return E_OUTOFMEMORY;

    LPBYTE pNext = m_pBuffer;
    // The start of each stride is aligned; the sample's data begins m_lPrefix bytes later.
    for (m_lAllocated = 0; m_lAllocated < m_lCount; m_lAllocated++, pNext += alignedSize) {
        auto* pSample = new CMediaSample(TEXT("Default memory media sample"), this, &hr, pNext + m_lPrefix, m_lSize);
        m_lFree.Add(pSample);
    }
    // Cleared only on success, so a Commit after a failed allocation tries again.
    m_bChanged = FALSE;
    return NOERROR;
}

// Memory is kept across Decommit/Commit; it goes when the allocator does or changes size.
void CMemAllocator::Free() {}

void CMemAllocator::ReallyFree() {
    CMediaSample* pSample;
    while ((pSample = m_lFree.RemoveHead()) != nullptr) delete pSample;
    m_lAllocated = 0;
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
}

// The object starts with a count of zero and the final query takes the caller's reference, which
// is why the failure path uses delete, not Release.
HRESULT CreateMemoryAllocator(IMemAllocator** ppAllocator) {
    CheckPointer(ppAllocator, E_POINTER);
    HRESULT hr = S_OK;
    auto* allocator = new CMemAllocator(TEXT("CMemAllocator"), nullptr, &hr);
    if (FAILED(hr)) {
        delete allocator;
        *ppAllocator = nullptr;
        return hr;
    }
    return allocator->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(ppAllocator));
}

namespace {

// Sets the request (aligned to a byte at least); E_FAIL when the buffers come out
// smaller than `bytes`.
HRESULT SetAndCheck(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest, LONG bytes) {
    pRequest->cbAlign = std::max<LONG>(pRequest->cbAlign, 1);
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer < bytes ? E_FAIL : S_OK;
}

}  // namespace

HRESULT SetAllocatorExactly(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest, LONG buffers, LONG bytes) {
    pRequest->cBuffers = buffers;
    pRequest->cbBuffer = bytes;
    return SetAndCheck(pAlloc, pRequest, bytes);
}

// Larger values already in the request win: 2 buffers of 4096, asked for at least 4 of 1000,
// become 4 of 4096. The result is still checked against 1000.
HRESULT SetAllocatorAtLeast(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest, LONG buffers, LONG bytes) {
    pRequest->cBuffers = std::max(pRequest->cBuffers, buffers);
    pRequest->cbBuffer = std::max(pRequest->cbBuffer, bytes);
    return SetAndCheck(pAlloc, pRequest, bytes);
}
