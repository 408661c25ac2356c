// CStarterAboutDialog: the texts and the link's look.
#include "starter/starter_about.h"

namespace {
constexpr char kVersion[] = "3.0.16";
}

CStarterAboutDialog::CStarterAboutDialog(const CString& title, CWnd* pParent) : CDialog(IDD, pParent), m_title(title) {}

BOOL CStarterAboutDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_title);
    SetDlgItemText(IDC_TITLE, m_title);
    CString version, address;
    version.LoadString(IDS_PRODUCT_VERSION);
    // With the string "Product Version" this shows "Product Version : 3.0.16"; only the label
    // comes from the string table, the number is compiled in.
    SetDlgItemText(IDC_VERSION, version + " : " + kVersion);
    address.LoadString(IDS_MAKER_ADDRESS);
    // The link object takes over the dialog's control here, so its look and its text can be set
    // only after this line.
    m_link.SubclassDlgItem(IDC_LINK, this);
    m_link.SetLink(TRUE)
        .SetTextColor(RGB(0, 0, 255))
        .SetFontSize(12)
        .SetFontUnderline(TRUE)
        .SetLinkCursor(::LoadCursor(nullptr, IDC_HAND));
    m_link.SetWindowText(address);
    return TRUE;
}
