// The burn dialogs' shared part: writers, file list, disc check, burn and erase.
#include "disc_burn_dialog.h"

#include "mfc/filedlg.h"
#include "mfc/filefind.h"
#include "recorder_app.h"
#include "recorder_resource.h"
#include "scsi/burn_codes.h"
#include "user/devicechange.h"

BEGIN_MESSAGE_MAP(CDiscBurnDialog, CDialog)
ON_CBN_SELCHANGE(IDC_WRITER, OnDriveChange)
ON_BN_CLICKED(IDC_ADD_FILES, OnAdd)
ON_BN_CLICKED(IDC_DELETE_FILES, OnDelete)
ON_BN_CLICKED(IDC_EJECT, OnEject)
ON_BN_CLICKED(IDC_LOAD, OnLoad)
ON_BN_CLICKED(IDC_ERASE, OnErase)
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
// Blocks kept free beyond what the files need.
constexpr ULONGLONG kReserveBlocks = 150;
// Room for the names of many files chosen at once.
constexpr DWORD kAddNameChars = 4096;
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

// Returns 0 for a type that has no entry in the chosen mode, and CheckDiscForBurn then skips the
// drive test. A CD-R in DVD mode gives 0 here and is turned away by the later check for the wrong
// medium.
unsigned char NeededCapability(unsigned char type, BOOL dvdMode) {
    if (dvdMode) {
        switch (type) {
            case DISC_DVD_R:
                return CAP_WRITE_DVD_R;
            case 7:
            case DISC_DVD_RW_RESTRICTED:
            case DISC_DVD_RW_SEQUENTIAL:
                return CAP_WRITE_DVD_RW;
            case DISC_DVD_PLUS_RW:
                return CAP_WRITE_DVD_PLUS_RW;
            case DISC_DVD_PLUS_R:
                return CAP_WRITE_DVD_PLUS_R;
            default:
                return 0;
        }
    }
    if (type == DISC_CD_R) return CAP_WRITE_CD_R;
    if (type == DISC_CD_RW) return CAP_WRITE_CD_RW;
    return 0;
}

// Cuts to 8.3 form. The extension comes with its dot, so "Recording1" and ".mpeg" give
// "Recordin.mpe".
CString ShortFileName(const CString& name, const CString& extension) {
    CString shortName = name.Left(8);
    if (!extension.IsEmpty()) shortName += "." + extension.Mid(1, 3);
    return shortName;
}

CString DiscLabelOf(const SYSTEMTIME& t) {
    CString label;
    // Month names are fixed rather than taken from the locale, and a month outside 1 to 12 must
    // not index the table. 5 March 2024, 14:07:09 gives "24Mar05_140709".
    const char* month = t.wMonth >= 1 && t.wMonth <= 12 ? kMonths[t.wMonth - 1] : "Jan";
    label.Format("%02d%s%02d_%02d%02d%02d", t.wYear % 100, month, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return label;
}

CDiscBurnDialog::CDiscBurnDialog(UINT templateId, UINT burnButton, CWnd* parent)
    : CDialog(templateId, parent), burnButtonId(burnButton) {}

CString CDiscBurnDialog::Text(UINT id) {
    CString s;
    s.LoadString(id);
    return s;
}

void CDiscBurnDialog::ShowMessage(const CString& text) { ::MessageBox(m_hWnd, text, nullptr, MB_OK); }

// The first pass, made by CDialog::OnInitDialog, attaches the control members. The derived dialogs
// must therefore call that before they touch the file list or the drive box.
void CDiscBurnDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BURN_PROGRESS, progress);
    DDX_Control(pDX, IDC_BURN_LIST, fileList);
    DDX_Control(pDX, IDC_WRITER, driveCombo);
    DDX_Text(pDX, IDC_TOTAL_SIZE, totalText);
    DDX_Control(pDX, IDC_FINALIZE, finalizeCheck);
}

void CDiscBurnDialog::SetUpFileList() {
    fileList.InsertColumn(0, Text(IDS_COLUMN_FILE_NAME), LVCFMT_LEFT, 300);
    fileList.InsertColumn(1, Text(IDS_COLUMN_FILE_SIZE), LVCFMT_LEFT, 100);
    fileList.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_TRACKSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT |
                              LVS_EX_ONECLICKACTIVATE);
    const int flags = CDropFileList::ACCEPT_FILES | CDropFileList::ACCEPT_FOLDERS;
    fileList.SetAcceptFlags(&flags);
}

