#pragma once
// A view of the three pictures of one render: width, height, bottom-up rows of
// exactly w * 3 bytes. Rows are addressed from the top.
#include <cstddef>
#include <cstring>

#include "win32/types.h"

namespace transitions {

struct Frame {
    int w = 0;
    int h = 0;
    const BYTE* from = nullptr;
    const BYTE* to = nullptr;
    BYTE* dest = nullptr;

    size_t RowBytes() const { return static_cast<size_t>(w) * 3; }
    size_t Bytes() const { return RowBytes() * static_cast<size_t>(h); }
    size_t RowOffset(int r) const { return static_cast<size_t>(h - 1 - r) * RowBytes(); }

    BYTE* DestRow(int r) const { return dest + RowOffset(r); }
    const BYTE* Row(const BYTE* pic, int r) const { return pic + RowOffset(r); }
    BYTE* DestPixel(int c, int r) const { return DestRow(r) + static_cast<size_t>(c) * 3; }
    const BYTE* Pixel(const BYTE* pic, int c, int r) const { return Row(pic, r) + static_cast<size_t>(c) * 3; }

    bool InCol(int c) const { return c >= 0 && c < w; }
    bool InRow(int r) const { return r >= 0 && r < h; }
    bool Inside(int c, int r) const { return InCol(c) && InRow(r); }
};

// dest = picture, every pixel.
inline void CopyPicture(const Frame& f, const BYTE* pic) { std::memcpy(f.dest, pic, f.Bytes()); }

// dest pixels [c0, c1) of row r from the same pixels of pic; clipped.
inline void CopySpan(const Frame& f, const BYTE* pic, int r, int c0, int c1) {
    if (!f.InRow(r)) return;
    if (c0 < 0) c0 = 0;
    if (c1 > f.w) c1 = f.w;
    if (c0 >= c1) return;
    size_t off = f.RowOffset(r) + static_cast<size_t>(c0) * 3;
    std::memcpy(f.dest + off, pic + off, static_cast<size_t>(c1 - c0) * 3);
}

// dest rows [r0, r1) from the same rows of pic; clipped.
inline void CopyRows(const Frame& f, const BYTE* pic, int r0, int r1) {
    if (r0 < 0) r0 = 0;
    if (r1 > f.h) r1 = f.h;
    for (int r = r0; r < r1; ++r) std::memcpy(f.DestRow(r), f.Row(pic, r), f.RowBytes());
}

// dest rectangle [c0, c1) x [r0, r1) from the same pixels of pic; clipped.
inline void CopyBox(const Frame& f, const BYTE* pic, int c0, int r0, int c1, int r1) {
    if (r0 < 0) r0 = 0;
    if (r1 > f.h) r1 = f.h;
    for (int r = r0; r < r1; ++r) CopySpan(f, pic, r, c0, c1);
}

inline void CopyPixel(const Frame& f, const BYTE* pic, int dc, int dr, int sc, int sr) {
    const BYTE* s = f.Pixel(pic, sc, sr);
    BYTE* d = f.DestPixel(dc, dr);
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

// A move: every dest pixel (x, y) of the rectangle [c0, c1) x [r0, r1) takes
// pic pixel (x - dx, y - dy), wherever both pixels lie in the frame.
void CopyMoved(const Frame& f, const BYTE* pic, int c0, int r0, int c1, int r1, int dx, int dy);

// Fills every pixel with a COLORREF (red in the pixel's third byte).
void FillColor(const Frame& f, COLORREF color);

// True when progress is exactly an end of the transition; such frames show
// exactly the source (0) or the target (1) picture.
inline bool AtStart(double p) { return p == 0.0; }
inline bool AtEnd(double p) { return p == 1.0; }

// Copies from at progress 0 and to at progress 1; true when it did.
inline bool EndState(const Frame& f, double p) {
    if (AtStart(p)) {
        CopyPicture(f, f.from);
        return true;
    }
    if (AtEnd(p)) {
        CopyPicture(f, f.to);
        return true;
    }
    return false;
}

}  // namespace transitions
