#pragma once
// One CD/DVD writer spoken to with MMC commands: what the medium is, how much of it is
// free, writing blocks at an address, closing tracks and sessions, blanking. Every
// command keeps the packed sense of its failure (key << 16 | ASC << 8 | ASCQ).
#include <memory>
#include <string>
#include <vector>

#include "scsi/burn_codes.h"
#include "scsi/transport.h"

namespace discwriter {

constexpr DWORD kDataBlock = 2048;
constexpr DWORD kAudioBlock = 2352;

// Page 05h write types and data block types.
enum class WriteType : BYTE { Incremental = 0, TrackAtOnce = 1, SessionAtOnce = 2 };
enum class BlockType : BYTE { RawAudio = 0, Mode1 = 8 };

struct DiscInformation {
    BYTE status = 0;            // 0 blank, 1 appendable, 2 complete
    BYTE lastSessionState = 0;  // 0 empty, 1 incomplete, 3 complete
    bool erasable = false;
    int sessions = 0;
    int firstTrackInLastSession = 0;
    int lastTrackInLastSession = 0;
};

struct TrackInformation {
    int number = 0;
    int session = 0;
    bool blank = false;
    bool nextWritableValid = false;
    DWORD start = 0;
    DWORD nextWritable = 0;
    DWORD freeBlocks = 0;
    DWORD size = 0;
};

class MmcDrive {
public:
    explicit MmcDrive(std::unique_ptr<scsi::Transport> transport);

    // One command; FALSE when it failed (its sense is kept, see LastSense).
    BOOL Run(const BYTE* cdb, BYTE cdbLength, scsi::Direction direction = scsi::Direction::None, void* data = nullptr,
             DWORD length = 0, DWORD timeoutMs = scsi::kDefaultTimeoutMs);
    // The packed sense of the last failed command; 0 when it carried none.
    DWORD LastSense() const { return m_lastSense; }

    BOOL Inquiry(std::string* vendor, std::string* product);
    BOOL TestUnitReady();
    BOOL LoadMedium();
    BOOL UnloadMedium();

    WORD CurrentProfile();
    BYTE DiscType() { return DiscTypeOfProfile(CurrentProfile()); }
    // A DriveCapability code answered from page 2Ah and the feature descriptors.
    BOOL Supports(BYTE capability);
    // The drive offers session-at-once CD writing now.
    BOOL CanWriteSessionAtOnce();

    BOOL ReadDiscInformation(DiscInformation* info);
    BOOL ReadTrackInformation(int track, TrackInformation* info);
    // The track writing goes on: the last track of the last session.
    BOOL ReadOpenTrack(TrackInformation* info);
    // Free blocks of the medium for a new recording; 0 when nothing more fits.
    DWORD FreeBlocks();
    // A rewritable medium that holds something and can be blanked.
    BOOL IsErasable();
    // Media written anywhere (DVD+RW, DVD-RW restricted overwrite, DVD-RAM).
    BOOL IsOverwritable();

    BOOL SelectWriteParameters(WriteType type, BlockType block, BOOL audioTrack, BOOL nextSessionAllowed);
    // blocks of blockBytes each from data, in transfers of at most 64 KiB.
    BOOL Write(int32_t lba, DWORD blocks, const BYTE* data, DWORD blockBytes);
    BOOL Read(DWORD lba, DWORD blocks, BYTE* data);
    BOOL SynchronizeCache();
    BOOL CloseTrack(int track);
    BOOL CloseSession();
    BOOL Finalize();  // DVD+R: close the last session and the disc
    BOOL SendCueSheet(const std::vector<BYTE>& cue);
    // Minimal BLANK in the background, then waits (bounded) until the drive is ready.
    BOOL BlankMinimal(DWORD timeoutMs = 20 * 60 * 1000);
    // Waits until a command other than "not ready, in progress" answers.
    BOOL WaitReady(DWORD timeoutMs);

private:
    BOOL ReadFeatures(std::vector<BYTE>* answer);
    BOOL ModeSense(BYTE page, std::vector<BYTE>* pageBytes);

    std::unique_ptr<scsi::Transport> m_transport;
    DWORD m_lastSense = 0;
};

// A drive's capability from its page 2Ah (the page itself, from byte 0) and its
// GET CONFIGURATION answer (header included).
BOOL CapabilityOf(BYTE capability, const std::vector<BYTE>& page2A, const std::vector<BYTE>& features);

}  // namespace discwriter
