// The recording tests' stand-ins: the MPEG encoder that records its calls, and the
// compressors of the compressor categories.
#include "record_fakes.h"

#include <cstring>
#include "dshow/streams.h"
#include "mpegenc/mpegenc.h"

namespace capture_test {

// Turns a call into text: "Config", 54 and {720, 576} become "Config.54(720,576)", and an empty
// list gives "Output.3()". It returns S_OK so that a setter can log and answer in one statement.
HRESULT FakeEncoderLog::Add(const char* iface, int position, std::initializer_list<int> args) {
    std::string s = std::string(iface) + "." + std::to_string(position) + "(";
    bool first = true;
    for (int a : args) {
        if (!first) s += ",";
        s += std::to_string(a);
        first = false;
    }
    AddText(s + ")");
    return S_OK;
}

// The lock is taken here and not in Add, because std::mutex must not be locked twice by one
// thread.
void FakeEncoderLog::AddText(const std::string& call) {
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back(call);
}

std::vector<std::string> FakeEncoderLog::Take() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> out;
    // The swap empties the log while the lock is held, so each call is handed out once and the
    // next Take returns only what was logged since.
    out.swap(calls);
    return out;
}

namespace {

// Each interface is a tear-off on the filter, so that methods of the same name in two
// interfaces (SetOption04...) are told apart.
template <class Interface>
class TearOff : public Interface {
public:
    // The object is a member of the filter and has no reference count of its own. Holding one of
    // its interfaces therefore holds the whole filter.
    TearOff(IUnknown* owner, FakeEncoderLog* log) : m_owner(owner), m_log(log) {}
    // Forwarding the query keeps COM identity: from here a caller reaches the same IUnknown and
    // the same other interfaces as from the filter.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return m_owner->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_owner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_owner->Release(); }

protected:
    HRESULT Log(const char* name, int position, std::initializer_list<int> args) {
        return m_log->Add(name, position, args);
    }
    // Both pointers are borrowed. The owner contains this object, so a counted reference to it
    // would keep the filter alive forever; the log is held by the filter's shared pointer.
    IUnknown* m_owner;
    FakeEncoderLog* m_log;
};

// Defines one logged setter: FAKE_OPTION(04, 4) gives SetOption04, logged at position 4. The
// number is passed separately because the name needs its leading zero, while 08 and 09 are not
// valid integer literals. The class using the macro must define kName.
#define FAKE_OPTION(name, n) \
    STDMETHODIMP SetOption##name(int v) override { return Log(kName, n, {v}); }

// Positions run from 3 to 54, the first three slots of a COM interface being those of IUnknown.
// The number is written by hand in each line, so it has to be kept in step with the method's place
// in the interface.
class FakeConfig : public TearOff<IMpegEncoderConfig> {
public:
    using TearOff::TearOff;
    static constexpr const char* kName = "Config";
    STDMETHODIMP SetStreamType(int v) override { return Log(kName, 3, {v}); }
    FAKE_OPTION(04, 4)
    STDMETHODIMP SetVideoBitRate(int v) override { return Log(kName, 5, {v}); }
    FAKE_OPTION(06, 6)
    FAKE_OPTION(07, 7)
    STDMETHODIMP SetFrameRateCode(int v) override { return Log(kName, 8, {v}); }
    FAKE_OPTION(09, 9)
    STDMETHODIMP SetMaxFileSize(int v) override { return Log(kName, 10, {v}); }
    FAKE_OPTION(11, 11)
    FAKE_OPTION(12, 12)
    STDMETHODIMP SetElementaryStreams(int v) override { return Log(kName, 13, {v}); }
    FAKE_OPTION(14, 14)
    FAKE_OPTION(15, 15)
    FAKE_OPTION(16, 16)
    STDMETHODIMP SetValueA(int v) override { return Log(kName, 17, {v}); }
    STDMETHODIMP SetValueB(int v) override {
        Log(kName, 18, {v});
        // A positive HRESULT still passes SUCCEEDED, so a caller that tests only for failure
        // carries on.
        return static_cast<HRESULT>(0x00000012);  // told apart from S_OK, to see it returned
    }
    FAKE_OPTION(19, 19)
    FAKE_OPTION(20, 20)
    FAKE_OPTION(21, 21)
    FAKE_OPTION(22, 22)
    FAKE_OPTION(23, 23)
    FAKE_OPTION(24, 24)
    FAKE_OPTION(25, 25)
    FAKE_OPTION(26, 26)
    STDMETHODIMP SetAudioBitRate(int v) override { return Log(kName, 27, {v}); }
    FAKE_OPTION(28, 28)
    STDMETHODIMP SetAudioSampleRate(int v) override { return Log(kName, 29, {v}); }
    FAKE_OPTION(30, 30)
    STDMETHODIMP SetAudioChannels(int v) override { return Log(kName, 31, {v}); }
    FAKE_OPTION(32, 32)
    FAKE_OPTION(33, 33)
    FAKE_OPTION(34, 34)
    FAKE_OPTION(35, 35)
    FAKE_OPTION(36, 36)
    FAKE_OPTION(37, 37)
    FAKE_OPTION(38, 38)
    FAKE_OPTION(39, 39)
    FAKE_OPTION(40, 40)
    FAKE_OPTION(41, 41)
    FAKE_OPTION(42, 42)
    FAKE_OPTION(43, 43)
    FAKE_OPTION(44, 44)
    FAKE_OPTION(45, 45)
    FAKE_OPTION(46, 46)
    FAKE_OPTION(47, 47)
    FAKE_OPTION(48, 48)
    FAKE_OPTION(49, 49)
    FAKE_OPTION(50, 50)
    FAKE_OPTION(51, 51)
    FAKE_OPTION(52, 52)
    FAKE_OPTION(53, 53)
    STDMETHODIMP SetFrameSize(int w, int h) override { return Log(kName, 54, {w, h}); }
};

class FakeOutput : public TearOff<IMpegEncoderOutput> {
public:
    using TearOff::TearOff;
    static constexpr const char* kName = "Output";
    // The count is read from the log at call time, so a test can change fileCount after the
    // encoder has been created and the next call reports the new value.
    STDMETHODIMP GetFileCount(int* count) override {
        Log(kName, 3, {});
        *count = m_log->fileCount;
        return S_OK;
    }
    FAKE_OPTION(04, 4)
};

class FakeQuality : public TearOff<IMpegEncoderQuality> {
public:
    using TearOff::TearOff;
    static constexpr const char* kName = "Quality";
    STDMETHODIMP SetClosedGop(int v) override { return Log(kName, 3, {v}); }
    FAKE_OPTION(04, 4)
    STDMETHODIMP SetBFrames(int v) override { return Log(kName, 5, {v}); }
    FAKE_OPTION(06, 6)
    STDMETHODIMP SetRateDistortion(int v) override { return Log(kName, 7, {v}); }
    FAKE_OPTION(08, 8)
    STDMETHODIMP SetTrellis(int v) override { return Log(kName, 9, {v}); }
    FAKE_OPTION(10, 10)
    FAKE_OPTION(11, 11)
    FAKE_OPTION(12, 12)
    FAKE_OPTION(13, 13)
    FAKE_OPTION(14, 14)
    STDMETHODIMP SetSearchRange(int a, int b, int c, int d) override { return Log(kName, 15, {a, b, c, d}); }
};

// The interface name is given directly in the call, as no FAKE_OPTION is used here to need a
// kName.
class FakeStreamOptions : public TearOff<IMpegEncoderStreamOptions> {
public:
    using TearOff::TearOff;
    STDMETHODIMP SetPieceOptions(int a, int b) override { return Log("Stream", 3, {a, b}); }
};

class FakeLongDvd : public TearOff<IMpegEncoderLongDvd> {
public:
    using TearOff::TearOff;
    STDMETHODIMP SetLongDvd(int v) override { return Log("LongDvd", 3, {v}); }
};

#undef FAKE_OPTION

class FakeFileSink : public TearOff<IFileSinkFilter> {
public:
    using TearOff::TearOff;
    // A name a.mpg is logged as "FileSink(a.mpg)", or as "FileSink(a.mpg,type)" when a media type
    // comes with it. No file is created.
    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* mt) override {
        // A null name is logged as an empty path; a string must not be built from a null pointer.
        std::u16string wide(name ? name : u"");
        // Each UTF-16 unit is cut down to one char, which keeps the text intact only for ASCII.
        std::string narrow(wide.begin(), wide.end());  // the tests' paths are ASCII
        m_log->AddText("FileSink(" + narrow + (mt ? ",type)" : ")"));
        return S_OK;
    }
    STDMETHODIMP GetCurFile(LPOLESTR*, AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
};

// An input that takes one major type and counts the samples it accepts. The counter belongs to the
// encoder's log, so it can still be read after the filter is gone.
class FakeEncoderPin : public CBaseInputPin {
public:
    FakeEncoderPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, const GUID& major,
                   std::atomic<int>* received)
        : CBaseInputPin(TEXT("fake encoder input"), filter, lock, phr, name), m_major(major), m_received(received) {}
    HRESULT CheckMediaType(const CMediaType* mt) override {
        if (*mt->Type() != m_major) return VFW_E_TYPE_NOT_ACCEPTED;
        // Audio has to be PCM, so compressed audio is refused here, while video is accepted with
        // any subtype.
        if (m_major == MEDIATYPE_Audio && *mt->Subtype() != MEDIASUBTYPE_PCM) return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override {
        // The base class goes first because it checks the pin's state. During a flush it answers
        // S_FALSE, and such a sample is not counted.
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr == S_OK) ++*m_received;
        return hr;
    }
    // The pin queues nothing, so the base class's flushing state is all there is to set and clear.
    STDMETHODIMP BeginFlush() override { return CBaseInputPin::BeginFlush(); }
    STDMETHODIMP EndFlush() override { return CBaseInputPin::EndFlush(); }

private:
    GUID m_major;
    std::atomic<int>* m_received;
};

