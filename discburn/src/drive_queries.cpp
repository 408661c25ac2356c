// What the drive and its medium are.
#include "drive_queries.h"

#include <algorithm>
#include <cstring>

#include "mmc_commands.h"

namespace discburn {
namespace {

// Turns raw MMC answers into plain facts about the drive and its medium. Each query takes the
// command lock, and several call one another while holding it, so the lock must let its own thread
// in again. Most begin with QueryDiscType, because the disc type decides which later answer can be
// believed. They share drive.data as scratch space and leave results in drive.discInfo and
// drive.track, so a value needed after another query has to be copied out first. A result of 0
// often stands for a failed command as well as for nothing there.
constexpr BYTE kAscNotReady = 0x04;

// Page 05h is set by these queries only while no job owns the drive: a job's
// own write parameters must not be replaced under it.
void SelectPlainWriteParameters(MmcDrive& drive, BYTE type) {
    if (!JobActive()) SetWriteParameters(drive, 0, 0, 0, type);
}

// First address past the track: start 1000 and size 500 give 1500. A size of all ones means
// unknown and gives 0.
DWORD TrackEnd(const TrackInfo& t) { return t.size == 0xFFFFFFFF ? 0 : t.start + t.size; }

}  // namespace

int RefreshCapabilities(MmcDrive& drive) {
    CommandLock lock(drive);
    const BYTE type = QueryDiscType(drive);
    SelectPlainWriteParameters(drive, type);

    std::memset(drive.capabilityPage, 0, sizeof(drive.capabilityPage));
    drive.speedCount = 0;
    std::memset(drive.speeds, 0, sizeof(drive.speeds));
    drive.curWriteSpeed = 0;
    std::memset(drive.configuration, 0, sizeof(drive.configuration));

    BYTE* answer = drive.data;
    if (!ModeSense10(drive, answer, 128, 0x2A, 0)) return 0;
    const DWORD received = std::min<DWORD>(drive.lastTransferred, 128);
    const DWORD offset = ModePageOffset(answer, received);
    DWORD pageBytes = 0;
    if (offset && (answer[offset] & 0x3F) == 0x2A) {
        // 72 bytes reach exactly to the end of the tenth speed descriptor (32 + 10 * 4). Whatever
        // did not arrive stays zero from the memset above.
        pageBytes = std::min<DWORD>(72, received - offset);
        std::memcpy(drive.capabilityPage, answer + offset, pageBytes);
    }
    const BYTE* page = drive.capabilityPage;
    // A nonzero descriptor count marks the newer page layout with a list of write speeds. Older
    // drives give just a maximum at byte 18 and a current speed at byte 20.
    if (Be16(page + 30) != 0) {
        // Only descriptors that arrived count.
        const DWORD arrived = pageBytes > 32 ? (pageBytes - 32) / 4 : 0;
        // With 12 descriptors announced but 60 page bytes received, (60 - 32) / 4 = 7 arrived, so
        // 7 are kept.
        drive.speedCount = static_cast<BYTE>(std::min<DWORD>({page[31], 10, arrived}));
        for (int i = 0; i < drive.speedCount; ++i) drive.speeds[i] = Be16(page + 34 + 4 * i);
        drive.curWriteSpeed = Be16(page + 28);
    } else {
        drive.speedCount = 1;
        drive.speeds[0] = Be16(page + 18);
        drive.curWriteSpeed = Be16(page + 20);
    }
    // This probe overwrites the shared answer buffer, so page 2Ah had to be copied out before it.
    if (ModeSense10(drive, answer, 128, 0x30, 1)) drive.capabilityPage[4] |= 0x80;

    int* cap = drive.capability;
    // Byte 2 of the page holds the read flags and byte 3 the write flags: CD-R reading lands in
    // cap[1], CD-R writing in cap[11].
    cap[1] = page[2] & 0x01 ? 1 : 0;
    cap[2] = page[2] & 0x02 ? 1 : 0;
    cap[8] = page[2] & 0x08 ? 1 : 0;
    cap[4] = page[2] & 0x10 ? 1 : 0;
    cap[3] = page[2] & 0x20 ? 1 : 0;
    cap[11] = page[3] & 0x01 ? 1 : 0;
    cap[12] = page[3] & 0x02 ? 1 : 0;
    cap[14] = page[3] & 0x10 ? 1 : 0;
    cap[13] = page[3] & 0x20 ? 1 : 0;
    for (int c : {5, 6, 7, 9, 10, 15, 16, 17, 18, 19}) cap[c] = 0;

    // A feature is present when the first descriptor of the answer is it.
    auto feature = [&](WORD code, BYTE* byte4) {
        std::memset(answer, 0, 112);
        if (!GetConfiguration(drive, answer, 112, code)) return false;
        // The feature header takes 8 bytes, so the first descriptor starts at 8 and its own byte 4
        // lies at 12. A drive lacking the feature may answer with a higher-numbered one, which the
        // code comparison rejects.
        if (drive.lastTransferred < 12 || Be16(answer + 8) != code) return false;
        *byte4 = drive.lastTransferred > 12 ? answer[12] : 0;
        return true;
    };
    BYTE b4 = 0;
    if (feature(0x002A, &b4)) {
        cap[6] = cap[7] = 1;
        if (b4 & 0x01) cap[16] = cap[17] = 1;
    }
    if (feature(0x002F, &b4)) {
        cap[4] = cap[14] = 1;
        if (b4 & 0x02) cap[5] = cap[15] = 1;
    }
    if (feature(0x003B, &b4)) {
        cap[9] = cap[10] = 1;
        if (b4 & 0x01) cap[18] = cap[19] = 1;
    }
    if (feature(0x0033, &b4)) cap[9] = cap[18] = 1;
    // Feature 2Fh is asked for again because b4 may by now hold the answer for another feature.
    if (feature(0x002F, &b4) && (b4 & 0x08)) cap[9] = cap[18] = 1;
    return 1;
}

// Tries four sources in turn: the current profile, the ATIP, the disc information and finally a
// readiness test. The fallbacks can only tell types 0 to 3 apart and leave drive.currentProfile as
// it was.
BYTE QueryDiscType(MmcDrive& drive) {
    CommandLock lock(drive);
    std::memset(drive.configuration, 0, sizeof(drive.configuration));
    if (GetConfiguration(drive, drive.configuration, sizeof(drive.configuration), 0)) {
        drive.currentProfile = drive.lastTransferred >= 8 ? Be16(drive.configuration + 6) : 0;
        return DiscTypeOfProfile(drive.currentProfile);
    }
    BYTE* answer = drive.data;
    std::memset(answer, 0, 30);
    if (ReadToc(drive, 4, 1, 0, answer, 30)) {
        if (!(answer[6] & 0x80)) return 1;
        return answer[6] & 0x40 ? 3 : 2;
    }
    // Bit 4 is the erasable flag, so this gives 2 for write-once and 3 for rewritable.
    if (ReadDiscInformation(drive, drive.discInfo, sizeof(drive.discInfo))) return 2 + ((drive.discInfo[2] >> 4) & 1);
    return TestUnitReady(drive) ? 1 : 0;
}

BYTE DiscStatus(MmcDrive& drive) {
    CommandLock lock(drive);
    // The status field has two bits and ends at 3, so 4 is free to mean that the disc could not be
    // asked.
    if (!ReadDiscInformation(drive, drive.discInfo, sizeof(drive.discInfo))) return 4;
    return drive.discInfo[2] & 0x03;
}

int IsErasable(MmcDrive& drive) {
    CommandLock lock(drive);
    if (ReadDiscInformation(drive, drive.discInfo, sizeof(drive.discInfo))) return (drive.discInfo[2] >> 4) & 1;
    const BYTE type = QueryDiscType(drive);
    return type >= 6 && type <= 10 ? 1 : 0;
}

BYTE ClosedSessionCount(MmcDrive& drive) {
    CommandLock lock(drive);
    if (!ReadDiscInformation(drive, drive.discInfo, sizeof(drive.discInfo))) return QueryDiscType(drive) == 6 ? 1 : 0;
    const BYTE state = (drive.discInfo[2] >> 2) & 0x03;
    BYTE sessions = drive.discInfo[4];
    // The count includes a last session that is still empty or incomplete: three sessions with the
    // last one open give 2. The test for zero keeps the byte from wrapping to 255.
    if ((state == 0 || state == 1) && sessions > 0) --sessions;
    return sessions;
}

DWORD ReadFormatCapacity(MmcDrive& drive) {
    CommandLock lock(drive);
    BYTE* answer = drive.data;
    std::memset(answer, 0, 28);
    if (!ReadFormatCapacities(drive, answer)) return 0;
    // Descriptors that arrived and that the list length covers.
    const DWORD listEnd = std::min<DWORD>(drive.lastTransferred, 4u + answer[3]);
    auto find = [&](const BYTE pattern[4]) -> DWORD {
        // Descriptors of 8 bytes follow a 4-byte header, and the 28-byte limit allows three, at 4,
        // 12 and 20.
        for (DWORD at = 4; at + 8 <= listEnd && at + 8 <= 28; at += 8)
            if (std::memcmp(answer + at + 4, pattern, 4) == 0) return Be32(answer + at);
        return 0;
    };
    static const BYTE kBlockLength2048[4] = {0x00, 0x00, 0x08, 0x00};
    static const BYTE kType26[4] = {0x98, 0x00, 0x00, 0x00};
    const DWORD blocks = find(kBlockLength2048);
    return blocks ? blocks : find(kType26);
}

DWORD ReadIsoVolumeSize(MmcDrive& drive) {
    CommandLock lock(drive);
    const BYTE type = QueryDiscType(drive);
    if (!JobActive()) SetWriteParameters(drive, drive.testWrite, drive.bufe, 0, type);
    BYTE sector[kSector];
    bool udf = false;
    // The whole range is searched for a supplementary descriptor (type 2) before a primary one
    // (type 1) is accepted. Unreadable sectors are skipped, so a disc without either costs up to
    // 32 reads.
    for (BYTE wanted : {BYTE(2), BYTE(1)}) {
        for (DWORD lba = 16; lba <= 31; ++lba) {
            if (!Read10(drive, lba, 1, sector)) continue;
            if (sector[0] == wanted && std::memcmp(sector + 1, "CD001", 5) == 0)
                return sector[80] | (sector[81] << 8) | (sector[82] << 16) | (static_cast<DWORD>(sector[83]) << 24);
            for (const char* id : {"BEA01", "NSR02", "NSR03"})
                if (sector[0] == 0 && std::memcmp(sector + 1, id, 5) == 0) udf = true;
        }
    }
    // A UDF volume without an ISO 9660 one names no size here: the disc counts as used
    // throughout, so that it is never taken for blank.
    if (udf) return std::max<DWORD>(ReadFormatCapacity(drive), 1);
    return 0;
}

DWORD FreeDiscBlocks(MmcDrive& drive) {
    CommandLock lock(drive);
    const BYTE type = QueryDiscType(drive);
    SelectPlainWriteParameters(drive, type);
    auto formatted = [&]() -> DWORD {
        const DWORD capacity = ReadFormatCapacity(drive);
        const DWORD used = ReadIsoVolumeSize(drive);
        // The comparison prevents an unsigned wrap when the volume claims more blocks than the
        // capacity.
        return capacity > used ? capacity - used : 0;
    };
    if (type == 6 || type == 10) return formatted();
    if (!ReadDiscInformation(drive, drive.discInfo, sizeof(drive.discInfo))) return 0;
    switch (drive.discInfo[2] & 0x03) {
        case 0:
        case 1:
            // Byte 6 names the last track, the one that can still be written on an empty or
            // appendable disc.
            if (!ReadTrackInformation(drive, drive.discInfo[6])) return 0;
            return drive.track.freeBlocks == 0xFFFFFFFF ? 0 : drive.track.freeBlocks;
        case 2:
            return type == 8 ? formatted() : 0;
        default:
            return 0;
    }
}

DWORD RecordedDiscBlocks(MmcDrive& drive) {
    CommandLock lock(drive);
    const BYTE type = QueryDiscType(drive);
    SelectPlainWriteParameters(drive, type);
    if (type == 6 || type == 10) return ReadIsoVolumeSize(drive);
    if (ReadDiscInformation(drive, drive.discInfo, sizeof(drive.discInfo))) {
        const BYTE status = drive.discInfo[2] & 0x03;
        const BYTE state = (drive.discInfo[2] >> 2) & 0x03;
        const BYTE last = drive.discInfo[6];
        if (status == 0) return 0;
        if (status == 1) {
            if (state == 0) {
                // An empty last session has a last track with no data yet, so the end of the
                // recording is that of the track before: with last 3, track 2 is read.
                if (ReadTrackInformation(drive, static_cast<BYTE>(last - 1))) return TrackEnd(drive.track);
            } else if (state == 3) {
                if (ReadTrackInformation(drive, last)) return TrackEnd(drive.track);
            } else if (ReadTrackInformation(drive, last)) {
                return drive.track.size == 0xFFFFFFFF ? 0 : drive.track.nextWritable;
            }
        } else if (status == 2) {
            if (ReadTrackInformation(drive, last)) return TrackEnd(drive.track);
        }
    }
    BYTE* answer = drive.data;
    std::memset(answer, 0, 120);
    if (!ReadToc(drive, 0, 0, 0, answer, 120)) return ReadFormatCapacity(drive);
    const DWORD received = std::min<DWORD>(drive.lastTransferred, 120);
    // The length field also counts the two session or track number bytes after it. One track plus
    // lead-out gives 18, hence 16 bytes or two descriptors.
    int length = static_cast<int>(Be16(answer)) - 2;
    if (received >= 4) length = std::min<int>(length, static_cast<int>(received) - 4);
    if (length <= 0) return 0;
    const int count = std::min((length + 7) / 8, (static_cast<int>(received) - 4) / 8);
    if (count <= 0) return 0;
    // The last descriptor is taken as the lead-out, whose start address is the recorded size. With
    // two descriptors the address is read at byte 16.
    return Be32(answer + 4 + 8 * (count - 1) + 4);
}

}  // namespace discburn
