// The simulated MMC drive, driven with hand-built command blocks.
#include "scsi/sim_drive.h"

#include <array>
#include <initializer_list>
#include <vector>

#include "testing/temp_dir.h"

namespace {

using scsi::SimMedium;
using scsi::SimMediumState;

// Drives a simulated optical writer through raw command blocks and checks its data, its sense
// codes and the state of the disc. The fixture keeps one drive, which Make builds for a given
// medium, state and model, and the helpers all pass their commands through Send, which returns the
// success flag together with the reply. State builds up inside the drive from one command to the
// next, such as write parameters, the next writable address and open tracks, so the order of
// commands within a test matters.
struct Result {
    BOOL ok;
    scsi::Reply reply;
    BYTE key() const { return reply.SenseKey(); }
    BYTE asc() const { return reply.Asc(); }
};

class SimDriveTest : public testing_support::TempDirTest {
protected:
    std::unique_ptr<scsi::SimulatedDrive> drive;

    // Calling it again replaces the drive. The new one is constructed on the same image path
    // before the old one is destroyed, so a test that needs the old one gone first must reset
    // drive itself.
    void Make(SimMedium m, SimMediumState s = SimMediumState::Blank, scsi::SimDriveModel model = {}) {
        drive = std::make_unique<scsi::SimulatedDrive>(tmp.file("disc.img"), m, s, model);
    }
    Result Send(std::initializer_list<int> cdb, scsi::Direction dir = scsi::Direction::None, void* data = nullptr,
                DWORD length = 0) {
        scsi::Request rq;
        int i = 0;
        for (int b : cdb) rq.cdb[i++] = static_cast<BYTE>(b);
        rq.cdbLength = static_cast<BYTE>(i);
        rq.direction = dir;
        rq.data = data;
        rq.dataLength = length;
        Result r;
        r.ok = drive->Execute(rq, r.reply);
        return r;
    }
    // The buffer starts as 0xEE, so bytes the drive never wrote do not pass for zeros. The result
    // is cut to the transferred length and is empty on failure, which lets callers check the
    // answer's length through size().
    std::vector<BYTE> In(std::initializer_list<int> cdb, DWORD length, Result* result = nullptr) {
        std::vector<BYTE> b(length, 0xEE);
        Result r = Send(cdb, scsi::Direction::In, b.data(), length);
        if (result) *result = r;
        b.resize(r.ok ? r.reply.transferred : 0);
        return b;
    }
    // Address and block count go into the command big-endian. The count has 16 bits, so blocks
    // must stay below 65536.
    Result Write(DWORD lba, DWORD blocks, BYTE fill) {
        std::vector<BYTE> b(blocks * 2048, fill);
        return Send({0x2A, 0, int(lba >> 24), int(lba >> 16 & 255), int(lba >> 8 & 255), int(lba & 255), 0,
                     int(blocks >> 8), int(blocks & 255), 0},
                    scsi::Direction::Out, b.data(), static_cast<DWORD>(b.size()));
    }
    std::vector<BYTE> DiscInfo() { return In({0x51, 0, 0, 0, 0, 0, 0, 0, 42, 0}, 42); }
    std::vector<BYTE> TrackInfo(int track) { return In({0x52, 1, 0, 0, 0, track, 0, 0, 38, 0}, 38); }
    static DWORD Be32(const std::vector<BYTE>& b, size_t at) {
        return (DWORD(b[at]) << 24) | (DWORD(b[at + 1]) << 16) | (DWORD(b[at + 2]) << 8) | b[at + 3];
    }
    // Page 05h with a write type, a track mode byte (multi-session bits included) and a
    // data block type.
    Result SelectWriteParameters(BYTE writeType, BYTE trackMode, BYTE blockType) {
        // An 8-byte mode header, left zero so that no block descriptor follows, and then the page:
        // 2 bytes of page header plus the 0x32 = 50 bytes it announces. That makes the 60 bytes
        // given in the command.
        std::vector<BYTE> d(8 + 52, 0);
        d[8] = 0x05;
        d[9] = 0x32;
        d[10] = writeType;
        d[11] = trackMode;
        d[12] = blockType;
        return Send({0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, scsi::Direction::Out, d.data(), 60);
    }
    // The address is signed because a pregap lies below zero: -150 is sent as FF FF FF 6A. The
    // block count is rounded down, so a buffer of the wrong sector size gives a mismatch: 3 * 2048
    // = 6144 bytes at 2352 per sector asks for 2 blocks, which need only 4704.
    Result WriteSectors(int32_t lba, const std::vector<BYTE>& data, DWORD blockBytes) {
        const DWORD blocks = static_cast<DWORD>(data.size() / blockBytes);
        const DWORD a = static_cast<DWORD>(lba);
        return Send({0x2A, 0, int(a >> 24), int(a >> 16 & 255), int(a >> 8 & 255), int(a & 255), 0, int(blocks >> 8),
                     int(blocks & 255), 0},
                    scsi::Direction::Out, const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    }
    // READ CD of `blocks` sectors with an expected sector type and the user-data selection.
    std::vector<BYTE> ReadCd(DWORD lba, DWORD blocks, int expectedType, Result* result = nullptr) {
        // The expected type sits in bits 2 to 4 of byte 1: 0 accepts any type, 1 is audio and 2 is
        // mode 1. The buffer allows 2352 bytes per sector, the audio size, and In trims it when
        // data sectors return 2048.
        return In({0xBE, expectedType << 2, int(lba >> 24), int(lba >> 16 & 255), int(lba >> 8 & 255), int(lba & 255),
                   int(blocks >> 16), int(blocks >> 8 & 255), int(blocks & 255), 0x10, 0, 0},
                  blocks * 2352, result);
    }
    // (control, track number, start) of every TOC entry, the lead-out included.
    std::vector<std::array<DWORD, 3>> Toc() {
        // 804 bytes (0x324) hold the 4-byte header and 100 entries of 8 bytes, enough for 99
        // tracks and the lead-out.
        auto d = In({0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0}, 804);
        std::vector<std::array<DWORD, 3>> entries;
        for (size_t at = 4; at + 8 <= d.size(); at += 8) entries.push_back({d[at + 1], d[at + 2], Be32(d, at + 4)});
        return entries;
    }
    static std::vector<BYTE> Pattern(DWORD bytes, BYTE seed) {
        std::vector<BYTE> b(bytes);
        // The bytes repeat every 256. A 2352-byte sector is 48 bytes longer than a multiple of
        // that, so neighbouring audio sectors start with different values and a shifted read shows
        // up.
        for (DWORD i = 0; i < bytes; ++i) b[i] = static_cast<BYTE>(seed + i * 7);
        return b;
    }
};

TEST_F(SimDriveTest, InquiryNamesAnOpticalDevice) {
    Make(SimMedium::DvdR);
    auto d = In({0x12, 0, 0, 0, 64, 0}, 64);
    ASSERT_EQ(d.size(), 64u);
    EXPECT_EQ(d[0], 5);
    EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 16), "LUMETRA ");
    EXPECT_EQ(std::string(d.begin() + 16, d.begin() + 32), "SIM DVD WRITER  ");
    // A shorter allocation length cuts the answer off and is not an error.
    EXPECT_EQ(In({0x12, 0, 0, 0, 32, 0}, 32).size(), 32u);
}

TEST_F(SimDriveTest, CurrentProfileFollowsTheMedium) {
    struct Case {
        SimMedium medium;
        WORD profile;
    } cases[] = {{SimMedium::CdR, 0x09},
                 {SimMedium::CdRw, 0x0A},
                 {SimMedium::DvdR, 0x11},
                 {SimMedium::DvdRam, 0x12},
                 {SimMedium::DvdRwRestricted, 0x13},
                 {SimMedium::DvdRwSequential, 0x14},
                 {SimMedium::DvdPlusRw, 0x1A},
                 {SimMedium::DvdPlusR, 0x1B},
                 {SimMedium::DvdPlusRDl, 0x2B},
                 {SimMedium::None, 0}};
    for (const auto& c : cases) {
        Make(c.medium);
        // Request type 2 asks for one feature, here feature 0, the profile list. The current
        // profile is in bytes 6 and 7 of the 8-byte header that comes before it.
        auto d = In({0x46, 2, 0, 0, 0, 0, 0, 0, 115, 0}, 115);
        ASSERT_GE(d.size(), 8u);
        EXPECT_EQ((d[6] << 8) | d[7], c.profile) << scsi::SimMediumName(c.medium);
        EXPECT_EQ((d[8] << 8) | d[9], 0);  // RT 10b: only the profile list
    }
}

TEST_F(SimDriveTest, GetConfigurationAnswersOneNamedFeature) {
    scsi::SimDriveModel model;
    // Takes away DVD+R dual layer writing only. Feature 0x2F, which covers DVD-R and DVD-RW, must
    // still report its own dual layer bit, while 0x3B disappears.
    model.dvdPlusDl = false;
    Make(SimMedium::DvdPlusR, SimMediumState::Blank, model);
    auto d = In({0x46, 2, 0, 0x2F, 0, 0, 0, 0, 112, 0}, 112);
    ASSERT_GE(d.size(), 16u);
    EXPECT_EQ((d[8] << 8) | d[9], 0x2F);
    EXPECT_EQ(d[12] & 0x0A, 0x0A);  // DVD-RW and dual layer writing
    d = In({0x46, 2, 0, 0x3B, 0, 0, 0, 0, 112, 0}, 112);
    ASSERT_EQ(d.size(), 8u);  // not supported: header only
    model.getConfiguration = false;
    Make(SimMedium::DvdPlusR, SimMediumState::Blank, model);
    Result r;
    In({0x46, 2, 0, 0, 0, 0, 0, 0, 8, 0}, 8, &r);
    EXPECT_FALSE(r.ok);
    // 0x20 is an invalid operation code: a drive without GET CONFIGURATION rejects the command as
    // unknown.
    EXPECT_EQ(r.asc(), 0x20);
}

TEST_F(SimDriveTest, ModeSensePageOffsetFollowsBlockDescriptorAndPsBit) {
    for (bool descriptor : {false, true}) {
        scsi::SimDriveModel model;
        model.blockDescriptor = descriptor;
        model.writeSpeeds = {11080, 8310, 5540};
        Make(SimMedium::DvdR, SimMediumState::Blank, model);
        auto d = In({0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 128, 0}, 128);
        // Bytes 6 and 7 give the block descriptor length, so the page starts at 8 + 0 = 8 or at 8
        // + 8 = 16. Code that assumes a fixed offset would misread one of the two.
        const size_t at = 8 + ((d[6] << 8) | d[7]);
        EXPECT_EQ(at, descriptor ? 16u : 8u);
        EXPECT_EQ(d[at], 0xAA);  // PS bit set
        // The number of write speeds is followed by 4-byte entries from offset 32, with the speed
        // in the last two bytes of each. The second entry's speed is therefore at 32 + 4 + 2 = 38,
        // and three entries add 12 bytes.
        EXPECT_EQ((d[at + 30] << 8) | d[at + 31], 3);
        EXPECT_EQ((d[at + 34 + 4] << 8) | d[at + 35 + 4], 8310);
        EXPECT_EQ(d.size(), at + 32 + 12);
    }
}

TEST_F(SimDriveTest, ModeSelectStoresTheWriteParametersPage) {
    Make(SimMedium::DvdR);
    auto d = In({0x5A, 0, 0x05, 0, 0, 0, 0, 0x02, 0, 0}, 512);
    ASSERT_EQ(d.size(), 8u + 52u);
    // MODE SENSE may return the page code with its top bit (PS) set. That bit is reserved in MODE
    // SELECT, so the plain code is written back.
    d[8] = 0x05;
    d[8 + 2] = 0x62;
    d[8 + 3] = 0x25;
    const int len = 8 + 52;
    EXPECT_TRUE(Send({0x55, 0x10, 0, 0, 0, 0, 0, 0, len, 0}, scsi::Direction::Out, d.data(), len).ok);
    EXPECT_EQ(drive->WriteParametersPage()[2], 0x62);
    // A list shorter than its page is refused.
    Result r = Send({0x55, 0x10, 0, 0, 0, 0, 0, 0, 40, 0}, scsi::Direction::Out, d.data(), 40);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.asc(), 0x1A);
}

