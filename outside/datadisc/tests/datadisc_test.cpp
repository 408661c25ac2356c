// kvDataCDDVD on simulated writers: the burned session read back as an image and checked
// by isoinfo (8.3 and Joliet names) and xorriso (the files byte for byte), sessions taken
// over, names that collide, and images that do not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "datadisc/kvDataCDDVD.h"
#include "discwriter_test/disc_support.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"

namespace {

using scsi::SimMedium;
using scsi::SimMediumState;

// Runs CKVDataCDDVD against a simulated writer whose medium lives in a temporary file. MakeFile
// creates the sources, Burn makes the calls from Initialize to StartBurnData and waits for the
// callback, and ReadBack, List and Extract examine what reached the disc. The failure tests check
// the error code and that no write command was sent.
struct Source {
    std::string name;
    size_t bytes;
};

class DataDiscTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        if (testing_support::CommandOutput("command -v isoinfo && command -v xorriso").empty())
            GTEST_SKIP() << "isoinfo or xorriso missing";
    }
    // A file of `bytes` bytes whose content tells it from the others.
    std::string MakeFile(const std::string& name, size_t bytes) {
        std::string content(bytes, '\0');
        // The bytes depend on position, name length and first letter: "first.mp3" begins with 9 *
        // 7 + 102 = 165, "second.mp3" with 10 * 7 + 115 = 185.
        for (size_t i = 0; i < bytes; ++i) content[i] = static_cast<char>((i * 131 + name.size() * 7 + name[0]) & 0xFF);
        const std::string path = tmp.file("src/" + name);
        testing_support::CommandOutput("mkdir -p '" + tmp.file("src") + "'");
        testing_support::TempDir::WriteFile(path, content);
        return path;
    }
    // Burns the files into the root as the recorder's dialog hands them over.
    int Burn(CKVDataCDDVD& disc, const std::vector<std::string>& paths, int finalize, bool loadSession = false,
             unsigned char burnMode = 0) {
        disc.Initialize();
        disc.SetBurnMode(burnMode);
        EXPECT_EQ(disc.GetDriveCount(), 1);
        EXPECT_TRUE(disc.ChooseDrive(0));
        // Must come before LoadSession, because it also forgets a loaded session.
        disc.Free();
        if (loadSession) disc.LoadSession();
        disc.SetDiscLabel(const_cast<char*>("08Jan16_142530"));
        disc.SetFinalizeDisc(finalize);
        for (const auto& p : paths) {
            const std::string name = p.substr(p.rfind('/') + 1);
            const size_t dot = name.rfind('.');
            // At most eight characters before the last dot, then the dot and three more:
            // "recording_of_today.mp3" gives "recordin.mp3". The names used here need a dot, as
            // substr throws without one.
            const std::string shortName = name.substr(0, std::min<size_t>(8, dot)) + name.substr(dot, 4);
            EXPECT_TRUE(disc.AddFile(const_cast<char*>("\\"), const_cast<char*>(p.c_str()),
                                     const_cast<char*>(name.c_str()), const_cast<char*>(shortName.c_str())));
        }
        EXPECT_EQ(disc.Ready(), paths.size());
        discwriter_test::Waiter waiter;
        // -2 marks a job that did not start, apart from the callback's own 0 and 1.
        if (!disc.StartBurnData(&discwriter_test::Waiter::Callback, &waiter)) return -2;
        const int result = waiter.Wait();
        // A second callback for the same job would be an error even if the result is right.
        EXPECT_EQ(waiter.Calls(), 1);
        return result;
    }
    std::string ReadBack(scsi::SimulatedDrive& drive) {
        const std::string image = discwriter_test::ReadBackImage(drive, tmp.file("readback.iso"));
        EXPECT_FALSE(image.empty());
        return image;
    }
    std::set<std::string> List(const std::string& image, bool joliet, DWORD session = 0) {
        return discwriter_test::ListIso(image, joliet, session);
    }
    std::map<std::string, std::string> Extract(const std::string& image, DWORD session = 0) {
        return discwriter_test::ExtractIso(image, tmp.file("extracted"), session);
    }
};

