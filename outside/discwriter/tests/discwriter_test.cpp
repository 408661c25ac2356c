// The writers' list and the queries of the burning stand-ins, on simulated writers.
#include <gtest/gtest.h>

#include "discwriter/writer_list.h"
#include "discwriter_test/disc_support.h"
#include "testing/temp_dir.h"

namespace {

using scsi::SimMedium;
using scsi::SimMediumState;

class DiscWriterTest : public testing_support::TempDirTest {
protected:
    // Opens the first writer of the kind on a connection of its own, or gives null when the list
    // is empty. The tests assert on that before they use the drive.
    std::unique_ptr<discwriter::MmcDrive> Open(discwriter::WriterKind kind = discwriter::WriterKind::Cd) {
        auto writers = discwriter::ListWriters(kind);
        return writers.empty() ? nullptr : discwriter::OpenWriter(writers[0]);
    }
};

// The medium is a blank CD-R in every row, so only the drive model can change the lists. This
// shows that listing asks what the drive is able to write and not what lies in it.
TEST_F(DiscWriterTest, WritersAreListedByTheMediaTheyWrite) {
    struct Case {
        const char* what;
        bool cdWrite, dvdDash, dvdPlus, dvdRam;
        bool cdWriter, dvdWriter;
    } cases[] = {
        {"both", true, true, true, true, true, true},
        {"DVD only", false, true, true, true, false, true},
        {"CD only", true, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        scsi::SimDriveModel model;
        model.cdWrite = c.cdWrite;
        model.dvdDash = model.dvdDashDl = c.dvdDash;
        model.dvdPlus = model.dvdPlusDl = c.dvdPlus;
        model.dvdRam = c.dvdRam;
        // Created inside the loop, so each row has a simulated writer of its own that is gone
        // before the next one starts.
        discwriter_test::SimWriter writer(tmp.file("disc.img"), SimMedium::CdR, SimMediumState::Blank, model);
        const auto cd = discwriter::ListWriters(discwriter::WriterKind::Cd);
        const auto dvd = discwriter::ListWriters(discwriter::WriterKind::Dvd);
        EXPECT_EQ(cd.size(), c.cdWriter ? 1u : 0u) << c.what;
        EXPECT_EQ(dvd.size(), c.dvdWriter ? 1u : 0u) << c.what;
        for (const auto& w : cd) EXPECT_EQ(w.name, "sim0 LUMETRA SIM DVD WRITER");
    }
}

// CD-RW writing comes from a bit of the mode page, the DVD+ codes from a feature descriptor.
// Switching off DVD+ therefore has to take reading DVD+RW away too, while DVD-R writing stays.
// Code 40 has to be refused even by the full writer.
TEST_F(DiscWriterTest, CapabilitiesFollowThePageAndTheFeatures) {
    struct Case {
        const char* what;
        bool cdRwWrite, dvdPlus;
        std::vector<std::pair<BYTE, int>> expected;
    } cases[] = {
        {"full writer",
         true,
         true,
         {{CAP_WRITE_CD_R, 1},
          {CAP_WRITE_CD_RW, 1},
          {CAP_WRITE_DVD_R, 1},
          {CAP_WRITE_DVD_PLUS_R, 1},
          {CAP_WRITE_DVD_PLUS_RW, 1},
          {CAP_READ_DVD_PLUS_R, 1},
          {40, 0}}},
        {"no CD-RW writing", false, true, {{CAP_WRITE_CD_R, 1}, {CAP_WRITE_CD_RW, 0}}},
        {"no DVD+ media",
         true,
         false,
         {{CAP_WRITE_DVD_PLUS_R, 0}, {CAP_WRITE_DVD_PLUS_RW, 0}, {CAP_READ_DVD_PLUS_RW, 0}, {CAP_WRITE_DVD_R, 1}}},
    };
    for (const Case& c : cases) {
        scsi::SimDriveModel model;
        model.cdRwWrite = c.cdRwWrite;
        model.dvdPlus = model.dvdPlusDl = c.dvdPlus;
        discwriter_test::SimWriter writer(tmp.file("disc.img"), SimMedium::CdRw, SimMediumState::Blank, model);
        auto drive = Open();
        ASSERT_NE(drive, nullptr) << c.what;
        for (auto [capability, value] : c.expected)
            EXPECT_EQ(drive->Supports(capability), value) << c.what << " capability " << int(capability);
    }
}

// Free space takes three paths here: the open track for blank and appendable media (359849 - 1024
// = 358825 blocks on the used CD-RW), 0 for a complete disc, and the size of track 1 for DVD+RW.
// Erasable needs both a medium that can be blanked and something on it.
TEST_F(DiscWriterTest, DiscQueriesPerMedium) {
    struct Case {
        SimMedium medium;
        SimMediumState state;
        BYTE type;
        DWORD free;
        BOOL erasable;
    } cases[] = {
        {SimMedium::CdR, SimMediumState::Blank, DISC_CD_R, 359849, FALSE},
        {SimMedium::CdRw, SimMediumState::Blank, DISC_CD_RW, 359849, FALSE},  // nothing on it to erase
        {SimMedium::CdRw, SimMediumState::Appendable, DISC_CD_RW, 359849 - 1024, TRUE},
        {SimMedium::CdRw, SimMediumState::Complete, DISC_CD_RW, 0, TRUE},
        {SimMedium::DvdR, SimMediumState::Blank, DISC_DVD_R, 2298496, FALSE},
        {SimMedium::DvdPlusRw, SimMediumState::Blank, DISC_DVD_PLUS_RW, 2295104, FALSE},
        {SimMedium::DvdRwSequential, SimMediumState::Appendable, DISC_DVD_RW_SEQUENTIAL, 2297888 - 1024, TRUE},
    };
    for (const Case& c : cases) {
        discwriter_test::SimWriter writer(tmp.file("disc.img"), c.medium, c.state);
        // The CD media are also opened through the DVD list, which works because the list depends
        // on the drive and not on the medium.
        auto drive = Open(discwriter::WriterKind::Dvd);
        ASSERT_NE(drive, nullptr);
        EXPECT_TRUE(drive->TestUnitReady());
        EXPECT_EQ(drive->DiscType(), c.type) << scsi::SimMediumName(c.medium);
        EXPECT_EQ(drive->FreeBlocks(), c.free) << scsi::SimMediumName(c.medium);
        EXPECT_EQ(drive->IsErasable(), c.erasable) << scsi::SimMediumName(c.medium);
    }
}

TEST_F(DiscWriterTest, MinimalBlankWaitsUntilTheDriveIsReady) {
    discwriter_test::SimWriter writer(tmp.file("disc.img"), SimMedium::CdRw, SimMediumState::Complete);
    auto drive = Open();
    ASSERT_NE(drive, nullptr);
    // The blank runs in the background, so TRUE means the waiting saw the drive ready within 10
    // seconds. The disc status of 0 below then shows that the medium is blank.
    EXPECT_TRUE(drive->BlankMinimal(10000));
    EXPECT_EQ(writer.drive().DiscStatus(), 0);
    EXPECT_TRUE(drive->TestUnitReady());

    writer.drive().ChangeMedium(SimMedium::CdR, SimMediumState::Complete);
    // This test takes up the pending attention. Without it the blank command, which is not
    // repeated, would fail with that sense and not with the refusal expected below.
    drive->TestUnitReady();  // the unit attention of the change
    EXPECT_FALSE(drive->BlankMinimal(10000));
    // The command itself is refused, so no waiting follows that could replace the sense. Key 5
    // with ASC 0x30 packs to 0x053000, an incompatible medium.
    EXPECT_EQ(drive->LastSense(), PackSense(5, 0x30, 0x00));
}

TEST_F(DiscWriterTest, NoMediumAndAnOpenTray) {
    discwriter_test::SimWriter writer(tmp.file("disc.img"), SimMedium::CdR);
    auto drive = Open();
    ASSERT_NE(drive, nullptr);
    EXPECT_TRUE(drive->UnloadMedium());
    EXPECT_TRUE(writer.drive().TrayOpen());
    EXPECT_FALSE(drive->TestUnitReady());
    // The shift drops the ASCQ, which may vary with the state of the tray, and leaves key 2 with
    // ASC 0x3A: no medium present.
    EXPECT_EQ(drive->LastSense() >> 8, 0x023Au);
    EXPECT_EQ(drive->DiscType(), DISC_UNKNOWN);
    // Free space has no error value of its own: a failed disc query gives 0, just like a full
    // disc.
    EXPECT_EQ(drive->FreeBlocks(), 0u);
    EXPECT_TRUE(drive->LoadMedium());
    // Ready at the first test, so loading the same medium again must leave no attention behind.
    EXPECT_TRUE(drive->TestUnitReady());
}

}  // namespace
