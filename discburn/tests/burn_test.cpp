// Burns into the simulated drive, end to end through CKVVideoDVD.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "burner_fixture.h"
#include "discburn/burn_hooks.h"

namespace discburn_test {
namespace {

using scsi::SimMedium;
using scsi::SimMediumState;

// Opening without append truncates, so a second call on the same path replaces the content. Binary
// mode keeps the byte count exact, which the sector arithmetic in the tests relies on.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes the image as numbered pieces while the burn runs, each piece in
// several appends, a piece appearing only once the one before is complete.
class Producer {
public:
    // The piece sizes should add up to the image size. Run copies exactly these ranges out of the
    // image and does not check them against its end.
    Producer(std::string path, std::string image, std::vector<size_t> pieces)
        : path_(std::move(path)), image_(std::move(image)), pieces_(std::move(pieces)) {}
    // Creates piece 0 before the burn starts, because a streaming StartBurnUDF gives up if the
    // first piece does not appear in time. n must not exceed the first piece size. Run continues
    // from written_, so these bytes are not written twice.
    void WriteFirstBytes(size_t n) {
        std::ofstream out(path_, std::ios::binary);
        out.write(image_.data(), static_cast<std::streamsize>(n));
        written_ = n;
    }
    // Returns at once; the appending happens on thread_. The thread uses this object and the
    // burner, so both must outlive it. With a null burner the end of the image is not announced.
    void Run(CKVVideoDVD* burner) {
        thread_ = std::thread([this, burner] {
            // offset is where the current piece starts in the image, done is the position within
            // the piece; their sum is the next byte to copy.
            size_t offset = 0;
            for (size_t p = 0; p < pieces_.size(); ++p) {
                const std::string name = p == 0 ? path_ : path_ + std::to_string(p);
                // Append mode keeps what WriteFirstBytes already put into piece 0; a plain open
                // would truncate it while the reader may be in it.
                std::ofstream out(name, std::ios::binary | std::ios::app);
                size_t done = p == 0 ? written_ : 0;
                while (done < pieces_[p]) {
                    // 100000 is a multiple of neither 2048 nor 65536, so the reader keeps meeting
                    // a file that ends in the middle of a sector or block and has to wait for the
                    // rest.
                    const size_t n = std::min<size_t>(100000, pieces_[p] - done);
                    out.write(image_.data() + offset + done, static_cast<std::streamsize>(n));
                    // Without the flush the bytes could sit in the stream buffer, where the
                    // reader, which opens the file separately, cannot see them.
                    out.flush();
                    done += n;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                offset += pieces_[p];
            }
            // Comes only after the last piece is complete. Until this call the reader cannot tell
            // a finished image from one that is still growing.
            if (burner) burner->EndCreateSource();
        });
    }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    // A failed ASSERT leaves the test early, without its Join. Destroying a thread that is still
    // joinable would terminate the whole test program, so the destructor joins too.
    ~Producer() { Join(); }

private:
    std::string path_, image_;
    std::vector<size_t> pieces_;
    size_t written_ = 0;
    std::thread thread_;
};

// Joins bytes 2 to 5 of a WRITE(10) command, most significant first, into the block address. For
// example 00 00 01 20 gives 288. The casts to DWORD keep the top byte from being shifted into a
// sign bit.
DWORD kvLba(const scsi::SimLogEntry& e) {
    return (DWORD(e.cdb[2]) << 24) | (DWORD(e.cdb[3]) << 16) | (DWORD(e.cdb[4]) << 8) | e.cdb[5];
}

// Gives three uneven sizes that add up to total. For 3150728 bytes they are 1051242, 1049465 and
// 1050021; none is a multiple of 2048, so sectors and blocks run across the piece borders. The
// total must be large enough that the middle size does not wrap below zero.
std::vector<size_t> Split(size_t total) {
    return {total / 3 + 1000, total / 3 - 777, total - (total / 3 + 1000) - (total / 3 - 777)};
}

// One disc type and the commands expected for it. The streaming test compares the closes as an
// ordered list, so a changed order fails as well as a missing command.
struct ClosingCase {
    const char* name;
    SimMedium medium;
    SimMediumState state;
    // Close functions (CLOSE TRACK/SESSION byte 2) and their byte 5, in order.
    std::vector<std::pair<int, int>> closes;
    bool format;   // FORMAT UNIT before writing
    bool reserve;  // RESERVE TRACK before writing
    int finalStatus;
};

// For the blank DVD+RW the first close pair belongs to the stopped background format and is sent
// before the notification. The pairs of the other rows all come after it.
const ClosingCase kClosing[] = {
    {"DVD-R", SimMedium::DvdR, SimMediumState::Blank, {{1, 1}, {2, 0}, {3, 0}}, false, true, 2},
    {"DVD+R", SimMedium::DvdPlusR, SimMediumState::Blank, {{1, 1}, {6, 0}}, false, false, 2},
    {"DVD+R DL", SimMedium::DvdPlusRDl, SimMediumState::Blank, {{1, 1}, {2, 0xFF}}, false, false, 1},
    {"blank DVD+RW", SimMedium::DvdPlusRw, SimMediumState::Blank, {{0, 0xFF}, {3, 0xFF}}, true, false, 2},
    {"formatted DVD+RW", SimMedium::DvdPlusRw, SimMediumState::Complete, {{3, 0xFF}}, false, false, 2},
    {"DVD-RW restricted", SimMedium::DvdRwRestricted, SimMediumState::Blank, {{1, 1}, {2, 0}}, false, true, 2},
    {"DVD-RW sequential", SimMedium::DvdRwSequential, SimMediumState::Blank, {{1, 1}, {2, 0}}, false, true, 2},
    {"DVD-RAM", SimMedium::DvdRam, SimMediumState::Blank, {{1, 0xFF}, {2, 0}}, false, false, 2},
    {"CD-R", SimMedium::CdR, SimMediumState::Blank, {{2, 0}}, false, false, 1},
    {"CD-RW", SimMedium::CdRw, SimMediumState::Blank, {{2, 0}}, false, false, 1},
};

// Runs the whole path for each row: a producer grows the image in three pieces while the burn
// reads it, then the disc content, the deleted pieces, the notification and the command log are
// checked.
TEST_F(BurnerTest, StreamingBurnOfAGrowingImageLandsByteExactOnEveryDiscType) {
    for (const auto& c : kClosing) {
        SCOPED_TRACE(c.name);
        Restart();
        auto drive = AddDrive(c.medium, c.state);
        Start(c.medium == SimMedium::CdR || c.medium == SimMedium::CdRw ? 1 : 0);
        // 3150728 bytes are 48 full blocks of 64 KiB and 5000 bytes more, so both the last block
        // and its last sector are only partly filled.
        const std::string image = Pattern(3 * 1024 * 1024 + 5000, 7);
        // The distance of c from the start of the table is the row index, which gives each row its
        // own file name. This works only because c is a reference into kClosing, not a copy.
        std::string path = tmp.file(std::string("image-") + std::to_string(&c - kClosing));
        Producer producer(path, image, Split(image.size()));
        producer.WriteFirstBytes(4096);
        // The two numbers ask for deletion of the pieces and for streaming, in this order. The
        // pieces are checked to be gone further down.
        ASSERT_EQ(burner.StartBurnUDF(path.data(), RecordCallback, &record, 1, 1, window), 1);
        producer.Run(&burner);
        // Waits for the end of the whole job, closing included. The notification alone would be
        // too early to look at the closing commands.
        ASSERT_TRUE(WaitFor([&] { return burner.TestBurnEnd() == 1; }));
        producer.Join();

        EXPECT_EQ(record.calls, 1);
        EXPECT_EQ(record.failed, 0);
        EXPECT_EQ(burner.TestBurnSuccess(), 1);
        // Rounds up to whole sectors: 3150728 bytes fill 1538 sectors and 904 bytes of another, so
        // 1539 are expected and the last one ends in 1144 zero bytes.
        const size_t sectors = (image.size() + 2047) / 2048;
        EXPECT_EQ(burner.GetBlocksWritten(), sectors);
        const std::string disc = ReadDisc(*drive, sectors * 2048);
        ASSERT_EQ(disc.size(), sectors * 2048);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of binary data, as
        // EXPECT_EQ on the strings would.
        EXPECT_TRUE(disc.compare(0, image.size(), image) == 0);
        EXPECT_EQ(disc.find_first_not_of('\0', image.size()), std::string::npos);  // zero padding
        for (int p = 0; p < 3; ++p) EXPECT_FALSE(std::filesystem::exists(p ? path + std::to_string(p) : path));

        const auto log = drive->Log();
        auto posted = PostedMessages();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].message, UINT(WM_BURN_NOTIFY));
        EXPECT_EQ(posted[0].wParam, WPARAM(5));
        EXPECT_EQ(posted[0].window, window);
        // The notification comes after the last write and before the closing.
        size_t lastWrite = 0;
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].opcode() == 0x2A) lastWrite = i;
        // logSize is the number of commands logged when the message was posted. If the last write
        // has index 40, the log must already have held at least 41 entries.
        EXPECT_GT(posted[0].logSize, lastWrite);
        // Sorts the close commands by whether they were logged before or after the notification.
        // Only the low three bits of byte 2, the close function, are kept.
        std::vector<std::pair<int, int>> closes, closesAfter;
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].opcode() == 0x5B)
                (i < posted[0].logSize ? closes : closesAfter).push_back({log[i].cdb[2] & 7, log[i].cdb[5]});
        std::vector<std::pair<int, int>> expected = c.closes;
        if (c.format) {
            EXPECT_EQ(closes, (std::vector<std::pair<int, int>>{{0, 0xFF}}));  // background format stopped first
            // This pair was already matched in closes, so it must not be expected a second time
            // among the later ones.
            expected.erase(expected.begin());
        } else {
            EXPECT_TRUE(closes.empty());
        }
        EXPECT_EQ(closesAfter, expected);
        // Counting the commands also catches a FORMAT UNIT or RESERVE TRACK sent to a disc type
        // that should not get one, or sent twice.
        EXPECT_EQ(Only(log, {0x04}).size(), c.format ? 1u : 0u);
        EXPECT_EQ(Only(log, {0x53}).size(), c.reserve ? 1u : 0u);
        EXPECT_EQ(drive->DiscStatus(), c.finalStatus);
        if (c.medium == SimMedium::DvdPlusRDl) {
            EXPECT_EQ(drive->LayerBoundary(), 2086896u);
        }
        for (const auto& e : Only(log, {0x2A})) EXPECT_EQ(e.status, 0);
    }
}

