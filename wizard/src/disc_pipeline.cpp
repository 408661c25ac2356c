// The disc production pipeline of the record page: multiplexing, authoring and disc
// image on worker threads, the burn polled once a second, the end of the job and the
// clean-up of the work folder.
#include <algorithm>
#include <cstdio>

#include "wizard/record_burn_page.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_globals.h"
#include "wizard/xml_document.h"

namespace {

// How long a joined worker is given between two stops of its library.
constexpr DWORD kJoinSliceMs = 100;
// How often the burner is asked whether a burn has ended while the page waits for it.
constexpr DWORD kBurnPollMs = 200;

// Carries the arguments into a new thread. StartWorker allocates it and the thread deletes it; if
// the thread cannot be created, StartWorker does.
struct WorkerStart {
    CRecordBurnPage* page;
    RecordBurnWorker worker;
};

// A null handle counts as ended, while a failed query counts as still running, so callers go on
// waiting rather than touch files in use.
BOOL ThreadEnded(HANDLE thread) {
    DWORD code = 0;
    return !thread || (GetExitCodeThread(thread, &code) && code != STILL_ACTIVE);
}

// "%sAUDIO_TS" ... the chapter points every ten minutes from 0 to 3:50:00.
CString ChapterList() {
    CString list;
    // Gives 24 entries, the last at 13800 seconds. For t = 4200 the fields are 1, 70 % 60 = 10 and
    // 0, so the entry reads "01:10:00.0".
    for (int t = 0; t <= 13800; t += 600) {
        CString entry;
        entry.Format("%.2d:%.2d:%.2d.%.1d", t / 3600 % 60, t / 60 % 60, t % 60, 0);
        if (!list.IsEmpty()) list += ",";
        list += entry;
    }
    return list;
}

}  // namespace

// The emptiness test comes first so that the last character is never looked up in an empty string.
CString CRecordBurnPage::WorkFolderWithSlash() const {
    CString folder = m_workFolder;
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '/') folder += '/';
    return folder;
}

// The path follows from the work folder and the volume label, so neither may change between
// building the image and deleting it.
CString CRecordBurnPage::ImagePath() const { return WorkFolderWithSlash() + m_volumeLabel + ".udi"; }

// --- Workers ------------------------------------------------------------------------

HANDLE& CRecordBurnPage::WorkerHandle(RecordBurnWorker worker) {
    // Returned by reference so that callers can replace or clear the member itself.
    return worker == WORKER_MUX ? m_muxThread : worker == WORKER_AUTHOR ? m_authorThread : m_udfThread;
}

BOOL CRecordBurnPage::IsWorkerRunning(RecordBurnWorker worker) const {
    HANDLE h = worker == WORKER_MUX ? m_muxThread : worker == WORKER_AUTHOR ? m_authorThread : m_udfThread;
    return h && !ThreadEnded(h);
}

DWORD CRecordBurnPage::WorkerProc(LPVOID parameter) {
    // Copied and freed straight away, so no path through the switch can leak it.
    WorkerStart start = *static_cast<WorkerStart*>(parameter);
    delete static_cast<WorkerStart*>(parameter);
    CRecordBurnPage* page = start.page;
    switch (start.worker) {
        case WORKER_MUX:
            page->MuxStreams();
            break;
        case WORKER_AUTHOR:
            page->WriteAuthorInfo();
            break;
        case WORKER_UDF:
            page->BuildUdfImage();
            break;
        default:
            break;
    }
    // Posted after the library's own message, so the page sees that one first.
    ::PostMessage(page->m_hWnd, WM_WORKER_ENDED, start.worker, 0);
    return 0;
}

// Starts the thread for one stage and keeps its handle in the member. Closing an old handle does
// not stop its thread, so the previous worker of this kind must have ended.
HANDLE CRecordBurnPage::StartWorker(RecordBurnWorker worker) {
    HANDLE& handle = WorkerHandle(worker);
    if (handle) CloseHandle(handle);
    // Reset for each run; otherwise a completion noted for an earlier job would hide a failure of
    // this one in OnWorkerEnded.
    m_workerNotified[worker] = FALSE;
    auto* start = new WorkerStart{this, worker};
    handle = CreateThread(nullptr, 0, &WorkerProc, start, 0, nullptr);
    if (!handle) {
        // No thread took the argument over, so it is still owned here.
        delete start;
        // A worker that cannot start ends the job as one that failed.
        ::PostMessage(m_hWnd, WM_WORKER_ENDED, worker, 0);
    }
    return handle;
}

