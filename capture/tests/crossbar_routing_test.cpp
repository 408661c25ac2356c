// The routing list over fake crossbars: which inputs are listed, how a way is routed
// (far end first, audio beside video), and what failures leave behind.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "capture/crossbar_routing.h"
#include "support/fake_filters.h"

namespace {

using capture_test::CrossbarLayout;
using capture_test::RouteCall;

constexpr LONG kTuner = PhysConn_Video_Tuner;
constexpr LONG kComposite = PhysConn_Video_Composite;
constexpr LONG kSVideo = PhysConn_Video_SVideo;
// The decoder connectors serve in two roles: as a crossbar's outputs, and as the input through
// which one crossbar feeds another.
constexpr LONG kDecoderOut = PhysConn_Video_VideoDecoder;
constexpr LONG kAudioTuner = PhysConn_Audio_Tuner;
constexpr LONG kAudioLine = PhysConn_Audio_Line;
constexpr LONG kAudioDecoder = PhysConn_Audio_AudioDecoder;

// Returns the pin with a reference the caller must release, or null when the filter has too few
// pins. Pins that are passed over are released and cleared on the way, so running off the end
// cannot return a stale pointer.
IPin* PinAt(IBaseFilter* filter, int position) {
    IEnumPins* pins = nullptr;
    filter->EnumPins(&pins);
    IPin* pin = nullptr;
    for (int i = 0; pins->Next(1, &pin, nullptr) == S_OK; ++i) {
        if (i == position) break;
        pin->Release();
        pin = nullptr;
    }
    pins->Release();
    return pin;
}

// A capture filter with an analog video input, and crossbars wired in front of it.
class CrossbarRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        // The order of the pins matters: position 0, the analog input, is fetched below as the
        // point from which the routing walk starts.
        capture = capture_test::CreatePinFilter(
            {{u"Analog Video In", PINDIR_INPUT, MEDIATYPE_AnalogVideo, PIN_CATEGORY_ANALOGVIDEOIN},
             {u"Capture", PINDIR_OUTPUT, MEDIATYPE_Video}});
        ASSERT_EQ(graph->AddFilter(capture, u"capture"), S_OK);
        analogIn = PinAt(capture, 0);
    }
    void TearDown() override {
        // The routing list holds references to the crossbars, so it goes first, and COM is shut
        // down after the last release. The null checks are needed because TearDown also runs when
        // an assertion stopped SetUp halfway.
        routing.reset();
        if (analogIn) analogIn->Release();
        for (IBaseFilter* f : crossbars) f->Release();
        if (capture) capture->Release();
        if (graph) graph->Release();
        CoUninitialize();
    }

    // The returned pointer is borrowed: its reference is kept in crossbars and released by
    // TearDown. The filter name is made from a single digit, so layout.id must lie between 0 and
    // 9.
    IBaseFilter* AddCrossbar(const CrossbarLayout& layout) {
        IBaseFilter* f = capture_test::CreateFakeCrossbar(layout, log);
        graph->AddFilter(f, (u"crossbar " + std::u16string(1, char16_t(u'0' + layout.id))).c_str());
        crossbars.push_back(f);
        return f;
    }
    // Connects output `out` of `from` (pins after its `inputs` inputs) to `to`.
    void Wire(IBaseFilter* from, int inputs, int out, IPin* to) {
        // Inputs are enumerated before outputs, so with five inputs output 0 is the pin at
        // position 5. A wrong inputs count would pick another pin.
        IPin* pin = PinAt(from, inputs + out);
        ASSERT_EQ(graph->ConnectDirect(pin, to, nullptr), S_OK);
        pin->Release();
    }
    // Call this after the wiring, since the constructor does the walk. Starting from S_FALSE means
    // that an S_OK shows the constructor really stored a result.
    HRESULT Build() {
        HRESULT hr = S_FALSE;
        routing = std::make_unique<CCrossbarRouting>(analogIn, &hr);
        return hr;
    }
    std::vector<LONG> Types() {
        LONG count = 0;
        EXPECT_EQ(routing->GetInputCount(&count), S_OK);
        std::vector<LONG> types;
        for (LONG i = 0; i < count; ++i) {
            LONG type = 0;
            EXPECT_EQ(routing->GetInputType(i, &type), S_OK);
            types.push_back(type);
        }
        return types;
    }

    IGraphBuilder* graph = nullptr;
    IBaseFilter* capture = nullptr;
    IPin* analogIn = nullptr;
    std::vector<IBaseFilter*> crossbars;
    // Shared by the fixture and each fake crossbar, so calls from several crossbars end up in one
    // sequence. A RouteCall reads as crossbar id, output, input.
    std::shared_ptr<std::vector<RouteCall>> log = std::make_shared<std::vector<RouteCall>>();
    std::unique_ptr<CCrossbarRouting> routing;
};

