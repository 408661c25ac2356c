// The simulated MMC drive: its medium state, scripted faults, command log and
// the dispatch of each command block, decoded from the MMC layout itself,
// independently of any command builder that talks to it.
#include "scsi/sim_drive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sim_mmc.h"

namespace scsi {

using namespace sim;

namespace {

// Dispatch tests this before its switch. With no medium or an open tray, any opcode not listed
// here, unsupported ones included, fails with 2/3A. Opcode 00h is left out, so TEST UNIT READY
// reports a missing medium.
bool NeedsNoMedium(BYTE op) {
    switch (op) {
        case 0x03:
        case 0x12:
        case 0x1B:
        case 0x1E:
        case 0x35:
        case 0x46:
        case 0x4A:
        case 0x55:
        case 0x5A:
        case 0x5C:
        case 0xB6:
        case 0xBB:
        case 0x01:
            return true;
        default:
            return false;
    }
}

// Commands a drive answers while an immediate operation runs or a unit
// attention is pending.
bool AlwaysAnswered(BYTE op) { return op == 0x03 || op == 0x12 || op == 0x46 || op == 0x4A; }

}  // namespace

const char* SimMediumName(SimMedium medium) { return Facts(medium).name; }

// An unknown name gives None, so a state file with an unrecognised medium name loads as an empty
// drive.
SimMedium SimMediumFromName(const std::string& name) {
    for (const auto& f : kMedia)
        if (name == f.name) return f.medium;
    return SimMedium::None;
}

SimulatedDrive::SimulatedDrive(std::string imagePath, SimMedium medium, SimMediumState state, SimDriveModel model)
    : imagePath_(std::move(imagePath)), model_(std::move(model)) {
    OpenFiles();
    ResetMedium(medium, state);
}

SimulatedDrive::~SimulatedDrive() {
    if (fd_ >= 0) ::close(fd_);
    if (audioFd_ >= 0) ::close(audioFd_);
}

// Setting audioFd_ back to -1 makes the next AudioFd call open the ".cdda" file beside the current
// image. If the image cannot be opened, fd_ is -1 and later data writes fail in pwrite.
void SimulatedDrive::OpenFiles() {
    if (fd_ >= 0) ::close(fd_);
    if (audioFd_ >= 0) ::close(audioFd_);
    audioFd_ = -1;
    fd_ = ::open(imagePath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

// Without create, a missing audio file gives -1, which the caller must take as "no audio yet". The
// failure is not remembered, so a later call with create can still make the file.
int SimulatedDrive::AudioFd(bool create) {
    // Made on the first audio write, so that data-only media leave no second file.
    if (audioFd_ < 0)
        audioFd_ = ::open((imagePath_ + ".cdda").c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
    return audioFd_;
}

// Runs in the constructor or with mutex_ held. It resets only the bookkeeping: the image contents,
// tray, pending unit attention, faults and log stay. The medium, state and capacity must be set
// first, because OpenInvisibleTrack and RecordLocked read them.
void SimulatedDrive::ResetMedium(SimMedium medium, SimMediumState state) {
    const MediumFacts& f = Facts(medium);
    medium_ = medium;
    initialState_ = state;
    capacity_ = f.capacity;
    tracks_.clear();
    cue_.clear();
    complete_ = false;
    recordedEnd_ = 0;
    backgroundLeft_ = 0;
    immediateLeft_ = 0;
    layerBoundary_ = 0;
    formatted_ = medium == SimMedium::DvdRam || medium == SimMedium::DvdRwRestricted ||
                 (medium == SimMedium::DvdPlusRw && state != SimMediumState::Blank);
    // Background format states: 0 none, 1 stopped, 2 running, 3 finished.
    backgroundFormat_ = formatted_ && medium == SimMedium::DvdPlusRw ? 3 : 0;
    if (f.sequential) {
        // Pre-recorded media start with one session of 1024 blocks.
        if (state == SimMediumState::Blank) {
            OpenInvisibleTrack(1);
        } else {
            RecordLocked(1024, 1);
        }
    } else if (medium == SimMedium::DvdRom) {
        recordedEnd_ = 1024;
    }
    // Every reset restores these defaults and drops earlier changes to the page. Block type 8
    // means 2048-byte data blocks. The multi-session bits of byte 3 are clear, so closing a
    // session on CD or DVD-R completes the disc unless the page is changed first.
    std::memset(page05_, 0, sizeof(page05_));
    page05_[0] = 0x05;
    page05_[1] = 0x32;
    page05_[2] = 0x01;  // track-at-once
    page05_[3] = 0x04;
    page05_[4] = 0x08;
    page05_[11] = 0x96;
}

// Adds the open track that takes the next sequential write. A closed or reserved last track
// occupies its full size, an open one only what is written: after a reservation of 5000 blocks at
// 0 with 100 written, the new track starts at 5000, not 100.
void SimulatedDrive::OpenInvisibleTrack(int session) {
    DWORD start = 0;
    if (!tracks_.empty()) {
        const SimTrack& last = tracks_.back();
        start = last.start + (last.closed || last.reserved ? last.size : last.written);
    }
    // On a full medium no open track is added, so tracks_ can end in a closed or reserved one.
    // Callers must not assume that the last track is writable.
    if (start >= capacity_) return;
    SimTrack t;
    t.start = start;
    t.session = session;
    tracks_.push_back(t);
}

void SimulatedDrive::SetRecordedBlocks(DWORD blocksEach, int sessions) {
    std::lock_guard<std::mutex> lock(mutex_);
    RecordLocked(blocksEach, sessions);
}

// Changes bookkeeping only; no blocks go to the image. With 1024 blocks and 2 sessions, closed
// tracks start at 0 and 1024, and an open track of session 3 starts at 2048. If the last reset
// asked for a Complete medium, that open track is left out and further writes are refused. The
// caller holds mutex_.
void SimulatedDrive::RecordLocked(DWORD blocksEach, int sessions) {
    const MediumFacts& f = Facts(medium_);
    if (!f.sequential) {
        recordedEnd_ = std::min(blocksEach, capacity_);
        return;
    }
    tracks_.clear();
    complete_ = false;
    DWORD start = 0;
    for (int s = 1; s <= sessions; ++s) {
        SimTrack t;
        t.start = start;
        t.size = t.written = blocksEach;
        t.session = s;
        t.closed = true;
        tracks_.push_back(t);
        start += blocksEach;
    }
    if (initialState_ == SimMediumState::Complete) {
        complete_ = true;
    } else {
        SimTrack t;
        t.start = start;
        t.session = sessions + 1;
        tracks_.push_back(t);
    }
}

// An empty path keeps the current image. The unit attention makes the next command fail once with
// 6/28, except for the few that AlwaysAnswered lets through.
void SimulatedDrive::ChangeMedium(SimMedium medium, SimMediumState state, const std::string& imagePath) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!imagePath.empty() && imagePath != imagePath_) {
        imagePath_ = imagePath;
        OpenFiles();
    }
    ResetMedium(medium, state);
    unitAttention_ = true;
}

// A state file that already exists replaces the medium given to the constructor; otherwise the
// current state is written as the first one.
void SimulatedDrive::EnablePersistence() {
    std::lock_guard<std::mutex> lock(mutex_);
    persist_ = true;
    if (!LoadState()) SaveState();
}

// Writes to a temporary file and renames it over the old one, so an interrupted save leaves the
// previous state whole. The caller holds mutex_. Page 05h, a pending cue sheet and the layer
// boundary are not kept.
void SimulatedDrive::SaveState() const {
    const std::string path = imagePath_ + ".state";
    std::ofstream out(path + ".tmp", std::ios::trunc);
    out << "medium " << Facts(medium_).name << "\n"
        << "capacity " << capacity_ << "\n"
        << "complete " << complete_ << "\n"
        << "formatted " << formatted_ << "\n"
        << "background " << backgroundFormat_ << "\n"
        << "recorded " << recordedEnd_ << "\n";
    for (const auto& t : tracks_)
        out << "track " << t.start << ' ' << t.size << ' ' << t.written << ' ' << t.session << ' ' << t.reserved << ' '
            << t.closed << ' ' << t.audio << "\n";
    // Closing flushes the stream, so the test below also catches errors that show up only on the
    // final write.
    out.close();
    if (out) std::rename((path + ".tmp").c_str(), path.c_str());
}

// Collects everything in locals first, because ResetMedium would wipe values set earlier. Unknown
// keys are ignored. A missing medium or capacity keeps the current one, and other missing values
// become zero.
bool SimulatedDrive::LoadState() {
    std::ifstream in(imagePath_ + ".state");
    if (!in) return false;
    std::string line;
    std::vector<SimTrack> tracks;
    SimMedium medium = medium_;
    DWORD capacity = capacity_, recorded = 0;
    int complete = 0, formatted = 0, background = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "medium") {
            std::string name;
            // Takes the rest of the line, since a name can contain a space, as in "DVD+R DL".
            std::getline(fields >> std::ws, name);
            medium = SimMediumFromName(name);
        } else if (key == "capacity") {
            fields >> capacity;
        } else if (key == "complete") {
            fields >> complete;
        } else if (key == "formatted") {
            fields >> formatted;
        } else if (key == "background") {
            fields >> background;
        } else if (key == "recorded") {
            fields >> recorded;
        } else if (key == "track") {
            SimTrack t;
            int reserved = 0, closed = 0;
            fields >> t.start >> t.size >> t.written >> t.session >> reserved >> closed;
            t.reserved = reserved != 0;
            t.closed = closed != 0;
            // Must come before the optional audio field is read: a missing audio field also puts
            // the stream in a failed state, and the track would then be dropped.
            if (!fields) continue;
            int audio = 0;
            if (fields >> audio) t.audio = audio != 0;  // absent in states kept before CD audio
            tracks.push_back(t);
        }
    }
    // The reset must precede the assignments, which replace the capacity and tracks it sets up. It
    // also leaves initialState_ as Blank, so a DVD-RAM with nothing recorded reports blank.
    ResetMedium(medium, SimMediumState::Blank);
    capacity_ = capacity;
    complete_ = complete != 0;
    formatted_ = formatted != 0;
    backgroundFormat_ = background;
    recordedEnd_ = recorded;
    tracks_ = tracks;
    return true;
}

