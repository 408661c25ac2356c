/*
 * Provides the skeleton of a filter and its pins, leaving the choice of pins, media types and
 * buffer sizes to derived classes. A filter exposes its pins through GetPinCount and GetPin, and
 * the two enumerators compare version numbers to notice when pins or types have changed under
 * them. Pins settle a media type while connecting; an output pin then also settles an allocator
 * with the IMemInputPin it feeds. Pins read the run state from their filter, and the filter and
 * its pins are each handed a pointer to a lock that they do not create themselves.
 */
#pragma once
// CBaseFilter and the pin classes, with the pin and media type enumerators.
#include "dshow/base/combase.h"
#include "dshow/base/mtype.h"
#include "dshow/base/reftime.h"

class CBasePin;
class CBaseFilter;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
    // CBasePin::IsStopped reads the protected m_State. Friendship is not inherited, so classes
    // derived from CBasePin have to go through that method.
    friend class CBasePin;

public:
    CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid);
    CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT* phr);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPersist
    STDMETHODIMP GetClassID(CLSID* pClsID) override;
    // IMediaFilter
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;
    // Null is a valid clock by the IMediaFilter contract: the filter then runs unsynchronised, so
    // code that uses m_pClock must allow for null.
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    // tStart is the clock reading at which stream time is zero, in 100 ns units. With tStart
    // 50,000,000 (5 s), a sample stamped 20,000,000 (2 s) is due when the clock reads 70,000,000.
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    virtual HRESULT StreamTime(CRefTime& rtStream);
    // True for paused as well as running, since both differ from State_Stopped. It takes the
    // filter's lock, so m_pLock must not be null and the call can wait for another thread.
    BOOL IsActive() {
        CAutoLock cObjectLock(m_pLock);
        return m_State != State_Stopped;
    }
    // Takes no lock, unlike IsActive, so the answer can be out of date at once unless the caller
    // holds m_pLock.
    BOOL IsStopped() { return m_State == State_Stopped; }
    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    // By COM rules the graph pointer returned in pInfo carries a reference, which the caller must
    // release when it is not null.
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    // A null pGraph tells the filter that it is leaving the graph.
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

    HRESULT NotifyEvent(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);
    // Adds no reference, and gives null when m_pGraph is null. A caller that keeps the pointer
    // must AddRef it.
    IFilterGraph* GetFilterGraph() { return m_pGraph; }
    HRESULT ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt);
    virtual LONG GetPinVersion();
    void IncrementPinVersion();
    virtual int GetPinCount() = 0;
    // Pins are numbered from zero, so valid values run from 0 to GetPinCount() - 1.
    virtual CBasePin* GetPin(int n) = 0;

    // IAMovieSetup
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;
    // Null means there is no registration data; a filter that wants to register itself overrides
    // this.
    virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

protected:
    FILTER_STATE m_State;
    IReferenceClock* m_pClock;
    CRefTime m_tStart;
    CLSID m_clsid;
    CCritSec* m_pLock;
    WCHAR* m_pName;
    // DirectShow's rule is that a filter holds no reference on its graph: the graph already holds
    // its filters, and a reference back would keep both alive for good.
    IFilterGraph* m_pGraph;
    IMediaEventSink* m_pSink;
    LONG m_PinVersion;
};

class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName,
             PIN_DIRECTION dir);
    ~CBasePin() override;

    // IPin and IQualityControl each bring an IUnknown; these definitions override both and send
    // calls to the owner, so identity stays single under aggregation.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;

    // IPin
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    // The filter pointer in pInfo comes back with a reference for the caller to release.
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
    // The string is allocated for the caller, who frees it with CoTaskMemFree. The filter's
    // FindPin should accept the same string, as saved graphs rely on it to find pins again.
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    // E_NOTIMPL is a meaningful answer here: it tells the graph to assume that every input pin
    // connects to every output pin.
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    // Accepts the call and does nothing. CBaseInputPin keeps this version, so a filter that must
    // pass the end of the stream on overrides it in its input pin.
    STDMETHODIMP EndOfStream() override { return S_OK; }
    // Left pure because a flush is handled differently by direction; CBaseInputPin and
    // CBaseOutputPin each supply their own pair.
    STDMETHODIMP BeginFlush() override = 0;
    STDMETHODIMP EndFlush() override = 0;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    // IQualityControl
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;
    STDMETHODIMP SetSink(IQualityControl* piqc) override;

    BOOL IsConnected() const { return m_Connected != nullptr; }
    // Adds no reference, unlike ConnectedTo, so the pointer is only good while the connection
    // lasts.
    IPin* GetConnected() const { return m_Connected; }
    BOOL IsStopped() const { return m_pFilter->m_State == State_Stopped; }
    virtual LONG GetMediaTypeVersion();
    void IncrementTypeVersion();
    // These defaults succeed, so a pin with nothing to prepare or release on a state change need
    // not override them.
    virtual HRESULT Active() { return NOERROR; }
    virtual HRESULT Inactive() { return NOERROR; }
    virtual HRESULT Run(REFERENCE_TIME) { return NOERROR; }
    virtual HRESULT CheckMediaType(const CMediaType*) = 0;
    virtual HRESULT SetMediaType(const CMediaType*);
    virtual HRESULT CheckConnect(IPin*);
    virtual HRESULT BreakConnect();
    virtual HRESULT CompleteConnect(IPin* pReceivePin);
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType);
    REFERENCE_TIME CurrentStopTime() const { return m_tStop; }
    REFERENCE_TIME CurrentStartTime() const { return m_tStart; }
    double CurrentRate() const { return m_dRate; }
    LPWSTR Name() { return m_pName; }
    BOOL CanReconnectWhenActive() const { return m_bCanReconnectWhenActive; }
    void SetReconnectWhenActive(BOOL bCanReconnect) { m_bCanReconnectWhenActive = bCanReconnect; }
    // Gives the pin's own object, not a copy: writing through it changes m_mt without going
    // through SetMediaType.
    CMediaType& CurrentMediaType() { return m_mt; }

