// The burner component: its commands, its project group, its drive and its jobs.
#include "burner_component.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>

namespace burner {

namespace {

// LoadProject and SaveProject must agree on these names; changing one makes saved projects lose
// that part.
constexpr char kTitlesSection[] = "Titles";
constexpr char kDiscSection[] = "Disc";

// Both DVD-RW modes share one name, as do both dual-layer DVD-R modes, since the user sees no
// difference between them.
const char* DiscTypeName(unsigned char type) {
    switch (type) {
        case DISC_CD_ROM:
            return "CD-ROM";
        case DISC_CD_R:
            return "CD-R";
        case DISC_CD_RW:
            return "CD-RW";
        case DISC_DVD_ROM:
            return "DVD-ROM";
        case DISC_DVD_R:
            return "DVD-R";
        case DISC_DVD_RAM:
            return "DVD-RAM";
        case DISC_DVD_RW_RESTRICTED:
        case DISC_DVD_RW_SEQUENTIAL:
            return "DVD-RW";
        case DISC_DVD_PLUS_RW:
            return "DVD+RW";
        case DISC_DVD_PLUS_R:
            return "DVD+R";
        case DISC_DVD_PLUS_R_DL:
            return "DVD+R DL";
        case DISC_DVD_R_DL_SEQUENTIAL:
        case DISC_DVD_R_DL_JUMP:
            return "DVD-R DL";
        default:
            return "Unknown disc";
    }
}

// Turns the end of a job into the text for the panel and the message box. The error matters only
// for the two burn failures. A value above 0xFF is taken as a packed sense and split into three
// bytes: 0x052100 shows as 05/21/00, while 7 shows as "error 7".
std::string JobMessage(JobResult result, unsigned long error) {
    char text[256];
    switch (result) {
        case JobResult::Succeeded:
            return "The disc was burned successfully.";
        case JobResult::Stopped:
            return "Burning was stopped.";
        case JobResult::MuxFailed:
            return "The recording could not be prepared for the disc.";
        case JobResult::AuthorFailed:
            return "The titles could not be authored as DVD-Video (they must be DVD MPEG-2 files).";
        case JobResult::ImageFailed:
            return "The disc image could not be made.";
        case JobResult::BurnRefused:
        case JobResult::BurnFailed:
            if (error > 0xFF)
                snprintf(text, sizeof text, "The disc could not be burned (sense %02lX/%02lX/%02lX).",
                         (error >> 16) & 0xFF, (error >> 8) & 0xFF, error & 0xFF);
            else snprintf(text, sizeof text, "The disc could not be burned (error %lu).", error);
            return text;
    }
    return "";
}

// An empty name is refused before the system is asked. Otherwise the path must exist, be a folder
// and be writable by this process.
bool IsWritableFolder(const std::string& folder) {
    const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributes(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           access(folder.c_str(), W_OK) == 0;
}

}  // namespace

CBurnerComponent::CBurnerComponent() : m_panel(*this) {
    // A failed start is only remembered: the component still works, but DriveCount then answers 0
    // and no burn can begin.
    m_libraryReady = m_library.Initialize() != 0;
    m_library.SetBurnMode(0);
}

CBurnerComponent::~CBurnerComponent() {
    // The worker thread uses the library, so the job must be stopped and joined before the library
    // is shut down.
    m_job.Stop();
    m_job.Finish();
    if (m_libraryReady) m_library.Uninitialize();
}

STDMETHODIMP CBurnerComponent::Create(DWORD style, RECT* rect, HWND parent) {
    // One panel at most; a second Create fails while the first window exists.
    if (!rect || m_panel.GetSafeHwnd()) return E_FAIL;
    if (!m_panel.Create(style, *rect, parent)) return E_FAIL;
    // A project may have been loaded before there was a window, so the panel is filled from the
    // members here.
    m_panel.ShowTitles(m_titles);
    m_panel.ShowKind(m_kind, m_ntsc);
    ShowDrives();
    RefreshDisc();
    return S_OK;
}

STDMETHODIMP CBurnerComponent::Destroy() {
    m_message.Close();
    return CPackComponentBase::Destroy();
}

STDMETHODIMP CBurnerComponent::LoadProject(IPackProfile* profile) {
    if (!profile) return E_POINTER;
    // Replaces the current list, even with an empty one.
    m_titles = pack::ProfileValues(profile, kTitlesSection, "FILE");
    const char* type = nullptr;
    // A missing or unknown type leaves the kind as it was. NTSC below is also kept when missing,
    // but any text that does not begin with a nonzero number turns it off.
    if (profile->GetValue(kDiscSection, "TYPE", &type) == S_OK && type)
        if (const DiscKindInfo* info = FindDiscKind(type)) m_kind = info->kind;
    const char* ntsc = nullptr;
    if (profile->GetValue(kDiscSection, "NTSC", &ntsc) == S_OK && ntsc) m_ntsc = atoi(ntsc) != 0;
    if (m_panel.GetSafeHwnd()) {
        m_panel.ShowTitles(m_titles);
        m_panel.ShowKind(m_kind, m_ntsc);
    }
    return S_OK;
}

STDMETHODIMP CBurnerComponent::SaveProject(IPackProfile* profile) {
    if (!profile) return E_POINTER;
    // One FILE entry for each title under the same key, which LoadProject reads back as a list.
    for (const std::string& title : m_titles) profile->SetValue(kTitlesSection, "FILE", title.c_str());
    profile->SetValue(kDiscSection, "TYPE", InfoOf(m_kind).word);
    profile->SetValue(kDiscSection, "NTSC", m_ntsc ? "1" : "0");
    return S_OK;
}

STDMETHODIMP CBurnerComponent::DropFiles(HDROP drop) {
    if (!drop) return E_POINTER;
    AddTitles(pack::DroppedPaths(drop));
    return S_OK;
}

// Carries out a text command from the host. 0 means done and 1 means refused or unknown, with two
// exceptions: isfilebusy answers 0 for a busy file, and checkdrive returns a disc code, where 0
// means no usable answer.
STDMETHODIMP_(int) CBurnerComponent::SendCommand(const char*, const char* command) {
    std::string rest;
    if (pack::TakeVerb(command, "stop", &rest)) {
        // Does not wait: the job's end arrives later as a posted message. With no job running it
        // still answers 0.
        m_job.Stop();
        return 0;
    }
    if (pack::TakeVerb(command, "reset", &rest)) {
        // The list and the session are not cleared under a running job.
        if (m_job.Running()) return 1;
        Reset();
        return 0;
    }
    if (pack::TakeVerb(command, "isfilebusy", &rest)) return IsFileBusy(rest) ? 0 : 1;
    if (pack::TakeVerb(command, "outputset", &rest)) return OutputSet(pack::ParsePairs(rest));
    if (pack::TakeVerb(command, "show option", &rest)) return ShowOption(pack::ParsePairs(rest, {"outfolder"}));
    if (pack::TakeVerb(command, "disclock", &rest)) return DiscLock(pack::ParsePairs(rest));
    if (pack::TakeVerb(command, "burning", &rest)) {
        const auto pairs = pack::ParsePairs(rest, {"file"});
        const std::string* file = pack::FindPair(pairs, "file");
        // A recording is accepted only in a session opened by "show option". A later one replaces
        // the earlier one.
        if (!m_sessionOpen || !file || file->empty()) return 1;
        m_recording = *file;
        return 0;
    }
    if (pack::TakeVerb(command, "EndCapture", &rest)) {
        const auto pairs = pack::ParsePairs(rest);
        const std::string* ok = pack::FindPair(pairs, "ok");
        // A missing "ok" counts as a failed capture.
        return EndCapture(ok && *ok == "1");
    }
    if (pack::TakeVerb(command, "checkdrive", &rest)) {
        const auto pairs = pack::ParsePairs(rest);
        const std::string* drive = pack::FindPair(pairs, "drive");
        // The drive is a single letter, so "D" is accepted and "D:" gives 0.
        return drive && drive->size() == 1 ? CheckDrive((*drive)[0]) : 0;
    }
    return 1;
}

// A file is busy while the running job reads it, while it is the session's recording, or while it
// stands in the title list. Names are compared without regard to case.
bool CBurnerComponent::IsFileBusy(const std::string& path) const {
    if (m_job.Uses(path)) return true;
    if (!m_recording.empty() && strcasecmp(m_recording.c_str(), path.c_str()) == 0) return true;
    for (const std::string& title : m_titles)
        if (strcasecmp(title.c_str(), path.c_str()) == 0) return true;
    return false;
}

int CBurnerComponent::OutputSet(const std::vector<pack::CommandPair>& pairs) {
    const std::string* type = pack::FindPair(pairs, "type");
    const DiscKindInfo* info = type ? FindDiscKind(*type) : nullptr;
    // An unknown type leaves both settings untouched.
    if (!info) return 1;
    const std::string* ntsc = pack::FindPair(pairs, "ntsc");
    // Without "ntsc" the current setting stays; any value but "0" selects NTSC.
    SetKind(info->kind, ntsc ? *ntsc != "0" : m_ntsc);
    return 0;
}

// Opens a record-and-burn session: "show option" starts it, "burning" names the recording, and
// "EndCapture" closes it and starts the burn. All checks come before the first change, so a
// refused call leaves an earlier session as it was.
int CBurnerComponent::ShowOption(const std::vector<pack::CommandPair>& pairs) {
    const std::string* type = pack::FindPair(pairs, "type");
    const DiscKindInfo* info = type ? FindDiscKind(*type) : nullptr;
    if (!info || !(info->videoDvd || info->kind == DiscKind::Vcd || info->kind == DiscKind::Svcd)) return 1;
    const std::string* playtime = pack::FindPair(pairs, "playtime");
    const std::string* outfolder = pack::FindPair(pairs, "outfolder");
    // The play time only has to be a positive number; it is not kept.
    if (!playtime || atoi(playtime->c_str()) <= 0) return 1;
    if (!outfolder || !IsWritableFolder(*outfolder)) return 1;
    if (m_job.Running() || DriveCount() == 0) return 1;
    const std::string* ntsc = pack::FindPair(pairs, "ntsc");
    // Here the setting is a word: "no" turns NTSC off, and a missing value means NTSC.
    SetKind(info->kind, !ntsc || strcasecmp(ntsc->c_str(), "no") != 0);
    m_sessionOpen = true;
    m_sessionFolder = *outfolder;
    // A recording named in an earlier session must not be burned in this one.
    m_recording.clear();
    m_message.ShowMessage();
    return 0;
}

// Closes the session and, after a good capture, burns its recording. A failed capture answers 0,
// since ending without a burn is then the right outcome. A good capture with no session or no
// named recording answers 1.
int CBurnerComponent::EndCapture(bool ok) {
    m_message.Close();
    const bool burn = ok && m_sessionOpen && !m_recording.empty();
    BurnRequest request;
    request.kind = m_kind;
    request.ntsc = m_ntsc;
    // The request takes its values before the session is cleared below. Clearing in every case
    // keeps a second EndCapture from burning the same recording again; once the job has started,
    // it reports the file as busy itself.
    request.recording = m_recording;
    request.workRoot = m_sessionFolder;
    m_sessionOpen = false;
    m_recording.clear();
    if (!ok) return 0;
    return burn && StartJob(std::move(request)) ? 0 : 1;
}

int CBurnerComponent::DiscLock(const std::vector<pack::CommandPair>& pairs) {
    const std::string* lock = pack::FindPair(pairs, "lock");
    // The lock acts on the library's chosen drive, so the panel's drive is chosen first.
    if (!lock || !m_libraryReady || !m_library.ChooseDrive(static_cast<unsigned char>(m_drive))) return 1;
    if (strcasecmp(lock->c_str(), "on") == 0) return m_library.LockMedium() ? 0 : 1;
    if (strcasecmp(lock->c_str(), "off") == 0) return m_library.UnlockMedium() ? 0 : 1;
    return 1;
}

int CBurnerComponent::CheckDrive(char letter) {
    // Setting bit 0x20 folds upper case to lower: 'D' and 'd' both give 3. The letter counts the
    // library's writers from 'A'; it is not a system drive letter, so 'D' needs at least four
    // writers. A digit such as '1' comes out negative and is refused.
    const int index = (letter | 0x20) - 'a';
    if (index < 0 || index >= 26 || index >= DriveCount() || m_job.Running()) return 0;
    // The disc just looked at is where the next burn goes.
    m_drive = index;
    ShowDrives();
    if (!m_library.ChooseDrive(static_cast<unsigned char>(index))) return 0;
    if (!m_library.TestUnitReady()) {
        RefreshDisc();
        return 0;
    }
    // Taken before RefreshDisc, which chooses the drive and questions it again.
    const int code = DriveCode(m_library.GetDiscType(), m_library.GetDiscStatus(), m_library.GetFreeDiscBlock());
    RefreshDisc();
    return code;
}

void CBurnerComponent::ShowDrives() {
    if (!m_panel.GetSafeHwnd()) return;
    // Listing walks the drives (each is selected in turn): the choice is made again after.
    std::vector<std::string> names;
    for (int i = 0; i < DriveCount(); ++i) {
        const char* name = m_library.GetDriveName(static_cast<unsigned char>(i));
        // Gives entries such as "A: name". The letter is the one CheckDrive turns back into an
        // index.
        names.push_back(std::string(1, static_cast<char>('A' + i)) + ": " + (name ? name : ""));
    }
    m_panel.ShowDrives(names, m_drive);
    if (!names.empty()) m_library.ChooseDrive(static_cast<unsigned char>(m_drive));
}

// A library that did not start counts as having no drives, so callers need no test of their own.
int CBurnerComponent::DriveCount() { return m_libraryReady ? m_library.GetDriveCount() : 0; }

// Empties the titles and the session but keeps the disc kind, the video format and the drive.
// SendCommand calls it only when no job runs.
void CBurnerComponent::Reset() {
    m_titles.clear();
    m_sessionOpen = false;
    m_recording.clear();
    m_message.Close();
    if (m_panel.GetSafeHwnd()) {
        m_panel.ShowTitles(m_titles);
        m_panel.ShowStatus("");
        m_panel.ShowProgress(0);
    }
}

void CBurnerComponent::AddTitles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const DWORD attributes = GetFileAttributes(path.c_str());
        // Missing files and folders are passed over without a message.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // The test looks at the growing list, so a path given twice in one drop is added once.
        if (!IsFileBusy(path)) m_titles.push_back(path);
    }
    if (m_panel.GetSafeHwnd()) m_panel.ShowTitles(m_titles);
}

