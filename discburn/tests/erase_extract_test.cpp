// Erase and extract jobs against the simulated drive.
#include <fstream>

#include "burner_fixture.h"

namespace discburn_test {
namespace {

using scsi::SimMedium;
using scsi::SimMediumState;

struct EraseCase {
    const char* name;
    SimMedium medium;
    SimMediumState state;
    int quick;
    bool succeeds;
    std::vector<int> opcodes;  // FORMAT UNIT, BLANK, CLOSE and WRITE commands in order (WRITEs counted once)
    // -1 means that BLANK is not expected and its byte 1 goes unchecked. Otherwise the low bits
    // hold the blanking type, 0 for full and 1 for minimal, and 0x10 is the immediate bit, so 0x11
    // is a quick blank that returns before it is done.
    int blankByte1;            // BLANK's byte 1 when sent
};

// The DVD-R row expects the command to be sent and refused: the job starts, sends BLANK and then
// reports failure, so success and opcodes are separate columns.
const EraseCase kErase[] = {
    {"quick DVD+RW", SimMedium::DvdPlusRw, SimMediumState::Blank, 1, true, {0x04, 0x5B}, -1},
    {"full DVD+RW", SimMedium::DvdPlusRw, SimMediumState::Complete, 0, true, {0x04}, -1},
    {"quick DVD-RW", SimMedium::DvdRwRestricted, SimMediumState::Complete, 1, true, {0xA1}, 0x11},
    {"full CD-RW", SimMedium::CdRw, SimMediumState::Appendable, 0, true, {0xA1}, 0x10},
    {"DVD-R", SimMedium::DvdR, SimMediumState::Appendable, 1, false, {0xA1}, 0x11},
    {"quick DVD-RAM", SimMedium::DvdRam, SimMediumState::Complete, 1, true, {0x2A}, -1},
    {"full DVD-RAM", SimMedium::DvdRam, SimMediumState::Complete, 0, true, {0x04}, -1},
};

TEST_F(BurnerTest, EraseFollowsTheDiscType) {
    // Each row gets a fresh library, because the drive list and the callback count would otherwise
    // carry over from the row before.
    for (const auto& c : kErase) {
        SCOPED_TRACE(c.name);
        Restart();
        scsi::SimDriveModel model;
        model.backgroundPolls = 4;
        auto drive = AddDrive(c.medium, c.state, model);
        Start(c.medium == SimMedium::CdRw ? 1 : 0);
        ASSERT_EQ(burner.StartErase(c.quick, RecordCallback, &record), 1);
        ASSERT_TRUE(WaitFor([&] { return burner.TestEraseEnd() == 1; }));
        EXPECT_EQ(record.calls, 1);
        EXPECT_EQ(record.failed, c.succeeds ? 0 : 1);
        EXPECT_EQ(burner.TestEraseSuccess(), c.succeeds ? 1 : 0);
        // An erase has its own end flag; the burn flag must stay 0 even after the erase is over.
        EXPECT_EQ(burner.TestBurnEnd(), 0);
        std::vector<int> ops;
        for (const auto& e : Only(drive->Log(), {0x04, 0xA1, 0x5B, 0x2A})) {
            if (e.opcode() == 0xA1 && c.blankByte1 >= 0) {
                EXPECT_EQ(e.cdb[1], c.blankByte1);
            }
            // Only a run of WRITEs is folded into one entry. The 128 writes of a quick DVD-RAM
            // erase become a single 0x2A, while a FORMAT UNIT or BLANK sent twice would show twice
            // and fail the comparison.
            if (ops.empty() || ops.back() != e.opcode() || e.opcode() != 0x2A) ops.push_back(e.opcode());
        }
        EXPECT_EQ(ops, c.opcodes);
        if (c.medium == SimMedium::DvdRam && c.quick) {
            EXPECT_EQ(Only(drive->Log(), {0x2A}).size(), 128u);
        }
        if (c.succeeds && c.medium != SimMedium::DvdRam && c.medium != SimMedium::DvdPlusRw) {
            EXPECT_EQ(drive->DiscStatus(), 0);
        }
    }
}

TEST_F(BurnerTest, QuickDvdRamEraseFailsOnAWriteError) {
    auto drive = AddDrive(SimMedium::DvdRam, SimMediumState::Complete);
    Start();
    scsi::SimFault fault;
    fault.opcode = 0x2A;
    // Ten writes pass and the eleventh fails with a medium error. The log must then hold exactly
    // 11 writes, which shows that the erase stops at the first failure without a retry.
    fault.skip = 10;
    fault.key = 3;
    fault.asc = 0x0C;
    drive->AddFault(fault);
    ASSERT_EQ(burner.StartErase(1, RecordCallback, &record), 1);
    ASSERT_TRUE(WaitFor([&] { return burner.TestEraseEnd() == 1; }));
    EXPECT_EQ(record.failed, 1);
    EXPECT_EQ(Only(drive->Log(), {0x2A}).size(), 11u);
}

// A disc swapped in the middle of an erase was not erased.
TEST_F(BurnerTest, ChangedMediumFailsTheErase) {
    auto drive = AddDrive(SimMedium::DvdRwRestricted, SimMediumState::Complete);
    Start();
    // Key 6 with code 0x28 is the unit attention for a medium that may have changed. The error
    // code packs key, code and qualifier into one byte each, which gives 0x062800.
    drive->AddFault({.opcode = 0xA1 /* BLANK */, .key = 6, .asc = 0x28});
    ASSERT_EQ(burner.StartErase(1, RecordCallback, &record), 1);
    ASSERT_TRUE(WaitFor([&] { return burner.TestEraseEnd() == 1; }));
    EXPECT_EQ(record.failed, 1);
    EXPECT_EQ(burner.TestEraseSuccess(), 0);
    EXPECT_EQ(burner.GetErrorCode(), 0x062800u);
}

class ExtractTest : public BurnerTest {
protected:
    std::shared_ptr<scsi::SimulatedDrive> drive;
    std::string disc;
    void SetUp() override {
        BurnerTest::SetUp();
        drive = AddDrive(scsi::SimMedium::DvdPlusRw, scsi::SimMediumState::Complete);
        disc = Pattern(10 * 2048, 21);
        // Each sector's first byte is forced to a non-zero value, since a pack start code begins
        // with 0.
        for (size_t i = 0; i < disc.size(); i += 2048) disc[i] = 0x55;  // no accidental pack start
        std::ofstream(drive->ImagePath(), std::ios::binary)
            .write(disc.data(), static_cast<std::streamsize>(disc.size()));
        Start();
    }
    void PutPackAt(int sector) {
        // A 14-byte MPEG-2 pack header (00 00 01 BA), directly followed by the system header start
        // code 00 00 01 BB. The low three bits of 0xF8 give a stuffing length of 0, so the second
        // code sits at offset 14.
        static const unsigned char pack[18] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8, 0, 0, 1, 0xBB};
        // Overwrites 18 bytes in place, so the disc keeps its ten sectors and later offsets do not
        // move.
        disc.replace(sector * 2048, 18, reinterpret_cast<const char*>(pack), 18);
        std::ofstream(drive->ImagePath(), std::ios::binary)
            .write(disc.data(), static_cast<std::streamsize>(disc.size()));
    }
    std::string Extract(int mpegOnly, DWORD start = 0, DWORD count = 10) {
        std::string out = tmp.file("out.bin");
        EXPECT_EQ(burner.StartExtract(out.data(), start, count, mpegOnly, RecordCallback, &record), 1);
        // The callback count is not reset here, so this wait works for one extract per test; a
        // second call would return before its job had finished.
        EXPECT_TRUE(WaitFor([&] { return record.calls > 0; }));
        return testing_support::TempDir::ReadFile(out);
    }
};

TEST_F(ExtractTest, CopiesTheSectors) {
    // Start 2 and count 5 select bytes 4096 to 14335 of the image.
    EXPECT_EQ(Extract(0, 2, 5), disc.substr(2 * 2048, 5 * 2048));
    EXPECT_EQ(record.failed, 0);
    EXPECT_EQ(burner.GetBlocksWritten(), 5u);
    EXPECT_EQ(burner.TestBurnEnd(), 0);
}

TEST_F(ExtractTest, MpegSearchStartsAtThePackWithASystemHeader) {
    PutPackAt(3);
    // The output runs from the pack's sector to the end of the range: sectors 3 to 9, or 14336
    // bytes.
    EXPECT_EQ(Extract(1), disc.substr(3 * 2048));
    EXPECT_EQ(record.failed, 0);
}

TEST_F(ExtractTest, MpegSearchWithoutAPackWritesNothing) {
    EXPECT_EQ(Extract(1), "");
    EXPECT_EQ(record.failed, 0);
    // The counter follows the sectors scanned, not the bytes stored: all 10 count although the
    // file stays empty, and finding nothing is no failure.
    EXPECT_EQ(burner.GetBlocksWritten(), 10u);
}

TEST_F(ExtractTest, ReadFailureFailsTheExtract) {
    scsi::SimFault fault;
    fault.lba = 4;
    fault.key = 3;
    fault.asc = 0x11;
    drive->AddFault(fault);
    // The sectors before the bad one stay in the output, here 0 to 3 or 8192 bytes, even though
    // the job fails.
    EXPECT_EQ(Extract(0), disc.substr(0, 4 * 2048));
    EXPECT_EQ(record.failed, 1);
}

// The sectors after a disc swap are another disc's: the extract stops there.
TEST_F(ExtractTest, ChangedMediumFailsTheExtract) {
    drive->AddFault({.lba = 4, .key = 6, .asc = 0x28});
    EXPECT_EQ(Extract(0), disc.substr(0, 4 * 2048));
    EXPECT_EQ(record.failed, 1);
    EXPECT_EQ(burner.GetErrorCode(), 0x062800u);
}

TEST_F(ExtractTest, OutputThatCannotBeCreated) {
    std::string out = tmp.file("no/such/folder/out.bin");
    EXPECT_EQ(burner.StartExtract(out.data(), 0, 1, 0, RecordCallback, &record), 0);
    // 3 is the Win32 code for a path that was not found. The start itself fails, so no job runs
    // and the callback must stay silent.
    EXPECT_EQ(burner.GetErrorCode(), 3u);
    EXPECT_EQ(record.calls, 0);
}

}  // namespace
}  // namespace discburn_test
