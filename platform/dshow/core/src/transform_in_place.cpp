// CTransInPlaceFilter: one allocator through the filter when possible, a copy when the
// upstream buffers are read-only or the allocators differ.
#include <cstring>
#include "dshow/streams.h"

// Passes one buffer through the filter and changes it where it lies, if both sides can share an
// allocator. The allocator is settled when the pins connect: the input pin offers the downstream
// one upstream, and NotifyAllocator decides whether the output pin can carry the same one or needs
// a second. Receive acts on that result for each media sample, calling Copy when the buffer may
// not be changed or the allocators differ, then the one-argument Transform. Each pin also asks the
// peer on the opposite side about types, since both sides carry the same one.
CTransInPlaceFilter::CTransInPlaceFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT*, bool bModifiesData)
    : CTransformFilter(pName, pUnk, clsid), m_bModifiesData(bModifiesData) {}

CBasePin* CTransInPlaceFilter::GetPin(int n) {
    HRESULT hr = S_OK;
    if (!m_pInput) {
        m_pInput = new CTransInPlaceInputPin(TEXT("TransInPlace input pin"), this, &hr, u"Input");
        m_pOutput = new CTransInPlaceOutputPin(TEXT("TransInPlace output pin"), this, &hr, u"Output");
    }
    if (n == 0) return m_pInput;
    if (n == 1) return m_pOutput;
    return nullptr;
}

HRESULT CTransInPlaceFilter::CompleteConnect(PIN_DIRECTION dir, IPin*) {
    // Both sides carry one type: a new type on one side reconnects the other.
    if (dir == PINDIR_OUTPUT) {
        // When the types already agree nothing is reconnected, which is what ends the exchange
        // after the other side has taken the new type.
        if (m_pInput->IsConnected() && m_pInput->CurrentMediaType() != m_pOutput->CurrentMediaType())
            return ReconnectPin(m_pInput, &m_pOutput->CurrentMediaType());
        return NOERROR;
    }
    if (m_pOutput->IsConnected() && m_pInput->CurrentMediaType() != m_pOutput->CurrentMediaType())
        return ReconnectPin(m_pOutput, &m_pInput->CurrentMediaType());
    return NOERROR;
}

// Asks for the same buffers as the input allocator, so that a copied sample fits, and ignores the
// downstream proposal. Fields left at zero get a minimum: with no input allocator and a sample
// size of 0, the request is one buffer of 1 byte with alignment 1.
HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES*) {
    ALLOCATOR_PROPERTIES Request, Actual;
    std::memset(&Request, 0, sizeof Request);
    IMemAllocator* inputAllocator = InputPin()->PeekAllocator();
    if (m_pInput->IsConnected() && inputAllocator) {
        HRESULT hr = inputAllocator->GetProperties(&Request);
        if (FAILED(hr)) return hr;
    }
    if (Request.cBuffers < 1) Request.cBuffers = 1;
    if (Request.cbBuffer < 1) Request.cbBuffer = static_cast<LONG>(m_pInput->CurrentMediaType().GetSampleSize());
    if (Request.cbBuffer < 1) Request.cbBuffer = 1;
    if (Request.cbAlign < 1) Request.cbAlign = 1;
    return pAlloc->SetProperties(&Request, &Actual);
}

BOOL CTransInPlaceFilter::TypesMatch() { return m_pInput->CurrentMediaType() == m_pOutput->CurrentMediaType(); }

