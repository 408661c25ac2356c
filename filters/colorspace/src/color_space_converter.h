#pragma once
// CColorSpaceConverter: a transform filter converting uncompressed video between
// packed and planar YUV and the RGB formats, with its settings and snapshot.
#include "colorspace/colorspace.h"
#include "dshow/streams.h"
#include "media_types.h"

class CColorSpaceConverter : public CTransformFilter,
                             public ISpecifyPropertyPages,
                             public IColorSpaceSettings,
                             public IColorSpaceInfo,
                             public IColorSpaceSnapshot {
public:
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pPages) override;

    // IColorSpaceSettings
    STDMETHODIMP GetInFormatType(int* value) override;
    STDMETHODIMP SetInFormatType(int value) override;
    STDMETHODIMP GetOutFormatType(int* value) override;
    STDMETHODIMP SetOutFormatType(int value) override;
    STDMETHODIMP GetAspect(int* value) override;
    STDMETHODIMP SetAspect(int value) override;
    STDMETHODIMP GetInSubtype(int* value) override;
    STDMETHODIMP SetInSubtype(int value) override;
    STDMETHODIMP GetOutSubtype(int* value) override;
    STDMETHODIMP SetOutSubtype(int value) override;

    // IColorSpaceInfo
    STDMETHODIMP GetI420Input(int* value) override;

    // IColorSpaceSnapshot
    STDMETHODIMP RequestSnapshot() override;
    STDMETHODIMP GetSize(int* width, int* height) override;
    STDMETHODIMP SetCallback(void* context, ColorSnapshotCallback callback) override;

    // CTransformFilter
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;

private:
    CColorSpaceConverter(LPUNKNOWN pUnk, HRESULT* phr);

    HRESULT CopySampleProperties(IMediaSample* pIn, IMediaSample* pOut);
    void TakeSnapshot(const BYTE* src, const AM_MEDIA_TYPE& inType, const colorspace::InputHeader& header);

    colorspace::InputHeader m_inputHeader;
    int m_inFormatType = 0;
    int m_outFormatType = 0;
    int m_aspect = 0;
    int m_inputKind = 0;
    int m_outputKind = kOutputNone;
    CMediaType m_inputType;
    CMediaType m_outputType;
    int m_inSubtype = 0;
    int m_outSubtype = 0;
    int m_uFirst = 0;
    int m_width = 0;
    int m_height = 0;
    int m_snapshotRequested = 0;
    ColorSnapshotCallback m_snapshotCallback = nullptr;
    void* m_snapshotContext = nullptr;

    // Guards what the streaming thread shares with the application thread
    // (snapshot request, U-first flag, the stored input). Transform cannot take the
    // filter lock: Stop holds it while it waits for the streaming thread.
    CCritSec m_streamLock;
};
