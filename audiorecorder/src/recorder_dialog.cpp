// The recorder window's recording side: devices, REC and Stop, the record clock, the
// time limit fields, the input source and the sound settings.
#include "recorder_dialog.h"

#include <algorithm>
#include <ctime>

#include "capture/capture_engine.h"
#include "capture/device_lookup.h"
#include "capture/sound_card_manager.h"
#include "input_source_dialogs.h"
#include "recorder_app.h"
#include "recorder_resource.h"
#include "ui/registry_helpers.h"
#include "ui/system_helpers.h"

// Takes a recording from device choice to finished MP3. Start-up fills the two device combos,
// opens the capture engine on the chosen pair and starts its preview. REC then starts a file,
// which one-second clock ticks watch until Stop, the time limit, a writer failure or low disk
// space ends it. The handlers share the engine, the device rows last opened, the input cable and
// the time limit. SetUpSkin must run before the combos are filled, and the cable setting must be
// read before it is applied.
BEGIN_MESSAGE_MAP(CRecorderDialog, CDialog)
ON_CBN_SELCHANGE(IDC_AUDIO_DEVICE, OnAudioDeviceChange)
ON_CBN_SELCHANGE(IDC_VIDEO_DEVICE, OnVideoDeviceChange)
ON_BN_CLICKED(IDC_REC, OnRecord)
ON_BN_CLICKED(IDC_STOP, OnStop)
ON_WM_TIMER()
ON_CONTROL_RANGE(EN_SETFOCUS, IDC_HOURS, IDC_SECONDS, OnTimeFieldFocus)
ON_NOTIFY(UDN_DELTAPOS, IDC_TIME_SPIN, OnTimeSpin)
ON_EN_CHANGE(IDC_HOURS, OnHoursChange)
ON_EN_CHANGE(IDC_MINUTES, OnMinutesChange)
ON_EN_CHANGE(IDC_SECONDS, OnSecondsChange)
ON_BN_CLICKED(IDC_INPUT_SOURCE, OnInputSource)
ON_BN_CLICKED(IDC_SOUND_SETTING, OnSoundSettings)
ON_BN_CLICKED(IDC_CLOSE_WINDOW, OnCloseWindow)
ON_WM_CLOSE()
ON_BN_CLICKED(IDC_MINIMIZE, OnMinimize)
ON_BN_CLICKED(IDC_PLAY, OnPlay)
ON_NOTIFY(NM_DBLCLK, IDC_FILE_LIST, OnListDoubleClick)
ON_NOTIFY(LVN_KEYDOWN, IDC_FILE_LIST, OnListKeyDown)
ON_BN_CLICKED(IDC_DELETE, OnDeleteFiles)
ON_BN_CLICKED(IDC_BROWSE_FOLDER, OnBrowseFolder)
ON_BN_CLICKED(IDC_BURN, OnBurnMenu)
ON_COMMAND(ID_BURN_DATA_CD, OnBurnData)
ON_COMMAND(ID_BURN_DATA_DVD, OnBurnDvd)
ON_COMMAND(ID_BURN_AUDIO_CD, OnBurnAudio)
ON_BN_CLICKED(IDC_HELP_BUTTON, OnHelpMenu)
ON_COMMAND(ID_HELP_HELP, OnHelpFile)
ON_COMMAND(ID_HELP_SUPPORT, OnSupport)
ON_COMMAND(ID_HELP_SYSTEM_INFO, OnSystemInfo)
ON_COMMAND(ID_HELP_ABOUT, OnAbout)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_CTLCOLOR()
ON_WM_LBUTTONDOWN()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
// Audio combo item data: a sound input, or a video device that delivers its own audio.
constexpr DWORD_PTR kSoundInput = 0;
constexpr DWORD_PTR kDeviceAudio = 1;
// Below this much free space (KB) a recording stops.
constexpr int kMinimumFreeKB = 10240;
constexpr const char* kFilterFiles[] = {"KVAudioPicker.ax", "KVDump3.ax", "KVMp3Enc.ax"};
// How long start-up waits for one filter's registration.
constexpr DWORD kRegisterWaitMs = 10000;

CString Text(UINT id) {
    CString s;
    s.LoadString(id);
    return s;
}

