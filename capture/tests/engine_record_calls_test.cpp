// What the engine asks of the MPEG encoder, call by call, and the life of an MPEG
// recording (start, stop, completion message, failed starts) with a recording stand-in
// for the encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "engine_record_support.h"
#include "support/record_fakes.h"

namespace capture_test {
namespace {

// The encoder contract as data: the DVD stream type and frame size per resolution index
// (NTSC, PAL), and the quality settings (methods 5, 7, 9 for DVD and for VCD/SVCD, and
// the four values of method 15).
struct DvdRow {
    int type[2];
    int width;
    int height[2];
};
// Indexed by resolution, then by standard, with element 0 for NTSC and 1 for PAL. Resolution 2 in
// PAL thus reads type 8 and size 720 by 576.
const DvdRow kDvd[3] = {{{2, 12}, 352, {240, 288}}, {{2, 12}, 352, {480, 576}}, {{7, 8}, 720, {480, 576}}};
struct QualityRow {
    int dvd[3];
    int vcd[3];
    int search[4];
};
// Indexed by the quality setting. In each row the DVD and VCD/SVCD flags are kept apart, while the
// four search values serve both.
const QualityRow kQuality[4] = {{{1, 1, 0}, {1, 1, 1}, {32, 32, 16, 16}},
                                {{1, 1, 0}, {1, 1, 1}, {16, 16, 8, 8}},
                                {{1, 0, 0}, {1, 0, 0}, {16, 16, 8, 8}},
                                {{0, 0, 0}, {0, 0, 0}, {16, 16, 8, 8}}};

std::string Call(const char* iface, int position, std::vector<int> args) {
    std::string s = std::string(iface) + "." + std::to_string(position) + "(";
    for (size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + std::to_string(args[i]);
    return s + ")";
}

// The tests fill this by position, so a field added or moved here shifts the values in each brace
// list. Expected() reads streamType only when dvd is false, and resolution and bitRate only when
// it is true.
struct MpegCase {
    bool dvd;
    int streamType;  // VCD/SVCD
    int resolution;  // DVD
    bool ntsc;
    int quality;
    int bitRate;
    int maxMB;
    bool longDvd;
    bool recordAndBurn;
    // Comes last with a default so that most cases can leave it out; only the test without that
    // interface sets it to false.
    bool withLongDvdInterface = true;
};

// Builds the full call list in the order the engine must make the calls. The tests compare the
// vectors element by element, so a swapped, missing or extra call fails just as a wrong value
// does.
std::vector<std::string> Expected(const MpegCase& c, const std::string& path) {
    std::vector<std::string> e;
    if (c.dvd) {
        // An index outside 0 to 2, such as the 3 and -1 used below, expects no stream type and no
        // frame size, but the NTSC/PAL value after this block is still expected.
        if (c.resolution >= 0 && c.resolution <= 2) {
            const DvdRow& r = kDvd[c.resolution];
            e.push_back(Call("Config", 3, {r.type[c.ntsc ? 0 : 1]}));
            e.push_back(Call("Config", 54, {r.width, r.height[c.ntsc ? 0 : 1]}));
        }
        e.push_back(Call("Config", 8, {c.ntsc ? 4 : 3}));
    } else {
        e.push_back(Call("Config", 3, {c.streamType}));
    }
    e.push_back(Call("Config", 12, {0}));
    e.push_back(Call("Config", 23, {0}));
    e.push_back(Call("Config", 45, {1}));
    // The two modes exclude each other here: with record-and-burn the size limit maxMB is not
    // passed at all, and two other settings take its place.
    if (c.recordAndBurn) {
        e.push_back(Call("Config", 19, {0}));
        e.push_back(Call("Config", 13, {1}));
    } else {
        e.push_back(Call("Config", 10, {c.maxMB}));
    }
    // The bit rate and these three fixed values belong to DVD alone, which is why the VCD/SVCD
    // cases can carry a bit rate of 0.
    if (c.dvd) {
        e.push_back(Call("Config", 5, {c.bitRate}));
        e.push_back(Call("Config", 27, {224}));
        e.push_back(Call("Config", 29, {48000}));
        e.push_back(Call("Config", 31, {2}));
    }
    e.push_back(Call("Config", 37, {1}));
    e.push_back(Call("Output", 4, {1}));
    // A quality outside 0 to 3 falls back to row 2. For a DVD, quality 4 or -1 therefore expects
    // flags 1, 0, 0 and search values 16, 16, 8, 8.
    const QualityRow& q = kQuality[c.quality >= 0 && c.quality <= 3 ? c.quality : 2];
    const int* flags = c.dvd ? q.dvd : q.vcd;
    e.push_back(Call("Quality", 3, {1}));
    e.push_back(Call("Quality", 5, {flags[0]}));
    e.push_back(Call("Quality", 7, {flags[1]}));
    e.push_back(Call("Quality", 9, {flags[2]}));
    e.push_back(Call("Quality", 11, {0}));
    e.push_back(Call("Quality", 13, {10}));
    e.push_back(Call("Quality", 15, {q.search[0], q.search[1], q.search[2], q.search[3]}));
    if (c.recordAndBurn) e.push_back(Call("Stream", 3, {100, 10}));
    e.push_back("FileSink(" + path + ")");
    // Expected even when long play is off, with 0 as its value, and for VCD/SVCD too. It comes
    // after the file sink, as the last call of the list.
    if (c.withLongDvdInterface) e.push_back(Call("LongDvd", 3, {c.longDvd ? 1 : 0}));
    return e;
}

// Labels a failing combination in the nested loops, for example "DVD res 2 NTSC q0 long".
std::string Describe(const MpegCase& c) {
    return std::string(c.dvd ? "DVD res " + std::to_string(c.resolution) : "type " + std::to_string(c.streamType)) +
           (c.ntsc ? " NTSC" : " PAL") + " q" + std::to_string(c.quality) + (c.longDvd ? " long" : "") +
           (c.recordAndBurn ? " burn" : "");
}

class EncoderCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        encoder = CreateFakeMpegEncoder(log);
    }
    void TearDown() override {
        // The reference must go while COM is still initialised, so the release comes before
        // CoUninitialize.
        encoder->Release();
        CoUninitialize();
    }
    std::shared_ptr<FakeEncoderLog> log = std::make_shared<FakeEncoderLog>();
    IBaseFilter* encoder = nullptr;
    CCaptureEngine engine;
};

TEST_F(EncoderCallsTest, DvdConfigurationPerResolutionStandardQualityAndMode) {
    const std::string path = "/tmp/out/DVD_101502.mpg";
    // Runs 5 x 2 x 6 x 2 x 2 = 240 combinations on one encoder. Comparing each with its own list
    // works only because Take() also empties the log.
    for (int resolution : {0, 1, 2, 3, -1})
        for (bool ntsc : {true, false})
            for (int quality : {0, 1, 2, 3, 4, -1})
                for (bool recordAndBurn : {false, true})
                    for (bool longDvd : {false, true}) {
                        MpegCase c{true, 0,       resolution,   ntsc, quality, longDvd ? 2500000 : 8000000,
                                   700,  longDvd, recordAndBurn};
                        ASSERT_EQ(engine.ConfigureDvdEncoder(encoder, ntsc, resolution, quality, c.bitRate, c.maxMB,
                                                             path.c_str(), longDvd, recordAndBurn),
                                  S_OK);
                        EXPECT_EQ(log->Take(), Expected(c, path)) << Describe(c);
                    }
}

TEST_F(EncoderCallsTest, VcdAndSvcdConfiguration) {
    const std::string path = "/tmp/out/VCD_101502.mpg";
    for (int type : {3, 4, 9, 10})
        for (int quality : {0, 1, 2, 3, 9})
            for (bool recordAndBurn : {false, true}) {
                // The NTSC flag serves only the failure label here, since Expected() does not look
                // at it for VCD/SVCD. Resolution and bit rate are unused fillers.
                MpegCase c{false, type, 0, type == 3 || type == 9, quality, 0, 650, false, recordAndBurn};
                ASSERT_EQ(engine.ConfigureVcdEncoder(encoder, type, quality, path.c_str(), 650, FALSE, recordAndBurn),
                          S_OK);
                EXPECT_EQ(log->Take(), Expected(c, path)) << Describe(c);
            }
}

TEST_F(EncoderCallsTest, WithoutTheLongPlayInterfaceTheRestIsStillSet) {
    log->withoutLongDvd = true;
    // The final false drops only the LongDvd line from the expected list. Long play is still
    // requested, and the configuration must return S_OK all the same.
    MpegCase c{true, 0, 2, true, 0, 2000000, 0, true, false, false};
    ASSERT_EQ(engine.ConfigureDvdEncoder(encoder, TRUE, 2, 0, 2000000, 0, "/tmp/a.mpg", TRUE, FALSE), S_OK);
    EXPECT_EQ(log->Take(), Expected(c, "/tmp/a.mpg"));
}

TEST_F(EncoderCallsTest, APathTooLongForTheSinkFailsInsteadOfBeingCut) {
    const std::string longest = "/" + std::string(258, 'a');  // 259 characters: fits with its NUL
    // 260 characters, which need 261 with the NUL, one more than the longest path that passes.
    const std::string tooLong = longest + "b";
    EXPECT_EQ(engine.ConfigureDvdEncoder(encoder, TRUE, 2, 0, 8000000, 100, longest.c_str(), FALSE, FALSE), S_OK);
    std::vector<std::string> calls = log->Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "FileSink(" + longest + ")"), calls.end());

    EXPECT_EQ(engine.ConfigureDvdEncoder(encoder, TRUE, 2, 0, 8000000, 100, tooLong.c_str(), FALSE, FALSE), E_FAIL);
    EXPECT_EQ(engine.ConfigureVcdEncoder(encoder, 3, 0, tooLong.c_str(), 100, FALSE, FALSE), E_FAIL);
    // One Take() covers both failed calls. Other settings may have been logged before the failure,
    // but no sink call may appear, not even with a shortened path.
    for (const std::string& call : log->Take()) EXPECT_EQ(call.find("FileSink"), std::string::npos) << call;
}

