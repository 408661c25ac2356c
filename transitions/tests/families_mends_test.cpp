// The faults these renders mend: spans reaching outside the frame at the end
// of the transition, divisions by zero and endless loops for tiny pictures
// and extreme line counts, NaN progress, frames that do not start exactly on
// `from` or end exactly on `to`, and the Split effects running backwards.
// (Out-of-bounds accesses themselves are caught by the sanitizer build of
// these tests and of the sweep.)
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "fade_bytes.h"
#include "families_support.h"
#include "numeric.h"
#include "transitions/trans_random.h"

using namespace transitions_test;

namespace {

int CountPic(const Bytes& d, int W, int H, int pic) {
    int n = 0;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) n += OriginAt(d, W, H, c, r).pic == pic;
    return n;
}

}  // namespace

TEST(FamilyMends, SpansThatReachedPastTheLeftEdgeAtTheEndAreCut) {
    // Slices of the Wipe group (bands from the right) and Slide of the Wipe
    // group (12046) start their span one column early; at the end that
    // column was -1.
    const struct {
        int index;
        LONG code;
        double p;
    } cases[] = {{21, 12044, 1.0}, {21, 12044, 0.99999}, {10, 12046, 1.0}, {10, 12046, 0.99999}, {9, 12046, 1.0}};
    for (auto& c : cases) {
        const int W = 16, H = 12;
        Bytes d = RenderCoded(c.index, W, H, c.p, {.direction = c.code, .invert = 0, .vert = 3});
        EXPECT_EQ(FirstDifference(d, Coded(W, H, kTo), W, H), "") << c.index << " p " << c.p;
    }
}

TEST(FamilyMends, MultiSpinFallbackStaysInsideThePicture) {
    // Cells reaching past the right and bottom edges: the turned position
    // whose box pixel has no source may lie outside the picture too; such a
    // pixel keeps `to` instead of reading past the picture.
    const int W = 25, H = 20;
    for (double p : {0.1, 0.2, 0.3, 0.45, 0.6, 0.8}) {
        Bytes d = RenderCoded(73, W, H, p, {.invert = 0, .horz = 20, .vert = 17});
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c) {
                Origin o = OriginAt(d, W, H, c, r);
                ASSERT_TRUE(o.pic == kFrom || o.pic == kTo);
                ASSERT_TRUE(o.x >= 0 && o.x < W && o.y >= 0 && o.y < H);
            }
    }
}

TEST(FamilyMends, ZeroSizedStripsAndCellsNeitherDivideByZeroNorLoopForever) {
    const int W = 17, H = 13;
    const struct {
        const char* what;
        int index;
        Fields fields;
    } cases[] = {
        {"blind horizontal, slats under half a row", 34, {.direction = 12043, .vert = 1000}},
        {"blind vertical, slats under half a column", 33, {.direction = 12045, .horz = 1000}},
        {"checkerboard triangle, cells of no size", 83, {.direction = 12044, .horz = 1000, .vert = 1000}},
        {"zip wipe, no cells per row", 11, {.direction = 12043, .horz = 0, .vert = 7}},
        {"zip wipe, no rows of cells", 11, {.direction = 12046, .horz = 20, .vert = 0}},
        {"checker board, cells of no size", 78, {.direction = 12045, .horz = 0, .vert = 0}},
        {"checker board, negative cells", 78, {.direction = 12043, .horz = -5, .vert = -5}},
        {"slices, bands of no height", 21, {.direction = 12044, .vert = 1000}},
        {"slices of the slide group, bands of no height", 47, {.direction = 12045, .vert = 1000}},
    };
    for (auto& c : cases) {
        for (double p : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            Bytes d = RenderCoded(c.index, W, H, p, c.fields);
            EXPECT_EQ(CountPic(d, W, H, kFrom) + CountPic(d, W, H, kTo), W * H) << c.what << " p " << p;
            if (p == 1) {
                EXPECT_EQ(FirstDifference(d, Coded(W, H, kTo), W, H), "") << c.what;
            }
        }
    }
}

namespace {

// A source whose numbers never reach most cells: drawing "until new" from it
// alone would never finish.
class NarrowRandom : public CTransRandom {
public:
    void Seed() override { state_ = 1; }
    int Next() override { return static_cast<int>((state_ = state_ * 1103515245u + 12345u) >> 16) % 100; }

private:
    unsigned state_ = 1;
};

}  // namespace

