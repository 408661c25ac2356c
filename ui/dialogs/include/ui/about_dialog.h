#pragma once
// CAboutDialog: the About box: the program's icon, product name and version,
// the maker's line and a link to the maker's web site (string 30) that opens
// in the browser when clicked. Its caption is the product name.
#include "mfc/afxwin.h"
#include "ui/link_label.h"

class CAboutDialog : public CDialog {
public:
    enum { IDD = 100, IDC_PRODUCT_NAME = 1035, IDC_PRODUCT_VERSION = 1036, IDC_LINK = 1114 };
    enum { IDS_WEB_ADDRESS = 30, IDI_PROGRAM = 128 };

    explicit CAboutDialog(CWnd* pParent = nullptr);

    // The program's own layout 100 when its resources hold one, else the toolkit's.
    INT_PTR DoModal() override;

    // Set by the caller before DoModal.
    CString m_strProductName;
    CString m_strProductVersion;
    CString m_strLinkText;

protected:
    // A program's own About box: the id of its link label and of the string with the address.
    CAboutDialog(CWnd* pParent, UINT linkId, UINT addressStringId);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CLinkLabel m_link;

private:
    UINT m_linkId = IDC_LINK;
    UINT m_addressStringId = IDS_WEB_ADDRESS;
};
