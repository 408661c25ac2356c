#pragma once
// The capture page (page 130 of the main window): the live preview of the one capture
// engine, the recording-time fields with their spin button, "Record and Burn" and the
// Option dialog. Showing the page opens the engine on the chosen devices; leaving it
// closes the engine, so the preview runs only while the page is shown.
#include "mfc/afxcmn.h"
#include "mfc/afxwin.h"
#include "media_file_info.h"
#include "ui/page_dialog.h"
#include "ui/skin_button.h"
#include "ui/skin_progress.h"
#include "ui/skin_spin_button.h"
#include "ui/text_static.h"

// Main window to capture page: show the output-type label again.
constexpr UINT WM_RECORD_REFRESH = 1409;

// Set when a recording's completion message has been handled.
extern HANDLE g_captureDoneEvent;

// The path without its final extension (the dots of folder names stay).
CString PathStem(const CString& path);
// `folder` + `name` + `extension`, with "-2", "-3"... before the extension while a
// file of that name, or one of its numbered parts (name_0.mpg...), already exists.
CString UnusedRecordingPath(const CString& folder, const CString& name, const char* extension);
// The video bit rate a DVD (type 2) or long-play DVD (type 3) recording is made at.
int DvdVideoBitRate(int type, int quality);
// The drive letter of a volume broadcast: "A" plus the lowest set bit; 0 for none.
char DriveLetterFromUnitMask(DWORD mask);

class CBalloonTip;

class CRecordPage : public CPageDialog {
public:
    enum {
        IDD = 130,
        IDC_START = 1024,
        IDC_STOP = 1025,
        IDC_VIDEO_WINDOW = 1034,
        IDC_HOURS = 1037,
        IDC_MINUTES = 1038,
        IDC_SECONDS = 1039,
        IDC_RECORD_AND_BURN = 1048,
        IDC_PROGRESS = 1049,
        IDC_PERCENT = 1050,
        IDC_MAX_TIME = 1061,
        IDC_SPIN = 1063,
        IDC_SIZE = 1069,
        IDC_ELAPSED = 1070,
        IDC_OPTION = 1117,
        IDC_OUTPUT_TYPE = 1122,
    };

    explicit CRecordPage(CWnd* parent = nullptr);

    BOOL OnKillActive() override;
    void OnSetActive() override;
    int OnWizardBack() override;
    int OnWizardNext() override;

    // The frame size the engine is asked for, by output type and line family.
    static void GetFrameSize(int* width, int* height);
    // Bytes per second of the current output type and quality.
    static int ByteRate();

    void EnableControls(BOOL enable);
    void ShowOutputTypeLabel();
    void OnSettingsChanged(int what, int value);
    void ComputeMaxRecordTime();

    // --- Recording ---
    void OnStart();
    void StartRecording();
    void OnStop();
    void StopForClose();
    void StopForDiskFull();
    void StopAfterSplitFailure();
    void UpdateProgress(int elapsedSeconds);
    void OnCaptureDone(UINT message, WPARAM wParam, LPARAM lParam);
    const CString& OutputPath() const { return m_outputPath; }

    // --- Record and burn: the burner component's commands, and a disc put in a drive ---
    BOOL PrepareBurnJob();
    void SendDiscLock(BOOL on);
    void SendBurningFile();
    void SendEndCapture(BOOL ok);
    int SendCheckDrive(char drive);
    void SendOutputSet(BOOL ntsc, BOOL dvd);
    void HandOverToBurner();
    void EndBurnSessionEarly();
    void SwitchToBurnPage();
    void OnDiscArrived(int discCode);
    BOOL IsWaitingForSignal() const { return m_balloon != nullptr; }
    const CStringArray& PartNames() const { return m_partNames; }

    UINT MaxRecordSeconds() const { return m_maxRecordSeconds; }
    int SetSeconds() const { return m_hours * 3600 + m_minutes * 60 + m_seconds; }
    const CStringArray& VideoNames() const { return m_videoNames; }
    const CStringArray& AudioNames() const { return m_audioNames; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnOption();
    afx_msg void OnRecordAndBurn();
    afx_msg void OnSetFocusHours();
    afx_msg void OnSetFocusMinutes();
    afx_msg void OnSetFocusSeconds();
    afx_msg void OnChangeHours();
    afx_msg void OnChangeMinutes();
    afx_msg void OnChangeSeconds();
    afx_msg void OnSpinDeltaPos(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void RouteInput();
    void FocusField(int field, int id, int upper, int value);
    // An emptied edit becomes "0", selected.
    BOOL ZeroIfEmpty(int id);
    void CloseEngine();
    void ResetRecordDisplay();
    void ShowElapsedAndSize(int seconds, double megabytes);
    void ShowPercent(int percent);
    void StopWaiting();
    BOOL StopCapture();
    void AddFileToList(const CString& path);
    void ShowSignalBalloon();
    void CloseSignalBalloon();
    // Lets the engine's completion message through; waits for it at most 5 s.
    void WaitForCaptureDone();
    // A record-and-burn recording: MPEG output with "Record and Burn" ticked.
    static BOOL IsBurnRecording();
    // The text to the burner, created first when `create`; -1 when there is none.
    int SendToBurner(const CString& command, BOOL create);

    CString m_outputPath;
    MediaFileInfo m_record{};
    double m_elapsed = 0;
    UINT m_recordLimit = 0;
    DWORD m_clockMark = 0;
    int m_aviPercentBase = 10;  // MB
    BOOL m_startPending = FALSE;
    BOOL m_inStartRecording = FALSE;
    CStringArray m_partNames;
    CBalloonTip* m_balloon = nullptr;

    // Sets a label's window text (read back by the page) and the text it paints.
    static void ShowLabel(CTextStatic& label, const char* text);

    CTextStatic m_stopCaption, m_recordCaption, m_optionCaption, m_outputTypeLabel, m_maxTimeLabel;
    CSkinButton m_optionButton, m_stopButton, m_startButton;
    CSkinProgress m_progress;
    CSkinSpinButton m_spin{164};
    CStatic m_videoWindow;
    CBitmap m_background;
    int m_hours = 0;
    int m_minutes = 0;
    int m_seconds = 0;
    int m_recordAndBurn = 0;
    CString m_maxTimeText = "-- : -- : --";
    UINT m_maxRecordSeconds = 0;
    int m_activeField = 0;  // 0 hours, 1 minutes, 2 seconds
    BOOL m_correcting = FALSE;
    CStringArray m_videoNames;
    CStringArray m_audioNames;
};
