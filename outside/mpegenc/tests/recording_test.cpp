// Recordings through a real graph: test sources into the encoder, the files checked
// with ffprobe, and a DVD recording handed to dvdauthor.
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "call_at.h"
#include "dshow_test/test_filters.h"
#include "mpeg_encoder_filter.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"

namespace {

using namespace mpegenc;
using mpegenc_test::CallAt;

// Builds a filter graph for each recording, runs synthetic video and usually audio through the
// encoder, and inspects the files it leaves behind. A Recording describes the sources and
// settings, Start turns it into a running graph, and RecordToEnd also waits for the end and stops.
// The fixture holds the graph and encoder pointers between these steps, so Release has to run
// before the next Start in the same test. Expected durations follow from the number of frames and
// audio blocks the sources are given.
const REFERENCE_TIME kNtscFrame = 333667;
// Frame times are in units of 100 ns: 400000 is 40 ms, or 25 frames a second, and the 333667 above
// is 1001/30000 s rounded.
const REFERENCE_TIME kPalFrame = 400000;

struct VideoSourceSetup {
    const GUID* subtype;
    LONG width, height;
    REFERENCE_TIME frameTime;
    LONG frames;
    int grain;  // 0 to 255: how much noise each frame carries
};

// A video source whose picture is a diagonal ramp that moves four pixels a frame, with
// some grain, so that the encoder has real work.
dshow_test::SourceSetup RampSetup(const VideoSourceSetup& video) {
    dshow_test::SourceSetup setup;
    setup.type = dshow_test::VideoType(*video.subtype, video.width, video.height, video.frameTime);
    setup.frames = video.frames;
    setup.frameTime = video.frameTime;
    setup.pinName = u"Video";
    setup.seekable = false;
    const LONG size = static_cast<LONG>(setup.type.GetSampleSize());
    // The lambda copies what it needs, since it outlives the setup passed in by reference. It is
    // mutable so that the seed runs on from frame to frame: the grain changes with each picture,
    // yet is the same in every recording.
    setup.fill = [size, height = video.height, grain = video.grain, seed = 1u](LONG frame, BYTE* data, LONG) mutable {
        // The row length comes from the sample size, so one loop fills YUY2, UYVY and RGB24 alike:
        // for 352x240 YUY2 it is 168960 / 240 = 704 bytes.
        const LONG stride = size / height;
        for (LONG y = 0; y < height; ++y) {
            BYTE* line = data + static_cast<size_t>(y) * stride;
            for (LONG x = 0; x < stride; ++x) {
                seed = seed * 1103515245u + 12345u;
                // Zero grain must skip the modulo, which would divide by zero. Otherwise the noise
                // runs from 0 to grain - 1. The shift takes the generator's upper bits, as its low
                // bits repeat after short cycles.
                int noise = grain ? static_cast<int>((seed >> 16) % static_cast<unsigned>(grain)) : 0;
                // The cast wraps at 256, which turns the ramp into repeating diagonal bands.
                line[x] = static_cast<BYTE>((x + y + frame * 4) + noise);
            }
        }
        return size;
    };
    return setup;
}

using testing_support::CountVideoFrames;
using testing_support::DvdauthorComplaints;
using testing_support::FileSize;
using testing_support::FirstStampStepBack;
using testing_support::Probe;

// The test tables fill this struct by position, so a field added or moved in the middle shifts
// their values. By default, 60 frames of 333667 units and 50 blocks of 40 ms both last about two
// seconds.
struct Recording {
    int streamType = -1;        // -1: not set
    int frameRateCode = 0;      // 0: not set
    int width = 0, height = 0;  // frame size; 0: not set
    int videoBitRate = 0;       // 0: not set
    int maxFileSizeMB = 0;
    bool elementary = false;
    int pieceSizeMB = 0;
    VideoSourceSetup video{&MEDIASUBTYPE_YUY2, 720, 480, kNtscFrame, 60, 0};
    LONG audioBlocks = 50;  // 40 ms each; 0: no audio
};

// The fixture keeps its own reference to the encoder besides the graph's, so that a test can still
// ask it for the file count after the graph has stopped.
class RecordingTest : public testing_support::TempDirTest {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override {
        // The COM objects have to be gone before CoUninitialize ends COM on this thread.
        Release();
        CoUninitialize();
    }
    // Stops the graph, then drops the control and event interfaces before the graph, because they
    // hold references to it and its count could not reach zero otherwise. Pointers are cleared, so
    // a second call, as from TearDown after a test's own, does nothing.
    void Release() {
        if (control) {
            control->Stop();
            control->Release();
            control = nullptr;
        }
        if (events) events->Release();
        events = nullptr;
        if (graph) {
            EXPECT_EQ(graph->Release(), 0u);
        }
        graph = nullptr;
        if (encoder) {
            // With the graph gone, the fixture's reference must be the last one; any other count
            // means that a pin, an interface or the graph still holds the encoder.
            EXPECT_EQ(encoder->Release(), 0u);
        }
        encoder = nullptr;
    }

