// The multiplexer on real streams: the encoder's record-and-burn streams in small pieces
// followed while they are written, the program stream checked by ffprobe and dvdauthor;
// hostile streams and stops end without a completion message and without hanging.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <string>
#include <thread>

#include "job_test/disc_road.h"
#include "dshow_test/test_filters.h"
#include "mpegenc/mpegenc.h"
#include "mux/kvmpgmux.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using job_test::NotifyWindow;
using testing_support::FileSize;
using testing_support::TempDir;

// Goes through the enumerator because pins are reached by position here. The returned pin carries
// a reference that the caller releases.
IPin* PinOf(IBaseFilter* f, int index) {
    IEnumPins* e = nullptr;
    f->EnumPins(&e);
    IPin* pin = nullptr;
    e->Skip(static_cast<ULONG>(index));
    e->Next(1, &pin, nullptr);
    e->Release();
    return pin;
}

// 720 by 480 YUY2 at 29.97 frames a second: a ramp moving four pixels a frame, with grain
// so that the encoder has work.
dshow_test::SourceSetup MovingPicture(LONG frames) {
    dshow_test::SourceSetup setup;
    // 333667 units of 100 ns are 33.37 ms, one frame at 29.97 a second.
    setup.type = dshow_test::VideoType(MEDIASUBTYPE_YUY2, 720, 480, 333667);
    setup.frames = frames;
    setup.frameTime = 333667;
    setup.pinName = u"Video";
    setup.seekable = false;
    const LONG size = static_cast<LONG>(setup.type.GetSampleSize());
    // The lambda is mutable so that the seed runs on from frame to frame: the grain differs in
    // each picture, yet every run starts from 1 and produces the same bytes.
    setup.fill = [size, seed = 1u](LONG frame, BYTE* data, LONG) mutable {
        for (LONG i = 0; i < size; ++i) {
            seed = seed * 1103515245u + 12345u;
            // A row is 1440 bytes, 720 pixels of two bytes. The sum of column, row, frame offset
            // and grain from 0 to 39 wraps at 256 in the cast.
            data[i] = static_cast<BYTE>(i % 1440 + i / 1440 + frame * 4 + (seed >> 16) % 40);
        }
        return size;
    };
    return setup;
}

// The encoder filter writing record-and-burn streams of test sources, piece by piece.
class EncoderRun {
public:
    // Stops the graph before letting go of it. Members may still be null when Start gave up early,
    // hence the checks.
    ~EncoderRun() {
        if (control) control->Stop();
        for (IUnknown* u : {static_cast<IUnknown*>(control), static_cast<IUnknown*>(events),
                            static_cast<IUnknown*>(encoder), static_cast<IUnknown*>(graph)})
            if (u) u->Release();
    }

    bool Start(const std::string& path, LONG frames, int pieceSizeMB) {
        testing_support::RegisterModule("kvmpeg2enc.so");
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph));
        if (!graph || FAILED(CoCreateInstance(CLSID_MpegEncoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                              reinterpret_cast<void**>(&encoder))))
            return false;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events));
        graph->AddFilter(encoder, u"DVD Encoder");
        HRESULT hr = S_OK;
        auto* video = new dshow_test::TestSource(MovingPicture(frames), &hr);
        // The tone comes in blocks of 400000 units, 40 ms, and one picture lasts 1001/1200 of
        // that. For 150 pictures this gives 125 + 1 = 126 blocks, 5.04 s of sound against 5.005 s
        // of video, so the sound does not run out first.
        auto* audio = new dshow_test::TestSource(
            dshow_test::ToneSetup(dshow_test::PcmFormat(48000, 2, 16), frames * 1001 / 1200 + 1, 400000), &hr);
        graph->AddFilter(video, u"Video");
        graph->AddFilter(audio, u"Audio");
        // The encoder takes video on its first pin and audio on its second.
        for (auto [source, index] : {std::pair<IBaseFilter*, int>{video, 0}, {audio, 1}}) {
            IPin* out = PinOf(source, 0);
            IPin* in = PinOf(encoder, index);
            hr = graph->ConnectDirect(out, in, nullptr);
            out->Release();
            in->Release();
            if (FAILED(hr)) return false;
        }
        IMpegEncoderConfig* config = nullptr;
        IMpegEncoderStreamOptions* options = nullptr;
        IFileSinkFilter* sink = nullptr;
        encoder->QueryInterface(IID_IMpegEncoderConfig, reinterpret_cast<void**>(&config));
        encoder->QueryInterface(IID_IMpegEncoderStreamOptions, reinterpret_cast<void**>(&options));
        encoder->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
        if (!config || !options || !sink) return false;
        config->SetStreamType(7);
        // Five seconds at this rate come to about 5 MB, well past the 1 MB piece size the first
        // test asks for, so the video has to continue in further pieces.
        config->SetVideoBitRate(8000000);
        config->SetAudioBitRate(224);
        config->SetElementaryStreams(1);
        options->SetPieceOptions(pieceSizeMB, 10);
        // Widens byte by byte, which is right only for ASCII paths.
        std::u16string wide(path.begin(), path.end());
        sink->SetFileName(wide.c_str(), nullptr);
        config->Release();
        options->Release();
        sink->Release();
        return SUCCEEDED(control->Run());
    }
    // Waits for the sources' end and stops the graph, which closes the streams.
    void Finish() {
        LONG code = 0;
        // Waits at most two minutes; the graph is stopped whether or not the end arrived.
        events->WaitForCompletion(120000, &code);
        control->Stop();
    }

    IGraphBuilder* graph = nullptr;
    IBaseFilter* encoder = nullptr;
    IMediaControl* control = nullptr;
    IMediaEventEx* events = nullptr;
};