TEST(FamilyMends, RandomOrdersFinishWhateverTheSource) {
    NarrowRandom narrow;
    CTransRandom* previous = SetTransRandom(&narrow);
    const int W = 64, H = 48;
    const Bytes from = Coded(W, H, kFrom), to = Coded(W, H, kTo);
    Bytes d(from.size());
    transitions::Frame f{W, H, from.data(), to.data(), d.data()};
    transitions::CellOrder order;
    transitions::RenderRandomBlocksWith(f, SettingsOf(71, {.horz = 40, .vert = 30}), 0.5, order);
    ASSERT_EQ(order.size(), 1200u);
    std::vector<bool> seen(1200, false);
    for (int g : order) {
        ASSERT_FALSE(seen[g]);
        seen[g] = true;
    }
    transitions::CellOrder lines;
    transitions::RenderSolidLinesWith(f, SettingsOf(76, {.direction = 12045}), 0.5, lines);
    EXPECT_EQ(lines.size(), 48u);
    // Counts whose product is enormous or negative keep a bounded order.
    for (auto hv : {std::pair<LONG, LONG>{INT_MAX, INT_MAX}, {-3, 5}, {INT_MIN, INT_MIN}}) {
        transitions::RenderRandomBlocksWith(f, SettingsOf(71, {.horz = hv.first, .vert = hv.second}), 0.5, order);
        EXPECT_LE(order.size(), size_t{1} << 20);
    }
    SetTransRandom(previous);
}

TEST(FamilyMends, NanProgressIsTheFirstFrame) {
    const int W = 17, H = 13;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int index = 0; index < kTransEffectCount; ++index) {
        if (!transitions::FamilyRenderForIndex(index)) continue;
        CTransFixedRandom a(4), b(4);
        CTransRandom* previous = SetTransRandom(&a);
        Bytes atNan = RenderCoded(index, W, H, nan);
        SetTransRandom(&b);
        Bytes atZero = RenderCoded(index, W, H, 0.0);
        SetTransRandom(previous);
        EXPECT_EQ(atNan, atZero) << index;
    }
}

TEST(FamilyMends, TransitionsStartOnFromAndEndOnTo) {
    // Each of these left pixels of the other picture (or moved pixels) in
    // its first or last frame.
    const struct {
        const char* what;
        int index;
        Fields fields;
        double p;
    } cases[] = {
        {"blind horizontal: two rows per slat at the start", 34, {.direction = 12044}, 0},
        {"blind vertical: column 0 at the start", 33, {.direction = 12045}, 0},
        {"blind vertical from the middle: column 0 at the end", 33, {.direction = 12047}, 1},
        {"checkerboard triangle: the corner pixels at the start", 83, {.direction = 12043}, 0},
        {"slide of the wipe group: one row at the start", 10, {.direction = 12044}, 0},
        {"slices: one column at the start", 21, {.direction = 12044}, 0},
        {"box from the centre: one pixel at the start", 15, {.direction = 12047, .invert = 0}, 0},
        {"box from the centre, reversed: one pixel at the end", 15, {.direction = 12047, .invert = 1}, 1},
        {"push upward: one row at the start", 46, {.direction = 12044}, 0},
        {"slices of the slide group: one row at the start", 47, {.direction = 12044}, 0},
        {"zip wipe with one row of cells: a column at the start", 11, {.direction = 12045, .vert = 1}, 0},
        {"spin in: moved one pixel at the end", 62, {.invert = 1}, 1},
        {"tumble: shifted card at the end", 6, {.direction = 12046, .invert = 0}, 1},
        {"tumble reversed: the card at the start", 6, {.direction = 12046, .invert = 1}, 0},
        {"cross zoom: shifted at the end", 55, {.direction = 12047}, 1},
        {"cross rotate: turned 360 degrees at the end", 68, {}, 1},
        {"diffusion: column 0 and row 0 at the start", 70, {}, 0},
        {"diffusion: column 0 and row 0 at the end", 70, {}, 1},
        {"barn door open: a column at the end", 4, {.direction = 12045}, 1},
        {"barn door open: a row at the end", 4, {.direction = 12044}, 1},
        {"barn door close: a column at the start", 5, {.direction = 12046}, 0},
        {"flip: shifted one row at the end", 74, {.direction = 12044}, 1},
        {"slab: shifted one row at the end", 0, {.direction = 12044}, 1},
        {"twine: squeezed rows at the end", 66, {}, 1},
        {"zoom boxes: one pixel per cell at the end", 72, {.invert = 0}, 1},
        {"zoom boxes reversed: `from` at the end", 72, {.invert = 1}, 1},
        {"radiator: fin corners at the end", 81, {.invert = 0}, 1},
        {"radiator: fin rows at the start", 81, {.invert = 0}, 0},
        {"radiator reversed: fin rows at the start", 81, {.invert = 1}, 0},
    };
    const int sizes[][2] = {{720, 480}, {17, 13}, {5, 5}};
    for (auto& sz : sizes) {
        const int W = sz[0], H = sz[1];
        const Bytes from = Coded(W, H, kFrom), to = Coded(W, H, kTo);
        for (auto& c : cases) {
            Bytes d = RenderCoded(c.index, W, H, c.p, c.fields);
            EXPECT_EQ(FirstDifference(d, c.p == 0 ? from : to, W, H), "") << c.what << " at " << W << "x" << H;
        }
    }
    // Spread Out on 5 x 5: the bars never cover the centre pixel.
    EXPECT_EQ(FirstDifference(RenderCoded(16, 5, 5, 1.0), Coded(5, 5, kTo), 5, 5), "");
}

