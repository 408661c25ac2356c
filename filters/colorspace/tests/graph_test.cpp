// source -> converter -> sink graphs: every pair converts, frames that cannot be
// converted are dropped, snapshots, state changes and seeking, intelligent connect.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "colorkernels/kernels.h"
#include "support/converter_fixture.h"

using namespace colorspace_test;
using dshow_test::kFrameTime;
using dshow_test::PictureSetup;
using dshow_test::TestSink;
using dshow_test::TestSource;
using dshow_test::VideoType;

namespace {

// Both even, so that one size suits every format in the tables, including those that share chroma
// between neighbouring pixels or rows.
const LONG kWidth = 32, kHeight = 16;

// Pairs a kernel format code with the subtype that the pins negotiate; two subtypes may share one
// code.
struct Format {
    int code;
    const GUID* subtype;
};
// YV12 and I420 have the same code and differ only in the order of the chroma planes, which
// Expected reads from the header's compression. RGB8 appears only here and RGB565 only among the
// outputs.
const Format kInputs[] = {
    {kColorYuy2, &MEDIASUBTYPE_YUY2},   {kColorUyvy, &MEDIASUBTYPE_UYVY},     {kColorYv12, &MEDIASUBTYPE_YV12},
    {kColorYv12, &MEDIASUBTYPE_I420},   {kColorArgb32, &MEDIASUBTYPE_ARGB32}, {kColorRgb32, &MEDIASUBTYPE_RGB32},
    {kColorRgb24, &MEDIASUBTYPE_RGB24}, {kColorRgb555, &MEDIASUBTYPE_RGB555}, {kColorRgb8, &MEDIASUBTYPE_RGB8}};
const Format kOutputs[] = {{kColorYuy2, &MEDIASUBTYPE_YUY2},     {kColorUyvy, &MEDIASUBTYPE_UYVY},
                           {kColorYv12, &MEDIASUBTYPE_YV12},     {kColorArgb32, &MEDIASUBTYPE_ARGB32},
                           {kColorRgb32, &MEDIASUBTYPE_RGB32},   {kColorRgb24, &MEDIASUBTYPE_RGB24},
                           {kColorRgb555, &MEDIASUBTYPE_RGB555}, {kColorRgb565, &MEDIASUBTYPE_RGB565}};

// Relies on the numbering of the codes: the RGB codes start at kColorArgb32 and the YUV codes lie
// below it. A new code has to keep to this.
bool IsRgb(int code) { return code >= kColorArgb32; }

// A random picture, and for RGB8 a random colour table in the type.
struct Input {
    CMediaType type;
    std::vector<BYTE> picture;
};

// The fixed seed makes the picture repeatable, so a failing case can be run again with the same
// bytes.
Input MakeInput(const GUID& subtype, int code, LONG width, LONG height, unsigned seed) {
    Input in{VideoType(subtype, width, height), std::vector<BYTE>(ColorImageBytes(code, width, height))};
    std::mt19937 rng(seed);
    for (BYTE& b : in.picture) b = (BYTE)rng();
    if (code == kColorRgb8) {
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(in.type.Format());
        // The colour table follows the VIDEOINFOHEADER directly, 256 entries of 4 bytes. The
        // format block from VideoType has to have room for these 1024 bytes already, since nothing
        // is reallocated here.
        vih->bmiHeader.biClrUsed = 256;
        BYTE* palette = in.type.Format() + sizeof(VIDEOINFOHEADER);
        for (int i = 0; i < 256 * 4; ++i) palette[i] = (BYTE)rng();
    }
    return in;
}

// Converts the picture by calling the kernel directly. Comparing the sink's frame with this checks
// how the filter sets up the job (sizes, orientation, plane order, palette), not the arithmetic,
// which both sides share. The input has to be kWidth × kHeight, because the source size is fixed
// below.
std::vector<BYTE> Expected(const Input& in, int inCode, int outCode, LONG outWidth, LONG outHeight, bool bottomUp) {
    std::vector<BYTE> out(ColorImageBytes(outCode, outWidth, outHeight));
    ColorJob j;
    j.inFormat = inCode;
    j.src = in.picture.data();
    j.srcWidth = kWidth;
    j.srcHeight = kHeight;
    const auto* bih = &reinterpret_cast<const VIDEOINFOHEADER*>(in.type.Format())->bmiHeader;
    // The Data1 field of the I420 subtype is its FourCC, the same value that the header's
    // compression holds. The format code can't tell I420 from YV12, so without this U and V would
    // be swapped.
    j.uFirst = bih->biCompression == MEDIASUBTYPE_I420.Data1;
    // Set for every input, though only an RGB8 type from MakeInput has a table behind its header.
    j.palette = in.type.Format() + sizeof(VIDEOINFOHEADER);
    j.paletteEntries = 256;
    j.outFormat = outCode;
    j.outBottomUp = bottomUp;
    j.dst = out.data();
    j.dstWidth = outWidth;
    j.dstHeight = outHeight;
    // The converted area is the smaller of the two sizes in each direction, so a smaller output is
    // a cut and not a scaled picture: 32 × 16 into 18 × 10 converts 18 × 10 pixels.
    j.width = std::min(kWidth, outWidth);
    j.height = std::min(kHeight, outHeight);
    EXPECT_TRUE(ColorConvert(j));
    return out;
}

// Run wires up a converter with default settings and keeps it in a member, so that a test can
// remove it later. Tests that must set something before streaming starts build the chain
// themselves.
class ConverterRun : public ConverterGraph {
protected:
    // Builds source -> converter -> sink and runs it to completion.
    void Run(TestSource* source, TestSink* sink) {
        converter = AddConverter();
        ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(converter, PINDIR_INPUT), nullptr));
        ASSERT_EQ(S_OK, graph->Connect(Pin(converter, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT)));
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        EXPECT_EQ(EC_COMPLETE, WaitCompletion());
        // Stopping before the test looks at the sink ends the streaming, so the frames no longer
        // change.
        control->Stop();
    }
    IBaseFilter* converter = nullptr;
};

