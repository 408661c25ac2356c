// The record page: its controls, the recording with its signal wait, the display of
// status, progress and remaining time.
#include "wizard/record_burn_page.h"

#include <algorithm>

#include "wizard/wizard_frame.h"
#include "wizard/wizard_globals.h"

// Runs the page that records video and turns it into a disc, stepping from preview through
// capture, authoring and burning on timer ticks and notification messages. OnRecord waits for a
// locked signal, StartRecording begins the capture, and StopRecording or OnSignalLost ends it and
// calls HandOver, which arms the timers that start the workers. Messages reaching WindowProc then
// move m_state on. UpdateStatusText and ShowProgress turn that state into text and times, while
// SetUiState separately decides which buttons can be used.
CRecordBurnPage* g_recordPage = nullptr;
CWizardBalloonTip* g_signalBalloon = nullptr;
// Nonzero while StartRecording runs. Its message boxes pump messages, so a signal tick could
// otherwise enter it a second time.
BYTE g_startGuard = 0;

BEGIN_MESSAGE_MAP(CRecordBurnPage, CWizardPageDialog)
ON_BN_CLICKED(IDC_RB_RECORD, OnRecord)
ON_BN_CLICKED(IDC_RB_STOP, OnStop)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Planned seconds and video bit rate by disc and quality.
struct JobPlan {
    int seconds;
    int videoBitRate;
};
// Indexed by g_quality. Longer plans pay with bit rate: 3600 s at 8000000 bit/s is 3.6 GB of
// video, 7200 s at 4800000 is 4.32 GB.
constexpr JobPlan kSingleLayer[] = {{3600, 8000000}, {5400, 6400000}, {7200, 4800000}};
constexpr JobPlan kDualLayer[] = {{7200, 8000000}, {10800, 5500000}, {14400, 4000000}};
constexpr JobPlan kDefaultPlan = {3600, 4800000};
// The write speed assumed when the burner reports none (kB/s).
constexpr int kDefaultWriteSpeed = 1385;

// Which buttons each UI state shows and enables.
struct UiState {
    // A key that SetUiState searches for, not an index, so the numbers may have gaps.
    int state;
    bool showStop, record, stop, back, cancel, finish;
};
// After the state number the flags follow the order of the struct: showStop, record, stop, back,
// cancel, finish. State 10 leaves only Cancel enabled and state 11 only Finish. A number that is
// not listed changes nothing.
constexpr UiState kUiStates[] = {
    {1, false, true, false, true, true, false},    {2, true, false, true, false, false, false},
    {3, true, false, true, false, false, false},   {7, true, false, false, false, false, false},
    {8, true, false, false, false, false, false},  {9, false, false, false, false, false, false},
    {10, false, false, false, false, true, false}, {11, false, false, false, false, false, true},
};

}  // namespace

CRecordBurnPage::CRecordBurnPage() : CWizardPageDialog(IDD, IDJ_RECORD_BURN), m_services(DefaultRecordBurnServices()) {}

CRecordBurnPage::~CRecordBurnPage() {
    // Another page may have registered itself since, and its pointer must survive this destructor.
    if (g_recordPage == this) g_recordPage = nullptr;
}

