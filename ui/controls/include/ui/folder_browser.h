#pragma once
// CFolderBrowser: the shell's folder chooser with an edit box in which the user
// may type a folder; OK validates the typed folder and offers to create it.
#include "mfc/afxwin.h"

class CFolderBrowser;

// Subclasses the chooser window: answers the edit box and OK.
class CFolderBrowserWnd : public CWnd {
public:
    explicit CFolderBrowserWnd(CFolderBrowser* owner) : m_owner(owner) {}

protected:
    afx_msg void OnEditChange();
    afx_msg void OnOK();
    DECLARE_MESSAGE_MAP()

private:
    CFolderBrowser* m_owner;
};

class CFolderBrowser {
public:
    enum { IDC_FOLDER_EDIT = 14148 };

    CFolderBrowser(BOOL editEnabled, LPCSTR caption, LPCSTR prompt, LPCSTR startFolder, CWnd* owner);
    virtual ~CFolderBrowser() = default;
    CFolderBrowser(const CFolderBrowser&) = delete;
    CFolderBrowser& operator=(const CFolderBrowser&) = delete;

    // 1 when a folder was accepted with OK, -1 otherwise.
    virtual int DoModal();
    CString GetFolderPath() const { return CString(m_path); }

private:
    friend class CFolderBrowserWnd;
    static int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data);
    void OnInitialized(HWND chooser);
    void OnSelectionChanged(PCIDLIST_ABSOLUTE item);

    // Copies: the caller's texts need not outlive the constructor.
    CString m_caption;
    BOOL m_hasCaption;
    CString m_startFolder;
    BOOL m_hasStartFolder;
    CString m_prompt;
    char m_path[MAX_PATH] = {};
    char m_displayName[MAX_PATH] = {};
    BROWSEINFO m_info{};
    HWND m_chooser = nullptr;
    HWND m_owner = nullptr;
    BOOL m_accepted = FALSE;
    BOOL m_editEnabled;
    CFolderBrowserWnd m_chooserWnd;
};
