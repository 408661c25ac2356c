// AVI recordings from the built-in devices: the files checked with ffprobe, compressors
// from the compressor lists (with their configuration dialog), splitting into a new file
// and the failures that must end or refuse a recording cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include "capture/compressor_list.h"
#include "dshow/graph.h"
#include "engine_record_support.h"
#include "support/record_fakes.h"

namespace capture_test {
namespace {

// Records short AVI files from the built-in devices and compares what ffprobe reads from them with
// what was asked for. A test usually opens and previews, starts a recording, lets it run in real
// time, stops it, and then looks at the engine's state, the posted completion messages and the
// file. Compressors are chosen by their index in two global lists, which MakeCodecLists builds and
// TearDown destroys. This log is shared by the fake compressors, so the dialog counts cover all of
// them together and are reset before each test.
DialogLog g_dialogs;

// Wraps the fake so that each compressor made here reports to the same log. With refuse set it is
// listed like the others but will not connect.
dshow::DeviceEntry Compressor(const std::u16string& name, const GUID& major, bool refuse = false) {
    return PassThroughCompressor(name, major, &g_dialogs, refuse);
}

class AviRecordingTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        g_dialogs.queries = 0;
        g_dialogs.shown = 0;
        g_dialogs.owner = nullptr;
    }
    // Takes things down in the reverse of their making: the fixture first, then the lists, then
    // the providers the lists were filled from. The pointers are nulled so that the next test
    // neither uses nor deletes an old list; deleting a null one does nothing.
    void TearDown() override {
        EngineFixture::TearDown();
        delete g_videoCodecList;
        delete g_audioCodecList;
        g_videoCodecList = nullptr;
        g_audioCodecList = nullptr;
        for (DWORD cookie : cookies) dshow::UnregisterDeviceProvider(cookie);
    }
    // Fills the compressor categories and makes the program's lists from them.
    void MakeCodecLists(std::vector<dshow::DeviceEntry> video, std::vector<dshow::DeviceEntry> audio) {
        // The vector is captured by value, because the provider is called long after this
        // function's arguments are gone.
        cookies.push_back(dshow::RegisterDeviceProvider(
            CLSID_VideoCompressorCategory, [video](auto& out) { out.insert(out.end(), video.begin(), video.end()); }));
        cookies.push_back(dshow::RegisterDeviceProvider(
            CLSID_AudioCompressorCategory, [audio](auto& out) { out.insert(out.end(), audio.begin(), audio.end()); }));
        // The lists are made after both providers are registered; made earlier, they would lack
        // the fakes.
        g_videoCodecList = new CVideoCodecList;
        g_audioCodecList = new CAudioCodecList;
    }
    void Wait(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
    // Filters of the graph whose name is `name`.
    bool InGraph(const char16_t* name) {
        IBaseFilter* f = nullptr;
        // A filter that is found comes with a reference, which is given back at once because only
        // its presence matters.
        if (FAILED(engine->m_pGraph->FindFilterByName(name, &f)) || !f) return false;
        f->Release();
        return true;
    }
    std::vector<DWORD> cookies;
};

// "30000/1001" as a number.
double Rate(const std::string& fraction) {
    // "30000/1001" gives about 29.97 and a plain "25" gives 25. A zero denominator gives -1, which
    // no expected rate comes near, so the check fails instead of dividing by zero.
    const size_t slash = fraction.find('/');
    if (slash == std::string::npos) return std::atof(fraction.c_str());
    const double denominator = std::atof(fraction.c_str() + slash + 1);
    return denominator > 0 ? std::atof(fraction.substr(0, slash).c_str()) / denominator : -1;
}

// Expects 48 kHz 16-bit sound beside the picture, so it suits only recordings made without an
// audio compressor. The sound's length is worked out from its frame count: 57600 frames at 48000
// per second are 1.2 seconds, which must lie within 0.1 of the picture's duration.
void ExpectAvi(const std::string& path, const char* videoCodec, int width, int height, double seconds) {
    auto facts = Probe(path);
    EXPECT_EQ(facts["format_name"], "avi") << path;
    EXPECT_EQ(facts["v.codec_name"], videoCodec) << path;
    EXPECT_EQ(facts["v.width"], std::to_string(width)) << path;
    EXPECT_EQ(facts["v.height"], std::to_string(height)) << path;
    // The mux states the rate the frames came at; a loaded machine makes the source late.
    EXPECT_NEAR(Rate(facts["v.r_frame_rate"]), 29.97, 2.0) << path;
    EXPECT_EQ(facts["a.codec_name"], "pcm_s16le") << path;
    EXPECT_EQ(facts["a.sample_rate"], "48000") << path;
    EXPECT_NEAR(Number(facts, "duration"), seconds, 0.2) << path;
    // Sound as long as the picture (the AVI header counts PCM in sample frames).
    EXPECT_NEAR(Number(facts, "a.nb_frames") / 48000.0, Number(facts, "v.duration"), 0.1) << path;
}

TEST_F(AviRecordingTest, UncompressedRecordingWithTheDevicesSound) {
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 640, 480);
    const std::string path = tmp.file("AVI_1.avi");
    // The two -1 values select no video and no audio compressor.
    ASSERT_TRUE(engine->StartAvi(path.c_str(), -1, -1));
    EXPECT_TRUE(engine->m_capturing);
    EXPECT_EQ(engine->m_captureKind, CAPTURE_KIND_AVI);
    // The time is measured because a sleep may last longer than asked. The file is compared with
    // the real running time, taken just before the stop.
    const auto begin = std::chrono::steady_clock::now();
    Wait(1.2);
    const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ASSERT_TRUE(engine->StopAvi());
    EXPECT_EQ(CompletionPosted(WM_CAPTURE_AVI_DONE), 0);
    // StopAvi brings the preview back by itself; the test never starts it again.
    EXPECT_TRUE(engine->m_previewing);
    ExpectAvi(path, "rawvideo", 640, 480, ran);
}