    // The caller owns the returned pin and has to release it. On the encoder, pin 0 takes video
    // and pin 1 audio.
    IPin* PinOf(IBaseFilter* f, int index) {
        IEnumPins* e = nullptr;
        f->EnumPins(&e);
        IPin* pin = nullptr;
        e->Skip(static_cast<ULONG>(index));
        e->Next(1, &pin, nullptr);
        e->Release();
        return pin;
    }

    void Connect(IBaseFilter* from, IBaseFilter* to, int toIndex) {
        IPin* out = PinOf(from, 0);
        IPin* in = PinOf(to, toIndex);
        // ConnectDirect puts no converter in between, so the encoder itself must accept the
        // source's format.
        ASSERT_EQ(graph->ConnectDirect(out, in, nullptr), S_OK);
        out->Release();
        in->Release();
    }

    // Builds source(s) -> encoder, configured as the engine would; returns Run's result.
    HRESULT Start(const Recording& r, const std::string& path,
                  const std::function<void(IBaseFilter*)>& configure = nullptr) {
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph));
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events));
        // A new filter starts with no references. AddRef takes the fixture's own before the graph
        // adds its reference.
        encoder = new CMpegEncoder(nullptr);
        encoder->AddRef();
        graph->AddFilter(encoder, u"DVD Encoder");
        HRESULT hr = S_OK;
        // No reference to a source is kept here: the graph holds it after AddFilter and frees it
        // when it is released.
        auto* video = new dshow_test::TestSource(RampSetup(r.video), &hr);
        graph->AddFilter(video, u"Video");
        Connect(video, encoder, 0);
        if (r.audioBlocks > 0) {
            auto* audio = new dshow_test::TestSource(
                dshow_test::ToneSetup(dshow_test::PcmFormat(48000, 2, 16), r.audioBlocks, 400000), &hr);
            graph->AddFilter(audio, u"Audio");
            Connect(audio, encoder, 1);
        }
        // A configure callback replaces all the settings below, the file name included; from the
        // Recording, just the sources are then used.
        if (configure) {
            configure(encoder);
            return control->Run();
        }
        // Fields left at their "not set" value cause no call, so those recordings also test the
        // encoder's defaults. The stream type has -1 for this, the others 0.
        if (r.streamType >= 0) encoder->SetStreamType(r.streamType);
        if (r.width) encoder->SetFrameSize(r.width, r.height);
        if (r.frameRateCode) encoder->SetFrameRateCode(r.frameRateCode);
        if (r.maxFileSizeMB) encoder->SetMaxFileSize(r.maxFileSizeMB);
        if (r.videoBitRate) encoder->SetVideoBitRate(r.videoBitRate);
        encoder->SetAudioBitRate(224);
        if (r.elementary) {
            encoder->SetElementaryStreams(1);
            encoder->SetPieceOptions(r.pieceSizeMB, 10);
        }
        // Widening byte by byte is right for ASCII paths, which is what the tests use.
        std::u16string wide(path.begin(), path.end());
        encoder->SetFileName(wide.c_str(), nullptr);
        // Run's result goes back to the caller because a path that can't be used has to show up
        // there.
        return control->Run();
    }

    void RecordToEnd(const Recording& r, const std::string& path) {
        ASSERT_TRUE(SUCCEEDED(Start(r, path)));
        LONG code = 0;
        // Waits up to 60 seconds. If the time runs out, code is not EC_COMPLETE, so a graph that
        // hangs fails the check below.
        events->WaitForCompletion(60000, &code);
        EXPECT_EQ(code, EC_COMPLETE);
        control->Stop();
    }

    int FileCount() {
        // Starts at -1, so a call that leaves the count untouched can't pass for the zero files
        // some tests expect.
        int count = -1;
        encoder->GetFileCount(&count);
        return count;
    }

    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IMediaEventEx* events = nullptr;
    CMpegEncoder* encoder = nullptr;
};