// A value that cannot be read gives an empty string. A longer one is cut to 99 characters, so the
// zeroed last byte of the array still ends the text.
CString ReadName(const char* value) {
    char name[100] = {};
    char buffer[kRegStringBufferSize] = {};
    if (ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, value, buffer, nullptr))
        std::copy_n(buffer, sizeof(name) - 1, name);
    return name;
}

CString ComboText(CComboBox& combo, int index) {
    CString text;
    if (index >= 0 && index < combo.GetCount()) combo.GetLBText(index, text);
    return text;
}
}  // namespace

CRecorderDialog::CRecorderDialog(CWnd* parent) : CDialog(IDD, parent) {}

CRecorderDialog::~CRecorderDialog() = default;

void CRecorderDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // The folder and the three time fields travel together. UpdateData(FALSE) rewrites all four
    // controls, so text still only in the window has to be read with UpdateData(TRUE) first.
    DDX_Text(pDX, IDC_FOLDER, folder);
    DDX_Text(pDX, IDC_SECONDS, seconds);
    DDX_Text(pDX, IDC_MINUTES, minutes);
    DDX_Text(pDX, IDC_HOURS, hours);
}

BOOL CRecorderDialog::OnInitDialog() {
    // Set before the base call, which copies the members into the controls.
    folder = Recorder().outputFolder;
    CDialog::OnInitDialog();
    ModifyStyle(0, WS_SYSMENU | WS_MINIMIZEBOX);
    SetWindowText(Recorder().caption);
    const CString about = Text(IDS_ABOUT_MENU) + " " + Recorder().caption;
    if (CMenu* system = GetSystemMenu(FALSE); system && !about.IsEmpty()) {
        system->AppendMenu(MF_SEPARATOR);
        // OnSysCommand answers 16 with the about box. The low four bits are zero because the
        // system uses them itself in WM_SYSCOMMAND.
        system->AppendMenu(MF_STRING, 16, about);
    }
    icon = LoadRecorderIcon(IDI_RECORDER);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);

    // Subclasses the combos and buttons, so it precedes filling, enabling and disabling them.
    SetUpSkin();
    RegisterFilters();
    DWORD cable = 1;
    ReadRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "InputCable", &cable, 1);
    inputCable = static_cast<int>(cable);
    mixerPresent = g_soundCardManager.Refresh();
    FillDeviceLists();

    CString videoName, audioName;
    // A video device with its own audio fills both roles: its name goes in as the video device and
    // the audio name is the literal text "NULL". That leaves nothing to choose in the video combo
    // or with the input source button, so both are disabled.
    if (audioCombo.GetCurSel() >= 0 && audioCombo.GetItemData(audioCombo.GetCurSel()) == kDeviceAudio) {
        videoName = ComboText(audioCombo, audioCombo.GetCurSel());
        audioName = "NULL";
        videoCombo.EnableWindow(FALSE);
        inputButton.EnableWindow(FALSE);
    } else {
        videoName = ComboText(videoCombo, videoIndex);
        audioName = ComboText(audioCombo, audioIndex);
        const BOOL video = videoCombo.GetCurSel() >= 0;
        videoCombo.EnableWindow(video);
        inputButton.EnableWindow(video);
    }
    if (RecorderEngine().Open(m_hWnd, videoName, audioName)) {
        RecorderEngine().StartPreview();
        ApplyInputCable();
    }
    CRect r;
    GetWindowRect(&r);
    MoveWindow(r.left, r.top, 671, 480);
    SetTimer(TIMER_METER, 100, nullptr);
    displayAwake.KeepDisplayAwake();
    return TRUE;
}

