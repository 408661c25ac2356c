// The video and audio test pages and the question dialog.
#include "wizard/test_pages.h"

#include <algorithm>
#include <cctype>

#include "ui/registry_helpers.h"
#include "wizard/device_pages.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_globals.h"

namespace {
constexpr auto kPage = CWizardPageDialog::ControlPlace::kPageFont;
constexpr auto kNone = CWizardPageDialog::ControlPlace::kNoFont;
constexpr char kSourceValue[] = "AudioSource";
constexpr char kCableValue[] = "InputCable";
constexpr int kCompositeInput = 2;  // crossbar physical input types as RouteInputType takes them
constexpr int kSVideoInput = 3;

// Cable 1 is composite and 2 is S-Video. Any number but 2 falls to composite, so the two functions
// undo each other only for 1 and 2: cable 2 gives input 3, which gives cable 2 again.
int InputOfCable(int cable) { return cable == 2 ? kSVideoInput : kCompositeInput; }
int CableOfInput(int input) { return input == kSVideoInput ? 2 : 1; }

// Yes or No on the question; TRUE for Yes.
BOOL AskSignal(CWnd* owner, UINT question, UINT firstHint) {
    CCheckSignalDialog dialog(owner);
    dialog.m_questionId = question;
    // The three hints must have consecutive string ids, because only the first is passed in.
    for (UINT i = 0; i < 3; ++i) dialog.m_hintIds[i] = firstHint + i;
    // Closing the question in any way other than OK counts as No.
    return dialog.DoModal() == IDOK;
}

// The count comes from the mixer code, so it is capped at the size of the table. The names must be
// terminated; the callers zero their tables first.
std::vector<std::string> LinesOf(int count, char (*names)[kMixerNameChars]) {
    std::vector<std::string> lines;
    for (int i = 0; i < count && i < kMixerTableEntries; ++i) lines.emplace_back(names[i]);
    return lines;
}
}  // namespace

// An index outside 0 to 2 gives 720 by 480 for both line families. Within range, family 1 reads
// the first table and any other value the second: resolution 2 gives 720 by 480 or 720 by 576.
CaptureSize PreviewCaptureSize(int lineFamily, int resolution) {
    static constexpr CaptureSize k525[] = {{352, 240}, {352, 480}, {720, 480}};
    static constexpr CaptureSize k625[] = {{352, 288}, {640, 480}, {720, 576}};
    if (resolution < 0 || resolution > 2) return {720, 480};
    return lineFamily == 1 ? k525[resolution] : k625[resolution];
}

// Decides whether the user must pick a mixer line. Sound from the capture device or from USB audio
// needs no pick and leads to soundPage, which is the record page going forward and the video test
// going back. Otherwise the mixer flags choose between the two audio tests. A null name counts as
// empty.
UINT PageForSound(BOOL deviceAudio, const char* audioDeviceName, DWORD deviceFlags, UINT soundPage) {
    if (deviceAudio) return soundPage;
    std::string upper = audioDeviceName ? audioDeviceName : "";
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char can hold for non-ASCII letters.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // The space before US is part of the match: "Audio US" is found, "Bus Audio" is not.
    if (upper.find("USB") != std::string::npos || upper.find(" US") != std::string::npos) return soundPage;
    if (deviceFlags & kMixerUsbAudio) return soundPage;
    // Both flags must be set for the first audio test; a mixer with only one of them, or neither,
    // gets the second.
    const DWORD both = kMixerHasSpeakers | kMixerHasWaveInput;
    return (deviceFlags & both) == both ? IDD_AUDIO_TEST : IDD_AUDIO_TEST2;
}

UINT NextAfterVideo() {
    return PageForSound(g_captureEngine.UsesDeviceAudio(), g_audioDeviceName,
                        g_soundCardManager.GetDeviceFlags(g_audioDeviceName), IDD_RECORD_SETTING);
}

// --- The question ----------------------------------------------------------------

