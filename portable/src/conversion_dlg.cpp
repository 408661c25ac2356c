// CConversionDlg: the window's controls, the output folders, the profile box, and
// the conversion's start, progress and end as posted by the worker.
#include "portable/conversion_dlg.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "portable/converter_folder_browser.h"
#include "portable/media_probe.h"
#include "ui/folder_rules.h"
#include "ui/minimized_icon.h"
#include "ui/program_files.h"
#include "ui/registry_helpers.h"
#include "win32/windows.h"

using namespace portable;

namespace {

// Runs the conversion window on the UI thread and hands the encoding to one worker. Start-up finds
// the output root, makes the mp4 folders and fills the profile box; a short timer then loads the
// list file. OnStart copies the rows and the chosen profile into a ConversionJob, and the worker
// answers with posted messages that fill the output column, the progress bar and the closing
// report. m_job is set exactly while a conversion exists, and JoinWorker is where a started worker
// and its job are released. Each path that closes the window stops the worker first.
enum {
    IDS_ABOUT_ITEM = 101,
    IDS_HEADER_FIRST = 107,  // 107 to 111: the visible columns' headers
    IDS_NO_FILE = 112,
    IDS_CONVERTED = 113,
    IDS_ROW_FAILED = 114,
    IDS_FAILED_FILES = 115,
};

// The input's name, resolution, play time and size; the output column takes the rest of
// the list's width (less a scroll bar) and the full input path stays hidden.
const int kColumnWidths[CMediaFileList::kColumnCount] = {150, 90, 80, 90, 0, 0};

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Lets callers append a name directly: "/a" becomes "/a/", "/a/" stays as it is, and an empty
// folder becomes "/".
CString WithSlash(CString folder) {
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '/') folder += '/';
    return folder;
}

// Creates the folder's missing levels; the later start reports a folder that cannot be made.
void MakeFolder(const CString& folder) {
    CString path = folder;
    // Drops one trailing slash but leaves the root "/" whole, which would otherwise become an
    // empty path.
    if (path.GetLength() > 1 && path[path.GetLength() - 1] == '/') path = path.Left(path.GetLength() - 1);
    CreateFolderPath(path, FALSE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CConversionDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_ADD, OnAdd)
ON_BN_CLICKED(IDC_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_CHANGE, OnChange)
ON_BN_CLICKED(IDC_CLOSE, OnCloseButton)
ON_BN_CLICKED(IDC_START, OnStart)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_BN_CLICKED(IDC_MP4, OnMp4)
ON_BN_CLICKED(IDC_AVC, OnAvc)
ON_NOTIFY(NM_DBLCLK, IDC_FILE_LIST, OnListDblClk)
ON_MESSAGE(WM_CONVERSION_ROW, OnRowStarted)
ON_MESSAGE(WM_CONVERSION_PROGRESS, OnProgress)
ON_MESSAGE(WM_CONVERSION_ROW_FAILED, OnRowFailed)
ON_MESSAGE(WM_CONVERSION_FINISHED, OnFinished)
END_MESSAGE_MAP()

CConversionDlg::CConversionDlg(CWnd* pParent) : CDialog(IDD, pParent) {
    // The icon comes through the application object when there is one; without it the resource
    // module is looked up directly, so the dialog can also be built with no CWinApp.
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDI_PORTAVID)
                          : ::LoadIcon(AfxFindResourceHandle(MAKEINTRESOURCE(IDI_PORTAVID), RT_GROUP_ICON),
                                       MAKEINTRESOURCE(IDI_PORTAVID));
}

// The worker holds a plain pointer to the job, so it must have ended before the members go. After
// a normal close m_job is already null and nothing happens here.
CConversionDlg::~CConversionDlg() {
    if (m_job) {
        m_job->RequestStop();
        JoinWorker();
    }
}

void CConversionDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FILE_LIST, m_list);
    DDX_Control(pDX, IDC_PROFILE, m_profileBox);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
}

