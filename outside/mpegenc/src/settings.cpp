// What the private interfaces set, and the output profile resolved from it when a recording starts.
#include "settings.h"
#include <algorithm>

namespace mpegenc {

namespace {

struct StreamTypeRow {
    int streamType;
    Container container;
    bool pal;
    int width, height;  // 0: from the frame size setting
};

// The stream types the engine passes, declared once.
const StreamTypeRow kStreamTypes[] = {
    {7, Container::Dvd, false, 720, 480},  {8, Container::Dvd, true, 720, 576},   {2, Container::Dvd, false, 352, 480},
    {12, Container::Dvd, true, 352, 576},  {3, Container::Vcd, false, 352, 240},  {4, Container::Vcd, true, 352, 288},
    {9, Container::Svcd, false, 480, 480}, {10, Container::Svcd, true, 480, 576},
};

// MPEG frame-rate codes 1 to 8.
const int kFrameRates[9][2] = {{0, 0},  {24000, 1001}, {24, 1},       {25, 1}, {30000, 1001},
                               {30, 1}, {50, 1},       {60000, 1001}, {60, 1}};

const int kDvdMaxRate = 9000000;
const int kDvdBufferBits = 1835008;  // 224 KiB

}  // namespace

const char* MuxerName(Container c) {
    switch (c) {
        case Container::Svcd:
            return "svcd";
        case Container::Vcd:
            return "vcd";
        default:
            return "dvd";
    }
}

OutputProfile ResolveProfile(const EncoderSettings& s, int inputWidth, int inputHeight) {
    const StreamTypeRow* row = nullptr;
    for (const StreamTypeRow& r : kStreamTypes)
        if (r.streamType == s.streamType) row = &r;

    OutputProfile p{};
    p.container = row ? row->container : Container::Dvd;
    bool pal = row ? row->pal : (s.frameRateCode == 3);
    p.fpsNum = pal ? 25 : 30000;
    p.fpsDen = pal ? 1 : 1001;
    if (p.container == Container::Dvd && s.frameRateCode >= 1 && s.frameRateCode <= 8) {
        p.fpsNum = kFrameRates[s.frameRateCode][0];
        p.fpsDen = kFrameRates[s.frameRateCode][1];
    }
    p.gop = pal ? 15 : 18;

    // VCD and SVCD sizes are fixed by their standards; DVD takes the frame size given.
    if (p.container == Container::Dvd && s.width > 0 && s.height > 0) {
        p.width = s.width;
        p.height = s.height;
    } else if (row) {
        p.width = row->width;
        p.height = row->height;
    } else {
        p.width = inputWidth;
        p.height = inputHeight;
    }
    p.width = std::clamp(p.width & ~1, 16, 720);
    p.height = std::clamp(p.height & ~1, 16, 576);

    switch (p.container) {
        case Container::Vcd:
            p.mpeg1 = true;
            p.videoBitRate = p.maxRate = p.minRate = 1150000;
            p.bufferBits = 327680;
            p.audioSampleRate = 44100;
            p.audioBitRate = 224000;
            p.packetSize = 2324;
            p.muxRate = 1411200;
            break;
        case Container::Svcd:
            p.videoBitRate = 2040000;
            p.maxRate = 2516000;
            p.bufferBits = kDvdBufferBits;
            p.audioSampleRate = 44100;
            p.audioBitRate = 224000;
            p.packetSize = 2324;
            p.muxRate = 0;  // the muxer sums the streams' rates
            p.scanOffset = true;
            break;
        case Container::Dvd: {
            int rate = s.videoBitRate > 0 ? s.videoBitRate : 6000000;
            p.videoBitRate = std::clamp(rate, 300000, kDvdMaxRate);
            // Long play keeps the peaks near the mean, so the low rates stay low.
            p.maxRate = s.longDvd ? std::min(kDvdMaxRate, p.videoBitRate * 2) : kDvdMaxRate;
            p.bufferBits = kDvdBufferBits;
            p.audioSampleRate = 48000;
            p.audioBitRate = std::clamp(s.audioBitRateK > 0 ? s.audioBitRateK : 224, 64, 384) * 1000;
            p.packetSize = 2048;
            p.muxRate = 10080000;
            break;
        }
    }
    return p;
}

}  // namespace mpegenc
