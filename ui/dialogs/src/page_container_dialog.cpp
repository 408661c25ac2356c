// CPageContainerDialog: showing and hiding pages, Back, Next, Finish and
// Cancel, and the pages' destruction with the container.
#include "ui/page_container_dialog.h"

#include <vector>

namespace {

// Runs a wizard-like set of pages in one container window. AddPage lists pages without creating
// their windows; ShowPage creates a page when it is first shown, asks the active one to give way
// through HideActivePage, then places and activates the new one. Back and Next ask the active page
// where to go, and the m_bActive flag on the pages, not a stored index, tells which one is
// current. PagesOf copies the page pointers so that a walk does not depend on the list while page
// callbacks run.
std::vector<CPageDialog*> PagesOf(const CTypedPtrList<CPtrList, CPageDialog*>& list) {
    std::vector<CPageDialog*> pages;
    for (POSITION pos = list.GetHeadPosition(); pos;) pages.push_back(list.GetNext(pos));
    return pages;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPageContainerDialog, CDropDialog)
ON_COMMAND(CPageContainerDialog::IDC_BACK, OnBack)
ON_COMMAND(CPageContainerDialog::IDC_NEXT, OnNext)
ON_COMMAND(CPageContainerDialog::IDC_FINISH, OnFinish)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPageContainerDialog::CPageContainerDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : CDropDialog(nIDTemplate, pParentWnd), m_pages(10) {}
// The 10 is the list's block size, the number of nodes it allocates at a time; the list starts
// empty.
CPageContainerDialog::CPageContainerDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : CDropDialog(lpszTemplateName, pParentWnd), m_pages(10) {}
CPageContainerDialog::~CPageContainerDialog() = default;

// The base versions accept and do nothing: a caller gets TRUE, yet the MediaFileInfo or bitmap is
// left untouched unless a derived class fills it.
BOOL CPageContainerDialog::OnAddMediaFile(LPCSTR, MediaFileInfo*) { return TRUE; }
BOOL CPageContainerDialog::OnAddMediaPath(LPCSTR) { return TRUE; }
BOOL CPageContainerDialog::OnMakeThumbnail(CString, HBITMAP*, int, int) { return TRUE; }

BOOL CPageContainerDialog::OnInitDialog() {
    CDropDialog::OnInitDialog();
    // Dialog navigation keys reach the pages' controls.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    SetWindowPos(nullptr, 0, 0, kContainerWidth, kContainerHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// The key is also the dialog template's resource id in ShowPage. 0 and -1 are special answers of
// the pages' Back and Next handlers, so a page reached by key needs another value. With equal keys
// FindPage returns the page added first.
void CPageContainerDialog::AddPage(CPageDialog* page, int key) {
    if (!page) return;
    page->m_nKey = key;
    m_pages.AddTail(page);
}

// ---- queries ----

CPageDialog* CPageContainerDialog::FindPage(int key) const {
    for (CPageDialog* page : PagesOf(m_pages))
        if (page->m_nKey == key) return page;
    return nullptr;
}

CPageDialog* CPageContainerDialog::GetActivePage() const {
    for (CPageDialog* page : PagesOf(m_pages))
        if (page->m_bActive) return page;
    return nullptr;
}

int CPageContainerDialog::GetActivePageId() const {
    CPageDialog* active = GetActivePage();
    return active ? active->m_nKey : 0;
}

CPageDialog* CPageContainerDialog::GetFirstPage() const { return m_pages.IsEmpty() ? nullptr : m_pages.GetHead(); }
CPageDialog* CPageContainerDialog::GetLastPage() const { return m_pages.IsEmpty() ? nullptr : m_pages.GetTail(); }

int CPageContainerDialog::GetPageIndex(const CPageDialog* page) const {
    const std::vector<CPageDialog*> pages = PagesOf(m_pages);
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i] == page) return static_cast<int>(i);
    return -1;
}

int CPageContainerDialog::GetActiveIndex() const {
    CPageDialog* active = GetActivePage();
    return active ? GetPageIndex(active) : -1;
}

CPageDialog* CPageContainerDialog::GetPageAt(int index) const {
    const std::vector<CPageDialog*> pages = PagesOf(m_pages);
    return index >= 0 && index < static_cast<int>(pages.size()) ? pages[static_cast<size_t>(index)] : nullptr;
}

CPageDialog* CPageContainerDialog::GetNextPage() const {
    int active = GetActiveIndex();
    // Without an active page the index is -1, and adding 1 would name the first page; hence the
    // test.
    return active < 0 ? nullptr : GetPageAt(active + 1);
}

// ---- showing ----

