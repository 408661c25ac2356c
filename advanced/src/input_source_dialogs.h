#pragma once
// The "Video Setting" dialogs: which input of the analog capture device feeds the
// picture, and the device's own property pages. Each click routes at once on the open
// graph of g_captureEngine; OK and Cancel only close. 137 is for devices with a TV
// tuner, 340 for the others.
#include "mfc/afxwin.h"

class CInputSourceDialog : public CDialog {
public:
    enum {
        IDD = 137,
        IDC_INPUT_COMPOSITE = 1019,
        IDC_INPUT_SVIDEO = 1020,
        IDC_INPUT_TV = 1021,
        IDC_TUNER_PROPERTIES = 1051,
        IDC_DEVICE_PROPERTIES = 1066,
    };

    explicit CInputSourceDialog(CWnd* parent = nullptr);

    int m_input;  // radio index: 0 TV, 1 composite, 2 S-Video

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnTv();
    afx_msg void OnComposite();
    afx_msg void OnSVideo();
    afx_msg void OnControl();
    afx_msg void OnTunerProperties();
    DECLARE_MESSAGE_MAP()
};

class CInputSourceDialog2 : public CDialog {
public:
    enum { IDD = 340, IDC_INPUT_COMPOSITE = 1019, IDC_INPUT_SVIDEO = 1020, IDC_DEVICE_PROPERTIES = 1115 };

    explicit CInputSourceDialog2(CWnd* parent = nullptr);

    int m_input;  // radio index: 0 composite, 1 S-Video

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnComposite();
    afx_msg void OnSVideo();
    afx_msg void OnControl();
    DECLARE_MESSAGE_MAP()
};
