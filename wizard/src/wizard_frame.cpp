// The wizard frame: its page list, showing pages, and the Back, Next, Finish and Cancel procedures.
#include "wizard/wizard_frame.h"

#include "wizard/wizard_resource.h"

BEGIN_MESSAGE_MAP(CWizardFrameDialog, CDialog)
ON_BN_CLICKED(IDC_WIZARD_BACK, OnBackClicked)
ON_BN_CLICKED(IDC_WIZARD_NEXT, OnNextClicked)
ON_BN_CLICKED(IDC_WIZARD_FINISH, OnFinishClicked)
ON_BN_CLICKED(IDC_WIZARD_CANCEL, OnCancelClicked)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
// A null position gives a null page, which is what GoBack and GoNext get when they step past an
// end of the list. The cast holds because AddPage is what fills the list.
CWizardPageDialog* PageAt(const CObList& list, POSITION pos) {
    return pos ? static_cast<CWizardPageDialog*>(list.GetAt(pos)) : nullptr;
}
}  // namespace

// The 10 is the list's allocation step, not a limit; the main dialog adds twelve pages.
CWizardFrameDialog::CWizardFrameDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent), m_pages(10) {}

CWizardFrameDialog::~CWizardFrameDialog() = default;

// The order of the calls is the order Back and Next follow by default. The list holds plain
// pointers and never deletes them, so the caller must keep the pages alive as long as the dialog
// runs.
void CWizardFrameDialog::AddPage(CWizardPageDialog* page, UINT dialogId) {
    page->SetDialogId(dialogId);
    m_pages.AddTail(page);
}

POSITION CWizardFrameDialog::Find(const CWizardPageDialog* page) const {
    for (POSITION pos = m_pages.GetHeadPosition(); pos; m_pages.GetNext(pos))
        if (PageAt(m_pages, pos) == page) return pos;
    return nullptr;
}

CWizardPageDialog* CWizardFrameDialog::FindPage(UINT dialogId) const {
    for (POSITION pos = m_pages.GetHeadPosition(); pos; m_pages.GetNext(pos))
        if (PageAt(m_pages, pos)->GetDialogId() == dialogId) return PageAt(m_pages, pos);
    return nullptr;
}

// Gives null until a page has been shown, and also while ShowPage is between two pages.
CWizardPageDialog* CWizardFrameDialog::GetCurrentPage() const {
    for (POSITION pos = m_pages.GetHeadPosition(); pos; m_pages.GetNext(pos))
        if (PageAt(m_pages, pos)->IsActive()) return PageAt(m_pages, pos);
    return nullptr;
}

CWizardPageDialog* CWizardFrameDialog::GetFirstPage() const {
    return m_pages.IsEmpty() ? nullptr : static_cast<CWizardPageDialog*>(m_pages.GetHead());
}

CWizardPageDialog* CWizardFrameDialog::GetLastPage() const {
    return m_pages.IsEmpty() ? nullptr : static_cast<CWizardPageDialog*>(m_pages.GetTail());
}

