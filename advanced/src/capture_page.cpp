/*
 * Runs the capture page from the moment it is shown until it is left, and keeps the recording time
 * within what the disk can hold. OnSetActive lists the devices, opens the engine on the chosen
 * pair, sets the frame size, starts the preview and routes the input; later changes arrive as
 * messages in WindowProc and repeat the parts they affect. ComputeMaxRecordTime divides the free
 * space by ByteRate, and the edit and spin handlers hold the three time fields to that limit. The
 * page shares its choices with the rest of the program through the capture settings, so a setting
 * has to be stored before the frame size or byte rate is asked for.
 */
#include "capture_page.h"

#include <cstring>

#include "app_globals.h"
#include "resource_text.h"
#include "capture/capture_engine.h"
#include "capture/sound_card_manager.h"
#include "capture_settings.h"
#include "option_dialog.h"
#include "pack/pack.h"
#include "ui/page_container_dialog.h"
#include "ui/registry_helpers.h"
#include "ui/system_helpers.h"

namespace {

enum {
    IDS_DEVICE_UNUSABLE = 21,
    kRecordText = 38,
    kStopText = 39,
    kOptionText = 40,
    kBackgroundId = 144,
    kProgressStrip = 145,
};

// Space the recording never takes: 55 MiB stay free.
constexpr LONGLONG kReservedBytes = 57671680;
// 23:59:59 in seconds, the longest time the fields can express since the hours end at 23.
constexpr UINT kDayLimit = 86399;
// The recording status (time, size, per cent): near black, as the time fields.
constexpr COLORREF kStatusColor = 0x0A0A0A;

// Indexed by g_outputType; the order must agree with the cases in GetFrameSize and ByteRate.
const char* const kOutputTypeLabels[] = {"VCD", "SVCD", "DVD", "LDVD", "AVI", "WMV"};

// Lists devices into the page's array; a registry name matching one makes it the
// chosen index, a stored index past the list gives device 0.
void ChooseDevice(const char (*slots)[kDeviceNameChars], int count, const char* storedName, CStringArray& names,
                  int& index) {
    if (index >= count) index = 0;
    for (int i = 0; i < count; ++i) {
        names.Add(CString(slots[i]));
        // The loop goes on after a match because the remaining names must still be collected. Of
        // two devices with the same name, the later one is therefore chosen.
        if (*storedName && CString(slots[i]).CompareNoCase(storedName) == 0) index = i;
    }
}

// An index outside the list gives an empty name, so callers can pass a stored index even when no
// device was found.
CString NameAt(const CStringArray& names, int index) {
    return index >= 0 && index < names.GetSize() ? names[index] : CString();
}

}  // namespace

BEGIN_MESSAGE_MAP(CRecordPage, CPageDialog)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_BN_CLICKED(IDC_OPTION, OnOption)
ON_BN_CLICKED(IDC_START, OnStart)
ON_BN_CLICKED(IDC_STOP, OnStop)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_RECORD_AND_BURN, OnRecordAndBurn)
ON_EN_SETFOCUS(IDC_HOURS, OnSetFocusHours)
ON_EN_SETFOCUS(IDC_MINUTES, OnSetFocusMinutes)
ON_EN_SETFOCUS(IDC_SECONDS, OnSetFocusSeconds)
ON_EN_CHANGE(IDC_HOURS, OnChangeHours)
ON_EN_CHANGE(IDC_MINUTES, OnChangeMinutes)
ON_EN_CHANGE(IDC_SECONDS, OnChangeSeconds)
ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN, OnSpinDeltaPos)
END_MESSAGE_MAP()

CRecordPage::CRecordPage(CWnd* parent) : CPageDialog(IDD, parent) {}

