#pragma once
// The library's shared state: one BurnManager holding the drive state
// (MmcDrive) and the job state (BurnEngine). Every CKVVideoDVD works on it.
#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "discburn/kvVideoDVD.h"
#include "scsi/devices.h"
#include "scsi/transport.h"
#include "win32/windows.h"

namespace discburn {

constexpr int kMaxDrives = 26;
constexpr DWORD kDataBufferSize = 65536;
constexpr DWORD kCacheBlock = 65536;
constexpr DWORD kSector = 2048;
constexpr size_t kMaxPathChars = 4095;

enum JobState : int { JOB_IDLE = 0, JOB_RUNNING = 1, JOB_FINISHED = 4, JOB_STOP = 5, JOB_FAILED = 6 };

// Request flags of the execute-SCSI-command block.
constexpr BYTE SRB_EVENT_NOTIFY = 0x40;
constexpr BYTE SRB_DIR_IN = 0x08;
constexpr BYTE SRB_DIR_OUT = 0x10;
constexpr BYTE SC_EXEC_SCSI_CMD = 0x02;

// Request status values.
constexpr BYTE SS_PENDING = 0x00;
constexpr BYTE SS_COMP = 0x01;
constexpr BYTE SS_ERR = 0x04;

constexpr DWORD kSenseBytes = 32;
// UNIT ATTENTION, not ready to ready change: medium may have changed.
constexpr BYTE kMediumChangedKey = 0x06;
constexpr BYTE kMediumChangedAsc = 0x28;
constexpr DWORD kMediumChangedSense = static_cast<DWORD>(kMediumChangedKey) << 16 | kMediumChangedAsc << 8;

// The execute-SCSI-command request (ASPI for Win32 SRB_ExecSCSICmd layout with
// a 32-byte sense area); the pass-through route translates it.
struct ScsiRequest {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE SRB_Target;
    BYTE SRB_Lun;
    WORD SRB_Rsvd1;
    DWORD SRB_BufLen;
    BYTE* SRB_BufPointer;
    BYTE SRB_SenseLen;
    BYTE SRB_CDBLen;
    BYTE SRB_HaStat;
    BYTE SRB_TargStat;
    void* SRB_PostProc;
    BYTE CDBByte[16];
    BYTE SenseArea[kSenseBytes];
};

struct DriveEntry {
    scsi::DeviceInfo device;
    BYTE adapter = 0, target = 0, lun = 0;
    char name[128] = {};
    char revision[128] = {};
    // Capabilities found when the row was last selected; the drive list is
    // answered from these while a job owns the drive.
    bool walked = false;
    bool answered = false;
    int capability[20] = {};
};

// Track information in host order.
struct TrackInfo {
    WORD dataLength = 0;
    BYTE track = 0, session = 0;
    BYTE flags5 = 0, flags6 = 0, flags7 = 0;
    DWORD start = 0, nextWritable = 0, freeBlocks = 0, fixedPacket = 0, size = 0, lastRecorded = 0;
};

struct MmcDrive {
    // Transport and drive table.
    BYTE adapter = 127, target = 127, lun = 127;
    BYTE selectedRow = 0;
    int ready = 0;
    BYTE tableCount = 0;
    bool selected = false;  // a table row is the current drive
    scsi::DeviceInfo device;
    std::unique_ptr<scsi::Transport> handle;
    std::atomic<int> closeAfterCommand{1};
    char vendor[9] = {};
    char product[17] = {};
    BYTE sense[kSenseBytes] = {};
    std::atomic<int> busy{0};
    std::atomic<DWORD> lastSense{0};
    // Set when the drive reported that its medium was changed; a job clears it
    // once it has looked at its medium and fails when it is set again.
    std::atomic<int> mediumChanged{0};
    DWORD lastOsError = 0;
    DWORD lastTransferred = 0;
    BYTE data[kDataBufferSize] = {};
    int passThrough = 0;
    DriveEntry table[kMaxDrives];
    // One command and its data buffer at a time; recursive, so a query holds
    // it across the commands whose answers it reads.
    CRITICAL_SECTION commandLock;

