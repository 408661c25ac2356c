// The drive list: simulated drives installed in-process or from the registry.
#include <cstring>

#include "scsi/devices.h"
#include "scsi/sim_drive.h"
#include "testing/temp_dir.h"
#include "win32/registry.h"

namespace {

// Covers the drive list from both of its sources: drives installed in-process, and one drive
// described by registry values that ListDevices picks up. The list outlives a single test, so the
// fixture turns real devices off and empties it first, then deletes the key and empties it again
// afterwards. Tests install or register a drive, list what is there, and open entries to send them
// raw command blocks.
class DevicesTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        scsi::SetRealDevicesEnabled(FALSE);
        scsi::RemoveSimulatedDrives();
    }
    void TearDown() override {
        // If the key stayed behind, the next test's ListDevices call would find a drive that the
        // test never registered.
        RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\kavrion\\KV Lumetra\\SimulatedDrive");
        scsi::RemoveSimulatedDrives();
    }
    static void SetValue(HKEY key, const char* name, const std::string& value) {
        // The size includes the terminating null, which REG_SZ data is expected to carry: "blank"
        // is stored as 6 bytes.
        ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>(value.size() + 1)),
                  ERROR_SUCCESS);
    }
    void Register(const std::string& image, const std::string& medium, const std::string& state) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\kavrion\\KV Lumetra\\SimulatedDrive", 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        SetValue(key, "Image", image);
        SetValue(key, "Medium", medium);
        SetValue(key, "State", state);
        RegCloseKey(key);
    }
    // The block length is the number of bytes listed, so the list must fit in rq.cdb. The reply is
    // dropped, so callers learn only whether the command succeeded.
    static BOOL Send(scsi::Transport& t, std::initializer_list<int> cdb, scsi::Direction dir = scsi::Direction::None,
                     void* data = nullptr, DWORD length = 0) {
        scsi::Request rq;
        int i = 0;
        for (int b : cdb) rq.cdb[i++] = static_cast<BYTE>(b);
        rq.cdbLength = static_cast<BYTE>(i);
        rq.direction = dir;
        rq.data = data;
        rq.dataLength = length;
        scsi::Reply rp;
        return t.Execute(rq, rp);
    }
};

TEST_F(DevicesTest, InstalledDrivesAreListedInOrder) {
    scsi::InstallSimulatedDrive(std::make_shared<scsi::SimulatedDrive>(tmp.file("a.img"), scsi::SimMedium::DvdR));
    scsi::InstallSimulatedDrive(std::make_shared<scsi::SimulatedDrive>(tmp.file("b.img"), scsi::SimMedium::CdR));
    auto list = scsi::ListDevices();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].path, "sim0");
    EXPECT_EQ(list[1].path, "sim1");
    EXPECT_TRUE(list[1].simulated);
    EXPECT_FALSE(list[1].hasAddress);
    DWORD error = 0;
    auto t = scsi::OpenDevice(list[1], &error);
    ASSERT_TRUE(t);
    EXPECT_TRUE(Send(*t, {0x00, 0, 0, 0, 0, 0}));
    scsi::RemoveSimulatedDrives();
    EXPECT_TRUE(Send(*t, {0x00, 0, 0, 0, 0, 0}));  // an open transport keeps its drive
    // A list entry only describes a drive. Once the drive is removed, the old entry no longer
    // opens.
    EXPECT_FALSE(scsi::OpenDevice(list[1], &error));
}

TEST_F(DevicesTest, RegisteredDriveKeepsItsMediumAcrossRuns) {
    const std::string image = tmp.file("registered.img");
    Register(image, "DVD-R", "blank");
    auto list = scsi::ListDevices();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(scsi::ListDevices().size(), 1u);  // installed once
    {
        DWORD error = 0;
        auto t = scsi::OpenDevice(list[0], &error);
        ASSERT_TRUE(t);
        std::vector<BYTE> data(2048 * 16, 0x5A);
        // WRITE(10) of 16 blocks at address 0. The buffer is 16 * 2048 = 32768 bytes, which
        // matches the block count in the command.
        ASSERT_TRUE(Send(*t, {0x2A, 0, 0, 0, 0, 0, 0, 0, 16, 0}, scsi::Direction::Out, data.data(),
                         static_cast<DWORD>(data.size())));
        // Close function 2 ends the session. The status of 2 (complete) expected after the reload
        // depends on it.
        ASSERT_TRUE(Send(*t, {0x5B, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
    }
    // Another run of a program finds the medium as it was left.
    scsi::RemoveSimulatedDrives();
    list = scsi::ListDevices();
    ASSERT_EQ(list.size(), 1u);
    auto drive = scsi::GetSimulatedDrive(0);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->Medium(), scsi::SimMedium::DvdR);
    EXPECT_EQ(drive->DiscStatus(), 2);
    EXPECT_EQ(drive->Tracks().at(0).size, 16u);
}

TEST_F(DevicesTest, UnknownMediumNameInstallsNothing) {
    Register(tmp.file("x.img"), "LaserDisc", "blank");
    // The image path and state are of the kind the previous test registers successfully, so the
    // medium name is what keeps the list empty.
    EXPECT_TRUE(scsi::ListDevices().empty());
}

}  // namespace
