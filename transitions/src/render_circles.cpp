// Circle, multicircle, tunnel and quad diagonal. Circle tests compare whole
// squared distances; each row's inside run is found exactly with an integer
// square root, so one span replaces the per-pixel test.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "numeric.h"
#include "renders.h"

namespace transitions {

namespace {

// Largest a >= 0 with a * a <= v (v >= 0).
int64_t ISqrt(int64_t v) {
    int64_t a = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (a > 0 && a * a > v) --a;
    while ((a + 1) * (a + 1) <= v) ++a;
    return a;
}

// Half-width of the run of offsets dx with dx^2 < t (t = r^2 - dy^2): the
// run is [-a, a], or empty (a < 0) when t <= 0.
int64_t InsideHalfWidth(int64_t t) { return t <= 0 ? -1 : ISqrt(t - 1); }

struct Circle {
    int64_t cx, cy, R;
};

// The circle of a w x h box: centre (trunc((w + 1) / 2), trunc((h + 1) / 2)),
// radius round(sqrt(cx^2 + cy^2)).
Circle CircleOf(int64_t w, int64_t h) {
    Circle c;
    c.cx = (w + 1) / 2;
    c.cy = (h + 1) / 2;
    c.R = RoundSat(std::sqrt(static_cast<double>(c.cx * c.cx + c.cy * c.cy)));
    return c;
}

int64_t Square(int64_t v) { return v * v; }

// A radius from R and a position, limited so its square stays in range.
int64_t RadiusAt(int64_t R, double q) {
    return std::min<int64_t>(std::llabs(RoundSat(static_cast<double>(R) * q)), 2000000000);
}

}  // namespace

int RenderCircle(const Frame& f, const TransSettings& s, double p) {
    const LONG dir = s.direction;
    if (dir != TRANS_DIR_OUT && dir != TRANS_DIR_DOWN_RIGHT) return 1;
    // At full radius the corners of some sizes stay outside the circle; the
    // ends of the transition are the pictures themselves.
    if (EndState(f, p)) return 1;
    Oriented o = Orient(f, s, p);
    CopyPicture(f, o.B);
    const int W = f.w, H = f.h;
    if (dir == TRANS_DIR_OUT) {
        Circle c = CircleOf(W, H);
        const int64_t r2 = Square(RadiusAt(c.R, o.q));
        for (int y = 0; y < H; ++y) {
            int64_t a = InsideHalfWidth(r2 - Square(y - c.cy));
            if (a < 0) {
                CopySpan(f, o.A, y, 0, W);
                continue;
            }
            // Outside the run [cx - a, cx + a] the pixels get A.
            CopySpan(f, o.A, y, 0, static_cast<int>(std::clamp<int64_t>(c.cx - a, 0, W)));
            CopySpan(f, o.A, y, static_cast<int>(std::clamp<int64_t>(c.cx + a + 1, 0, W)), W);
        }
    } else {
        const int64_t r = std::min<int64_t>(std::llabs(RoundSat(2.0 * W * o.q)), 2000000000);
        const int64_t r2 = r * r;
        for (int y = 0; y < H; ++y) {
            int64_t a = InsideHalfWidth(r2 - Square(y));
            // Inside: x in [0, a]; the rest gets A.
            CopySpan(f, o.A, y, static_cast<int>(std::clamp<int64_t>(a + 1, 0, W)), W);
        }
    }
    return 1;
}

int RenderMulticircle(const Frame& f, const TransSettings& s, double p) {
    // At full radius each cell's corner pixel stays outside; the last frame
    // is the incoming picture.
    if (AtEnd(p)) {
        CopyPicture(f, f.to);
        return 1;
    }
    CopyPicture(f, f.to);
    const int W = f.w, H = f.h;
    const int64_t cw = std::max<LONG>(s.horzlines, 1), ch = std::max<LONG>(s.vertlines, 1);
    Circle c = CircleOf(cw, ch);
    const int64_t r2 = Square(RadiusAt(c.R, p));
    // Cells tile the picture from its top-left corner; a pixel's offsets in
    // its cell are its position modulo the cell size.
    for (int y = 0; y < H; ++y) {
        int64_t j = y % ch;
        int64_t a = InsideHalfWidth(r2 - Square(j - c.cy));
        if (a < 0) {
            CopySpan(f, f.from, y, 0, W);
            continue;
        }
        // Per cell, offsets i outside [cx - a, cx + a] show `from`.
        int64_t inLo = c.cx - a, inHi = c.cx + a;  // inclusive
        for (int64_t x0 = 0; x0 < W; x0 += cw) {
            int64_t lo = x0 + std::clamp<int64_t>(inLo, 0, cw);
            int64_t hi = x0 + std::clamp<int64_t>(inHi + 1, 0, cw);
            CopySpan(f, f.from, y, static_cast<int>(x0), static_cast<int>(std::min<int64_t>(lo, W)));
            if (hi < x0 + cw)
                CopySpan(f, f.from, y, static_cast<int>(std::min<int64_t>(hi, W)),
                         static_cast<int>(std::min<int64_t>(x0 + cw, W)));
        }
    }
    return 1;
}

int RenderTunnel(const Frame& f, const TransSettings& s, double p) {
    const LONG dir = s.direction;
    const bool handled = dir >= TRANS_DIR_DOWN && dir <= TRANS_DIR_LEFT;
    // The round half leaves its corners at full radius; the ends of the
    // transition are the pictures themselves.
    if (handled && EndState(f, p)) return 1;
    Oriented o = Orient(f, s, p);
    CopyPicture(f, o.A);
    if (!handled) return 1;
    const int W = f.w, H = f.h;
    Circle c = CircleOf(W, H);
    const int64_t r = RadiusAt(c.R, o.q) * (RoundSat(static_cast<double>(c.R) * o.q) < 0 ? -1 : 1);
    const int64_t r2 = r * r;
    // Round half: pixels strictly inside the circle within the half.
    for (int y = 0; y < H; ++y) {
        if (dir == TRANS_DIR_UP && y >= c.cy) continue;
        if (dir == TRANS_DIR_DOWN && y < c.cy) continue;
        int64_t a = InsideHalfWidth(r2 - Square(y - c.cy));
        if (a < 0) continue;
        int64_t lo = c.cx - a, hi = c.cx + a + 1;
        if (dir == TRANS_DIR_LEFT) hi = std::min(hi, c.cx);
        if (dir == TRANS_DIR_RIGHT) lo = std::max(lo, c.cx);
        CopySpan(f, o.B, y, static_cast<int>(std::clamp<int64_t>(lo, 0, W)),
                 static_cast<int>(std::clamp<int64_t>(hi, 0, W)));
    }
    // Square half.
    int64_t l, t, rr, b;
    switch (dir) {
        case TRANS_DIR_UP:
            l = c.cx - r;
            rr = c.cx + r;
            t = c.cy;
            b = c.cy + r;
            break;
        case TRANS_DIR_DOWN:
            l = c.cx - r;
            rr = c.cx + r;
            t = c.cy - r;
            b = c.cy;
            break;
        case TRANS_DIR_LEFT:
            l = c.cx;
            rr = c.cx + r;
            t = c.cy - r;
            b = c.cy + r;
            break;
        default:
            l = c.cx - r;
            rr = c.cx;
            t = c.cy - r;
            b = c.cy + r;
            break;
    }
    CopyBox(f, o.B, static_cast<int>(std::clamp<int64_t>(l, 0, W)), static_cast<int>(std::clamp<int64_t>(t, 0, H)),
            static_cast<int>(std::clamp<int64_t>(rr, 0, W)), static_cast<int>(std::clamp<int64_t>(b, 0, H)));
    return 1;
}

int RenderQuadDiagonal(const Frame& f, const TransSettings& s, double p) {
    CopyPicture(f, f.from);
    // A triangle of size 0 still holds its corner pixel; progress 0 is the
    // outgoing picture.
    if (AtStart(p)) return 1;
    const int W = f.w, H = f.h;
    const int hx = UpperHalf(W), hy = UpperHalf(H);
    const double S = static_cast<double>(W) + H;
    const int k = p < 0.5 ? RoundSat(S * p) : RoundSat(S * (p - 0.5));
    const bool second = p >= 0.5;
    // Pair 1: upper-right and lower-left; pair 2: upper-left and lower-right.
    const bool pair1First = s.invert == 0;
    for (int j = 0; j < hy; ++j) {
        int above = hy - 1 - j, below = hy + j;
        // Triangle: i + j <= k, i in [0, hx).
        int64_t n = std::clamp<int64_t>(static_cast<int64_t>(k) - j + 1, 0, hx);
        int nFirst = second ? hx : static_cast<int>(n);
        int nSecond = second ? static_cast<int>(n) : 0;
        int nP1 = pair1First ? nFirst : nSecond;
        int nP2 = pair1First ? nSecond : nFirst;
        CopySpan(f, f.to, above, hx, hx + nP1);  // upper-right
        CopySpan(f, f.to, below, hx - nP1, hx);  // lower-left
        CopySpan(f, f.to, above, hx - nP2, hx);  // upper-left
        CopySpan(f, f.to, below, hx, hx + nP2);  // lower-right
    }
    return 1;
}

}  // namespace transitions
