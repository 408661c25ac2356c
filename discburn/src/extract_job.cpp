// The extract job: copies disc sectors into a file, optionally from the first MPEG pack with a system header on.
#include "extract_job.h"

#include <cstring>

#include "burn_job.h"
#include "drive_queries.h"
#include "mmc_commands.h"

namespace discburn {
namespace {

// Copies a run of sectors to a file on a background thread, one sector at a time through
// e.readBuffer. StartExtractJob claims the engine, opens the file and stores the parameters in the
// engine, since the thread itself is passed nothing. ExtractThreadProc reads, filters and writes,
// then closes the file, reports through the callback and releases the engine. All parameters must
// therefore be in place before the thread is resumed.
constexpr BYTE kAscNotReady = 0x04;

bool IsMpegStart(const BYTE* s) {
    // A pack header start code, followed by a system header start code right after the 14 bytes of
    // an MPEG-2 pack header without stuffing.
    return s[0] == 0 && s[1] == 0 && s[2] == 1 && s[3] == 0xBA && s[14] == 0 && s[15] == 0 && s[16] == 1 &&
           s[17] == 0xBB;
}

DWORD ExtractThreadProc(LPVOID) {
    BurnEngine& e = *Manager().engine;
    MmcDrive& d = *Manager().drive;
    if (!e.abort) {
        e.errorCode = 0;
        e.jobState = JOB_RUNNING;
    }
    d.bufferLength = 0;
    d.bufferFree = 0;
    d.lastSense = 0;
    bool failed = false;
    DWORD lba = e.startLba;
    SetCdSpeed(d, d.readSpeed, d.writeSpeed);
    d.closeAfterCommand = 0;
    e.blocksWritten = 0;
    bool found = e.mpegOnly != 1;
    BYTE* sector = e.readBuffer;
    while (e.blocksWritten < e.blockCount) {
        int failures = 0;
        bool readOk = true;
        for (;;) {
            const Outcome r = RunChecked(d, [&] { return Read10(d, lba, 1, sector); });
            if (d.mediumChanged) {  // the sectors that follow are another disc's
                readOk = false;
                break;
            }
            if (r.ok) break;
            // Busy, missing sense and not-ready are worth another try, 100 ms apart, which adds up
            // to over eight minutes of waiting. Other errors end the job at once.
            if (!(r.busy || r.asc == 0 || r.asc == kAscNotReady) || ++failures >= 5000) {
                readOk = false;
                break;
            }
            Wait(100);
        }
        if (!readOk) {
            e.abort = 1;
            Wait(100);
            e.jobState = JOB_FAILED;
            failed = true;
            break;
        }
        if (!found && IsMpegStart(sector)) found = true;
        if (!found) {
            ++lba;
            // Skipped sectors count too, so blockCount limits the sectors read and not the file
            // size: 1000 blocks with 200 skipped give a file of 800.
            ++e.blocksWritten;
            continue;
        }
        if (std::fwrite(sector, 1, kSector, e.outFile) != kSector) {
            // A short file is a failed extract, not a finished one.
            e.jobState = JOB_FAILED;
            failed = true;
            break;
        }
        ++lba;
        ++e.blocksWritten;
        if (e.abort) break;
    }
    if (!failed && !e.abort && e.blocksWritten >= e.blockCount) e.jobState = JOB_FINISHED;
    // A read error also sets abort, and the failed flag keeps it from being reported as a stop.
    if (e.abort && !failed && e.errorCode == 0) e.errorCode = BURN_ERROR_STOPPED;
    d.closeAfterCommand = 1;
    UnlockMedium(d);
    LoadMedium(d, 0);
    RezeroUnit(d);
    TestUnitReady(d);
    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(e.outFile) != 0) failed = true;
    e.outFile = nullptr;
    const int result = e.errorCode != 0 ? 1 : (failed ? 1 : 0);
    // GetErrorCode agrees with the result and names its cause.
    if (!result) d.lastSense = 0;
    if (d.mediumChanged) d.lastSense = kMediumChangedSense;
    if (e.callback) e.callback(result, e.user);
    e.jobState = JOB_IDLE;
    // Cleared last: until then no new job can overwrite the engine fields this thread still uses,
    // not even one started from the callback.
    e.jobRunning = 0;
    return 0;
}

}  // namespace

int StartExtractJob(BurnEngine& e, MmcDrive& d, const char* outPath, DWORD startLba, DWORD blocks, int mpegOnly,
                    BurnDoneCallback callback, void* user) {
    int expected = 0;
    if (!e.jobRunning.compare_exchange_strong(expected, 1)) return 0;
    // Each job raises its own flag before looking at the other's, so an erase and an extract
    // starting together cannot both go ahead.
    if (d.eraseRunning) {
        e.jobRunning = 0;
        return 0;
    }
    ReapThread(e.jobThread);
    ReapThread(e.cacheThread);
    if (!outPath || std::strlen(outPath) > kMaxPathChars || !(e.outFile = std::fopen(outPath, "wb"))) {
        e.errorCode = BURN_ERROR_EXTRACT_FILE;
        e.jobRunning = 0;
        return 0;
    }
    e.imagePath = outPath;
    e.startLba = startLba;
    e.blockCount = blocks;
    e.mpegOnly = mpegOnly;
    e.burnDiscType = QueryDiscType(d);
    // Cleared after the type query, so that a change noticed there does not fail this job.
    d.mediumChanged = 0;
    e.callback = callback;
    e.user = user;
    e.abort = 0;
    DWORD id = 0;
    // Created suspended, so that the handle is stored and the priority set before the thread runs.
    e.jobThread = CreateThread(nullptr, 64000, ExtractThreadProc, nullptr, CREATE_SUSPENDED, &id);
    if (!e.jobThread) {
        std::fclose(e.outFile);
        e.outFile = nullptr;
        e.jobRunning = 0;
        return 0;
    }
    SetThreadPriority(e.jobThread, THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(e.jobThread);
    return 1;
}

}  // namespace discburn
