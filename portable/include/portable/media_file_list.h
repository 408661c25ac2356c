#pragma once
// CMediaFileList: the conversion dialog's list of media files, newest first. Files
// come from the list file, the Add button and drops; each is probed first, and only
// files the probe accepts get a row.
#include "mfc/afxcmn.h"
#include "mfc/afxwin.h"

class CMediaFileList : public CListCtrl {
public:
    enum Column { kName = 0, kResolution, kPlayTime, kSize, kOutput, kPath, kColumnCount };
    enum { kAcceptFiles = 1, kAcceptFolders = 2 };
    enum { kKindFolder = 16, kKindFile = 32 };

    CMediaFileList();
    ~CMediaFileList() override;

    // Probes the file into the last probe's fields; 1 when its duration was read.
    int ProbeFile(const char* path);
    // Adds a row for the file with the last probe's fields, unless the path is
    // already listed or cannot be opened.
    virtual void AddFile(const char* path);
    // The target of a symbolic link or a desktop link entry; "" for anything else.
    static CString ResolveShortcut(const char* path);
    // 1 for an existing folder (kind 16) or file (kind 32) of an accepted kind, else 0.
    int CheckPath(const char* path, int* kind) const;

    static CString FormatPlayTime(double seconds);
    // "%10.2f Mb" of the size in whole KiB, then MiB.
    static CString FormatFileSize(long long bytes);

    int m_probeWidth = 0;
    int m_probeHeight = 0;
    double m_probeSeconds = 0;

protected:
    afx_msg void OnDropFiles(HDROP drop);
    DECLARE_MESSAGE_MAP()

private:
    int m_acceptKinds = kAcceptFiles | kAcceptFolders;
    BOOL m_oleInitialized = FALSE;
};