BOOL CConversionDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches m_list, m_profileBox and m_progress to
    // their controls; none of them can be used before it.
    CDialog::OnInitDialog();
    if (CMenu* menu = GetSystemMenu(FALSE)) {
        const CString about = LoadText(IDS_ABOUT_ITEM);
        if (!about.IsEmpty()) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, IDM_ABOUT, about);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // Other programs find the window by this title.
    SetWindowText(m_mode == PlayerMode::Ipod ? "iPod Conversion" : "PSP Conversion");
    // The bar's empty part stands out from the window.
    m_progress.SendMessage(PBM_SETBKCOLOR, 0, RGB(255, 255, 255));
    m_progress.SetRange(0, 100);
    InitColumns();
    // The order matters from here: OnMp4 builds its folders under the root found by SetupPaths and
    // sets m_format to 0, which EnableControls tests to keep AVC off for the iPod.
    SetupPaths();
    FillProfiles();
    OnMp4();
    EnableControls(TRUE);
    // Loading waits for the first tick, which arrives once the dialog's message loop runs, so
    // probing a long list does not hold up OnInitDialog.
    SetTimer(kListTimer, 100, nullptr);
    return TRUE;
}

void CConversionDlg::InitColumns() {
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_TRACKSELECT | LVS_EX_HEADERDRAGDROP |
                            LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_CHECKBOXES);
    CRect client;
    m_list.GetClientRect(&client);
    // For a client width of 600 and a scroll bar of 17, the output column gets 600 - 17 - 410 =
    // 173. In a list too narrow for the fixed columns the rest is negative and is raised to 0
    // below.
    int rest = client.Width() - ::GetSystemMetrics(SM_CXVSCROLL);
    for (int column = 0; column < CMediaFileList::kOutput; ++column) rest -= kColumnWidths[column];
    for (int column = 0; column < CMediaFileList::kColumnCount; ++column) {
        // Columns 0 to 4 take texts 107 to 111. The path column has no header and no width, but
        // its text is what OnStart reads as the input.
        const CString header = column < CMediaFileList::kPath ? LoadText(IDS_HEADER_FIRST + column) : CString();
        const int width = column == CMediaFileList::kOutput ? std::max(rest, 0) : kColumnWidths[column];
        m_list.InsertColumn(column, header, LVCFMT_LEFT, width);
    }
}

void CConversionDlg::SetupPaths() {
    m_appPath = ReadAppPath();
    m_encoderPath = m_appPath + "ffmpeg.exe";
    char documents[MAX_PATH] = {};
    CString defaultRoot;
    if (SUCCEEDED(::SHGetFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents)))
        defaultRoot = WithSlash(documents) + "Lumetra/";
    else defaultRoot = m_appPath + "Capture/";
    char value[kRegStringBufferSize] = {};
    // The default root stands in when ReadRegString reports failure.
    m_outputRoot = ReadRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "OutFolder", value, defaultRoot)
                       ? CString(value)
                       : defaultRoot;
    MakeFolder(m_outputRoot);
    // The format handlers append "PSP_OUTPUT" or "IPOD_OUTPUT/" directly to the root, so it must
    // end in a slash.
    m_outputRoot = WithSlash(m_outputRoot);
}

void CConversionDlg::SetOutputFolder(const CString& folder) {
    m_outputFolder = folder;
    SetDlgItemText(IDC_OUTPUT_FOLDER, m_outputFolder);
}

// Also called at start-up and after the Add dialog. Each call puts the format's own folder in
// place of one picked with OnChange and selects the first profile again.
void CConversionDlg::OnMp4() {
    m_format = 0;
    if (m_mode == PlayerMode::Psp) {
        MakeFolder(m_outputRoot + "PSP_OUTPUT");
        MakeFolder(m_outputRoot + "PSP_OUTPUT/100MNV01/");
        SetOutputFolder(m_outputRoot + "PSP_OUTPUT/100MNV01/");
    } else {
        MakeFolder(m_outputRoot + "IPOD_OUTPUT/");
        SetOutputFolder(m_outputRoot + "IPOD_OUTPUT/");
    }
    CheckRadioButton(IDC_MP4, IDC_AVC, IDC_MP4);
    FillProfiles();
}