// Holds until the next ResetMedium, which blanking and most formats also trigger. Existing tracks
// are not adjusted.
void SimulatedDrive::SetCapacity(DWORD blocks) {
    std::lock_guard<std::mutex> lock(mutex_);
    capacity_ = blocks;
}

void SimulatedDrive::AddFault(const SimFault& fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back(fault);
}

void SimulatedDrive::ClearFaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

// Returns a copy, so the caller can read it while other threads go on executing commands.
std::vector<SimLogEntry> SimulatedDrive::Log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

void SimulatedDrive::ClearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

SimMedium SimulatedDrive::Medium() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return medium_;
}
WORD SimulatedDrive::CurrentProfile() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return trayOpen_ ? 0 : Facts(medium_).profile;
}
DWORD SimulatedDrive::Capacity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return capacity_;
}
std::vector<SimTrack> SimulatedDrive::Tracks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tracks_;
}
BOOL SimulatedDrive::Locked() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return locked_;
}
BOOL SimulatedDrive::TrayOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return trayOpen_;
}
DWORD SimulatedDrive::LayerBoundary() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return layerBoundary_;
}
WORD SimulatedDrive::WriteSpeed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writeSpeed_;
}
std::vector<BYTE> SimulatedDrive::WriteParametersPage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<BYTE>(page05_, page05_ + sizeof(page05_));
}

