// The clipped rectangle copy between two pictures.
#include "copy_rect.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "transitions/trans_render.h"

namespace transitions {

void CopyPixelRect(int w, int h, BYTE* dest, const BYTE* src, int left, int top, int right, int bottom, int srcLeft,
                   int srcTop) {
    if (w <= 0 || h <= 0 || !dest || !src) return;
    const int64_t rowBytes = static_cast<int64_t>(w) * 3;
    // Every row copies the same columns: [left, end), cut where either the
    // destination or the source column first leaves the picture.
    int64_t end = std::min<int64_t>({right, w, static_cast<int64_t>(left) + (static_cast<int64_t>(w) - srcLeft)});
    bool anyColumns = left >= 0 && srcLeft >= 0 && left < w && srcLeft < w && end > left;
    for (int64_t r = top; r < bottom; ++r) {
        int64_t s = static_cast<int64_t>(srcTop) + (r - top);
        if (r < 0 || r >= h || s < 0 || s >= h) break;
        if (!anyColumns) continue;
        BYTE* d = dest + (h - 1 - r) * rowBytes + static_cast<int64_t>(left) * 3;
        const BYTE* sp = src + (h - 1 - s) * rowBytes + static_cast<int64_t>(srcLeft) * 3;
        size_t n = static_cast<size_t>(end - left) * 3;
        if (d == sp) continue;
        if (dest == src) {
            // Same picture: forward pixel order, as a pixel-by-pixel copy does.
            for (size_t i = 0; i < n; ++i) d[i] = sp[i];
        } else {
            std::memcpy(d, sp, n);
        }
    }
}

}  // namespace transitions

void TransCopyPixelRect(LONG width, LONG height, BYTE* dest, const BYTE* src, const RECT& dstRect, LONG srcLeft,
                        LONG srcTop) {
    if (width > kTransMaxDimension || height > kTransMaxDimension) return;
    transitions::CopyPixelRect(width, height, dest, src, dstRect.left, dstRect.top, dstRect.right, dstRect.bottom,
                               srcLeft, srcTop);
}
