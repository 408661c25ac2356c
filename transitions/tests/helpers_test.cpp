// The shared drawing helpers against straightforward per-pixel versions of
// their rules, byte for byte.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "blend.h"
#include "copy_rect.h"
#include "numeric.h"
#include "rotation.h"
#include "scaled_draw.h"
#include "sweep_area.h"
#include "test_pictures.h"
#include "transitions/trans_random.h"

using namespace transitions_test;
using transitions::Frame;

namespace {

// Holds noise pictures with the fixed seeds 1, 2 and 3. A test builds two of these at one size,
// draws into the first with the helper and into the second with the reference, so both have to
// start from the same bytes.
struct Pics {
    int w, h;
    Bytes from, to, dest;
    Pics(int w_, int h_) : w(w_), h(h_), from(Noise(w_, h_, 1)), to(Noise(w_, h_, 2)), dest(Noise(w_, h_, 3)) {}
    // The Frame carries raw pointers into the three buffers, so it must not outlive this object or
    // a resize of its vectors.
    Frame F() { return Frame{w, h, from.data(), to.data(), dest.data()}; }
};

// Copies the three bytes of one pixel without a bounds check; callers test column and row first.
void Put(Bytes& dst, int w, int h, int dc, int dr, const Bytes& src, int sc, int sr) {
    for (int i = 0; i < 3; ++i) dst[Offset(w, h, dc, dr) + i] = src[Offset(w, h, sc, sr) + i];
}

const int kSizes[][2] = {{1, 1}, {2, 2}, {3, 5}, {17, 13}, {64, 48}};

}  // namespace