// The helpers from here on take no lock and expect mutex_ to be held. The public getters lock it
// themselves and std::mutex is not recursive, so a command handler must use StatusLocked rather
// than DiscStatus.
bool SimulatedDrive::Sequential() const { return Facts(medium_).sequential; }
bool SimulatedDrive::Rewritable() const { return Facts(medium_).erasable; }
bool SimulatedDrive::Writable() const { return Facts(medium_).writable; }

bool SimulatedDrive::LastSessionOpen() const {
    if (tracks_.empty()) return false;
    const SimTrack& last = tracks_.back();
    return !last.closed;
}

// Counts the session of the trailing open track too: one closed session followed by an empty
// invisible track gives 2.
int SimulatedDrive::SessionCount() const { return tracks_.empty() ? 0 : tracks_.back().session; }

// Tracks are kept in address order, so this is the lowest open one. A reserved track is therefore
// found before the invisible track behind it.
SimTrack* SimulatedDrive::OpenTrack() {
    for (auto& t : tracks_)
        if (!t.closed) return &t;
    return nullptr;
}

// A closed track counts in full, an open one only as far as it is written, and an empty open one
// not at all. With a closed track of 1024 blocks and 16 written behind it, the result is 1040.
DWORD SimulatedDrive::RecordedEnd() const {
    if (!Sequential()) return recordedEnd_;
    DWORD end = 0;
    for (const auto& t : tracks_) {
        DWORD e = t.start + (t.closed ? t.size : t.written);
        if ((t.closed || t.written) && e > end) end = e;
    }
    return end;
}

