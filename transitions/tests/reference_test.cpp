// The span-based renders against straightforward per-pixel versions of
// their rules, byte for byte, at many sizes and positions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "numeric.h"
#include "test_pictures.h"
#include "transitions/trans_catalogue.h"
#include "transitions/trans_render.h"

using namespace transitions_test;
using transitions::RoundSat;
using transitions::TruncSat;

namespace {

// The three pictures of a reference render, addressed as the rules are.
struct Ref {
    // Refers to the caller's pictures without owning them. Rules read from and to and write dest,
    // which starts as noise, so a rule that returns early leaves that noise standing.
    int W, H;
    const Bytes& from;
    const Bytes& to;
    Bytes& dest;
    bool In(long long c, long long r) const { return c >= 0 && c < W && r >= 0 && r < H; }
    // Copies a pixel between two different places with no bounds check; the rule has to keep both
    // positions inside the picture.
    void Set(long long c, long long r, const Bytes& pic, long long sc, long long sr) {
        for (int i = 0; i < 3; ++i) dest[Offset(W, H, (int)c, (int)r) + i] = pic[Offset(W, H, (int)sc, (int)sr) + i];
    }
    // Copies a pixel to its own place and drops positions outside the picture. The rules below
    // rely on this when their loops run one row or column past the edge.
    void Take(long long c, long long r, const Bytes& pic) {
        if (In(c, r)) Set(c, r, pic, c, r);
    }
    void Copy(const Bytes& pic) { dest = pic; }
};

using RefFn = std::function<void(Ref&, const TransSettings&, double)>;

const int kSizes[][2] = {{1, 1}, {2, 2}, {3, 5}, {6, 3}, {17, 13}, {40, 30}, {61, 47}};
// The values crowd around the points where rules switch: 0.01, the quarters, 0.5 with 0.499 and
// 0.5005 beside it, and the last steps before 1.
const double kProgress[] = {0,      0.001, 0.01, 0.1,  0.2, 0.25, 0.3,  0.45,  0.499, 0.5,
                            0.5005, 0.51,  0.6,  0.75, 0.8, 0.9,  0.99, 0.995, 1};

// Runs one effect for each size, code, invert flag and progress, which is 7 * 2 * 19 = 266 frames
// for each code. The render and the reference get equal inputs, and the first differing pixel ends
// the run.
void Compare(int index, const std::vector<LONG>& codes, const RefFn& ref, LONG horz = 0, LONG vert = 0) {
    for (auto& sz : kSizes) {
        const int W = sz[0], H = sz[1];
        const Bytes from = Noise(W, H, 11), to = Noise(W, H, 12), fill = Noise(W, H, 13);
        for (LONG code : codes)
            for (LONG inv : {0, 1})
                for (double p : kProgress) {
                    TransSettings s;
                    s.direction = code;
                    s.invert = inv;
                    s.horzlines = horz;
                    s.vertlines = vert;
                    s.bgcolor = 0x336699;
                    // Both outputs start from the same noise. If one side draws a pixel that the
                    // other leaves alone, the bytes differ, so untouched pixels are tested too.
                    Bytes fast = fill, slow = fill;
                    TransRenderFrame(index, W, H, from.data(), to.data(), fast.data(), s, p);
                    Ref r{W, H, from, to, slow};
                    ref(r, s, p);
                    ASSERT_EQ(FirstDifference(fast, slow, W, H), "")
                        << "effect " << index << " " << W << "x" << H << " code " << code << " invert " << inv << " p "
                        << p;
                }
    }
}

// The hand test of one pixel.
enum HandKind { Tv, TvLe, Th, ThGt };
// Tells whether the hand has passed column k at row distance d. Tv and TvLe open from the
// vertical, Th and ThGt from the horizontal. At 30 degrees and d = 10, Tv takes k below
// round(5.77) = 6 and Th takes k from round(17.3) = 17 on.
bool Swept(HandKind kind, double phi, int d, long long k) {
    // These two guards let callers pass angles of stages that have not begun or are already over.
    // They also keep the tangent positive, so the divisions below are by a number above zero.
    if (phi <= 0) return false;
    if (phi >= 90) return true;
    double t = std::tan(phi * transitions::kPi / 180.0);
    // The pivot row counts as distance 1. With 0 its threshold would stay at 0 for every angle.
    double m = std::max(d, 1);
    switch (kind) {
        case Tv:
            return k < RoundSat(m * t);
        case TvLe:
            return k <= RoundSat(m * t);
        case Th:
            return k >= RoundSat(m / t);
        default:
            return k > RoundSat(m / t);
    }
}

// The effects run with this list draw their sweep for 12043 to 12046; the last two codes test what
// they do with a code they do not handle.
const std::vector<LONG> kEdges = {12043, 12044, 12045, 12046, 12047, 12048};
const std::vector<LONG> kAll = {12043, 12044, 12045, 12046, 12047, 12048, 12049, 12050, 12055, 0};

}  // namespace