// Has no iPod branch because EnableControls keeps this button disabled in that mode.
void CConversionDlg::OnAvc() {
    m_format = 1;
    MakeFolder(m_outputRoot + "PSP_OUTPUT");
    MakeFolder(m_outputRoot + "PSP_OUTPUT/100ANV01/");
    SetOutputFolder(m_outputRoot + "PSP_OUTPUT/100ANV01/");
    CheckRadioButton(IDC_MP4, IDC_AVC, IDC_AVC);
    FillProfiles();
}

// OnStart uses the box's selected index in a fresh ProfilesFor result, so the entries must stay in
// the order that function returns. While m_format is still -1 the box is left empty.
void CConversionDlg::FillProfiles() {
    m_profileBox.ResetContent();
    if (m_format == 0 || m_format == 1) {
        const VideoFormat format = m_format == 1 ? VideoFormat::Avc : VideoFormat::Mp4;
        for (const ConversionProfile* profile : ProfilesFor(m_mode, format)) m_profileBox.AddString(profile->text);
    }
    m_profileBox.SetCurSel(0);
}

// Turned off for the length of a conversion. The Close button goes dead too, but the window's own
// close command still reaches OnClose and stops the run.
void CConversionDlg::EnableControls(BOOL on) {
    for (int id : {IDC_FILE_LIST, IDC_ADD, IDC_REMOVE, IDC_PROFILE, IDC_OUTPUT_FOLDER, IDC_CLOSE, IDC_START, IDC_CHANGE,
                   IDC_MP4})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on);
    // The iPod has no AVC profile.
    if (CWnd* avc = GetDlgItem(IDC_AVC)) avc->EnableWindow(on && !(m_mode == PlayerMode::Ipod && m_format == 0));
}

void CConversionDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kListTimer) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    // Makes the timer fire once; otherwise the list file would be read again every 100 ms.
    KillTimer(kListTimer);
    if (!m_listFile.IsEmpty()) LoadFileList(m_listFile);
}

// A list file that cannot be opened adds nothing, because the first getline fails.
void CConversionDlg::LoadFileList(const char* path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Lists written on Windows end their lines with CR LF.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty()) continue;
        // AddFile takes the size and duration from the fields ProbeFile has just filled, so the
        // two calls must stay paired for the same path.
        if (m_list.ProbeFile(line.c_str())) m_list.AddFile(line.c_str());
    }
}

// The worker calls this through the job's probe, so it is static and touches no window state. The
// 0 of a failed probe means an unknown duration.
double CConversionDlg::QueryDuration(const char* path) {
    int width = 0, height = 0;
    double seconds = 0;
    return ::MediaProbe(path, &width, &height, &seconds) ? seconds : 0;
}

void CConversionDlg::OnAdd() {
    static const char kFilter[] =
        "MPEG file(*.mpeg,*.mpg)|*.mpeg;*.mpg|"
        "AVI file(*.avi)|*.avi|"
        "WMV file(*.wmv)|*.wmv|"
        "all files(*.*)|*.*|";
    CFileDialog dialog(TRUE, nullptr, nullptr,
                       OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER, kFilter, this);
    // All the names of a multiple selection share this buffer, and GetNextPathName still reads it
    // after the dialog closes, so it must outlive the loop.
    char names[4096] = {};
    dialog.m_ofn.lpstrFile = names;
    dialog.m_ofn.nMaxFile = sizeof names;
    // The suite's recordings are in the output root.
    dialog.m_ofn.lpstrInitialDir = m_outputRoot;
    if (dialog.DoModal() == IDOK) {
        for (POSITION pos = dialog.GetStartPosition(); pos;) {
            const CString path = dialog.GetNextPathName(pos);
            if (m_list.ProbeFile(path)) m_list.AddFile(path);
        }
    }
    OnMp4();
}