class MuxTest : public testing_support::TempDirTest {
protected:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override {
        kvmpgmux_Stop();
        CoUninitialize();
    }
    // Runs a job on its own thread, as the wizard does.
    std::future<int> Mux(const std::string& video, const std::string& audio) {
        const std::string out = tmp.file("1.mpg");
        HWND hwnd = window.Handle();
        // The async policy starts the job at once; a deferred one would not run until get(), and
        // the timed waits in the tests would mean nothing. The lambda copies its strings, so the
        // paths outlive this call.
        return std::async(std::launch::async,
                          [=] { return kvmpgmux(out.c_str(), video.c_str(), audio.c_str(), 5, 100, 0, hwnd, 1); });
    }
    NotifyWindow window;
};

// A missing or unusable value becomes NaN, which fails every EXPECT_NEAR instead of throwing from
// stod.
double Number(const testing_support::MediaFacts& facts, const std::string& key) {
    auto it = facts.find(key);
    return it == facts.end() || it->second.empty() || it->second == "N/A" ? NAN : std::stod(it->second);
}

TEST_F(MuxTest, FollowsTheEncodersStreamsInSmallPiecesIntoADvdProgramStream) {
    const std::string base = tmp.file("DVD_120000");
    // Starting the job first makes it wait for files that do not exist yet, the case GrowingSource
    // handles by polling.
    auto job = Mux(base + ".mpv", base + ".mpa");  // before the streams exist
    EncoderRun encoder;
    ASSERT_TRUE(encoder.Start(base + ".mpg", 150, 1));
    // The multiplexer is writing while the recording goes on.
    EXPECT_TRUE(job_test::WaitUntil([] { return kvmpgmux_GetPos_DirectBurn() > 0; }, 60));
    encoder.Finish();
    EXPECT_GT(FileSize(base + ".mpv.1"), 0) << "the video went on in pieces";
    // The encoder has closed its streams, but a quiet file looks the same as a paused one to the
    // reader; only kvmpgmux_EndCreateSource lets the job finish.
    EXPECT_EQ(job.wait_for(300ms), std::future_status::timeout) << "the multiplexer waits for the end of the source";
    kvmpgmux_EndCreateSource();
    ASSERT_EQ(job.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(job.get(), 1) << kvmpgmux_GetLastError();
    EXPECT_EQ(window.Take(WM_MUX_NOTIFY), std::vector<WPARAM>{MUX_NOTIFY_DONE});

    const std::string out = tmp.file("1.mpg");
    // Holds only after the job has ended, when all buffered output has reached the file.
    EXPECT_EQ(static_cast<long long>(kvmpgmux_GetPos_DirectBurn()), FileSize(out));
    EXPECT_EQ(FileSize(out) % 2048, 0) << "whole packs";
    auto facts = testing_support::Probe(out);
    EXPECT_EQ(facts["format_name"], "mpeg");
    EXPECT_EQ(facts["v.codec_name"], "mpeg2video");
    EXPECT_EQ(facts["v.width"], "720");
    EXPECT_EQ(facts["v.height"], "480");
    EXPECT_EQ(facts["a.codec_name"], "mp2");
    // 150 pictures of 1001/30000 s last 5.005 s; the tolerance leaves room for how the duration is
    // estimated and for the longer sound.
    EXPECT_NEAR(Number(facts, "duration"), 5.0, 0.35);
    // Picture and sound start together: the first sound frame leads by its priming samples,
    // as in the encoder's own program streams.
    EXPECT_NEAR(Number(facts, "v.start_time") - Number(facts, "a.start_time"), 481.0 / 48000, 0.0005);
    // The exact count shows that no picture was lost or doubled where one piece passes into the
    // next.
    EXPECT_EQ(testing_support::CountVideoFrames(out), 150);
    EXPECT_EQ(testing_support::FirstStampStepBack(out), "");
    EXPECT_EQ(testing_support::DvdauthorComplaints(out, false, tmp.file("dvd")), "")
        << "dvdauthor takes the program stream";
}

TEST_F(MuxTest, HostileStreamsEndWithoutSuccess) {
    const std::string video = tmp.file("good.mpv"), audio = tmp.file("good.mpa");
    // One second of valid streams supplies the good halves of the mixed cases and the bytes that
    // are swapped or cut short.
    ASSERT_TRUE(job_test::MakeElementaryStreams(video, audio, 1.0));
    const std::string videoBytes = TempDir::ReadFile(video), audioBytes = TempDir::ReadFile(audio);
    struct Case {
        const char* name;
        std::string video, audio;  // contents; "-" for no file
    };
    // An empty string still creates a file of no bytes, while "-" creates none, so a missing file
    // and an empty one are tested apart.
    const Case cases[] = {
        {"missing streams", "-", "-"},       {"missing audio", videoBytes, "-"},
        {"empty streams", "", ""},           {"garbage", std::string(300000, '\x5a'), std::string(100000, '\x13')},
        {"swapped", audioBytes, videoBytes}, {"truncated headers", videoBytes.substr(0, 60), audioBytes.substr(0, 3)},
    };
    for (const Case& c : cases) {
        const std::string v = tmp.file(std::string("h.mpv")), a = tmp.file("h.mpa");
        // The cases reuse the same two names, so leftovers must go or a "missing" case would read
        // the previous case's file.
        std::remove(v.c_str());
        std::remove(a.c_str());
        if (c.video != "-") TempDir::WriteFile(v, c.video);
        if (c.audio != "-") TempDir::WriteFile(a, c.audio);
        // Signalled before the job starts and latched until it ends. Without it, a missing or
        // short stream would be waited for indefinitely; because each job uses the signal up,
        // every case gives it again.
        kvmpgmux_EndCreateSource();
        auto job = Mux(v, a);
        // The limit turns a hang into a failure that names the case.
        ASSERT_EQ(job.wait_for(60s), std::future_status::ready) << c.name;
        EXPECT_EQ(job.get(), 0) << c.name;
        EXPECT_TRUE(window.Take(WM_MUX_NOTIFY).empty()) << c.name;
        // A refused stream must leave a reason as well as a result of 0.
        EXPECT_STRNE(kvmpgmux_GetLastError(), "") << c.name;
    }
}

TEST_F(MuxTest, AStopEndsTheRunningJobOnlyAndTheNextJobRuns) {
    const std::string video = tmp.file("s.mpv"), audio = tmp.file("s.mpa");
    // An idle stop is forgotten.
    kvmpgmux_Stop();
    // Stopped while waiting for streams that never come, then while they grow.
    for (bool withStreams : {false, true}) {
        if (withStreams) {
            ASSERT_TRUE(job_test::MakeElementaryStreams(video, audio, 1.0));
        }
        auto job = Mux(video, audio);
        // The end of the source has not been signalled, so the job must still be waiting: first
        // for the files to appear, then, with complete files present, for more data.
        EXPECT_EQ(job.wait_for(400ms), std::future_status::timeout);
        // The reader looks at the stop between its short waits, so the job should end long before
        // the 30 s limit below.
        kvmpgmux_Stop();
        ASSERT_EQ(job.wait_for(30s), std::future_status::ready);
        EXPECT_EQ(job.get(), 0);
        EXPECT_TRUE(window.Take(WM_MUX_NOTIFY).empty());
    }
    // Another stop with no job running must not carry over, while the end signal given next must.
    // The same files that were just interrupted then multiplex to the end.
    kvmpgmux_Stop();
    kvmpgmux_EndCreateSource();
    auto job = Mux(video, audio);
    ASSERT_EQ(job.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(job.get(), 1) << kvmpgmux_GetLastError();
    // Exactly one message: the stopped jobs posted none, and the finished one posts once.
    EXPECT_EQ(window.Take(WM_MUX_NOTIFY).size(), 1u);
}

}  // namespace
