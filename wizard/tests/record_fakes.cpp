// The record page's fakes: engine, burner and the three outside libraries.
#include "record_fakes.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "user/user.h"

namespace wizard_test {

namespace {

// The library table holds plain functions with no context argument, so they reach their state
// through this one global. ResetFakes replaces the whole object, and a job still inside RunJob
// would be left with a dangling reference, so a reset must wait until the workers have ended.
std::unique_ptr<FakeLibraries> g_fakes = std::make_unique<FakeLibraries>();

constexpr UINT kMuxDone = 1036, kAuthorDone = 1034, kImageDone = 1037;

// One job of a fake library: waits as the real one would, then reports.
int RunJob(FakeLibrary& lib, std::vector<std::string> args, HWND notify, UINT doneMessage,
           const std::string& documentPath = "") {
    outside_job::JobScope scope(lib.job);
    ++lib.calls;
    {
        // The lock covers just the recording of the call and is released before the wait below.
        std::lock_guard<std::mutex> guard(lib.lock);
        lib.args = std::move(args);
        if (!documentPath.empty()) {
            // The document is read when the job begins, so a test can compare it whatever happens
            // to the file later.
            std::ifstream in(documentPath, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            lib.document = text.str();
        }
    }
    if (!scope.Began()) return 0;
    // With blockUntilStop set, the end of the source does not release the job. With both flags off
    // the loop is skipped and the job finishes at once.
    while (lib.blockUntilStop || (lib.waitForSource && !lib.job.SourceEnded())) {
        if (lib.job.WaitStop(5)) {
            // Counted while the worker is still inside the job: a positive number proves that the
            // folder was not emptied before the job ended.
            lib.filesSeenAtStop = CountEntries(lib.folder);
            return 0;
        }
        // After the end of the source just blockUntilStop keeps the loop going, and this adds a
        // pause to each round.
        if (lib.job.SourceEnded()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A stopped or failing job returns 0 and posts nothing, which gives the page a worker that
    // ends without its message. A finished one posts wParam 2.
    if (lib.job.Stopped() || !lib.succeed) return 0;
    ::PostMessage(notify, doneMessage, 2, 0);
    return 1;
}

int Mux(const char* out, const char* video, const char* audio, int, int, int, HWND notify, int) {
    return RunJob(g_fakes->mux, {out, video, audio}, notify, kMuxDone);
}
void MuxEnd() { g_fakes->mux.job.EndSource(), ++g_fakes->mux.endSources; }
unsigned long long MuxPosition() { return g_fakes->muxPosition.load(); }
// The count rises for each call, also when no job is running for the stop to reach.
void MuxStop() { g_fakes->mux.job.Stop(), ++g_fakes->mux.stops; }

int Author(const char* document, HWND notify, int, int) {
    return RunJob(g_fakes->author, {document}, notify, kAuthorDone, document);
}
void AuthorEnd() { g_fakes->author.job.EndSource(), ++g_fakes->author.endSources; }
void AuthorStop() { g_fakes->author.job.Stop(), ++g_fakes->author.stops; }

int Udf(const char* sources, const char* image, const char* label, HWND notify, int pieceMiB) {
    // The image library has no end of source: it ends when its tool does.
    g_fakes->udf.job.EndSource();
    return RunJob(g_fakes->udf, {sources, image, label, std::to_string(pieceMiB)}, notify, kImageDone);
}
void UdfStop() { g_fakes->udf.job.Stop(), ++g_fakes->udf.stops; }

}  // namespace

BOOL FakeEngine::StartDvdMpeg(int resolutionIndex, BOOL pal, int quality, int videoBitRate, int maxFileSizeMB,
                              const char* path, BOOL longDvd, BOOL recordAndBurn) {
    ++starts;
    startResolution = resolutionIndex;
    startPal = pal;
    startQuality = quality;
    startBitRate = videoBitRate;
    startMaxMB = maxFileSizeMB;
    startPath = path;
    startLongDvd = longDvd;
    startRecordAndBurn = recordAndBurn;
    if (startSucceeds) capturing = TRUE;
    return startSucceeds;
}

BOOL FakeEngine::StopMpeg() {
    ++stopMpegs;
    // Without a graph the call is counted but the capture stays as it was.
    if (!graphBuilt) return FALSE;
    if (stopEndsCapture) capturing = FALSE;
    // The answer of the preview's restart, which says nothing about the capture.
    return stopEndsCapture;
}

int FakeBurner::StartBurnUDF(char* path, int deleteChunks, int streaming, HWND) {
    ++starts;
    startPath = path;
    startDeleteChunks = deleteChunks;
    startStreaming = streaming;
    // A refused start leaves the flag alone, so a test that sets it to 1 beforehand still gets 1
    // from TestBurnEnd.
    if (startResult == 1) ended = 0;
    return startResult;
}

int FakeBurner::TestBurnEnd() {
    ++polls;
    // With 5, five polls count down to 0 and the sixth sets the end, leaving -1, which switches
    // the countdown off.
    if (endAfterPolls >= 0 && endAfterPolls-- == 0) ended = 1;
    return ended;
}

FakeLibraries& Fakes() { return *g_fakes; }

void ResetFakes() { g_fakes = std::make_unique<FakeLibraries>(); }

DiscLibraries FakeDiscLibraries() {
    return DiscLibraries{&Mux, &MuxEnd, &MuxPosition, &MuxStop, &Author, &AuthorEnd, &AuthorStop, &Udf, &UdfStop};
}

int CountEntries(const std::string& folder) {
    std::error_code ec;
    int n = 0;
    // The error_code forms do not throw, so a folder that vanishes during the walk ends the count
    // instead of the worker thread.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

}  // namespace wizard_test
