// AVI Mux and File Writer: real files, checked by ffprobe.
#include <sys/stat.h>
#include <cstdio>
#include <fstream>
#include "graph_fixture.h"
#include "probe.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"
#include "win32/text.h"

namespace {

using namespace dshow_test;
using dshow_filters_test::GraphTest;
using dshow_filters_test::Probe;
using dshow_test::PcmFormat;

// Runs filter graphs that end in the AVI Mux and File Writer and judges the files they leave
// behind. BuildWriter sets up the tail of the graph, VideoSource supplies numbered amounts of
// RGB32 video, and a test connects the sources to the mux, runs to the end or stops early, and
// then reads the file. Files are read after Stop, because the writer closes them there. The
// temporary directory belongs to the fixture, so the files of one test last until that test is
// over. Two tests cover what is refused: a run without a file name and a type without a format.
class AviTest : public GraphTest {
protected:
    testing_support::TempDir dir;
    std::string PathOf(const char* name) { return dir.path() + "/" + name; }

    // source(s) -> AVI Mux -> File Writer named `file`.
    IBaseFilter* BuildWriter(const std::string& file, IBaseFilter** muxOut) {
        // Nothing is connected to the mux's inputs yet; the caller does that with the mux it gets
        // through muxOut. The tests use both filters without releasing them.
        IBaseFilter* mux = AddByClsid(CLSID_AviDest, u"Mux");
        IBaseFilter* writer = AddByClsid(CLSID_FileWriter, u"Writer");
        IFileSinkFilter2* sink = nullptr;
        writer->QueryInterface(IID_IFileSinkFilter2, reinterpret_cast<void**>(&sink));
        // Overwriting is the mode the tests start from; a test that wants the other behaviour sets
        // the mode again afterwards.
        EXPECT_EQ(sink->SetMode(AM_FILE_OVERWRITE), S_OK);
        EXPECT_EQ(sink->SetFileName(win32::Utf8ToWide(file).c_str(), nullptr), S_OK);
        sink->Release();
        EXPECT_EQ(Connect(mux, 0, writer), S_OK);
        *muxOut = mux;
        return writer;
    }
    TestSource* VideoSource(LONG frames, const char16_t* name = u"Video") {
        HRESULT hr = S_OK;
        // The graph gets the source under the given name. The pointer is of the concrete class, so
        // that a test can also watch how many samples the pin has delivered.
        auto* source = new TestSource(nullptr, MEDIASUBTYPE_RGB32, frames, &hr);
        Add(source, name);
        return source;
    }
};

TEST_F(AviTest, VideoOnlyFileHasEveryFrameAndTheDuration) {
    std::string file = PathOf("video.avi");
    IBaseFilter* mux = nullptr;
    BuildWriter(file, &mux);
    ASSERT_EQ(Connect(VideoSource(50), 0, mux, 0), S_OK);
    // The mux grows by one input as its last free one is taken, which is how a second stream finds
    // a pin at index 1.
    EXPECT_EQ(PinCount(mux, PINDIR_INPUT), 2);  // a free input after the first connected
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    dshow_filters_test::ProbeResult r = Probe(file);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.streams, 1);
    EXPECT_EQ(r.videoFrames, 50);
    EXPECT_NEAR(r.duration, 2.0, 0.05);  // 50 frames at 25 a second
}

TEST_F(AviTest, VideoAndAudioKeepTheirDurations) {
    std::string file = PathOf("av.avi");
    IBaseFilter* mux = nullptr;
    BuildWriter(file, &mux);
    ASSERT_EQ(Connect(VideoSource(25), 0, mux, 0), S_OK);
    HRESULT hr = S_OK;
    auto* audio = new dshow_test::TestSource(dshow_test::ToneSetup(PcmFormat(8000, 1, 16), 10), &hr);
    Add(audio, u"Audio");
    // Input 1 exists only because input 0 was connected first, so the order of the two connections
    // matters.
    ASSERT_EQ(Connect(audio, 0, mux, 1), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    dshow_filters_test::ProbeResult r = Probe(file);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.streams, 2);
    EXPECT_NE(r.codecs.find("audio:pcm_s16le"), std::string::npos) << r.codecs;
    EXPECT_EQ(r.videoFrames, 25);
    // Ten buffers of tone last as long as 25 frames at 25 a second, so neither stream lengthens
    // the file beyond one second.
    EXPECT_NEAR(r.duration, 1.0, 0.05);
}

