// The recorder window's second half: the recorded-file list, playing, deleting and
// burning recordings, the output folder, the help menu and the skinned look.
#include <algorithm>

#include "burn_dialogs.h"
#include "image/dib_image.h"
#include "media_duration_probe.h"
#include "mfc/filefind.h"
#include "recorder_app.h"
#include "recorder_dialog.h"
#include "recorder_resource.h"
#include "capture/capture_engine.h"
#include "ui/folder_rules.h"
#include "ui/minimized_icon.h"
#include "ui/program_files.h"
#include "ui/registry_helpers.h"
#include "ui/system_helpers.h"
#include "ui/system_info_launcher.h"

namespace {
// Gives the recorder window its look and handles recordings once they are finished. SetUpSkin, run
// during start-up, builds the bitmap, brush, buttons and list that painting and the other handlers
// rely on. When the done message arrives, WindowProc adds a row for outputPath, and the row's item
// data holds a heap record from which playing, deleting and burning take the path. The record is
// freed with its row, or in OnDestroy for rows still listed. A folder accepted here is where
// OnRecord puts the next recording.
constexpr int kWidth = 671;
constexpr int kHeight = 480;
constexpr const char* kVersion = " : 3.0.16";

CString Text(UINT id) {
    CString s;
    s.LoadString(id);
    return s;
}

// Size comes before position here, while ControlPlace has position first, so a row cannot be moved
// from one table to the other unchanged.
struct ButtonPlace {
    int id;
    UINT bitmap;
    int width, height, x, y;
    CRecorderSkinButton CRecorderDialog::*button;
};

struct ControlPlace {
    int id, x, y, width, height;
};
constexpr ControlPlace kPlaces[] = {
    {IDC_TIME_SPIN, 420, 222, 16, 27},       {IDC_FILE_LIST, 18, 305, 632, 114},
    {IDC_RECORD_PROGRESS, 408, 141, 214, 4}, {IDC_LABEL_AUDIO, 165, 165, 125, 20},
    {IDC_LABEL_VIDEO, 165, 196, 125, 20},    {IDC_LABEL_TIME, 165, 227, 125, 30},
    {IDC_LABEL_FOLDER, 165, 261, 125, 20},   {IDC_FOLDER, 296, 262, 282, 20},
    {IDC_HOURS, 295, 230, 27, 18},           {IDC_MINUTES, 343, 230, 27, 18},
    {IDC_SECONDS, 387, 230, 27, 18},         {IDC_MP3_LABEL, 165, 138, 40, 20},
    {IDC_ELAPSED, 205, 138, 95, 20},         {IDC_SIZE, 290, 138, 70, 20},
    {IDC_PERCENT, 370, 138, 35, 20},         {IDC_RECORD_LABEL, 36, 137, 86, 16},
    {IDC_STOP_LABEL, 36, 228, 86, 16},       {IDC_METER, 163, 56, 483, 61},
};
}  // namespace

