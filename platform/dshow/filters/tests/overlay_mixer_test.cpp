// Overlay Mixer: its pin configuration, and the preview chain of a video-port device
// rendered through it by the capture graph builder.
#include "dshow/devices.h"
#include "graph_fixture.h"

namespace {

using namespace dshow_test;
using dshow_filters_test::GraphTest;

// Adds two lookups to the graph fixture: the pin configuration of a mixer, and a capture device
// found by its friendly name and put in the graph.
class OverlayMixerTest : public GraphTest {
protected:
    // Returns a reference that the caller releases, or null when no input pin has the interface.
    IMixerPinConfig* ConfigOf(IBaseFilter* mixer) {
        // As a capture program finds it: the first input pin that offers it.
        IEnumPins* pins = nullptr;
        mixer->EnumPins(&pins);
        IMixerPinConfig* config = nullptr;
        IPin* pin = nullptr;
        // Testing config first keeps Next from handing out another pin reference once the
        // interface is found.
        while (!config && pins->Next(1, &pin, nullptr) == S_OK) {
            PIN_DIRECTION dir;
            pin->QueryDirection(&dir);
            if (dir == PINDIR_INPUT) pin->QueryInterface(IID_IMixerPinConfig, reinterpret_cast<void**>(&config));
            // A config that was found holds its own reference, so the pin reference can go whether
            // or not the query succeeded.
            pin->Release();
        }
        pins->Release();
        return config;
    }
    // Walks the video input category, compares friendly names and binds the first match to a
    // filter. Returns null when no device has that name or it can't be bound.
    IBaseFilter* AddDevice(const char16_t* wanted) {
        dshow::RegisterCaptureDevices();
        ICreateDevEnum* devices = nullptr;
        CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                         reinterpret_cast<void**>(&devices));
        IEnumMoniker* monikers = nullptr;
        IBaseFilter* filter = nullptr;
        // An empty category answers S_FALSE and gives no enumerator, so the result is compared
        // with S_OK instead of being tested with SUCCEEDED.
        if (devices && devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) == S_OK) {
            IMoniker* moniker = nullptr;
            while (!filter && monikers->Next(1, &moniker, nullptr) == S_OK) {
                IPropertyBag* bag = nullptr;
                if (SUCCEEDED(
                        moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
                    VARIANT v;
                    // VariantClear below also runs when Read fails, so the variant has to be valid
                    // before the call.
                    VariantInit(&v);
                    if (SUCCEEDED(bag->Read(u"FriendlyName", &v, nullptr)) && std::u16string(v.bstrVal) == wanted)
                        moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
                    VariantClear(&v);
                    bag->Release();
                }
                moniker->Release();
            }
            monikers->Release();
        }
        if (devices) devices->Release();
        if (filter) {
            // The graph takes its own reference, which keeps the filter alive after the Release.
            // The pointer returned is therefore borrowed from the graph, and callers don't release
            // it.
            Add(filter, wanted);
            filter->Release();
        }
        return filter;
    }
};

// Sets each property to an accepted value and reads it back. Where a bad value is refused in
// between, the read also shows that the refusal left the old value in place.
TEST_F(OverlayMixerTest, PinConfigurationIsKeptAndChecked) {
    IBaseFilter* mixer = AddByClsid(CLSID_OverlayMixer, u"OverlayMixer");
    ASSERT_NE(mixer, nullptr);
    IMixerPinConfig* config = ConfigOf(mixer);
    ASSERT_NE(config, nullptr);

    // Starts at a mode other than the one being set, so a getter that wrote nothing would fail the
    // check.
    AM_ASPECT_RATIO_MODE mode = AM_ARMODE_CROP;
    EXPECT_EQ(config->SetAspectRatioMode(AM_ARMODE_STRETCHED), S_OK);
    config->GetAspectRatioMode(&mode);
    EXPECT_EQ(mode, AM_ARMODE_STRETCHED);
    // 7 is outside the enumeration.
    EXPECT_EQ(config->SetAspectRatioMode(static_cast<AM_ASPECT_RATIO_MODE>(7)), E_INVALIDARG);
    config->GetAspectRatioMode(&mode);
    EXPECT_EQ(mode, AM_ARMODE_STRETCHED);

    // Equal low and high values make the key a single colour. RGB(1, 2, 3) is 0x030201 with red in
    // the low byte, and GetColorKey reports it both in the structure and as the separate colour.
    COLORKEY key{CK_RGB, 0, RGB(1, 2, 3), RGB(1, 2, 3)};
    EXPECT_EQ(config->SetColorKey(&key), S_OK);
    COLORKEY back{};
    DWORD color = 0;
    EXPECT_EQ(config->GetColorKey(&back, &color), S_OK);
    EXPECT_EQ(back.KeyType, static_cast<DWORD>(CK_RGB));
    EXPECT_EQ(back.LowColorValue, RGB(1, 2, 3));
    EXPECT_EQ(color, RGB(1, 2, 3));
    // 0x10 is none of the CK_ key types.
    COLORKEY bad{0x10, 0, 0, 0};
    EXPECT_EQ(config->SetColorKey(&bad), E_INVALIDARG);
    EXPECT_EQ(config->SetColorKey(nullptr), E_POINTER);
    EXPECT_EQ(config->GetColorKey(nullptr, nullptr), E_POINTER);

    // Edges are given on a scale of 0 to 10000, so 2500 to 7500 is the middle half. The refused
    // rows have no width (5000 to 5000), a right edge beyond the scale (10001), and a bottom of
    // 2000 above a top of 8000.
    struct Rel {
        DWORD l, t, r, b;
        HRESULT expected;
    } positions[] = {
        {0, 0, 10000, 10000, S_OK},         {2500, 2500, 7500, 7500, S_OK},       {5000, 0, 5000, 10000, E_INVALIDARG},
        {0, 0, 10001, 10000, E_INVALIDARG}, {0, 8000, 10000, 2000, E_INVALIDARG},
    };
    for (const Rel& p : positions) EXPECT_EQ(config->SetRelativePosition(p.l, p.t, p.r, p.b), p.expected) << p.l;
    DWORD l = 0, t = 0, r = 0, b = 0;
    // The middle half was the last position accepted, so reading 2500 and 7500 shows that the
    // three refused calls after it changed nothing.
    config->GetRelativePosition(&l, &t, &r, &b);
    EXPECT_EQ(l, 2500u);
    EXPECT_EQ(b, 7500u);

    DWORD z = 0, blend = 0;
    BOOL transparent = FALSE;
    EXPECT_EQ(config->SetZOrder(3), S_OK);
    EXPECT_EQ(config->SetBlendingParameter(128), S_OK);
    // 256 is one more than a byte holds. The 128 set just before must still be there when it is
    // read below.
    EXPECT_EQ(config->SetBlendingParameter(256), E_INVALIDARG);
    EXPECT_EQ(config->SetStreamTransparent(TRUE), S_OK);
    config->GetZOrder(&z);
    config->GetBlendingParameter(&blend);
    config->GetStreamTransparent(&transparent);
    EXPECT_EQ(z, 3u);
    EXPECT_EQ(blend, 128u);
    EXPECT_EQ(transparent, TRUE);
    config->Release();
}