TEST_F(AviRecordingTest, CompressorsFromTheListsWithTheConfigurationDialog) {
    MakeCodecLists({Compressor(u"Lumetra Pass Codec", MEDIATYPE_Video)},
                   {Compressor(u"Lumetra Pass Audio", MEDIATYPE_Audio)});
    // The position in the list depends on what else is installed, so it is looked up by name each
    // time.
    const int video = g_videoCodecList->IndexOf("Lumetra Pass Codec");
    ASSERT_GE(video, 0);
    OpenAndPreview(dshow::kTestPatternDeviceName, dshow::kTestUsbAudioDeviceName, 640, 480);
    ASSERT_TRUE(engine->StartAvi(tmp.file("c.avi").c_str(), video, g_audioCodecList->IndexOf("Lumetra Pass Audio")));
    EXPECT_TRUE(InGraph(u"Lumetra Pass Codec"));
    EXPECT_TRUE(InGraph(u"Lumetra Pass Audio"));
    // Both fakes write to the one log, so a count of 1 means that only one of the two compressors
    // was asked for a dialog.
    EXPECT_EQ(g_dialogs.queries, 1);
    EXPECT_EQ(g_dialogs.shown, 1);
    EXPECT_EQ(g_dialogs.owner, window);
    Wait(0.5);
    ASSERT_TRUE(engine->StopAvi());
    EXPECT_EQ(TakeCompletions().size(), 1u);
    // The compressors left the graph with the recording.
    EXPECT_FALSE(InGraph(u"Lumetra Pass Codec"));
    EXPECT_FALSE(InGraph(u"Lumetra Pass Audio"));
    auto facts = Probe(tmp.file("c.avi"));
    EXPECT_EQ(facts["v.width"], "640");
    EXPECT_EQ(facts["a.sample_rate"], "48000");
}

// The system's own compressors, chosen by name as the project file does.
TEST_F(AviRecordingTest, SystemCompressorsWriteTheirCodecs) {
    // No fakes are added, so the lists hold just what the system itself offers.
    MakeCodecLists({}, {});
    struct Case {
        const char* video;
        const char* audio;
        const char* videoCodec;
        const char* audioCodec;
    } const cases[] = {
        {"Motion JPEG", "MPEG Layer-3", "mjpeg", "mp3"},
        {"Microsoft Video 1", "IMA ADPCM", "msvideo1", "adpcm_ima_wav"},
        {"MPEG-4 Video Codec V2", "Microsoft ADPCM", "msmpeg4v2", "adpcm_ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " + " + c.audio);
        const int video = g_videoCodecList->FindByName(c.video);
        const int audio = g_audioCodecList->FindByName(c.audio);
        ASSERT_GE(video, 0);
        ASSERT_GE(audio, 0);
        OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 640, 480);
        // Named after the codec, so each case probes a file of its own and never one left by the
        // case before.
        const std::string path = tmp.file(std::string("sys_") + c.videoCodec + ".avi");
        ASSERT_TRUE(engine->StartAvi(path.c_str(), video, audio));
        Wait(1.0);
        ASSERT_TRUE(engine->StopAvi());
        EXPECT_EQ(TakeCompletions().size(), 1u);
        auto facts = Probe(path);
        EXPECT_EQ(facts["v.codec_name"], c.videoCodec);
        EXPECT_EQ(facts["v.width"], "640");
        EXPECT_EQ(facts["a.codec_name"], c.audioCodec);
        EXPECT_NEAR(Number(facts, "duration"), 1.0, 0.3);
        // Drops the engine with its graph, so the next case starts from a new one.
        engine.reset();
    }
}