// An encoder with two inputs and no output: it counts samples and logs option calls but encodes
// nothing. Its private interfaces and the file sink are members that share the filter's lifetime
// and reference count.
class FakeMpegEncoder : public CBaseFilter {
public:
    // With no outer object, GetOwner returns the filter's own IUnknown, so queries made on a
    // tear-off end up in NonDelegatingQueryInterface below. The pins and tear-offs read m_log and
    // not the parameter, which has been moved from by then.
    FakeMpegEncoder(std::shared_ptr<FakeEncoderLog> log, HRESULT* phr)
        : CBaseFilter(TEXT("fake MPEG encoder"), nullptr, &m_lock, CLSID_MpegEncoder),
          m_log(std::move(log)),
          m_video(this, &m_lock, phr, u"Video", MEDIATYPE_Video, &m_log->videoSamples),
          m_audio(this, &m_lock, phr, u"Audio", MEDIATYPE_Audio, &m_log->audioSamples),
          m_config(GetOwner(), m_log.get()),
          m_output(GetOwner(), m_log.get()),
          m_quality(GetOwner(), m_log.get()),
          m_stream(GetOwner(), m_log.get()),
          m_longDvd(GetOwner(), m_log.get()),
          m_sink(GetOwner(), m_log.get()) {}

    // GetInterface adds its reference through the tear-off, which passes it on to the filter, so
    // the caller's later Release is balanced on the same count.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IMpegEncoderConfig) return GetInterface(static_cast<IMpegEncoderConfig*>(&m_config), ppv);
        if (riid == IID_IMpegEncoderOutput) return GetInterface(static_cast<IMpegEncoderOutput*>(&m_output), ppv);
        if (riid == IID_IMpegEncoderQuality) return GetInterface(static_cast<IMpegEncoderQuality*>(&m_quality), ppv);
        if (riid == IID_IMpegEncoderStreamOptions)
            return GetInterface(static_cast<IMpegEncoderStreamOptions*>(&m_stream), ppv);
        // With withoutLongDvd set, the query falls through to the base class, which does not know
        // the interface and answers E_NOINTERFACE.
        if (riid == IID_IMpegEncoderLongDvd && !m_log->withoutLongDvd)
            return GetInterface(static_cast<IMpegEncoderLongDvd*>(&m_longDvd), ppv);
        if (riid == IID_IFileSinkFilter) return GetInterface(static_cast<IFileSinkFilter*>(&m_sink), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    int GetPinCount() override { return 2; }
    // Video is pin 0 and audio pin 1; another index gives null.
    CBasePin* GetPin(int n) override { return n == 0 ? static_cast<CBasePin*>(&m_video) : n == 1 ? &m_audio : nullptr; }
    STDMETHODIMP Pause() override {
        // A graph passes through the paused state on its way from stopped to running, so failing
        // here also makes Run fail. The base class is not called, which leaves the filter's state
        // as it was.
        if (m_log->failPause) return E_FAIL;
        return CBaseFilter::Pause();
    }

private:
    CCritSec m_lock;
    // Must stay declared ahead of the pins and tear-offs: members are initialised in declaration
    // order, and those take raw pointers out of it. Destruction runs in reverse, so the log also
    // outlasts them.
    std::shared_ptr<FakeEncoderLog> m_log;
    FakeEncoderPin m_video;
    FakeEncoderPin m_audio;
    FakeConfig m_config;
    FakeOutput m_output;
    FakeQuality m_quality;
    FakeStreamOptions m_stream;
    FakeLongDvd m_longDvd;
    FakeFileSink m_sink;
};

}  // namespace

