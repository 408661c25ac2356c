#pragma once
// What the simulated drive's command handlers share: the facts of each medium and
// the ways a command fails or answers.
#include <algorithm>
#include <cstring>

#include "scsi/fields.h"
#include "scsi/sim_drive.h"

namespace scsi::sim {

constexpr DWORD kBlock = 2048;
constexpr DWORD kCdDaBlock = 2352;  // one CD audio sector: 588 stereo 16-bit frames

struct MediumFacts {
    SimMedium medium;
    const char* name;
    WORD profile;
    DWORD capacity;
    bool sequential;  // written at a next writable address, in tracks and sessions
    bool erasable;
    bool writable;
    bool cd;
};

// One row per medium the drive models.
inline constexpr MediumFacts kMedia[] = {
    {SimMedium::None, "none", 0x0000, 0, false, false, false, false},
    {SimMedium::CdR, "CD-R", 0x0009, 359849, true, false, true, true},
    {SimMedium::CdRw, "CD-RW", 0x000A, 359849, true, true, true, true},
    {SimMedium::DvdR, "DVD-R", 0x0011, 2298496, true, false, true, false},
    {SimMedium::DvdRwRestricted, "DVD-RW/RO", 0x0013, 2297888, false, true, true, false},
    {SimMedium::DvdRwSequential, "DVD-RW", 0x0014, 2297888, true, true, true, false},
    {SimMedium::DvdPlusR, "DVD+R", 0x001B, 2295104, true, false, true, false},
    {SimMedium::DvdPlusRDl, "DVD+R DL", 0x002B, 4173824, true, false, true, false},
    {SimMedium::DvdPlusRw, "DVD+RW", 0x001A, 2295104, false, true, true, false},
    {SimMedium::DvdRam, "DVD-RAM", 0x0012, 2236704, false, true, true, false},
    {SimMedium::DvdRom, "DVD-ROM", 0x0010, 2295104, false, false, false, false},
};

inline const MediumFacts& Facts(SimMedium m) {
    for (const auto& f : kMedia)
        if (f.medium == m) return f;
    return kMedia[0];
}

inline void Fail(Reply& rp, BYTE key, BYTE asc, BYTE ascq) {
    rp.status = kStatusCheckCondition;
    MakeFixedSense(rp, key, asc, ascq);
}
inline void InvalidField(Reply& rp) { Fail(rp, 5, 0x24, 0x00); }
inline void InvalidParameter(Reply& rp) { Fail(rp, 5, 0x26, 0x00); }
inline void SequenceError(Reply& rp) { Fail(rp, 5, 0x2C, 0x00); }

// Copies an answer into the caller's buffer, cut to the allocation length.
inline void Answer(const Request& rq, Reply& rp, const BYTE* data, DWORD length, DWORD allocation) {
    DWORD n = std::min({length, allocation, rq.dataLength});
    if (rq.direction != Direction::In || (n > 0 && !rq.data)) {
        InvalidField(rp);
        return;
    }
    if (n) std::memcpy(rq.data, data, n);
    rp.transferred = n;
}

}  // namespace scsi::sim