TEST_F(EncoderCallsTest, EncoderValuePairAndFileCountNeedAnEncoder) {
    // Without an encoder both methods must return without a call: the log comparison at the end of
    // the test lists only the three calls made after the encoder is set.
    EXPECT_EQ(engine.SetEncoderValuePair(1, 2), E_FAIL);
    EXPECT_EQ(engine.GetMpegFileCount(), 0);
    engine.m_pMpegEncoder = encoder;
    // The engine gets a reference of its own, because TearDown releases the fixture's.
    encoder->AddRef();
    log->fileCount = 4;
    EXPECT_EQ(engine.SetEncoderValuePair(5, 6), 0x12);  // the second call's result
    EXPECT_EQ(engine.GetMpegFileCount(), 4);
    EXPECT_EQ(log->Take(), (std::vector<std::string>{"Config.17(5)", "Config.18(6)", "Output.3()"}));
    engine.m_pMpegEncoder->Release();
    // The engine is a fixture member and is destroyed after TearDown, so it must not keep a
    // pointer to an encoder already released by then.
    engine.m_pMpegEncoder = nullptr;
}

// ---- recordings through the engine, with the stand-in in the graph ----

class MpegRecordingTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the registration would go on after a failed setup.
        if (HasFatalFailure()) return;
        cookie = RegisterFakeMpegEncoder(log);
    }
    void TearDown() override {
        EngineFixture::TearDown();
        CoRevokeClassObject(cookie);
    }
    // Waits until both encoder inputs have received something, or a second passed.
    bool BothInputsFed() {
        // At most 100 waits of 10 ms. The loop also ends on a timeout, so the counters are tested
        // again for the result.
        for (int i = 0; i < 100 && (log->videoSamples == 0 || log->audioSamples == 0); ++i) Sleep(10);
        return log->videoSamples > 0 && log->audioSamples > 0;
    }
    std::shared_ptr<FakeEncoderLog> log = std::make_shared<FakeEncoderLog>();
    DWORD cookie = 0;
};

