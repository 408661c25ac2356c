/*
 * Runs the command line tools that make and inspect test streams, and parses their output. Extract
 * and PesPackets give the reference data: the first copies one elementary stream out through a
 * temporary file, the second lists packets by stream id from two ffprobe runs. ForEachPes walks
 * the raw bytes itself, while FirstPts and TimeOf turn a packet's PTS into 100 ns time relative to
 * the file's first stamp. Paths are put in single quotes for the shell, so they must not contain
 * one.
 */
#include "support/streams.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testing/media_probe.h"

namespace mpeg2splitter_test {

bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

bool Ffmpeg(const std::string& args) { return Run("ffmpeg -nostdin -v error -y " + args); }

Bytes ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ForEachPes(const Bytes& b, const std::function<void(BYTE id, size_t payload, size_t end)>& packet) {
    for (size_t i = 0; i + 9 < b.size();) {
        if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1) {
            ++i;
            continue;
        }
        const BYTE id = b[i + 3];
        if (id == 0xBA) {
            // An MPEG-2 pack header has 14 bytes, and the low three bits of the last give the
            // count of stuffing bytes after it.
            i += 14 + (b[i + 13] & 7);
            continue;
        }
        // Start codes below 0xBC carry no PES length, so the search moves on by a single byte.
        if (id < 0xBC) {
            ++i;
            continue;
        }
        // The length counts from after its own two bytes, hence the 6. A length of 208 with 5
        // bytes of header data puts the end at i + 214 and the payload at i + 14, which leaves 200
        // bytes.
        const size_t end = i + (static_cast<size_t>(b[i + 4]) << 8 | b[i + 5]) + 6;
        const size_t payload = i + 9 + b[i + 8];
        // A packet with no payload, or one cut off by the end of the buffer, is not reported.
        if (payload < end && end <= b.size()) packet(id, payload, end);
        i = end;
    }
}

std::string TestInputs(double seconds, const std::string& size, int rate) {
    std::ostringstream s;
    s << "-f lavfi -i testsrc2=size=" << size << ":rate=" << rate << ":duration=" << seconds
      << " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" << seconds
      << " -f lavfi -i sine=frequency=660:sample_rate=48000:duration=" << seconds;
    return s.str();
}

Bytes Extract(const std::string& path, const std::string& map, const std::string& format, bool copy) {
    const std::string out = path + "." + format + ".es";
    Bytes bytes;
    if (Ffmpeg("-i '" + path + "' -map " + map + (copy ? " -c copy" : "") + " -f " + format + " '" + out + "'"))
        bytes = ReadBytes(out);
    // Removed whether or not ffmpeg succeeded; after a failure the result is empty.
    std::remove(out.c_str());
    return bytes;
}

std::map<int, std::vector<Packet>> PesPackets(const std::string& path) {
    std::map<int, int> ids;  // stream index -> id
    {
        std::istringstream lines(testing_support::CommandOutput(
            "ffprobe -v error -show_entries stream=index,id -of csv=p=0 '" + path + "'"));
        std::string line;
        while (std::getline(lines, line)) {
            const size_t comma = line.find(',');
            if (comma == std::string::npos) continue;
            // ffprobe prints the id in hexadecimal, such as 0x1e0, and base 16 accepts the prefix.
            ids[std::stoi(line.substr(0, comma))] = static_cast<int>(std::stol(line.substr(comma + 1), nullptr, 16));
        }
    }
    std::map<int, std::vector<Packet>> packets;
    std::istringstream lines(testing_support::CommandOutput(
        "ffprobe -v error -fflags +noparse+nofillin -show_entries packet=stream_index,pts,pos,size -of csv=p=0 '" +
        path + "'"));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
        // ffprobe prints the fields in its own order, not the requested one: index, PTS, size,
        // position. A packet without a position can't be placed in the file and is dropped.
        if (f.size() < 4 || f[3] == "N/A") continue;
        Packet p;
        p.pts = f[1] == "N/A" ? -1 : std::stoll(f[1]);
        p.size = std::stoi(f[2]);
        p.pos = std::stoll(f[3]);
        packets[ids[std::stoi(f[0])]].push_back(p);
    }
    for (auto& [id, list] : packets)
        std::stable_sort(list.begin(), list.end(), [](const Packet& a, const Packet& b) { return a.pos < b.pos; });
    return packets;
}

// First means lowest file position, not lowest PTS, across all the streams. The result is -1 when
// no packet has a time stamp.
long long FirstPts(const std::string& path) {
    long long pos = -1, pts = -1;
    for (const auto& [id, list] : PesPackets(path))
        for (const Packet& p : list)
            if (p.pts >= 0 && (pos < 0 || p.pos < pos)) {
                pos = p.pos;
                pts = p.pts;
            }
    return pts;
}

// Multiplying before dividing keeps the precision: 3600 ticks, one frame at 25 fps, give 400000,
// and a single tick gives 111.
long long TimeOf(long long pts, long long first) { return (pts - first) * 10000000 / 90000; }

}  // namespace mpeg2splitter_test