TEST(Reference, Clock) {
    // quarter (0 AR, 1 BR, 2 BL, 3 AL), columns (0: hw + k, 1: hw - 1 - k, 2: hw - k), test, offset
    struct St {
        int quarter, cols;
        HandKind kind;
        double off;
    };
    // One row for each direction from 12043 on, with four stages of a quarter turn. Offsets are in
    // units of q = 2p, where 0.5 is 90 degrees. At p = 0.3, q is 0.6: the stage at 0 is complete,
    // the one at 0.5 stands at 18 degrees, and the later two have not begun.
    const St table[4][4] = {
        {{2, 1, Tv, 0}, {3, 2, Th, 0.5}, {0, 0, Tv, 1}, {1, 0, Th, 1.5}},
        {{0, 0, Tv, 0}, {1, 0, ThGt, 0.5}, {2, 1, Tv, 1}, {3, 1, Th, 1.5}},
        {{1, 0, ThGt, 0}, {2, 1, Tv, 0.5005}, {3, 2, Th, 1.0005}, {0, 0, Tv, 1.5005}},
        {{3, 2, Th, 0}, {0, 0, Tv, 0.5}, {1, 0, ThGt, 1.0005}, {2, 2, Tv, 1.5005}},
    };
    Compare(36, kEdges, [&](Ref& f, const TransSettings& s, double p) {
        // This comes before the direction check, so at the end even a code that is not handled
        // shows the new picture.
        if (p >= 1) return f.Copy(f.to);
        if (s.direction < 12043 || s.direction > 12046) return;
        f.Copy(f.from);
        double q = 2 * p;
        if (q < 0.01) return;
        int hw = (f.W + 1) / 2, n = (f.H + 1) / 2;
        for (const St& st : table[s.direction - 12043])
            for (int i = 0; i <= n; ++i)
                for (int k = 0; k <= hw; ++k) {
                    // Row n belongs to the quarters above and below alike, since i starts at 0 in
                    // both directions.
                    int row = (st.quarter == 0 || st.quarter == 3) ? n - i : n + i;
                    // Mode 1 starts left of column hw and mode 2 on it. For W = 17, hw is 9, so
                    // mode 1 runs down from 8 and mode 2 from 9; the surplus column is dropped by
                    // Take.
                    int col = st.cols == 0 ? hw + k : st.cols == 1 ? hw - 1 - k : hw - k;
                    if (Swept(st.kind, (q - st.off) * 180, i, k)) f.Take(col, row, f.to);
                }
    });
}

TEST(Reference, WindShieldCorner) {
    Compare(44, kAll, [&](Ref& f, const TransSettings& s, double p) {
        if (p >= 1) return f.Copy(f.to);
        LONG d = s.direction;
        if (d != 12048 && d != 12049 && d != 12050 && d != 12055) return;
        f.Copy(f.from);
        // At p = 0 the angle is already 0.9 degrees, so without this return some pixels would
        // change in the first frame.
        if (p == 0) return;
        double phi = (p / 2 + 0.005) * 180;
        bool top = d == 12048 || d == 12049, left = d == 12048 || d == 12050;
        // Codes 12048 and 12055 start from the horizontal and the other two from the vertical;
        // invert swaps this.
        bool horizontalStart = (d == 12048 || d == 12055) == (s.invert == 0);
        // j and k are distances from the pivot corner. The mirroring in Take turns the same sweep
        // toward each of the four corners.
        for (int j = 0; j < f.H; ++j)
            for (int k = 0; k < f.W; ++k)
                if (Swept(horizontalStart ? Th : Tv, phi, j, k))
                    f.Take(left ? k : f.W - 1 - k, top ? j : f.H - 1 - j, f.to);
    });
}

TEST(Reference, WhirlerAndPropeller) {
    // Walks one quarter and mirrors it. Each test decides for two opposite quarters, which makes
    // the picture symmetric under a half turn. Right columns start at cx and left ones at cx - 1,
    // so the halves share no column, while row cy is used by both.
    auto quads = [](Ref& f, auto&& upRightDownLeft, auto&& downRightUpLeft) {
        int cx = (f.W + 1) / 2, cy = (f.H + 1) / 2;
        for (int k = 0; k <= cy; ++k)
            for (int j = 0; j <= cx; ++j) {
                int m = std::max(k, 1);
                if (upRightDownLeft(m, j)) {
                    f.Take(cx + j, cy - k, f.to);
                    f.Take(cx - 1 - j, cy + k, f.to);
                }
                if (downRightUpLeft(m, j)) {
                    f.Take(cx + j, cy + k, f.to);
                    f.Take(cx - 1 - j, cy - k, f.to);
                }
            }
    };
    // The quarter pairs take turns: the first opens up to p = 0.5 and then stays full, which also
    // avoids dividing by tan(0). The second opens after that, and its 1.001 keeps the angle above
    // zero as p nears 1.
    Compare(40, {0}, [&](Ref& f, const TransSettings&, double p) {
        f.Copy(f.from);
        if (p < 0.01) return;
        if (p == 1) return f.Copy(f.to);
        int cx = (f.W + 1) / 2;
        quads(
            f, [&](int m, int j) { return j < (p < 0.5 ? RoundSat(m / std::tan((0.5 - p) * transitions::kPi)) : cx); },
            [&](int m, int j) { return p > 0.5 && j < RoundSat(m / std::tan((1.001 - p) * transitions::kPi)); });
    });
    // Both pairs open together, one from the vertical and one from the horizontal. At p = 0.5 and
    // m = 10 the first takes j below 10 and the second j from 10 on. The 0.5005 keeps the first
    // tangent above zero up to the end.
    Compare(42, {0}, [&](Ref& f, const TransSettings&, double p) {
        f.Copy(f.from);
        if (p < 0.01) return;
        if (p == 1) return f.Copy(f.to);
        quads(
            f, [&](int m, int j) { return j < RoundSat(m / std::tan((0.5005 - 0.5 * p) * transitions::kPi)); },
            [&](int m, int j) { return j >= RoundSat(m / std::tan(0.5 * p * transitions::kPi)); });
    });
}

TEST(Reference, Turner) {
    Compare(39, {0}, [&](Ref& f, const TransSettings&, double p) {
        f.Copy(f.from);
        if (p < 0.01) return;
        if (p == 1) return f.Copy(f.to);
        int cx = (f.W + 1) / 2, cy = (f.H + 1) / 2;
        // Width of the strips used in the second half. For W = 40 and p = 0.75 it is trunc(30 - 20
        // + 0.5) = 10; in the first half it is zero or negative.
        int h = TruncSat(f.W * p - cx + 0.5);
        for (int j = 0; j <= cy; ++j) {
            int lower = cy + j, upper = cy - 1 - j;
            // Ends the drawing at the first row pair that leaves the picture. The column tests do
            // not depend on j, so they can stop it at once: W = 17 at p = 0.01 gives h = -8 and cx
            // - h = 17, and the old picture stays whole.
            if (upper < 0 || upper >= f.H || cy - j < 0 || cy - j >= f.H || lower >= f.H || cx >= f.W || cx - h < 0 ||
                cx - h >= f.W)
                break;
            // From p = 0.5 on, -1 lets every k pass, so the lower right and upper left quarters
            // are filled completely.
            int L = p < 0.5 ? RoundSat(std::max(j, 1) / std::tan(p * transitions::kPi)) : -1;
            for (int k = 0; k <= cx; ++k) {
                if (k >= L) {
                    if (cx + k < f.W) f.Take(cx + k, lower, f.to);
                    if (cx - k >= 0 && cx - k < f.W) f.Take(cx - k, upper, f.to);
                }
                // The second half uncovers the other two quarters outward from the centre: h
                // columns to the right in the upper rows and h columns to the left in the lower
                // ones.
                if (p >= 0.5 && k < h && cx + k < f.W) {
                    f.Take(cx + k, upper, f.to);
                    f.Take(cx - h + k, lower, f.to);
                }
            }
        }
    });
}

