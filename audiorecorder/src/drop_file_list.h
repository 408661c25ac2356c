#pragma once
// CDropFileList: the burn dialogs' file list: full paths with their sizes, newest at the
// top, filled from the main window's selection, the Add button and files dropped from
// the desktop. Dropped links are followed to their targets; every path must pass the
// audio library's validity test.
#include "audiocd/kvAudioCD.h"
#include "mfc/afxcmn.h"

class CDropFileList : public CListCtrl {
public:
    enum { ACCEPT_FILES = 1, ACCEPT_FOLDERS = 2, ACCEPT_DUPLICATES = 4 };

    CDropFileList();
    ~CDropFileList() override;

    void SetAcceptFlags(const int* flags) { acceptFlags = *flags; }
    // Always -1; the path is listed only when it exists and is not listed yet.
    virtual int AddFile(CString path);
    // The link's target, or empty when `path` is no readable link.
    static CString ResolveShortcut(const CString& path);

protected:
    void PreSubclassWindow() override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDropFiles(HDROP drop);
    DECLARE_MESSAGE_MAP()

private:
    CKVAudioCD validator;
    int acceptFlags = ACCEPT_FILES | ACCEPT_FOLDERS;
    BOOL oleInitialized = FALSE;
};
