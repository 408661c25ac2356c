// Small filters for graph tests: the pushing source, the recording sink, the in-place
// transform, and the helpers that find pins and devices.
#include "dshow_test/test_filters.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "module/test_transform.h"

namespace dshow_test {

// Fills one BITMAPINFOHEADER and places it in the format block asked for, so both formats describe
// the same picture. The sign of `height` stays in biHeight, while the image size is worked out
// from its absolute value.
CMediaType VideoType(const GUID& subtype, LONG width, LONG height, REFERENCE_TIME frameTime, bool videoInfo2) {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = width;
    bih.biHeight = height;
    bih.biPlanes = 1;
    bih.biBitCount = GetBitCount(&subtype);
    const bool rgb = IsEqualGUID(subtype, MEDIASUBTYPE_RGB32) || IsEqualGUID(subtype, MEDIASUBTYPE_ARGB32) ||
                     IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB555) ||
                     IsEqualGUID(subtype, MEDIASUBTYPE_RGB8);
    // RGB565 needs BI_BITFIELDS, because BI_RGB at 16 bits means 555. For a subtype outside the
    // RGB ones listed, the first GUID field is used, which for YUV subtypes is the FOURCC.
    bih.biCompression = IsEqualGUID(subtype, MEDIASUBTYPE_RGB565) ? BI_BITFIELDS : rgb ? BI_RGB : subtype.Data1;
    const LONG rows = height < 0 ? -height : height;
    // Rounds a row up to whole 32-bit words. At 24 bits and width 5 a row has 120 bits: (120 + 31)
    // >> 5 is 4 words, or 16 bytes for 15 bytes of pixels.
    bih.biSizeImage = static_cast<DWORD>(((bih.biBitCount * width + 31) >> 5) * 4 * rows);
    if (!videoInfo2) {
        // Room for a full colour table after the header.
        const ULONG size = sizeof(VIDEOINFOHEADER) + (IsEqualGUID(subtype, MEDIASUBTYPE_RGB8) ? 256 * 4 : 0);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(size));
        // Zeroes the fields not set below, such as the source and target rectangles, and for RGB8
        // the 1024 bytes of colour table.
        std::memset(vih, 0, size);
        vih->AvgTimePerFrame = frameTime;
        vih->bmiHeader = bih;
        mt.SetFormatType(&FORMAT_VideoInfo);
    } else {
        auto* vih2 = reinterpret_cast<VIDEOINFOHEADER2*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
        std::memset(vih2, 0, sizeof(VIDEOINFOHEADER2));
        vih2->AvgTimePerFrame = frameTime;
        vih2->dwPictAspectRatioX = 4;
        vih2->dwPictAspectRatioY = 3;
        vih2->bmiHeader = bih;
        mt.SetFormatType(&FORMAT_VideoInfo2);
    }
    mt.SetSampleSize(bih.biSizeImage);
    return mt;
}

WAVEFORMATEX PcmFormat(DWORD rate, WORD channels, WORD bits) {
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = rate;
    wfx.wBitsPerSample = bits;
    // The rate in the next line depends on this, so it is set first: 2 channels of 16 bits give 4
    // bytes a block, and 44100 Hz then gives 176400 bytes a second.
    wfx.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    wfx.nAvgBytesPerSec = rate * wfx.nBlockAlign;
    return wfx;
}

CMediaType PcmType(const WAVEFORMATEX& wfx) {
    CMediaType mt;
    mt.InitMediaType();
    mt.SetType(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_PCM);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    // SetFormat takes a non-const pointer but copies from it, so the caller's structure is not
    // changed and need not outlive the type.
    mt.SetFormat(reinterpret_cast<BYTE*>(const_cast<WAVEFORMATEX*>(&wfx)), sizeof(WAVEFORMATEX));
    mt.SetSampleSize(wfx.nBlockAlign);
    return mt;
}

