// A view of the three pictures of one render: width, height, bottom-up rows of exactly w * 3 bytes.
#include "frame.h"

#include <algorithm>
#include <cstdint>

namespace transitions {

void CopyMoved(const Frame& f, const BYTE* pic, int c0, int r0, int c1, int r1, int dx, int dy) {
    // Destination range, then the part whose source also lies in the frame.
    int64_t lo = std::max<int64_t>({c0, 0, static_cast<int64_t>(0) + dx});
    int64_t hi = std::min<int64_t>({c1, f.w, static_cast<int64_t>(f.w) + dx});
    int64_t top = std::max<int64_t>({r0, 0, static_cast<int64_t>(0) + dy});
    int64_t bottom = std::min<int64_t>({r1, f.h, static_cast<int64_t>(f.h) + dy});
    if (lo >= hi || top >= bottom) return;
    size_t bytes = static_cast<size_t>(hi - lo) * 3;
    for (int64_t r = top; r < bottom; ++r) {
        BYTE* d = f.DestPixel(static_cast<int>(lo), static_cast<int>(r));
        const BYTE* s = f.Pixel(pic, static_cast<int>(lo - dx), static_cast<int>(r - dy));
        std::memcpy(d, s, bytes);
    }
}

void FillColor(const Frame& f, COLORREF color) {
    BYTE px[3] = {static_cast<BYTE>((color >> 16) & 0xFF), static_cast<BYTE>((color >> 8) & 0xFF),
                  static_cast<BYTE>(color & 0xFF)};
    if (f.w <= 0 || f.h <= 0) return;
    BYTE* row = f.DestRow(0);
    for (int c = 0; c < f.w; ++c) std::memcpy(row + static_cast<size_t>(c) * 3, px, 3);
    for (int r = 1; r < f.h; ++r) std::memcpy(f.DestRow(r), row, f.RowBytes());
}

}  // namespace transitions
