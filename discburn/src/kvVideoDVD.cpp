// The exported class: a thin face over the library's one BurnManager.
#include "discburn/kvVideoDVD.h"

#include <cstring>
#include <string>

#include "burn_job.h"
#include "burn_state.h"
#include "drive_queries.h"
#include "drive_transport.h"
#include "erase_job.h"
#include "extract_job.h"
#include "mmc_commands.h"

namespace discburn {

// Forwards each call on the exported class to a single drive and engine held in one static
// BurnManager, so all instances act on the same hardware and the same job. Initialize must come
// first, because it creates both objects and lists the drives; until then, and again after
// Uninitialize, calls that need them return a fixed fallback value. Burn and extract jobs run on
// the engine and an erase runs on the drive, each started here and then polled through atomic
// counters and flags. While a job runs, drive selection and capability refreshes are held back and
// stored values are served.
BurnManager& Manager() {
    static BurnManager manager;
    return manager;
}

// Burning and extracting set the engine's flag, erasing sets the drive's. The null checks let this
// be called before Initialize, when it returns false.
bool JobActive() {
    BurnManager& m = Manager();
    return (m.engine && m.engine->jobRunning) || (m.drive && m.drive->eraseRunning);
}

namespace {

// 32 MiB (32 x 1024 x 1024). StartCacheThread divides it by kCacheBlock to get the number of
// blocks that may wait in the queue.
constexpr DWORD kCacheSize = 33554432;

MmcDrive* Drive() { return Manager().drive; }
BurnEngine* Engine() { return Manager().engine; }

// One matching capability is enough. Mode 4 accepts the same codes as mode 0 except 13; an unknown
// mode fits no drive, so the drive count becomes 0.
bool Fits(unsigned char mode, const int* cap) {
    auto any = [&](std::initializer_list<int> codes) {
        for (int c : codes)
            if (cap[c]) return true;
        return false;
    };
    switch (mode) {
        case 0:
            return any({13, 14, 15, 16, 17});
        case 1:
            return any({11, 12});
        case 2:
            return any({3, 4, 5, 6, 7, 8});
        case 3:
            return any({1, 2});
        case 4:
            return any({14, 15, 16, 17});
        default:
            return false;
    }
}

// Walks the table: each row is selected and tested against the mode. Returns
// the row whose running number among the fitting ones is `index`, or -1;
// `count` receives the number of fitting rows seen.
int WalkDrives(unsigned char mode, int index, int* count) {
    // Dereferences the drive unchecked, so callers test Ready() first.
    MmcDrive& d = *Drive();
    int fitting = 0;
    for (int row = 0; row < d.tableCount; ++row) {
        DriveEntry& entry = d.table[row];
        // Selecting a row would disturb the drive a job is using. During a job the results stored
        // by an earlier walk are judged instead, and a row never walked is skipped.
        if (!JobActive()) {
            // A drive that does not answer its selection fits no list.
            entry.answered = SelectDrive(d, row) != 0;
            std::memcpy(entry.capability, d.capability, sizeof(entry.capability));
            entry.walked = true;
        }
        const bool fit = entry.walked && entry.answered && Fits(mode, entry.capability);
        if (!fit) continue;
        // With rows 0, 2 and 3 fitting, index 1 passes row 0 and returns row 2 with a count of 2;
        // row 3 is not visited. Outside a job the returned row is thus also the last one selected.
        // Index -1 matches nothing, so the whole table is counted.
        if (fitting == index) {
            if (count) *count = fitting + 1;
            return row;
        }
        ++fitting;
    }
    if (count) *count = fitting;
    return -1;
}

bool Ready() { return Drive() && Engine(); }

void RefreshUnlessBusy() {
    // While a job runs the drive's page 05h and buffer belong to it: the
    // values of the last refresh are served.
    if (!JobActive()) RefreshCapabilities(*Drive());
}

}  // namespace
}  // namespace discburn

using namespace discburn;

