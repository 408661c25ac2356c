// A sink filter with one input pin: the base of the null, video and audio renderers.
#include "render_base.h"

namespace dshow::filters {

// Presents samples arriving on one input pin, each at its time on the graph's clock. The pin
// forwards types, samples, end of stream and flushes to the filter, which calls the derived
// class's hooks. ReceiveSample keeps m_renderLock during both the wait and the rendering, so
// whoever takes that lock afterwards knows that no sample is in progress. m_lock is held only for
// short reads of state, clock and start time, so a held sample does not block a state change. A
// thread that needs m_renderLock during streaming must first set m_interrupt, or it waits as long
// as the sample does.
RenderInputPin::RenderInputPin(RenderBase* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin("Renderer input", filter, lock, phr, u"Input"), m_renderer(filter) {}

HRESULT RenderInputPin::CheckMediaType(const CMediaType* pmt) { return m_renderer->CheckMediaType(pmt); }

HRESULT RenderInputPin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    // The derived class sees the type only after the base pin has taken it; its failure becomes
    // the result of the call.
    if (SUCCEEDED(hr)) hr = m_renderer->SetMediaType(pmt);
    return hr;
}

STDMETHODIMP RenderInputPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK) return hr;
    return m_renderer->ReceiveSample(pSample);
}

STDMETHODIMP RenderInputPin::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return m_renderer->EndOfStreamReached();
}

STDMETHODIMP RenderInputPin::BeginFlush() {
    // A held sample is woken before the base class starts its flush, so the streaming thread can
    // leave Receive.
    m_renderer->Flushing(true);
    return CBaseInputPin::BeginFlush();
}

STDMETHODIMP RenderInputPin::EndFlush() {
    // The renderer's flush state is cleared before the pin accepts samples again; otherwise the
    // first new one would be dropped as flushed.
    m_renderer->Flushing(false);
    return CBaseInputPin::EndFlush();
}

RenderBase::RenderBase(LPCTSTR name, LPUNKNOWN pUnk, REFCLSID clsid, bool syncToClock, HRESULT* phr)
    : CBaseFilter(name, pUnk, &m_lock, clsid, phr), m_syncToClock(syncToClock) {
    m_pin = std::make_unique<RenderInputPin>(this, &m_lock, phr);
    // Manual reset keeps an interrupt in force until Pause or the end of a flush clears it; the
    // clock event is used up by a single wait.
    m_interrupt = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_clockEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
}

RenderBase::~RenderBase() {
    delete m_position;
    CloseHandle(m_interrupt);
    CloseHandle(m_clockEvent);
}

STDMETHODIMP RenderBase::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IAMFilterMiscFlags)) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    if (IsEqualIID(riid, IID_IMediaSeeking) || IsEqualIID(riid, IID_IMediaPosition)) {
        CAutoLock guard(&m_lock);
        // Created once under the lock and owned by this filter, which deletes it in the
        // destructor.
        if (!m_position) {
            HRESULT hr = S_OK;
            m_position = new CPosPassThru("Renderer position", GetOwner(), &hr, m_pin.get());
        }
        return m_position->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP RenderBase::Stop() {
    // Set before the base class stops, so that a sample waiting for its time lets go; taking
    // m_renderLock below then waits for any rendering to end.
    SetEvent(m_interrupt);
    HRESULT hr = CBaseFilter::Stop();
    CAutoLock guard(&m_renderLock);  // the streaming thread has left
    m_eosSent = false;
    return hr;
}

STDMETHODIMP RenderBase::Pause() {
    // Pausing from Running leaves the event alone: a sample waiting on the clock wakes at its
    // time, finds the state Paused and is held on.
    if (m_State == State_Stopped) {
        ResetEvent(m_interrupt);
        m_eosSent = false;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP RenderBase::Run(REFERENCE_TIME tStart) {
    HRESULT hr = CBaseFilter::Run(tStart);
    // Wakes a sample held while paused so that it is scheduled against the new start.
    SetEvent(m_clockEvent);
    return hr;
}

void RenderBase::Flushing(bool on) {
    if (on) {
        m_flushing = true;
        SetEvent(m_interrupt);
    } else {
        CAutoLock guard(&m_renderLock);
        OnFlushed();
        m_flushing = false;
        m_eosSent = false;
        // While stopped the interrupt stays set; the next Pause clears it.
        if (m_State != State_Stopped) ResetEvent(m_interrupt);
    }
}

bool RenderBase::WaitForPresentation(IMediaSample* pSample) {
    if (!m_syncToClock) return true;
    REFERENCE_TIME start = 0, stop = 0;
    bool timed = SUCCEEDED(pSample->GetTime(&start, &stop));
    for (;;) {
        FILTER_STATE state;
        IReferenceClock* clock = nullptr;
        REFERENCE_TIME base = 0;
        {
            // State, clock and start time are read together, and the clock gets a reference
            // because it may be replaced during the wait.
            CAutoLock guard(&m_lock);
            state = m_State;
            clock = m_pClock;
            if (clock) clock->AddRef();
            base = m_tStart;
        }
        if (state == State_Stopped || m_flushing) {
            if (clock) clock->Release();
            return false;
        }
        if (state == State_Running && (!clock || !timed)) {
            if (clock) clock->Release();
            return true;
        }
        DWORD_PTR cookie = 0;
        bool advised = false;
        if (state == State_Running) {
            REFERENCE_TIME now = 0;
            clock->GetTime(&now);
            // With a start of 1000 and a sample time of 400 the sample is due at 1400. A late
            // sample is presented at once, not dropped.
            if (now >= base + start) {
                clock->Release();
                return true;
            }
            advised = SUCCEEDED(clock->AdviseTime(base, start, reinterpret_cast<HEVENT>(m_clockEvent), &cookie));
        }
        HANDLE events[2] = {m_interrupt, m_clockEvent};
        // Without an advise, as when paused, the state is looked at again every 50 ms. A leftover
        // clock signal does no harm, since the loop compares the time again. If both events are
        // set, the interrupt wins because it comes first.
        DWORD r = WaitForMultipleObjects(2, events, FALSE, advised ? INFINITE : 50);
        if (advised) clock->Unadvise(cookie);
        if (clock) clock->Release();
        if (r == WAIT_OBJECT_0) return false;
    }
}

HRESULT RenderBase::ReceiveSample(IMediaSample* pSample) {
    CAutoLock guard(&m_renderLock);
    // S_FALSE tells the upstream filter to send nothing more after the end of the stream.
    if (m_eosSent) return S_FALSE;
    if (m_syncToClock) {
        bool paused;
        {
            CAutoLock state(&m_lock);
            paused = m_State == State_Paused;
        }
        if (paused && !m_flushing) OnPausedSample(pSample);
    }
    if (!WaitForPresentation(pSample)) return S_OK;  // dropped by a stop or a flush
    return DoRenderSample(pSample);
}

HRESULT RenderBase::EndOfStreamReached() {
    CAutoLock guard(&m_renderLock);
    if (m_flushing || m_eosSent) return S_OK;
    // Set under m_renderLock, so EC_COMPLETE is sent once until a stop, a start from Stopped or a
    // flush clears the flag.
    m_eosSent = true;
    OnEndOfStream();
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
    return S_OK;
}

}  // namespace dshow::filters
