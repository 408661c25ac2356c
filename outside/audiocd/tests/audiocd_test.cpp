// kvAudioCD on simulated CD writers: the burned tracks read back against ffmpeg's own
// decoding, the layout of both writing modes, failures before and during writing, and
// erasing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "audiocd/kvAudioCD.h"
#include "discwriter_test/disc_support.h"
#include "testing/temp_dir.h"

namespace {

using discwriter_test::TocEntry;
using scsi::SimMedium;
using scsi::SimMediumState;

// Tone files and ffmpeg's decoding of them are made once for the suite, and tests then work on a
// simulated writer with its own disc image. Burn holds the common sequence: choose the drive,
// empty the list, set the finalize flag, queue, start and wait for the callback. Results are
// checked from both sides, through the class's own counters and error code and through the
// simulator's table of contents, audio sectors, command log and disc status.
class AudioCdTest : public ::testing::Test {
protected:
    // The three files differ in sample rate, and one is mono, so that resampling and the widening
    // to stereo are both exercised.
    static void SetUpTestSuite() {
        files = new testing_support::TempDir();
        tracks = {
            discwriter_test::MakeToneFile(files->file("a48k.mp3"), 48000, 2, 2.0),
            discwriter_test::MakeToneFile(files->file("b22k.mp3"), 22050, 1, 1.3),
            discwriter_test::MakeToneFile(files->file("c44k.mp3"), 44100, 2, 0.7),
        };
        for (const auto& t : tracks) references.push_back(discwriter_test::FfmpegCdPcm(t));
    }
    // The references are appended during set-up, so without clearing them a repeated run in the
    // same process would add to the old entries.
    static void TearDownTestSuite() {
        delete files;
        files = nullptr;
        tracks.clear();
        references.clear();
    }
    // An empty path or reference would make the later comparisons meaningless; the fatal assertion
    // ends the test here.
    void SetUp() override {
        for (size_t i = 0; i < tracks.size(); ++i) {
            ASSERT_FALSE(tracks[i].empty());
            ASSERT_FALSE(references[i].empty());
        }
    }
    // Rounded up as the burn does it: 2352 bytes are one sector, 2353 are two.
    static DWORD Sectors(size_t track) { return static_cast<DWORD>((references[track].size() + 2351) / 2352); }
    // Queues the tracks on a chosen writer and burns them; the callback's result.
    int Burn(CKVAudioCD& cd, const std::vector<std::string>& paths, int finalize = 1) {
        EXPECT_EQ(cd.GetDriveCount(), 1);
        EXPECT_TRUE(cd.ChooseDrive(0));
        // Clearing first keeps tracks queued by an earlier call out of this burn.
        cd.Free();
        cd.SetFinalizeDisc(finalize);
        for (const auto& p : paths) EXPECT_TRUE(cd.AddAudio(const_cast<char*>(p.c_str()), 0, 150));
        discwriter_test::Waiter waiter;
        // -2 sets a burn that never started apart from the callback's 0 and 1.
        if (!cd.StartBurn(&discwriter_test::Waiter::Callback, &waiter)) return -2;
        const int result = waiter.Wait();
        EXPECT_EQ(waiter.Calls(), 1);
        return result;
    }

