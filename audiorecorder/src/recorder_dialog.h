#pragma once
// CRecorderDialog: the recorder's only main window, borderless and skinned. It chooses
// the sound source (a sound input or a video device's own audio) and the video device,
// records to MP3 with REC and Stop under a time limit, shows the 20-band meter, the
// record clock and the file size, lists the recordings made since the start, plays,
// deletes and burns them, and chooses the output folder.
#include <vector>

#include "mfc/afxcmn.h"
#include "mfc/afxwin.h"
#include "skin_list_ctrl.h"
#include "spectrum_meter.h"
#include "ui/skin_combo_box.h"
#include "ui/skin_progress.h"
#include "ui/skin_spin_button.h"
#include "ui/system_helpers.h"

// One row of the recorded-file list, owned by the row.
struct RecordedFileRecord {
    CString name;
    CString path;
    ULONGLONG length = 0;
    int seconds = 0;
};

class CRecorderDialog : public CDialog {
public:
    enum { IDD = 102 };
    enum { TIMER_METER = 100, TIMER_RECORD_CLOCK = 110 };
    enum { UI_IDLE = 1, UI_RECORDING = 2 };
    static constexpr unsigned int kMaxSeconds = 39599;

    explicit CRecorderDialog(CWnd* parent = nullptr);
    ~CRecorderDialog() override;

    void SetUiState(int state);
    void ShowStatus(int elapsedSeconds, double sizeKB, int percent);
    void ApplyInputCable();
    void AddRecordedFile(CString path);
    // The next recording's path in `folder` at `time`: "MP3_hhmmss.mp3", or with "_2",
    // "_3"... when that name is taken, so that no earlier recording is overwritten.
    static CString RecordingPathFor(const CString& folder, const SYSTEMTIME& time);
    // "%7.2f MB" above 1024 KB, else "%7.1f KB".
    static CString SizeText(double sizeKB);

    // For a look from outside (the tests).
    CSpectrumMeter& Meter() { return meter; }
    CSkinListCtrl& FileList() { return fileList; }
    const CString& OutputPath() const { return outputPath; }
    const CString& Folder() const { return folder; }
    int InputCable() const { return inputCable; }
    BOOL MixerPresent() const { return mixerPresent; }
    // Selected rows' full paths, from the top down.
    std::vector<CString> SelectedPaths();

    // Handlers, public so that the program's commands and the tests can call them.
    afx_msg void OnRecord();
    afx_msg void OnStop();
    afx_msg void OnDeleteFiles();
    afx_msg void OnBrowseFolder();
    afx_msg void OnBurnData();
    afx_msg void OnBurnDvd();
    afx_msg void OnBurnAudio();
    afx_msg void OnHelpFile();
    afx_msg void OnAbout();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override { OnCloseWindow(); }

    // Recording side.
    void RegisterFilters();
    void FillDeviceLists();
    afx_msg void OnAudioDeviceChange();
    afx_msg void OnVideoDeviceChange();
    afx_msg void OnRecordTimer(UINT_PTR id);
    afx_msg void OnTimer(UINT_PTR id) { OnRecordTimer(id); }
    afx_msg void OnClose() { OnCloseWindow(); }
    afx_msg void OnTimeFieldFocus(UINT id);
    afx_msg void OnTimeSpin(NMHDR* notify, LRESULT* result);
    afx_msg void OnHoursChange();
    afx_msg void OnMinutesChange();
    afx_msg void OnSecondsChange();
    afx_msg void OnInputSource();
    afx_msg void OnSoundSettings();
    afx_msg void OnCloseWindow();
    afx_msg void OnMinimize();

    // Files, commands and look.
    void SetUpSkin();
    void SetUpListColumns();
    afx_msg void OnPlay();
    afx_msg void OnListDoubleClick(NMHDR* notify, LRESULT* result);
    afx_msg void OnListKeyDown(NMHDR* notify, LRESULT* result);
    afx_msg void OnBurnMenu();
    afx_msg void OnHelpMenu();
    afx_msg void OnSupport();
    afx_msg void OnSystemInfo();
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void TimeFieldChanged(int field);
    void OpenBurnDialog(int kind);
    void DeleteRow(int row);

    BOOL mixerPresent = FALSE;
    CSkinComboBox audioCombo{138};
    CSkinComboBox videoCombo{138};
    CRecorderSkinButton closeButton, minimizeButton, helpButton, recButton, stopButton, playButton, deleteButton,
        burnButton, settingButton, folderButton, inputButton;
    CSkinSpinButton timeSpin{135};
    CSkinListCtrl fileList;
    CSkinProgress recordProgress;
    CSpectrumMeter meter;
    CString folder;
    int seconds = 0, minutes = 0, hours = 0;
    CString outputPath = "sample.mp3";
    int activeTimeField = 0;
    int inputCable = 1;
    double elapsed = 0.0;
    unsigned int limitSeconds = 0;
    unsigned int maxSeconds = kMaxSeconds;
    int videoIndex = 0, audioIndex = 0;
    DWORD recordStartTick = 0;
    BOOL correctingFields = FALSE;
    CDisplayAwakeKeeper displayAwake;

    HICON icon = nullptr;
    CBitmap background;
    CBrush patternBrush;
    CMenu burnMenu, helpMenu;
};
