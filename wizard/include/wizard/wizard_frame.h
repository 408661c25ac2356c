#pragma once
// CWizardFrameDialog: the borderless wizard window that shows one page at a time at its
// placeholder and owns Back, Next, Finish and Cancel. It keeps the pages in the order
// they were added (without owning them), creates each the first time it is shown and
// lets the current page decide where Back and Next lead.
#include "mfc/afxwin.h"
#include "wizard/wizard_page.h"

class CWizardFrameDialog : public CDialog {
public:
    static constexpr int kWidth = 788;
    static constexpr int kHeight = 600;

    explicit CWizardFrameDialog(UINT templateId, CWnd* parent = nullptr);
    ~CWizardFrameDialog() override;

    void AddPage(CWizardPageDialog* page, UINT dialogId);
    CWizardPageDialog* FindPage(UINT dialogId) const;
    // The first page of the list whose active flag is set.
    CWizardPageDialog* GetCurrentPage() const;
    CWizardPageDialog* GetFirstPage() const;
    CWizardPageDialog* GetLastPage() const;
    BOOL ShowPage(CWizardPageDialog* page);
    void ShowPageById(UINT dialogId);

    void EnableBack(BOOL enable) { EnableButton(12323, enable); }
    void EnableNext(BOOL enable) { EnableButton(12324, enable); }
    void EnableFinish(BOOL enable) { EnableButton(12325, enable); }
    void EnableCancel(BOOL enable) { EnableButton(1055, enable); }

    // A bitmap of a JPEG resource of the module; FALSE when it does not decode.
    BOOL LoadJpegBitmap(HINSTANCE module, UINT pictureId, HBITMAP* out);

    // Given their work by the program's main window.
    virtual void SetStepNumber(int) {}
    virtual void ShowFinishButton(BOOL) {}

    void SetPlaceholderId(int id) { m_placeholderId = id; }
    int GetPlaceholderId() const { return m_placeholderId; }

    // The button procedures (the main window runs its pre-close step before the last two).
    void GoBack();
    void GoNext();
    // Every created page agrees (OnWizardFinish) after the current one let go; ends 12325.
    void RunFinishProcedure();
    // Every created page agrees (OnWizardCancel); ends IDCANCEL.
    void RunCancelProcedure();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    // Escape asks the pages as Cancel does.
    void OnCancel() override { RunCancelProcedure(); }
    afx_msg void OnBackClicked() { GoBack(); }
    afx_msg void OnNextClicked() { GoNext(); }
    afx_msg void OnFinishClicked() { RunFinishProcedure(); }
    afx_msg void OnCancelClicked() { RunCancelProcedure(); }
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void EnableButton(int id, BOOL enable);
    POSITION Find(const CWizardPageDialog* page) const;

    CObList m_pages;
    int m_placeholderId = 1000;
};
