// Real MPEG recordings from the built-in devices through the MPEG encoder module: each
// standard's file checked with ffprobe (its time stamps rising throughout), a split by
// size, the record-and-burn streams, and DVD recordings that dvdauthor takes without a
// remark.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include "engine_record_support.h"

namespace capture_test {
namespace {

using Clock = std::chrono::steady_clock;

class MpegFileTest : public EngineFixture {
protected:
    // Records for about `seconds` and returns the time the graph ran.
    double RecordFor(double seconds, const std::function<BOOL()>& start) {
        EXPECT_TRUE(start());
        const auto begin = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double ran = std::chrono::duration<double>(Clock::now() - begin).count();
        EXPECT_TRUE(engine->StopMpeg());
        return ran;
    }
    // The completion message of the recording: its file count.
    int FileCountPosted() { return static_cast<int>(CompletionPosted(WM_CAPTURE_MPEG_DONE)); }
};

struct StandardCase {
    const char* name;
    bool dvd;
    int code;  // DVD resolution index, or the VCD/SVCD stream type
    bool pal;
    bool longDvd;
    int bitRate;
    const char* videoCodec;
    int width, height;
    const char* frameRate;
    const char* sampleRate = "48000";  // VCD and SVCD carry 44.1 kHz sound
};

const StandardCase kStandards[] = {
    {"Dvd0Ntsc", true, 0, false, false, 4000000, "mpeg2video", 352, 240, "30000/1001"},
    {"Dvd1Ntsc", true, 1, false, false, 5000000, "mpeg2video", 352, 480, "30000/1001"},
    {"Dvd2Ntsc", true, 2, false, false, 8000000, "mpeg2video", 720, 480, "30000/1001"},
    {"Dvd0Pal", true, 0, true, false, 4000000, "mpeg2video", 352, 288, "25/1"},
    {"Dvd1Pal", true, 1, true, false, 5000000, "mpeg2video", 352, 576, "25/1"},
    {"Dvd2Pal", true, 2, true, false, 8000000, "mpeg2video", 720, 576, "25/1"},
    // No stream type: the capture size and the frame-rate code.
    {"Dvd3Ntsc", true, 3, false, false, 6500000, "mpeg2video", 720, 480, "30000/1001"},
    {"LongPlayDvd", true, 2, false, true, 2500000, "mpeg2video", 720, 480, "30000/1001"},
    {"SvcdNtsc", false, 9, false, false, 0, "mpeg2video", 480, 480, "30000/1001", "44100"},
    {"SvcdPal", false, 10, true, false, 0, "mpeg2video", 480, 576, "25/1", "44100"},
    {"VcdNtsc", false, 3, false, false, 0, "mpeg1video", 352, 240, "30000/1001", "44100"},
    {"VcdPal", false, 4, true, false, 0, "mpeg1video", 352, 288, "25/1", "44100"},
};

class MpegStandardTest : public MpegFileTest, public ::testing::WithParamInterface<StandardCase> {};

TEST_P(MpegStandardTest, RecordsItsStreams) {
    const StandardCase& c = GetParam();
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 720, c.pal ? 576 : 480, c.pal);
    const std::string path = tmp.file("rec.mpg");
    const double ran = RecordFor(1.2, [&] {
        return c.dvd ? engine->StartDvdMpeg(c.code, c.pal, 1, c.bitRate, 1000, path.c_str(), c.longDvd, FALSE)
                     : engine->StartVcdMpeg(c.code, 1, path.c_str(), 1000, FALSE, FALSE);
    });
    EXPECT_EQ(FileCountPosted(), 1);
    auto facts = Probe(tmp.file("rec_0.mpg"));
    EXPECT_EQ(facts["v.codec_name"], c.videoCodec);
    EXPECT_EQ(facts["v.width"], std::to_string(c.width));
    EXPECT_EQ(facts["v.height"], std::to_string(c.height));
    EXPECT_EQ(facts["v.r_frame_rate"], c.frameRate);
    EXPECT_EQ(facts["a.codec_name"], "mp2");
    EXPECT_EQ(facts["a.sample_rate"], c.sampleRate);
    EXPECT_EQ(facts["a.channels"], "2");
    // The graph ran from the start's return to the stop's pause.
    EXPECT_NEAR(Number(facts, "duration"), ran, 0.15);
    // Sound and picture start together and last as long (to within an audio frame).
    EXPECT_NEAR(Number(facts, "a.start_time"), Number(facts, "v.start_time"), 0.04);
    EXPECT_NEAR(Number(facts, "a.duration"), Number(facts, "v.duration"), 0.06);
    // Players and authoring tools take the time stamps as they stand.
    EXPECT_EQ(FirstStampStepBack(tmp.file("rec_0.mpg")), "");
    if (c.dvd) {
        // A DVD recording is a title dvdauthor takes as it is, without a remark.
        const std::string out = tmp.file("dvd");
        EXPECT_EQ(DvdauthorComplaints(tmp.file("rec_0.mpg"), c.pal, out), "");
        EXPECT_GT(FileSize(out + "/VIDEO_TS/VTS_01_1.VOB"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Standards, MpegStandardTest, ::testing::ValuesIn(kStandards),
                         [](const ::testing::TestParamInfo<StandardCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MpegFileTest, SplitsAtTheMaximumSizeAndReportsTheFileCount) {
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 720, 480);
    const std::string path = tmp.file("DVD_split.mpg");
    // The moving test pattern takes about 1 Mbit/s even at 8 Mbit/s, and the encoder
    // closes a file half a megabyte early at the latest: 1 MB splits within 5 seconds.
    RecordFor(5.0, [&] { return engine->StartDvdMpeg(2, FALSE, 3, 8000000, 1, path.c_str(), FALSE, FALSE); });
    const int count = FileCountPosted();
    ASSERT_GE(count, 2) << FileSize(tmp.file("DVD_split_0.mpg"));
    double total = 0;
    for (int i = 0; i < count; ++i) {
        const std::string file = tmp.file("DVD_split_" + std::to_string(i) + ".mpg");
        EXPECT_LE(FileSize(file), 1024 * 1024 + 64 * 1024) << file;
        auto facts = Probe(file);
        EXPECT_EQ(facts["v.codec_name"], "mpeg2video") << file;
        EXPECT_EQ(facts["a.codec_name"], "mp2") << file;
        EXPECT_EQ(FirstStampStepBack(file), "") << file;
        EXPECT_EQ(DvdauthorComplaints(file, FALSE, tmp.file("dvd_" + std::to_string(i))), "") << file;
        total += Number(facts, "duration");
    }
    EXPECT_GT(total, 4.5);
    EXPECT_EQ(FileSize(tmp.file("DVD_split_" + std::to_string(count) + ".mpg")), -1);
}

TEST_F(MpegFileTest, RecordAndBurnWritesTheElementaryStreams) {
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 720, 480);
    const std::string path = tmp.file("DVD_burn.mpg");
    RecordFor(1.0, [&] { return engine->StartDvdMpeg(2, FALSE, 2, 5000000, 1, path.c_str(), FALSE, TRUE); });
    FileCountPosted();
    // No program stream, no split at the maximum size: the two streams of the burner.
    EXPECT_EQ(FileSize(tmp.file("DVD_burn_0.mpg")), -1);
    EXPECT_EQ(Probe(tmp.file("DVD_burn.mpv"))["v.codec_name"], "mpeg2video");
    EXPECT_EQ(Probe(tmp.file("DVD_burn.mpa"))["a.codec_name"], "mp2");
}

TEST_F(MpegFileTest, DvdAuthorAcceptsADvdRecording) {
    OpenAndPreview(dshow::kTestPatternDeviceName, "NULL", 720, 480);
    const std::string path = tmp.file("DVD_author.mpg");
    RecordFor(1.5, [&] { return engine->StartDvdMpeg(2, FALSE, 0, 8000000, 1000, path.c_str(), FALSE, FALSE); });
    ASSERT_EQ(FileCountPosted(), 1);
    const std::string out = tmp.file("dvd");
    ASSERT_EQ(DvdauthorComplaints(tmp.file("DVD_author_0.mpg"), FALSE, out), "");
    EXPECT_EQ(std::system(("VIDEO_FORMAT=NTSC dvdauthor -o '" + out + "' -T >/dev/null 2>&1").c_str()), 0);
    EXPECT_GT(FileSize(out + "/VIDEO_TS/VTS_01_1.VOB"), 0);
}

TEST_F(MpegFileTest, DvAndUsbAudioRecordingsHaveSound) {
    struct Case {
        const char16_t* video;
        const char16_t* audio;
    } const cases[] = {
        {dshow::kTestDvDeviceName, nullptr},
        {dshow::kTestVideoPortDeviceName, dshow::kTestUsbAudioDeviceName},
        {dshow::kTestVideoPortDeviceName, dshow::kTestToneDeviceName},
    };
    for (const Case& c : cases) {
        CString audio = c.audio ? Ansi(c.audio) : CString("NULL");
        SCOPED_TRACE(std::string(Ansi(c.video)) + " + " + audio.GetString());
        OpenAndPreview(c.video, audio, 720, 480);
        const std::string path = tmp.file("dev.mpg");
        const double ran = RecordFor(
            1.2, [&] { return engine->StartDvdMpeg(2, FALSE, 2, 6500000, 1000, path.c_str(), FALSE, FALSE); });
        ASSERT_EQ(FileCountPosted(), 1);
        auto facts = Probe(tmp.file("dev_0.mpg"));
        EXPECT_EQ(facts["v.width"], "720");
        EXPECT_EQ(facts["a.codec_name"], "mp2");
        EXPECT_NEAR(Number(facts, "a.duration"), ran, 0.25);
        EXPECT_EQ(FirstStampStepBack(tmp.file("dev_0.mpg")), "");
        EXPECT_EQ(DvdauthorComplaints(tmp.file("dev_0.mpg"), FALSE, tmp.file("dev_dvd")), "");
        engine.reset();
    }
}

}  // namespace
}  // namespace capture_test
