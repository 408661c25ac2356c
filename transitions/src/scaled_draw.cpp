// Nearest-neighbour scaled drawing with explicit clipping.
#include "scaled_draw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "numeric.h"

namespace transitions {

namespace {

// dest pixels i0 ... i1 - 1 of a mapped row from the source columns cols[i].
inline void Gather(BYTE* d, const BYTE* srow, const int* cols, size_t i0, size_t i1) {
    // cols must already hold valid source columns, as nothing is checked here; i counts pixels in
    // both the map and dest.
    for (size_t i = i0; i < i1; ++i) {
        const BYTE* s = srow + static_cast<size_t>(cols[i]) * 3;
        BYTE* o = d + i * 3;
        o[0] = s[0];
        o[1] = s[1];
        o[2] = s[2];
    }
}

}  // namespace

void DrawScaled(const Frame& f, const BYTE* src, int dx, int dy, int w, int h, float rx, float ry, int sx0, int sy0,
                int kOff, int jOff, const DrawHole& hole) {
    if (w <= 0 || h <= 0) return;
    // Column map of the visible part of the box: destination columns
    // [colStart, colStart + n) take source columns cols[0 .. n).
    thread_local std::vector<int> cols;
    // The vector keeps its storage between calls on a thread, so the previous map has to be
    // dropped first.
    cols.clear();
    int kEnd = std::min(w, f.w);
    int colStart = -1;
    for (int k = 0; k < kEnd; ++k) {
        int64_t c = static_cast<int64_t>(dx) + k;
        if (c < 0) continue;
        if (c >= f.w) break;
        int64_t s = static_cast<int64_t>(sx0) + ScaleIndex(k + kOff, rx);
        // Source columns are checked while the map is built, so the row loops can copy without
        // testing each pixel.
        if (s < 0 || s >= f.w) break;
        if (cols.empty()) colStart = static_cast<int>(c);
        else if (colStart + static_cast<int64_t>(cols.size()) != c) break;
        cols.push_back(static_cast<int>(s));
    }
    // Below this point colStart and cols.front() are valid, which the row loop depends on.
    if (cols.empty()) return;
    const size_t n = cols.size();
    // A unit ratio maps a run of consecutive source columns: one copy per row.
    bool contiguous = true;
    // A map of 4, 5, 6 passes and 4, 4, 5 does not; a single column passes.
    for (size_t i = 1; i < n && contiguous; ++i) contiguous = cols[i] == cols[i - 1] + 1;
    // The hole's columns as map indexes [h0, h1).
    size_t h0 = static_cast<size_t>(std::clamp<int64_t>(static_cast<int64_t>(hole.x0) - colStart, 0, n));
    size_t h1 = static_cast<size_t>(std::clamp<int64_t>(static_cast<int64_t>(hole.x1) - colStart, 0, n));
    // A hole with x1 before x0 becomes empty. For colStart = 10, n = 20 and a hole over columns 15
    // to 24, h0 = 5 and h1 = 15, so indexes 0 to 4 and 15 to 19 are drawn.
    if (h1 < h0) h1 = h0;

    for (int j = 0; j < h; ++j) {
        int64_t r = static_cast<int64_t>(dy) + j;
        if (j >= f.h || r < 0 || r >= f.h) break;
        int64_t sr = static_cast<int64_t>(sy0) + ScaleIndex(j + jOff, ry);
        // Unlike a column, a row whose source lies outside the picture is skipped on its own, and
        // later rows are still tried.
        if (sr < 0 || sr >= f.h) continue;
        BYTE* d = f.DestPixel(colStart, static_cast<int>(r));
        const BYTE* srow = f.Row(src, static_cast<int>(sr));
        const bool inHole = r >= hole.y0 && r < hole.y1 && h1 > h0;
        if (contiguous) {
            const BYTE* s = srow + static_cast<size_t>(cols.front()) * 3;
            if (!inHole) {
                std::memcpy(d, s, n * 3);
            } else {
                std::memcpy(d, s, h0 * 3);
                // Source and destination advance by the same h1 only because the map is
                // contiguous.
                std::memcpy(d + h1 * 3, s + h1 * 3, (n - h1) * 3);
            }
            continue;
        }
        if (!inHole) {
            Gather(d, srow, cols.data(), 0, n);
        } else {
            Gather(d, srow, cols.data(), 0, h0);
            Gather(d, srow, cols.data(), h1, n);
        }
    }
}

void DrawStretchedCentred(const Frame& f, const BYTE* src, int w, int h, const DrawHole& hole) {
    if (w <= 0 || h <= 0) return;
    // The sizes are limited before position and ratio are worked out, so that both describe the
    // same box.
    w = LimitSize(w);
    h = LimitSize(h);
    DrawScaled(f, src, Cen(f.w - w), Cen(f.h - h), w, h, FloatRatio(f.w, w), FloatRatio(f.h, h), 0, 0, 0, 0, hole);
}

DrawHole StretchedCentredBox(const Frame& f, int w, int h) {
    DrawHole box;
    if (w <= 0 || h <= 0 || w > f.w || h > f.h) return box;
    // The position uses the same Cen expressions as DrawStretchedCentred, so the box can serve as
    // the hole for a picture that is drawn there. Empty sizes and sizes beyond the frame return
    // the DrawHole as constructed.
    box.x0 = Cen(f.w - w);
    box.y0 = Cen(f.h - h);
    box.x1 = std::min(box.x0 + w, f.w);
    box.y1 = std::min(box.y0 + h, f.h);
    return box;
}

void StretchPixelRect(const Frame& f, const BYTE* src, int x0, int y0, int x1, int y1, int w, int h, int dx, int dy) {
    // Negative sizes pass this test and are turned away by DrawScaled; max(w, 1) keeps the
    // divisions below valid until then.
    if (w == 0 || h == 0) return;
    // An empty or reversed source rectangle counts as one pixel.
    int64_t sw = std::max<int64_t>(static_cast<int64_t>(x1) - x0, 1);
    int64_t sh = std::max<int64_t>(static_cast<int64_t>(y1) - y0, 1);
    // The ratio is source pixels per drawn pixel: 30 columns drawn 60 wide give 0.5.
    float rx = static_cast<float>(sw) / static_cast<float>(std::max(w, 1));
    float ry = static_cast<float>(sh) / static_cast<float>(std::max(h, 1));
    DrawScaled(f, src, dx, dy, w, h, rx, ry, x0, y0);
}

}  // namespace transitions
