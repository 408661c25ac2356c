/*
 * Ties pooled media samples to the allocator that lends them out. CBaseAllocator keeps unused
 * samples on a linked list and leaves the release of memory to a concrete class such as
 * CMemAllocator. By the IMemAllocator contract a user calls SetProperties, then Commit, then
 * GetBuffer, and a sample goes back through ReleaseBuffer once its last reference is dropped. The
 * two functions at the end wrap the size negotiation for output pins.
 */
#pragma once
// Media samples and the allocators that hand them out.
#include "dshow/base/amfilter.h"

class CBaseAllocator;

class CMediaSample : public IMediaSample2 {
    // CBaseAllocator's nested CSampleList links samples through the protected m_pNext, and this
    // friendship is what gives it access.
    friend class CBaseAllocator;

public:
    CMediaSample(LPCTSTR pName, CBaseAllocator* pAllocator, HRESULT* phr, LPBYTE pBuffer = nullptr, LONG length = 0);
    virtual ~CMediaSample();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    HRESULT SetPointer(BYTE* ptr, LONG cBytes);
    STDMETHODIMP GetPointer(BYTE** ppBuffer) override;
    STDMETHODIMP_(LONG) GetSize() override;
    STDMETHODIMP GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    STDMETHODIMP SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    // S_FALSE means no but still counts as success, so callers compare with S_OK; SUCCEEDED would
    // be true either way. IsPreroll and IsDiscontinuity answer the same way.
    STDMETHODIMP IsSyncPoint() override;
    STDMETHODIMP SetSyncPoint(BOOL bIsSyncPoint) override;
    STDMETHODIMP IsPreroll() override;
    STDMETHODIMP SetPreroll(BOOL bIsPreroll) override;
    STDMETHODIMP_(LONG) GetActualDataLength() override;
    STDMETHODIMP SetActualDataLength(LONG lActual) override;
    // By the interface's contract, S_FALSE with a null pointer means the type has not changed
    // since the last sample. Otherwise the caller gets a copy to free with DeleteMediaType.
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
    STDMETHODIMP IsDiscontinuity() override;
    STDMETHODIMP SetDiscontinuity(BOOL bDiscontinuity) override;
    STDMETHODIMP GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
    STDMETHODIMP SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
    STDMETHODIMP GetProperties(DWORD cbProperties, BYTE* pbProperties) override;
    STDMETHODIMP SetProperties(DWORD cbProperties, const BYTE* pbProperties) override;

protected:
    enum {
        Sample_SyncPoint = 0x01,
        Sample_Preroll = 0x02,
        Sample_Discontinuity = 0x04,
        Sample_TypeChanged = 0x08,
        Sample_TimeValid = 0x10,
        Sample_MediaTimeValid = 0x20,
        Sample_TimeDiscontinuity = 0x40,
        // Separate from Sample_TimeValid, so a sample can carry a start time without a stop time.
        Sample_StopValid = 0x100,
        // The named bits up to 0x40 add up to 0x7F; with 0x100 and the unnamed 0x80 that makes
        // 0x1FF. A flag above 0x100 would need a wider mask.
        Sample_ValidFlags = 0x1FF
    };
    DWORD m_dwFlags;
    DWORD m_dwTypeSpecificFlags;
    LPBYTE m_pBuffer;
    LONG m_lActual;
    LONG m_cbBuffer;
    CBaseAllocator* m_pAllocator;
    // The only link a sample has, so it can be on one list at a time.
    CMediaSample* m_pNext;
    REFERENCE_TIME m_Start;
    REFERENCE_TIME m_End;
    LONGLONG m_MediaStart;
    LONG m_MediaEnd;
    AM_MEDIA_TYPE* m_pMediaType;
    DWORD m_dwStreamId;

public:
    LONG m_cRef;
};

class CBaseAllocator : public CUnknown, public IMemAllocator {
    friend class CMediaSample;

public:
    CBaseAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, BOOL bEvent = TRUE,
                   BOOL fEnableReleaseCallback = FALSE);
    ~CBaseAllocator() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                           DWORD dwFlags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

    void NotifySample();
    // Takes no lock itself, and the increment is not atomic, so callers have to serialise it with
    // other uses of m_lWaiting.
    void SetWaiting() { m_lWaiting++; }

protected:
    class CSampleList {
    public:
        CSampleList() : m_List(nullptr), m_nOnList(0) {}
        CMediaSample* Head() const { return m_List; }
        static CMediaSample* Next(CMediaSample* pSample) { return pSample->m_pNext; }
        int GetCount() const { return m_nOnList; }
        // Pushes at the front, so the last sample added is the first reused: after A then B,
        // RemoveHead gives B and the count drops from 2 to 1. The sample must not be listed
        // already; adding the head again would link it to itself.
        void Add(CMediaSample* pSample) {
            pSample->m_pNext = m_List;
            m_List = pSample;
            m_nOnList++;
        }
        CMediaSample* RemoveHead() {
            CMediaSample* pSample = m_List;
            // An empty list gives null and leaves the count alone. A removed sample keeps its old
            // m_pNext until Add overwrites it.
            if (pSample) {
                m_List = pSample->m_pNext;
                m_nOnList--;
            }
            return pSample;
        }
        void Remove(CMediaSample* pSample);

    public:
        CMediaSample* m_List;
        int m_nOnList;
    };

    // A derived class must release its memory from its own destructor: once ~CBaseAllocator runs,
    // virtual calls no longer reach the derived Free.
    virtual void Free() = 0;
    virtual HRESULT Alloc();

    CSampleList m_lFree;
    HANDLE m_hSem;
    LONG m_lWaiting;
    LONG m_lCount;
    LONG m_lAllocated;
    LONG m_lSize;
    LONG m_lAlignment;
    LONG m_lPrefix;
    BOOL m_bChanged;
    BOOL m_bCommitted;
    BOOL m_bDecommitInProgress;
    CCritSec m_cs;
};

class CMemAllocator : public CBaseAllocator {
public:
    CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CMemAllocator() override;
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override;

protected:
    void Free() override;
    void ReallyFree();
    HRESULT Alloc() override;
    LPBYTE m_pBuffer;
};

// Creates a CMemAllocator (the memory allocator filters fall back to).
HRESULT CreateMemoryAllocator(IMemAllocator** ppAllocator);

// An output pin's DecideBufferSize in one call: sets the request to `buffers` buffers of
// `bytes` each (byte-aligned at least) and fails with E_FAIL when the allocator's buffers
// come out smaller than `bytes`.
HRESULT SetAllocatorExactly(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest, LONG buffers, LONG bytes);
// The same, keeping what the downstream pin asked for where it asked for more.
HRESULT SetAllocatorAtLeast(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest, LONG buffers, LONG bytes);
