// Media for the grabber tests and the pictures the grabbers hand out.
#include "grabber_support.h"

#include <algorithm>
#include <cstdlib>

#include "testing/media_probe.h"
#include "testing/temp_dir.h"
#include "user/wingdi.h"
#include "user/winuser.h"

namespace grabber_test {

// Makes test media through the ffmpeg program and reduces pictures to single colours that tests
// can compare. Success is judged by the size of the output file, not by the program's exit status.
// Colours are 0x00RRGGBB throughout, and Near compares them channel by channel.
bool Ffmpeg(const std::string& args, const std::string& output) {
    testing_support::CommandOutput("ffmpeg -v error -y " + args + " '" + output + "' 2>&1");
    return testing_support::FileSize(output) > 0;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

uint32_t DominantColour(const std::vector<uint32_t>& pixels) {
    // No real colour has its top byte set, so this value can stand for "none".
    if (pixels.empty()) return 0xFFFFFFFF;
    std::vector<uint32_t> channel[3];
    for (uint32_t p : pixels)
        for (int c = 0; c < 3; ++c) channel[c].push_back((p >> (16 - 8 * c)) & 0xFF);
    uint32_t median = 0;
    for (int c = 0; c < 3; ++c) {
        // The median is taken per channel, so it may be a mix that no single pixel has; outliers
        // such as borders hardly move it.
        std::nth_element(channel[c].begin(), channel[c].begin() + ptrdiff_t(channel[c].size() / 2), channel[c].end());
        median |= channel[c][channel[c].size() / 2] << (16 - 8 * c);
    }
    uint64_t sum[3] = {};
    uint64_t count = 0;
    for (uint32_t p : pixels) {
        if (!Near(p, median, 24)) continue;
        ++count;
        for (int c = 0; c < 3; ++c) sum[c] += (p >> (16 - 8 * c)) & 0xFF;
    }
    // Fewer than half the pixels near the median: no colour dominates.
    if (count * 2 < pixels.size()) return 0xFFFFFFFF;
    // The count cannot be zero here, because the check above has already returned in that case.
    return uint32_t(sum[0] / count) << 16 | uint32_t(sum[1] / count) << 8 | uint32_t(sum[2] / count);
}

uint32_t CentreOf(const BITMAPINFOHEADER& h, const BYTE* bits) {
    const int rows = std::abs(h.biHeight);
    const size_t stride = ((size_t(h.biWidth) * 24 + 31) / 32) * 4;
    const int y = rows / 2, x = h.biWidth / 2;
    // Positive heights store the bottom row first. For 64x48 the stride is 192 and the centre is x
    // 32, y 24, so the pixel lies in stored row 23 at byte 192 * 23 + 96 = 4512.
    const BYTE* px = bits + stride * size_t(h.biHeight > 0 ? rows - 1 - y : y) + size_t(x) * 3;
    return uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
}

}  // namespace grabber_test