// UpdateData(TRUE) overwrites the members with what the controls hold, and UpdateData(FALSE) does
// the reverse. A member changed in code is lost if a read comes before the write.
void CRecordPage::DoDataExchange(CDataExchange* pDX) {
    CPageDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1127, m_stopCaption);
    DDX_Control(pDX, 1126, m_recordCaption);
    DDX_Control(pDX, 1128, m_optionCaption);
    DDX_Control(pDX, IDC_OUTPUT_TYPE, m_outputTypeLabel);
    DDX_Control(pDX, IDC_MAX_TIME, m_maxTimeLabel);
    DDX_Control(pDX, IDC_OPTION, m_optionButton);
    DDX_Control(pDX, IDC_STOP, m_stopButton);
    DDX_Control(pDX, IDC_START, m_startButton);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_SPIN, m_spin);
    DDX_Control(pDX, IDC_VIDEO_WINDOW, m_videoWindow);
    DDX_Text(pDX, IDC_HOURS, m_hours);
    DDX_Text(pDX, IDC_MINUTES, m_minutes);
    DDX_Text(pDX, IDC_SECONDS, m_seconds);
    DDX_Check(pDX, IDC_RECORD_AND_BURN, m_recordAndBurn);
    DDX_Text(pDX, IDC_MAX_TIME, m_maxTimeText);
}

BOOL CRecordPage::OnInitDialog() {
    HINSTANCE module = g_languageLibrary ? g_languageLibrary : ::GetModuleHandle(nullptr);
    HBITMAP background = nullptr;
    // The bitmap object takes over the handle and deletes it with the page. If loading fails it
    // stays empty, and OnEraseBkgnd falls back to the plain background.
    if (CPageContainerDialog::LoadJpegBitmap(module, kBackgroundId, &background)) m_background.Attach(background);
    LoadBackgroundBrush(module, kBackgroundId);
    // The base call runs the data exchange that attaches the label and button members to their
    // windows, so the styling below has to follow it.
    const BOOL result = CPageDialog::OnInitDialog();

    const HBRUSH brush = static_cast<HBRUSH>(m_backgroundBrush.GetSafeHandle());
    // A COLORREF holds blue, green, red from the high byte down: 0x12911E is red 30, green 145,
    // blue 18, a green.
    constexpr COLORREF kValueColor = 0x12911E, kCaptionColor = 0xD2D2D2;
    m_outputTypeLabel.SetTextStyle("", 14, kValueColor, DT_LEFT, 600);
    m_maxTimeLabel.SetTextStyle(m_maxTimeText, 16, kValueColor, DT_LEFT, 600);
    const struct {
        CTextStatic* caption;
        CSkinButton* button;
        UINT text, strip;
        int cellWidth, cellHeight;
    } buttons[] = {
        {&m_recordCaption, &m_startButton, kRecordText, 146, 64, 63},
        {&m_stopCaption, &m_stopButton, kStopText, 147, 64, 64},
        {&m_optionCaption, &m_optionButton, kOptionText, 184, 64, 65},
    };
    for (const auto& b : buttons) {
        b.caption->SetTextStyle(ResourceText(b.text), 13, kCaptionColor, DT_CENTER, 600);
        b.button->LoadBitmaps(b.strip, b.cellWidth, b.cellHeight, FALSE);
        b.button->SetToolTipTextId(b.text);
    }
    for (CTextStatic* label : {&m_outputTypeLabel, &m_maxTimeLabel, &m_recordCaption, &m_stopCaption, &m_optionCaption})
        label->SetBackgroundBrush(brush);
    m_progress.SetBitmap(kProgressStrip);
    m_progress.SetRange(0, 100);
    return result;
}

void CRecordPage::ShowLabel(CTextStatic& label, const char* text) {
    label.SetWindowText(text);
    label.SetText(text);
}

BOOL CRecordPage::OnEraseBkgnd(CDC* pDC) {
    if (!m_background.GetSafeHandle()) return CPageDialog::OnEraseBkgnd(pDC);
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    CBitmap* old = memory.SelectObject(&m_background);
    pDC->BitBlt(0, 0, 778, 613, &memory, 0, 0, SRCCOPY);
    // The old bitmap goes back before the memory DC is destroyed, leaving m_background free to be
    // selected again at the next repaint.
    memory.SelectObject(old);
    return TRUE;
}

