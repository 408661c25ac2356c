// The file list: one item with an 80 x 60 thumbnail and one record per file,
// newest item on top; adding, deleting to the trash, opening and dragging out.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app_globals.h"
#include "grabber/still_grabber.h"
#include "main_dialog.h"
#include "media_file_info.h"
#include "mfc/filedlg.h"
#include "mpeg/video_decoder.h"
#include "project_file.h"
#include "ui/program_files.h"
#include "ui/system_helpers.h"
#include "win32/files.h"

namespace {

enum { IDS_CANNOT_DELETE = 57, IDS_ASK_DELETE = 58 };
// CreateThumbnailList sizes the image list with these two values and OnAddMediaFile asks for
// pictures of the same size, so both places must go on using them.
constexpr int kThumbWidth = 80;
constexpr int kThumbHeight = 60;
// Room for the Add dialog's names: a long multi-selection is never cut short.
constexpr DWORD kAddBufferChars = 1 << 20;

// The length test comes first, so a name shorter than the tail is a plain no. "a.MPG" against
// ".mpg" has n = 4, compares ".MPG" without case and matches.
bool EndsWithNoCase(const CString& text, const char* tail) {
    int n = static_cast<int>(strlen(tail));
    return text.GetLength() >= n && text.Right(n).CompareNoCase(tail) == 0;
}

// Goes by the extension alone. A "no" only means that OnAddMediaFile skips the MPEG decoder and
// grabs a still instead.
bool IsMpegName(const CString& path) {
    return EndsWithNoCase(path, ".mpg") || EndsWithNoCase(path, ".mpv") || EndsWithNoCase(path, ".m1v") ||
           EndsWithNoCase(path, ".mpeg");
}

// "/cap/a.mpg" gives "a.mpg"; a path without a slash comes back whole.
CString BaseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return CString(slash ? slash + 1 : path);
}

// A width x height copy of a bottom-up 24-bit picture.
HBITMAP StretchPicture(const BITMAPINFOHEADER& header, const void* pixels, int width, int height) {
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made from the screen's DC: a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would have no colours. The caller owns the result and must delete it.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    // The old object is selected back before the DC goes, so that the finished bitmap is free for
    // the caller to use.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::SetStretchBltMode(dc, COLORONCOLOR);
    BITMAPINFO info{};
    info.bmiHeader = header;
    ::StretchDIBits(dc, 0, 0, width, height, 0, 0, header.biWidth, header.biHeight, pixels, &info, DIB_RGB_COLORS,
                    SRCCOPY);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return bitmap;
}

}  // namespace

// Decodes the first picture of the stream into a BMP held in memory and scales its pixels. On
// every failure *out stays null, and OnAddMediaFile then tries MakeStillThumbnail.
BOOL CMainDialog::MakeMpegThumbnail(const char* path, HBITMAP* out, int width, int height) {
    *out = nullptr;
    MpegVideoDecoder decoder;
    if (decoder.Open(path, nullptr, 0, 0, 2048, 2048) != 1) return FALSE;
    // A negative number here leads to a count; if it is still negative afterwards there is no
    // picture to decode.
    if (decoder.baseStream->lastPictureNumber < 0) decoder.baseStream->CountPictures();
    if (decoder.baseStream->lastPictureNumber < 0) return FALSE;
    if (decoder.pictureDecoder.DecodePicture() != 1) return FALSE;
    // The decoder writes a whole BMP file: rows padded to 4 bytes, as many rows as it
    // reports (an interlaced 4:2:0 picture can have fewer than the sequence says).
    WORD frameWidth = 0, frameHeight = 0;
    // The size is asked for first, because GetFrame writes into a buffer the caller supplies. 54
    // bytes are the BMP file header (14) and info header (40), so a size up to 54 holds no pixels.
    DWORD size = decoder.pictureDecoder.GetFrameSize(kOutputBitmap, &frameWidth, &frameHeight);
    if (size <= 54 || !frameWidth || !frameHeight) return FALSE;
    std::vector<BYTE> file(size);
    if (!decoder.pictureDecoder.GetFrame(file.data(), &frameWidth, &frameHeight, kOutputBitmap, size)) return FALSE;
    // The header is built anew from the reported width and height. The positive height tells
    // StretchDIBits that the rows run bottom-up.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = frameWidth;
    header.biHeight = frameHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Rounds the row up to a multiple of 4: a width of 350 gives 1050 bytes, and 1053 with its two
    // low bits cleared is 1052.
    const DWORD stride = (static_cast<DWORD>(frameWidth) * 3 + 3) & ~3u;
    // StretchDIBits reads stride x height bytes after the headers, so a buffer shorter than that
    // is refused before it can be read past its end.
    if (54 + static_cast<size_t>(stride) * frameHeight > file.size()) return FALSE;
    *out = StretchPicture(header, file.data() + 54, width, height);
    return *out != nullptr;
}

