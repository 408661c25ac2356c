#pragma once
// Small filters for the converter's graph tests: a source that pushes one
// picture of any type, and a sink that accepts chosen types and keeps what
// arrives.
#include <mutex>
#include <vector>

#include "dshow/streams.h"

namespace colortest {

// A video type of a size and subtype; biHeight < 0 for top-down.
CMediaType VideoType(const GUID& subtype, LONG width, LONG height, bool videoInfo2 = false);

class PictureSource;

class PictureSourcePin : public CSourceStream, public CSourceSeeking {
public:
    PictureSourcePin(HRESULT* phr, PictureSource* filter);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        return CSourceStream::GetOwner()->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return CSourceStream::GetOwner()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CSourceStream::GetOwner()->Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override { return CSourceStream::NonDelegatingAddRef(); }
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override { return CSourceStream::NonDelegatingRelease(); }

    HRESULT GetMediaType(CMediaType* pmt) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT FillBuffer(IMediaSample* pSample) override;
    HRESULT OnThreadStartPlay() override;

protected:
    HRESULT ChangeStart() override;
    HRESULT ChangeStop() override;
    HRESULT ChangeRate() override { return S_OK; }

private:
    PictureSource* m_source;
    LONG m_next = 0;
    CCritSec m_seekLock;
};

class PictureSource : public CSource {
public:
    static const REFERENCE_TIME kFrameTime = 400000;
    // Pushes `frames` samples of `picture` in `type`; `length` (if >= 0) is the
    // actual data length given to every sample instead of the picture's.
    PictureSource(const CMediaType& type, std::vector<BYTE> picture, LONG frames, LONG length = -1);

    CMediaType type;
    std::vector<BYTE> picture;
    LONG frames;
    LONG length;
};

class PictureSink;

class PictureSinkPin : public CBaseInputPin {
public:
    PictureSinkPin(PictureSink* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;

private:
    PictureSink* m_sink;
};

class PictureSink : public CBaseFilter {
public:
    // Accepts `subtype` in FORMAT_VideoInfo; `heightSign` > 0 asks for bottom-up,
    // < 0 for top-down, 0 either.
    PictureSink(const GUID& subtype, int heightSign = 0);
    ~PictureSink() override;
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin : nullptr; }

    GUID subtype;
    int heightSign;
    std::vector<CMediaType> preferred;  // offered by the pin's type list
    DWORD throttleMs = 0;               // a slow renderer: sleeps per sample
    std::mutex lock;
    int received = 0;
    int endOfStreams = 0;
    std::vector<BYTE> lastSample;
    REFERENCE_TIME lastStart = -1;

private:
    CCritSec m_lock;
    CCritSec m_receiveLock;
    PictureSinkPin* m_pin;
    IUnknown* m_seeking = nullptr;
    friend class PictureSinkPin;
};

IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION dir);  // with a reference

}  // namespace colortest