HBRUSH CRecordPage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (nCtlColor == CTLCOLOR_LISTBOX || !m_backgroundBrush.GetSafeHandle())
        return CPageDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    // Line the picture up behind the control.
    CRect control;
    pWnd->GetWindowRect(&control);
    ScreenToClient(&control);
    // For a control at (100, 40) the origin becomes (-100, -40), so the brush's pixel (100, 40)
    // falls on the control's top left corner and the picture runs on without a seam.
    pDC->SetBrushOrg(-control.left, -control.top);
    pDC->SetBkMode(TRANSPARENT);
    if (nCtlColor == CTLCOLOR_STATIC || nCtlColor == CTLCOLOR_EDIT) {
        const int id = pWnd->GetDlgCtrlID();
        if (id >= IDC_HOURS && id <= IDC_SECONDS) {
            pDC->SetBkColor(0xFFFFFE);
            pDC->SetTextColor(0x0A0A0A);
        } else if (id == IDC_PERCENT || id == IDC_SIZE || id == IDC_ELAPSED) {
            // The status runs along the page's light top: drawn dark, it reads there.
            pDC->SetTextColor(kStatusColor);
        } else {
            pDC->SetBkColor(0xFFFFFF);
        }
    }
    return static_cast<HBRUSH>(m_backgroundBrush.GetSafeHandle());
}

// All three ways of leaving the page come here; with no graph built there is nothing to close.
void CRecordPage::CloseEngine() {
    if (g_captureEngine.m_graphBuilt) g_captureEngine.Close();
}

BOOL CRecordPage::OnKillActive() {
    CloseEngine();
    return TRUE;
}

int CRecordPage::OnWizardBack() {
    CloseEngine();
    return 0;
}

int CRecordPage::OnWizardNext() {
    CloseEngine();
    return 0;
}

void CRecordPage::OnSetActive() {
    // Runs before g_recordAndBurn is copied below, because for AVI and WMV it clears that setting.
    EnableControls(TRUE);
    UpdateData(TRUE);
    m_recordAndBurn = g_recordAndBurn;
    // The box itself must be set as well: ComputeMaxRecordTime reads the controls back and would
    // otherwise restore the old tick to the member.
    CheckDlgButton(IDC_RECORD_AND_BURN, g_recordAndBurn ? BST_CHECKED : BST_UNCHECKED);
    g_currentPage = 0;

    // The code below appends to these lists, so showing the page a second time would double the
    // names.
    m_videoNames.RemoveAll();
    m_audioNames.RemoveAll();
    g_soundCardManager.Release();
    g_soundCardManager.Refresh();

    char video[kDeviceNameSlots][kDeviceNameChars] = {};
    char storedName[260] = {};
    ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "VideoDeviceName", storedName, nullptr);
    const int videoCount = g_captureEngine.ListVideoDevices(&video[0][0]);
    ChooseDevice(video, videoCount, storedName, m_videoNames, g_videoDeviceIndex);

    // Cleared so that a failed read cannot leave the video device's name to be matched against
    // audio devices.
    storedName[0] = '\0';
    ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AudioDeviceName", storedName, nullptr);
    if (g_windowsVersion >= 8) {
        char audio[kDeviceNameSlots][kDeviceNameChars] = {};
        const int audioCount = g_captureEngine.ListAudioDevices(&audio[0][0]);
        ChooseDevice(audio, audioCount, storedName, m_audioNames, g_audioDeviceIndex);
    } else {
        MixerDeviceTable* table = nullptr;
        g_soundCardManager.GetDeviceTable(&table);
        const int count = table ? table->count : 0;
        if (g_audioDeviceIndex >= count) g_audioDeviceIndex = 0;
        for (int i = 0; i < count; ++i)
            if (table->entries[i].flags & kMixerHasWaveInput) m_audioNames.Add(CString(table->entries[i].name));
    }

    const CString videoName = videoCount > 0 ? CString(video[g_videoDeviceIndex]) : CString();
    const CString audioName = NameAt(m_audioNames, g_audioDeviceIndex);
    if (g_captureEngine.Open(m_videoWindow.GetSafeHwnd(), GetSafeHwnd(), videoName, audioName, g_videoStandard, FALSE,
                             FALSE)) {
        int width = 0, height = 0;
        GetFrameSize(&width, &height);
        // The size is settled before the preview starts, the same order OnSettingsChanged keeps.
        g_captureEngine.SetCaptureSize(&width, &height, TRUE);
        g_captureEngine.StartPreview();
        RouteInput();
    }
    // Done whether or not the engine opened, so the time limit and the type label are right even
    // without a device.
    ComputeMaxRecordTime();
    ShowOutputTypeLabel();
    UpdateData(FALSE);
}