CKVVideoDVD& CKVVideoDVD::operator=(const CKVVideoDVD& other) {
    BurnMode = other.BurnMode;
    return *this;
}

int CKVVideoDVD::Initialize(void) {
    BurnManager& m = Manager();
    // A repeated call succeeds and leaves the existing drive, engine and settings alone.
    if (m.drive) return 1;
    m.drive = new MmcDrive();
    m.engine = new BurnEngine();
    // Must precede the enumeration below, since Run enters commandLock for each command it sends.
    InitializeCriticalSection(&m.drive->commandLock);
    InitializeCriticalSection(&m.lock);
    m.lockReady = true;
    MmcDrive& d = *m.drive;
    BurnEngine& e = *m.engine;
    d.adapter = d.target = d.lun = 127;
    d.selected = false;
    d.closeAfterCommand = 1;
    d.bufe = 1;
    d.testWrite = 0;
    d.writeSpeed = d.readSpeed = 0;
    e.cacheSize = kCacheSize;
    e.sourceComplete = 0;
    e.jobState = JOB_IDLE;
    // Both routes end in the same transport; they differ in which drives they list.
    if (IsNtPlatform()) {
        EnumerateDrives(d);
    } else {
        EnumerateDrivesAspi(d);
    }
    return 1;
}

int CKVVideoDVD::Uninitialize(void) {
    BurnManager& m = Manager();
    if (!m.drive) return 1;
    // Sets the abort flag and wakes waiting threads, so that the reaping below does not wait on a
    // thread that is itself waiting for data or room.
    StopBurn();
    ReapThread(m.engine->jobThread);
    ReapThread(m.engine->cacheThread);
    ReapThread(m.drive->eraseThread);
    // The threads use these files, the queue and both locks, so all of that is released after they
    // have been reaped.
    if (m.engine->openPiece) std::fclose(m.engine->openPiece);
    if (m.engine->outFile) std::fclose(m.engine->outFile);
    // The queue owns its blocks as raw arrays, handed over by the reader thread, so clearing it
    // alone would leak them.
    for (auto& block : m.engine->queue) delete[] block.first;
    m.engine->queue.clear();
    DeleteCriticalSection(&m.drive->commandLock);
    DeleteCriticalSection(&m.lock);
    m.lockReady = false;
    delete m.drive;
    delete m.engine;
    // Null pointers make Ready() false again and let a later Initialize start afresh.
    m.drive = nullptr;
    m.engine = nullptr;
    return 1;
}

void CKVVideoDVD::SetBurnMode(unsigned char mode) { BurnMode = mode; }
unsigned char CKVVideoDVD::GetBurnMode(void) { return BurnMode; }

unsigned char CKVVideoDVD::GetDriveCount(void) {
    if (!Ready()) return 0;
    int count = 0;
    WalkDrives(BurnMode, -1, &count);
    return static_cast<unsigned char>(count);
}

// The name points into the drive table: the caller must not free it, and it is gone after
// Uninitialize.
char* CKVVideoDVD::GetDriveName(unsigned char index) {
    if (!Ready()) return nullptr;
    const int row = WalkDrives(BurnMode, index, nullptr);
    return row < 0 ? nullptr : Drive()->table[row].name;
}

// The choice is a side effect of WalkDrives, which selects the matching row last. GetDriveCount
// and GetDriveName walk the table too, and so also select rows when no job runs.
int CKVVideoDVD::ChooseDrive(unsigned char index) {
    if (!Ready()) return 0;
    const int row = WalkDrives(BurnMode, index, nullptr);
    if (row < 0) return 0;
    // While a job runs the drive is not switched under it.
    return !JobActive() || row == Drive()->selectedRow ? 1 : 0;
}

// Takes a table row, not a position among the fitting drives. If only row 1 fits the mode,
// GetDriveName(0) names the drive whose revision is at row 1 here.
char* CKVVideoDVD::GetFirmwareVersion(unsigned char row) {
    if (!Ready() || row >= Drive()->tableCount) return nullptr;
    return Drive()->table[row].revision;
}

