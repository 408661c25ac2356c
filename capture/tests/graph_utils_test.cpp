// The graph utilities on fake filters: pins by index, name and first media type,
// connecting, disconnecting, and removing what hangs behind a filter.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "capture/graph_utils.h"
#include "support/fake_filters.h"

namespace {

using capture_test::CreatePinFilter;
using capture_test::FakePin;
using namespace capture_graph;

// Builds small graphs from fake filters with chosen pins, then checks the graph utilities that
// find, connect, disconnect and remove them. The fixture keeps a reference to each filter it adds,
// so a filter can still be questioned after a utility has taken it out of the graph. Pins from
// GetPin are borrowed and not released, while GetNthPin gives the caller a reference to release.
// Refs reads a reference count by adding one reference and returning what Release reports, which
// leaves the count unchanged.
ULONG Refs(IUnknown* unknown) {
    unknown->AddRef();
    return unknown->Release();
}

class GraphUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
    }
    // COM is closed last, after the filters and the graph have been released. The graph is tested
    // for null because TearDown also runs when SetUp stopped early.
    void TearDown() override {
        for (IBaseFilter* f : filters) f->Release();
        if (graph) graph->Release();
        CoUninitialize();
    }
    // The reference from creation is kept in the list and released in TearDown. Without it, a
    // filter removed from the graph could be destroyed while InGraph still asks about it.
    IBaseFilter* Add(const std::vector<FakePin>& pins, const char16_t* name) {
        IBaseFilter* f = CreatePinFilter(pins);
        EXPECT_EQ(graph->AddFilter(f, name), S_OK);
        filters.push_back(f);
        return f;
    }
    // Both indexes count pins within their own direction. ConnectDirect puts no other filter in
    // between, so the graph holds just what the test added.
    void Connect(IBaseFilter* from, int out, IBaseFilter* to, int in) {
        ASSERT_EQ(graph->ConnectDirect(GetPin(from, kOutput, out), GetPin(to, kInput, in), nullptr), S_OK);
    }
    bool InGraph(IBaseFilter* f) {
        FILTER_INFO info = {};
        f->QueryFilterInfo(&info);
        // QueryFilterInfo adds a reference to the graph it returns. After the release the pointer
        // is only compared with null, not used.
        if (info.pGraph) info.pGraph->Release();
        return info.pGraph != nullptr;
    }
    static bool Connected(IPin* pin) {
        IPin* peer = nullptr;
        // A pin without a partner is an ordinary answer here, so a failed call counts as not
        // connected instead of failing the test.
        if (FAILED(pin->ConnectedTo(&peer)) || !peer) return false;
        peer->Release();
        return true;
    }

    IGraphBuilder* graph = nullptr;
    std::vector<IBaseFilter*> filters;
};

TEST_F(GraphUtilsTest, PinsAreCountedWithinTheirDirection) {
    IBaseFilter* f = Add({{u"in A", PINDIR_INPUT, MEDIATYPE_Video},
                          {u"out A", PINDIR_OUTPUT, MEDIATYPE_Video},
                          {u"in B", PINDIR_INPUT, MEDIATYPE_Video},
                          {u"out B", PINDIR_OUTPUT, MEDIATYPE_Audio}},
                         u"f");
    struct Case {
        int direction, n;
        const char16_t* name;
    };
    // The declared pins alternate between directions, so "in B" is the third pin of the filter but
    // input 1. An index past the end or below zero gives null.
    const Case cases[] = {{kInput, 0, u"in A"},   {kInput, 1, u"in B"},  {kOutput, 0, u"out A"},
                          {kOutput, 1, u"out B"}, {kOutput, 2, nullptr}, {kInput, -1, nullptr}};
    for (const Case& c : cases) {
        IPin* pin = GetPin(f, c.direction, c.n);
        if (!c.name) {
            EXPECT_EQ(pin, nullptr);
            continue;
        }
        ASSERT_NE(pin, nullptr);
        PIN_INFO info = {};
        pin->QueryPinInfo(&info);
        // QueryPinInfo adds a reference to the owning filter, which has to be given back for each
        // pin looked at.
        info.pFilter->Release();
        EXPECT_EQ(std::u16string(info.achName), c.name);
    }
    EXPECT_EQ(GetPin(nullptr, kOutput, 0), nullptr);
    // The recorder's form hands out a reference of its own.
    IPin* pin = GetPin(f, kOutput, 1);
    // The count is taken before the second lookup, so the difference of one can only come from
    // GetNthPin.
    const ULONG before = Refs(pin);
    IPin* held = GetNthPin(f, kOutput, 1);
    EXPECT_EQ(held, pin);
    EXPECT_EQ(Refs(pin), before + 1);
    held->Release();
}

