/*
 * Lets the user choose output format, quality, video type, split size, capture devices and output
 * folder. OnInitDialog fills the controls from the global settings, and the change handlers write
 * most choices straight back without waiting for the dialog to close. Changes of format, video
 * type and device are also sent to the parent window as messages. Format and the output volume's
 * file system decide which split sizes exist, so a change to either has to be followed by
 * RefreshSplitAndVideoType. The audio side takes one of two routes depending on g_windowsVersion,
 * both for the device list and for the settings button.
 */
#include "option_dialog.h"

#include <cstdio>
#include <cstring>

#include "app_globals.h"
#include "resource_text.h"
#include "capture/capture_engine.h"
#include "capture/sound_card_manager.h"
#include "capture_defaults.h"
#include "capture_settings.h"
#include "format_dialogs.h"
#include "input_source_dialogs.h"
#include "ui/folder_browser.h"
#include "ui/folder_rules.h"
#include "ui/registry_helpers.h"
#include "ui/system_helpers.h"

namespace {

// The first of four consecutive ids: the quality names are strings 5 to 8.
enum { IDS_QUALITY_FIRST = 5, IDS_NO_PERMISSION = 81 };

constexpr int kOutputTypes = 6;
// The position is the value kept in g_outputType, and the code below tests for it by number (4 is
// AVI). Reordering the names would break those tests.
const char* const kFormatNames[kOutputTypes] = {"VCD", "SVCD", "DVD", "Long DVD", "AVI", "WMV"};

struct SplitChoice {
    const char* label;
    // This number, not the label, is what g_splitSizeMB holds and what is compared when the list
    // is rebuilt.
    int megabytes;
};

// The split sizes offered for a format on a volume with or without large files; the
// first is what any other value becomes, except for DVD on NTFS (4.38 GB).
struct SplitList {
    const SplitChoice* choices;
    int count;
    int fallback;
};

constexpr SplitChoice kDvdNtfs[] = {{"3.99 GB", 3896}, {"4.38 GB", 4196}, {"7.50 GB", 7568}};
// Without NTFS nothing above 3896 is offered, as a FAT32 file must stay below 4 GB (4096 MB); 4196
// and 7568 would not fit.
constexpr SplitChoice kDvdFat[] = {{"3.99 GB", 3896}};
constexpr SplitChoice kFilesNtfs[] = {
    {"640 MB", 609}, {"700 MB", 665}, {"800 MB", 760}, {"4.38 GB", 4196}, {"7.50 GB", 7568}};
constexpr SplitChoice kFilesFat[] = {{"640 MB", 609}, {"700 MB", 665}, {"800 MB", 760}, {"3.99 GB", 3896}};
constexpr SplitChoice kDiscs[] = {{"640 MB", 609}, {"700 MB", 665}, {"800 MB", 760}};

// Takes the count from the array's type, so an entry added to a table is counted by itself. Only a
// pointer is kept, which is fine for these tables as they live as long as the program.
template <size_t N>
constexpr SplitList List(const SplitChoice (&choices)[N], int fallback) {
    return {choices, static_cast<int>(N), fallback};
}

// DVD and Long DVD share one list, AVI and WMV another; VCD, SVCD and any unknown number get the
// disc sizes on every volume. The fallback must be a value from the same list, or
// RefreshSplitAndVideoType finds no row to select.
SplitList SplitChoices(int format, BOOL ntfs) {
    switch (format) {
        case 2:
        case 3:
            return ntfs ? List(kDvdNtfs, 4196) : List(kDvdFat, 3896);
        case 4:
        case 5:
            return ntfs ? List(kFilesNtfs, 609) : List(kFilesFat, 609);
        default:
            return List(kDiscs, 609);
    }
}

struct StandardName {
    int standard;
    const char* name;
};
constexpr StandardName kStandardNames[] = {
    {0x1, "NTSC"},        {0x2, "NTSC_M_J"},     {0x4, "NTSC_433"},         {0x10, "PAL"},
    {0x20, "PAL_D"},      {0x80, "PAL_H"},       {0x100, "PAL_I"},          {0x200, "PAL_M"},
    {0x400, "PAL_N"},     {0x800, "PAL_60"},     {0x1000, "SECAM_B"},       {0x2000, "SECAM_D"},
    {0x4000, "SECAM_G"},  {0x8000, "SECAM_H"},   {0x10000, "SECAM_K"},      {0x20000, "SECAM_K1"},
    {0x40000, "SECAM_L"}, {0x80000, "SECAM_L1"}, {0x100000, "PAL_N_COMBO"},
};

// The built-in English text steps in when the string table has nothing for the id.
CString TextOr(UINT id, const char* fallback) {
    const CString text = ResourceText(id);
    return text.IsEmpty() ? CString(fallback) : text;
}

// Fills a combo and the page's name array from a table of device-name slots.
void FillNames(CComboBox& combo, CStringArray* names, const char (*slots)[kDeviceNameChars], int count) {
    // Combo row and array index stay equal only if both start empty, which is why FillDevices
    // clears the name arrays first. The array may be null.
    for (int i = 0; i < count; ++i) {
        combo.InsertString(i, slots[i]);
        if (names) names->Add(CString(slots[i]));
    }
}

}  // namespace

