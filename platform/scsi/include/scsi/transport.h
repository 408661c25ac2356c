#pragma once
// The one door to a CD/DVD drive: a SCSI command block with an optional data
// buffer goes in, the SCSI status and the sense data come back. The SG_IO
// transport (real drives) and the simulated MMC drive both sit behind it.
#include "win32/types.h"

namespace scsi {

enum class Direction : BYTE { None, In, Out };

constexpr DWORD kSenseLength = 32;
constexpr DWORD kDefaultTimeoutMs = 120000;

// SCSI status bytes the suite looks at.
constexpr BYTE kStatusGood = 0x00;
constexpr BYTE kStatusCheckCondition = 0x02;
constexpr BYTE kStatusBusy = 0x08;

constexpr BYTE kSenseRecoveredError = 0x01;

struct Request {
    BYTE cdb[16] = {};
    BYTE cdbLength = 0;
    Direction direction = Direction::None;
    void* data = nullptr;
    DWORD dataLength = 0;
    DWORD timeoutMs = kDefaultTimeoutMs;
};

struct Reply {
    // FALSE when the command never completed at the device (open, ioctl, host
    // adapter or time-out failure); osError then holds a Win32 error code.
    BOOL delivered = FALSE;
    DWORD osError = 0;
    BYTE status = 0;      // SCSI status byte
    BYTE hostStatus = 0;  // adapter status, 0 when fine
    BYTE driverStatus = 0;
    BYTE sense[kSenseLength] = {};  // fixed-format sense (70h/71h)
    BYTE senseLength = 0;
    DWORD transferred = 0;  // data bytes actually moved

    // A RECOVERED ERROR is a command that completed: the drive only reports
    // that it had to retry or correct on its own.
    bool Good() const {
        return delivered && hostStatus == 0 &&
               (status == kStatusGood || (status == kStatusCheckCondition && SenseKey() == kSenseRecoveredError));
    }
    BYTE SenseKey() const { return senseLength > 2 ? sense[2] & 0x0F : 0; }
    BYTE Asc() const { return senseLength > 12 ? sense[12] : 0; }
    BYTE Ascq() const { return senseLength > 13 ? sense[13] : 0; }
};

class Transport {
public:
    virtual ~Transport() = default;
    // Runs one command; returns reply.Good().
    virtual BOOL Execute(const Request& request, Reply& reply) = 0;
};

// Fills a fixed-format sense block (response code 70h, additional length 10+).
void MakeFixedSense(Reply& reply, BYTE key, BYTE asc, BYTE ascq);

// Converts descriptor-format sense (72h/73h) in place to fixed format, so
// callers only ever read key, ASC and ASCQ at bytes 2, 12 and 13.
void NormalizeSense(BYTE* sense, BYTE& length);

}  // namespace scsi