TEST_F(GraphUtilsTest, PinsAreFoundByTheirFirstTwoCharacters) {
    IBaseFilter* f = Add({{u"VP", PINDIR_OUTPUT, MEDIATYPE_Video},
                          {u"656 Out", PINDIR_OUTPUT, MEDIATYPE_Video},
                          {u"I2S", PINDIR_OUTPUT, MEDIATYPE_Audio},
                          {u"Capture", PINDIR_OUTPUT, MEDIATYPE_Video},
                          {u"VBI In", PINDIR_INPUT, MEDIATYPE_Video}},
                         u"f");
    struct Case {
        const char16_t* name;
        int direction;
        int index;
    };
    // Two characters decide: "VPort" finds "VP", and both "656" and "65" find "656 Out". The
    // direction counts as well, so "VB" finds no output, while "VBI" is input 0 although that pin
    // is declared fifth.
    const Case cases[] = {
        {u"VP", kOutput, 0}, {u"VPort", kOutput, 0}, {u"656", kOutput, 1}, {u"65", kOutput, 1}, {u"I2S", kOutput, 2},
        {u"Ca", kOutput, 3}, {u"XX", kOutput, -1},   {u"VB", kOutput, -1}, {u"VBI", kInput, 0}, {u"VP", kInput, -1},
    };
    // The failure text takes two characters from the name, which each name in the table has.
    for (const Case& c : cases)
        EXPECT_EQ(capture_graph::FindPinByName(f, c.direction, c.name), c.index) << std::string(c.name, c.name + 2);
    EXPECT_EQ(capture_graph::FindPinByName(f, kOutput, nullptr), -1);
}

TEST_F(GraphUtilsTest, OnlyTheFirstTenPinsOfADirectionAreSearched) {
    std::vector<FakePin> pins;
    // Makes eleven outputs named "Ax" to "Kx", one more than the search covers. "Jx" has index 9
    // and is the last one found; "Kx" exists at index 10 but is out of reach.
    for (int i = 0; i < 11; ++i)
        pins.push_back({std::u16string(1, char16_t(u'A' + i)) + u"x", PINDIR_OUTPUT, MEDIATYPE_Video});
    IBaseFilter* f = Add(pins, u"f");
    EXPECT_EQ(capture_graph::FindPinByName(f, kOutput, u"Jx"), 9);
    EXPECT_EQ(capture_graph::FindPinByName(f, kOutput, u"Kx"), -1);
}

