// The built-in capture devices: what the categories list, the pins and interfaces
// the suite relies on, the crossbar and signal lock, and frames through a graph.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "dshow/devices.h"
#include "dshow/streams.h"
#include "dshow_test/test_filters.h"
#include "test_pattern.h"
#include "win32/registry.h"
#include "win32/windows.h"

namespace {

// Checks the built-in capture devices through their COM interfaces: what the categories list,
// which pins and interfaces a bound filter offers, how formats, standards and routing behave, and
// what arrives when a filter graph runs. The graph tests compare a sink's samples with the same
// picture or tone made directly by the test pattern functions, and the last tests check those
// functions by themselves. Ptr holds the COM references the tests own. Device settings are kept in
// the registry and outlive a test, so the tests put them back.
template <typename T>
struct Ptr {
    // Open to callers, so that calls taking a typed pointer can fill &p and raw results can be
    // assigned to it. Either way the reference becomes this holder's.
    T* p = nullptr;
    // Drops the one reference held. A holder that was never filled is still null and releases
    // nothing.
    ~Ptr() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
    // The void** form that QueryInterface and CoCreateInstance want. It doesn't release a pointer
    // already held, so each holder is to be filled once.
    void** out() { return reinterpret_cast<void**>(&p); }
};

// Writes one DWORD setting, creating the key if it is missing. The tests expect the devices to
// follow it at the next query, without being registered or bound again.
void SetDeviceSetting(const char* name, DWORD value) {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\kavrion\\KV Lumetra\\SimulatedDevices", 0, nullptr, 0, KEY_ALL_ACCESS,
                   nullptr, &key, nullptr);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

// Collects a category's friendly names in enumeration order. A failed call or an empty category
// gives an empty list and no test failure of its own; the caller judges the result.
std::vector<std::u16string> ListCategory(REFCLSID category) {
    std::vector<std::u16string> names;
    Ptr<ICreateDevEnum> devEnum;
    if (FAILED(
            CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum, devEnum.out())))
        return names;
    Ptr<IEnumMoniker> monikers;
    // For an empty category CreateClassEnumerator returns S_FALSE, a success code, with a null
    // enumerator. Only S_OK may therefore go on to Next.
    if (devEnum->CreateClassEnumerator(category, &monikers.p, 0) != S_OK) return names;
    IMoniker* m = nullptr;
    while (monikers->Next(1, &m, nullptr) == S_OK) {
        Ptr<IPropertyBag> bag;
        if (SUCCEEDED(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.out()))) {
            VARIANT v;
            VariantInit(&v);
            // The name is copied into the vector before VariantClear frees the BSTR.
            if (SUCCEEDED(bag->Read(u"FriendlyName", &v, nullptr))) names.emplace_back(v.bstrVal);
            VariantClear(&v);
        }
        m->Release();
    }
    return names;
}

// Returns the pin with a reference that the caller owns, or null when the filter has no pin of
// that name. The callers store it straight into a Ptr, which releases it.
IPin* PinByName(IBaseFilter* filter, const char16_t* name) {
    IPin* pin = nullptr;
    filter->FindPin(name, &pin);
    return pin;
}

// Reads the category through IKsPropertySet. A pin without that interface gives GUID_NULL, which
// equals none of the categories expected here. The pin must not be null.
GUID PinCategoryOf(IPin* pin) {
    GUID category = GUID_NULL;
    Ptr<IKsPropertySet> props;
    if (SUCCEEDED(pin->QueryInterface(IID_IKsPropertySet, props.out()))) {
        DWORD got = 0;
        props->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof(category), &got);
    }
    return category;
}

