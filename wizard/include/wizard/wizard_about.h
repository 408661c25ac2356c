#pragma once
// CWizardAboutDialog: the suite's title, the product version and the maker's address
// as a link (layout 100).
#include "mfc/afxwin.h"
#include "ui/link_label.h"

class CWizardAboutDialog : public CDialog {
public:
    static constexpr const char* kVersion = "3.0.16";
    explicit CWizardAboutDialog(CWnd* parent = nullptr);

    CString m_titleText;    // control 1035
    CString m_versionText;  // control 1036
    CString m_linkText;     // control 1065

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

    CLinkLabel m_link;
};