// Returns a duplicate holding one reference for the caller, or null if no buffer can be had or the
// data does not fit, which Receive turns into E_UNEXPECTED. The flags and times come from the
// properties recorded for the current input sample.
IMediaSample* CTransInPlaceFilter::Copy(IMediaSample* pSource) {
    AM_SAMPLE2_PROPERTIES* const pProps = m_pInput->SampleProps();
    DWORD dwFlags = m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0;
    if (!(pProps->dwSampleFlags & AM_SAMPLE_SPLICEPOINT)) dwFlags |= AM_GBF_NOTASYNCPOINT;
    IMediaSample* pDest = nullptr;
    IMemAllocator* allocator = OutputPin()->PeekAllocator();
    if (!allocator) return nullptr;
    HRESULT hr =
        allocator->GetBuffer(&pDest, (pProps->dwSampleFlags & AM_SAMPLE_TIMEVALID) ? &pProps->tStart : nullptr,
                             (pProps->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &pProps->tStop : nullptr, dwFlags);
    if (FAILED(hr)) return nullptr;

    LONG lDataLength = pSource->GetActualDataLength();
    if (lDataLength > pDest->GetSize()) {
        // The output buffers are smaller than this sample: never copy past them.
        pDest->Release();
        return nullptr;
    }
    BYTE* pSourceBuffer = nullptr;
    BYTE* pDestBuffer = nullptr;
    pSource->GetPointer(&pSourceBuffer);
    pDest->GetPointer(&pDestBuffer);
    if (lDataLength > 0) std::memcpy(pDestBuffer, pSourceBuffer, static_cast<size_t>(lDataLength));
    pDest->SetActualDataLength(lDataLength);

    if (pProps->dwSampleFlags & AM_SAMPLE_TIMEVALID)
        pDest->SetTime(&pProps->tStart, (pProps->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &pProps->tStop : nullptr);
    pDest->SetSyncPoint((pProps->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) != 0);
    if (pProps->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY || m_bSampleSkipped) pDest->SetDiscontinuity(TRUE);
    pDest->SetPreroll((pProps->dwSampleFlags & AM_SAMPLE_PREROLL) != 0);
    AM_MEDIA_TYPE* pMediaType = nullptr;
    if (pSource->GetMediaType(&pMediaType) == S_OK) {
        pDest->SetMediaType(pMediaType);
        DeleteMediaType(pMediaType);
    }
    LONGLONG MediaStart, MediaEnd;
    if (pSource->GetMediaTime(&MediaStart, &MediaEnd) == NOERROR) pDest->SetMediaTime(&MediaStart, &MediaEnd);
    return pDest;
}

HRESULT CTransInPlaceFilter::Receive(IMediaSample* pSample) {
    AM_SAMPLE2_PROPERTIES* const pProps = m_pInput->SampleProps();
    if (pProps->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(pSample);

    // Read-only or foreign buffers are copied before they are changed.
    bool copied = false;
    // Read-only input matters only if Transform writes: a filter that just inspects data passes
    // read-only buffers on uncopied when the allocators are the same.
    if (UsingDifferentAllocators() || (InputPin()->ReadOnly() && m_bModifiesData)) {
        // The original still belongs to the caller; from here pSample names the copy, so only that
        // is released at the end.
        pSample = Copy(pSample);
        if (!pSample) return E_UNEXPECTED;
        copied = true;
    }
    HRESULT hr = Transform(pSample);
    if (SUCCEEDED(hr)) {
        if (hr == NOERROR) {
            hr = m_pOutput->Deliver(pSample);
            m_bSampleSkipped = FALSE;
        } else {
            hr = NOERROR;
            m_bSampleSkipped = TRUE;
            if (!m_bQualityChanged) {
                NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
                m_bQualityChanged = TRUE;
            }
        }
    }
    if (copied) pSample->Release();
    return hr;
}

CTransInPlaceInputPin::CTransInPlaceInputPin(LPCTSTR pObjectName, CTransInPlaceFilter* pFilter, HRESULT* phr,
                                             LPCWSTR pName)
    : CTransformInputPin(pObjectName, pFilter, phr, pName), m_pTIPFilter(pFilter), m_bReadOnly(FALSE) {}

// With the output connected, upstream is offered the downstream allocator, which makes a single
// shared one possible. SetAllocator adds its own reference, so the one from GetAllocator goes to
// the caller.
STDMETHODIMP CTransInPlaceInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    CheckPointer(ppAllocator, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    if (m_pTIPFilter->m_pOutput->IsConnected()) {
        HRESULT hr = m_pTIPFilter->OutputPin()->ConnectedIMemInputPin()->GetAllocator(ppAllocator);
        if (SUCCEEDED(hr)) m_pTIPFilter->OutputPin()->SetAllocator(*ppAllocator);
        return hr;
    }
    return CTransformInputPin::GetAllocator(ppAllocator);
}

// Settles both allocators when upstream announces its choice. With the output unconnected only the
// input side is set. If upstream data is read-only and the filter modifies it, the output gets a
// separate writable allocator; otherwise the same allocator and read-only flag are passed
// downstream.
STDMETHODIMP CTransInPlaceInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    CheckPointer(pAllocator, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    m_bReadOnly = bReadOnly;
    if (!m_pTIPFilter->OutputPin()->IsConnected()) return CTransformInputPin::NotifyAllocator(pAllocator, bReadOnly);

    HRESULT hr = S_OK;
    if (bReadOnly && m_pTIPFilter->m_bModifiesData) {
        IMemAllocator* pOutputAllocator = m_pTIPFilter->OutputPin()->PeekAllocator();
        if (!pOutputAllocator) {
            hr = m_pTIPFilter->OutputPin()->ConnectedIMemInputPin()->GetAllocator(&pOutputAllocator);
            if (FAILED(hr)) hr = CreateMemoryAllocator(&pOutputAllocator);
            if (SUCCEEDED(hr)) {
                m_pTIPFilter->OutputPin()->SetAllocator(pOutputAllocator);
                pOutputAllocator->Release();
            }
        }
        // One allocator cannot be read-only for the input and writable for the output, so the
        // choice is refused.
        if (pAllocator == pOutputAllocator) {
            hr = E_FAIL;
        } else if (SUCCEEDED(hr)) {
            ALLOCATOR_PROPERTIES Props, Actual;
            // Asking for the input's properties lets an input sample fit its copy: three buffers
            // of 4096 bytes upstream request the same for the output.
            hr = pAllocator->GetProperties(&Props);
            if (SUCCEEDED(hr)) hr = pOutputAllocator->SetProperties(&Props, &Actual);
            if (SUCCEEDED(hr))
                hr = m_pTIPFilter->OutputPin()->ConnectedIMemInputPin()->NotifyAllocator(pOutputAllocator, FALSE);
        }
    } else {
        hr = m_pTIPFilter->OutputPin()->ConnectedIMemInputPin()->NotifyAllocator(pAllocator, bReadOnly);
        if (SUCCEEDED(hr)) m_pTIPFilter->OutputPin()->SetAllocator(pAllocator);
    }
    if (SUCCEEDED(hr)) {
        pAllocator->AddRef();
        if (m_pAllocator) m_pAllocator->Release();
        m_pAllocator = pAllocator;
    }
    return hr;
}

// Upstream fills the buffers that the downstream pin reads, so the downstream requirements apply;
// without that pin, E_NOTIMPL says there are none to state.
STDMETHODIMP CTransInPlaceInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) {
    if (m_pTIPFilter->m_pOutput->IsConnected())
        return m_pTIPFilter->OutputPin()->ConnectedIMemInputPin()->GetAllocatorRequirements(pProps);
    return E_NOTIMPL;
}

// The type must suit this filter and, once the output is connected, the downstream pin too,
// because it passes through unchanged.
HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* pmt) {
    HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
    if (hr != S_OK) return hr;
    if (m_pTIPFilter->m_pOutput->IsConnected()) return m_pTIPFilter->m_pOutput->GetConnected()->QueryAccept(pmt);
    return S_OK;
}

STDMETHODIMP CTransInPlaceInputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    CheckPointer(ppEnum, E_POINTER);
    if (!m_pTIPFilter->m_pOutput->IsConnected()) return VFW_E_NOT_CONNECTED;
    return m_pTIPFilter->m_pOutput->GetConnected()->EnumMediaTypes(ppEnum);
}