// The engine opens the filters right after: each registration is waited for.
void CRecorderDialog::RegisterFilters() {
    const CString tool = Recorder().appFolder + "regsvr32";
    for (const char* file : kFilterFiles) {
        CString commandLine;
        commandLine.Format("\"%s\" /s \"%s%s\"", static_cast<LPCSTR>(tool), static_cast<LPCSTR>(Recorder().appFolder),
                           file);
        STARTUPINFO startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        // CreateProcess may write into its command line, hence the writable buffer. A registration
        // that cannot be started is skipped and the next one is tried. With three files and 10
        // seconds each, the waits add up to at most 30 seconds.
        if (!::CreateProcess(nullptr, commandLine.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process))
            continue;
        ::WaitForSingleObject(process.hProcess, kRegisterWaitMs);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
}

// Sorts the devices into the two combos. Sound inputs are listed if a mixer is present. A video
// device goes to the audio combo when it has an audio pin, otherwise to the video combo. The item
// data of an audio row records its kind for the handlers. Row 0 is chosen when a remembered name
// matches nothing.
void CRecorderDialog::FillDeviceLists() {
    const CString audioWanted = ReadName("AudioDeviceName");
    const CString videoWanted = ReadName("VideoDeviceName");
    char slots[kDeviceNameSlots * kDeviceNameChars] = {};
    audioIndex = videoIndex = 0;
    if (mixerPresent) {
        const int count = ListDeviceFriendlyNames(CLSID_AudioInputDeviceCategory, slots, kDeviceNameSlots);
        for (int i = 0; i < count; ++i) {
            const char* name = slots + i * kDeviceNameChars;
            const int row = audioCombo.AddString(name);
            audioCombo.SetItemData(row, kSoundInput);
            if (audioWanted == name) audioIndex = row;
        }
    }
    const int count = ListDeviceFriendlyNames(CLSID_VideoInputDeviceCategory, slots, kDeviceNameSlots);
    for (int i = 0; i < count; ++i) {
        const char* name = slots + i * kDeviceNameChars;
        if (HasAudioPin(name)) {
            const int row = audioCombo.AddString(name);
            audioCombo.SetItemData(row, kDeviceAudio);
            if (audioWanted == name) audioIndex = row;
        } else {
            const int row = videoCombo.AddString(name);
            if (videoWanted == name) videoIndex = row;
        }
    }
    // In an empty combo this selects nothing, and GetCurSel then gives the -1 that the handlers
    // test for.
    videoCombo.SetCurSel(videoIndex);
    audioCombo.SetCurSel(audioIndex);
}

void CRecorderDialog::OnAudioDeviceChange() {
    const int selection = audioCombo.GetCurSel();
    if (selection == -1 || selection == audioIndex) return;
    CString videoName, audioName;
    if (audioCombo.GetItemData(selection) == kDeviceAudio) {
        videoName = ComboText(audioCombo, selection);
        audioName = "NULL";
        videoCombo.EnableWindow(FALSE);
        inputButton.EnableWindow(FALSE);
    } else {
        const BOOL video = videoCombo.GetCurSel() >= 0;
        if (video) videoName = ComboText(videoCombo, videoCombo.GetCurSel());
        videoCombo.EnableWindow(video);
        inputButton.EnableWindow(video);
        audioName = ComboText(audioCombo, selection);
    }
    if (RecorderEngine().Reopen(m_hWnd, videoName, audioName)) {
        // Updated only after a successful Reopen. The cable is applied again because its tuner
        // test depends on the device now open.
        audioIndex = selection;
        ApplyInputCable();
    } else {
        MessageBox(Text(IDS_DEVICE_UNUSABLE), Recorder().caption, MB_ICONHAND);
    }
}

void CRecorderDialog::OnVideoDeviceChange() {
    const int audio = audioCombo.GetCurSel();
    // The device in the audio combo is then the video source as well, so this combo has no say.
    if (audio >= 0 && audioCombo.GetItemData(audio) == kDeviceAudio) return;
    const int selection = videoCombo.GetCurSel();
    if (selection == -1 || selection == videoIndex) return;
    if (RecorderEngine().Reopen(m_hWnd, ComboText(videoCombo, selection), ComboText(audioCombo, audio))) {
        videoIndex = selection;
        ApplyInputCable();
    } else {
        MessageBox(Text(IDS_DEVICE_UNUSABLE), Recorder().caption, MB_ICONHAND);
    }
}

CString CRecorderDialog::RecordingPathFor(const CString& folder, const SYSTEMTIME& t) {
    CString stem, path;
    // The folder is joined as it stands, so it must end with a slash. The name has no date:
    // 14:05:09 gives MP3_140509.mp3 on any day, and if that exists, MP3_140509_2.mp3 is tried
    // next.
    stem.Format("%sMP3_%02d%02d%02d", static_cast<LPCSTR>(folder), t.wHour, t.wMinute, t.wSecond);
    path.Format("%s.mp3", static_cast<LPCSTR>(stem));
    for (int n = 2; ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; ++n)
        path.Format("%s_%d.mp3", static_cast<LPCSTR>(stem), n);
    return path;
}

void CRecorderDialog::OnRecord() {
    if (!RecorderEngine().IsOpen()) return;
    // 1 h 2 min 3 s gives 3723. No UpdateData is needed because TimeFieldChanged and OnTimeSpin
    // keep the members in step with the fields. All zeros selects the longest time, 39599 s or
    // 10:59:59.
    limitSeconds = static_cast<unsigned int>(seconds + minutes * 60 + hours * 3600);
    if (limitSeconds == 0) limitSeconds = maxSeconds;
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    outputPath = RecordingPathFor(folder, now);
    if (RecorderEngine().StartRecord(outputPath)) {
        SetUiState(UI_RECORDING);
        elapsed = 0.0;
        recordStartTick = ::GetTickCount();
        SetTimer(TIMER_RECORD_CLOCK, 1000, nullptr);
    } else {
        MessageBox(Text(IDS_CANNOT_RECORD), Recorder().caption, MB_ICONHAND);
        SetUiState(UI_IDLE);
    }
}

void CRecorderDialog::OnStop() {
    CWaitCursor wait;
    if (!RecorderEngine().IsOpen()) return;
    // The clock stops first, so no tick examines a recording that is being closed. The file is not
    // listed here: WindowProc does that when the done message arrives.
    KillTimer(TIMER_RECORD_CLOCK);
    RecorderEngine().StopRecord();
    SetUiState(UI_IDLE);
}

void CRecorderDialog::OnRecordTimer(UINT_PTR id) {
    if (id == TIMER_METER) {
        AudioBandBlock block = {};
        RecorderEngine().GetLevels(&block);
        meter.SetBands(reinterpret_cast<const int*>(&block));
    } else if (id == TIMER_RECORD_CLOCK) {
        // Wall time from REC on (not processor time), in whole seconds.
        elapsed = std::max(0.1, static_cast<double>((::GetTickCount() - recordStartTick) / 1000));
        // OnStop comes before the message boxes because a box runs its own message loop, in which
        // a live clock timer would bring more ticks here and open more boxes. The elapsed time
        // comes from an unsigned subtraction, which stays right if the tick count wraps to zero in
        // between.
        if (limitSeconds <= elapsed) {
            OnStop();
        } else if (RecorderEngine().RecordingFailed()) {
            // The writer failed: the recording cannot go on, as with a full disk.
            OnStop();
            MessageBox(Text(IDS_DISK_FULL), Recorder().caption, MB_OK);
        }
        // A negative result counts as too little space. The IsRecording test avoids a second
        // message on a tick that has already stopped the recording.
        const int freeKB = GetFreeSpaceOfPath(folder);
        if (RecorderEngine().IsRecording() && (freeKB < 0 || freeKB < kMinimumFreeKB)) {
            OnStop();
            MessageBox(Text(IDS_DISK_FULL), Recorder().caption, MB_OK);
        }
        // 30 s of a 120 s limit gives 25; reaching the limit gives 100.
        const int percent = limitSeconds ? static_cast<int>(elapsed * 100 / limitSeconds) : 0;
        ShowStatus(static_cast<int>(elapsed), GetFileSizeKB(outputPath), percent);
    }
    Default();
}

CString CRecorderDialog::SizeText(double sizeKB) {
    CString text;
    if (sizeKB > 1024) text.Format("%7.2f MB", sizeKB / 1024);
    else text.Format("%7.1f KB", sizeKB);
    return text;
}

void CRecorderDialog::ShowStatus(int elapsedSeconds, double sizeKB, int percent) {
    CString text;
    text.Format("%02d : %02d : %02d", elapsedSeconds / 3600, elapsedSeconds / 60 % 60, elapsedSeconds % 60);
    SetDlgItemText(IDC_ELAPSED, text);
    SetDlgItemText(IDC_SIZE, SizeText(sizeKB));
    recordProgress.SetPos(percent);
    text.Format("%d %%", percent);
    SetDlgItemText(IDC_PERCENT, text);
}

// --- Record-time fields ---------------------------------------------------------

void CRecorderDialog::OnTimeFieldFocus(UINT id) {
    UpdateData(TRUE);
    activeTimeField = id == IDC_HOURS ? 0 : id == IDC_MINUTES ? 1 : 2;
    timeSpin.SetBuddy(GetDlgItem(id));
    timeSpin.SetRange(0, activeTimeField == 0 ? 23 : 59);
    timeSpin.SetPos(activeTimeField == 0 ? hours : activeTimeField == 1 ? minutes : seconds);
}

void CRecorderDialog::OnTimeSpin(NMHDR* notify, LRESULT* result) {
    const auto* change = reinterpret_cast<const NMUPDOWN*>(notify);
    int* field = activeTimeField == 0 ? &hours : activeTimeField == 1 ? &minutes : &seconds;
    const int maximum = activeTimeField == 0 ? 23 : 59;
    const unsigned int step = activeTimeField == 0 ? 3600 : activeTimeField == 1 ? 60 : 1;
    const unsigned int total = static_cast<unsigned int>(hours * 3600 + minutes * 60 + seconds);
    // A step up must fit both the field and the total. At 10:30:00, or 37800 s, another hour would
    // make 41400, above 39599, and is refused. Nothing carries over: 59 minutes stays at 59.
    if (change->iDelta > 0) {
        if (*field < maximum && total + step <= maxSeconds) ++*field;
    } else if (change->iDelta < 0 && *field > 0) {
        --*field;
    }
    // Writing the fields raises EN_CHANGE, which TimeFieldChanged ignores while the flag is set.
    correctingFields = TRUE;
    UpdateData(FALSE);
    correctingFields = FALSE;
    *result = 0;
}

void CRecorderDialog::OnHoursChange() { TimeFieldChanged(0); }
void CRecorderDialog::OnMinutesChange() { TimeFieldChanged(1); }
void CRecorderDialog::OnSecondsChange() { TimeFieldChanged(2); }

// Brings a typed value into range and the members into step with the fields. Its own writes raise
// EN_CHANGE again, so correctingFields stays set until the end, and an added early return would
// have to clear it.
void CRecorderDialog::TimeFieldChanged(int which) {
    if (correctingFields) return;
    correctingFields = TRUE;
    const int ids[] = {IDC_HOURS, IDC_MINUTES, IDC_SECONDS};
    // A plain control that no object owns: reached as a window, through its messages.
    CWnd* edit = GetDlgItem(ids[which]);
    CString text;
    edit->GetWindowText(text);
    // UpdateData needs a number to read. Selecting the 0 lets the next digit typed replace it.
    if (text.IsEmpty()) {
        edit->SetWindowText("0");
        edit->SendMessage(EM_SETSEL, 0, -1);
    }
    UpdateData(TRUE);
    bool rewrite = false;
    if (which == 0) {
        // The highest hour is 39599 / 3600 = 10, so 15 becomes 10. If the minutes and seconds then
        // push the total past the maximum, one hour is taken off.
        if (hours >= static_cast<int>(maxSeconds / 3600)) {
            hours = maxSeconds / 3600;
            if (static_cast<unsigned int>(hours * 3600 + minutes * 60 + seconds) > maxSeconds) hours -= 1;
        }
    } else if (which == 1) {
        // In the last hour the maximum also bounds the minutes. For 39599 that gives 59, the same
        // as in other hours, but a maximum of 5400 (1:30:00) would give 30 in hour 1. The seconds
        // are bounded the same way in the last minute.
        const int limit = hours == static_cast<int>(maxSeconds / 3600) ? static_cast<int>(maxSeconds / 60 % 60) : 59;
        if (minutes > limit) minutes = limit, rewrite = true;
    } else {
        const int limit =
            hours * 60 + minutes == static_cast<int>(maxSeconds / 60) ? static_cast<int>(maxSeconds % 60) : 59;
        if (seconds > limit) seconds = limit, rewrite = true;
    }
    if (rewrite) {
        text.Format("%d", which == 1 ? minutes : seconds);
        edit->SetWindowText(text);
        edit->SendMessage(EM_SETSEL, 0, -1);
    }
    hours = std::max(hours, 0);
    minutes = std::max(minutes, 0);
    seconds = std::max(seconds, 0);
    UpdateData(FALSE);
    correctingFields = FALSE;
}

// --- Input source, sound settings, closing --------------------------------------

void CRecorderDialog::OnInputSource() {
    if (RecorderEngine().HasTuner()) {
        CInputSourceDialog dialog(this);
        dialog.source = inputCable;
        dialog.DoModal();
        inputCable = dialog.source;
    } else {
        CInputSourceNoTunerDialog dialog(this);
        // Without a tuner the choices 0 and 1 stand for cables 1 and 2. Cable 0, which needs a
        // tuner, appears as the first choice and comes back as 1.
        dialog.source = inputCable == 2 ? 1 : 0;
        dialog.DoModal();
        inputCable = dialog.source == 1 ? 2 : 1;
    }
    WriteRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "InputCable", static_cast<DWORD>(inputCable));
}

