#pragma once
// The option dialog's per-format "Setting" dialogs: the DVD resolution (DVD and
// long-play DVD), the AVI compressors and the WMV header texts. Each is loaded from
// the capture settings by its caller and stored back only after IDOK.
#include "mfc/afxwin.h"

class CDvdResolutionDialog : public CDialog {
public:
    enum { IDD = 157, IDC_RES_LOW = 1024, IDC_RES_FULL = 1026, IDC_RES_HIGH = 1027 };

    explicit CDvdResolutionDialog(CWnd* parent = nullptr);

    int m_resolution = -1;  // 0 to 2: the radio group of 1024, 1026, 1027
    int m_lineFamily = 1;   // 1 the 525-line sizes, anything else the 625-line ones
    BOOL m_highAllowed = TRUE;
    int m_cpuClass = 0;  // 0 to 2

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnClickedHigh();
    afx_msg void OnClickedFull();
    afx_msg void OnClickedLow() {}
    DECLARE_MESSAGE_MAP()

private:
    void WarnSlowCpu();
};

class CAviCodecDialog : public CDialog {
public:
    enum { IDD = 173, IDC_VIDEO_CODEC = 1006, IDC_AUDIO_CODEC = 1007 };

    explicit CAviCodecDialog(CWnd* parent = nullptr);

    CComboBox m_videoCombo;
    CComboBox m_audioCombo;
    int m_audioIndex = -1;  // combo index: 0 no compressor, i + 1 compressor i
    int m_videoIndex = -1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CWmvInfoDialog : public CDialog {
public:
    enum {
        IDD = 183,
        IDC_WMV_TITLE = 1112,
        IDC_WMV_AUTHOR = 1113,
        IDC_WMV_COPYRIGHT = 1115,
        IDC_WMV_DESCRIPTION = 1116,
        IDC_WMV_OK = 1035,
        kShortLimit = 98,
        kDescriptionLimit = 1022,
    };

    explicit CWmvInfoDialog(CWnd* parent = nullptr);

    CString m_author;
    CString m_copyright;
    CString m_description;
    CString m_title;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnClickedOk();
    DECLARE_MESSAGE_MAP()
};

// Runs the setting dialog of the current output format and stores its result.
void RunFormatSettingDialog(CWnd* parent);
