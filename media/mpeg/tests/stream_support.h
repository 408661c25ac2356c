#pragma once
// Test support: streams made by the ffmpeg program, decoded by libavcodec as
// the independent reference and by our decoder, picture by picture.
#include <cstdint>
#include <string>
#include <vector>

namespace mpeg_test {

struct Plane {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> data;  // rows packed
};

struct Frame {
    Plane planes[3];  // Y, Cb, Cr
};

// Runs ffmpeg with testsrc2 of the given size and frame count, then `args`,
// writing `path`. Returns false when ffmpeg fails.
bool MakeStream(const std::string& path, const std::string& size, int frames, const std::string& args,
                const std::string& source = "testsrc2");

// Every frame of the first video stream, in display order (libavcodec, one thread).
std::vector<Frame> DecodeWithLibav(const std::string& path);

// Every frame, in display order, by our decoder stepping through the stream.
std::vector<Frame> DecodeWithOurs(const std::string& path, int bufferSize = 2048);

// The first frame as 24-bit RGB by libavcodec and libswscale (BT.601, limited range).
std::vector<uint8_t> FirstFrameRgbWithLibav(const std::string& path, int* width, int* height);

struct Difference {
    int maxAbs = 0;
    double psnr = 0.0;  // 99 when equal
};
Difference Compare(const Plane& a, const Plane& b);

// Runs a command line; returns its exit status.
int Run(const std::string& command);

}  // namespace mpeg_test