BOOL CRecordBurnPage::OnInitDialog() {
    CWizardPageDialog::OnInitDialog();
    constexpr auto kPage = ControlPlace::kPageFont;
    constexpr auto kNone = ControlPlace::kNoFont;
    PlaceControls({
        {IDC_RB_STEP1, 46, 130, 20, 80, kPage},
        {IDC_RB_INSTRUCTION, 66, 130, 295, 80, kPage},
        {IDC_RB_STEP2, 46, 240, 20, 80, kPage},
        {IDC_RB_HEADING_RECORD, 66, 240, 295, 30, kPage},
        {IDC_RB_STEP3, 46, 362, 20, 80, kPage},
        {IDC_RB_HEADING_BURN, 66, 362, 295, 50, kPage},
        {IDC_RB_VIDEO, 379, 156, 320, 240, kNone},
        {IDC_RB_STATUS, 379, 410, 360, 20, kPage},
        {IDC_RB_PROGRESS, 379, 437, 290, 15, kNone},
        {IDC_RB_PERCENT, 680, 437, 50, 15, kNone},
        {IDC_RB_REMAINING_LABEL, 379, 463, 120, 20, kNone},
        {IDC_RB_REMAINING, 500, 460, 100, 20, kPage},
    });
    m_recordButton.SubclassDlgItem(IDC_RB_RECORD, this);
    m_stopButton.SubclassDlgItem(IDC_RB_STOP, this);
    for (CWizardSkinButton* b : {&m_recordButton, &m_stopButton}) {
        b->LoadBitmaps(IDB_WIZARD_BUTTON, 238, 42, FALSE);
        b->SetShowCaption(TRUE);
        b->SetCaptionColor(RGB(0, 0, 0));
        b->SetDisabledCaptionColor(0xC0C0C0);
    }
    m_recordButton.SetHoverCaptionColor(0x0203F5);
    m_recordButton.SetPressedCaptionColor(0x0002AD);
    m_progress.SubclassDlgItem(IDC_RB_PROGRESS, this);
    m_progress.SetBitmap(IDB_WIZARD_PROGRESS);
    m_progress.SetRange(0, 100);
    g_recordPage = this;
    m_authorThread = m_muxThread = m_udfThread = nullptr;
    ShowStopButton(FALSE);
    return TRUE;
}

void CRecordBurnPage::OnDestroy() {
    // The balloon was created for this page, so it is closed while the page's window still exists.
    CloseBalloon();
    CDialog::OnDestroy();
}

// --- Timers and messages ----------------------------------------------------------

void CRecordBurnPage::SetPageTimer(UINT id, UINT ms) {
    // With manual timers nothing is sent by the system: the id is only noted in m_timers, and Tick
    // fires it on request.
    if (m_services.manualTimers) m_timers[id] = ms;
    else if (m_hWnd) SetTimer(id, ms, nullptr);
}

void CRecordBurnPage::KillPageTimer(UINT id) {
    if (m_services.manualTimers) m_timers.erase(id);
    else if (m_hWnd) KillTimer(id);
}

BOOL CRecordBurnPage::Tick(UINT id) {
    // Refusing a timer that is not running keeps manual ticks like real ones, where a killed timer
    // no longer fires.
    if (!m_services.manualTimers || !IsTimerRunning(id)) return FALSE;
    OnTimer(id);
    return TRUE;
}

void CRecordBurnPage::OnTimer(UINT_PTR id) {
    switch (id) {
        case TIMER_RECORD_CLOCK: {
            // The clock starts at the first tick, recognised by m_elapsed being 0. The minimum of
            // 1 below keeps later ticks from restarting it: ticks at 0 and 1000 ms both give 1,
            // the tick at 2000 ms gives 2.
            if (m_elapsed == 0) m_recordStart = m_services.ticks();
            m_elapsed = std::max<int>(1, static_cast<int>((m_services.ticks() - m_recordStart) / 1000));
            ShowProgress(m_target > 0 ? m_elapsed * 100 / m_target : 100);
            // One stop per tick: a second one would find the capture ended and start over.
            if (m_elapsed >= m_target) StopRecording();
            else if (!HasWorkSpace(m_workFolder)) StopRecording();
            break;
        }
        case TIMER_SIGNAL:
            OnSignalTimer();
            break;
        case TIMER_START_MUX:
            // Killing the timer first makes this a one-time start, as the system would otherwise
            // repeat it every 100 ms.
            KillPageTimer(TIMER_START_MUX);
            StartWorker(WORKER_MUX);
            SetPageTimer(TIMER_MUX_PROGRESS, 1000);
            break;
        case TIMER_START_AUTHOR:
            KillPageTimer(TIMER_START_AUTHOR);
            StartWorker(WORKER_AUTHOR);
            break;
        case TIMER_MUX_PROGRESS:
            OnMuxProgressTimer();
            break;
        case TIMER_DOTS:
            OnDotsTimer();
            break;
        case TIMER_START_UDF:
            OnStartUdfTimer();
            break;
        case TIMER_START_BURN:
            OnStartBurnTimer();
            break;
        case TIMER_BURN_PROGRESS:
            OnBurnProgressTimer();
            return;  // the burn's end may have closed the wizard
        default:
            break;
    }
}