// The rates are kept as text, in the form ffprobe prints them, so that 30000/1001 is compared
// exactly and not as a rounded number.
struct StandardCase {
    const char* name;
    Recording recording;
    const char* videoCodec;
    int width, height;
    const char* frameRate;
    const char* audioRate;
};

TEST_F(RecordingTest, EachStandardGivesItsStreams) {
    const StandardCase cases[] = {
        {"DVD NTSC 720", {7, 4, 720, 480, 8000000}, "mpeg2video", 720, 480, "30000/1001", "48000"},
        {"DVD PAL 352x288 from bottom-up RGB",
         {12, 3, 352, 288, 4000000, 0, false, 0, {&MEDIASUBTYPE_RGB24, 720, 576, kPalFrame, 50, 0}},
         "mpeg2video",
         352,
         288,
         "25/1",
         "48000"},
        {"DVD, no stream type",
         {-1, 4, 0, 0, 5000000, 0, false, 0, {&MEDIASUBTYPE_YUY2, 640, 480, kNtscFrame, 60, 0}},
         "mpeg2video",
         640,
         480,
         "30000/1001",
         "48000"},
        {"VCD NTSC",
         {3, 0, 0, 0, 0, 0, false, 0, {&MEDIASUBTYPE_UYVY, 640, 480, kNtscFrame, 60, 0}},
         "mpeg1video",
         352,
         240,
         "30000/1001",
         "44100"},
        {"SVCD PAL",
         {10, 0, 0, 0, 0, 0, false, 0, {&MEDIASUBTYPE_YUY2, 720, 576, kPalFrame, 50, 0}},
         "mpeg2video",
         480,
         576,
         "25/1",
         "44100"},
    };
    for (const StandardCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = tmp.file("rec.mpg");
        RecordToEnd(c.recording, path);
        EXPECT_EQ(FileCount(), 1);
        // The encoder adds the part number even when there is one part: "rec.mpg" becomes
        // "rec_0.mpg".
        std::string file = tmp.file("rec_0.mpg");
        auto probe = Probe(file);
        EXPECT_EQ(probe["v.codec_name"], c.videoCodec);
        EXPECT_EQ(probe["v.width"], std::to_string(c.width));
        EXPECT_EQ(probe["v.height"], std::to_string(c.height));
        EXPECT_EQ(probe["v.r_frame_rate"], c.frameRate);
        EXPECT_EQ(probe["a.codec_name"], "mp2");
        EXPECT_EQ(probe["a.sample_rate"], c.audioRate);
        // 60 NTSC frames last 2.002 s and 50 PAL frames 2.0 s, so one expected value serves all
        // the cases.
        EXPECT_NEAR(std::atof(probe["duration"].c_str()), 2.0, 0.15);
        // Sound and picture start together and last as long.
        ASSERT_FALSE(probe["v.duration"].empty());
        // A missing value reads as an empty string and atof makes it 0, so two missing values
        // would compare as equal without these checks.
        ASSERT_FALSE(probe["a.start_time"].empty());
        // This is the coarse bound. The exact lead checked further down is 481 / 48000 = 10.0 ms,
        // or 10.9 ms at 44100 Hz.
        EXPECT_NEAR(std::atof(probe["v.start_time"].c_str()), std::atof(probe["a.start_time"].c_str()), 0.1);
        EXPECT_NEAR(std::atof(probe["v.duration"].c_str()), std::atof(probe["a.duration"].c_str()), 0.15);
        // The first captured sample plays with the first picture: the sound frame that
        // carries it starts the encoder's 481 priming samples earlier, and the frames
        // after it run on without stepping back.
        EXPECT_NEAR(std::atof(probe["v.start_time"].c_str()) - std::atof(probe["a.start_time"].c_str()),
                    481.0 / std::atof(c.audioRate), 0.0005);
        EXPECT_EQ(FirstStampStepBack(file), "");
        // A size of -1 means that the file doesn't exist: a short recording must not start a
        // second part.
        EXPECT_EQ(FileSize(tmp.file("rec_1.mpg")), -1);
        // The next case writes to the same path. Releasing first lets go of the encoder, and
        // removing the file keeps an old result from passing for a new one.
        Release();
        std::remove(file.c_str());
    }
}