IBaseFilter* CreateFakeMpegEncoder(std::shared_ptr<FakeEncoderLog> log) {
    HRESULT hr = S_OK;
    auto* filter = new FakeMpegEncoder(std::move(log), &hr);
    IBaseFilter* out = nullptr;
    // The new object starts without references, so the one added by this query is the reference
    // the caller has to release.
    filter->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&out));
    return out;
}

// Makes CoCreateInstance(CLSID_MpegEncoder) create fakes sharing `log`; returns the
// cookie for CoRevokeClassObject.
DWORD RegisterFakeMpegEncoder(std::shared_ptr<FakeEncoderLog> log) {
    IClassFactory* factory = nullptr;
    com::GetCreatorClassFactory(
        [log](IUnknown* outer, REFIID riid, void** ppv) -> HRESULT {
            // The encoder is always built without an outer object, so it cannot be aggregated.
            if (outer) return CLASS_E_NOAGGREGATION;
            IBaseFilter* filter = CreateFakeMpegEncoder(log);
            HRESULT hr = filter->QueryInterface(riid, ppv);
            // Drops the creation reference. The caller keeps the one from QueryInterface; if that
            // failed, the filter is destroyed here.
            filter->Release();
            return hr;
        },
        IID_IClassFactory, reinterpret_cast<void**>(&factory));
    DWORD cookie = 0;
    // One registration serves repeated creations, each giving a new filter on the same log. COM
    // holds its own reference to the factory until the cookie is revoked, so the local one can be
    // released right after.
    CoRegisterClassObject(CLSID_MpegEncoder, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    factory->Release();
    return cookie;
}

namespace {

// {6A1D3E40-2B7C-4F58-9E0A-7C3B5D2E8F11}
const GUID CLSID_PassThroughCompressor = {0x6a1d3e40, 0x2b7c, 0x4f58, {0x9e, 0x0a, 0x7c, 0x3b, 0x5d, 0x2e, 0x8f, 0x11}};
// {3B0F7E52-91C4-4D6A-8E17-5A2C9D4B6E31}
const GUID CLSID_FakeAudioCompressor = {0x3b0f7e52, 0x91c4, 0x4d6a, {0x8e, 0x17, 0x5a, 0x2c, 0x9d, 0x4b, 0x6e, 0x31}};

// A transform filter that changes nothing, for video or audio according to m_major. Its dialog
// calls are only counted, so tests run without a window appearing.
class PassThroughFilter : public CTransInPlaceFilter, public IAMVfwCompressDialogs {
public:
    // The last base argument says that the data is not modified, so the base class need not copy
    // samples to get writable ones.
    PassThroughFilter(const GUID& major, bool refuse, DialogLog* dialogs, HRESULT* phr)
        : CTransInPlaceFilter(TEXT("pass-through compressor"), nullptr, CLSID_PassThroughCompressor, phr, false),
          m_major(major),
          m_refuse(refuse),
          m_dialogs(dialogs) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // Only the video variant admits to having dialogs; an audio one answers as a filter
        // without this interface.
        if (riid == IID_IAMVfwCompressDialogs && m_major == MEDIATYPE_Video)
            return GetInterface(static_cast<IAMVfwCompressDialogs*>(this), ppv);
        return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CheckInputType(const CMediaType* mt) override {
        // Only the major type is compared, so any subtype and format block will do. With m_refuse
        // set no type passes, and the input can never be connected.
        return !m_refuse && *mt->Type() == m_major ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT Transform(IMediaSample*) override { return S_OK; }

    STDMETHODIMP ShowDialog(int dialog, HWND owner) override {
        // Without a log the filter answers as a compressor that has no configuration dialog.
        if (!m_dialogs) return E_NOTIMPL;
        // Asking whether a dialog exists and opening it are counted apart, so a test can tell that
        // the engine only asked. The owner window is recorded for the opening call alone.
        if (dialog == VfwCompressDialog_QueryConfig) {
            ++m_dialogs->queries;
            return S_OK;
        }
        if (dialog == VfwCompressDialog_Config) {
            ++m_dialogs->shown;
            m_dialogs->owner = owner;
            return S_OK;
        }
        return E_NOTIMPL;
    }
    STDMETHODIMP GetState(LPVOID, int*) override { return E_NOTIMPL; }
    STDMETHODIMP SetState(LPVOID, int) override { return E_NOTIMPL; }
    STDMETHODIMP SendDriverMessage(int, LONG, LONG) override { return E_NOTIMPL; }

private:
    GUID m_major;
    bool m_refuse;
    // Not owned: the log must outlive each filter that was created with it.
    DialogLog* m_dialogs;
};

// An output pin that offers its formats through IAMStreamConfig, one per capability.
class FormatListPin : public CBaseOutputPin, public IAMStreamConfig {
public:
    FormatListPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr, std::vector<AudioFormatEntry> formats, int failing)
        : CBaseOutputPin(TEXT("out"), filter, lock, phr, u"Out"), m_formats(std::move(formats)), m_failing(failing) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IAMStreamConfig) return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
    }
    // No type is accepted, so the pin cannot be connected; it serves only to have its format list
    // read.
    HRESULT CheckMediaType(const CMediaType*) override { return E_FAIL; }
    HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) override { return E_FAIL; }

    STDMETHODIMP SetFormat(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE**) override { return E_NOTIMPL; }
    // Capability indices run from 0 to count - 1. The size is what the caller must provide as the
    // caps buffer of GetStreamCaps.
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override {
        *count = static_cast<int>(m_formats.size());
        *size = 64;
        return S_OK;
    }
    STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override {
        if (index < 0 || index >= static_cast<int>(m_formats.size())) return E_INVALIDARG;
        // Fails one entry in the middle of a valid list: with three formats and m_failing 1,
        // indices 0 and 2 still answer. The default -1 matches nothing, since negative indices
        // were turned away above.
        if (index == m_failing) return E_FAIL;
        // The fill is a pattern and not a filled-in capability structure, so only the media type
        // tells the caller anything about the format.
        memset(caps, 0xAB, 64);  // the whole size the pin asked for
        const AudioFormatEntry& f = m_formats[static_cast<size_t>(index)];
        CMediaType mt;
        mt.SetType(&MEDIATYPE_Audio);
        mt.SetSubtype(&MEDIASUBTYPE_PCM);
        mt.SetFormatType(&FORMAT_WaveFormatEx);
        WAVEFORMATEX wfx = {};
        wfx.wFormatTag = WAVE_FORMAT_PCM;
        wfx.nChannels = f.channels;
        wfx.nSamplesPerSec = f.samplesPerSec;
        wfx.wBitsPerSample = f.bitsPerSample;
        // Bytes for one sample across all channels: 2 channels of 16 bits give 2 * 16 / 8 = 4, and
        // at 44100 samples per second the next line gives 176400 bytes per second.
        wfx.nBlockAlign = static_cast<WORD>(f.channels * f.bitsPerSample / 8);
        wfx.nAvgBytesPerSec = f.samplesPerSec * wfx.nBlockAlign;
        // Copies the local structure into the media type. CreateMediaType then allocates a
        // separate copy for the caller, who frees it with DeleteMediaType.
        mt.SetFormat(reinterpret_cast<BYTE*>(&wfx), sizeof wfx);
        *type = CreateMediaType(&mt);
        return S_OK;
    }

