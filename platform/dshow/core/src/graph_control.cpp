// The filter graph manager: state changes, the clock, events and seeking.
#include <algorithm>
#include <set>
#include "filter_graph.h"
#include "user/winuser.h"

namespace dshow::detail {

namespace {

// Drives a set of connected filters as one unit: it stops, pauses and runs them, derives stream
// time from the clock, collects their events and spreads seek calls over the renderers. Run, Pause
// and Stop end in ChangeState, which orders the filters downstream first and keeps m_state,
// m_tStart and m_pausedAt in step. Filters report through Notify, which folds the renderers'
// completions into one and passes events to QueueEvent for GetEvent to read. Changes of state and
// clock happen under m_lock, the event queue and completion count under m_eventLock. Code that
// needs both takes m_lock first.
const REFERENCE_TIME kStartDelay = 10 * 10000;  // 10 ms for the filters to get going

// The filters connected downstream of a filter's output pins.
std::vector<com::ComPtr<IBaseFilter>> DownstreamOf(IBaseFilter* filter, bool* hasOutputs, bool* hasInputs) {
    std::vector<com::ComPtr<IBaseFilter>> result;
    *hasOutputs = *hasInputs = false;
    com::ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) return result;
    com::ComPtr<IPin> pin;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION dir;
        pin->QueryDirection(&dir);
        if (dir != PINDIR_OUTPUT) {
            *hasInputs = true;
            continue;
        }
        *hasOutputs = true;
        com::ComPtr<IPin> peer;
        PIN_INFO info;
        // hasOutputs is set before this test, so an output pin that is not connected still counts
        // as an output. QueryPinInfo hands back pFilter with a reference, which Attach takes over
        // without adding another.
        if (SUCCEEDED(pin->ConnectedTo(&peer)) && SUCCEEDED(peer->QueryPinInfo(&info)) && info.pFilter) {
            result.emplace_back();
            result.back().Attach(info.pFilter);
        }
    }
    return result;
}

}  // namespace

// Works in passes over the filters not yet placed. A filter is placed once each filter it feeds is
// already placed or lies outside the graph. With source, decoder and renderer added in that order,
// the first pass places the renderer, the second the decoder and the third the source. The
// pointers carry no reference, so the caller must hold m_lock while using them.
std::vector<IBaseFilter*> FilterGraph::DownstreamFirst() {
    std::vector<IBaseFilter*> order;
    std::set<IBaseFilter*> placed;
    std::vector<IBaseFilter*> pending;
    for (const Entry& e : m_filters) pending.push_back(e.filter);
    bool progress = true;
    // A pass that places nothing means the remaining filters feed each other in a loop. Without
    // the progress flag this would spin forever.
    while (!pending.empty() && progress) {
        progress = false;
        for (auto it = pending.begin(); it != pending.end();) {
            bool outs, ins;
            std::vector<com::ComPtr<IBaseFilter>> down = DownstreamOf(*it, &outs, &ins);
            bool ready = std::all_of(down.begin(), down.end(), [&](const com::ComPtr<IBaseFilter>& d) {
                return placed.count(d.Get()) || !Contains(d);
            });
            if (ready) {
                order.push_back(*it);
                placed.insert(*it);
                // erase returns the next element, so the iterator is advanced here or in the else
                // branch, not in both.
                it = pending.erase(it);
                progress = true;
            } else {
                ++it;
            }
        }
    }
    // Filters caught in a loop go last, in the order they were added, so that state changes still
    // reach them.
    order.insert(order.end(), pending.begin(), pending.end());
    return order;
}

// Returns borrowed pointers, valid only while the caller holds m_lock. The pins give a first
// guess: a filter with inputs and no outputs is a renderer.
std::vector<IBaseFilter*> FilterGraph::Renderers() {
    std::vector<IBaseFilter*> result;
    for (const Entry& e : m_filters) {
        bool outs, ins;
        DownstreamOf(e.filter, &outs, &ins);
        bool renderer = ins && !outs;
        // A filter that has this interface states its own role, and that overrides the guess from
        // the pins in both directions.
        com::ComPtr<IAMFilterMiscFlags> flags;
        if (SUCCEEDED(e.filter->QueryInterface(IID_IAMFilterMiscFlags, reinterpret_cast<void**>(&flags))))
            renderer = (flags->GetMiscFlags() & AM_FILTER_MISC_FLAGS_IS_RENDERER) != 0;
        if (renderer) result.push_back(e.filter);
    }
    return result;
}

