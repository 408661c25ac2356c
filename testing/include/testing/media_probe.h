#pragma once
// What a test or benchmark learns of the files it made: a command's output, a file's
// size, and ffprobe's facts of a media file. No GoogleTest here, so that benchmarks
// can use it too (library lumetra_test_tools).
#include <map>
#include <string>

namespace testing_support {

// What `command`, run by the shell, prints on its standard output ("" when it cannot run).
std::string CommandOutput(const std::string& command);

// The file's size in bytes; -1 when there is no such file.
long long FileSize(const std::string& path);

// ffprobe's facts of a media file: the format's "format_name" and "duration", and each
// stream's codec_name, width, height, r_frame_rate, sample_rate, channels, start_time,
// duration and nb_frames under "v." (video), "a." (audio) or "other.", as ffprobe prints
// them. Empty when ffprobe cannot read the file.
using MediaFacts = std::map<std::string, std::string>;
MediaFacts Probe(const std::string& path);

// The frames of the file's first video stream, decoded and counted; 0 when there are none.
int CountVideoFrames(const std::string& path);

// Where the file's packet time stamps first step back, as ffprobe reads them: a packet
// stamped before the packets of its stream read so far end (each audio stream's
// presentation times and each video stream's decoding times, with their durations).
// "" when every stream's stamps run on from first to last.
std::string FirstStampStepBack(const std::string& path);

// dvdauthor's warnings and errors ("WARN:" and "ERR:" lines) when it makes a title of
// the program stream in `outDir`, plus its exit status when that is not 0; "" when it
// takes the file without a remark.
std::string DvdauthorComplaints(const std::string& path, bool pal, const std::string& outDir);

}  // namespace testing_support
