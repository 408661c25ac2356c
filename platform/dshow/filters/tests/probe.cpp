/*
 * Runs ffprobe twice on one file, for its streams and for the container's duration, and parses the
 * text into a ProbeResult. Error output is thrown away, so an empty stream list is what marks a
 * file as unreadable, and the result then keeps its defaults.
 */
#include "probe.h"

#include <sstream>

#include "testing/media_probe.h"

namespace dshow_filters_test {

using testing_support::CommandOutput;

ProbeResult Probe(const std::string& path) {
    ProbeResult r;
    std::string quoted = "'" + path + "'";
    std::string streams = CommandOutput(
        "ffprobe -v error -count_frames -show_entries stream=codec_type,codec_name,nb_read_frames "
        "-of csv=p=0 " +
        quoted + " 2>/dev/null");
    std::string format =
        CommandOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 " + quoted + " 2>/dev/null");
    if (streams.empty()) return r;
    std::istringstream lines(streams);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        ++r.streams;
        // codec_name,codec_type,nb_read_frames
        std::string name = line.substr(0, line.find(','));
        // A line "mpeg2video,video,10" splits into name, type and frame count, and adds
        // "video:mpeg2video" to codecs.
        std::string rest = line.substr(line.find(',') + 1);
        std::string type = rest.substr(0, rest.find(','));
        std::string frames = rest.find(',') == std::string::npos ? "" : rest.substr(rest.find(',') + 1);
        if (!r.codecs.empty()) r.codecs += " ";
        r.codecs += type + ":" + name;
        // stoi throws on text that isn't a number, so a missing count leaves videoFrames as it
        // was.
        if (type == "video" && !frames.empty() && frames != "N/A") r.videoFrames = std::stoi(frames);
    }
    if (!format.empty() && format.rfind("N/A", 0) != 0) r.duration = std::stod(format);
    r.ok = true;
    return r;
}

}  // namespace dshow_filters_test
