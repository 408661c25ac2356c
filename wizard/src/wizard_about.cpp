#include "wizard/wizard_about.h"

#include "wizard/wizard_globals.h"
#include "wizard/wizard_resource.h"

BEGIN_MESSAGE_MAP(CWizardAboutDialog, CDialog)
END_MESSAGE_MAP()

CWizardAboutDialog::CWizardAboutDialog(CWnd* parent) : CDialog(IDD_WIZARD_ABOUT, parent) {
    m_titleText = g_suiteTitle;
    m_versionText = WizardString(IDS_PRODUCT_VERSION, "Product Version") + " : " + kVersion;
    m_linkText = WizardString(IDS_MAKER_ADDRESS);
}

void CWizardAboutDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ABOUT_LINK, m_link);
    DDX_Text(pDX, IDC_ABOUT_TITLE, m_titleText);
    DDX_Text(pDX, IDC_ABOUT_VERSION, m_versionText);
    DDX_Text(pDX, IDC_ABOUT_LINK, m_linkText);
}

BOOL CWizardAboutDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(g_suiteTitle);
    m_link.SetLink(TRUE).SetTextColor(0xFF0000).SetFontSize(12).SetFontUnderline(TRUE).SetLinkCursor(
        ::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
}