TEST(Reference, CircleTunnelMulticircle) {
    // Puts the centre at the half size rounded up and returns the rounded distance from there to
    // the far corner. A 40 x 30 picture gives (20, 15) and a radius of 25.
    auto circle = [](long long w, long long h, long long& cx, long long& cy) {
        cx = (w + 1) / 2;
        cy = (h + 1) / 2;
        return (long long)RoundSat(std::sqrt((double)(cx * cx + cy * cy)));
    };
    Compare(14, kAll, [&](Ref& f, const TransSettings& s, double p) {
        // Unlike the next effect, this one leaves the destination untouched for other codes, at p
        // = 0 and p = 1 too.
        if (s.direction != 12047 && s.direction != 12048) return;
        if (p == 0) return f.Copy(f.from);
        if (p == 1) return f.Copy(f.to);
        // Invert swaps the pictures and runs time backwards, so the old picture shrinks inside the
        // circle instead of the new one growing in it.
        const Bytes& A = s.invert ? f.to : f.from;
        const Bytes& B = s.invert ? f.from : f.to;
        double q = s.invert ? 1 - p : p;
        f.Copy(B);
        long long cx, cy, R = circle(f.W, f.H, cx, cy);
        // Code 12047 grows around the centre up to the corner radius. Code 12048 grows around
        // pixel (0, 0) up to twice the width.
        long long r = s.direction == 12047 ? RoundSat(R * q) : RoundSat(2.0 * f.W * q);
        for (int y = 0; y < f.H; ++y)
            for (int x = 0; x < f.W; ++x) {
                long long dx = s.direction == 12047 ? x - cx : x, dy = s.direction == 12047 ? y - cy : y;
                // A pixel exactly on the radius still counts as outside, so with r = 0 even the
                // centre pixel shows A.
                if (r * r - dx * dx - dy * dy <= 0) f.Take(x, y, A);
            }
    });
    Compare(32, kAll, [&](Ref& f, const TransSettings& s, double p) {
        bool handled = s.direction >= 12043 && s.direction <= 12046;
        if (handled && p == 0) return f.Copy(f.from);
        if (handled && p == 1) return f.Copy(f.to);
        const Bytes& A = s.invert ? f.to : f.from;
        const Bytes& B = s.invert ? f.from : f.to;
        double q = s.invert ? 1 - p : p;
        // Codes that are not handled stop after this copy, so they show the plain outer picture,
        // chosen by invert, even at p = 0 and p = 1.
        f.Copy(A);
        if (!handled) return;
        long long cx, cy, R = circle(f.W, f.H, cx, cy);
        long long r = RoundSat(R * q);
        long long l, t, rr, b;
        for (int y = 0; y < f.H; ++y)
            for (int x = 0; x < f.W; ++x) {
                // The shape is half a disc on one side of the centre line and a box on the other.
                // For 12044 the disc lies above cy and the box reaches from cy down to cy + r.
                bool half = s.direction == 12044   ? y < cy
                            : s.direction == 12043 ? y >= cy
                            : s.direction == 12046 ? x < cx
                                                   : x >= cx;
                if (half && r * r - (x - cx) * (x - cx) - (y - cy) * (y - cy) > 0) f.Take(x, y, B);
            }
        switch (s.direction) {
            case 12044:
                l = cx - r;
                rr = cx + r;
                t = cy;
                b = cy + r;
                break;
            case 12043:
                l = cx - r;
                rr = cx + r;
                t = cy - r;
                b = cy;
                break;
            case 12046:
                l = cx;
                rr = cx + r;
                t = cy - r;
                b = cy + r;
                break;
            default:
                l = cx - r;
                rr = cx;
                t = cy - r;
                b = cy + r;
                break;
        }
        // The box excludes its right and bottom bounds. Clipping the bounds first matters because
        // r can reach well beyond the picture.
        for (long long y = std::max(t, 0LL); y < std::min(b, (long long)f.H); ++y)
            for (long long x = std::max(l, 0LL); x < std::min(rr, (long long)f.W); ++x) f.Take(x, y, B);
    });
    for (LONG cells : {1, 4, 15}) {
        Compare(
            79, {0},
            [&](Ref& f, const TransSettings& s, double p) {
                f.Copy(f.to);
                // At p = 1 the rounded radius can miss the corner pixels. A 1 x 3 cell has its
                // centre at (1, 2) and radius round(2.24) = 2, so pixel (0, 0) would keep the old
                // picture: 4 - 1 - 4 is below zero.
                if (p == 1) return;
                // horzlines and vertlines are the cell width and height in pixels here, raised to
                // at least 1.
                long long cw = std::max<LONG>(s.horzlines, 1), ch = std::max<LONG>(s.vertlines, 1);
                long long nc = RoundSat((double)f.W / cw), nr = RoundSat((double)f.H / ch);
                // Rounding can leave the last cells short of the edge. W = 61 with cells of 4
                // gives round(15.25) = 15, which covers 60 columns, so a sixteenth is added; its
                // surplus columns are dropped by the In test.
                if (nc * cw < f.W) ++nc;
                if (nr * ch < f.H) ++nr;
                long long cx, cy, R = circle(cw, ch, cx, cy);
                long long r = RoundSat(R * p);
                for (long long b = 0; b < nr; ++b)
                    for (long long a = 0; a < nc; ++a)
                        for (long long j = 0; j < ch; ++j)
                            for (long long i = 0; i < cw; ++i)
                                if (f.In(a * cw + i, b * ch + j) &&
                                    r * r - (i - cx) * (i - cx) - (j - cy) * (j - cy) <= 0)
                                    f.Take(a * cw + i, b * ch + j, f.from);
            },
            cells, cells + 2);
    }
}