HRESULT CTransInPlaceInputPin::CompleteConnect(IPin* pReceivePin) {
    return CTransformInputPin::CompleteConnect(pReceivePin);
}

CTransInPlaceOutputPin::CTransInPlaceOutputPin(LPCTSTR pObjectName, CTransInPlaceFilter* pFilter, HRESULT* phr,
                                               LPCWSTR pPinName)
    : CTransformOutputPin(pObjectName, pFilter, phr, pPinName), m_pTIPFilter(pFilter) {}

STDMETHODIMP CTransInPlaceOutputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    CheckPointer(ppEnum, E_POINTER);
    if (!m_pTIPFilter->m_pInput->IsConnected()) return VFW_E_NOT_CONNECTED;
    return m_pTIPFilter->m_pInput->GetConnected()->EnumMediaTypes(ppEnum);
}

HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* pmt) {
    // While running on two allocators the type may not change.
    if (m_pTIPFilter->UsingDifferentAllocators() && !m_pFilter->IsStopped())
        return *pmt == m_mt ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    // Upstream decides when it is connected, because a changed type would have to be taken there
    // as well; without it the filter's own input check answers.
    if (m_pTIPFilter->m_pInput->IsConnected()) return m_pTIPFilter->m_pInput->GetConnected()->QueryAccept(pmt);
    return m_pTIPFilter->CheckInputType(pmt);
}

// Requires a non-null allocator. Adding the new reference first keeps the object alive when the
// same one is set again, as repeated GetAllocator calls on the input pin can do.
void CTransInPlaceOutputPin::SetAllocator(IMemAllocator* pAllocator) {
    pAllocator->AddRef();
    if (m_pAllocator) m_pAllocator->Release();
    m_pAllocator = pAllocator;
}

HRESULT CTransInPlaceOutputPin::CompleteConnect(IPin* pReceivePin) {
    return CTransformOutputPin::CompleteConnect(pReceivePin);
}
