#pragma once
// The logo filter's pixel work on one frame in memory.
#include "win32/types.h"

namespace logoregion {

// Replaces every byte column of the rectangle (clamped to width by height) by its
// mean. Rows are `stride` bytes apart; a bottom-up frame stores its last line first.
void SmearRegion(BYTE* frame, int width, int height, int stride, RECT rect, int bytesPerPixel, bool bottomUp);

// Bytes below t become 0, bytes above 256 - t become 250; returns 256 - t.
int ClampLevels(BYTE* buffer, long length, int t);

// Blends src into dst where they are alike: per 16-bit pair, a byte differing from
// src by more than its threshold (even bytes thresholdEven, odd bytes thresholdOdd)
// keeps the pair as it is; other bytes become about a quarter dst and three quarters
// src. widthBytes / 8 groups of 8 bytes per row, rows `stride` apart. Returns 1000.
int BlendFrames(BYTE* dst, const BYTE* src, int widthBytes, int rows, int stride, int thresholdEven, int thresholdOdd);

}  // namespace logoregion
