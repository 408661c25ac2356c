// The MMC commands the library sends, one builder each (1 success, 0 failure).
#include "mmc_commands.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "drive_transport.h"

namespace discburn {

// Builds SCSI command blocks and sends them to the drive, reducing each result to 1 or 0. The
// small builders fill a Command, and Run turns it into a request and sends it under the drive's
// command lock. Functions that also parse an answer into shared drive fields hold that lock across
// both steps. The longest path is the write parameters page: it is read from the drive, rebuilt
// for the disc type and sent back.
const BYTE kFormatListDvdPlusRw[12] = {0x00, 0x82, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x98, 0x00, 0x00, 0x00};
const BYTE kFormatListDvdRam[12] = {0x00, 0x82, 0x00, 0x08, 0x00, 0x22, 0x21, 0x20, 0x00, 0x00, 0x08, 0x00};

namespace {

enum class Data { None, In, Out };

// Defaults describe a six-byte command without data. The buffer is borrowed and must stay valid
// while the command runs.
struct Command {
    BYTE cdb[16] = {};
    BYTE length = 6;
    Data direction = Data::None;
    const BYTE* buffer = nullptr;
    DWORD bufferLength = 0;
    bool pendingCounts = false;  // status 0 (pending) also counts as success
};

int Run(MmcDrive& drive, const Command& c) {
    // A critical section can be entered again by its owner, so functions that already hold the
    // lock may call Run.
    CommandLock lock(drive);
    ScsiRequest rq = {};
    rq.SRB_Flags = SRB_EVENT_NOTIFY;
    if (c.direction == Data::In) rq.SRB_Flags |= SRB_DIR_IN;
    if (c.direction == Data::Out) rq.SRB_Flags |= SRB_DIR_OUT;
    rq.SRB_BufLen = c.bufferLength;
    // The request has one pointer for both directions, hence the cast; for outgoing data the
    // direction flag means the buffer is just read.
    rq.SRB_BufPointer = const_cast<BYTE*>(c.buffer);
    rq.SRB_CDBLen = c.length;
    std::memcpy(rq.CDBByte, c.cdb, sizeof(rq.CDBByte));
    const BYTE status = SendCommand(drive, rq);
    return status == SS_COMP || (c.pendingCounts && status == SS_PENDING);
}

// The list's size becomes the command length, so it must hold exactly the bytes the command
// defines and at most the 16 that cdb has room for.
Command NoData(std::initializer_list<BYTE> cdb) {
    Command c;
    c.length = static_cast<BYTE>(cdb.size());
    std::copy(cdb.begin(), cdb.end(), c.cdb);
    return c;
}

Command DataIn(std::initializer_list<BYTE> cdb, BYTE* buffer, DWORD length) {
    Command c = NoData(cdb);
    c.direction = Data::In;
    c.buffer = buffer;
    c.bufferLength = length;
    return c;
}

Command DataOut(std::initializer_list<BYTE> cdb, const BYTE* buffer, DWORD length) {
    Command c = NoData(cdb);
    c.direction = Data::Out;
    c.buffer = buffer;
    c.bufferLength = length;
    return c;
}

}  // namespace

int TestUnitReady(MmcDrive& drive) { return Run(drive, NoData({0x00, 0, 0, 0, 0, 0})); }
int RezeroUnit(MmcDrive& drive) { return Run(drive, NoData({0x01, 0, 0, 0, 0, 0})); }
// In byte 4, bit 1 asks for tray movement and bit 0 for start: 3 loads, while the 2 used by
// EjectMedium ejects.
int LoadMedium(MmcDrive& drive, int immed) { return Run(drive, NoData({0x1B, BYTE(immed ? 1 : 0), 0, 0, 0x03, 0})); }

int EjectMedium(MmcDrive& drive, int immed) {
    // Data still in the drive's cache must reach the disc before it leaves. The results of this
    // and of the unlock are ignored, so the eject is tried regardless.
    if (drive.capability[8] || drive.capability[11]) SynchronizeCache(drive, 0);
    // A drive refuses to eject while medium removal is prevented.
    UnlockMedium(drive);
    return Run(drive, NoData({0x1B, BYTE(immed ? 1 : 0), 0, 0, 0x02, 0}));
}

int LockMedium(MmcDrive& drive) { return Run(drive, NoData({0x1E, 0, 0, 0, 0x01, 0})); }
int UnlockMedium(MmcDrive& drive) { return Run(drive, NoData({0x1E, 0, 0, 0, 0x00, 0})); }

int Inquiry(MmcDrive& drive, BYTE* buffer) { return Run(drive, DataIn({0x12, 0, 0, 0, 0x20, 0}, buffer, 0x20)); }

// The address goes out high byte first: 0x00012345 becomes 00 01 23 45. The buffer must hold count
// times kSector bytes.
int Read10(MmcDrive& drive, DWORD lba, WORD count, BYTE* buffer) {
    Command c = DataIn(
        {0x28, 0, BYTE(lba >> 24), BYTE(lba >> 16), BYTE(lba >> 8), BYTE(lba), 0, BYTE(count >> 8), BYTE(count), 0},
        buffer, static_cast<DWORD>(count) * kSector);
    c.pendingCounts = true;
    return Run(drive, c);
}

// The command block carries count in sectors and the transfer uses length in bytes; the caller
// keeps the two in step.
int Write10(MmcDrive& drive, DWORD lba, WORD count, const BYTE* buffer, DWORD length) {
    Command c = DataOut(
        {0x2A, 0, BYTE(lba >> 24), BYTE(lba >> 16), BYTE(lba >> 8), BYTE(lba), 0, BYTE(count >> 8), BYTE(count), 0},
        buffer, length);
    c.pendingCounts = true;
    return Run(drive, c);
}

int SynchronizeCache(MmcDrive& drive, int immed) {
    // The immediate flag is bit 1 here, not bit 0 as in the load and eject commands. Zero address
    // and count cover the whole cache.
    Command c = NoData({0x35, BYTE(immed ? 0x02 : 0x00), 0, 0, 0, 0, 0, 0, 0, 0});
    c.pendingCounts = true;
    return Run(drive, c);
}

int ReadToc(MmcDrive& drive, BYTE format, int msf, BYTE track, BYTE* buffer, WORD length) {
    return Run(drive,
               DataIn({0x43, BYTE(msf ? 0x02 : 0x00), format, 0, 0, 0, track, BYTE(length >> 8), BYTE(length), 0},
                      buffer, length));
}

int GetConfiguration(MmcDrive& drive, BYTE* buffer, WORD length, WORD feature) {
    // The 2 in byte 1 asks for the one named feature instead of a list starting from it.
    return Run(drive,
               DataIn({0x46, 0x02, BYTE(feature >> 8), BYTE(feature), 0, 0, 0, BYTE(length >> 8), BYTE(length), 0},
                      buffer, length));
}

int ReadDiscInformation(MmcDrive& drive, BYTE* buffer, WORD length) {
    return Run(drive, DataIn({0x51, 0, 0, 0, 0, 0, 0, BYTE(length >> 8), BYTE(length), 0}, buffer, length));
}

int ReadTrackInformation(MmcDrive& drive, BYTE track) {
    // Held until drive.track is filled, so another thread that takes the lock cannot see it half
    // written. If the command fails, the previous track data stays.
    CommandLock lock(drive);
    // Zeroed so that fields a drive leaves out of a shorter answer read as 0.
    BYTE answer[38] = {};
    if (!Run(drive, DataIn({0x52, 0x01, 0, 0, 0, track, 0, 0, 38, 0}, answer, sizeof(answer)))) return 0;
    TrackInfo& t = drive.track;
    t = TrackInfo();
    t.dataLength = Be16(answer);
    t.track = answer[2];
    t.session = answer[3];
    t.flags5 = answer[5];
    t.flags6 = answer[6];
    t.flags7 = answer[7];
    t.start = Be32(answer + 8);
    t.nextWritable = Be32(answer + 12);
    t.freeBlocks = Be32(answer + 16);
    t.fixedPacket = Be32(answer + 20);
    t.size = Be32(answer + 24);
    t.lastRecorded = Be32(answer + 28);
    return 1;
}

int ModeSense10(MmcDrive& drive, BYTE* buffer, WORD length, BYTE page, int defaults) {
    // The top two bits choose which values are returned; 0x80 selects the defaults, so page 0x05
    // is requested as 0x85.
    const BYTE code = static_cast<BYTE>(defaults ? page + 0x80 : page);
    return Run(drive, DataIn({0x5A, 0, code, 0, 0, 0, 0, BYTE(length >> 8), BYTE(length), 0}, buffer, length));
}

int ModeSelect10(MmcDrive& drive, BYTE* buffer, WORD length) {
    return Run(drive, DataOut({0x55, 0x10, 0, 0, 0, 0, 0, BYTE(length >> 8), BYTE(length), 0}, buffer, length));
}

int CloseQuickStop(MmcDrive& drive) { return Run(drive, NoData({0x5B, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0})); }

int CloseTrackOrSession(MmcDrive& drive, int track, int immed) {
    const BYTE imm = immed ? 1 : 0;
    // The track argument works as a switch: 1 closes a track (function 1), while any other value
    // closes the session (function 2).
    if (track == 1) return Run(drive, NoData({0x5B, imm, 0x01, 0, 0, 0xFF, 0, 0, 0, 0}));
    return Run(drive, NoData({0x5B, imm, 0x02, 0, 0, 0x00, 0, 0, 0, 0}));
}

int CloseGeneral(MmcDrive& drive, int immed, BYTE function, BYTE byte3, BYTE byte4, BYTE byte5) {
    return Run(drive, NoData({0x5B, BYTE(immed ? 1 : 0), function, byte3, byte4, byte5, 0, 0, 0, 0}));
}

int ReadFormatCapacities(MmcDrive& drive, BYTE* buffer) {
    return Run(drive, DataIn({0x23, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0}, buffer, 0x1C));
}

int ReadBufferCapacity(MmcDrive& drive) {
    // Keeps length and free space from the same answer together for others holding the lock. On
    // failure the earlier values remain.
    CommandLock lock(drive);
    BYTE answer[32] = {};
    if (!Run(drive, DataIn({0x5C, 0, 0, 0, 0, 0, 0, 0, 0x20, 0}, answer, sizeof(answer)))) return 0;
    drive.bufferLength = Be32(answer + 4);
    drive.bufferFree = Be32(answer + 8);
    return 1;
}

int Blank(MmcDrive& drive, int quick) {
    // Both forms return at once and are polled: a full blank outlasts any
    // command time-out.
    const BYTE b1 = quick ? 0x11 : 0x10;
    Command c = NoData({0xA1, b1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    c.pendingCounts = true;
    return Run(drive, c);
}

int FormatUnit(MmcDrive& drive, const BYTE* list, DWORD length) {
    // The command block has no length field, so the list's size travels just as the transfer
    // length.
    return Run(drive, DataOut({0x04, 0x11, 0, 0, 0, 0}, list, length));
}

int ReserveTrack(MmcDrive& drive, DWORD size) {
    return Run(drive, NoData({0x53, 0, 0, 0, 0, BYTE(size >> 24), BYTE(size >> 16), BYTE(size >> 8), BYTE(size), 0}));
}

int SetStreaming(MmcDrive& drive, BYTE* buffer, WORD length) {
    return Run(drive, DataOut({0xB6, 0, 0, 0, 0, 0, 0, 0, 0, BYTE(length >> 8), BYTE(length), 0}, buffer, length));
}

int SendDvdStructure(MmcDrive& drive, BYTE format, BYTE* buffer, WORD length) {
    return Run(drive, DataOut({0xBF, 0, 0, 0, 0, 0, 0, format, BYTE(length >> 8), BYTE(length), 0, 0}, buffer, length));
}

int SendTimeStamp(MmcDrive& drive, const SYSTEMTIME& time) {
    // The leading length field does not count itself: 22 bytes less 2 is 20, or 0x14.
    BYTE data[22] = {0x00, 0x14};
    char digits[15];
    // The remainders cap each field's width, so the text is 14 digits and fits with its
    // terminator: 2 January 2030, 03:04:05 gives 20300102030405. The terminator is not copied.
    std::snprintf(digits, sizeof(digits), "%04u%02u%02u%02u%02u%02u", time.wYear % 10000u, time.wMonth % 100u,
                  time.wDay % 100u, time.wHour % 100u, time.wMinute % 100u, time.wSecond % 100u);
    std::memcpy(data + 8, digits, 14);
    return SendDvdStructure(drive, 0x0F, data, sizeof(data));
}

int SendLayerBoundary(MmcDrive& drive, DWORD value) {
    BYTE data[12] = {0x00, 0x0A};
    PutBe32(data + 8, value);
    return SendDvdStructure(drive, 0x20, data, sizeof(data));
}

int SetCdSpeed(MmcDrive& drive, WORD readSpeed, WORD writeSpeed) {
    // 0xFFFF asks the drive for its highest speed, so 0 means no limit.
    const WORD r = readSpeed ? readSpeed : 0xFFFF;
    const WORD w = writeSpeed ? writeSpeed : 0xFFFF;
    return Run(drive, NoData({0xBB, 0, BYTE(r >> 8), BYTE(r), BYTE(w >> 8), BYTE(w), 0, 0, 0, 0, 0, 0}));
}

int SetWriteSpeed(MmcDrive& drive, WORD kBps) {
    // Stored before the command is sent, so the request is remembered even if the drive refuses
    // it. A 0 is stored as 0 but sent as 0xFFFF.
    drive.writeSpeed = kBps;
    return SetCdSpeed(drive, 0xFFFF, kBps);
}

DWORD ModePageOffset(const BYTE* answer, DWORD received) {
    if (received < 8) return 0;
    // The header is 8 bytes and bytes 6 and 7 give the descriptor length: 8 bytes of descriptors
    // put the page at 16, and at least 18 bytes must have arrived. A real offset is never below 8,
    // which leaves 0 free to mean failure.
    const DWORD offset = 8 + Be16(answer + 6);
    return offset + 2 <= received ? offset : 0;
}

int SetWriteParameters(MmcDrive& drive, int test, int bufe, int multi, BYTE type) {
    // The answer lies in the shared drive.data and its size in lastTransferred, so the lock must
    // span the read, the edit and the write back.
    CommandLock lock(drive);
    BYTE* answer = drive.data;
    constexpr WORD kSenseLength = 512;
    if (!ModeSense10(drive, answer, kSenseLength, 0x05, 0)) return 0;
    // The page follows the block descriptors; drives may set the PS bit.
    const DWORD offset = ModePageOffset(answer, drive.lastTransferred);
    if (!offset || (answer[offset] & 0x3F) != 0x05) return 0;

    // Starts from zeros and takes over just the page length from the drive, so its current
    // settings do not leak into the new ones.
    BYTE page[72] = {};
    page[0] = 0x05;
    page[1] = answer[offset + 1];
    page[2] = 0x01;
    page[3] = 0x04;
    page[4] = 0x08;
    const bool packet = type == 5 || type == 7 || type == 8 || type == 9 || type == 13 || type == 14;
    if (packet) {
        page[2] = (page[2] & 0xF0) | 0x02;
        page[3] = (page[3] & 0xF0) | 0x05;
    }
    // The top two bits of byte 3 permit a further session: 0x04 becomes 0xC4 when multi is 1.
    if (test != 1) page[3] = multi == 1 ? (page[3] | 0xC0) : (page[3] & 0x3F);
    if (test == 1) page[2] |= 0x10;
    if (type == 10 || type == 16) {
        page[6] = 0;
        page[5] = type == 10 ? 0x10 : 0x00;
        // The mask keeps the test bit set above: 0x01 becomes 0x22, and 0x11 becomes 0x32.
        page[2] = (page[2] & 0xF2) | 0x22;
        page[3] = (page[3] & 0xD4) | 0x04;
        std::memset(page + 12, 0, 4);
    }
    // Buffer underrun protection is requested when wanted and when the drive's capability page
    // reports it.
    if (bufe == 1 && (drive.capabilityPage[4] & 0x80)) page[2] |= 0x40;
    page[10] = 0x00;
    page[11] = 0x96;
    static const BYTE kDualLayerDash[16] = {0x05, 0x32, 0x42, 0x05, 0x08, 0x10, 0, 0, 0, 0, 0, 0x96, 0, 0, 0, 0};
    static const BYTE kPlusRw[16] = {0x05, 0x32, 0x02, 0x04, 0x08, 0x00, 0, 0, 0, 0, 0, 0x96, 0, 0, 0, 0};
    static const BYTE kDashR[16] = {0x05, 0x32, 0x62, 0x25, 0x08, 0x07, 0, 0, 0, 0, 0, 0x00, 0x10, 0, 0, 0};
    // These copies come last and replace the first 16 bytes whole, so for types 5, 10, 17 and 18
    // the fixed values override the test, session and underrun bits set above.
    if (type == 17 || type == 18) std::memcpy(page, kDualLayerDash, 16);
    if (type == 10) std::memcpy(page, kPlusRw, 16);
    if (type == 5) std::memcpy(page, kDashR, 16);

    const DWORD pageLength = page[1];
    // The length byte leaves out the page's own two header bytes, hence the 2. With offset 16 and
    // length 50 the end is at 68, which is also the number of bytes sent back: header, descriptors
    // and page together.
    if (offset + 2 + pageLength > kSenseLength) return 0;
    std::memcpy(answer + offset, page, pageLength < sizeof(page) ? pageLength : sizeof(page));
    return ModeSelect10(drive, answer, static_cast<WORD>(pageLength + offset + 2));
}

}  // namespace discburn
