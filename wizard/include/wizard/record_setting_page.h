#pragma once
// The record setting page (136): recording time and quality, the work folder with its
// chooser, and the DVD resolution dialog (157) that warns when the processor is rated
// too slow for the resolution chosen.
#include "ui/folder_browser.h"
#include "wizard/wizard_controls.h"
#include "wizard/wizard_page.h"
#include "wizard/wizard_resource.h"

// The text of a quality option (0..2) for a single- or dual-layer disc.
CString QualityOptionText(int quality, BOOL dualLayer);
// Whether choosing the resolution (0..2) deserves the slow-processor warning.
BOOL ResolutionTooFastForCpu(int resolution, int cpuRating);

// The wizard's check of a folder chosen in the folder chooser: 0 the folder exists or was
// created, -1 the user declined to create it, 1 invalid, 2 not created (both reported).
int WizardValidateOrCreateFolder(const char* path);

// The folder chooser that checks with the wizard's own texts.
class CWizardFolderBrowser : public CFolderBrowser {
public:
    using CFolderBrowser::CFolderBrowser;

protected:
    int CheckFolder(const char* path) override { return WizardValidateOrCreateFolder(path); }
};

class CWizardDvdSettingDialog : public CDialog {
public:
    explicit CWizardDvdSettingDialog(CWnd* parent = nullptr) : CDialog(IDD_DVD_SETTING, parent) {}
    int m_resolution = 0;
    int m_lineFamily = 1;
    int m_enabled = 1;
    int m_cpuRating = 2;

    afx_msg void OnMiddle();
    afx_msg void OnHigh();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    void WarnWhenTooFast(int resolution);
};

class CRecordSettingPage : public CWizardPageDialog {
public:
    CRecordSettingPage();
    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

    afx_msg void OnDvdSetting();
    afx_msg void OnBrowseTempFolder();
    CString m_folder;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    DECLARE_MESSAGE_MAP()

private:
    CWizardSkinButton m_dvdSetting;
    CWizardSkinButton m_browse;
};