// Opens COM and registers the capture devices before each test, so that a test can enumerate or
// bind at once.
class DevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        dshow::RegisterCaptureDevices();
    }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(DevicesTest, CategoriesListTheBuiltInDevicesUnlessHidden) {
    const auto video = ListCategory(CLSID_VideoInputDeviceCategory);
    for (const char16_t* name :
         {dshow::kTestPatternDeviceName, dshow::kTestDvDeviceName, dshow::kTestVideoPortDeviceName})
        EXPECT_NE(video.end(), std::find(video.begin(), video.end(), name));
    const auto audio = ListCategory(CLSID_AudioInputDeviceCategory);
    for (const char16_t* name : {dshow::kTestToneDeviceName, dshow::kTestUsbAudioDeviceName})
        EXPECT_NE(audio.end(), std::find(audio.begin(), audio.end(), name));
    // Hiding the devices must show in the very next enumeration, with no new registration in
    // between.
    SetDeviceSetting("BuiltIn", 0);
    const auto hidden = ListCategory(CLSID_VideoInputDeviceCategory);
    EXPECT_EQ(hidden.end(), std::find(hidden.begin(), hidden.end(), dshow::kTestPatternDeviceName));
    // The value would otherwise stay in the registry and hide the devices from later tests.
    SetDeviceSetting("BuiltIn", 1);
}

TEST_F(DevicesTest, TestPatternDeviceOffersThePinsAndInterfacesOfAnAnalogDevice) {
    Ptr<IBaseFilter> filter;
    ASSERT_EQ(S_OK,
              dshow_test::BindByFriendlyName(CLSID_VideoInputDeviceCategory, dshow::kTestPatternDeviceName, &filter.p));
    Ptr<IPin> capture, audio, analogIn;
    capture.p = PinByName(filter.p, u"Capture");
    audio.p = PinByName(filter.p, u"Audio");
    analogIn.p = PinByName(filter.p, u"Analog Video In");
    // Fatal, because the checks below call through these pointers.
    ASSERT_TRUE(capture.p && audio.p && analogIn.p);
    EXPECT_TRUE(IsEqualGUID(PIN_CATEGORY_CAPTURE, PinCategoryOf(capture.p)));
    EXPECT_TRUE(IsEqualGUID(PIN_CATEGORY_ANALOGVIDEOIN, PinCategoryOf(analogIn.p)));
    // The capture pin itself, not the filter, must answer for all four interfaces. The holder is
    // local to the loop, so each reference is released before the next query.
    for (const IID* iid : {&IID_IAMStreamConfig, &IID_IAMAnalogVideoDecoder, &IID_IAMVideoProcAmp, &IID_IAMTVTuner}) {
        Ptr<IUnknown> unk;
        EXPECT_EQ(S_OK, capture->QueryInterface(*iid, unk.out()));
    }
    Ptr<IEnumMediaTypes> types;
    ASSERT_EQ(S_OK, audio->EnumMediaTypes(&types.p));
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(S_OK, types->Next(1, &mt, nullptr));
    EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Audio, mt->majortype));
    // The first type offered must be stereo 16-bit sound at 48000 Hz, which is 4 bytes a frame and
    // 192000 bytes a second.
    const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
    EXPECT_EQ(48000u, wfx->nSamplesPerSec);
    EXPECT_EQ(2, wfx->nChannels);
    EXPECT_EQ(16, wfx->wBitsPerSample);
    // Frees the format block along with the type, so wfx can't be used after this.
    DeleteMediaType(mt);
}

