#pragma once
// A simulated MMC drive whose medium is an image file (block n at byte n*2048);
// the 2352-byte sectors of CD audio tracks go to "<image>.cdda" (sector n at byte
// n*2352).
// It decodes every command block on its own, keeps the medium's logical state
// (sessions, tracks, next writable address, formatting), can be scripted to
// fail, and logs every command it receives.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "scsi/transport.h"

namespace scsi {

enum class SimMedium {
    None,
    CdR,
    CdRw,
    DvdR,
    DvdRwRestricted,
    DvdRwSequential,
    DvdPlusR,
    DvdPlusRDl,
    DvdPlusRw,
    DvdRam,
    DvdRom,
};

// Logical state a medium starts in.
enum class SimMediumState {
    Blank,       // nothing written (a DVD+RW: never formatted)
    Appendable,  // one closed session of data, more can follow
    Complete,    // finalized / formatted and full of data
};

struct SimDriveModel {
    char vendor[9] = "LUMETRA";
    char product[17] = "SIM DVD WRITER";
    char revision[5] = "1.00";
    bool getConfiguration = true;  // FALSE: 46h is an unknown command
    bool page30 = true;            // MODE SENSE of page 30h answers
    bool bufe = true;              // page 2Ah reports under-run protection
    bool blockDescriptor = false;  // MODE SENSE answers carry an 8-byte block descriptor
    bool psBit = true;             // page codes come back with the PS bit (80h) set
    bool dvdPlus = true, dvdPlusDl = true, dvdDash = true, dvdDashDl = true, dvdRam = true, cdWrite = true;
    bool cdRwWrite = true;                                        // FALSE: a CD writer that cannot write CD-RW media
    bool cdMastering = true;                                      // session-at-once writing (SEND CUE SHEET)
    std::vector<WORD> writeSpeeds = {22160, 16620, 11080, 5540};  // kB/s
    WORD maxReadSpeed = 22160;
    DWORD bufferLength = 2 * 1024 * 1024;
    int immediatePolls = 2;   // not-ready answers after an immediate BLANK or FORMAT UNIT
    int backgroundPolls = 3;  // READ DISC INFORMATIONs a DVD+RW background format lasts
};

enum class SimFaultKind {
    Busy,            // SCSI status BUSY, no sense
    CheckCondition,  // CHECK CONDITION with key/asc/ascq (key 1, RECOVERED ERROR: once the command is done)
    Transport,       // never reaches the device; osError
};

struct SimFault {
    int opcode = -1;   // -1: any command
    int64_t lba = -1;  // READ/WRITE: only when the command covers this block
    int skip = 0;      // matching commands let through first
    int times = 1;     // matching commands that fail (then the fault is spent)
    SimFaultKind kind = SimFaultKind::CheckCondition;
    BYTE key = 0, asc = 0, ascq = 0;
    DWORD osError = 0;
};

struct SimLogEntry {
    BYTE cdb[16] = {};
    BYTE cdbLength = 0;
    DWORD dataLength = 0;
    BYTE status = 0;
    BYTE key = 0, asc = 0, ascq = 0;
    BOOL delivered = TRUE;
    BYTE opcode() const { return cdb[0]; }
};

struct SimTrack {
    DWORD start = 0;
    DWORD size = 0;     // reserved or closed size; 0 for the open invisible track
    DWORD written = 0;  // blocks written from start
    int session = 1;
    bool reserved = false;
    bool closed = false;
    bool audio = false;  // CD-DA sectors of 2352 bytes
};

class SimulatedDrive : public Transport {
public:
    SimulatedDrive(std::string imagePath, SimMedium medium, SimMediumState state = SimMediumState::Blank,
                   SimDriveModel model = SimDriveModel());
    ~SimulatedDrive() override;

    BOOL Execute(const Request& request, Reply& reply) override;

    // Puts another medium in (the next command sees UNIT ATTENTION, medium changed).
    void ChangeMedium(SimMedium medium, SimMediumState state, const std::string& imagePath = "");
    void SetCapacity(DWORD blocks);
    // Pre-records data: `sessions` closed sessions of `blocksEach` blocks on
    // sequential media (appendable unless the medium was made Complete), or
    // the recorded extent of an overwritable medium. Nothing is written to the image.
    void SetRecordedBlocks(DWORD blocksEach, int sessions = 1);

    // Keeps the medium's logical state in "<image>.state" beside the image, so
    // that the medium outlives the process (loaded now when the file exists).
    void EnablePersistence();

    void AddFault(const SimFault& fault);
    void ClearFaults();