// Time since m_tStart, in 100 ns units. m_tStart lies slightly ahead of the clock after a start,
// so the difference can be negative at first and is reported as 0. While paused the frozen
// m_pausedAt is returned. A stopped graph, or one running without a clock, gives 0.
REFERENCE_TIME FilterGraph::CurrentStreamTime() {
    if (m_state == State_Running && m_clock) {
        REFERENCE_TIME now = 0;
        m_clock->GetTime(&now);
        REFERENCE_TIME t = now - m_tStart;
        return t < 0 ? 0 : t;
    }
    if (m_state == State_Paused) return m_pausedAt;
    return 0;
}

// The one place where the graph changes state. Going from stopped to running passes through
// paused, since filters must be paused before they run. If a filter refuses to pause or run, all
// filters are stopped again, so the graph does not stay half started.
HRESULT FilterGraph::ChangeState(FILTER_STATE target, REFERENCE_TIME) {
    CAutoLock lock(&m_lock);
    if (target == m_state) return S_OK;
    HRESULT result = S_OK;

    if (target != State_Stopped && m_state == State_Stopped) {
        // Starting: completion is counted afresh over the renderers there are now.
        {
            CAutoLock events(&m_eventLock);
            // The count is taken before a filter is started, because a renderer with little data
            // may report completion soon after.
            m_renderersLeft = static_cast<LONG>(Renderers().size());
            m_completeCode = 0;
            ResetEvent(m_completeHandle);
        }
        m_pausedAt = 0;
        // A clock set through SetSyncSource, null included, is kept. Otherwise a default is picked
        // at each start from stopped.
        if (!m_clockChosen) SetDefaultSyncSource();
    }

    // Downstream filters change state first, so that a filter can already take samples when the
    // one feeding it starts to send them.
    std::vector<IBaseFilter*> order = DownstreamFirst();
    if (target == State_Stopped) {
        for (IBaseFilter* f : order) {
            HRESULT hr = f->Stop();
            // A failure does not end the loop: the other filters must be stopped too. The first
            // error is what the caller gets.
            if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        }
        m_state = State_Stopped;
        m_pausedAt = 0;
        return result;
    }

    if (target == State_Paused || m_state == State_Stopped) {
        // Must be read before m_state changes, as CurrentStreamTime consults the clock only while
        // the state is running.
        if (m_state == State_Running) m_pausedAt = CurrentStreamTime();
        for (IBaseFilter* f : order) {
            HRESULT hr = f->Pause();
            if (FAILED(hr)) {
                for (IBaseFilter* g : order) g->Stop();
                m_state = State_Stopped;
                return hr;
            }
            // S_FALSE means a filter has not finished its move to paused, for example a renderer
            // waiting for its first sample. The caller learns this from the result and can wait in
            // GetState.
            if (hr == S_FALSE) result = S_FALSE;
        }
        m_state = State_Paused;
        if (target == State_Paused) return result;
    }

    // Running: stream time continues from where the pause left it.
    REFERENCE_TIME now = 0;
    if (m_clock) m_clock->GetTime(&now);
    // Subtracting m_pausedAt makes stream time resume where it stopped. With the clock at
    // 5,000,000 and a pause at 2,000,000, m_tStart is 5,000,000 + 100,000 - 2,000,000 = 3,100,000.
    // Stream time reaches 2,000,000 again when the clock shows 5,100,000, which is 10 ms from now.
    m_tStart = now + kStartDelay - m_pausedAt;
    for (IBaseFilter* f : order) {
        HRESULT hr = f->Run(m_tStart);
        if (FAILED(hr)) {
            for (IBaseFilter* g : order) g->Stop();
            m_state = State_Stopped;
            return hr;
        }
    }
    m_state = State_Running;
    return S_OK;
}

STDMETHODIMP FilterGraph::Run() { return ChangeState(State_Running, 0); }
STDMETHODIMP FilterGraph::Pause() { return ChangeState(State_Paused, 0); }
STDMETHODIMP FilterGraph::Stop() { return ChangeState(State_Stopped, 0); }
STDMETHODIMP FilterGraph::Run(REFERENCE_TIME tStart) { return ChangeState(State_Running, tStart); }