int CKVVideoDVD::SupportDisc(unsigned char capability) {
    if (!Ready() || capability < 1 || capability > 19) return 0;
    return Drive()->capability[capability];
}

int CKVVideoDVD::IsDVDWriter(void) {
    if (!Ready()) return 0;
    const int* c = Drive()->capability;
    return c[14] || c[15] || c[16] || c[17] ? 1 : 0;
}

// The discburn:: prefix is needed where member and free function share a name; without it the
// member would be found first.
int CKVVideoDVD::TestUnitReady(void) { return Ready() ? discburn::TestUnitReady(*Drive()) : 0; }
int CKVVideoDVD::LoadMedium(void) { return Ready() ? discburn::LoadMedium(*Drive(), 0) : 0; }
int CKVVideoDVD::UnloadMedium(void) { return Ready() ? EjectMedium(*Drive(), 0) : 0; }
int CKVVideoDVD::LockMedium(void) { return Ready() ? discburn::LockMedium(*Drive()) : 0; }
int CKVVideoDVD::UnlockMedium(void) { return Ready() ? discburn::UnlockMedium(*Drive()) : 0; }

unsigned char CKVVideoDVD::GetDiscType(void) { return Ready() ? QueryDiscType(*Drive()) : 0; }
unsigned char CKVVideoDVD::GetDiscStatus(void) { return Ready() ? DiscStatus(*Drive()) : 4; }
int CKVVideoDVD::IsErasable(void) { return Ready() ? discburn::IsErasable(*Drive()) : 0; }
unsigned long CKVVideoDVD::GetTotalDiscBlock(void) { return Ready() ? RecordedDiscBlocks(*Drive()) : 0; }
unsigned long CKVVideoDVD::GetFreeDiscBlock(void) { return Ready() ? FreeDiscBlocks(*Drive()) : 0; }

unsigned short CKVVideoDVD::GetCurWriteSpeed(void) {
    if (!Ready()) return 0;
    RefreshUnlessBusy();
    return Drive()->curWriteSpeed;
}

unsigned short CKVVideoDVD::GetCurReadSpeed(void) {
    if (!Ready()) return 0;
    RefreshUnlessBusy();
    return Drive()->curReadSpeed;  // no query fills it
}

unsigned short CKVVideoDVD::GetWriteSpeedCount(void) {
    if (!Ready()) return 0;
    RefreshUnlessBusy();
    return Drive()->speedCount;
}

unsigned short CKVVideoDVD::GetWriteSpeed(unsigned char index) {
    if (!Ready()) return 0;
    RefreshUnlessBusy();
    const MmcDrive& d = *Drive();
    if (d.speedCount == 0) return 0;
    // An index past the end yields the last entry: with 3 speeds, index 7 reads speeds[2]. The
    // zero test above keeps the subtraction from going below 0.
    return d.speeds[index < d.speedCount ? index : d.speedCount - 1];
}

void CKVVideoDVD::SetWriteSpeed(unsigned short kBps) {
    if (Ready()) discburn::SetWriteSpeed(*Drive(), kBps);
}

int CKVVideoDVD::GetTestWrite(void) { return Ready() ? Drive()->testWrite.load() : 0; }
void CKVVideoDVD::SetTestWrite(int test) {
    if (Ready()) Drive()->testWrite = test;
}

int CKVVideoDVD::StartBurnUDF(char* path, BurnDoneCallback callback, void* user, int deleteChunks, int streaming,
                              HWND notifyWindow) {
    if (!Ready()) return 0;
    return StartBurnJob(*Engine(), *Drive(), path, callback, user, deleteChunks, streaming, notifyWindow);
}

int CKVVideoDVD::StartBurnUDFW(WCHAR* path, BurnDoneCallback callback, void* user, int deleteChunks, int streaming,
                               HWND notifyWindow) {
    if (!Ready() || !path) return 0;
    // UTF-8, with no length limit of its own.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return 0;
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow.data(), bytes, nullptr, nullptr);
    return StartBurnUDF(narrow.data(), callback, user, deleteChunks, streaming, notifyWindow);
}

