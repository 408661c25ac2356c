// Flip ("Rotate" of the FX group), slab ("Rotate" of the 3D group) and
// revolving cube: pictures turned in depth, drawn as tapered faces on a plain
// background.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "family_support.h"
#include "renders_families.h"
#include "tapered_face.h"

namespace transitions {

namespace {

// False covers every code that is not left or right, even a non-edge one, so the renders test
// IsEdgeCode before they rely on the answer.
bool IsColumnCode(LONG d) { return d == TRANS_DIR_RIGHT || d == TRANS_DIR_LEFT; }

// A face of the whole picture: n lines from lineStart, centred lines of full
// length F starting at alongStart, inset K * t or K * (1 - t).
void WholeFace(const Frame& f, const BYTE* pic, bool columns, int64_t n, int64_t lineStart, double F,
               int64_t alongStart, double K, bool grows) {
    TaperedFace face;
    face.pic = pic;
    face.columns = columns;
    // In column form the axes swap: each line runs down the height and the lines are counted
    // across the width.
    face.alongLen = columns ? f.h : f.w;
    face.acrossLen = columns ? f.w : f.h;
    face.F = F;
    face.alongStart = alongStart;
    face.lineStart = lineStart;
    face.n = n;
    face.K = K;
    face.insetGrows = grows;
    DrawTaperedFace(f, face);
}

// The grey side of the slab (red, green and blue 78) in line space: L is the
// length of the lines (W for row forms), q the side's own progress.
void SlabSide(const Frame& f, bool columns, double q, int64_t y0) {
    const int64_t L = columns ? f.h : f.w;
    const int64_t across = columns ? f.w : f.h;
    int64_t e, n;
    double u;
    // The side is thickest and shortest at q = 0.5, with 24 lines of half length, and thins to
    // nothing towards q = 0 and q = 1 while e returns to L. For L = 400 and q = 0.25, e is 300, u
    // is 0.5 and n is 12.
    if (q <= 0.5) {
        e = RoundSat((1 - q) * L);
        u = 2 * q;
        n = RoundSat(24 * u);
    } else {
        e = RoundSat(q * L);
        u = 2 * q - 1;
        n = RoundSat(24 * (1 - u));
    }
    const int64_t m = (L - e + 1) / 2;
    for (int64_t i = 0; i < n; ++i) {
        int64_t line = y0 + i;
        if (line < 0 || line >= across) return;
        double t = LineParameter(i, n);
        // The inset o is taken off both ends, which keeps the line centred. The tapered end
        // changes at q = 0.5, where both forms give o = 0, so the shape does not jump.
        double o = q <= 0.5 ? 0.13 * e * (1 - u) * (1 - t) : 0.13 * e * u * t;
        int64_t a = std::max<int64_t>(m + RoundSat(o), 0);
        int64_t b = std::min<int64_t>(m + RoundSat(o) + RoundSat(e - 2 * o), L);
        for (int64_t k = a; k < b; ++k) {
            BYTE* px = columns ? f.DestPixel(static_cast<int>(line), static_cast<int>(k))
                               : f.DestPixel(static_cast<int>(k), static_cast<int>(line));
            px[0] = px[1] = px[2] = 78;
        }
    }
}

// The slab's front face in line space (S the length of the lines, T the line
// count of the whole picture).
void SlabFace(const Frame& f, bool columns, const BYTE* A, const BYTE* B, double q, int64_t off) {
    const int64_t L = columns ? f.h : f.w;
    const int64_t T = columns ? f.w : f.h;
    const BYTE* S;
    double h;
    int64_t g, fl;
    // Up to q = 0.5 picture A folds away, then B unfolds. For T = 200, L = 400 and q = 0.25, h is
    // 0.5, leaving g = 100 lines of length fl = 300.
    if (q <= 0.5) {
        S = A;
        h = 2 * q;
        g = RoundSat((1 - h) * T);
        fl = RoundSat((1 - q) * L);
    } else {
        S = B;
        h = 2 * q - 1;
        g = RoundSat(h * T);
        fl = RoundSat(q * L);
    }
    // At q = 0.5 the face is edge on and has no lines; only the side shows.
    if (g <= 0) return;
    // Centres the face, then shifts it by off to make room for the side. The margin is at least 1,
    // even when g equals T.
    const int64_t start = off + (std::max<int64_t>(T - g, 1) + 1) / 2;
    const int64_t u = (std::max<int64_t>(L - fl, 1) + 1) / 2;
    if (q <= 0.5) WholeFace(f, S, columns, g, start, static_cast<double>(fl), u, 0.2 * fl * h, false);
    else WholeFace(f, S, columns, g, start, static_cast<double>(fl), u, 0.2 * fl * (1 - h), true);
}

}  // namespace

int RenderFlip(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    CopyPicture(f, f.from);
    // Progress beyond 1 and codes that are not edges leave the outgoing picture in place.
    if (p <= 0 || p > 1 || !IsEdgeCode(s.direction)) return 1;
    if (AtEnd(p)) {
        CopyPicture(f, f.to);
        return 1;
    }
    FillColor(f, s.bgcolor);
    const bool firstHalf = p <= 0.5;
    const double q = firstHalf ? 2 * p : 2 * p - 1;
    const BYTE* S = firstHalf ? f.from : f.to;
    const bool columns = IsColumnCode(s.direction);
    const int64_t across = columns ? f.w : f.h;
    const int64_t sLines = RoundSat(std::fabs(1 - 2 * p) * across);
    const int64_t start = (std::max<int64_t>(across - sLines, 1) + 1) / 2;
    const double F = columns ? f.h : f.w;
    const double K = 0.2 * F * (firstHalf ? q : 1 - q);
    // Whether the inset grows with t (the far end recedes) in this half.
    bool grows;
    // The receding end swaps at half way, when S changes to the incoming picture.
    switch (s.direction) {
        case TRANS_DIR_UP:
            grows = !firstHalf;
            break;
        case TRANS_DIR_DOWN:
            grows = firstHalf;
            break;
        case TRANS_DIR_RIGHT:
            grows = firstHalf;
            break;
        default:
            grows = !firstHalf;
            break;
    }
    WholeFace(f, S, columns, sLines, start, F, 0, K, grows);
    return 1;
}

int RenderSlab(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    CopyPicture(f, f.from);
    if (p <= 0 || p > 1) return 1;
    // A code that is not an edge skips this exit, so even at progress 1 it gets the plain
    // background below.
    if (IsEdgeCode(s.direction) && AtEnd(p)) {
        CopyPicture(f, f.to);
        return 1;
    }
    FillColor(f, s.bgcolor);
    if (!IsEdgeCode(s.direction)) return 1;
    const bool columns = IsColumnCode(s.direction);
    const double T = columns ? f.w : f.h;
    // These directions pass 1 - p and swap the pictures, so SlabFace still picks the outgoing one
    // in the first half.
    if (s.direction == TRANS_DIR_DOWN || s.direction == TRANS_DIR_RIGHT) {
        if (p < 0.5) {
            int64_t y0 = RoundSat(T * p - 48 * p);
            SlabSide(f, columns, p, y0);
            SlabFace(f, columns, f.to, f.from, 1 - p, RoundSat(y0 - (T * p - 48 * p) - 2));
        } else {
            int64_t y0 = RoundSat(T * p - 24 * (2 - 2 * p));
            SlabSide(f, columns, p, y0);
            SlabFace(f, columns, f.to, f.from, 1 - p, y0 - RoundSat(T * p));
        }
    } else {
        if (p <= 0.5) {
            int64_t y0 = static_cast<int64_t>(T) - RoundSat(T * p) - RoundSat(24 * p);
            SlabSide(f, columns, 1 - p, y0);
            SlabFace(f, columns, f.from, f.to, p, y0 - RoundSat((1 - p) * T));
        } else {
            int64_t y0 = TruncSat(T * (1 - p) - 12 * (2 - 2 * p) + 1.5);
            SlabSide(f, columns, 1 - p, y0);
            SlabFace(f, columns, f.from, f.to, p, RoundSat(y0 - (T * (1 - p) - 24 * (2 - 2 * p)) - 1));
        }
    }
    return 1;
}

int RenderRevolvingCube(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    CopyPicture(f, f.from);
    if (p <= 0 || p > 1) return 1;
    if (IsEdgeCode(s.direction) && AtEnd(p)) {
        CopyPicture(f, f.to);
        return 1;
    }
    FillColor(f, s.bgcolor);
    const int64_t W = f.w, H = f.h;
    const double FW = static_cast<double>(W), FH = static_cast<double>(H);
    switch (s.direction) {
        case TRANS_DIR_DOWN: {
            int64_t n = RoundSat(p * H);
            WholeFace(f, f.to, false, n, 0, FW, 0, 0.2 * W * (1 - p), false);
            // Both counts can round up, as with H = 5 and p = 0.5 (3 and 3); the faces then share
            // a line and the later one wins.
            n = RoundSat((1 - p) * H);
            WholeFace(f, f.from, false, n, H - n, FW, 0, 0.2 * W * p, true);
            break;
        }
        case TRANS_DIR_UP: {
            int64_t n = RoundSat((1 - p) * H);
            WholeFace(f, f.from, false, n, 0, FW, 0, 0.2 * W * p, false);
            n = RoundSat(p * H);
            WholeFace(f, f.to, false, n, H - n, FW, 0, 0.2 * W * (1 - p), true);
            break;
        }
        case TRANS_DIR_RIGHT: {
            // k equals the incoming face's column count, so the outgoing face starts exactly where
            // that one ends. Both insets are smallest at this shared edge.
            int64_t k = RoundSat(p * W), n = RoundSat((1 - p) * W);
            WholeFace(f, f.from, true, n, k, FH, 0, 0.2 * H * p, true);
            n = RoundSat(p * W);
            WholeFace(f, f.to, true, n, 0, FH, 0, 0.2 * H * (1 - p), false);
            break;
        }
        case TRANS_DIR_LEFT: {
            int64_t k = RoundSat((1 - p) * W), n = RoundSat(p * W);
            WholeFace(f, f.to, true, n, k, FH, 0, 0.2 * H * (1 - p), true);
            n = RoundSat((1 - p) * W);
            WholeFace(f, f.from, true, n, 0, FH, 0, 0.2 * H * p, false);
            break;
        }
        default:
            break;
    }
    return 1;
}

}  // namespace transitions
