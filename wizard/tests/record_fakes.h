#pragma once
// Stand-ins for what the record page asks of the world: a capture engine whose signal and
// stop a test decides, a burner whose end and result a test scripts, outside libraries
// that keep the job rules (a stop reaches only a running job) and post their messages
// when told, a clock and a disk of a chosen size.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "job/job_control.h"
#include "wizard/record_burn_services.h"

namespace wizard_test {

class FakeEngine : public IRecordEngine {
public:
    BOOL graphBuilt = TRUE;
    BOOL capturing = FALSE;
    BOOL signal = TRUE;
    BOOL startSucceeds = TRUE;
    BOOL stopEndsCapture = TRUE;
    int starts = 0, stopMpegs = 0, stops = 0, previews = 0, stopGraphs = 0;
    std::string startPath;
    int startResolution = -1, startPal = -1, startQuality = -1, startBitRate = -1, startMaxMB = -1;
    int startLongDvd = -1, startRecordAndBurn = -1;
    HWND videoWindow = nullptr;

    BOOL IsGraphBuilt() override { return graphBuilt; }
    BOOL IsCapturing() override { return capturing; }
    BOOL IsSignalLocked() override { return signal; }
    void SetVideoWindow(HWND window) override { videoWindow = window; }
    BOOL StartDvdMpeg(int resolutionIndex, BOOL pal, int quality, int videoBitRate, int maxFileSizeMB, const char* path,
                      BOOL longDvd, BOOL recordAndBurn) override;
    BOOL StopMpeg() override;
    BOOL Stop(BOOL) override {
        ++stops;
        capturing = FALSE;
        return TRUE;
    }
    BOOL StartPreview() override { return ++previews, TRUE; }
    BOOL StopGraph() override { return ++stopGraphs, TRUE; }
};

class FakeBurner : public IRecordBurner {
public:
    unsigned short writeSpeed = 0;
    int startResult = 1;
    std::atomic<int> ended{0};  // what TestBurnEnd answers
    int success = 1;
    unsigned long errorCode = 0;
    unsigned long blocksWritten = 0;
    // TestBurnEnd answers 1 after this many more questions (-1: as `ended` says).
    std::atomic<int> endAfterPolls{-1};
    int starts = 0, endSources = 0, unloads = 0, stopBurns = 0, polls = 0;
    std::string startPath;
    int startDeleteChunks = -1, startStreaming = -1;

    unsigned short GetCurWriteSpeed() override { return writeSpeed; }
    int StartBurnUDF(char* path, int deleteChunks, int streaming, HWND) override;
    void EndCreateSource() override { ++endSources; }
    int TestBurnEnd() override;
    unsigned long GetBlocksWritten() override { return blocksWritten; }
    int TestBurnSuccess() override { return success; }
    unsigned long GetErrorCode() override { return errorCode; }
    int UnloadMedium() override { return ++unloads, 1; }
    void StopBurn() override {
        ++stopBurns;
        ended = 1;
    }
};

// How one fake library behaves in its next jobs.
struct FakeLibrary {
    outside_job::JobControl job;
    std::atomic<bool> waitForSource{true};    // block until the end of the source (or a stop)
    std::atomic<bool> blockUntilStop{false};  // block until a stop, whatever the source
    std::atomic<bool> succeed{true};          // post the completion message and return 1
    std::atomic<int> calls{0}, stops{0}, endSources{0};
    std::atomic<int> filesSeenAtStop{-1};  // files in the work folder when a stop ended the job
    std::string folder;                    // the work folder, for the count above
    std::mutex lock;
    std::vector<std::string> args;  // of the last call
    std::string document;           // the authoring document as it was when read
};

struct FakeLibraries {
    FakeLibrary mux, author, udf;
    std::atomic<unsigned long long> muxPosition{0};
};

// The libraries' table over the one FakeLibraries of the process (reset by Reset).
DiscLibraries FakeDiscLibraries();
FakeLibraries& Fakes();
void ResetFakes();

// Files and folders in a folder (recursively), 0 when it does not exist.
int CountEntries(const std::string& folder);

}  // namespace wizard_test
