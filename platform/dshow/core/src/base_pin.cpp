// CBasePin: connection negotiation, and the media type enumerator.
#include <cstring>
#include "dshow/streams.h"

// Negotiates a connection between two pins and keeps the agreed media type. Connect leads through
// AgreeMediaType and TryMediaTypes to AttemptConnection, which tries one type at a time and calls
// the other pin's ReceiveConnection. Derived pins steer this through CheckMediaType, GetMediaType,
// CheckConnect, CompleteConnect and BreakConnect. m_Connected holds a reference to the peer and
// marks the pin as connected, so failed attempts clear it. CEnumMediaTypes lists a pin's types by
// calling GetMediaType with rising positions and stops serving them when the type version changes.
CBasePin::CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT*, LPCWSTR pName,
                   PIN_DIRECTION dir)
    : CUnknown(pObjectName, nullptr),
      m_pName(nullptr),
      m_Connected(nullptr),
      m_dir(dir),
      m_pLock(pLock),
      m_bRunTimeError(false),
      m_bCanReconnectWhenActive(false),
      m_bTryMyTypesFirst(false),
      m_pFilter(pFilter),
      m_pQSink(nullptr),
      m_TypeVersion(1),
      m_tStart(),
      m_tStop(static_cast<REFERENCE_TIME>(MAX_TIME)),
      m_dRate(1.0) {
    if (pName) {
        size_t n = 0;
        while (pName[n]) ++n;
        m_pName = new WCHAR[n + 1];
        std::memcpy(m_pName, pName, (n + 1) * sizeof(WCHAR));
    }
}

CBasePin::~CBasePin() {
    delete[] m_pName;
    if (m_Connected) m_Connected->Release();
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IPin)) return GetInterface(static_cast<IPin*>(this), ppv);
    if (IsEqualIID(riid, IID_IQualityControl)) return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Pins live as long as their filter: their references are the filter's.
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }
// Releasing a pin can therefore drop the last reference to the filter.
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    CheckPointer(pReceivePin, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
    CMediaType partial;
    if (pmt) partial = *pmt;
    // A null type means any type will do; a partial one limits which candidates are tried.
    HRESULT hr = AgreeMediaType(pReceivePin, pmt ? &partial : nullptr);
    if (FAILED(hr)) return hr;
    return NOERROR;
}

// m_Connected and the type are set before the peer is asked, so ReceiveConnection and
// CompleteConnect find this pin already filled in. Only NOERROR from CheckMediaType accepts a
// type; another success code such as S_FALSE becomes VFW_E_TYPE_NOT_ACCEPTED.
HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt) {
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    if (hr == NOERROR) {
        m_Connected = pReceivePin;
        m_Connected->AddRef();
        hr = SetMediaType(pmt);
        if (SUCCEEDED(hr)) {
            hr = pReceivePin->ReceiveConnection(static_cast<IPin*>(this), pmt);
            if (SUCCEEDED(hr)) {
                hr = CompleteConnect(pReceivePin);
                if (SUCCEEDED(hr)) return hr;
                // The peer has already accepted at this point, so it must be told to let go before
                // this side is undone.
                pReceivePin->Disconnect();
            }
        }
    } else if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) {
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    }
    if (m_Connected) {
        m_Connected->Release();
        m_Connected = nullptr;
    }
    // Here BreakConnect runs with m_Connected already null, while DisconnectInternal calls it with
    // the peer still set. Overrides must cope with both, and with being called once per failed
    // candidate even though no connection was completed.
    BreakConnect();
    return hr;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum) {
    HRESULT hr = pEnum->Reset();
    if (FAILED(hr)) return hr;
    HRESULT hrFailure = S_OK;
    for (;;) {
        AM_MEDIA_TYPE* pMediaType = nullptr;
        ULONG ulMediaCount = 0;
        hr = pEnum->Next(1, &pMediaType, &ulMediaCount);
        // Any result other than S_OK ends the list. If no candidate left a more specific error,
        // the answer is VFW_E_NO_ACCEPTABLE_TYPES.
        if (hr != S_OK) {
            if (S_OK == hrFailure) hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
            return hrFailure;
        }
        // Copying first lets the enumerator's block be freed here, ahead of every way out of the
        // loop.
        CMediaType candidate(*pMediaType);
        DeleteMediaType(pMediaType);
        if (pmt == nullptr || candidate.MatchesPartial(pmt)) {
            hr = AttemptConnection(pReceivePin, &candidate);
            if (SUCCEEDED(hr)) return hr;
            // Keep the most telling failure.
            if (hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED) hrFailure = hr;
        }
    }
}

HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt) {
    // A fully specified type gets a single attempt, with no search through either pin's list.
    if (pmt && !pmt->IsPartiallySpecified()) return AttemptConnection(pReceivePin, pmt);
    HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int i = 0; i < 2; i++) {
        IEnumMediaTypes* pEnumMediaTypes = nullptr;
        HRESULT hr;
        // The flag picks the order. When false it equals 0, so pass 0 uses the receiving pin's
        // types and pass 1 this pin's own; when true it equals 1 and the passes swap.
        if (i == static_cast<int>(m_bTryMyTypesFirst)) hr = pReceivePin->EnumMediaTypes(&pEnumMediaTypes);
        else hr = EnumMediaTypes(&pEnumMediaTypes);
        if (SUCCEEDED(hr)) {
            hr = TryMediaTypes(pReceivePin, pmt, pEnumMediaTypes);
            pEnumMediaTypes->Release();
            if (SUCCEEDED(hr)) return NOERROR;
            if (hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED && hr != VFW_E_NO_ACCEPTABLE_TYPES)
                hrFailure = hr;
        }
    }
    return hrFailure;
}

// The receiving half of AttemptConnection, following the same order of check, store and complete.
// On failure it undoes its own side, so the connecting pin calls Disconnect only after this has
// succeeded.
STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    CheckPointer(pConnector, E_POINTER);
    CheckPointer(pmt, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType type(*pmt);
    hr = CheckMediaType(&type);
    if (hr != NOERROR) {
        BreakConnect();
        if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) hr = VFW_E_TYPE_NOT_ACCEPTED;
        return hr;
    }
    m_Connected = pConnector;
    m_Connected->AddRef();
    hr = SetMediaType(&type);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(pConnector);
        if (SUCCEEDED(hr)) return NOERROR;
    }
    m_Connected->Release();
    m_Connected = nullptr;
    BreakConnect();
    return hr;
}

STDMETHODIMP CBasePin::Disconnect() {
    CAutoLock cObjectLock(m_pLock);
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
}

HRESULT CBasePin::DisconnectInternal() {
    if (m_Connected) {
        // BreakConnect goes first so that an override can still reach the peer through
        // m_Connected. If it fails, the connection stays in place.
        HRESULT hr = BreakConnect();
        if (FAILED(hr)) return hr;
        m_Connected->Release();
        m_Connected = nullptr;
        return S_OK;
    }
    return S_FALSE;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pPin) {
    CheckPointer(pPin, E_POINTER);
    IPin* pConnected = m_Connected;
    *pPin = pConnected;
    if (!pConnected) return VFW_E_NOT_CONNECTED;
    pConnected->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    CheckPointer(pmt, E_POINTER);
    CAutoLock cObjectLock(m_pLock);
    // m_mt isn't cleared on disconnect, so the connection is tested and not the type. An
    // unconnected pin fills in an empty type with fixed samples of size 1.
    if (IsConnected()) return CopyMediaType(pmt, &m_mt);
    std::memset(pmt, 0, sizeof *pmt);
    pmt->lSampleSize = 1;
    pmt->bFixedSizeSamples = TRUE;
    return VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
    CheckPointer(pInfo, E_POINTER);
    pInfo->pFilter = m_pFilter;
    if (m_pFilter) m_pFilter->AddRef();
    std::memset(pInfo->achName, 0, sizeof pInfo->achName);
    if (m_pName) {
        size_t n = 0;
        while (m_pName[n] && n < MAX_PIN_NAME - 1) {
            pInfo->achName[n] = m_pName[n];
            ++n;
        }
    }
    pInfo->dir = m_dir;
    return NOERROR;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
    CheckPointer(pPinDir, E_POINTER);
    *pPinDir = m_dir;
    return NOERROR;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id) {
    CheckPointer(Id, E_POINTER);
    *Id = com::CoTaskStrDup(m_pName ? std::u16string(m_pName) : std::u16string());
    return *Id ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
    CheckPointer(pmt, E_POINTER);
    CMediaType type(*pmt);
    HRESULT hr = CheckMediaType(&type);
    // The question is yes or no, so every failure becomes S_FALSE, itself a success code; callers
    // must compare with S_OK.
    if (FAILED(hr)) return S_FALSE;
    return hr;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    CheckPointer(ppEnum, E_POINTER);
    *ppEnum = new CEnumMediaTypes(this, nullptr);
    return NOERROR;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter*, Quality) { return E_NOTIMPL; }

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc) {
    CAutoLock cObjectLock(m_pLock);
    // No reference is taken, so the sink must outlive its use here.
    m_pQSink = piqc;
    return NOERROR;
}