SourceSetup PictureSetup(const CMediaType& type, std::vector<BYTE> picture, LONG frames, LONG length) {
    SourceSetup setup;
    setup.type = type;
    setup.frames = frames;
    setup.buffers = 2;
    // At least 1 even for an empty picture, because DecideBufferSize reads 0 as "use the type's
    // sample size".
    setup.bufferBytes = static_cast<LONG>(std::max<size_t>(picture.size(), 1));
    // The lambda owns the picture, so the setup can outlive the caller's data. The whole picture
    // is copied whatever `length` says; `length` changes just the figure FillBuffer reports. The
    // size above is taken before the move empties `picture`.
    setup.fill = [picture = std::move(picture), length](LONG, BYTE* data, LONG) {
        std::memcpy(data, picture.data(), picture.size());
        return length >= 0 ? length : static_cast<LONG>(picture.size());
    };
    return setup;
}

SourceSetup ToneSetup(const WAVEFORMATEX& wfx, LONG blocks, REFERENCE_TIME blockTime) {
    SourceSetup setup;
    setup.type = PcmType(wfx);
    setup.frames = blocks;
    setup.frameTime = blockTime;
    setup.pinName = u"Audio";
    setup.buffers = 4;
    // REFERENCE_TIME counts 100 ns units, 10000000 to the second, and makes the product 64 bits
    // wide. At 48000 Hz the default block of 1000000 units holds 4800 samples, which is 19200
    // bytes in 16-bit stereo.
    const LONG samples = static_cast<LONG>(wfx.nSamplesPerSec * blockTime / 10000000);
    setup.bufferBytes = samples * wfx.nBlockAlign;
    setup.seekable = false;
    setup.fill = [wfx, samples](LONG block, BYTE* data, LONG) {
        for (LONG i = 0; i < samples; ++i) {
            // Time runs on from the earlier blocks instead of starting at zero in each, so the
            // sine has no jump where two blocks meet.
            double t = static_cast<double>(block * samples + i) / wfx.nSamplesPerSec;
            double v = 0.25 * std::sin(2 * M_PI * 440 * t);
            for (WORD c = 0; c < wfx.nChannels; ++c) {
                BYTE* at = data + i * wfx.nBlockAlign + c * (wfx.wBitsPerSample / 8);
                // 16-bit PCM is signed around 0, here up to about 8192 either way. The other
                // branch writes one unsigned byte centred on 128, between about 96 and 160, and so
                // suits 8-bit samples.
                if (wfx.wBitsPerSample == 16) {
                    auto s = static_cast<int16_t>(std::lround(v * 32767));
                    std::memcpy(at, &s, 2);
                } else {
                    *at = static_cast<BYTE>(128 + std::lround(v * 127));
                }
            }
        }
        return samples * wfx.nBlockAlign;
    };
    return setup;
}

// Both bases get the same `phr`, and CSourceSeeking shares m_seekLock with the streaming code
// below. The cast to IPin picks one of the several IUnknown bases. Ten frames of 400000 units give
// a duration, and a first stop position, of 4000000.
TestSourcePin::TestSourcePin(HRESULT* phr, TestSource* filter, SourceSetup setup)
    : CSourceStream(TEXT("Test source pin"), phr, filter, setup.pinName),
      CSourceSeeking(TEXT("Test source seeking"), static_cast<IPin*>(this), phr, &m_seekLock),
      m_setup(std::move(setup)) {
    m_rtDuration = m_setup.frames * m_setup.frameTime;
    m_rtStop = m_rtDuration;
}

TestSourcePin::~TestSourcePin() = default;

// What the pin answers depends on its setup: a source that is not seekable refuses IMediaSeeking,
// and one without a category refuses IKsPropertySet, so clients see a pin that lacks the feature.
STDMETHODIMP TestSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IMediaSeeking) && m_setup.seekable)
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    if (IsEqualIID(riid, IID_IKsPropertySet) && !IsEqualGUID(m_setup.category, GUID_NULL))
        return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