    // Shared by the whole suite and only read by the tests; `tmp` below is new for each test and
    // holds its disc image.
    static testing_support::TempDir* files;
    static std::vector<std::string> tracks;
    static std::vector<std::vector<BYTE>> references;
    testing_support::TempDir tmp;
};

testing_support::TempDir* AudioCdTest::files = nullptr;
std::vector<std::string> AudioCdTest::tracks;
std::vector<std::vector<BYTE>> AudioCdTest::references;

TEST_F(AudioCdTest, TracksReadBackAsFfmpegDecodesThemInEitherWritingMode) {
    // Four cases are enough to pair each medium with both writing modes and both finalize values.
    struct Case {
        const char* what;
        SimMedium medium;
        bool sessionAtOnce;
        int finalize;
    } cases[] = {
        {"CD-R, session at once, closed", SimMedium::CdR, true, 1},
        {"CD-RW, track at once, closed", SimMedium::CdRw, false, 1},
        {"CD-R, track at once, left open", SimMedium::CdR, false, 0},
        {"CD-RW, session at once, left open", SimMedium::CdRw, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scsi::SimDriveModel model;
        // This setting decides whether the library finds session-at-once available, which the
        // command log confirms below.
        model.cdMastering = c.sessionAtOnce;
        discwriter_test::SimWriter writer(tmp.file("disc.img"), c.medium, SimMediumState::Blank, model);
        CKVAudioCD cd;
        ASSERT_EQ(Burn(cd, tracks, c.finalize), 0);
        EXPECT_EQ(cd.GetErrorCode(), 0u);
        EXPECT_GT(cd.GetBlocksToWrite(), 0u);
        // Equality has to hold in both modes, although only session-at-once counts the first
        // pregap.
        EXPECT_EQ(cd.GetBlocksWritten(), cd.GetBlocksToWrite());
        // 2 is a closed disc, 1 one that can take another session; a blank one reports 0.
        EXPECT_EQ(writer.drive().DiscStatus(), c.finalize ? 2 : 1);
        bool sentCue = false;
        // 0x5D is SEND CUE SHEET, which belongs to session-at-once alone.
        for (const auto& e : writer.drive().Log()) sentCue |= e.opcode() == 0x5D;
        EXPECT_EQ(sentCue, c.sessionAtOnce);

        // Tracks in list order, 150 sectors of silence between them.
        std::vector<TocEntry> expected;
        // The first track starts at 0 because its pregap lies before that address. Tracks of 100,
        // 60 and 40 sectors would give starts of 0, 250 and 460, with the lead-out at 500.
        DWORD start = 0;
        for (size_t i = 0; i < tracks.size(); ++i) {
            expected.push_back({0x10, BYTE(i + 1), start});
            start += Sectors(i) + (i + 1 < tracks.size() ? 150 : 0);
        }
        expected.push_back({0x10, 0xAA, start});
        const auto toc = discwriter_test::ReadToc(writer.drive());
        // One expected table serves both modes: a gap moves the next start equally whether it is a
        // pregap or the tail of the track before.
        ASSERT_EQ(toc, expected);
        for (size_t i = 0; i < tracks.size(); ++i) {
            // Measured up to the next entry, so the gap is read too and has to be silent, like the
            // fill of the last sector.
            const DWORD length = toc[i + 1].start - toc[i].start;
            const auto sectors = discwriter_test::ReadCdAudio(writer.drive(), toc[i].start, length);
            ASSERT_EQ(sectors.size(), length * 2352u);
            std::vector<BYTE> want = references[i];
            want.resize(sectors.size(), 0);  // then silence
            EXPECT_TRUE(sectors == want) << "track " << i + 1;
        }
    }
}

TEST_F(AudioCdTest, ATrackThatDoesNotDecodeFailsBeforeAnythingIsWritten) {
    discwriter_test::SimWriter writer(tmp.file("disc.img"), SimMedium::CdR);
    const std::string text = tmp.file("notes.mp3");
    testing_support::TempDir::WriteFile(text, "not audio at all\n");
    CKVAudioCD cd;
    // The good track comes first, so a burn that wrote each track right after decoding it would
    // leave write commands in the log.
    EXPECT_EQ(Burn(cd, {tracks[0], text}), 1);
    EXPECT_EQ(cd.GetErrorCode(), 2u);
    EXPECT_EQ(cd.GetErrorCode(), 0u);  // read once
    EXPECT_EQ(discwriter_test::WriteCommands(writer.drive()), 0);
    EXPECT_EQ(writer.drive().DiscStatus(), 0);
}

TEST_F(AudioCdTest, AMediumErrorMidBurnIsReportedWithItsSense) {
    discwriter_test::SimWriter writer(tmp.file("disc.img"), SimMedium::CdR);
    scsi::SimFault fault;
    // 0x2A is WRITE(10); the skip lets the burn get under way before the fault strikes.
    fault.opcode = 0x2A;
    fault.skip = 5;
    fault.key = 3;
    fault.asc = 0x0C;
    fault.ascq = 0x00;
    writer.drive().AddFault(fault);
    CKVAudioCD cd;
    EXPECT_EQ(Burn(cd, tracks), 1);
    // Key 3, code 0x0C and qualifier 0x00 packed one byte each, from the highest down.
    EXPECT_EQ(cd.GetErrorCode(), 0x030C00u);
    EXPECT_LT(cd.GetBlocksWritten(), cd.GetBlocksToWrite());
}

TEST_F(AudioCdTest, AudioThatTheLibraryTakes) {
    const std::string folder = tmp.file("folder.mp3");
    // A folder with an audio file's name has to fail on its type, not on its extension.
    mkdir(folder.c_str(), 0755);
    testing_support::TempDir::WriteFile(tmp.file("empty.mp3"), "");
    testing_support::TempDir::WriteFile(tmp.file("text.mp3"), "hello");
    const std::string wav = discwriter_test::MakeToneFile(tmp.file("tone.wav"), 8000, 1, 0.2);
    // The relative name and the "concat:" one both fail because they do not begin with a slash.
    struct Case {
        std::string path;
        int valid;
    } cases[] = {
        {tracks[0], 1},
        {tracks[1], 1},
        {wav, 1},
        {folder, 0},
        {tmp.file("empty.mp3"), 0},
        {tmp.file("text.mp3"), 0},
        {tmp.file("missing.mp3"), 0},
        {"relative.mp3", 0},
        {"concat:" + tracks[0] + "|" + tracks[1], 0},  // a path, never a protocol
    };
    CKVAudioCD cd;
    for (const Case& c : cases) EXPECT_EQ(cd.GetValid(const_cast<char*>(c.path.c_str())) != 0, c.valid != 0) << c.path;
    EXPECT_EQ(cd.GetValid(nullptr), 0);
}

TEST_F(AudioCdTest, EraseLeavesABlankDisc) {
    discwriter_test::SimWriter writer(tmp.file("disc.img"), SimMedium::CdRw, SimMediumState::Complete);
    CKVAudioCD cd;
    ASSERT_EQ(cd.GetDriveCount(), 1);
    ASSERT_TRUE(cd.ChooseDrive(0));
    EXPECT_EQ(cd.GetDiscType(), DISC_CD_RW);
    // A written rewritable disc counts as erasable; after the blank the same call answers 0.
    EXPECT_EQ(cd.IsErasable(), 1);
    discwriter_test::Waiter waiter;
    ASSERT_TRUE(cd.StartErase(1, &discwriter_test::Waiter::Callback, &waiter));
    EXPECT_EQ(waiter.Wait(), 0);
    EXPECT_EQ(writer.drive().DiscStatus(), 0);
    EXPECT_EQ(cd.IsErasable(), 0);
    EXPECT_EQ(cd.GetFreeDiscBlock(), 359849u);
}

TEST_F(AudioCdTest, NothingStartsWithoutAWriterOrTracks) {
    discwriter_test::SimWriter writer(tmp.file("disc.img"), SimMedium::CdR);
    CKVAudioCD cd;
    discwriter_test::Waiter waiter;
    // Queuing needs no writer, so the refusal that follows can only come from the missing drive.
    EXPECT_TRUE(cd.AddAudio(const_cast<char*>(tracks[0].c_str()), 0, 150));
    EXPECT_FALSE(cd.StartBurn(&discwriter_test::Waiter::Callback, &waiter));  // no writer chosen
    ASSERT_TRUE(cd.ChooseDrive(0));
    cd.Free();
    EXPECT_FALSE(cd.StartBurn(&discwriter_test::Waiter::Callback, &waiter));  // no tracks
    EXPECT_FALSE(cd.ChooseDrive(1));
    // An index past the last drive gives an empty string, not null.
    EXPECT_STREQ(cd.GetDriveName(3), "");
    // A refused start does not call back, so a caller must not wait after one.
    EXPECT_EQ(waiter.Calls(), 0);
}

}  // namespace
