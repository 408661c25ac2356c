#pragma once
// DV Splitter: an interleaved DV stream (whole DV25 frames) in; once the input is
// connected, "DVVidOut0" carries the frames as dvsd video and "AudOut00" the first
// stereo pair of their audio as 16-bit PCM, each output from a queue of its own so
// that a blocking renderer on one does not hold up the other. Frames that are not DV
// (damaged on the way, of the other system than the connected one) are dropped.
#include <memory>
#include <vector>
#include "dshow/streams.h"
#include "dv_splitter_frame.h"
#include "pcm_converter.h"

namespace dshow::filters {

class DvSplitter;

// The mapper's record of the filter: its pins and merit.
extern const AMOVIESETUP_FILTER kDvSplitterSetup;

class DvSplitterInputPin : public CBaseInputPin {
public:
    DvSplitterInputPin(DvSplitter* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

private:
    DvSplitter* m_splitter;
};

class DvSplitterOutputPin : public CBaseOutputPin {
public:
    DvSplitterOutputPin(DvSplitter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, bool audio);
    ~DvSplitterOutputPin() override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT Deliver(IMediaSample* sample) override;
    HRESULT DeliverEndOfStream() override;
    HRESULT DeliverBeginFlush() override;
    HRESULT DeliverEndFlush() override;
    HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    bool IsAudio() const { return m_audio; }

private:
    DvSplitter* m_splitter;
    bool m_audio;
    std::unique_ptr<COutputQueue> m_queue;
};

class DvSplitter : public CBaseFilter {
public:
    DvSplitter(LPUNKNOWN pUnk, HRESULT* phr);
    ~DvSplitter() override;
    static HRESULT Create(LPUNKNOWN outer, REFIID riid, void** ppv);

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;

    // The output types that an input of type `in` gives; false when `in` is not DV.
    static bool TypesFor(const CMediaType& in, CMediaType* video, CMediaType* audio);
    void InputConnected();
    HRESULT Split(IMediaSample* sample);
    void ForEachOutput(void (*action)(DvSplitterOutputPin*, void*), void* context);
    const CMediaType& VideoType() const { return m_videoType; }
    const CMediaType& AudioType() const { return m_audioType; }
    // Held while a sample, a segment or the end of the stream goes through.
    CCritSec* ReceiveLock() { return &m_receiveLock; }

private:
    HRESULT DeliverVideo(IMediaSample* in, const BYTE* frame, LONG bytes);
    HRESULT DeliverAudio(IMediaSample* in, const BYTE* frame, DvSystem system);

    CCritSec m_lock;
    CCritSec m_receiveLock;
    std::unique_ptr<DvSplitterInputPin> m_input;
    std::vector<std::unique_ptr<DvSplitterOutputPin>> m_outputs;  // made once, at the first input connection
    CMediaType m_videoType, m_audioType;
    DvSystem m_system = DvSystem::Ntsc;
    DWORD m_audioRate = 48000;
    DWORD m_converterRate = 0;  // the frame rate the converter was opened for
    PcmConverter m_converter;
    std::vector<int16_t> m_samples;
    std::vector<BYTE> m_converted;
};

}  // namespace dshow::filters
