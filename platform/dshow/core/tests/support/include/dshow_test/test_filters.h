#pragma once
// Small filters for graph tests: a pushing source, a sink that records what arrives,
// and an in-place transform. The YUY2 -> RGB32 transform lives in the test module
// DShowTestTransform.so so that it is found through the registry.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>
#include "dshow/streams.h"

namespace dshow_test {

// {8C1F0A10-5E2B-4B7D-9E31-2A6C4D5B7E01}
DEFINE_GUID(CLSID_TestSource, 0x8c1f0a10, 0x5e2b, 0x4b7d, 0x9e, 0x31, 0x2a, 0x6c, 0x4d, 0x5b, 0x7e, 0x01);
// {8C1F0A11-5E2B-4B7D-9E31-2A6C4D5B7E01}
DEFINE_GUID(CLSID_TestSink, 0x8c1f0a11, 0x5e2b, 0x4b7d, 0x9e, 0x31, 0x2a, 0x6c, 0x4d, 0x5b, 0x7e, 0x01);
// {8C1F0A12-5E2B-4B7D-9E31-2A6C4D5B7E01}
DEFINE_GUID(CLSID_TestInPlace, 0x8c1f0a12, 0x5e2b, 0x4b7d, 0x9e, 0x31, 0x2a, 0x6c, 0x4d, 0x5b, 0x7e, 0x01);

const LONG kWidth = 16;
const LONG kHeight = 8;
const REFERENCE_TIME kFrameTime = 400000;  // 25 frames a second

// A video media type of the test size for an uncompressed subtype.
CMediaType VideoType(const GUID& subtype);

class TestSource;

class TestSourcePin : public CSourceStream, public CSourceSeeking, public IKsPropertySet {
public:
    TestSourcePin(HRESULT* phr, TestSource* filter, const GUID& subtype, LONG frames);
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

    // IKsPropertySet: the pin reports PIN_CATEGORY_CAPTURE.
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
    GUID m_subtype;
    LONG m_frames;
    LONG m_next = 0;
    CCritSec m_seekLock;
};

class TestSource : public CSource {
public:
    // frames: how many frames the pin delivers before end of stream.
    TestSource(LPUNKNOWN pUnk, const GUID& subtype, LONG frames, HRESULT* phr);
    TestSourcePin* Pin() { return m_pin; }

private:
    TestSourcePin* m_pin;
};

// A renderer: accepts one subtype, records frame numbers (first byte of each sample),
// flushes and end of stream, and offers IMediaSeeking passed upstream.
class TestSink;

class TestSinkPin : public CBaseInputPin {
public:
    TestSinkPin(TestSink* filter, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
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
    TestSink(LPUNKNOWN pUnk, const GUID& subtype, HRESULT* phr);
    ~TestSink() override;
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pin : nullptr; }
    STDMETHODIMP Stop() override;

    GUID subtype;
    DWORD throttleMs = 0;  // a slow renderer: sleep per sample
    std::mutex lock;
    std::vector<BYTE> frames;      // first byte of each sample received
    std::vector<BYTE> lastSample;  // the bytes of the last sample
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
// Binds the device or compressor of a category whose "FriendlyName" is `name`.
HRESULT BindByFriendlyName(REFCLSID category, const std::u16string& name, IBaseFilter** filter);

}  // namespace dshow_test