TEST_F(DevicesTest, VariantsHaveAVideoPortPinOrAnInterleavedPin) {
    Ptr<IBaseFilter> vp, dv;
    ASSERT_EQ(S_OK,
              dshow_test::BindByFriendlyName(CLSID_VideoInputDeviceCategory, dshow::kTestVideoPortDeviceName, &vp.p));
    Ptr<IPin> vpPin, capture;
    vpPin.p = PinByName(vp.p, u"VP");
    capture.p = PinByName(vp.p, u"Capture");
    ASSERT_TRUE(vpPin.p && capture.p);
    EXPECT_TRUE(IsEqualGUID(PIN_CATEGORY_VIDEOPORT, PinCategoryOf(vpPin.p)));
    Ptr<IAMTVTuner> tuner;
    // Unlike the test pattern device, this one must refuse the tuner interface. The holder stays
    // null and releases nothing.
    EXPECT_EQ(E_NOINTERFACE, capture->QueryInterface(IID_IAMTVTuner, tuner.out()));

    ASSERT_EQ(S_OK, dshow_test::BindByFriendlyName(CLSID_VideoInputDeviceCategory, dshow::kTestDvDeviceName, &dv.p));
    Ptr<IPin> av;
    av.p = PinByName(dv.p, u"DV A/V Out");
    ASSERT_TRUE(av.p);
    Ptr<IEnumMediaTypes> types;
    ASSERT_EQ(S_OK, av->EnumMediaTypes(&types.p));
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(S_OK, types->Next(1, &mt, nullptr));
    // The first type offered must be the interleaved one, where picture and sound travel in a
    // single stream.
    EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Interleaved, mt->majortype));
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_dvsd, mt->subtype));
    DeleteMediaType(mt);
}

// Binds the test pattern device and keeps its capture pin, stream config and decoder ready. A
// fatal failure in SetUp keeps the test body from running, so the tests use these members without
// checking them.
class AnalogDeviceTest : public DevicesTest {
protected:
    void SetUp() override {
        // Comes first because binding by name needs COM open and the devices registered.
        DevicesTest::SetUp();
        ASSERT_EQ(S_OK, dshow_test::BindByFriendlyName(CLSID_VideoInputDeviceCategory, dshow::kTestPatternDeviceName,
                                                       &filter.p));
        capture.p = PinByName(filter.p, u"Capture");
        ASSERT_TRUE(capture.p);
        ASSERT_EQ(S_OK, capture->QueryInterface(IID_IAMStreamConfig, config.out()));
        ASSERT_EQ(S_OK, capture->QueryInterface(IID_IAMAnalogVideoDecoder, decoder.out()));
    }
    // A format of the capture pin with the given subtype and size.
    HRESULT SetFormat(const GUID& subtype, WORD bits, DWORD compression, LONG w, LONG h) {
        // Starts from the pin's current format and changes only subtype, bit count, compression
        // and size. The frame interval and the remaining fields stay as the pin gave them.
        AM_MEDIA_TYPE* mt = nullptr;
        if (FAILED(config->GetFormat(&mt))) return E_FAIL;
        mt->subtype = subtype;
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
        vih->bmiHeader.biBitCount = bits;
        vih->bmiHeader.biCompression = compression;
        vih->bmiHeader.biWidth = w;
        vih->bmiHeader.biHeight = h;
        HRESULT hr = config->SetFormat(mt);
        // The type belongs to this helper whether or not SetFormat accepted it, so it is freed on
        // both outcomes.
        DeleteMediaType(mt);
        return hr;
    }
    Ptr<IBaseFilter> filter;
    Ptr<IPin> capture;
    Ptr<IAMStreamConfig> config;
    Ptr<IAMAnalogVideoDecoder> decoder;
};

TEST_F(AnalogDeviceTest, CapabilitiesAreFixedSizesOfTheStandard) {
    int count = 0, size = 0;
    ASSERT_EQ(S_OK, config->GetNumberOfCapabilities(&count, &size));
    EXPECT_EQ(27, count);
    EXPECT_EQ(static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)), size);
    VIDEO_STREAM_CONFIG_CAPS caps;
    AM_MEDIA_TYPE* mt = nullptr;
    // Entry 4 is 352 by 480 in YUY2. The interval is one NTSC frame in units of 100 ns: 10000000 *
    // 1001 / 30000, rounded to 333667.
    ASSERT_EQ(S_OK, config->GetStreamCaps(4, &mt, reinterpret_cast<BYTE*>(&caps)));
    EXPECT_EQ(352, caps.MinOutputSize.cx);
    EXPECT_EQ(480, caps.MaxOutputSize.cy);
    EXPECT_EQ(caps.MinCroppingSize.cx, caps.MaxCroppingSize.cx);
    EXPECT_EQ(333667, caps.MinFrameInterval);
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_YUY2, mt->subtype));
    DeleteMediaType(mt);
    // With 27 entries the valid indexes are 0 to 26, so 27 is the first past the end. That is
    // reported as S_FALSE, not as an error code.
    EXPECT_EQ(S_FALSE, config->GetStreamCaps(27, &mt, reinterpret_cast<BYTE*>(&caps)));

    // The list depends on the decoder's standard: a PAL one raises the count from 27 to 30.
    ASSERT_EQ(S_OK, decoder->put_TVFormat(AnalogVideo_PAL_B));
    ASSERT_EQ(S_OK, config->GetNumberOfCapabilities(&count, &size));
    EXPECT_EQ(30, count);
}