TEST(FamilyMends, SplitsRunFromTheOutgoingToTheIncomingPicture) {
    const int W = 40, H = 30;
    for (int index : {20, 48})
        for (LONG invert : {0, 1})
            for (LONG code : {12044, 12046}) {
                const Fields fields{.direction = code, .invert = invert};
                EXPECT_EQ(FirstDifference(RenderCoded(index, W, H, 0.0, fields), Coded(W, H, kFrom), W, H), "");
                EXPECT_EQ(FirstDifference(RenderCoded(index, W, H, 1.0, fields), Coded(W, H, kTo), W, H), "");
                int previous = -1;
                for (double p : {0.1, 0.3, 0.5, 0.7, 0.9}) {
                    const int shown = CountPic(RenderCoded(index, W, H, p, fields), W, H, kTo);
                    EXPECT_GT(shown, previous) << index << " invert " << invert << " p " << p;
                    previous = shown;
                }
            }
    // The Wipe group's Split (invert 1) opens a gap of `to` at the centre
    // line; the Slide group's (invert 0) pushes `to` in from the edges.
    const Bytes wipe = RenderCoded(20, 720, 480, 0.25, {.direction = 12044, .invert = 1});
    EXPECT_EQ(OriginAt(wipe, 720, 480, 5, 179), (Origin{kFrom, 5, 179}));
    EXPECT_EQ(OriginAt(wipe, 720, 480, 5, 180), (Origin{kTo, 5, 180}));
    EXPECT_EQ(OriginAt(wipe, 720, 480, 5, 299), (Origin{kTo, 5, 299}));
    EXPECT_EQ(OriginAt(wipe, 720, 480, 5, 300), (Origin{kFrom, 5, 300}));
    const Bytes slide = RenderCoded(48, 720, 480, 0.25, {.direction = 12044, .invert = 0});
    EXPECT_EQ(OriginAt(slide, 720, 480, 0, 5), (Origin{kTo, 270, 5}));
    EXPECT_EQ(OriginAt(slide, 720, 480, 89, 5), (Origin{kTo, 359, 5}));
    EXPECT_EQ(OriginAt(slide, 720, 480, 90, 5), (Origin{kFrom, 90, 5}));
    EXPECT_EQ(OriginAt(slide, 720, 480, 630, 5), (Origin{kTo, 360, 5}));
    EXPECT_EQ(OriginAt(slide, 720, 480, 719, 5), (Origin{kTo, 449, 5}));
}

TEST(FamilyFade, RowFadeGivesTheRuleByteForByte) {
    // The row cross-fade against the rule trunc(a + (b - a) * p) evaluated
    // with the saturating helper, over every byte pair.
    Bytes a(65536), b(65536), out(65536);
    for (int i = 0; i < 65536; ++i) {
        a[i] = static_cast<BYTE>(i >> 8);
        b[i] = static_cast<BYTE>(i & 0xFF);
    }
    for (double p : {0.0, 0.001, 1 / 3.0, 0.5, 0.5 + 1e-12, 0.75, 0.999, 1.0, -0.5, 1.5, 16.0}) {
        transitions::FadeBytes(a.data(), b.data(), out.data(), out.size(), p);
        for (int i = 0; i < 65536; ++i)
            ASSERT_EQ(out[i], static_cast<BYTE>(transitions::TruncSat(a[i] + (b[i] - a[i]) * p))) << i << " p " << p;
    }
}
