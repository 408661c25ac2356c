// The record setting page, the DVD setting dialog and the wizard's folder check.
#include "wizard/record_setting_page.h"

#include "ui/folder_rules.h"
#include "ui/registry_helpers.h"
#include "wizard/test_pages.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_globals.h"

namespace {
constexpr auto kPage = CWizardPageDialog::ControlPlace::kPageFont;
constexpr auto kNone = CWizardPageDialog::ControlPlace::kNoFont;
// The quality index is the position in this array, in kQualityNames and in both time tables, so
// all four must keep one order: 0 best, 1 good, 2 normal.
constexpr int kQualityRadios[] = {IDC_RS_BEST, IDC_RS_GOOD, IDC_RS_NORMAL};
// The resolution index works the same way across this array, kCpuTexts and both size tables: 0
// low, 1 middle, 2 high.
constexpr int kResolutionRadios[] = {IDC_DS_LOW, IDC_DS_MIDDLE, IDC_DS_HIGH};
constexpr UINT kQualityNames[] = {IDS_BEST_QUALITY, IDS_GOOD_QUALITY, IDS_NORMAL_QUALITY};
constexpr UINT kCpuTexts[] = {IDS_CPU_LOW, IDS_CPU_MIDDLE, IDS_CPU_HIGH};
constexpr const char* kSingleLayerTimes[] = {"01 : 00 :00", "01 : 30 :00", "02 : 00 :00"};
constexpr const char* kDualLayerTimes[] = {"02 : 00 :00", "03 : 00 :00", "04 : 00 :00"};
constexpr const char* kSizes525[] = {"352 * 240", "352 * 480", "720 * 480"};
constexpr const char* kSizes625[] = {"352 * 288", "352 * 576", "720 * 576"};
}  // namespace

// The tables are indexed directly, so an index outside 0 to 2 gives an empty label. Quality 1
// shows "01 : 30 :00" on a single layer disc and "03 : 00 :00" on a dual layer one.
CString QualityOptionText(int quality, BOOL dualLayer) {
    if (quality < 0 || quality > 2) return CString();
    CString text;
    text.Format("%s [ %s ]             ( %s )", static_cast<LPCSTR>(WizardString(IDS_RECORDING_TIME)),
                dualLayer ? kDualLayerTimes[quality] : kSingleLayerTimes[quality],
                static_cast<LPCSTR>(WizardString(kQualityNames[quality])));
    return text;
}

// Resolution 2 needs a rating of 2 and resolution 1 a rating of at least 1. With rating 1, the
// high size is too fast and the middle one is not; resolution 0 passes at every rating.
BOOL ResolutionTooFastForCpu(int resolution, int cpuRating) {
    return (resolution == 2 && cpuRating <= 1) || (resolution == 1 && cpuRating == 0);
}

// A null path counts as an empty one. "/video//" is cut to "/video", while the root "/" stays
// because the loop stops at one character.
int WizardValidateOrCreateFolder(const char* path) {
    // A folder typed with its trailing '/' is the same folder.
    CString folder = path ? path : "";
    while (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == '/') folder.Delete(folder.GetLength() - 1);
    return ValidateOrCreateFolder(folder, IDS_INVALID_FOLDER, IDS_ASK_CREATE_FOLDER);
}

// --- DVD setting -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWizardDvdSettingDialog, CDialog)
ON_BN_CLICKED(IDC_DS_MIDDLE, OnMiddle)
ON_BN_CLICKED(IDC_DS_HIGH, OnHigh)
END_MESSAGE_MAP()

BOOL CWizardDvdSettingDialog::OnInitDialog() {
    // The base call runs DoDataExchange and so checks the radio for m_resolution. The caller must
    // therefore fill the members before DoModal.
    CDialog::OnInitDialog();
    SetWindowText(WizardString(0, "DVD Setting"));
    for (int i = 0; i < 3; ++i) {
        CString text;
        // Line family 1 takes the 525 sizes; every other value, 0 included, takes the 625 sizes.
        text.Format("%s \n\n%s", m_lineFamily == 1 ? kSizes525[i] : kSizes625[i],
                    static_cast<LPCSTR>(WizardString(kCpuTexts[i])));
        SetDlgItemText(kResolutionRadios[i], text);
        if (CWnd* radio = GetDlgItem(kResolutionRadios[i])) radio->EnableWindow(m_enabled != 0);
    }
    return TRUE;
}

// When loading, exactly the radio matching m_resolution is checked. When saving with no radio
// checked, m_resolution keeps the value it had.
void CWizardDvdSettingDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    for (int i = 0; i < 3; ++i) {
        if (pDX->m_bSaveAndValidate) {
            if (IsDlgButtonChecked(kResolutionRadios[i]) == BST_CHECKED) m_resolution = i;
        } else {
            CheckDlgButton(kResolutionRadios[i], m_resolution == i ? BST_CHECKED : BST_UNCHECKED);
        }
    }
}

// This is a warning only: the radio stays checked, and OK still hands the chosen resolution back.
void CWizardDvdSettingDialog::WarnWhenTooFast(int resolution) {
    if (ResolutionTooFastForCpu(resolution, m_cpuRating))
        ::MessageBox(m_hWnd, WizardString(IDS_CPU_TOO_SLOW), g_appTitle, MB_OK | MB_ICONEXCLAMATION);
}

// The low radio has no handler because resolution 0 is never too fast for ResolutionTooFastForCpu.
void CWizardDvdSettingDialog::OnMiddle() { WarnWhenTooFast(1); }
void CWizardDvdSettingDialog::OnHigh() { WarnWhenTooFast(2); }

