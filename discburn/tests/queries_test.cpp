// The drive list, capabilities, speeds and disc figures.
#include <fstream>
#include <random>

#include "scsi/devices.h"

#include "burner_fixture.h"

namespace discburn_test {
namespace {

using scsi::SimMedium;
using scsi::SimMediumState;

// A drive with every DVD feature switched off, which leaves CD writing.
scsi::SimDriveModel CdWriter() {
    scsi::SimDriveModel m;
    std::snprintf(m.product, sizeof(m.product), "SIM CD WRITER");
    m.dvdPlus = m.dvdPlusDl = m.dvdDash = m.dvdDashDl = m.dvdRam = false;
    return m;
}

scsi::SimDriveModel Reader() {
    // Starts from the CD writer so that the DVD features are off as well, then takes away CD
    // writing.
    scsi::SimDriveModel m = CdWriter();
    std::snprintf(m.product, sizeof(m.product), "SIM READER");
    m.cdWrite = false;
    return m;
}

TEST_F(BurnerTest, DriveListFollowsTheBurnMode) {
    AddDrive(SimMedium::DvdPlusRw);
    AddDrive(SimMedium::CdR, SimMediumState::Blank, CdWriter());
    AddDrive(SimMedium::DvdRom, SimMediumState::Complete, Reader());
    ASSERT_EQ(burner.Initialize(), 1);
    // Modes 0 and 4 list only the DVD writer, mode 1 adds the CD writer, and modes 2 and 3 list
    // the reader too. Unknown modes are stored as given but list nothing. A name is the device
    // name, the vendor padded to 8 characters and the product padded to 16, joined by single
    // spaces; hence the two spaces after the seven-letter vendor.
    const struct {
        unsigned char mode;
        std::vector<std::string> names;
    } cases[] = {
        {0, {"sim0 LUMETRA  SIM DVD WRITER  "}},
        {1, {"sim0 LUMETRA  SIM DVD WRITER  ", "sim1 LUMETRA  SIM CD WRITER   "}},
        {2, {"sim0 LUMETRA  SIM DVD WRITER  ", "sim1 LUMETRA  SIM CD WRITER   ", "sim2 LUMETRA  SIM READER      "}},
        {3, {"sim0 LUMETRA  SIM DVD WRITER  ", "sim1 LUMETRA  SIM CD WRITER   ", "sim2 LUMETRA  SIM READER      "}},
        {4, {"sim0 LUMETRA  SIM DVD WRITER  "}},
        {5, {}},
        {200, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        burner.SetBurnMode(c.mode);
        EXPECT_EQ(burner.GetBurnMode(), c.mode);
        ASSERT_EQ(burner.GetDriveCount(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) {
            const char* name = burner.GetDriveName(static_cast<unsigned char>(i));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(std::string(name), c.names[i]);
        }
        // The count itself is the first index out of range: no name, and no selection.
        EXPECT_EQ(burner.GetDriveName(static_cast<unsigned char>(c.names.size())), nullptr);
        EXPECT_EQ(burner.ChooseDrive(static_cast<unsigned char>(c.names.size())), 0);
    }
    // The last mode of the table lists no drives, yet index 2 still answers here. Firmware
    // versions are therefore looked up among all drives, not in the list of the current mode.
    ASSERT_NE(burner.GetFirmwareVersion(2), nullptr);
    EXPECT_EQ(std::string(burner.GetFirmwareVersion(2)), "1.00SIMULATED   ");
    EXPECT_EQ(burner.GetFirmwareVersion(3), nullptr);
}

TEST_F(BurnerTest, InstancesShareTheSelectedDrive) {
    AddDrive(SimMedium::DvdPlusRw);
    AddDrive(SimMedium::CdR, SimMediumState::Blank, CdWriter());
    Start(0, 0);
    CKVVideoDVD cd;
    cd.SetBurnMode(1);
    CKVVideoDVD copy;
    // Assignment carries the burn mode along, while the selected drive is common to all instances
    // and needs no copying.
    copy = cd;
    EXPECT_EQ(copy.GetBurnMode(), 1);
    // Type 10 is the DVD+RW in drive 0, chosen by Start; after the other instance's choice the
    // same call gives 2, the CD-R.
    EXPECT_EQ(burner.GetDiscType(), 10);
    ASSERT_EQ(cd.ChooseDrive(1), 1);
    EXPECT_EQ(burner.GetDiscType(), 2);  // the other instance's choice holds for both
    EXPECT_EQ(burner.IsDVDWriter(), 0);
}

TEST_F(BurnerTest, InquiryControlCharactersShowAsSpaces) {
    scsi::SimDriveModel m;
    std::snprintf(m.vendor, sizeof(m.vendor), "LU\tMETRA");
    // An octal escape takes at most three digits, so the B after \001 is a character of its own.
    std::snprintf(m.product, sizeof(m.product), "A\001B");
    AddDrive(SimMedium::DvdR, SimMediumState::Blank, m);
    Start();
    EXPECT_STREQ(burner.GetDriveName(0), "sim0 LU METRA A B             ");
}

TEST_F(BurnerTest, CapabilitiesOfADvdWriter) {
    AddDrive(SimMedium::DvdR);
    Start();
    // The valid disc codes are 1 to 19; the values on either side must be refused, not looked up.
    EXPECT_EQ(burner.SupportDisc(0), 0);
    EXPECT_EQ(burner.SupportDisc(20), 0);
    for (int c = 1; c <= 19; ++c) EXPECT_EQ(burner.SupportDisc(static_cast<unsigned char>(c)), 1) << c;
    EXPECT_EQ(burner.IsDVDWriter(), 1);
}

TEST_F(BurnerTest, PlusFeatureCountsForPlusRAndPlusRwAlike) {
    scsi::SimDriveModel m;
    // Leaves DVD+R/+RW as the only DVD feature. The codes 1, 2, 3, 8, 11 and 12 appear in neither
    // list below, so this test says nothing about them.
    m.dvdDash = m.dvdDashDl = m.dvdRam = m.dvdPlusDl = false;
    AddDrive(SimMedium::DvdPlusR, SimMediumState::Blank, m);
    Start();
    for (int c : {6, 7, 16, 17}) EXPECT_EQ(burner.SupportDisc(static_cast<unsigned char>(c)), 1) << c;
    for (int c : {4, 5, 9, 10, 13, 14, 15, 18, 19})
        EXPECT_EQ(burner.SupportDisc(static_cast<unsigned char>(c)), 0) << c;
}

TEST_F(BurnerTest, WriteSpeeds) {
    scsi::SimDriveModel m;
    m.writeSpeeds = {11080, 8310, 5540};
    AddDrive(SimMedium::DvdR, SimMediumState::Blank, m);
    scsi::SimDriveModel many;
    many.writeSpeeds.clear();
    // Twelve speeds from 16620 down to 1385, two more than the library keeps. The first ten
    // survive, so index 9 holds 3 * 1385 = 4155.
    for (int i = 12; i > 0; --i) many.writeSpeeds.push_back(static_cast<WORD>(i * 1385));
    AddDrive(SimMedium::DvdR, SimMediumState::Blank, many);
    Start();
    EXPECT_EQ(burner.GetWriteSpeedCount(), 3);
    EXPECT_EQ(burner.GetWriteSpeed(0), 11080);
    // An index beyond the list gives the last, slowest entry.
    EXPECT_EQ(burner.GetWriteSpeed(200), 5540);
    EXPECT_EQ(burner.GetCurWriteSpeed(), 11080);
    EXPECT_EQ(burner.GetCurReadSpeed(), 0);
    burner.SetWriteSpeed(5540);
    EXPECT_EQ(burner.GetCurWriteSpeed(), 5540);
    burner.SetWriteSpeed(0);
    // The log is read before drive 1 is chosen and holds one SET CD SPEED for each SetWriteSpeed
    // call, so reading the current speed sends none.
    auto speeds = Only(drives[0]->Log(), {0xBB});
    ASSERT_EQ(speeds.size(), 2u);
    // Bytes 2 and 3 are the read speed and bytes 4 and 5 the write speed, high byte first. 5540 is
    // 0x15A4; a requested 0 goes out as 0xFFFF, the value for the drive's maximum.
    EXPECT_EQ(std::vector<int>(speeds[0].cdb + 2, speeds[0].cdb + 6), (std::vector<int>{0xFF, 0xFF, 0x15, 0xA4}));
    EXPECT_EQ(std::vector<int>(speeds[1].cdb + 2, speeds[1].cdb + 6), (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_EQ(burner.ChooseDrive(1), 1);
    EXPECT_EQ(burner.GetWriteSpeedCount(), 10);
    EXPECT_EQ(burner.GetWriteSpeed(9), 3 * 1385);
}

TEST_F(BurnerTest, DriveWithoutGetConfigurationReportsCdTypes) {
    scsi::SimDriveModel m;
    m.getConfiguration = false;
    const struct {
        SimMedium medium;
        // Without GET CONFIGURATION only rewritable and write-once discs can be told apart:
        // rewritable ones report 3 and the others 2, so a DVD+RW passes for a CD-RW and a DVD-R
        // for a CD-R.
        int type;
    } cases[] = {{SimMedium::CdR, 2}, {SimMedium::CdRw, 3}, {SimMedium::DvdPlusRw, 3}, {SimMedium::DvdR, 2}};
    for (const auto& c : cases) {
        Restart();
        AddDrive(c.medium, SimMediumState::Blank, m);
        Start(3);
        EXPECT_EQ(burner.GetDiscType(), c.type);
    }
    // The failed ATIP query of the DVD left its sense; commands that succeed
    // since leave it as it is.
    EXPECT_EQ(burner.TestUnitReady(), 1);
    // Reading the error code also clears it, so the second read gives 0. 0x052400 is an illegal
    // request with an invalid field in the command.
    EXPECT_EQ(burner.GetErrorCode(), 0x052400u);
    EXPECT_EQ(burner.GetErrorCode(), 0u);
}

TEST_F(BurnerTest, DiscFigures) {
    auto blank = AddDrive(SimMedium::DvdR);
    auto plusRw = AddDrive(SimMedium::DvdPlusRw, SimMediumState::Complete);
    plusRw->SetCapacity(2295104);
    // An ISO 9660 primary volume descriptor of 100000 blocks at sector 16.
    std::string pvd(2048, '\0');
    pvd[0] = 1;
    pvd.replace(1, 5, "CD001");
    // The volume size is stored at offset 80, low byte first: 100000 is 0x0186A0, so the bytes are
    // A0 86 01, and byte 83 stays 0 from the fill.
    pvd[80] = static_cast<char>(100000 & 0xFF);
    pvd[81] = static_cast<char>((100000 >> 8) & 0xFF);
    pvd[82] = static_cast<char>(100000 >> 16);
    std::ofstream out(plusRw->ImagePath(), std::ios::binary);
    out.seekp(16 * 2048);
    out.write(pvd.data(), 2048);
    // Closing flushes the descriptor to the image before the burner reads it.
    out.close();
    Start();
    EXPECT_EQ(burner.GetDiscType(), 5);
    EXPECT_EQ(burner.GetDiscStatus(), 0);
    EXPECT_EQ(burner.IsErasable(), 0);
    // An empty disc has no recorded blocks, so its free space is the whole capacity.
    EXPECT_EQ(burner.GetTotalDiscBlock(), 0u);
    EXPECT_EQ(burner.GetFreeDiscBlock(), blank->Capacity());
    ASSERT_EQ(burner.ChooseDrive(1), 1);
    EXPECT_EQ(burner.GetDiscType(), 10);
    EXPECT_EQ(burner.IsErasable(), 1);
    // The rewritable disc's figures come from the file system: 2295104 blocks of capacity less the
    // volume's 100000 leave 2195104.
    EXPECT_EQ(burner.GetFreeDiscBlock(), 2195104u);
    EXPECT_EQ(burner.GetTotalDiscBlock(), 100000u);
}

TEST_F(BurnerTest, RecordedBlocksOfAnAppendableDisc) {
    auto drive = AddDrive(SimMedium::DvdPlusR, SimMediumState::Appendable);
    drive->SetRecordedBlocks(5000, 2);
    Start();
    EXPECT_EQ(burner.GetDiscStatus(), 1);
    // Both arguments count: 5000 blocks times 2 make 10000 recorded blocks, and the free space is
    // what remains of the capacity.
    EXPECT_EQ(burner.GetTotalDiscBlock(), 10000u);
    EXPECT_EQ(burner.GetFreeDiscBlock(), drive->Capacity() - 10000u);
}

TEST_F(BurnerTest, WriteParametersFollowTheBlockDescriptorAndBufferUnderrunSupport) {
    // The parameter list is an 8-byte mode header plus the 52-byte write parameters page, 60 in
    // all; a block descriptor adds 8 and makes it 68. Either sign of buffer underrun support, bufe
    // or page30, is enough to set bit 0x40, and only the last row has neither.
    const struct {
        bool descriptor, bufe, page30;
        int selectLength;
        int bufeBit;
    } cases[] = {{false, true, true, 60, 0x40},
                 {true, true, true, 68, 0x40},
                 {false, false, true, 60, 0x40},
                 {false, false, false, 60, 0}};
    for (const auto& c : cases) {
        Restart();
        scsi::SimDriveModel m;
        m.blockDescriptor = c.descriptor;
        m.bufe = c.bufe;
        m.page30 = c.page30;
        auto drive = AddDrive(SimMedium::DvdPlusR, SimMediumState::Blank, m);
        Start();
        const std::string image = Pattern(4096, 1);
        std::string path = tmp.file("wp.img");
        testing_support::TempDir::WriteFile(path, image);
        ASSERT_EQ(burner.StartBurnUDF(path.data(), RecordCallback, &record, 0, 0, window), 1);
        ASSERT_TRUE(WaitFor([&] { return burner.TestBurnEnd() == 1; }));
        EXPECT_EQ(burner.TestBurnSuccess(), 1);
        auto selects = Only(drive->Log(), {0x55});
        ASSERT_FALSE(selects.empty());
        for (const auto& s : selects) {
            EXPECT_EQ(s.status, 0);
            // Byte 8 is the low byte of MODE SELECT's parameter list length, which is enough for
            // lengths below 256.
            EXPECT_EQ(s.cdb[8], c.selectLength);
        }
        const auto page = drive->WriteParametersPage();
        EXPECT_EQ(page[2] & 0x40, c.bufeBit);
        EXPECT_EQ(page[3] & 0xC0, 0xC0);  // DVD+R is written multi-session
    }
}

TEST_F(BurnerTest, MediumHandling) {
    auto drive = AddDrive(SimMedium::DvdR);
    Start();
    EXPECT_EQ(burner.LockMedium(), 1);
    EXPECT_TRUE(drive->Locked());
    // The medium is still locked at this point, and a locked tray would not open.
    EXPECT_EQ(burner.UnloadMedium(), 1);  // allows removal first
    EXPECT_TRUE(drive->TrayOpen());
    EXPECT_EQ(burner.TestUnitReady(), 0);
    // With the tray open the type falls back to 0, and after the medium change below it becomes
    // 10: the type follows the disc now in the drive, not the one seen at selection.
    EXPECT_EQ(burner.GetDiscType(), 0);
    EXPECT_EQ(burner.LoadMedium(), 1);
    EXPECT_EQ(burner.TestUnitReady(), 1);
    drive->ChangeMedium(SimMedium::DvdPlusRw, SimMediumState::Blank);
    EXPECT_EQ(burner.TestUnitReady(), 1);  // the unit attention is retried once
    EXPECT_EQ(burner.GetDiscType(), 10);
}

TEST_F(BurnerTest, MembersBeforeInitializeDoNothing) {
    EXPECT_EQ(burner.GetDriveCount(), 0);
    EXPECT_EQ(burner.GetDriveName(0), nullptr);
    EXPECT_EQ(burner.TestUnitReady(), 0);
    EXPECT_EQ(burner.StartErase(1, RecordCallback, &record), 0);
    // A refused start leaves no error code behind, so callers must look at the return value.
    EXPECT_EQ(burner.GetErrorCode(), 0u);
    EXPECT_EQ(burner.Uninitialize(), 1);
}

TEST_F(BurnerTest, NoDriveMeansNoCommands) {
    // Initialization succeeds with an empty list; having no drive is not an error.
    ASSERT_EQ(burner.Initialize(), 1);
    EXPECT_EQ(burner.GetDriveCount(), 0);
    EXPECT_EQ(burner.TestUnitReady(), 0);
    EXPECT_EQ(burner.GetDiscType(), 0);
}

// A drive whose every answer is random: the queries must read only what arrived.
class GarbageDrive : public scsi::SimulatedDrive {
public:
    GarbageDrive(const std::string& image, unsigned seed) : SimulatedDrive(image, scsi::SimMedium::DvdR), rng_(seed) {}
    BOOL Execute(const scsi::Request& rq, scsi::Reply& rp) override {
        rp = scsi::Reply();
        // The command always counts as delivered, so the random part is the answer and never the
        // transport.
        rp.delivered = TRUE;
        if (rq.direction == scsi::Direction::In && rq.data) {
            auto* out = static_cast<BYTE*>(rq.data);
            // The whole buffer is filled although fewer bytes may be reported below. Code that
            // reads past the transferred count then meets random values instead of zeros.
            for (DWORD i = 0; i < rq.dataLength; ++i) out[i] = static_cast<BYTE>(rng_());
            // The modulus is one more than the length, so both an empty and a complete transfer
            // can occur.
            rp.transferred = rq.dataLength ? static_cast<DWORD>(rng_() % (rq.dataLength + 1)) : 0;
        }
        // INQUIRY is spared, so it never ends in a check condition, though its bytes and length
        // are still random. Of the other commands about one in four fails, with random sense data.
        if (rq.cdb[0] != 0x12 && rng_() % 4 == 0) {
            rp.status = scsi::kStatusCheckCondition;
            scsi::MakeFixedSense(rp, static_cast<BYTE>(rng_() % 16), static_cast<BYTE>(rng_()),
                                 static_cast<BYTE>(rng_()));
        }
        return rp.Good();
    }

private:
    std::mt19937 rng_;
};

TEST_F(BurnerTest, RandomDriveAnswersAreReadSafely) {
    for (unsigned seed = 1; seed <= 100; ++seed) {
        // The drive is installed directly and not through AddDrive, so the fixture's drive list
        // stays empty and only the library has to be reset.
        TearDown();
        SetUp();
        scsi::InstallSimulatedDrive(std::make_shared<GarbageDrive>(tmp.file("g.img"), seed));
        ASSERT_EQ(burner.Initialize(), 1);
        for (unsigned char mode = 0; mode < 5; ++mode) {
            burner.SetBurnMode(mode);
            burner.GetDriveCount();
        }
        // Mode 2 also lists drives that cannot write, so the random feature answers matter less to
        // whether index 0 exists. The result of the choice is not checked; the queries must cope
        // either way.
        burner.SetBurnMode(2);
        burner.ChooseDrive(0);
        burner.GetDiscType();
        burner.GetDiscStatus();
        burner.IsErasable();
        burner.GetTotalDiscBlock();
        burner.GetFreeDiscBlock();
        // The list limit must hold whatever number of speeds the random answer claims.
        EXPECT_LE(burner.GetWriteSpeedCount(), 10);
        burner.GetWriteSpeed(255);
        burner.GetCurWriteSpeed();
        burner.GetErrorCode();
    }
}

}  // namespace
}  // namespace discburn_test
