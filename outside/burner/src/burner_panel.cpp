// The burner's window and the "Message" window of a record-and-burn session.
#include "burner_panel.h"

#include "burner_component.h"

namespace burner {

namespace {

// The tests repeat 1005, 1007 and 1012 in an enum of their own, so renumbering here means changing
// them too.
enum {
    IDC_TITLE = 1000,
    IDC_TITLES = 1001,
    IDC_ADD = 1002,
    IDC_REMOVE = 1003,
    IDC_KIND_LABEL = 1004,
    IDC_KIND = 1005,
    IDC_STANDARD = 1006,
    IDC_KIND_NOTE = 1007,
    IDC_DRIVE_LABEL = 1008,
    IDC_DRIVE = 1009,
    IDC_REFRESH = 1010,
    IDC_DISC = 1011,
    IDC_BURN = 1012,
    IDC_PROGRESS = 1013,
    IDC_STATUS = 1014,
};
constexpr UINT_PTR kProgressTimer = 1;

// The four numbers at the end of a row are x, y, width and height. For the combo boxes the height
// includes the dropped list, hence 200 for a one-line control.
const DLGITEMLAYOUT kItems[] = {
    {IDC_TITLE, "Static", "Burn", WS_VISIBLE | SS_LEFT, 0, 16, 12, 300, 24},
    {IDC_TITLES, "ListBox", "", WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 16, 44, 620,
     300},
    {IDC_ADD, "Button", "Add...", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 650, 44, 110, 28},
    {IDC_REMOVE, "Button", "Remove", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 650, 80, 110, 28},
    {IDC_KIND_LABEL, "Static", "Disc:", WS_VISIBLE | SS_LEFT, 0, 16, 364, 60, 20},
    {IDC_KIND, "ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 80, 360, 240, 200},
    {IDC_STANDARD, "ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 330, 360, 90, 120},
    {IDC_KIND_NOTE, "Static", "", WS_VISIBLE | SS_LEFT, 0, 16, 392, 740, 20},
    {IDC_DRIVE_LABEL, "Static", "Drive:", WS_VISIBLE | SS_LEFT, 0, 16, 428, 60, 20},
    {IDC_DRIVE, "ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 80, 424, 340, 200},
    {IDC_REFRESH, "Button", "Refresh", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 430, 424, 90, 26},
    {IDC_DISC, "Static", "", WS_VISIBLE | SS_LEFT, 0, 80, 456, 500, 20},
    {IDC_BURN, "Button", "Burn", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 16, 496, 120, 34},
    {IDC_PROGRESS, "msctls_progress32", "", WS_VISIBLE, 0, 16, 544, 744, 18},
    {IDC_STATUS, "Static", "", WS_VISIBLE | SS_LEFT, 0, 16, 570, 744, 20},
};

}  // namespace

// Kind and standard share one handler, because SetKind takes both values together.
BEGIN_MESSAGE_MAP(CBurnerPanel, pack::CComponentPanel)
ON_BN_CLICKED(IDC_ADD, OnAdd)
ON_BN_CLICKED(IDC_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_BURN, OnBurn)
ON_BN_CLICKED(IDC_REFRESH, OnRefresh)
ON_CBN_SELCHANGE(IDC_KIND, OnKindChanged)
ON_CBN_SELCHANGE(IDC_STANDARD, OnKindChanged)
ON_CBN_SELCHANGE(IDC_DRIVE, OnDriveChanged)
ON_WM_TIMER()
ON_MESSAGE(WM_BURNJOB_PHASE, OnJobPhase)
ON_MESSAGE(WM_BURNJOB_DONE, OnJobDone)
END_MESSAGE_MAP()

void CBurnerPanel::DoDataExchange(CDataExchange* pDX) {
    // Binds the members to the child windows. Until this has run they have no window, and calls
    // such as m_kind.AddString in Create would have nothing to act on.
    DDX_Control(pDX, IDC_TITLES, m_titles);
    DDX_Control(pDX, IDC_KIND, m_kind);
    DDX_Control(pDX, IDC_STANDARD, m_standard);
    DDX_Control(pDX, IDC_DRIVE, m_drive);
}

// Gives FALSE when the panel window can't be made. The lists are filled after that, since they
// need live controls.
BOOL CBurnerPanel::Create(DWORD style, const RECT& rect, HWND parent) {
    if (!CreatePanel(style, rect, parent, kItems, std::size(kItems))) return FALSE;
    int count = 0;
    const DiscKindInfo* kinds = DiscKinds(&count);
    // Strings go in by table order and the combo has no sort style, so a combo index is also a row
    // of DiscKinds. ShowKind and SelectedKind both rely on that.
    for (int i = 0; i < count; ++i) m_kind.AddString(kinds[i].label);
    m_standard.AddString("NTSC");
    m_standard.AddString("PAL");
    // With the range at 0 to 100, ShowProgress can pass a percentage straight through as the
    // position.
    SendDlgItemMessage(IDC_PROGRESS, PBM_SETRANGE32, 0, 100);
    return TRUE;
}

// Rebuilds the whole list. The list box is unsorted, so its indexes match those of titles, which
// is what lets OnRemove send a bare index. The rebuild also clears the selection.
void CBurnerPanel::ShowTitles(const std::vector<std::string>& titles) {
    m_titles.ResetContent();
    for (const std::string& title : titles) m_titles.AddString(title.c_str());
}

// Setting a combo's selection from code sends no CBN_SELCHANGE, so this can be called from SetKind
// without looping back into it.
void CBurnerPanel::ShowKind(DiscKind kind, bool ntsc) {
    int count = 0;
    const DiscKindInfo* kinds = DiscKinds(&count);
    for (int i = 0; i < count; ++i)
        if (kinds[i].kind == kind) m_kind.SetCurSel(i);
    // Follows the order in which Create added the strings: 0 is NTSC, 1 is PAL.
    m_standard.SetCurSel(ntsc ? 0 : 1);
    const bool videoCd = kind == DiscKind::Vcd || kind == DiscKind::Svcd;
    // The disc library writes data sectors only (no Mode 2): VCD files go on a data CD.
    SetDlgItemText(IDC_KIND_NOTE, videoCd ? "No Video CD: the files are burned to a data CD, which not every "
                                            "player reads."
                                          : "");
}

// With nothing selected GetCurSel gives -1, which fails the range check and yields DVD-Video
// instead of reading before the table.
DiscKind CBurnerPanel::SelectedKind() const {
    int count = 0;
    const DiscKindInfo* kinds = DiscKinds(&count);
    const int i = m_kind.GetCurSel();
    return i >= 0 && i < count ? kinds[i].kind : DiscKind::Dvd;
}

// Compares with PAL's index, so an empty selection (-1) counts as NTSC.
bool CBurnerPanel::SelectedNtsc() const { return m_standard.GetCurSel() != 1; }

void CBurnerPanel::ShowDrives(const std::vector<std::string>& names, int selected) {
    m_drive.ResetContent();
    for (const std::string& name : names) m_drive.AddString(name.c_str());
    // An index past the end falls back to the first drive: selected 3 with two names picks 0. With
    // no names the combo keeps no selection and SelectedDrive gives -1.
    m_drive.SetCurSel(selected < static_cast<int>(names.size()) ? selected : 0);
}

int CBurnerPanel::SelectedDrive() const { return m_drive.GetCurSel(); }

void CBurnerPanel::ShowDiscState(const std::string& text) { SetDlgItemText(IDC_DISC, text.c_str()); }
void CBurnerPanel::ShowStatus(const std::string& text) { SetDlgItemText(IDC_STATUS, text.c_str()); }
void CBurnerPanel::ShowProgress(int percent) { SendDlgItemMessage(IDC_PROGRESS, PBM_SETPOS, percent, 0); }

// Locks the controls that would change the job's input while it runs. The title list stays enabled
// and can still be scrolled. Commands from the host don't pass through these controls, so this
// doesn't hold them back.
void CBurnerPanel::EnableForJob(bool running) {
    for (int id : {IDC_ADD, IDC_REMOVE, IDC_KIND, IDC_STANDARD, IDC_DRIVE, IDC_REFRESH, IDC_BURN})
        GetDlgItem(id)->EnableWindow(!running);
    // A 250 ms timer polls progress about four times a second, and stops with the job.
    if (running) SetTimer(kProgressTimer, 250);
    else KillTimer(kProgressTimer);
}

void CBurnerPanel::OnAdd() {
    CFileDialog dialog(TRUE, nullptr, nullptr,
                       OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_EXPLORER,
                       "Media files (*.mpg;*.avi;*.wmv)|*.mpg;*.mpeg;*.vob;*.avi;*.wmv|All files (*.*)|*.*||", this);
    if (dialog.DoModal() != IDOK) return;
    std::vector<std::string> paths;
    // GetNextPathName moves pos on and sets it to null after the last file, which ends the loop.
    for (POSITION pos = dialog.GetStartPosition(); pos;) paths.emplace_back(dialog.GetNextPathName(pos).GetString());
    m_owner.AddTitles(paths);
}

void CBurnerPanel::OnRemove() { m_owner.RemoveTitle(m_titles.GetCurSel()); }
void CBurnerPanel::OnBurn() { m_owner.BurnTitles(); }
void CBurnerPanel::OnKindChanged() { m_owner.SetKind(SelectedKind(), SelectedNtsc()); }
void CBurnerPanel::OnDriveChanged() { m_owner.ChooseDrive(SelectedDrive()); }
void CBurnerPanel::OnRefresh() {
    // ListDrives may leave a different entry selected, and a selection made by code sends no
    // notification. ChooseDrive is therefore called here with whatever is now selected.
    m_owner.ListDrives();
    m_owner.ChooseDrive(SelectedDrive());
}

void CBurnerPanel::OnTimer(UINT_PTR id) {
    if (id == kProgressTimer) m_owner.PollProgress();
}

LRESULT CBurnerPanel::OnJobPhase(WPARAM phase, LPARAM) {
    m_owner.OnJobPhase(static_cast<JobPhase>(phase));
    return 0;
}

// The job's result comes as a window message, so JobDone runs on the thread that owns the window
// and may touch its controls.
LRESULT CBurnerPanel::OnJobDone(WPARAM result, LPARAM) {
    m_owner.JobDone(static_cast<JobResult>(result));
    return 0;
}

namespace {
// IDNO is 7, the button number the tests look for in this window.
const DLGITEMLAYOUT kMessageItems[] = {
    {1000, "Static", "A recording for the disc is running. The disc is burned when the recording ends.",
     WS_VISIBLE | SS_LEFT, 0, 16, 16, 360, 40},
    {IDNO, "Button", "Close", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 150, 68, 90, 28},
};
}  // namespace

BEGIN_MESSAGE_MAP(CRecordingMessage, CDialog)
ON_BN_CLICKED(IDNO, OnNo)
END_MESSAGE_MAP()

BOOL CRecordingMessage::ShowMessage() {
    // The window is already up from an earlier call: show it again instead of creating a second
    // one.
    if (GetSafeHwnd()) {
        ShowWindow(SW_SHOW);
        return TRUE;
    }
    static const DLGLAYOUT layout = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                     0,
                                     200,
                                     200,
                                     392,
                                     110,
                                     "Message",
                                     nullptr,
                                     nullptr,
                                     0,
                                     kMessageItems,
                                     static_cast<UINT>(std::size(kMessageItems))};
    // It has no parent, so it is a top-level window that can be found by its title "Message".
    if (!CreateIndirect(&layout, nullptr)) return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

// Does nothing if the window isn't there, so repeated calls are fine. A modeless dialog has to end
// with DestroyWindow; the EndDialog of CDialog's own OnOK and OnCancel would only hide it, which
// is why both are overridden to come here.
void CRecordingMessage::Close() {
    if (GetSafeHwnd()) DestroyWindow();
}

}  // namespace burner
