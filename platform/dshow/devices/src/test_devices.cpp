// The built-in capture filters: the analog test-pattern device with its crossbar,
// the DV camcorder, the video-port device, and the test-tone audio devices.
#include "test_devices.h"

#include <cstring>
#include "analog_in_pin.h"
#include "audio_pin.h"
#include "dv_frames.h"
#include "video_pin.h"

namespace dshow::devices {

// {D2D18DB9-3CE7-47B8-AE98-E569D9F2E994}
const CLSID CLSID_LumetraTestPattern = {0xd2d18db9, 0x3ce7, 0x47b8, {0xae, 0x98, 0xe5, 0x69, 0xd9, 0xf2, 0xe9, 0x94}};
// {C1D5BC89-E564-454F-97C9-86C9D36FED30}
const CLSID CLSID_LumetraTestDv = {0xc1d5bc89, 0xe564, 0x454f, {0x97, 0xc9, 0x86, 0xc9, 0xd3, 0x6f, 0xed, 0x30}};
// {0CC3552D-667B-481B-8AEB-5AAF41513981}
const CLSID CLSID_LumetraTestVideoPort = {0x0cc3552d, 0x667b, 0x481b, {0x8a, 0xeb, 0x5a, 0xaf, 0x41, 0x51, 0x39, 0x81}};
// {8BD47D57-61EF-4D03-BE40-D8848CF0AC26}
const CLSID CLSID_LumetraTestTone = {0x8bd47d57, 0x61ef, 0x4d03, {0xbe, 0x40, 0xd8, 0x84, 0x8c, 0xf0, 0xac, 0x26}};

namespace {

// The DV format block (the DIF stream's pack values; zero for a stream without them).
struct DvInfo {
    DWORD dwDVAAuxSrc, dwDVAAuxCtl, dwDVAAuxSrc1, dwDVAAuxCtl1, dwDVVAuxSrc, dwDVVAuxCtl, dwDVReserved[2];
};
// The struct is handed out as the raw format block of FORMAT_DvInfo, eight DWORDs of 4 bytes, so
// padding or an added field must not change its size.
static_assert(sizeof(DvInfo) == 32);

// A DV camcorder's pin: whole DV25 frames of the test pattern (NTSC at 29.97 a
// second first, PAL at 25), video only or interleaved with the test tone.
class DvPin : public LiveStream, public IAMStreamConfig {
public:
    DvPin(HRESULT* phr, LiveSource* filter, LPCWSTR name, bool interleaved)
        : LiveStream(TEXT("DV pin"), phr, filter, name, PIN_CATEGORY_CAPTURE), m_interleaved(interleaved) {}
    // LiveStream and IAMStreamConfig each bring their own IUnknown, so the three methods are
    // defined here once and forwarded, which keeps all reference counts on the pin's owner.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return LiveStream::QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return LiveStream::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return LiveStream::Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IAMStreamConfig)) return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        return LiveStream::NonDelegatingQueryInterface(riid, ppv);
    }

