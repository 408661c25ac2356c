#pragma once
// One burn, on a worker thread: a recording's streams muxed into a title, the
// titles authored (DVD-Video) or staged (data disc) into an image, the image
// burned on the disc library's chosen drive. The window hears of each phase and of
// the end through posted messages.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "disc_image.h"
#include "disc_kind.h"
#include "discburn/kvVideoDVD.h"
#include "user/user.h"
#include "win32/windows.h"

#define WM_BURNJOB_PHASE (WM_APP + 0x40)  // wParam: JobPhase
#define WM_BURNJOB_DONE (WM_APP + 0x41)   // wParam: JobResult

namespace burner {

enum class JobPhase { Muxing = 1, Authoring, Imaging, Burning };
enum class JobResult { Succeeded, Stopped, MuxFailed, AuthorFailed, ImageFailed, BurnRefused, BurnFailed };

struct BurnRequest {
    DiscKind kind = DiscKind::Dvd;
    bool ntsc = true;
    std::vector<std::string> titles;  // files to burn, or
    std::string recording;            // a record-and-burn recording's path (its streams beside it)
    std::string workRoot;             // where the job's work folder is made
    HWND notify = nullptr;
};

class BurnJob {
public:
    explicit BurnJob(CKVVideoDVD& library) : m_library(library) {}
    ~BurnJob();

    // FALSE while a job runs, or when its thread cannot start.
    bool Start(BurnRequest request);
    // Ends the tool that runs and stops the burn; the job ends as Stopped.
    void Stop();
    // After WM_BURNJOB_DONE: joins the thread and removes the work folder.
    void Finish();
    bool Running() const { return m_thread != nullptr; }
    // The paths the job reads (its titles, its recording).
    bool Uses(const std::string& path) const;
    // The disc library's error code of a failed burn (a packed sense or its own code).
    unsigned long ErrorCode() const { return m_errorCode; }

private:
    static DWORD WINAPI ThreadProc(LPVOID self);
    JobResult Run();
    bool RunTool(const Argv& argv);
    void Phase(JobPhase phase);

    CKVVideoDVD& m_library;
    BurnRequest m_request;
    std::string m_work;
    HANDLE m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    std::mutex m_childMutex;
    HANDLE m_child = nullptr;
    std::atomic<unsigned long> m_errorCode{0};
};

}  // namespace burner