// The media cover both ways of writing: DVD+RW is addressed from block 0, the others go through
// track and session closing.
TEST_F(DataDiscTest, TheSessionReadsBackWithItsNamesAndFiles) {
    struct Case {
        SimMedium medium;
        unsigned char burnMode;
    } cases[] = {{SimMedium::CdR, 1}, {SimMedium::DvdR, 0}, {SimMedium::DvdPlusRw, 0}, {SimMedium::CdRw, 1}};
    // 150000 bytes take 74 blocks of 2048, more than two reads of 32, and the file of one byte
    // needs a block that is nearly all padding.
    const std::vector<std::string> files = {MakeFile("recording_of_today.mp3", 150000),
                                            MakeFile("MP3_143005.mp3", 5000), MakeFile("short.mp3", 1)};
    for (const Case& c : cases) {
        SCOPED_TRACE(scsi::SimMediumName(c.medium));
        discwriter_test::SimWriter writer(tmp.file(std::string(scsi::SimMediumName(c.medium)) + ".img"), c.medium);
        CKVDataCDDVD disc;
        ASSERT_EQ(Burn(disc, files, 1, false, c.burnMode), 0);
        EXPECT_EQ(disc.GetErrorCode(), 0u);
        // The count announced before the first write must be reached exactly, or a progress
        // display would stop short or run over.
        EXPECT_EQ(disc.GetBlocksWritten(), disc.GetBlocksToWrite());
        // Status 2 is a complete disc, to which nothing can be appended.
        EXPECT_EQ(writer.drive().DiscStatus(), 2);
        const std::string image = ReadBack(writer.drive());
        // Both longer names are cut to eight characters and put in upper case: "MP3_143005"
        // becomes MP3_1430.
        EXPECT_EQ(List(image, false), (std::set<std::string>{"/RECORDIN.MP3;1", "/MP3_1430.MP3;1", "/SHORT.MP3;1"}));
        EXPECT_EQ(List(image, true),
                  (std::set<std::string>{"/recording_of_today.mp3", "/MP3_143005.mp3", "/short.mp3"}));
        const auto extracted = Extract(image);
        ASSERT_EQ(extracted.size(), 3u);
        for (const auto& path : files)
            EXPECT_TRUE(extracted.at(path.substr(path.rfind('/') + 1)) == testing_support::TempDir::ReadFile(path))
                << path;
        const std::string volume = testing_support::CommandOutput("isoinfo -d -i '" + image + "'");
        EXPECT_NE(volume.find("Volume id: 08JAN16_142530"), std::string::npos) << volume;  // d-characters
    }
}

// Two kinds of collision at once: "recording_a" and "recording_b" differ but share their first
// eight characters, and the copy from the other folder has the same long name as the first file.
TEST_F(DataDiscTest, NamesThatCollideAreMadeUnique) {
    discwriter_test::SimWriter writer(tmp.file("disc.img"), SimMedium::DvdR);
    const std::vector<std::string> files = {MakeFile("recording_a.mp3", 300), MakeFile("recording_b.mp3", 400)};
    testing_support::CommandOutput("mkdir -p '" + tmp.file("other") + "' && cp '" + files[0] + "' '" +
                                   tmp.file("other/recording_a.mp3") + "'");
    CKVDataCDDVD disc;
    ASSERT_EQ(Burn(disc, {files[0], files[1], tmp.file("other/recording_a.mp3")}, 1), 0);
    const std::string image = ReadBack(writer.drive());
    const auto iso = List(image, false);
    EXPECT_EQ(iso.size(), 3u);  // three distinct 8.3 names
    // The file added later gets the number; the first keeps its name.
    EXPECT_EQ(List(image, true),
              (std::set<std::string>{"/recording_a.mp3", "/recording_b.mp3", "/recording_a (2).mp3"}));
    EXPECT_EQ(Extract(image).size(), 3u);
}