TEST_F(AnalogDeviceTest, SetFormatTakesOnlySizesAndSubtypesOfTheStandard) {
    // These rows run under the standard the device starts with. The third pairs RGB24 with 16
    // bits, the fourth has 288 lines, and the fifth names a subtype the pin doesn't take; each
    // must be refused.
    struct {
        const GUID* subtype;
        WORD bits;
        DWORD compression;
        LONG w, h;
        HRESULT result;
    } cases[] = {
        {&MEDIASUBTYPE_UYVY, 16, MAKEFOURCC('U', 'Y', 'V', 'Y'), 352, 240, S_OK},
        {&MEDIASUBTYPE_RGB24, 24, BI_RGB, 720, 480, S_OK},
        {&MEDIASUBTYPE_RGB24, 16, BI_RGB, 720, 480, VFW_E_INVALIDMEDIATYPE},
        {&MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), 352, 288, VFW_E_INVALIDMEDIATYPE},
        {&MEDIASUBTYPE_RGB32, 32, BI_RGB, 720, 480, VFW_E_INVALIDMEDIATYPE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, SetFormat(*c.subtype, c.bits, c.compression, c.w, c.h)) << c.w << "x" << c.h;
    ASSERT_EQ(S_OK, decoder->put_TVFormat(AnalogVideo_PAL_I));
    // The very format refused in the fourth row is accepted once the standard is PAL.
    EXPECT_EQ(S_OK, SetFormat(MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), 352, 288));
    AM_MEDIA_TYPE* mt = nullptr;
    ASSERT_EQ(S_OK, config->GetFormat(&mt));
    // At 25 frames a second a frame lasts 10000000 / 25 = 400000 units. The helper never sets the
    // interval, so this value comes from the device.
    EXPECT_EQ(400000, reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->AvgTimePerFrame);
    DeleteMediaType(mt);
}

TEST_F(AnalogDeviceTest, DecoderStandardsAndProcAmp) {
    LONG standards = 0, lines = 0, standard = 0;
    ASSERT_EQ(S_OK, decoder->get_AvailableTVFormats(&standards));
    EXPECT_TRUE(standards & AnalogVideo_NTSC_M);
    EXPECT_TRUE(standards & AnalogVideo_PAL_B);
    // put_TVFormat wants exactly one supported standard: no bit, two bits at once and an
    // unsupported standard are all invalid.
    const LONG bad[] = {0, AnalogVideo_NTSC_M | AnalogVideo_PAL_B, AnalogVideo_SECAM_L};
    for (LONG standardValue : bad) EXPECT_EQ(E_INVALIDARG, decoder->put_TVFormat(standardValue));
    ASSERT_EQ(S_OK, decoder->put_TVFormat(AnalogVideo_PAL_M));
    decoder->get_TVFormat(&standard);
    decoder->get_NumberOfLines(&lines);
    EXPECT_EQ(AnalogVideo_PAL_M, standard);
    // PAL_M is a PAL standard with 525 lines, so the line count can't be taken from the PAL family
    // alone.
    EXPECT_EQ(525, lines);

    Ptr<IAMVideoProcAmp> amp;
    ASSERT_EQ(S_OK, capture->QueryInterface(IID_IAMVideoProcAmp, amp.out()));
    LONG lo, hi, step, def, flags, value;
    ASSERT_EQ(S_OK, amp->GetRange(VideoProcAmp_Hue, &lo, &hi, &step, &def, &flags));
    EXPECT_EQ(-180, lo);
    EXPECT_EQ(180, hi);
    // One step past the upper end of the range just read; it must be refused, not clamped to 180.
    EXPECT_EQ(E_INVALIDARG, amp->Set(VideoProcAmp_Hue, 181, VideoProcAmp_Flags_Manual));
    ASSERT_EQ(S_OK, amp->Set(VideoProcAmp_Brightness, 7000, VideoProcAmp_Flags_Manual));
    ASSERT_EQ(S_OK, amp->Get(VideoProcAmp_Brightness, &value, &flags));
    EXPECT_EQ(7000, value);
    // A control the device lacks has its own error code, different from that of a value out of
    // range.
    EXPECT_EQ(E_PROP_ID_UNSUPPORTED, amp->Get(VideoProcAmp_Gain, &value, &flags));
}