TEST_F(AviRecordingTest, IndexesWithoutAnEntryRecordUncompressed) {
    MakeCodecLists({Compressor(u"Lumetra Pass Codec", MEDIATYPE_Video)}, {});
    // GetCount is one past the last valid index and -1 lies before the first, so both ends of the
    // range are covered.
    for (int index : {g_videoCodecList->GetCount(), -1}) {
        OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 640, 480);
        ASSERT_TRUE(engine->StartAvi(tmp.file("u.avi").c_str(), index, 3));
        EXPECT_FALSE(InGraph(u"Lumetra Pass Codec"));
        EXPECT_TRUE(engine->StopAvi());
        engine.reset();
    }
    // The fake is in the list all along; a count of 0 shows that it was not even asked for its
    // dialog.
    EXPECT_EQ(g_dialogs.queries, 0);
}

TEST_F(AviRecordingTest, DvIsRecordedWithoutCompressors) {
    MakeCodecLists({Compressor(u"Lumetra Pass Codec", MEDIATYPE_Video)},
                   {Compressor(u"Lumetra Pass Audio", MEDIATYPE_Audio)});
    OpenAndPreview(dshow::kTestDvDeviceName, "NULL", 720, 480);
    // Both indexes are valid here, so it is the DV device and not a failed lookup that keeps the
    // compressors out.
    ASSERT_TRUE(engine->StartAvi(tmp.file("dv.avi").c_str(), g_videoCodecList->IndexOf("Lumetra Pass Codec"),
                                 g_audioCodecList->IndexOf("Lumetra Pass Audio")));
    EXPECT_FALSE(InGraph(u"Lumetra Pass Codec"));
    EXPECT_FALSE(InGraph(u"Lumetra Pass Audio"));
    Wait(1.0);
    ASSERT_TRUE(engine->StopAvi());
    EXPECT_EQ(TakeCompletions().size(), 1u);
    auto facts = Probe(tmp.file("dv.avi"));
    EXPECT_EQ(facts["v.width"], "720");
    EXPECT_EQ(facts["v.height"], "480");
    // Only the presence of sound is checked, not its codec.
    EXPECT_FALSE(facts["a.codec_name"].empty());
}

TEST_F(AviRecordingTest, FailedStartsReturnFalseAndTheRecoveryPreviewRuns) {
    MakeCodecLists({Compressor(u"Refusing Codec", MEDIATYPE_Video, true)}, {});
    struct Case {
        const char* name;
        std::string path;
        int videoIndex;
    } const cases[] = {
        {"a compressor that refuses the connection", tmp.file("r.avi"), g_videoCodecList->IndexOf("Refusing Codec")},
        {"a folder that does not exist: the graph does not run", tmp.file("missing/folder/x.avi"), -1},
        {"a path longer than the file sink takes", "/" + std::string(300, 'x') + ".avi", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 640, 480);
        EXPECT_FALSE(engine->StartAvi(c.path.c_str(), c.videoIndex, -1));
        EXPECT_FALSE(engine->m_capturing);
        // The refusing compressor must be out of the graph again, or it would stay in the way of
        // the preview started below.
        EXPECT_FALSE(InGraph(u"Refusing Codec"));
        // After a failed start the caller recovers in two steps, a Stop that keeps the device and
        // then a new preview. Neither step may post a completion, since no recording ever ran.
        EXPECT_TRUE(engine->Stop(FALSE));
        EXPECT_TRUE(engine->StartPreview());
        EXPECT_TRUE(TakeCompletions().empty());
        engine.reset();
    }
}

TEST_F(AviRecordingTest, SplitContinuesInANewFile) {
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 640, 480);
    const std::string first = tmp.file("AVI_2.avi");
    const std::string second = tmp.file("AVI_2_1.avi");
    ASSERT_TRUE(engine->StartAvi(first.c_str(), -1, -1));
    Wait(1.0);
    EXPECT_FALSE(engine->SplitWmv(second.c_str()));  // not a WMV recording: nothing happens
    EXPECT_TRUE(engine->m_capturing);
    // The recording stays one recording to its owner: the flags do not change, and no message is
    // posted until the final stop.
    ASSERT_TRUE(engine->SplitAvi(second.c_str()));
    EXPECT_TRUE(engine->m_capturing);
    EXPECT_EQ(engine->m_captureKind, CAPTURE_KIND_AVI);
    Wait(1.0);
    ASSERT_TRUE(engine->StopAvi());
    EXPECT_EQ(TakeCompletions().size(), 1u);  // one recording, one message
    for (const std::string& part : {first, second}) {
        auto facts = Probe(part);
        EXPECT_EQ(facts["v.codec_name"], "rawvideo") << part;
        EXPECT_EQ(facts["a.codec_name"], "pcm_s16le") << part;
        // Each part ran for about a second, and the range from 0.8 to 1.4 leaves room for the time
        // the change of file takes.
        EXPECT_NEAR(Number(facts, "duration"), 1.1, 0.3) << part;
    }
}