TEST_F(MpegRecordingTest, DvdRecordingConfiguresRunsAndEndsWithOneMessage) {
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 720, 480);
    const std::string path = tmp.file("DVD_101502.mpg");
    // Set before the recording so that the 3 expected in the completion message can be traced to
    // the encoder's own file count.
    log->fileCount = 3;
    // The second argument here means PAL, whereas ConfigureDvdEncoder and MpegCase take an NTSC
    // flag. FALSE therefore pairs with true in the expected case below.
    ASSERT_TRUE(engine->StartDvdMpeg(2, FALSE, 1, 6500000, 1024, path.c_str(), FALSE, FALSE));
    EXPECT_TRUE(engine->m_capturing);
    EXPECT_EQ(engine->m_captureKind, CAPTURE_KIND_MPEG);
    EXPECT_EQ(log->Take(), Expected({true, 0, 2, true, 1, 6500000, 1024, false, false}, path));
    EXPECT_TRUE(BothInputsFed());
    EXPECT_TRUE(TakeCompletions().empty());  // the preview that ended posted nothing

    // A second start while recording changes nothing.
    EXPECT_TRUE(engine->StartDvdMpeg(0, TRUE, 3, 4000000, 10, "/other.mpg", TRUE, TRUE));
    // The second start returns TRUE although each of its arguments differs, and the empty log
    // shows that none of them reached the running encoder.
    EXPECT_TRUE(log->Take().empty());

    ASSERT_TRUE(engine->StopMpeg());
    EXPECT_EQ(CompletionPosted(WM_CAPTURE_MPEG_DONE), 3);
    EXPECT_FALSE(engine->m_capturing);
    // Stopping a recording brings the preview back without a separate StartPreview call.
    EXPECT_TRUE(engine->m_previewing);
    EXPECT_EQ(engine->m_pMpegEncoder, nullptr);

    // Stopping again, or stopping a preview, posts nothing.
    EXPECT_TRUE(engine->StopMpeg());
    EXPECT_TRUE(engine->Stop(FALSE));
    EXPECT_TRUE(TakeCompletions().empty());
}