TEST_F(AviTest, MasterStreamStretchesTheOthersToItsDuration) {
    // 25 frames (1 s of video) against 2 s of audio: with audio the master the video is
    // stretched to 2 s, so audio and video end together.
    std::string file = PathOf("master.avi");
    IBaseFilter* mux = nullptr;
    BuildWriter(file, &mux);
    ASSERT_EQ(Connect(VideoSource(25), 0, mux, 0), S_OK);
    HRESULT hr = S_OK;
    auto* audio = new dshow_test::TestSource(dshow_test::ToneSetup(PcmFormat(8000, 1, 16), 20), &hr);
    Add(audio, u"Audio");
    ASSERT_EQ(Connect(audio, 0, mux, 1), S_OK);
    IConfigAviMux* config = nullptr;
    ASSERT_EQ(mux->QueryInterface(IID_IConfigAviMux, reinterpret_cast<void**>(&config)), S_OK);
    // Stream numbers follow the mux's input pins: 0 is the video and 1 the audio. The master has
    // to be chosen before the run, as the file is written during it.
    EXPECT_EQ(config->SetMasterStream(1), S_OK);
    EXPECT_EQ(config->SetOutputCompatibilityIndex(TRUE), S_OK);
    config->Release();
    IConfigInterleaving* interleaving = nullptr;
    ASSERT_EQ(mux->QueryInterface(IID_IConfigInterleaving, reinterpret_cast<void**>(&interleaving)), S_OK);
    EXPECT_EQ(interleaving->put_Mode(INTERLEAVE_CAPTURE), S_OK);
    // A value outside the enumeration is refused.
    EXPECT_EQ(interleaving->put_Mode(static_cast<InterleavingMode>(9)), E_INVALIDARG);
    interleaving->Release();
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    // The video stream is asked for its own duration, since the duration of the whole file would
    // be 2 s through the audio alone, stretched or not.
    std::string cmd = "ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 '" + file + "'";
    const std::string duration = testing_support::CommandOutput(cmd);
    ASSERT_FALSE(duration.empty());
    EXPECT_NEAR(std::stod(duration), 2.0, 0.05);
}