void CRecorderDialog::SetUpSkin() {
    HINSTANCE resources = Recorder().resourceLibrary ? Recorder().resourceLibrary : AfxGetResourceHandle();
    CDibImage image;
    if (LoadJpegResource(&image, resources, IDJ_RECORDER_BACKGROUND)) {
        HBITMAP bitmap = nullptr;
        // The background object owns the handle from here on. Without a picture, bitmap and brush
        // stay empty, and OnPaint and OnCtlColor fall back to the base class.
        if (image.CreateBitmap(&bitmap) && bitmap) background.Attach(bitmap);
        if (const void* dib = ::GlobalLock(image.GetHandle())) {
            patternBrush.CreateDIBPatternBrush(dib, DIB_RGB_COLORS);
            ::GlobalUnlock(image.GetHandle());
        }
    }
    image.Free();
    // A region leaves out its right and bottom edges, hence 672 and 481 to cover 671 by 480
    // pixels. Once SetWindowRgn succeeds the system owns the region, so it must not be deleted
    // here.
    HRGN region = ::CreateRoundRectRgn(0, 0, kWidth + 1, kHeight + 1, 3, 3);
    SetWindowRgn(region, TRUE);

    // The input source button is not in the layout: it is made here.
    ::CreateWindowEx(0, "Button", "setting", WS_CHILD | WS_VISIBLE, 551, 192, 30, 22, m_hWnd,
                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_INPUT_SOURCE)), AfxGetInstanceHandle(), nullptr);
    // The table sits inside a member function because its last column names private members. The
    // input source row needs the window created just above, which SubclassDlgItem finds by id.
    const ButtonPlace buttons[] = {
        {IDC_HELP_BUTTON, IDB_HELP, 21, 21, 593, 16, &CRecorderDialog::helpButton},
        {IDC_MINIMIZE, IDB_MINIMIZE, 19, 21, 614, 16, &CRecorderDialog::minimizeButton},
        {IDC_CLOSE_WINDOW, IDB_CLOSE, 20, 21, 633, 16, &CRecorderDialog::closeButton},
        {IDC_REC, IDB_REC, 59, 61, 50, 68, &CRecorderDialog::recButton},
        {IDC_STOP, IDB_STOP, 59, 58, 50, 162, &CRecorderDialog::stopButton},
        {IDC_PLAY, IDB_PLAY, 63, 32, 16, 425, &CRecorderDialog::playButton},
        {IDC_DELETE, IDB_DELETE, 63, 32, 81, 425, &CRecorderDialog::deleteButton},
        {IDC_BURN, IDB_BURN, 189, 32, 463, 425, &CRecorderDialog::burnButton},
        {IDC_SOUND_SETTING, IDB_SETTING, 30, 22, 551, 162, &CRecorderDialog::settingButton},
        {IDC_BROWSE_FOLDER, IDB_FOLDER, 38, 22, 583, 257, &CRecorderDialog::folderButton},
        {IDC_INPUT_SOURCE, IDB_SETTING, 30, 22, 551, 192, &CRecorderDialog::inputButton},
    };
    for (const ButtonPlace& b : buttons) {
        // The tests run from small to large: Help, 21 wide, gets size 9; the folder button, 38 by
        // 22, gets 12; Play, 63 by 32, gets 16. REC and Stop are too high for all three and show
        // no caption.
        CRecorderSkinButton& button = this->*b.button;
        // The strips carry no words: the buttons with text show it over the strip, in a
        // size that fits the button.
        if (b.width <= 30) button.SetCaptionFont("Arial", 9, 400);
        else if (b.height < 30) button.SetCaptionFont("Arial", 12, 600);
        else if (b.height < 40) button.SetCaptionFont("Arial", 16, 500);
        button.SubclassDlgItem(b.id, this);
        button.LoadBitmaps(b.bitmap, b.width, b.height, FALSE);
        button.SetShowCaption(b.id != IDC_REC && b.id != IDC_STOP);
        button.MoveWindow(b.x, b.y, b.width, b.height);
    }
    for (CSkinComboBox* combo : {&audioCombo, &videoCombo}) {
        combo->SubclassDlgItem(combo == &audioCombo ? IDC_AUDIO_DEVICE : IDC_VIDEO_DEVICE, this);
        combo->SetFrameColor(RGB(10, 10, 10));
        combo->SetTextColor(RGB(10, 10, 10));
        combo->SetBackgroundBrush(patternBrush);
        // For a combo box the height of 100 includes the dropped list.
        combo->MoveWindow(292, combo == &audioCombo ? 163 : 193, 256, 100);
    }
    timeSpin.SubclassDlgItem(IDC_TIME_SPIN, this);
    fileList.SubclassDlgItem(IDC_FILE_LIST, this);
    recordProgress.SubclassDlgItem(IDC_RECORD_PROGRESS, this);
    recordProgress.SetBitmap(IDB_PROGRESS);
    recordProgress.SetRange(0, 100);
    meter.SubclassDlgItem(IDC_METER, this);
    meter.SetBitmap(IDB_METER);
    for (const ControlPlace& p : kPlaces)
        if (CWnd* c = GetDlgItem(p.id)) c->MoveWindow(p.x, p.y, p.width, p.height);
    SetUpListColumns();
    burnMenu.LoadMenu(IDM_BURN);
    helpMenu.LoadMenu(IDM_HELP);
    SetUiState(UI_IDLE);
}