// The calls of a DVD start at quality 0, position by position, as the engine makes them.
void ConfigureLikeTheEngine(IBaseFilter* encoder, bool recordAndBurn, const std::u16string& path) {
    // The result is typed as IUnknown but points to the interface asked for, so position 3 reaches
    // a different method on each of them. Every pointer needs its Release, or the encoder's count
    // won't reach zero at the end.
    auto query = [&](REFIID iid) {
        IUnknown* p = nullptr;
        encoder->QueryInterface(iid, reinterpret_cast<void**>(&p));
        return p;
    };
    IUnknown* config = query(IID_IMpegEncoderConfig);
    CallAt(config, 3, {2});
    CallAt(config, 54, {352, 240});
    CallAt(config, 8, {4});
    CallAt(config, 12, {0});
    CallAt(config, 23, {0});
    CallAt(config, 45, {1});
    // The two kinds of recording make different calls here, and the test expects different files
    // from them: separate .mpv and .mpa streams when burning, a numbered .mpg otherwise.
    if (recordAndBurn) {
        CallAt(config, 19, {0});
        CallAt(config, 13, {1});
    } else {
        CallAt(config, 10, {4000});
    }
    CallAt(config, 5, {8000000});
    CallAt(config, 27, {224});
    CallAt(config, 29, {48000});
    CallAt(config, 31, {2});
    CallAt(config, 37, {1});
    config->Release();
    IUnknown* output = query(IID_IMpegEncoderOutput);
    CallAt(output, 4, {1});
    output->Release();
    IUnknown* quality = query(IID_IMpegEncoderQuality);
    for (int position : {3, 5, 7}) CallAt(quality, position, {1});
    CallAt(quality, 9, {0});
    CallAt(quality, 11, {0});
    CallAt(quality, 13, {10});
    CallAt(quality, 15, {32, 32, 16, 16});
    quality->Release();
    if (recordAndBurn) {
        IUnknown* options = query(IID_IMpegEncoderStreamOptions);
        CallAt(options, 3, {100, 10});
        options->Release();
    }
    IFileSinkFilter* sink = nullptr;
    encoder->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
    sink->SetFileName(path.c_str(), nullptr);
    sink->Release();
    // This call comes after the file name is set, so the encoder can't treat SetFileName as the
    // end of its configuration.
    IUnknown* longDvd = query(IID_IMpegEncoderLongDvd);
    CallAt(longDvd, 3, {0});
    longDvd->Release();
}

TEST_F(RecordingTest, TheEnginesCallsGiveTheRecordingItExpects) {
    for (bool recordAndBurn : {false, true}) {
        SCOPED_TRACE(recordAndBurn);
        Recording r;
        r.video = {&MEDIASUBTYPE_YUY2, 720, 480, kNtscFrame, 30, 0};
        r.audioBlocks = 25;
        std::string path = tmp.file(recordAndBurn ? "burn.mpg" : "DVD_101502.mpg");
        // The path argument stays empty because the callback sets the name. Capturing by reference
        // works since Start calls the lambda before it returns.
        ASSERT_TRUE(SUCCEEDED(Start(r, "", [&](IBaseFilter* e) {
            ConfigureLikeTheEngine(e, recordAndBurn, std::u16string(path.begin(), path.end()));
        })));
        LONG code = 0;
        events->WaitForCompletion(60000, &code);
        EXPECT_EQ(code, EC_COMPLETE);
        control->Stop();
        if (recordAndBurn) {
            EXPECT_EQ(Probe(tmp.file("burn.mpv"))["v.codec_name"], "mpeg2video");
            EXPECT_EQ(Probe(tmp.file("burn.mpa"))["a.codec_name"], "mp2");
            EXPECT_EQ(FileCount(), 0);
        } else {
            auto probe = Probe(tmp.file("DVD_101502_0.mpg"));
            // The source is 720x480, so these sizes show that the picture was scaled to the
            // 352x240 set through the interface.
            EXPECT_EQ(probe["v.width"], "352");
            EXPECT_EQ(probe["v.height"], "240");
            EXPECT_EQ(probe["a.sample_rate"], "48000");
            EXPECT_EQ(FileCount(), 1);
        }
        Release();
    }
}

