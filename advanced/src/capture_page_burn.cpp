// The capture page's side of "Record and Burn": the text commands it sends to the
// burner component before, during and after such a recording, the hand-over to the
// Burn page, and a disc put into a drive setting the output type and split size.
#include <cstdio>

#include "app_globals.h"
#include "capture/capture_engine.h"
#include "capture_page.h"
#include "capture_settings.h"
#include "main_dialog.h"
#include "resource_text.h"
#include "ui/registry_helpers.h"
#include "win32/windows.h"

namespace {

// Keeps the burner component in step with a recording through text commands, all sent by
// SendToBurner. PrepareBurnJob opens the burner with the job's options and locks the disc before
// capture starts. After capture, HandOverToBurner passes on the file name and opens the Burn page,
// while EndBurnSessionEarly reports ok=0 and unlocks the disc. OnDiscArrived works the other way:
// a disc code changes g_outputType and g_splitSizeMB, which the recording code reads.
enum { IDS_ENTER_RECORDING_TIME = 24, kMessageNoButton = 7 };

const char kBurnerTarget[] = "Flarebox";

// The disc word of the MPEG output types 0 to 3.
const char* DiscWord(int type) {
    static const char* const kWords[] = {"vcd", "svcd", "dvd", "longdvd"};
    return type >= 0 && type <= 3 ? kWords[type] : nullptr;
}

int BurnerVideoBitRate(int type, int quality) {
    if (type == 0) return 1150000;
    if (type == 1) return 2500000;
    // Tested before the table is asked, because DvdVideoBitRate turns such a quality into entry 2,
    // which is 1500000 for type 3 and not 2000000.
    if (quality < 0 || quality > 3) return type == 3 ? 2000000 : 5000000;
    return DvdVideoBitRate(type, quality);
}

// The split size for a disc of `megabytes` free: CD or DVD.
int SplitSizeForDisc(bool dvd, int megabytes, int current) {
    // Without NTFS a part stays at 3896 MB, below the 4096 MB where files of 4 GiB begin. With it,
    // 4482 MB free gives 4196 and 8100 MB gives 7568.
    if (dvd) return g_outputOnNtfs == 1 ? (megabytes < 5000 ? 4196 : 7568) : 3896;
    if (megabytes <= 700) return 609;
    if (megabytes <= 800) return 665;
    if (megabytes <= 1000) return 760;
    return current;
}

BOOL CALLBACK FindOwnMessageWindow(HWND hwnd, LPARAM found) {
    char title[16] = {};
    DWORD process = 0;
    ::GetWindowThreadProcessId(hwnd, &process);
    // Another program's "Message" window is none of this recording's business.
    if (process != ::GetCurrentProcessId()) return TRUE;
    ::GetWindowText(hwnd, title, sizeof title);
    if (strcmp(title, "Message") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
}

// Answers "No" on the in-process burner's "Message" window, when it shows one.
void DismissBurnerMessage() {
    HWND message = nullptr;
    ::EnumWindows(FindOwnMessageWindow, reinterpret_cast<LPARAM>(&message));
    HWND no = message ? ::GetDlgItem(message, kMessageNoButton) : nullptr;
    if (!no) return;
    ::PostMessage(no, WM_LBUTTONDOWN, 0, 0);
    ::PostMessage(no, WM_LBUTTONUP, 0, 0);
}

}  // namespace

// The lowest set bit wins: 0x18 has bits 3 and 4 and gives 'D'. No bit among the first 26 gives 0.
char DriveLetterFromUnitMask(DWORD mask) {
    for (int i = 0; i < 26; ++i)
        if (mask & (1u << i)) return static_cast<char>('A' + i);
    return 0;
}

BOOL CRecordPage::IsBurnRecording() { return g_recordAndBurn && DiscWord(g_outputType) != nullptr; }

int CRecordPage::SendToBurner(const CString& command, BOOL create) {
    auto* main = dynamic_cast<CMainDialog*>(GetContainer());
    if (!main) return -1;
    // Only a caller that passes create starts a burner. Burner() is read again afterwards, since
    // there may still be none, and the result is then -1.
    if (create && !main->Burner()) main->CreateBurner();
    IPackComponent* burner = main->Burner();
    return burner ? burner->SendCommand(kBurnerTarget, command) : -1;
}

BOOL CRecordPage::PrepareBurnJob() {
    if (!g_recordAndBurn) return TRUE;
    CWaitCursor wait;
    UpdateData(TRUE);
    const int playtime = SetSeconds();
    if (playtime <= 0) {
        ::MessageBox(GetSafeHwnd(), ResourceText(IDS_ENTER_RECORDING_TIME), g_appTitle, MB_ICONHAND);
        return FALSE;
    }
    const char* word = DiscWord(g_outputType);
    if (!word) return FALSE;
    CString command;
    command.Format("show option type=%s;ntsc=%s;playtime=%d;videobitrate=%d;maxfilesize=%d;outfolder=%s;", word,
                   g_isPal ? "no" : "yes", playtime, BurnerVideoBitRate(g_outputType, g_quality), g_splitSizeMB,
                   g_outputFolder);
    // Stored before the command goes out, under the key that CComponentHostSink::GetValue returns
    // for "registry".
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY "\\Flarebox", "TempFolder", g_outputFolder);
    if (SendToBurner(command, TRUE) != 0) return FALSE;
    auto* main = dynamic_cast<CMainDialog*>(GetContainer());
    // LPCM sound leaves less room for the picture in each part.
    if ((g_outputType == 2 || g_outputType == 3) && main && main->LpcmAudio() == 1) g_splitSizeMB = 2872;
    // Locking is the last step, so the refusals above leave no lock to undo; a failed start or an
    // early stop later sends lock=off.
    SendDiscLock(TRUE);
    return TRUE;
}

