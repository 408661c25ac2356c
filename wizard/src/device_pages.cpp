// The capture device pages and the guess of the capture hardware's devices.
#include "wizard/device_pages.h"

#include <algorithm>
#include <cctype>

#include "ui/registry_helpers.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_globals.h"

namespace {
constexpr auto kPage = CWizardPageDialog::ControlPlace::kPageFont;
constexpr auto kTitle = CWizardPageDialog::ControlPlace::kTitleFont;
// Marks the label of the chosen picture on the selection page and the summary line of the
// connection page.
constexpr COLORREF kChosen = RGB(10, 10, 250);
// Both names are registry values under SUITE_REGISTRY_KEY in HKEY_LOCAL_MACHINE: written when the
// user leaves the last device page, read back to preselect its lists.
constexpr char kVideoValue[] = "VideoDeviceName";
constexpr char kAudioValue[] = "AudioDeviceName";

// Names of known capture hardware, as they appear in upper-cased device names.
constexpr const char* kKnownVideoHardware[] = {"USB2.0 PEXILO", "USB2.0 TVBOX", "USB2.0 TV BOX", "USB2.0 TARNEL",
                                               "SYNTEK STK 1160"};
// Must stay in upper case, because it is searched for in names that went through Upper. It
// contains "USB", so a name holding it has already been taken as the guess when it ends the
// search.
constexpr char kKnownAudioHardware[] = "USB PEXILO AUDIO";

// The parameter is unsigned char because toupper is undefined for negative values, which plain
// char gives for letters outside ASCII.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}
bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The six picture buttons of page 139: control, strip, place, cell width and label.
struct PictureButton {
    int id;
    UINT strip;
    int x, y, width;
};
// An entry's position is also its index in m_buttons, so the table may not grow beyond that array.
// All cells are 93 pixels high; only the widths differ.
constexpr PictureButton kPictureButtons[] = {
    {IDC_VD_USB, IDB_PICTURE_USB, 283, 151, 218},
    {IDC_VD_PCI, IDB_PICTURE_PCI, 512, 151, 219},
    {IDC_VD_COMPOSITE, IDB_PICTURE_COMPOSITE, 283, 277, 218},
    {IDC_VD_SVIDEO, IDB_PICTURE_SVIDEO, 512, 277, 219},
    {IDC_VD_VCR, IDB_PICTURE_VCR, 283, 404, 218},
    {IDC_VD_CAMCORDER, IDB_PICTURE_CAMCORDER, 512, 404, 219},
};

// A null source gives an empty name. lstrcpyn cuts a long one to kWizardNameChars - 1 characters
// and still terminates it.
void CopyName(char (&to)[kWizardNameChars], const char* from) { lstrcpyn(to, from ? from : "", kWizardNameChars); }

// Turns one of the engine's list calls, passed as a member pointer, into a vector. The engine
// writes into fixed rows that start zeroed, so a row it leaves alone reads as an empty name.
std::vector<std::string> Slots(int (CCaptureEngine::*list)(char*, int)) {
    char slots[kDeviceNameSlots][kDeviceNameChars] = {};
    const int n = (g_captureEngine.*list)(&slots[0][0], kDeviceNameSlots);
    std::vector<std::string> names;
    // The engine's count is not trusted beyond the rows handed over: a larger one is cut at
    // kDeviceNameSlots.
    for (int i = 0; i < n && i < kDeviceNameSlots; ++i) names.emplace_back(slots[i]);
    return names;
}
}  // namespace

// Packs the three choices into a picture number: source counts 4, bus 2, connector 1. Source 1,
// bus 0, connector 1 gives 5 in the program's own series, but 2 + 1 = 3 in the extra library's,
// which has no bus digit.
UINT ConnectionPicture(int source, int bus, int connector, BOOL extraLoaded, BOOL* fromExtra) {
    const int index = (source ? 4 : 0) + (bus ? 2 : 0) + (connector ? 1 : 0);
    // The extra library is used for USB connections only; with bus 1 the picture comes from the
    // usual resources even when the library is loaded.
    const BOOL extra = extraLoaded && bus == 0;
    // The caller needs this to load from the right module, since the two id series belong to
    // different ones.
    if (fromExtra) *fromExtra = extra;
    if (extra) return IDX_USB_CONNECTION_FIRST + (source ? 2 : 0) + (connector ? 1 : 0);
    return IDJ_CONNECTION_FIRST + index;
}