TEST_F(AnalogDeviceTest, CrossbarJoinsTheGraphAndRoutingFollowsTheSignal) {
    Ptr<IGraphBuilder> graph;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.out()));
    ASSERT_EQ(S_OK, graph->AddFilter(filter.p, u"VideoCapture"));
    Ptr<IPin> analogIn, upstream;
    analogIn.p = PinByName(filter.p, u"Analog Video In");
    // The test never connects this pin. Adding the capture filter to the graph must bring in the
    // crossbar and join it upstream.
    ASSERT_EQ(S_OK, analogIn->ConnectedTo(&upstream.p));
    PIN_INFO info{};
    ASSERT_EQ(S_OK, upstream->QueryPinInfo(&info));
    Ptr<IAMCrossbar> crossbar;
    ASSERT_EQ(S_OK, info.pFilter->QueryInterface(IID_IAMCrossbar, crossbar.out()));
    // QueryPinInfo hands out the filter with a reference. It can go once the crossbar interface
    // holds one of its own.
    info.pFilter->Release();

    LONG outputs = 0, inputs = 0, related = 0, type = 0;
    ASSERT_EQ(S_OK, crossbar->get_PinCounts(&outputs, &inputs));
    EXPECT_EQ(2, outputs);
    EXPECT_EQ(6, inputs);
    // TRUE asks about the input side: input 2 is S-Video, and its related pin is input 5.
    ASSERT_EQ(S_OK, crossbar->get_CrossbarPinInfo(TRUE, 2, &related, &type));
    EXPECT_EQ(PhysConn_Video_SVideo, type);
    EXPECT_EQ(5, related);
    // S_FALSE is a success code, so the answer has to be compared exactly; SUCCEEDED would read it
    // as a yes.
    EXPECT_EQ(S_FALSE, crossbar->CanRoute(0, 3));

    // Starts at a value that is neither answer, so a call that leaves it untouched can't pass the
    // first check.
    LONG locked = -1;
    ASSERT_EQ(S_OK, crossbar->Route(0, 1));  // composite
    decoder->get_HorizontalLocked(&locked);
    EXPECT_EQ(1, locked);
    ASSERT_EQ(S_OK, crossbar->Route(0, 2));  // S-Video: no signal unless set
    decoder->get_HorizontalLocked(&locked);
    EXPECT_EQ(0, locked);
    // The lock must follow the setting at the next query, with no new call to Route.
    SetDeviceSetting("SVideoSignal", 1);
    decoder->get_HorizontalLocked(&locked);
    EXPECT_EQ(1, locked);
    SetDeviceSetting("SVideoSignal", 0);
    EXPECT_EQ(E_INVALIDARG, crossbar->Route(0, 4));
    ASSERT_EQ(S_OK, graph->RemoveFilter(filter.p));
}

