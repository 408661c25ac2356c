// CMediaSample: a buffer handed out by an allocator, with its times and flags.
#include <cstring>
#include "dshow/streams.h"

// Wraps a buffer it does not own and carries the times, flags and optional media type that travel
// with it. Samples start with a reference count of zero and are recycled: when the last reference
// goes, Release wipes the flags and hands the object back to its allocator instead of deleting it.
// The bits in m_dwFlags decide which stored fields count, so the getters consult them and stale
// times can stay in place unseen. GetProperties and SetProperties move the same state as one
// structure, whose size tells which fields the caller knows.
CMediaSample::CMediaSample(LPCTSTR, CBaseAllocator* pAllocator, HRESULT* phr, LPBYTE pBuffer, LONG length)
    : m_dwFlags(0),
      m_dwTypeSpecificFlags(0),
      m_pBuffer(pBuffer),
      m_lActual(length),
      m_cbBuffer(length),
      m_pAllocator(pAllocator),
      m_pNext(nullptr),
      m_Start(0),
      m_End(0),
      m_MediaStart(0),
      m_MediaEnd(0),
      m_pMediaType(nullptr),
      m_dwStreamId(AM_STREAM_MEDIA),
      m_cRef(0) {
    if (length < 0 && phr) *phr = VFW_E_BUFFER_OVERFLOW;
}