void CRecordPage::SendDiscLock(BOOL on) {
    const char* word = DiscWord(g_outputType);
    if (!word) return;
    CString command;
    command.Format("disclock type=%s;lock=%s;", word, on ? "on" : "off");
    SendToBurner(command, FALSE);
}

// Sends the name given to the engine, not the numbered parts such as DVD_101500_0.mpg that
// OnCaptureDone lists.
void CRecordPage::SendBurningFile() { SendToBurner(CString("burning file=") + m_outputPath, FALSE); }

void CRecordPage::SendEndCapture(BOOL ok) { SendToBurner(ok ? "EndCapture ok=1" : "EndCapture ok=0", FALSE); }

int CRecordPage::SendCheckDrive(char drive) {
    CString command;
    command.Format("checkdrive drive=%c", drive);
    const int code = SendToBurner(command, TRUE);
    return code < 0 ? 0 : code;
}

void CRecordPage::SendOutputSet(BOOL ntsc, BOOL dvd) {
    CString command;
    if (const char* word = DiscWord(g_outputType)) command.Format("outputset type=%s;ntsc=%d", word, ntsc ? 1 : 0);
    else if (g_outputType == 4 || g_outputType == 5)
        command = dvd ? "outputset type=datadvd;ntsc=0" : "outputset type=datacd;ntsc=0";
    else return;
    SendToBurner(command, FALSE);
}

// The wait comes first so that the finished files can be listed before the page changes;
// EndCapture goes out last, after the burner has been sent the file name.
void CRecordPage::HandOverToBurner() {
    WaitForCaptureDone();
    DismissBurnerMessage();
    SendBurningFile();
    SwitchToBurnPage();
    SendEndCapture(TRUE);
}

void CRecordPage::EndBurnSessionEarly() {
    WaitForCaptureDone();
    DismissBurnerMessage();
    SendEndCapture(FALSE);
    SendDiscLock(FALSE);
}

void CRecordPage::SwitchToBurnPage() {
    EnableControls(TRUE);
    auto* main = dynamic_cast<CMainDialog*>(GetContainer());
    if (!main) return;
    // The burner gives the window back when its burn ends.
    main->OnEnableControls(FALSE);
    main->OnBurn();
}

void CRecordPage::OnDiscArrived(int discCode) {
    // A change of g_outputType during a recording would make StopCapture call the wrong engine
    // stop, so discs are ignored while a start is pending or a capture runs.
    if (g_captureEngine.m_capturing || m_startPending || discCode < 100000) return;
    const int oldType = g_outputType;
    const bool dvd = discCode >= 200000;
    // Kind and free megabytes share one number: 100700 is a CD with 700 MB, 204482 a DVD with 4482
    // MB. Codes from 300000 count as DVD too.
    const int megabytes = discCode - (discCode < 200000 ? 100000 : discCode < 300000 ? 200000 : 300000);
    g_outputType = dvd ? 2 : 0;
    g_splitSizeMB = SplitSizeForDisc(dvd, megabytes, g_splitSizeMB);
    SendOutputSet(!g_isPal, dvd);
    if (g_outputType != oldType) {
        int width = 0, height = 0;
        GetFrameSize(&width, &height);
        g_captureEngine.SetCaptureSize(&width, &height, TRUE);
        g_captureEngine.StartPreview();
    }
    ComputeMaxRecordTime();
    ShowOutputTypeLabel();
}
