/*
 * Puts a DirectShow filter with one video and one audio input in front of a file-writing encoder
 * session. Settings arrive through the private interfaces and the output path through
 * IFileSinkFilter; they collect in one EncoderSettings guarded by m_settingsLock. Samples and
 * end-of-stream notices come in from the pins through OnVideo, OnAudio and OnEndOfStream. The
 * session has a lock of its own, m_receiveLock, because streaming threads reach it while other
 * threads may be calling the filter.
 */
#pragma once
// The MPEG encoder filter: two input pins, the private interfaces and IFileSinkFilter.
#include <memory>
#include <mutex>
#include "dshow/streams.h"
#include "encoder_session.h"
#include "mpegenc/mpegenc.h"
#include "settings.h"

namespace mpegenc {

class CMpegEncoder;

// One class serves both inputs; the video flag given at construction is what tells the two apart.
class CMpegEncoderPin : public CBaseInputPin {
public:
    CMpegEncoderPin(CMpegEncoder* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, bool video);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;

private:
    // A plain pointer without a reference count of its own, so it is valid only while the filter
    // lives.
    CMpegEncoder* m_encoder;
    bool m_video;
};

// The engine calls the private interfaces by table position, so the slots come from the method
// order in the interface declarations. Reordering the overrides here changes nothing, while
// reordering or inserting methods in an interface would redirect the engine's calls.
class CMpegEncoder : public CBaseFilter,
                     public IMpegEncoderConfig,
                     public IMpegEncoderOutput,
                     public IMpegEncoderQuality,
                     public IMpegEncoderStreamOptions,
                     public IMpegEncoderLongDvd,
                     public IFileSinkFilter {
public:
    explicit CMpegEncoder(LPUNKNOWN pUnk);
    ~CMpegEncoder() override;
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // Must agree with GetPin, where 0 is the video pin and 1 the audio pin.
    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // IMpegEncoderConfig
    STDMETHODIMP SetStreamType(int streamType) override;
    // The number in a SetOption name is its table position: IUnknown takes 0 to 2, SetStreamType
    // is 3, so this is 4. The named setters between them fill the gaps, for example
    // SetVideoBitRate at 5.
    STDMETHODIMP SetOption04(int value) override;
    STDMETHODIMP SetVideoBitRate(int bitsPerSecond) override;
    STDMETHODIMP SetOption06(int value) override;
    STDMETHODIMP SetOption07(int value) override;
    STDMETHODIMP SetFrameRateCode(int code) override;
    STDMETHODIMP SetOption09(int value) override;
    STDMETHODIMP SetMaxFileSize(int megabytes) override;
    STDMETHODIMP SetOption11(int value) override;
    STDMETHODIMP SetOption12(int value) override;
    STDMETHODIMP SetElementaryStreams(int enable) override;
    STDMETHODIMP SetOption14(int value) override;
    STDMETHODIMP SetOption15(int value) override;
    STDMETHODIMP SetOption16(int value) override;
    STDMETHODIMP SetValueA(int value) override;
    STDMETHODIMP SetValueB(int value) override;
    STDMETHODIMP SetOption19(int value) override;
    STDMETHODIMP SetOption20(int value) override;
    STDMETHODIMP SetOption21(int value) override;
    STDMETHODIMP SetOption22(int value) override;
    STDMETHODIMP SetOption23(int value) override;
    STDMETHODIMP SetOption24(int value) override;
    STDMETHODIMP SetOption25(int value) override;
    STDMETHODIMP SetOption26(int value) override;
    // Takes kilobits, unlike SetVideoBitRate, which takes bits: 192 here, but 6500000 there.
    // ResolveProfile multiplies this one by 1000.
    STDMETHODIMP SetAudioBitRate(int kbitPerSecond) override;
    STDMETHODIMP SetOption28(int value) override;
    STDMETHODIMP SetAudioSampleRate(int samplesPerSecond) override;
    STDMETHODIMP SetOption30(int value) override;
    STDMETHODIMP SetAudioChannels(int channels) override;
    STDMETHODIMP SetOption32(int value) override;
    STDMETHODIMP SetOption33(int value) override;
    STDMETHODIMP SetOption34(int value) override;
    STDMETHODIMP SetOption35(int value) override;
    STDMETHODIMP SetOption36(int value) override;
    STDMETHODIMP SetOption37(int value) override;
    STDMETHODIMP SetOption38(int value) override;
    STDMETHODIMP SetOption39(int value) override;
    STDMETHODIMP SetOption40(int value) override;
    STDMETHODIMP SetOption41(int value) override;
    STDMETHODIMP SetOption42(int value) override;
    STDMETHODIMP SetOption43(int value) override;
    STDMETHODIMP SetOption44(int value) override;
    STDMETHODIMP SetOption45(int value) override;
    STDMETHODIMP SetOption46(int value) override;
    STDMETHODIMP SetOption47(int value) override;
    STDMETHODIMP SetOption48(int value) override;
    STDMETHODIMP SetOption49(int value) override;
    STDMETHODIMP SetOption50(int value) override;
    STDMETHODIMP SetOption51(int value) override;
    STDMETHODIMP SetOption52(int value) override;
    STDMETHODIMP SetOption53(int value) override;
    STDMETHODIMP SetFrameSize(int width, int height) override;
    // IMpegEncoderOutput
    STDMETHODIMP GetFileCount(int* count) override;
    // IMpegEncoderQuality
    STDMETHODIMP SetClosedGop(int enable) override;
    STDMETHODIMP SetBFrames(int enable) override;
    STDMETHODIMP SetRateDistortion(int enable) override;
    STDMETHODIMP SetOption08(int value) override;
    STDMETHODIMP SetTrellis(int enable) override;
    STDMETHODIMP SetOption10(int value) override;
    STDMETHODIMP SetOption13(int value) override;
    STDMETHODIMP SetSearchRange(int x, int y, int halfX, int halfY) override;
    // IMpegEncoderStreamOptions
    STDMETHODIMP SetPieceOptions(int pieceSizeMB, int flushFrames) override;
    // IMpegEncoderLongDvd
    STDMETHODIMP SetLongDvd(int enable) override;

    // IFileSinkFilter
    STDMETHODIMP SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    // The caller owns the returned string and releases it with CoTaskMemFree.
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;

    // From the pins.
    HRESULT OnVideo(IMediaSample* sample);
    HRESULT OnAudio(IMediaSample* sample);
    HRESULT OnEndOfStream(bool video);
    // A copy of the settings, for tests and the session.
    EncoderSettings Settings();

private:
    HRESULT StartSession();
    void FinishSession();
    // Runs f on the settings with the lock held. The mutex is not recursive, so f must not call
    // Change again. The result is S_OK whatever f does, so a setter has to refuse a bad value
    // before it gets here.
    template <class F>
    HRESULT Change(F f) {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        f(m_settings);
        return S_OK;
    }

    CCritSec m_lock;
    CCritSec m_receiveLock;  // guards m_session against the streaming threads
    CMpegEncoderPin* m_videoPin = nullptr;
    CMpegEncoderPin* m_audioPin = nullptr;
    std::mutex m_settingsLock;
    EncoderSettings m_settings;
    std::unique_ptr<EncoderSession> m_session;
    int m_filesWritten = 0;
    // Two flags, because the inputs can reach their end at different moments and in either order.
    bool m_videoEnded = false, m_audioEnded = false;
};

}  // namespace mpegenc
