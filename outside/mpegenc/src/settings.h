#pragma once
// What the private interfaces set, and the output profile resolved from it when a
// recording starts.
#include <string>

namespace mpegenc {

struct EncoderSettings {
    int streamType = -1;    // -1: none given
    int videoBitRate = 0;   // 0: the profile's
    int frameRateCode = 0;  // 0: from the stream type
    int maxFileSizeMB = 0;  // 0: one file
    bool elementaryStreams = false;
    int audioBitRateK = 224;
    int audioSampleRate = 48000;
    int audioChannels = 2;
    int width = 0, height = 0;  // 0: the profile's, else the input's
    bool closedGop = true;
    bool bFrames = true;
    bool rateDistortion = false;
    bool trellis = false;
    int searchRange = 16;
    int pieceSizeMB = 0;  // elementary streams: 0 is one file each
    int flushFrames = 0;
    bool longDvd = false;
    std::string path;  // UTF-8
};

enum class Container { Dvd, Svcd, Vcd };

struct OutputProfile {
    Container container;
    bool mpeg1;
    int width, height;
    int fpsNum, fpsDen;
    int videoBitRate, maxRate, minRate, bufferBits;
    int gop;
    int audioSampleRate, audioBitRate;
    int packetSize, muxRate;  // muxRate in bits per second
    bool scanOffset;
};

// The profile for these settings and an input picture of inputWidth x inputHeight.
OutputProfile ResolveProfile(const EncoderSettings& s, int inputWidth, int inputHeight);
// The muxer name of a container ("dvd", "svcd", "vcd").
const char* MuxerName(Container c);

}  // namespace mpegenc