// Bus, connector, source, in that order. Zero picks the USB, composite and VCR strings, the same
// coding the choice globals use.
CString ConnectionSummary(int source, int bus, int connector) {
    CString text;
    text.Format("%s   +   %s   +   %s", static_cast<LPCSTR>(WizardString(bus ? IDS_PCI : IDS_USB2)),
                static_cast<LPCSTR>(WizardString(connector ? IDS_SVIDEO : IDS_COMPOSITE)),
                static_cast<LPCSTR>(WizardString(source ? IDS_CAMCORDER : IDS_VCR)));
    return text;
}

// Picks the likeliest devices by name alone. Audio starts from the default device and video from
// the first listed, so a guess is empty only when those are missing too.
CaptureDeviceGuess GuessCaptureDevices(const std::vector<std::string>& videoNames,
                                       const std::vector<std::string>& audioNames, const std::string& defaultAudio,
                                       BOOL usbBus) {
    CaptureDeviceGuess guess{"", defaultAudio};
    for (const std::string& name : audioNames) {
        const std::string upper = Upper(name);
        // There is no break here, so the last USB-like name wins over earlier ones; only the known
        // hardware below ends the search. The returned name keeps its original case.
        if (Contains(upper, "USB") || Contains(upper, " US")) guess.audio = name;
        if (Contains(upper, kKnownAudioHardware)) break;
    }
    if (!videoNames.empty()) guess.video = videoNames.front();
    for (const std::string& name : videoNames) {
        const std::string upper = Upper(name);
        // Known hardware outranks everything, whatever the bus, and stops the loop so that a later
        // USB name cannot replace it.
        if (std::any_of(std::begin(kKnownVideoHardware), std::end(kKnownVideoHardware),
                        [&](const char* known) { return Contains(upper, known); })) {
            guess.video = name;
            break;
        }
        // Without known hardware the last USB name wins: of "Card", "USB A" and "USB B" the guess
        // is "USB B" on the USB bus, but "Card" on the other.
        if (usbBus && Contains(upper, "USB")) guess.video = name;
    }
    return guess;
}

std::vector<std::string> ListedVideoDevices() { return Slots(&CCaptureEngine::ListVideoDevices); }
std::vector<std::string> ListedAudioDevices() { return Slots(&CCaptureEngine::ListAudioDevices); }

// Fills the device globals with the guess and returns the id of the page to show next. The names
// serve the selection page as fallback when the registry holds none.
UINT DetectCaptureDevices() {
    // This count, not the length of the video list, decides which page follows. The selection page
    // later overwrites it with the list's length.
    g_captureDeviceCount = g_captureEngine.CountAnalogInputDevices();
    const char* defaultAudio = g_soundCardManager.GetDefaultAudioDeviceName();
    const CaptureDeviceGuess guess = GuessCaptureDevices(ListedVideoDevices(), ListedAudioDevices(),
                                                         defaultAudio ? defaultAudio : "", g_deviceBus == 0);
    CopyName(g_audioDeviceName, guess.audio.c_str());
    // With no video device listed the earlier name is kept, whereas the audio name is overwritten
    // even by an empty one.
    if (!guess.video.empty()) CopyName(g_videoDeviceName, guess.video.c_str());
    return g_captureDeviceCount == 0 ? IDD_NO_CAPTURE_DEVICE : IDD_SELECT_CAPTURE_DEVICE;
}

// --- Select the video device -----------------------------------------------------

