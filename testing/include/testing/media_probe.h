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

}  // namespace testing_support