TEST_F(AviRecordingTest, ASplitThatCannotBeTakenLeavesTheRecordingRunning) {
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 640, 480);
    ASSERT_TRUE(engine->StartAvi(tmp.file("keep.avi").c_str(), -1, -1));
    // The name is too long for the file sink, and here the split is refused without touching the
    // running recording. A split that fails later, when the new file cannot be created, ends the
    // recording instead, as the next test shows.
    EXPECT_FALSE(engine->SplitAvi(CString(("/" + std::string(300, 'y') + ".avi").c_str())));
    EXPECT_TRUE(engine->m_capturing);
    EXPECT_TRUE(TakeCompletions().empty());
    Wait(0.5);
    EXPECT_TRUE(engine->StopAvi());
    EXPECT_EQ(TakeCompletions().size(), 1u);
    // The recording went on for half a second after the refused split, so the file must hold more
    // than a fragment.
    EXPECT_GT(Number(Probe(tmp.file("keep.avi")), "duration"), 0.3);
}

TEST_F(AviRecordingTest, AFailedSplitEndsTheRecordingWithItsMessage) {
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 640, 480);
    const std::string first = tmp.file("AVI_3.avi");
    ASSERT_TRUE(engine->StartAvi(first.c_str(), -1, -1));
    Wait(0.8);
    // The new file cannot be created, so the graph cannot run again.
    EXPECT_FALSE(engine->SplitAvi(tmp.file("gone/AVI_3_1.avi").c_str()));
    EXPECT_FALSE(engine->m_capturing);
    // Taken before any stop is called, so the message can only come from the failed split itself.
    std::vector<Completion> done = TakeCompletions();
    // Ends the test here if the list is empty, because the next line reads its first entry.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].message, WM_CAPTURE_AVI_DONE);
    EXPECT_TRUE(engine->m_previewing);
    // What was recorded before the split is intact, and the stop that follows is quiet.
    EXPECT_NEAR(Number(Probe(first), "duration"), 0.8, 0.25);
    // Stopping with no recording running still returns success, so a caller that did not notice
    // the failure can stop as usual.
    EXPECT_TRUE(engine->StopAvi());
    EXPECT_TRUE(TakeCompletions().empty());
}

TEST_F(AviRecordingTest, StartPreviewDuringARecordingPostsItsMessageFirst) {
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 640, 480);
    ASSERT_TRUE(engine->StartAvi(tmp.file("p.avi").c_str(), -1, -1));
    // No StopAvi is called: StartPreview has to finish the running recording and report it before
    // it builds the preview.
    ASSERT_TRUE(engine->StartPreview());
    EXPECT_EQ(CompletionPosted(WM_CAPTURE_AVI_DONE), 0);
    EXPECT_TRUE(engine->m_previewing);
}

TEST_F(AviRecordingTest, VideoPortAndUsbAudioDevicesRecord) {
    struct Case {
        const char16_t* video;
        const char16_t* audio;
        bool hasAudio;
    } const cases[] = {
        {dshow::kTestVideoPortDeviceName, dshow::kTestToneDeviceName, true},
        {dshow::kTestPatternDeviceName, dshow::kTestUsbAudioDeviceName, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Ansi(c.video)));
        // The audio name is converted because OpenAndPreview takes the video name as UTF-16 and
        // the audio name as ANSI.
        OpenAndPreview(c.video, Ansi(c.audio), 640, 480);
        ASSERT_TRUE(engine->StartAvi(tmp.file("d.avi").c_str(), -1, -1));
        Wait(0.8);
        ASSERT_TRUE(engine->StopAvi());
        EXPECT_EQ(TakeCompletions().size(), 1u);
        auto facts = Probe(tmp.file("d.avi"));
        EXPECT_EQ(facts["v.width"], "640");
        // Both devices deliver their sound through a separate audio filter, so the rate also shows
        // that this filter reached the file.
        EXPECT_EQ(facts["a.sample_rate"], "48000");
        engine.reset();
    }
}

}  // namespace
}  // namespace capture_test