TEST(Numeric, RoundingSaturatesAndMapsNaNToZero) {
    // Rounding adds 0.5 and then cuts toward zero: -1.3 becomes trunc(-0.8) = 0 and -1.5 becomes
    // -1, where std::round would give -1 and -2. Values beyond the int range stop at its ends.
    struct Case {
        double x;
        int round, trunc;
    } cases[] = {
        {-1.3, 0, -1},
        {-1.5, -1, -1},
        {2.5, 3, 2},
        {2.4999999, 2, 2},
        {1e300, INT_MAX, INT_MAX},
        {-1e300, INT_MIN, INT_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
        {std::numeric_limits<double>::infinity(), INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transitions::RoundSat(c.x), c.round) << c.x;
        EXPECT_EQ(transitions::TruncSat(c.x), c.trunc) << c.x;
    }
    // cen(0) = cen(1) = 1; half uses integer division of max(d, 1).
    EXPECT_EQ(transitions::Cen(0), 1);
    EXPECT_EQ(transitions::Cen(1), 1);
    EXPECT_EQ(transitions::Cen(360), 180);
    // The expected values follow (max(d, 1) + 1) / 2 in integers, so -40 is raised to 1 and gives
    // 2 / 2 = 1.
    EXPECT_EQ(transitions::Cen(-40), 1);
    EXPECT_EQ(transitions::Half(0), 0);
    EXPECT_EQ(transitions::Half(7), 3);
    // The result is 2 to the power 30. Adding 1 to INT_MAX in an int would overflow, so the
    // halving has to avoid that step.
    EXPECT_EQ(transitions::Cen(INT_MAX), 1073741824);
}

TEST(BlendTable, GivesTheBytesOfTheRule) {
    for (double p : {0.001, 0.25, 0.5, 1.0 / 3, 0.999}) {
        // The fraction is cut, not rounded: at p = 0.25 the bytes 10 and 20 blend to 12, and 20
        // and 10 to 17. The table has to be built from the rule before Apply can use it.
        auto rule = [p](int a, int b) { return transitions::TruncSat(a + p * (b - a)); };
        transitions::BlendTable t;
        t.Build(rule);
        Bytes a = Noise(40, 40, 7), b = Noise(40, 40, 8), out(a.size());
        t.Apply(a.data(), b.data(), out.data(), out.size());
        for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(out[i], rule(a[i], b[i])) << p;
    }
}

// Per-pixel version of the scaled drawing rule.
static void DrawScaledReference(Pics& pc, const Bytes& src, int dx, int dy, int w, int h, float rx, float ry, int sx0,
                                int sy0, int kOff, int jOff) {
    for (int j = 0; j < h; ++j) {
        long long r = static_cast<long long>(dy) + j;
        // A row outside the picture ends the drawing instead of being skipped. A box with dy = -1
        // fails at j = 0 and so draws nothing.
        if (j >= pc.h || r < 0 || r >= pc.h) break;
        int sr = sy0 + transitions::RoundSat(static_cast<double>(j + jOff) * ry);
        for (int k = 0; k < w && k < pc.w; ++k) {
            long long c = static_cast<long long>(dx) + k;
            int sc = sx0 + transitions::RoundSat(static_cast<double>(k + kOff) * rx);
            // A source column outside the picture ends the row, while a destination column outside
            // it is skipped. With dx = -3 the first three columns are passed over and column 0
            // shows the source for k = 3.
            if (sc < 0 || sc >= pc.w) break;
            if (c < 0 || c >= pc.w || sr < 0 || sr >= pc.h) continue;
            Put(pc.dest, pc.w, pc.h, static_cast<int>(c), static_cast<int>(r), src, sc, sr);
        }
    }
}

TEST(DrawScaled, MatchesThePerPixelRule) {
    struct Box {
        int dx, dy, w, h, sx0, sy0, kOff, jOff;
    };
    for (auto& sz : kSizes) {
        int W = sz[0], H = sz[1];
        const Box boxes[] = {
            {0, 0, W, H, 0, 0, 0, 0},
            {1, 1, W, H, 0, 0, 0, 0},
            {W / 4, H / 4, W / 2 + 1, H / 2 + 1, 0, 0, 0, 0},
            {-3, -1, W + 5, H + 2, 0, 0, 0, 0},
            {W - 2, H - 1, 7, 9, 0, 0, 0, 0},
            {0, 0, 2 * W, 2 * H, 0, 0, 1, 2},
            {2, 0, W / 2 + 1, H, W / 2, 0, 0, 0},
            {0, 0, 0, 5, 0, 0, 0, 0},
            {0, 0, -4, H, 0, 0, 0, 0},
        };
        for (const Box& b : boxes) {
            // Widths and heights below 1 are raised to 1 for the ratio alone, which avoids a
            // division by zero. The draw calls still get the real size and must leave the picture
            // as it was.
            float rx = transitions::FloatRatio(W, std::max(b.w, 1)), ry = transitions::FloatRatio(H, std::max(b.h, 1));
            Pics fast(W, H), ref(W, H);
            transitions::DrawScaled(fast.F(), fast.to.data(), b.dx, b.dy, b.w, b.h, rx, ry, b.sx0, b.sy0, b.kOff,
                                    b.jOff);
            DrawScaledReference(ref, ref.to, b.dx, b.dy, b.w, b.h, rx, ry, b.sx0, b.sy0, b.kOff, b.jOff);
            // The whole destination is compared, so a stray write outside the box fails the test
            // as well.
            ASSERT_EQ(FirstDifference(fast.dest, ref.dest, W, H), "")
                << W << "x" << H << " box " << b.dx << "," << b.dy << " " << b.w << "x" << b.h;
        }
    }
}

TEST(StretchPixelRect, QuarterScaledIntoItsCorner) {
    // The right half of a 10 x 4 picture (columns 5 ... 9) drawn 2 x 2 at (8, 2).
    Pics pc(10, 4);
    Bytes before = pc.dest;
    transitions::StretchPixelRect(pc.F(), pc.to.data(), 5, 0, 10, 4, 2, 2, 8, 2);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 10; ++c) {
            size_t o = Offset(10, 4, c, r);
            // Just the four pixels of the 2 x 2 target may change. Column 9 reads 5 + round(2.5) =
            // 8.
            if (c >= 8 && r >= 2) {
                // ratio 2.5 across, 2 down: columns 5 + {0, 3}, rows {0, 2}
                int sc = 5 + (c == 8 ? 0 : 3), sr = r == 2 ? 0 : 2;
                EXPECT_EQ(pc.dest[o], pc.to[Offset(10, 4, sc, sr)]) << c << "," << r;
            } else {
                EXPECT_EQ(pc.dest[o], before[o]) << c << "," << r;
            }
        }
}