TEST_F(GraphUtilsTest, FirstMediaTypesTellTheKindOfPin) {
    struct Case {
        std::vector<FakePin> pins;
        BOOL interleaved, audio;
        // The indexes count outputs only and -1 means none. The DV audio index is different: it is
        // 0 when the first output carries sound and 1 in the other rows, even for a filter with no
        // output at all.
        int firstAudio, firstVideo, dvAudio;
    };
    const Case cases[] = {
        // A DV camcorder: video, then interleaved.
        {{{u"DV Vid", PINDIR_OUTPUT, MEDIATYPE_Video}, {u"DV A/V", PINDIR_OUTPUT, MEDIATYPE_Interleaved}},
         TRUE,
         FALSE,
         -1,
         0,
         1},
        // An analog device with its own sound and an analog input.
        {{{u"Analog", PINDIR_INPUT, MEDIATYPE_AnalogVideo},
          {u"Capture", PINDIR_OUTPUT, MEDIATYPE_Video},
          {u"Audio", PINDIR_OUTPUT, MEDIATYPE_Audio}},
         FALSE,
         TRUE,
         1,
         0,
         1},
        // A splitter whose first output carries the sound.
        {{{u"Audio", PINDIR_OUTPUT, MEDIATYPE_Audio}, {u"Video", PINDIR_OUTPUT, MEDIATYPE_Video}},
         FALSE,
         TRUE,
         0,
         1,
         0},
        {{{u"Input", PINDIR_INPUT, MEDIATYPE_Video}}, FALSE, FALSE, -1, -1, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The filters of earlier rows stay in the graph until TearDown, so each gets a name of its
        // own, "f0" to "f3".
        IBaseFilter* f = Add(c.pins, (u"f" + std::u16string(1, char16_t(u'0' + i))).c_str());
        EXPECT_EQ(HasInterleavedPin(f), c.interleaved) << i;
        EXPECT_EQ(HasAudioStreamPin(f), c.audio) << i;
        EXPECT_EQ(FirstAudioPin(f), c.firstAudio) << i;
        // Two functions answer this question and must agree on each row.
        EXPECT_EQ(FindAudioOutputPin(f), c.firstAudio) << i;
        EXPECT_EQ(FirstVideoPin(f), c.firstVideo) << i;
        EXPECT_EQ(DvAudioPin(f), c.dvAudio) << i;
    }
    // Only a null filter gives -1 here, which sets it apart from a filter without sound.
    EXPECT_EQ(DvAudioPin(nullptr), -1);
    EXPECT_FALSE(HasInterleavedPin(nullptr));
    EXPECT_EQ(FirstVideoPin(nullptr), -1);
}

TEST_F(GraphUtilsTest, RemoveDownstreamKeepsTheFilterAndWhatFeedsIt) {
    IBaseFilter* up = Add({{u"Out", PINDIR_OUTPUT, MEDIATYPE_AnalogVideo}}, u"up");
    IBaseFilter* source = Add({{u"In", PINDIR_INPUT, MEDIATYPE_AnalogVideo},
                               {u"Video", PINDIR_OUTPUT, MEDIATYPE_Video},
                               {u"Audio", PINDIR_OUTPUT, MEDIATYPE_Audio}},
                              u"source");
    IBaseFilter* tee = Add({{u"In", PINDIR_INPUT, MEDIATYPE_Video},
                            {u"Out 0", PINDIR_OUTPUT, MEDIATYPE_Video},
                            {u"Out 1", PINDIR_OUTPUT, MEDIATYPE_Video}},
                           u"tee");
    IBaseFilter* sink0 = Add({{u"In", PINDIR_INPUT, MEDIATYPE_Video}}, u"sink0");
    IBaseFilter* sink1 = Add({{u"In", PINDIR_INPUT, MEDIATYPE_Video}}, u"sink1");
    IBaseFilter* audio = Add({{u"In", PINDIR_INPUT, MEDIATYPE_Audio}}, u"audio");
    // The graph is a chain with branches: up feeds source, source feeds tee and audio, and tee
    // feeds both sinks. The removals below start at the ends and work back towards source.
    Connect(up, 0, source, 0);
    Connect(source, 0, tee, 0);
    Connect(tee, 0, sink0, 0);
    Connect(tee, 1, sink1, 0);
    Connect(source, 1, audio, 0);

    // Removing behind one output must spare the other branch: sink1 goes, sink0 stays, and the
    // tee's own pin is left free to be connected again.
    RemoveDownstreamOfPin(graph, tee, 1);
    EXPECT_FALSE(InGraph(sink1));
    EXPECT_TRUE(InGraph(sink0));
    EXPECT_FALSE(Connected(GetPin(tee, kOutput, 1)));

    // Output 1 of source is the sound, so the video branch with the tee must survive.
    RemoveDownstreamOfPin(graph, source, 1);
    EXPECT_FALSE(InGraph(audio));
    EXPECT_TRUE(InGraph(tee));

    // The removal has to go through the tee to reach sink0, which is not connected to source
    // directly.
    RemoveDownstream(graph, source);
    EXPECT_FALSE(InGraph(tee));
    EXPECT_FALSE(InGraph(sink0));
    EXPECT_TRUE(InGraph(source));
    EXPECT_TRUE(InGraph(up));
    // The input side is left alone: source stays connected to up, and only its outputs are free.
    EXPECT_TRUE(Connected(GetPin(source, kInput, 0)));
    EXPECT_FALSE(Connected(GetPin(source, kOutput, 0)));
}

TEST_F(GraphUtilsTest, ConnectDisconnectAndReconnect) {
    IBaseFilter* a = Add({{u"Out", PINDIR_OUTPUT, MEDIATYPE_Video}}, u"a");
    IBaseFilter* b = Add({{u"In", PINDIR_INPUT, MEDIATYPE_Video}}, u"b");
    EXPECT_EQ(ConnectPins(graph, nullptr, 0, b, 0), E_FAIL);
    EXPECT_EQ(ConnectPins(graph, a, 0, nullptr, 0), E_FAIL);
    // Only failure is required here, not a particular code, while a null filter must give exactly
    // E_FAIL.
    EXPECT_TRUE(FAILED(ConnectPins(graph, a, 1, b, 0)));  // no such pin
    ASSERT_EQ(ConnectPins(graph, a, 0, b, 0), S_OK);

    // The pin has to be connected already, because reconnecting needs the partner it has. The last
    // line of the test shows the failure without one.
    EXPECT_EQ(ReconnectPin(graph, GetPin(a, kOutput, 0)), S_OK);
    EXPECT_TRUE(Connected(GetPin(b, kInput, 0)));
    EXPECT_EQ(ReconnectPin(graph, nullptr), E_FAIL);

    // The result 1 is a positive HRESULT, so FAILED() does not report it. A caller that wants to
    // notice a wrong direction has to compare the value.
    EXPECT_EQ(DisconnectPin(graph, b, 0, 2), 1);  // no such direction
    EXPECT_EQ(DisconnectPin(graph, nullptr, 0, kInput), E_FAIL);
    EXPECT_EQ(DisconnectPin(graph, b, 0, kInput), S_OK);
    // The call named only the input of b, but both ends must be free afterwards, or the output of
    // a could not be connected again.
    EXPECT_FALSE(Connected(GetPin(a, kOutput, 0)));
    EXPECT_FALSE(Connected(GetPin(b, kInput, 0)));
    // An unconnected pin: the graph's answer for the pin alone.
    EXPECT_EQ(DisconnectPin(graph, b, 0, kInput), graph->Disconnect(GetPin(b, kInput, 0)));
    EXPECT_TRUE(FAILED(ReconnectPin(graph, GetPin(a, kOutput, 0))));
}

TEST(PathToWideTest, PathsLongerThanTheLimitAreRefusedNotCut) {
    WCHAR out[MAX_PATH];
    // MAX_PATH is 260, so the slash and 258 letters fill the buffer up to its last place, which is
    // left for the terminator.
    const std::string fits = "/" + std::string(MAX_PATH - 2, 'a');  // 259 characters and the terminator
    ASSERT_TRUE(PathToWide(fits.c_str(), out));
    EXPECT_EQ(out[MAX_PATH - 2], u'a');
    EXPECT_EQ(out[MAX_PATH - 1], 0);
    // With 260 characters there is no room for the terminator. The path is refused because a
    // shortened one could name a different file.
    const std::string tooLong = fits + "b";
    out[0] = u'x';
    EXPECT_FALSE(PathToWide(tooLong.c_str(), out));
    EXPECT_FALSE(PathToWide(nullptr, out));
    // The input is read as UTF-8: the two bytes c3 a9 become the single character U+00E9, so the
    // wide text is one unit shorter than the byte string.
    ASSERT_TRUE(PathToWide("/tmp/caf\xc3\xa9.mpg", out));
    EXPECT_EQ(std::u16string(out), u"/tmp/caf\u00e9.mpg");
}

}  // namespace