// Compares the whole value, not single bits: 0x10 gives "PAL", while 0 or a mix such as 0x11 gives
// "LOCAL".
const char* VideoStandardName(int standard) {
    for (const StandardName& s : kStandardNames)
        if (s.standard == standard) return s.name;
    return "LOCAL";
}

void SaveVideoStandardName() {
    const char* name = VideoStandardName(g_videoStandard);
    WriteRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "InputVideoStandard", name);
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "InputVideoStandard", name);
}

BEGIN_MESSAGE_MAP(COptionDialog, CDialog)
ON_CBN_SELCHANGE(IDC_FORMAT, OnSelChangeFormat)
ON_CBN_SELCHANGE(IDC_QUALITY, OnSelChangeQuality)
ON_CBN_SELCHANGE(IDC_VIDEO_TYPE, OnSelChangeVideoType)
ON_CBN_SELCHANGE(IDC_SPLIT_SIZE, OnSelChangeSplitSize)
ON_CBN_SELCHANGE(IDC_VIDEO_DEVICE, OnSelChangeVideoDevice)
ON_CBN_SELCHANGE(IDC_AUDIO_DEVICE, OnSelChangeAudioDevice)
ON_BN_CLICKED(IDC_FORMAT_SETTING, OnFormatSetting)
ON_BN_CLICKED(IDC_VIDEO_SETTING, OnVideoSetting)
ON_BN_CLICKED(IDC_AUDIO_SETTING, OnAudioSetting)
ON_BN_CLICKED(IDC_BROWSE_FOLDER, OnBrowseOutputFolder)
END_MESSAGE_MAP()

COptionDialog::COptionDialog(CWnd* parent) : CDialog(IDD, parent), m_outputFolder(g_outputFolder), m_parent(parent) {}

void COptionDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_AUDIO_DEVICE, m_audioCombo);
    DDX_Control(pDX, IDC_VIDEO_DEVICE, m_videoCombo);
    DDX_Control(pDX, IDC_VIDEO_TYPE, m_videoTypeCombo);
    DDX_Control(pDX, IDC_SPLIT_SIZE, m_splitCombo);
    DDX_Control(pDX, IDC_QUALITY, m_qualityCombo);
    DDX_Control(pDX, IDC_FORMAT, m_formatCombo);
    DDX_Text(pDX, IDC_OUTPUT_FOLDER, m_outputFolder);
}

BOOL COptionDialog::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches the combo members; filling them any
    // earlier would reach no control.
    CDialog::OnInitDialog();
    // Keep the size; put the top-left corner where the client point (450, 50) is.
    CPoint corner(450, 50);
    ClientToScreen(&corner);
    SetWindowPos(nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    FillDevices();

    for (int i = 0; i < kOutputTypes; ++i) m_formatCombo.InsertString(i, kFormatNames[i]);
    // Setting the selection from code sends no CBN_SELCHANGE, so OnSelChangeFormat does not run.
    // That is why the split list and the enabled state are set by hand here.
    m_formatCombo.SetCurSel(g_outputType);
    RefreshSplitAndVideoType();
    static const char* const kQualityNames[] = {"Best", "Good ", "Normal", "Average"};
    for (int i = 0; i < 4; ++i) m_qualityCombo.InsertString(i, TextOr(IDS_QUALITY_FIRST + i, kQualityNames[i]));
    m_qualityCombo.SetCurSel(g_quality);
    EnableFormatControls(g_outputType);
    return TRUE;
}

