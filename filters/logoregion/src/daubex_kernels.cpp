// The logo filter's pixel work on one frame in memory.
#include "daubex_kernels.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace logoregion {

// Changes frame bytes in place, knowing nothing of the pixel format but its bytes per pixel.
// Smearing adds up each byte column over the rectangle's rows and then writes the mean back; the
// other routines change bytes by their level or by their likeness to a second frame. No state is
// kept between calls, and the buffers must hold all the rows that the sizes and strides describe.
void SmearRegion(BYTE* frame, int width, int height, int stride, RECT rect, int bytesPerPixel, bool bottomUp) {
    const int left = std::clamp<int>(rect.left, 0, width), right = std::clamp<int>(rect.right, 0, width);
    const int top = std::clamp<int>(rect.top, 0, height), bottom = std::clamp<int>(rect.bottom, 0, height);
    if (left >= right || top >= bottom) return;
    const int firstRow = bottomUp ? height - bottom : top;
    const int rows = bottom - top;
    BYTE* const origin =
        frame + static_cast<ptrdiff_t>(firstRow) * stride + static_cast<ptrdiff_t>(left) * bytesPerPixel;
    const int columns = (right - left) * bytesPerPixel;

    // Row by row, a slice of columns at a time: every byte is read once and written once.
    constexpr int kSlice = 1024;
    uint32_t sums[kSlice];
    for (int first = 0; first < columns; first += kSlice) {
        const int n = std::min(kSlice, columns - first);
        std::fill_n(sums, n, 0u);
        for (int r = 0; r < rows; ++r) {
            const BYTE* row = origin + static_cast<ptrdiff_t>(r) * stride + first;
            for (int c = 0; c < n; ++c) sums[c] += row[c];
        }
        // rows is at least 1 here, as empty rectangles have returned above; the mean is rounded
        // down.
        for (int c = 0; c < n; ++c) sums[c] /= static_cast<uint32_t>(rows);
        for (int r = 0; r < rows; ++r) {
            BYTE* row = origin + static_cast<ptrdiff_t>(r) * stride + first;
            for (int c = 0; c < n; ++c) row[c] = static_cast<BYTE>(sums[c]);
        }
    }
}

int ClampLevels(BYTE* buffer, long length, int t) {
    for (long i = 0; i < length; ++i) {
        // With t = 8, 7 becomes 0, 8 to 248 stay and 249 becomes 250.
        if (buffer[i] < t) buffer[i] = 0;
        else if (buffer[i] > 256 - t) buffer[i] = 250;
    }
    return 256 - t;
}

int BlendFrames(BYTE* dst, const BYTE* src, int widthBytes, int rows, int stride, int thresholdEven, int thresholdOdd) {
    if (!dst || !src) return 1000;
    const BYTE thresholds[2] = {static_cast<BYTE>(thresholdEven), static_cast<BYTE>(thresholdOdd)};
    const int bytes = widthBytes / 8 * 8;
    for (int r = 0; r < rows; ++r, dst += stride, src += stride) {
        for (int pair = 0; pair < bytes; pair += 2) {
            // Both bytes of the pair are judged before either is written.
            bool marked = false;
            for (int i = pair; i < pair + 2; ++i) {
                const int difference = std::abs(dst[i] - src[i]);
                const int excess = std::max(0, difference - thresholds[i & 1]);
                marked |= excess > 0 && excess != 255;
            }
            if (marked) continue;
            for (int i = pair; i < pair + 2; ++i) {
                // For dst 100 and src 200: half is 100, m1 is 150 and the result 175.
                const int half = (src[i] + 1) / 2;
                const int m1 = std::min(255, dst[i] / 2 + half);
                dst[i] = static_cast<BYTE>(std::min(255, m1 / 2 + half));
            }
        }
    }
    return 1000;
}

}  // namespace logoregion