BOOL CCheckSignalDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(g_appTitle);
    SetWindowPos(nullptr, 0, 0, 500, 290, SWP_NOMOVE | SWP_NOZORDER);
    m_question.SubclassDlgItem(IDC_CS_QUESTION, this);
    // The label is as wide as the dialog, so DT_CENTER centres the question across the whole
    // window.
    m_question.MoveWindow(0, 20, 500, 40);
    m_question.SetText(WizardString(m_questionId), 18, RGB(0, 0, 0), DT_CENTER, 700);
    const int hints[] = {IDC_CS_HINT1, IDC_CS_HINT2, IDC_CS_HINT3};
    for (int i = 0; i < 3; ++i) SetDlgItemText(hints[i], WizardString(m_hintIds[i]));
    return TRUE;
}

// --- Video test ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CVideoTestPage, CWizardPageDialog)
ON_BN_CLICKED(IDC_VT_COMPOSITE, OnComposite)
ON_BN_CLICKED(IDC_VT_SVIDEO, OnSVideo)
END_MESSAGE_MAP()

BOOL CVideoTestPage::OnInitDialog() {
    CWizardPageDialog::OnInitDialog();
    PlaceControls({{IDC_PAGE_TEXT, 66, 110, 620, 30, kPage},
                   {IDC_VT_VIDEO, 379, 156, 320, 240, kNone},
                   {IDC_SHOW_MESSAGE_BOX, 389, 495, 320, 20, kPage},
                   {IDC_VT_COMPOSITE, 66, 150, 120, 20, kPage},
                   {IDC_VT_SVIDEO, 66, 320, 120, 20, kPage}});
    CheckDlgButton(IDC_SHOW_MESSAGE_BOX, g_showVideoCheck ? BST_CHECKED : BST_UNCHECKED);
    ShowCable();
    return TRUE;
}

// Sets both radios from g_inputCable; a value other than 1 or 2 leaves both clear.
void CVideoTestPage::ShowCable() {
    CheckDlgButton(IDC_VT_COMPOSITE, g_inputCable == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_VT_SVIDEO, g_inputCable == 2 ? BST_CHECKED : BST_UNCHECKED);
}

void CVideoTestPage::OnSetActive() {
    CWizardFrameDialog* frame = GetFrame();
    // Both buttons stay off while the preview opens, which can take a while. Next comes back only
    // when there is a graph, Back in either case, so a device that fails cannot trap the user
    // here.
    frame->EnableNext(FALSE);
    frame->EnableBack(FALSE);
    frame->SetStepNumber(3);
    frame->ShowFinishButton(FALSE);
    HWND video = GetDlgItem(IDC_VT_VIDEO)->m_hWnd;
    // A graph already built is reused only with fewer than two capture devices. With more, another
    // device may have been chosen since, so the preview is opened again from g_videoDeviceName.
    if (g_captureEngine.m_graphBuilt && g_captureDeviceCount < 2) g_captureEngine.SetVideoWindow(video);
    else OpenPreview();
    if (g_captureEngine.m_graphBuilt) {
        frame->EnableNext(TRUE);
        SyncCableChoice();
    }
    frame->EnableBack(TRUE);
    ::EnableWindow(video, FALSE);
}

// Builds the graph in steps that stop at the first failure: open, crossbar present, size accepted,
// input routed, preview started. Whatever step fails, the engine is closed again and the user is
// told, so no half-open graph is left for the other methods to find.
BOOL CVideoTestPage::OpenPreview() {
    const CaptureSize size = PreviewCaptureSize(g_lineFamily, g_resolution);
    if (g_captureEngine.m_graphBuilt) g_captureEngine.Close();
    CString videoName = "No Device";
    // With no device listed, the fixed text goes to Open instead of a name left from an earlier
    // choice.
    if (!ListedVideoDevices().empty()) videoName = g_videoDeviceName;
    CWaitCursor wait;
    int width = size.width, height = size.height;
    BOOL ok = g_captureEngine.Open(GetDlgItem(IDC_VT_VIDEO)->m_hWnd, m_hWnd, videoName, g_audioDeviceName,
                                   g_videoStandard, FALSE, TRUE) &&
              g_captureEngine.HasCrossbar() && g_captureEngine.SetCaptureSize(&width, &height, TRUE);
    if (ok) {
        // ReadSettings takes the cable from the registry without a range check, so a value such as
        // 7 is turned into 1 here before it is used.
        if (g_inputCable != 1 && g_inputCable != 2) g_inputCable = 1;
        g_captureEngine.RouteInputType(InputOfCable(g_inputCable));
        ok = g_captureEngine.StartPreview();
    }
    if (ok) return TRUE;
    g_captureEngine.Close();
    Ask(IDS_DEVICE_UNUSABLE, MB_OK);
    return FALSE;
}

