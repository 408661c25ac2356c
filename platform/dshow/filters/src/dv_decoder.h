/*
 * Decodes one DV frame per input sample and scales it to the size chosen through IIPDVDec. The
 * output type depends on both the connected input's format and that choice, so the input connects
 * first. Streaming start allocates the codec objects, the transform reuses them and the two
 * buffers from sample to sample, and streaming stop or the destructor frees the codec objects.
 */
#pragma once
// DV Video Decoder: DV frames (dvsd) to RGB32 pictures at full, half, quarter or DC
// size (IIPDVDec), through libavcodec's DV decoder.
#include <cstdint>
#include <vector>
#include "dshow/filters.h"
#include "dshow/streams.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace dshow::filters {

class DvDecoder : public CTransformFilter, public IIPDVDec {
public:
    DvDecoder(LPUNKNOWN pUnk, HRESULT* phr);
    ~DvDecoder() override;
    static HRESULT Create(LPUNKNOWN outer, REFIID riid, void** ppv);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP get_IPDisplay(int* displayPix) override;
    STDMETHODIMP put_IPDisplay(int displayPix) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;

private:
    void OutputSize(LONG* width, LONG* height);
    int m_display = DVRESOLUTION_HALF;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    // Made by the first scaled frame, not by StartStreaming, and freed with the rest in
    // StopStreaming.
    SwsContext* m_scale = nullptr;
    std::vector<uint8_t> m_scratch;
    std::vector<uint8_t> m_input;
};

}  // namespace dshow::filters