TEST_F(AnalogDeviceTest, GraphReceivesFramesOfTheChosenFormatAtTheStandardsRate) {
    // The standard goes first because the one the device starts with refuses 352x288.
    ASSERT_EQ(S_OK, decoder->put_TVFormat(AnalogVideo_PAL_B));
    ASSERT_EQ(S_OK, SetFormat(MEDIASUBTYPE_UYVY, 16, MAKEFOURCC('U', 'Y', 'V', 'Y'), 352, 288));
    Ptr<IGraphBuilder> graph;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.out()));
    auto* sink = new dshow_test::TestSink(nullptr, GUID_NULL, nullptr);
    // The test's own reference keeps the sink alive after it leaves the graph, until the release
    // at the end.
    sink->NonDelegatingAddRef();
    ASSERT_EQ(S_OK, graph->AddFilter(filter.p, u"VideoCapture"));
    ASSERT_EQ(S_OK, graph->AddFilter(sink, u"Sink"));
    ASSERT_EQ(S_OK, graph->ConnectDirect(capture.p, sink->GetPin(0), nullptr));
    Ptr<IMediaControl> control;
    ASSERT_EQ(S_OK, graph->QueryInterface(IID_IMediaControl, control.out()));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // Waits for five samples, but at most 200 turns of 10 ms, about two seconds. The inner block
    // gives up the lock before Sleep, so waiting doesn't hold up delivery.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> guard(sink->lock);
            if (sink->starts.size() >= 5) break;
        }
        Sleep(10);
    }
    control->Stop();
    {
        dshow_test::TestSink* pin = sink;
        std::lock_guard<std::mutex> guard(pin->lock);
        ASSERT_GE(pin->starts.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            // UYVY takes 2 bytes a pixel, so each sample has 202752 bytes.
            EXPECT_EQ(352 * 288 * 2, pin->lengths[i]);
            // One frame time apart (more when a busy machine made the device drop frames).
            if (i > 0) {
                // A frame at 25 a second is 400000 units of 100 ns. One dropped frame makes the
                // step 800000, which passes; 0 or 500000 doesn't.
                const REFERENCE_TIME step = pin->starts[i] - pin->starts[i - 1];
                EXPECT_TRUE(step > 0 && step % 400000 == 0) << step;
            }
        }
        // The frames are the pattern the device draws, numbered from its stream start.
        std::vector<BYTE> expected(352 * 288 * 2);
        // The number is taken from the first sample's start time, so frames dropped before it do
        // no harm: a start of 800000 means frame 2 is drawn for comparison.
        const LONG first = static_cast<LONG>(pin->starts[0] / 400000);
        dshow::devices::DrawTestFrame(expected.data(), 352, 288, dshow::devices::PixelFormat::UYVY, first, 25, true);
        EXPECT_EQ(expected, pin->firstSamples[0]);
    }
    graph->RemoveFilter(sink);
    graph->RemoveFilter(filter.p);
    sink->NonDelegatingRelease();
}