// Frees only the media type copy, which the sample owns.
CMediaSample::~CMediaSample() {
    if (m_pMediaType) DeleteMediaType(m_pMediaType);
}

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    // IUnknown is answered with the same IMediaSample2 pointer as the sample interfaces, which
    // keeps COM identity consistent.
    if (IsEqualIID(riid, IID_IMediaSample) || IsEqualIID(riid, IID_IMediaSample2) || IsEqualIID(riid, IID_IUnknown)) {
        *ppv = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

// The count is taken into a local because, once ReleaseBuffer runs, the sample may already be in
// use again and m_cRef may belong to its next holder.
STDMETHODIMP_(ULONG) CMediaSample::Release() {
    LONG lRef = InterlockedDecrement(&m_cRef);
    if (lRef == 0) {
        // Back to the allocator's free list, clean.
        if (m_dwFlags & Sample_TypeChanged) SetMediaType(nullptr);
        // Clearing the flags invalidates the times, sync point, discontinuity and preroll marks
        // together. The buffer pointer and data length are left as they were.
        m_dwFlags = 0;
        m_dwTypeSpecificFlags = 0;
        m_dwStreamId = AM_STREAM_MEDIA;
        // This must come last: the sample has to be reset before the allocator can hand it out
        // again.
        m_pAllocator->ReleaseBuffer(this);
    }
    return static_cast<ULONG>(lRef);
}

// Swaps in another buffer without freeing the old one. The actual length is set to the full size,
// which keeps it within m_cbBuffer.
HRESULT CMediaSample::SetPointer(BYTE* ptr, LONG cBytes) {
    if (cBytes < 0) return VFW_E_BUFFER_OVERFLOW;
    m_pBuffer = ptr;
    m_cbBuffer = cBytes;
    m_lActual = cBytes;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** ppBuffer) {
    CheckPointer(ppBuffer, E_POINTER);
    *ppBuffer = m_pBuffer;
    return NOERROR;
}

STDMETHODIMP_(LONG) CMediaSample::GetSize() { return m_cbBuffer; }

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    CheckPointer(pTimeStart, E_POINTER);
    CheckPointer(pTimeEnd, E_POINTER);
    // With only a start time the end is reported as one unit later, under a success code that
    // tells the caller it is made up: start 1000 gives 1000 and 1001. A caller that tests only for
    // failure will take that end as real.
    if (!(m_dwFlags & Sample_StopValid)) {
        if (!(m_dwFlags & Sample_TimeValid)) return VFW_E_SAMPLE_TIME_NOT_SET;
        *pTimeStart = m_Start;
        *pTimeEnd = m_Start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *pTimeStart = m_Start;
    *pTimeEnd = m_End;
    return NOERROR;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    // A null start clears both times whatever pTimeEnd is, and a null end alone marks the stop
    // time invalid. The order of start and end is not checked.
    if (!pTimeStart) {
        m_dwFlags &= ~(Sample_TimeValid | Sample_StopValid);
    } else if (!pTimeEnd) {
        m_Start = *pTimeStart;
        m_dwFlags |= Sample_TimeValid;
        m_dwFlags &= ~Sample_StopValid;
    } else {
        m_Start = *pTimeStart;
        m_End = *pTimeEnd;
        m_dwFlags |= Sample_TimeValid | Sample_StopValid;
    }
    return NOERROR;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
    CheckPointer(pTimeStart, E_POINTER);
    CheckPointer(pTimeEnd, E_POINTER);
    // m_MediaEnd holds a length, not a position, so the end is rebuilt by adding the start.
    if (!(m_dwFlags & Sample_MediaTimeValid)) return VFW_E_MEDIA_TIME_NOT_SET;
    *pTimeStart = m_MediaStart;
    *pTimeEnd = m_MediaStart + m_MediaEnd;
    return NOERROR;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
    if (!pTimeStart) {
        m_dwFlags &= ~Sample_MediaTimeValid;
        return NOERROR;
    }
    // Unlike SetTime, a start without an end is refused here. Equal values are accepted and give
    // an empty span.
    CheckPointer(pTimeEnd, E_POINTER);
    if (*pTimeEnd < *pTimeStart) return E_INVALIDARG;
    m_MediaStart = *pTimeStart;
    // Only the distance is kept, as a LONG: 100 to 130 stores 30. The span therefore has to fit in
    // 32 bits.
    m_MediaEnd = static_cast<LONG>(*pTimeEnd - *pTimeStart);
    m_dwFlags |= Sample_MediaTimeValid;
    return NOERROR;
}

// Like the other flag queries, this answers with S_OK or S_FALSE. Both are success codes, so
// compare with S_OK rather than using SUCCEEDED.
STDMETHODIMP CMediaSample::IsSyncPoint() { return (m_dwFlags & Sample_SyncPoint) ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL bIsSyncPoint) {
    if (bIsSyncPoint) m_dwFlags |= Sample_SyncPoint;
    else m_dwFlags &= ~Sample_SyncPoint;
    return NOERROR;
}

STDMETHODIMP CMediaSample::IsDiscontinuity() { return (m_dwFlags & Sample_Discontinuity) ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL bDiscont) {
    if (bDiscont) m_dwFlags |= Sample_Discontinuity;
    else m_dwFlags &= ~Sample_Discontinuity;
    return S_OK;
}

STDMETHODIMP CMediaSample::IsPreroll() { return (m_dwFlags & Sample_Preroll) ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetPreroll(BOOL bIsPreroll) {
    if (bIsPreroll) m_dwFlags |= Sample_Preroll;
    else m_dwFlags &= ~Sample_Preroll;
    return NOERROR;
}

STDMETHODIMP_(LONG) CMediaSample::GetActualDataLength() { return m_lActual; }

STDMETHODIMP CMediaSample::SetActualDataLength(LONG lActual) {
    // Keeps the data length between zero and the buffer size. A refused value leaves the old
    // length.
    if (lActual > m_cbBuffer || lActual < 0) return VFW_E_BUFFER_OVERFLOW;
    m_lActual = lActual;
    return NOERROR;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
    CheckPointer(ppMediaType, E_POINTER);
    // S_FALSE with a null pointer means the type has not changed since the previous sample.
    // Otherwise the caller gets its own copy and must free it with DeleteMediaType.
    if (!(m_dwFlags & Sample_TypeChanged) || !m_pMediaType) {
        *ppMediaType = nullptr;
        return S_FALSE;
    }
    *ppMediaType = CreateMediaType(m_pMediaType);
    return *ppMediaType ? NOERROR : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType) {
    if (m_pMediaType) {
        DeleteMediaType(m_pMediaType);
        m_pMediaType = nullptr;
    }
    // Passing null removes the type. Flag and pointer move together: Sample_TypeChanged is set
    // only when a copy is held, and a failed copy clears it.
    if (!pMediaType) {
        m_dwFlags &= ~Sample_TypeChanged;
        return NOERROR;
    }
    m_pMediaType = CreateMediaType(pMediaType);
    if (!m_pMediaType) {
        m_dwFlags &= ~Sample_TypeChanged;
        return E_OUTOFMEMORY;
    }
    m_dwFlags |= Sample_TypeChanged;
    return NOERROR;
}

STDMETHODIMP CMediaSample::GetProperties(DWORD cbProperties, BYTE* pbProperties) {
    if (cbProperties == 0) return S_OK;
    CheckPointer(pbProperties, E_POINTER);
    AM_SAMPLE2_PROPERTIES props;
    // A smaller caller structure gets just its leading part, and cbData reports how many bytes
    // were filled in.
    props.cbData = cbProperties < sizeof(props) ? cbProperties : static_cast<DWORD>(sizeof(props));
    // The media time bit is internal to the sample and is hidden from callers, which is why
    // SetProperties has to carry it over.
    props.dwSampleFlags = m_dwFlags & ~Sample_MediaTimeValid;
    props.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
    props.pbBuffer = m_pBuffer;
    props.cbBuffer = m_cbBuffer;
    props.lActual = m_lActual;
    props.tStart = m_Start;
    props.tStop = m_End;
    props.dwStreamId = m_dwStreamId;
    // This is the sample's own pointer, not a copy. The caller must not free it, and it is good
    // only until the type is replaced or the sample is recycled.
    props.pMediaType = (m_dwFlags & AM_SAMPLE_TYPECHANGED) ? m_pMediaType : nullptr;
    std::memcpy(pbProperties, &props, props.cbData);
    return S_OK;
}

STDMETHODIMP CMediaSample::SetProperties(DWORD cbProperties, const BYTE* pbProperties) {
    CheckPointer(pbProperties, E_POINTER);
    AM_SAMPLE2_PROPERTIES props;
    std::memset(&props, 0, sizeof props);
    // The structure must reach at least through lActual. Later fields are optional, and each is
    // taken only if the caller's size extends to the start of the field after it.
    if (cbProperties < offsetof(AM_SAMPLE2_PROPERTIES, tStart)) return E_INVALIDARG;
    std::memcpy(&props, pbProperties, cbProperties < sizeof(props) ? cbProperties : sizeof(props));
    // cbData must repeat the size passed in, which catches a structure that was not filled in.
    if (props.cbData != cbProperties) return E_INVALIDARG;
    if (cbProperties >= offsetof(AM_SAMPLE2_PROPERTIES, pbBuffer)) {
        if (props.dwSampleFlags & AM_SAMPLE_TYPECHANGED) {
            HRESULT hr = SetMediaType(props.pMediaType);
            if (FAILED(hr)) return hr;
        }
    }
    if (props.lActual < 0 || props.lActual > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
    m_dwTypeSpecificFlags = props.dwTypeSpecificFlags;
    // The caller's flags are masked to the valid ones. The type-changed bit comes from the sample,
    // where SetMediaType has just settled it, and the media time bit survives because the
    // structure cannot express it.
    m_dwFlags = (props.dwSampleFlags & Sample_ValidFlags & ~Sample_TypeChanged) | (m_dwFlags & Sample_TypeChanged) |
                (m_dwFlags & Sample_MediaTimeValid);
    m_lActual = props.lActual;
    if (cbProperties >= offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId)) {
        m_Start = props.tStart;
        m_End = props.tStop;
    }
    if (cbProperties >= offsetof(AM_SAMPLE2_PROPERTIES, pMediaType)) m_dwStreamId = props.dwStreamId;
    return S_OK;
}
