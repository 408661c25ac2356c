#pragma once
// Test support for the road from a recording to a burned disc: a window that collects
// the libraries' posted messages, media made with Debian's tools (elementary streams,
// program streams, DVD folders), simulated drives for the burner, and what lsdvd reads
// of a DVD.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "discburn/kvVideoDVD.h"
#include "scsi/sim_drive.h"
#include "user/user.h"

namespace job_test {

// A hidden window of this thread; Take removes the posted messages of one kind.
class NotifyWindow {
public:
    NotifyWindow();
    ~NotifyWindow();
    HWND Handle() const { return m_hwnd; }
    std::vector<WPARAM> Take(UINT message);

private:
    HWND m_hwnd = nullptr;
};

// MPEG-2 video (720 wide, `height` 480 NTSC or 576 PAL) and MP2 audio, raw.
bool MakeElementaryStreams(const std::string& video, const std::string& audio, double seconds, int height = 480);
// A DVD program stream of the same.
bool MakeProgramStream(const std::string& path, double seconds, int height = 480);
// VIDEO_TS and AUDIO_TS in `folder` (made by dvdauthor from the program stream).
bool MakeDvdFolders(const std::string& folder, const std::string& programStream);

// What lsdvd reads of a DVD (a folder or an image); titles -1 when it reads nothing.
struct DvdFacts {
    int titles = -1;
    std::string label;
    double seconds = 0;  // of title 1
    int width = 0, height = 0;
    std::string videoFormat;  // "NTSC", "PAL"
    std::string audioFormat;  // "mpeg1" (MPEG audio)
    int audioStreams = 0;
};
DvdFacts ReadDvd(const std::string& path);
// dvdunauthor's project of a DVD (a folder or an image), unpacked in `scratch`; "" when it fails.
std::string Unauthor(const std::string& path, const std::string& scratch);

// The burner sees only simulated drives, and its one-second waits pass at once.
void UseSimulatedDrivesOnly();
void RestoreBurnerDefaults();
std::shared_ptr<scsi::SimulatedDrive> InstallDrive(const std::string& image, scsi::SimMedium medium);
// Reads `sectors` back from the disc with the burner's extract job into `path`.
bool ExtractDisc(CKVVideoDVD& burner, const std::string& path, unsigned long sectors);

// Waits (real time, bounded) for a condition.
bool WaitUntil(const std::function<bool()>& done, int seconds = 60);

}  // namespace job_test