// This is the one-type form of GetMediaType. CSourceStream offers the type downstream and compares
// proposed types with it, so there is no CheckMediaType here.
HRESULT TestSourcePin::GetMediaType(CMediaType* pmt) {
    *pmt = m_setup.type;
    return S_OK;
}

HRESULT TestSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
    const LONG bytes = m_setup.bufferBytes ? m_setup.bufferBytes : static_cast<LONG>(m_setup.type.GetSampleSize());
    return SetAllocatorAtLeast(pAlloc, pRequest, m_setup.buffers, bytes);
}

// Runs on the streaming thread before the first FillBuffer of a run and turns the start position
// into a sample number. It also runs after Restart, which is how a seek takes effect.
HRESULT TestSourcePin::OnThreadStartPlay() {
    CAutoLock lock(&m_seekLock);
    if (!m_setup.seekable) {
        m_next = 0;  // each run pushes the samples again
        return S_OK;
    }
    // Rounds down to the frame that covers the position: a start of 900000 with 400000 a frame
    // gives frame 2.
    m_next = static_cast<LONG>(m_rtStart / m_setup.frameTime);
    return DeliverNewSegment(m_rtStart, m_rtStop, m_dRateSeeking);
}

// Takes the next sample number and its time under the lock, then fills the buffer outside it, so a
// slow `fill` does not hold up a seek. S_FALSE makes CSourceStream's loop send end of stream and
// stop asking.
HRESULT TestSourcePin::FillBuffer(IMediaSample* pSample) {
    LONG frame;
    REFERENCE_TIME start;
    {
        CAutoLock lock(&m_seekLock);
        // A frame is sent if it begins before the stop position. With 400000 a frame and a stop at
        // 1000000, frames 0 to 2 go out and frame 3, at 1200000, ends the stream.
        if (m_next >= m_setup.frames || m_next * m_setup.frameTime >= m_rtStop) return S_FALSE;
        frame = m_next++;
        // Stamps count from the segment's start. After a seek to 900000, frame 2 begins at 800000
        // - 900000 = -100000, so a frame cut by the seek point starts before zero.
        start = frame * m_setup.frameTime - (m_setup.seekable ? static_cast<REFERENCE_TIME>(m_rtStart) : 0);
    }
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    LONG size = pSample->GetSize();
    LONG length = size;
    if (m_setup.fill) length = m_setup.fill(frame, data, size);
    else std::memset(data, static_cast<int>(frame & 0xFF), static_cast<size_t>(size));
    if (length < 0) return S_FALSE;
    pSample->SetActualDataLength(length);
    REFERENCE_TIME stop = start + m_setup.frameTime;
    pSample->SetTime(&start, &stop);
    if (m_setup.syncPoints) pSample->SetSyncPoint(TRUE);
    // Counted when the sample is filled; the base class delivers it after this returns. The
    // counter is atomic because it changes on the streaming thread.
    ++delivered;
    return S_OK;
}

void TestSourcePin::Restart() {
    // The usual seek: flush downstream, stop the thread, start again from the new position.
    if (ThreadExists()) {
        // The flush comes first because the thread may be blocked downstream or waiting for a
        // buffer, and Stop waits for the thread. EndFlush follows once no old sample can be sent,
        // and Pause sets the loop going again. m_seekLock is not taken here, as the thread may
        // need it before it can answer Stop. Without a thread nothing needs restarting: the next
        // run reads the new position in OnThreadStartPlay.
        DeliverBeginFlush();
        CSourceStream::Stop();
        DeliverEndFlush();
        CSourceStream::Pause();
    }
}

HRESULT TestSourcePin::ChangeStart() {
    Restart();
    return S_OK;
}

HRESULT TestSourcePin::ChangeStop() {
    Restart();
    return S_OK;
}