TEST_F(SimDriveTest, SequentialDiscIsWrittenAtTheNextWritableAddress) {
    Make(SimMedium::DvdR);
    auto info = DiscInfo();
    EXPECT_EQ(info[2] & 0x03, 0);  // empty
    EXPECT_EQ(info[2] & 0x10, 0);  // not erasable
    EXPECT_EQ(Be32(TrackInfo(1), 16), drive->Capacity());
    EXPECT_TRUE(Send({0x53, 0, 0, 0, 0, 0, 0, 0x01, 0, 0}).ok);  // reserve 256 blocks
    EXPECT_TRUE(Write(0, 32, 0x11).ok);
    // The first write left the next writable address at 32, so 64 would leave a gap. The refusal
    // must not move that address, which the write at 32 below confirms.
    Result wrong = Write(64, 32, 0x22);
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.key(), 5);
    EXPECT_EQ(wrong.asc(), 0x21);
    EXPECT_TRUE(Write(32, 32, 0x22).ok);
    auto track = TrackInfo(1);
    EXPECT_EQ(track[6] & 0x80, 0x80);  // reserved
    EXPECT_EQ(Be32(track, 12), 64u);   // next writable address
    EXPECT_EQ(Be32(track, 24), 256u);
    info = DiscInfo();
    EXPECT_EQ(info[2] & 0x03, 1);
    EXPECT_EQ(info[6], 2);  // the invisible track after the reservation
    // The track is closed before its session, with function 1 and then function 2.
    EXPECT_TRUE(Send({0x5B, 0, 1, 0, 0, 1, 0, 0, 0, 0}).ok);
    EXPECT_TRUE(Send({0x5B, 0, 2, 0, 0, 0, 0, 0, 0, 0}).ok);
    info = DiscInfo();
    EXPECT_EQ(info[2] & 0x03, 2);  // closed without multi-session: complete
    EXPECT_FALSE(Write(256, 1, 0).ok);
    // Two blocks from 31 straddle the two writes: 31 is the last one filled with 0x11 and 32 is
    // the first with 0x22.
    auto back = In({0x28, 0, 0, 0, 0, 31, 0, 0, 2, 0}, 4096);
    ASSERT_EQ(back.size(), 4096u);
    EXPECT_EQ(back[0], 0x11);
    EXPECT_EQ(back[2048], 0x22);
}