// --- Record setting --------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRecordSettingPage, CWizardPageDialog)
ON_BN_CLICKED(IDC_RS_DVD_SETTING, OnDvdSetting)
ON_BN_CLICKED(IDC_RS_BROWSE, OnBrowseTempFolder)
END_MESSAGE_MAP()

CRecordSettingPage::CRecordSettingPage()
    : CWizardPageDialog(IDD_RECORD_SETTING, IDJ_CONNECT_DEVICE), m_folder(g_tempFolder) {}

void CRecordSettingPage::DoDataExchange(CDataExchange* pDX) {
    CWizardPageDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_RS_FOLDER, m_folder);
}

BOOL CRecordSettingPage::OnInitDialog() {
    // The folder shown is the one settled at start-up, which may come after the page object.
    m_folder = g_tempFolder;
    CWizardPageDialog::OnInitDialog();
    PlaceControls({{IDC_RS_BEST, 128, 150, 500, 30, kPage},
                   {IDC_RS_GOOD, 128, 230, 500, 30, kPage},
                   {IDC_RS_NORMAL, 128, 310, 500, 30, kPage},
                   {IDC_RS_FOLDER_LABEL, 128, 390, 170, 20, kPage},
                   {IDC_RS_FOLDER, 128, 420, 470, 20, kPage},
                   {IDC_RS_DVD_SETTING, 650, 465, 77, 42, kNone},
                   {IDC_RS_BROWSE, 610, 419, 38, 22, kNone}});
    // An index out of range leaves the three radios unchecked instead of reading past
    // kQualityRadios.
    if (g_quality >= 0 && g_quality <= 2) CheckDlgButton(kQualityRadios[g_quality], BST_CHECKED);
    m_dvdSetting.SubclassDlgItem(IDC_RS_DVD_SETTING, this);
    m_dvdSetting.LoadBitmaps(IDB_DVD_SETTING, 77, 42, FALSE);
    m_browse.SubclassDlgItem(IDC_RS_BROWSE, this);
    m_browse.LoadBitmaps(IDB_BROWSE, 38, 22, FALSE);
    UpdateData(FALSE);
    return TRUE;
}

void CRecordSettingPage::OnSetActive() {
    CWizardFrameDialog* frame = GetFrame();
    frame->SetStepNumber(4);
    frame->ShowFinishButton(FALSE);
    // The labels are rebuilt at each showing, not once in OnInitDialog, because the times depend
    // on g_dualLayer, which can change while the page is hidden.
    for (int i = 0; i < 3; ++i) SetDlgItemText(kQualityRadios[i], QualityOptionText(i, g_dualLayer));
}

// With no radio checked g_quality keeps its value. The 0 returned makes the frame's GoNext take
// the page that follows in its list.
int CRecordSettingPage::OnWizardNext() {
    for (int i = 0; i < 3; ++i)
        if (IsDlgButtonChecked(kQualityRadios[i]) == BST_CHECKED) g_quality = i;
    return 0;
}

// Back asks PageForSound the same question as NextAfterVideo, with the video test as the page to
// use when no audio test applies. So it returns to the audio page the user came through, or skips
// both as the way forward did.
int CRecordSettingPage::OnWizardBack() {
    return static_cast<int>(PageForSound(g_captureEngine.UsesDeviceAudio(), g_audioDeviceName,
                                         g_soundCardManager.GetDeviceFlags(g_audioDeviceName), IDD_VIDEO_TEST));
}

void CRecordSettingPage::OnDvdSetting() {
    CWizardDvdSettingDialog dialog(this);
    dialog.m_lineFamily = g_lineFamily;
    dialog.m_resolution = g_resolution;
    dialog.m_cpuRating = g_cpuRating;
    dialog.m_enabled = 1;
    // The dialog works on its own copy, so leaving it by anything but OK keeps g_resolution as it
    // was.
    if (dialog.DoModal() == IDOK) g_resolution = dialog.m_resolution;
}

void CRecordSettingPage::OnBrowseTempFolder() {
    // Fetches what is typed in the edit box, so the chooser opens on that folder and not on the
    // last saved one.
    UpdateData(TRUE);
    // The chooser gets the path without its final '/': "/tmp/" becomes "/tmp", but "/" is left
    // whole.
    if (m_folder.GetLength() > 1 && m_folder[m_folder.GetLength() - 1] == '/')
        m_folder.Delete(m_folder.GetLength() - 1);
    CWizardFolderBrowser chooser(TRUE, g_appTitle, "", m_folder, this);
    if (chooser.DoModal() == 1) {
        UpdateData(TRUE);
        m_folder = chooser.GetFolderPath();
        // The saved form ends in '/'. The empty test must come first, since an empty string has no
        // last character to look at.
        if (m_folder.IsEmpty() || m_folder[m_folder.GetLength() - 1] != '/') m_folder += "/";
        BOOL canRead = FALSE, canWrite = FALSE;
        CanReadWriteFolder(m_folder, &canRead, &canWrite);
        // Both rights are needed. If either is missing, g_tempFolder, the registry value and the
        // edit box keep the earlier folder, and the message names the refused one.
        if (canRead && canWrite) {
            g_tempFolder = m_folder;
            // Stored for the current user, unlike the cable and audio source, which the test pages
            // write for the whole machine.
            WriteRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "TempFolder", g_tempFolder);
            UpdateData(FALSE);
        } else {
            CString text;
            text.Format("%s\n%s", static_cast<LPCSTR>(m_folder),
                        static_cast<LPCSTR>(
                            WizardString(IDS_NO_PERMISSION, "You do not have permissions to save in this directory.")));
            ::MessageBox(m_hWnd, text, g_appTitle, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    m_browse.Invalidate();
}