STDMETHODIMP TestSourcePin::Get(REFGUID guidPropSet, DWORD dwPropID, LPVOID, DWORD, LPVOID pPropData, DWORD cbPropData,
                                DWORD* pcbReturned) {
    if (!IsEqualGUID(guidPropSet, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
    if (dwPropID != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    // The size is checked before the GUID is written, so a short buffer is left untouched. The
    // returned size is optional.
    if (!pPropData || cbPropData < sizeof(GUID)) return E_POINTER;
    *static_cast<GUID*>(pPropData) = m_setup.category;
    if (pcbReturned) *pcbReturned = sizeof(GUID);
    return S_OK;
}

STDMETHODIMP TestSourcePin::QuerySupported(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport) {
    if (!IsEqualGUID(guidPropSet, AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
    if (dwPropID != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (pTypeSupport) *pTypeSupport = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

// The pin's constructors need somewhere to write their result, so a local stands in when the
// caller passes no `phr`. CSourceStream adds itself to the CSource given as `this`, and CSource
// deletes its pins, so m_pin is a plain pointer without ownership.
TestSource::TestSource(SourceSetup setup, HRESULT* phr, LPUNKNOWN pUnk)
    : CSource(TEXT("Test source"), pUnk, CLSID_TestSource, phr) {
    HRESULT hr = S_OK;
    m_pin = new TestSourcePin(phr ? phr : &hr, this, std::move(setup));
}

namespace {

// Setting the category is what makes the pin answer IKsPropertySet. `seekable` keeps its default
// of true, so this source can be seeked as well.
SourceSetup CaptureSetup(const GUID& subtype, LONG frames) {
    SourceSetup setup;
    setup.type = VideoType(subtype);
    setup.frames = frames;
    setup.pinName = u"Capture";
    setup.category = PIN_CATEGORY_CAPTURE;
    return setup;
}

}  // namespace

TestSource::TestSource(LPUNKNOWN pUnk, const GUID& subtype, LONG frames, HRESULT* phr)
    : TestSource(CaptureSetup(subtype, frames), phr, pUnk) {}

TestSinkPin::TestSinkPin(TestSink* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(TEXT("Test sink pin"), filter, lock, phr, u"Input"), m_sink(filter) {}

// With GUID_NULL the major type alone decides, and neither the format nor heightSign is looked at.
// Otherwise the format type and length are checked before the block is read as a VIDEOINFOHEADER.
// With heightSign at -1 a height of -8 passes and 8 is refused.
HRESULT TestSinkPin::CheckMediaType(const CMediaType* pmt) {
    if (IsEqualGUID(m_sink->subtype, GUID_NULL))
        return IsEqualGUID(*pmt->Type(), MEDIATYPE_Video) || IsEqualGUID(*pmt->Type(), MEDIATYPE_Audio) ||
                       IsEqualGUID(*pmt->Type(), MEDIATYPE_Interleaved)
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    if (!IsEqualGUID(*pmt->Type(), MEDIATYPE_Video) || !IsEqualGUID(*pmt->Subtype(), m_sink->subtype) ||
        !IsEqualGUID(*pmt->FormatType(), FORMAT_VideoInfo) || pmt->FormatLength() < sizeof(VIDEOINFOHEADER))
        return VFW_E_TYPE_NOT_ACCEPTED;
    LONG height = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->Format())->bmiHeader.biHeight;
    if ((m_sink->heightSign > 0 && height < 0) || (m_sink->heightSign < 0 && height > 0))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// With `preferred` empty, position 0 already ends the list, and the sink proposes no types of its
// own.
HRESULT TestSinkPin::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition < 0) return E_INVALIDARG;
    if (iPosition >= static_cast<int>(m_sink->preferred.size())) return VFW_S_NO_MORE_ITEMS;
    *pmt = m_sink->preferred[iPosition];
    return S_OK;
}

STDMETHODIMP TestSinkPin::Receive(IMediaSample* pSample) {
    // Held to the end, the sleep included, so that EndOfStream waits for the sample in progress.
    // BeginFlush does not take this lock and can get through while a slow Receive sleeps.
    CAutoLock lock(&m_sink->m_receiveLock);
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // The base class returns S_FALSE while flushing and an error when the filter is stopped; such
    // samples leave no trace in the records.
    if (hr != S_OK) return hr;
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    LONG length = pSample->GetActualDataLength();
    // A sample without a time is recorded with a start of -1.
    REFERENCE_TIME start = -1, stop = -1;
    pSample->GetTime(&start, &stop);
    {
        std::lock_guard<std::mutex> guard(m_sink->lock);
        // An empty sample is recorded as 0, which keeps `frames`, `starts` and `lengths` in step:
        // one index means the same sample in all three.
        m_sink->frames.push_back(length > 0 ? data[0] : 0);
        m_sink->starts.push_back(start);
        m_sink->lengths.push_back(length);
        if (m_sink->firstSamples.size() < 3) m_sink->firstSamples.emplace_back(data, data + length);
        m_sink->lastSample.assign(data, data + length);
    }
    // Sleeps after the records' mutex is released, so a test can read them while the sink is being
    // slow.
    if (m_sink->throttleMs) Sleep(m_sink->throttleMs);
    return S_OK;
}

STDMETHODIMP TestSinkPin::EndOfStream() {
    CAutoLock lock(&m_sink->m_receiveLock);
    // An end of stream that arrives during a flush belongs to the data being thrown away, so it is
    // neither counted nor turned into EC_COMPLETE.
    if (m_bFlushing) return S_OK;
    {
        std::lock_guard<std::mutex> guard(m_sink->lock);
        ++m_sink->endOfStreams;
    }
    // Sent after the count is raised, so a test woken by EC_COMPLETE, as through
    // GraphTest::WaitCompletion, finds endOfStreams up to date.
    m_sink->NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

STDMETHODIMP TestSinkPin::BeginFlush() {
    // The pin starts refusing samples before the flush is counted. EndFlush goes the other way and
    // counts first, before samples are accepted again.
    CBaseInputPin::BeginFlush();
    std::lock_guard<std::mutex> guard(m_sink->lock);
    ++m_sink->beginFlushes;
    return S_OK;
}

STDMETHODIMP TestSinkPin::EndFlush() {
    {
        std::lock_guard<std::mutex> guard(m_sink->lock);
        ++m_sink->endFlushes;
    }
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP TestSinkPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    std::lock_guard<std::mutex> guard(m_sink->lock);
    ++m_sink->segments;
    m_sink->lastSegmentStart = tStart;
    return CBaseInputPin::NewSegment(tStart, tStop, dRate);
}

TestSink::TestSink(LPUNKNOWN pUnk, const GUID& accepted, HRESULT* phr, int sign)
    : CBaseFilter(TEXT("Test sink"), pUnk, &m_lock, CLSID_TestSink), subtype(accepted), heightSign(sign) {
    HRESULT hr = S_OK;
    m_pin = new TestSinkPin(this, &m_lock, phr ? phr : &hr);
}

TestSink::~TestSink() {
    // The seeking helper was created with m_pin, so it goes before the pin does.
    if (m_seeking) m_seeking->Release();
    delete m_pin;
}

STDMETHODIMP TestSink::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualIID(riid, IID_IMediaSeeking) || IsEqualIID(riid, IID_IMediaPosition)) {
        if (!m_seeking) {
            // Created on first request and kept for later ones. Passing the owner aggregates the
            // helper, so its interfaces lead back to the sink's own IUnknown, as COM identity
            // demands. TRUE marks the sink as a renderer.
            HRESULT hr = CreatePosPassThru(GetOwner(), TRUE, m_pin, &m_seeking);
            if (FAILED(hr)) return hr;
        }
        return m_seeking->QueryInterface(riid, ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP TestSink::Stop() {
    // The pin's Inactive fails pending Receive calls before the state changes.
    CAutoLock lock(&m_lock);
    return CBaseFilter::Stop();
}

TestInPlace::TestInPlace(LPUNKNOWN pUnk, HRESULT* phr)
    : CTransInPlaceFilter(TEXT("Test in-place"), pUnk, CLSID_TestInPlace, phr) {}

HRESULT TestInPlace::CheckInputType(const CMediaType* mtIn) {
    return IsEqualGUID(*mtIn->Type(), MEDIATYPE_Video) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TestInPlace::Transform(IMediaSample* pSample) {
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    LONG n = pSample->GetActualDataLength();
    // The addition wraps within a byte, so 255 becomes 0.
    for (LONG i = 0; i < n; ++i) data[i] = static_cast<BYTE>(data[i] + 1);
    return S_OK;
}

IPin* PinOf(IBaseFilter* filter, PIN_DIRECTION dir, int index) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    IPin* pin = nullptr;
    IPin* found = nullptr;
    while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        // `index` counts down on pins of the wanted direction alone, because && skips the
        // decrement for others. With index 1 the first match lowers it to 0 and the second is
        // taken. That pin keeps the enumerator's reference for the caller, while passed-over pins
        // are released.
        if (d == dir && index-- == 0) found = pin;
        else pin->Release();
    }
    pins->Release();
    return found;
}

// Release returns the count left after undoing the AddRef, which is the count before the call. The
// caller must hold a reference, or this Release would be the last one.
LONG RefCount(IUnknown* unknown) {
    unknown->AddRef();
    return static_cast<LONG>(unknown->Release());
}

std::vector<std::string> FilterNames(IGraphBuilder* graph) {
    std::vector<std::string> names;
    IEnumFilters* filters = nullptr;
    if (!graph || FAILED(graph->EnumFilters(&filters))) return names;
    IBaseFilter* f = nullptr;
    while (filters->Next(1, &f, nullptr) == S_OK) {
        FILTER_INFO info = {};
        f->QueryFilterInfo(&info);
        // QueryFilterInfo adds a reference to the graph it reports; kept, it would stop the
        // graph's count from reaching zero in GraphTest::TearDown.
        if (info.pGraph) info.pGraph->Release();
        // A UTF-16 unit takes at most three bytes in UTF-8, so the longest name fits with its
        // terminator.
        char text[MAX_FILTER_NAME * 3] = {};
        WideCharToMultiByte(CP_UTF8, 0, info.achName, -1, text, sizeof(text), nullptr, nullptr);
        names.push_back(text);
        f->Release();
    }
    filters->Release();
    return names;
}

HRESULT BindByFriendlyName(REFCLSID category, const std::u16string& name, IBaseFilter** filter) {
    *filter = nullptr;
    ICreateDevEnum* devEnum = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  reinterpret_cast<void**>(&devEnum));
    if (FAILED(hr)) return hr;
    IEnumMoniker* monikers = nullptr;
    hr = devEnum->CreateClassEnumerator(category, &monikers, 0);
    devEnum->Release();
    // An empty category gives S_FALSE and no enumerator, which a FAILED test would let through.
    if (hr != S_OK) return E_FAIL;
    hr = E_FAIL;
    IMoniker* m = nullptr;
    bool found = false;
    while (!found && monikers->Next(1, &m, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        if (SUCCEEDED(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
            VARIANT v;
            VariantInit(&v);
            if (SUCCEEDED(bag->Read(u"FriendlyName", &v, nullptr)) && v.bstrVal) found = name == v.bstrVal;
            VariantClear(&v);
            bag->Release();
        }
        // The first match ends the search whether or not it binds, so a failed bind returns its
        // own error, while a name that is not found returns E_FAIL.
        if (found) hr = m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
        m->Release();
    }
    monikers->Release();
    return hr;
}

}  // namespace dshow_test