STDMETHODIMP FilterGraph::StopWhenReady() {
    HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
    return Stop();
}

// Reports the graph's own state, then asks each filter whether it has arrived there. The timeout
// applies to each filter in turn, so three slow filters at 100 ms can take 300 ms.
STDMETHODIMP FilterGraph::GetState(LONG msTimeout, OAFilterState* pfs) {
    CheckPointer(pfs, E_POINTER);
    std::vector<IBaseFilter*> filters;
    {
        CAutoLock lock(&m_lock);
        *pfs = m_state;
        for (const Entry& e : m_filters) {
            // The references keep the filters alive after m_lock is released. The wait below runs
            // without the lock, so other threads can go on using the graph.
            e.filter->AddRef();
            filters.push_back(e.filter);
        }
    }
    HRESULT result = S_OK;
    for (IBaseFilter* f : filters) {
        FILTER_STATE fs;
        HRESULT hr = f->GetState(static_cast<DWORD>(msTimeout), &fs);
        if (hr == VFW_S_STATE_INTERMEDIATE || hr == VFW_S_CANT_CUE) result = hr;
        f->Release();
    }
    return result;
}

STDMETHODIMP FilterGraph::GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) {
    CheckPointer(State, E_POINTER);
    OAFilterState fs = 0;
    HRESULT hr = GetState(static_cast<LONG>(dwMilliSecsTimeout), &fs);
    *State = static_cast<FILTER_STATE>(fs);
    return hr;
}

STDMETHODIMP FilterGraph::GetClassID(CLSID* pClassID) {
    CheckPointer(pClassID, E_POINTER);
    *pClassID = CLSID_FilterGraph;
    return S_OK;
}

STDMETHODIMP FilterGraph::SetSyncSource(IReferenceClock* pClock) {
    CAutoLock lock(&m_lock);
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    // AddRef comes before Release so that setting the current clock again cannot destroy it in
    // between.
    if (pClock) pClock->AddRef();
    if (m_clock) m_clock->Release();
    m_clock = pClock;
    // Set for a null clock as well, so a caller who asks for no clock does not get the default one
    // at the next start.
    m_clockChosen = true;
    for (const Entry& e : m_filters) e.filter->SetSyncSource(pClock);
    return S_OK;
}

STDMETHODIMP FilterGraph::GetSyncSource(IReferenceClock** pClock) {
    CheckPointer(pClock, E_POINTER);
    CAutoLock lock(&m_lock);
    *pClock = m_clock;
    if (m_clock) m_clock->AddRef();
    return S_OK;
}

void FilterGraph::QueueEvent(LONG code, LONG_PTR p1, LONG_PTR p2) {
    OAHWND window;
    LONG message;
    LONG_PTR instance;
    {
        CAutoLock lock(&m_eventLock);
        // Dropping the event here affects only the queue and the window message. The completion
        // handle is set in Notify and still works.
        if (m_notifyFlags & AM_MEDIAEVENT_NONOTIFY) return;
        m_events.push_back(Event{code, p1, p2});
        SetEvent(m_eventHandle);
        window = m_notifyWindow;
        message = m_notifyMessage;
        instance = m_notifyInstance;
    }
    // The window data was copied under the lock, and the message is posted after leaving it. The
    // message only says that something is queued; the receiver fetches the events with GetEvent.
    if (window)
        PostMessage(reinterpret_cast<HWND>(window), static_cast<UINT>(message), 0, static_cast<LPARAM>(instance));
}

// Takes m_eventLock but not m_lock, so a streaming thread can report while ChangeState holds
// m_lock and waits for that thread to finish.
STDMETHODIMP FilterGraph::Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    bool pass = true;
    {
        CAutoLock lock(&m_eventLock);
        if (EventCode == EC_COMPLETE && m_defaultCompleteHandling) {
            // One EC_COMPLETE for the graph, once every renderer has finished.
            pass = false;
            // With two renderers the first completion lowers the count to 1 and is swallowed, and
            // the second brings it to 0 and is passed on. Surplus completions are held at 0, and
            // the m_completeCode test keeps them from raising a second event.
            if (--m_renderersLeft <= 0) {
                m_renderersLeft = 0;
                if (m_completeCode == 0) {
                    m_completeCode = EC_COMPLETE;
                    SetEvent(m_completeHandle);
                    pass = true;
                    EventParam1 = S_OK;
                    EventParam2 = 0;
                }
            }
        } else if (EventCode == EC_COMPLETE || EventCode == EC_ERRORABORT || EventCode == EC_USERABORT) {
            // The first final code stays. After an abort, a completion counted by the default
            // handling is therefore no longer reported. With that handling cancelled, each
            // EC_COMPLETE comes through here and is queued with its own parameters.
            if (m_completeCode == 0) m_completeCode = EventCode;
            SetEvent(m_completeHandle);
        }
    }
    if (pass) QueueEvent(EventCode, EventParam1, EventParam2);
    return S_OK;
}

