#pragma once
// The MMC commands the library sends, one builder each (1 success, 0 failure),
// and the write parameters mode page. Multi-byte fields are big-endian.
#include "burn_state.h"
#include "scsi/fields.h"

namespace discburn {

using scsi::Be16;
using scsi::Be32;
using scsi::PutBe16;
using scsi::PutBe32;

// Holds the drive's command lock for a scope.
class CommandLock {
public:
    explicit CommandLock(MmcDrive& drive) : drive_(drive) { EnterCriticalSection(&drive_.commandLock); }
    ~CommandLock() { LeaveCriticalSection(&drive_.commandLock); }
    CommandLock(const CommandLock&) = delete;
    CommandLock& operator=(const CommandLock&) = delete;

private:
    MmcDrive& drive_;
};

// A command's result together with the sense it left, read under the same
// lock so that another thread's command cannot come between them.
struct Outcome {
    int ok;
    int busy;
    BYTE asc;
};
template <typename Command>
Outcome RunChecked(MmcDrive& drive, Command command) {
    CommandLock lock(drive);
    const int ok = command();
    return {ok, drive.busy.load(), drive.sense[12]};
}

extern const BYTE kFormatListDvdPlusRw[12];
extern const BYTE kFormatListDvdRam[12];

int TestUnitReady(MmcDrive& drive);
int RezeroUnit(MmcDrive& drive);
int LoadMedium(MmcDrive& drive, int immed);
int EjectMedium(MmcDrive& drive, int immed);
int LockMedium(MmcDrive& drive);
int UnlockMedium(MmcDrive& drive);
int Inquiry(MmcDrive& drive, BYTE* buffer);
int Read10(MmcDrive& drive, DWORD lba, WORD count, BYTE* buffer);
int Write10(MmcDrive& drive, DWORD lba, WORD count, const BYTE* buffer, DWORD length);
int SynchronizeCache(MmcDrive& drive, int immed);
int ReadToc(MmcDrive& drive, BYTE format, int msf, BYTE track, BYTE* buffer, WORD length);
int GetConfiguration(MmcDrive& drive, BYTE* buffer, WORD length, WORD feature);
int ReadDiscInformation(MmcDrive& drive, BYTE* buffer, WORD length);
int ReadTrackInformation(MmcDrive& drive, BYTE track);
int ModeSense10(MmcDrive& drive, BYTE* buffer, WORD length, BYTE page, int defaults);
int ModeSelect10(MmcDrive& drive, BYTE* buffer, WORD length);
int CloseQuickStop(MmcDrive& drive);
int CloseTrackOrSession(MmcDrive& drive, int track, int immed);
int CloseGeneral(MmcDrive& drive, int immed, BYTE function, BYTE byte3, BYTE byte4, BYTE byte5);
int ReadFormatCapacities(MmcDrive& drive, BYTE* buffer);  // 28 bytes
int ReadBufferCapacity(MmcDrive& drive);
int Blank(MmcDrive& drive, int quick);
int FormatUnit(MmcDrive& drive, const BYTE* list, DWORD length);
int ReserveTrack(MmcDrive& drive, DWORD size);
int SetStreaming(MmcDrive& drive, BYTE* buffer, WORD length);
int SendDvdStructure(MmcDrive& drive, BYTE format, BYTE* buffer, WORD length);
int SendTimeStamp(MmcDrive& drive, const SYSTEMTIME& time);
int SendLayerBoundary(MmcDrive& drive, DWORD value);
int SetCdSpeed(MmcDrive& drive, WORD readSpeed, WORD writeSpeed);
int SetWriteSpeed(MmcDrive& drive, WORD kBps);
int SetWriteParameters(MmcDrive& drive, int testWrite, int bufe, int multiSession, BYTE discType);

// Offset of the first mode page in a MODE SENSE(10) answer, from its block
// descriptor length; 0 when the answer is too short to hold a page there.
DWORD ModePageOffset(const BYTE* answer, DWORD received);

}  // namespace discburn
