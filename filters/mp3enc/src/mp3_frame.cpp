// MPEG audio layer III frame headers, as the encoder's output is cut into frames.
#include "mp3_frame.h"

namespace mp3enc {

namespace {

// Bit rates in kbps by index 1 to 14.
constexpr int kMpeg1Rates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int kMpeg2Rates[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// Sample rates by version bits (00 MPEG-2.5, 10 MPEG-2, 11 MPEG-1) and index.
constexpr int kSampleRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

}  // namespace

int FrameLength(const BYTE* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
    const int version = (h[1] >> 3) & 3;
    const int layer = (h[1] >> 1) & 3;
    const int rateIndex = h[2] >> 4;
    const int frequencyIndex = (h[2] >> 2) & 3;
    const int padding = (h[2] >> 1) & 1;
    const int emphasis = h[3] & 3;
    if (version == 1 || layer != 1 || rateIndex < 1 || rateIndex > 14 || frequencyIndex > 2 || emphasis == 2) return 0;
    const bool mpeg1 = version == 3;
    const int kbps = mpeg1 ? kMpeg1Rates[rateIndex] : kMpeg2Rates[rateIndex];
    const int samples = mpeg1 ? 1152 : 576;
    return kbps * 1000 * samples / (8 * kSampleRates[version][frequencyIndex]) + padding;
}

}  // namespace mp3enc