void CRecordBurnPage::OnWorkerEnded(RecordBurnWorker worker, int) {
    // A library that returned without its completion message has failed.
    if (!m_workerNotified[worker] && m_state != RB_IDLE) FailJob();
}

// Asks the library behind one worker to stop and returns without waiting; StopAndJoinWorkers does
// the waiting.
void CRecordBurnPage::StopWorker(RecordBurnWorker worker) {
    const DiscLibraries& libs = m_services.libraries;
    if (worker == WORKER_MUX) libs.muxStop();
    if (worker == WORKER_AUTHOR) libs.authorStop();
    if (worker == WORKER_UDF) libs.udfStop();
}

// Blocks until all three workers are gone and their handles are null. Afterwards the work files
// are no longer in use by them.
void CRecordBurnPage::StopAndJoinWorkers() {
    for (RecordBurnWorker worker : {WORKER_AUTHOR, WORKER_UDF, WORKER_MUX}) {
        HANDLE& handle = WorkerHandle(worker);
        if (!handle) continue;
        // A stop reaches only a running job, so it is repeated until the thread is gone.
        while (!ThreadEnded(handle)) {
            StopWorker(worker);
            // Returns as soon as the thread ends, so the slice is only the longest pause before
            // the stop is repeated.
            WaitForSingleObject(handle, kJoinSliceMs);
            ++m_waitCount;
        }
        CloseHandle(handle);
        // Clears the member through the reference, so that StartWorker does not close the handle a
        // second time.
        handle = nullptr;
    }
}

// Blocks the calling thread, without handling messages, until the burner reports the end. It
// returns at once when no burn was started.
void CRecordBurnPage::WaitForBurnEnd() {
    if (!m_burnStarted) return;
    while (m_services.burner->TestBurnEnd() != 1) Sleep(kBurnPollMs);
    m_burnStarted = FALSE;
}

// --- The worker bodies ----------------------------------------------------------------

void CRecordBurnPage::MuxStreams() {
    const CString folder = WorkFolderWithSlash();
    CString output, video, audio;
    output.Format("%s%s", static_cast<LPCSTR>(folder), "1.mpg");
    video.Format("%s%s.mpv", static_cast<LPCSTR>(folder), static_cast<LPCSTR>(m_recordName));
    audio.Format("%s%s.mpa", static_cast<LPCSTR>(folder), static_cast<LPCSTR>(m_recordName));
    m_services.libraries.mux(output, video, audio, 5, 100, 0, m_hWnd, 1);
    // The elementary streams go as soon as the multiplexer returns, whatever its result, which
    // frees their room before authoring writes the DVD folders.
    DeleteWorkFiles(1);
}

// Writes the authoring document, runs the library on it and removes both the document and the
// program stream. The tree is kvdvdauthor with two branches: vmg/fppgc holding the jump to title
// 1, and vts/title/pgc/vob naming the stream and its chapters.
void CRecordBurnPage::WriteAuthorInfo() {
    const CString folder = WorkFolderWithSlash();
    CString document;
    document.Format("%sauthorinfo.xml", static_cast<LPCSTR>(folder));
    try {
        CXmlDocument xml;
        CString stream;
        stream.Format("%s%d.mpg", static_cast<LPCSTR>(folder), 1);
        // Selecting a child moves the current node down, so each branch starts again from the
        // document.
        xml.GoToDocument();
        xml.SelectOrCreateChild("kvdvdauthor", 1);
        xml.SetAttribute("output", folder);
        xml.SetAttribute("jumppad", "on");
        xml.GoToDocument();
        xml.SelectChild("kvdvdauthor");
        xml.SelectOrCreateChild("vmg", 1);
        xml.SelectOrCreateChild("fppgc", 1);
        xml.SetText("jump title 1;");
        xml.GoToDocument();
        xml.SelectChild("kvdvdauthor");
        xml.CreateChild("vts");
        xml.GoToDocument();
        xml.SelectChild("kvdvdauthor");
        xml.SelectChild("vts");
        // CreateChild does not move the current node, so the new title has to be selected before
        // anything goes inside it.
        xml.CreateChild("title");
        xml.SelectChild("title", 1);
        xml.SelectOrCreateChild("pgc", 1);
        xml.SelectOrCreateChild("vob", 1);
        xml.SetAttribute("path", stream);
        xml.SetAttribute("chapters", ChapterList());
        xml.Save(document);
    } catch (const CXmlComError& error) {
        // The document stays unwritten; the authoring then fails and ends the job.
        std::fprintf(stderr, "authorinfo.xml: DOM error 0x%08X\n", static_cast<unsigned>(error.hr));
    }
    // Called even after a DOM error, so that a missing document ends the job as an authoring
    // failure.
    m_services.libraries.author(document, m_hWnd, 1, 1);
    DeleteFile(document);
    // The program stream is in the DVD folders now; it need not take the disk's room.
    DeleteWorkFiles(3);
}

