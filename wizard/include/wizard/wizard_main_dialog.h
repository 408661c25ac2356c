#pragma once
// CWizardMainDialog: the wizard's main window (dialog 102), the frame with its skinned
// buttons and step strip. It finds the writers and chooses the first page, reads the
// device settings, keeps the screen saver and sleep away while it lives, and runs the
// pre-close step before every Cancel, Finish and close. CWizardPages holds the twelve
// pages in the order the frame lists them.
#include "wizard/device_pages.h"
#include "wizard/record_burn_page.h"
#include "wizard/record_setting_page.h"
#include "wizard/test_pages.h"
#include "wizard/wizard_controls.h"
#include "wizard/wizard_frame.h"
#include "wizard/writer_pages.h"
#include "ui/system_helpers.h"

struct CWizardPages {
    CNoWriterPage noWriter;
    CSelectWriterPage selectWriter;
    CInsertDiscPage insertDisc;
    CSelectVideoDevicePage videoDevice;
    CConnectDevicePage connectDevice;
    CNoCaptureDevicePage noCaptureDevice;
    CSelectCaptureDevicePage captureDevice;
    CVideoTestPage videoTest;
    CAudioTestPage audioTest;
    CAudioTestPage2 audioTest2;
    CRecordSettingPage recordSetting;
    CRecordBurnPage recordBurn;

    // Sets each page's step caption and adds the pages to the frame in order.
    void AddTo(CWizardFrameDialog& frame);
};

class CWizardMainDialog : public CWizardFrameDialog {
public:
    explicit CWizardMainDialog(CWnd* parent = nullptr);
    ~CWizardMainDialog() override;

    void SetStepNumber(int n) override;
    void ShowFinishButton(BOOL show) override;
    // FALSE when the current page wants the wizard to stay open.
    BOOL PreClose();
    // Registers the three filter modules with regsvr32, detached.
    static void RegisterFilters();
    // The page the main window showed first.
    UINT FirstPageId() const { return m_firstPage; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnMainCancel();
    afx_msg void OnMainFinish();
    DECLARE_MESSAGE_MAP()

private:
    void LayOut();
    void ChooseFirstPage();
    void ReadSettings();

    CWizardSkinButton m_back, m_next, m_finish, m_cancel;
    CStripButton m_steps;
    CBitmap m_framePicture;
    HICON m_icon = nullptr;
    CDisplayAwakeKeeper m_displayAwake;
    UINT m_firstPage = 0;
};