STDMETHODIMP FilterGraph::GetEventHandle(OAEVENT* hEvent) {
    CheckPointer(hEvent, E_POINTER);
    *hEvent = reinterpret_cast<OAEVENT>(m_eventHandle);
    return S_OK;
}

STDMETHODIMP FilterGraph::GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, LONG msTimeout) {
    CheckPointer(lEventCode, E_POINTER);
    CheckPointer(lParam1, E_POINTER);
    CheckPointer(lParam2, E_POINTER);
    *lEventCode = 0;
    *lParam1 = *lParam2 = 0;
    // A timeout of -1 becomes 0xFFFFFFFF, which is INFINITE.
    if (WaitForSingleObject(m_eventHandle, static_cast<DWORD>(msTimeout)) != WAIT_OBJECT_0) return E_ABORT;
    CAutoLock lock(&m_eventLock);
    // Another reader may have taken the last event between the wait and the lock.
    if (m_events.empty()) {
        ResetEvent(m_eventHandle);
        return E_ABORT;
    }
    Event e = m_events.front();
    m_events.pop_front();
    // The handle stays signalled as long as events are queued, so a caller waiting on it must read
    // until GetEvent fails or wait again.
    if (m_events.empty()) ResetEvent(m_eventHandle);
    *lEventCode = e.code;
    *lParam1 = e.param1;
    *lParam2 = e.param2;
    return S_OK;
}

// Leaves the handle signalled, so repeated calls give the same code until a start from stopped or
// a successful seek resets it.
STDMETHODIMP FilterGraph::WaitForCompletion(LONG msTimeout, LONG* pEvCode) {
    CheckPointer(pEvCode, E_POINTER);
    *pEvCode = 0;
    if (WaitForSingleObject(m_completeHandle, static_cast<DWORD>(msTimeout)) != WAIT_OBJECT_0) return E_ABORT;
    CAutoLock lock(&m_eventLock);
    *pEvCode = m_completeCode;
    return S_OK;
}

STDMETHODIMP FilterGraph::CancelDefaultHandling(LONG lEvCode) {
    CAutoLock lock(&m_eventLock);
    if (lEvCode != EC_COMPLETE) return S_FALSE;
    m_defaultCompleteHandling = false;
    return S_OK;
}

STDMETHODIMP FilterGraph::RestoreDefaultHandling(LONG lEvCode) {
    CAutoLock lock(&m_eventLock);
    if (lEvCode != EC_COMPLETE) return S_FALSE;
    m_defaultCompleteHandling = true;
    return S_OK;
}

STDMETHODIMP FilterGraph::SetNotifyWindow(OAHWND hwnd, LONG lMsg, LONG_PTR lInstanceData) {
    CAutoLock lock(&m_eventLock);
    m_notifyWindow = hwnd;
    m_notifyMessage = lMsg;
    m_notifyInstance = lInstanceData;
    return S_OK;
}

STDMETHODIMP FilterGraph::SetNotifyFlags(LONG lNoNotifyFlags) {
    if (lNoNotifyFlags & ~AM_MEDIAEVENT_NONOTIFY) return E_INVALIDARG;
    CAutoLock lock(&m_eventLock);
    m_notifyFlags = lNoNotifyFlags;
    // Events already queued are discarded, and the handle is reset to match the empty queue.
    if (lNoNotifyFlags & AM_MEDIAEVENT_NONOTIFY) {
        m_events.clear();
        ResetEvent(m_eventHandle);
    }
    return S_OK;
}

STDMETHODIMP FilterGraph::GetNotifyFlags(LONG* lplNoNotifyFlags) {
    CheckPointer(lplNoNotifyFlags, E_POINTER);
    CAutoLock lock(&m_eventLock);
    *lplNoNotifyFlags = m_notifyFlags;
    return S_OK;
}