// The repeated write at address 0 must not move the data that follows, so the disc is also
// compared with the whole image.
TEST_F(BurnerTest, DvdRamWritesItsFirstBlockTwiceAtZero) {
    auto drive = AddDrive(SimMedium::DvdRam);
    Start();
    const std::string image = Pattern(200000, 3);
    std::string path = tmp.file("ram.img");
    WriteFile(path, image);
    ASSERT_EQ(burner.StartBurnUDF(path.data(), RecordCallback, &record, 0, 0, window), 1);
    ASSERT_TRUE(WaitFor([&] { return burner.TestBurnEnd() == 1; }));
    auto writes = Only(drive->Log(), {0x2A});
    // An ASSERT, because the next lines index the first two entries and would read past the end of
    // a shorter list.
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(kvLba(writes[0]), 0u);
    EXPECT_EQ(kvLba(writes[1]), 0u);
    EXPECT_EQ(burner.TestBurnSuccess(), 1);
    EXPECT_EQ(ReadDisc(*drive, image.size()), image);
}

// Shared by the tests that burn a complete image file with faults set on the drive. The image is
// kept as a member so that a test can compare the disc with it afterwards.
class BurnFailureTest : public BurnerTest {
protected:
    std::string path;
    std::string image;
    // Add the faults before calling this, since it returns only when the job has ended. It does
    // not check for success; that is left to the test. An ASSERT failing in here leaves only this
    // helper, and the test goes on. The default of 2 MiB makes 32 blocks, or 1024 sectors.
    void Burn(size_t bytes = 2 * 1024 * 1024) {
        image = Pattern(bytes, 11);
        path = tmp.file("fail.img");
        WriteFile(path, image);
        ASSERT_EQ(burner.StartBurnUDF(path.data(), RecordCallback, &record, 0, 0, window), 1);
        ASSERT_TRUE(WaitFor([&] { return burner.TestBurnEnd() == 1; }));
    }
};

