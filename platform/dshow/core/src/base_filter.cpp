// CBaseFilter: state changes, clock, graph membership and pin enumeration.
#include <cstring>
#include "dshow/streams.h"

namespace {
// Null gives null. Otherwise the copy includes the terminator and the caller must free it with
// delete[].
WCHAR* CopyName(LPCWSTR name) {
    if (!name) return nullptr;
    size_t n = 0;
    while (name[n]) ++n;
    auto* copy = new WCHAR[n + 1];
    std::memcpy(copy, name, (n + 1) * sizeof(WCHAR));
    return copy;
}
}  // namespace

// pLock is borrowed and must outlive the filter; it serialises state changes, clock changes and
// joining a graph. State changes reach the pins through GetPinCount and GetPin, and only connected
// pins are called. Of the interface pointers kept here, only m_pClock holds a reference.
CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid)
    : CUnknown(pName, pUnk),
      m_State(State_Stopped),
      m_pClock(nullptr),
      m_clsid(clsid),
      m_pLock(pLock),
      m_pName(nullptr),
      m_pGraph(nullptr),
      m_pSink(nullptr),
      m_PinVersion(1) {}

CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT*)
    : CBaseFilter(pName, pUnk, pLock, clsid) {}

CBaseFilter::~CBaseFilter() {
    delete[] m_pName;
    if (m_pClock) {
        m_pClock->Release();
        m_pClock = nullptr;
    }
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IBaseFilter) || IsEqualIID(riid, IID_IMediaFilter) || IsEqualIID(riid, IID_IPersist))
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (IsEqualIID(riid, IID_IAMovieSetup)) return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID) {
    CheckPointer(pClsID, E_POINTER);
    *pClsID = m_clsid;
    return NOERROR;
}

STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* State) {
    CheckPointer(State, E_POINTER);
    *State = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock) {
    CAutoLock cObjectLock(m_pLock);
    // The new clock is referenced before the old one is released, so setting the same clock again
    // can't drop its last reference in between.
    if (pClock) pClock->AddRef();
    if (m_pClock) m_pClock->Release();
    m_pClock = pClock;
    return NOERROR;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock) {
    CheckPointer(pClock, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    if (m_pClock) m_pClock->AddRef();
    *pClock = m_pClock;
    return NOERROR;
}

// Carries on past a failing pin so that every connected pin gets its Inactive call, and ends in
// State_Stopped regardless. The first failure is what the caller sees.
STDMETHODIMP CBaseFilter::Stop() {
    CAutoLock cObjectLock(m_pLock);
    HRESULT hr = NOERROR;
    if (m_State != State_Stopped) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin && pPin->IsConnected()) {
                HRESULT hrTmp = pPin->Inactive();
                if (FAILED(hrTmp) && SUCCEEDED(hr)) hr = hrTmp;
            }
        }
    }
    m_State = State_Stopped;
    return hr;
}

// Pins are activated only when coming from State_Stopped; going from running to paused just
// changes m_State. The first pin to fail ends the call with the state still stopped.
STDMETHODIMP CBaseFilter::Pause() {
    CAutoLock cObjectLock(m_pLock);
    if (m_State == State_Stopped) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin && pPin->IsConnected()) {
                HRESULT hr = pPin->Active();
                if (FAILED(hr)) return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

// A stopped filter passes through Pause first, so its pins get Active before Run. If a pin then
// fails in Run, the filter stays paused. On a filter already running, only m_tStart changes. Pause
// takes m_pLock again, so the lock must allow re-entry by the same thread.
STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart) {
    CAutoLock cObjectLock(m_pLock);
    m_tStart = tStart;
    if (m_State == State_Stopped) {
        HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    if (m_State != State_Running) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin && pPin->IsConnected()) {
                HRESULT hr = pPin->Run(tStart);
                if (FAILED(hr)) return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

HRESULT CBaseFilter::StreamTime(CRefTime& rtStream) {
    if (!m_pClock) return VFW_E_NO_CLOCK;
    HRESULT hr = m_pClock->GetTime(reinterpret_cast<REFERENCE_TIME*>(&rtStream));
    if (FAILED(hr)) return hr;
    // Stream time is clock time since the start passed to Run. A clock at 50,000,000 with m_tStart
    // 30,000,000 gives 20,000,000, which is 2 seconds in 100 ns units.
    rtStream -= m_tStart;
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum) {
    CheckPointer(ppEnum, E_POINTER);
    *ppEnum = new CEnumPins(this, nullptr);
    return NOERROR;
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    CheckPointer(ppPin, E_POINTER);
    CheckPointer(Id, E_POINTER);
    CAutoLock lock(m_pLock);
    int cPins = GetPinCount();
    for (int i = 0; i < cPins; i++) {
        CBasePin* pPin = GetPin(i);
        // Ids are pin names, matching what CBasePin::QueryId hands out. Unnamed pins can't be
        // found this way.
        if (pPin && pPin->Name() && std::u16string(pPin->Name()) == Id) {
            *ppPin = pPin;
            pPin->AddRef();
            return S_OK;
        }
    }
    *ppPin = nullptr;
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
    CheckPointer(pInfo, E_POINTER);
    std::memset(pInfo->achName, 0, sizeof pInfo->achName);
    if (m_pName) {
        size_t n = 0;
        // Longer names are cut to MAX_FILTER_NAME - 1 characters; the zeroed array supplies the
        // terminator.
        while (m_pName[n] && n < MAX_FILTER_NAME - 1) {
            pInfo->achName[n] = m_pName[n];
            ++n;
        }
    }
    pInfo->pGraph = m_pGraph;
    if (m_pGraph) m_pGraph->AddRef();
    return NOERROR;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
    CAutoLock cObjectLock(m_pLock);
    // The graph holds the filter; the filter keeps plain pointers back to avoid a cycle.
    m_pGraph = pGraph;
    m_pSink = nullptr;
    if (m_pGraph) {
        // The reference from the query is dropped at once, leaving m_pSink as a plain pointer that
        // relies on the graph staying alive. Joining with a null graph clears both pointers, after
        // which NotifyEvent returns E_NOTIMPL.
        HRESULT hr = m_pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&m_pSink));
        if (SUCCEEDED(hr)) m_pSink->Release();
        else m_pSink = nullptr;
    }
    delete[] m_pName;
    m_pName = pName ? CopyName(pName) : nullptr;
    return NOERROR;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

HRESULT CBaseFilter::NotifyEvent(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    IMediaEventSink* pSink = m_pSink;
    if (!pSink) return E_NOTIMPL;
    // For EC_COMPLETE the caller's second parameter is replaced, so the sink learns which filter
    // has finished.
    if (EventCode == EC_COMPLETE) EventParam2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return pSink->Notify(EventCode, EventParam1, EventParam2);
}

HRESULT CBaseFilter::ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt) {
    if (!m_pGraph) return E_NOINTERFACE;
    IFilterGraph2* pGraph2 = nullptr;
    // Only IFilterGraph2 can take the proposed type; the fallback Reconnect drops pmt.
    if (SUCCEEDED(m_pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&pGraph2)))) {
        HRESULT hr = pGraph2->ReconnectEx(pPin, pmt);
        pGraph2->Release();
        return hr;
    }
    return m_pGraph->Reconnect(pPin);
}

