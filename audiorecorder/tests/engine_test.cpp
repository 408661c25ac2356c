// The recorder's engine on the built-in devices: the chains it builds per source, real
// MP3 recordings checked by ffprobe and by their decoded tones, the completion message,
// device names, and a writer that fails.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "audio_capture_engine.h"
#include "capture/capture_engine.h"
#include "dshow/devices.h"
#include "dshow/filters.h"
#include "dshow_test/test_filters.h"
#include "mp3enc/mp3enc.h"
#include "testing/file_size_limit.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"
#include "user/user.h"

namespace {

// Drives the capture engine through open, preview, record, stop and shutdown on built-in test
// devices, and checks each stage from outside. The engine's graph is compared by filter names, its
// completion message is counted in the owner window's queue, and the finished MP3 is decoded so
// that its tones can be measured. The tests share a fixture that gives each one a fresh window and
// engine. Recording starts from a running preview and returns to it, so the graph has to be
// inspected at the right moment.
const char* const kTone = "Lumetra Test Tone Audio";
const char* const kUsb = "Lumetra USB Audio Device";
const char* const kPattern = "Lumetra Test Pattern Capture";
const char* const kDv = "Lumetra Test DV Camcorder";

using Names = std::multiset<std::string>;

Names FilterNames(IGraphBuilder* graph) {
    const std::vector<std::string> names = dshow_test::FilterNames(graph);
    // A multiset ignores the order in which the graph lists its filters but still counts repeated
    // names.
    return Names(names.begin(), names.end());
}

// Power of one frequency in a run of samples (Goertzel).
double Power(const std::vector<int16_t>& pcm, int channel, int channels, double hz, double rate) {
    // Each sample feeds a two-term recurrence tuned to hz, and the last two terms give the power
    // without a full transform. For 440 Hz at 44100 the coefficient k is about 1.996. The result
    // grows with the number of samples, so compare only values taken from the same run.
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    // The samples are interleaved: in stereo, channel 0 reads indexes 0, 2, 4 and channel 1 reads
    // 1, 3, 5.
    for (size_t i = channel; i < pcm.size(); i += channels) {
        const double s = pcm[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

class EngineTest : public testing_support::TempDirTest {
protected:
    // The output rate of the encoder in the graph, as its saved settings make it.
    int EncoderRate() {
        IBaseFilter* encoder = nullptr;
        // The lookup returns a counted reference, released below. A result of 0 means that the
        // graph has no such encoder or that its settings cannot be read, which is why callers
        // require a rate above 0.
        if (FAILED(engine->Graph()->FindFilterByName(u"KV Mp3 Encoder", &encoder)) || !encoder) return 0;
        IMp3EncoderSettings* settings = nullptr;
        int rate = 0;
        if (SUCCEEDED(encoder->QueryInterface(IID_IMp3EncoderSettings, reinterpret_cast<void**>(&settings)))) {
            settings->GetSampleRate(&rate);
            settings->Release();
        }
        encoder->Release();
        return rate;
    }
    static void SetUpTestSuite() {
        for (const char* module : {"KVMp3Enc.so", "KVAudioPicker.so", "KVDump3.so"})
            ASSERT_TRUE(testing_support::RegisterModule(module)) << module;
    }
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        dshow::RegisterSystemFilters();
        dshow::RegisterCaptureDevices();
        window = CreateWindowEx(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        engine = std::make_unique<CAudioCaptureEngine>();
    }
    void TearDown() override {
        // The engine holds COM objects and uses the window as its owner, so it must go before both
        // the window and CoUninitialize.
        engine.reset();
        DestroyWindow(window);
        CoUninitialize();
    }
    int DoneMessages() {
        int n = 0;
        MSG msg;
        // The filter takes only this message for this window and removes it, so each call counts
        // what was posted since the last one. Other messages stay in the queue.
        while (PeekMessage(&msg, window, WM_CAPTURE_MPEG_DONE, WM_CAPTURE_MPEG_DONE, PM_REMOVE)) {
            EXPECT_EQ(msg.wParam, 16u);
            EXPECT_EQ(msg.lParam, 0);
            ++n;
        }
        return n;
    }
    static void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    HWND window = nullptr;
    std::unique_ptr<CAudioCaptureEngine> engine;
};

TEST_F(EngineTest, EachSourceHasItsChainsAndRecordsItsTones) {
    struct Case {
        const char* what;
        const char* video;
        const char* audio;
        int sourceType;
        Names preview;
        Names recording;
    } cases[] = {
        {"test tone: a silent preview",
         "",
         kTone,
         AUDIO_SOURCE_OTHER,
         {"Audio Capture Device", "ACM Wapper", "Audio Picker", "NULL Renderer"},
         {"Audio Capture Device", "ACM Wapper", "Audio Picker", "SmartTee Audio", "KV Mp3 Encoder", "Audio Dump"}},
        {"USB device: heard in preview and recording",
         "",
         kUsb,
         AUDIO_SOURCE_USB,
         {"Audio Capture Device", "ACM Wapper", "Audio Picker", "Audio Render"},
         {"Audio Capture Device", "ACM Wapper", "Audio Picker", "SmartTee Audio", "KV Mp3 Encoder", "Audio Dump",
          "Audio Render"}},
        {"test pattern's own audio",
         kPattern,
         "NULL",
         AUDIO_SOURCE_OTHER,
         {"VideoCapture", "Lumetra Test Crossbar", "ACM Wapper", "Audio Picker", "Audio Render"},
         {"VideoCapture", "Lumetra Test Crossbar", "ACM Wapper", "Audio Picker", "SmartTee Audio", "KV Mp3 Encoder",
          "Audio Dump", "Audio Render"}},
        {"DV camcorder with the tone",
         kDv,
         kTone,
         AUDIO_SOURCE_OTHER,
         // The graph tells the second null renderer from the first by a number.
         {"VideoCapture", "Audio Capture Device", "ACM Wapper", "Audio Picker", "NULL Renderer", "NULL Renderer 0001"},
         {"VideoCapture", "Audio Capture Device", "ACM Wapper", "Audio Picker", "SmartTee Audio", "KV Mp3 Encoder",
          "Audio Dump", "NULL Renderer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One engine serves all the cases, so this also checks that it can be opened again after
        // the Shutdown that ends the previous case.
        ASSERT_TRUE(engine->Open(window, c.video, c.audio));
        EXPECT_EQ(engine->GetSourceType(), c.sourceType);
        ASSERT_TRUE(engine->StartPreview());
        EXPECT_EQ(FilterNames(engine->Graph()), c.preview);
        // Levels appear only once audio has flowed through the graph for a while.
        Wait(400);
        AudioBandBlock bands;
        engine->GetLevels(&bands);
        int lit = 0;
        for (int b : bands.Bands) lit += b > 0;
        EXPECT_GT(lit, 0);  // the tones reach the meter

        const std::string path = tmp.file("rec.mp3");
        ASSERT_TRUE(engine->StartRecord(path.c_str()));
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(FilterNames(engine->Graph()), c.recording);
        ASSERT_GT(EncoderRate(), 0);
        EXPECT_EQ(DoneMessages(), 0);  // stopping the preview posts nothing
        // The rate has to be read while recording, since the preview graph restored by StopRecord
        // has no encoder and would give 0.
        const int rate = EncoderRate();
        Wait(2500);
        EXPECT_FALSE(engine->RecordingFailed());
        // Measured before StopRecord, so the time spent stopping and rebuilding the preview is not
        // counted as recorded length.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ASSERT_TRUE(engine->StopRecord());
        EXPECT_TRUE(engine->IsPreviewing());
        EXPECT_EQ(DoneMessages(), 1);
        EXPECT_EQ(FilterNames(engine->Graph()), c.preview);

        auto facts = testing_support::Probe(path);
        EXPECT_EQ(facts["format_name"], "mp3");
        EXPECT_EQ(facts["a.codec_name"], "mp3");
        EXPECT_EQ(facts["a.sample_rate"], std::to_string(rate));
        EXPECT_EQ(facts["a.channels"], "2");
        EXPECT_NEAR(std::atof(facts["duration"].c_str()), seconds, 0.5);

        // The tone: 440 Hz on the left, 880 Hz on the right.
        const std::string raw = tmp.file("rec.pcm");
        // Decoding at the encoder's own rate avoids resampling, so the frequencies can be measured
        // directly against that rate.
        testing_support::CommandOutput("ffmpeg -nostdin -loglevel error -y -i '" + path + "' -f s16le -ac 2 -ar " +
                                       std::to_string(rate) + " '" + raw + "'");
        std::ifstream in(raw, std::ios::binary);
        std::vector<int16_t> pcm;
        for (int16_t s; in.read(reinterpret_cast<char*>(&s), 2);) pcm.push_back(s);
        // More than rate samples in stereo is over half a second, which also guarantees that the
        // erase below stays inside the vector.
        ASSERT_GT(pcm.size(), static_cast<size_t>(rate));
        // The count is in samples, not frames: at 44100 it drops 22050 samples, a quarter of a
        // second. It must be even, or left and right would change places.
        pcm.erase(pcm.begin(), pcm.begin() + rate / 2);  // past the encoder's start
        // A factor of 100 in power is 20 dB, so swapped or mixed channels fail while the encoder's
        // small losses do not.
        EXPECT_GT(Power(pcm, 0, 2, 440, rate), 100 * Power(pcm, 0, 2, 880, rate));
        EXPECT_GT(Power(pcm, 1, 2, 880, rate), 100 * Power(pcm, 1, 2, 440, rate));

        engine->Shutdown();
        EXPECT_FALSE(engine->IsOpen());
        EXPECT_EQ(DoneMessages(), 0);
    }
}

TEST_F(EngineTest, DevicesAreBoundByTheirExactNameFirst) {
    struct Case {
        const char* audio;
        bool opens;
        int sourceType;
    } cases[] = {
        {kTone, true, AUDIO_SOURCE_OTHER},
        {"lumetra test tone audio", true, AUDIO_SOURCE_OTHER},     // any case
        {"LUMETRA USB AUDIO DEVICE", true, AUDIO_SOURCE_USB},      // the USB device, not a part of its name
        {"Lumetra Test Tone Audio #2", true, AUDIO_SOURCE_OTHER},  // a device named inside the request
        {"Test Tone", false, 0},                                   // part of a name is no name
        {"", false, 0},
    };
    for (const Case& c : cases) {
        // BOOL is compared with FALSE to get a real bool, since any non-zero value counts as
        // success.
        EXPECT_EQ(engine->Open(window, "", c.audio) != FALSE, c.opens) << c.audio;
        EXPECT_EQ(engine->IsOpen() != FALSE, c.opens) << c.audio;
        if (c.opens) {
            EXPECT_EQ(engine->GetSourceType(), c.sourceType) << c.audio;
        }
        // This runs after failed opens too, so Close has to accept an engine that is not open.
        engine->Close();
    }
    // A video device that is not there fails the whole open.
    EXPECT_FALSE(engine->Open(window, "No Such Camera", kTone));
    EXPECT_FALSE(engine->IsOpen());
}

TEST_F(EngineTest, NothingRunsBeforeOpenAndStopsAreQuietWithoutARecording) {
    AudioBandBlock bands;
    // The block is filled with a non-zero pattern so that the zeros below prove GetLevels wrote
    // every band, even with nothing open.
    std::memset(&bands, 0x55, sizeof(bands));
    engine->GetLevels(&bands);
    for (int b : bands.Bands) EXPECT_EQ(b, 0);
    EXPECT_FALSE(engine->StartPreview());
    EXPECT_FALSE(engine->StartRecord(tmp.file("x.mp3").c_str()));
    EXPECT_FALSE(engine->StopRecord());

    ASSERT_TRUE(engine->Open(window, "", kTone));
    ASSERT_TRUE(engine->StartPreview());
    // The same call failed above, before Open; with a preview running it succeeds and leaves
    // nothing to report.
    EXPECT_TRUE(engine->StopRecord());  // previewing: nothing to stop
    ASSERT_TRUE(engine->StartRecord(tmp.file("a.mp3").c_str()));
    EXPECT_TRUE(engine->StartRecord(tmp.file("b.mp3").c_str()));  // already recording: the new path is ignored
    EXPECT_EQ(engine->GetOutputPath(), CString(tmp.file("a.mp3").c_str()));
    Wait(300);
    EXPECT_TRUE(engine->StopRecord());
    EXPECT_EQ(DoneMessages(), 1);
    // The recording has already ended and sent its message, so stopping everything must not send a
    // second one.
    EXPECT_TRUE(engine->StopAll());
    EXPECT_EQ(DoneMessages(), 0);
}

TEST_F(EngineTest, AFailedStartLeavesThePreviewAndTheNextRecordingWorks) {
    ASSERT_TRUE(engine->Open(window, "", kTone));
    ASSERT_TRUE(engine->StartPreview());
    // The folder does not exist, so the output file cannot be created.
    EXPECT_FALSE(engine->StartRecord(tmp.file("no/such/folder/x.mp3").c_str()));
    EXPECT_TRUE(engine->IsPreviewing());
    EXPECT_FALSE(engine->IsRecording());
    EXPECT_EQ(DoneMessages(), 0);
    ASSERT_TRUE(engine->StartRecord(tmp.file("ok.mp3").c_str()));
    Wait(500);
    ASSERT_TRUE(engine->StopRecord());
    EXPECT_GT(testing_support::FileSize(tmp.file("ok.mp3")), 0);
}

TEST_F(EngineTest, AWriterThatFailsIsSeenByTheRecording) {
    ASSERT_TRUE(engine->Open(window, "", kTone));
    ASSERT_TRUE(engine->StartPreview());
    // The limit comes before StartRecord so that the recording's file runs into it while growing,
    // not at creation.
    testing_support::FileSizeLimit full(4096);
    ASSERT_TRUE(engine->StartRecord(tmp.file("full.mp3").c_str()));
    bool failed = false;
    // The failure shows up some time after the start, so it is polled for up to 50 * 100 ms, or
    // five seconds.
    for (int i = 0; i < 50 && !failed; ++i) {
        Wait(100);
        failed = engine->RecordingFailed();
    }
    EXPECT_TRUE(failed);
    // Even after a failed write the stop succeeds and the owner gets its one message.
    EXPECT_TRUE(engine->StopRecord());
    EXPECT_EQ(DoneMessages(), 1);
}

}  // namespace