void CBurnerComponent::RemoveTitle(int index) {
    // The list stays fixed while a job burns from it.
    if (index < 0 || index >= static_cast<int>(m_titles.size()) || m_job.Running()) return;
    m_titles.erase(m_titles.begin() + index);
    m_panel.ShowTitles(m_titles);
}

void CBurnerComponent::SetKind(DiscKind kind, bool ntsc) {
    m_kind = kind;
    m_ntsc = ntsc;
    if (m_panel.GetSafeHwnd()) m_panel.ShowKind(m_kind, m_ntsc);
}

void CBurnerComponent::ChooseDrive(int index) {
    if (index < 0 || m_job.Running()) return;
    m_drive = index;
    // This also makes the library choose the new drive.
    RefreshDisc();
}

void CBurnerComponent::RefreshDisc() {
    if (!m_panel.GetSafeHwnd()) return;
    if (DriveCount() == 0) {
        m_panel.ShowDiscState("No disc writer was found.");
        return;
    }
    // Asking the library here would choose a drive and query it in the middle of a burn, so the
    // old text stays.
    if (m_job.Running()) return;
    if (!m_library.ChooseDrive(static_cast<unsigned char>(m_drive))) {
        m_panel.ShowDiscState("");
        return;
    }
    if (!m_library.TestUnitReady()) {
        m_panel.ShowDiscState("No disc in the drive.");
        return;
    }
    // Indexed by the library's status number. Values of 5 and up use the last, empty entry.
    static const char* const kStatus[] = {"blank", "appendable", "complete", "", ""};
    const unsigned char status = m_library.GetDiscStatus();
    char text[160];
    snprintf(text, sizeof text, "%s, %s, %lu MB free", DiscTypeName(m_library.GetDiscType()),
             kStatus[status < 5 ? status : 4], m_library.GetFreeDiscBlock() / 512);
    m_panel.ShowDiscState(text);
}