TEST_F(MpegRecordingTest, PalRecordingPassesThe625LineSettings) {
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 720, 576, TRUE);
    const std::string path = tmp.file("DVD.mpg");
    // Resolution 0 with PAL expects type 12, size 352 by 288 and the value 3 for the standard.
    // Because record-and-burn is on, the maximum size of 0 is never passed on.
    ASSERT_TRUE(engine->StartDvdMpeg(0, TRUE, 0, 8000000, 0, path.c_str(), FALSE, TRUE));
    EXPECT_EQ(log->Take(), Expected({true, 0, 0, false, 0, 8000000, 0, false, true}, path));
    ASSERT_TRUE(engine->StopMpeg());
    EXPECT_EQ(TakeCompletions().size(), 1u);
}

// Each way a recording can end posts exactly one completion message.
TEST_F(MpegRecordingTest, EveryEndOfARecordingPostsOneMessage) {
    struct Ending {
        const char* name;
        std::function<void(CCaptureEngine&)> end;
    } const endings[] = {
        {"StopMpeg", [](CCaptureEngine& e) { EXPECT_TRUE(e.StopMpeg()); }},
        {"StartPreview", [](CCaptureEngine& e) { EXPECT_TRUE(e.StartPreview()); }},
        {"Stop(TRUE)", [](CCaptureEngine& e) { EXPECT_TRUE(e.Stop(TRUE)); }},
        {"SetCaptureSize",
         [](CCaptureEngine& e) {
             int w = 352, h = 240;
             e.SetCaptureSize(&w, &h, TRUE);
         }},
        {"Close", [](CCaptureEngine& e) { e.Close(); }},
        // The stream-format pages need a stopped graph and restart the preview after.
        {"video stream-format pages", [](CCaptureEngine& e) { EXPECT_TRUE(e.ShowVideoStreamProperties()); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 720, 480);
        ASSERT_TRUE(engine->StartVcdMpeg(3, 2, tmp.file("VCD.mpg").c_str(), 100, FALSE, FALSE));
        ending.end(*engine);
        EXPECT_FALSE(engine->m_capturing);
        // Read before the engine is destroyed, so that the check after reset() can show that
        // destruction adds no second message.
        std::vector<Completion> done = TakeCompletions();
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].message, WM_CAPTURE_MPEG_DONE);
        engine.reset();
        EXPECT_TRUE(TakeCompletions().empty());
    }
}

TEST_F(MpegRecordingTest, AGraphThatDoesNotRunIsAFailedStartThatLeavesNothingBehind) {
    log->failPause = true;
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 720, 480);
    EXPECT_FALSE(engine->StartVcdMpeg(9, 0, tmp.file("SVCD.mpg").c_str(), 100, FALSE, FALSE));
    EXPECT_FALSE(engine->m_capturing);
    EXPECT_EQ(engine->m_pMpegEncoder, nullptr);
    // Follows the first failure directly, with no Stop between them, so a failed start must also
    // leave the engine able to take and reject another one.
    EXPECT_FALSE(engine->StartDvdMpeg(2, FALSE, 0, 8000000, 100, tmp.file("DVD.mpg").c_str(), FALSE, FALSE));
    EXPECT_FALSE(engine->m_capturing);
    // The capture page's recovery: Stop, then the preview, which must find a clean graph.
    EXPECT_TRUE(engine->Stop(FALSE));
    EXPECT_TRUE(engine->StartPreview());
    EXPECT_TRUE(TakeCompletions().empty());

    log->failPause = false;
    // The same engine now records with the same settings that failed above, which shows that the
    // failures left nothing in the way.
    ASSERT_TRUE(engine->StartVcdMpeg(9, 0, tmp.file("SVCD.mpg").c_str(), 100, FALSE, FALSE));
    EXPECT_TRUE(BothInputsFed());
    EXPECT_TRUE(engine->StopMpeg());
    EXPECT_EQ(TakeCompletions().size(), 1u);
}