// The 9 inputs each run against 3 YUV outputs once and 5 RGB outputs in both orientations, which
// makes 9 × 13 = 117 graphs.
TEST_F(ConverterRun, EveryPairConverts) {
    unsigned seed = 1;
    for (const Format& in : kInputs)
        for (const Format& out : kOutputs)
            for (int sign : {1, -1}) {
                // Only RGB pictures have two row orders; a negative height has no such meaning for
                // YUV, so those outputs run once.
                if (sign < 0 && !IsRgb(out.code)) continue;
                SCOPED_TRACE(testing::Message() << "input " << in.code << " output " << out.code
                                                << (sign > 0 ? " bottom-up" : " top-down"));
                // A new seed for every graph gives each one its own picture, so a frame left over
                // from an earlier round could not match.
                Input input = MakeInput(*in.subtype, in.code, kWidth, kHeight, seed++);
                TestSource* source = Add(new TestSource(PictureSetup(input.type, input.picture, 2)), u"Source");
                TestSink* sink = Add(new TestSink(nullptr, *out.subtype, nullptr, IsRgb(out.code) ? sign : 0), u"Sink");
                // Top-down RGB is what a renderer asks for with a negative height.
                if (sign < 0) sink->preferred.push_back(VideoType(*out.subtype, kWidth, -kHeight));
                Run(source, sink);
                {
                    // The streaming thread fills these fields, so they are read under the sink's
                    // lock. The braces release the guard before RemoveFilter below, which may
                    // destroy the sink and the mutex with it.
                    std::lock_guard<std::mutex> guard(sink->lock);
                    EXPECT_EQ(2u, sink->frames.size());
                    EXPECT_TRUE(sink->lastSample == Expected(input, in.code, out.code, kWidth, kHeight, sign > 0));
                }
                for (IBaseFilter* f : {static_cast<IBaseFilter*>(source), converter, static_cast<IBaseFilter*>(sink)})
                    graph->RemoveFilter(f);
            }
}

TEST_F(ConverterRun, NarrowerOutputIsNotSheared) {
    Input input = MakeInput(MEDIASUBTYPE_YUY2, kColorYuy2, kWidth, kHeight, 7);
    TestSource* source = Add(new TestSource(PictureSetup(input.type, input.picture, 1)), u"Source");
    TestSink* sink = Add(new TestSink(nullptr, MEDIASUBTYPE_RGB24, nullptr), u"Sink");
    // 18 pixels of RGB24 take 54 bytes, which is not a multiple of 4, so the output pitch (56)
    // differs both from the row itself and from the 96 bytes that a 32-pixel row would take.
    // Mixing up the widths would shift each row against the one before.
    sink->preferred.push_back(VideoType(MEDIASUBTYPE_RGB24, 18, 10));
    Run(source, sink);
    std::lock_guard<std::mutex> guard(sink->lock);
    ASSERT_EQ(1u, sink->frames.size());
    std::vector<BYTE> expected = Expected(input, kColorYuy2, kColorRgb24, 18, 10, true);
    // 10 rows of 56 bytes: the sample has to be 560 bytes long, pads included.
    ASSERT_EQ(expected.size(), sink->lastSample.size());
    // Rows of 54 bytes at a 56-byte pitch: the pad bytes are not part of the picture.
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(0, std::memcmp(expected.data() + y * 56, sink->lastSample.data() + y * 56, 54)) << y;
}

