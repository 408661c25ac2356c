/*
 * Shows one of three modal settings dialogs, chosen by g_outputType: 2 and 3 open the DVD
 * resolution, 4 the AVI compressors and 5 the WMV texts. RunFormatSettingDialog copies the globals
 * into public members of a dialog on the stack before DoModal, and DoDataExchange moves those
 * members to and from the controls. The dialogs leave the stored settings untouched, so leaving
 * with anything but IDOK discards the user's changes. Index and family values are shifted on the
 * way in, and the compressor indexes are shifted back on the way out.
 */
#include "format_dialogs.h"

#include <cstdio>

#include "app_globals.h"
#include "resource_text.h"
#include "capture/compressor_list.h"
#include "capture_settings.h"

namespace {

enum {
    IDS_NO_COMPRESSOR = 52,
    IDS_CPU_HIGH = 54,
    IDS_CPU_FULL = 55,
    IDS_CPU_LOW = 56,
    IDS_CPU_TOO_SLOW = 59,
};

// Copies a dialog text into a fixed field of the WMV header block.
template <size_t N>
void StoreField(char (&field)[N], const CString& text) {
    // N is deduced from the array, so a plain pointer does not compile here. Text longer than N -
    // 1 characters is cut and the field stays terminated; the "%s" keeps percent signs typed by
    // the user from being read as formats.
    std::snprintf(field, N, "%s", static_cast<const char*>(text));
}

// "None" first, then the list's compressors; without a list only "None", selected.
template <class List>
void FillCodecCombo(CComboBox& combo, const CString& none, const List* list, int index) {
    // InsertString keeps the given position even in a sorted combo box, which AddString would not;
    // the callers rely on position minus one being the compressor's index.
    combo.InsertString(0, none);
    if (!list) {
        combo.SetCurSel(0);
        return;
    }
    for (int i = 0; i < list->GetCount(); ++i) combo.InsertString(i + 1, list->GetEntry(i)->m_name);
    // `index` already counts the "None" row: 0 selects it, 3 selects list entry 2, and -1 leaves
    // nothing selected.
    combo.SetCurSel(index);
}

}  // namespace

// --- DVD resolution ---

BEGIN_MESSAGE_MAP(CDvdResolutionDialog, CDialog)
ON_BN_CLICKED(IDC_RES_HIGH, OnClickedHigh)
ON_BN_CLICKED(IDC_RES_FULL, OnClickedFull)
ON_BN_CLICKED(IDC_RES_LOW, OnClickedLow)
END_MESSAGE_MAP()

CDvdResolutionDialog::CDvdResolutionDialog(CWnd* parent) : CDialog(IDD, parent) {}

void CDvdResolutionDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // DDX_Radio numbers the group from its first button: 0 is 352 wide with the low line count, 1
    // is 352 wide with the full count, 2 is 720 wide, and -1 checks none.
    DDX_Radio(pDX, IDC_RES_LOW, m_resolution);
}

BOOL CDvdResolutionDialog::OnInitDialog() {
    // The base call runs the first data exchange, which checks the radio button for m_resolution.
    CDialog::OnInitDialog();
    struct Button {
        int id;
        const char* lines525;
        const char* lines625;
        UINT cpuText;
    };
    static const Button buttons[] = {
        {IDC_RES_LOW, "352 * 240 \n\n%s", "352 * 288 \n\n%s", IDS_CPU_LOW},
        {IDC_RES_FULL, "352 * 480 \n\n%s", "352 * 576 \n\n%s", IDS_CPU_FULL},
        {IDC_RES_HIGH, "720 * 480 \n\n%s", "720 * 576 \n\n%s", IDS_CPU_HIGH},
    };
    for (const Button& b : buttons) {
        CWnd* button = GetDlgItem(b.id);
        if (!button) continue;
        CString text;
        // With g_isPal 0 the caller passes family 1 and the low button reads "352 * 240"; with 1
        // it passes 2 and the button reads "352 * 288". The cast is needed because Format takes
        // its arguments untyped.
        text.Format(m_lineFamily == 1 ? b.lines525 : b.lines625, static_cast<const char*>(ResourceText(b.cpuText)));
        button->SetWindowText(text);
        // The one flag governs all three buttons, not just the high one.
        button->EnableWindow(m_highAllowed);
    }
    return TRUE;
}

void CDvdResolutionDialog::WarnSlowCpu() {
    ::MessageBox(GetSafeHwnd(), ResourceText(IDS_CPU_TOO_SLOW), g_appTitle, MB_ICONEXCLAMATION);
}