BEGIN_MESSAGE_MAP(CSelectVideoDevicePage, CWizardPageDialog)
ON_BN_CLICKED(IDC_VD_VCR, OnVcr)
ON_BN_CLICKED(IDC_VD_CAMCORDER, OnCamcorder)
ON_BN_CLICKED(IDC_VD_USB, OnUsb)
ON_BN_CLICKED(IDC_VD_PCI, OnPci)
ON_BN_CLICKED(IDC_VD_COMPOSITE, OnComposite)
ON_BN_CLICKED(IDC_VD_SVIDEO, OnSVideo)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CSelectVideoDevicePage::CSelectVideoDevicePage()
    : CWizardPageDialog(IDD_SELECT_VIDEO_DEVICE, IDJ_SELECT_VIDEO_DEVICE) {}

BOOL CSelectVideoDevicePage::OnInitDialog() {
    // The extra library brings its own picture of this page.
    if (g_extraDll) m_pictureId = IDX_SELECT_VIDEO_DEVICE;
    CWizardPageDialog::OnInitDialog();
    for (size_t i = 0; i < std::size(kPictureButtons); ++i) {
        const PictureButton& b = kPictureButtons[i];
        CWizardSkinButton& button = m_buttons[i];
        button.SubclassDlgItem(b.id, this);
        // Only the USB button has a picture in the extra library; the other five always use the
        // program's strips.
        if (b.id == IDC_VD_USB && g_extraDll)
            button.LoadBitmapsFromModule(g_extraDll, IDX_PICTURE_USB, b.width, 93, FALSE);
        else button.LoadBitmaps(b.strip, b.width, 93, FALSE);
        // The chosen button is the disabled one (see UpdateChoiceButtons), so this cell is the
        // look of a chosen picture.
        button.SetDisabledCell(2);
        button.MoveWindow(b.x, b.y, b.width, 93);
    }
    PlaceControls({{IDC_VD_LABEL_USB, 283, 245, 218, 20, kPage},
                   {IDC_VD_LABEL_PCI, 512, 245, 219, 20, kPage},
                   {IDC_VD_LABEL_COMPOSITE, 283, 372, 218, 20, kPage},
                   {IDC_VD_LABEL_SVIDEO, 512, 372, 219, 20, kPage},
                   {IDC_VD_LABEL_VCR, 280, 498, 225, 20, kPage},
                   {IDC_VD_LABEL_CAMCORDER, 512, 498, 219, 20, kPage},
                   {IDC_PAGE_LABEL1, 50, 100, 620, 30, kTitle},
                   {IDC_VD_HEADING_BUS, 50, 170, 230, 60, kPage},
                   {IDC_VD_HEADING_CONNECTOR, 50, 295, 230, 60, kPage},
                   {IDC_PAGE_LABEL2, 50, 420, 230, 60, kPage}});
    // Restores the connector from the stored cable: 1 is composite, 2 is S-Video, any other value
    // leaves the connector as it was. OnWizardNext stores the reverse mapping.
    if (g_inputCable == 1) g_connector = 0;
    if (g_inputCable == 2) g_connector = 1;
    UpdateChoiceButtons();
    return TRUE;
}

// Shows each pair as a two-way switch by disabling the chosen button and enabling its partner.
// With g_deviceBus 0 the USB button is disabled and only PCI can be clicked.
void CSelectVideoDevicePage::UpdateChoiceButtons() {
    const struct {
        int chosen, first, second;
    } pairs[] = {{g_deviceBus, IDC_VD_USB, IDC_VD_PCI},
                 {g_connector, IDC_VD_COMPOSITE, IDC_VD_SVIDEO},
                 {g_sourceKind, IDC_VD_VCR, IDC_VD_CAMCORDER}};
    for (const auto& pair : pairs) {
        if (CWnd* first = GetDlgItem(pair.first)) first->EnableWindow(pair.chosen != 0);
        if (CWnd* second = GetDlgItem(pair.second)) second->EnableWindow(pair.chosen == 0);
    }
}