// Per-pixel copy exactly as the rectangle copy is written.
static void CopyRectReference(int W, int H, Bytes& dest, const Bytes& src, int l, int t, int rgt, int b, int sl,
                              int st) {
    for (int r = t; r < b; ++r) {
        int s = st + (r - t);
        // Leaving the function here means that no later row is tried, so a rectangle that starts
        // above row 0 copies nothing.
        if (r < 0 || r >= H || s < 0 || s >= H) return;
        for (int c = l; c < rgt; ++c) {
            int tc = sl + (c - l);
            // Ends this row but not the copy. A negative l or sl fails at the first column, so
            // every row stays empty.
            if (c < 0 || c >= W || tc < 0 || tc >= W) break;
            Put(dest, W, H, c, r, src, tc, s);
        }
    }
}

TEST(CopyPixelRect, MatchesThePerPixelRule) {
    const int W = 17, H = 13;
    // With H = 13, {3, 0, 8, 4, 0, 11} copies source rows 11 and 12 and stops at 13. {0, 0, W, H,
    // W - 1, 0} fills column 0 alone, and the cases with r <= l are empty.
    struct R {
        int l, t, r, b, sl, st;
    } rects[] = {
        {0, 0, W, H, 0, 0},  {-1, 0, 5, 5, 0, 0}, {0, -1, 5, 5, 0, 0},    {2, 3, W + 5, H + 5, 0, 0},
        {-2, 2, 6, 6, 0, 0}, {4, 4, 9, 9, 10, 8}, {4, 4, 9, 9, -1, 0},    {3, 0, 8, 4, 0, 11},
        {5, 5, 5, 9, 0, 0},  {9, 2, 3, 6, 0, 0},  {0, 0, W, H, W - 1, 0},
    };
    for (const R& c : rects) {
        Pics fast(W, H), ref(W, H);
        transitions::CopyPixelRect(W, H, fast.dest.data(), fast.to.data(), c.l, c.t, c.r, c.b, c.sl, c.st);
        CopyRectReference(W, H, ref.dest, ref.to, c.l, c.t, c.r, c.b, c.sl, c.st);
        ASSERT_EQ(FirstDifference(fast.dest, ref.dest, W, H), "") << c.l << "," << c.t << "," << c.r << "," << c.b;
    }
}

TEST(CopyPixelRect, EdgeRules) {
    const int W = 8, H = 6;
    Pics pc(W, H);
    Bytes before = pc.dest;
    // A rectangle starting above the top row copies nothing at all.
    transitions::CopyPixelRect(W, H, pc.dest.data(), pc.to.data(), 0, -1, W, H, 0, 0);
    EXPECT_EQ(pc.dest, before);
    // Starting left of column 0 copies nothing in any row.
    transitions::CopyPixelRect(W, H, pc.dest.data(), pc.to.data(), -2, 0, W, H, 0, 0);
    EXPECT_EQ(pc.dest, before);
    // Running past the bottom copies up to the last row.
    transitions::CopyPixelRect(W, H, pc.dest.data(), pc.to.data(), 0, 0, W, H + 5, 0, 0);
    // Rows 0 to 5 are copied before row 6 ends the loop, so the whole buffer matches the source.
    EXPECT_EQ(pc.dest, pc.to);
}

// Per-pixel evaluation of swept areas.
static void SweepReference(Pics& pc, const transitions::SweepAreas& areas) {
    for (const transitions::SweepArea& a : areas)
        for (int i = 0; i < a.rowCount; ++i) {
            long long r = a.rowOrigin + static_cast<long long>(a.rowStep) * i;
            // The threshold and the selection come from the same helpers the spans rely on, so
            // this test checks how spans are laid out and clipped, not the angle formula. dAdd
            // shifts the distance: with 1, the first row counts as distance 1.
            int L = transitions::SweepThreshold(a, i + a.dAdd);
            for (int k = 0; k < a.colCount; ++k) {
                long long c = a.colOrigin + static_cast<long long>(a.colStep) * k;
                if (r < 0 || r >= pc.h || c < 0 || c >= pc.w) continue;
                if (transitions::SweepSelects(a, k, L))
                    Put(pc.dest, pc.w, pc.h, static_cast<int>(c), static_cast<int>(r), pc.to, static_cast<int>(c),
                        static_cast<int>(r));
            }
        }
}