// Builds the chain from the device's video-port pin through the mixer to a renderer, checks who is
// connected to whom, then runs it until pictures arrive.
TEST_F(OverlayMixerTest, VideoPortPreviewIsRenderedThroughTheMixer) {
    IBaseFilter* device = AddDevice(dshow::kTestVideoPortDeviceName);
    ASSERT_NE(device, nullptr);
    IBaseFilter* mixer = AddByClsid(CLSID_OverlayMixer, u"OverlayMixer");
    IMixerPinConfig* config = ConfigOf(mixer);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->SetAspectRatioMode(AM_ARMODE_STRETCHED), S_OK);
    config->Release();

    ICaptureGraphBuilder2* builder = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                               reinterpret_cast<void**>(&builder)),
              S_OK);
    // Has to come before RenderStream, so that the stream is built in the graph that already holds
    // the device and the mixer.
    builder->SetFiltergraph(graph);
    IPin* vp = nullptr;
    ASSERT_EQ(device->FindPin(u"VP", &vp), S_OK);
    // The mixer is passed as the intermediate filter. The sink is null, which leaves the choice of
    // renderer to the builder.
    EXPECT_EQ(builder->RenderStream(nullptr, nullptr, vp, mixer, nullptr), S_OK);
    vp->Release();

    // The window a capture program finds downstream of its device is the mixer's.
    IVideoWindow* found = nullptr;
    ASSERT_EQ(builder->FindInterface(nullptr, nullptr, device, IID_IVideoWindow, reinterpret_cast<void**>(&found)),
              S_OK);
    IVideoWindow* own = nullptr;
    mixer->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&own));
    // Both calls ask for the same interface, so equal pointers mean that the search ended at this
    // mixer.
    EXPECT_EQ(found, own);
    found->Release();
    own->Release();
    builder->Release();

    // The path ends at a video renderer behind the mixer.
    IPin* out = PinOf(mixer, PINDIR_OUTPUT);
    IPin* peer = nullptr;
    ASSERT_EQ(out->ConnectedTo(&peer), S_OK);
    PIN_INFO info{};
    peer->QueryPinInfo(&info);
    CLSID clsid{};
    info.pFilter->GetClassID(&clsid);
    EXPECT_EQ(clsid, CLSID_VideoRenderer);
    info.pFilter->Release();
    peer->Release();
    out->Release();

    IRendererStats* stats = nullptr;
    ASSERT_EQ(mixer->QueryInterface(IID_IRendererStats, reinterpret_cast<void**>(&stats)), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    LONG count = 0;
    // Polls up to 300 times at 10 ms, about 3 seconds, and stops early once three samples are
    // counted, instead of waiting for a completion event.
    for (int i = 0; i < 300 && count < 3; ++i) {
        Sleep(10);
        stats->GetSamplesRendered(&count);
    }
    EXPECT_GE(count, 3);
    AM_MEDIA_TYPE mt{};
    ASSERT_EQ(stats->GetRenderedType(&mt), S_OK);
    EXPECT_EQ(mt.majortype, MEDIATYPE_Video);
    LONG size = 0;
    // With a null buffer the call reports just the size of the last sample.
    EXPECT_EQ(stats->GetLastSample(nullptr, 0, &size), S_OK);
    // A zero lSampleSize gives nothing to compare with, so only a non-zero one is held against the
    // size.
    EXPECT_EQ(static_cast<ULONG>(size), mt.lSampleSize ? mt.lSampleSize : static_cast<ULONG>(size));
    // GetRenderedType fills in a format block that the caller owns, and this frees it.
    FreeMediaType(mt);
    stats->Release();
    Stop();
}

}  // namespace