// The choice is a reference to one of the globals, so a click takes effect at once and not first
// on Next. The labels are invalidated because their colour is decided only when OnCtlColor runs
// again.
void CSelectVideoDevicePage::Choose(int& choice, int value, int firstLabel, int secondLabel) {
    choice = value;
    for (int label : {firstLabel, secondLabel})
        if (CWnd* c = GetDlgItem(label)) c->Invalidate();
    UpdateChoiceButtons();
}

void CSelectVideoDevicePage::OnVcr() { Choose(g_sourceKind, 0, IDC_VD_LABEL_VCR, IDC_VD_LABEL_CAMCORDER); }
void CSelectVideoDevicePage::OnCamcorder() { Choose(g_sourceKind, 1, IDC_VD_LABEL_VCR, IDC_VD_LABEL_CAMCORDER); }
void CSelectVideoDevicePage::OnUsb() { Choose(g_deviceBus, 0, IDC_VD_LABEL_USB, IDC_VD_LABEL_PCI); }
void CSelectVideoDevicePage::OnPci() { Choose(g_deviceBus, 1, IDC_VD_LABEL_USB, IDC_VD_LABEL_PCI); }
void CSelectVideoDevicePage::OnComposite() { Choose(g_connector, 0, IDC_VD_LABEL_COMPOSITE, IDC_VD_LABEL_SVIDEO); }
void CSelectVideoDevicePage::OnSVideo() { Choose(g_connector, 1, IDC_VD_LABEL_COMPOSITE, IDC_VD_LABEL_SVIDEO); }

// The colour is set after the base class has prepared the device context, so the choice has the
// last word. Controls outside the table keep what the base class set.
HBRUSH CSelectVideoDevicePage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    HBRUSH brush = CWizardPageDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    const struct {
        int id, choice, value;
    } labels[] = {{IDC_VD_LABEL_USB, g_deviceBus, 0},       {IDC_VD_LABEL_PCI, g_deviceBus, 1},
                  {IDC_VD_LABEL_COMPOSITE, g_connector, 0}, {IDC_VD_LABEL_SVIDEO, g_connector, 1},
                  {IDC_VD_LABEL_VCR, g_sourceKind, 0},      {IDC_VD_LABEL_CAMCORDER, g_sourceKind, 1}};
    const int id = pWnd->GetDlgCtrlID();
    for (const auto& label : labels)
        if (label.id == id) pDC->SetTextColor(label.choice == label.value ? kChosen : RGB(0, 0, 0));
    return brush;
}

void CSelectVideoDevicePage::OnSetActive() {
    CWizardFrameDialog* frame = GetFrame();
    frame->ShowFinishButton(FALSE);
    frame->SetStepNumber(2);
    frame->EnableCancel(TRUE);
}

int CSelectVideoDevicePage::OnWizardNext() {
    GetFrame()->EnableNext(TRUE);
    GetFrame()->EnableBack(TRUE);
    // Connector 1 is stored as cable 2 and connector 0 as cable 1, which OnInitDialog reads back.
    g_inputCable = g_connector == 1 ? 2 : 1;
    return 0;
}

// --- Connect the video device ----------------------------------------------------

BEGIN_MESSAGE_MAP(CConnectDevicePage, CWizardPageDialog)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CConnectDevicePage::OnInitDialog() {
    CWizardPageDialog::OnInitDialog();
    PlaceControls({{IDC_PAGE_LABEL1, 66, 480, 620, 40, kPage}});
    return TRUE;
}

// Picture and summary are rebuilt at each activation, because the user may have gone back and
// changed the choices.
void CConnectDevicePage::OnSetActive() {
    CWizardFrameDialog* frame = GetFrame();
    frame->ShowFinishButton(FALSE);
    frame->SetStepNumber(2);
    frame->EnableCancel(TRUE);
    // A graph still built is closed here, before Next searches for the devices.
    if (g_captureEngine.m_graphBuilt) g_captureEngine.Close();
    BOOL fromExtra = FALSE;
    const UINT picture = ConnectionPicture(g_sourceKind, g_deviceBus, g_connector, g_extraDll != nullptr, &fromExtra);
    HBITMAP bitmap = nullptr;
    // The old bitmap must go before Attach, which would otherwise lose its handle. If loading then
    // fails, the object stays empty and OnEraseBkgnd draws the plain page.
    m_connection.DeleteObject();
    // Module and picture id must come from the same ConnectionPicture call; an id of one series
    // means nothing in the other module.
    if (frame->LoadJpegBitmap(fromExtra ? g_extraDll : WizardResourceModule(), picture, &bitmap))
        m_connection.Attach(bitmap);
    SetDlgItemText(IDC_PAGE_LABEL1, ConnectionSummary(g_sourceKind, g_deviceBus, g_connector));
    // Both calls together repaint now instead of when the message queue runs empty, so the new
    // picture appears with its text.
    Invalidate();
    UpdateWindow();
}

