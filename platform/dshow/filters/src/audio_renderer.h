#pragma once
// Audio Renderer ("Default DirectSound Device"): presents PCM samples at their times and
// is the graph's reference clock when present. It plays through ALSA when a playback
// device opens (see audio_playback.h); without one it renders silently at the clock's pace.
#include "audio_playback.h"
#include "render_base.h"
#include "sample_keeper.h"

namespace dshow::filters {

class AudioRenderer : public RenderBase, public IReferenceClock, public IBasicAudio, public IRendererStats {
public:
    AudioRenderer(LPUNKNOWN pUnk, REFCLSID clsid, HRESULT* phr);
    ~AudioRenderer() override;
    static HRESULT CreateDirectSound(LPUNKNOWN outer, REFIID riid, void** ppv);
    static HRESULT CreateWaveOut(LPUNKNOWN outer, REFIID riid, void** ppv);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT DoRenderSample(IMediaSample* pSample) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;
    void OnEndOfStream() override;
    void OnFlushed() override;
    // Whether the running stream is heard through a device (for tests).
    bool PlayingThroughDevice();

    // IReferenceClock: a monotonic clock the audio is paced against.
    STDMETHODIMP GetTime(REFERENCE_TIME* pTime) override;
    STDMETHODIMP AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
                            DWORD_PTR* pdwAdviseCookie) override;
    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, HSEMAPHORE hSemaphore,
                                DWORD_PTR* pdwAdviseCookie) override;
    STDMETHODIMP Unadvise(DWORD_PTR dwAdviseCookie) override;

    // IBasicAudio: kept; volume in hundredths of a decibel (0 loudest), balance -10000..10000.
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP put_Volume(LONG lVolume) override;
    STDMETHODIMP get_Volume(LONG* plVolume) override;
    STDMETHODIMP put_Balance(LONG lBalance) override;
    STDMETHODIMP get_Balance(LONG* plBalance) override;

    // IRendererStats
    STDMETHODIMP GetSamplesRendered(LONG* pCount) override { return m_kept.Count(pCount); }
    STDMETHODIMP GetLastSample(BYTE* buffer, LONG cb, LONG* pcbSize) override {
        return m_kept.Last(buffer, cb, pcbSize);
    }
    STDMETHODIMP GetRenderedType(AM_MEDIA_TYPE* pmt) override { return m_pin->ConnectionMediaType(pmt); }

private:
    IReferenceClock* m_clockImpl = nullptr;
    LONG m_volume = 0;
    LONG m_balance = 0;
    SampleKeeper m_kept;
    AudioPlayback m_playback;  // opened by a pause from stopped, used under m_renderLock
};

}  // namespace dshow::filters