// Fills the drive box and selects the first writer. FALSE means that there is none and the dialog
// is closing, so the caller must stop its setup.
BOOL CDiscBurnDialog::FillDrives(UINT noWriterString) {
    driveCombo.ResetContent();
    const unsigned char count = Writer().GetDriveCount();
    if (count == 0) {
        ::MessageBox(m_hWnd, Text(noWriterString), nullptr, MB_OK);
        // Named with its class so that the derived OnOK is not run.
        CDialog::OnOK();
        return FALSE;
    }
    // The position in the box is later passed to ChooseDrive as the drive number, so the box has
    // to keep this order.
    for (unsigned char i = 0; i < count; ++i) driveCombo.AddString(Writer().GetDriveName(i));
    if (driveCombo.GetCount() > 0) {
        driveCombo.SetCurSel(0);
        Writer().ChooseDrive(0);
    }
    return TRUE;
}

void CDiscBurnDialog::AddInputPaths() {
    for (POSITION pos = inputPaths.GetHeadPosition(); pos;) fileList.AddFile(inputPaths.GetNext(pos));
}

// The list control is the only record of what will be burned: column 0 holds the full path, and
// each burn, size and space calculation reads it again from there.
std::vector<CString> CDiscBurnDialog::RowPaths() {
    std::vector<CString> paths;
    for (int i = 0; i < fileList.GetItemCount(); ++i) paths.push_back(fileList.GetItemText(i, 0));
    return paths;
}

void CDiscBurnDialog::UpdateTotalSize() {
    totalBytes = 0;
    for (const CString& path : RowPaths()) {
        CFileFind finder;
        if (finder.FindFile(path)) {
            // Needed before IsDirectory and GetLength can be read. Folders and files that have
            // vanished add nothing to the total.
            finder.FindNextFile();
            if (!finder.IsDirectory()) totalBytes += finder.GetLength();
        }
    }
    // Whole kilobytes first, then megabytes: 5000000 bytes are 4882 KB and show as 4.77 MB.
    totalText.Format("%7.2f MB", static_cast<double>(totalBytes / 1024) / 1024.0);
    UpdateData(FALSE);
}

// Also sets busy, which keeps the dialog open while a job runs. Cancel is not in the list below;
// OnCancel checks busy itself.
void CDiscBurnDialog::EnableControls(BOOL enable) {
    busy = !enable;
    for (int id : {IDC_WRITER, IDC_BURN_LIST, IDC_ADD_FILES, IDC_DELETE_FILES, IDC_EJECT, IDC_LOAD, IDOK})
        if (CWnd* c = GetDlgItem(id)) c->EnableWindow(enable);
    if (CWnd* burn = GetDlgItem(burnButtonId)) burn->EnableWindow(enable);
    // The drive is asked about the disc only when the controls are being enabled, not when they
    // are locked for a job.
    if (CWnd* erase = GetDlgItem(IDC_ERASE)) erase->EnableWindow(enable && Writer().IsErasable() != 0);
}

// Rounds up to 2048-byte blocks: 2048 bytes take 1 block and 2049 take 2. The audio dialog
// overrides this, as its tracks take space by playing time and not by file size.
ULONGLONG CDiscBurnDialog::NeededBlocks() { return (totalBytes + 2047) / 2048; }