// Enumerators remember this number to notice changes to the pin set. A filter that adds or removes
// pins must call IncrementPinVersion, or open enumerators go on with an old count.
LONG CBaseFilter::GetPinVersion() { return m_PinVersion; }
void CBaseFilter::IncrementPinVersion() { InterlockedIncrement(&m_PinVersion); }

STDMETHODIMP CBaseFilter::Register() {
    const AMOVIESETUP_FILTER* psetupdata = GetSetupData();
    if (!psetupdata) return S_FALSE;
    return AMovieSetupRegisterFilter2(psetupdata, nullptr, TRUE);
}

STDMETHODIMP CBaseFilter::Unregister() {
    const AMOVIESETUP_FILTER* psetupdata = GetSetupData();
    if (!psetupdata) return S_FALSE;
    return AMovieSetupRegisterFilter2(psetupdata, nullptr, FALSE);
}

// Holds a reference on the filter, so the filter outlives its enumerators. A clone copies
// position, count and version. Otherwise the version is read before the count: a pin change
// between the two then shows up as a version mismatch, not as a stale count.
CEnumPins::CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnumPins)
    : m_Position(0), m_PinCount(0), m_pFilter(pFilter), m_cRef(1) {
    m_pFilter->AddRef();
    if (pEnumPins) {
        m_Position = pEnumPins->m_Position;
        m_PinCount = pEnumPins->m_PinCount;
        m_Version = pEnumPins->m_Version;
    } else {
        m_Version = m_pFilter->GetPinVersion();
        m_PinCount = m_pFilter->GetPinCount();
    }
}

CEnumPins::~CEnumPins() { m_pFilter->Release(); }

STDMETHODIMP CEnumPins::QueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IEnumPins) || IsEqualIID(riid, IID_IUnknown)) {
        *ppv = static_cast<IEnumPins*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumPins::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

STDMETHODIMP_(ULONG) CEnumPins::Release() {
    // The count is kept in a local because the member is gone after delete this.
    LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    return static_cast<ULONG>(cRef);
}

STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) {
    CheckPointer(ppPins, E_POINTER);
    if (pcFetched) *pcFetched = 0;
    else if (cPins > 1) return E_INVALIDARG;
    if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG fetched = 0;
    // GetPin adds no reference, so each pin handed out gets one here for the caller to release.
    // With 3 pins and m_Position 2, asking for 2 returns one pin, *pcFetched 1 and S_FALSE.
    while (fetched < cPins && m_Position < m_PinCount) {
        CBasePin* pPin = m_pFilter->GetPin(m_Position++);
        if (!pPin) break;
        ppPins[fetched] = pPin;
        pPin->AddRef();
        ++fetched;
    }
    if (pcFetched) *pcFetched = fetched;
    return cPins == fetched ? NOERROR : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins) {
    if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    // Skipping too far moves nothing: with 3 pins and m_Position 1, Skip(3) finds 2 left and
    // returns S_FALSE with the position still 1.
    ULONG pinsLeft = static_cast<ULONG>(m_PinCount - m_Position);
    if (cPins > pinsLeft) return S_FALSE;
    m_Position += static_cast<int>(cPins);
    return NOERROR;
}

// Takes a new version and count, which is how an out-of-sync enumerator becomes usable again.
STDMETHODIMP CEnumPins::Reset() {
    m_Version = m_pFilter->GetPinVersion();
    m_PinCount = m_pFilter->GetPinCount();
    m_Position = 0;
    return S_OK;
}

STDMETHODIMP CEnumPins::Refresh() { return Reset(); }

STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum) {
    CheckPointer(ppEnum, E_POINTER);
    if (AreWeOutOfSync()) {
        *ppEnum = nullptr;
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    *ppEnum = new CEnumPins(m_pFilter, this);
    return NOERROR;
}
