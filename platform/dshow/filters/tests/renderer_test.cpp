// Video and audio renderers: clock-driven presentation, what they keep, their settings.
#include <chrono>
#include "graph_fixture.h"
#include "probe.h"
#include "testing/temp_dir.h"
#include "win32/text.h"

namespace {

using namespace dshow_test;
using dshow_filters_test::GraphTest;

// These tests judge renderers by what IRendererStats reports, the sample count and the last
// picture, so no screen or sound has to be looked at.
class RendererTest : public GraphTest {
protected:
    // The frames are RGB32, four bytes a pixel, and the size check on the last picture counts on
    // that.
    TestSource* VideoSource(LONG frames) {
        HRESULT hr = S_OK;
        auto* source = new TestSource(nullptr, MEDIASUBTYPE_RGB32, frames, &hr);
        Add(source, u"Video");
        return source;
    }
    // The caller owns the reference returned and must release it. A filter without the interface
    // gives null.
    static IRendererStats* Stats(IBaseFilter* f) {
        IRendererStats* stats = nullptr;
        f->QueryInterface(IID_IRendererStats, reinterpret_cast<void**>(&stats));
        return stats;
    }
    // The steady clock cannot jump when the system time is set, so an elapsed time is never
    // negative or stretched by that.
    static double Seconds(std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }
};

TEST_F(RendererTest, VideoRenderersPresentEveryFrameOnTheClock) {
    for (const CLSID* clsid : {&CLSID_VideoRenderer, &CLSID_VideoMixingRenderer}) {
        SCOPED_TRACE(clsid == &CLSID_VideoRenderer ? "Video Renderer" : "Video Mixing Renderer");
        // The framework has already called SetUp once for this test and calls TearDown once after
        // it. This pair keeps the calls balanced and gives the second renderer a fresh graph.
        TearDown();
        SetUp();
        IBaseFilter* renderer = AddByClsid(*clsid, u"Renderer");
        ASSERT_EQ(Connect(VideoSource(10), 0, renderer), S_OK);
        auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        // Ten frames of 40 ms: the last is due 360 ms after the start.
        EXPECT_GE(Seconds(started), 0.3);
        IRendererStats* stats = Stats(renderer);
        ASSERT_NE(stats, nullptr);
        LONG count = 0;
        stats->GetSamplesRendered(&count);
        EXPECT_EQ(count, 10);
        LONG size = 0;
        // A null buffer of length 0 asks only for the size, which is then used to allocate the
        // buffer.
        EXPECT_EQ(stats->GetLastSample(nullptr, 0, &size), S_OK);
        EXPECT_EQ(size, kWidth * kHeight * 4);
        std::vector<BYTE> last(static_cast<size_t>(size));
        // Four bytes cannot hold the picture, so the call must fail rather than hand back part of
        // it.
        EXPECT_EQ(stats->GetLastSample(last.data(), 4, &size), E_OUTOFMEMORY);
        ASSERT_EQ(stats->GetLastSample(last.data(), size, &size), S_OK);
        // Frames are numbered from 0 and the number is in their bytes, so the tenth frame reads 9.
        // Looking at the first and the last byte shows that the picture held is that frame from
        // end to end.
        EXPECT_EQ(last.front(), 9);
        EXPECT_EQ(last.back(), 9);
        stats->Release();
        Stop();
    }
}

TEST_F(RendererTest, VideoWindowSettingsAreKeptAndReachedThroughTheGraph) {
    IBaseFilter* renderer = AddByClsid(CLSID_VideoRenderer, u"Renderer");
    ASSERT_EQ(Connect(VideoSource(1), 0, renderer), S_OK);
    IVideoWindow* window = nullptr;
    // The interface is asked of the graph, not of the renderer, so each setting below has to pass
    // through the graph in both directions.
    ASSERT_EQ(graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window)), S_OK);
    LONG w = 0, h = 0, l = 0, t = 0;
    EXPECT_EQ(window->GetWindowPosition(&l, &t, &w, &h), S_OK);
    EXPECT_EQ(w, kWidth);  // the picture's size until placed
    EXPECT_EQ(h, kHeight);
    // The owner is a made-up handle. The test asks only that the value is accepted and comes back
    // unchanged.
    EXPECT_EQ(window->put_Owner(static_cast<OAHWND>(0x1234)), S_OK);
    EXPECT_EQ(window->put_WindowStyle(0x40000000), S_OK);  // WS_CHILD
    EXPECT_EQ(window->SetWindowPosition(5, 6, 320, 240), S_OK);
    // A negative width is refused, and the refusal must change nothing: the position read back
    // below is still 5, 6, 320, 240 from the call before.
    EXPECT_EQ(window->SetWindowPosition(0, 0, -1, 10), E_INVALIDARG);
    EXPECT_EQ(window->put_AutoShow(OAFALSE), S_OK);
    EXPECT_EQ(window->put_Visible(OATRUE), S_OK);
    // Everything is read back after the last setter has run, so a setter that disturbed another
    // one's value would show here.
    OAHWND owner = 0;
    LONG style = 0, visible = 0, autoShow = 0;
    window->get_Owner(&owner);
    window->get_WindowStyle(&style);
    window->get_Visible(&visible);
    window->get_AutoShow(&autoShow);
    window->GetWindowPosition(&l, &t, &w, &h);
    EXPECT_EQ(owner, static_cast<OAHWND>(0x1234));
    EXPECT_EQ(style, 0x40000000);
    EXPECT_EQ(visible, OATRUE);
    EXPECT_EQ(autoShow, OAFALSE);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(t, 6);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    window->Release();
}