TEST_F(MpegRecordingTest, FailedStartsRecoverToAPreview) {
    struct Case {
        const char* name;
        const char16_t* video;
        const char* audio;
        std::string path;
    } const cases[] = {
        // A path the sink cannot take.
        {"long path", dshow::kTestPatternDeviceName, "NULL", "/" + std::string(300, 'p') + ".mpg"},
        // A video-port device without any sound cannot record MPEG.
        {"no audio", dshow::kTestVideoPortDeviceName, "NULL", tmp.file("a.mpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenAndPreview(c.video, c.audio, 720, 480);
        EXPECT_FALSE(engine->StartDvdMpeg(2, FALSE, 0, 8000000, 100, c.path.c_str(), FALSE, FALSE));
        EXPECT_FALSE(engine->m_capturing);
        EXPECT_TRUE(engine->Stop(FALSE));
        EXPECT_TRUE(engine->StartPreview());
        EXPECT_TRUE(TakeCompletions().empty());
        engine.reset();
        // The failed start may have logged settings; they are thrown away so the next case begins
        // with an empty log.
        log->Take();
    }
}

// Every device kind and audio source feeds both encoder inputs.
TEST_F(MpegRecordingTest, EachDeviceKindFeedsVideoAndAudio) {
    struct Case {
        const char16_t* video;
        const char16_t* audio;  // null: "NULL"
    } const cases[] = {
        {dshow::kTestPatternDeviceName, nullptr},                         // the device's own sound
        {dshow::kTestPatternDeviceName, dshow::kTestUsbAudioDeviceName},  // USB: ACM Wrapper and tee
        {dshow::kTestVideoPortDeviceName, dshow::kTestToneDeviceName},    // straight into the encoder
        {dshow::kTestVideoPortDeviceName, dshow::kTestUsbAudioDeviceName},
        {dshow::kTestDvDeviceName, nullptr},  // the DV splitter's sound
    };
    for (const Case& c : cases) {
        CString audio = c.audio ? Ansi(c.audio) : CString("NULL");
        SCOPED_TRACE(std::string(Ansi(c.video)) + " + " + audio.GetString());
        OpenAndPreview(c.video, audio, 720, 480);
        // The log outlives each case, so without this reset BothInputsFed() would succeed at once
        // on the samples counted for the previous device.
        log->videoSamples = 0;
        log->audioSamples = 0;
        ASSERT_TRUE(engine->StartDvdMpeg(2, FALSE, 2, 5000000, 100, tmp.file("x.mpg").c_str(), FALSE, FALSE));
        EXPECT_TRUE(BothInputsFed());
        EXPECT_TRUE(engine->StopMpeg());
        EXPECT_EQ(TakeCompletions().size(), 1u);
        engine.reset();
        log->Take();
    }
}

TEST_F(MpegRecordingTest, NoMessageWhenOnlyAPreviewRan) {
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 720, 480);
    // With a graph open but no recording, each stop counts as a success and still posts nothing.
    EXPECT_TRUE(engine->StopMpeg());
    EXPECT_TRUE(engine->StopAvi());
    EXPECT_TRUE(engine->StopWmv());
    EXPECT_TRUE(engine->Stop(TRUE));
    engine->Close();
    EXPECT_TRUE(TakeCompletions().empty());
    // Without a graph the stops refuse.
    EXPECT_FALSE(engine->StopMpeg());
    EXPECT_FALSE(engine->StopAvi());
    EXPECT_FALSE(engine->StopWmv());
    EXPECT_FALSE(engine->StartDvdMpeg(2, FALSE, 0, 8000000, 100, tmp.file("a.mpg").c_str(), FALSE, FALSE));
}

}  // namespace
}  // namespace capture_test
