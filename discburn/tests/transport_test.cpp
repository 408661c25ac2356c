// The drive table of both enumeration routes and the pass-through mapping.
#include "../src/burn_state.h"
#include "../src/drive_transport.h"
#include "burner_fixture.h"
#include "discburn/burn_hooks.h"

namespace discburn_test {
namespace {

// Message boxes shown during a test, each as text, a bar and the caption; a null caption leaves
// nothing after the bar.
std::vector<std::string> g_boxes;
int RecordBox(HWND, const char* text, const char* caption, UINT) {
    g_boxes.push_back(std::string(text) + "|" + (caption ? caption : ""));
    return 1;
}

class TransportTest : public BurnerTest {
protected:
    // The tests call the transport functions on this drive directly, so the fixture has to set up
    // its lock before the first command and destroy it afterwards.
    discburn::MmcDrive drive;
    void SetUp() override {
        BurnerTest::SetUp();
        InitializeCriticalSection(&drive.commandLock);
        g_boxes.clear();
        discburn::SetMessageBoxHook(RecordBox);
    }
    void TearDown() override {
        // The handle is released while the simulated drives are still installed; the base class
        // removes them last.
        drive.handle.reset();
        DeleteCriticalSection(&drive.commandLock);
        discburn::SetMessageBoxHook(nullptr);
        BurnerTest::TearDown();
    }
    // Adds a drive that opens but never answers INQUIRY; the high repeat count keeps the fault
    // active through the whole enumeration.
    std::shared_ptr<scsi::SimulatedDrive> Silent() {
        auto d = AddDrive(scsi::SimMedium::DvdR);
        scsi::SimFault mute;
        mute.opcode = 0x12;
        mute.kind = scsi::SimFaultKind::Transport;
        mute.times = 1000;
        d->AddFault(mute);
        return d;
    }
};

TEST_F(TransportTest, PassThroughRouteListsEveryDriveThatOpens) {
    AddDrive(scsi::SimMedium::DvdR);
    Silent();
    AddDrive(scsi::SimMedium::CdR);
    ASSERT_EQ(discburn::EnumerateDrives(drive), 1);
    EXPECT_EQ(drive.ready, 1);
    EXPECT_EQ(drive.passThrough, 1);
    ASSERT_EQ(drive.tableCount, 3);
    EXPECT_STREQ(drive.table[0].name, "sim0 LUMETRA  SIM DVD WRITER  ");
    EXPECT_STREQ(drive.table[1].name, "");  // no answer: listed with empty texts
    EXPECT_STREQ(drive.table[2].name, "sim2 LUMETRA  SIM DVD WRITER  ");
    // Drives without a SCSI address are numbered as adapters of their own.
    EXPECT_EQ(drive.table[0].adapter, 0);
    EXPECT_EQ(drive.table[1].adapter, 1);
    EXPECT_EQ(drive.table[2].adapter, 2);
    // A drive that gave no answer keeps its place in the table but cannot be selected, and neither
    // can index 3, one past the end.
    EXPECT_EQ(discburn::SelectDrive(drive, 1), 0);
    EXPECT_EQ(discburn::SelectDrive(drive, 3), 0);
    EXPECT_EQ(discburn::SelectDrive(drive, 2), 1);
    EXPECT_STREQ(drive.product, "SIM DVD WRITER  ");
}

TEST_F(TransportTest, AspiRouteListsOnlyAnsweringDrives) {
    AddDrive(scsi::SimMedium::DvdR);
    Silent();
    AddDrive(scsi::SimMedium::CdR);
    ASSERT_EQ(discburn::EnumerateDrivesAspi(drive), 1);
    ASSERT_EQ(drive.tableCount, 2);
    // The silent drive takes no slot on this route, so the third drive moves up to index 1.
    EXPECT_STREQ(drive.table[1].name, "sim2 LUMETRA  SIM DVD WRITER  ");
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(TransportTest, AspiRouteWithoutDrivesShowsItsErrorBox) {
    EXPECT_EQ(discburn::EnumerateDrivesAspi(drive), 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "No ASPI managers were found!!|");
}

TEST_F(TransportTest, FailedCommandKeepsItsSenseAndTargetStatus) {
    auto sim = AddDrive(scsi::SimMedium::DvdR);
    ASSERT_EQ(discburn::EnumerateDrives(drive), 1);
    ASSERT_EQ(discburn::SelectDrive(drive, 0), 1);
    scsi::SimFault busy;
    busy.opcode = 0x00;
    busy.kind = scsi::SimFaultKind::Busy;
    sim->AddFault(busy);
    discburn::ScsiRequest rq = {};
    rq.SRB_CDBLen = 6;
    // The zeroed request is a TEST UNIT READY, opcode 0x00, and so meets the busy fault.
    EXPECT_EQ(discburn::SendCommand(drive, rq), discburn::SS_ERR);
    EXPECT_EQ(rq.SRB_TargStat, scsi::kStatusBusy);
    EXPECT_EQ(drive.busy, 1);
    rq = {};
    rq.SRB_CDBLen = 6;
    rq.CDBByte[0] = 0x77;  // unknown to the drive
    EXPECT_EQ(discburn::SendCommand(drive, rq), discburn::SS_ERR);
    // The busy flag describes the latest command only, so this different failure resets it.
    EXPECT_EQ(drive.busy, 0);
    EXPECT_EQ(drive.sense[2], 5);
    // Key 5 with code 0x20 is an invalid operation code.
    EXPECT_EQ(drive.lastSense, 0x052000u);
    rq = {};
    rq.SRB_CDBLen = 6;
    EXPECT_EQ(discburn::SendCommand(drive, rq), discburn::SS_COMP);
    EXPECT_EQ(drive.sense[12], 0);
    // Success clears the sense buffer but not lastSense, so an earlier failure can still be
    // reported after later commands have worked.
    EXPECT_EQ(drive.lastSense, 0x052000u);
}

}  // namespace
}  // namespace discburn_test
