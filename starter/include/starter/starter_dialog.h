#pragma once
// CStarterDialog: the starter's borderless window with three buttons that start
// the wizard, the advanced mode or the audio recorder, and then close the starter.
#include "mfc/afxwin.h"
#include "starter/starter_button.h"

class CStarterDialog : public CDialog {
public:
    enum { IDD = 102 };
    enum { IDC_WIZARD = 1000, IDC_ADVANCED = 1001, IDC_RECORDER = 1002 };
    enum { IDI_STARTER = 128, IDR_BACKGROUND = 129, IDB_BIG_BUTTON = 130, IDB_EXIT_BUTTON = 131 };
    enum { IDM_ABOUT = 16, kCloseTimer = 100, kWidth = 788, kHeight = 600 };

    // title: the window's title; appPath: the installation folder with a final '/'.
    CStarterDialog(const CString& title, const CString& appPath, CWnd* pParent = nullptr);
    ~CStarterDialog() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnWizardMode();
    afx_msg void OnAdvancedMode();
    afx_msg void OnAudioRecorder();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    // Starts the program of the installation folder; the starter closes after
    // `closeAfterMs`, or stays with a message when the program cannot start.
    void Launch(const char* program, UINT closeAfterMs);
    void EnableLaunchButtons(BOOL enable);

    CString m_title;
    CString m_appPath;
    HICON m_hIcon = nullptr;
    HBITMAP m_background = nullptr;
    HBRUSH m_patternBrush = nullptr;
    CStarterButton m_buttons[4];
};
