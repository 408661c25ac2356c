#pragma once
// CPageDialog: the base of every page a CPageContainerDialog shows. The
// container calls its page operations as it creates, shows, hides and
// destroys the page and as the user presses Back, Next, Finish or Cancel.
#include "mfc/afxwin.h"

class CPageContainerDialog;

class CPageDialog : public CDialog {
public:
    // The page size every page takes when it is created.
    enum { kPageWidth = 781, kPageHeight = 609 };

    CPageDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    CPageDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CPageDialog() override;

    // Called once, right after the page's window is created; FALSE aborts the showing.
    virtual BOOL OnCreatePage() { return TRUE; }
    // Before the container destroys the page's window.
    virtual void OnDestroyPage() {}
    // Before the page is hidden, before Finish and before destruction; FALSE keeps the page.
    virtual BOOL OnKillActive() { return TRUE; }
    // After the page has been placed and shown.
    virtual void OnSetActive() {}
    // On Cancel, for every created page; FALSE refuses the cancel.
    virtual BOOL OnQueryCancel() { return TRUE; }
    // -1 stays, 0 goes to the page before (Back) or after (Next) in the list,
    // any other value is the key of the page to show.
    virtual int OnWizardBack() { return 0; }
    virtual int OnWizardNext() { return 0; }
    // On Finish, for every created page; FALSE refuses the finish.
    virtual BOOL OnWizardFinish() { return TRUE; }

    // The page's background: a pattern brush of the JPEG resource `id` of
    // `module`. Nothing happens when the resource is missing or does not decode.
    void LoadBackgroundBrush(HINSTANCE module, UINT id);

    int GetKey() const { return m_nKey; }
    BOOL IsCreated() const { return m_bCreated; }
    BOOL IsActive() const { return m_bActive; }
    CPageContainerDialog* GetContainer() const { return m_pContainer; }

protected:
    BOOL OnInitDialog() override;
    // Escape inside a page does not close it.
    void OnCancel() override {}
    void DoDataExchange(CDataExchange*) override {}
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnNcDestroy();
    DECLARE_MESSAGE_MAP()

    CFont m_font;              // for subclasses' text; the base never creates it
    CBrush m_backgroundBrush;  // empty until LoadBackgroundBrush
    CPageContainerDialog* m_pContainer = nullptr;
    BOOL m_bCreated = FALSE;
    BOOL m_bActive = FALSE;
    int m_nKey;

private:
    friend class CPageContainerDialog;
};