void CRecorderDialog::OnSoundSettings() {
    const int selection = audioCombo.GetCurSel();
    if (selection < 0) return;
    if (audioCombo.GetItemData(selection) == kDeviceAudio) {
        RecorderEngine().ShowDeviceProperties();
        return;
    }
    // The desktop's sound settings, when one is installed.
    ::ShellExecute(m_hWnd, nullptr, "mmsys.cpl", "", nullptr, SW_SHOWNORMAL);
}

// The meter timer must stop before the engine shuts down, because its ticks ask the engine for
// levels. The close button, WM_CLOSE and Cancel all lead here.
void CRecorderDialog::OnCloseWindow() {
    KillTimer(TIMER_METER);
    KillTimer(TIMER_RECORD_CLOCK);
    if (RecorderEngine().IsOpen()) RecorderEngine().Shutdown();
    g_soundCardManager.Release();
    displayAwake.LetDisplaySleep();
    inputButton.DestroyWindow();
    EndDialog(IDOK);
}

void CRecorderDialog::OnMinimize() { ShowWindow(SW_MINIMIZE); }

// The crossbar input is one above the cable number: 0 gives 1, 1 gives 2, 2 gives 3. Cable 0
// without a tuner, or a number outside 0 to 2, falls back to cable 1, and inputCable is corrected
// to match.
void CRecorderDialog::ApplyInputCable() {
    CAudioCaptureEngine& engine = RecorderEngine();
    if (inputCable == 0) {
        if (engine.HasTuner()) {
            engine.SelectCrossbarInput(1);
        } else {
            engine.SelectCrossbarInput(2);
            inputCable = 1;
        }
    } else if (inputCable == 2) {
        engine.SelectCrossbarInput(3);
    } else {
        engine.SelectCrossbarInput(2);
        inputCable = 1;
    }
}

// While recording, the controls that could change the device, limit, folder or file list are
// locked. Stop works the other way round. The input source button is in none of the lists, because
// the device choice sets its state. Unknown states change nothing.
void CRecorderDialog::SetUiState(int state) {
    if (state != UI_IDLE && state != UI_RECORDING) return;
    const BOOL idle = state == UI_IDLE;
    for (int id :
         {IDC_REC, IDC_CLOSE_WINDOW, IDC_HELP_BUTTON, IDC_AUDIO_DEVICE, IDC_VIDEO_DEVICE, IDC_TIME_SPIN,
          IDC_BROWSE_FOLDER, IDC_PLAY, IDC_DELETE, IDC_BURN, IDC_HOURS, IDC_MINUTES, IDC_SECONDS, IDC_FILE_LIST})
        if (CWnd* c = GetDlgItem(id)) c->EnableWindow(idle);
    if (CWnd* stop = GetDlgItem(IDC_STOP)) stop->EnableWindow(!idle);
    for (int id : {IDC_MINIMIZE, IDC_SOUND_SETTING})
        if (CWnd* c = GetDlgItem(id)) c->EnableWindow(TRUE);
}