// Looks for a signal on the chosen input first and then on the other. With cable 1, input 2 is
// tried; if it has no lock, input 3 is tried, and a lock there changes g_inputCable to 2. With no
// lock on either, the first input is routed again and the user's choice stands.
void CVideoTestPage::SyncCableChoice() {
    if (!g_captureEngine.m_graphBuilt) return;
    const int routed = InputOfCable(g_inputCable);
    g_captureEngine.RouteInputType(routed);
    BOOL signal = g_captureEngine.IsSignalLocked();
    if (!signal) {
        const int other = routed == kCompositeInput ? kSVideoInput : kCompositeInput;
        // The lock is read half a second after the switch, as the decoder needs time to settle on
        // a new input.
        g_captureEngine.RouteInputType(other);
        ::Sleep(500);
        signal = g_captureEngine.IsSignalLocked();
        if (signal) g_inputCable = CableOfInput(other);
        else g_captureEngine.RouteInputType(routed);
    }
    if (!signal) return;
    // A locked signal already answers whether there is a picture, so the box is cleared and
    // OnWizardNext will not ask unless the user checks it again.
    CheckDlgButton(IDC_SHOW_MESSAGE_BOX, BST_UNCHECKED);
    ShowCable();
}

void CVideoTestPage::OnComposite() {
    if (!g_captureEngine.m_graphBuilt) return;
    g_captureEngine.RouteInputType(kCompositeInput);
    g_inputCable = 1;
}

void CVideoTestPage::OnSVideo() {
    if (!g_captureEngine.m_graphBuilt) return;
    g_captureEngine.RouteInputType(kSVideoInput);
    g_inputCable = 2;
}

int CVideoTestPage::OnWizardNext() {
    // Reads the radio and not g_inputCable, because the click handlers leave that variable alone
    // while there is no graph.
    g_inputCable = IsDlgButtonChecked(IDC_VT_SVIDEO) == BST_CHECKED ? 2 : 1;
    WriteRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, kCableValue, static_cast<DWORD>(g_inputCable));
    g_showVideoCheck = IsDlgButtonChecked(IDC_SHOW_MESSAGE_BOX) == BST_CHECKED;
    // Needed even though OnSetActive turns Next off: the frame's GoBack turns it on again after
    // showing a page. The cable and check box are stored by now, so they are kept though the page
    // stays.
    if (!g_captureEngine.m_graphBuilt) return -1;
    if (!g_showVideoCheck) return static_cast<int>(NextAfterVideo());
    // Answering No returns -1, which keeps the frame on this page.
    return AskSignal(this, IDS_ASK_SEE_VIDEO, IDS_VIDEO_HINT_FIRST) ? static_cast<int>(NextAfterVideo()) : -1;
}

// --- Audio tests -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAudioTestPage, CWizardPageDialog)
ON_CONTROL_RANGE(BN_CLICKED, IDC_FIRST_CHOICE, IDC_FIRST_CHOICE + 9, OnLine)
END_MESSAGE_MAP()