void CRecorderDialog::SetUpListColumns() {
    fileList.InsertColumn(0, Text(IDS_COLUMN_FILE), LVCFMT_LEFT, 210);
    fileList.InsertColumn(1, Text(IDS_COLUMN_SIZE), LVCFMT_RIGHT, 210);
    fileList.InsertColumn(2, Text(IDS_COLUMN_PLAY_TIME), LVCFMT_CENTER, 193);
}

// --- Recorded files -------------------------------------------------------------

LRESULT CRecorderDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The path is not taken from the message: outputPath still names the recording that OnRecord
    // started.
    if (message == WM_CAPTURE_MPEG_DONE && wParam == kCaptureDoneWParam) AddRecordedFile(outputPath);
    return CDialog::WindowProc(message, wParam, lParam);
}

// A path with no file adds nothing. A file whose duration cannot be read is still listed, with a
// play time of zero.
void CRecorderDialog::AddRecordedFile(CString path) {
    CFileFind finder;
    if (!finder.FindFile(path)) return;
    // CFileFind gives the name and length only after this call. It returns FALSE for the last
    // match, here the single one, so the result is not tested.
    finder.FindNextFile();
    auto* record = new RecordedFileRecord;
    record->name = finder.GetFileName();
    record->path = path;
    record->length = finder.GetLength() & 0xFFFFFFFFull;
    CString size, time = "00 : 00 : 00";
    size.Format("%7.2f MB", static_cast<double>(record->length) / 1048576.0);
    CMediaDurationProbe probe;
    if (probe.Open(path)) {
        record->seconds = static_cast<int>(probe.GetDuration());
        time.Format("%02d : %02d : %02d", record->seconds / 3600, record->seconds / 60 % 60, record->seconds % 60);
    }
    const int row = fileList.InsertItem(fileList.GetItemCount(), record->name, 0);
    fileList.SetItemText(row, 1, size);
    fileList.SetItemText(row, 2, time);
    // From here on the row owns the record. The list does not free it, so rows have to be removed
    // through DeleteRow.
    fileList.SetItemData(row, reinterpret_cast<DWORD_PTR>(record));
    fileList.SetHotItem(row);
    fileList.EnsureVisible(row, FALSE);
    fileList.Invalidate();
}

std::vector<CString> CRecorderDialog::SelectedPaths() {
    std::vector<CString> paths;
    for (POSITION pos = fileList.GetFirstSelectedItemPosition(); pos;) {
        const int row = fileList.GetNextSelectedItem(pos);
        if (auto* record = reinterpret_cast<RecordedFileRecord*>(fileList.GetItemData(row)))
            paths.push_back(record->path);
    }
    return paths;
}

void CRecorderDialog::OnPlay() {
    POSITION pos = fileList.GetFirstSelectedItemPosition();
    if (!pos) return;
    auto* record = reinterpret_cast<RecordedFileRecord*>(fileList.GetItemData(fileList.GetNextSelectedItem(pos)));
    if (!record) return;
    CFile file;
    // Opened just to learn whether the file is still there and readable, then closed before the
    // desktop's player gets it.
    if (!file.Open(record->path, CFile::modeRead | CFile::shareDenyNone)) return;
    file.Close();
    OpenWithDesktop(m_hWnd, record->path);
}

void CRecorderDialog::OnListDoubleClick(NMHDR*, LRESULT* result) {
    OnPlay();
    *result = 0;
}

void CRecorderDialog::OnListKeyDown(NMHDR* notify, LRESULT* result) {
    if (reinterpret_cast<const NMLVKEYDOWN*>(notify)->wVKey == VK_DELETE) OnDeleteFiles();
    *result = 0;
}

// The record goes first, because the item data that points to it disappears with the item.
void CRecorderDialog::DeleteRow(int row) {
    delete reinterpret_cast<RecordedFileRecord*>(fileList.GetItemData(row));
    fileList.DeleteItem(row);
}