// Asks in turn whether the drive is ready, can write this disc type, holds the right kind of
// medium and has room. A failed step shows its own message, and all but the first also eject the
// disc; the caller has to enable the controls again.
BOOL CDiscBurnDialog::CheckDiscForBurn() {
    const CString retry = Text(IDS_RETRY);
    CString text;
    if (!Writer().TestUnitReady()) {
        text.Format("%s.\n%s", static_cast<LPCSTR>(Text(IDS_NOT_READY)), static_cast<LPCSTR>(retry));
        ShowMessage(text);
        return FALSE;
    }
    const unsigned char capability = NeededCapability(Writer().GetDiscType(), dvdMode);
    if (capability && !Writer().SupportDisc(capability)) {
        Writer().UnloadMedium();
        CString what;
        what.Format("%s. %s.", static_cast<LPCSTR>(Text(IDS_DISC_UNSUPPORTED)),
                    static_cast<LPCSTR>(Text(IDS_INSERT_WRITABLE)));
        text.Format("%s\n\n%s", static_cast<LPCSTR>(what), static_cast<LPCSTR>(retry));
        ShowMessage(text);
        return FALSE;
    }
    const unsigned char type = Writer().GetDiscType();
    const bool cdMedium = type == DISC_CD_R || type == DISC_CD_RW;
    // Relies on the DVD type codes lying in one unbroken range from DISC_DVD_R to DISC_DVD_PLUS_R.
    // A type that is neither CD nor DVD passes this step.
    const bool dvdMedium = type >= DISC_DVD_R && type <= DISC_DVD_PLUS_R;
    if (dvdMode ? cdMedium : dvdMedium) {
        Writer().UnloadMedium();
        CString what;
        what.Format("%s %s. %s.", static_cast<LPCSTR>(Text(IDS_ALREADY_SELECTED)), dvdMode ? "DVD" : "CD",
                    static_cast<LPCSTR>(Text(IDS_RECHECK_MEDIUM)));
        text.Format("%s\n\n%s", static_cast<LPCSTR>(what), static_cast<LPCSTR>(retry));
        ShowMessage(text);
        return FALSE;
    }
    const ULONGLONG freeBlocks = Writer().GetFreeDiscBlock();
    // Files of 5000 blocks need at least 5150 free.
    if (freeBlocks >= NeededBlocks() + kReserveBlocks) return TRUE;
    Writer().UnloadMedium();
    // The counts are unsigned, so a value below the reserve would wrap to a huge number without
    // the test. 10150 free blocks show as 10000 usable ones, 19.53 MB.
    const double freeMb = freeBlocks < kReserveBlocks ? 0.0 : (freeBlocks - kReserveBlocks) * 2048.0 / 1048576.0;
    text.Format("%s. : %7.2fMb \n\n%s", static_cast<LPCSTR>(Text(IDS_NO_DISC_SPACE)), freeMb,
                static_cast<LPCSTR>(retry));
    ShowMessage(text);
    return FALSE;
}

// Called once a job has started; the timer reads the writer's counters ten times a second until
// OnBurnDone stops it.
void CDiscBurnDialog::StartProgress() {
    EnableControls(FALSE);
    SetTimer(kProgressTimer, 100, nullptr);
}

void CDiscBurnDialog::OnDriveChange() {
    Writer().ChooseDrive(static_cast<unsigned char>(driveCombo.GetCurSel()));
    if (CWnd* erase = GetDlgItem(IDC_ERASE)) erase->EnableWindow(Writer().IsErasable() != 0);
}

void CDiscBurnDialog::OnAdd() {
    CFileDialog chooser(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                        "files(*.mp3)|*.MP3||", this);
    std::vector<char> names(kAddNameChars);
    // This buffer has to outlive the loop below, because the chosen names are read back from it
    // after the dialog has closed.
    chooser.m_ofn.lpstrFile = names.data();
    chooser.m_ofn.nMaxFile = kAddNameChars;
    // The recordings are where the recorder writes them.
    const CString folder = Recorder().outputFolder;
    // Only the pointer is stored, so the string must stay alive until DoModal returns.
    chooser.m_ofn.lpstrInitialDir = folder;
    if (chooser.DoModal() == IDOK) {
        for (POSITION pos = chooser.GetStartPosition(); pos;) {
            CString path = chooser.GetNextPathName(pos);
            // Files that the validator turns down are not added to the list.
            if (Validator().GetValid(path.GetBuffer())) fileList.AddFile(path);
            path.ReleaseBuffer();
        }
    }
    UpdateTotalSize();
}

void CDiscBurnDialog::OnDelete() {
    // Runs from the last row up, since deleting a row moves the ones after it down by one index.
    for (int i = fileList.GetItemCount() - 1; i >= 0; --i)
        if (fileList.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) fileList.DeleteItem(i);
    UpdateTotalSize();
}

void CDiscBurnDialog::OnEject() { Writer().UnloadMedium(); }

void CDiscBurnDialog::OnLoad() { Writer().LoadMedium(); }

