// CFileDialog over the user layer's GetOpenFileName and GetSaveFileName.
#include "mfc/afxwin.h"
#include "mfc/filedlg.h"

#include <cstring>

// Presents the system's dialogs for opening and saving files and for choosing a colour as CDialog
// classes. The constructors fill a structure whose pointers lead into the object's own members,
// DoModal adds the owner and shows the dialog, and the getters read the answer back from the same
// buffer. The name, extension, title and folder are all cut from GetPathName, with '/' between
// folders.
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags, LPCSTR lpszFilter,
                         CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog) {
    m_pParentWnd = pParentWnd;
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = MAX_PATH;
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    if (lpszDefExt) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName) strncpy(m_szFileName, lpszFileName, MAX_PATH - 1);
    if (lpszFilter) {
        // MFC's '|' separators become the NUL separators of the dialog.
        std::string f(lpszFilter);
        for (char& c : f)
            if (c == '|') c = '\0';
        // The list must end in two NULs: this is one, the string's own terminator the other.
        // "Text|*.txt" becomes Text, NUL, *.txt, NUL, NUL.
        f.push_back('\0');
        // The length is given because the text would otherwise end at its first NUL.
        m_strFilter = CString(f.data(), static_cast<int>(f.size()));
        m_ofn.lpstrFilter = m_strFilter;
    }
}

INT_PTR CFileDialog::DoModal() {
    m_ofn.hwndOwner = AfxHwnd(CWnd::GetSafeOwner(m_pParentWnd));
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileName(&m_ofn) : ::GetSaveFileName(&m_ofn);
    // A failed call gives IDCANCEL just as a cancelled one does.
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const {
    const char* f = m_ofn.lpstrFile;
    if (!f) return CString();
    // Several files: the folder and the first name.
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && f[strlen(f) + 1] != '\0') {
        POSITION pos = GetStartPosition();
        return GetNextPathName(pos);
    }
    return CString(f);
}

CString CFileDialog::GetFileName() const {
    CString path = GetPathName();
    int slash = path.ReverseFind('/');
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
    CString name = GetFileName();
    // The last dot counts: "a.tar.gz" has the extension "gz" and, in GetFileTitle, the title
    // "a.tar". A name without a dot has no extension.
    int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
    CString path = GetPathName();
    int slash = path.ReverseFind('/');
    return slash < 0 ? CString() : path.Left(slash);
}

// The position is a pointer into the file buffer, so it is good only until the next DoModal; an
// empty buffer gives null.
POSITION CFileDialog::GetStartPosition() const {
    return m_ofn.lpstrFile && *m_ofn.lpstrFile ? reinterpret_cast<POSITION>(m_ofn.lpstrFile) : nullptr;
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
    const char* start = m_ofn.lpstrFile;
    const char* p = reinterpret_cast<const char*>(pos);
    if (!p || !start) return CString();
    // With several files the buffer holds the folder, then each name, each closed by a NUL, with
    // one more NUL at the end. A single file stands there as a full path with nothing after it.
    const char* second = start + strlen(start) + 1;
    bool multi = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && *second;
    if (!multi) {
        pos = nullptr;
        return CString(start);
    }
    if (p == start) p = second;  // the first entry is the folder
    // For "/d", "a", "b" the first call returns "/d/a" and moves pos to "b"; the second returns
    // "/d/b" and sets pos to null.
    CString path = CString(start) + "/" + p;
    const char* next = p + strlen(p) + 1;
    pos = *next ? reinterpret_cast<POSITION>(const_cast<char*>(next)) : nullptr;
    return path;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) {
    m_pParentWnd = pParentWnd;
    m_cc.lStructSize = sizeof m_cc;
    m_cc.rgbResult = clrInit;
    m_cc.lpCustColors = m_custom;
    // An initial colour of 0, which is black, does not set CC_RGBINIT.
    m_cc.Flags = dwFlags | (clrInit ? CC_RGBINIT : 0);
}

INT_PTR CColorDialog::DoModal() {
    m_cc.hwndOwner = AfxHwnd(CWnd::GetSafeOwner(m_pParentWnd));
    return ::ChooseColor(&m_cc) ? IDOK : IDCANCEL;
}
