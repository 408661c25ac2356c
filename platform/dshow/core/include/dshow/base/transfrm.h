/*
 * Divides a transform between two pins that face the neighbouring filters and one filter object
 * that makes the decisions. Pins keep a pointer back to the filter, and many pin methods have a
 * filter counterpart that takes a PIN_DIRECTION to tell the two sides apart. On the data path,
 * Receive takes the input sample, InitializeOutputSample obtains an output one and Transform fills
 * it. The filter and its pins are friends, so they share the streaming flags, locks and pin
 * pointers directly.
 */
#pragma once
// CTransformFilter: one input, one output, a separate output buffer per sample.
// A derived filter writes CheckInputType, CheckTransform, DecideBufferSize, GetMediaType
// and Transform.
#include "dshow/base/allocator.h"

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
    friend class CTransformFilter;

public:
    CTransformInputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr, LPCWSTR pName);
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT CheckMediaType(const CMediaType* mtIn) override;
    HRESULT SetMediaType(const CMediaType* mt) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    HRESULT CheckStreaming() override;
    // Returns a reference to the pin's own type, not a copy, so a caller that writes through it
    // changes the pin.
    CMediaType& CurrentMediaType() { return m_mt; }

protected:
    CTransformFilter* m_pTransformFilter;
};

class CTransformOutputPin : public CBaseOutputPin {
    friend class CTransformFilter;

public:
    // Holds the object that answers seeking requests for this pin, as an IUnknown.
    // CreatePosPassThru makes such objects.
    IUnknown* m_pPosition;

    CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr, LPCWSTR pName);
    ~CTransformOutputPin() override;
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT CheckMediaType(const CMediaType* mtOut) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;
    CMediaType& CurrentMediaType() { return m_mt; }

protected:
    CTransformFilter* m_pTransformFilter;
};

class CTransformFilter : public CBaseFilter {
public:
    CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid);
    ~CTransformFilter() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // Not pure, unlike the four methods after it: CTransInPlaceFilter works through a one-sample
    // Transform and leaves this one alone.
    virtual HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut);
    virtual HRESULT CheckInputType(const CMediaType* mtIn) = 0;
    virtual HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) = 0;
    // By DirectShow convention positions count from 0, and an index past the last type returns
    // VFW_S_NO_MORE_ITEMS, which ends the enumeration. That is a success code, so callers must
    // compare with S_OK rather than use SUCCEEDED.
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) = 0;

    // StartStreaming and StopStreaming are optional hooks for a derived filter to acquire and
    // release what it needs while streaming.
    virtual HRESULT StartStreaming();
    virtual HRESULT StopStreaming();
    virtual HRESULT AlterQuality(Quality q);
    virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt);
    virtual HRESULT CheckConnect(PIN_DIRECTION dir, IPin* pPin);
    virtual HRESULT BreakConnect(PIN_DIRECTION dir);
    virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin);
    virtual HRESULT Receive(IMediaSample* pSample);
    // On success the caller owns a reference to *ppOutSample and has to release it after delivery.
    HRESULT InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample);
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    CCritSec* pStateLock() { return &m_csFilter; }

protected:
    BOOL m_bEOSDelivered;
    BOOL m_bSampleSkipped;
    BOOL m_bQualityChanged;
    CCritSec m_csFilter;
    // A second lock, separate from m_csFilter, so that streaming calls can be serialised without
    // holding the state lock that pStateLock hands out.
    CCritSec m_csReceive;

    friend class CTransformInputPin;
    friend class CTransformOutputPin;
    // CTransInPlaceFilter downcasts both pointers without a check, so a filter derived from it
    // must put in-place pins here.
    CTransformInputPin* m_pInput;
    CTransformOutputPin* m_pOutput;
};
