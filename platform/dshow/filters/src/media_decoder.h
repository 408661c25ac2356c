#pragma once
// Media Stream Decoder: pulls a file from an IAsyncReader (the File Source), splits it
// with libavformat and decodes its first video stream to RGB32 and its first audio
// stream to 16-bit PCM, one output pin each, so that RenderFile plays the media files
// the suite meets. A file it cannot read refuses the connection.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>
#include "dshow/streams.h"

namespace dshow::filters {

// {6F3A8C23-4D7B-4E19-A2C5-8B1D0E7F3A64}
inline const GUID CLSID_MediaStreamDecoder = {0x6f3a8c23, 0x4d7b, 0x4e19, {0xa2, 0xc5, 0x8b, 0x1d, 0x0e, 0x7f, 0x3a, 0x64}};

class MediaDecoder;
struct MediaSession;

class MediaDecoderInput : public CBasePin {
public:
    MediaDecoderInput(MediaDecoder* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }

private:
    MediaDecoder* m_decoder;
};

class MediaDecoderOutput : public CBaseOutputPin {
public:
    MediaDecoderOutput(MediaDecoder* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, const CMediaType& type);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;

private:
    CMediaType m_type;
};

class MediaDecoder : public CBaseFilter {
public:
    MediaDecoder(LPUNKNOWN pUnk, HRESULT* phr);
    ~MediaDecoder() override;
    static HRESULT Create(LPUNKNOWN outer, REFIID riid, void** ppv);

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    HRESULT Open(IAsyncReader* reader);
    void Close();

private:
    void Stream();
    void StopThread();
    CCritSec m_lock;
    std::unique_ptr<MediaDecoderInput> m_input;
    std::vector<std::unique_ptr<MediaDecoderOutput>> m_outputs;
    std::vector<std::unique_ptr<MediaDecoderOutput>> m_retired;
    std::unique_ptr<MediaSession> m_session;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
};

}  // namespace dshow::filters
