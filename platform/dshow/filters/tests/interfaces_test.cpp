// Which interfaces each system filter, and the pins callers query, answer and refuse.
#include <cstring>
#include <string>
#include <vector>
#include "dshow/wmsdk.h"
#include "dshow_test/interfaces.h"
#include "graph_fixture.h"
#include "media_decoder.h"
#include "positional_writer.h"
#include "testing/temp_dir.h"

namespace {

using dshow::filters::CLSID_MediaStreamDecoder;
using dshow::filters::IID_IPositionalWriter;
using dshow_filters_test::GraphTest;
using dshow_test::HasInterfaces;

// One row of the filter table. answered lists what goes beyond kEveryFilter, which the test joins
// on, and refused holds the interfaces whose query has to fail.
struct FilterInterfaces {
    const char* name;
    const CLSID* clsid;
    std::vector<GUID> answered;
    std::vector<GUID> refused;
};

// Every filter answers what CBaseFilter gives besides these.
const std::vector<GUID> kEveryFilter = {IID_IUnknown, IID_IBaseFilter, IID_IMediaFilter, IID_IPersist,
                                        IID_IAMovieSetup};
// Joined into the rows of the filters that render, the Overlay Mixer among them. It has to stand
// above kFilters, whose rows copy it during static initialisation, and that runs in order of
// definition.
const std::vector<GUID> kRenderer = {IID_IAMFilterMiscFlags, IID_IMediaSeeking, IID_IMediaPosition};

// Takes the first list by value and appends to that copy, so the shared constants stay as they
// are. The 5 entries of kEveryFilter and the 2 of the File writer give a list of 7.
std::vector<GUID> Join(std::vector<GUID> a, const std::vector<GUID>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An empty answered list means that the common interfaces alone are checked. The refused lists
// name near relatives on purpose: the two audio renderers must not offer IVideoWindow, the video
// ones must not offer IBasicAudio, and the File writer must not offer the source interface that
// the File Source has.
const FilterInterfaces kFilters[] = {
    {"Infinite Pin Tee", &CLSID_InfTee, {}, {IID_IMediaSeeking, IID_IAMFilterMiscFlags, IID_IPin}},
    {"Smart Tee", &CLSID_SmartTee, {}, {IID_IMediaSeeking, IID_IAMFilterMiscFlags}},
    {"Null Renderer", &CLSID_NullRenderer, kRenderer, {IID_IVideoWindow, IID_IBasicAudio, IID_IReferenceClock}},
    {"File writer",
     &CLSID_FileWriter,
     {IID_IFileSinkFilter, IID_IFileSinkFilter2},
     {IID_IMediaSeeking, IID_IAMFilterMiscFlags, IID_IFileSourceFilter}},
    {"AVI Mux", &CLSID_AviDest, {IID_IConfigAviMux, IID_IConfigInterleaving}, {IID_IFileSinkFilter, IID_IMediaSeeking}},
    {"Video Renderer",
     &CLSID_VideoRenderer,
     Join(kRenderer, {IID_IVideoWindow, IID_IRendererStats}),
     {IID_IBasicAudio, IID_IReferenceClock}},
    {"Video Mixing Renderer",
     &CLSID_VideoMixingRenderer,
     Join(kRenderer, {IID_IVideoWindow, IID_IRendererStats}),
     {IID_IBasicAudio, IID_IReferenceClock}},
    {"Overlay Mixer", &CLSID_OverlayMixer, Join(kRenderer, {IID_IVideoWindow}), {IID_IBasicAudio}},
    {"DirectSound renderer",
     &CLSID_DSoundRender,
     Join(kRenderer, {IID_IReferenceClock, IID_IBasicAudio, IID_IRendererStats}),
     {IID_IVideoWindow}},
    {"Audio Renderer",
     &CLSID_AudioRender,
     Join(kRenderer, {IID_IReferenceClock, IID_IBasicAudio, IID_IRendererStats}),
     {IID_IVideoWindow}},
    {"ACM Wrapper", &CLSID_ACMWrapper, {}, {IID_IMediaSeeking, IID_IAMVideoCompression, IID_IIPDVDec}},
    {"File Source (Async.)", &CLSID_AsyncReader, {IID_IFileSourceFilter}, {IID_IFileSinkFilter, IID_IMediaSeeking}},
    {"Media Stream Decoder", &CLSID_MediaStreamDecoder, {}, {IID_IFileSourceFilter, IID_IMediaSeeking}},
    {"DV Video Decoder", &CLSID_DVVideoCodec, {IID_IIPDVDec}, {IID_IAMVideoCompression, IID_IMediaSeeking}},
    {"WM ASF Writer",
     &CLSID_WMAsfWriter,
     {IID_IConfigAsfWriter, IID_IFileSinkFilter, IID_IFileSinkFilter2, IID_IWMHeaderInfo},
     {IID_IConfigAviMux, IID_IMediaSeeking}},
    {"DV Splitter", &CLSID_DVSplitter, {}, {IID_IIPDVDec, IID_IMediaSeeking}},
};

class InterfacesTest : public GraphTest {};

// Creates the filters one at a time outside the graph. This relies on SetUp having registered
// them, since CoCreateInstance finds them by CLSID.
TEST_F(InterfacesTest, EverySystemFilterAnswersItsInterfacesAndRefusesOthers) {
    for (const FilterInterfaces& f : kFilters) {
        SCOPED_TRACE(f.name);
        IUnknown* filter = nullptr;
        // A filter that can't be created ends the test here, whereas a failed interface check
        // below lets the remaining rows run.
        ASSERT_EQ(S_OK, CoCreateInstance(*f.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                         reinterpret_cast<void**>(&filter)));
        EXPECT_TRUE(HasInterfaces(filter, Join(kEveryFilter, f.answered), f.refused));
        filter->Release();
    }
}

// Like FilterInterfaces, but for the pin of the given direction. Here answered is the full list to
// check, because nothing is joined to it, so the rows name IID_IPin themselves.
struct PinInterfaces {
    const char* name;
    const CLSID* clsid;
    PIN_DIRECTION direction;
    std::vector<GUID> answered;
    std::vector<GUID> refused;
};

// The pins whose extra interfaces other filters look for when they connect.
const PinInterfaces kPins[] = {
    {"File writer input",
     &CLSID_FileWriter,
     PINDIR_INPUT,
     {IID_IPin, IID_IMemInputPin, IID_IPositionalWriter},
     {IID_IAsyncReader}},
    {"File source output",
     &CLSID_AsyncReader,
     PINDIR_OUTPUT,
     {IID_IPin, IID_IAsyncReader},
     {IID_IMemInputPin, IID_IPositionalWriter}},
    {"Overlay Mixer input",
     &CLSID_OverlayMixer,
     PINDIR_INPUT,
     {IID_IPin, IID_IMemInputPin, IID_IMixerPinConfig},
     {IID_IAsyncReader}},
    {"Tee input",
     &CLSID_InfTee,
     PINDIR_INPUT,
     {IID_IPin, IID_IMemInputPin, IID_IQualityControl},
     {IID_IMixerPinConfig, IID_IBaseFilter}},
    {"DV Video Decoder output",
     &CLSID_DVVideoCodec,
     PINDIR_OUTPUT,
     {IID_IPin, IID_IMediaSeeking, IID_IMediaPosition},
     {IID_IMemInputPin}},
};

TEST_F(InterfacesTest, PinsAnswerWhatTheirPeersLookFor) {
    testing_support::TempDir dir;
    const std::string file = dir.file("stream.bin");
    // Filler for the file source to load. The graph is never run in this test, so the bytes are
    // not played.
    testing_support::TempDir::WriteFile(file, std::string(4096, 'x'));
    for (const PinInterfaces& p : kPins) {
        SCOPED_TRACE(p.name);
        // The table names are plain ASCII, so widening them character by character gives the right
        // UTF-16 text.
        const std::u16string name(p.name, p.name + std::strlen(p.name));
        // The filters gather in the one graph as the loop goes on, each under its own row's name.
        IBaseFilter* filter = AddByClsid(*p.clsid, name.c_str());
        ASSERT_NE(filter, nullptr);
        // The file source has its pin once it has a file.
        IFileSourceFilter* source = nullptr;
        // The query itself picks out the file source: a filter without this interface skips the
        // load and goes straight to its pin.
        if (SUCCEEDED(filter->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&source)))) {
            const std::u16string path(file.begin(), file.end());
            EXPECT_EQ(S_OK, source->Load(path.c_str(), nullptr));
            source->Release();
        }
        IPin* pin = dshow_test::PinOf(filter, p.direction);
        ASSERT_NE(pin, nullptr);
        EXPECT_TRUE(HasInterfaces(pin, p.answered, p.refused));
        pin->Release();
    }
}

}  // namespace
