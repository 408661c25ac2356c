#pragma once
// The splash window shown while the advanced mode starts: JPEG 9144 (600 x 430),
// centred on the work area; it closes itself one second after its timer 100 is
// started. It runs on the main thread (widgets live there), modeless.
#include "mfc/afxwin.h"

class CSplashDialog : public CDialog {
public:
    enum { IDD = 165, kTimerClose = 100, kWidth = 600, kHeight = 430 };

    CSplashDialog();
    ~CSplashDialog() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void PostNcDestroy() override;
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    HBITMAP m_picture = nullptr;
};

// Creates and shows the splash (when none is up) into g_splashDialog; the splash
// deletes itself when it closes and clears g_splashDialog.
void ShowSplash();