// Runs one call over the renderers that offer IMediaSeeking. Suppose the first returns S_OK and
// the second E_FAIL: with all set the result is E_FAIL, otherwise S_OK and the second is not
// asked. Without any such renderer the result is E_NOTIMPL.
HRESULT FilterGraph::SeekingCall(const std::function<HRESULT(IMediaSeeking*)>& call, bool all) {
    std::vector<IMediaSeeking*> seekers;
    {
        CAutoLock lock(&m_lock);
        for (IBaseFilter* f : Renderers()) {
            IMediaSeeking* ms = nullptr;
            // Each pointer holds its own reference, so the calls below can be made after this lock
            // is released.
            if (SUCCEEDED(f->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&ms)))) seekers.push_back(ms);
        }
    }
    // all: every renderer is asked and the first failure wins; otherwise the first
    // success ends the search.
    HRESULT result = E_NOTIMPL;
    HRESULT firstFailure = S_OK;
    bool anySuccess = false;
    for (IMediaSeeking* ms : seekers) {
        HRESULT hr = call(ms);
        if (SUCCEEDED(hr)) {
            if (!anySuccess) result = hr;
            anySuccess = true;
            if (!all) break;
        } else if (SUCCEEDED(firstFailure)) {
            firstFailure = hr;
        }
    }
    if (FAILED(firstFailure) && (all || !anySuccess)) result = firstFailure;
    for (IMediaSeeking* ms : seekers) ms->Release();
    return result;
}

STDMETHODIMP FilterGraph::GetCapabilities(DWORD* pCapabilities) {
    CheckPointer(pCapabilities, E_POINTER);
    // All bits set is the neutral start for the AND below. Renderers reporting 0x7 and 0x5 give
    // 0x5, what both can do. A renderer that fails is left out as long as another answers.
    DWORD caps = 0xFFFFFFFF;
    bool any = false;
    HRESULT hr = SeekingCall(
        [&](IMediaSeeking* ms) {
            DWORD c = 0;
            HRESULT r = ms->GetCapabilities(&c);
            if (SUCCEEDED(r)) {
                caps &= c;
                any = true;
            }
            return r;
        },
        true);
    *pCapabilities = any ? caps : 0;
    return any ? S_OK : hr;
}

STDMETHODIMP FilterGraph::CheckCapabilities(DWORD* pCapabilities) {
    CheckPointer(pCapabilities, E_POINTER);
    DWORD have = 0;
    HRESULT hr = GetCapabilities(&have);
    if (FAILED(hr)) return hr;
    DWORD asked = *pCapabilities;
    *pCapabilities &= have;
    // Asking for 0x7 when 0x5 is available leaves 0x5 and returns S_FALSE. Asking for 0 counts as
    // fully met.
    if (*pCapabilities == asked) return S_OK;
    return *pCapabilities ? S_FALSE : E_FAIL;
}

STDMETHODIMP FilterGraph::IsFormatSupported(const GUID* pFormat) {
    return SeekingCall([&](IMediaSeeking* ms) { return ms->IsFormatSupported(pFormat); }, false);
}
STDMETHODIMP FilterGraph::QueryPreferredFormat(GUID* pFormat) {
    return SeekingCall([&](IMediaSeeking* ms) { return ms->QueryPreferredFormat(pFormat); }, false);
}
STDMETHODIMP FilterGraph::GetTimeFormat(GUID* pFormat) {
    return SeekingCall([&](IMediaSeeking* ms) { return ms->GetTimeFormat(pFormat); }, false);
}
STDMETHODIMP FilterGraph::IsUsingTimeFormat(const GUID* pFormat) {
    return SeekingCall([&](IMediaSeeking* ms) { return ms->IsUsingTimeFormat(pFormat); }, false);
}
STDMETHODIMP FilterGraph::SetTimeFormat(const GUID* pFormat) {
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    return SeekingCall([&](IMediaSeeking* ms) { return ms->SetTimeFormat(pFormat); }, true);
}