    // Builds the complete type for one standard. The types offered, the check in Which, GetFormat
    // and the capabilities are all derived from it, so a change here reaches them together.
    CMediaType Type(bool pal) const {
        const LONG bytes = pal ? kDvFrameBytesPal : kDvFrameBytesNtsc;
        CMediaType mt;
        mt.SetSubtype(&MEDIASUBTYPE_dvsd);
        mt.SetSampleSize(bytes);
        if (m_interleaved) {
            mt.SetType(&MEDIATYPE_Interleaved);
            mt.SetFormatType(&FORMAT_DvInfo);
            std::memset(mt.AllocFormatBuffer(sizeof(DvInfo)), 0, sizeof(DvInfo));
        } else {
            mt.SetType(&MEDIATYPE_Video);
            mt.SetFormatType(&FORMAT_VideoInfo);
            auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
            std::memset(vih, 0, sizeof(*vih));
            // In units of 100 ns: 10,000,000 / 25 is 400000, and 10,000,000 * 1001 / 30000 rounds
            // to 333667. ChunkTime and GetStreamCaps repeat these values and must agree with them.
            vih->AvgTimePerFrame = pal ? 400000 : 333667;
            vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            vih->bmiHeader.biWidth = 720;
            vih->bmiHeader.biHeight = pal ? 576 : 480;
            vih->bmiHeader.biPlanes = 1;
            vih->bmiHeader.biBitCount = 24;
            vih->bmiHeader.biCompression = MAKEFOURCC('d', 'v', 's', 'd');
            vih->bmiHeader.biSizeImage = bytes;
        }
        return mt;
    }
    bool Pal() {
        // The streaming thread asks for the standard while an application thread may be setting
        // it, so m_pal is read under the lock.
        CAutoLock lock(&m_formatLock);
        return m_pal;
    }
    // Which of the two types `mt` is: 0 NTSC, 1 PAL, -1 neither.
    int Which(const CMediaType& mt) const {
        for (int pal = 0; pal < 2; ++pal) {
            const CMediaType mine = Type(pal != 0);
            // Both standards share the major type and subtype, so a mismatch rules out the second
            // pass as well.
            if (!IsEqualGUID(*mt.Type(), *mine.Type()) || !IsEqualGUID(*mt.Subtype(), MEDIASUBTYPE_dvsd)) return -1;
            if (m_interleaved) {
                // The interleaved format block carries no picture size, so the sample size tells
                // the standards apart: 120000 is NTSC, 144000 PAL.
                if (mt.GetSampleSize() == mine.GetSampleSize()) return pal;
                continue;
            }
            // The length has to be checked before the block is read as a VIDEOINFOHEADER, since it
            // comes from the caller.
            if (!IsEqualGUID(*mt.FormatType(), FORMAT_VideoInfo) || mt.FormatLength() < sizeof(VIDEOINFOHEADER))
                return -1;
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format());
            if (vih->bmiHeader.biWidth == 720 && vih->bmiHeader.biHeight == (pal ? 576 : 480)) return pal;
        }
        return -1;
    }
    // The chosen standard's type first, then the other.
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0) return E_INVALIDARG;
        // Two types are offered. After SetFormat has chosen PAL, position 0 is PAL and position 1
        // NTSC, so a connection tries the chosen one first.
        if (position > 1) return VFW_S_NO_MORE_ITEMS;
        *mt = Type(position == 0 ? Pal() : !Pal());
        return S_OK;
    }
    HRESULT CheckMediaType(const CMediaType* mt) override { return Which(*mt) >= 0 ? S_OK : E_INVALIDARG; }
    HRESULT SetMediaType(const CMediaType* mt) override {
        const int which = Which(*mt);
        if (which < 0) return E_INVALIDARG;
        {
            // The inner scope releases the lock before the base class is called, so m_formatLock
            // is not held while that takes its own locks.
            CAutoLock lock(&m_formatLock);
            m_pal = which == 1;
        }
        return LiveStream::SetMediaType(mt);
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* request) override {
        // The frame size depends on m_pal, which is settled by then: the base classes call
        // SetMediaType before they negotiate the allocator.
        return SetAllocatorExactly(alloc, request, 4, Pal() ? kDvFrameBytesPal : kDvFrameBytesNtsc);
    }
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override {
        // A null type is accepted and leaves the current choice as it is.
        if (!pmt) return S_OK;
        CMediaType mt(*pmt);
        const int which = Which(mt);
        if (which < 0) return VFW_E_INVALIDMEDIATYPE;
        // While connected, only the type already in use is accepted, as a request that changes
        // nothing. Another standard would no longer fit the negotiated buffers.
        if (IsConnected()) return which == (Pal() ? 1 : 0) ? S_OK : VFW_E_ALREADY_CONNECTED;
        CAutoLock lock(&m_formatLock);
        m_pal = which == 1;
        return S_OK;
    }
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override {
        if (!ppmt) return E_POINTER;
        // The caller gets its own allocated copy and has to free it.
        const CMediaType mt = Type(Pal());
        *ppmt = CreateMediaType(&mt);
        return *ppmt ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override {
        if (!count || !size) return E_POINTER;
        *count = 2;
        *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
        return S_OK;
    }
    STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** ppmt, BYTE* caps) override {
        if (!ppmt || !caps) return E_POINTER;
        if (index < 0 || index > 1) return S_FALSE;
        // The index is fixed to a standard, 0 for NTSC and 1 for PAL, whatever SetFormat has
        // chosen. This differs from GetMediaType, where the chosen one moves to the front.
        const bool pal = index == 1;
        const CMediaType mt = Type(pal);
        *ppmt = CreateMediaType(&mt);
        VIDEO_STREAM_CONFIG_CAPS c{};
        c.guid = *mt.FormatType();
        c.VideoStandard = pal ? AnalogVideo_PAL_B : AnalogVideo_NTSC_M;
        const SIZE size = {720, pal ? 576 : 480};
        // Each standard has a single size and rate, so every minimum equals its maximum and there
        // is nothing to scale or crop.
        c.InputSize = c.MinCroppingSize = c.MaxCroppingSize = c.MinOutputSize = c.MaxOutputSize = size;
        c.MinFrameInterval = c.MaxFrameInterval = pal ? 400000 : 333667;
        // The caller's buffer must hold a whole VIDEO_STREAM_CONFIG_CAPS, the size
        // GetNumberOfCapabilities reports.
        std::memcpy(caps, &c, sizeof(c));
        return S_OK;
    }

