// Infinite Pin Tee: one input, as many outputs as are connected plus one free.
#include "inf_tee.h"
#include <string>
#include "registration.h"

namespace dshow::filters {

// ---- input ----

InfTeeInputPin::InfTeeInputPin(InfTee* tee, CCritSec* lock, HRESULT* phr)
    : TeeInputPin("Infinite Tee input", tee, lock, phr, u"Input"), m_tee(tee) {}

HRESULT InfTeeInputPin::CheckMediaType(const CMediaType* pmt) {
    // A new input type must suit every output already connected.
    for (InfTeeOutputPin* out : m_tee->ConnectedOutputs()) {
        // The question goes to the pin at the far end, because that pin will be handed the same
        // samples. An answer other than S_OK, S_FALSE included, refuses the type. With no output
        // connected the loop does not run and the type is accepted.
        HRESULT hr = out->GetConnected()->QueryAccept(pmt);
        out->Release();
        if (hr != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

STDMETHODIMP InfTeeInputPin::Receive(IMediaSample* pSample) {
    // The base class decides first. If it answers anything but S_OK, S_FALSE included, that result
    // goes upstream and no output sees the sample.
    HRESULT hr = TeeInputPin::Receive(pSample);
    if (hr != S_OK) return hr;
    std::vector<InfTeeOutputPin*> outputs = m_tee->ConnectedOutputs();
    // With no output connected the sample counts as delivered, so upstream keeps streaming.
    // Otherwise one S_OK is enough: answers of S_FALSE, S_OK and S_FALSE give S_OK, and S_FALSE
    // goes back only when no output took the sample.
    bool delivered = outputs.empty();
    for (InfTeeOutputPin* out : outputs) {
        // One output refusing (a renderer that has finished) does not starve the others.
        if (out->Deliver(pSample) == S_OK) delivered = true;
        // Gives back the reference that ConnectedOutputs took for this pin.
        out->Release();
    }
    return delivered ? S_OK : S_FALSE;
}

STDMETHODIMP InfTeeInputPin::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    for (InfTeeOutputPin* out : m_tee->ConnectedOutputs()) {
        out->DeliverEndOfStream();
        out->Release();
    }
    return S_OK;
}

STDMETHODIMP InfTeeInputPin::BeginFlush() {
    // The input begins its flush before the outputs pass it on, and EndFlush runs in the reverse
    // order, so the input's flush spans that of the outputs.
    TeeInputPin::BeginFlush();
    for (InfTeeOutputPin* out : m_tee->ConnectedOutputs()) {
        out->DeliverBeginFlush();
        out->Release();
    }
    return S_OK;
}

STDMETHODIMP InfTeeInputPin::EndFlush() {
    for (InfTeeOutputPin* out : m_tee->ConnectedOutputs()) {
        out->DeliverEndFlush();
        out->Release();
    }
    return TeeInputPin::EndFlush();
}

STDMETHODIMP InfTeeInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    CBasePin::NewSegment(tStart, tStop, dRate);
    for (InfTeeOutputPin* out : m_tee->ConnectedOutputs()) {
        out->DeliverNewSegment(tStart, tStop, dRate);
        out->Release();
    }
    return S_OK;
}

// ---- outputs ----

InfTeeOutputPin::InfTeeOutputPin(InfTee* tee, CCritSec* lock, HRESULT* phr, LPCWSTR name)
    : TeeOutputPin("Infinite Tee output", tee, lock, phr, name, tee->Input(), true), m_tee(tee) {}

HRESULT InfTeeOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
    const CMediaType& mt = m_tee->Input()->CurrentMediaType();
    // Values are only raised, so a larger request from downstream stands. A request of 0 buffers
    // of 0 bytes with a sample size of 0 becomes 1 buffer of 1 byte.
    if (pRequest->cBuffers < 1) pRequest->cBuffers = 1;
    if (pRequest->cbBuffer < static_cast<LONG>(mt.GetSampleSize()))
        pRequest->cbBuffer = static_cast<LONG>(mt.GetSampleSize());
    if (pRequest->cbBuffer < 1) pRequest->cbBuffer = 1;
    if (pRequest->cbAlign < 1) pRequest->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    return pAlloc->SetProperties(pRequest, &actual);
}

HRESULT InfTeeOutputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = TeeOutputPin::CompleteConnect(pReceivePin);
    if (SUCCEEDED(hr)) m_tee->OutputConnected(this);
    return hr;
}

// ---- filter ----

InfTee::InfTee(LPUNKNOWN pUnk, HRESULT* phr) : CBaseFilter("Infinite Pin Tee", pUnk, &m_lock, CLSID_InfTee, phr) {
    m_input = std::make_unique<InfTeeInputPin>(this, &m_lock, phr);
    m_outputs.push_back(std::make_unique<InfTeeOutputPin>(this, &m_lock, phr, u"Output1"));
    // Output1 exists already, so the first pin added by OutputConnected is Output2.
    m_nextNumber = 2;
}

InfTee::~InfTee() = default;

HRESULT InfTee::Create(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    auto* tee = new InfTee(outer, &hr);
    return FinishCreate(tee, hr, riid, ppv);
}

int InfTee::GetPinCount() {
    CAutoLock guard(&m_outputsLock);
    return 1 + static_cast<int>(m_outputs.size());
}

CBasePin* InfTee::GetPin(int n) {
    CAutoLock guard(&m_outputsLock);
    if (n == 0) return m_input.get();
    if (n < 0 || n > static_cast<int>(m_outputs.size())) return nullptr;
    return m_outputs[static_cast<size_t>(n - 1)].get();
}

void InfTee::OutputConnected(InfTeeOutputPin* pin) {
    {
        CAutoLock guard(&m_outputsLock);
        // Only the last pin is the free one. When an earlier output is connected again, a free pin
        // still exists and none is added.
        if (m_outputs.empty() || m_outputs.back().get() != pin) return;
        HRESULT hr = S_OK;
        std::u16string name = u"Output";
        for (char c : std::to_string(m_nextNumber++)) name += static_cast<char16_t>(c);
        m_outputs.push_back(std::make_unique<InfTeeOutputPin>(this, &m_lock, &hr, name.c_str()));
    }
    // Called after m_outputsLock is released; the new version tells pin enumerators that their
    // list is out of date.
    IncrementPinVersion();
}

std::vector<InfTeeOutputPin*> InfTee::ConnectedOutputs() {
    std::vector<InfTeeOutputPin*> result;
    CAutoLock guard(&m_outputsLock);
    for (auto& out : m_outputs) {
        if (out->IsConnected()) {
            // The reference keeps the pin usable after m_outputsLock is released, so callers can
            // call downstream without holding that lock.
            out->AddRef();
            result.push_back(out.get());
        }
    }
    return result;
}

}  // namespace dshow::filters