void CConversionDlg::OnRemove() {
    // Goes from the bottom up, since a deletion shifts the rows below it: with rows 1 and 2
    // selected, removing 2 first leaves row 1 in place. The selection decides, not the check
    // boxes.
    for (int row = m_list.GetItemCount() - 1; row >= 0; --row)
        if (m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) m_list.DeleteItem(row);
}

void CConversionDlg::OnChange() {
    CString start = m_outputFolder;
    if (start.IsEmpty()) {
        char documents[MAX_PATH] = {};
        if (SUCCEEDED(::SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, documents))) start = documents;
    }
    if (start.GetLength() > 1 && start[start.GetLength() - 1] == '/') start = start.Left(start.GetLength() - 1);
    CConverterFolderBrowser chooser(nullptr, nullptr, start, nullptr);
    if (chooser.DoModal() != 1) return;
    // The choice lasts until the format changes; it is not stored.
    SetOutputFolder(WithSlash(chooser.GetFolderPath()));
}

void CConversionDlg::OnStart() {
    // A job that still exists blocks a second start, which would replace the object the worker is
    // using.
    if (m_job || (m_format != 0 && m_format != 1)) return;
    const int selected = m_profileBox.GetCurSel();
    const auto profiles = ProfilesFor(m_mode, m_format == 1 ? VideoFormat::Avc : VideoFormat::Mp4);
    if (selected < 0 || selected >= static_cast<int>(profiles.size())) return;

    // The worker gets copies and never reads the list control. The row numbers come back in its
    // messages and stay right only while no row is inserted or deleted.
    std::vector<ConversionItem> items;
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        items.push_back({row, std::string(m_list.GetItemText(row, CMediaFileList::kPath))});
    m_job = std::make_unique<ConversionJob>(m_hWnd, SettingsOf(*profiles[selected]), std::string(m_encoderPath),
                                            std::string(m_outputFolder), std::move(items),
                                            [](const std::string& path) { return QueryDuration(path.c_str()); });
    EnableControls(FALSE);
    // Created suspended so that m_bAutoDelete is cleared before the thread can run. A quick worker
    // would otherwise delete its own CWinThread, and JoinWorker would then wait on and delete a
    // dead object.
    m_worker =
        AfxBeginThread(&ConversionJob::ThreadProc, m_job.get(), THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    if (!m_worker) {
        m_job.reset();
        EnableControls(TRUE);
        return;
    }
    m_worker->m_bAutoDelete = FALSE;
    m_worker->ResumeThread();
}

// Blocks the UI thread until the worker returns, then frees the thread object and the job, in that
// order because the thread runs on the job. The wait cannot deadlock on the worker's messages, as
// they are posted, not sent.
void CConversionDlg::JoinWorker() {
    if (m_worker) {
        ::WaitForSingleObject(m_worker->m_hThread, INFINITE);
        delete m_worker;
        m_worker = nullptr;
    }
    m_job.reset();
}

// The stop flag must be set before the join, or the wait would last for the whole conversion.
// Closing calls this from both OnClose and OnDestroy; the second call finds no job and returns.
void CConversionDlg::StopConversion() {
    if (!m_job) return;
    m_job->RequestStop();
    JoinWorker();
}

// The bar and the text are set apart because they may differ: a bar of 90 with a percent of 95
// reads "95 / 100 %". The percent sign goes in as an argument, so Format does not parse it.
void CConversionDlg::ShowProgress(int bar, int percent) {
    m_progress.SetRange(0, 100);
    m_progress.SetPos(bar);
    CString text;
    text.Format("%2d / %2d %s", percent, 100, "%");
    SetDlgItemText(IDC_PERCENT, text);
}

LRESULT CConversionDlg::OnRowStarted(WPARAM, LPARAM lParam) {
    // The message carries ownership, so the object is freed on return; the other handlers with an
    // lParam object do the same.
    std::unique_ptr<RowStarted> row(reinterpret_cast<RowStarted*>(lParam));
    m_list.SetItemText(row->row, CMediaFileList::kOutput, row->outputPath.c_str());
    SetDlgItemText(IDC_INPUT_NAME, row->inputName.c_str());
    SetDlgItemText(IDC_OUTPUT_NAME, row->outputName.c_str());
    ShowProgress(0, 0);
    return 0;
}

LRESULT CConversionDlg::OnProgress(WPARAM wParam, LPARAM lParam) {
    ShowProgress(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CConversionDlg::OnRowFailed(WPARAM, LPARAM lParam) {
    std::unique_ptr<RowFailed> row(reinterpret_cast<RowFailed*>(lParam));
    // Replaces the path that OnRowStarted may have put there. The text must hold no slash, since
    // OnListDblClk takes one as the mark of an output path.
    m_list.SetItemText(row->row, CMediaFileList::kOutput, LoadText(IDS_ROW_FAILED));
    return 0;
}

LRESULT CConversionDlg::OnFinished(WPARAM, LPARAM lParam) {
    std::unique_ptr<ConversionSummary> summary(reinterpret_cast<ConversionSummary*>(lParam));
    // Joined before any message box, whose own loop keeps handling messages while it is open; by
    // then the job is gone. The controls come back only after the box closes.
    JoinWorker();
    if (summary->noFiles) {
        MessageBox(LoadText(IDS_NO_FILE), nullptr, MB_OK);
    } else if (summary->failed.empty()) {
        MessageBox(LoadText(IDS_CONVERTED));
    } else {
        CString text = LoadText(IDS_FAILED_FILES);
        for (const RowFailed& failed : summary->failed) {
            text += "\n\n";
            text += failed.inputName.c_str();
            if (!failed.reason.empty()) {
                text += "\n";
                text += failed.reason.c_str();
            }
        }
        MessageBox(text, nullptr, MB_OK | MB_ICONWARNING);
    }
    EnableControls(TRUE);
    return 0;
}

void CConversionDlg::OnListDblClk(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    int row = m_list.GetHotItem();
    // With no hot row, the row that was double-clicked is used; a click below the last row gives
    // -1 and is ignored.
    if (row < 0) row = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem;
    if (row < 0) return;
    const CString output = m_list.GetItemText(row, CMediaFileList::kOutput);
    const int slash = output.ReverseFind('/');
    if (slash < 0) return;  // not converted yet, or failed
    // Opens the folder, not the file: "/a/b/M4V00001.MP4" gives "/a/b/".
    OpenWithDesktop(m_hWnd, output.Left(slash + 1));
}

void CConversionDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // Windows uses the low four bits of a system command for itself, so 16 to 31 all stand for
    // IDM_ABOUT.
    if (nID >= 16 && nID <= 31) {
        CDialog about(IDD_ABOUT, this);
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

void CConversionDlg::OnPaint() {
    if (!PaintMinimizedIcon(*this, m_hIcon)) CDialog::OnPaint();
}

HCURSOR CConversionDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CConversionDlg::OnCloseButton() { OnClose(); }

// Escape arrives here and takes the same path as the Close button, so a running conversion is
// stopped before the dialog ends.
void CConversionDlg::OnCancel() { OnClose(); }

void CConversionDlg::OnClose() {
    StopConversion();
    EndDialog(IDCANCEL);
}

void CConversionDlg::OnDestroy() {
    // The worker must have ended before the queue is emptied, or it could post another object
    // after the loop. The loop's filter relies on the four conversion messages having consecutive
    // numbers, from WM_CONVERSION_ROW to WM_CONVERSION_FINISHED.
    StopConversion();
    // Results posted but not yet handled own their objects.
    MSG msg;
    while (::PeekMessage(&msg, m_hWnd, WM_CONVERSION_ROW, WM_CONVERSION_FINISHED, PM_REMOVE))
        DiscardConversionMessage(msg.message, msg.lParam);
    CDialog::OnDestroy();
}