private:
    std::vector<AudioFormatEntry> m_formats;
    int m_failing;
};

// A filter with a single output and no input, just enough to be created from a category entry and
// have its pin's formats listed.
class FormatListFilter : public CBaseFilter {
public:
    FormatListFilter(std::vector<AudioFormatEntry> formats, int failing, HRESULT* phr)
        : CBaseFilter(TEXT("fake audio compressor"), nullptr, &m_lock, CLSID_FakeAudioCompressor),
          m_pin(this, &m_lock, phr, std::move(formats), failing) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }

private:
    CCritSec m_lock;
    FormatListPin m_pin;
};

// Passes a newly made filter to its creator's caller. The count goes from 0 to 1 for the duration
// of the query, to 2 if it succeeds, and back to 1 for the caller; after a failed query it returns
// to 0 and the filter deletes itself.
template <class Filter>
HRESULT Hand(Filter* filter, REFIID riid, void** ppv) {
    filter->NonDelegatingAddRef();
    HRESULT hr = filter->NonDelegatingQueryInterface(riid, ppv);
    filter->NonDelegatingRelease();
    return hr;
}

}  // namespace

dshow::DeviceEntry PassThroughCompressor(const std::u16string& name, const GUID& major, DialogLog* dialogs,
                                         bool refuse) {
    dshow::DeviceEntry e;
    e.friendlyName = name;
    e.clsid = CLSID_PassThroughCompressor;
    // Each call makes a new filter. The major type is captured by value but dialogs as a bare
    // pointer, so the log has to outlive the entry as well as its filters.
    e.create = [major, refuse, dialogs](REFIID riid, void** ppv) -> HRESULT {
        HRESULT hr = S_OK;
        return Hand(new PassThroughFilter(major, refuse, dialogs, &hr), riid, ppv);
    };
    return e;
}

dshow::DeviceEntry AudioCompressorWithFormats(const std::u16string& name, std::vector<AudioFormatEntry> formats,
                                              int failing) {
    dshow::DeviceEntry e;
    e.friendlyName = name;
    e.clsid = CLSID_FakeAudioCompressor;
    // The entry keeps its own list and copies it into each filter rather than moving it, so a
    // second creation still finds all the formats.
    e.create = [formats, failing](REFIID riid, void** ppv) -> HRESULT {
        HRESULT hr = S_OK;
        return Hand(new FormatListFilter(formats, failing, &hr), riid, ppv);
    };
    return e;
}

}  // namespace capture_test
