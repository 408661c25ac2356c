#pragma once
// Small filters for graph tests: a source that pushes samples of any type, a sink that
// records what arrives, and an in-place transform. The YUY2 -> RGB32 transform lives in
// the test module DShowTestTransform.so so that it is found through the registry.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "dshow/streams.h"

namespace dshow_test {

// {8C1F0A10-5E2B-4B7D-9E31-2A6C4D5B7E01}
inline constexpr GUID CLSID_TestSource = {0x8c1f0a10, 0x5e2b, 0x4b7d, {0x9e, 0x31, 0x2a, 0x6c, 0x4d, 0x5b, 0x7e, 0x01}};
// {8C1F0A11-5E2B-4B7D-9E31-2A6C4D5B7E01}
inline constexpr GUID CLSID_TestSink = {0x8c1f0a11, 0x5e2b, 0x4b7d, {0x9e, 0x31, 0x2a, 0x6c, 0x4d, 0x5b, 0x7e, 0x01}};
// {8C1F0A12-5E2B-4B7D-9E31-2A6C4D5B7E01}
inline constexpr GUID CLSID_TestInPlace = {
    0x8c1f0a12, 0x5e2b, 0x4b7d, {0x9e, 0x31, 0x2a, 0x6c, 0x4d, 0x5b, 0x7e, 0x01}};

const LONG kWidth = 16;
const LONG kHeight = 8;
const REFERENCE_TIME kFrameTime = 400000;  // 25 frames a second

// An uncompressed video type: rows padded to four bytes, biHeight < 0 for top-down,
// FORMAT_VideoInfo2 (4:3) when asked.
CMediaType VideoType(const GUID& subtype, LONG width = kWidth, LONG height = kHeight,
                     REFERENCE_TIME frameTime = kFrameTime, bool videoInfo2 = false);
WAVEFORMATEX PcmFormat(DWORD rate, WORD channels, WORD bits);
CMediaType PcmType(const WAVEFORMATEX& wfx);

// What a TestSource pushes.
struct SourceSetup {
    CMediaType type;                        // the one type its pin offers and takes
    LONG frames = 0;                        // samples before end of stream
    REFERENCE_TIME frameTime = kFrameTime;  // sample n is stamped n to n + 1 frame times
    const char16_t* pinName = u"Output";
    LONG buffers = 3;      // at least; more where the downstream pin asks
    LONG bufferBytes = 0;  // at least; 0: the type's sample size
    bool seekable = true;  // IMediaSeeking on the pin and a new segment on each run
    bool syncPoints = true;
    GUID category = GUID_NULL;  // reported through the pin's IKsPropertySet when set
    // Writes sample `index` into `data` (`size` bytes) and returns its length; a negative
    // length ends the stream. Unset: every byte is the sample number's low byte.
    std::function<LONG(LONG index, BYTE* data, LONG size)> fill;
};

// The same picture in every sample; `length` (if >= 0) is the data length given to
// every sample instead of the picture's.
SourceSetup PictureSetup(const CMediaType& type, std::vector<BYTE> picture, LONG frames, LONG length = -1);
// A 440 Hz tone at a quarter of full scale, in blocks of `blockTime` (100 ms).
SourceSetup ToneSetup(const WAVEFORMATEX& wfx, LONG blocks, REFERENCE_TIME blockTime = 1000000);

class TestSource;

class TestSourcePin : public CSourceStream, public CSourceSeeking, public IKsPropertySet {
public:
    TestSourcePin(HRESULT* phr, TestSource* filter, SourceSetup setup);
    ~TestSourcePin() override;

    // CSourceStream's IUnknown is the one that counts (the filter's).
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        return CSourceStream::GetOwner()->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return CSourceStream::GetOwner()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return CSourceStream::GetOwner()->Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override { return CSourceStream::NonDelegatingAddRef(); }
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override { return CSourceStream::NonDelegatingRelease(); }

    HRESULT GetMediaType(CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT FillBuffer(IMediaSample* pSample) override;
    HRESULT OnThreadStartPlay() override;

    // IKsPropertySet: the pin's category, when it has one.
    STDMETHODIMP Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Get(REFGUID guidPropSet, DWORD dwPropID, LPVOID, DWORD, LPVOID pPropData, DWORD cbPropData,
                     DWORD* pcbReturned) override;
    STDMETHODIMP QuerySupported(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport) override;

    std::atomic<LONG> delivered{0};

protected:
    HRESULT ChangeStart() override;
    HRESULT ChangeStop() override;
    HRESULT ChangeRate() override { return S_OK; }

private:
    void Restart();
    SourceSetup m_setup;
    LONG m_next = 0;
    CCritSec m_seekLock;
};

class TestSource : public CSource {
public:
    explicit TestSource(SourceSetup setup, HRESULT* phr = nullptr, LPUNKNOWN pUnk = nullptr);
    // A capture-like source: `frames` frames of VideoType(subtype) on a pin "Capture" of
    // PIN_CATEGORY_CAPTURE.
    TestSource(LPUNKNOWN pUnk, const GUID& subtype, LONG frames, HRESULT* phr);
    TestSourcePin* Pin() { return m_pin; }

private:
    TestSourcePin* m_pin;
};

// A renderer: accepts one video subtype in FORMAT_VideoInfo (or, for GUID_NULL, any
// video, audio or interleaved type), records what arrives, flushes and end of stream,
// and offers IMediaSeeking and IMediaPosition passed upstream.
class TestSink;

class TestSinkPin : public CBaseInputPin {
public:
    TestSinkPin(TestSink* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

private:
    TestSink* m_sink;
};

class TestSink : public CBaseFilter {
public:
    // heightSign > 0 takes bottom-up pictures only, < 0 top-down only, 0 either.
    TestSink(LPUNKNOWN pUnk, const GUID& subtype, HRESULT* phr, int heightSign = 0);
    ~TestSink() override;
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin : nullptr; }
    STDMETHODIMP Stop() override;

    GUID subtype;
    int heightSign;
    std::vector<CMediaType> preferred;            // offered by the pin's type list
    DWORD throttleMs = 0;                         // a slow renderer: sleep per sample
    std::mutex lock;                              // held while reading what follows
    std::vector<BYTE> frames;                     // first byte of each sample received
    std::vector<REFERENCE_TIME> starts;           // start time of each sample
    std::vector<LONG> lengths;                    // data length of each sample
    std::vector<std::vector<BYTE>> firstSamples;  // the bytes of the first three samples
    std::vector<BYTE> lastSample;                 // the bytes of the last sample
    int endOfStreams = 0;
    int beginFlushes = 0;
    int endFlushes = 0;
    int segments = 0;
    REFERENCE_TIME lastSegmentStart = -1;

private:
    CCritSec m_lock;
    CCritSec m_receiveLock;
    TestSinkPin* m_pin;
    IUnknown* m_seeking = nullptr;
    friend class TestSinkPin;
};

// Adds one to every byte, in place.
class TestInPlace : public CTransInPlaceFilter {
public:
    TestInPlace(LPUNKNOWN pUnk, HRESULT* phr);
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT Transform(IMediaSample* pSample) override;
};

// Helpers.
IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION dir, int index = 0);  // with a reference
LONG RefCount(IUnknown* unknown);
// The names of the graph's filters (UTF-8), in the order the graph lists them.
std::vector<std::string> FilterNames(IGraphBuilder* graph);
// Binds the device or compressor of a category whose "FriendlyName" is `name`.
HRESULT BindByFriendlyName(REFCLSID category, const std::u16string& name, IBaseFilter** filter);

}  // namespace dshow_test
