// The SG_IO transport's command and sense mapping, through a fake ioctl.
#include <fcntl.h>
#include <scsi/sg.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "scsi/devices.h"
#include "scsi/sgio.h"
#include "testing/temp_dir.h"

namespace {

// Stands in for the kernel's SG_IO call, so that the transport's mapping can be tested without a
// drive. A test resets the global g_fake, sets the outcome it wants, and runs a request through
// SgIoTransport. Fake then records the header and command block it was given and plays that
// outcome back, and the test checks both the recording and the Reply. The drive list tests at the
// end work on a made-up sysfs tree and, when enabled, on a real drive.
struct FakeIoctl {
    sg_io_hdr_t seen{};
    BYTE cdb[16]{};
    int result = 0;
    int error = 0;
    BYTE status = 0;
    unsigned short host = 0;
    BYTE sense[32]{};
    BYTE senseLength = 0;
    int resid = 0;
};
FakeIoctl g_fake;

int Fake(int, unsigned long request, void* argument) {
    // The comma operator sets errno first and then yields -1, the way a failing ioctl reports its
    // error.
    if (request != SG_IO) return errno = ENOTTY, -1;
    auto* h = static_cast<sg_io_hdr_t*>(argument);
    // Copied before any output field is filled in, so seen holds just what the transport passed.
    g_fake.seen = *h;
    // The header holds only a pointer to the command block, so the bytes are copied while the
    // caller's buffer is still alive. The recording has room for 16 bytes.
    std::memcpy(g_fake.cdb, h->cmdp, h->cmd_len);
    if (g_fake.result) return errno = g_fake.error, -1;
    h->status = g_fake.status;
    h->host_status = g_fake.host;
    h->sb_len_wr = g_fake.senseLength;
    std::memcpy(h->sbp, g_fake.sense, g_fake.senseLength);
    h->resid = g_fake.resid;
    // Only the bytes that count as transferred are filled. With 64 requested and a residue of 28,
    // 36 bytes become 0xAB. The residue must not exceed the transfer length, or the unsigned size
    // would wrap.
    if (h->dxfer_direction == SG_DXFER_FROM_DEV && h->dxfer_len)
        std::memset(h->dxferp, 0xAB, h->dxfer_len - g_fake.resid);
    return 0;
}

// Fake ignores the descriptor, but opening /dev/null gives the transport a valid one.
int DummyFd() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(SgIoTransport, FillsTheHeaderFromTheRequest) {
    g_fake = FakeIoctl();
    g_fake.resid = 28;
    scsi::SgIoTransport t(DummyFd(), Fake);
    BYTE buffer[64];
    scsi::Request rq;
    rq.cdb[0] = 0x12;
    rq.cdb[4] = 64;
    rq.cdbLength = 6;
    rq.direction = scsi::Direction::In;
    rq.data = buffer;
    rq.dataLength = sizeof(buffer);
    scsi::Reply rp;
    EXPECT_TRUE(t.Execute(rq, rp));
    EXPECT_EQ(g_fake.seen.interface_id, 'S');
    EXPECT_EQ(g_fake.seen.dxfer_direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(g_fake.seen.cmd_len, 6);
    EXPECT_EQ(g_fake.seen.mx_sb_len, 32);
    // SG_IO time-outs are in milliseconds, so a request that sets none gets two minutes.
    EXPECT_EQ(g_fake.seen.timeout, 120000u);
    EXPECT_EQ(g_fake.seen.dxfer_len, 64u);
    EXPECT_EQ(g_fake.cdb[0], 0x12);
    EXPECT_EQ(g_fake.cdb[4], 64);
    // The residue is subtracted from the requested length: 64 - 28 = 36.
    EXPECT_EQ(rp.transferred, 36u);
    EXPECT_EQ(rp.senseLength, 0);
}

TEST(SgIoTransport, DirectionsMapToSgConstants) {
    struct Case {
        scsi::Direction direction;
        int expected;
    } cases[] = {{scsi::Direction::None, SG_DXFER_NONE},
                 {scsi::Direction::Out, SG_DXFER_TO_DEV},
                 {scsi::Direction::In, SG_DXFER_FROM_DEV}};
    for (const auto& c : cases) {
        g_fake = FakeIoctl();
        scsi::SgIoTransport t(DummyFd(), Fake);
        BYTE buffer[2048] = {};
        scsi::Request rq;
        rq.cdbLength = 10;
        rq.cdb[0] = 0x2A;
        rq.direction = c.direction;
        rq.data = buffer;
        rq.dataLength = sizeof(buffer);
        scsi::Reply rp;
        t.Execute(rq, rp);
        EXPECT_EQ(g_fake.seen.dxfer_direction, c.expected);
        // The request carries a buffer and a length of 2048 in all three cases. For None the
        // transport must still pass a length of 0.
        EXPECT_EQ(g_fake.seen.dxfer_len, c.direction == scsi::Direction::None ? 0u : 2048u);
    }
}

TEST(SgIoTransport, CheckConditionKeepsFixedSense) {
    g_fake = FakeIoctl();
    g_fake.status = 0x02;
    g_fake.senseLength = 18;
    // 0x70 marks fixed-format sense, which has the key in byte 2 and the additional code in byte
    // 12.
    g_fake.sense[0] = 0x70;
    g_fake.sense[2] = 0x05;
    g_fake.sense[12] = 0x24;
    scsi::SgIoTransport t(DummyFd(), Fake);
    scsi::Request rq;
    rq.cdbLength = 6;
    scsi::Reply rp;
    EXPECT_FALSE(t.Execute(rq, rp));
    // A check condition is the drive's own answer, so the command counts as delivered although
    // Execute returns FALSE.
    EXPECT_TRUE(rp.delivered);
    EXPECT_EQ(rp.status, 0x02);
    EXPECT_EQ(rp.SenseKey(), 5);
    EXPECT_EQ(rp.Asc(), 0x24);
}

TEST(SgIoTransport, DescriptorSenseIsTurnedIntoFixedSense) {
    g_fake = FakeIoctl();
    g_fake.status = 0x02;
    g_fake.senseLength = 8;
    // Descriptor format (0x72) packs key, ASC and ASCQ into bytes 1 to 3. The transport moves them
    // to their fixed-format places, so that callers need to read only one layout.
    const BYTE descriptor[8] = {0x72, 0x06, 0x28, 0x00, 0, 0, 0, 0};
    std::memcpy(g_fake.sense, descriptor, sizeof(descriptor));
    scsi::SgIoTransport t(DummyFd(), Fake);
    scsi::Request rq;
    rq.cdbLength = 6;
    scsi::Reply rp;
    t.Execute(rq, rp);
    EXPECT_EQ(rp.sense[0], 0x70);
    EXPECT_EQ(rp.SenseKey(), 6);
    EXPECT_EQ(rp.Asc(), 0x28);
    EXPECT_EQ(rp.Ascq(), 0x00);
}

TEST(SgIoTransport, FailuresBeforeTheDriveAreNotDelivered) {
    struct Case {
        int result, error;
        unsigned short host;
        DWORD osError;
    } cases[] = {
        {-1, ENOMEDIUM, 0, 21},  // ERROR_NOT_READY
        {-1, EACCES, 0, 5},      // ERROR_ACCESS_DENIED
        {-1, EIO, 0, 1117},      // ERROR_IO_DEVICE
        {0, 0, 0x03, 121},       // adapter time-out: ERROR_SEM_TIMEOUT
        {0, 0, 0x01, 1117},      // no connection
    };
    // The first three cases fail in the ioctl itself and are mapped from errno. The last two
    // return 0 from it, so the transport must also look at the host status to see that the drive
    // was not reached.
    for (const auto& c : cases) {
        g_fake = FakeIoctl();
        g_fake.result = c.result;
        g_fake.error = c.error;
        g_fake.host = c.host;
        scsi::SgIoTransport t(DummyFd(), Fake);
        scsi::Request rq;
        rq.cdbLength = 6;
        scsi::Reply rp;
        EXPECT_FALSE(t.Execute(rq, rp));
        EXPECT_FALSE(rp.delivered);
        EXPECT_EQ(rp.osError, c.osError) << c.error << " " << c.host;
    }
}

TEST(SgIoTransport, RejectsAnEmptyCommandBlock) {
    scsi::SgIoTransport t(DummyFd(), Fake);
    // The command length is left at its default, and the transport answers 87,
    // ERROR_INVALID_PARAMETER.
    scsi::Request rq;
    scsi::Reply rp;
    EXPECT_FALSE(t.Execute(rq, rp));
    EXPECT_EQ(rp.osError, 87u);
}

TEST(OpticalDriveList, ReadsNodesAndAddressesFromSysfs) {
    testing_support::TempDir tmp;
    namespace fs = std::filesystem;
    const fs::path sys = tmp.path() + "/block";
    const fs::path devices = tmp.path() + "/devices";
    fs::create_directories(devices / "target1:0:0" / "1:0:0:0");
    fs::create_directories(devices / "target3:0:2" / "3:0:2:1");
    // Three rules are at work: sda is left out because it is not an sr node, numbers sort by value
    // so that sr2 comes before sr10, where a plain text sort would reverse them, and a node
    // without a link still counts.
    for (const char* n : {"sr10", "sr2", "sda"}) fs::create_directories(sys / n);
    // The address comes from the name of the link's target, host:channel:target:lun. Here 3:0:2:1
    // gives host 3, target 2 and lun 1.
    fs::create_symlink(devices / "target3:0:2" / "3:0:2:1", sys / "sr10" / "device");
    fs::create_symlink(devices / "target1:0:0" / "1:0:0:0", sys / "sr2" / "device");
    fs::create_directories(sys / "sr7");  // no device link: listed without an address

    auto list = scsi::ListOpticalDrives(sys.string(), "/dev");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].path, "/dev/sr2");
    EXPECT_TRUE(list[0].hasAddress);
    EXPECT_EQ(list[0].host, 1);
    EXPECT_EQ(list[1].path, "/dev/sr7");
    EXPECT_FALSE(list[1].hasAddress);
    EXPECT_EQ(list[2].path, "/dev/sr10");
    EXPECT_EQ(list[2].host, 3);
    EXPECT_EQ(list[2].target, 2);
    EXPECT_EQ(list[2].lun, 1);
}

// Runs only on a machine with an optical drive: INQUIRY reports a CD/DVD device.
TEST(SgIoTransport, RealDriveAnswersInquiry) {
    auto list = scsi::ListOpticalDrives();
    // Having a drive is not enough. The variable must be set too, so an ordinary run leaves real
    // hardware alone.
    if (list.empty() || !std::getenv("LUMETRA_REAL_DRIVE_TEST"))
        GTEST_SKIP() << "no optical drive (or LUMETRA_REAL_DRIVE_TEST unset)";
    DWORD error = 0;
    auto t = scsi::OpenDevice(list[0], &error);
    ASSERT_TRUE(t) << error;
    BYTE buffer[36] = {};
    scsi::Request rq;
    rq.cdb[0] = 0x12;
    rq.cdb[4] = sizeof(buffer);
    rq.cdbLength = 6;
    rq.direction = scsi::Direction::In;
    rq.data = buffer;
    rq.dataLength = sizeof(buffer);
    scsi::Reply rp;
    ASSERT_TRUE(t->Execute(rq, rp));
    // The low five bits are the device type. The mask drops the qualifier held in the upper three.
    EXPECT_EQ(buffer[0] & 0x1F, 5);
}

}  // namespace