BOOL CMainDialog::MakeStillThumbnail(const char* path, HBITMAP* out, int width, int height) {
    *out = nullptr;
    CStillGrabber grabber;
    if (!grabber.Open(path)) return FALSE;
    return grabber.GrabStill(out, width, height);
}

// Runs its body once: OnAddMediaFile calls it for every file, and the existing image list ends
// later calls at the first line.
void CMainDialog::CreateThumbnailList() {
    if (m_thumbnails.GetSafeHandle()) return;
    m_thumbnails.Create(kThumbWidth, kThumbHeight, ILC_COLOR32, 0, 10);
    m_fileList.ModifyStyle(LVS_TYPEMASK, LVS_ICON | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE);
    m_fileList.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_fileList.SetImageList(&m_thumbnails, LVSIL_NORMAL);
    m_fileList.InsertColumn(1, "File", LVCFMT_LEFT, 105, 1);
    m_fileList.InsertColumn(2, "Size", LVCFMT_RIGHT, 130, 2);
    m_fileList.InsertColumn(3, "Time", LVCFMT_CENTER, 150, 3);
}

// Compares full paths without case, so "/cap/A.mpg" and "/cap/a.mpg" count as one file.
BOOL CMainDialog::IsInList(const char* path) {
    for (int i = 0; i < m_fileList.GetItemCount(); ++i)
        if (m_fileList.GetItemText(i, 1).CompareNoCase(path) == 0) return TRUE;
    return FALSE;
}

// Records go to the end while list items go in at 0, so the two run in opposite order. Look a
// record up by path, never by item number.
void CMainDialog::AddFileRecord(const MediaFileInfo* info) { g_fileRecords.push_back(*info); }

BOOL CMainDialog::RemoveFileRecord(const char* path) {
    auto found = std::find_if(g_fileRecords.begin(), g_fileRecords.end(),
                              [path](const MediaFileInfo& r) { return CString(r.path).CompareNoCase(path) == 0; });
    if (found == g_fileRecords.end()) return FALSE;
    g_fileRecords.erase(found);
    return TRUE;
}