// Tuner, composite and S-Video with two audio inputs; S-Video has no related audio pin.
CrossbarLayout OneCrossbar() {
    CrossbarLayout layout;
    layout.id = 1;
    // Each pair is a connector type and the position of its related pin, with -1 for none. The
    // tuner at 0 and the audio tuner at 3 name each other, as do composite at 1 and audio line at
    // 4. The outputs are paired in the same way.
    layout.inputs = {{kTuner, 3}, {kComposite, 4}, {kSVideo, -1}, {kAudioTuner, 0}, {kAudioLine, 1}};
    layout.outputs = {{kDecoderOut, 1}, {kAudioDecoder, 0}};
    return layout;
}

TEST_F(CrossbarRoutingTest, OneCrossbarListsItsVideoInputsAndRoutesAudioBeside) {
    IBaseFilter* xbar = AddCrossbar(OneCrossbar());
    Wire(xbar, 5, 0, analogIn);
    ASSERT_EQ(Build(), S_OK);
    EXPECT_EQ(Types(), (std::vector<LONG>{kTuner, kComposite, kSVideo}));

    struct Case {
        LONG index;
        std::vector<RouteCall> calls;
    };
    // For index 0 the video output 0 takes input 0, then its related output 1 takes the related
    // input 3. For index 1 the inputs are 1 and 4.
    const Case cases[] = {
        {0, {{1, 0, 0}, {1, 1, 3}}}, {1, {{1, 0, 1}, {1, 1, 4}}}, {2, {{1, 0, 2}}},  // no related audio pin: video only
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the comparison sees the calls of one Route and nothing from
        // before.
        log->clear();
        EXPECT_EQ(routing->Route(c.index), S_OK) << c.index;
        EXPECT_EQ(*log, c.calls) << c.index;
        LONG routed = -1;
        EXPECT_EQ(routing->GetRoutedIndex(&routed), S_OK);
        EXPECT_EQ(routed, c.index);
    }
}

TEST_F(CrossbarRoutingTest, TwoCrossbarsInSeriesListOneEntryPerWayAndRouteFarEndFirst) {
    CrossbarLayout far;
    far.id = 1;
    far.inputs = {{kTuner, -1}, {kSVideo, -1}};
    far.outputs = {{kDecoderOut, -1}};
    CrossbarLayout near;
    near.id = 2;
    // Input 0 receives the far crossbar's output. It gets no entry of its own in the list, because
    // the two far inputs behind it take its place.
    near.inputs = {{kDecoderOut, -1}, {kComposite, -1}};
    near.outputs = {{kDecoderOut, -1}};
    IBaseFilter* a = AddCrossbar(far);
    IBaseFilter* b = AddCrossbar(near);
    Wire(b, 2, 0, analogIn);
    IPin* nearIn0 = PinAt(b, 0);
    Wire(a, 2, 0, nearIn0);
    nearIn0->Release();

    ASSERT_EQ(Build(), S_OK);
    // The inner ways first: the far crossbar's inputs, then the near one's own.
    EXPECT_EQ(Types(), (std::vector<LONG>{kTuner, kSVideo, kComposite}));
    struct Case {
        LONG index;
        std::vector<RouteCall> calls;
    };
    // Index 1 is S-Video on the far crossbar: that one switches to its input 1 first, then the
    // near one passes its input 0 on. Index 2 is the near crossbar's own composite input, so the
    // far crossbar is left alone.
    const Case cases[] = {
        {0, {{1, 0, 0}, {2, 0, 0}}},
        {1, {{1, 0, 1}, {2, 0, 0}}},
        {2, {{2, 0, 1}}},
    };
    for (const Case& c : cases) {
        log->clear();
        EXPECT_EQ(routing->Route(c.index), S_OK) << c.index;
        EXPECT_EQ(*log, c.calls) << c.index;
    }
}

TEST_F(CrossbarRoutingTest, AnInputTheCrossbarCannotRouteIsNotListed) {
    CrossbarLayout layout = OneCrossbar();
    // The pair is output, input: output 0 refuses input 1, the composite one. List positions are
    // therefore not pin positions, and S-Video moves from 2 to 1.
    layout.refused = {{0, 1}};
    IBaseFilter* xbar = AddCrossbar(layout);
    Wire(xbar, 5, 0, analogIn);
    ASSERT_EQ(Build(), S_OK);
    EXPECT_EQ(Types(), (std::vector<LONG>{kTuner, kSVideo}));
}