TEST_F(ConverterRun, VariableSizeDownstreamStillGetsWholePictures) {
    Input input = MakeInput(MEDIASUBTYPE_UYVY, kColorUyvy, kWidth, kHeight, 8);
    TestSource* source = Add(new TestSource(PictureSetup(input.type, input.picture, 1)), u"Source");
    TestSink* sink = Add(new TestSink(nullptr, MEDIASUBTYPE_RGB32, nullptr), u"Sink");
    CMediaType variable = VideoType(MEDIASUBTYPE_RGB32, kWidth, kHeight);
    // A variable-size type reports a sample size of 0, so the 2048 bytes for the picture (32 × 16
    // × 4) have to be worked out from its dimensions.
    variable.SetVariableSize();
    sink->preferred.push_back(variable);
    Run(source, sink);
    std::lock_guard<std::mutex> guard(sink->lock);
    ASSERT_EQ(1u, sink->frames.size());
    EXPECT_TRUE(sink->lastSample == Expected(input, kColorUyvy, kColorRgb32, kWidth, kHeight, true));
}

// Snapshot callback; the context is the vector given to SetCallback. It copies the picture so that
// the tests don't depend on the buffer after the call, and takes rows of exactly width × 3 bytes
// with no DIB padding.
void SnapshotTaken(void* context, BYTE* picture, int* width, int* height) {
    auto* shots = static_cast<std::vector<std::vector<BYTE>>*>(context);
    shots->emplace_back(picture, picture + (size_t)*width * *height * 3);
}

TEST_F(ConverterRun, ShortSamplesAreDroppedWithoutSnapshot) {
    Input input = MakeInput(MEDIASUBTYPE_YUY2, kColorYuy2, kWidth, kHeight, 9);
    TestSource* source =
        Add(new TestSource(PictureSetup(input.type, input.picture, 3, (LONG)input.picture.size() - 1)), u"Source");
    TestSink* sink = Add(new TestSink(nullptr, MEDIASUBTYPE_RGB32, nullptr), u"Sink");
    converter = AddConverter();
    std::vector<std::vector<BYTE>> shots;
    auto* snapshot = Query<IColorSpaceSnapshot>(converter, IID_IColorSpaceSnapshot);
    // Callback and request are both in place before streaming, so an empty shot list at the end
    // can only mean that the dropped samples never reached the snapshot.
    snapshot->SetCallback(&shots, SnapshotTaken);
    snapshot->RequestSnapshot();
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(converter, PINDIR_INPUT), nullptr));
    ASSERT_EQ(S_OK, graph->Connect(Pin(converter, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT)));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    EXPECT_EQ(EC_COMPLETE, WaitCompletion());
    control->Stop();
    std::lock_guard<std::mutex> guard(sink->lock);
    // Dropping a sample must not break the stream: no frame arrives, yet the end of stream does,
    // exactly once, and the graph completes.
    EXPECT_EQ(0u, sink->frames.size());
    EXPECT_EQ(1, sink->endOfStreams);
    EXPECT_TRUE(shots.empty());
}

