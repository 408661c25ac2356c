#pragma once
// A simulated writer for one test and what the tests read back from its medium.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "scsi/burn_codes.h"
#include "scsi/sim_drive.h"

namespace discwriter_test {

// Installs a simulated writer (real drives are left out) and removes it again.
class SimWriter {
public:
    SimWriter(const std::string& image, scsi::SimMedium medium,
              scsi::SimMediumState state = scsi::SimMediumState::Blank, scsi::SimDriveModel model = {});
    ~SimWriter();
    scsi::SimulatedDrive& drive() { return *m_drive; }
    std::shared_ptr<scsi::SimulatedDrive> shared() { return m_drive; }

private:
    std::shared_ptr<scsi::SimulatedDrive> m_drive;
};

struct TocEntry {
    BYTE control;  // 0x10 audio, 0x14 data
    BYTE track;    // 0xAA the lead-out
    DWORD start;
    bool operator==(const TocEntry&) const = default;
};
std::vector<TocEntry> ReadToc(scsi::SimulatedDrive& drive);
// CD-DA sectors through READ CD; empty when the drive refuses them.
std::vector<BYTE> ReadCdAudio(scsi::SimulatedDrive& drive, DWORD lba, DWORD sectors);
// 2048-byte blocks through READ(10) into a file; false when a read fails.
bool ReadBlocksToFile(scsi::SimulatedDrive& drive, DWORD lba, DWORD blocks, const std::string& path);
// The medium's recorded blocks as an image file at `path` (an overwritable medium: as
// far as its volume descriptor says); `path`, or empty when a read failed.
std::string ReadBackImage(scsi::SimulatedDrive& drive, const std::string& path);
// The names isoinfo lists in an image (the 8.3 names, or the Joliet names without
// their ";1"), of the session at `session` when not 0.
std::set<std::string> ListIso(const std::string& image, bool joliet, DWORD session = 0);
// The files xorriso extracts from the image's session (the last, or the one starting
// at `session`) into `folder`, by name.
std::map<std::string, std::string> ExtractIso(const std::string& image, const std::string& folder, DWORD session = 0);
// The number of WRITE(10) commands the drive has received.
int WriteCommands(scsi::SimulatedDrive& drive);

// A sine file made by ffmpeg ("-f lavfi sine"): its path, empty when ffmpeg failed.
std::string MakeToneFile(const std::string& path, int rate, int channels, double seconds, const char* extraArgs = "");
// ffmpeg's own decoding of a file to 44100 Hz 16-bit stereo PCM.
std::vector<BYTE> FfmpegCdPcm(const std::string& path);

// A BurnDoneCallback to wait on: Callback with Waiter* as the user value.
class Waiter {
public:
    static void __stdcall Callback(int failed, void* user);
    // The callback's result, or -1 when it did not come within the time.
    int Wait(int seconds = 120);
    int Calls() const { return m_calls; }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    std::atomic<int> m_calls{0};
    int m_result = -1;
};

}  // namespace discwriter_test