int SimulatedDrive::DiscStatus() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return StatusLocked();
}

// Returns the disc status of READ DISC INFORMATION: 0 blank, 1 appendable, 2 complete. A
// reservation alone already makes a sequential medium appendable. The caller holds mutex_.
int SimulatedDrive::StatusLocked() const {
    if (medium_ == SimMedium::None) return 0;
    if (!Sequential()) {
        if (medium_ == SimMedium::DvdPlusRw) return formatted_ ? 2 : 0;
        if (medium_ == SimMedium::DvdRom) return 2;
        return recordedEnd_ > 0 || initialState_ != SimMediumState::Blank ? 2 : 0;
    }
    if (complete_) return 2;
    if (tracks_.size() == 1 && !tracks_[0].closed && !tracks_[0].reserved && tracks_[0].written == 0) return 0;
    return 1;
}

// Returns true when a fault has settled the reply, so Execute must not dispatch the command again.
// The first fault that matches and has no skips left wins. With skip 2 and times 1, the third
// matching command fails and later ones pass.
bool SimulatedDrive::ApplyFault(const Request& rq, Reply& rp) {
    const BYTE op = rq.cdb[0];
    for (auto& f : faults_) {
        if (f.times <= 0) continue;
        if (f.opcode >= 0 && f.opcode != op) continue;
        // A block filter applies only to READ(10) and WRITE(10). A transfer of 16 blocks at 100
        // matches faults at 100 to 115; a transfer of no blocks matches none.
        if (f.lba >= 0) {
            if (op != 0x28 && op != 0x2A) continue;
            const int64_t lba = Be32(rq.cdb + 2);
            const int64_t count = Be16(rq.cdb + 7);
            if (f.lba < lba || f.lba >= lba + count) continue;
        }
        // A skipped fault still lets later entries in the list act on this same command.
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        --f.times;
        switch (f.kind) {
            case SimFaultKind::Busy:
                rp.status = kStatusBusy;
                break;
            case SimFaultKind::CheckCondition:
                // A recovered error is reported on a command the drive did carry out.
                if (f.key == kSenseRecoveredError) {
                    Dispatch(rq, rp);
                    // If the command itself fails, its own error stands in place of the recovered
                    // one, though the fault has been used up.
                    if (!rp.Good()) return true;
                }
                Fail(rp, f.key, f.asc, f.ascq);
                break;
            // The command is not dispatched, so the drive state stays as it was, including a
            // pending unit attention.
            case SimFaultKind::Transport:
                rp.delivered = FALSE;
                rp.osError = f.osError ? f.osError : 1117;  // ERROR_IO_DEVICE
                break;
        }
        return true;
    }
    return false;
}

