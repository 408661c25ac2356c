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

protected:
    // The program's check of the folder typed or chosen when OK is pressed: 0
    // accepts it and ends the chooser; anything else keeps the chooser open with
    // the focus in the edit box. The default validates the folder and offers to
    // create it (ValidateOrCreateFolder).
    virtual int CheckFolder(const char* path);

    // What the default browse callback does with the chooser's notifications; a
    // subclass may override them, or put its own callback into m_info.lpfn.
    virtual void OnInitialized(HWND chooser);
    virtual void OnSelectionChanged(PCIDLIST_ABSOLUTE item);

    // For a subclass's own callback: remembers the chooser and takes over its OK
    // and edit box, so that both go through this object.
    void AttachChooser(HWND chooser);
    // The edit box, over the width of the folder list and above it; NULL without a list.
    HWND CreateFolderEdit();
    // Selects the start folder, or the current folder when none was given.
    void SelectStartFolder();

    BROWSEINFO m_info{};
    HWND m_chooser = nullptr;

private:
    friend class CFolderBrowserWnd;
    static int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data);

    // Copies: the caller's texts need not outlive the constructor.
    CString m_caption;
    BOOL m_hasCaption;
    CString m_startFolder;
    BOOL m_hasStartFolder;
    CString m_prompt;
    char m_path[MAX_PATH] = {};
    char m_displayName[MAX_PATH] = {};
    HWND m_owner = nullptr;
    BOOL m_accepted = FALSE;
    BOOL m_editEnabled;
    CFolderBrowserWnd m_chooserWnd;
};
