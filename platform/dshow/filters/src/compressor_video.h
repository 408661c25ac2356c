#pragma once
// A video compressor of the video compressor category: uncompressed video in (RGB or
// the common YUV layouts, converted to what the encoder takes), the encoder's frames
// out as an AVI file keeps them. The output pin has IAMStreamConfig; the filter has
// IAMVideoCompression and IAMVfwCompressDialogs (no configuration dialog yet).
#include <cstdint>
#include <map>
#include <utility>
#include <vector>
#include "compressor_table.h"
#include "dshow/streams.h"
#include "stream_config_pin.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace dshow::filters {

class VideoCompressor;

class VideoCompressorOutputPin : public StreamConfigOutputPin {
public:
    VideoCompressorOutputPin(VideoCompressor* filter, HRESULT* phr);
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* piCount, int* piSize) override;
    STDMETHODIMP GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;

protected:
    HRESULT UnconnectedFormat(CMediaType* mt) override;

private:
    VideoCompressor* m_compressor;
};

class VideoCompressor : public CTransformFilter, public IAMVideoCompression, public IAMVfwCompressDialogs {
public:
    VideoCompressor(const VideoCompressorInfo& info, LPUNKNOWN pUnk, HRESULT* phr);
    ~VideoCompressor() override;
    static HRESULT Create(const VideoCompressorInfo& info, REFIID riid, void** ppv);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    CBasePin* GetPin(int n) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;
    HRESULT EndFlush() override;

    // IAMVideoCompression
    STDMETHODIMP put_KeyFrameRate(LONG KeyFrameRate) override;
    STDMETHODIMP get_KeyFrameRate(LONG* pKeyFrameRate) override;
    STDMETHODIMP put_PFramesPerKeyFrame(LONG PFramesPerKeyFrame) override;
    STDMETHODIMP get_PFramesPerKeyFrame(LONG* pPFramesPerKeyFrame) override;
    STDMETHODIMP put_Quality(double Quality) override;
    STDMETHODIMP get_Quality(double* pQuality) override;
    STDMETHODIMP put_WindowSize(DWORDLONG WindowSize) override;
    STDMETHODIMP get_WindowSize(DWORDLONG* pWindowSize) override;
    STDMETHODIMP GetInfo(LPWSTR pszVersion, int* pcbVersion, LPWSTR pszDescription, int* pcbDescription,
                         LONG* pDefaultKeyFrameRate, LONG* pDefaultPFramesPerKey, double* pDefaultQuality,
                         LONG* pCapabilities) override;
    STDMETHODIMP OverrideKeyFrame(LONG FrameNumber) override;
    STDMETHODIMP OverrideFrameSize(LONG FrameNumber, LONG Size) override;

    // IAMVfwCompressDialogs
    STDMETHODIMP ShowDialog(int iDialog, HWND hwnd) override;
    STDMETHODIMP GetState(LPVOID pState, int* pcbState) override;
    STDMETHODIMP SetState(LPVOID pState, int cbState) override;
    STDMETHODIMP SendDriverMessage(int uMsg, LONG dw1, LONG dw2) override;

    // For the output pin.
    bool IsInputConnected() const { return m_pInput && m_pInput->IsConnected(); }
    bool IsOutputConnected() const { return m_pOutput && m_pOutput->IsConnected(); }
    HRESULT OutputType(CMediaType* out);  // what the output writes for the connected input
    HRESULT SetWantedFormat(const AM_MEDIA_TYPE* pmt);
    const CMediaType& InputType() const { return m_pInput->CurrentMediaType(); }

private:
    // Opens the encoder for a picture of that size and frame time; null when it refuses.
    AVCodecContext* OpenEncoder(LONG width, LONG height, REFERENCE_TIME frameTime) const;
    HRESULT Encode(const AVFrame* frame);  // sends a frame (null: the end) and delivers what comes out
    void CloseEncoder();

    const VideoCompressorInfo& m_info;
    mutable CCritSec m_settingsLock;
    LONG m_keyFrameRate;
    double m_quality;
    CMediaType m_wanted;
    bool m_haveWanted = false;

    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scale = nullptr;
    int64_t m_nextPts = 0;
    std::map<int64_t, std::pair<REFERENCE_TIME, REFERENCE_TIME>> m_times;  // pts -> input sample times
};

}  // namespace dshow::filters
