// What the tests learn of a media file from the ffprobe program and the file's size.
#include "testing/media_probe.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace testing_support {

// Runs ffprobe and dvdauthor through the shell and turns what they print into values a test can
// compare. The functions that need a program build one command line, hand it to CommandOutput and
// parse the text that comes back; FileSize asks the file system instead. Nothing is kept between
// calls. The ffprobe commands drop error text, so a failed probe shows as empty or partial output,
// not as an error code.
std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

long long FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

MediaFacts Probe(const std::string& path) {
    const std::string out = CommandOutput(
        "ffprobe -v error -show_entries "
        "stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels,start_time,duration,"
        "nb_frames:format=duration,format_name -of default=nw=0 '" +
        path + "' 2>/dev/null");
    // A stream's lines are held in `stream` until its section closes, because the prefix depends
    // on codec_type, which may come after other fields: codec_name=mp2 then codec_type=audio ends
    // as "a.codec_name".
    MediaFacts result, stream;
    bool inStream = false;
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        if (line == "[STREAM]") {
            inStream = true;
            stream.clear();
            continue;
        }
        if (line == "[/STREAM]") {
            inStream = false;
            const std::string& type = stream["codec_type"];
            const std::string prefix = type == "video" ? "v." : type == "audio" ? "a." : "other.";
            // With two streams of one type, the later one overwrites the values of the earlier
            // under the same keys.
            for (const auto& [key, value] : stream) result[prefix + key] = value;
            continue;
        }
        const size_t eq = line.find('=');
        // Section marks such as [FORMAT] hold no '=' and are skipped. The split is at the first
        // '=', so a value may hold more of them.
        if (eq == std::string::npos) continue;
        (inStream ? stream : result)[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return result;
}

int CountVideoFrames(const std::string& path) {
    // atoi makes 0 of empty output, which covers a file without video.
    return std::atoi(CommandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                   "stream=nb_read_frames -of csv=p=0 '" +
                                   path + "' 2>/dev/null")
                         .c_str());
}

std::string FirstStampStepBack(const std::string& path) {
    std::istringstream out(
        CommandOutput("ffprobe -v error -show_entries packet=codec_type,stream_index,pts,dts,duration -of csv=p=0 '" +
                      path + "' 2>/dev/null"));
    // Per stream: where the packets read so far end (their last stamp plus the durations since).
    std::map<std::string, long long> ends;
    std::string line;
    int packet = 0;
    while (std::getline(out, line)) {
        std::istringstream fields(line);
        std::string type, index, pts, dts, duration;
        if (!std::getline(fields, type, ',') || !std::getline(fields, index, ',') || !std::getline(fields, pts, ',') ||
            !std::getline(fields, dts, ',') || !std::getline(fields, duration, ','))
            continue;
        ++packet;
        const std::string stream = type + " stream " + index;
        const long long length = duration == "N/A" ? 0 : std::atoll(duration.c_str());
        // Video packets are stored in decoding order, where presentation times may rightly go
        // back, so their decoding times are compared.
        const std::string& stamp = type == "video" ? dts : pts;
        auto it = ends.find(stream);
        if (stamp.empty() || stamp == "N/A") {
            // A packet without a stamp still takes up time: its length moves the stream's end on,
            // once a first stamp has set one.
            if (it != ends.end()) it->second += length;
            continue;
        }
        const long long value = std::atoll(stamp.c_str());
        // A tick of slack for durations that are rounded to the 90 kHz clock.
        if (it != ends.end() && value < it->second - 1)
            return stream + ": " + std::to_string(value) + " where the packets before end at " +
                   std::to_string(it->second) + " (packet " + std::to_string(packet) + ")";
        // A stamp of 3600 lasting 3600 sets the end to 7200: the next may be 7199, but 7198 is
        // reported. Gaps forward pass.
        ends[stream] = value + length;
    }
    return "";
}

std::string DvdauthorComplaints(const std::string& path, bool pal, const std::string& outDir) {
    // Remarks on standard error are merged into the output, and the shell adds the exit status as
    // a last line for the loop below.
    const std::string out = CommandOutput(std::string("VIDEO_FORMAT=") + (pal ? "PAL" : "NTSC") + " dvdauthor -o '" +
                                          outDir + "' -t '" + path + "' 2>&1; echo \"exit $?\"");
    std::istringstream lines(out);
    std::string line, complaints;
    while (std::getline(lines, line)) {
        const bool remark = line.rfind("WARN:", 0) == 0 || line.rfind("ERR:", 0) == 0;
        if (remark || (line.rfind("exit ", 0) == 0 && line != "exit 0")) complaints += line + "\n";
    }
    return complaints;
}

}  // namespace testing_support