TEST_F(RecordingTest, DvdauthorAcceptsADvdRecording) {
    Recording r;
    r.streamType = 7;
    r.frameRateCode = 4;
    r.width = 720;
    r.height = 480;
    r.videoBitRate = 8000000;
    RecordToEnd(r, tmp.file("DVD_101502.mpg"));
    std::string dvd = tmp.file("dvd");
    std::string log = tmp.file("dvdauthor.log");
    // This fills the dvd folder with the title set, which the table of contents written next
    // depends on.
    ASSERT_EQ(DvdauthorComplaints(tmp.file("DVD_101502_0.mpg"), false, dvd), "");
    std::string toc = "cd '" + tmp.path() + "' && VIDEO_FORMAT=NTSC dvdauthor -o '" + dvd + "' -T >'" + log + "' 2>&1";
    // The log is read just when the command fails, to put dvdauthor's own words into the test
    // output.
    ASSERT_EQ(std::system(toc.c_str()), 0) << testing_support::TempDir::ReadFile(log);
    EXPECT_GT(FileSize(dvd + "/VIDEO_TS/VTS_01_1.VOB"), 0);
    EXPECT_GT(FileSize(dvd + "/VIDEO_TS/VIDEO_TS.IFO"), 0);
}

TEST_F(RecordingTest, SplitsAtTheMaximumSizeIntoNumberedFiles) {
    Recording r;
    r.streamType = 2;  // DVD 352x240: quick to encode, still a few megabytes
    r.frameRateCode = 4;
    r.width = 352;
    r.height = 240;
    r.videoBitRate = 4000000;
    r.maxFileSizeMB = 1;
    // 180 frames are about 6 s, which at 4 Mbit/s makes some 3 MB, enough for several parts of 1
    // MB. The grain of 96 keeps the encoder from getting by with far fewer bits.
    r.video = {&MEDIASUBTYPE_YUY2, 352, 240, kNtscFrame, 180, 96};
    r.audioBlocks = 150;
    RecordToEnd(r, tmp.file("long.mpg"));
    int count = FileCount();
    ASSERT_GE(count, 2);
    double total = 0;
    for (int n = 0; n < count; ++n) {
        std::string file = tmp.file("long_" + std::to_string(n) + ".mpg");
        SCOPED_TRACE(file);
        long long size = FileSize(file);
        EXPECT_GT(size, 0);
        // The maximum is a hard limit: a part has to close before it would pass 1048576 bytes.
        EXPECT_LE(size, 1024 * 1024);
        auto probe = Probe(file);
        EXPECT_EQ(probe["v.codec_name"], "mpeg2video");
        EXPECT_EQ(probe["a.codec_name"], "mp2");
        // Each part's time line starts at its first key frame and runs on from there.
        EXPECT_EQ(FirstStampStepBack(file), "");
        EXPECT_EQ(DvdauthorComplaints(file, false, tmp.file("dvd_" + std::to_string(n))), "");
        total += std::atof(probe["duration"].c_str());
    }
    // The reported count must match the disk, with no part beyond the last one counted.
    EXPECT_EQ(FileSize(tmp.file("long_" + std::to_string(count) + ".mpg")), -1);
    // Each part may add 0.1 s of error to the sum, so four parts are allowed 0.5 s around the 6 s
    // recorded.
    EXPECT_NEAR(total, 6.0, 0.1 * count + 0.1);
}