// Burns twice with LoadSession each time. On the blank disc it finds nothing, so the first burn
// starts a new image; the second must take over first.mp3.
TEST_F(DataDiscTest, ADiscLeftOpenKeepsTheFilesOfEverySession) {
    struct Case {
        SimMedium medium;
        unsigned char burnMode;
    } cases[] = {{SimMedium::CdR, 1}, {SimMedium::DvdR, 0}, {SimMedium::DvdPlusRw, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(scsi::SimMediumName(c.medium));
        discwriter_test::SimWriter writer(tmp.file(std::string(scsi::SimMediumName(c.medium)) + ".img"), c.medium);
        const std::string first = MakeFile("first.mp3", 70000), second = MakeFile("second.mp3", 33333);
        {
            // The first object is gone before the second is made, so first.mp3 can reach the
            // second burn through the disc alone.
            CKVDataCDDVD disc;
            ASSERT_EQ(Burn(disc, {first}, 0, true, c.burnMode), 0);
        }
        CKVDataCDDVD disc;
        ASSERT_EQ(Burn(disc, {second}, 0, true, c.burnMode), 0);
        const std::string image = ReadBack(writer.drive());
        DWORD session = 0;  // where the last session starts on sequential media
        const auto toc = discwriter_test::ReadToc(writer.drive());
        // The last entry is the lead-out, so the one before it is the last track: with 3 entries
        // that is entry 1, the second session. With fewer, reading starts at block 0, where a
        // DVD+RW has its rewritten descriptors.
        if (toc.size() >= 3) session = toc[toc.size() - 2].start;
        const auto extracted = Extract(image, session);
        std::string names;
        for (const auto& [name, content] : extracted) names += name + " ";
        ASSERT_EQ(extracted.size(), 2u) << names;
        EXPECT_TRUE(extracted.at("first.mp3") == testing_support::TempDir::ReadFile(first));
        EXPECT_TRUE(extracted.at("second.mp3") == testing_support::TempDir::ReadFile(second));
        // Left open, CD-R and DVD-R report status 1 (appendable); DVD+RW has no open session to
        // show and reports 2.
        EXPECT_EQ(writer.drive().DiscStatus(), c.medium == SimMedium::DvdPlusRw ? 2 : 1);
    }
}

TEST_F(DataDiscTest, AnImageThatDoesNotFitFailsBeforeWriting) {
    discwriter_test::SimWriter writer(tmp.file("disc.img"), SimMedium::DvdR);
    // The file alone needs 147 blocks of 2048 bytes, more than the 100 available.
    writer.drive().SetCapacity(100);
    CKVDataCDDVD disc;
    EXPECT_EQ(Burn(disc, {MakeFile("big.mp3", 300000)}, 1), 1);
    // The packed form of sense key 5 with code 0x21, returned by the size check in BurnDataDisc.
    EXPECT_EQ(disc.GetErrorCode(), 0x052100u);
    EXPECT_EQ(discwriter_test::WriteCommands(writer.drive()), 0);
}

// AddFile accepts the missing path, as Burn expects of each file; the error appears when the job
// adds it to the image. One good file in the list does not save the burn.
TEST_F(DataDiscTest, AFileThatVanishedFailsTheImage) {
    discwriter_test::SimWriter writer(tmp.file("disc.img"), SimMedium::DvdR);
    CKVDataCDDVD disc;
    EXPECT_EQ(Burn(disc, {MakeFile("here.mp3", 10), tmp.file("src/gone.mp3")}, 1), 1);
    EXPECT_EQ(disc.GetErrorCode(), 2u);
    EXPECT_EQ(discwriter_test::WriteCommands(writer.drive()), 0);
}

TEST_F(DataDiscTest, TheBurnModeChoosesTheWriters) {
    scsi::SimDriveModel cdOnly;
    // With its DVD abilities switched off, the drive must be missing from the DVD list and present
    // in the CD list.
    cdOnly.dvdDash = cdOnly.dvdDashDl = cdOnly.dvdPlus = cdOnly.dvdPlusDl = cdOnly.dvdRam = false;
    discwriter_test::SimWriter writer(tmp.file("disc.img"), SimMedium::CdR, SimMediumState::Blank, cdOnly);
    CKVDataCDDVD disc;
    disc.SetBurnMode(0);
    EXPECT_EQ(disc.GetDriveCount(), 0);
    // The same object must count again after a change of mode, not keep the earlier result.
    disc.SetBurnMode(1);
    EXPECT_EQ(disc.GetDriveCount(), 1);
}

}  // namespace
