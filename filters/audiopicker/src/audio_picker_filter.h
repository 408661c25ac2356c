#pragma once
// CAudioPickerFilter: an in-place audio filter that passes 16-bit PCM through untouched
// and keeps the band levels of the last buffer for IAudioPickerBands. After every
// buffer it sets the named event "Get Buffer Event".
#include "audiopicker/audiopicker.h"
#include "dshow/streams.h"

class CAudioPickerFilter : public CTransInPlaceFilter, public ISpecifyPropertyPages, public IAudioPickerBands {
public:
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    CAudioPickerFilter(LPUNKNOWN pUnk, HRESULT* phr);
    ~CAudioPickerFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProps) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT Transform(IMediaSample* pSample) override;

    STDMETHODIMP GetPages(CAUUID* pPages) override;
    STDMETHODIMP GetBands(AudioBandBlock* block) override;

private:
    // The block is written on the streaming thread and read on clients' threads. It has
    // a lock of its own: the filter's state lock is held by Stop while it waits for the
    // streaming thread.
    CCritSec m_bandsLock;
    AudioBandBlock m_bands{};
    HANDLE m_bufferEvent = nullptr;
};