TEST_F(SimDriveTest, WriteChecksTheTransferLength) {
    Make(SimMedium::DvdPlusR);
    std::vector<BYTE> b(2048 * 2);
    // Three blocks need 6144 bytes and the buffer has 4096. The command itself is refused with
    // 0x24, an invalid field in the command block.
    Result r = Send({0x2A, 0, 0, 0, 0, 0, 0, 0, 3, 0}, scsi::Direction::Out, b.data(), 4096);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.asc(), 0x24);
}

TEST_F(SimDriveTest, DvdPlusRSessionsStayAppendableUntilFinalized) {
    Make(SimMedium::DvdPlusR, SimMediumState::Appendable);
    // Two sessions of 1000 blocks each, so the third starts at 2000.
    drive->SetRecordedBlocks(1000, 2);
    auto info = DiscInfo();
    EXPECT_EQ(info[2] & 0x03, 1);
    EXPECT_EQ(info[4], 3);                // two closed sessions and the empty third
    EXPECT_EQ((info[2] >> 2) & 0x03, 0);  // last session empty
    EXPECT_EQ(Be32(TrackInfo(3), 12), 2000u);
    EXPECT_TRUE(Write(2000, 16, 0x33).ok);
    EXPECT_TRUE(Send({0x5B, 0, 1, 0, 0, 3, 0, 0, 0, 0}).ok);
    EXPECT_TRUE(Send({0x5B, 0, 6, 0, 0, 0, 0, 0, 0, 0}).ok);
    EXPECT_EQ(drive->DiscStatus(), 2);
    // 2016 is where the next write would have gone, so the refusal comes from the finalized disc
    // and not from a wrong address.
    EXPECT_FALSE(Write(2016, 1, 0).ok);
}