BOOL CConnectDevicePage::OnEraseBkgnd(CDC* pDC) {
    CWizardPageDialog::OnEraseBkgnd(pDC);
    if (m_connection.m_hObject) {
        CDC memory;
        memory.CreateCompatibleDC(pDC);
        CBitmap* old = memory.SelectObject(&m_connection);
        // Copied unscaled, so a picture larger than 735 by 390 is cut off at the right and bottom.
        pDC->BitBlt(12, 81, 735, 390, &memory, 0, 0, SRCCOPY);
        // The bitmap must leave the memory context before DeleteObject is called on it, as GDI
        // does not delete a bitmap that is still selected.
        memory.SelectObject(old);
    }
    return TRUE;
}

HBRUSH CConnectDevicePage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    HBRUSH brush = CWizardPageDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    if (pWnd->GetDlgCtrlID() == IDC_PAGE_LABEL1) pDC->SetTextColor(kChosen);
    return brush;
}

// Going back frees the picture early; going forward keeps it until the page is next activated.
int CConnectDevicePage::OnWizardBack() {
    m_connection.DeleteObject();
    return 0;
}

// Navigation is locked while the devices are searched, then unlocked for whichever page follows.
// The result is that page's dialog id.
int CConnectDevicePage::OnWizardNext() {
    CWizardFrameDialog* frame = GetFrame();
    frame->EnableBack(FALSE);
    frame->EnableNext(FALSE);
    const UINT next = DetectCaptureDevices();
    frame->EnableBack(TRUE);
    frame->EnableNext(TRUE);
    return static_cast<int>(next);
}

// --- No capture device -----------------------------------------------------------

CNoCaptureDevicePage::CNoCaptureDevicePage() : CWizardPageDialog(IDD_NO_CAPTURE_DEVICE, IDJ_NO_CAPTURE_DEVICE) {}

BOOL CNoCaptureDevicePage::OnInitDialog() {
    if (g_extraDll) m_pictureId = IDX_NO_CAPTURE_DEVICE;
    CWizardPageDialog::OnInitDialog();
    CString text;
    text.Format(WizardString(IDS_NO_CAPTURE_DEVICE), "kavrion Lumetra 3.0");
    SetDlgItemText(IDC_PAGE_TEXT, text);
    PlaceControls({{IDC_PAGE_TEXT, 66, 110, 620, 100, kPage},
                   {IDC_PAGE_LABEL1, 100, 470, 205, 20, kPage},
                   {IDC_PAGE_LABEL2, 416, 470, 230, 20, kPage}});
    return TRUE;
}

// The wizard cannot go on from here: the user may go back to check the connection or finish, while
// Next and Cancel are disabled.
void CNoCaptureDevicePage::OnSetActive() {
    CWizardFrameDialog* frame = GetFrame();
    frame->EnableBack(TRUE);
    frame->EnableNext(FALSE);
    frame->EnableFinish(TRUE);
    frame->ShowFinishButton(TRUE);
    frame->EnableCancel(FALSE);
}

// --- Select the capture devices --------------------------------------------------

void CSelectCaptureDevicePage::DoDataExchange(CDataExchange* pDX) {
    // Binds the two combo boxes to their members, which OnSetActive and OnWizardNext use directly.
    CWizardPageDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CD_VIDEO_COMBO, m_videoList);
    DDX_Control(pDX, IDC_CD_AUDIO_COMBO, m_audioList);
}