protected:
    virtual HRESULT DisconnectInternal();
    virtual HRESULT AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt);
    virtual HRESULT TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum);
    virtual HRESULT AttemptConnection(IPin* pReceivePin, const CMediaType* pmt);

    WCHAR* m_pName;
    IPin* m_Connected;
    PIN_DIRECTION m_dir;
    CCritSec* m_pLock;
    bool m_bRunTimeError;
    bool m_bCanReconnectWhenActive;
    bool m_bTryMyTypesFirst;
    CBaseFilter* m_pFilter;
    IQualityControl* m_pQSink;
    LONG m_TypeVersion;
    CMediaType m_mt;
    CRefTime m_tStart;
    CRefTime m_tStop;
    double m_dRate;
};

// Counts its own references in m_cRef and is not built on CUnknown, so it cannot be aggregated.
class CEnumPins : public IEnumPins {
public:
    CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnumPins);
    virtual ~CEnumPins();
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cPins) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** ppEnum) override;
    // Not part of IEnumPins, so it can be called only through a CEnumPins pointer.
    STDMETHODIMP Refresh();

private:
    // A position taken under an older version may no longer match the filter's pins. With 3 stored
    // and the filter now at 4, this is TRUE.
    BOOL AreWeOutOfSync() const { return m_pFilter->GetPinVersion() != m_Version; }
    int m_Position;
    int m_PinCount;
    CBaseFilter* m_pFilter;
    LONG m_Version;
    LONG m_cRef;
};

class CEnumMediaTypes : public IEnumMediaTypes {
public:
    CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnumMediaTypes);
    virtual ~CEnumMediaTypes();
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cMediaTypes) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) override;

private:
    // The same test against the pin's type list: a pin whose types change must change its version,
    // or enumerators go on with stale positions.
    BOOL AreWeOutOfSync() const { return m_pPin->GetMediaTypeVersion() != m_Version; }
    int m_Position;
    CBasePin* m_pPin;
    LONG m_Version;
    LONG m_cRef;
};

// Supplies both flush methods, so a concrete output pin still has to provide CheckMediaType and
// DecideBufferSize.
class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** pAlloc);
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* ppropInputRequest) = 0;
    virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                                      DWORD dwFlags);
    virtual HRESULT Deliver(IMediaSample*);
    virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;
    STDMETHODIMP EndOfStream() override;
    virtual HRESULT DeliverEndOfStream();
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

protected:
    IMemAllocator* m_pAllocator;
    IMemInputPin* m_pInputPin;
};

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);
    ~CBaseInputPin() override;

    // Declared again because IMemInputPin adds another IUnknown base, whose methods must go to the
    // same owner.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, LONG nSamples, LONG* nSamplesProcessed) override;
    STDMETHODIMP ReceiveCanBlock() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    // When TRUE, samples must not be altered in place; a filter that changes data has to copy it
    // first.
    BOOL IsReadOnly() const { return m_bReadOnly; }
    BOOL IsFlushing() const { return m_bFlushing; }
    virtual HRESULT CheckStreaming();
    HRESULT PassNotify(Quality& q);
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;
    HRESULT Inactive() override;
    // Points into the pin itself, so the contents last only until the next sample's properties
    // replace them.
    AM_SAMPLE2_PROPERTIES* SampleProps() { return &m_SampleProps; }
    HRESULT BreakConnect() override;

protected:
    IMemAllocator* m_pAllocator;
    BYTE m_bReadOnly;
    BYTE m_bFlushing;
    AM_SAMPLE2_PROPERTIES m_SampleProps;

private:
    // The media type read from a sample without IMediaSample2, freed with the next one.
    AM_MEDIA_TYPE* m_pOwnedSampleType = nullptr;
};
