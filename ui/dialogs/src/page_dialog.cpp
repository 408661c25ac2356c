// CPageDialog: a page's own set-up, and the click on its surface that moves
// the whole window.
#include "ui/page_dialog.h"

#include "ui/page_container_dialog.h"

BEGIN_MESSAGE_MAP(CPageDialog, CDialog)
ON_WM_LBUTTONDOWN()
ON_WM_PAINT()
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CPageDialog::CPageDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_nKey(static_cast<int>(nIDTemplate)) {}
CPageDialog::CPageDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : CDialog(lpszTemplateName, pParentWnd), m_nKey(0) {}
CPageDialog::~CPageDialog() = default;

BOOL CPageDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowPos(nullptr, 0, 0, kPageWidth, kPageHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void CPageDialog::OnLButtonDown(UINT, CPoint point) {
    Default();
    // As if the container's caption had been grabbed: the whole window moves.
    if (m_pContainer && m_pContainer->GetSafeHwnd()) {
        ClientToScreen(&point);
        ::PostMessage(m_pContainer->m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    }
}

void CPageDialog::OnPaint() { Default(); }

void CPageDialog::OnNcDestroy() {
    // A window that went with its container's is no longer created.
    m_bCreated = FALSE;
    m_bActive = FALSE;
    CDialog::OnNcDestroy();
}