TEST(Reference, QuadDiagonalTwoStepReveal) {
    Compare(35, {0}, [&](Ref& f, const TransSettings& s, double p) {
        f.Copy(f.from);
        if (p == 0) return;
        int hx = (f.W + 1) / 2, hy = (f.H + 1) / 2;
        double S = f.W + f.H;
        // The count starts again at the half, so each pair of quarters gets half the time. For 40
        // x 30, S is 70 and both p = 0.25 and p = 0.75 give k = 18.
        int k = p < 0.5 ? RoundSat(S * p) : RoundSat(S * (p - 0.5));
        for (int j = 0; j < hy; ++j)
            for (int i = 0; i < hx; ++i) {
                // A triangle growing outward from the centre, since i and j are distances from it.
                // At p = 0.5 k reaches half of W + H, enough to cover the quarter.
                bool tri = i + j <= k;
                // Pair 1 is upper right with lower left, pair 2 upper left with lower right.
                // Invert decides which of them goes first; the first stays full while the second
                // grows.
                bool pair1 = s.invert == 0 ? (p < 0.5 ? tri : true) : (p >= 0.5 && tri);
                bool pair2 = s.invert == 0 ? (p >= 0.5 && tri) : (p < 0.5 ? tri : true);
                if (pair1) {
                    f.Take(hx + i, hy - 1 - j, f.to);
                    f.Take(hx - 1 - i, hy + j, f.to);
                }
                if (pair2) {
                    f.Take(hx - 1 - i, hy - 1 - j, f.to);
                    f.Take(hx + i, hy + j, f.to);
                }
            }
    });
    Compare(13, {0}, [&](Ref& f, const TransSettings& s, double p) {
        if (p == 1) return f.Copy(f.to);
        f.Copy(f.from);
        int cw = (f.W + 1) / 2, hh = (f.H + 1) / 2;
        // Both widths grow from 0 to cw, l1 in the first half and l2 in the second. For W = 40, p
        // = 0.25 gives l1 = 30 - 20 = 10 and p = 0.75 gives l2 = 10.
        long long l1 = p < 0.5 ? std::llabs((long long)RoundSat(f.W * (p + 0.5)) - cw) : cw;
        long long l2 = std::llabs((long long)RoundSat(f.W * p) - cw);
        for (int i = 0; i < hh; ++i)
            for (int j = 0; j < cw; ++j) {
                bool first = j < l1, second = p >= 0.5 && j < l2;
                bool ulLr = s.invert == 0 ? first : second, urLl = s.invert == 0 ? second : first;
                if (ulLr) {
                    f.Take(cw - 1 - j, i, f.to);
                    f.Take(cw + j, hh + i, f.to);
                }
                if (urLl) {
                    f.Take(cw + j, i, f.to);
                    f.Take(cw - 1 - j, hh + i, f.to);
                }
            }
    });
    Compare(12, {0}, [&](Ref& f, const TransSettings&, double p) {
        f.Copy(f.from);
        int cw = (f.W + 1) / 2, hh = (f.H + 1) / 2;
        // Progress within the current quarter of the run. Each boundary belongs to the stage that
        // ends there, so p = 0.25 gives m = 1 and a complete first quarter, not m = 0 of the next.
        double m = p <= 0.25 ? 4 * p : p <= 0.5 ? 4 * (p - 0.25) : p <= 0.75 ? 4 * (p - 0.5) : 4 * (p - 0.75);
        for (int i = 0; i < hh; ++i)
            for (int j = 0; j < cw; ++j) {
                // The quarters follow one another clockwise from the upper left, by columns, rows,
                // columns and rows. At p = 0.3 on 40 x 30, m is 0.2: the upper left is full and
                // the upper right shows 3 of its 15 rows.
                int t1 = p > 0.25 ? cw : RoundSat(cw * m);
                if (j < t1) f.Take(cw - 1 - j, i, f.to);
                if (p > 0.25 && i < (p > 0.5 ? hh : RoundSat(hh * m))) f.Take(cw + j, hh - 1 - i, f.to);
                if (p > 0.5 && j < (p <= 0.75 ? RoundSat(cw * m) : cw)) f.Take(cw + j, hh + i, f.to);
                if (p > 0.75 && p <= 1 && i < RoundSat(hh * m)) f.Take(j, hh + i, f.to);
            }
    });
}

TEST(Reference, FourCornersWipeAndSlide) {
    Compare(22, {12048, 12049}, [&](Ref& f, const TransSettings& s, double p) {
        const Bytes& A = s.invert ? f.to : f.from;
        const Bytes& B = s.invert ? f.from : f.to;
        double q = s.invert ? 1 - p : p;
        int W = f.W, H = f.H;
        if (s.direction == 12048) {
            int v = RoundSat(q * W / 2), w = RoundSat(q * H / 2);
            for (int r = 0; r < H; ++r)
                for (int c = 0; c < W; ++c) {
                    // A pixel shows B when it is near a side edge and near the top or bottom,
                    // which leaves a cross of A. With W = 40 and q = 0.5 the corners are 10
                    // columns wide.
                    bool inB = (c < v || c >= W - v) && (r < w || r >= H - w);
                    f.Set(c, r, inB ? B : A, c, r);
                }
            return;
        }
        if (q >= 1) return f.Copy(B);
        f.Copy(A);
        int g = RoundSat(W * 0.5 * q), fr = RoundSat(H * 0.5 * q), hw = W / 2, hh2 = H / 2;
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c) {
                long long sc, sr;
                if (c < g && r < fr) {
                    // Each corner box shows the part of its quarter of B that lies next to the
                    // centre, so the quarters seem to slide in. For W = 40 and q = 0.5, columns 0
                    // to 9 read 10 to 19.
                    sc = TruncSat(hw - hw * q + c);
                    sr = TruncSat(hh2 - hh2 * q + r);
                } else if (c >= W - g && r < fr) {
                    sc = TruncSat(hw * q + c - hw);
                    sr = TruncSat(hh2 - hh2 * q + r);
                } else if (c < g && r >= H - fr) {
                    sc = TruncSat(hw - hw * q + c);
                    // The bottom rows use a whole-number shift that maps row H - fr to hh2, while
                    // the top rows cut a fractional one. The two forms may round differently, so
                    // they should not be merged.
                    sr = hh2 - (H - fr) + r;
                } else if (c >= W - g && r >= H - fr) {
                    sc = hw - (W - g) + c;
                    sr = hh2 - (H - fr) + r;
                } else continue;
                if (f.In(sc, sr)) f.Set(c, r, B, sc, sr);
            }
    });
}