// Three runs of the same graph: a request without a callback, a callback without a request, and
// both together. Only the last one may deliver a picture.
TEST_F(ConverterRun, SnapshotIsTheInputAsBottomUpRgb24) {
    // Width 30: RGB24 rows of 90 bytes, which a DIB would pad to 92.
    const LONG w = 30;
    Input input{VideoType(MEDIASUBTYPE_YUY2, w, kHeight), std::vector<BYTE>(ColorImageBytes(kColorYuy2, w, kHeight))};
    std::mt19937 rng(3);
    for (BYTE& b : input.picture) b = (BYTE)rng();
    TestSource* source = Add(new TestSource(PictureSetup(input.type, input.picture, 3)), u"Source");
    TestSink* sink = Add(new TestSink(nullptr, MEDIASUBTYPE_YUY2, nullptr), u"Sink");
    converter = AddConverter();
    std::vector<std::vector<BYTE>> shots;
    auto* snapshot = Query<IColorSpaceSnapshot>(converter, IID_IColorSpaceSnapshot);
    snapshot->RequestSnapshot();  // no callback yet: the request is cleared and nothing is called
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(converter, PINDIR_INPUT), nullptr));
    ASSERT_EQ(S_OK, graph->Connect(Pin(converter, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT)));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    EXPECT_EQ(EC_COMPLETE, WaitCompletion());
    control->Stop();
    // The callback is set only after the first run has used up the request. If the request had
    // stayed pending, this second run would deliver a shot.
    snapshot->SetCallback(&shots, SnapshotTaken);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    EXPECT_EQ(EC_COMPLETE, WaitCompletion());
    control->Stop();
    EXPECT_TRUE(shots.empty());

    snapshot->RequestSnapshot();
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    EXPECT_EQ(EC_COMPLETE, WaitCompletion());
    control->Stop();
    // Three frames pass, but one request gives one picture.
    ASSERT_EQ(1u, shots.size());
    // The reference job is written out here because Expected assumes a source of kWidth pixels,
    // and this one has 30.
    std::vector<BYTE> dib(ColorImageBytes(kColorRgb24, w, kHeight));
    ColorJob j;
    j.inFormat = kColorYuy2;
    j.src = input.picture.data();
    j.srcWidth = j.dstWidth = j.width = w;
    j.srcHeight = j.dstHeight = j.height = kHeight;
    j.outFormat = kColorRgb24;
    j.outBottomUp = TRUE;
    j.dst = dib.data();
    ASSERT_TRUE(ColorConvert(j));
    // The two pictures have different pitches, 92 bytes in the DIB and 90 in the snapshot, so each
    // row is found by its own step: row 2 starts at 184 in one and 180 in the other. Only the 90
    // picture bytes are compared.
    for (int y = 0; y < kHeight; ++y)
        ASSERT_EQ(0, std::memcmp(dib.data() + y * ColorRowBytes(kColorRgb24, w), shots[0].data() + y * w * 3, w * 3))
            << y;
    int sw = 0, sh = 0;
    snapshot->GetSize(&sw, &sh);
    EXPECT_EQ(w, sw);
    EXPECT_EQ(kHeight, sh);
}

TEST_F(ConverterRun, RunsPausesSeeksAndStops) {
    Input input = MakeInput(MEDIASUBTYPE_YV12, kColorYv12, kWidth, kHeight, 11);
    TestSource* source = Add(new TestSource(PictureSetup(input.type, input.picture, 60)), u"Source");
    TestSink* sink = Add(new TestSink(nullptr, MEDIASUBTYPE_RGB565, nullptr), u"Sink");
    // Slows the sink down, so that the seek below can land before all 60 frames have gone by.
    sink->throttleMs = 2;
    converter = AddConverter();
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(converter, PINDIR_INPUT), nullptr));
    ASSERT_EQ(S_OK, graph->Connect(Pin(converter, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT)));
    // Going round three times on one graph shows that stopping and seeking leave nothing behind
    // that spoils the next run.
    for (int round = 0; round < 3; ++round) {
        LONGLONG zero = 0;
        // The round before ended at the last frame, so the position goes back to the start.
        seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        {
            // Cleared while the graph is stopped: pausing already starts the stream, and a later
            // clear could lose frames of this round.
            std::lock_guard<std::mutex> guard(sink->lock);
            sink->frames.clear();
            sink->starts.clear();
        }
        ASSERT_TRUE(SUCCEEDED(control->Pause()));
        OAFilterState state = State_Stopped;
        // Pausing may finish asynchronously, so GetState waits up to 2000 ms for it. The state
        // starts as Stopped, so that a failed call can't pass for a pause.
        control->GetState(2000, &state);
        EXPECT_EQ(State_Paused, state);
        ASSERT_EQ(S_OK, control->Run());
        // Waits until five frames have arrived, which proves that the stream is moving before the
        // seek. The inner braces drop the lock before the sleep, or the sink could not take the
        // frames waited for. After 5000 tries the loop goes on without failing.
        for (int i = 0; i < 5000; ++i) {
            {
                std::lock_guard<std::mutex> guard(sink->lock);
                if (sink->frames.size() >= 5) break;
            }
            Sleep(1);
        }
        // Seek to frame 50 while running: the stream ends with frame 59, ten frames after the seek.
        LONGLONG position = 50 * kFrameTime;
        ASSERT_EQ(S_OK,
                  seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
        EXPECT_EQ(EC_COMPLETE, WaitCompletion());
        ASSERT_TRUE(SUCCEEDED(control->Stop()));
        std::lock_guard<std::mutex> guard(sink->lock);
        // Playing through would have given 60 frames, so fewer shows that the seek skipped some.
        EXPECT_LT(sink->frames.size(), 60u);
        ASSERT_FALSE(sink->starts.empty());
        // Sample times count from the seek position: frame 59 after a seek to frame 50 starts at
        // 59 - 50 = 9 frame times.
        EXPECT_EQ(9 * kFrameTime, sink->starts.back());
        EXPECT_TRUE(sink->lastSample == Expected(input, kColorYv12, kColorRgb565, kWidth, kHeight, true));
    }
}