TEST_F(BurnFailureTest, WriteErrorIsReportedOnceAndTheDiscIsStillClosed) {
    auto drive = AddDrive(SimMedium::DvdPlusR);
    Start();
    scsi::SimFault fault;
    // With 32 sectors to a block, sector 300 lies in the write that starts at 288, so nine blocks
    // are on the disc before the fault strikes.
    fault.lba = 300;
    fault.key = 3;
    fault.asc = 0x0C;
    // The fault outlasts a single try, so a retry would meet it again and show up in the log.
    fault.times = 100;
    drive->AddFault(fault);
    Burn();
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.failed, 1);
    EXPECT_EQ(burner.TestBurnSuccess(), 0);
    // The code holds the sense key, ASC and ASCQ in one byte each: key 3, ASC 0x0C and ASCQ 0 give
    // 0x030C00.
    EXPECT_EQ(burner.GetErrorCode(), 0x030C00u);
    EXPECT_EQ(PostedMessages().size(), 1u);
    auto writes = Only(drive->Log(), {0x2A});
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().asc, 0x0C);  // no retry of a medium error
    auto closes = Only(drive->Log(), {0x5B});
    // The same two closes, 1 and then 6, that a successful DVD+R burn ends with.
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[0].cdb[2], 1);
    EXPECT_EQ(closes[1].cdb[2], 6);
}

TEST_F(BurnFailureTest, PassingConditionsAreRetried) {
    struct Case {
        const char* name;
        scsi::SimFault fault;
    };
    scsi::SimFault busy;
    busy.opcode = 0x2A;
    busy.kind = scsi::SimFaultKind::Busy;
    // Four writes pass first, so the fault strikes in the middle of the burn, and it clears after
    // seven refusals.
    busy.skip = 4;
    busy.times = 7;
    // The other two faults start as copies of busy and so share its opcode and skip; only what is
    // set below differs.
    scsi::SimFault notReady = busy;
    notReady.kind = scsi::SimFaultKind::CheckCondition;
    notReady.key = 2;
    notReady.asc = 0x04;
    notReady.ascq = 0x08;
    scsi::SimFault transport = busy;
    transport.kind = scsi::SimFaultKind::Transport;
    transport.times = 3;
    const Case cases[] = {{"busy", busy}, {"not ready", notReady}, {"transport", transport}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        auto drive = AddDrive(SimMedium::DvdRwRestricted);
        Start();
        drive->AddFault(c.fault);
        Burn();
        EXPECT_EQ(record.failed, 0);
        EXPECT_EQ(burner.TestBurnSuccess(), 1);
        EXPECT_EQ(burner.GetErrorCode(), 0u);  // nothing kept from the retries
        // 2 MiB is a whole number of blocks. A retried block that was lost, doubled or put at the
        // wrong address would make this comparison fail.
        EXPECT_EQ(ReadDisc(*drive, image.size()), image);
    }
}

