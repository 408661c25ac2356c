// Smart Tee: one input and two outputs, "Capture" and "Preview".
#include "smart_tee.h"
#include <cstring>
#include "registration.h"

namespace dshow::filters {

namespace {

// The preview's copy: the same bytes and flags, but no times, so that the preview
// renderer shows it at once instead of waiting for its time.
bool CopyUntimed(IMediaSample* from, IMediaSample* to) {
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    if (FAILED(from->GetPointer(&src)) || FAILED(to->GetPointer(&dst))) return false;
    LONG length = from->GetActualDataLength();
    // The preview's buffer comes from its own allocator and may be smaller than the sample; such a
    // frame is not delivered.
    if (length < 0 || length > to->GetSize()) return false;
    std::memcpy(dst, src, static_cast<size_t>(length));
    to->SetActualDataLength(length);
    to->SetTime(nullptr, nullptr);
    to->SetMediaTime(nullptr, nullptr);
    to->SetSyncPoint(from->IsSyncPoint() == S_OK);
    to->SetDiscontinuity(from->IsDiscontinuity() == S_OK);
    to->SetPreroll(FALSE);
    return true;
}

}  // namespace

// ---- input ----

SmartTeeInputPin::SmartTeeInputPin(SmartTee* tee, CCritSec* lock, HRESULT* phr)
    : TeeInputPin("Smart Tee input", tee, lock, phr, u"Input"), m_tee(tee) {}

// Anything but S_OK from a connected peer, S_FALSE included, refuses the type. With nothing
// connected downstream every type passes.
HRESULT SmartTeeInputPin::CheckMediaType(const CMediaType* pmt) {
    // A new input type must suit what is already connected downstream.
    for (SmartTeeOutputPin* out : {m_tee->Capture(), m_tee->Preview()}) {
        IPin* peer = out->GetConnected();
        if (peer && peer->QueryAccept(pmt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

STDMETHODIMP SmartTeeInputPin::Receive(IMediaSample* pSample) {
    HRESULT hr = TeeInputPin::Receive(pSample);
    if (hr != S_OK) return hr;
    SmartTeeOutputPin* capture = m_tee->Capture();
    SmartTeeOutputPin* preview = m_tee->Preview();
    // Offered first because Offer only parks a reference and returns, while Deliver runs the
    // capture branch on this thread and may take long. A refused offer does not affect the
    // capture.
    if (preview->IsConnected()) preview->Offer(pSample);
    // The capture decides the flow; a preview alone keeps the stream going.
    if (capture->IsConnected()) return capture->Deliver(pSample);
    return S_OK;
}

STDMETHODIMP SmartTeeInputPin::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    if (m_tee->Capture()->IsConnected()) m_tee->Capture()->DeliverEndOfStream();
    // Queued for the preview thread rather than sent from here, so that it follows a frame still
    // waiting in the slot.
    if (m_tee->Preview()->IsConnected()) m_tee->Preview()->OfferEndOfStream();
    return S_OK;
}

STDMETHODIMP SmartTeeInputPin::BeginFlush() {
    // The order matters: the base class first makes Receive turn samples away, then the parked
    // frame is dropped, so no old frame can refill the slot before the flush goes downstream.
    TeeInputPin::BeginFlush();
    m_tee->Preview()->DropPending();
    for (SmartTeeOutputPin* out : {m_tee->Capture(), m_tee->Preview()})
        if (out->IsConnected()) out->DeliverBeginFlush();
    return S_OK;
}

STDMETHODIMP SmartTeeInputPin::EndFlush() {
    for (SmartTeeOutputPin* out : {m_tee->Capture(), m_tee->Preview()})
        if (out->IsConnected()) out->DeliverEndFlush();
    // Input opens last, when both branches have already left their flush and can take new samples.
    return TeeInputPin::EndFlush();
}

STDMETHODIMP SmartTeeInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    CBasePin::NewSegment(tStart, tStop, dRate);
    for (SmartTeeOutputPin* out : {m_tee->Capture(), m_tee->Preview()})
        if (out->IsConnected()) out->DeliverNewSegment(tStart, tStop, dRate);
    return S_OK;
}

// ---- outputs ----

// The capture output passes the very samples on; the preview copies them into buffers
// of its own.
SmartTeeOutputPin::SmartTeeOutputPin(SmartTee* tee, CCritSec* lock, HRESULT* phr, LPCWSTR name, bool preview)
    : TeeOutputPin(preview ? "Smart Tee preview" : "Smart Tee capture", tee, lock, phr, name, tee->Input(), !preview),
      m_tee(tee),
      m_preview(preview) {}

SmartTeeOutputPin::~SmartTeeOutputPin() {
    {
        // The flag is changed under the lock so that the thread cannot miss it between testing its
        // condition and going to sleep. The join is required, since destroying a joinable
        // std::thread ends the process.
        std::lock_guard<std::mutex> guard(m_slotLock);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    DropPending();
}

// The buffer must hold the largest frame: the bigger of the media type's sample size and the
// upstream allocator's buffer size is taken. A type that gives 0 with upstream buffers of 4096
// bytes asks for 4096, and 1 is the least.
HRESULT SmartTeeOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
    LONG size = static_cast<LONG>(m_tee->Input()->CurrentMediaType().GetSampleSize());
    if (IMemAllocator* in = m_tee->Input()->Allocator()) {
        ALLOCATOR_PROPERTIES upstream{};
        if (SUCCEEDED(in->GetProperties(&upstream))) size = std::max(size, upstream.cbBuffer);
    }
    return SetAllocatorAtLeast(pAlloc, pRequest, 1, std::max<LONG>(size, 1));
}

HRESULT SmartTeeOutputPin::Active() {
    HRESULT hr = TeeOutputPin::Active();
    if (FAILED(hr) || !m_preview) return hr;
    {
        // Reset before the thread starts; a quit flag left by the last Inactive would make Run
        // return at once.
        std::lock_guard<std::mutex> guard(m_slotLock);
        m_quit = false;
        m_endOfStream = false;
        m_dropped = 0;
    }
    m_thread = std::thread([this] { Run(); });
    return hr;
}

// Shuts the preview down in a fixed order: quit flag, wake, decommit, join, then release of the
// parked sample. Joining before the decommit could hang on a thread that waits for a free buffer.
// The capture output has no thread, so only the base class's part matters for it.
HRESULT SmartTeeOutputPin::Inactive() {
    if (m_preview) {
        std::lock_guard<std::mutex> guard(m_slotLock);
        m_quit = true;
    }
    m_wake.notify_all();
    // Decommitting first wakes a preview thread waiting for a buffer.
    HRESULT hr = TeeOutputPin::Inactive();
    if (m_thread.joinable()) m_thread.join();
    DropPending();
    return hr;
}

// A single slot between the streaming thread and the preview thread; it never waits for the
// preview's downstream. If frame 1 is still being delivered when frames 2 and 3 arrive, both are
// refused and m_dropped rises by 2.
bool SmartTeeOutputPin::Offer(IMediaSample* sample) {
    std::lock_guard<std::mutex> guard(m_slotLock);
    if (m_quit || !m_thread.joinable()) return false;
    if (m_busy || m_pending) {
        // Downstream has not finished with the last frame: this one is not shown.
        ++m_dropped;
        return false;
    }
    // The slot outlives the Receive call, so it needs a reference of its own; Run or DropPending
    // releases it.
    sample->AddRef();
    m_pending = sample;
    m_wake.notify_one();
    return true;
}

void SmartTeeOutputPin::OfferEndOfStream() {
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_endOfStream = true;
    m_wake.notify_one();
}

void SmartTeeOutputPin::DropPending() {
    IMediaSample* dropped = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_slotLock);
        dropped = m_pending;
        m_pending = nullptr;
        m_endOfStream = false;
    }
    // Released outside the lock, because the last release hands the sample back to its allocator
    // and runs code that should not hold up Offer.
    if (dropped) dropped->Release();
}

void SmartTeeOutputPin::Run() {
    for (;;) {
        IMediaSample* sample = nullptr;
        bool endOfStream = false;
        {
            std::unique_lock<std::mutex> guard(m_slotLock);
            // The condition is tested before sleeping and after each wake, so an early
            // notification is not lost and a spurious one does nothing.
            m_wake.wait(guard, [this] { return m_quit || m_pending || m_endOfStream; });
            // Quitting comes before a parked sample, which is left for DropPending to release
            // after the join.
            if (m_quit) return;
            sample = m_pending;
            m_pending = nullptr;
            // A waiting frame goes first. The end-of-stream flag then stays set and is handled on
            // the next turn of the loop.
            if (!sample) {
                endOfStream = true;
                m_endOfStream = false;
            }
            // Set in the same locked section that empties the slot, so Offer cannot find it free
            // while this frame is still on its way.
            m_busy = sample != nullptr;
        }
        if (endOfStream) {
            DeliverEndOfStream();
            continue;
        }
        IMediaSample* copy = nullptr;
        // Waiting for a buffer and delivering happen without the lock, so the capture side is not
        // held up. After a decommit the call fails and the frame is skipped.
        if (SUCCEEDED(GetDeliveryBuffer(&copy, nullptr, nullptr, 0))) {
            if (CopyUntimed(sample, copy)) Deliver(copy);
            copy->Release();
        }
        sample->Release();
        // This guard ends with the loop body, which frees the mutex before the next turn locks it
        // again.
        std::lock_guard<std::mutex> guard(m_slotLock);
        m_busy = false;
    }
}

// ---- filter ----

SmartTee::SmartTee(LPUNKNOWN pUnk, HRESULT* phr) : CBaseFilter("Smart Tee", pUnk, &m_lock, CLSID_SmartTee, phr) {
    // The input has to exist first: the output pins' constructor asks the filter for it and passes
    // it to its base class.
    m_input = std::make_unique<SmartTeeInputPin>(this, &m_lock, phr);
    m_capture = std::make_unique<SmartTeeOutputPin>(this, &m_lock, phr, u"Capture", false);
    m_preview = std::make_unique<SmartTeeOutputPin>(this, &m_lock, phr, u"Preview", true);
}

SmartTee::~SmartTee() = default;

HRESULT SmartTee::Create(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new SmartTee(outer, &hr), hr, riid, ppv);
}

CBasePin* SmartTee::GetPin(int n) {
    switch (n) {
        case 0:
            return m_input.get();
        case 1:
            return m_capture.get();
        case 2:
            return m_preview.get();
        default:
            return nullptr;
    }
}

}  // namespace dshow::filters