// Tries three places in order: TempFolder in the host's registry key, the host's own TempFolder
// value, and the system's temporary folder. The first two count only if the folder exists and can
// be written; otherwise the next one is tried.
std::string CBurnerComponent::WorkRoot() {
    // The host's registry key holds the burner's settings; TempFolder is its work place.
    const std::string key = HostValue("registry");
    if (!key.empty()) {
        char value[MAX_PATH] = {};
        DWORD size = sizeof value;
        HKEY handle = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS) {
            DWORD type = 0;
            // A value of another type is not taken as a path.
            const bool read = RegQueryValueEx(handle, "TempFolder", nullptr, &type, reinterpret_cast<BYTE*>(value),
                                              &size) == ERROR_SUCCESS &&
                              type == REG_SZ;
            RegCloseKey(handle);
            if (read && IsWritableFolder(value)) return value;
        }
    }
    const std::string folder = HostValue("TempFolder");
    if (IsWritableFolder(folder)) return folder;
    char temp[MAX_PATH] = {};
    GetTempPath(MAX_PATH, temp);
    return temp;
}

// Checks everything the user can put right, each with its own message, before a request is built.
void CBurnerComponent::BurnTitles() {
    if (m_job.Running()) return;
    if (m_titles.empty()) {
        HostMessageBox("Add the titles to burn first.", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (DriveCount() == 0) {
        HostMessageBox("No disc writer was found.", MB_OK | MB_ICONWARNING);
        return;
    }
    // The index goes in as a letter and comes back the same: 3 becomes 'D' and then 3 again. The
    // call also chooses the drive and updates the panel.
    const int code = CheckDrive(static_cast<char>('A' + m_drive));
    // The code is read by range: below 100000 there is no disc that can be written, and from
    // 200000 on it is a DVD. So 150000 would pass here and still be refused for a DVD-Video.
    if (code < 100000) {
        HostMessageBox("Insert a blank or appendable disc into the drive.", MB_OK | MB_ICONWARNING);
        return;
    }
    if (InfoOf(m_kind).videoDvd && code < 200000) {
        HostMessageBox("A DVD-Video needs a DVD.", MB_OK | MB_ICONWARNING);
        return;
    }
    BurnRequest request;
    request.kind = m_kind;
    request.ntsc = m_ntsc;
    request.titles = m_titles;
    request.workRoot = WorkRoot();
    StartJob(std::move(request));
}

bool CBurnerComponent::StartJob(BurnRequest request) {
    // The panel's window receives the job's messages, so no job starts without it.
    if (!m_panel.GetSafeHwnd() || !m_library.ChooseDrive(static_cast<unsigned char>(m_drive))) return false;
    // A recording session brings its own folder; this fills in the default when there is none.
    if (request.workRoot.empty()) request.workRoot = WorkRoot();
    request.notify = m_panel.GetSafeHwnd();
    if (!m_job.Start(std::move(request))) return false;
    // Set only after the thread has started, so a refused start leaves the host and the panel
    // usable. JobDone undoes it.
    if (m_host) m_host->SetBusy(TRUE);
    m_panel.EnableForJob(true);
    m_panel.ShowProgress(0);
    m_panel.ShowStatus("Preparing the disc...");
    return true;
}

void CBurnerComponent::OnJobPhase(JobPhase phase) {
    // Indexed by JobPhase, which starts at 1, so entry 0 is empty. The order must follow the enum.
    static const char* const kText[] = {"", "Preparing the recording...", "Authoring the DVD-Video...",
                                        "Making the disc image...", "Burning..."};
    const int i = static_cast<int>(phase);
    m_panel.ShowStatus(i > 0 && i < 5 ? kText[i] : "");
}

void CBurnerComponent::PollProgress() {
    const unsigned long total = m_library.GetBlocksToWrite(), done = m_library.GetBlocksWritten();
    // The total is 0 until the library knows the size, so the bar is left alone and nothing is
    // divided by zero. The ull constant makes the product 64-bit, so large block counts do not
    // overflow.
    if (total) m_panel.ShowProgress(static_cast<int>(done * 100ull / total));
}

// Answers the job's last message. The order matters: Finish must come before RefreshDisc, which
// does nothing while the job counts as running, and the message box comes last because it holds up
// this function until it is closed.
void CBurnerComponent::JobDone(JobResult result) {
    const unsigned long error = m_job.ErrorCode();
    m_job.Finish();
    m_panel.EnableForJob(false);
    if (result == JobResult::Succeeded) m_panel.ShowProgress(100);
    const std::string text = JobMessage(result, error);
    m_panel.ShowStatus(text);
    // The host gets its controls back before it is told.
    if (m_host) m_host->SetBusy(FALSE);
    RefreshDisc();
    HostMessageBox(text.c_str(), MB_OK | (result == JobResult::Succeeded ? MB_ICONINFORMATION : MB_ICONWARNING));
}

HRESULT CreateBurnerComponent(REFIID riid, void** ppv) { return com::HandOut(new CBurnerComponent, riid, ppv); }

}  // namespace burner
