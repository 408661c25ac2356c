// Burn start and the burn thread.
#include "burn_job.h"

#include <cstring>

#include "drive_queries.h"
#include "mmc_commands.h"
#include "source_cache.h"

namespace discburn {
namespace {

constexpr BYTE kAscNotReady = 0x04;
constexpr int kWriteRetries = 10000;
constexpr int kFirstBlockRetries = 5000;
constexpr DWORD kZeroBlocks = 4096;
constexpr WORD kBlocksPerWrite = 32;

// One 28-byte performance descriptor asking for the drive's full speed over
// the whole disc; drives take it as a hint and the answer is not needed.
void SendStreamingHint(MmcDrive& drive) {
    BYTE d[28] = {};
    PutBe32(d + 8, 0xFFFFFFFF);   // end LBA
    PutBe32(d + 12, 0x7FFFFFFF);  // read size, kB
    PutBe32(d + 16, 1000);        // read time, ms
    PutBe32(d + 20, 0x7FFFFFFF);  // write size, kB
    PutBe32(d + 24, 1000);        // write time, ms
    SetStreaming(drive, d, sizeof(d));
}

// Writes one block, retrying while the drive is busy or becoming ready.
bool WriteWithRetry(MmcDrive& drive, DWORD lba, const BYTE* buffer, DWORD length, bool firstBlockRule) {
    const WORD blocks = static_cast<WORD>(length / kSector);
    const int limit = firstBlockRule ? kFirstBlockRetries : kWriteRetries;
    int failures = 0;
    for (;;) {
        const Outcome r = RunChecked(drive, [&] { return Write10(drive, lba, blocks, buffer, length); });
        if (drive.mediumChanged) return false;  // the rest of the image would go to another disc
        if (r.ok) return true;
        const bool retryable = r.busy || r.asc == kAscNotReady || (!firstBlockRule && r.asc == 0);
        if (!retryable || ++failures >= limit) return false;
        Wait(100);
    }
}

// Closes the medium after writing, the way its type needs. FALSE when a
// SYNCHRONIZE CACHE or close that ends the disc was refused or a wait ran out.
bool CloseMedium(MmcDrive& drive, BYTE type, BYTE sessions) {
    bool ok = true;
    auto sync = [&](int immed) { ok = SynchronizeCache(drive, immed) && ok; };
    auto close = [&](int immed, BYTE function, BYTE byte5) {
        ok = CloseGeneral(drive, immed, function, 0, 0, byte5) && ok;
    };
    auto bufferReset = [&] {
        drive.bufferLength = 0;
        drive.bufferFree = 0;
    };
    auto wait = [&](bool (*step)(MmcDrive&)) { ok = step(drive) && ok; };
    auto closeTrackThenSession = [&](bool waits) {
        sync(1);
        if (waits) {
            wait(PauseWait);
            wait(ReadyWait);
        }
        bufferReset();
        if (!CloseTrackOrSession(drive, 1, 0) && !CloseTrackOrSession(drive, 1, 1)) ok = false;
        SetWriteParameters(drive, drive.testWrite, drive.bufe, 1, type);
        if (!CloseTrackOrSession(drive, 0, 1) && !CloseTrackOrSession(drive, 0, 0)) ok = false;
        if (waits) wait(FinalWait);
    };
    switch (type) {
        case 5:
            sync(1);
            bufferReset();
            close(0, 1, 1);
            close(0, 2, 0);
            close(0, 3, 0);
            wait(FinalWait);
            break;
        case 11:
            sync(0);
            bufferReset();
            close(0, 1, static_cast<BYTE>(sessions + 1));
            close(0, 6, 0);
            wait(FinalWait);
            break;
        case 16:
            sync(0);
            bufferReset();
            close(0, 1, static_cast<BYTE>(sessions + 1));
            close(0, 2, 0xFF);
            wait(FinalWait);
            break;
        case 17:
        case 18:
            sync(1);
            bufferReset();
            close(0, 1, 1);
            close(0, 2, 0);
            wait(FinalWait);
            break;
        case 10:
            sync(0);
            bufferReset();
            close(0, 3, 0xFF);
            wait(FinalWait);
            break;
        case 8:
        case 9:
            sync(1);
            bufferReset();
            close(0, 1, 1);
            close(1, 2, 0);
            wait(PauseWait);
            wait(FinalWait);
            break;
        case 2:
        case 3:
            sync(1);
            wait(PauseWait);
            wait(ReadyWait);
            bufferReset();
            SetWriteParameters(drive, drive.testWrite, drive.bufe, 1, type);
            if (!CloseTrackOrSession(drive, 0, 1) && !CloseTrackOrSession(drive, 1, 1)) ok = false;
            wait(FinalWait);
            break;
        case 6:
            closeTrackThenSession(false);
            break;
        default:
            closeTrackThenSession(true);
            break;
    }
    return ok;
}

// Formats a blank DVD+RW before writing; FALSE when that failed.
bool PrepareBlankPlusRw(MmcDrive& drive) {
    SetCdSpeed(drive, drive.readSpeed, drive.writeSpeed);
    SetWriteParameters(drive, 0, 0, 0, 10);
    if (FormatUnit(drive, kFormatListDvdPlusRw, sizeof(kFormatListDvdPlusRw))) {
        if (!PauseWait(drive)) return false;
        ReadDiscInformation(drive, drive.discInfo, 42);
        if ((drive.discInfo[7] & 0x03) == 0x02) {
            for (int i = 0; i < 10; ++i) {
                Wait(6000);
                if (CloseQuickStop(drive)) break;
            }
        }
        return true;
    }
    const bool zeroed = WriteZeroBlocks(drive);
    const bool synced = SynchronizeCache(drive, 0) != 0;
    return zeroed && synced;
}

// The code a failed burn keeps: a changed medium is the cause even when the
// command retried on the new medium failed for a reason of its own.
DWORD FailureCode(const MmcDrive& d) { return d.mediumChanged ? kMediumChangedSense : d.lastSense.load(); }

struct BurnOutcome {
    bool failed = false;
    bool stopped = false;  // left the write loop through StopBurn
};

void RunBurn(BurnEngine& e, MmcDrive& d, BurnOutcome& out) {
    // A stop that came before the thread ran is kept.
    if (!e.abort) {
        e.errorCode = 0;
        e.jobState = JOB_RUNNING;
    }
    d.bufferLength = 0;
    d.bufferFree = 0;
    d.lastSense = 0;
    int countdown = 2;
    const BYTE type = e.burnDiscType;

    if (type == 10 && DiscStatus(d) == 0 && !PrepareBlankPlusRw(d)) out.failed = true;

    SYSTEMTIME utc;
    GetSystemTime(&utc);
    SynchronizeCache(d, 0);
    RezeroUnit(d);
    SetWriteParameters(d, d.testWrite, d.bufe, 0, type);
    ReadDiscInformation(d, d.discInfo, sizeof(d.discInfo));
    ReadBufferCapacity(d);
    DWORD lba = 0;

    SetWriteParameters(d, d.testWrite, d.bufe, type == 11 ? 1 : 0, type);
    SetCdSpeed(d, d.readSpeed, d.writeSpeed);
    const BYTE sessions = ClosedSessionCount(d);

    const DWORD imageSectors = e.imageSectors;
    if (type == 5 || type == 7 || type == 8 || type == 9) {
        const DWORD size = e.streaming ? FreeDiscBlocks(d) : imageSectors;
        SendStreamingHint(d);
        SendTimeStamp(d, utc);
        ReserveTrack(d, size);
    }
    if (type == 17 || type == 18) ReserveTrack(d, e.streaming ? FreeDiscBlocks(d) : imageSectors);
    if (type == 16) SendLayerBoundary(d, ((FreeDiscBlocks(d) / 2) - 1) & ~15u);

    d.closeAfterCommand = 0;
    e.blocksWritten = 0;
    int length = NextCacheBlock(e);

    auto padded = [&](int n) {
        // The last partial sector is written too, filled up with zeros.
        const DWORD rounded = (static_cast<DWORD>(n) + kSector - 1) / kSector * kSector;
        std::memset(e.writeBlock.get() + n, 0, rounded - n);
        return rounded;
    };
    bool writeFailed = false;
    DWORD shortPause = 1000;

    if (type == 6) {
        while (length < 0 && !e.abort) {
            WaitForSingleObject(e.dataReady, 10);
            length = NextCacheBlock(e);
        }
        if (length > 0) {
            SynchronizeCache(d, 0);
            if (!WriteWithRetry(d, 0, e.writeBlock.get(), padded(length), true)) {
                writeFailed = true;
                shortPause = 100;
            } else if (!SynchronizeCache(d, 0)) {
                out.failed = true;
            }
        }
    }

    while (!writeFailed && length != 0) {
        if (length > 0) {
            const DWORD bytes = padded(length);
            if (!WriteWithRetry(d, lba, e.writeBlock.get(), bytes, false)) {
                writeFailed = true;
                break;
            }
            if (--countdown < 0) {
                ReadBufferCapacity(d);
                countdown = 5;
            }
            lba += bytes / kSector;
            e.blocksWritten += bytes / kSector;
        }
        length = NextCacheBlock(e);
        if (length < 0) WaitForSingleObject(e.dataReady, 10);
        if (e.abort) {
            out.stopped = true;
            return;
        }
    }

    // The image could not be read to its end, or a non-streaming image ended
    // before the size the track was planned for: fewer blocks than planned is
    // a failed burn, never a finished one.
    if (!writeFailed && (e.sourceFailed || (!e.streaming && e.blocksWritten < imageSectors))) {
        writeFailed = true;
        if (e.errorCode == 0) e.errorCode = BURN_ERROR_IMAGE_NOT_OPENED;
    }
    if (writeFailed) {
        e.abort = 1;
        SetEvent(e.roomFreed);
        Wait(shortPause);
        e.jobState = JOB_FAILED;
        out.failed = true;
        if (e.errorCode == 0) e.errorCode = FailureCode(d);
    } else {
        e.jobState = JOB_FINISHED;
    }
    PostNotify(e.notifyWindow, WM_BURN_NOTIFY, BURN_NOTIFY_WRITE_END, 0);
    d.closeAfterCommand = 1;
    // Another disc is in the drive: closing would finish a disc that is not ours.
    if (d.mediumChanged) return;
    if (!CloseMedium(d, type, sessions)) {
        out.failed = true;
        if (e.errorCode == 0) e.errorCode = FailureCode(d);
    }
}

DWORD BurnThreadProc(LPVOID) {
    BurnEngine& e = *Manager().engine;
    MmcDrive& d = *Manager().drive;
    BurnOutcome out;
    RunBurn(e, d, out);
    d.closeAfterCommand = 1;
    UnlockMedium(d);
    LoadMedium(d, 0);
    RezeroUnit(d);
    TestUnitReady(d);
    if (out.stopped && e.errorCode == 0) e.errorCode = BURN_ERROR_STOPPED;
    if (d.mediumChanged) {
        out.failed = true;
        if (e.errorCode == 0) e.errorCode = FailureCode(d);
    }
    const int failed = e.errorCode != 0 || out.failed ? 1 : 0;
    // GetErrorCode agrees with the result: a burn that succeeded leaves no
    // code behind from the conditions it retried past.
    if (!failed) d.lastSense = 0;
    // The callback runs outside the library's lock.
    if (e.callback) e.callback(failed, e.user);
    e.burnSuccess = failed ? 0 : 1;
    e.burnEnd = 1;
    e.jobState = JOB_IDLE;
    e.sourceComplete = 0;
    e.jobRunning = 0;
    return 0;
}

int LaunchBurnThreads(BurnEngine& e, BurnDoneCallback callback, void* user) {
    e.callback = callback;
    e.user = user;
    e.burnSuccess = 0;
    e.burnEnd = 0;
    StartCacheThread(e);
    if (!e.streaming) {
        while (!e.primed) {
            WaitForSingleObject(e.dataReady, 100);
            if (e.abort) {
                if (callback) callback(1, user);
                return 0;
            }
        }
    }
    DWORD id = 0;
    e.jobThread = CreateThread(nullptr, 64000, BurnThreadProc, nullptr, CREATE_SUSPENDED, &id);
    if (!e.jobThread) {
        e.abort = 1;
        if (callback) callback(1, user);
        return 0;
    }
    SetThreadPriority(e.jobThread, THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(e.jobThread);
    return 1;
}

}  // namespace

namespace {

// How one poll of a wait came back.
enum class Poll { Ready, NotReady, Failed };

// Not ready (ASC 04h) and busy keep a wait going; any other refusal (a medium
// error, a lost drive) ends it as a failure.
Poll PollOf(const Outcome& r) {
    if (r.ok) return Poll::Ready;
    if (r.asc == kAscNotReady || r.busy) return Poll::NotReady;
    return Poll::Failed;
}

Poll DiscInfoPoll(MmcDrive& drive) {
    return PollOf(RunChecked(drive, [&] { return ReadDiscInformation(drive, drive.discInfo, 42); }));
}

}  // namespace

bool PauseWait(MmcDrive& drive) {
    for (int i = 0; i < kMaxNotReadyPolls; ++i) {
        Wait(5000);
        const Poll p = DiscInfoPoll(drive);
        if (p != Poll::NotReady) return p == Poll::Ready;
    }
    return false;
}

bool FinalWait(MmcDrive& drive) {
    for (int i = 0;; ++i) {
        const Poll p = DiscInfoPoll(drive);
        if (p != Poll::NotReady) return p == Poll::Ready;
        if (i >= kMaxNotReadyPolls) return false;
        Wait(5000);
    }
}

bool ReadyWait(MmcDrive& drive) {
    for (int i = 0; i < kMaxNotReadyPolls; ++i) {
        const Poll p = PollOf(RunChecked(drive, [&] { return TestUnitReady(drive); }));
        Wait(5000);
        if (p != Poll::NotReady) return p == Poll::Ready;
    }
    return false;
}

bool WriteZeroBlocks(MmcDrive& drive) {
    static const BYTE kZeros[kBlocksPerWrite * kSector] = {};
    for (DWORD lba = 0; lba < kZeroBlocks; lba += kBlocksPerWrite)
        if (!Write10(drive, lba, kBlocksPerWrite, kZeros, sizeof(kZeros))) return false;
    return true;
}

void ReapThread(HANDLE& thread) {
    if (!thread) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
}

int StartBurnJob(BurnEngine& e, MmcDrive& d, const char* path, BurnDoneCallback callback, void* user, int deleteChunks,
                 int streaming, HWND notify) {
    int expected = 0;
    if (!e.jobRunning.compare_exchange_strong(expected, 1)) return 0;  // one job at a time
    if (d.eraseRunning) {
        e.jobRunning = 0;
        return 0;
    }
    ReapThread(e.jobThread);
    ReapThread(e.cacheThread);
    auto refuse = [&](DWORD code) {
        if (e.openPiece) {
            std::fclose(e.openPiece);
            e.openPiece = nullptr;
        }
        e.errorCode = code;
        e.startPending = 0;
        e.jobRunning = 0;
        return 0;
    };
    e.abort = 0;
    if (!path || std::strlen(path) > kMaxPathChars) return refuse(BURN_ERROR_IMAGE_NOT_OPENED);
    e.imagePath = path;
    e.openPiece = std::fopen(path, "rb");
    e.burnDiscType = QueryDiscType(d);
    d.mediumChanged = 0;  // the burn is planned for the medium just looked at
    e.deleteChunks = deleteChunks;
    e.notifyWindow = notify;
    e.streaming = streaming;
    e.blocksToWrite = 0;
    e.imageSectors = 0;
    e.remainingBlocks = 0;
    e.sourceFailed = 0;
    e.exhausted = 0;
    if (streaming == 1) {
        // The producer starts the image shortly before the burn; wait for it,
        // a bounded time and no longer than a StopBurn.
        e.startPending = 1;
        for (int second = 0; !e.openPiece; ++second) {
            if (second >= kFirstPieceWaitSeconds) return refuse(BURN_ERROR_IMAGE_NOT_OPENED);
            Wait(1000);
            if (e.abort) return refuse(BURN_ERROR_STOPPED);
            e.openPiece = std::fopen(path, "rb");
        }
        e.startPending = 0;
    } else {
        e.sourceComplete = 1;
        if (!e.openPiece) return refuse(BURN_ERROR_IMAGE_NOT_OPENED);
        // The totals are known before the burn thread plans its track.
        const ULONGLONG size = ImageSize(path);
        e.blocksToWrite = static_cast<DWORD>(size / kSector);
        e.imageSectors = static_cast<DWORD>((size + kSector - 1) / kSector);
        e.remainingBlocks = e.imageSectors;
    }
    if (!LaunchBurnThreads(e, callback, user)) {
        e.jobState = JOB_IDLE;
        e.jobRunning = 0;
        return 0;
    }
    return 1;
}

}  // namespace discburn
