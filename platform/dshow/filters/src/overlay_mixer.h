#pragma once
// Overlay Mixer: takes the stream of a video-port pin and shows it like the video
// renderer (IVideoWindow, IRendererStats), its input pin configured through
// IMixerPinConfig. Its output offers the overlay type to a video renderer, which
// completes the path a capture graph builder renders; no samples flow there, only the
// end of the stream.
#include "video_renderer.h"

namespace dshow::filters {

class OverlayMixer;

class MixerInputPin : public RenderInputPin, public IMixerPinConfig {
public:
    MixerInputPin(OverlayMixer* mixer, CCritSec* lock, HRESULT* phr);
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP SetRelativePosition(DWORD dwLeft, DWORD dwTop, DWORD dwRight, DWORD dwBottom) override;
    STDMETHODIMP GetRelativePosition(DWORD* pdwLeft, DWORD* pdwTop, DWORD* pdwRight, DWORD* pdwBottom) override;
    STDMETHODIMP SetZOrder(DWORD dwZOrder) override;
    STDMETHODIMP GetZOrder(DWORD* pdwZOrder) override;
    STDMETHODIMP SetColorKey(COLORKEY* pColorKey) override;
    STDMETHODIMP GetColorKey(COLORKEY* pColorKey, DWORD* pColor) override;
    STDMETHODIMP SetBlendingParameter(DWORD dwBlendingParameter) override;
    STDMETHODIMP GetBlendingParameter(DWORD* pdwBlendingParameter) override;
    STDMETHODIMP SetAspectRatioMode(AM_ASPECT_RATIO_MODE amAspectRatioMode) override;
    STDMETHODIMP GetAspectRatioMode(AM_ASPECT_RATIO_MODE* pamAspectRatioMode) override;
    STDMETHODIMP SetStreamTransparent(BOOL bStreamTransparent) override;
    STDMETHODIMP GetStreamTransparent(BOOL* pbStreamTransparent) override;

    AM_ASPECT_RATIO_MODE AspectMode();
    RECT RelativePosition();  // in ten-thousandths of the window

private:
    OverlayMixer* m_mixer;
    CCritSec m_configLock;
    AM_ASPECT_RATIO_MODE m_aspect = AM_ARMODE_LETTER_BOX;
    RECT m_relative{0, 0, 10000, 10000};
    DWORD m_zOrder = 0;
    COLORKEY m_colorKey{};
    DWORD m_blending = 255;
    BOOL m_transparent = FALSE;
};

class MixerOutputPin : public CBaseOutputPin {
public:
    MixerOutputPin(OverlayMixer* mixer, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;

private:
    OverlayMixer* m_mixer;
};

class OverlayMixer : public VideoRenderer {
public:
    OverlayMixer(LPUNKNOWN pUnk, HRESULT* phr);
    ~OverlayMixer() override;
    static HRESULT Create(LPUNKNOWN outer, REFIID riid, void** ppv);

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    void OnEndOfStream() override;

    // The picture size the input is connected with (a nominal size before).
    void ImageSize(LONG* width, LONG* height);
    void LayoutChanged() { RefreshLayout(); }

protected:
    // The input's relative position and aspect mode place the picture.
    VideoLayout Layout() override;

private:
    std::unique_ptr<MixerOutputPin> m_output;
};

}  // namespace dshow::filters
