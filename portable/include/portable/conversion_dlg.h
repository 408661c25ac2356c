#pragma once
// CConversionDlg: Portavid's window. Lists the files to convert, offers the profiles
// of the mode (PSP or iPod) and format, and converts the files one after another on
// a worker thread with the outside encoder, showing the progress.
#include <memory>

#include "mfc/afxcmn.h"
#include "mfc/afxwin.h"
#include "portable/conversion_job.h"
#include "portable/media_file_list.h"

class CConversionDlg : public CDialog {
public:
    enum { IDD = 102 };
    enum {
        IDC_FILE_LIST = 1000,
        IDC_ADD = 1001,
        IDC_REMOVE = 1002,
        IDC_OUTPUT_FOLDER = 1004,
        IDC_CHANGE = 1005,
        IDC_CLOSE = 1006,
        IDC_PROFILE = 1009,
        IDC_START = 1010,
        IDC_PROGRESS = 1011,
        IDC_INPUT_NAME = 1014,
        IDC_PERCENT = 1015,
        IDC_MP4 = 1016,
        IDC_AVC = 1017,
        IDC_OUTPUT_NAME = 1021,
    };
    enum { IDM_ABOUT = 16, IDD_ABOUT = 100, IDI_PORTAVID = 128, kListTimer = 100 };

    explicit CConversionDlg(CWnd* pParent = nullptr);
    ~CConversionDlg() override;

    // Set by the application before the dialog opens.
    portable::PlayerMode m_mode = portable::PlayerMode::Psp;
    CString m_listFile;

    // Adds the existing files named one a line in the list file (CR LF lines too).
    void LoadFileList(const char* path);
    // The duration of a media file in seconds; 0 when the probe fails.
    static double QueryDuration(const char* path);

    CMediaFileList& FileList() { return m_list; }
    const CString& OutputRoot() const { return m_outputRoot; }
    const CString& OutputFolder() const { return m_outputFolder; }
    const CString& EncoderPath() const { return m_encoderPath; }
    BOOL IsConverting() const { return m_job != nullptr; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    void OnOK() override {}

    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnAdd();
    afx_msg void OnRemove();
    afx_msg void OnChange();
    afx_msg void OnCloseButton();
    afx_msg void OnStart();
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnMp4();
    afx_msg void OnAvc();
    afx_msg void OnListDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnRowStarted(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRowFailed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFinished(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void InitColumns();
    void SetupPaths();
    void FillProfiles();
    void EnableControls(BOOL on);
    void SetOutputFolder(const CString& folder);
    // Ends a running conversion: the encoder gets one second, then is ended.
    void StopConversion();
    void JoinWorker();
    void ShowProgress(int bar, int percent);

    CMediaFileList m_list;
    CComboBox m_profileBox;
    CProgressCtrl m_progress;
    HICON m_hIcon = nullptr;
    int m_format = -1;  // 0 mp4, 1 avc; -1 until the first OnMp4
    CString m_appPath;
    CString m_outputRoot;
    CString m_outputFolder;
    CString m_encoderPath;
    std::unique_ptr<portable::ConversionJob> m_job;
    CWinThread* m_worker = nullptr;
};