// Fills both device combos and, where given, the name arrays in the same row order, so one index
// serves for both.
void COptionDialog::FillDevices() {
    char slots[kDeviceNameSlots][kDeviceNameChars] = {};
    if (m_videoNames) m_videoNames->RemoveAll();
    FillNames(m_videoCombo, m_videoNames, slots, g_captureEngine.ListVideoDevices(&slots[0][0]));
    m_videoCombo.SetCurSel(m_videoDeviceIndex);

    if (m_audioNames) m_audioNames->RemoveAll();
    g_soundCardManager.Release();
    g_soundCardManager.Refresh();
    if (g_windowsVersion < 8) {
        MixerDeviceTable* table = nullptr;
        g_soundCardManager.GetDeviceTable(&table);
        // The row counts only entries with wave input, so the combo has no gaps: if entries 0 and
        // 2 qualify they become rows 0 and 1. OnAudioSetting turns such a row back into a mixer
        // number with the same flag.
        for (int i = 0, row = 0; table && i < table->count; ++i) {
            if (!(table->entries[i].flags & kMixerHasWaveInput)) continue;
            m_audioCombo.InsertString(row++, table->entries[i].name);
            if (m_audioNames) m_audioNames->Add(CString(table->entries[i].name));
        }
    } else {
        // The table still holds the video names from above.
        std::memset(slots, 0, sizeof slots);
        const int count = g_captureEngine.ListAudioDevices(&slots[0][0]);
        // A remembered device number can lie past the end when a device has been removed; the
        // first one is used then.
        if (g_audioDeviceIndex >= count) g_audioDeviceIndex = 0;
        FillNames(m_audioCombo, m_audioNames, slots, count);
    }
    m_audioCombo.SetCurSel(m_audioDeviceIndex);
}

void COptionDialog::Notify(RecordSettingChange what, int value) {
    // SendMessage waits until the parent has dealt with the change, so the handlers' order of
    // notifying and storing is visible to it.
    if (m_parent && m_parent->GetSafeHwnd()) m_parent->SendMessage(WM_RECORD_SETTINGS_CHANGED, what, value);
}

void COptionDialog::RefreshSplitAndVideoType() {
    m_splitCombo.ResetContent();
    m_videoTypeCombo.ResetContent();
    const SplitList list = SplitChoices(g_outputType, g_outputOnNtfs);
    int selected = -1;
    for (int i = 0; i < list.count; ++i) {
        m_splitCombo.InsertString(i, list.choices[i].label);
        if (list.choices[i].megabytes == g_splitSizeMB) selected = i;
    }
    // The current size is not offered for this format or volume. Going from DVD on NTFS with 7568
    // to VCD finds no match among 609, 665 and 760, so the setting itself becomes 609 and row 0 is
    // selected.
    if (selected < 0) {
        g_splitSizeMB = list.fallback;
        for (int i = 0; i < list.count; ++i)
            if (list.choices[i].megabytes == list.fallback) selected = i;
    }
    m_splitCombo.SetCurSel(selected);

    // For AVI the same two rows mean picture size instead of TV standard, yet the choice is still
    // kept in g_isPal: 1 is VGA there and PAL elsewhere.
    const bool avi = g_outputType == 4;
    m_videoTypeCombo.InsertString(0, avi ? "QVGA" : "NTSC");
    m_videoTypeCombo.InsertString(1, avi ? "VGA" : "PAL");
    m_videoTypeCombo.SetCurSel(g_isPal ? 1 : 0);
}

void COptionDialog::EnableFormatControls(int format) {
    CWnd* setting = GetDlgItem(IDC_FORMAT_SETTING);
    CWnd* quality = GetDlgItem(IDC_QUALITY);
    CWnd* label = GetDlgItem(IDC_QUALITY_LABEL);
    if (!setting || !quality || !label || format > 5) return;
    // VCD and SVCD (0 and 1) have no settings dialog, and AVI (4) has no quality choice.
    const BOOL hasSetting = format >= 2;
    const BOOL hasQuality = format != 4;
    setting->EnableWindow(hasSetting);
    quality->EnableWindow(hasQuality);
    label->EnableWindow(hasQuality);
}

void COptionDialog::OnSelChangeFormat() {
    const int index = m_formatCombo.GetCurSel();
    if (index < 0) return;
    // Sent before g_outputType changes, so while handling the message the parent can still read
    // the old format there and gets the new one as the value.
    Notify(kChangedOutputType, index);
    g_outputType = index;
    RefreshSplitAndVideoType();
    EnableFormatControls(index);
}

void COptionDialog::OnSelChangeQuality() {
    const int index = m_qualityCombo.GetCurSel();
    if (index >= 0) g_quality = index;
}

void COptionDialog::OnSelChangeVideoType() {
    const int index = m_videoTypeCombo.GetCurSel();
    if (index < 0) return;
    // Stored before the message, the other way round from the format: the parent already finds the
    // new value in g_isPal.
    g_isPal = index;
    Notify(kChangedVideoType, index);
}

void COptionDialog::OnSelChangeSplitSize() {
    const int index = m_splitCombo.GetCurSel();
    // Rebuilds the list the combo was filled from. The row fits only while format and volume flag
    // are unchanged since the last RefreshSplitAndVideoType.
    const SplitList list = SplitChoices(g_outputType, g_outputOnNtfs);
    if (index >= 0 && index < list.count) g_splitSizeMB = list.choices[index].megabytes;
}