// One lock covers the whole command, so commands from several threads run one after another and
// handlers must not lock again. The reply is cleared first, so no sense data from an earlier
// command survives in it.
BOOL SimulatedDrive::Execute(const Request& rq, Reply& rp) {
    rp = Reply();
    rp.delivered = TRUE;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!ApplyFault(rq, rp)) Dispatch(rq, rp);
    // Only commands that change the recorded layout are saved, and only when they succeed.
    if (persist_ && rp.Good()) {
        switch (rq.cdb[0]) {
            case 0x04:
            case 0x2A:
            case 0x53:
            case 0x5B:
            case 0xA1:
                SaveState();
                break;
            default:
                break;
        }
    }
    // Logged once the outcome is known, so faulted and undelivered commands appear too.
    SimLogEntry e;
    std::memcpy(e.cdb, rq.cdb, sizeof(e.cdb));
    e.cdbLength = rq.cdbLength;
    e.dataLength = rq.dataLength;
    e.status = rp.status;
    e.key = rp.SenseKey();
    e.asc = rp.Asc();
    e.ascq = rp.Ascq();
    e.delivered = rp.delivered;
    log_.push_back(e);
    return rp.Good();
}

void SimulatedDrive::Dispatch(const Request& rq, Reply& rp) {
    const BYTE op = rq.cdb[0];
    // Reported once and then cleared, so a plain retry gets through. Commands such as INQUIRY
    // neither see it nor clear it.
    if (unitAttention_ && !AlwaysAnswered(op)) {
        unitAttention_ = false;
        Fail(rp, 6, 0x28, 0x00);
        return;
    }
    if (immediateLeft_ > 0 && !AlwaysAnswered(op)) {
        // Progress indication in the sense-key specific bytes, 0 to 65535.
        const int total = std::max(1, model_.immediatePolls);
        // Each refused command counts as one poll. With 4 polls the replies carry 0, 16384, 32768
        // and 49152, and the fifth command is carried out.
        const DWORD progress = static_cast<DWORD>(total - immediateLeft_) * 65536 / total;
        --immediateLeft_;
        Fail(rp, 2, 0x04, immediateAscq_);
        // The top bit marks the progress bytes as valid. It is set after Fail, which builds the
        // sense data.
        rp.sense[15] = 0x80;
        PutBe16(rp.sense + 16, progress > 0xFFFF ? 0xFFFF : progress);
        return;
    }
    const bool present = medium_ != SimMedium::None && !trayOpen_;
    if (!present && !NeedsNoMedium(op)) {
        // ASCQ 02h means the tray is open, 01h that it is closed.
        Fail(rp, 2, 0x3A, trayOpen_ ? 0x02 : 0x01);
        return;
    }
    switch (op) {
        // Nothing is left to do: the checks above have already reported a drive that is not ready.
        case 0x00:  // TEST UNIT READY
        case 0x01:  // REZERO UNIT
            break;
        case 0x04:
            FormatUnit(rq, rp);
            break;
        case 0x12:
            Inquiry(rq, rp);
            break;
        case 0x1B:
            StartStopUnit(rq, rp);
            break;
        case 0x1E:
            locked_ = (rq.cdb[4] & 0x01) != 0;
            break;
        case 0x23:
            ReadFormatCapacities(rq, rp);
            break;
        case 0x28:
            Read10(rq, rp);
            break;
        case 0x2A:
            Write10(rq, rp);
            break;
        case 0x35:  // SYNCHRONIZE CACHE: writes go straight to the image
            break;
        case 0x43:
            ReadToc(rq, rp);
            break;
        case 0x46:
            GetConfiguration(rq, rp);
            break;
        case 0x51:
            ReadDiscInformation(rq, rp);
            break;
        case 0x52:
            ReadTrackInformation(rq, rp);
            break;
        case 0x53:
            ReserveTrack(rq, rp);
            break;
        case 0x55:
            ModeSelect(rq, rp);
            break;
        case 0x5A:
            ModeSense(rq, rp);
            break;
        case 0x5B:
            CloseTrackSession(rq, rp);
            break;
        case 0x5C:
            ReadBufferCapacity(rq, rp);
            break;
        case 0x5D:
            SendCueSheet(rq, rp);
            break;
        case 0xA1:
            Blank(rq, rp);
            break;
        case 0xB6:
            SetStreaming(rq, rp);
            break;
        case 0xBB:
            writeSpeed_ = Be16(rq.cdb + 4);
            break;
        case 0xBE:
            ReadCd(rq, rp);
            break;
        case 0xBF:
            SendDvdStructure(rq, rp);
            break;
        default:
            Fail(rp, 5, 0x20, 0x00);
            break;
    }
}

}  // namespace scsi
