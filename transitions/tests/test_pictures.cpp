/*
 * Builds test pictures as packed three-byte pixels and reads them back. Coded packs picture id,
 * row and column into each pixel, and OriginAt unpacks them. Both, like FirstDifference, find
 * pixels through Offset, so the row order is decided in one place.
 */
#include "test_pictures.h"

#include <cstdio>

namespace transitions_test {

// Rows are stored bottom-up: in a 3 x 5 picture, pixel (1, 0) is at (4 * 3 + 1) * 3 = 39.
size_t Offset(int w, int h, int c, int r) { return (static_cast<size_t>(h - 1 - r) * w + c) * 3; }

Bytes Coded(int w, int h, int pic) {
    Bytes b(static_cast<size_t>(w) * h * 3);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Column and row get ten bits each; picture 2, row 3, column 5 gives 0x200C05, stored
            // as 05 0C 20.
            uint32_t v = (static_cast<uint32_t>(pic) << 20) | (static_cast<uint32_t>(r) << 10) | c;
            size_t o = Offset(w, h, c, r);
            b[o] = v & 0xFF;
            b[o + 1] = (v >> 8) & 0xFF;
            b[o + 2] = (v >> 16) & 0xFF;
        }
    return b;
}

Origin OriginAt(const Bytes& frame, int w, int h, int c, int r) {
    size_t o = Offset(w, h, c, r);
    uint32_t v = frame[o] | (frame[o + 1] << 8) | (frame[o + 2] << 16);
    Origin org;
    org.pic = static_cast<int>(v >> 20);
    org.y = static_cast<int>((v >> 10) & 0x3FF);
    org.x = static_cast<int>(v & 0x3FF);
    // A kFill pixel decodes to id 10, so it comes back as the empty origin.
    if (org.pic != kFrom && org.pic != kTo) org = Origin{};
    return org;
}

Bytes Noise(int w, int h, unsigned seed) {
    Bytes b(static_cast<size_t>(w) * h * 3);
    // Unsigned wraparound keeps the sequence identical for a given seed.
    uint32_t s = seed * 2654435761u + 1;
    for (BYTE& v : b) {
        s = s * 1664525u + 1013904223u;
        v = static_cast<BYTE>(s >> 24);
    }
    return b;
}

std::string FirstDifference(const Bytes& a, const Bytes& b, int w, int h) {
    if (a.size() != b.size()) return "sizes differ";
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            size_t o = Offset(w, h, c, r);
            if (a[o] != b[o] || a[o + 1] != b[o + 1] || a[o + 2] != b[o + 2]) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel (%d, %d): %02x%02x%02x vs %02x%02x%02x", c, r, a[o + 2],
                              a[o + 1], a[o], b[o + 2], b[o + 1], b[o]);
                return text;
            }
        }
    return "";
}

}  // namespace transitions_test
