/*
 * Keeps a list of file paths with their sizes and takes files dropped on it from the shell. A drop
 * is turned into paths, each path is swapped for its target if it is a shortcut, tested against
 * the accept flags and the validator, and then handed to the virtual AddFile, so an override there
 * sees dropped files too. Following shortcuts needs COM, which the constructor starts through OLE
 * and the destructor ends.
 */
#include "drop_file_list.h"

#include <limits.h>

#include <string>
#include <vector>

#include "com/shell_link.h"
#include "mfc/filefind.h"
#include "user/ole2.h"

BEGIN_MESSAGE_MAP(CDropFileList, CListCtrl)
ON_WM_CREATE()
ON_WM_DROPFILES()
END_MESSAGE_MAP()

CDropFileList::CDropFileList() {
    // OleInitialize also succeeds when the thread already has OLE running, and each success needs
    // its own OleUninitialize. The flag records that one is owed.
    if (FAILED(::OleInitialize(nullptr)))
        AfxMessageBox("OLE initialization failed.\n\nMake sure that the OLE libraries are the correct version.");
    else oleInitialized = TRUE;
}

CDropFileList::~CDropFileList() {
    if (oleInitialized) ::OleUninitialize();
}

int CDropFileList::OnCreate(LPCREATESTRUCT create) {
    if (CListCtrl::OnCreate(create) == -1) return -1;
    DragAcceptFiles(TRUE);
    return 0;
}

// Lists taken from a dialog layout are not created here; they take drops all the same.
void CDropFileList::PreSubclassWindow() {
    CListCtrl::PreSubclassWindow();
    DragAcceptFiles(TRUE);
}

// A path that fails a test is skipped without a message and the rest of the drop goes on.
// DragFinish frees the drop's memory, so it comes after the last query.
void CDropFileList::OnDropFiles(HDROP drop) {
    const UINT count = ::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Paths are taken whole, however long.
        std::vector<char> buffer(::DragQueryFile(drop, i, nullptr, 0) + 1, '\0');
        ::DragQueryFile(drop, i, buffer.data(), static_cast<UINT>(buffer.size()));
        CString path(buffer.data());
        // An empty result means no target was found, and the dropped path is then kept as it is.
        const CString target = ResolveShortcut(path);
        if (!target.IsEmpty()) path = target;
        const DWORD attributes = ::GetFileAttributes(path);
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool file = !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
        // With acceptFlags 1 a folder is refused, since 1 & ACCEPT_FOLDERS is 0. The validator is
        // asked only about paths that pass this test.
        const bool accepted = (folder && (acceptFlags & ACCEPT_FOLDERS)) || (file && (acceptFlags & ACCEPT_FILES));
        if (accepted && validator.GetValid(path.GetBuffer())) AddFile(path);
        // GetValid receives the string's own buffer, so the length is measured again before the
        // string is used further.
        path.ReleaseBuffer();
    }
    ::DragFinish(drop);
}

// Each failed step leaves the target empty. As a static method it can run without a list object,
// but the calling thread must then have COM initialized itself.
CString CDropFileList::ResolveShortcut(const CString& path) {
    CString target;
    if (path.IsEmpty()) return target;
    IShellLinkA* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  reinterpret_cast<void**>(&link))))
        return target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        // The length of -1 makes the count include the terminating null, so the wide string is
        // large enough for the second call.
        const int length = ::MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
        std::u16string wide(static_cast<size_t>(length), u'\0');
        ::MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), length);
        if (SUCCEEDED(file->Load(wide.c_str(), 0))) {
            std::vector<char> buffer(PATH_MAX + 1, '\0');
            WIN32_FIND_DATAA found = {};
            if (SUCCEEDED(link->GetPath(buffer.data(), static_cast<int>(buffer.size()), &found, SLGP_UNCPRIORITY)))
                target = buffer.data();
        }
        file->Release();
    }
    link->Release();
    return target;
}

int CDropFileList::AddFile(CString path) {
    // The search compares the text of the first column, which is why that column must hold the
    // full path.
    if (!(acceptFlags & ACCEPT_DUPLICATES)) {
        LVFINDINFO find = {};
        find.flags = LVFI_STRING;
        find.psz = path;
        if (FindItem(&find) != -1) return -1;
    }
    CFileFind finder;
    if (finder.FindFile(path)) {
        // CFileFind gives the details of a match only after FindNextFile, so GetLength has to
        // follow it.
        finder.FindNextFile();
        CString size;
        // The size is padded to ten characters with two decimals: 5767168 bytes / 1048576 gives
        // "5.50 MB" after six spaces.
        size.Format("%10.2f MB", static_cast<double>(finder.GetLength()) / 1048576.0);
        const int row = InsertItem(0, "");
        SetItemText(row, 0, path);
        SetItemText(row, 1, size);
    }
    return -1;
}