LRESULT CRecordBurnPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            OnTimer(wParam);
            break;
        case WM_MUX_DONE_NOTIFY:
            // The muxer is finished, so the author library is told that its source is complete.
            // The progress polling gives way to the dots timer.
            if (wParam == 2) {
                m_workerNotified[WORKER_MUX] = TRUE;
                m_state = RB_GETTING_READY;
                SetPageTimer(TIMER_DOTS, 1000);
                m_services.libraries.authorEndCreateSource();
                KillPageTimer(TIMER_MUX_PROGRESS);
            }
            break;
        case WM_AUTHOR_DONE_NOTIFY:
            if (wParam == 2) {
                m_workerNotified[WORKER_AUTHOR] = TRUE;
                // The image step is started from a timer tick rather than from inside this
                // message.
                SetPageTimer(TIMER_START_UDF, 1000);
                KillPageTimer(TIMER_DOTS);
                KillPageTimer(TIMER_MUX_PROGRESS);
            }
            break;
        case WM_IMAGE_DONE_NOTIFY:
            if (wParam == 2) {
                m_workerNotified[WORKER_UDF] = TRUE;
                // The image is complete, so the burner learns that no more source data will
                // follow.
                m_services.burner->EndCreateSource();
            }
            break;
        case WM_BURN_NOTIFY:
            // The state check lets this through once: a repeated message finds RB_LEAD_OUT and
            // does not restart the state clock.
            if (wParam == BURN_NOTIFY_WRITE_END && m_state == RB_BURNING) {
                m_state = RB_LEAD_OUT;
                UpdateStatusText();
                SetUiState(9);
            }
            break;
        case WM_WORKER_ENDED:
            // The range check comes before the cast, so a stray wParam never becomes a worker
            // number.
            if (wParam < WORKER_COUNT) OnWorkerEnded(static_cast<RecordBurnWorker>(wParam), static_cast<int>(lParam));
            break;
        default:
            break;
    }
    // A burn tick may have closed the wizard, so after a timer only the local message is looked
    // at, no member, and the base class is skipped.
    if (message == WM_TIMER) return 0;
    return CWizardPageDialog::WindowProc(message, wParam, lParam);
}

// --- Messages to the user -----------------------------------------------------------

void CRecordBurnPage::Tell(const CString& text, UINT type) { ::MessageBox(m_hWnd, text, g_appTitle, type); }

void CRecordBurnPage::SetItemText(int id, const CString& text) {
    if (m_hWnd) SetDlgItemText(id, text);
}

// --- Activation -------------------------------------------------------------------

void CRecordBurnPage::ResetJob() {
    m_elapsed = 0;
    m_target = 3600;
    m_recordName.Empty();
    m_state = RB_IDLE;
    m_videoBitRate = 4800000;
    m_audioBitRate = 224000;
    m_overheadBitRate = 168000;
    JobPlan plan = kDefaultPlan;
    // A quality outside 0 to 2 keeps the default plan. Quality 1 on a dual layer disc gives 10800
    // s at 5500000 bit/s.
    if (g_quality >= 0 && g_quality <= 2) plan = (g_dualLayer ? kDualLayer : kSingleLayer)[g_quality];
    m_target = plan.seconds;
    m_videoBitRate = plan.videoBitRate;
    m_workFolder = g_tempFolder;
    // The work folder is still the shared temp folder here. The flag turns TRUE only when
    // MakeWorkFolder has created one for this job.
    m_privateFolder = FALSE;
    m_burnStarted = FALSE;
    for (BOOL& n : m_workerNotified) n = FALSE;
}

