// Audio Renderer ("Default DirectSound Device").
#include "audio_renderer.h"
#include "registration.h"

namespace dshow::filters {

AudioRenderer::AudioRenderer(LPUNKNOWN pUnk, REFCLSID clsid, HRESULT* phr)
    : RenderBase("Audio Renderer", pUnk, clsid, true, phr) {
    // The four IReferenceClock methods forward to this clock without checking it, so a failure to
    // create it is reported through phr.
    HRESULT hr = CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                                  reinterpret_cast<void**>(&m_clockImpl));
    if (FAILED(hr) && phr) *phr = hr;
}

AudioRenderer::~AudioRenderer() {
    if (m_clockImpl) m_clockImpl->Release();
}

HRESULT AudioRenderer::CreateDirectSound(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new AudioRenderer(outer, CLSID_DSoundRender, &hr), hr, riid, ppv);
}

HRESULT AudioRenderer::CreateWaveOut(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    return FinishCreate(new AudioRenderer(outer, CLSID_AudioRender, &hr), hr, riid, ppv);
}

STDMETHODIMP AudioRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IReferenceClock)) return GetInterface(static_cast<IReferenceClock*>(this), ppv);
    if (IsEqualIID(riid, IID_IBasicAudio)) return GetInterface(static_cast<IBasicAudio*>(this), ppv);
    if (IsEqualIID(riid, IID_IRendererStats)) return GetInterface(static_cast<IRendererStats*>(this), ppv);
    return RenderBase::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT AudioRenderer::CheckMediaType(const CMediaType* pmt) {
    // The 2 bytes subtracted are the trailing cbSize, which a plain PCM format block may leave
    // out.
    if (pmt->majortype != MEDIATYPE_Audio || pmt->formattype != FORMAT_WaveFormatEx || !pmt->pbFormat ||
        pmt->cbFormat < sizeof(WAVEFORMATEX) - 2)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(pmt->pbFormat);
    // These are the tags and sample sizes FormatOf in audio_playback.cpp can map, so no accepted
    // type fails there for its sample format.
    bool pcm = wfx->wFormatTag == WAVE_FORMAT_PCM && (wfx->wBitsPerSample == 8 || wfx->wBitsPerSample == 16 ||
                                                      wfx->wBitsPerSample == 24 || wfx->wBitsPerSample == 32);
    bool fl = wfx->wFormatTag == WAVE_FORMAT_IEEE_FLOAT && wfx->wBitsPerSample == 32;
    // The block size must agree with the other fields, since playback counts frames by it: stereo
    // 16-bit needs 2 * 16 / 8 = 4.
    if (!(pcm || fl) || wfx->nChannels == 0 || wfx->nChannels > 8 || wfx->nSamplesPerSec == 0 ||
        wfx->nBlockAlign != wfx->nChannels * wfx->wBitsPerSample / 8)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

STDMETHODIMP AudioRenderer::Pause() {
    // Only a pause from stopped opens the device and resets the kept samples; pausing a running
    // graph leaves both as they are.
    if (m_State == State_Stopped) {
        m_kept.Reset();
        CAutoLock guard(&m_renderLock);
        const CMediaType& mt = m_pin->CurrentMediaType();
        // The device is opened before the base class pauses, so it is ready when samples arrive.
        // The result is ignored on purpose: without a device the renderer runs silently.
        if (m_pin->IsConnected() && mt.pbFormat) m_playback.Open(*reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat));
    }
    return RenderBase::Pause();
}

STDMETHODIMP AudioRenderer::Stop() {
    HRESULT hr = RenderBase::Stop();
    // Playback is used under this lock, so the device is not closed in the middle of a write. It
    // is taken only after RenderBase::Stop has returned.
    CAutoLock guard(&m_renderLock);
    m_playback.Close();
    return hr;
}

// Blocks until the queued sound has been heard, so the end of the stream is not cut off.
void AudioRenderer::OnEndOfStream() { m_playback.Drain(); }

// Sound queued before the flush must not be heard after it; the device stays open for what
// follows.
void AudioRenderer::OnFlushed() { m_playback.Discard(); }

bool AudioRenderer::PlayingThroughDevice() { return m_playback.IsOpen(); }

HRESULT AudioRenderer::DoRenderSample(IMediaSample* pSample) {
    // Done before playing and whether or not a device is open, so IRendererStats works for a
    // silent renderer too.
    m_kept.Keep(pSample, true);
    BYTE* data = nullptr;
    // Write returns at once without a device and closes it on an error it cannot recover from. The
    // result stays S_OK either way, so losing the device does not end the stream.
    if (SUCCEEDED(pSample->GetPointer(&data))) m_playback.Write(data, pSample->GetActualDataLength());
    return S_OK;
}

// Time comes from the system clock object, not from the playback position, so it runs on with no
// device open.
STDMETHODIMP AudioRenderer::GetTime(REFERENCE_TIME* pTime) { return m_clockImpl->GetTime(pTime); }

STDMETHODIMP AudioRenderer::AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
                                       DWORD_PTR* pdwAdviseCookie) {
    return m_clockImpl->AdviseTime(baseTime, streamTime, hEvent, pdwAdviseCookie);
}

STDMETHODIMP AudioRenderer::AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, HSEMAPHORE hSemaphore,
                                           DWORD_PTR* pdwAdviseCookie) {
    return m_clockImpl->AdvisePeriodic(startTime, periodTime, hSemaphore, pdwAdviseCookie);
}

STDMETHODIMP AudioRenderer::Unadvise(DWORD_PTR dwAdviseCookie) { return m_clockImpl->Unadvise(dwAdviseCookie); }

STDMETHODIMP AudioRenderer::GetTypeInfoCount(UINT* pctinfo) {
    CheckPointer(pctinfo, E_POINTER);
    *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP AudioRenderer::put_Volume(LONG lVolume) {
    // The range runs from -10000 to 0, so -600 (6 dB down) is kept while 1 is refused and leaves
    // the earlier value in place.
    if (lVolume < -10000 || lVolume > 0) return E_INVALIDARG;
    m_volume = lVolume;
    return S_OK;
}

STDMETHODIMP AudioRenderer::get_Volume(LONG* plVolume) {
    CheckPointer(plVolume, E_POINTER);
    *plVolume = m_volume;
    return S_OK;
}

STDMETHODIMP AudioRenderer::put_Balance(LONG lBalance) {
    // Unlike the volume, balance runs to both sides of its centre at 0; a value out of range
    // changes nothing.
    if (lBalance < -10000 || lBalance > 10000) return E_INVALIDARG;
    m_balance = lBalance;
    return S_OK;
}

STDMETHODIMP AudioRenderer::get_Balance(LONG* plBalance) {
    CheckPointer(plBalance, E_POINTER);
    *plBalance = m_balance;
    return S_OK;
}

}  // namespace dshow::filters