    std::vector<SimLogEntry> Log() const;
    void ClearLog();

    // Read-only views for tests.
    SimMedium Medium() const;
    WORD CurrentProfile() const;
    int DiscStatus() const;  // 0 empty, 1 incomplete, 2 complete
    DWORD Capacity() const;
    DWORD NextWritableAddress() const;
    std::vector<SimTrack> Tracks() const;
    BOOL Locked() const;
    BOOL TrayOpen() const;
    DWORD LayerBoundary() const;
    WORD WriteSpeed() const;
    std::vector<BYTE> WriteParametersPage() const;  // page 05h as last selected
    const std::string& ImagePath() const { return imagePath_; }
    const SimDriveModel& Model() const { return model_; }

private:
    void Dispatch(const Request& rq, Reply& rp);
    bool ApplyFault(const Request& rq, Reply& rp);
    void ResetMedium(SimMedium medium, SimMediumState state);
    bool Sequential() const;
    bool Rewritable() const;
    bool Writable() const;
    DWORD RecordedEnd() const;
    int SessionCount() const;
    bool LastSessionOpen() const;
    SimTrack* OpenTrack();
    void OpenInvisibleTrack(int session);
    void SaveState() const;
    bool LoadState();
    void RecordLocked(DWORD blocksEach, int sessions);
    int StatusLocked() const;

    void Inquiry(const Request&, Reply&);
    void ModeSense(const Request&, Reply&);
    void ModeSelect(const Request&, Reply&);
    void GetConfiguration(const Request&, Reply&);
    void ReadToc(const Request&, Reply&);
    void ReadDiscInformation(const Request&, Reply&);
    void ReadTrackInformation(const Request&, Reply&);
    void ReadFormatCapacities(const Request&, Reply&);
    void ReadBufferCapacity(const Request&, Reply&);
    void Read10(const Request&, Reply&);
    void Write10(const Request&, Reply&);
    void ReserveTrack(const Request&, Reply&);
    void SendDvdStructure(const Request&, Reply&);
    void CloseTrackSession(const Request&, Reply&);
    void Blank(const Request&, Reply&);
    void FormatUnit(const Request&, Reply&);
    void StartStopUnit(const Request&, Reply&);
    void SetStreaming(const Request&, Reply&);
    void SendCueSheet(const Request&, Reply&);
    void ReadCd(const Request&, Reply&);
    void WriteSessionAtOnce(const Request&, Reply&, int32_t lba, DWORD count);
    void CompleteSessionAtOnce();
    const SimTrack* TrackAt(DWORD lba) const;
    bool WriteSectors(int fd, const BYTE* data, DWORD bytes, off_t at);
    void OpenFiles();
    int AudioFd(bool create);

    // A track of the cue sheet sent for a session-at-once recording.
    struct CueTrack {
        int32_t pregap = 0;  // index 0, or the start when there is none
        int32_t start = 0;   // index 1
        bool audio = true;
    };

    std::string imagePath_;
    int fd_ = -1;
    int audioFd_ = -1;
    SimDriveModel model_;
    mutable std::mutex mutex_;

    SimMedium medium_ = SimMedium::None;
    DWORD capacity_ = 0;
    DWORD recordedEnd_ = 0;  // overwritable media: highest block written + 1
    SimMediumState initialState_ = SimMediumState::Blank;
    bool formatted_ = false;    // rewritable overwrite media
    int backgroundFormat_ = 0;  // 0 none, 1 stopped incomplete, 2 running, 3 complete
    int backgroundLeft_ = 0;
    bool complete_ = false;         // sequential media finalized
    std::vector<SimTrack> tracks_;  // sequential: the last one may be the open invisible track
    int immediateLeft_ = 0;
    BYTE immediateAscq_ = 0;
    bool unitAttention_ = false;
    bool locked_ = false;
    bool trayOpen_ = false;
    DWORD layerBoundary_ = 0;
    WORD writeSpeed_ = 0xFFFF;
    BYTE page05_[52] = {};
    bool persist_ = false;
    std::vector<CueTrack> cue_;  // a session-at-once recording under way
    int32_t cueNext_ = 0;        // the next block it takes
    int32_t cueLeadOut_ = 0;
    std::vector<SimFault> faults_;
    std::vector<SimLogEntry> log_;
};

const char* SimMediumName(SimMedium medium);
// "DVD+RW" etc. back to the medium; SimMedium::None when unknown.
SimMedium SimMediumFromName(const std::string& name);

}  // namespace scsi