void CRecordPage::RouteInput() {
    switch (g_inputCable) {
        case 0:
            // A tuner choice on a device without one falls through to composite, and the setting
            // is changed to match. The default label stands here so that it also catches values
            // outside 0 to 2.
            if (g_captureEngine.HasTuner()) {
                g_captureEngine.RouteInputType(kInputTuner);
                break;
            }
            [[fallthrough]];
        default:
            g_captureEngine.RouteInputType(kInputComposite);
            g_inputCable = 1;
            break;
        case 1:
            g_captureEngine.RouteInputType(kInputComposite);
            break;
        case 2:
            g_captureEngine.RouteInputType(kInputSVideo);
            break;
    }
}

// VCD, SVCD and both DVD types take their height from g_lineFamily, AVI and WMV from g_isPal.
void CRecordPage::GetFrameSize(int* width, int* height) {
    const bool lines525 = g_lineFamily == 1;
    const bool pal = g_isPal != 0;
    switch (g_outputType) {
        case 0:
            *width = 352;
            *height = lines525 ? 240 : 288;
            break;
        case 1:
            *width = 480;
            *height = lines525 ? 480 : 576;
            break;
        case 2:
        case 3:
            // With 525 lines the resolutions 0, 1 and 2 give 352x240, 352x480 and 720x480; with
            // 625 lines the heights are 288, 576 and 576. A value outside the range leaves the
            // caller's numbers untouched.
            if (g_dvdResolution < 0 || g_dvdResolution > 2) break;
            *width = g_dvdResolution == 2 ? 720 : 352;
            *height = g_dvdResolution == 0 ? (lines525 ? 240 : 288) : (lines525 ? 480 : 576);
            break;
        case 4:
            *width = pal ? 640 : 320;
            *height = pal ? 480 : 240;
            break;
        case 5:
            *width = 352;
            *height = pal ? 288 : 240;
            break;
        default:
            *width = 320;
            *height = 240;
            break;
    }
}

int CRecordPage::ByteRate() {
    static const int kDvd[4] = {1067064, 872439, 677814, 548064};
    static const int kLongDvd[4] = {353439, 288564, 223689, 178276};
    static const int kWmv[4] = {95000, 68000, 56000, 31000};
    // An unknown quality counts as 0, the highest rate in each table, so the time offered errs on
    // the short side.
    const int quality = g_quality >= 0 && g_quality <= 3 ? g_quality : 0;
    switch (g_outputType) {
        case 1:
            return 350000;
        case 2:
            return kDvd[quality];
        case 3:
            return kLongDvd[quality];
        case 5:
            return kWmv[quality];
        default:
            return 175000;
    }
}

void CRecordPage::ComputeMaxRecordTime() {
    UpdateData(TRUE);
    const ULONGLONG freeBytes = GetDiskFreeBytes(g_outputFolder);
    // A free-space result of all ones is taken as -1, which makes the room negative and the limit
    // zero instead of enormous.
    const LONGLONG room = (freeBytes == ~0ULL ? -1 : static_cast<LONGLONG>(freeBytes)) - kReservedBytes;
    if (room <= 0) {
        m_maxRecordSeconds = 0;
        m_maxTimeText = "00 : 00 : 00";
    } else {
        // For a DVD at quality 0, 3,899,102,080 free bytes less the reserve leave 3,841,430,400;
        // divided by 1,067,064 that is 3600 seconds, shown as "01 : 00 : 00".
        const LONGLONG seconds = room / ByteRate();
        m_maxRecordSeconds = static_cast<UINT>(seconds > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : seconds);
        // An AVI recording shows dashes but keeps its computed limit, without the cap of one day.
        if (g_outputType == 4) {
            m_maxTimeText = "-- : -- : --";
        } else if (m_maxRecordSeconds / 3600 < 24) {
            m_maxTimeText = CTimeSpan(m_maxRecordSeconds).Format("%H : %M : %S");
        } else {
            m_maxTimeText = "23 : 59 : 59";
            m_maxRecordSeconds = kDayLimit;
        }
    }
    // A time already set beyond the new limit is cut down to it: a limit of 3725 seconds gives 1
    // hour, 2 minutes, 5 seconds. A limit of zero empties all three fields to 0.
    if (m_maxRecordSeconds < static_cast<UINT>(SetSeconds())) {
        m_seconds = static_cast<int>(m_maxRecordSeconds % 60);
        m_hours = static_cast<int>(m_maxRecordSeconds / 3600);
        m_minutes = static_cast<int>((m_maxRecordSeconds / 60) % 60);
    }
    ShowLabel(m_maxTimeLabel, m_maxTimeText);
    // Writing the hours must not read back the minutes and seconds not yet written.
    const BOOL correcting = m_correcting;
    // The earlier value is put back afterwards rather than FALSE, so a caller already correcting
    // the fields stays protected.
    m_correcting = TRUE;
    UpdateData(FALSE);
    m_correcting = correcting;
}