// Asks about the selected rows one by one, and a No keeps that row. The resource text serves as a
// format for one string, the file name.
void CRecorderDialog::OnDeleteFiles() {
    const CString ask = Text(IDS_ASK_DELETE);
    for (int row = fileList.GetNextItem(-1, LVNI_SELECTED); row != -1;) {
        auto* record = reinterpret_cast<RecordedFileRecord*>(fileList.GetItemData(row));
        CString question;
        question.Format(ask, record ? static_cast<LPCSTR>(record->name) : "");
        if (MessageBox(question, Recorder().caption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            if (record) DeleteFileToRecycleBin(record->path);
            DeleteRow(row);
            // Rows below a deleted one move up, so the search restarts just before the gap. With
            // rows 2 and 4 selected, deleting 2 turns 4 into 3, and a search after 1 finds it.
            // After deleting row 0 the search starts from -1, the top.
            row = fileList.GetNextItem(row - 1, LVNI_SELECTED);
        } else {
            row = fileList.GetNextItem(row, LVNI_SELECTED);
        }
    }
}

void CRecorderDialog::OnBrowseFolder() {
    CString start = folder;
    if (start.GetLength() > 1 && start.Right(1) == "/") start = start.Left(start.GetLength() - 1);
    CRecorderFolderBrowser browser(TRUE, nullptr, nullptr, start, this);
    if (browser.DoModal() != 1) return;
    // Reads the time fields as well, since the UpdateData(FALSE) at the end writes them back.
    UpdateData(TRUE);
    const CString previous = Recorder().outputFolder;
    CString chosen = browser.GetFolderPath();
    // RecordingPathFor joins folder and name directly, so the slash must be there.
    if (chosen.Right(1) != "/") chosen += "/";
    BOOL canRead = FALSE, canWrite = FALSE;
    CanReadWriteFolder(chosen, &canRead, &canWrite);
    // Recording needs both rights. Besides the member, the application object is updated, because
    // it supplies the folder to return to after a later refusal.
    if (canRead && canWrite) {
        folder = chosen;
        Recorder().outputFolder = folder;
        WriteRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "AudioOutFolder", folder);
    } else {
        CString reason = Text(IDS_NO_FOLDER_RIGHTS);
        if (reason.IsEmpty()) reason = "You do not have permissions to save in this directory.";
        CString text;
        text.Format("%s\n%s", static_cast<LPCSTR>(chosen), static_cast<LPCSTR>(reason));
        MessageBox(text, Recorder().caption, MB_ICONEXCLAMATION);
        // A refused folder is not kept: the next recording goes where the last one did.
        folder = previous;
    }
    UpdateData(FALSE);
}

// --- Burning --------------------------------------------------------------------

void CRecorderDialog::OnBurnMenu() {
    CRect r;
    GetDlgItem(IDC_BURN)->GetWindowRect(&r);
    // The button is 32 pixels high, so an offset of 34 opens the menu just below it.
    if (CMenu* popup = burnMenu.GetSubMenu(0)) popup->TrackPopupMenu(TPM_RIGHTBUTTON, r.left, r.top + 34, this);
}

// Takes a menu command id: audio CD has its own dialog, data DVD sets the data dialog to DVD mode,
// and other values mean CD mode. With no rows selected, the dialog opens without any paths added.
void CRecorderDialog::OpenBurnDialog(int kind) {
    const std::vector<CString> paths = SelectedPaths();
    if (kind == ID_BURN_AUDIO_CD) {
        CAudioCDBurnDialog dialog(this);
        for (const CString& p : paths) dialog.inputPaths.AddTail(p);
        dialog.DoModal();
    } else {
        CDataDiscBurnDialog dialog(this);
        dialog.mode = kind == ID_BURN_DATA_DVD ? CDataDiscBurnDialog::MODE_DVD : CDataDiscBurnDialog::MODE_CD;
        for (const CString& p : paths) dialog.inputPaths.AddTail(p);
        dialog.DoModal();
    }
}

void CRecorderDialog::OnBurnData() { OpenBurnDialog(ID_BURN_DATA_CD); }
void CRecorderDialog::OnBurnDvd() { OpenBurnDialog(ID_BURN_DATA_DVD); }
void CRecorderDialog::OnBurnAudio() { OpenBurnDialog(ID_BURN_AUDIO_CD); }

// --- Help -----------------------------------------------------------------------