TEST_F(RendererTest, TeeFeedsAFileAndTheRendererWithEveryFrame) {
    testing_support::TempDir dir;
    std::string file = dir.file("capture.avi");
    // Thirty frames of 40 ms make 1.2 s, the length the finished file is checked against.
    TestSource* source = VideoSource(30);
    IBaseFilter* tee = AddByClsid(CLSID_InfTee, u"Tee");
    IBaseFilter* mux = AddByClsid(CLSID_AviDest, u"Mux");
    IBaseFilter* writer = AddByClsid(CLSID_FileWriter, u"Writer");
    IBaseFilter* renderer = AddByClsid(CLSID_VideoRenderer, u"Renderer");
    IFileSinkFilter* sink = nullptr;
    writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
    ASSERT_EQ(sink->SetFileName(win32::Utf8ToWide(file).c_str(), nullptr), S_OK);
    sink->Release();
    ASSERT_EQ(Connect(source, 0, tee), S_OK);
    ASSERT_EQ(Connect(tee, 0, mux), S_OK);
    ASSERT_EQ(Connect(mux, 0, writer), S_OK);
    // Output 1 exists only now: the tee starts with a single output and offers the next one when
    // the last free one is connected.
    ASSERT_EQ(Connect(tee, 1, renderer), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    // The graph is stopped before the file is probed, so the file is read when the writer is no
    // longer streaming into it.
    Stop();
    // The count is read after the stop, so it has to outlast the run it belongs to.
    IRendererStats* stats = Stats(renderer);
    LONG count = 0;
    stats->GetSamplesRendered(&count);
    stats->Release();
    EXPECT_EQ(count, 30);
    dshow_filters_test::ProbeResult r = dshow_filters_test::Probe(file);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.videoFrames, 30);
    // The tolerance of 0.05 s is a little more than one frame of 0.04 s.
    EXPECT_NEAR(r.duration, 1.2, 0.05);
}

TEST_F(RendererTest, StoppingAPausedGraphReleasesAHeldFrame) {
    IBaseFilter* renderer = AddByClsid(CLSID_VideoRenderer, u"Renderer");
    // A hundred frames of 40 ms would play for 4 s, twice the limit below, so a stop that let the
    // stream play out could not pass.
    ASSERT_EQ(Connect(VideoSource(100), 0, renderer), S_OK);
    control->Pause();
    // The pause gives the source time to deliver its first frame, which the paused renderer then
    // holds along with the thread that brought it.
    Sleep(50);
    auto started = std::chrono::steady_clock::now();
    // Stop has to free that waiting delivery. If it waited for the frame to become due instead, it
    // would not return, as time does not advance in a paused graph.
    EXPECT_EQ(control->Stop(), S_OK);
    EXPECT_LT(Seconds(started), 2.0);
}