TEST(Reference, LensAndFades) {
    Compare(75, {0}, [&](Ref& f, const TransSettings& s, double p) {
        if (p == 0) return f.Copy(f.from);
        if (p == 1) return f.Copy(f.to);
        int hw = (f.W + 1) / 2, hh = (f.H + 1) / 2;
        double a = s.invert ? 1 - p : p;
        // The picture being uncovered goes down first; S is then drawn over the middle and shrinks
        // to nothing as d and e reach the half size.
        f.Copy(s.invert ? f.from : f.to);
        const Bytes& S = s.invert ? f.to : f.from;
        // d and e are how far the outer edges of S have moved inward. For W = 40 and a = 0.5, d is
        // 10, and columns 10 to 19 show columns 0 to 9 of S.
        int d = RoundSat(hw * a), e = RoundSat(hh * a);
        for (int r = 0; r < f.H; ++r)
            for (int c = 0; c < f.W; ++c) {
                bool left = c >= d && c < hw, right = c >= hw && c < f.W - d;
                bool top = r >= e && r < hh, bottom = r >= hh && r < f.H - e;
                int sc = left ? c - d : c + d - 1, sr = top ? r - e : r + e;
                if ((left || right) && (top || bottom)) f.Set(c, r, S, sc, sr);
            }
    });
    Compare(18, {0}, [&](Ref& f, const TransSettings&, double p) {
        f.Copy(f.from);
        if (p <= 0 || p > 1) return;
        // With p between 0 and 1 the result lies between the two bytes, so it fits in a byte. At p
        // = 1 it is the new byte itself, so no extra case is needed.
        for (size_t i = 0; i < f.dest.size(); ++i) f.dest[i] = TruncSat(f.from[i] + p * (f.to[i] - f.from[i]));
    });
    Compare(19, {0}, [&](Ref& f, const TransSettings& s, double p) {
        f.Copy(f.from);
        if (p <= 0 || p > 1) return;
        // The channels are taken from the high byte down: 0x336699 gives 51, 102 and 153 for bytes
        // 0, 1 and 2.
        int col[3] = {(int)(s.bgcolor >> 16) & 255, (int)(s.bgcolor >> 8) & 255, (int)s.bgcolor & 255};
        // d is the share of the picture in the mix. It falls from 1 to 0 at p = 0.5, where the
        // frame is plain background, and rises again with the new picture. At d = 0.5 a byte of
        // 151 over 51 gives 101.
        double d = p < 0.5 ? 1 - 2 * p : 2 * (p - 0.5);
        const Bytes& X = p < 0.5 ? f.from : f.to;
        for (size_t i = 0; i < f.dest.size(); ++i) f.dest[i] = TruncSat(col[i % 3] + d * (X[i] - col[i % 3]));
    });
}

TEST(Reference, ZoomAndBarnDoor) {
    Compare(56, kAll, [&](Ref& f, const TransSettings& s, double p) {
        bool code = (s.direction >= 12043 && s.direction <= 12050) || s.direction == 12055;
        if (code && p == 0) return f.Copy(f.from);
        if (code && p == 1) return f.Copy(f.to);
        const Bytes& A = s.invert ? f.to : f.from;
        const Bytes& B = s.invert ? f.from : f.to;
        double q = s.invert ? 1 - p : p;
        f.Copy(A);
        int W = f.W, H = f.H, w = RoundSat(W * q), h = RoundSat(H * q);
        // An empty size would divide by zero in the next line. Codes that are not handled stop
        // here too and show A alone.
        if (w == 0 || h == 0 || !code) return;
        // The ratio is narrowed to float before the product is formed in double. Keeping it in
        // double could move a source pixel where the product is close to a half.
        float sx = (float)W / w, sy = (float)H / h;
        // Cen gives at least 1, so a picture that rounds up to full size starts at column 1 and
        // its last column falls outside; the bounds tests in the loops are needed for that. Code
        // 12047 keeps both centred values.
        int x0 = transitions::Cen(W - w), y0 = transitions::Cen(H - h);
        switch (s.direction) {
            case 12043:
                y0 = 0;
                break;
            case 12044:
                y0 = H - h;
                break;
            case 12045:
                x0 = 0;
                break;
            case 12046:
                x0 = W - w;
                break;
            case 12048:
                x0 = 0;
                y0 = 0;
                break;
            case 12049:
                x0 = W - w;
                y0 = 0;
                break;
            case 12050:
                x0 = 0;
                y0 = H - h;
                break;
            case 12055:
                x0 = W - w;
                y0 = H - h;
                break;
        }
        for (int j = 0; j < h && y0 + j < H; ++j)
            for (int k = 0; k < w && k < W; ++k)
                if (x0 + k < W) f.Set(x0 + k, y0 + j, B, RoundSat(k * (double)sx), RoundSat(j * (double)sy));
    });
    Compare(60, kEdges, [&](Ref& f, const TransSettings& s, double p) {
        if (s.direction < 12043 || s.direction > 12046) return;
        bool rows = s.direction <= 12044, closing = s.direction == 12043 || s.direction == 12045;
        double b = closing ? 1 - p : p;
        const Bytes& outer = closing ? f.to : f.from;
        const Bytes& inner = closing ? f.from : f.to;
        int S = rows ? f.H : f.W;
        // Number of lines left for the outer picture. With S = 40 and b = 0.25 that is 30, and the
        // inner picture gets the 10 lines between its halves.
        int fo = RoundSat(S * (1 - b));
        f.Copy(inner);
        if (fo == 0) return;
        // Copies one full row or column at index d from index src, so the same code serves both
        // orientations.
        auto line = [&](const Bytes& pic, int d, int src) {
            if (d < 0 || d >= S || src < 0 || src >= S) return;
            for (int o = 0; o < (rows ? f.W : f.H); ++o) rows ? f.Set(o, d, pic, o, src) : f.Set(d, o, pic, src, o);
        };
        float ro = (float)S / std::max(fo, 1);
        for (int j = 0; j < fo; ++j) line(outer, j < fo / 2 ? j : S - fo + j, RoundSat(j * (double)ro));
        int g = RoundSat(b * S);
        if (g == 0) return;
        float ri = (float)S / std::max(g, 1);
        for (int j = 0; j < g; ++j) line(inner, std::max(S - g, 1) / 2 + j, RoundSat(j * (double)ri));
    });
}