BOOL CAudioTestPage::OnInitDialog() {
    CWizardPageDialog::OnInitDialog();
    PlaceControls({{IDC_PAGE_TEXT, 66, 100, 620, 50, kPage}, {IDC_SHOW_MESSAGE_BOX, CheckBoxX(), 495, 320, 20, kPage}});
    CheckDlgButton(IDC_SHOW_MESSAGE_BOX, g_showAudioCheck ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

std::vector<std::string> CAudioTestPage::ListLines() {
    int count = 0;
    char names[kMixerTableEntries][kMixerNameChars] = {};
    char* slots[kMixerTableEntries];
    // ListInputLines wants an array of pointers, and a two-dimensional array does not convert to
    // one, so each slot points at its row.
    for (int i = 0; i < kMixerTableEntries; ++i) slots[i] = names[i];
    g_soundCardManager.ListInputLines(&count, slots);
    return LinesOf(count, names);
}

std::vector<std::string> CAudioTestPage2::ListLines() {
    int count = 0, micCount = 0;
    char names[kMixerTableEntries][kMixerNameChars] = {};
    char mics[kMixerTableEntries][kMixerNameChars] = {};
    char* slots[kMixerTableEntries];
    char* micSlots[kMixerTableEntries];
    for (int i = 0; i < kMixerTableEntries; ++i) slots[i] = names[i], micSlots[i] = mics[i];
    g_soundCardManager.ListInputLinesEx(&count, slots, &micCount, micSlots);
    // Microphones come first, which matters when no source is remembered: OnSetActive then checks
    // entry 0. One microphone and two lines give the microphone at 0 and the lines at 1 and 2.
    std::vector<std::string> lines = LinesOf(micCount, mics);
    for (std::string& line : LinesOf(count, names)) lines.push_back(std::move(line));
    return lines;
}

void CAudioTestPage::OnSetActive() {
    CWizardFrameDialog* frame = GetFrame();
    frame->SetStepNumber(3);
    frame->ShowFinishButton(FALSE);
    // The radios are made anew at each showing, as the lines can differ by then. The old windows
    // must go first because the new ones reuse their ids.
    for (auto& line : m_lines) line->DestroyWindow();
    m_lines.clear();
    char remembered[kRegStringBufferSize] = {};
    const BOOL hasSource = ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, kSourceValue, remembered, nullptr);
    const std::vector<std::string> lines = ListLines();
    BOOL anyChecked = FALSE;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Five radios to a column, 30 apart. Entry 7 goes in the second column, from 466 to 696,
        // at 330 + 2 * 30 = 390.
        const int column = i < 5 ? FirstColumnX() : 466;
        const int right = i < 5 ? FirstColumnX() + 230 : 696;
        const int y = 330 + static_cast<int>(i % 5) * 30;
        auto button = std::make_unique<CButton>();
        button->Create(lines[i].c_str(), WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(column, y, right, y + 20),
                       this, IDC_FIRST_CHOICE + static_cast<UINT>(i));
        button->SetFont(&GetPageFont());
        // The remembered name is compared without regard to case. With nothing remembered, the
        // first line is taken.
        const BOOL checked = hasSource ? lstrcmpi(lines[i].c_str(), remembered) == 0 : i == 0;
        // Lines can share a name; only the first match is checked, so the group never starts with
        // two choices.
        if (checked && !anyChecked) {
            button->SetCheck(BST_CHECKED);
            anyChecked = TRUE;
        }
        // The list owns the buttons through pointers, so a button keeps its address when the
        // vector grows. MFC maps the window to that address.
        m_lines.push_back(std::move(button));
    }
    // Covers a remembered line that is no longer present, for example after a change of sound
    // card.
    if (!anyChecked && !m_lines.empty()) m_lines[0]->SetCheck(BST_CHECKED);
    MonitorCheckedLine();
}

int CAudioTestPage::CheckedLine() const {
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i]->GetCheck() == BST_CHECKED) return static_cast<int>(i);
    return -1;
}

// The id is not needed: an automatic radio button has already moved the check when the click
// arrives, so CheckedLine finds the new choice.
void CAudioTestPage::OnLine(UINT) { MonitorCheckedLine(); }

void CAudioTestPage::MonitorCheckedLine() {
    const int checked = CheckedLine();
    if (checked < 0) return;
    CString text;
    m_lines[checked]->GetWindowText(text);
    g_soundCardManager.MonitorOnly(text);
}

int CAudioTestPage::OnWizardNext() {
    if (const int checked = CheckedLine(); checked >= 0) {
        CString text;
        m_lines[checked]->GetWindowText(text);
        g_soundCardManager.SelectRecordingSource(text);
        char mixer[kMixerNameChars] = {};
        g_soundCardManager.GetMixerNameOfLine(text, mixer);
        // This is the name OnSetActive reads back to check the same line next time.
        WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, kSourceValue, text);
    }
    g_showAudioCheck = IsDlgButtonChecked(IDC_SHOW_MESSAGE_BOX) == BST_CHECKED;
    // The record page is named outright because 0 would lead from the first audio test to the
    // second, its neighbour in the frame's list.
    if (!g_showAudioCheck) return IDD_RECORD_SETTING;
    return AskSignal(this, IDS_ASK_HEAR_SOUND, IDS_AUDIO_HINT_FIRST) ? IDD_RECORD_SETTING : -1;
}
