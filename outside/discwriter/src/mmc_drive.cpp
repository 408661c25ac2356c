// The MMC commands of the burning stand-ins, built byte by byte (fields big-endian).
#include "discwriter/mmc_drive.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "scsi/fields.h"

namespace discwriter {
namespace {

using scsi::Be16;
using scsi::Be32;
using scsi::PutBe16;
using scsi::PutBe32;

// One transfer carries 32 data blocks of 2048 bytes, or 27 audio blocks of 2352 bytes (63504
// bytes), as only whole blocks are sent.
constexpr DWORD kMaxTransfer = 65536;
constexpr DWORD kLongTimeoutMs = 30 * 60 * 1000;  // closing a session, finalizing

void Pause(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// "Not ready: in progress" (format, blank, long write): the drive is busy, not broken.
bool InProgress(DWORD sense) { return (sense >> 8) == 0x0204; }

}  // namespace

MmcDrive::MmcDrive(std::unique_ptr<scsi::Transport> transport) : m_transport(std::move(transport)) {}

// The other methods send their commands through here. m_lastSense is written only on failure and a
// success leaves the older value in place, so it tells something only right after a FALSE.
// cdbLength must fit the command array of the request, because the copy is not bounded here.
BOOL MmcDrive::Run(const BYTE* cdb, BYTE cdbLength, scsi::Direction direction, void* data, DWORD length,
                   DWORD timeoutMs) {
    scsi::Request rq;
    std::memcpy(rq.cdb, cdb, cdbLength);
    rq.cdbLength = cdbLength;
    rq.direction = direction;
    rq.data = data;
    rq.dataLength = length;
    rq.timeoutMs = timeoutMs;
    scsi::Reply rp;
    if (m_transport && m_transport->Execute(rq, rp)) return TRUE;
    m_lastSense = PackSense(rp.SenseKey(), rp.Asc(), rp.Ascq());
    return FALSE;
}

BOOL MmcDrive::Inquiry(std::string* vendor, std::string* product) {
    BYTE answer[36] = {};
    const BYTE cdb[6] = {0x12, 0, 0, 0, sizeof(answer), 0};
    if (!Run(cdb, 6, scsi::Direction::In, answer, sizeof(answer))) return FALSE;
    if ((answer[0] & 0x1F) != 0x05) return FALSE;  // not a CD/DVD device
    auto text = [&](int at, int width) {
        std::string s(reinterpret_cast<const char*>(answer + at), width);
        // For a field of nothing but spaces the search gives npos, and npos + 1 wraps to 0, so the
        // whole text is erased and the result is empty.
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    };
    if (vendor) *vendor = text(8, 8);
    if (product) *product = text(16, 16);
    return TRUE;
}

BOOL MmcDrive::TestUnitReady() {
    const BYTE cdb[6] = {0x00, 0, 0, 0, 0, 0};
    return Run(cdb, 6);
}

BOOL MmcDrive::LoadMedium() {
    const BYTE cdb[6] = {0x1B, 0, 0, 0, 0x03, 0};
    return Run(cdb, 6);
}

// The medium is unlocked first, since a drive told to prevent removal refuses to eject. The result
// of the unlocking is ignored and the eject alone decides the answer.
BOOL MmcDrive::UnloadMedium() {
    const BYTE allow[6] = {0x1E, 0, 0, 0, 0, 0};
    Run(allow, 6);
    const BYTE cdb[6] = {0x1B, 0, 0, 0, 0x02, 0};
    return Run(cdb, 6);
}

BOOL MmcDrive::ReadFeatures(std::vector<BYTE>* answer) {
    answer->assign(8192, 0);
    // Bytes 7 and 8 hold the allocation length 0x2000, which is 8192 and has to match the size of
    // the buffer.
    const BYTE cdb[10] = {0x46, 0, 0, 0, 0, 0, 0, 0x20, 0x00, 0};
    if (!Run(cdb, 10, scsi::Direction::In, answer->data(), static_cast<DWORD>(answer->size()))) {
        answer->clear();
        return FALSE;
    }
    // The length field does not count its own four bytes: a value of 100 means 104 bytes of
    // answer. The cap keeps an oversized value inside the buffer, and the floor of 8 keeps the
    // header that the descriptor walks skip.
    const DWORD length = std::min<DWORD>(Be32(answer->data()) + 4, static_cast<DWORD>(answer->size()));
    answer->resize(std::max<DWORD>(length, 8));
    return TRUE;
}

BOOL MmcDrive::ModeSense(BYTE page, std::vector<BYTE>* pageBytes) {
    BYTE answer[256] = {};
    const BYTE cdb[10] = {0x5A, 0, page, 0, 0, 0, 0, 0x01, 0x00, 0};
    pageBytes->clear();
    if (!Run(cdb, 10, scsi::Direction::In, answer, sizeof(answer))) return FALSE;
    const DWORD total = std::min<DWORD>(Be16(answer) + 2, sizeof(answer));
    // The page follows the 8-byte header and the block descriptors, whose total length is in bytes
    // 6 and 7. Without descriptors it starts at byte 8.
    const DWORD offset = 8 + Be16(answer + 6);
    // The mask drops the upper two bits of the page code byte, which are flags, so that a page
    // marked as savable still matches.
    if (offset + 2 > total || (answer[offset] & 0x3F) != page) return FALSE;
    const DWORD length = std::min<DWORD>(answer[offset + 1] + 2, total - offset);
    pageBytes->assign(answer + offset, answer + offset + length);
    return TRUE;
}

// Only the 8-byte header is asked for, as the profile sits in its last two bytes. A failed command
// gives 0, the same value as a drive without a current profile.
WORD MmcDrive::CurrentProfile() {
    BYTE answer[8] = {};
    const BYTE cdb[10] = {0x46, 0x02, 0, 0, 0, 0, 0, 0, sizeof(answer), 0};
    if (!Run(cdb, 10, scsi::Direction::In, answer, sizeof(answer))) return 0;
    return Be16(answer + 6);
}

// Both reads may fail without ending the query: each leaves its vector empty, and then the rules
// that need it do not hold. Nothing is cached, so each call sends both commands again.
BOOL MmcDrive::Supports(BYTE capability) {
    std::vector<BYTE> page, features;
    ModeSense(0x2A, &page);
    ReadFeatures(&features);
    return CapabilityOf(capability, page, features);
}

BOOL MmcDrive::CanWriteSessionAtOnce() {
    std::vector<BYTE> features;
    if (!ReadFeatures(&features)) return FALSE;
    // Each descriptor is a 4-byte header plus the length in its fourth byte. The bound asks for
    // five bytes because the first data byte is read below.
    for (size_t at = 8; at + 5 <= features.size(); at += 4 + features[at + 3]) {
        // CD Mastering, current, with its session-at-once bit.
        if (Be16(&features[at]) == 0x002E) return (features[at + 2] & 1) && (features[at + 4] & 0x20);
    }
    return FALSE;
}

// info is filled only when the command succeeds. A byte 2 of 0x1E, for example, reads as status 2,
// last session state 3 and erasable. The session and track numbers have their low and high bytes
// in separate places.
BOOL MmcDrive::ReadDiscInformation(DiscInformation* info) {
    BYTE d[34] = {};
    const BYTE cdb[10] = {0x51, 0, 0, 0, 0, 0, 0, 0, sizeof(d), 0};
    if (!Run(cdb, 10, scsi::Direction::In, d, sizeof(d))) return FALSE;
    info->status = d[2] & 0x03;
    info->lastSessionState = (d[2] >> 2) & 0x03;
    info->erasable = (d[2] & 0x10) != 0;
    info->sessions = d[4] | (d[9] << 8);
    info->firstTrackInLastSession = d[5] | (d[10] << 8);
    info->lastTrackInLastSession = d[6] | (d[11] << 8);
    return TRUE;
}

BOOL MmcDrive::ReadTrackInformation(int track, TrackInformation* info) {
    BYTE d[36] = {};
    // The 0x01 says that the address field holds a track number and not a block address.
    BYTE cdb[10] = {0x52, 0x01, 0, 0, 0, 0, 0, 0, sizeof(d), 0};
    PutBe32(cdb + 2, static_cast<DWORD>(track));
    if (!Run(cdb, 10, scsi::Direction::In, d, sizeof(d))) return FALSE;
    info->number = d[2] | (d[32] << 8);
    info->session = d[3] | (d[33] << 8);
    info->blank = (d[6] & 0x40) != 0;
    info->nextWritableValid = (d[7] & 0x01) != 0;
    info->start = Be32(d + 8);
    info->nextWritable = Be32(d + 12);
    info->freeBlocks = Be32(d + 16);
    info->size = Be32(d + 24);
    return TRUE;
}

BOOL MmcDrive::ReadOpenTrack(TrackInformation* info) {
    DiscInformation disc;
    if (!ReadDiscInformation(&disc)) return FALSE;
    // A disc that reports no last track is asked about track 1, so the track number sent is at
    // least 1.
    return ReadTrackInformation(std::max(1, disc.lastTrackInLastSession), info);
}

BOOL MmcDrive::IsOverwritable() {
    switch (DiscType()) {
        case DISC_DVD_PLUS_RW:
        case DISC_DVD_RW_RESTRICTED:
        case DISC_DVD_RAM:
            return TRUE;
        default:
            return FALSE;
    }
}

DWORD MmcDrive::FreeBlocks() {
    DiscInformation disc;
    if (!ReadDiscInformation(&disc)) return 0;
    TrackInformation track;
    // This comes before the check for a complete disc, because such media can be written again
    // whatever their status. The whole size of track 1 counts as free, even when it holds data.
    if (IsOverwritable()) return ReadTrackInformation(1, &track) ? track.size : 0;
    if (disc.status == 2) return 0;
    return ReadOpenTrack(&track) ? track.freeBlocks : 0;
}

BOOL MmcDrive::IsErasable() {
    const BYTE type = DiscType();
    // DVD+RW and DVD-RAM are left out although they are rewritable: they are written over in place
    // and need no blanking.
    if (type != DISC_CD_RW && type != DISC_DVD_RW_RESTRICTED && type != DISC_DVD_RW_SEQUENTIAL) return FALSE;
    DiscInformation disc;
    return ReadDiscInformation(&disc) && disc.erasable && disc.status != 0;
}

BOOL MmcDrive::SelectWriteParameters(WriteType type, BlockType block, BOOL audioTrack, BOOL nextSessionAllowed) {
    // An 8-byte header and the page: 2 bytes of page header plus the 0x32 (50) bytes announced in
    // page[1].
    BYTE list[8 + 52] = {};  // the mode data length stays 0: it is reserved in MODE SELECT
    BYTE* page = list + 8;
    page[0] = 0x05;
    page[1] = 0x32;
    page[2] = 0x40 | static_cast<BYTE>(type);  // buffer under-run protection
    // The top two bits let another session follow, and the low bits tell a data track (4) from an
    // audio track (0). A data track on a disc left open gives 0xC4, on a disc to be closed 0x04.
    page[3] = static_cast<BYTE>((nextSessionAllowed ? 0xC0 : 0x00) | (audioTrack ? 0x00 : 0x04));
    page[4] = static_cast<BYTE>(block);
    page[8] = 0x00;           // CD-DA or CD-ROM session
    PutBe16(page + 14, 150);  // audio pause length
    const BYTE cdb[10] = {0x55, 0x10, 0, 0, 0, 0, 0, 0, sizeof(list), 0};
    return Run(cdb, 10, scsi::Direction::Out, list, sizeof(list));
}

BOOL MmcDrive::Write(int32_t lba, DWORD blocks, const BYTE* data, DWORD blockBytes) {
    // At least one block goes out per command, or a block larger than 64 KiB would give 0 and the
    // loop would never advance. 100 data blocks go as 32, 32, 32 and 4. blockBytes must not be 0.
    const DWORD perCommand = std::max<DWORD>(1, kMaxTransfer / blockBytes);
    DWORD done = 0;
    while (done < blocks) {
        const DWORD n = std::min(perCommand, blocks - done);
        BYTE cdb[10] = {0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // The address may be negative, as in the pregap before block 0: -150 is sent as
        // 0xFFFFFF6A.
        PutBe32(cdb + 2, static_cast<DWORD>(lba + static_cast<int32_t>(done)));
        PutBe16(cdb + 7, n);
        const BYTE* from = data + static_cast<size_t>(done) * blockBytes;
        int busy = 0;
        // A busy drive gets the same command with the same blocks again, so none is skipped or
        // doubled. The count starts anew for each transfer and allows 3000 pauses of 10 ms, about
        // 30 seconds.
        while (!Run(cdb, 10, scsi::Direction::Out, const_cast<BYTE*>(from), n * blockBytes)) {
            // A drive whose buffer is full says "long write in progress": try again shortly.
            if (m_lastSense != PackSense(2, 0x04, 0x08) || ++busy > 3000) return FALSE;
            Pause(10);
        }
        done += n;
    }
    return TRUE;
}

// Reads data blocks of 2048 bytes only, and unlike Write it gives up at the first failure. The
// buffer may then be partly filled.
BOOL MmcDrive::Read(DWORD lba, DWORD blocks, BYTE* data) {
    const DWORD perCommand = kMaxTransfer / kDataBlock;
    for (DWORD done = 0; done < blocks;) {
        const DWORD n = std::min(perCommand, blocks - done);
        BYTE cdb[10] = {0x28, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        PutBe32(cdb + 2, lba + done);
        PutBe16(cdb + 7, n);
        if (!Run(cdb, 10, scsi::Direction::In, data + static_cast<size_t>(done) * kDataBlock, n * kDataBlock))
            return FALSE;
        done += n;
    }
    return TRUE;
}

BOOL MmcDrive::SynchronizeCache() {
    const BYTE cdb[10] = {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The command returns only when the cache is on the medium, hence the long timeout.
    return Run(cdb, 10, scsi::Direction::None, nullptr, 0, kLongTimeoutMs);
}

BOOL MmcDrive::CloseTrack(int track) {
    BYTE cdb[10] = {0x5B, 0, 0x01, 0, 0, 0, 0, 0, 0, 0};
    PutBe16(cdb + 4, static_cast<DWORD>(track));
    return Run(cdb, 10, scsi::Direction::None, nullptr, 0, kLongTimeoutMs);
}

BOOL MmcDrive::CloseSession() {
    const BYTE cdb[10] = {0x5B, 0, 0x02, 0, 0, 0, 0, 0, 0, 0};
    return Run(cdb, 10, scsi::Direction::None, nullptr, 0, kLongTimeoutMs);
}

BOOL MmcDrive::Finalize() {
    const BYTE cdb[10] = {0x5B, 0, 0x06, 0, 0, 0, 0, 0, 0, 0};
    return Run(cdb, 10, scsi::Direction::None, nullptr, 0, kLongTimeoutMs);
}

BOOL MmcDrive::SendCueSheet(const std::vector<BYTE>& cue) {
    BYTE cdb[10] = {0x5D, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const DWORD n = static_cast<DWORD>(cue.size());
    // The cue sheet length is a 24-bit field in bytes 6 to 8.
    cdb[6] = static_cast<BYTE>(n >> 16);
    cdb[7] = static_cast<BYTE>(n >> 8);
    cdb[8] = static_cast<BYTE>(n);
    return Run(cdb, 10, scsi::Direction::Out, const_cast<BYTE*>(cue.data()), n);
}

BOOL MmcDrive::BlankMinimal(DWORD timeoutMs) {
    // 0x10 makes the command return at once and 0x01 selects the minimal blank. timeoutMs
    // therefore bounds the wait that follows, not the command.
    const BYTE cdb[12] = {0xA1, 0x10 | 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (!Run(cdb, 12)) return FALSE;
    return WaitReady(timeoutMs);
}

BOOL MmcDrive::WaitReady(DWORD timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (TestUnitReady()) return TRUE;
        const BYTE key = static_cast<BYTE>(m_lastSense >> 16);
        if (key != 6 && !InProgress(m_lastSense)) return FALSE;  // 6: a unit attention passes
        // The deadline is looked at after the drive was asked, so even a timeout of 0 sends one
        // test.
        if (std::chrono::steady_clock::now() >= until) return FALSE;
        // Reporting a unit attention clears it, so the next test can follow without a delay.
        Pause(key == 6 ? 0 : 200);
    }
}

}  // namespace discwriter
