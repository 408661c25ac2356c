#pragma once
// The audio CD burn: each queued file decoded twice, once to count its sectors before
// anything is written and once to write them, laid out session-at-once where the writer
// can (a cue sheet with each track's gap as its pregap) or track-at-once (each gap
// written at the end of the track before it).
#include <atomic>
#include <string>
#include <vector>

#include "discwriter/mmc_drive.h"

namespace audiocd {

struct QueuedTrack {
    std::string path;
    DWORD gap = 150;  // sectors of silence before the track
};

// Burns the tracks; 0 on success, else the error code (BURN_ERROR_IMAGE_NOT_OPENED for
// a file that does not decode, or the packed sense of the failed command).
DWORD BurnAudioCd(discwriter::MmcDrive& drive, const std::vector<QueuedTrack>& tracks, bool finalize,
                  std::atomic<DWORD>& toWrite, std::atomic<DWORD>& written);

// The cue sheet of a session-at-once recording: lead-in, each track's index 0 (when it
// has a gap) and index 1, the lead-out. starts: each track's first sector; pregaps:
// its gap; leadOut: the first sector after the last track.
std::vector<BYTE> MakeCueSheet(const std::vector<int32_t>& starts, const std::vector<DWORD>& pregaps, int32_t leadOut);

}  // namespace audiocd
