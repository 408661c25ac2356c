// The main window's three pages: the capture page and the two hosted components.
#include "app_globals.h"
#include "capture_settings.h"
#include "main_dialog.h"

// On the capture page already, the button only asks that page to refresh. Otherwise LeavePage
// decides first, and a refusal leaves page number and buttons as they were.
void CMainDialog::OnCapture() {
    if (m_page == 0) {
        if (CPageDialog* capture = FindPage(kCapturePageKey))
            if (capture->GetSafeHwnd()) capture->SendMessage(WM_RECORD_REFRESH);
        return;
    }
    if (!LeavePage()) return;
    m_page = 0;
    g_currentPage = 0;
    UpdatePageButtons();
    SetActivePage(kCapturePageKey);
}

void CMainDialog::OnEdit() {
    CWaitCursor wait;
    if (m_page == 1 || !LeavePage()) return;
    m_page = 1;
    g_currentPage = 1;
    UpdatePageButtons();
    // The first visit creates the editor and gives it its part of the project; later visits only
    // show it. NewComponent leaves it hidden, so it appears after loading.
    if (!m_editor) {
        CreateEditor();
        LoadProjectPart(m_projectPath, 1);
    }
    if (m_editor) m_editor->Show(TRUE);
}

void CMainDialog::OnBurn() {
    CWaitCursor wait;
    if (m_page == 2 || !LeavePage()) return;
    m_page = 2;
    g_currentPage = 2;
    UpdatePageButtons();
    if (!m_burner) {
        CreateBurner();
        LoadProjectPart(m_projectPath, 2);
    }
    if (m_burner) m_burner->Show(TRUE);
}

// Hides the current page, or returns FALSE when its component is busy, and the caller must then
// stay. A component that could not be created does not hold the user back.
BOOL CMainDialog::LeavePage() {
    switch (m_page) {
        case 0:
            HideActivePage();
            return TRUE;
        case 1:
        case 2: {
            IPackComponent* component = m_page == 1 ? m_editor : m_burner;
            if (!component) return TRUE;
            if (component->IsBusy(0)) return FALSE;
            component->Show(FALSE);
            return TRUE;
        }
        default:
            return TRUE;
    }
}

// Any number other than 1 or 2 leads to the capture page.
void CMainDialog::ShowSavedPage() {
    if (g_currentPage == 1) OnEdit();
    else if (g_currentPage == 2) OnBurn();
    else OnCapture();
}

void CMainDialog::ShowCapturePage() {
    // Asks both components, not just the one on show as LeavePage does.
    for (IPackComponent* component : {m_editor, m_burner}) {
        if (!component) continue;
        if (component->IsBusy(0)) return;
        component->Show(FALSE);
    }
    HideActivePage();
    m_page = 0;
    g_currentPage = 0;
    UpdatePageButtons();
    SetActivePage(kCapturePageKey);
}

void CMainDialog::UpdatePageButtons() {
    // The order follows the page numbers: 0 capture, 1 editor, 2 burner. The handle checks allow a
    // call before the buttons exist.
    CSkinButton* pages[] = {&m_btnCapture, &m_btnEdit, &m_btnBurn};
    for (CSkinButton* button : pages)
        if (button->GetSafeHwnd()) button->SetState(0);
    if (m_page >= 0 && m_page < 3 && pages[m_page]->GetSafeHwnd()) pages[m_page]->SetState(2);
}