TEST_F(RendererTest, AudioRendererPacesTheStreamAndIsTheGraphClock) {
    HRESULT hr = S_OK;
    // The tone is 8000 samples a second, stereo, 16 bits, sent as five blocks.
    auto* audio = new dshow_test::TestSource(dshow_test::ToneSetup(dshow_test::PcmFormat(8000, 2, 16), 5), &hr);
    Add(audio, u"Audio");
    IBaseFilter* renderer = AddByClsid(CLSID_DSoundRender, u"Default DirectSound Device");
    ASSERT_EQ(Connect(audio, 0, renderer), S_OK);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    EXPECT_GE(Seconds(started), 0.35);  // five blocks of 100 ms, the last due at 400 ms

    // The graph's IMediaFilter tells which clock the graph runs on. This test sets none itself, so
    // the clock found is the one the graph took up.
    IMediaFilter* graphFilter = nullptr;
    graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&graphFilter));
    IReferenceClock* clock = nullptr;
    ASSERT_EQ(graphFilter->GetSyncSource(&clock), S_OK);
    IReferenceClock* own = nullptr;
    renderer->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&own));
    // Both pointers are of the same interface type, so equal pointers mean that the graph's clock
    // is the renderer itself.
    EXPECT_EQ(clock, own);
    // The two pointers may name one object, but each call returned its own reference, so each
    // needs its own release.
    if (clock) clock->Release();
    own->Release();
    graphFilter->Release();

    IRendererStats* stats = Stats(renderer);
    LONG count = 0;
    stats->GetSamplesRendered(&count);
    stats->Release();
    EXPECT_EQ(count, 5);

    IBasicAudio* basic = nullptr;
    ASSERT_EQ(renderer->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&basic)), S_OK);
    // Volume is in hundredths of a decibel, with 0 as full volume and negative values below it:
    // -2000 is 20 dB down, and 100 would be louder than full, so it is refused.
    EXPECT_EQ(basic->put_Volume(-2000), S_OK);
    EXPECT_EQ(basic->put_Volume(100), E_INVALIDARG);
    LONG volume = 0;
    basic->get_Volume(&volume);
    // The refused value must not replace the one set before it.
    EXPECT_EQ(volume, -2000);
    basic->Release();
}

TEST_F(RendererTest, AudioRendererTakesOnlyPlayablePcm) {
    IBaseFilter* renderer = AddByClsid(CLSID_AudioRender, u"Audio Renderer");
    IPin* in = PinOf(renderer, PINDIR_INPUT);
    // Each row changes what makes a format playable: the tag, the channel count or the sample
    // size. Twelve bits is refused as well as a count of zero channels.
    struct Case {
        WORD tag, channels, bits;
        HRESULT expected;
    } cases[] = {
        {WAVE_FORMAT_PCM, 2, 16, S_OK},
        {WAVE_FORMAT_PCM, 1, 8, S_OK},
        {WAVE_FORMAT_MPEGLAYER3, 2, 0, VFW_E_TYPE_NOT_ACCEPTED},
        {WAVE_FORMAT_PCM, 0, 16, VFW_E_TYPE_NOT_ACCEPTED},
        {WAVE_FORMAT_PCM, 2, 12, VFW_E_TYPE_NOT_ACCEPTED},
    };
    for (const Case& c : cases) {
        WAVEFORMATEX wfx = dshow_test::PcmFormat(44100, c.channels, c.bits);
        // The tag is replaced before the media type is built from the structure, so the type
        // offered to the pin carries the tag of the row.
        wfx.wFormatTag = c.tag;
        CMediaType mt = dshow_test::PcmType(wfx);
        // QueryAccept may refuse with S_FALSE or with an error code. Every answer but S_OK is
        // folded into one refusal code, so the table need not say which one a renderer uses.
        EXPECT_EQ(in->QueryAccept(&mt) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED, c.expected)
            << c.tag << " " << c.channels << " " << c.bits;
    }
    in->Release();
}

TEST(AudioRendererCategory, ListsTheDefaultDirectSoundDevice) {
    // There is no fixture here, so the test starts COM and registers the filters itself before it
    // asks for the category.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    dshow::RegisterSystemFilters();
    ICreateDevEnum* devices = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                               reinterpret_cast<void**>(&devices)),
              S_OK);
    IEnumMoniker* monikers = nullptr;
    // An empty category is answered with S_FALSE and a null enumerator. Demanding S_OK therefore
    // also protects the loop below from a null pointer.
    ASSERT_EQ(devices->CreateClassEnumerator(CLSID_AudioRendererCategory, &monikers, 0), S_OK);
    bool found = false;
    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        // An entry whose properties cannot be opened is passed over, as the test is about one
        // device only.
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
            VARIANT v;
            VariantInit(&v);
            // The string is looked at only after Read has succeeded, because until then the
            // variant is empty.
            if (SUCCEEDED(bag->Read(u"FriendlyName", &v, nullptr)) &&
                std::u16string(v.bstrVal) == u"Default DirectSound Device") {
                IBaseFilter* filter = nullptr;
                // Binding creates the filter, which proves that the entry can be used and is not
                // just a name in a list.
                EXPECT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
                          S_OK);
                if (filter) filter->Release();
                found = true;
            }
            // Clearing the variant frees the string it holds, and it is done for entries that do
            // not match too.
            VariantClear(&v);
            bag->Release();
        }
        moniker->Release();
    }
    monikers->Release();
    devices->Release();
    EXPECT_TRUE(found);
    // COM is closed last, after the interfaces obtained from it have been released.
    CoUninitialize();
}

}  // namespace