TEST_F(CrossbarRoutingTest, WithoutACrossbarTheListIsEmptyAndTheWalkFails) {
    // The failure comes back through the constructor's HRESULT, but the object exists and still
    // answers: a count of 0, and no index that can be routed.
    EXPECT_EQ(Build(), E_FAIL);
    LONG count = -1;
    EXPECT_EQ(routing->GetInputCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(routing->Route(0), E_FAIL);
    EXPECT_EQ(routing->GetInputCount(nullptr), E_POINTER);
}

TEST_F(CrossbarRoutingTest, IndexesOutsideTheListAreRefused) {
    IBaseFilter* xbar = AddCrossbar(OneCrossbar());
    Wire(xbar, 5, 0, analogIn);
    ASSERT_EQ(Build(), S_OK);
    char name[32];
    LONG type = 0;
    // With three ways listed, 0 to 2 are valid, and 3 is the first index past the end.
    for (LONG index : {-1, -2, 3, 100}) {
        EXPECT_EQ(routing->GetInputType(index, &type), E_FAIL) << index;
        EXPECT_EQ(routing->GetInputName(index, name, sizeof(name)), E_FAIL) << index;
        EXPECT_EQ(routing->Route(index), E_FAIL) << index;
    }
    // The log was not cleared after Build, so this shows two things: refused indexes never reach
    // the crossbar, and building the list routes nothing.
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(routing->GetInputName(1, nullptr, 32), E_FAIL);
    ASSERT_EQ(routing->GetInputName(2, name, sizeof(name)), S_OK);
    EXPECT_STREQ(name, "Video SVideo");
}

TEST_F(CrossbarRoutingTest, AFailedRouteIsNotRememberedAsRouted) {
    CrossbarLayout layout = OneCrossbar();
    layout.routeFails = true;
    IBaseFilter* xbar = AddCrossbar(layout);
    Wire(xbar, 5, 0, analogIn);
    ASSERT_EQ(Build(), S_OK);
    // Index 2 is used because the remembered index starts at 0. A failed route to 0 could not be
    // told from the untouched value checked below.
    EXPECT_EQ(routing->Route(2), E_FAIL);
    LONG routed = -1;
    EXPECT_EQ(routing->GetRoutedIndex(&routed), S_OK);
    EXPECT_EQ(routed, 0);
}

TEST_F(CrossbarRoutingTest, StoredRecordsHoldTheCrossbarUntilTheListGoes) {
    IBaseFilter* xbar = AddCrossbar(OneCrossbar());
    Wire(xbar, 5, 0, analogIn);
    // COM gives no way to read a reference count, so an AddRef is paired with a Release and the
    // value Release returns is taken.
    xbar->AddRef();
    const ULONG before = xbar->Release();
    ASSERT_EQ(Build(), S_OK);
    xbar->AddRef();
    // Exactly three also means that the walk gave back each temporary reference it took on the
    // crossbar.
    EXPECT_EQ(xbar->Release(), before + 3);  // one per listed way
    routing.reset();
    xbar->AddRef();
    EXPECT_EQ(xbar->Release(), before);
}

TEST(ConnectorTypeNameTest, NamesEachConnectorAndCutsToTheBuffer) {
    struct Case {
        LONG type;
        const char* name;
    };
    // The unknown values lie at the edges: 0 and 14 on either side of the video types, 4106 just
    // after the last audio type.
    const Case cases[] = {
        {1, "Video Tuner"},    {2, "Video Composite"},  {3, "Video SVideo"},   {10, "Video 1394"},
        {12, "Video Decoder"}, {13, "Video Encoder"},   {4096, "Audio Tuner"}, {4098, "Audio Mic"},
        {4104, "Audio USB"},   {4105, "Audio Decoder"}, {0, "Unknown"},        {14, "Unknown"},
        {4106, "Unknown"},     {-1, "Unknown"},
    };
    for (const Case& c : cases) {
        char text[64] = {};
        EXPECT_TRUE(ConnectorTypeName(text, sizeof(text), c.type)) << c.type;
        EXPECT_STREQ(text, c.name) << c.type;
    }
    // Six bytes hold the five letters of Video and the terminator. Cutting the text still counts
    // as success; a null buffer or a size of zero does not.
    char small[6];
    EXPECT_TRUE(ConnectorTypeName(small, sizeof(small), 1));
    EXPECT_STREQ(small, "Video");
    EXPECT_FALSE(ConnectorTypeName(nullptr, 10, 1));
    EXPECT_FALSE(ConnectorTypeName(small, 0, 1));
}

}  // namespace
