#pragma once
// CDaubexFilter: an in-place video filter that hides logos by smearing up to three
// rectangles of every frame and, when asked, clamps the levels of the whole frame.
#include "dshow/streams.h"
#include "logoregion/logoregion.h"

class CDaubexFilter : public CTransInPlaceFilter,
                      public IDaubexRegions,
                      public IDaubexThreshold,
                      public ISpecifyPropertyPages {
public:
    static constexpr int kRegions = 3;

    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    CDaubexFilter(LPUNKNOWN pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckInputType(const CMediaType* mt) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Transform(IMediaSample* pSample) override;

    // Offers the downstream pin the current type again: a reconnection where it is
    // accepted, otherwise both ends are disconnected and connected anew.
    HRESULT ReconnectOutput();

    // IDaubexRegions
    STDMETHODIMP SetRegionEnable(int region, int enable) override;
    STDMETHODIMP GetRegionEnable(int region, int* enable) override;
    STDMETHODIMP SetRegionRect(int region, const RECT* rect) override;
    STDMETHODIMP GetRegionRect(int region, RECT* rect) override;
    // IDaubexThreshold
    STDMETHODIMP SetThresholdEnable(int enable) override;
    STDMETHODIMP GetThresholdEnable(int* enable) override;
    STDMETHODIMP SetThreshold(int threshold) override;
    STDMETHODIMP GetThreshold(int* threshold) override;
    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pPages) override;

private:
    struct Region {
        int enable;
        RECT rect;
    };
    void RefreshHeaderFromOutput();

    CCritSec m_regionLock;
    BITMAPINFOHEADER m_header{};
    Region m_regions[kRegions]{};
    int m_thresholdEnable = 0;
    int m_threshold = 8;
    BOOL m_headerRefreshed = FALSE;
};
