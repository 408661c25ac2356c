#pragma once
// Reads a media file's facts with ffprobe, as a player would see them.
#include <string>

namespace dshow_filters_test {

struct ProbeResult {
    bool ok = false;
    int streams = 0;
    int videoFrames = -1;  // counted by decoding
    double duration = -1;  // seconds, of the container
    std::string codecs;    // "video:rawvideo audio:pcm_s16le"
};

ProbeResult Probe(const std::string& path);

}  // namespace dshow_filters_test