// No converter is added here and the member stays null. YUY2 and RGB24 have no type in common, so
// Connect has to find a filter to put between them, and its class id tells which one it chose.
TEST_F(ConverterRun, IntelligentConnectInsertsTheConverter) {
    Input input = MakeInput(MEDIASUBTYPE_YUY2, kColorYuy2, kWidth, kHeight, 12);
    TestSource* source = Add(new TestSource(PictureSetup(input.type, input.picture, 2)), u"Source");
    TestSink* sink = Add(new TestSink(nullptr, MEDIASUBTYPE_RGB24, nullptr), u"Sink");
    ASSERT_EQ(S_OK, graph->Connect(Pin(source, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT)));
    // The filter between them is the converter.
    IPin* sinkIn = Pin(sink, PINDIR_INPUT);
    IPin* upstream = nullptr;
    ASSERT_EQ(S_OK, sinkIn->ConnectedTo(&upstream));
    PIN_INFO info{};
    upstream->QueryPinInfo(&info);
    // ConnectedTo and QueryPinInfo each return a counted reference. The pin can go now, because
    // info.pFilter keeps the filter alive until its class id has been read.
    upstream->Release();
    ASSERT_TRUE(info.pFilter);
    CLSID clsid{};
    info.pFilter->GetClassID(&clsid);
    info.pFilter->Release();
    EXPECT_TRUE(IsEqualGUID(CLSID_KVColorSpaceConverter, clsid));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    EXPECT_EQ(EC_COMPLETE, WaitCompletion());
    control->Stop();
    std::lock_guard<std::mutex> guard(sink->lock);
    EXPECT_EQ(2u, sink->frames.size());
    EXPECT_TRUE(sink->lastSample == Expected(input, kColorYuy2, kColorRgb24, kWidth, kHeight, true));
}

TEST_F(ConverterRun, SetAspectReconnectsAndKeepsTheGraphRunning) {
    Input input = MakeInput(MEDIASUBTYPE_YUY2, kColorYuy2, kWidth, kHeight, 13);
    // 1000 frames, so that the stream is unlikely to end before the setting is changed.
    TestSource* source = Add(new TestSource(PictureSetup(input.type, input.picture, 1000)), u"Source");
    TestSink* sink = Add(new TestSink(nullptr, MEDIASUBTYPE_RGB32, nullptr), u"Sink");
    converter = AddConverter();
    ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(converter, PINDIR_INPUT), nullptr));
    ASSERT_EQ(S_OK, graph->Connect(Pin(converter, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT)));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // Changing the aspect alters the output type, so the output has to be connected anew in the
    // middle of streaming. The test asks for success, a graph that runs again and an output that
    // is still connected; it does not look at the frames.
    EXPECT_EQ(S_OK, Query<IColorSpaceSettings>(converter, IID_IColorSpaceSettings)->SetAspect(1));
    OAFilterState state = State_Stopped;
    // Waits up to 2000 ms for a pending state change. The variable starts as Stopped, so only a
    // real answer can read as Running.
    control->GetState(2000, &state);
    EXPECT_EQ(State_Running, state);
    IPin* connected = nullptr;
    EXPECT_EQ(S_OK, Pin(converter, PINDIR_OUTPUT)->ConnectedTo(&connected));
    if (connected) connected->Release();
    control->Stop();
}

}  // namespace