BOOL CPageContainerDialog::ShowPage(CPageDialog* page) {
    if (!page) return FALSE;
    // Creating comes before hiding, so a page whose window cannot be created leaves the current
    // one on show.
    if (!page->m_bCreated) {
        if (!page->Create(MAKEINTRESOURCE(page->m_nKey), this)) return FALSE;
        page->m_bCreated = TRUE;
        // Create has already run the page's OnInitDialog, without m_pContainer set by this call;
        // set-up that needs the container belongs in OnCreatePage.
        page->m_pContainer = this;
        if (!page->OnCreatePage()) return FALSE;
    }
    if (!HideActivePage()) return FALSE;

    CRect place(0, 0, 0, 0);
    HWND placeholder = m_nPlaceholderId ? ::GetDlgItem(m_hWnd, static_cast<int>(m_nPlaceholderId)) : nullptr;
    if (placeholder) {
        ::GetWindowRect(placeholder, &place);
        ScreenToClient(&place);
    }
    page->SetWindowPos(nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    page->EnableWindow(TRUE);
    page->ShowWindow(SW_SHOW);
    page->Invalidate(TRUE);
    page->UpdateWindow();
    // m_bActive is still FALSE during this call, so GetActivePage does not find the page from
    // within its own OnSetActive.
    page->OnSetActive();
    page->m_bActive = TRUE;
    return TRUE;
}

BOOL CPageContainerDialog::HideActivePage() {
    CPageDialog* active = GetActivePage();
    if (!active) return TRUE;
    if (!active->OnKillActive()) return FALSE;
    active->ShowWindow(SW_HIDE);
    active->m_bActive = FALSE;
    return TRUE;
}

void CPageContainerDialog::SetActivePage(int key) {
    if (CPageDialog* page = FindPage(key)) ShowPage(page);
}

BOOL CPageContainerDialog::SwitchToPage(int key) {
    CPageDialog* page = FindPage(key);
    // With the old page hidden here, the HideActivePage inside ShowPage finds none active and does
    // not ask OnKillActive again.
    if (!page || !HideActivePage()) return FALSE;
    return ShowPage(page);
}

BOOL CPageContainerDialog::ShowPageAt(int index) { return ShowPage(GetPageAt(index)); }

void CPageContainerDialog::ShowFirstPage() {
    CPageDialog* first = GetFirstPage();
    if (!first) return;
    ShowPage(first);
    // A single page is first and last at once, so it gets Finish instead of Next.
    const BOOL single = GetPageCount() == 1;
    EnableButton(IDC_BACK, FALSE);
    EnableButton(IDC_FINISH, single);
    EnableButton(IDC_NEXT, !single);
}

void CPageContainerDialog::ShowNextPage() {
    CPageDialog* next = GetNextPage();
    if (!next) return;
    ShowPage(next);
    EnableButton(IDC_BACK, TRUE);
}

void CPageContainerDialog::SetTitle(UINT stringId) {
    CString text;
    text.LoadString(stringId);
    SetWindowText(text);
}

void CPageContainerDialog::SetFinishText(UINT stringId) {
    CString text;
    text.LoadString(stringId);
    SetDlgItemText(IDC_FINISH, text);
}

void CPageContainerDialog::EnableButton(int id, BOOL enable) {
    if (HWND button = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(button, enable);
}

// ---- navigation ----

void CPageContainerDialog::OnBack() {
    CPageDialog* active = GetActivePage();
    if (!active) return;
    const int answer = active->OnWizardBack();
    if (answer == -1) return;
    // 0 means the previous page in list order, another value the key of the page to show. From the
    // first page the index becomes -1, GetPageAt gives NULL and nothing changes.
    CPageDialog* target = answer ? FindPage(answer) : GetPageAt(GetPageIndex(active) - 1);
    if (!target || !ShowPage(target)) return;
    if (target == GetFirstPage()) {
        EnableButton(IDC_BACK, FALSE);
        EnableButton(IDC_FINISH, FALSE);
    }
    EnableButton(IDC_NEXT, TRUE);
    EnableButton(IDC_FINISH, FALSE);
}

void CPageContainerDialog::OnNext() {
    CPageDialog* active = GetActivePage();
    if (!active) return;
    const int answer = active->OnWizardNext();
    if (answer == -1) return;
    // A page may branch: with keys 10, 20 and 30, the answer 30 on the first page goes straight to
    // the last, and Finish replaces Next.
    CPageDialog* target = answer ? FindPage(answer) : GetPageAt(GetPageIndex(active) + 1);
    if (!target || !ShowPage(target)) return;
    if (target == GetLastPage()) {
        EnableButton(IDC_NEXT, FALSE);
        EnableButton(IDC_FINISH, TRUE);
    }
    EnableButton(IDC_BACK, TRUE);
}

void CPageContainerDialog::OnFinish() {
    CPageDialog* active = GetActivePage();
    // The active page may refuse first; then the created pages are asked in list order, and one
    // refusal keeps the dialog open. Pages not yet created have no window and are not asked.
    if (!active || !active->OnKillActive()) return;
    for (CPageDialog* page : PagesOf(m_pages))
        if (page->m_bCreated && !page->OnWizardFinish()) return;
    UpdateData(TRUE);
    EndDialog(IDC_FINISH);
}

void CPageContainerDialog::OnCancel() {
    for (CPageDialog* page : PagesOf(m_pages))
        if (page->m_bCreated && !page->OnQueryCancel()) return;
    CDropDialog::OnCancel();
}

void CPageContainerDialog::OnDestroy() {
    // Windows sends WM_DESTROY to a parent while its child windows still exist, so OnDestroyPage
    // can still reach the page's controls.
    for (CPageDialog* page : PagesOf(m_pages)) {
        if (!page->m_bCreated || !page->OnKillActive()) continue;
        page->OnDestroyPage();
        page->DestroyWindow();
        page->m_bCreated = FALSE;
    }
    CDropDialog::OnDestroy();
}
