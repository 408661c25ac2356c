// The capture page's recording: start, limits, AVI and WMV splitting, the stops and
// the completion messages that hand the finished files to the main window's list.
#include <cstdio>

#include "app_globals.h"
#include "resource_text.h"
#include "capture/capture_engine.h"
#include "capture_page.h"
#include "capture_settings.h"
#include "ui/balloon_tip.h"
#include "ui/page_container_dialog.h"
#include "ui/system_helpers.h"
#include "win32/windows.h"

// Runs a recording from the start request, through a wait for a video signal and one-second timer
// ticks, to one of several stops. StartRecording picks the file name and engine call by
// g_outputType; StopCapture picks the matching stop by the same value, so it must not change in
// between. OnTimer enforces the time and disk limits, and UpdateProgress splits AVI and WMV files.
// After a stop, OnCaptureDone lists the files, using m_record and m_partNames, and sets
// g_captureDoneEvent, which WaitForCaptureDone polls.
HANDLE g_captureDoneEvent = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);

namespace {

enum {
    IDS_CANNOT_START = 1,
    IDS_NO_SPACE = 22,
    IDS_STOP_QUESTION = 23,
    IDS_DISK_FULL = 51,
    kRecordTimer = 100,
    kSignalTimer = 767,
};

// 50 MB in KB (50 * 1024), the same reserve StartRecording takes off the free space for the AVI
// percentage.
constexpr int kMinFreeKB = 51200;

bool Exists(const CString& path) { return ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

bool IsMpegType(int type) { return type >= 0 && type <= 3; }

const char* WmvProfile(int quality, BOOL pal) {
    switch (quality) {
        case 0:
            return pal ? "KVProfile4.prx" : "KVProfile0.prx";
        case 2:
            return pal ? "KVProfile7.prx" : "KVProfile2.prx";
        case 3:
            return pal ? "KVProfile7.prx" : "KVProfile3.prx";
        default:
            return pal ? "KVProfile5.prx" : "KVProfile1.prx";
    }
}

}  // namespace

int DvdVideoBitRate(int type, int quality) {
    static const int kDvd[4] = {8000000, 6500000, 5000000, 4000000};
    static const int kLongDvd[4] = {2500000, 2000000, 1500000, 1150000};
    // A quality out of range counts as 2: type 3 with quality 7 gives 1500000.
    const int q = quality >= 0 && quality <= 3 ? quality : 2;
    return type == 3 ? kLongDvd[q] : kDvd[q];
}

CString PathStem(const CString& path) {
    const int slash = path.ReverseFind('/');
    const int dot = path.ReverseFind('.');
    // A dot counts only after the last slash: /tmp/clip.mpg gives /tmp/clip, while /tmp/v1.2/clip
    // stays whole. With neither sign both positions are -1 and the path comes back unchanged.
    return dot > slash ? path.Left(dot) : path;
}

// The folder must end in a separator, as the name is joined straight on. If DVD_101500.mpg or
// DVD_101500_0.mpg exists, the next try is DVD_101500-2.mpg. Nothing is created here.
CString UnusedRecordingPath(const CString& folder, const CString& name, const char* extension) {
    for (int n = 1;; ++n) {
        CString base = folder + name;
        if (n > 1) {
            CString suffix;
            suffix.Format("-%d", n);
            base += suffix;
        }
        const CString path = base + extension;
        // An MPEG recording writes numbered parts beside the name.
        if (!Exists(path) && !Exists(base + "_0" + extension) && !Exists(base + "_1" + extension)) return path;
    }
}

void CRecordPage::OnStart() {
    if (!g_captureEngine.m_graphBuilt || g_captureEngine.m_capturing) return;
    if (m_maxRecordSeconds < 3) {
        ::MessageBox(GetSafeHwnd(), ResourceText(IDS_NO_SPACE), g_appTitle, MB_ICONHAND);
        return;
    }
    EnableControls(FALSE);
    // Set before PrepareBurnJob opens the burner, so that OnDiscArrived cannot change the output
    // type between the job's options and the start.
    m_startPending = TRUE;
    if (IsMpegType(g_outputType) && !PrepareBurnJob()) {
        EnableControls(TRUE);
        m_startPending = FALSE;
        return;
    }
    if (g_captureEngine.IsSignalLocked()) {
        StartRecording();
        return;
    }
    // Looks for a signal once a second with no time limit; the wait ends in StartRecording or
    // StopWaiting.
    SetTimer(kSignalTimer, 1000, nullptr);
    ShowSignalBalloon();
}

void CRecordPage::ShowSignalBalloon() {
    if (m_balloon) return;
    m_balloon = new CBalloonTip(this);
    if (!m_balloon->CreateTip()) {
        delete m_balloon;
        m_balloon = nullptr;
        return;
    }
    // Above the preview, which lies under the balloon's place.
    ::SetWindowPos(m_balloon->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void CRecordPage::CloseSignalBalloon() {
    if (!m_balloon) return;
    m_balloon->Close();
    delete m_balloon;
    m_balloon = nullptr;
}

void CRecordPage::StartRecording() {
    if (m_inStartRecording) return;
    m_inStartRecording = TRUE;
    CloseSignalBalloon();
    KillTimer(kSignalTimer);
    EnableControls(TRUE);
    UpdateData(TRUE);
    const CTime now = CTime::GetCurrentTime();
    m_record = MediaFileInfo{};
    m_record.outputType = g_outputType;
    m_record.isPal = g_isPal;
    const BOOL burn = g_recordAndBurn ? TRUE : FALSE;
    const CString folder = g_outputFolder;
    // 0 means that no time was set; a successful start then puts m_maxRecordSeconds in its place.
    m_recordLimit = static_cast<UINT>(SetSeconds());
    BOOL started = FALSE;
    int width = 0, height = 0;
    GetFrameSize(&width, &height);
    m_record.width = width;
    m_record.height = height;
    switch (g_outputType) {
        case 0:
        case 1: {
            m_outputPath =
                UnusedRecordingPath(folder, now.Format(g_outputType == 0 ? "VCD_%H%M%S" : "SVCD_%H%M%S"), ".mpg");
            const int stream = g_outputType == 0 ? (g_isPal ? 4 : 3) : (g_isPal ? 10 : 9);
            started = g_captureEngine.StartVcdMpeg(stream, g_quality, m_outputPath, g_splitSizeMB, FALSE, burn);
            break;
        }
        case 2:
        case 3:
            m_outputPath =
                UnusedRecordingPath(folder, now.Format(g_outputType == 2 ? "DVD_%H%M%S" : "LDVD_%H%M%S"), ".mpg");
            started = g_captureEngine.StartDvdMpeg(g_dvdResolution, g_isPal, g_quality,
                                                   DvdVideoBitRate(g_outputType, g_quality), g_splitSizeMB,
                                                   m_outputPath, g_outputType == 3, burn);
            break;
        case 4: {
            m_partNames.RemoveAll();
            // This size counts as 100 percent in UpdateProgress when no time is set: with 10290 MB
            // free the base is 10240, so 5120 MB written shows 50 %.
            const LONGLONG freeMB = static_cast<LONGLONG>(GetDiskFreeBytes(g_outputFolder) / 1024 / 1024) - 50;
            m_aviPercentBase = freeMB < 0 ? 10 : static_cast<int>(freeMB);
            m_outputPath = UnusedRecordingPath(folder, now.Format("AVI_%H%M%S"), ".avi");
            m_partNames.Add(m_outputPath);
            started = g_captureEngine.StartAvi(m_outputPath, g_videoCodecIndex, g_audioCodecIndex);
            break;
        }
        case 5: {
            m_partNames.RemoveAll();
            m_outputPath = UnusedRecordingPath(folder, now.Format("WMV_%H%M%S"), ".wmv");
            m_partNames.Add(m_outputPath);
            std::snprintf(g_wmvInfo.outputPath, sizeof g_wmvInfo.outputPath, "%s",
                          static_cast<const char*>(m_outputPath));
            std::snprintf(g_wmvInfo.profilePath, sizeof g_wmvInfo.profilePath, "%s%s",
                          static_cast<const char*>(g_appPath), WmvProfile(g_quality, g_isPal));
            started = g_captureEngine.StartWmv(&g_wmvInfo);
            // The profile, not the capture, sets the size of the pictures written.
            g_captureEngine.ProfileFrameSize(g_wmvInfo.profilePath, &m_record.width, &m_record.height);
            break;
        }
        default:
            break;
    }
    ::ResetEvent(g_captureDoneEvent);
    // The event is manual-reset and may have stayed set since the last recording; had it not been
    // cleared by now, WaitForCaptureDone would return at once.
    if (started) {
        EnableControls(FALSE);
        m_elapsed = 0;
        if (m_recordLimit == 0 || m_recordLimit > m_maxRecordSeconds) m_recordLimit = m_maxRecordSeconds;
        SetTimer(kRecordTimer, 1000, nullptr);
    } else {
        g_captureEngine.Stop(FALSE);
        ::MessageBox(GetSafeHwnd(), ResourceText(IDS_CANNOT_START), g_appTitle, MB_OK);
        g_captureEngine.StartPreview();
        EnableControls(TRUE);
        // PrepareBurnJob locked the disc, and no stop will follow to release it.
        if (IsBurnRecording()) SendDiscLock(FALSE);
    }
    m_inStartRecording = FALSE;
    m_startPending = FALSE;
}

void CRecordPage::OnTimer(UINT_PTR id) {
    if (id == kSignalTimer) {
        if (g_captureEngine.IsSignalLocked()) StartRecording();
    } else if (id == kRecordTimer) {
        // Wall-clock time: the elapsed time must not stall while the process waits.
        if (m_elapsed == 0) m_clockMark = ::GetTickCount();
        m_elapsed = static_cast<double>((::GetTickCount() - m_clockMark) / 1000);
        // The first tick sets the clock mark and gives 0 seconds; raising that to 0.1 keeps the
        // next tick from setting the mark again.
        if (m_elapsed <= 0.1) m_elapsed = 0.1;
        if (m_recordLimit <= m_elapsed) OnStop();
        // The stop is requested before the message box opens, so that the disk does not go on
        // filling while the user reads it.
        if (GetFreeSpaceOfPath(g_outputFolder) < kMinFreeKB) {
            StopForDiskFull();
            ::MessageBox(GetSafeHwnd(), ResourceText(IDS_DISK_FULL), g_appTitle, MB_OK);
        }
        UpdateProgress(static_cast<int>(m_elapsed));
    }
    Default();
}

void CRecordPage::UpdateProgress(int elapsedSeconds) {
    if (!g_captureEngine.m_capturing) return;
    double megabytes = 0;
    // MPEG size is computed from the byte rate in 64 bits: 3600 s at 1000000 bytes/s exceeds the
    // 32-bit signed range and gives 3433 MB. Other types measure the current part's file.
    if (IsMpegType(g_outputType))
        megabytes = static_cast<double>(static_cast<LONGLONG>(elapsedSeconds) * ByteRate() / 1048576);
    else megabytes = GetFileSizeKB(m_outputPath) / 1024.0;
    if ((g_outputType == 4 || g_outputType == 5) && megabytes > g_splitSizeMB && m_partNames.GetSize() > 0) {
        const char* extension = g_outputType == 4 ? ".avi" : ".wmv";
        CString next;
        // The count gives the number and the first part the stem, so suffixes don't pile up:
        // AVI_101500.avi is followed by AVI_101500_1.avi, then AVI_101500_2.avi.
        next.Format("%s_%d%s", static_cast<const char*>(PathStem(m_partNames[0])),
                    static_cast<int>(m_partNames.GetSize()), extension);
        const BOOL split = g_outputType == 4 ? g_captureEngine.SplitAvi(next) : g_captureEngine.SplitWmv(next);
        if (!split) {
            // The refused name holds nothing: only the parts written so far are listed.
            StopAfterSplitFailure();
            return;
        }
        m_partNames.Add(next);
        m_outputPath = next;
    }
    ShowElapsedAndSize(elapsedSeconds, megabytes);
    int percent = 100;
    // Progress follows time, 90 s of 3600 being 2 %, except for an AVI without a set time, which
    // follows disk use.
    if (g_outputType != 4 || SetSeconds() > 0) {
        if (m_recordLimit > 0) percent = static_cast<int>(static_cast<UINT>(elapsedSeconds) * 100u / m_recordLimit);
    } else {
        percent = static_cast<int>(megabytes * 100 / m_aviPercentBase);
        if (percent < 1) percent = 1;
    }
    ShowPercent(percent);
}

void CRecordPage::ShowElapsedAndSize(int seconds, double megabytes) {
    SetDlgItemText(IDC_ELAPSED, CTimeSpan(seconds).Format("%H : %M : %S"));
    CString size;
    size.Format("%5.1f MB", megabytes);
    SetDlgItemText(IDC_SIZE, size);
}

void CRecordPage::ShowPercent(int percent) {
    CString text;
    text.Format("%d %%", percent);
    SetDlgItemText(IDC_PERCENT, text);
    if (m_progress.GetSafeHwnd()) m_progress.SetPos(percent);
}

void CRecordPage::ResetRecordDisplay() {
    // The timer goes first: with m_recordLimit at 0, another tick would count as time up and call
    // OnStop.
    KillTimer(kRecordTimer);
    m_recordLimit = 0;
    ComputeMaxRecordTime();
    ShowPercent(0);
    ShowElapsedAndSize(0, 0.0);
}

void CRecordPage::StopWaiting() {
    KillTimer(kSignalTimer);
    CloseSignalBalloon();
}

BOOL CRecordPage::StopCapture() {
    if (g_outputType == 4) return g_captureEngine.StopAvi();
    if (g_outputType == 5) return g_captureEngine.StopWmv();
    return g_captureEngine.StopMpeg();
}

void CRecordPage::OnStop() {
    StopWaiting();
    // A stop during the wait for a signal lands here: nothing is recorded yet, but the disc lock
    // may already be held.
    if (!g_captureEngine.m_capturing) {
        if (IsBurnRecording()) SendDiscLock(FALSE);
        EnableControls(TRUE);
        m_startPending = FALSE;
        return;
    }
    bool early = false;
    if (IsMpegType(g_outputType)) {
        const int set = SetSeconds();
        // With 3600 s set, stopping at 1200 is early and needs a yes; answering no leaves the
        // recording running. Reaching the set time asks nothing, and without a set time no stop is
        // early.
        early = set > 0 && m_elapsed < set;
        if (early && ::MessageBox(GetSafeHwnd(), ResourceText(IDS_STOP_QUESTION), g_appTitle,
                                  MB_YESNO | MB_ICONQUESTION) == IDNO)
            return;
    }
    // A refused stop leaves the timer and display as they are, since the capture may still be
    // running.
    if (!StopCapture()) return;
    ResetRecordDisplay();
    if (!IsBurnRecording()) {
        EnableControls(TRUE);
    } else if (!early) {
        HandOverToBurner();
    } else {
        EndBurnSessionEarly();
        EnableControls(TRUE);
    }
}

void CRecordPage::WaitForCaptureDone() {
    // The engine posts its completion message from its stop; the page must handle it
    // (and so list the files) before the burner or the closing window goes on.
    const DWORD end = ::GetTickCount() + 5000;
    // Messages are pumped before the event is tested because OnCaptureDone, which sets it, is
    // reached through this same message queue; a plain blocking wait would hold up its own signal.
    // After five seconds the wait ends without the event, and callers are not told.
    for (;;) {
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        if (::WaitForSingleObject(g_captureDoneEvent, 0) == WAIT_OBJECT_0 || ::GetTickCount() >= end) return;
        ::Sleep(10);
    }
}

// Unlike OnStop, this asks no question and treats a burn recording as ended early whatever its
// elapsed time.
void CRecordPage::StopForClose() {
    StopWaiting();
    if (!g_captureEngine.m_capturing) {
        if (IsBurnRecording() && m_startPending) SendDiscLock(FALSE);
        m_startPending = FALSE;
        EnableControls(TRUE);
        return;
    }
    if (!StopCapture()) return;
    ResetRecordDisplay();
    // The files must reach the list before the window closes.
    if (IsBurnRecording()) EndBurnSessionEarly();
    else WaitForCaptureDone();
    EnableControls(TRUE);
}

void CRecordPage::StopForDiskFull() {
    StopWaiting();
    if (g_captureEngine.m_capturing) {
        if (!StopCapture()) return;
        ResetRecordDisplay();
        if (IsBurnRecording()) EndBurnSessionEarly();
    }
    EnableControls(TRUE);
}

void CRecordPage::StopAfterSplitFailure() {
    KillTimer(kSignalTimer);
    KillTimer(kRecordTimer);
    if (!g_captureEngine.m_capturing) {
        CloseSignalBalloon();
        m_startPending = FALSE;
        return;
    }
    const BOOL stopped = g_outputType == 4 ? g_captureEngine.StopAvi() : g_captureEngine.StopWmv();
    if (stopped) {
        ResetRecordDisplay();
        EnableControls(TRUE);
    }
}

void CRecordPage::AddFileToList(const CString& path) {
    // m_elapsed outlives ResetRecordDisplay, so it is still there when the completion message
    // arrives. Each part gets the duration of the whole recording.
    m_record.duration = static_cast<int>(m_elapsed);
    std::snprintf(m_record.path, sizeof m_record.path, "%s", static_cast<const char*>(path));
    if (CPageContainerDialog* container = GetContainer()) container->OnAddMediaFile(path, &m_record);
}

void CRecordPage::OnCaptureDone(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CAPTURE_MPEG_DONE) {
        // For MPEG another wParam is ignored and the event stays as it is; for AVI and WMV it sets
        // the event without listing files.
        if (wParam != kCaptureDoneWParam) return;
        KillTimer(kRecordTimer);
        const CString stem = PathStem(m_outputPath);
        // lParam is the number of parts: 2 lists DVD_101500_0.mpg and DVD_101500_1.mpg.
        for (int i = 0; i < static_cast<int>(lParam); ++i) {
            CString name;
            name.Format("%s_%d.mpg", static_cast<const char*>(stem), i);
            AddFileToList(name);
        }
    } else if (wParam == kCaptureDoneWParam) {
        KillTimer(kRecordTimer);
        for (INT_PTR i = 0; i < m_partNames.GetSize(); ++i) AddFileToList(m_partNames[i]);
    } else {
        ::SetEvent(g_captureDoneEvent);
        return;
    }
    // The event is set only after the listing, because WaitForCaptureDone returns on it and its
    // callers go on as if the files were listed.
    m_record = MediaFileInfo{};
    ::SetEvent(g_captureDoneEvent);
}