void CRecordPage::EnableControls(BOOL enable) {
    if (CPageContainerDialog* container = GetContainer()) container->OnEnableControls(enable);
    for (int id : {IDC_START, IDC_OPTION, IDC_HOURS, IDC_MINUTES, IDC_SECONDS, IDC_SPIN})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(enable);
    // Stop works opposite to the rest: it is available just while the other controls are locked.
    if (CWnd* stop = GetDlgItem(IDC_STOP)) stop->EnableWindow(!enable);
    CWnd* check = GetDlgItem(IDC_RECORD_AND_BURN);
    if (g_outputType >= 0 && g_outputType <= 3) {
        if (check) check->EnableWindow(enable);
    } else if (g_outputType == 4 || g_outputType == 5) {
        if (check) check->EnableWindow(FALSE);
        // Burning applies to the disc types 0 to 3. Box, member and setting are cleared together,
        // since the next read of the controls would bring back a tick left in the box.
        CheckDlgButton(IDC_RECORD_AND_BURN, BST_UNCHECKED);
        m_recordAndBurn = 0;
        g_recordAndBurn = 0;
    }
}

void CRecordPage::ShowOutputTypeLabel() {
    if (g_outputType >= 0 && g_outputType <= 5) ShowLabel(m_outputTypeLabel, kOutputTypeLabels[g_outputType]);
}

void CRecordPage::OnSettingsChanged(int what, int value) {
    CWaitCursor wait;
    int width = 0, height = 0;
    switch (what) {
        case kChangedVideoType:
        case kChangedOutputType:
            (what == kChangedVideoType ? g_isPal : g_outputType) = value;
            // The new value is already stored at this point, and GetFrameSize works from the
            // stored settings.
            GetFrameSize(&width, &height);
            g_captureEngine.SetCaptureSize(&width, &height, TRUE);
            g_captureEngine.StartPreview();
            if (what == kChangedOutputType) ShowOutputTypeLabel();
            break;
        case kChangedVideoDevice:
        case kChangedAudioDevice: {
            int& index = what == kChangedVideoDevice ? g_videoDeviceIndex : g_audioDeviceIndex;
            if (value == index) break;
            const int videoIndex = what == kChangedVideoDevice ? value : g_videoDeviceIndex;
            const int audioIndex = what == kChangedAudioDevice ? value : g_audioDeviceIndex;
            // The engine is reopened with both devices, so the unchanged one is named again beside
            // the new one.
            const CString videoName = NameAt(m_videoNames, videoIndex);
            const CString audioName = NameAt(m_audioNames, audioIndex);
            index = value;
            GetFrameSize(&width, &height);
            if (g_captureEngine.Reopen(m_videoWindow.GetSafeHwnd(), GetSafeHwnd(), videoName, audioName, &width,
                                       &height)) {
                // The names are written after a successful reopen, so a device that could not be
                // opened is not remembered by name.
                WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "VideoDeviceName", videoName);
                WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AudioDeviceName", audioName);
                RouteInput();
            } else {
                ::MessageBox(GetSafeHwnd(), ResourceText(IDS_DEVICE_UNUSABLE), g_appTitle, MB_ICONHAND);
            }
            break;
        }
        default:
            break;
    }
}

