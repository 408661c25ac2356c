// CMediaTimeSeeking, CSourceSeeking and CPosPassThru.
#include "dshow/streams.h"

// Implements seeking for two kinds of filter, with media time as the one format handled locally.
// CSourceSeeking keeps start, stop, duration and rate itself, guarded by a lock it is given, and
// reports changes through ChangeStart, ChangeStop and ChangeRate. CPosPassThru keeps no position:
// it forwards each IMediaSeeking call to whatever is connected to its pin. Its IMediaPosition
// methods convert between seconds and UNITS and then go through that same forwarding.
STDMETHODIMP CMediaTimeSeeking::IsFormatSupported(const GUID* pFormat) {
    CheckPointer(pFormat, E_POINTER);
    return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaTimeSeeking::QueryPreferredFormat(GUID* pFormat) {
    CheckPointer(pFormat, E_POINTER);
    *pFormat = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP CMediaTimeSeeking::SetTimeFormat(const GUID* pFormat) {
    CheckPointer(pFormat, E_POINTER);
    // Nothing is stored, since there is only one format to select; any other is an error here,
    // whereas the query methods answer S_FALSE.
    return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CMediaTimeSeeking::IsUsingTimeFormat(const GUID* pFormat) {
    CheckPointer(pFormat, E_POINTER);
    return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaTimeSeeking::GetTimeFormat(GUID* pFormat) {
    CheckPointer(pFormat, E_POINTER);
    *pFormat = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP CMediaTimeSeeking::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                                  const GUID* pSourceFormat) {
    CheckPointer(pTarget, E_POINTER);
    // A null format stands for the current one, which is media time, so the only conversion
    // accepted is a plain copy.
    if (!pTargetFormat || *pTargetFormat == TIME_FORMAT_MEDIA_TIME) {
        if (!pSourceFormat || *pSourceFormat == TIME_FORMAT_MEDIA_TIME) {
            *pTarget = Source;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

// Until a derived class sets real values, duration and stop are MAX_TIME, meaning no known end.
// The capabilities omit AM_SEEKING_CanGetCurrentPos, in line with GetCurrentPosition returning
// E_NOTIMPL. The lock is held by pointer, so it must outlive this object.
CSourceSeeking::CSourceSeeking(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT*, CCritSec* pLock)
    : CUnknown(pName, pUnk),
      m_rtDuration(static_cast<REFERENCE_TIME>(MAX_TIME)),
      m_rtStart(static_cast<REFERENCE_TIME>(0)),
      m_rtStop(static_cast<REFERENCE_TIME>(MAX_TIME)),
      m_dRateSeeking(1.0),
      m_dwSeekingCaps(AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanSeekAbsolute |
                      AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration),
      m_pLock(pLock) {}

STDMETHODIMP CSourceSeeking::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IMediaSeeking)) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CSourceSeeking::GetDuration(LONGLONG* pDuration) {
    CheckPointer(pDuration, E_POINTER);
    CAutoLock lock(m_pLock);
    *pDuration = m_rtDuration;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetStopPosition(LONGLONG* pStop) {
    CheckPointer(pStop, E_POINTER);
    CAutoLock lock(m_pLock);
    *pStop = m_rtStop;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetCurrentPosition(LONGLONG*) { return E_NOTIMPL; }

STDMETHODIMP CSourceSeeking::GetCapabilities(DWORD* pCapabilities) {
    CheckPointer(pCapabilities, E_POINTER);
    *pCapabilities = m_dwSeekingCaps;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::CheckCapabilities(DWORD* pCapabilities) {
    CheckPointer(pCapabilities, E_POINTER);
    DWORD asked = *pCapabilities;
    *pCapabilities &= m_dwSeekingCaps;
    // With the default capabilities (0x37), asking for 0x0A leaves 0x02 and returns S_FALSE;
    // asking for 0x08 leaves 0 and returns E_FAIL. Asking for nothing returns S_OK.
    if (*pCapabilities == asked) return S_OK;
    return *pCapabilities ? S_FALSE : E_FAIL;
}

// Checks all flags and pointers before touching any state, so a rejected call changes nothing. A
// pointer may be null when its flags are 0.
STDMETHODIMP CSourceSeeking::SetPositions(LONGLONG* pCurrent, DWORD CurrentFlags, LONGLONG* pStop, DWORD StopFlags) {
    DWORD StopPosBits = StopFlags & AM_SEEKING_PositioningBitsMask;
    DWORD StartPosBits = CurrentFlags & AM_SEEKING_PositioningBitsMask;
    if (StopFlags) {
        CheckPointer(pStop, E_POINTER);
        // The stop position takes no modifier flags, only positioning bits.
        if (StopPosBits != StopFlags) return E_INVALIDARG;
    }
    if (CurrentFlags) {
        CheckPointer(pCurrent, E_POINTER);
        // Incremental positioning is refused for the start, as it is defined relative to the start
        // itself. Modifier bits outside the mask are accepted and ignored.
        if (StartPosBits != AM_SEEKING_AbsolutePositioning && StartPosBits != AM_SEEKING_RelativePositioning)
            return E_INVALIDARG;
    }
    {
        CAutoLock lock(m_pLock);
        // The start is updated before the stop because an incremental stop counts from the new
        // start: with start 100, a relative move of 50 and an incremental stop of 200 give start
        // 150 and stop 350. A relative stop counts from the old stop instead.
        if (StartPosBits == AM_SEEKING_AbsolutePositioning) m_rtStart = *pCurrent;
        else if (StartPosBits == AM_SEEKING_RelativePositioning) m_rtStart += *pCurrent;
        if (StopPosBits == AM_SEEKING_AbsolutePositioning) m_rtStop = *pStop;
        else if (StopPosBits == AM_SEEKING_IncrementalPositioning) m_rtStop = m_rtStart + *pStop;
        else if (StopPosBits == AM_SEEKING_RelativePositioning) m_rtStop = m_rtStop + *pStop;
    }
    HRESULT hr = S_OK;
    // The hooks run after this method has dropped the lock and after both values are stored, so
    // ChangeStop already sees the new start.
    if (SUCCEEDED(hr) && StopPosBits) hr = ChangeStop();
    if (StartPosBits) hr = ChangeStart();
    return hr;
}

STDMETHODIMP CSourceSeeking::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    // Either pointer may be null when the caller wants just one of the values.
    if (pCurrent) *pCurrent = m_rtStart;
    if (pStop) *pStop = m_rtStop;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    // The whole source counts as available, from 0 to its duration.
    if (pEarliest) *pEarliest = 0;
    if (pLatest) {
        CAutoLock lock(m_pLock);
        *pLatest = m_rtDuration;
    }
    return S_OK;
}

STDMETHODIMP CSourceSeeking::SetRate(double dRate) {
    {
        CAutoLock lock(m_pLock);
        m_dRateSeeking = dRate;
    }
    // Called outside the lock; the hook finds the new rate in m_dRateSeeking.
    return ChangeRate();
}

STDMETHODIMP CSourceSeeking::GetRate(double* pdRate) {
    CheckPointer(pdRate, E_POINTER);
    CAutoLock lock(m_pLock);
    *pdRate = m_dRateSeeking;
    return S_OK;
}

STDMETHODIMP CSourceSeeking::GetPreroll(LONGLONG* pPreroll) {
    CheckPointer(pPreroll, E_POINTER);
    *pPreroll = 0;
    return S_OK;
}

CPosPassThru::CPosPassThru(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, IPin* pPin)
    : CUnknown(pName, pUnk), m_pPin(pPin) {
    // Later calls use m_pPin without a check, so whoever creates the object must look at phr and
    // discard it on failure.
    if (!pPin && phr) *phr = E_POINTER;
}

STDMETHODIMP CPosPassThru::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IMediaSeeking)) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    // IMediaPosition derives from IDispatch, so the one pointer serves both requests.
    if (IsEqualIID(riid, IID_IMediaPosition) || IsEqualIID(riid, IID_IDispatch))
        return GetInterface(static_cast<IMediaPosition*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Finds the IMediaSeeking of the connected pin. On success the caller owns one reference and must
// release it; an unconnected pin and a peer without the interface both give E_NOTIMPL.
HRESULT CPosPassThru::GetPeerSeeking(IMediaSeeking** ppMS) {
    *ppMS = nullptr;
    IPin* pConnected = nullptr;
    HRESULT hr = m_pPin->ConnectedTo(&pConnected);
    if (FAILED(hr)) return E_NOTIMPL;
    hr = pConnected->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(ppMS));
    // The interface from QueryInterface has its own reference, so the pin can be let go at once.
    pConnected->Release();
    if (FAILED(hr)) return E_NOTIMPL;
    return S_OK;
}

// Expands to a whole function body: it declares locals and returns, so nothing can follow it and
// it can appear once per method. The peer is looked up on every call, so a reconnected pin is
// followed without any cached pointer to refresh.
#define PASS_THROUGH(call)             \
    IMediaSeeking* pMS = nullptr;      \
    HRESULT hr = GetPeerSeeking(&pMS); \
    if (FAILED(hr)) return hr;         \
    hr = pMS->call;                    \
    pMS->Release();                    \
    return hr

STDMETHODIMP CPosPassThru::GetCapabilities(DWORD* pCapabilities) { PASS_THROUGH(GetCapabilities(pCapabilities)); }
STDMETHODIMP CPosPassThru::CheckCapabilities(DWORD* pCapabilities) { PASS_THROUGH(CheckCapabilities(pCapabilities)); }
STDMETHODIMP CPosPassThru::IsFormatSupported(const GUID* pFormat) { PASS_THROUGH(IsFormatSupported(pFormat)); }
STDMETHODIMP CPosPassThru::QueryPreferredFormat(GUID* pFormat) { PASS_THROUGH(QueryPreferredFormat(pFormat)); }
STDMETHODIMP CPosPassThru::GetTimeFormat(GUID* pFormat) { PASS_THROUGH(GetTimeFormat(pFormat)); }
STDMETHODIMP CPosPassThru::IsUsingTimeFormat(const GUID* pFormat) { PASS_THROUGH(IsUsingTimeFormat(pFormat)); }
STDMETHODIMP CPosPassThru::SetTimeFormat(const GUID* pFormat) { PASS_THROUGH(SetTimeFormat(pFormat)); }
STDMETHODIMP CPosPassThru::GetDuration(LONGLONG* pDuration) { PASS_THROUGH(GetDuration(pDuration)); }
STDMETHODIMP CPosPassThru::GetStopPosition(LONGLONG* pStop) { PASS_THROUGH(GetStopPosition(pStop)); }
STDMETHODIMP CPosPassThru::GetCurrentPosition(LONGLONG* pCurrent) { PASS_THROUGH(GetCurrentPosition(pCurrent)); }
STDMETHODIMP CPosPassThru::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                             const GUID* pSourceFormat) {
    PASS_THROUGH(ConvertTimeFormat(pTarget, pTargetFormat, Source, pSourceFormat));
}
STDMETHODIMP CPosPassThru::SetPositions(LONGLONG* pCurrent, DWORD CurrentFlags, LONGLONG* pStop, DWORD StopFlags) {
    PASS_THROUGH(SetPositions(pCurrent, CurrentFlags, pStop, StopFlags));
}
STDMETHODIMP CPosPassThru::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    PASS_THROUGH(GetPositions(pCurrent, pStop));
}
STDMETHODIMP CPosPassThru::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    PASS_THROUGH(GetAvailable(pEarliest, pLatest));
}
STDMETHODIMP CPosPassThru::SetRate(double dRate) {
    // A rate of zero is turned away before the peer is consulted; put_Rate gets the same check
    // through this method.
    if (dRate == 0.0) return E_INVALIDARG;
    PASS_THROUGH(SetRate(dRate));
}
STDMETHODIMP CPosPassThru::GetRate(double* pdRate) { PASS_THROUGH(GetRate(pdRate)); }
STDMETHODIMP CPosPassThru::GetPreroll(LONGLONG* pllPreroll) { PASS_THROUGH(GetPreroll(pllPreroll)); }

namespace {
// Multiplying or dividing by UNITS links the two scales: 15,000,000 units are 1.5 seconds.
REFTIME Seconds(LONGLONG t) { return static_cast<double>(t) / UNITS; }
// The cast truncates toward zero, so half a unit is added away from zero first. Without it, a
// product landing just below a whole number, such as 2,999,999.9999, would lose a unit; the sign
// test does the same for negative times.
LONGLONG Units(REFTIME t) { return static_cast<LONGLONG>(t * UNITS + (t < 0 ? -0.5 : 0.5)); }
}  // namespace

STDMETHODIMP CPosPassThru::GetTypeInfoCount(UINT* pctinfo) {
    CheckPointer(pctinfo, E_POINTER);
    *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP CPosPassThru::get_Duration(REFTIME* plength) {
    CheckPointer(plength, E_POINTER);
    LONGLONG d = 0;
    HRESULT hr = GetDuration(&d);
    // On failure the caller's variable is left untouched; the other getters in seconds work the
    // same way.
    if (SUCCEEDED(hr)) *plength = Seconds(d);
    return hr;
}

STDMETHODIMP CPosPassThru::put_CurrentPosition(REFTIME llTime) {
    LONGLONG t = Units(llTime);
    // Only the start moves. The stop is passed as null with no positioning flags, a pairing that
    // CSourceSeeking::SetPositions accepts, for one.
    return SetPositions(&t, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

STDMETHODIMP CPosPassThru::get_CurrentPosition(REFTIME* pllTime) {
    CheckPointer(pllTime, E_POINTER);
    LONGLONG t = 0;
    HRESULT hr = GetCurrentPosition(&t);
    if (SUCCEEDED(hr)) *pllTime = Seconds(t);
    return hr;
}

STDMETHODIMP CPosPassThru::get_StopTime(REFTIME* pllTime) {
    CheckPointer(pllTime, E_POINTER);
    LONGLONG t = 0;
    HRESULT hr = GetStopPosition(&t);
    if (SUCCEEDED(hr)) *pllTime = Seconds(t);
    return hr;
}

STDMETHODIMP CPosPassThru::put_StopTime(REFTIME llTime) {
    LONGLONG t = Units(llTime);
    // The mirror case: the start is null with no positioning, so only the stop changes.
    return SetPositions(nullptr, AM_SEEKING_NoPositioning, &t, AM_SEEKING_AbsolutePositioning);
}

STDMETHODIMP CPosPassThru::get_PrerollTime(REFTIME* pllTime) {
    CheckPointer(pllTime, E_POINTER);
    LONGLONG t = 0;
    HRESULT hr = GetPreroll(&t);
    if (SUCCEEDED(hr)) *pllTime = Seconds(t);
    return hr;
}

// IMediaSeeking can report a preroll but has no method to set one, so there is nothing to forward
// to.
STDMETHODIMP CPosPassThru::put_PrerollTime(REFTIME) { return E_NOTIMPL; }
STDMETHODIMP CPosPassThru::put_Rate(double dRate) { return SetRate(dRate); }
STDMETHODIMP CPosPassThru::get_Rate(double* pdRate) { return GetRate(pdRate); }

STDMETHODIMP CPosPassThru::CanSeekForward(LONG* pCanSeekForward) {
    CheckPointer(pCanSeekForward, E_POINTER);
    DWORD caps = 0;
    HRESULT hr = GetCapabilities(&caps);
    *pCanSeekForward = SUCCEEDED(hr) && (caps & AM_SEEKING_CanSeekForwards) ? OATRUE : OAFALSE;
    return S_OK;
}

STDMETHODIMP CPosPassThru::CanSeekBackward(LONG* pCanSeekBackward) {
    CheckPointer(pCanSeekBackward, E_POINTER);
    DWORD caps = 0;
    HRESULT hr = GetCapabilities(&caps);
    *pCanSeekBackward = SUCCEEDED(hr) && (caps & AM_SEEKING_CanSeekBackwards) ? OATRUE : OAFALSE;
    return S_OK;
}

HRESULT WINAPI CreatePosPassThru(LPUNKNOWN pAgg, BOOL, IPin* pPin, IUnknown** ppPassThru) {
    CheckPointer(ppPassThru, E_POINTER);
    HRESULT hr = S_OK;
    auto* passThru = new CPosPassThru(TEXT("CPosPassThru"), pAgg, &hr, pPin);
    if (FAILED(hr)) {
        // The object has no references yet, so it is deleted directly instead of released.
        delete passThru;
        *ppPassThru = nullptr;
        return hr;
    }
    *ppPassThru = passThru->NonDelegatingUnknown();
    (*ppPassThru)->AddRef();
    return S_OK;
}