// Checks the file, fills in size and path of the caller's info, then adds thumbnail, item and
// record. A path already listed returns TRUE with info untouched; a missing file, a folder or a
// path too long returns FALSE with nothing added.
BOOL CMainDialog::OnAddMediaFile(LPCSTR path, MediaFileInfo* info) {
    if (!path || !info) return FALSE;
    CWaitCursor wait;
    if (IsInList(path)) return TRUE;
    // The path must fit with its NUL: 259 characters pass, 260 do not.
    if (strlen(path) >= sizeof info->path) return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    // Widened before the shift, since the high half would be lost in 32 bits: high 1 and low
    // 705032704 make 5000000000 bytes.
    info->size = static_cast<LONGLONG>((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    // The caller may pass info->path itself as the path, and strcpy must not copy a buffer onto
    // itself.
    if (info->path != path) strcpy(info->path, path);

    CreateThumbnailList();
    HBITMAP picture = nullptr;
    if (!IsMpegName(path) || !MakeMpegThumbnail(path, &picture, kThumbWidth, kThumbHeight))
        MakeStillThumbnail(path, &picture, kThumbWidth, kThumbHeight);
    // -1 stands for no picture: a file that gives no thumbnail is still listed.
    int image = -1;
    if (picture) {
        // Black pixels become transparent through the mask. The image list keeps its own copy, so
        // the bitmap is deleted here.
        image = ImageList_AddMasked(m_thumbnails.GetSafeHandle(), picture, RGB(0, 0, 0));
        ::DeleteObject(picture);
    }
    int item = m_fileList.InsertItem(0, BaseName(path), image);
    // Icon view shows only the label, the bare file name. The full path sits in column 1, where
    // the search, delete, open, drag and converter code reads it.
    m_fileList.SetItemText(item, 1, path);
    m_fileList.SendMessage(LVM_SETHOTITEM, item);
    m_fileList.EnsureVisible(item, TRUE);
    m_fileList.Invalidate();
    AddFileRecord(info);
    return TRUE;
}

// For files known by path only: the other fields of the record, such as duration and width, stay
// 0.
BOOL CMainDialog::OnAddMediaPath(LPCSTR path) {
    MediaFileInfo record{};
    if (!path || strlen(path) >= sizeof record.path) return FALSE;
    strcpy(record.path, path);
    return OnAddMediaFile(path, &record);
}

void CMainDialog::OnAddButton() {
    CFileDialog dialog(TRUE, nullptr, nullptr,
                       OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_EXPLORER,
                       "Media files(*.mpg,*.avi,*.wmv)|*.mpg;*.avi;*.wmv||", this);
    // Zeroed, so the dialog opens with no name filled in. The buffer has to outlive the
    // GetNextPathName loop, which reads the names from it.
    std::vector<char> names(kAddBufferChars);
    dialog.m_ofn.lpstrFile = names.data();
    dialog.m_ofn.nMaxFile = kAddBufferChars;
    dialog.m_ofn.lpstrInitialDir = g_outputFolder;
    if (dialog.DoModal() == IDOK) {
        std::vector<CString> chosen;
        for (POSITION pos = dialog.GetStartPosition(); pos;) chosen.push_back(dialog.GetNextPathName(pos));
        for (const CString& path : chosen) OnAddMediaPath(path);
    }
    m_btnAdd.Refresh();
}

BOOL CMainDialog::RemoveListItem(int item) {
    // Copied before DeleteItem, because the record is still to be found by this path when the item
    // is gone.
    CString path = m_fileList.GetItemText(item, 1);
    // A file the trash does not take stays listed, as it stays on disk.
    if (!DeleteFileToRecycleBin(path)) return FALSE;
    m_fileList.DeleteItem(item);
    RemoveFileRecord(path);
    return TRUE;
}

BOOL CMainDialog::DeleteSelectedFiles() {
    // With items 2 and 3 selected, deleting 2 turns 3 into 2; stepping back to 1 lets the search
    // find it. For item 0 the step gives -1, which starts from the top.
    for (int item = m_fileList.GetNextItem(-1, LVNI_SELECTED); item >= 0;
         item = m_fileList.GetNextItem(item, LVNI_SELECTED)) {
        CString path = m_fileList.GetItemText(item, 1);
        CString name = m_fileList.GetItemText(item, 0);
        CString format, text;
        // Asked before the question, so the user is not invited to delete a file that the editor
        // or burner is using. The other selected files still get their turn.
        if (IsFileBusy(path)) {
            format.LoadString(IDS_CANNOT_DELETE);
            text.Format(format, static_cast<const char*>(name));
            ::MessageBox(GetSafeHwnd(), text, g_appTitle, MB_OK);
            continue;
        }
        format.LoadString(IDS_ASK_DELETE);
        text.Format(format, static_cast<const char*>(name));
        if (::MessageBox(GetSafeHwnd(), text, g_appTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
        // The next item has moved into this place: search on from the one before.
        if (RemoveListItem(item)) --item;
    }
    return TRUE;
}

void CMainDialog::OnDeleteButton() {
    DeleteSelectedFiles();
    m_btnDelete.Refresh();
}

// Deletes without a question or a busy check, unlike DeleteSelectedFiles. It stops at the first
// match, as OnAddMediaFile lists a path once.
void CMainDialog::DeleteListFile(const char* path) {
    for (int i = 0; i < m_fileList.GetItemCount(); ++i) {
        if (m_fileList.GetItemText(i, 1).CompareNoCase(path) == 0) {
            RemoveListItem(i);
            return;
        }
    }
}

// Pictures, items and records go together, so no item keeps an image number that is gone. Files on
// disk are not touched. The guards allow a call before the image list or the control exists.
void CMainDialog::ClearFileList() {
    if (m_thumbnails.GetSafeHandle()) ImageList_RemoveAll(m_thumbnails.GetSafeHandle());
    if (m_fileList.GetSafeHwnd()) m_fileList.DeleteAllItems();
    g_fileRecords.clear();
}

void CMainDialog::OnFileListKeyDown(NMHDR* header, LRESULT* result) {
    if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_DELETE) DeleteSelectedFiles();
    *result = 0;
}

void CMainDialog::OnFileListDoubleClick(NMHDR*, LRESULT* result) {
    *result = 0;
    int item = m_fileList.GetNextItem(-1, LVNI_SELECTED);
    if (item < 0) return;
    CString path = m_fileList.GetItemText(item, 1);
    // Opened only to learn whether the file is there and readable, then closed. The wide sharing
    // flags avoid refusing access that another program already holds.
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    CloseHandle(file);
    // On the editor's page a double click hands the file to the editor; on the other pages it
    // opens with the desktop's program.
    if (m_page == 1) {
        if (m_editor) {
            CString command;
            command.Format("add file %s", static_cast<const char*>(path));
            m_editor->SendCommand("", command);
        }
        return;
    }
    OpenWithDesktop(GetSafeHwnd(), path);
}

void CMainDialog::OnFileListBeginDrag(NMHDR*, LRESULT* result) {
    *result = 0;
    if (m_fileList.GetNextItem(-1, LVNI_SELECTED) < 0) return;
    // The dialog owns the array and keeps it after DragFiles returns; the next drag replaces it.
    delete m_dragFiles;
    m_dragFiles = new CStringArray;
    for (int item = m_fileList.GetNextItem(-1, LVNI_SELECTED); item >= 0;
         item = m_fileList.GetNextItem(item, LVNI_SELECTED))
        m_dragFiles->Add(m_fileList.GetItemText(item, 1));
    DragFiles(m_dragFiles, DROPEFFECT_COPY, FALSE);
}