TEST(SweepDraw, SpansMatchThePerPixelTest) {
    using transitions::Hand;
    for (auto& sz : kSizes) {
        int W = sz[0], H = sz[1];
        for (Hand hand : {Hand::Tv, Hand::TvLe, Hand::Th, Hand::ThGt})
            for (double phi : {-1.0, 0.0, 0.5, 30.0, 45.0, 60.0, 89.99, 90.0})
                for (int step : {1, -1}) {
                    transitions::SweepAreas areas(2);
                    // The first area starts at the middle and runs in the direction of step. The
                    // second climbs from the bottom row and has W + 3 columns, so it crosses the
                    // picture edge and needs clipping.
                    areas[0] = {H / 2, step, H / 2 + 1, 0, W / 2, step, W / 2 + 1};
                    areas[1] = {H - 1, -1, H, 1, W - 1 - W / 3, -step, W + 3};
                    // The assignments above replace each whole area, so the hand has to be set
                    // after them.
                    for (auto& a : areas) transitions::SetHand(a, hand, phi);
                    Pics fast(W, H), ref(W, H);
                    transitions::SweepDraw(fast.F(), areas.data(), areas.size());
                    SweepReference(ref, areas);
                    ASSERT_EQ(FirstDifference(fast.dest, ref.dest, W, H), "") << W << "x" << H << " phi " << phi;
                }
    }
}

TEST(RotationSampler, RowsMatchTheFormula) {
    for (auto conv : {transitions::RotationSampler::Conv::Round, transitions::RotationSampler::Conv::Trunc})
        for (double deg : {0.0, 3.6, 90.0, 180.0, 271.0, 360.0}) {
            const int W = 31, H = 17;
            // The pivot is the half size rounded up: (31 + 1) / 2 = 16 and (17 + 1) / 2 = 9.
            transitions::RotationSampler rs(W, 16, 9, deg * transitions::kDegToRad, conv);
            std::vector<int> xs(W), ys(W);
            for (int r = 0; r < H; ++r) {
                rs.Row(r, xs.data(), ys.data());
                for (int c = 0; c < W; ++c) {
                    int x, y;
                    rs.Pixel(c, r, x, y);
                    ASSERT_EQ(xs[c], x);
                    ASSERT_EQ(ys[c], y);
                }
            }
        }
    // No turn truncated is the identity; rounded, negative offsets move one
    // toward the pivot (round(-3) is trunc(-2.5) = -2).
    transitions::RotationSampler still(11, 5, 5, 0, transitions::RotationSampler::Conv::Trunc);
    int x, y;
    still.Pixel(7, 2, x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 2);
    transitions::RotationSampler rounded(11, 5, 5, 0, transitions::RotationSampler::Conv::Round);
    rounded.Pixel(7, 2, x, y);
    EXPECT_EQ(x, 7);
    // The row offset 2 - 5 = -3 becomes -2, which gives 5 - 2 = 3. The column offset of 2 becomes
    // trunc(2.5) = 2, so x stays 7.
    EXPECT_EQ(y, 3);
}

TEST(TransRandom, InstalledSourceIsRepeatable) {
    CTransFixedRandom fixed(42);
    // The installed source is a local object, so the previous one has to be put back before the
    // test ends, or a dangling pointer would stay behind.
    CTransRandom* previous = SetTransRandom(&fixed);
    TransRandom().Seed();
    // The declarators are evaluated from left to right, so a is the first number after the seed
    // and b the second.
    int a = TransRandom().Next(), b = TransRandom().Next();
    TransRandom().Seed();
    EXPECT_EQ(TransRandom().Next(), a);
    EXPECT_EQ(TransRandom().Next(), b);
    EXPECT_GE(a, 0);
    // The checks above are EXPECT and not ASSERT, so a failure there still reaches this line,
    // which restores the source.
    EXPECT_EQ(SetTransRandom(previous), &fixed);
}
