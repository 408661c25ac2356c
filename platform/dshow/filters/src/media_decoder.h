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
inline const GUID CLSID_MediaStreamDecoder = {
    0x6f3a8c23, 0x4d7b, 0x4e19, {0xa2, 0xc5, 0x8b, 0x1d, 0x0e, 0x7f, 0x3a, 0x64}};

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

// Each output pin offers the file's positions (IMediaSeeking), so that a renderer's
// seeking reaches the decoder; both pins move the one file position. Positions are in
// media time; the video pin also counts in frames (TIME_FORMAT_FRAME: media time over
// the average frame time).
class MediaDecoderOutput : public CBaseOutputPin, public CMediaTimeSeeking {
public:
    MediaDecoderOutput(MediaDecoder* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, const CMediaType& type);
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;

    // IMediaSeeking (the time formats are CMediaTimeSeeking's)
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop, DWORD dwStopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override;

private:
    // The video type's average frame time; 0 for sound or an unknown rate.
    LONGLONG FrameTime() const;
    bool InFrames() const { return m_timeFormat == TIME_FORMAT_FRAME; }
    LONGLONG ToMediaTime(LONGLONG position) const { return InFrames() ? position * FrameTime() : position; }
    LONGLONG FromMediaTime(LONGLONG time) const { return InFrames() ? time / FrameTime() : time; }

    MediaDecoder* m_decoder;
    CMediaType m_type;
    GUID m_timeFormat = TIME_FORMAT_MEDIA_TIME;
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

    // The file's positions in 100 ns units. A seek while the graph is active flushes
    // the streams and goes on from the new position.
    LONGLONG Duration();
    void Positions(LONGLONG* start, LONGLONG* stop);
    HRESULT SetPositions(LONGLONG* pCurrent, DWORD currentFlags, LONGLONG* pStop, DWORD stopFlags);
    // The seeking calls of other pins than this one only report: one pin moves the file.
    bool IsLeadingOutput(const MediaDecoderOutput* pin);

private:
    void Stream();
    void StartThread();
    void StopThread();
    CCritSec m_lock;
    std::unique_ptr<MediaDecoderInput> m_input;
    std::vector<std::unique_ptr<MediaDecoderOutput>> m_outputs;
    std::vector<std::unique_ptr<MediaDecoderOutput>> m_retired;
    std::unique_ptr<MediaSession> m_session;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    CCritSec m_seekLock;  // the positions
    LONGLONG m_duration = 0;
    LONGLONG m_start = 0;
    LONGLONG m_stop = 0;
};

}  // namespace dshow::filters