TEST_F(RecordingTest, ElementaryStreamsWithContinuationPieces) {
    Recording r;
    r.streamType = 2;
    r.frameRateCode = 4;
    r.width = 352;
    r.height = 240;
    r.videoBitRate = 4000000;
    r.elementary = true;
    r.pieceSizeMB = 1;
    // 120 frames are about 4 s, or roughly 2 MB of video at 4 Mbit/s, so the stream has to run
    // past the first 1 MB piece.
    r.video = {&MEDIASUBTYPE_YUY2, 352, 240, kNtscFrame, 120, 96};
    r.audioBlocks = 100;
    RecordToEnd(r, tmp.file("Take.mpg"));
    EXPECT_EQ(FileCount(), 0);  // no program-stream files
    EXPECT_EQ(FileSize(tmp.file("Take_0.mpg")), -1);
    // The size is exact because pieces are cut by bytes, not at frames; a picture may begin in one
    // piece and end in the next.
    ASSERT_EQ(FileSize(tmp.file("Take.mpv")), 1024 * 1024);
    EXPECT_GT(FileSize(tmp.file("Take.mpv.0")), 0);
    EXPECT_GT(FileSize(tmp.file("Take.mpa")), 0);
    // The pieces in order are the stream.
    std::string joined = tmp.file("joined.m2v");
    std::string cat = "cat '" + tmp.file("Take.mpv") + "'";
    // The loop ends at the first piece that is missing or empty, so the test needs no count of
    // pieces.
    for (int n = 0; FileSize(tmp.file("Take.mpv." + std::to_string(n))) > 0; ++n)
        cat += " '" + tmp.file("Take.mpv." + std::to_string(n)) + "'";
    ASSERT_EQ(std::system((cat + " > '" + joined + "'").c_str()), 0);
    // Getting back all 120 frames shows that nothing was lost or repeated where the pieces meet.
    EXPECT_EQ(CountVideoFrames(joined), 120);
    auto audio = Probe(tmp.file("Take.mpa"));
    EXPECT_EQ(audio["a.codec_name"], "mp2");
    EXPECT_EQ(audio["a.sample_rate"], "48000");
}

TEST_F(RecordingTest, StoppingALiveRecordingClosesAWholeFile) {
    Recording r;
    r.streamType = 2;
    r.frameRateCode = 4;
    r.width = 352;
    r.height = 240;
    r.video = {&MEDIASUBTYPE_YUY2, 352, 240, kNtscFrame, 1000000, 0};  // never ends by itself
    r.audioBlocks = 1000000;
    ASSERT_TRUE(SUCCEEDED(Start(r, tmp.file("live.mpg"))));
    // The sources hold over nine hours of material, so it is Stop, not the end of the stream, that
    // has to finish the file. No completion event is awaited.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(FileCount(), 1);
    auto probe = Probe(tmp.file("live_0.mpg"));
    EXPECT_EQ(probe["v.codec_name"], "mpeg2video");
    EXPECT_GT(std::atof(probe["duration"].c_str()), 0.5);
}

TEST_F(RecordingTest, ABadPathOrNoPathKeepsTheGraphFromRunning) {
    Recording r;
    r.streamType = 7;
    EXPECT_TRUE(FAILED(Start(r, tmp.file("missing/rec.mpg"))));
    // Start overwrites the fixture's pointers, so the first graph has to be released before a
    // second is built.
    Release();
    EXPECT_TRUE(FAILED(Start(r, "")));
}

TEST_F(RecordingTest, VideoWithoutAudioStillRecords) {
    Recording r;
    r.streamType = 7;
    r.frameRateCode = 4;
    // Without blocks no audio source is made, and the encoder's audio pin stays unconnected. The
    // recording must not wait for sound that never comes.
    r.audioBlocks = 0;
    r.video.frames = 30;
    RecordToEnd(r, tmp.file("mute.mpg"));
    auto probe = Probe(tmp.file("mute_0.mpg"));
    EXPECT_EQ(probe["v.codec_name"], "mpeg2video");
    // Looks the key up with count, as indexing the map would add an empty entry.
    EXPECT_EQ(probe.count("a.codec_name"), 0u);
}

}  // namespace