void CRecorderDialog::OnHelpMenu() {
    CMenu* popup = helpMenu.GetSubMenu(1);
    if (!popup) return;
    // The entry is found by its id and keeps it, so repeating this at each opening just sets the
    // same text again.
    popup->ModifyMenu(ID_HELP_ABOUT, MF_BYCOMMAND | MF_STRING, ID_HELP_ABOUT, Recorder().aboutText);
    CRect r;
    GetDlgItem(IDC_HELP_BUTTON)->GetWindowRect(&r);
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, r.left + 3, r.top + 20, this);
}

void CRecorderDialog::OnHelpFile() {
    OpenSuiteHelp(m_hWnd, Recorder().appFolder);
    helpButton.Refresh();
}

void CRecorderDialog::OnSupport() {
    const CString address = SupportAddress(Text(IDS_SUPPORT_ADDRESS), Text(IDS_LANGUAGE_ID));
    OpenWithDesktop(m_hWnd, address);
    helpButton.Refresh();
}

void CRecorderDialog::OnSystemInfo() { CSystemInfoLauncher().Run(); }

void CRecorderDialog::OnAbout() {
    CRecorderAboutDialog about(this);
    about.versionText = Text(IDS_PRODUCT_VERSION) + kVersion;
    about.productName = Recorder().aboutText;
    about.DoModal();
}

void CRecorderDialog::OnSysCommand(UINT id, LPARAM lParam) {
    // The system may use the low four bits of the id, so the entry added as 16 can arrive as 16 to
    // 31. Other commands, such as move and close, must reach the base class.
    if (id >= 16 && id <= 31) OnAbout();
    else CDialog::OnSysCommand(id, lParam);
}

// --- Look -----------------------------------------------------------------------

void CRecorderDialog::OnPaint() {
    if (PaintMinimizedIcon(*this, icon)) return;
    if (background.m_hObject) {
        CPaintDC dc(this);
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap* old = memory.SelectObject(&background);
        dc.BitBlt(0, 0, kWidth, kHeight, &memory, 0, 0, SRCCOPY);
        // Takes the background out of the memory DC before that DC is destroyed, so that the next
        // paint can select it again.
        memory.SelectObject(old);
        return;
    }
    CDialog::OnPaint();
}

HCURSOR CRecorderDialog::OnQueryDragIcon() { return static_cast<HCURSOR>(icon); }

// Makes controls look transparent by filling them with the dialog's own picture. List boxes keep
// the default colours, as does everything when there is no brush.
HBRUSH CRecorderDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) {
    if (ctlColor == CTLCOLOR_LISTBOX || !patternBrush.m_hObject) return CDialog::OnCtlColor(pDC, pWnd, ctlColor);
    CRect dialog, control;
    GetWindowRect(&dialog);
    pWnd->GetWindowRect(&control);
    // Shifts the pattern to start at the dialog's corner, not the control's. A control 165 pixels
    // right of and 138 below that corner gets the origin -165, -138, so the matching part of the
    // picture lies under it.
    pDC->SetBrushOrg(dialog.left - control.left, dialog.top - control.top);
    pDC->SetBkMode(TRANSPARENT);
    if (ctlColor == CTLCOLOR_STATIC) {
        const int id = pWnd->GetDlgCtrlID();
        if (id == IDC_MP3_LABEL) pDC->SetTextColor(RGB(30, 145, 18));
        else if (id == IDC_RECORD_LABEL || id == IDC_STOP_LABEL) pDC->SetTextColor(RGB(250, 250, 250));
    }
    return static_cast<HBRUSH>(patternBrush.m_hObject);
}

void CRecorderDialog::OnLButtonDown(UINT flags, CPoint point) {
    CDialog::OnLButtonDown(flags, point);
    // A press reported as one on the caption makes the system start moving the window, so the
    // borderless skin can be dragged without a title bar.
    PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

void CRecorderDialog::OnDestroy() {
    // The list still exists at this point, because child windows are destroyed after the parent's
    // WM_DESTROY. The rows keep their old pointers, so nothing may read the item data afterwards.
    for (int row = fileList.GetItemCount() - 1; row >= 0; --row)
        delete reinterpret_cast<RecordedFileRecord*>(fileList.GetItemData(row));
    CDialog::OnDestroy();
}