void CRecordBurnPage::OnSetActive() {
    if (CWnd* video = GetDlgItem(IDC_RB_VIDEO)) {
        m_services.engine->SetVideoWindow(video->m_hWnd);
        // A disabled window takes no mouse or keyboard input, so the video area only displays.
        video->EnableWindow(FALSE);
    }
    if (CWizardFrameDialog* frame = GetFrame()) {
        frame->EnableBack(TRUE);
        frame->EnableNext(FALSE);
        frame->EnableFinish(FALSE);
        frame->ShowFinishButton(TRUE);
        frame->SetStepNumber(5);
    }
    SetUiState(1);
    // The reset must come before the next two calls: the status text reads m_state, and the
    // estimates read the target and the bit rates.
    ResetJob();
    UpdateStatusText();
    ComputeEstimates(m_target, 5);
}

// --- Estimates --------------------------------------------------------------------

void CRecordBurnPage::ComputeEstimates(int seconds, int authorDivisor) {
    int speed = m_services.burner->GetCurWriteSpeed();
    // Zero means the burner reported no speed, and it would also be a division by zero below.
    if (speed == 0) speed = kDefaultWriteSpeed;
    const int bytesPerSecond = (m_videoBitRate + m_audioBitRate + m_overheadBitRate) / 8;
    // Seconds of burning, from the kilobytes per second of the recording over those of the burner.
    // With 3600 s, 8000000 bit/s video and speed 1385: 8392000 / 8 / 1024 is 1024, and 3600 * 1024
    // / 1385 gives 2661 s.
    m_burnEstimate = static_cast<int>(static_cast<LONGLONG>(seconds) * (bytesPerSecond / 1024) / speed);
    m_authorEstimate = seconds / authorDivisor + 60;
}

// Rounds the length up by a second and adds a fixed 716800 bytes. For 3600 s at 8000000 bit/s
// video: 1049000 * 3601 + 716800 = 3778165800 bytes.
ULONGLONG CRecordBurnPage::EstimateImageBytes(double seconds) const {
    const ULONGLONG perSecond = static_cast<ULONGLONG>(m_overheadBitRate / 8 + m_audioBitRate / 8 + m_videoBitRate / 8);
    return perSecond * static_cast<ULONGLONG>(seconds + 1.0) + 716800;
}

void CRecordBurnPage::ComputeTotalBytes(int seconds) {
    // Summed in 64 bits because the product with the seconds outgrows 32: 8392000 * 3600 is
    // 30211200000 bits, or 3776400000 bytes after the shift.
    const ULONGLONG rate = static_cast<ULONGLONG>(m_videoBitRate) + m_audioBitRate + m_overheadBitRate;
    // A negative length is raised to 0 first, since the cast would make it an enormous unsigned
    // number.
    m_totalBytes = (rate * static_cast<ULONGLONG>(std::max(seconds, 0))) >> 3;
}

// --- Space ------------------------------------------------------------------------

LONGLONG CRecordBurnPage::GetFreeDiskKB(const char* folder) {
    ULONGLONG bytes = 0;
    // The -1 is distinct from a full disk's 0, and it is also below any non-negative minimum, so
    // HasWorkSpace treats a failed query as no space.
    if (!m_services.freeSpace(folder, &bytes)) return -1;
    return static_cast<LONGLONG>(bytes >> 10);
}

BOOL CRecordBurnPage::HasWorkSpace(const char* folder) { return GetFreeDiskKB(folder) >= kMinWorkSpaceKB; }

