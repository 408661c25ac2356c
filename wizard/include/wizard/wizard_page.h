#pragma once
// CWizardPageDialog: the base of every wizard page. A child dialog of the frame that
// makes the page fonts from the string table, paints its picture behind itself and its
// controls, shows its step caption in the title and lets any empty spot drag the wizard.
#include <initializer_list>

#include "mfc/afxwin.h"

class CWizardFrameDialog;

class CWizardPageDialog : public CDialog {
public:
    static constexpr int kWidth = 763;
    static constexpr int kHeight = 540;

    // Where a page puts one of its controls, and in which font.
    struct ControlPlace {
        int id, x, y, w, h;
        enum Font { kNoFont, kPageFont, kTitleFont } font;
    };

    // dialogId: the page's template and its key in the frame; pictureId: its JPEG.
    CWizardPageDialog(UINT dialogId, UINT pictureId);
    ~CWizardPageDialog() override;

    // The page operations the frame asks, with their defaults.
    virtual BOOL OnQueryCancel() { return TRUE; }
    virtual BOOL OnInitPage() { return TRUE; }
    virtual void OnDestroyPage() {}
    virtual BOOL OnKillActive() { return TRUE; }
    virtual void OnSetActive() {}
    virtual BOOL OnWizardCancel() { return TRUE; }
    // -1 stays, 0 the previous (next) page of the list, else the dialog id to show.
    virtual int OnWizardBack() { return 0; }
    virtual int OnWizardNext() { return 0; }
    virtual BOOL OnWizardFinish() { return TRUE; }

    // "%s 3." filled with string 153, set before the wizard opens.
    void SetStepCaption(const CString& caption) { m_stepCaption = caption; }
    const CString& GetStepCaption() const { return m_stepCaption; }
    UINT GetDialogId() const { return m_dialogId; }
    void SetDialogId(UINT id) { m_dialogId = id; }
    CWizardFrameDialog* GetFrame() const { return m_frame; }
    BOOL IsCreated() const { return m_created; }
    BOOL IsActive() const { return m_active; }
    CFont& GetTitleFont() { return m_titleFont; }
    CFont& GetPageFont() { return m_pageFont; }
    CBitmap& GetBackground() { return m_background; }

    // Decodes the picture resource and makes the window's pattern brush of it.
    void SetBackgroundBrush(HINSTANCE module, UINT pictureId);

    // Kept by the frame.
    void AttachFrame(CWizardFrameDialog* frame) { m_frame = frame; }
    void SetCreated(BOOL created) { m_created = created; }
    void SetActive(BOOL active) { m_active = active; }

protected:
    BOOL OnInitDialog() override;
    // Enter and Escape never end a page.
    void OnOK() override {}
    void OnCancel() override {}
    // Sends the page font to each control of the list.
    void SetPageFontOn(std::initializer_list<int> controls);
    // Moves each control that exists to its place, in the page or title font when asked.
    void PlaceControls(std::initializer_list<ControlPlace> places);
    // A message box of the wizard: the string of the table under the wizard's title.
    int Ask(UINT stringId, UINT type);

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    UINT m_pictureId;

private:
    CFont m_titleFont;
    CFont m_pageFont;
    CBitmap m_background;
    CBrush m_backgroundBrush;
    CString m_stepCaption;
    CWizardFrameDialog* m_frame = nullptr;
    BOOL m_created = FALSE;
    BOOL m_active = FALSE;
    UINT m_dialogId;
};
