#pragma once
// The starter's About box: its title, the product version and the maker's address.
#include "mfc/afxwin.h"
#include "ui/link_label.h"

class CStarterAboutDialog : public CDialog {
public:
    enum { IDD = 100, IDC_TITLE = 1035, IDC_VERSION = 1036, IDC_LINK = 1114 };
    enum { IDS_MAKER_ADDRESS = 104, IDS_PRODUCT_VERSION = 105 };

    CStarterAboutDialog(const CString& title, CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;

private:
    CString m_title;
    CLinkLabel m_link;
};