TEST_F(SimDriveTest, ImmediateBlankReportsNotReadyWhileItRuns) {
    scsi::SimDriveModel model;
    model.immediatePolls = 3;
    Make(SimMedium::DvdRwRestricted, SimMediumState::Complete, model);
    ASSERT_TRUE(Write(0, 16, 0x44).ok);
    // 0x11 combines the immediate bit with a minimal blank: the command returns at once and the
    // work goes on afterwards.
    EXPECT_TRUE(Send({0xA1, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).ok);
    int lastProgress = -1;
    for (int i = 0; i < 3; ++i) {
        // A TEST UNIT READY counts as one poll, so with immediatePolls at 3 the first three answer
        // "operation in progress" and the fourth succeeds.
        Result r = Send({0x00, 0, 0, 0, 0, 0});
        EXPECT_EQ(r.key(), 2);
        EXPECT_EQ(r.asc(), 0x04);
        EXPECT_EQ(r.reply.Ascq(), 0x07);
        // This bit says that bytes 16 and 17 are valid. Without it the progress value read next
        // would mean nothing.
        EXPECT_EQ(r.reply.sense[15] & 0x80, 0x80);
        const int progress = (r.reply.sense[16] << 8) | r.reply.sense[17];
        EXPECT_GT(progress, lastProgress);
        lastProgress = progress;
    }
    EXPECT_TRUE(Send({0x00, 0, 0, 0, 0, 0}).ok);
    EXPECT_EQ(drive->CurrentProfile(), 0x14);  // blanked DVD-RW is sequential
    EXPECT_EQ(drive->DiscStatus(), 0);
    auto back = In({0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 2048);
    EXPECT_EQ(back[0], 0);
}

TEST_F(SimDriveTest, BlankIsRefusedOnWriteOnceMedia) {
    Make(SimMedium::DvdR);
    Result r = Send({0xA1, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.key(), 5);
}

TEST_F(SimDriveTest, DvdPlusRwFormatRunsInTheBackgroundUntilStopped) {
    scsi::SimDriveModel model;
    model.immediatePolls = 1;
    // High enough that the background format is still running when the test stops it. The single
    // immediate poll covers only the first phase, in which the drive is not ready.
    model.backgroundPolls = 100;
    Make(SimMedium::DvdPlusRw, SimMediumState::Blank, model);
    EXPECT_EQ(DiscInfo()[2] & 0x03, 0);
    // A 4-byte header that announces 8 more bytes, then one format descriptor. Its type byte 0x98
    // is format 0x26 shifted left by two, the DVD+RW format.
    BYTE list[12] = {0x00, 0x82, 0x00, 0x08, 0, 0, 0, 0, 0x98, 0, 0, 0};
    EXPECT_TRUE(Send({0x04, 0x11, 0, 0, 0, 0}, scsi::Direction::Out, list, 12).ok);
    Result r;
    // This uses up the one immediate poll and fails, so the next DiscInfo gets a real answer.
    In({0x51, 0, 0, 0, 0, 0, 0, 0, 42, 0}, 42, &r);
    EXPECT_EQ(r.asc(), 0x04);
    auto info = DiscInfo();
    EXPECT_EQ(info[7] & 0x03, 2);  // background format running
    EXPECT_EQ(info[2] & 0x13, 0x12);
    // Function 0 stops the background format. The state goes from 2 (running) to 1 (started but
    // not finished).
    EXPECT_TRUE(Send({0x5B, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0}).ok);
    EXPECT_EQ(DiscInfo()[7] & 0x03, 1);
    auto caps = In({0x23, 0, 0, 0, 0, 0, 0, 0, 28, 0}, 28);
    // A 4-byte header, the 8-byte current capacity and one 8-byte format descriptor, which starts
    // at offset 12 and has its type at 16.
    ASSERT_EQ(caps.size(), 20u);
    EXPECT_EQ(caps[16], 0x98);
    EXPECT_EQ(Be32(caps, 12), drive->Capacity());
}

TEST_F(SimDriveTest, ScriptedFaultsAndTheLog) {
    Make(SimMedium::DvdPlusRw, SimMediumState::Complete);
    scsi::SimFault busy;
    busy.opcode = 0x2A;
    busy.kind = scsi::SimFaultKind::Busy;
    busy.times = 2;
    drive->AddFault(busy);
    scsi::SimFault medium;
    // No opcode is set, so the fault depends on the block range: blocks 64 to 95 miss it, 96 to
    // 127 contain 100. It fires once, and then the same write goes through.
    medium.lba = 100;
    medium.key = 3;
    medium.asc = 0x0C;
    drive->AddFault(medium);
    scsi::SimFault transport;
    transport.opcode = 0x35;
    transport.kind = scsi::SimFaultKind::Transport;
    drive->AddFault(transport);

    EXPECT_EQ(Write(0, 1, 1).reply.status, scsi::kStatusBusy);
    EXPECT_EQ(Write(0, 1, 1).reply.status, scsi::kStatusBusy);
    EXPECT_TRUE(Write(0, 1, 1).ok);
    EXPECT_TRUE(Write(64, 32, 1).ok);  // misses block 100
    Result r = Write(96, 32, 1);
    EXPECT_EQ(r.key(), 3);
    EXPECT_EQ(r.asc(), 0x0C);
    EXPECT_TRUE(Write(96, 32, 1).ok);  // spent
    r = Send({0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(r.reply.delivered);
    EXPECT_EQ(r.reply.osError, 1117u);

    auto log = drive->Log();
    // Failed attempts are logged as well: two busy writes, two good ones, the medium error, its
    // successful retry and the cache flush. That puts the medium error at index 4.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0].status, scsi::kStatusBusy);
    EXPECT_EQ(log[4].asc, 0x0C);
    EXPECT_EQ(log[6].opcode(), 0x35);
    EXPECT_FALSE(log[6].delivered);
}

TEST_F(SimDriveTest, MediumChangeRaisesUnitAttentionOnce) {
    Make(SimMedium::DvdR);
    drive->ChangeMedium(SimMedium::DvdPlusRw, SimMediumState::Blank);
    EXPECT_TRUE(In({0x12, 0, 0, 0, 36, 0}, 36).size() == 36);  // INQUIRY does not report it
    // INQUIRY has left the pending attention in place. The first TEST UNIT READY reports it and
    // clears it, so the second succeeds.
    Result r = Send({0x00, 0, 0, 0, 0, 0});
    EXPECT_EQ(r.key(), 6);
    EXPECT_EQ(r.asc(), 0x28);
    EXPECT_TRUE(Send({0x00, 0, 0, 0, 0, 0}).ok);
}

TEST_F(SimDriveTest, LockedTrayDoesNotOpen) {
    Make(SimMedium::DvdR);
    EXPECT_TRUE(Send({0x1E, 0, 0, 0, 1, 0}).ok);
    // In byte 4, 2 means eject and 3 means load. The lock set just before makes the eject fail,
    // and unlocking lets the same command through.
    EXPECT_FALSE(Send({0x1B, 0, 0, 0, 2, 0}).ok);
    EXPECT_TRUE(Send({0x1E, 0, 0, 0, 0, 0}).ok);
    EXPECT_TRUE(Send({0x1B, 0, 0, 0, 2, 0}).ok);
    Result r = Send({0x00, 0, 0, 0, 0, 0});
    EXPECT_EQ(r.asc(), 0x3A);
    EXPECT_TRUE(Send({0x1B, 0, 0, 0, 3, 0}).ok);
    EXPECT_TRUE(Send({0x00, 0, 0, 0, 0, 0}).ok);
}

TEST_F(SimDriveTest, AtipTellsCdRFromCdRw) {
    Make(SimMedium::CdRw);
    auto d = In({0x43, 2, 4, 0, 0, 0, 0, 0, 30, 0}, 30);
    ASSERT_GE(d.size(), 7u);
    // Bit 0x40 marks a rewritable disc. A CD-R answers with 0x80 alone.
    EXPECT_EQ(d[6] & 0xC0, 0xC0);
    Make(SimMedium::CdR);
    EXPECT_EQ(In({0x43, 2, 4, 0, 0, 0, 0, 0, 30, 0}, 30)[6] & 0xC0, 0x80);
}

TEST_F(SimDriveTest, LayerBoundaryIsStoredForDualLayerDvdPlusR) {
    Make(SimMedium::DvdPlusRDl);
    // The first two bytes count what follows them, 12 - 2 = 10. The boundary is big-endian in the
    // last four bytes.
    BYTE d[12] = {0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0x00, 0x1F, 0xD7, 0xF0};
    EXPECT_TRUE(Send({0xBF, 0, 0, 0, 0, 0, 0, 0x20, 0, 12, 0, 0}, scsi::Direction::Out, d, 12).ok);
    EXPECT_EQ(drive->LayerBoundary(), 0x001FD7F0u);
}

TEST_F(SimDriveTest, TrackAtOnceKeepsAudioAndDataTracksApart) {
    Make(SimMedium::CdR);
    ASSERT_TRUE(SelectWriteParameters(0x01, 0x00, 0x00).ok);  // track at once, audio, raw 2352
    const auto first = Pattern(3 * 2352, 1);
    ASSERT_TRUE(WriteSectors(0, first, 2352).ok);
    // A 2048-byte transfer is not three audio sectors.
    EXPECT_FALSE(WriteSectors(3, Pattern(3 * 2048, 0), 2352).ok);
    // Track number 0xFF addresses the open track. It must be closed before the page switches to
    // data, because one track cannot hold both kinds.
    EXPECT_TRUE(Send({0x5B, 0, 1, 0, 0, 0xFF, 0, 0, 0, 0}).ok);  // close the track
    ASSERT_TRUE(SelectWriteParameters(0x01, 0x04, 0x08).ok);     // then a mode 1 data track
    const auto data = Pattern(2 * 2048, 9);
    ASSERT_TRUE(WriteSectors(3, data, 2048).ok);
    EXPECT_TRUE(Send({0x5B, 0, 2, 0, 0, 0, 0, 0, 0, 0}).ok);  // close the session

    const auto toc = Toc();
    ASSERT_EQ(toc.size(), 3u);
    EXPECT_EQ(toc[0], (std::array<DWORD, 3>{0x10, 1, 0}));
    EXPECT_EQ(toc[1], (std::array<DWORD, 3>{0x14, 2, 3}));
    // The lead-out starts after three audio and two data sectors, at 3 + 2 = 5, and carries the
    // control bits of the last track.
    EXPECT_EQ(toc[2], (std::array<DWORD, 3>{0x14, 0xAA, 5}));
    EXPECT_EQ(TrackInfo(1)[5], 0x00);
    EXPECT_EQ(TrackInfo(2)[5], 0x04);

    EXPECT_EQ(ReadCd(0, 3, 1), first);
    EXPECT_EQ(ReadCd(3, 2, 2).size(), 2u * 2048);
    Result r;
    // Sector 2 is audio and sector 3 is data, so a single expected type cannot cover the range.
    ReadCd(2, 2, 1, &r);  // CD-DA expected across into the data track
    EXPECT_EQ(r.asc(), 0x64);
    ReadCd(0, 1, 2, &r);  // mode 1 expected on audio
    EXPECT_EQ(r.asc(), 0x64);
    In({0x28, 0, 0, 0, 0, 2, 0, 0, 1, 0}, 2048, &r);  // READ(10) of an audio sector
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.key(), 5);
    EXPECT_EQ(r.asc(), 0x64);
    EXPECT_EQ(In({0x28, 0, 0, 0, 0, 3, 0, 0, 2, 0}, 4096), data);
}

TEST_F(SimDriveTest, AudioTrackCannotTakeDataBlocks) {
    Make(SimMedium::CdRw);
    ASSERT_TRUE(SelectWriteParameters(0x01, 0x00, 0x00).ok);
    ASSERT_TRUE(WriteSectors(0, Pattern(2352, 3), 2352).ok);
    // The audio track is still open here. Changing the page does not start a new track, so the
    // data block is refused with 0x64, illegal mode for this track.
    ASSERT_TRUE(SelectWriteParameters(0x01, 0x04, 0x08).ok);
    Result r = WriteSectors(1, Pattern(2048, 3), 2048);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.asc(), 0x64);
}

// A cue sheet entry: control/ADR, track, index, data form and the absolute address.
std::array<BYTE, 8> Cue(BYTE control, BYTE track, BYTE index, int32_t lba) {
    // Cue sheet addresses are minutes, seconds and frames, counted from 150 frames before block 0,
    // with 75 frames to a second and 4500 to a minute. Block -150 becomes 00:00:00 and block 4
    // becomes 154 frames, or 00:02:04.
    const int32_t f = lba + 150;
    return {control,           track,       index, BYTE(control & 0x40 ? 0x10 : 0x00), 0, BYTE(f / 4500),
            BYTE(f / 75 % 60), BYTE(f % 75)};
}

TEST_F(SimDriveTest, SessionAtOnceWritesTheTracksOfItsCueSheet) {
    for (bool multiSession : {false, true}) {
        Make(SimMedium::CdR);
        // Track 1: 4 sectors from 0; track 2: a 2-sector gap, then 3 sectors.
        std::vector<BYTE> cue;
        for (auto e : {Cue(0x01, 0, 0, -150), Cue(0x01, 1, 0, -150), Cue(0x01, 1, 1, 0), Cue(0x01, 2, 0, 4),
                       Cue(0x01, 2, 1, 6), Cue(0x01, 0xAA, 1, 9)})
            cue.insert(cue.end(), e.begin(), e.end());
        const int n = static_cast<int>(cue.size());
        // Not before page 05h asks for session at once.
        EXPECT_EQ(Send({0x5D, 0, 0, 0, 0, 0, 0, 0, n, 0}, scsi::Direction::Out, cue.data(), n).asc(), 0x2C);
        // Write type 2 is session at once. The 0xC0 bits in the track mode allow a further session
        // after this one.
        ASSERT_TRUE(SelectWriteParameters(0x02, multiSession ? 0xC0 : 0x00, 0x00).ok);
        ASSERT_TRUE(Send({0x5D, 0, 0, 0, 0, 0, 0, 0, n, 0}, scsi::Direction::Out, cue.data(), n).ok);

        EXPECT_EQ(WriteSectors(0, Pattern(2352, 0), 2352).asc(), 0x21);  // the pregap comes first
        ASSERT_TRUE(WriteSectors(-150, std::vector<BYTE>(150 * 2352, 0), 2352).ok);
        const auto all = Pattern(9 * 2352, 5);
        // One write covers both tracks and the gap between them: 0 to 3, the gap 4 to 5, and 6 to
        // 8.
        ASSERT_TRUE(WriteSectors(0, all, 2352).ok);
        // No close command is sent. Writing the last sector before the lead-out ends the session,
        // and the multi-session bits decide between appendable (1) and complete (2).
        EXPECT_EQ(drive->DiscStatus(), multiSession ? 1 : 2);

        const auto toc = Toc();
        ASSERT_EQ(toc.size(), 3u);
        EXPECT_EQ(toc[0], (std::array<DWORD, 3>{0x10, 1, 0}));
        // The TOC lists index 1 of a track, so track 2 starts at 6 and not at its gap at 4.
        EXPECT_EQ(toc[1], (std::array<DWORD, 3>{0x10, 2, 6}));
        EXPECT_EQ(toc[2], (std::array<DWORD, 3>{0x10, 0xAA, 9}));
        EXPECT_EQ(ReadCd(0, 9, 1), all);
        if (multiSession) {
            EXPECT_EQ(Be32(TrackInfo(3), 12), 9u);  // the next session starts at the lead-out
        }
    }
}

TEST_F(SimDriveTest, BadCueSheetsAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::array<BYTE, 8>> entries;
    } cases[] = {
        {"no lead-out", {Cue(0x01, 1, 1, 0)}},
        {"track 1 not at the next writable address", {Cue(0x01, 1, 1, 5), Cue(0x01, 0xAA, 1, 9)}},
        {"tracks out of order", {Cue(0x01, 1, 1, 0), Cue(0x01, 3, 1, 4), Cue(0x01, 0xAA, 1, 9)}},
        {"a track without index 1", {Cue(0x01, 1, 1, 0), Cue(0x01, 2, 0, 4), Cue(0x01, 0xAA, 1, 9)}},
        {"addresses going back", {Cue(0x01, 1, 1, 0), Cue(0x01, 2, 1, 8), Cue(0x01, 0xAA, 1, 7)}},
        {"past the capacity", {Cue(0x01, 1, 1, 0), Cue(0x01, 0xAA, 1, 400000)}},
    };
    for (const Case& c : cases) {
        Make(SimMedium::CdR);
        // Session at once is selected first, so that a refusal comes from the sheet's contents
        // (0x26) and not from a missing write mode (0x2C).
        ASSERT_TRUE(SelectWriteParameters(0x02, 0x00, 0x00).ok);
        std::vector<BYTE> cue;
        for (auto e : c.entries) cue.insert(cue.end(), e.begin(), e.end());
        while (cue.size() < 24) {  // padded with catalogue entries, which carry no address
            auto e = Cue(0x02, 0, 0, 0);
            cue.insert(cue.end(), e.begin(), e.end());
        }
        const int n = static_cast<int>(cue.size());
        Result r = Send({0x5D, 0, 0, 0, 0, 0, 0, 0, n, 0}, scsi::Direction::Out, cue.data(), n);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.asc(), 0x26) << c.what;
    }
}

TEST_F(SimDriveTest, CdWriteFeaturesAndAWriterWithoutCdRwWriting) {
    // The feature codes of a GET CONFIGURATION answer, with their current bits.
    auto features = [&]() {
        std::vector<std::pair<int, bool>> list;
        auto d = In({0x46, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}, 4096);
        // A feature has a 4-byte header whose last byte is the length of the data after it, so the
        // step is 4 plus that length. The low bit of the third byte says whether the feature is
        // current.
        for (size_t at = 8; at + 4 <= d.size(); at += 4 + d[at + 3])
            list.push_back({(d[at] << 8) | d[at + 1], d[at + 2] & 1});
        return list;
    };
    // Returns false both when the feature is absent and when its current bit differs. To prove
    // absence, a caller has to ask for both values.
    auto has = [](const std::vector<std::pair<int, bool>>& list, int code, bool current) {
        for (auto f : list)
            if (f.first == code) return f.second == current;
        return false;
    };
    Make(SimMedium::CdRw);
    auto list = features();
    EXPECT_TRUE(has(list, 0x1E, true));
    EXPECT_TRUE(has(list, 0x2D, true));
    EXPECT_TRUE(has(list, 0x2E, true));
    EXPECT_TRUE(has(list, 0x37, true));
    auto page = In({0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 128, 0}, 128);
    EXPECT_EQ(page[8 + 3] & 0x03, 0x03);

    scsi::SimDriveModel model;
    // The drive still knows the disc as CD-RW but can no longer write it, so writing and blanking
    // both answer 0x30, incompatible medium.
    model.cdRwWrite = false;
    Make(SimMedium::CdRw, SimMediumState::Blank, model);
    list = features();
    EXPECT_TRUE(has(list, 0x2D, false));  // track at once is there, but not for this medium
    EXPECT_FALSE(has(list, 0x37, true) || has(list, 0x37, false));
    page = In({0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 128, 0}, 128);
    EXPECT_EQ(page[8 + 3] & 0x03, 0x01);
    ASSERT_TRUE(SelectWriteParameters(0x01, 0x00, 0x00).ok);
    Result r = WriteSectors(0, Pattern(2352, 1), 2352);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.asc(), 0x30);
    EXPECT_EQ(Send({0xA1, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).asc(), 0x30);  // nor blanked
}

TEST_F(SimDriveTest, AudioTracksOutliveTheProcessAndAreBlankedAway) {
    Make(SimMedium::CdRw);
    drive->EnablePersistence();
    ASSERT_TRUE(SelectWriteParameters(0x01, 0x00, 0x00).ok);
    const auto sectors = Pattern(2 * 2352, 4);
    ASSERT_TRUE(WriteSectors(0, sectors, 2352).ok);
    ASSERT_TRUE(Send({0x5B, 0, 2, 0, 0, 0, 0, 0, 0, 0}).ok);
    // Destroys the first drive before the second one opens the same image, as when one program
    // ends and another starts.
    drive.reset();
    Make(SimMedium::CdRw);
    drive->EnablePersistence();
    EXPECT_EQ(ReadCd(0, 2, 1), sectors);
    ASSERT_TRUE(Send({0xA1, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).ok);  // minimal blank
    EXPECT_EQ(drive->DiscStatus(), 0);
    // Type 0 accepts any sector. Blanking has removed the audio track, so the same addresses now
    // read as 2048-byte data sectors.
    EXPECT_EQ(ReadCd(0, 2, 0), std::vector<BYTE>(2 * 2048, 0));  // nothing recorded: data zeros
}

}  // namespace