namespace {

// The whole of src scaled to w x h, centred, pixel by pixel.
void StretchedCentredReference(Ref& f, const Bytes& src, int w, int h) {
    // Trail copies may shrink past zero; such a copy draws nothing, and the ratios below never
    // divide by zero.
    if (w <= 0 || h <= 0) return;
    float sx = (float)f.W / w, sy = (float)f.H / h;
    int x0 = transitions::Cen(f.W - w), y0 = transitions::Cen(f.H - h);
    for (int j = 0; j < h && y0 + j < f.H && j < f.H; ++j)
        for (int k = 0; k < w && k < f.W; ++k) {
            int sc = RoundSat(k * (double)sx), sr = RoundSat(j * (double)sy);
            if (sc >= f.W) break;
            if (x0 + k < f.W && sr < f.H) f.Set(x0 + k, y0 + j, src, sc, sr);
        }
}

}  // namespace

TEST(Reference, ZoomTrailsAndZoomOver) {
    for (LONG copies : {1, 2, 3, 10, 40}) {
        Compare(
            80, {0},
            [&](Ref& f, const TransSettings& s, double p) {
                if (p == 0) return f.Copy(f.from);
                if (p == 1) return f.Copy(f.to);
                // The background changes to the new picture once p passes 0.1; the copies of the
                // old one are drawn on top of it.
                f.Copy(p > 0.1 ? f.to : f.from);
                long long N = s.horzlines, K = 2 * N - 1, Kd = std::max(K, 1LL);
                int stepX = RoundSat((double)f.W / Kd), stepY = RoundSat((double)f.H / Kd);
                long long n = RoundSat(K * p);
                if (n < 0) return;
                // At most the latest N copies are kept. For N = 3 and W = 40, K is 5 and the step
                // 8. At p = 0.5, n is round(2.5) = 3 and copy 0 has gone; copies 1 and 2 are 24
                // and 8 wide, and copy 3 is already below zero.
                long long first = n >= N ? n - N + 1 : 0;
                // Copies get smaller as i grows, so drawing in this order puts each one on top of
                // the larger one before it.
                for (long long i = 0; i <= n; ++i)
                    if (i >= first)
                        StretchedCentredReference(f, f.from, (int)(f.W - 2 * i * stepX), (int)(f.H - 2 * i * stepY));
            },
            copies, 0);
    }
    Compare(57, kAll, [&](Ref& f, const TransSettings& s, double p) {
        f.Copy(f.from);
        if (p <= 0 || p > 1) return;
        if (p == 1) return f.Copy(f.to);
        int W = f.W, H = f.H;
        // The new picture grows to full size while the old one is enlarged to between one and two
        // times its size and cropped to the frame.
        int w = RoundSat(W * p), h = RoundSat(H * p), Wz = RoundSat(W * (p + 1)), Hz = RoundSat(H * (p + 1));
        if (!w || !h || !Wz || !Hz) return;
        float sxT = (float)W / w, syT = (float)H / h, sxF = (float)W / Wz, syF = (float)H / Hz;
        // Rounds down and gives 0 for 0, unlike Cen, which gives 1. The crop uses this one and the
        // position of the new picture uses Cen, so the two are not interchangeable.
        auto half = [](int d) { return std::max(d, 1) / 2; };
        // cx and cy say where the crop of the enlarged old picture begins, x0 and y0 where the new
        // one is placed. Both are anchored to the same edge or corner. Codes without a case, such
        // as 12048, keep zeros and use the top left.
        int cx = 0, cy = 0, x0 = 0, y0 = 0;
        switch (s.direction) {
            case 12043:
                cx = half(Wz - W);
                x0 = transitions::Cen(W - w);
                break;
            case 12044:
                cx = half(Wz - W);
                cy = Hz - H;
                x0 = transitions::Cen(W - w);
                y0 = H - h;
                break;
            case 12045:
                cy = half(Hz - H);
                y0 = transitions::Cen(H - h);
                break;
            case 12046:
                cx = Wz - W;
                cy = half(Hz - H);
                x0 = W - w;
                y0 = transitions::Cen(H - h);
                break;
            case 12047:
                cx = half(Wz - W);
                cy = half(Hz - H);
                x0 = transitions::Cen(W - w);
                y0 = transitions::Cen(H - h);
                break;
            case 12049:
                cx = Wz - W;
                x0 = W - w;
                break;
            case 12050:
                cy = Hz - H;
                y0 = H - h;
                break;
            case 12055:
                cx = Wz - W;
                cy = Hz - H;
                x0 = W - w;
                y0 = H - h;
                break;
        }
        for (int r = 0; r < std::min(Hz, H); ++r) {
            int sr = RoundSat((r + cy) * (double)syF);
            if (sr >= H) break;
            for (int c = 0; c < std::min(Wz, W); ++c) {
                // Maps back from the enlarged picture: for W = 40 and p = 0.5, Wz is 60 and a
                // centred crop starts at 10, so column 0 reads round(10 * 0.667) = 7.
                int sc = RoundSat((c + cx) * (double)sxF);
                if (sc >= W) break;
                f.Set(c, r, f.from, sc, sr);
            }
        }
        // The new picture has to come second, since it lies over the enlarged old one.
        for (int j = 0; j < h && y0 + j < H; ++j)
            for (int k = 0; k < w && k < W; ++k)
                if (x0 + k < W) f.Set(x0 + k, y0 + j, f.to, RoundSat(k * (double)sxT), RoundSat(j * (double)syT));
    });
}