void CRecordBurnPage::BuildUdfImage() {
    const CString folder = WorkFolderWithSlash();
    CString sources;
    // The two source folders are passed as one string parted by '?', a character Windows does not
    // allow in names: "C:/w/AUDIO_TS?C:/w/VIDEO_TS".
    sources.Format("%s?%s%s", static_cast<LPCSTR>(folder + "AUDIO_TS"), static_cast<LPCSTR>(folder), "VIDEO_TS");
    m_services.libraries.udf(sources, ImagePath(), m_volumeLabel, m_hWnd, kImagePieceMiB);
    // Once the image call has returned the DVD folders are no longer needed; from here the burn
    // depends on the image alone.
    DeleteWorkFiles(4);
}

// --- The pipeline's timers ---------------------------------------------------------------

void CRecordBurnPage::OnMuxProgressTimer() {
    int p = 0;
    // Without a known total the display stays at 0 instead of dividing by zero.
    if (m_totalBytes != 0) {
        const ULONGLONG done = m_services.libraries.muxPosition();
        // 750 of 1000 bytes give 75. The clamp keeps a position past the total at 100.
        p = static_cast<int>(static_cast<LONG>((done * 100) / m_totalBytes));
        p = std::clamp(p, 0, 100);
    }
    ShowProgress(p);
}

void CRecordBurnPage::OnDotsTimer() {
    if (m_state != RB_GETTING_READY) return;
    ShowProgress(0);
    static const char* const kDots[] = {"", ".", "..", "..."};
    // The remainder picks the text, so tick 5 shows one dot and tick 7 three.
    SetItemText(IDC_RB_STATUS, WizardString(IDS_GETTING_READY) + kDots[m_dotTicks % 4]);
    if (++m_dotTicks > 40) m_dotTicks = 0;
}