BOOL CRecordBurnPage::CheckTempSpace() {
    // Asks for twice the estimated image size, based on the full planned length rather than on
    // what may be recorded.
    const ULONGLONG need = 2 * EstimateImageBytes(m_target);
    ULONGLONG free = 0;
    // A failed query counts as no free space, so recording is refused rather than started blindly.
    if (!m_services.freeSpace(m_workFolder, &free)) free = 0;
    if (need <= free) return TRUE;
    CString text;
    // Both figures are shown in megabytes: the shift gives kilobytes and 0.0009765625 is 1/1024. A
    // need of 7556331600 bytes appears as about 7206.3.
    text.Format(WizardString(IDS_NOT_ENOUGH_SPACE), static_cast<LPCSTR>(m_workFolder),
                static_cast<double>(static_cast<float>(free >> 10) * 0.0009765625f),
                static_cast<double>(static_cast<float>(need >> 10) * 0.0009765625f));
    Tell(text, MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

// --- Recording --------------------------------------------------------------------

void CRecordBurnPage::CloseBalloon() {
    if (!g_signalBalloon) return;
    // The object can exist without a window, in which case only the memory is released. The
    // pointer is cleared either way so that OnRecord can make a new balloon.
    if (g_signalBalloon->m_hWnd) {
        g_signalBalloon->Close();
        g_signalBalloon->DestroyWindow();
    }
    delete g_signalBalloon;
    g_signalBalloon = nullptr;
}

void CRecordBurnPage::OnRecord() {
    IRecordEngine& engine = *m_services.engine;
    if (!engine.IsGraphBuilt() || engine.IsCapturing() || !CheckTempSpace()) return;
    // Zero in either counter means that no such stretch has begun, which makes OnSignalTimer take
    // a fresh start time.
    m_signalSeconds = m_noSignalSeconds = 0;
    // The timer is needed even when the signal is already locked, because during the capture it
    // watches for a lost signal.
    SetPageTimer(TIMER_SIGNAL, 1000);
    if (engine.IsSignalLocked()) {
        StartRecording();
        return;
    }
    // While waiting, the Stop button is shown and enabled. Pressing it reaches the not-capturing
    // branch of StopRecording, which ends the wait.
    SetUiState(2);
    if (!g_signalBalloon) {
        g_signalBalloon = new CWizardBalloonTip(this);
        if (g_signalBalloon->CreateTip()) {
            g_signalBalloon->ShowWindow(SW_SHOW);
        } else {
            // Without a window the balloon is dropped, and the wait for the signal goes on without
            // it.
            delete g_signalBalloon;
            g_signalBalloon = nullptr;
        }
    }
}

void CRecordBurnPage::OnSignalTimer() {
    IRecordEngine& engine = *m_services.engine;
    const DWORD now = m_services.ticks();
    if (engine.IsSignalLocked()) {
        m_noSignalSeconds = 0;
        // The start is taken on the first locked tick and 1 is added to the seconds, so the
        // counter is 1 at once and 0 stays reserved for no signal.
        if (m_signalSeconds == 0) m_signalStart = now;
        m_signalSeconds = static_cast<int>((now - m_signalStart) / 1000) + 1;
    } else {
        m_signalSeconds = 0;
        if (m_noSignalSeconds == 0) m_noSignalStart = now;
        m_noSignalSeconds = static_cast<int>((now - m_noSignalStart) / 1000) + 1;
    }
    if (engine.IsCapturing()) {
        // Because counting starts at 1, this is reached 59 s after the first tick without signal.
        // A single locked tick in between starts the count again.
        if (m_noSignalSeconds >= 60) {
            m_signalSeconds = 0;
            OnSignalLost();
        }
    } else if (m_signalSeconds > 0) {
        // While waiting, the first tick with a locked signal is enough to start.
        m_noSignalSeconds = 0;
        StartRecording();
    }
}

BOOL CRecordBurnPage::MakeWorkFolder() {
    // The folder joins the image's sources with '?', so it may not hold one.
    if (g_tempFolder.Find('?') >= 0) return FALSE;
    CString base = g_tempFolder;
    if (base.IsEmpty() || base[base.GetLength() - 1] != '/') base += '/';
    // A name of our own: creating it is what makes it ours.
    const DWORD seed = m_services.ticks() ^ (GetCurrentProcessId() << 16);
    // Only a name that already exists leads to another try; any other error ends the search. Seed
    // 00A1B2C3 gives DVD_090507_00A1B2C3, then DVD_090507_00A1D1B2.
    for (DWORD n = 0; n < 1000; ++n) {
        CString folder;
        folder.Format("%s%s_%08lX/", static_cast<LPCSTR>(base), static_cast<LPCSTR>(m_recordName),
                      static_cast<unsigned long>(seed + n * 7919));
        if (CreateDirectory(folder, nullptr)) {
            // Set only on success, so a failed attempt leaves the previous work folder in place.
            m_workFolder = folder;
            m_privateFolder = TRUE;
            return TRUE;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return FALSE;
    }
    return FALSE;
}

void CRecordBurnPage::StartRecording() {
    if (g_startGuard) return;
    // Each return below has to clear the guard again, or no later recording could start.
    g_startGuard = 1;
    CloseBalloon();
    IRecordEngine& engine = *m_services.engine;
    if (!engine.IsGraphBuilt() || engine.IsCapturing()) {
        UpdateStatusText();
        g_startGuard = 0;
        return;
    }
    if (!CheckTempSpace()) {
        // Without this the next tick with a locked signal would come back here and show the space
        // message again.
        KillPageTimer(TIMER_SIGNAL);
        m_signalSeconds = m_noSignalSeconds = 0;
        SetUiState(10);
        g_startGuard = 0;
        return;
    }
    SYSTEMTIME now;
    m_services.localTime(&now);
    // Must be set before MakeWorkFolder, which builds the folder name from it. The recorded file
    // carries the same name.
    m_recordName.Format("DVD_%02d%02d%02d", now.wHour, now.wMinute, now.wSecond);
    m_workerNotified[WORKER_MUX] = m_workerNotified[WORKER_AUTHOR] = m_workerNotified[WORKER_UDF] = FALSE;
    m_burnStarted = FALSE;
    BOOL started = MakeWorkFolder();
    if (started) {
        CString path;
        path.Format("%s%s.mpg", static_cast<LPCSTR>(m_workFolder), static_cast<LPCSTR>(m_recordName));
        // The second argument is the engine's pal flag: a g_lineFamily of 1 gives 0 and 2 gives 1.
        // The 4000 is the size limit in megabytes, followed by longDvd off and recordAndBurn on.
        started = engine.StartDvdMpeg(g_resolution, g_lineFamily - 1, g_quality, m_videoBitRate, 4000, path, 0, 1);
    }
    if (started) {
        // Zero tells the first clock tick to take its start time. TIMER_SIGNAL is left running on
        // purpose.
        m_elapsed = 0;
        SetUiState(3);
        SetPageTimer(TIMER_RECORD_CLOCK, 1000);
        m_state = RB_RECORDING;
        m_waitCount = 0;
    } else {
        // Stopped before the message box, whose message loop would keep delivering signal ticks.
        KillPageTimer(TIMER_SIGNAL);
        m_signalSeconds = m_noSignalSeconds = 0;
        Tell(WizardString(IDS_CANNOT_RECORD), MB_OK);
        m_state = RB_IDLE;
        engine.Stop(1);
        engine.StartPreview();
        SetUiState(1);
        CleanUp();
    }
    UpdateStatusText();
    g_startGuard = 0;
}

void CRecordBurnPage::HandOver(int authorDivisor) {
    SetUiState(7);
    m_state = RB_CREATING_DVD;
    UpdateStatusText();
    // From here on the sizes and estimates use the length really recorded, not the planned one.
    ComputeTotalBytes(m_elapsed);
    SetPageTimer(TIMER_START_MUX, 100);
    SetPageTimer(TIMER_START_AUTHOR, 100);
    // The capture has ended, so the muxer's source is complete.
    m_services.libraries.muxEndCreateSource();
    // The divisor sets the share allowed for authoring: 1800 recorded seconds give 510 s with 4
    // and 420 s with 5.
    ComputeEstimates(m_elapsed, authorDivisor);
    if (m_services.engine->IsGraphBuilt()) m_services.engine->StopGraph();
}

void CRecordBurnPage::StopRecording() {
    IRecordEngine& engine = *m_services.engine;
    KillPageTimer(TIMER_SIGNAL);
    CloseBalloon();
    // Also the way out when Stop is pressed during the wait for a signal: there is nothing to
    // finish, so the page returns to idle.
    if (!engine.IsCapturing()) {
        m_signalSeconds = m_noSignalSeconds = 0;
        m_state = RB_IDLE;
        SetUiState(1);
        return;
    }
    // Measured before any question, because a full disk stops the recording without asking.
    const BOOL diskFull = !HasWorkSpace(m_workFolder);
    if (!diskFull && m_elapsed < m_target && Ask(IDS_ASK_STOP_RECORDING, MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    engine.StopMpeg();
    // The engine's own flag says whether the capture ended, whatever the preview did.
    if (engine.IsCapturing()) return;
    m_signalSeconds = m_noSignalSeconds = 0;
    // The capture clock must not tick into the next stage, and leftover start timers must not
    // launch a worker for a job that may be dropped below.
    for (UINT id : {TIMER_RECORD_CLOCK, TIMER_START_MUX, TIMER_START_AUTHOR, TIMER_MUX_PROGRESS}) KillPageTimer(id);
    if (diskFull) {
        m_services.libraries.muxStop();
        m_services.libraries.authorStop();
        Tell(WizardString(IDS_DISK_FULL), MB_OK);
        m_state = RB_IDLE;
        UpdateStatusText();
        SetUiState(10);
        CleanUp();
        return;
    }
    // Asked only when recording ended early. At the planned length the job goes straight on to the
    // disc, while a No here discards it.
    if (m_elapsed < m_target && Ask(IDS_ASK_CONTINUE_TO_DISC, MB_YESNO | MB_ICONINFORMATION) != IDYES) {
        // Idle has to be set before ShowProgress(0), which clears the remaining time only in that
        // state.
        m_state = RB_IDLE;
        UpdateStatusText();
        SetUiState(1);
        ShowProgress(0);
        m_services.libraries.muxStop();
        m_services.libraries.authorStop();
        CleanUp();
        return;
    }
    HandOver(4);
}

void CRecordBurnPage::OnSignalLost() {
    IRecordEngine& engine = *m_services.engine;
    KillPageTimer(TIMER_SIGNAL);
    m_signalSeconds = m_noSignalSeconds = 0;
    // Unlike StopRecording this asks nothing: what was captured before the signal went is passed
    // on to the disc.
    if (!engine.IsCapturing()) return;
    engine.StopMpeg();
    if (engine.IsCapturing()) return;
    for (UINT id : {TIMER_RECORD_CLOCK, TIMER_START_MUX, TIMER_START_AUTHOR, TIMER_MUX_PROGRESS}) KillPageTimer(id);
    HandOver(5);
}

// --- Display ----------------------------------------------------------------------

void CRecordBurnPage::UpdateStatusText() {
    // Restarts the clock from which ShowProgress measures the time spent in a state, so an extra
    // call in mid-state would upset the remaining time.
    m_stateClock = m_services.ticks();
    CString text;
    switch (m_state) {
        case RB_IDLE:
            text = "...";
            break;
        case RB_RECORDING:
            text = WizardString(IDS_RECORDING);
            break;
        case RB_CREATING_DVD:
            text = WizardString(IDS_CREATING_DVD);
            break;
        case RB_GETTING_READY:
            text = WizardString(IDS_GETTING_READY);
            break;
        case RB_BURNING:
            text = WizardString(IDS_BURNING);
            break;
        case RB_LEAD_OUT:
            text = WizardString(IDS_LEAD_OUT);
            break;
        default:
            return;
    }
    SetItemText(IDC_RB_STATUS, text);
    if (m_state == RB_LEAD_OUT) ShowProgress(100);
}

void CRecordBurnPage::ShowProgress(int p) {
    if (m_state == RB_IDLE) {
        m_progress.SetPos(p);
        m_lastRemaining = 0;
    } else {
        // While a job runs the bar is drawn 3 ahead of the percentage in the text.
        m_progress.SetPos(p + 3);
    }
    CString text;
    text.Format("%02d%%", p);
    SetItemText(IDC_RB_PERCENT, text);

    const int e = static_cast<int>((m_services.ticks() - m_stateClock) / 1000);
    int r = m_lastRemaining;
    switch (m_state) {
        case RB_RECORDING:
            // Everything still to come: with target 3600, burn 2661, author 780 and 600 s elapsed
            // it is 6441 s, shown as 01 : 47 : 21.
            r = m_target + m_burnEstimate + m_authorEstimate - m_elapsed;
            break;
        case RB_CREATING_DVD: {
            // Keeps the division below from dividing by zero.
            if (p < 1) p = 1;
            const int base = m_authorEstimate + m_burnEstimate;
            if (p == m_lastPercent) {
                r = m_lastRemaining - 1;
            } else {
                // Projects the whole stage from the pace so far and adds the burn. With p 20, burn
                // 2661 and base 3621: e 300 gives x 4161 and 3861 s left, while e 100 gives x
                // 3161, under the base, so 3621 - 100 = 3521 is used.
                const int x = e * 100 / p + m_burnEstimate;
                r = x < base ? base - e : x - e;
            }
            // The burn is still ahead in this state, so the time never drops below its estimate.
            r = std::max(r, m_burnEstimate);
            break;
        }
        case RB_BURNING: {
            if (p < 1) p = 1;
            bool settled = false;
            if (p < 70) {
                // Below 70 percent the estimate is trusted as long as it leaves at least 60 s. An
                // unchanged percentage just counts down by one per call.
                r = p == m_lastPercent ? m_lastRemaining - 1 : m_burnEstimate - e;
                settled = r >= 60;
            }
            // Otherwise the pace so far decides: 1400 s at 70 percent projects 2000 s in all, so
            // 600 s remain.
            if (!settled) r = p == m_lastPercent ? std::max(m_lastRemaining - 1, 0) : e * 100 / p - e;
            break;
        }
        case RB_LEAD_OUT:
            r = 0;
            break;
        default:
            break;
    }
    text.Format("%02d : %02d : %02d", r / 3600, r / 60 % 60, r % 60);
    SetItemText(IDC_RB_REMAINING, text);
    m_lastRemaining = r;
    // In the creating and burning states p was raised to at least 1, so a following 1 after a 0
    // counts as unchanged.
    m_lastPercent = p;
}

void CRecordBurnPage::ShowStopButton(BOOL stop) {
    CWnd* shown = stop ? static_cast<CWnd*>(&m_stopButton) : &m_recordButton;
    CWnd* hidden = stop ? static_cast<CWnd*>(&m_recordButton) : &m_stopButton;
    if (shown->m_hWnd) shown->SetWindowPos(nullptr, 66, 273, 238, 42, SWP_NOZORDER | SWP_NOACTIVATE);
    // The unused button is not hidden but parked outside the page as a single pixel.
    if (hidden->m_hWnd) hidden->SetWindowPos(nullptr, -100, 0, 1, 1, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CRecordBurnPage::SetUiState(int state) {
    for (const UiState& s : kUiStates) {
        if (s.state != state) continue;
        m_uiState = state;
        ShowStopButton(s.showStop);
        if (m_recordButton.m_hWnd) m_recordButton.EnableWindow(s.record);
        if (m_stopButton.m_hWnd) m_stopButton.EnableWindow(s.stop);
        if (CWizardFrameDialog* frame = GetFrame()) {
            frame->EnableBack(s.back);
            frame->EnableCancel(s.cancel);
            frame->EnableFinish(s.finish);
        }
        return;
    }
}
