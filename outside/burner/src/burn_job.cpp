// One burn on its worker thread: mux, author or stage, image, burn.
#include "burn_job.h"

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace burner {

namespace {

// Lives on the stack of Run, which waits for the event before it leaves a started burn, so the
// callback's pointer stays good. The event is manual-reset: once set, it stays set even if the
// wait begins later.
struct BurnEnd {
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ~BurnEnd() { CloseHandle(event); }
};
void __stdcall BurnEnded(int, void* end) { SetEvent(static_cast<BurnEnd*>(end)->event); }

}  // namespace

// Stop comes first, or Finish would sit through the rest of the burn. Both do nothing when no job
// was started.
BurnJob::~BurnJob() {
    Stop();
    Finish();
}

bool BurnJob::Start(BurnRequest request) {
    // The handle stays set until Finish, so a job that has ended but was not finished still blocks
    // a new one.
    if (m_thread) return false;
    m_request = std::move(request);
    // Everything the thread reads is set before it is created.
    m_stop = false;
    m_errorCode = 0;
    m_work.clear();
    m_thread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
    return m_thread != nullptr;
}

void BurnJob::Stop() {
    if (!m_thread) return;
    // The flag goes up before the lock is taken. RunTool tests it under the same lock, so either
    // the child is already recorded and ended here, or it is not started at all.
    m_stop = true;
    {
        std::lock_guard<std::mutex> lock(m_childMutex);
        if (m_child) TerminateProcess(m_child, 1);
    }
    m_library.StopBurn();
}

void BurnJob::Finish() {
    if (!m_thread) return;
    // Joined before the folder is removed, because the thread and its tools work in there and
    // m_work is written by the thread.
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
    if (!m_work.empty()) {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing.
        std::filesystem::remove_all(m_work, ec);
        m_work.clear();
    }
}

bool BurnJob::Uses(const std::string& path) const {
    if (!m_thread) return false;
    if (!m_request.recording.empty() && strcasecmp(m_request.recording.c_str(), path.c_str()) == 0) return true;
    for (const std::string& title : m_request.titles)
        if (strcasecmp(title.c_str(), path.c_str()) == 0) return true;
    return false;
}

DWORD WINAPI BurnJob::ThreadProc(LPVOID self) {
    auto* job = static_cast<BurnJob*>(self);
    const JobResult result = job->Run();
    // The last thing the job does; the receiver then calls Finish to join the thread.
    PostMessage(job->m_request.notify, WM_BURNJOB_DONE, static_cast<WPARAM>(result), 0);
    return 0;
}

void BurnJob::Phase(JobPhase phase) { PostMessage(m_request.notify, WM_BURNJOB_PHASE, static_cast<WPARAM>(phase), 0); }

// Runs one tool to its end and is true only for exit code 0 without a stop. Callers look at m_stop
// to tell a stop from a failure.
bool BurnJob::RunTool(const Argv& argv) {
    if (m_stop) return false;
    std::string commandLine;
    for (const std::string& arg : argv) commandLine += (commandLine.empty() ? "" : " ") + win32::QuoteArgument(arg);
    const std::string logPath = m_work + "/tools.log";
    HANDLE log = CreateFile(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    if (log != INVALID_HANDLE_VALUE) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = startup.hStdError = log;
    }
    PROCESS_INFORMATION process{};
    BOOL started;
    {
        std::lock_guard<std::mutex> lock(m_childMutex);
        started = !m_stop && CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                           nullptr, m_work.c_str(), &startup, &process);
        if (started) m_child = process.hProcess;
    }
    if (log != INVALID_HANDLE_VALUE) CloseHandle(log);
    if (!started) return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    // Preset to failure in case the exit code cannot be read.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    {
        std::lock_guard<std::mutex> lock(m_childMutex);
        // Forgotten under the lock before the handle is closed, so Stop cannot end a process
        // through a closed handle.
        m_child = nullptr;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0 && !m_stop;
}

JobResult BurnJob::Run() {
    const DiscKindInfo& kind = InfoOf(m_request.kind);
    std::string pattern = (m_request.workRoot.empty() ? std::string("/tmp") : m_request.workRoot) + "/flarebox-XXXXXX";
    if (!mkdtemp(pattern.data())) return JobResult::ImageFailed;
    // Set only once the folder exists, so Finish removes nothing else.
    m_work = pattern;

    std::vector<std::string> titles = m_request.titles;
    if (!m_request.recording.empty()) {
        Phase(JobPhase::Muxing);
        const std::string stem = RecordingStem(m_request.recording);
        const std::string video = m_work + "/video.m2v", audio = m_work + "/audio.mpa";
        // A stem of /rec/show gives show.mpg in the work folder.
        const std::string title = m_work + "/" + std::filesystem::path(stem).filename().string() + ".mpg";
        if (!JoinPieces(stem + ".mpv", video) || !JoinPieces(stem + ".mpa", audio) ||
            !RunTool(MuxCommand(video, audio, kind.muxFormat, title)))
            return m_stop ? JobResult::Stopped : JobResult::MuxFailed;
        // The title now holds both streams, so their copies only take up room the image needs.
        std::filesystem::remove(video);
        std::filesystem::remove(audio);
        // A recording replaces any titles in the request.
        titles = {title};
    }

    const std::string image = m_work + "/disc.iso";
    if (kind.videoDvd) {
        Phase(JobPhase::Authoring);
        const std::string xml = m_work + "/dvdauthor.xml", dvd = m_work + "/dvd";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // dvdauthor opens it.
        std::ofstream(xml) << DvdAuthorXml(titles, m_request.ntsc, dvd);
        if (!RunTool(DvdAuthorCommand(xml))) return m_stop ? JobResult::Stopped : JobResult::AuthorFailed;
        Phase(JobPhase::Imaging);
        if (!RunTool(VideoImageCommand(dvd, image))) return m_stop ? JobResult::Stopped : JobResult::ImageFailed;
    } else {
        Phase(JobPhase::Imaging);
        const std::string staged = m_work + "/files";
        if (!StageFiles(titles, staged) || !RunTool(DataImageCommand(staged, image)))
            return m_stop ? JobResult::Stopped : JobResult::ImageFailed;
    }
    // Catches a stop that came after the last tool ended.
    if (m_stop) return JobResult::Stopped;

    Phase(JobPhase::Burning);
    BurnEnd end;
    // A writable copy, as the library takes a non-const buffer.
    std::string path = image;
    if (!m_library.StartBurnUDF(path.data(), BurnEnded, &end, 0, 0, nullptr)) {
        m_errorCode = m_library.GetErrorCode();
        return m_stop ? JobResult::Stopped : JobResult::BurnRefused;
    }
    WaitForSingleObject(end.event, INFINITE);
    // The library reports its verdict just after the callback.
    while (!m_library.TestBurnEnd()) Sleep(10);
    // Success is tested first: a stop that came too late does not turn a finished disc into a
    // stopped one.
    if (m_library.TestBurnSuccess()) return JobResult::Succeeded;
    m_errorCode = m_library.GetErrorCode();
    return m_stop || m_errorCode == BURN_ERROR_STOPPED ? JobResult::Stopped : JobResult::BurnFailed;
}

}  // namespace burner