TEST_F(DevicesTest, TestToneDeliversSinesWithTheNegotiatedBuffers) {
    Ptr<IBaseFilter> tone;
    ASSERT_EQ(S_OK,
              dshow_test::BindByFriendlyName(CLSID_AudioInputDeviceCategory, dshow::kTestToneDeviceName, &tone.p));
    Ptr<IPin> pin;
    pin.p = PinByName(tone.p, u"Capture");
    ASSERT_TRUE(pin.p);
    Ptr<IAMBufferNegotiation> negotiation;
    ASSERT_EQ(S_OK, pin->QueryInterface(IID_IAMBufferNegotiation, negotiation.out()));
    // Four buffers of 3840 bytes, each holding 960 frames of 4 bytes; -1 states no wish for
    // alignment or prefix. The suggestion has to precede the connection, when the allocator is
    // settled.
    ALLOCATOR_PROPERTIES props{4, 48000 * 4 / 50, -1, -1};  // 20 ms
    ASSERT_EQ(S_OK, negotiation->SuggestAllocatorProperties(&props));

    Ptr<IGraphBuilder> graph;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.out()));
    auto* sink = new dshow_test::TestSink(nullptr, GUID_NULL, nullptr);
    sink->NonDelegatingAddRef();
    graph->AddFilter(tone.p, u"Audio");
    graph->AddFilter(sink, u"Sink");
    ASSERT_EQ(S_OK, graph->ConnectDirect(pin.p, sink->GetPin(0), nullptr));
    Ptr<IMediaControl> control;
    graph->QueryInterface(IID_IMediaControl, control.out());
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> guard(sink->lock);
            if (sink->starts.size() >= 3) break;
        }
        Sleep(10);
    }
    control->Stop();
    {
        dshow_test::TestSink* r = sink;
        std::lock_guard<std::mutex> guard(r->lock);
        ASSERT_GE(r->firstSamples.size(), 2u);
        EXPECT_EQ(48000 * 4 / 50, r->lengths[0]);
        const REFERENCE_TIME step = r->starts[1] - r->starts[0];
        // 960 frames at 48000 Hz last 200000 units of 100 ns. Larger multiples are accepted, as
        // after dropped buffers.
        EXPECT_TRUE(step > 0 && step % 200000 == 0) << step;
        std::vector<BYTE> expected(static_cast<size_t>(r->lengths[1]));
        // Turns the second buffer's start time back into a tone position: 200000 * 48000 /
        // 10000000 = 960. The match shows that sound and time stamps stay in step.
        dshow::devices::FillTestTone(expected.data(), r->lengths[1] / 4, 2, 48000, r->starts[1] * 48000 / 10000000);
        EXPECT_EQ(expected, r->firstSamples[1]);
    }
    graph->RemoveFilter(sink);
    graph->RemoveFilter(tone.p);
    sink->NonDelegatingRelease();
}

TEST(TestPatternTest, PictureMovesAndShowsBlueWithoutSignal) {
    const LONG w = 64, h = 48;
    // The picture takes 64 * 48 * 3 = 9216 bytes. The 16 bytes behind it keep their 0xEE filler
    // unless something writes too far.
    std::vector<BYTE> a(w * h * 3 + 16, 0xEE), b(w * h * 3 + 16, 0xEE), blue(w * h * 3 + 16, 0xEE);
    dshow::devices::DrawTestFrame(a.data(), w, h, dshow::devices::PixelFormat::RGB24, 0, 25, true);
    dshow::devices::DrawTestFrame(b.data(), w, h, dshow::devices::PixelFormat::RGB24, 1, 25, true);
    dshow::devices::DrawTestFrame(blue.data(), w, h, dshow::devices::PixelFormat::RGB24, 0, 25, false);
    EXPECT_NE(a, b);
    // Nothing is written past the picture.
    for (size_t i = w * h * 3; i < a.size(); ++i) ASSERT_EQ(0xEE, a[i]);
    // Bottom-up DIB: the last row in memory is the top of the picture; the first row is the bottom.
    EXPECT_EQ((std::vector<BYTE>{200, 16, 16}), std::vector<BYTE>(blue.begin(), blue.begin() + 3));
    // RGB24 stores blue, green, red, so 200, 16, 16 above is blue, while three equal values here
    // make the white.
    EXPECT_EQ((std::vector<BYTE>{235, 235, 235}), std::vector<BYTE>(a.begin(), a.begin() + 3));  // white bar
}