LONG CBasePin::GetMediaTypeVersion() { return m_TypeVersion; }
void CBasePin::IncrementTypeVersion() { InterlockedIncrement(&m_TypeVersion); }

HRESULT CBasePin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = m_mt.Set(*pmt);
    return FAILED(hr) ? hr : NOERROR;
}

HRESULT CBasePin::CheckConnect(IPin* pPin) {
    PIN_DIRECTION pd;
    pPin->QueryDirection(&pd);
    if (pd == m_dir) return VFW_E_INVALID_DIRECTION;
    return NOERROR;
}

HRESULT CBasePin::BreakConnect() { return NOERROR; }
HRESULT CBasePin::CompleteConnect(IPin*) { return NOERROR; }
// Any result but S_OK ends an enumeration, so a pin that doesn't override this offers no types and
// relies on the other pin's list.
HRESULT CBasePin::GetMediaType(int, CMediaType*) { return E_UNEXPECTED; }

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnumMediaTypes)
    : m_Position(0), m_pPin(pPin), m_cRef(1) {
    // The pin passes this reference on to its filter, which keeps both alive while the enumerator
    // exists.
    m_pPin->AddRef();
    if (pEnumMediaTypes) {
        m_Position = pEnumMediaTypes->m_Position;
        m_Version = pEnumMediaTypes->m_Version;
    } else {
        m_Version = m_pPin->GetMediaTypeVersion();
    }
}

CEnumMediaTypes::~CEnumMediaTypes() { m_pPin->Release(); }

STDMETHODIMP CEnumMediaTypes::QueryInterface(REFIID riid, void** ppv) {
    CheckPointer(ppv, E_POINTER);
    if (IsEqualIID(riid, IID_IEnumMediaTypes) || IsEqualIID(riid, IID_IUnknown)) {
        *ppv = static_cast<IEnumMediaTypes*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

STDMETHODIMP_(ULONG) CEnumMediaTypes::Release() {
    LONG cRef = InterlockedDecrement(&m_cRef);
    if (cRef == 0) delete this;
    return static_cast<ULONG>(cRef);
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) {
    CheckPointer(ppMediaTypes, E_POINTER);
    if (pcFetched) *pcFetched = 0;
    else if (cMediaTypes > 1) return E_INVALIDARG;
    if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG fetched = 0;
    // The number of types isn't known beforehand, so GetMediaType is called until it stops
    // returning S_OK. A pin with 2 types asked for 3 gives 2 and S_FALSE. The caller frees each
    // copy with DeleteMediaType, as TryMediaTypes does.
    while (fetched < cMediaTypes) {
        CMediaType cmt;
        if (m_pPin->GetMediaType(m_Position++, &cmt) != S_OK) break;
        AM_MEDIA_TYPE* copy = CreateMediaType(&cmt);
        if (!copy) break;
        ppMediaTypes[fetched++] = copy;
    }
    if (pcFetched) *pcFetched = fetched;
    return fetched == cMediaTypes ? NOERROR : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG cMediaTypes) {
    if (cMediaTypes == 0) return S_OK;
    if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    // Moves first, then probes the last position skipped. From 0 with 2 types, Skip(2) probes
    // index 1 and returns S_OK; Skip(3) probes index 2 and returns S_FALSE, with the position left
    // at 3. CEnumPins::Skip, by contrast, stays put on S_FALSE.
    m_Position += static_cast<int>(cMediaTypes);
    CMediaType cmt;
    return m_pPin->GetMediaType(m_Position - 1, &cmt) == S_OK ? S_OK : S_FALSE;
}

// Adopts the pin's current type version, so an enumerator that had gone out of sync works again
// from the first type.
STDMETHODIMP CEnumMediaTypes::Reset() {
    m_Position = 0;
    m_Version = m_pPin->GetMediaTypeVersion();
    return NOERROR;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum) {
    CheckPointer(ppEnum, E_POINTER);
    if (AreWeOutOfSync()) {
        *ppEnum = nullptr;
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    *ppEnum = new CEnumMediaTypes(m_pPin, this);
    return NOERROR;
}