BOOL CWizardFrameDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// Returns FALSE when the page cannot be created or prepared, or when the current page refuses to
// leave. The new page is created before the old one is touched, so in each of these cases the old
// one stays on screen.
BOOL CWizardFrameDialog::ShowPage(CWizardPageDialog* page) {
    if (!page) return FALSE;
    // A page's window is made the first time it is shown and then only hidden, so its controls
    // keep their contents between visits.
    if (!page->IsCreated()) {
        page->AttachFrame(this);
        if (!page->Create(page->GetDialogId(), this)) return FALSE;
        page->SetCreated(TRUE);
        if (!page->OnInitPage()) return FALSE;
    }
    if (CWizardPageDialog* current = GetCurrentPage(); current && current != page) {
        if (!current->OnKillActive()) return FALSE;
        current->ShowWindow(SW_HIDE);
        current->SetActive(FALSE);
    }
    // Without a placeholder the page goes to the top left corner. Its own size is kept in both
    // cases.
    CRect place(0, 0, 0, 0);
    if (CWnd* placeholder = GetDlgItem(m_placeholderId)) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    page->SetWindowPos(nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    page->EnableWindow(TRUE);
    page->ShowWindow(SW_SHOW);
    page->Invalidate(TRUE);
    // Paints the page at once, so it is visible while OnSetActive does slow work such as opening
    // the preview.
    page->UpdateWindow();
    // The page is marked active only afterwards, so on a change of page GetCurrentPage returns
    // null during this call.
    page->OnSetActive();
    page->SetActive(TRUE);
    return TRUE;
}

void CWizardFrameDialog::ShowPageById(UINT dialogId) {
    if (CWizardPageDialog* page = FindPage(dialogId)) ShowPage(page);
}

void CWizardFrameDialog::EnableButton(int id, BOOL enable) {
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(enable);
}

// The page answers -1 to stay, 0 for its neighbour in the list, or the dialog id of the page to
// show. An unknown id, or 0 on the first page, gives no target and nothing happens.
void CWizardFrameDialog::GoBack() {
    CWizardPageDialog* current = GetCurrentPage();
    if (!current) return;
    const int answer = current->OnWizardBack();
    if (answer == -1) return;
    CWizardPageDialog* target = nullptr;
    if (answer != 0) {
        target = FindPage(static_cast<UINT>(answer));
    } else if (POSITION pos = Find(current)) {
        m_pages.GetPrev(pos);
        target = PageAt(m_pages, pos);
    }
    if (!target || !ShowPage(target)) return;
    if (target == GetFirstPage()) {
        EnableBack(FALSE);
        EnableFinish(FALSE);
    }
    // Runs after the target's OnSetActive and so overrides a Next that the page turned off there.
    EnableNext(TRUE);
}

// Takes the same answers as GoBack, with 0 meaning the following page.
void CWizardFrameDialog::GoNext() {
    CWizardPageDialog* current = GetCurrentPage();
    if (!current) return;
    const int answer = current->OnWizardNext();
    if (answer == -1) return;
    CWizardPageDialog* target = nullptr;
    if (answer != 0) {
        target = FindPage(static_cast<UINT>(answer));
    } else if (POSITION pos = Find(current)) {
        m_pages.GetNext(pos);
        target = PageAt(m_pages, pos);
    }
    if (!target || !ShowPage(target)) return;
    if (target == GetLastPage()) EnableNext(FALSE);
    EnableBack(TRUE);
}

void CWizardFrameDialog::RunFinishProcedure() {
    CWizardPageDialog* current = GetCurrentPage();
    if (current && !current->OnKillActive()) return;
    for (POSITION pos = m_pages.GetHeadPosition(); pos; m_pages.GetNext(pos)) {
        CWizardPageDialog* page = PageAt(m_pages, pos);
        // Pages that were never shown have no window and are not asked. The first refusal keeps
        // the dialog open, though the pages before it have already run their finish step.
        if (page->IsCreated() && !page->OnWizardFinish()) return;
    }
    UpdateData(TRUE);
    EndDialog(IDC_WIZARD_FINISH);
}

void CWizardFrameDialog::RunCancelProcedure() {
    for (POSITION pos = m_pages.GetHeadPosition(); pos; m_pages.GetNext(pos)) {
        CWizardPageDialog* page = PageAt(m_pages, pos);
        if (page->IsCreated() && !page->OnWizardCancel()) return;
    }
    // Calls CDialog directly: the main dialog overrides OnCancel to come here, so a virtual call
    // would never end.
    CDialog::OnCancel();
}

void CWizardFrameDialog::OnDestroy() {
    for (POSITION pos = m_pages.GetHeadPosition(); pos; m_pages.GetNext(pos)) {
        CWizardPageDialog* page = PageAt(m_pages, pos);
        if (!page->IsCreated() || !page->OnKillActive()) continue;
        page->OnDestroyPage();
        page->DestroyWindow();
        // The page object outlives its window; with the flag cleared, a later ShowPage would
        // create the window again.
        page->SetCreated(FALSE);
        page->SetActive(FALSE);
    }
    CDialog::OnDestroy();
}
