/*
 * Wraps the open, save and colour choosers as CDialog objects: the caller may adjust m_ofn or m_cc
 * after construction, runs DoModal, and reads the choice through the getters once it returns IDOK.
 */
#pragma once
// CFileDialog: the open and save dialogs with MFC's "name|pattern|...||" filters.
#include "mfc/dlg.h"
#include "user/commdlg.h"

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);
    INT_PTR DoModal() override;

    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    // Several chosen files: the first position, then each path in turn.
    POSITION GetStartPosition() const;
    // Moves pos on by reference; loop until it becomes null.
    CString GetNextPathName(POSITION& pos) const;

    OPENFILENAME m_ofn{};

protected:
    BOOL m_bOpenFileDialog;
    char m_szFileName[MAX_PATH] = {};
    char m_szFileTitle[MAX_PATH] = {};
    CString m_strFilter;
    CString m_strDefExt;
};

// CColorDialog: the colour chooser.
class CColorDialog : public CDialog {
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
    // Call before DoModal: without CC_RGBINIT the chooser ignores the colour stored in rgbResult.
    void SetCurrentColor(COLORREF clr) {
        m_cc.rgbResult = clr;
        m_cc.Flags |= CC_RGBINIT;
    }

    CHOOSECOLOR m_cc{};

protected:
    // CHOOSECOLOR takes its custom colours as a pointer to exactly sixteen values.
    COLORREF m_custom[16] = {};
};
