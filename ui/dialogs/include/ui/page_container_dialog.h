#pragma once
// CPageContainerDialog: a dialog that shows one page (a CPageDialog) at a time
// at the place of a placeholder control and moves between its pages with Back,
// Next and Finish, each page deciding the outcome. It also declares the hooks
// through which pages reach the program's main window.
#include "ui/drop_dialog.h"
#include "ui/page_dialog.h"

struct MediaFileInfo;  // a file of the main window's list; the program defines it

class CPageContainerDialog : public CDropDialog {
public:
    enum { IDC_BACK = 12323, IDC_NEXT = 12324, IDC_FINISH = 12325 };
    enum { kContainerWidth = 950, kContainerHeight = 680 };

    CPageContainerDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    CPageContainerDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CPageContainerDialog() override;

    // The program's hooks; the bases do nothing and agree.
    virtual void OnCloseOwner() {}
    virtual BOOL OnAddMediaFile(LPCSTR path, MediaFileInfo* info);
    virtual BOOL OnAddMediaPath(LPCSTR path);
    // A picture of the file for the file list, into *bitmap (which the base leaves untouched).
    virtual BOOL OnMakeThumbnail(CString path, HBITMAP* bitmap, int width, int height);
    virtual void OnEnableControls(BOOL /*enable*/) {}

    // The list does not own its pages: whoever adds one keeps it alive as long as the container.
    void AddPage(CPageDialog* page, int key);
    void SetPlaceholderId(UINT id) { m_nPlaceholderId = id; }

    // Creates the page when needed, hides the active one and shows the page at
    // the placeholder; FALSE when it cannot be created, refuses to be, or the
    // active page refuses to go.
    BOOL ShowPage(CPageDialog* page);
    // Shows the page with that key, when there is one.
    void SetActivePage(int key);
    // TRUE when no page is active or the active one agreed to go.
    BOOL HideActivePage();
    CPageDialog* FindPage(int key) const;
    // The key of the active page, 0 when none.
    int GetActivePageId() const;

    CPageDialog* GetActivePage() const;
    CPageDialog* GetFirstPage() const;
    CPageDialog* GetLastPage() const;
    // The page after the active one; NULL when none.
    CPageDialog* GetNextPage() const;
    int GetActiveIndex() const;                       // -1 when none
    int GetPageIndex(const CPageDialog* page) const;  // -1 when absent
    int GetPageCount() const { return static_cast<int>(m_pages.GetCount()); }
    CPageDialog* GetPageAt(int index) const;
    // Hides the active page, then shows the page with that key.
    BOOL SwitchToPage(int key);
    BOOL ShowPageAt(int index);
    // Shows the first page with Back off; with one page Finish on and Next off,
    // else Finish off and Next on. Nothing with no pages.
    void ShowFirstPage();
    // Shows the page after the active one and enables Back; nothing when there is none.
    void ShowNextPage();

    void SetTitle(LPCSTR title) { SetWindowText(title); }
    void SetTitle(UINT stringId);
    void SetFinishText(LPCSTR text) { SetDlgItemText(IDC_FINISH, text); }
    void SetFinishText(UINT stringId);

    // The JPEG resource `id` of `module` as a device-dependent bitmap the caller
    // owns; FALSE (and *bitmap untouched) when the resource is missing or does not decode.
    static BOOL LoadJpegBitmap(HINSTANCE module, UINT id, HBITMAP* bitmap);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange*) override {}
    afx_msg void OnBack();
    afx_msg void OnNext();
    afx_msg void OnFinish();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void EnableButton(int id, BOOL enable);

    CTypedPtrList<CPtrList, CPageDialog*> m_pages;
    UINT m_nPlaceholderId = 0;
};
