// CAboutDialog: the toolkit's own layout 100, the texts going into it and the link's look.
#include "ui/about_dialog.h"

namespace {

// Runs the About box from the program's dialog layout or, failing that, from one built here.
// DoModal makes that choice before the window exists. The base OnInitDialog then runs the data
// exchange, which ties m_link to its control and fills in the texts, and only after that are the
// icon, link look and caption set.
constexpr WORD kIconId = 1000;
constexpr WORD kStaticId = 0xFFFF;

// SS_NOPREFIX keeps an ampersand in a name or address as plain text, and SS_NOTIFY lets the link
// label receive clicks, which a static control otherwise passes through.
const DLGITEMLAYOUT kAboutItems[] = {
    {kIconId, "Static", "", SS_ICON | WS_VISIBLE, 0, 16, 16, 32, 32},
    {CAboutDialog::IDC_PRODUCT_NAME, "Static", "", SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 0, 64, 14, 250, 20},
    {CAboutDialog::IDC_PRODUCT_VERSION, "Static", "", SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 0, 64, 36, 250, 18},
    {kStaticId, "Static", "Copyright (C) kavrion", SS_LEFT | WS_VISIBLE, 0, 64, 58, 250, 18},
    {CAboutDialog::IDC_LINK, "Static", "", SS_LEFT | SS_NOTIFY | SS_NOPREFIX | WS_VISIBLE, 0, 64, 80, 250, 22},
    {IDOK, "Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 234, 114, 80, 26},
};
const DLGLAYOUT kAboutLayout = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 330, 152, "About", nullptr, nullptr, 9, kAboutItems,
    sizeof kAboutItems / sizeof kAboutItems[0]};

}  // namespace

CAboutDialog::CAboutDialog(CWnd* pParent) : CDialog(IDD, pParent) {}

// The built-in layout has its link label under IDC_LINK, so a different linkId relies on the
// program's own layout 100.
CAboutDialog::CAboutDialog(CWnd* pParent, UINT linkId, UINT addressStringId)
    : CDialog(IDD, pParent), m_linkId(linkId), m_addressStringId(addressStringId) {}

INT_PTR CAboutDialog::DoModal() {
    if (!FindDialogLayout(AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG), m_lpszTemplateName))
        InitModalIndirect(&kAboutLayout, m_pParentWnd);
    return CDialog::DoModal();
}

void CAboutDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, static_cast<int>(m_linkId), m_link);
    DDX_Text(pDX, IDC_PRODUCT_NAME, m_strProductName);
    DDX_Text(pDX, IDC_PRODUCT_VERSION, m_strProductVersion);
    DDX_Text(pDX, static_cast<int>(m_linkId), m_strLinkText);
}

BOOL CAboutDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // A program's own layout may have no item with this id; the icon step is then skipped.
    if (HWND icon = ::GetDlgItem(m_hWnd, kIconId)) {
        if (HICON program =
                ::LoadIcon(AfxFindResourceHandle(MAKEINTRESOURCE(IDI_PROGRAM), RT_ICON), MAKEINTRESOURCE(IDI_PROGRAM)))
            ::SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(program), 0);
    }
    // These calls need the base OnInitDialog to have attached m_link.
    m_link.SetLink(TRUE);
    m_link.SetTextColor(RGB(0, 0, 255));
    m_link.SetFontSize(12);
    m_link.SetFontUnderline(TRUE);
    m_link.SetLinkCursor(::LoadCursor(nullptr, IDC_HAND));
    CString address;
    address.LoadString(m_addressStringId);
    m_link.SetWindowText(address);
    SetWindowText(m_strProductName);
    return TRUE;
}
