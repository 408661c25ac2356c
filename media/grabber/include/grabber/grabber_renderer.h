#pragma once
// The frame grabber's renderer: a COM object owning a filter with one RGB24 input pin,
// whose first sample after a seek goes to the grab's callback.
#include <atomic>

#include "dshow/streams.h"
#include "grabber/grabber_types.h"

class CGrabberRenderer;

class CGrabberInputPin : public CBaseInputPin {
public:
    CGrabberInputPin(CGrabberRenderer* renderer, CBaseFilter* filter, CCritSec* filterLock, CCritSec* receiveLock,
                     HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    STDMETHODIMP ReceiveCanBlock() override { return S_FALSE; }
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Receive(IMediaSample* sample) override;

private:
    CGrabberRenderer* m_renderer;
    CCritSec* m_receiveLock;
};

class CGrabberFilter : public CBaseFilter {
public:
    CGrabberFilter(CGrabberRenderer* renderer, LPUNKNOWN owner, CCritSec* lock, HRESULT* phr);
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;

private:
    CGrabberRenderer* m_renderer;
};

// Owns the filter and its pin; the filter's IUnknown is this object's, so the graph's
// reference on the filter keeps it.
class CGrabberRenderer : public CUnknown, public grabber::RendererControl {
public:
    CGrabberRenderer(LPUNKNOWN owner, HRESULT* phr);
    ~CGrabberRenderer() override;
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    CGrabberInputPin* Pin() const { return m_pPin; }

    // grabber::RendererControl: what the grabber hands over before it runs the graph,
    // and takes back after.
    ULONG AddRefRenderer() override { return NonDelegatingAddRef(); }
    ULONG ReleaseRenderer() override { return NonDelegatingRelease(); }
    IBaseFilter* Filter() override { return m_pFilter; }
    void SetFramesMode(BOOL frames) override { m_framesMode = frames; }
    void SetDurations(LONGLONG frameDuration, LONGLONG mediaDuration) override;
    void Arm(LONGLONG start, LONGLONG stop, GrabberCallback callback, void* userData) override;
    void Disarm() override;
    BOOL Delivered() const override { return m_delivered.load(); }
    const BITMAPINFOHEADER& VideoHeader() const override { return m_videoHeader; }

    // The pin's part.
    void SetVideoHeader(const BITMAPINFOHEADER& header) { m_videoHeader = header; }
    HRESULT Deliver(IMediaSample* sample);

private:
    CCritSec m_filterLock;
    CCritSec m_receiveLock;
    CGrabberFilter* m_pFilter = nullptr;
    CGrabberInputPin* m_pPin = nullptr;
    CPosPassThru* m_pPosition = nullptr;
    BITMAPINFOHEADER m_videoHeader{};
    GrabberCallback m_callback = nullptr;
    void* m_userData = nullptr;
    std::atomic<BOOL> m_delivered{FALSE};
    BOOL m_framesMode = FALSE;
    LONGLONG m_frameDuration = 0;
    LONGLONG m_mediaDuration = 0;
    LONGLONG m_start = -1;
    LONGLONG m_stop = -1;
};