STDMETHODIMP FilterGraph::GetDuration(LONGLONG* pDuration) {
    CheckPointer(pDuration, E_POINTER);
    // Streams may differ in length, and the graph lasts as long as its longest one: 90 s of video
    // with 95 s of audio gives 95 s.
    LONGLONG longest = 0;
    bool any = false;
    HRESULT hr = SeekingCall(
        [&](IMediaSeeking* ms) {
            LONGLONG d = 0;
            HRESULT r = ms->GetDuration(&d);
            if (SUCCEEDED(r)) {
                any = true;
                if (d > longest) longest = d;
            }
            return r;
        },
        true);
    *pDuration = longest;
    return any ? S_OK : hr;
}

STDMETHODIMP FilterGraph::GetStopPosition(LONGLONG* pStop) {
    return SeekingCall([&](IMediaSeeking* ms) { return ms->GetStopPosition(pStop); }, false);
}

STDMETHODIMP FilterGraph::GetCurrentPosition(LONGLONG* pCurrent) {
    CheckPointer(pCurrent, E_POINTER);
    // MAX_TIME stands for no limit when there is no renderer to ask for a stop position.
    LONGLONG stop = MAX_TIME;
    GetStopPosition(&stop);
    CAutoLock lock(&m_lock);
    // Stream time counts from the last seek, so the start of the segment is added. From
    // 300,000,000, after 50,000,000 of playing, the position is 350,000,000; a stop at 320,000,000
    // would cap it there.
    LONGLONG position = m_segmentStart + CurrentStreamTime();
    *pCurrent = position > stop ? stop : position;
    return S_OK;
}

STDMETHODIMP FilterGraph::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                            const GUID* pSourceFormat) {
    return SeekingCall(
        [&](IMediaSeeking* ms) { return ms->ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat); }, false);
}

// Holds m_lock throughout, so no other state change can slip in between the pause, the seek and
// the restart.
STDMETHODIMP FilterGraph::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) {
    CAutoLock lock(&m_lock);
    FILTER_STATE was = m_state;
    // A running graph pauses around the seek and runs on from the new position.
    if (was == State_Running) ChangeState(State_Paused, 0);
    HRESULT hr = SeekingCall(
        [&](IMediaSeeking* ms) { return ms->SetPositions(pCurrent, dwCurrentFlags, pStop, dwStopFlags); }, true);
    if (SUCCEEDED(hr) && (dwCurrentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning) {
        LONGLONG now = 0, stop = 0;
        // The renderer's own answer is preferred because a relative seek does not carry the
        // resulting position in pCurrent. The caller's value serves as a fallback for an absolute
        // seek only.
        if (SUCCEEDED(SeekingCall([&](IMediaSeeking* ms) { return ms->GetPositions(&now, &stop); }, false)))
            m_segmentStart = now;
        else if ((dwCurrentFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_AbsolutePositioning && pCurrent)
            m_segmentStart = *pCurrent;
        // Stream time starts again at 0 from the new position. Keeping the old value would add the
        // time played before the seek on top of m_segmentStart.
        m_pausedAt = 0;
        CAutoLock events(&m_eventLock);
        // A graph that had already completed can complete again after the seek. A stopped one gets
        // this reset from ChangeState when it starts.
        if (was != State_Stopped) {
            m_renderersLeft = static_cast<LONG>(Renderers().size());
            m_completeCode = 0;
            ResetEvent(m_completeHandle);
        }
    }
    // After a failed seek m_pausedAt is unchanged, so playback resumes where it was paused.
    if (was == State_Running) ChangeState(State_Running, 0);
    return hr;
}

STDMETHODIMP FilterGraph::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    if (pCurrent) GetCurrentPosition(pCurrent);
    if (pStop) return GetStopPosition(pStop);
    return S_OK;
}

STDMETHODIMP FilterGraph::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    return SeekingCall([&](IMediaSeeking* ms) { return ms->GetAvailable(pEarliest, pLatest); }, false);
}

STDMETHODIMP FilterGraph::SetRate(double dRate) {
    if (dRate == 0.0) return E_INVALIDARG;
    return SeekingCall([&](IMediaSeeking* ms) { return ms->SetRate(dRate); }, true);
}

STDMETHODIMP FilterGraph::GetRate(double* pdRate) {
    return SeekingCall([&](IMediaSeeking* ms) { return ms->GetRate(pdRate); }, false);
}

STDMETHODIMP FilterGraph::GetPreroll(LONGLONG* pllPreroll) {
    return SeekingCall([&](IMediaSeeking* ms) { return ms->GetPreroll(pllPreroll); }, false);
}

}  // namespace dshow::detail