void COptionDialog::OnSelChangeVideoDevice() {
    m_videoDeviceIndex = m_videoCombo.GetCurSel();
    Notify(kChangedVideoDevice, m_videoDeviceIndex);
}

void COptionDialog::OnSelChangeAudioDevice() {
    m_audioDeviceIndex = m_audioCombo.GetCurSel();
    Notify(kChangedAudioDevice, m_audioDeviceIndex);
}

void COptionDialog::OnFormatSetting() { RunFormatSettingDialog(this); }

void COptionDialog::OnVideoSetting() {
    // The dialogs below work on the capture graph, so without one the button does nothing.
    if (!g_captureEngine.m_graphBuilt) return;
    if (g_captureEngine.HasTuner()) {
        CInputSourceDialog dialog(this);
        dialog.DoModal();
    } else {
        CInputSourceDialog2 dialog(this);
        dialog.DoModal();
    }
    // Read back from the engine however the dialog was closed, so the global, the engine's member
    // and the registry name agree afterwards.
    g_videoStandard = g_captureEngine.GetVideoStandard();
    if (g_videoStandard != g_captureEngine.m_videoStandard) g_captureEngine.m_videoStandard = g_videoStandard;
    SaveVideoStandardName();
}

void COptionDialog::OnAudioSetting() {
    if (g_windowsVersion >= 8) {
        ::ShellExecute(nullptr, nullptr, "mmsys.cpl", "", nullptr, SW_SHOWNORMAL);
        return;
    }
    // A mixer window already open may show another device, so it is told to close. The message is
    // posted, so this does not wait for it.
    if (HWND running = ::FindWindow("Volume Control", nullptr)) ::PostMessage(running, WM_CLOSE, 0, 0);
    char parameters[64];
    std::snprintf(parameters, sizeof parameters, "-r -d %d",
                  g_soundCardManager.GetMixerIndex(kMixerHasWaveInput, m_audioCombo.GetCurSel()));
    // One byte more than the limit passed below, and zeroed, so the text is always terminated.
    char windowsFolder[501] = {};
    ::GetEnvironmentVariable("Windir", windowsFolder, 500);
    CString program = CString(windowsFolder) + "\\Sndvol32.exe";
    ::ShellExecute(nullptr, "open", program, parameters, nullptr, SW_SHOWNORMAL);
}

void COptionDialog::OnBrowseOutputFolder() {
    CString start = m_outputFolder;
    // The chooser gets the folder without its final slash; the length test keeps the root "/" from
    // becoming empty.
    if (start.GetLength() > 1 && start[start.GetLength() - 1] == '/') start = start.Left(start.GetLength() - 1);
    CFolderBrowser chooser(TRUE, nullptr, nullptr, start, nullptr);
    if (chooser.DoModal() != 1) return;
    UpdateData(TRUE);
    CString folder = chooser.GetFolderPath();
    // The stored folder always ends in a slash: "/media/rec" becomes "/media/rec/".
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '/') folder += "/";

    // The folder must fit g_outputFolder with its terminating NUL.
    if (folder.GetLength() >= static_cast<int>(sizeof g_outputFolder)) {
        CString message;
        message.Format("%s\n%s", static_cast<const char*>(folder), "The folder path is too long.");
        ::MessageBox(GetSafeHwnd(), message, g_appTitle, MB_ICONEXCLAMATION);
        return;
    }
    BOOL canAddSubfolder = TRUE;
    BOOL canAddFile = TRUE;
    // Tried before anything is stored, so a refused folder leaves the global and the registry
    // value as they were.
    CanReadWriteFolder(folder, &canAddSubfolder, &canAddFile);
    if (!canAddSubfolder || !canAddFile) {
        CString message;
        message.Format("%s\n%s", static_cast<const char*>(folder),
                       static_cast<const char*>(
                           TextOr(IDS_NO_PERMISSION, "You do not have permissions to save in this directory.")));
        ::MessageBox(GetSafeHwnd(), message, g_appTitle, MB_ICONEXCLAMATION);
        return;
    }
    m_outputFolder = folder;
    std::snprintf(g_outputFolder, sizeof g_outputFolder, "%s", static_cast<const char*>(folder));
    WriteRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "OutFolder", g_outputFolder);
    UpdateData(FALSE);
    // The new folder can be on another kind of volume. A DVD split of 4196 chosen on NTFS is not
    // offered elsewhere, and the refresh turns it into 3896.
    g_outputOnNtfs = IsFolderOnNtfs(g_outputFolder);
    RefreshSplitAndVideoType();
}
