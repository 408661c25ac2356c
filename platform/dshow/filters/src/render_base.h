#pragma once
// A sink filter with one input pin: the base of the null, video and audio renderers.
// With clock sync on, each sample is held until the graph's clock reaches its start
// time; a paused renderer holds the first sample until it runs, stops or flushes.
// Seeking (IMediaSeeking, IMediaPosition) is passed upstream through the input pin.
#include <memory>
#include "dshow/streams.h"

namespace dshow::filters {

class RenderBase;

class RenderInputPin : public CBaseInputPin {
public:
    RenderInputPin(RenderBase* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

private:
    RenderBase* m_renderer;
};

class RenderBase : public CBaseFilter, public IAMFilterMiscFlags {
public:
    RenderBase(LPCTSTR name, LPUNKNOWN pUnk, REFCLSID clsid, bool syncToClock, HRESULT* phr);
    ~RenderBase() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin.get() : nullptr; }

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    virtual HRESULT SetMediaType(const CMediaType*) { return S_OK; }
    // Presents one sample at its time; called on the streaming thread.
    virtual HRESULT DoRenderSample(IMediaSample* pSample) = 0;
    // A sample that arrived while paused, before it is held (a video renderer shows it
    // as the still picture of the paused position).
    virtual void OnPausedSample(IMediaSample*) {}
    virtual void OnEndOfStream() {}
    // After a flush, with no sample being rendered.
    virtual void OnFlushed() {}

    HRESULT ReceiveSample(IMediaSample* pSample);
    HRESULT EndOfStreamReached();
    void Flushing(bool on);

protected:
    CCritSec m_lock;
    CCritSec m_renderLock;
    std::unique_ptr<RenderInputPin> m_pin;
    bool m_syncToClock;

private:
    // Waits until the sample may be shown; false when interrupted (stop, flush).
    bool WaitForPresentation(IMediaSample* pSample);
    CUnknown* m_position = nullptr;  // the seeking pass-through, made when first asked for
    HANDLE m_interrupt;              // manual: set on stop, flush and state changes
    HANDLE m_clockEvent;             // auto: the clock's advise
    bool m_flushing = false;
    bool m_eosSent = false;
};

}  // namespace dshow::filters