void CRecordPage::OnOption() {
    COptionDialog dialog(this);
    // The dialog borrows the page's own lists through pointers; they outlive it because it is
    // modal and local to this method.
    dialog.m_videoNames = &m_videoNames;
    dialog.m_audioNames = &m_audioNames;
    dialog.m_videoDeviceIndex = g_videoDeviceIndex;
    dialog.m_audioDeviceIndex = g_audioDeviceIndex;
    dialog.DoModal();
    // A split size from 760 MB up is reported as DVD, which covers both default sizes, 3896 and
    // 4196.
    SendOutputSet(!g_isPal, g_splitSizeMB >= 760);
    ComputeMaxRecordTime();
    // Applied again because the output type may have changed in the dialog, and with it whether
    // burning can be ticked.
    EnableControls(TRUE);
    if (CWnd* option = GetDlgItem(IDC_OPTION)) option->Invalidate();
}

void CRecordPage::OnRecordAndBurn() {
    const int state = static_cast<int>(IsDlgButtonChecked(IDC_RECORD_AND_BURN));
    // Just the two plain states are stored; an indeterminate box leaves the setting alone.
    if (state == 0 || state == 1) {
        g_recordAndBurn = state;
        m_recordAndBurn = state;
    }
    ComputeMaxRecordTime();
    EnableControls(TRUE);
}

// --- Recording-time fields ---

void CRecordPage::FocusField(int field, int id, int upper, int value) {
    UpdateData(TRUE);
    // One spin button serves all three fields. The field that gets the focus becomes its buddy and
    // lends it its range and value, and m_activeField tells OnSpinDeltaPos which member to change.
    SendDlgItemMessage(IDC_SPIN, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(id)->GetSafeHwnd()), 0);
    SendDlgItemMessage(IDC_SPIN, UDM_SETRANGE32, 0, upper);
    SendDlgItemMessage(IDC_SPIN, UDM_SETPOS32, 0, value);
    m_activeField = field;
}

void CRecordPage::OnSetFocusHours() { FocusField(0, IDC_HOURS, 23, m_hours); }
void CRecordPage::OnSetFocusMinutes() { FocusField(1, IDC_MINUTES, 59, m_minutes); }
void CRecordPage::OnSetFocusSeconds() { FocusField(2, IDC_SECONDS, 59, m_seconds); }

void CRecordPage::OnSpinDeltaPos(NMHDR* header, LRESULT* result) {
    const auto* change = reinterpret_cast<NMUPDOWN*>(header);
    int* fields[3] = {&m_hours, &m_minutes, &m_seconds};
    // The upper ends must match those given to FocusField, and both arrays follow the order of
    // m_activeField.
    static const int kUpper[3] = {23, 59, 59};
    static const int kStep[3] = {3600, 60, 1};
    int& field = *fields[m_activeField];
    if (change->iDelta == 1) {
        // A step up is refused when the total would pass the limit: at 0:59:30 with a limit of
        // 3600 seconds, one more minute would make 3630. Fields do not carry, so 59 seconds stays
        // at 59.
        if (field < kUpper[m_activeField] &&
            static_cast<LONGLONG>(SetSeconds()) + kStep[m_activeField] <= static_cast<LONGLONG>(m_maxRecordSeconds))
            ++field;
    } else if (change->iDelta == -1) {
        if (field > 0) --field;
    }
    m_correcting = TRUE;
    UpdateData(FALSE);
    m_correcting = FALSE;
    *result = 0;
}

BOOL CRecordPage::ZeroIfEmpty(int id) {
    // Called before the controls are read, since an empty edit holds no number for the data
    // exchange to convert. The zero is left selected so that the next digit typed replaces it.
    if (GetDlgItem(id)->GetWindowTextLength() != 0) return FALSE;
    SetDlgItemText(id, "0");
    SendDlgItemMessage(id, EM_SETSEL, 0, -1);
    SendDlgItemMessage(id, EM_SCROLLCARET, 0, 0);
    return TRUE;
}