void CDiscBurnDialog::OnErase() {
    if (Writer().IsErasable() != 1) return;
    // Locked before the job starts, so that a quick finish cannot be followed by a late lock;
    // OnEraseDone unlocks.
    EnableControls(FALSE);
    // A blank that cannot even start is reported as a failed one.
    if (!Writer().StartErase(1, &CDiscBurnDialog::PostEraseDone, this)) OnEraseDone(1);
}

void CDiscBurnDialog::OnTimer(UINT_PTR id) {
    if (id == kProgressTimer) {
        // Both counters are in 2048-byte blocks, so 512 blocks are 1 MB; 5120 written show as
        // 10.00.
        const unsigned long toWrite = Writer().GetBlocksToWrite(), written = Writer().GetBlocksWritten();
        progress.SetRange32(0, static_cast<int>(toWrite));
        progress.SetPos(static_cast<int>(written));
        CString text;
        text.Format("%4.2f/%4.2f MB", written * 2048.0 / 1048576.0, toWrite * 2048.0 / 1048576.0);
        SetDlgItemText(IDC_BURN_PROGRESS_TEXT, text);
    }
    Default();
}

// Called by the burn library with the dialog as its context. It only posts, so the message boxes
// and control changes run in WindowProc on the dialog's own thread, whichever thread calls.
void __stdcall CDiscBurnDialog::PostBurnDone(int result, void* dialog) {
    auto* self = static_cast<CDiscBurnDialog*>(dialog);
    ::PostMessage(self->m_hWnd, WM_BURN_JOB_DONE, static_cast<WPARAM>(result), JOB_BURN);
}

// Shares the message with the burn; lParam tells the two jobs apart.
void __stdcall CDiscBurnDialog::PostEraseDone(int result, void* dialog) {
    auto* self = static_cast<CDiscBurnDialog*>(dialog);
    ::PostMessage(self->m_hWnd, WM_BURN_JOB_DONE, static_cast<WPARAM>(result), JOB_ERASE);
}

// A result of 1 is a failure; other values are reported as done.
void CDiscBurnDialog::OnBurnDone(int result) {
    CString text;
    if (result == 1) {
        // Sense key, ASC and ASCQ are packed into one number from high to low: 0x052400 shows as
        // 5, 24 and 0.
        const unsigned long code = Writer().GetErrorCode();
        text.Format("%s\nSenseKey : %2lx, ASC : %2lx, ASCQ : %2lx", static_cast<LPCSTR>(Text(IDS_BURN_FAILED)),
                    code >> 16, (code >> 8) & 0xFF, code & 0xFF);
    } else {
        text = Text(IDS_BURN_DONE);
    }
    // Stopped before the message box, which pumps messages and would let the timer go on polling
    // the writer.
    KillTimer(kProgressTimer);
    ShowMessage(text);
    Writer().UnloadMedium();
    EnableControls(TRUE);
}

void CDiscBurnDialog::OnEraseDone(int result) {
    ShowMessage(Text(result == 1 ? IDS_ERASE_FAILED : IDS_ERASE_DONE));
    Writer().UnloadMedium();
    EnableControls(TRUE);
}

// Closing or Escape while a job runs would pull the dialog from under the library.
void CDiscBurnDialog::OnOK() {
    if (!busy) CDialog::OnOK();
}

void CDiscBurnDialog::OnCancel() {
    if (!busy) CDialog::OnCancel();
}

// Takes the posted job results here, then watches for disc changes, which are still passed on to
// the base class.
LRESULT CDiscBurnDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_BURN_JOB_DONE) {
        if (lParam == JOB_ERASE) OnEraseDone(static_cast<int>(wParam));
        else OnBurnDone(static_cast<int>(wParam));
        return 0;
    }
    if (message == WM_DEVICECHANGE && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) && lParam) {
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
        // The block may be read as a volume only after its type is checked. DBTF_MEDIA marks a
        // disc put in or taken out, which can change whether Erase applies; during a job the
        // button stays locked.
        if (header->dbch_devicetype == DBT_DEVTYP_VOLUME &&
            (reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam)->dbcv_flags & DBTF_MEDIA) && !busy)
            if (CWnd* erase = GetDlgItem(IDC_ERASE)) erase->EnableWindow(Writer().IsErasable() != 0);
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
