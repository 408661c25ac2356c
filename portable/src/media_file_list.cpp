// CMediaFileList: probing, rows, dropped files and link targets.
#include "portable/media_file_list.h"

#include "com/shell_link.h"
#include "portable/media_probe.h"
#include "portable/profiles.h"
#include "user/clipboard.h"
#include "user/ole2.h"
#include "win32/text.h"

// Fills a list control with media files, one checked row per file. A dropped path is replaced by
// its link target if it has one, then tested by CheckPath, probed by ProbeFile and added by
// AddFile. ProbeFile leaves the picture size and length in members that AddFile copies into the
// row, so it must run just before AddFile for the same path. OLE stays initialized for the life of
// the control.
BEGIN_MESSAGE_MAP(CMediaFileList, CListCtrl)
ON_WM_DROPFILES()
END_MESSAGE_MAP()

CMediaFileList::CMediaFileList() {
    const HRESULT hr = ::OleInitialize(nullptr);
    if (FAILED(hr))
        ::MessageBox(nullptr, "OLE initialization failed.\n\nMake sure that the OLE libraries are the correct version.",
                     AfxGetAppName(), MB_OK | MB_ICONSTOP);
    // Only a successful OleInitialize may be balanced by OleUninitialize, so the destructor
    // depends on this flag.
    m_oleInitialized = SUCCEEDED(hr);
}

CMediaFileList::~CMediaFileList() {
    if (m_oleInitialized) ::OleUninitialize();
}

int CMediaFileList::ProbeFile(const char* path) {
    return ::MediaProbe(path, &m_probeWidth, &m_probeHeight, &m_probeSeconds) ? 1 : 0;
}

void CMediaFileList::AddFile(const char* path) {
    if (!path || !*path) return;
    // The hidden path column is the key for duplicates. Paths are compared as text, so a symbolic
    // link and its target count as two files.
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItemText(i, kPath) == path) return;
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!::GetFileAttributesEx(path, GetFileExInfoStandard, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
        return;
    // The file is opened only to prove that it can be read; the wide sharing flags let it pass
    // while another program has it open.
    HANDLE file = ::CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    ::CloseHandle(file);

    // Rows go in at the top, so the file added last comes first.
    const int row = InsertItem(0, portable::FileNameOf(path).c_str());
    CString resolution;
    resolution.Format("%d x %d", m_probeWidth, m_probeHeight);
    SetItemText(row, kResolution, resolution);
    SetItemText(row, kPlayTime, FormatPlayTime(m_probeSeconds));
    SetItemText(row, kSize, FormatFileSize(static_cast<long long>(info.nFileSizeHigh) << 32 | info.nFileSizeLow));
    SetItemText(row, kOutput, "");
    SetItemText(row, kPath, path);
    SetCheck(row, TRUE);
}

CString CMediaFileList::ResolveShortcut(const char* path) {
    if (!path || !*path) return CString();
    const HRESULT init = ::CoInitialize(nullptr);
    CString target;
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    const std::u16string wide = win32::Utf8ToWide(path);
    char buffer[MAX_PATH] = {};
    // The steps depend on each other and stop at the first failure. The target then stays empty,
    // which tells OnDropFiles to use the dropped path itself.
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                     reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(reinterpret_cast<LPCOLESTR>(wide.c_str()), STGM_READ)) &&
        SUCCEEDED(link->GetPath(buffer, MAX_PATH, nullptr, SLGP_UNCPRIORITY)))
        target = buffer;
    // Both interfaces must be released before CoUninitialize, and either may be null after a
    // failed step.
    if (file) file->Release();
    if (link) link->Release();
    if (SUCCEEDED(init)) ::CoUninitialize();
    return target;
}

// Writes *kind only when it returns 1. A folder or a file passes only if m_acceptKinds holds its
// flag, and devices are refused.
int CMediaFileList::CheckPath(const char* path, int* kind) const {
    const DWORD attributes = path ? ::GetFileAttributes(path) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && (m_acceptKinds & kAcceptFolders)) {
        *kind = kKindFolder;
        return 1;
    }
    if (!(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) && (m_acceptKinds & kAcceptFiles)) {
        *kind = kKindFile;
        return 1;
    }
    return 0;
}

void CMediaFileList::OnDropFiles(HDROP drop) {
    // The index 0xFFFFFFFF asks for the number of dropped files instead of a name.
    const UINT count = ::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char dropped[MAX_PATH] = {};
        if (::DragQueryFile(drop, i, dropped, MAX_PATH) == 0) continue;
        CString path = dropped;
        const CString target = ResolveShortcut(dropped);
        if (!target.IsEmpty()) path = target;
        int kind = 0;
        if (CheckPath(path, &kind) && ProbeFile(path)) AddFile(path);
    }
    ::DragFinish(drop);
}

CString CMediaFileList::FormatPlayTime(double seconds) {
    // Fractions are dropped and negative lengths become zero: 3725.9 seconds gives 3725, shown as
    // 01:02:05.
    const int s = seconds > 0 ? static_cast<int>(static_cast<long long>(seconds * 60) / 60) : 0;
    CString text;
    text.Format("%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    return text;
}

CString CMediaFileList::FormatFileSize(long long bytes) {
    CString text;
    // Bytes are first cut to whole kilobytes: 1572864 bytes make 1536, shown as 1.50 Mb and padded
    // on the left to ten characters.
    text.Format("%10.2f Mb", static_cast<double>(bytes / 1024) / 1024.0);
    return text;
}