// A failed command whose sense has no ASC, or that has no sense at all, still
// leaves its cause for GetErrorCode.
TEST_F(BurnFailureTest, FailuresWithoutAscKeepTheirCause) {
    struct Case {
        const char* name;
        scsi::SimFaultKind kind;
        BYTE key;
        DWORD code;
    } cases[] = {
        {"medium error", scsi::SimFaultKind::CheckCondition, 3, 0x030000},
        {"hardware error", scsi::SimFaultKind::CheckCondition, 4, 0x040000},
        {"aborted command", scsi::SimFaultKind::CheckCondition, 0x0B, 0x0B0000},
        {"busy", scsi::SimFaultKind::Busy, 0, BURN_ERROR_DRIVE_BUSY},
        {"transport lost", scsi::SimFaultKind::Transport, 0, BURN_ERROR_DRIVE_LOST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        auto drive = AddDrive(SimMedium::DvdPlusR);
        Start();
        // 20000 refusals outlast the retries, so the conditions that are retried end in failure
        // too. The single block of this image keeps all tries on one command.
        drive->AddFault({.opcode = 0x2A, .times = 20000, .kind = c.kind, .key = c.key});
        Burn(65536);
        EXPECT_EQ(record.failed, 1);
        EXPECT_EQ(burner.TestBurnSuccess(), 0);
        EXPECT_EQ(burner.GetErrorCode(), c.code);
    }
}

// A recovered error reports a command that was carried out.
TEST_F(BurnFailureTest, RecoveredErrorIsSuccess) {
    auto drive = AddDrive(SimMedium::DvdPlusR);
    Start();
    drive->AddFault({.lba = 300, .key = 1, .asc = 0x17, .ascq = 0x01});
    Burn();
    EXPECT_EQ(record.failed, 0);
    EXPECT_EQ(burner.TestBurnSuccess(), 1);
    EXPECT_EQ(burner.GetErrorCode(), 0u);
    EXPECT_EQ(ReadDisc(*drive, image.size()), image);
    // 2 MiB in blocks of 65536 bytes are 32 writes; repeating the block with the recovered error
    // would make it 33.
    EXPECT_EQ(Only(drive->Log(), {0x2A}).size(), image.size() / 65536);  // nothing written twice
}

// Another disc in the drive in the middle of the writing: the rest of the
// image must not go to it, and it is not closed.
TEST_F(BurnFailureTest, ChangedMediumEndsTheBurn) {
    auto drive = AddDrive(SimMedium::DvdR);
    Start();
    drive->AddFault({.lba = 300, .key = 6, .asc = 0x28});
    Burn();
    // Unlike a medium error, which still leads to closing, key 6 with ASC 0x28 must end the job
    // without any CLOSE command.
    EXPECT_EQ(record.failed, 1);
    EXPECT_EQ(burner.TestBurnSuccess(), 0);
    EXPECT_EQ(burner.GetErrorCode(), 0x062800u);
    EXPECT_LT(burner.GetBlocksWritten(), image.size() / 2048);
    EXPECT_EQ(PostedMessages().size(), 1u);
    EXPECT_TRUE(Only(drive->Log(), {0x5B}).empty());
}

// The drive refusing the disc information after closing: the burn fails, and
// its result and GetErrorCode agree.
TEST_F(BurnFailureTest, ErrorInTheFinalWaitFailsTheBurn) {
    auto drive = AddDrive(SimMedium::DvdPlusR);
    Start();
    Burn(300000);
    ASSERT_EQ(record.failed, 0);
    // Counts the READ DISC INFORMATION commands of a good burn, so that the second run can aim its
    // fault at the last one. Both runs need the same disc type and image size, or the count no
    // longer fits.
    const size_t infos = Only(drive->Log(), {0x51}).size();

    // A new start on another blank disc makes the second burn repeat the commands of the first. If
    // five were counted, a skip of 4 lets four pass and fails the fifth.
    Restart();
    drive = AddDrive(SimMedium::DvdPlusR);
    Start();
    // The last one: the final wait.
    drive->AddFault({.opcode = 0x51, .skip = static_cast<int>(infos) - 1, .key = 3, .asc = 0x0C});
    Burn(300000);
    EXPECT_EQ(record.failed, 1);
    EXPECT_EQ(burner.TestBurnSuccess(), 0);
    EXPECT_EQ(burner.GetErrorCode(), 0x030C00u);
}

// The image loses data under the burn, after StartBurnUDF has planned the
// track: fewer blocks than planned is a failure, never a finished burn.
TEST_F(BurnFailureTest, ImageCutShortUnderTheBurnFails) {
    constexpr size_t kFull = 48u << 20;
    // The image is planned as 48 MiB. Cuts to 40 and 33 MiB lie beyond the 32 MiB read ahead, so
    // the reader meets the early end later on; a cut to nothing also lies below what it has
    // already read.
    for (size_t cut : {size_t{40} << 20, size_t{33} << 20, size_t{0}}) {
        SCOPED_TRACE(cut);
        Restart();
        auto drive = AddDrive(SimMedium::DvdR);
        Start();
        // The first write is held up while the image is cut; 32 MiB are read ahead.
        drive->AddFault({.opcode = 0x2A, .times = 5000, .kind = scsi::SimFaultKind::Busy});
        path = tmp.file("cut.img");
        WriteFile(path, Pattern(kFull, 31));
        // Burn() cannot be used here, because it waits for the end and the file has to be cut
        // between the start and the end.
        ASSERT_EQ(burner.StartBurnUDF(path.data(), RecordCallback, &record, 0, 0, window), 1);
        std::filesystem::resize_file(path, cut);
        ASSERT_TRUE(WaitFor([&] { return burner.TestBurnEnd() == 1; }));
        EXPECT_EQ(record.failed, 1);
        EXPECT_EQ(burner.TestBurnSuccess(), 0);
        EXPECT_LT(burner.GetBlocksWritten(), kFull / 2048);
        // The same code that a missing image gives.
        EXPECT_EQ(burner.GetErrorCode(), 2u);
    }
}

// Each case removes data the reader still needs, or leaves a gap in the numbering of the pieces.
// Announcing the end afterwards must not turn the short image into a success.
TEST_F(BurnFailureTest, StreamingPieceLostBeforeItWasReadFails) {
    struct Case {
        const char* name;
        // Damages the image after the reader has taken the first 192 KiB of piece 0.
        void (*damage)(const std::string& path, const std::string& rest);
    } cases[] = {
        {"piece shrinks",
         [](const std::string& path, const std::string& rest) {
             // 10000 bytes is far below the 196608 already read, so the file now ends before the
             // reader's position.
             std::filesystem::resize_file(path, 10000);
             WriteFile(path + "1", rest);
         }},
        {"open piece vanishes",
         [](const std::string& path, const std::string& rest) {
             std::filesystem::remove(path);
             WriteFile(path + "1", rest);
         }},
        {"next piece vanishes", [](const std::string& path, const std::string& rest) { WriteFile(path + "2", rest); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        auto drive = AddDrive(SimMedium::DvdPlusR);
        Start();
        image = Pattern(300000, 37);
        path = tmp.file(std::string(c.name) + ".img");
        WriteFile(path, image.substr(0, 200000));
        ASSERT_EQ(burner.StartBurnUDF(path.data(), RecordCallback, &record, 0, 1, window), 1);
        // 200000 bytes hold three full blocks, which are 96 sectors, and 3392 bytes more. Once 96
        // sectors are burned the reader has taken those blocks, and the damage hits only what
        // comes after.
        ASSERT_TRUE(WaitFor([&] { return burner.GetBlocksWritten() >= 96; }));
        c.damage(path, image.substr(200000));
        // Must follow the damage. Announced earlier, the end could let the reader finish with the
        // still intact piece 0.
        burner.EndCreateSource();
        ASSERT_TRUE(WaitFor([&] { return burner.TestBurnEnd() == 1; }));
        EXPECT_EQ(record.failed, 1);
        EXPECT_EQ(burner.TestBurnSuccess(), 0);
        EXPECT_EQ(burner.GetErrorCode(), 2u);
    }
}

TEST_F(BurnFailureTest, RefusedClosingFailsTheBurn) {
    struct Case {
        const char* name;
        int opcode;
        // How many matching commands succeed before the refusal: the first SYNCHRONIZE CACHE
        // passes and the second fails, while CLOSE TRACK fails at once.
        int skip;
    } cases[] = {{"synchronize cache", 0x35, 1}, {"close track", 0x5B, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        auto drive = AddDrive(SimMedium::DvdPlusR);
        Start();
        scsi::SimFault fault;
        fault.opcode = c.opcode;
        fault.skip = c.skip;
        fault.key = 3;
        fault.asc = 0x73;  // CD control error
        drive->AddFault(fault);
        Burn(300000);
        EXPECT_EQ(record.failed, 1);
        EXPECT_EQ(burner.TestBurnSuccess(), 0);
        EXPECT_EQ(burner.GetErrorCode(), 0x037300u);
        // The notification is posted before the closing, so it arrives although the burn then
        // fails. The callback is what reports the failure.
        EXPECT_EQ(PostedMessages().size(), 1u);
        EXPECT_EQ(ReadDisc(*drive, image.size()), image);
    }
}

// The drive itself refuses the write. The job still goes on to the closing commands, and their
// track number depends on what the disc already holds: 3 with two sessions, 1 with one.
TEST_F(BurnFailureTest, WriteOnceMediaThatAreNotBlankRefuseTheData) {
    struct Case {
        SimMedium medium;
        SimMediumState state;
        int sessions;
        std::vector<std::pair<int, int>> closes;
    } cases[] = {
        {SimMedium::DvdPlusR, SimMediumState::Appendable, 2, {{1, 3}, {6, 0}}},
        {SimMedium::DvdR, SimMediumState::Complete, 1, {{1, 1}, {2, 0}, {3, 0}}},
    };
    for (const auto& c : cases) {
        Restart();
        auto drive = AddDrive(c.medium, c.state);
        drive->SetRecordedBlocks(1000, c.sessions);
        Start();
        Burn(100000);
        EXPECT_EQ(record.failed, 1);
        // The shift drops ASC and ASCQ, so the test fixes only the sense key and not the exact
        // reason for the refusal.
        EXPECT_EQ(burner.GetErrorCode() >> 16, 5u);  // illegal request
        std::vector<std::pair<int, int>> closes;
        for (const auto& e : Only(drive->Log(), {0x5B})) closes.push_back({e.cdb[2], e.cdb[5]});
        EXPECT_EQ(closes, c.closes);
    }
}

TEST_F(BurnerTest, NonStreamingImagePadsItsLastSector) {
    auto drive = AddDrive(SimMedium::DvdR);
    Start();
    const std::string image = Pattern(100000, 5);
    std::string path = tmp.file("small.img");
    WriteFile(path, image);
    ASSERT_EQ(burner.StartBurnUDF(path.data(), RecordCallback, &record, 0, 0, window), 1);
    // The planned count is rounded down: 100000 / 2048 is 48 with 1696 bytes left. The written
    // count below includes the padded sector and is 49.
    EXPECT_EQ(burner.GetBlocksToWrite(), 48u);
    ASSERT_TRUE(WaitFor([&] { return burner.TestBurnEnd() == 1; }));
    EXPECT_EQ(burner.TestBurnSuccess(), 1);
    EXPECT_EQ(burner.GetBlocksWritten(), 49u);
    const std::string disc = ReadDisc(*drive, 49 * 2048);
    EXPECT_EQ(disc.substr(0, image.size()), image);
    EXPECT_EQ(disc.find_first_not_of('\0', image.size()), std::string::npos);
    auto writes = Only(drive->Log(), {0x2A});
    ASSERT_EQ(writes.size(), 2u);
    // Byte 8 is the low byte of the transfer length. The first write carries 32 sectors and this
    // one 17, together 49.
    EXPECT_EQ(writes[1].cdb[8], 17);  // 34464 bytes -> 17 sectors
    auto reserve = Only(drive->Log(), {0x53});
    ASSERT_EQ(reserve.size(), 1u);
    // The reservation counts the padded sector as well, so the track has room for all 49.
    EXPECT_EQ(reserve[0].cdb[8], 49);
    EXPECT_TRUE(std::filesystem::exists(path));  // not asked to delete
}

TEST_F(BurnerTest, MissingImageIsNotStarted) {
    AddDrive(SimMedium::DvdR);
    Start();
    std::string missing = tmp.file("missing.img");
    EXPECT_EQ(burner.StartBurnUDF(missing.data(), RecordCallback, &record, 0, 0, window), 0);
    EXPECT_EQ(burner.GetErrorCode(), 2u);
    // Streaming: the wait for the first piece is bounded.
    EXPECT_EQ(burner.StartBurnUDF(missing.data(), RecordCallback, &record, 0, 1, window), 0);
    EXPECT_EQ(burner.GetErrorCode(), 2u);
    // A start that is refused reports through its return value and GetErrorCode only, not through
    // the callback.
    EXPECT_EQ(record.calls, 0);
    // and ends early on StopBurn.
    std::thread stopper([&] {
        // The delay lets StartBurnUDF, which blocks this test's main thread, get into its wait
        // before the stop arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        burner.StopBurn();
    });
    EXPECT_EQ(burner.StartBurnUDF(missing.data(), RecordCallback, &record, 0, 1, window), 0);
    stopper.join();
    EXPECT_EQ(burner.GetErrorCode(), 4u);
}

// The job belongs to all instances together: the second one sees it, is refused a job of its own
// and can stop it. The error code belongs to the instance, so only the one that stopped the job
// gets code 4.
TEST_F(BurnerTest, StopEndsTheBurnWithoutNotificationOrClosing) {
    auto drive = AddDrive(SimMedium::DvdPlusR);
    Start();
    CKVVideoDVD other;  // a second instance shares the job
    const std::string image = Pattern(1024 * 1024, 9);
    std::string path = tmp.file("stream.img");
    WriteFile(path, image);  // the producer never finishes
    ASSERT_EQ(burner.StartBurnUDF(path.data(), RecordCallback, &record, 0, 1, window), 1);
    // 1 MiB is 512 sectors, so all the data is on the disc by now and the job is only waiting for
    // more.
    ASSERT_TRUE(WaitFor([&] { return burner.GetBlocksWritten() >= 512; }));
    EXPECT_EQ(other.TestBurnEnd(), 0);
    // The drive list is answered without touching the drive under the job.
    const size_t inquiries = Only(drive->Log(), {0x12}).size();
    other.SetBurnMode(2);
    EXPECT_EQ(other.GetDriveCount(), 1);
    EXPECT_NE(other.GetDriveName(0), nullptr);
    EXPECT_EQ(Only(drive->Log(), {0x12}).size(), inquiries);
    // A job at a time.
    EXPECT_EQ(other.StartBurnUDF(path.data(), RecordCallback, &record, 0, 0, window), 0);
    EXPECT_EQ(other.StartErase(1, RecordCallback, &record), 0);
    other.StopBurn();
    ASSERT_TRUE(WaitFor([&] { return other.TestBurnEnd() == 1; }));
    // The callback still reports the stopped job once, as failed; it is the window message and the
    // closing that are left out.
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.failed, 1);
    EXPECT_EQ(other.TestBurnSuccess(), 0);
    EXPECT_EQ(other.GetErrorCode(), 4u);
    EXPECT_NE(burner.GetErrorCode(), 4u);
    EXPECT_TRUE(PostedMessages().empty());
    EXPECT_TRUE(Only(drive->Log(), {0x5B}).empty());
    EXPECT_EQ(ReadDisc(*drive, image.size()), image);
}

TEST_F(BurnerTest, StopWhileIdleChangesNothing) {
    AddDrive(SimMedium::DvdR);
    Start();
    burner.GetErrorCode();
    burner.StopBurn();
    // A stop during a job or a wait leaves code 4; with nothing to stop it must leave no code, nor
    // make a job look ended.
    EXPECT_EQ(burner.GetErrorCode(), 0u);
    EXPECT_EQ(burner.TestBurnEnd(), 0);
}

TEST_F(BurnerTest, QueriesDuringABurnLeaveItsWriteParametersAlone) {
    auto drive = AddDrive(SimMedium::DvdRwSequential);
    Start();
    burner.SetTestWrite(1);
    const std::string image = Pattern(512 * 1024, 13);
    std::string path = tmp.file("test-write.img");
    // Run is not called on this producer. It only writes the whole image as piece 0, and the test
    // announces the end itself, so the job stays open during the queries.
    Producer producer(path, image, {image.size()});
    producer.WriteFirstBytes(image.size());
    ASSERT_EQ(burner.StartBurnUDF(path.data(), RecordCallback, &record, 0, 1, window), 1);
    // Waits for a first write, so that the burn's own MODE SELECT is already in the log before the
    // count is taken.
    ASSERT_TRUE(WaitFor([&] { return burner.GetBlocksWritten() > 0; }));
    const size_t selects = Only(drive->Log(), {0x55}).size();
    const unsigned short speed = burner.GetCurWriteSpeed();
    EXPECT_GT(speed, 0);
    EXPECT_EQ(burner.GetWriteSpeedCount(), 4);
    burner.GetFreeDiscBlock();
    // The queries may read from the drive, but another MODE SELECT (opcode 0x55) could overwrite
    // the write parameters the burn is using.
    EXPECT_EQ(Only(drive->Log(), {0x55}).size(), selects);
    burner.EndCreateSource();
    ASSERT_TRUE(WaitFor([&] { return burner.TestBurnEnd() == 1; }));
    EXPECT_EQ(burner.TestBurnSuccess(), 1);
    // The streaming size query did not clear the test-write bit.
    EXPECT_EQ(drive->WriteParametersPage()[2] & 0x10, 0x10);
}

TEST_F(BurnFailureTest, WriteThatStaysNotReadyGivesUpAfterTenThousandTries) {
    auto drive = AddDrive(SimMedium::DvdRwRestricted);
    Start();
    scsi::SimFault notReady;
    notReady.opcode = 0x2A;
    notReady.key = 2;
    notReady.asc = 0x04;
    notReady.ascq = 0x08;
    notReady.times = 20000;
    drive->AddFault(notReady);
    // The image is a single block, so every write in the log is a try of the same command and
    // their number is the retry limit. The fault lasts for 20000, so it is the limit that ends the
    // tries.
    Burn(65536);
    EXPECT_EQ(record.failed, 1);
    EXPECT_EQ(Only(drive->Log(), {0x2A}).size(), 10000u);
    EXPECT_EQ(burner.GetErrorCode(), 0x020408u);
}

TEST_F(BurnerTest, WidePathsOfAnyLengthAreBurned) {
    auto drive = AddDrive(SimMedium::DvdPlusRw, SimMediumState::Complete);
    Start();
    std::string folder = tmp.path();
    // Widens byte by byte, which is right only while the temporary folder's path is plain ASCII.
    std::u16string wide(folder.begin(), folder.end());
    for (int i = 0; i < 3; ++i) {
        // The accented letter is two bytes in UTF-8 but one unit in UTF-16, so a conversion that
        // copies bytes would look for a folder that does not exist.
        folder += "/" + std::string(100, 'd') + "\xC3\xA9";  // "é"
        wide += u"/" + std::u16string(100, u'd') + u"\u00E9";
    }
    std::filesystem::create_directories(folder);
    folder += "/image.udf";
    wide += u"/image.udf";
    // Three folders of 103 bytes each, slash included, already make 309, beyond the usual Windows
    // path limit of 260.
    ASSERT_GT(folder.size(), 260u);
    const std::string image = Pattern(70000, 17);
    WriteFile(folder, image);
    ASSERT_EQ(burner.StartBurnUDFW(wide.data(), RecordCallback, &record, 0, 0, window), 1);
    ASSERT_TRUE(WaitFor([&] { return burner.TestBurnEnd() == 1; }));
    EXPECT_EQ(burner.TestBurnSuccess(), 1);
    EXPECT_EQ(ReadDisc(*drive, image.size()), image);
}

TEST_F(BurnerTest, NonStreamingStartPrimesTheCacheAndStopFreesIt) {
    auto drive = AddDrive(SimMedium::DvdPlusRw, SimMediumState::Complete);
    Start();
    scsi::SimFault busy;
    busy.opcode = 0x2A;
    busy.kind = scsi::SimFaultKind::Busy;
    // Keeps the first write from finishing, so that the queue is still full when its fill level is
    // read.
    busy.times = 9000;
    drive->AddFault(busy);
    std::string path = tmp.file("big.img");
    WriteFile(path, Pattern(34 * 1024 * 1024, 23));
    ASSERT_EQ(burner.StartBurnUDF(path.data(), RecordCallback, &record, 0, 0, window), 1);
    EXPECT_EQ(burner.GetCacheSize(), 33554432u);
    // Two blocks of slack allow for those the burn thread may already have taken out of the queue.
    EXPECT_GE(burner.GetCachePosition(), 33554432u - 2 * 65536u);  // primed: the cache is full
    EXPECT_EQ(burner.GetBlocksToWrite(), 34u * 512u);
    burner.StopBurn();
    // Leaving the library at once waits for the job to end.
    EXPECT_EQ(burner.Uninitialize(), 1);
    // No wait is needed here: Uninitialize returned only after the job had ended and called back.
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.failed, 1);
}

// Waits shorter than a second the library asked for: its polls between the
// reader and the burn thread would show up here.
std::atomic<int> g_shortWaits{0};
// Takes the milliseconds as microseconds, so waits run a thousand times faster. A wait of 500 ms
// lasts 0.5 ms and is counted; one of 1000 ms lasts 1 ms and is not.
void CountingSleep(DWORD ms) {
    if (ms < 1000) ++g_shortWaits;
    std::this_thread::sleep_for(std::chrono::microseconds(ms));
}

// An image larger than the cache: the reader fills the cache and waits for
// room again and again, the burn thread catches it up; both hand over by
// signal, so the only short wait is the reader's start.
TEST_F(BurnerTest, ReaderAndBurnThreadHandOverWithoutPolling) {
    auto drive = AddDrive(SimMedium::DvdPlusRw, SimMediumState::Complete);
    Start();
    // The counter is global and keeps its value between tests, so it has to be cleared before the
    // hook is set.
    g_shortWaits = 0;
    discburn::SetSleepHook(CountingSleep);
    // 544 full blocks and a short one, against room for 512 in the cache, so 33 blocks can be read
    // only after the burn thread has made room.
    const std::string image = Pattern(34 * 1024 * 1024 + 4096, 31);
    std::string path = tmp.file("big.img");
    WriteFile(path, image);
    ASSERT_EQ(burner.StartBurnUDF(path.data(), RecordCallback, &record, 0, 0, window), 1);
    ASSERT_TRUE(WaitFor([&] { return burner.TestBurnEnd() == 1; }));
    EXPECT_EQ(burner.TestBurnSuccess(), 1);
    EXPECT_EQ(ReadDisc(*drive, image.size()), image);
    EXPECT_LE(g_shortWaits.load(), 1);
}

// A streaming image that grows one block at a time, each only after the last one was
// burned: the reader is woken by the growth itself, so no step waits out the reader's
// once-a-second poll (the burn runs on the real clock until the producer ends).
TEST_F(BurnerTest, StreamingReaderIsWokenByTheGrowingImage) {
    auto drive = AddDrive(SimMedium::DvdPlusRw, SimMediumState::Complete);
    Start();
    discburn::SetSleepHook(nullptr);
    constexpr size_t kBlock = 65536;
    constexpr int kSteps = 6;
    const std::string image = Pattern(kSteps * kBlock, 37);
    std::string path = tmp.file("growing.img");
    WriteFile(path, image.substr(0, kBlock));
    ASSERT_EQ(burner.StartBurnUDF(path.data(), RecordCallback, &record, 0, 1, window), 1);
    const auto start = std::chrono::steady_clock::now();
    for (int step = 1; step <= kSteps; ++step) {
        // Each step waits for one more block of 32 sectors, so the reader has used up the file
        // before the next append. Appending earlier would let it find the data without being
        // woken.
        ASSERT_TRUE(WaitFor([&] { return burner.GetBlocksWritten() >= step * kBlock / 2048; }, 10)) << step;
        if (step == kSteps) break;
        // The second half of the image is a second piece.
        const std::string piece = step < kSteps / 2 ? path : path + "1";
        // Steps 1 and 2 extend piece 0 to three blocks, steps 3 to 5 build piece 1. The temporary
        // stream closes at the end of the statement, which hands the data to the system at once.
        std::ofstream(piece, std::ios::binary | std::ios::app).write(image.data() + step * kBlock, kBlock);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The limit for six steps is 3 seconds, while five appends that each waited out a one-second
    // poll would need about 5.
    EXPECT_LT(elapsed, std::chrono::milliseconds(500 * kSteps)) << "a poll a step would take a second each";

    discburn::SetSleepHook(CountingSleep);  // the idle polls after the end, quickly
    burner.EndCreateSource();
    ASSERT_TRUE(WaitFor([&] { return burner.TestBurnEnd() == 1; }));
    EXPECT_EQ(burner.TestBurnSuccess(), 1);
    EXPECT_EQ(ReadDisc(*drive, image.size()), image);
}

// A directory in place of piece 1 exists but yields no data, so the reader must take it for an
// error rather than for the end of the image or a piece still to come.
TEST_F(BurnerTest, UnreadablePieceFailsTheBurn) {
    auto drive = AddDrive(SimMedium::DvdPlusRw, SimMediumState::Complete);
    Start();
    std::string path = tmp.file("broken.img");
    WriteFile(path, Pattern(300000, 29));
    std::filesystem::create_directory(path + "1");  // there, but no data can be read from it
    ASSERT_EQ(burner.StartBurnUDF(path.data(), RecordCallback, &record, 1, 1, window), 1);
    burner.EndCreateSource();
    ASSERT_TRUE(WaitFor([&] { return burner.TestBurnEnd() == 1; }));
    EXPECT_EQ(record.failed, 1);
    EXPECT_EQ(burner.GetErrorCode(), 2u);
    // Deletion goes piece by piece as the reader finishes each one, so piece 0 is gone although
    // the burn failed, while the piece that could not be read stays.
    EXPECT_FALSE(std::filesystem::exists(path));  // piece 0 was read to its end
    EXPECT_TRUE(std::filesystem::exists(path + "1"));
}

}  // namespace
}  // namespace discburn_test