    // Queries.
    BYTE capabilityPage[105] = {};
    BYTE speedCount = 0;
    WORD speeds[10] = {};
    WORD curWriteSpeed = 0;
    WORD curReadSpeed = 0;
    int capability[20] = {};
    BYTE configuration[115] = {};
    WORD currentProfile = 0;
    BYTE discInfo[66] = {};
    TrackInfo track;

    // Write settings and drive buffer.
    std::atomic<DWORD> bufferLength{0}, bufferFree{0};
    WORD writeSpeed = 0, readSpeed = 0;
    std::atomic<int> testWrite{0}, bufe{1};

    // Erase job.
    int quick = 0;
    BurnDoneCallback eraseCallback = nullptr;
    void* eraseUser = nullptr;
    std::atomic<int> eraseEnd{0}, eraseSuccess{0};
    std::atomic<int> eraseRunning{0};
    HANDLE eraseThread = nullptr;
};

struct BurnEngine {
    BurnEngine() = default;
    BurnEngine(const BurnEngine&) = delete;
    BurnEngine& operator=(const BurnEngine&) = delete;
    ~BurnEngine() {
        CloseHandle(dataReady);
        CloseHandle(roomFreed);
    }

    // Source cache. The reader and the burn thread wake each other through
    // these (auto-reset) instead of polling: dataReady when a block is queued
    // or the reader ends or primes, roomFreed when a block is taken; both on a
    // stop. Their waits keep a timeout, so a lost signal costs only that.
    HANDLE dataReady = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE roomFreed = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    DWORD cacheSize = 0;
    int blockLimit = 0;
    std::deque<std::pair<BYTE*, DWORD>> queue;
    std::atomic<int> queuedCount{0};
    std::atomic<LONGLONG> queuedBytes{0};
    std::atomic<LONGLONG> remainingBlocks{0};
    std::atomic<DWORD> blocksToWrite{0};
    DWORD imageSectors = 0;  // sectors of a non-streaming image, a last partial one included
    BYTE readBuffer[kCacheBlock] = {};
    // The block the burn thread is writing, taken over from the queue (room for a whole block).
    std::unique_ptr<BYTE[]> writeBlock;
    std::string imagePath;
    FILE* openPiece = nullptr;
    std::atomic<int> streaming{0}, deleteChunks{0}, sourceComplete{0};
    std::atomic<int> primed{0}, exhausted{0}, abort{0};
    std::atomic<int> sourceFailed{0};  // a piece could not be read

    // Job.
    std::atomic<int> jobState{JOB_IDLE};
    std::atomic<DWORD> errorCode{0};
    std::atomic<DWORD> blocksWritten{0};
    std::atomic<int> burnEnd{0}, burnSuccess{0};
    std::atomic<int> jobRunning{0};    // a burn or extract is between its start and its thread's end
    std::atomic<int> startPending{0};  // StartBurnUDF is waiting for the first piece
    BYTE burnDiscType = 0;
    BurnDoneCallback callback = nullptr;
    void* user = nullptr;
    HWND notifyWindow = nullptr;
    HANDLE cacheThread = nullptr;
    HANDLE jobThread = nullptr;

    // Extract.
    FILE* outFile = nullptr;
    DWORD startLba = 0, blockCount = 0;
    int mpegOnly = 0;
};

struct BurnManager {
    BurnEngine* engine = nullptr;
    MmcDrive* drive = nullptr;
    CRITICAL_SECTION lock;  // the block queue
    bool lockReady = false;
};

BurnManager& Manager();

// Hooks (burn_hooks.cpp).
void Wait(DWORD milliseconds);
// A poll that a change notification ends early (re-armed when it does); true when
// it did. Without a notification it is Wait.
bool WaitForChange(HANDLE change, DWORD milliseconds);
BOOL PostNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int ShowMessageBox(const char* text, const char* caption, UINT type);

// Bounds the library puts on its not-ready polls (5 s each): one hour.
constexpr int kMaxNotReadyPolls = 720;
// Seconds StartBurnUDF waits for the first piece of a streaming image.
constexpr int kFirstPieceWaitSeconds = 120;

// True while a burn, extract or erase job runs.
bool JobActive();

}  // namespace discburn
