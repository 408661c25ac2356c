// The tapered face of the door, flip, slab and cube effects.
#include "tapered_face.h"

#include <algorithm>
#include <cstring>

#include "numeric.h"

namespace transitions {

// Draws a picture as a tapered panel by giving each line its own inset, length and source step.
// DrawTaperedFace works these out with LineParameter, collects them as FaceLine records and passes
// them to DrawFaceLines, which sends rows one at a time to DrawFaceLine but handles columns
// itself, walking all of them together down the frame. The two work vectors are kept per thread to
// reuse their memory, so their contents mean nothing between calls.
double LineParameter(int64_t i, int64_t n) {
    double t = static_cast<double>(std::max<int64_t>(i, 1)) / static_cast<double>(std::max<int64_t>(n, 1));
    return (t < 0 || t > 1) ? 1.0 : t;
}

void DrawFaceLine(const Frame& f, const BYTE* pic, bool columns, int line, int64_t start, int64_t len, int srcLine,
                  int64_t a0, float g) {
    const int64_t alongSize = columns ? f.h : f.w;
    // A line that starts outside the picture is dropped whole, not clipped, since its very first
    // pixel already ends it.
    if (len <= 0 || start < 0 || start >= alongSize) return;
    len = std::min<int64_t>(len, alongSize - start);
    if (!columns) {
        BYTE* d = f.DestPixel(static_cast<int>(start), line);
        const BYTE* srow = f.Row(pic, srcLine);
        // At a step of exactly 1 the source pixels are adjacent, so the row becomes one block of
        // three bytes per pixel, cut at the right edge of source and destination alike.
        if (g == 1.0f) {
            // Consecutive source pixels: one copy up to the first outside.
            if (a0 < 0 || a0 >= f.w) return;
            int64_t n = std::min<int64_t>(len, f.w - a0);
            std::memcpy(d, srow + a0 * 3, static_cast<size_t>(n) * 3);
            return;
        }
        for (int64_t k = 0; k < len; ++k) {
            int64_t s = a0 + ScaleIndex(static_cast<int>(k), g);
            if (s < 0 || s >= f.w) return;
            const BYTE* sp = srow + s * 3;
            d[0] = sp[0];
            d[1] = sp[1];
            d[2] = sp[2];
            d += 3;
        }
        return;
    }
    for (int64_t k = 0; k < len; ++k) {
        int64_t s = a0 + ScaleIndex(static_cast<int>(k), g);
        if (s < 0 || s >= f.h) return;
        CopyPixel(f, pic, line, static_cast<int>(start + k), srcLine, static_cast<int>(s));
    }
}

void DrawFaceLines(const Frame& f, const BYTE* pic, bool columns, const std::vector<FaceLine>& lines) {
    if (!columns) {
        for (const FaceLine& l : lines) DrawFaceLine(f, pic, false, l.line, l.start, l.len, l.srcLine, l.a0, l.g);
        return;
    }
    // Each column's drawn run [start, start + n): cut where the destination
    // or the (never decreasing) source row first leaves the picture.
    thread_local std::vector<int64_t> runs;
    // A run of 0 marks a column that is not drawn; the columns rejected below simply keep it.
    runs.assign(lines.size(), 0);
    int64_t top = f.h, bottom = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const FaceLine& l = lines[i];
        if (l.len <= 0 || l.start < 0 || l.start >= f.h || l.a0 < 0 || l.a0 >= f.h) continue;
        // In a frame 100 rows high, a column with len 60, a0 0 and g 2 would read row 100 at k =
        // 50, so n is walked back to 50, whose last pixel reads row 98.
        int64_t n = std::min<int64_t>(l.len, f.h - l.start);
        while (n > 0 && l.a0 + ScaleIndex(static_cast<int>(n - 1), l.g) >= f.h) --n;
        runs[i] = n;
        top = std::min(top, l.start);
        bottom = std::max(bottom, l.start + n);
    }
    for (int64_t y = top; y < bottom; ++y) {
        BYTE* drow = f.DestRow(static_cast<int>(y));
        // Columns are visited in list order within each row, so where two share a pixel the later
        // one still wins.
        for (size_t i = 0; i < lines.size(); ++i) {
            const FaceLine& l = lines[i];
            const int64_t k = y - l.start;
            if (k < 0 || k >= runs[i]) continue;
            // k and g are small and not negative: round(k g) without the
            // saturating helper.
            const int64_t s = l.a0 + static_cast<int64_t>(static_cast<double>(k) * static_cast<double>(l.g) + 0.5);
            const BYTE* sp = f.Pixel(pic, l.srcLine, static_cast<int>(s));
            BYTE* dp = drow + static_cast<size_t>(l.line) * 3;
            dp[0] = sp[0];
            dp[1] = sp[1];
            dp[2] = sp[2];
        }
    }
}

void DrawTaperedFace(const Frame& f, const TaperedFace& face) {
    thread_local std::vector<FaceLine> lines;
    lines.clear();
    if (face.n <= 0) return;
    const int64_t acrossSize = face.columns ? f.w : f.h;
    const float gAcross =
        static_cast<float>(std::max<int64_t>(face.acrossLen, 1)) / static_cast<float>(std::max<int64_t>(face.n, 1));
    const float alongLen1 = static_cast<float>(std::max<int64_t>(face.alongLen, 1));
    for (int64_t r = 0; r < face.n; ++r) {
        int64_t line = face.lineStart + r;
        int64_t srcLine = face.c0 + RoundSat(static_cast<double>(r) * static_cast<double>(gAcross));
        if (line < 0 || line >= acrossSize || srcLine < 0 || srcLine >= acrossSize) break;
        double t = LineParameter(r, face.n);
        double d = face.insetGrows ? face.K * t : face.K * (1 - t);
        int64_t len = RoundSat(face.F - 2 * d);
        if (len >= face.skipLenAtLeast) continue;
        float g = alongLen1 / static_cast<float>(std::max<int64_t>(len, 1));
        lines.push_back(
            {static_cast<int>(line), face.alongStart + RoundSat(d), len, static_cast<int>(srcLine), face.a0, g});
    }
    DrawFaceLines(f, face.pic, face.columns, lines);
}

}  // namespace transitions