namespace {

// A hand area written out pixel by pixel: rows row(i) for i in [0, rows),
// columns col(k) for k in [0, cols), distance d(i).
template <class Row, class Col, class D>
void HandArea(Ref& f, int rows, int cols, Row row, Col col, D d, HandKind kind, double phi) {
    // An area can only turn pixels to the new picture, so overlapping areas do no harm and the
    // order of the calls does not matter. Positions outside the frame are dropped by Take.
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < cols; ++k)
            if (Swept(kind, phi, d(i), k)) f.Take(col(k), row(i), f.to);
}

}  // namespace

TEST(Reference, BladeAndDoubleSweep) {
    Compare(41, kEdges, [&](Ref& f, const TransSettings& s, double p) {
        if (p >= 1) return f.Copy(f.to);
        if (s.direction < 12043 || s.direction > 12046) return;
        f.Copy(f.from);
        if (p < 0.01) return;
        int hw = (f.W + 1) / 2, n = (f.H + 1) / 2;
        auto id = [](int i) { return i; };
        auto above = [&](int i) { return n - i; };
        auto below = [&](int i) { return n + i; };
        auto right = [&](int k) { return hw + k; };
        auto left = [&](int k) { return hw - k; };
        // arBl: the above-right and below-left quarters, else below-right and above-left.
        auto pair = [&](bool arBl, HandKind kind, double phi) {
            if (arBl) {
                HandArea(f, n + 1, hw + 1, above, right, id, kind, phi);
                HandArea(f, n + 1, hw + 1, below, left, id, kind, phi);
            } else {
                HandArea(f, n + 1, hw + 1, below, right, id, kind, phi);
                HandArea(f, n + 1, hw + 1, above, left, id, kind, phi);
            }
        };
        bool vertical = s.direction <= 12044;
        if (vertical && !s.invert) {
            // The first pair is complete at p = 0.5, when its angle is 90 degrees, and the second
            // pair begins there. Codes 12043 and 12044 give the same picture.
            pair(true, Tv, p * 180);
            pair(false, ThGt, (p - 0.5) * 180);
        } else if (vertical) {
            pair(false, Tv, p * 180);
            pair(true, ThGt, (p - 0.5) * 180);
        } else if (!s.invert) {
            // These offsets delay both stages a little: at p = 0.5 the first hand stands at 89.91
            // degrees, and it is complete at 0.5005, where the second begins.
            pair(false, Th, (p - 0.0005) * 180);
            pair(true, Tv, (p - 0.5005) * 180);
        } else {
            pair(true, Th, p * 180);
            pair(false, Tv, (p - 0.5) * 180);
        }
    });
    Compare(38, kEdges, [&](Ref& f, const TransSettings& s, double p) {
        if (p >= 1) return f.Copy(f.to);
        if (s.direction < 12043 || s.direction > 12046) return;
        f.Copy(f.from);
        if (p < 0.01) return;
        int W = f.W, H = f.H, hw = (W + 1) / 2, n = (H + 1) / 2;
        for (int i = 0; i <= n; ++i)
            for (int k = 0; k <= hw; ++k) {
                if (s.direction <= 12044) {
                    bool down = s.direction == 12043;
                    // Stage 1 on one side of row n, stage 2 on the other.
                    for (int stage = 1; stage <= 2; ++stage) {
                        // Stage 1 sweeps below row n for 12043 and above it for 12044; stage 2
                        // takes the other side.
                        bool belowRow = (stage == 1) == down;
                        int row = belowRow ? n + i : n - i;
                        bool swept = stage == 1 ? Swept(Tv, p * 180, i, k) : Swept(Th, (p - 0.5) * 180, i, k);
                        if (!swept) continue;
                        // Two hands sweep inward from the side edges. The test limits the left one
                        // to W - hw columns: for W = 17 it covers 0 to 7, and column 8 is left to
                        // the right hand.
                        if (hw + k < W) f.Take(k, row, f.to);
                        f.Take(W - 1 - k, row, f.to);
                    }
                } else {
                    bool rightward = s.direction == 12045;
                    for (int stage = 1; stage <= 2; ++stage) {
                        bool rightSide = (stage == 1) == rightward;
                        int col = rightSide ? hw + k : hw - k;
                        HandKind kind = stage == 1 ? Th : (rightward ? TvLe : Tv);
                        double phi = stage == 1 ? p * 180 : (p - 0.5005) * 180;
                        if (!Swept(kind, phi, i, k)) continue;
                        // The same limit for the hands at the top and bottom edges: for H = 13 the
                        // upper one covers rows 0 to 5.
                        if (n + i < H) f.Take(col, i, f.to);
                        f.Take(col, H - 1 - i, f.to);
                    }
                }
            }
    });
}

