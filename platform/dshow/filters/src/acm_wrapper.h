#pragma once
// ACM Wrapper: PCM in, PCM out in the format set on the output (IAMStreamConfig on the
// output pin, or the type the output is connected with); a copy when both are the same.
#include "dshow/streams.h"
#include "stream_config_pin.h"
#include "pcm_converter.h"

namespace dshow::filters {

class AcmWrapper;

class AcmOutputPin : public StreamConfigOutputPin {
public:
    AcmOutputPin(AcmWrapper* filter, HRESULT* phr);
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* piCount, int* piSize) override;
    STDMETHODIMP GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;

protected:
    HRESULT UnconnectedFormat(CMediaType* mt) override;

private:
    AcmWrapper* m_acm;
};

class AcmWrapper : public CTransformFilter {
public:
    AcmWrapper(LPUNKNOWN pUnk, HRESULT* phr);
    static HRESULT Create(LPUNKNOWN outer, REFIID riid, void** ppv);

    CBasePin* GetPin(int n) override;
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
    HRESULT EndOfStream() override;

    // The output format asked for (IAMStreamConfig::SetFormat); empty: none.
    HRESULT SetWantedFormat(const AM_MEDIA_TYPE* pmt);
    bool Wanted(CMediaType* out);
    bool IsInputConnected() const { return m_pInput && m_pInput->IsConnected(); }
    bool IsOutputConnected() const { return m_pOutput && m_pOutput->IsConnected(); }
    const CMediaType& InputType() const { return m_pInput->CurrentMediaType(); }
    const CMediaType& OutputType() const { return m_pOutput->CurrentMediaType(); }

private:
    CCritSec m_wantLock;
    CMediaType m_wanted;
    bool m_haveWanted = false;
    PcmConverter m_converter;
    bool m_copy = false;
};

}  // namespace dshow::filters