TEST_F(AviTest, StopWithoutEndOfStreamStillCompletesTheFile) {
    // A capture ends by stopping the graph; the file must be complete all the same.
    std::string file = PathOf("stopped.avi");
    IBaseFilter* mux = nullptr;
    BuildWriter(file, &mux);
    // Far more frames than the test waits for, so the source is still delivering when the graph is
    // stopped and no end of stream reaches the mux.
    TestSource* source = VideoSource(100000);
    ASSERT_EQ(Connect(source, 0, mux, 0), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    while (source->Pin()->delivered < 30) Sleep(1);
    Stop();
    dshow_filters_test::ProbeResult r = Probe(file);
    ASSERT_TRUE(r.ok);
    // At least 30 and not exactly 30: the source goes on delivering between the last look at its
    // counter and the stop.
    EXPECT_GE(r.videoFrames, 30);
}

TEST_F(AviTest, TheFileCanBeRenamedOrChangedBetweenRuns) {
    std::string first = PathOf("first.avi");
    IBaseFilter* mux = nullptr;
    IBaseFilter* writer = BuildWriter(first, &mux);
    ASSERT_EQ(Connect(VideoSource(10), 0, mux, 0), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    // Closed at the stop: it can be renamed away, and a new name set for the next run.
    std::string renamed = PathOf("renamed.avi");
    // The rename also takes the first file out of the way, so the last check can tell whether the
    // second run touched the old name again.
    ASSERT_EQ(std::rename(first.c_str(), renamed.c_str()), 0);
    IFileSinkFilter2* sink = nullptr;
    writer->QueryInterface(IID_IFileSinkFilter2, reinterpret_cast<void**>(&sink));
    std::string second = PathOf("second.avi");
    EXPECT_EQ(sink->SetFileName(win32::Utf8ToWide(second).c_str(), nullptr), S_OK);
    LPOLESTR name = nullptr;
    ASSERT_EQ(sink->GetCurFile(&name, nullptr), S_OK);
    EXPECT_EQ(win32::WideToUtf8(name), second);
    // GetCurFile returns a string allocated for the caller, who has to free it.
    CoTaskMemFree(name);
    // A refused mode must leave the old one in force, which the GetMode below confirms.
    EXPECT_EQ(sink->SetMode(0x4), E_INVALIDARG);
    DWORD mode = 0;
    EXPECT_EQ(sink->GetMode(&mode), S_OK);
    EXPECT_EQ(mode, static_cast<DWORD>(AM_FILE_OVERWRITE));

    // While running the name cannot change.
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(sink->SetFileName(u"/tmp/elsewhere.avi", nullptr), VFW_E_NOT_STOPPED);
    LONG code = 0;
    EXPECT_EQ(events->WaitForCompletion(10000, &code), S_OK);
    Stop();
    sink->Release();
    // Both files hold ten frames: the second run started the source afresh and left the renamed
    // file alone.
    EXPECT_EQ(Probe(renamed).videoFrames, 10);
    EXPECT_EQ(Probe(second).videoFrames, 10);
    EXPECT_FALSE(std::ifstream(first).good());
}

TEST_F(AviTest, OverwriteModeTruncatesALongerOldFile) {
    std::string file = PathOf("old.avi");
    { std::ofstream(file) << std::string(1 << 20, 'x'); }
    IBaseFilter* mux = nullptr;
    BuildWriter(file, &mux);
    ASSERT_EQ(Connect(VideoSource(5), 0, mux, 0), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The old file was 1048576 bytes of filler; a smaller size shows that none of its tail is
    // left.
    EXPECT_LT(st.st_size, 1 << 20);
    EXPECT_EQ(Probe(file).videoFrames, 5);
}

TEST_F(AviTest, WithoutOverwriteALongerOldFileEndsWhereTheNewOneDoes) {
    // Written in place over the old file, but nothing of the old tail may remain.
    std::string file = PathOf("kept.avi");
    { std::ofstream(file) << std::string(1 << 20, 'x'); }
    IBaseFilter* mux = nullptr;
    IBaseFilter* writer = BuildWriter(file, &mux);
    IFileSinkFilter2* sink = nullptr;
    writer->QueryInterface(IID_IFileSinkFilter2, reinterpret_cast<void**>(&sink));
    // Zero clears the overwrite flag that BuildWriter set. It is done before the run, when the
    // file is written.
    EXPECT_EQ(sink->SetMode(0), S_OK);
    sink->Release();
    ASSERT_EQ(Connect(VideoSource(5), 0, mux, 0), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_LT(st.st_size, 1 << 20);
    EXPECT_EQ(Probe(file).videoFrames, 5);
}

TEST_F(AviTest, RunFailsCleanlyWithoutAFileName) {
    IBaseFilter* mux = AddByClsid(CLSID_AviDest, u"Mux");
    IBaseFilter* writer = AddByClsid(CLSID_FileWriter, u"Writer");
    ASSERT_EQ(Connect(mux, 0, writer), S_OK);
    ASSERT_EQ(Connect(VideoSource(5), 0, mux, 0), S_OK);
    // The connections above succeed without a name, so its absence first shows when the graph is
    // started.
    EXPECT_TRUE(FAILED(control->Run()));
}

TEST_F(AviTest, CaptureGraphBuilderWritesThroughTheMuxAndWriter) {
    // A capture with preview, as the programs build it: the builder puts a tee in.
    std::string file = PathOf("builder.avi");
    ICaptureGraphBuilder2* builder = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                               reinterpret_cast<void**>(&builder)),
              S_OK);
    ASSERT_EQ(builder->SetFiltergraph(graph), S_OK);
    IBaseFilter* mux = nullptr;
    IFileSinkFilter* sink = nullptr;
    // This call creates the mux and the writer and adds them to the graph. It returns references
    // to the mux and the sink, which are released at the end.
    ASSERT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, win32::Utf8ToWide(file).c_str(), &mux, &sink), S_OK);
    TestSource* source = VideoSource(20);
    // A null category puts no condition on which of the source's pins is used, and the null before
    // the mux means that no compressor goes in between.
    EXPECT_EQ(builder->RenderStream(nullptr, &MEDIATYPE_Video, static_cast<IBaseFilter*>(source), nullptr, mux), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    Stop();
    sink->Release();
    mux->Release();
    builder->Release();
    EXPECT_EQ(Probe(file).videoFrames, 20);
}

TEST_F(AviTest, MuxRefusesTypesItCannotStore) {
    IBaseFilter* mux = AddByClsid(CLSID_AviDest, u"Mux");
    IPin* in = PinOf(mux, PINDIR_INPUT);
    CMediaType bare;
    bare.InitMediaType();
    bare.SetType(&MEDIATYPE_Video);  // no format block
    // The major type alone would pass for video, but without a format block the mux has no picture
    // size to put in the stream header.
    EXPECT_NE(in->QueryAccept(&bare), S_OK);
    in->Release();
}

}  // namespace