protected:
    // The processing loop multiplies this by the chunk number for the time stamps: PAL frame 25
    // starts at 25 * 400000 = 10,000,000, exactly one second.
    REFERENCE_TIME ChunkTime() override { return Pal() ? 400000 : 333667; }
    HRESULT OnThreadStartPlay() override {
        // Each run starts a fresh stream (and a fresh tone).
        m_encoder = std::make_unique<DvFrameEncoder>(Pal(), m_interleaved);
        // The base resets the chunk number to 0, so frame numbers and the new encoder start over
        // together.
        return LiveStream::OnThreadStartPlay();
    }
    HRESULT FillChunk(IMediaSample* sample, LONGLONG n) override {
        // The processing loop does not look at the result of OnThreadStartPlay, so an encoder that
        // could not be set up shows here: the failure ends the stream.
        if (!m_encoder || !m_encoder->Ok()) return E_FAIL;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        // GetSize is the capacity of the buffer; the length actually used is set below once the
        // frame is encoded.
        HRESULT hr = m_encoder->Encode(n, data, sample->GetSize());
        if (FAILED(hr)) return hr;
        sample->SetActualDataLength(m_encoder->FrameBytes());
        return S_OK;
    }

private:
    bool m_interleaved;
    // Guards m_pal. The encoder needs no lock, as it is created and used on the streaming thread.
    CCritSec m_formatLock;
    bool m_pal = false;
    std::unique_ptr<DvFrameEncoder> m_encoder;
};

// One class serves the three kinds of video device, which differ in class id and pins. The DV kind
// has two DV pins and no analog input; the others have a capture pin, a second pin for sound or
// video port, and the analog input.
class TestVideoFilter : public AnalogSource {
public:
    TestVideoFilter(TestVideoKind kind, HRESULT* phr)
        : AnalogSource(TEXT("Lumetra test video capture"),
                       kind == TestVideoKind::Analog ? CLSID_LumetraTestPattern
                       : kind == TestVideoKind::Dv   ? CLSID_LumetraTestDv
                                                     : CLSID_LumetraTestVideoPort,
                       phr),
          m_kind(kind),
          m_state(std::make_shared<AnalogState>()) {
        // The pins add themselves to the filter.
        if (kind == TestVideoKind::Dv) {
            // The bare new is not a leak: CSource owns the streams that register with it and
            // deletes them. The order of creation sets the pin numbers.
            new DvPin(phr, this, u"DV Vid Out", false);
            new DvPin(phr, this, u"DV A/V Out", true);
            return;
        }
        // The pins get the same state as the crossbar made by CreateCrossbar, which is how a route
        // chosen there can reach the picture.
        new VideoCapturePin(phr, this, u"Capture", PIN_CATEGORY_CAPTURE, m_state, kind == TestVideoKind::Analog);
        if (kind == TestVideoKind::Analog) new AudioCapturePin(phr, this, u"Audio");
        else new VideoCapturePin(phr, this, u"VP", PIN_CATEGORY_VIDEOPORT, m_state, false);
        AddAnalogInput(phr);
    }

private:
    IBaseFilter* CreateCrossbar() override { return CreateTestCrossbar(m_state); }
    const char16_t* CrossbarName() const override { return u"Lumetra Test Crossbar"; }

    TestVideoKind m_kind;
    std::shared_ptr<AnalogState> m_state;
};

class TestAudioFilter : public LiveSource {
public:
    explicit TestAudioFilter(HRESULT* phr) : LiveSource(TEXT("Lumetra test tone"), CLSID_LumetraTestTone, phr) {
        new AudioCapturePin(phr, this, u"Capture");
    }
};

// Makes a filter whose constructor takes args followed by an HRESULT pointer, and returns the
// requested interface.
template <typename Filter, typename... Args>
HRESULT Create(REFIID riid, void** ppv, Args... args) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    HRESULT hr = S_OK;
    auto* filter = new Filter(args..., &hr);
    // The object starts with a count of zero, so it is held by one reference during the query. The
    // release below then leaves just the caller's reference, or destroys the filter when
    // construction or the query failed.
    filter->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = filter->NonDelegatingQueryInterface(riid, ppv);
    filter->NonDelegatingRelease();
    return hr;
}

}  // namespace

HRESULT CreateTestVideoCapture(TestVideoKind kind, REFIID riid, void** ppv) {
    return Create<TestVideoFilter>(riid, ppv, kind);
}

// The flag selects nothing here: both audio devices get the same filter, with the same class id.
HRESULT CreateTestAudioCapture(bool, REFIID riid, void** ppv) { return Create<TestAudioFilter>(riid, ppv); }

}  // namespace dshow::devices
