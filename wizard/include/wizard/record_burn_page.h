#pragma once
// CRecordBurnPage: the wizard's last page (dialog 132). It previews the tape, records it
// into MPEG elementary streams in a private work folder, stops at the planned time, when
// the disk runs short, when the signal has been gone a minute or when the user says so,
// and then turns the recording into a burned disc: multiplex, author, UDF image and burn,
// each step overlapping the next, with progress and remaining time on one line.
#include <map>

#include "ui/skin_progress.h"
#include "wizard/record_burn_services.h"
#include "wizard/wizard_controls.h"
#include "wizard/wizard_page.h"
#include "wizard/wizard_resource.h"

// The page's state (m_state).
enum RecordBurnState {
    RB_IDLE = 0,
    RB_RECORDING = 1,
    RB_CREATING_DVD = 2,   // multiplexing and authoring
    RB_GETTING_READY = 5,  // multiplexing done; authoring and the image under way
    RB_BURNING = 7,
    RB_LEAD_OUT = 8,
};

// Timers.
enum RecordBurnTimer : UINT {
    TIMER_RECORD_CLOCK = 100,
    TIMER_SIGNAL = 767,
    TIMER_START_MUX = 11,
    TIMER_START_AUTHOR = 22,
    TIMER_MUX_PROGRESS = 111,
    TIMER_DOTS = 600,
    TIMER_START_UDF = 33,
    TIMER_START_BURN = 44,
    TIMER_BURN_PROGRESS = 1004,
};

// Messages from the outside libraries and the burner.
constexpr UINT WM_AUTHOR_DONE_NOTIFY = 1034;
constexpr UINT WM_MUX_DONE_NOTIFY = 1036;
constexpr UINT WM_IMAGE_DONE_NOTIFY = 1037;
// Posted by a worker thread when its library call has returned: wParam the worker
// (RecordBurnWorker), lParam the call's result.
constexpr UINT WM_WORKER_ENDED = 0x8000 + 0x124;  // WM_APP range

enum RecordBurnWorker { WORKER_MUX = 0, WORKER_AUTHOR = 1, WORKER_UDF = 2, WORKER_COUNT = 3 };

class CRecordBurnPage : public CWizardPageDialog {
public:
    enum { IDD = IDD_RECORD_BURN };
    // Pieces of the disc image, in MiB.
    static constexpr int kImagePieceMiB = 100;
    // Below this the work disk counts as full (KB).
    static constexpr LONGLONG kMinWorkSpaceKB = 51200;

    CRecordBurnPage();
    ~CRecordBurnPage() override;

    void SetServices(const RecordBurnServices& services) { m_services = services; }
    RecordBurnServices& Services() { return m_services; }

    // Page operations.
    void OnSetActive() override;
    BOOL OnQueryCancel() override;

    // The user's buttons.
    void OnRecord();
    void OnStop() { StopRecording(); }

    // Recording.
    void StartRecording();
    void StopRecording();
    void OnSignalTimer();
    void OnSignalLost();
    BOOL CheckTempSpace();
    BOOL HasWorkSpace(const char* folder);
    // Free KB of the folder's volume; -1 when unknown.
    LONGLONG GetFreeDiskKB(const char* folder);

    // Display.
    void UpdateStatusText();
    void ShowProgress(int percent);
    void SetUiState(int state);
    void ShowStopButton(BOOL stop);

    // Estimates and byte counts.
    void ComputeEstimates(int seconds, int authorDivisor);
    ULONGLONG EstimateImageBytes(double seconds) const;
    void ComputeTotalBytes(int seconds);

    // The disc production pipeline.
    void MuxStreams();
    void WriteAuthorInfo();
    void BuildUdfImage();
    void OnBurnEnd();
    void CleanUp();
    void DeleteWorkFiles(int group);
    static void DeleteFolderFiles(const CString& folder);

    // Timers: the window's, or the page's own with manual timers.
    void OnTimer(UINT_PTR id);
    // Delivers a tick of a running manual timer; FALSE when it is not running.
    BOOL Tick(UINT id);
    BOOL IsTimerRunning(UINT id) const { return m_timers.count(id) != 0; }
    const std::map<UINT, UINT>& RunningTimers() const { return m_timers; }
    // Whether a worker thread is still running.
    BOOL IsWorkerRunning(RecordBurnWorker worker) const;

    // State, for those who look.
    int m_elapsed = 0;
    int m_target = 3600;
    int m_state = RB_IDLE;
    CString m_recordName;
    CString m_workFolder;
    CString m_volumeLabel;
    int m_videoBitRate = 4800000;
    int m_audioBitRate = 224000;
    int m_overheadBitRate = 168000;
    int m_signalSeconds = 0;
    int m_noSignalSeconds = 0;
    HANDLE m_authorThread = nullptr;
    HANDLE m_muxThread = nullptr;
    HANDLE m_udfThread = nullptr;
    int m_waitCount = 0;
    int m_burnEstimate = 0;
    int m_authorEstimate = 0;
    ULONGLONG m_totalBytes = 0;
    int m_uiState = 0;
    // The remaining time and percentage shown last.
    int m_lastRemaining = 0;
    int m_lastPercent = 0;

    CWizardSkinButton m_recordButton;
    CWizardSkinButton m_stopButton;
    CSkinProgress m_progress;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void SetPageTimer(UINT id, UINT ms);
    void KillPageTimer(UINT id);
    void Tell(const CString& text, UINT type);
    void SetItemText(int id, const CString& text);
    void CloseBalloon();
    void ResetJob();
    // From the end of a recording to the pipeline; authorDivisor 4 for a stop, 5 for a lost signal.
    void HandOver(int authorDivisor);
    BOOL MakeWorkFolder();
    HANDLE StartWorker(RecordBurnWorker worker);
    HANDLE& WorkerHandle(RecordBurnWorker worker);
    void StopWorker(RecordBurnWorker worker);
    // Stops every library and waits for the worker threads to end.
    void StopAndJoinWorkers();
    void WaitForBurnEnd();
    void OnWorkerEnded(RecordBurnWorker worker, int result);
    void FailJob();
    // The burn's end: eject, result message, clean-up; closes the wizard when asked.
    void FinishBurn(BOOL closeWizard);
    void OnMuxProgressTimer();
    void OnDotsTimer();
    void OnStartUdfTimer();
    void OnStartBurnTimer();
    void OnBurnProgressTimer();
    CString ImagePath() const;
    CString WorkFolderWithSlash() const;

    static DWORD WorkerProc(LPVOID parameter);

    RecordBurnServices m_services;
    std::map<UINT, UINT> m_timers;  // manual timers: id, period
    DWORD m_recordStart = 0;
    DWORD m_signalStart = 0;
    DWORD m_noSignalStart = 0;
    DWORD m_stateClock = 0;
    int m_dotTicks = 0;
    BOOL m_workerNotified[WORKER_COUNT] = {};
    BOOL m_burnStarted = FALSE;
    BOOL m_privateFolder = FALSE;
};

// The page, for the worker threads; the open press-play balloon; the start guard.
extern CRecordBurnPage* g_recordPage;
extern CWizardBalloonTip* g_signalBalloon;
extern BYTE g_startGuard;
