// The erase job: formatting or blanking by disc type, on its own thread.
#include "erase_job.h"

#include "burn_job.h"
#include "drive_queries.h"
#include "mmc_commands.h"

namespace discburn {
namespace {

constexpr BYTE kAscNotReady = 0x04;

bool BackgroundFormatRunning(MmcDrive& d) { return (d.discInfo[7] & 0x03) == 0x02; }

// The erase by its disc type; true when it succeeded.
bool Erase(MmcDrive& d) {
    const BYTE type = QueryDiscType(d);
    d.mediumChanged = 0;  // the erase is chosen for the medium just looked at
    SetCdSpeed(d, d.readSpeed, d.writeSpeed);
    SetWriteParameters(d, 0, 0, 0, type);
    auto zeroStart = [&] {
        const bool written = WriteZeroBlocks(d);
        const bool synced = SynchronizeCache(d, 0) != 0;
        return written && synced;
    };
    if (type == 6) {
        if (d.quick) return zeroStart();
        if (!FormatUnit(d, kFormatListDvdRam, sizeof(kFormatListDvdRam))) return false;
        for (int i = 0; i < kMaxNotReadyPolls; ++i) {
            Wait(5000);
            if (RunChecked(d, [&] { return TestUnitReady(d); }).asc != kAscNotReady) return true;
        }
        return false;
    }
    if (type == 10) {
        if (!FormatUnit(d, kFormatListDvdPlusRw, sizeof(kFormatListDvdPlusRw))) return d.quick ? zeroStart() : false;
        if (!PauseWait(d)) return false;
        if (d.quick) {
            ReadDiscInformation(d, d.discInfo, 42);
            if (!BackgroundFormatRunning(d)) return true;
            for (int i = 0; i < 10; ++i) {
                Wait(6000);
                if (CloseQuickStop(d)) return true;
            }
            return false;
        }
        // The whole disc is formatted in the background.
        for (int i = 0; i < kMaxNotReadyPolls * 4; ++i) {
            const Outcome r = RunChecked(d, [&] { return ReadDiscInformation(d, d.discInfo, 42); });
            if (r.ok && !BackgroundFormatRunning(d)) return true;
            if (!r.ok && r.asc != kAscNotReady) return false;
            Wait(5000);
        }
        return false;
    }
    if (!Blank(d, d.quick)) return false;
    return PauseWait(d);
}

DWORD EraseThreadProc(LPVOID) {
    MmcDrive& d = *Manager().drive;
    // A disc swapped in the middle was not erased.
    const bool ok = Erase(d) && !d.mediumChanged;
    // GetErrorCode agrees with the result and names its cause.
    if (ok) d.lastSense = 0;
    if (d.mediumChanged) d.lastSense = kMediumChangedSense;
    // The callback runs outside the library's lock.
    if (d.eraseCallback) d.eraseCallback(ok ? 0 : 1, d.eraseUser);
    d.eraseSuccess = ok ? 1 : 0;
    d.eraseEnd = 1;
    d.eraseRunning = 0;
    return 0;
}

}  // namespace

int StartEraseJob(MmcDrive& d, int quick, BurnDoneCallback callback, void* user) {
    int expected = 0;
    if (!d.eraseRunning.compare_exchange_strong(expected, 1)) return 0;
    if (Manager().engine->jobRunning) {
        d.eraseRunning = 0;
        return 0;
    }
    ReapThread(d.eraseThread);
    d.quick = quick;
    d.eraseCallback = callback;
    d.eraseUser = user;
    d.eraseEnd = 0;
    d.eraseSuccess = 0;
    DWORD id = 0;
    d.eraseThread = CreateThread(nullptr, 40000, EraseThreadProc, nullptr, CREATE_SUSPENDED, &id);
    if (!d.eraseThread) {
        d.eraseRunning = 0;
        return 0;
    }
    ResumeThread(d.eraseThread);
    return 1;
}

}  // namespace discburn