// The warning only advises: the click stands.
void CDvdResolutionDialog::OnClickedHigh() {
    // Class 1 is warned here but not for the 352-wide full size, which warns for class 0 alone.
    if (m_cpuClass == 0 || m_cpuClass == 1) WarnSlowCpu();
}

void CDvdResolutionDialog::OnClickedFull() {
    if (m_cpuClass == 0) WarnSlowCpu();
}

// --- AVI compressors ---

CAviCodecDialog::CAviCodecDialog(CWnd* parent) : CDialog(IDD, parent) {}

void CAviCodecDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // The controls are attached by the exchange inside CDialog::OnInitDialog, so the combo members
    // can be used right after it.
    DDX_Control(pDX, IDC_VIDEO_CODEC, m_videoCombo);
    DDX_Control(pDX, IDC_AUDIO_CODEC, m_audioCombo);
    DDX_CBIndex(pDX, IDC_AUDIO_CODEC, m_audioIndex);
    DDX_CBIndex(pDX, IDC_VIDEO_CODEC, m_videoIndex);
}

BOOL CAviCodecDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    const CString none = ResourceText(IDS_NO_COMPRESSOR);
    // The boxes are still empty when the base class exchanges data, so the selection is made here,
    // after filling. A null list leaves "None" selected, which the caller stores as -1.
    FillCodecCombo(m_videoCombo, none, g_videoCodecList, m_videoIndex);
    FillCodecCombo(m_audioCombo, none, g_audioCodecList, m_audioIndex);
    return TRUE;
}

void CAviCodecDialog::OnOK() {
    UpdateData(TRUE);
    CDialog::OnOK();
}

// --- WMV header ---

BEGIN_MESSAGE_MAP(CWmvInfoDialog, CDialog)
ON_BN_CLICKED(IDC_WMV_OK, OnClickedOk)
END_MESSAGE_MAP()

CWmvInfoDialog::CWmvInfoDialog(CWnd* parent) : CDialog(IDD, parent) {}

void CWmvInfoDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Each DDV_MaxChars must directly follow the DDX_Text of its field, because it applies to the
    // control exchanged last; when loading, it also limits what can be typed.
    DDX_Text(pDX, IDC_WMV_AUTHOR, m_author);
    DDV_MaxChars(pDX, m_author, kShortLimit);
    DDX_Text(pDX, IDC_WMV_COPYRIGHT, m_copyright);
    DDV_MaxChars(pDX, m_copyright, kShortLimit);
    DDX_Text(pDX, IDC_WMV_DESCRIPTION, m_description);
    DDV_MaxChars(pDX, m_description, kDescriptionLimit);
    DDX_Text(pDX, IDC_WMV_TITLE, m_title);
    DDV_MaxChars(pDX, m_title, kShortLimit);
}

// The button has its own id, 1035, instead of IDOK, so without this handler it would not close the
// dialog.
void CWmvInfoDialog::OnClickedOk() {
    UpdateData(TRUE);
    CDialog::OnOK();
}

// --- By format ---

void RunFormatSettingDialog(CWnd* parent) {
    switch (g_outputType) {
        case 2:
        case 3: {
            CDvdResolutionDialog dialog(parent);
            dialog.m_resolution = g_dvdResolution;
            dialog.m_lineFamily = g_isPal + 1;
            dialog.m_cpuClass = g_cpuClass;
            if (dialog.DoModal() == IDOK) g_dvdResolution = dialog.m_resolution;
            break;
        }
        case 4: {
            CAviCodecDialog dialog(parent);
            // The settings use -1 for no compressor and the combo uses 0, hence the shift: -1
            // becomes 0 and returns as -1, compressor 2 becomes 3 and returns as 2.
            dialog.m_videoIndex = g_videoCodecIndex + 1;
            dialog.m_audioIndex = g_audioCodecIndex + 1;
            if (dialog.DoModal() == IDOK) {
                g_videoCodecIndex = dialog.m_videoIndex - 1;
                g_audioCodecIndex = dialog.m_audioIndex - 1;
            }
            break;
        }
        case 5: {
            CWmvInfoDialog dialog(parent);
            dialog.m_title = g_wmvInfo.title;
            dialog.m_author = g_wmvInfo.author;
            dialog.m_copyright = g_wmvInfo.copyright;
            dialog.m_description = g_wmvInfo.description;
            if (dialog.DoModal() == IDOK) {
                StoreField(g_wmvInfo.title, dialog.m_title);
                StoreField(g_wmvInfo.author, dialog.m_author);
                StoreField(g_wmvInfo.copyright, dialog.m_copyright);
                StoreField(g_wmvInfo.description, dialog.m_description);
            }
            break;
        }
        default:
            break;
    }
}
