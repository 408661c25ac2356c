#pragma once
// The capture page's "Option" dialog. It works live: each change goes at once into the
// capture settings, or to the parent as WM_RECORD_SETTINGS_CHANGED (sent, so that the
// page re-opens devices or resizes the capture before the dialog goes on). Closing it
// changes nothing further.
#include "mfc/afxwin.h"

// Option dialog to capture page: wParam what changed, lParam its new value.
constexpr UINT WM_RECORD_SETTINGS_CHANGED = 1410;
enum RecordSettingChange {
    kChangedVideoDevice = 1,
    kChangedAudioDevice = 2,
    kChangedVideoType = 3,
    kChangedOutputType = 4,
};

class COptionDialog : public CDialog {
public:
    enum {
        IDD = 182,
        IDC_FORMAT = 1006,
        IDC_VIDEO_TYPE = 1007,
        IDC_VIDEO_DEVICE = 1008,
        IDC_SPLIT_SIZE = 1009,
        IDC_AUDIO_DEVICE = 1043,
        IDC_QUALITY = 1044,
        IDC_FORMAT_SETTING = 1090,
        IDC_OUTPUT_FOLDER = 1112,
        IDC_QUALITY_LABEL = 1118,
        IDC_VIDEO_SETTING = 1123,
        IDC_AUDIO_SETTING = 1124,
        IDC_BROWSE_FOLDER = 1125,
    };

    explicit COptionDialog(CWnd* parent = nullptr);

    CComboBox m_audioCombo;
    CComboBox m_videoCombo;
    CComboBox m_videoTypeCombo;
    CComboBox m_splitCombo;
    CComboBox m_qualityCombo;
    CComboBox m_formatCombo;
    CString m_outputFolder;
    CStringArray* m_videoNames = nullptr;  // the capture page's, refilled here
    CStringArray* m_audioNames = nullptr;
    int m_videoDeviceIndex = 0;
    int m_audioDeviceIndex = 0;
    CWnd* m_parent;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnSelChangeFormat();
    afx_msg void OnSelChangeQuality();
    afx_msg void OnSelChangeVideoType();
    afx_msg void OnSelChangeSplitSize();
    afx_msg void OnSelChangeVideoDevice();
    afx_msg void OnSelChangeAudioDevice();
    afx_msg void OnFormatSetting();
    afx_msg void OnVideoSetting();
    afx_msg void OnAudioSetting();
    afx_msg void OnBrowseOutputFolder();
    DECLARE_MESSAGE_MAP()

    void RefreshSplitAndVideoType();
    void EnableFormatControls(int format);

private:
    void FillDevices();
    void Notify(RecordSettingChange what, int value);
};

// The name of an AnalogVideoStandard bit ("LOCAL" for any other value).
const char* VideoStandardName(int standard);
// Writes the name of g_videoStandard to InputVideoStandard, HKCU then HKLM.
void SaveVideoStandardName();