// A streaming reader otherwise waits for more data without limit. Once this is set, it ends after
// six one-second polls that do not bring enough data to fill its block.
void CKVVideoDVD::EndCreateSource(void) {
    if (Ready()) Engine()->sourceComplete = 1;
}

void CKVVideoDVD::StopBurn(void) {
    if (!Ready()) return;
    BurnEngine& e = *Engine();
    // With nothing running or about to start, no error is recorded, so an idle stop does not show
    // up in GetErrorCode.
    if (e.jobState == JOB_IDLE && !e.jobRunning && !e.startPending) return;
    e.errorCode = BURN_ERROR_STOPPED;
    e.jobState = JOB_STOP;
    e.abort = 1;
    // The reader may be sleeping on roomFreed and the consumer on dataReady; both are signalled
    // after abort is set, so a woken thread sees it. The call does not wait for them to finish.
    SetEvent(e.dataReady);
    SetEvent(e.roomFreed);
}

void CKVVideoDVD::StopExtract(void) { StopBurn(); }

int CKVVideoDVD::TestBurnEnd(void) { return Ready() ? Engine()->burnEnd.load() : 0; }
int CKVVideoDVD::TestBurnSuccess(void) { return Ready() ? Engine()->burnSuccess.load() : 0; }
unsigned long CKVVideoDVD::GetBlocksToWrite(void) { return Ready() ? Engine()->blocksToWrite.load() : 0; }
unsigned long CKVVideoDVD::GetBlocksWritten(void) { return Ready() ? Engine()->blocksWritten.load() : 0; }
unsigned long CKVVideoDVD::GetCacheSize(void) { return Ready() ? Engine()->cacheSize : 0; }
unsigned long CKVVideoDVD::GetCachePosition(void) {
    // Counts whole blocks, so a short last block is reported at full size.
    return Ready() ? static_cast<unsigned long>(Engine()->queuedCount.load()) * kCacheBlock : 0;
}
unsigned long CKVVideoDVD::GetDeviceBufferSize(void) { return Ready() ? Drive()->bufferLength.load() : 0; }
unsigned long CKVVideoDVD::GetDeviceBufferPosition(void) {
    if (!Ready()) return 0;
    // Each value is read once, so the test and the subtraction use the same pair. Length 1000 and
    // free 400 give 600 used; a free value above the length gives 0 instead of wrapping round.
    const DWORD length = Drive()->bufferLength, free = Drive()->bufferFree;
    return length > free ? length - free : 0;
}

unsigned long CKVVideoDVD::GetErrorCode(void) {
    if (!Ready()) return 0;
    // Reading clears the code. A job error is returned first and the drive's sense is kept for the
    // next call, so with both set, two calls are needed to collect them.
    const DWORD job = Engine()->errorCode.exchange(0);
    if (job != 0) return job;
    return Drive()->lastSense.exchange(0);
}

int CKVVideoDVD::StartErase(int quick, BurnDoneCallback callback, void* user) {
    return Ready() ? StartEraseJob(*Drive(), quick, callback, user) : 0;
}
int CKVVideoDVD::TestEraseEnd(void) { return Ready() ? Drive()->eraseEnd.load() : 0; }
int CKVVideoDVD::TestEraseSuccess(void) { return Ready() ? Drive()->eraseSuccess.load() : 0; }

int CKVVideoDVD::StartExtract(char* outPath, unsigned long startLba, unsigned long sectors, int mpegOnly,
                              BurnDoneCallback callback, void* user) {
    if (!Ready()) return 0;
    // Runs on the same engine as a burn, which is why StopExtract can simply call StopBurn.
    return StartExtractJob(*Engine(), *Drive(), outPath, static_cast<DWORD>(startLba), static_cast<DWORD>(sectors),
                           mpegOnly, callback, user);
}

// Instances hold nothing but their mode: everything else is the library's.
static_assert(sizeof(CKVVideoDVD) == 1);
