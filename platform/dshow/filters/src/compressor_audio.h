#pragma once
// An audio compressor of the audio compressor category: PCM in, converted to the rate
// and channels of the chosen output format and encoded in whole codec frames (ADPCM
// blocks, MPEG frames...), as an AVI file keeps them. The output pin's IAMStreamConfig
// lists the formats the compressor writes, also before anything is connected.
#include <cstdint>
#include <vector>
#include "compressor_table.h"
#include "dshow/streams.h"
#include "stream_config_pin.h"
#include "pcm_converter.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace dshow::filters {

class AudioCompressor;

class AudioCompressorOutputPin : public StreamConfigOutputPin {
public:
    AudioCompressorOutputPin(AudioCompressor* filter, HRESULT* phr);
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* piCount, int* piSize) override;
    STDMETHODIMP GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;

protected:
    HRESULT UnconnectedFormat(CMediaType* mt) override;

private:
    AudioCompressor* m_compressor;
};

class AudioCompressor : public CTransformFilter {
public:
    AudioCompressor(const AudioCompressorInfo& info, LPUNKNOWN pUnk, HRESULT* phr);
    ~AudioCompressor() override;
    static HRESULT Create(const AudioCompressorInfo& info, REFIID riid, void** ppv);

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

    const AudioCompressorInfo& Info() const { return m_info; }
    // The choice the output takes: the one set with SetFormat, else the one that best
    // keeps the input's rate and channels (the first choice without an input).
    int ChosenIndex();
    HRESULT SetWantedChoice(int index);  // -1: none
    bool IsOutputConnected() const { return m_pOutput && m_pOutput->IsConnected(); }

private:
    HRESULT Encode(const AVFrame* frame);
    HRESULT EncodePending(bool last);
    void CloseEncoder();

    const AudioCompressorInfo& m_info;
    CCritSec m_wantLock;
    int m_wanted = -1;

    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    PcmConverter m_converter;
    bool m_copy = false;
    int m_frameSamples = 0;          // samples the encoder takes at a time
    std::vector<int16_t> m_pending;  // interleaved samples waiting for a whole frame
    std::vector<BYTE> m_converted;
    int64_t m_samplesSent = 0;
    REFERENCE_TIME m_base = 0;
    bool m_haveBase = false;
};

}  // namespace dshow::filters