TEST(Reference, SwishAndWindShieldEdge) {
    Compare(37, kAll, [&](Ref& f, const TransSettings& s, double p) {
        if (p >= 1) return f.Copy(f.to);
        LONG d = s.direction;
        int W = f.W, H = f.H, hw = (W + 1) / 2, n = (H + 1) / 2;
        auto id = [](int i) { return i; };
        if (d >= 12043 && d <= 12046) {
            f.Copy(f.from);
            // Runs from 0.005 to 0.505, so the first hands turn for nearly the whole run and reach
            // 90 degrees at p = 0.99. The second hands open in the last moments and stay below 1
            // degree.
            double x = p / 2 + 0.005;
            if (x < 0.01) return;
            if (d <= 12044) {
                bool down = d == 12043;
                auto top = [](int j) { return j; };
                auto bottom = [&](int j) { return H - 1 - j; };
                auto right = [&](int k) { return hw + k; };
                auto left = [&](int k) { return hw - k; };
                // At such small angles the threshold rounds to 0. TvLe still takes k = 0, the
                // column at hw, while Tv takes nothing.
                HandKind second = down ? TvLe : Tv;
                // Stage 1: top hand right (down) or left (up), bottom hand opposite.
                if (down) {
                    HandArea(f, H, hw + 1, top, right, id, Th, x * 180);
                    HandArea(f, H, hw + 1, bottom, left, id, Th, x * 180);
                    HandArea(f, H, hw + 1, top, left, id, second, (x - 0.5005) * 180);
                    HandArea(f, H, hw + 1, bottom, right, id, second, (x - 0.5005) * 180);
                } else {
                    HandArea(f, H, hw + 1, top, left, id, Th, x * 180);
                    HandArea(f, H, hw + 1, bottom, right, id, Th, x * 180);
                    HandArea(f, H, hw + 1, top, right, id, second, (x - 0.5005) * 180);
                    HandArea(f, H, hw + 1, bottom, left, id, second, (x - 0.5005) * 180);
                }
            } else {
                bool rightward = d == 12045;
                auto above = [&](int i) { return n - i; };
                auto below = [&](int i) { return n + i; };
                // Unlike the hands of the vertical codes, these start at the side edges and may
                // cross the full width, so their areas have W columns.
                auto leftHand = [](int k) { return k; };
                auto rightHand = [&](int k) { return W - 1 - k; };
                if (rightward) {
                    HandArea(f, n + 1, W, below, leftHand, id, Tv, x * 180);
                    HandArea(f, n + 1, W, above, rightHand, id, Tv, x * 180);
                    HandArea(f, n + 1, W, above, leftHand, id, Th, (x - 0.5) * 180);
                    HandArea(f, n + 1, W, below, rightHand, id, Th, (x - 0.5) * 180);
                } else {
                    HandArea(f, n + 1, W, above, leftHand, id, Tv, x * 180);
                    HandArea(f, n + 1, W, below, rightHand, id, Tv, x * 180);
                    HandArea(f, n + 1, W, below, leftHand, id, Th, (x - 0.5) * 180);
                    HandArea(f, n + 1, W, above, rightHand, id, Th, (x - 0.5) * 180);
                }
            }
            return;
        }
        if (d != 12048 && d != 12049 && d != 12050 && d != 12055) return;
        f.Copy(f.from);
        if (p == 0) return;
        bool horizontal = d == 12048 || d == 12050;
        // Two opposite corners sweep at once, so the hands end near 37 or 61 degrees instead of
        // 90. What they have not reached by then appears with the full copy at p = 1.
        double phi = horizontal ? (0.2 * p + 0.005) * 180 : (p / 3 + 0.005) * 180;
        // Pivot pairs: top-left with bottom-right (12048, 12055), bottom-left
        // with top-right (12050, 12049).
        bool tlbr = d == 12048 || d == 12055;
        for (int j = 0; j < H; ++j)
            for (int k = 0; k < W; ++k)
                if (Swept(horizontal ? Th : Tv, phi, j, k)) {
                    if (tlbr) {
                        f.Take(k, j, f.to);
                        f.Take(W - 1 - k, H - 1 - j, f.to);
                    } else {
                        f.Take(k, H - 1 - j, f.to);
                        f.Take(W - 1 - k, j, f.to);
                    }
                }
    });
    Compare(43, kEdges, [&](Ref& f, const TransSettings& s, double p) {
        if (p >= 1) return f.Copy(f.to);
        LONG d = s.direction;
        if (d < 12043 || d > 12046) return;
        f.Copy(f.from);
        if (p < 0.01) return;
        int W = f.W, H = f.H, hw = (W + 1) / 2, n = (H + 1) / 2;
        bool inv = s.invert != 0;
        // phi2 is negative up to p = 0.5, which Swept treats as nothing drawn, so both areas can
        // be called in every frame.
        double phi1 = p * 180, phi2 = (p - 0.5) * 180;
        auto id = [](int i) { return i; };
        if (d == 12045) {
            auto above = [&](int j) { return n - j; };
            auto below = [&](int j) { return n + j; };
            auto col = [](int k) { return k; };
            if (!inv) {
                HandArea(f, n + 1, W, above, col, id, Tv, phi1);
                HandArea(f, n + 1, W, below, col, id, Th, phi2);
            } else {
                HandArea(f, n + 1, W, below, col, id, Tv, phi1);
                HandArea(f, n + 1, W, above, col, id, Th, phi2);
            }
        } else if (d == 12046) {
            auto below = [&](int j) { return n + j; };
            // For 12046 the upper rows start at n - 1, so the halves share no row; for 12045 both
            // begin on row n.
            auto above = [&](int j) { return n - 1 - j; };
            auto col = [&](int k) { return W - 1 - k; };
            if (!inv) {
                HandArea(f, n, W, below, col, id, Tv, phi1);
                HandArea(f, n, W, above, col, id, Th, phi2);
            } else {
                HandArea(f, n, W, above, col, id, Tv, phi1);
                HandArea(f, n, W, below, col, id, Th, phi2);
            }
        } else if (d == 12043) {
            auto row = [](int r) { return r; };
            // The two lambdas have different types, so the choice by invert below needs a common
            // type for both.
            std::function<int(int)> left = [&](int k) { return hw - 1 - k; };
            std::function<int(int)> right = [&](int k) { return hw + k; };
            HandArea(f, H, hw, row, inv ? right : left, id, Th, (p - 0.0005) * 180);
            HandArea(f, H, hw, row, inv ? left : right, id, Tv, (p - 0.5005) * 180);
        } else {
            auto row = [&](int i) { return H - 1 - i; };
            // The bottom row counts as distance 1 and the next as 2. For 12043 the rows start at
            // distance 0, which Swept raises to 1, so there the first two rows share a threshold.
            auto dist = [](int i) { return i + 1; };
            // This hand includes column hw, while the left one for 12043 starts at hw - 1; that is
            // why these areas have hw + 1 columns.
            std::function<int(int)> left = [&](int k) { return hw - k; };
            std::function<int(int)> right = [&](int k) { return hw + k; };
            HandArea(f, H, hw + 1, row, inv ? right : left, dist, Th, (p - 0.0005) * 180);
            HandArea(f, H, hw + 1, row, inv ? left : right, dist, Tv, (p - 0.5005) * 180);
        }
    });
}