// Polls until the authoring thread has ended, then starts the image. While the thread is missing
// or running the timer simply fires again.
void CRecordBurnPage::OnStartUdfTimer() {
    if (!m_authorThread || !ThreadEnded(m_authorThread)) return;
    KillPageTimer(TIMER_START_UDF);
    CloseHandle(m_authorThread);
    m_authorThread = nullptr;
    // The label is taken here, before the thread that writes it into the image starts.
    SYSTEMTIME now;
    m_services.localTime(&now);
    // The label names both the volume and the image file, and the worker reads it, so it must stay
    // fixed until CleanUp has deleted the image.
    m_volumeLabel.Format("%04d%02d%02d_%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
    StartWorker(WORKER_UDF);
    // The delay counts from the start of the image worker, not from its end, so the burn may begin
    // while the image is still being written.
    SetPageTimer(TIMER_START_BURN, 5000);
}

void CRecordBurnPage::OnStartBurnTimer() {
    // Killed first, so that the burn is started only once.
    KillPageTimer(TIMER_START_BURN);
    CString image = ImagePath();
    m_burnStarted = TRUE;
    if (m_services.burner->StartBurnUDF(image.GetBuffer(), 1, 1, m_hWnd) != 1) {
        image.ReleaseBuffer();
        // A refused start may still leave the burner busy. The flag then stays set, and FailJob
        // stops the burn and waits for it.
        m_burnStarted = m_services.burner->TestBurnEnd() != 1;
        FailJob();
        return;
    }
    image.ReleaseBuffer();
    m_state = RB_BURNING;
    UpdateStatusText();
    SetUiState(8);
    SetPageTimer(TIMER_BURN_PROGRESS, 1000);
}

void CRecordBurnPage::OnBurnProgressTimer() {
    IRecordBurner& burner = *m_services.burner;
    // Tested before the state, so the end is noticed in the lead-out as well, where the percentage
    // no longer changes.
    if (burner.TestBurnEnd() == 1) {
        KillPageTimer(TIMER_BURN_PROGRESS);
        OnBurnEnd();
        return;
    }
    if (m_state != RB_BURNING) return;
    // The shift divides by 2048, the bytes in one disc block: 4,096,000 bytes are 2000 blocks.
    const DWORD expected = static_cast<DWORD>(EstimateImageBytes(m_elapsed) >> 11);
    const DWORD written = burner.GetBlocksWritten();
    if (written == 0) {
        ShowProgress(0);
        return;
    }
    DWORD p = static_cast<DWORD>(static_cast<ULONGLONG>(written) * 100 / expected);
    // The expected size is only an estimate, so more may be written than foreseen: 2100 of 2000
    // blocks is 105 and shows as 99.
    if (p > 100) p = 99;
    ShowProgress(static_cast<int>(p));
}

// --- The end ----------------------------------------------------------------------------

void CRecordBurnPage::FinishBurn(BOOL closeWizard) {
    // Ends a burn that has already stopped: ejects the disc, reports the result, returns the page
    // to idle and cleans up. Clearing m_burnStarted keeps CleanUp from waiting for the burner
    // again.
    IRecordBurner& burner = *m_services.burner;
    m_burnStarted = FALSE;
    burner.UnloadMedium();
    if (burner.TestBurnSuccess() == 1) {
        const CString image = ImagePath();
        // Walks the pieces of the image, first the plain name, then with 1, 2 and so on appended,
        // until a name does not exist.
        for (int i = 0;; ++i) {
            CString name = image;
            if (i > 0) name.Format("%s%d", static_cast<LPCSTR>(image), i);
            if (GetFileAttributes(name) == INVALID_FILE_ATTRIBUTES) break;
            DeleteFile(name);
        }
        Tell(WizardString(IDS_BURN_COMPLETE), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    } else {
        // The three sense bytes are packed into one number: 336128 is 5 * 65536 + 33 * 256 + 0,
        // shown in hexadecimal as 5, 21 and 0.
        const LONG code = static_cast<LONG>(burner.GetErrorCode());
        CString detail, text;
        detail.Format("Error Code : SenseKey(%2x), ASC(%2x), ASCQ(%2x)", static_cast<unsigned>(code / 65536),
                      static_cast<unsigned>((code % 65536) / 256), static_cast<unsigned>(code % 256));
        text.Format("%s\n%s", static_cast<LPCSTR>(WizardString(IDS_BURN_FAILED)), static_cast<LPCSTR>(detail));
        Tell(text, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
    m_state = RB_IDLE;
    UpdateStatusText();
    SetUiState(11);
    CleanUp();
    // OnQueryCancel passes FALSE, because there the wizard is already being cancelled.
    if (closeWizard)
        if (CWizardFrameDialog* frame = GetFrame()) frame->RunCancelProcedure();
}

void CRecordBurnPage::OnBurnEnd() { FinishBurn(TRUE); }

// Ends the job from whatever stage it has reached. The timers go first, so that no further stage
// starts while the message box handles messages.
void CRecordBurnPage::FailJob() {
    for (UINT id : {TIMER_START_MUX, TIMER_START_AUTHOR, TIMER_MUX_PROGRESS, TIMER_DOTS, TIMER_START_UDF,
                    TIMER_START_BURN, TIMER_BURN_PROGRESS})
        KillPageTimer(id);
    const DiscLibraries& libs = m_services.libraries;
    // All three libraries are told to stop without asking which one is running; CleanUp later
    // repeats the stop for any thread still alive.
    libs.muxStop();
    libs.authorStop();
    libs.udfStop();
    if (m_burnStarted) m_services.burner->StopBurn();
    WaitForBurnEnd();
    Tell(WizardString(IDS_BURN_FAILED), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    m_services.burner->UnloadMedium();
    m_state = RB_IDLE;
    UpdateStatusText();
    SetUiState(11);
    CleanUp();
}

// Decides whether the wizard may close: FALSE keeps it open, TRUE means the job has been stopped
// and cleaned up.
BOOL CRecordBurnPage::OnQueryCancel() {
    IRecordEngine& engine = *m_services.engine;
    if (engine.IsCapturing()) {
        KillPageTimer(TIMER_SIGNAL);
        engine.StopMpeg();
        // Timers, graph and libraries are stopped only when the engine confirms that capturing has
        // ended.
        if (!engine.IsCapturing()) {
            for (UINT id : {TIMER_RECORD_CLOCK, TIMER_START_MUX, TIMER_START_AUTHOR, TIMER_MUX_PROGRESS})
                KillPageTimer(id);
            if (engine.IsGraphBuilt()) engine.StopGraph();
            m_services.libraries.muxStop();
            m_services.libraries.authorStop();
        }
    }
    if (m_state == RB_BURNING) {
        // A refusal returns before anything of the burn is touched, so it carries on with its
        // progress timer.
        if (Ask(IDS_ASK_STOP_BURNING, MB_YESNO | MB_ICONINFORMATION) != IDYES) return FALSE;
        KillPageTimer(TIMER_BURN_PROGRESS);
        // The image may still be in the making while it is burnt, so its worker is stopped along
        // with the burner.
        m_services.libraries.udfStop();
        m_services.burner->StopBurn();
        m_state = RB_IDLE;
    } else if (m_state == RB_LEAD_OUT) {
        // The lead-out is not cut short: the disc is finished first.
        KillPageTimer(TIMER_BURN_PROGRESS);
        WaitForBurnEnd();
        FinishBurn(FALSE);
        // FinishBurn has already cleaned up, so the common CleanUp below is skipped.
        return TRUE;
    }
    CleanUp();
    return TRUE;
}

// --- Clean-up ---------------------------------------------------------------------------

void CRecordBurnPage::CleanUp() {
    for (UINT id :
         {TIMER_START_MUX, TIMER_START_AUTHOR, TIMER_MUX_PROGRESS, TIMER_DOTS, TIMER_START_UDF, TIMER_START_BURN})
        KillPageTimer(id);
    // Nothing is deleted under a worker or the burner.
    StopAndJoinWorkers();
    WaitForBurnEnd();
    // What the ended workers and the burner posted belongs to this job, not to the next.
    if (m_hWnd) {
        // The window check matters: with a null window PeekMessage would take such messages from
        // every window of the thread.
        MSG stale;
        for (UINT message : {WM_AUTHOR_DONE_NOTIFY, WM_MUX_DONE_NOTIFY, WM_IMAGE_DONE_NOTIFY,
                             static_cast<UINT>(WM_BURN_NOTIFY), WM_WORKER_ENDED})
            while (::PeekMessage(&stale, m_hWnd, message, message, PM_REMOVE)) {
            }
    }
    // Runs after the joins because the workers read the record name and label and hold these files
    // open. Missing files do no harm, so all groups are tried whatever stage the job reached.
    for (int group : {1, 3, 4, 6}) DeleteWorkFiles(group);
    if (m_privateFolder) {
        // RemoveDirectory takes only an empty folder, so the files go first; group 4 has already
        // removed the subfolders. The page then falls back to the shared work folder.
        DeleteFolderFiles(WorkFolderWithSlash());
        RemoveDirectory(m_workFolder);
        m_privateFolder = FALSE;
        m_workFolder = g_tempFolder;
    }
}

void CRecordBurnPage::DeleteFolderFiles(const CString& folder) {
    // An empty name would turn the pattern into "*.*" and delete the files of the current
    // directory. Any other name must end with a slash, as file names are simply appended.
    if (folder.IsEmpty()) return;
    WIN32_FIND_DATA found;
    HANDLE search = FindFirstFile(folder + "*.*", &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // Subfolders are left alone, together with the "." and ".." entries.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFile(folder + found.cFileName);
    } while (FindNextFile(search, &found));
    FindClose(search);
}

// Deletes the files of one stage: 1 the elementary streams, 3 the program stream, 4 the DVD
// folders and authoring document, 6 the image. Workers call it for their own input and CleanUp for
// everything.
void CRecordBurnPage::DeleteWorkFiles(int group) {
    const CString folder = WorkFolderWithSlash();
    CString name;
    switch (group) {
        case 1:
            for (const char* kind : {"mpv", "mpa"}) {
                name.Format("%s%s.%s", static_cast<LPCSTR>(folder), static_cast<LPCSTR>(m_recordName), kind);
                DeleteFile(name);
            }
            // Numbered pieces of a stream carry the number after a dot, from 0, as in
            // "name.mpv.0"; those of the program stream and the image have no dot and start at 1.
            for (int i = 0; i <= 99; ++i)
                for (const char* kind : {"mpv", "mpa"}) {
                    name.Format("%s%s.%s.%d", static_cast<LPCSTR>(folder), static_cast<LPCSTR>(m_recordName), kind, i);
                    DeleteFile(name);
                }
            break;
        case 3:
            DeleteFile(folder + "1.mpg");
            for (int i = 1; i <= 99; ++i) {
                name.Format("%s1.mpg%d", static_cast<LPCSTR>(folder), i);
                DeleteFile(name);
            }
            break;
        case 4:
            DeleteFolderFiles(folder + "VIDEO_TS/");
            DeleteFolderFiles(folder + "AUDIO_TS/");
            RemoveDirectory(folder + "VIDEO_TS");
            RemoveDirectory(folder + "AUDIO_TS");
            DeleteFile(folder + "authorinfo.xml");
            break;
        case 6:
            // Without a label no image has been named yet, and ImagePath would give just ".udi" in
            // the work folder.
            if (m_volumeLabel.IsEmpty()) break;
            DeleteFile(ImagePath());
            for (int i = 1; i <= 99; ++i) {
                name.Format("%s%d", static_cast<LPCSTR>(ImagePath()), i);
                DeleteFile(name);
            }
            break;
        default:
            break;
    }
}
