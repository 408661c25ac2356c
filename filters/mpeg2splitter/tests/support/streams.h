#pragma once
// Program streams for the splitter's tests, made at test time by the ffmpeg program
// and mplex, and what ffmpeg and ffprobe (the independent readers) find in them.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "win32/types.h"

namespace mpeg2splitter_test {

using Bytes = std::vector<BYTE>;

// Runs "ffmpeg -v error -y " + args; true when it succeeds.
bool Ffmpeg(const std::string& args);
// Runs a command line; true when it exits with 0.
bool Run(const std::string& command);
Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

// Walks the PES packets of a program stream as a demultiplexer does: for each, its
// stream id and where its payload begins and the packet ends.
void ForEachPes(const Bytes& stream, const std::function<void(BYTE id, size_t payload, size_t end)>& packet);

// The usual inputs: a moving test picture and two tones, `seconds` long.
std::string TestInputs(double seconds, const std::string& size = "176x144", int rate = 25);

// One elementary stream of a file, copied out by ffmpeg: `map` as "0:v", "0:a:1"...,
// `format` a raw muxer ("mpeg2video", "mp2", "ac3", "data", "s16be").
Bytes Extract(const std::string& path, const std::string& map, const std::string& format, bool copy = true);

// The PES packets ffprobe finds of each stream (by PES stream or sub-stream id, e.g.
// 0x1e0, 0x80), read without parsers so that each is one packet with its own PTS:
// position, PTS (90 kHz, -1 when none) and payload size, in file order.
struct Packet {
    long long pos = -1;
    long long pts = -1;
    int size = 0;
};
std::map<int, std::vector<Packet>> PesPackets(const std::string& path);
// The PTS of the first time-stamped PES packet in the file.
long long FirstPts(const std::string& path);
// (pts - first) × 10^7 / 90000, truncated toward zero, as the splitter stamps payloads.
long long TimeOf(long long pts, long long first);

}  // namespace mpeg2splitter_test