BOOL CSelectCaptureDevicePage::OnInitDialog() {
    CWizardPageDialog::OnInitDialog();
    // For the two combo boxes the height of 200 covers the dropped-down list; the closed box keeps
    // its own height.
    PlaceControls({{IDC_PAGE_TEXT, 72, 100, 620, 40, kTitle},
                   {IDC_CD_VIDEO_LABEL, 72, 158, 155, 30, kPage},
                   {IDC_CD_AUDIO_LABEL, 72, 193, 155, 30, kPage},
                   {IDC_CD_VIDEO_COMBO, 260, 155, 400, 200, kPage},
                   {IDC_CD_AUDIO_COMBO, 260, 190, 400, 200, kPage},
                   {IDC_PAGE_LABEL1, 100, 470, 210, 20, kPage},
                   {IDC_PAGE_LABEL2, 421, 470, 230, 20, kPage}});
    return TRUE;
}

namespace {
// Fills the list and selects the entry equal to the remembered name (the registry value,
// or the global when the value is missing), else entry 0.
void FillDeviceList(CComboBox* list, const std::vector<std::string>& names, const char* valueName, const char* fallback,
                    BOOL ignoreCase) {
    // The page can be activated repeatedly, so the entries of the previous visit are removed
    // first.
    list->ResetContent();
    for (const std::string& name : names) list->AddString(name.c_str());
    char remembered[kRegStringBufferSize] = {};
    if (!ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, valueName, remembered, nullptr))
        lstrcpyn(remembered, fallback, kRegStringBufferSize);
    // -1 leaves an empty list without a selection, which OnWizardNext checks for.
    int selected = names.empty() ? -1 : 0;
    for (size_t i = 0; i < names.size(); ++i) {
        // The position in names is used as the list index, so the combo box must keep insertion
        // order; a sorted one would select the wrong device.
        const bool same = ignoreCase ? lstrcmpi(names[i].c_str(), remembered) == 0 : names[i] == remembered;
        if (same) {
            selected = static_cast<int>(i);
            break;
        }
    }
    list->SetCurSel(selected);
}

// Gives an empty string when nothing is selected.
CString SelectedText(CComboBox* list) {
    CString text;
    const int selected = list->GetCurSel();
    if (selected >= 0) list->GetLBText(selected, text);
    return text;
}
}  // namespace

void CSelectCaptureDevicePage::OnSetActive() {
    CWizardFrameDialog* frame = GetFrame();
    frame->ShowFinishButton(FALSE);
    frame->SetStepNumber(2);
    if (g_captureEngine.m_graphBuilt) g_captureEngine.Close();
    // The devices are listed afresh at each activation, so one plugged in since the last visit
    // shows up.
    const std::vector<std::string> video = ListedVideoDevices();
    g_captureDeviceCount = static_cast<int>(video.size());
    FillDeviceList(&m_videoList, video, kVideoValue, g_videoDeviceName, FALSE);
    FillDeviceList(&m_audioList, ListedAudioDevices(), kAudioValue, g_audioDeviceName, TRUE);
}

// The globals take the selection even when it is empty, but the registry is written only for a
// real one, so a visit without devices does not wipe the remembered names.
int CSelectCaptureDevicePage::OnWizardNext() {
    CComboBox* video = &m_videoList;
    const CString videoName = SelectedText(video);
    CopyName(g_videoDeviceName, videoName);
    if (video->GetCurSel() >= 0) WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, kVideoValue, videoName);
    CComboBox* audio = &m_audioList;
    const CString audioName = SelectedText(audio);
    CopyName(g_audioDeviceName, audioName);
    if (audio->GetCurSel() >= 0) {
        WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, kAudioValue, audioName);
        // The index is the device's place in the order ListedAudioDevices returned, which holds
        // because the list was filled in that order.
        g_soundCardManager.SelectRecordingDevice(audio->GetCurSel(), audioName);
    }
    return 0;
}