void CRecordPage::OnChangeHours() {
    // Writing a field sends the same change notice as typing; the flag stops the handler from
    // answering its own correction.
    if (m_correcting) return;
    m_correcting = TRUE;
    if (ZeroIfEmpty(IDC_HOURS)) m_hours = 0;
    UpdateData(TRUE);
    const int maxHours = static_cast<int>(m_maxRecordSeconds / 3600);
    if (m_hours >= maxHours) {
        m_hours = maxHours;
        // The top hour may not have room for the minutes already set. With a limit of 5400
        // seconds, 2:45:00 is first cut to 1:45:00, which is 6300 seconds, and then to 0:45:00.
        if (static_cast<UINT>(SetSeconds()) > m_maxRecordSeconds && m_hours > 0) --m_hours;
    }
    if (m_hours < 0) m_hours = 0;
    UpdateData(FALSE);
    m_correcting = FALSE;
}

void CRecordPage::OnChangeMinutes() {
    if (m_correcting) return;
    m_correcting = TRUE;
    ZeroIfEmpty(IDC_MINUTES);
    UpdateData(TRUE);
    const int maxMinutes = static_cast<int>((m_maxRecordSeconds / 60) % 60);
    // The limit's own minutes count just in its last hour: with 5400 seconds, hour 1 allows up to
    // 30 minutes and hour 0 up to 59.
    if (m_hours == static_cast<int>(m_maxRecordSeconds / 3600)) {
        if (m_minutes > maxMinutes) m_minutes = maxMinutes;
    } else if (m_minutes >= 60) {
        m_minutes = 59;
    }
    if (m_minutes < 0) m_minutes = 0;
    UpdateData(FALSE);
    m_correcting = FALSE;
}

void CRecordPage::OnChangeSeconds() {
    if (m_correcting) return;
    m_correcting = TRUE;
    ZeroIfEmpty(IDC_SECONDS);
    UpdateData(TRUE);
    const int maxSeconds = static_cast<int>(m_maxRecordSeconds % 60);
    // Hours and minutes are compared as one total. A limit of 5445 seconds is 90 minutes and 45
    // seconds, so 1:30 allows 45 seconds while 1:29 allows 59.
    if (m_hours * 60 + m_minutes == static_cast<int>(m_maxRecordSeconds / 60)) {
        if (m_seconds > maxSeconds) m_seconds = maxSeconds;
    } else if (m_seconds >= 60) {
        m_seconds = 59;
    }
    if (m_seconds < 0) m_seconds = 0;
    UpdateData(FALSE);
    m_correcting = FALSE;
}

LRESULT CRecordPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_RECORD_SETTINGS_CHANGED:
            OnSettingsChanged(static_cast<int>(wParam), static_cast<int>(lParam));
            break;
        case WM_RECORD_REFRESH:
            ShowOutputTypeLabel();
            break;
        case WM_CAPTURE_MPEG_DONE:
        case WM_CAPTURE_AVI_DONE:
        case WM_CAPTURE_WMV_DONE:
            OnCaptureDone(message, wParam, lParam);
            break;
        case WM_DEVICECHANGE:
            if (wParam == DBT_DEVICEARRIVAL && lParam) {
                const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam);
                // The type is checked before the volume fields are used, because other kinds of
                // device send the same message with a different structure. The media flag narrows
                // it to a disc put into a drive; a unit mask of 8 has bit 3 set and means drive D.
                const char drive = volume->dbcv_devicetype == DBT_DEVTYP_VOLUME && (volume->dbcv_flags & DBTF_MEDIA)
                                       ? DriveLetterFromUnitMask(volume->dbcv_unitmask)
                                       : 0;
                if (drive) OnDiscArrived(SendCheckDrive(drive));
            }
            break;
        case WM_PACK_CLOSE:
            if (wParam == 0) {
                // Recording is ended before the owner is told to close.
                StopForClose();
                if (CPageContainerDialog* container = GetContainer()) container->OnCloseOwner();
            }
            break;
        default:
            break;
    }
    // Handled messages are passed on too, so the base class and the message map still see each
    // one.
    return CPageDialog::WindowProc(message, wParam, lParam);
}