// The picture is drawn once per row kind and copied; it must equal drawing every pixel,
// including pictures smaller than the text box and odd widths.
TEST(TestPatternTest, RowCopiesMatchThePixelByPixelPicture) {
    using dshow::devices::PixelFormat;
    struct Case {
        LONG width, height;
        PixelFormat format;
        LONG frame;
        bool signal;
    };
    // YUY2 and UYVY share colour between two neighbouring pixels, so the odd widths 101 and 151
    // leave a last pixel without a partner.
    const Case cases[] = {
        {720, 480, PixelFormat::YUY2, 0, true},  {720, 480, PixelFormat::YUY2, 123457, true},
        {720, 576, PixelFormat::UYVY, 99, true}, {352, 240, PixelFormat::RGB24, 7, true},
        {720, 480, PixelFormat::YUY2, 5, false}, {160, 120, PixelFormat::RGB24, 3, false},
        {101, 43, PixelFormat::YUY2, 31, true},  {101, 43, PixelFormat::RGB24, 31, true},
        {64, 20, PixelFormat::UYVY, 2, true},    {151, 42, PixelFormat::YUY2, 1, true},
        {2, 2, PixelFormat::YUY2, 0, true},      {1, 1, PixelFormat::RGB24, 0, true},
    };
    for (const Case& c : cases) {
        // Rows are counted without padding: 101x43 in RGB24 is 13029 bytes.
        const size_t bytes = static_cast<size_t>(c.width) * c.height * (c.format == PixelFormat::RGB24 ? 3 : 2);
        // The eight spare bytes are part of the comparison, so a write past the end by just one of
        // the two functions shows up.
        std::vector<BYTE> fast(bytes + 8, 0xEE), reference(bytes + 8, 0xEE);
        dshow::devices::DrawTestFrame(fast.data(), c.width, c.height, c.format, c.frame, 30, c.signal);
        dshow::devices::DrawTestFrameByPixel(reference.data(), c.width, c.height, c.format, c.frame, 30, c.signal);
        EXPECT_EQ(reference, fast) << c.width << "x" << c.height << " frame " << c.frame;
    }
}

TEST(TestToneTest, SinesFollowTheFormulaAcrossChunksAndFormats) {
    struct Case {
        WORD channels;
        DWORD rate;
        // Position in the tone of the first frame asked for. 3'000'000'000 doesn't fit a signed
        // 32-bit number, so it catches a position cut down to that size.
        LONGLONG first;
    } cases[] = {{2, 48000, 0}, {2, 48000, 1199}, {1, 44100, 12345}, {2, 32000, 3'000'000'000LL}, {3, 22050, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate << " from " << c.first);
        const LONG frames = 5000;
        std::vector<int16_t> whole(static_cast<size_t>(frames) * c.channels), parts(whole.size());
        dshow::devices::FillTestTone(reinterpret_cast<BYTE*>(whole.data()), frames, c.channels, c.rate, c.first);
        // Chunks of any length continue one another.
        for (LONG done = 0, step = 1; done < frames; done += step, step = step * 3 + 1) {
            step = std::min(step, frames - done);
            dshow::devices::FillTestTone(reinterpret_cast<BYTE*>(parts.data() + static_cast<size_t>(done) * c.channels),
                                         step, c.channels, c.rate, c.first + done);
        }
        EXPECT_EQ(whole, parts);
        for (LONG i = 0; i < frames; i += 97)
            for (WORD ch = 0; ch < c.channels; ++ch) {
                // Channel 0 has 440 Hz, channel 1 has 880 Hz and so on. fmod keeps the phase
                // within one turn, so late positions don't hand sin a huge angle that costs
                // precision.
                const double phase = std::fmod(440.0 * (ch + 1) * static_cast<double>(c.first + i), c.rate) / c.rate;
                // The peak is half of the 16-bit range. A difference of up to 1 leaves room for
                // the conversion to an integer.
                EXPECT_NEAR(whole[static_cast<size_t>(i) * c.channels + ch], std::sin(2.0 * M_PI * phase) * 16384.0,
                            1.0);
            }
    }
    // No rate: silence, not a division by zero.
    std::vector<int16_t> silent(8, 1);
    // The buffer starts out as ones, so the zeros checked next must have been written by this
    // call.
    dshow::devices::FillTestTone(reinterpret_cast<BYTE*>(silent.data()), 4, 2, 0, 0);
    EXPECT_EQ(silent, std::vector<int16_t>(8, 0));
}

}  // namespace
