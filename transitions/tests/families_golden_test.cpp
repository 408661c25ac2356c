// Golden pixels of the 3-D, strip and slide, cell and random families, on
// origin-coded pictures: "pixel (c, r) shows that picture's pixel (x, y)".
// Where a hand-worked figure and the arithmetic disagree, the arithmetic
// holds (rounding toward zero of negative values, single-precision ratios).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "families_support.h"
#include "transitions/trans_random.h"

using namespace transitions_test;

namespace {

// Renders single frames at a chosen progress and reads back from the bytes which picture and
// position a pixel came from. Tables of Golden rows go through RunGoldens, while results that need
// counting or exact shades are checked by hand-written loops. Where an effect blends, both inputs
// can be the same coded picture, or flat or noise pictures take their place. Tests that need
// repeatable random numbers install a fixed source first and put the earlier one back last. Those
// that follow an order over several frames hold the CellOrder themselves.
struct Check {
    int c, r;
    int pic, x, y;
};

// One frame and the pixels to look at in it. `index` picks the effect, `p` is the progress, and
// `fields` names just the settings that the row itself fixes before SettingsOf completes them.
struct Golden {
    const char* what;
    int index;
    int W, H;
    double p;
    Fields fields;
    std::vector<Check> checks;
    // Both pictures coded as `from`: blends of equal bytes stay exact, so
    // sampled positions can be read back.
    bool samePictures = false;
};

// Whole origins are compared, so a row expecting N has to give its position as -1, -1.
const int F = kFrom, T = kTo, N = 0;  // N: pixel not written (or not a picture's)

// Renders once for each row and reads all its checks from that frame. A mismatch is reported with
// the row's text and the pixel, and the remaining checks still run.
void RunGoldens(const std::vector<Golden>& goldens) {
    for (const Golden& g : goldens) {
        const Bytes from = Coded(g.W, g.H, kFrom);
        const Bytes to = g.samePictures ? from : Coded(g.W, g.H, kTo);
        const Bytes dest = RenderWith(g.index, g.W, g.H, from, to, SettingsOf(g.index, g.fields), g.p);
        for (const Check& c : g.checks)
            EXPECT_EQ(OriginAt(dest, g.W, g.H, c.c, c.r), (Origin{c.pic, c.x, c.y}))
                << g.what << ": pixel (" << c.c << ", " << c.r << ")";
    }
}

// Counts the rows of column c that decode to the given picture, from 0 to H. This tells how tall a
// shape is, but not where it lies or whether it has gaps.
int CountInColumn(const Bytes& dest, int W, int H, int c, int pic) {
    int n = 0;
    for (int r = 0; r < H; ++r) n += OriginAt(dest, W, H, c, r).pic == pic;
    return n;
}

}  // namespace

TEST(FamilyGolden, SpinTumbleRolling) {
    // Half way through, the spinning picture has half its size and is turned by 180 degrees:
    // column 181 lies 179 left of the centre 360 and shows column 718, which lies 358 to the
    // right. The tumble at that point is mirrored in its columns only: row 200 lies 56 below the
    // card's top at 144 and shows row 112. The spin away turns by 360 degrees times p, so 0.01
    // gives 3.6 degrees, under its limit of five, and 0.02 gives 7.2.
    RunGoldens({
        {"spin in, half way",
         62,
         720,
         576,
         0.5,
         {.invert = 1},
         {{360, 288, T, 360, 288}, {181, 145, T, 718, 574}, {0, 0, F, 0, 0}}},
        // round(-355 + e) is -354: the left and top halves stay in place.
        {"spin in, just before the end: the lower right moved one pixel",
         62,
         720,
         576,
         0.9999999,
         {.invert = 1},
         {{5, 5, T, 5, 5}, {0, 3, T, 0, 3}, {700, 500, T, 699, 499}, {719, 575, T, 718, 574}}},
        {"spin away below five degrees writes nothing", 62, 40, 30, 0.01, {.invert = 0}, {{0, 0, N, -1, -1}}},
        {"spin away at 7.2 degrees", 62, 720, 576, 0.02, {.invert = 0}, {{0, 0, T, 0, 0}, {360, 288, F, 360, 288}}},
        {"tumble at a half turn shows the card mirrored",
         6,
         720,
         576,
         0.5,
         {.invert = 0},
         {{181, 144, T, 718, 0}, {300, 200, T, 480, 112}, {179, 300, F, 179, 300}}},
        {"rolling leftward at half way",
         7,
         720,
         480,
         0.5,
         {.direction = 12046},
         {{0, 5, F, 0, 5}, {287, 5, F, 287, 5}, {360, 5, T, 360, 5}, {719, 5, T, 719, 5}}},
    });
    // Tumble at a quarter turn: the card is five columns, seen edge-on; the
    // first card column shows source column 0 and is never drawn.
    const Bytes d = RenderCoded(6, 720, 576, 0.25, {.direction = 12046, .invert = 0});
    // The list starts at column 357. The card grows from 98 rows in column 359 to 132 in column
    // 362, and the zeros on both sides catch a card that is drawn too wide or shifted.
    const int expected[] = {0, 0, 98, 109, 121, 132, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(CountInColumn(d, 720, 576, 357 + i, kTo), expected[i]) << "column " << 357 + i;
}

TEST(FamilyGolden, RollingShadesTheRollTowardGrey) {
    // Column 288 + m of the roll at p = 0.5 (R = 72): A = max(m, 1) / 76.
    const int W = 720, H = 4;
    // Flat pictures remove the question of which source column the roll samples, so that the shade
    // alone decides the byte.
    TransSettings s = SettingsOf(7, {.direction = 12046});
    const Bytes black = Flat(W, H, 0, 0, 0), white = Flat(W, H, 255, 255, 255);
    const struct {
        int m;
        BYTE fromBlack, fromWhite;
    } cases[] = {{0, 57, 233}, {15, 92, 220}, {20, 80, 224}};
    const Bytes overBlack = RenderWith(7, W, H, black, white, s, 0.5);
    const Bytes overWhite = RenderWith(7, W, H, white, black, s, 0.5);
    for (auto& c : cases) {
        EXPECT_EQ(overBlack[Offset(W, H, 288 + c.m, 1)], c.fromBlack) << c.m;
        EXPECT_EQ(overWhite[Offset(W, H, 288 + c.m, 1)], c.fromWhite) << c.m;
    }
}

TEST(FamilyGolden, BlindsMeshTriangles) {
    // Seven blinds over 576 rows need a pitch of 83, as 7 times 82 is just 574; half way, rows 0
    // to 41 of a blind are covered and the next blind starts at row 83. In the mesh, neighbouring
    // columns enter from opposite edges: column 0 shows incoming row 288 at the top, while column
    // 1 shows incoming row 0 at row 288.
    RunGoldens({
        {"blind horizontal from the top",
         34,
         16,
         576,
         0.5,
         {.direction = 12043, .vert = 7},
         {{3, 0, T, 3, 0},
          {3, 41, T, 3, 41},
          {3, 42, F, 3, 42},
          {3, 82, F, 3, 82},
          {3, 83, T, 3, 83},
          {3, 123, T, 3, 123},
          {3, 124, F, 3, 124}}},
        {"blind horizontal from the bottom, first frame",
         34,
         16,
         576,
         0.001,
         {.direction = 12044, .vert = 7},
         {{3, 80, F, 3, 80}, {3, 81, T, 3, 81}, {3, 82, T, 3, 82}, {3, 83, F, 3, 83}}},
        {"blind vertical, first frame",
         33,
         720,
         8,
         0.001,
         {.direction = 12045, .horz = 7},
         {{0, 2, T, 0, 2}, {1, 2, F, 1, 2}, {103, 2, F, 103, 2}, {104, 2, F, 104, 2}}},
        {"mesh upward at half way",
         53,
         8,
         576,
         0.5,
         {.direction = 12044},
         {{0, 0, T, 0, 288}, {0, 287, T, 0, 575}, {0, 288, F, 0, 288}, {1, 288, T, 1, 0}, {1, 0, F, 1, 0}}},
        {"checkerboard triangle",
         83,
         720,
         576,
         0.5,
         {.direction = 12043, .horz = 5, .vert = 5},
         {{0, 0, T, 0, 0}, {130, 0, T, 130, 0}, {131, 0, F, 131, 0}, {145, 0, T, 145, 0}}},
    });
}

TEST(FamilyGolden, WipesBoxDiagonalSlices) {
    // The diagonal toward the bottom right covers pixels whose column plus row is below 0.3 * (17
    // + 13) = 9: (3, 5) is in and (4, 5) is out. Toward the bottom left, the distance is counted
    // from the right edge and has to stay below 8. The slices enter from alternating sides: row 20
    // is covered from column 7 rightward, whereas row 21, in the next band, is covered at column
    // 0. A slide of 0.36 columns still shows one.
    RunGoldens({
        {"wipe with a direction it does not handle", 8, 20, 10, 0.5, {.direction = 12047}, {{3, 3, N, -1, -1}}},
        {"box of no size still shows its centre pixel",
         15,
         17,
         13,
         0.0001,
         {.direction = 12047, .invert = 0},
         {{8, 6, T, 8, 6}, {7, 6, F, 7, 6}, {8, 7, F, 8, 7}}},
        {"box from a corner shows nothing at that size",
         15,
         17,
         13,
         0.0001,
         {.direction = 12048, .invert = 0},
         {{0, 0, F, 0, 0}}},
        {"slide leftward shows one column at once",
         10,
         720,
         4,
         0.0005,
         {.direction = 12046},
         {{719, 1, T, 719, 1}, {718, 1, F, 718, 1}}},
        {"diagonal toward the bottom right",
         9,
         17,
         13,
         0.3,
         {.direction = 12048},
         {{8, 0, T, 8, 0}, {9, 0, F, 9, 0}, {4, 5, F, 4, 5}, {3, 5, T, 3, 5}}},
        {"diagonal toward the bottom left covers one pixel fewer",
         9,
         17,
         13,
         0.3,
         {.direction = 12049},
         {{9, 0, T, 9, 0}, {8, 0, F, 8, 0}}},
        {"slices in bands of 21, 20, 20, 20 and 19 rows",
         21,
         16,
         100,
         0.5,
         {.direction = 12044, .invert = 0, .vert = 5},
         {{7, 20, T, 7, 20},
          {6, 20, F, 6, 20},
          {0, 21, T, 0, 21},
          {8, 21, F, 8, 21},
          {6, 41, F, 6, 41},
          {7, 41, T, 7, 41},
          {0, 81, F, 0, 81},
          {0, 80, T, 0, 80}}},
    });
}

TEST(FamilyGolden, WipeBlendsItsBand) {
    // 480 rows, p = 0.001: b = 62, d = 1; row 0 is the band's last line.
    const Bytes from = Flat(4, 480, 200, 200, 200), to = Flat(4, 480, 10, 10, 10);
    // The last line of the band keeps 61/62 of the difference of 190, which is 186.9; adding 10
    // gives 196.9, cut to 196 and not rounded to 197. Row 1 lies just outside the band and keeps
    // its 200.
    const Bytes d = RenderWith(8, 4, 480, from, to, SettingsOf(8, {.direction = 12043}), 0.001);
    EXPECT_EQ(d[Offset(4, 480, 2, 0)], 196);  // trunc(61/62 * 190 + 10)
    EXPECT_EQ(d[Offset(4, 480, 2, 1)], 200);
}

TEST(FamilyGolden, SlidesAndPushes) {
    // A movement of less than a pixel is raised to one: 640 * 0.001 is 0.64, yet the push has
    // moved a whole column, so column 0 shows the incoming column 639 and column 1 the outgoing
    // column 0. A picture entering from the top shows its lower end first: at 0.3 of ten rows,
    // rows 0 to 2 hold the incoming rows 7 to 9.
    RunGoldens({
        {"push rightward, first frame",
         46,
         640,
         4,
         0.001,
         {.direction = 12045},
         {{0, 3, T, 639, 3}, {1, 3, F, 0, 3}, {639, 3, F, 638, 3}}},
        {"slices entering from the top and bottom",
         47,
         40,
         30,
         0.0001,
         {.direction = 12044, .invert = 0, .horz = 4},
         {{0, 0, T, 0, 29}, {0, 1, F, 0, 1}, {10, 29, T, 10, 0}, {10, 0, F, 10, 0}}},
        {"strips one column wide: columns 0 and 1 move together",
         47,
         40,
         30,
         0.0001,
         {.direction = 12044, .invert = 0, .horz = 40},
         {{0, 29, T, 0, 0}, {1, 29, T, 1, 0}, {2, 0, T, 2, 29}, {2, 29, F, 2, 29}}},
        {"slide with the centre code", 45, 20, 10, 0.5, {.direction = 12047}, {{3, 3, N, -1, -1}}},
        {"slide in from the top",
         45,
         20,
         10,
         0.3,
         {.direction = 12043, .invert = 0},
         {{4, 0, T, 4, 7}, {4, 2, T, 4, 9}, {4, 3, F, 4, 3}}},
    });
}

TEST(FamilyGolden, CellsAndRandom) {
    RunGoldens({
        {"zip wipe, two rows of cells and sixteen cells more",
         11,
         720,
         480,
         0.4,
         {.direction = 12043, .horz = 20, .vert = 7},
         {{719, 137, T, 719, 137}, {575, 138, T, 575, 138}, {576, 138, F, 576, 138}, {0, 207, F, 0, 207}}},
        {"checker board rightward half way",
         78,
         40,
         40,
         0.5,
         {.direction = 12045, .horz = 10, .vert = 10},
         {{5, 15, T, 5, 15}, {15, 15, F, 15, 15}, {15, 5, T, 15, 5}, {5, 5, F, 5, 5}}},
        {"checker board with the centre code", 78, 40, 40, 0.5, {.direction = 12047}, {{3, 3, N, -1, -1}}},
        {"diffusion with no scatter samples its own pixel",
         70,
         20,
         10,
         0.005,
         {},
         {{5, 5, F, 5, 5}, {0, 5, F, 1, 5}, {5, 0, F, 5, 1}, {0, 0, F, 1, 1}},
         true},
    });
}

TEST(FamilyGolden, DiffusionScattersWithinTwentyFivePixels) {
    CTransFixedRandom fixed(11);
    CTransRandom* previous = SetTransRandom(&fixed);
    const int W = 120, H = 90;
    // The same picture serves as both inputs, so the blend between them cannot disturb the coded
    // positions.
    const Bytes pic = Coded(W, H, kFrom);
    const Bytes d = RenderWith(70, W, H, pic, pic, SettingsOf(70), 0.5);
    int moved = 0;
    // The region looked at keeps clear of the edges. With offsets from -25 to 24, the sampled
    // columns stay within 5 to 113 of 120 and the rows within 5 to 83 of 90, so no limit at the
    // border can hide a larger scatter.
    for (int r = 30; r < 60; ++r)
        for (int c = 30; c < 90; ++c) {
            Origin o = OriginAt(d, W, H, c, r);
            ASSERT_EQ(o.pic, kFrom);
            EXPECT_GE(o.x - c, -25);
            EXPECT_LE(o.x - c, 24);
            EXPECT_GE(o.y - r, -25);
            EXPECT_LE(o.y - r, 24);
            moved += o.x != c || o.y != r;
        }
    // The loops visit 30 * 60 = 1800 pixels. The bounds alone would also accept a picture that was
    // not scattered at all, so more than 1500 of them have to have moved.
    EXPECT_GT(moved, 1500);
    SetTransRandom(previous);
}

TEST(FamilyGolden, RandomBlocksKeepTheirOrder) {
    CTransFixedRandom fixed(5);
    CTransRandom* previous = SetTransRandom(&fixed);
    const int W = 640, H = 480;
    const Bytes from = Coded(W, H, kFrom), to = Coded(W, H, kTo);
    TransSettings s = SettingsOf(71);  // 20 x 10 blocks, pitch 33 x 49
    // The order belongs to the caller and is handed in again for each frame, which lets the test
    // look at it between frames.
    transitions::CellOrder order;
    Bytes d(from.size());
    // The frame holds pointers into the three buffers, so these must neither be resized nor go
    // away while it is in use.
    transitions::Frame f{W, H, from.data(), to.data(), d.data()};
    transitions::RenderRandomBlocksWith(f, s, 0.5, order);
    ASSERT_EQ(order.size(), 200u);
    // With exactly 200 entries, no repeats and values below 200, the order is a permutation: no
    // block is left out or drawn twice.
    std::vector<bool> seen(200, false);
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_FALSE(seen[order[i]]);
        seen[order[i]] = true;
        // A pixel inside block g only (blocks share their edge lines).
        const int g = order[i], row = std::max(g, 1) / 20, col = g - row * 20;
        // Aims at a point near the middle of the block: for block 45 that is column 165 + 16 = 181
        // and row 98 + 24 = 122. Blocks at the right and bottom edge are cut short, so half of
        // what remains is used there: the last column starts at 627, has 13 pixels left and is
        // read at 633.
        const int c = col * 33 + std::min(16, (W - col * 33) / 2), r = row * 49 + std::min(24, (H - row * 49) / 2);
        // At half progress the first 100 entries of the order show the incoming picture and the
        // others still the outgoing one.
        EXPECT_EQ(OriginAt(d, W, H, c, r).pic, i < 100 ? kTo : kFrom) << g;
    }
    // The same order for later frames; a new one when the cell count changes.
    const transitions::CellOrder first = order;
    transitions::RenderRandomBlocksWith(f, s, 0.25, order);
    EXPECT_EQ(order, first);
    s.horzlines = 21;
    transitions::RenderRandomBlocksWith(f, s, 0.25, order);
    // 21 by 10 blocks make 210, so the 200 stored entries no longer fit and the order has to be
    // built anew.
    EXPECT_EQ(order.size(), 210u);
    // No cells: nothing of `to` before the end.
    s.horzlines = 0;
    transitions::RenderRandomBlocksWith(f, s, 0.99, order);
    // The buffer still held incoming blocks from the frame before, so full equality also proves
    // that the outgoing picture is drawn again everywhere.
    EXPECT_EQ(FirstDifference(d, from, W, H), "");
    SetTransRandom(previous);
}

TEST(FamilyGolden, CrossZoomRotateFunnel) {
    // At a magnification of six, column 61 shows column 10, as 61 / 6 is cut to 10. At 3.6 degrees
    // the cross rotation draws the outgoing picture in place, unlike the spin away, which writes
    // nothing at so small an angle. The funnel squeezes the 30 rows of column 20 into rows 8 to
    // 22, taking every second one: row 9 shows row 2 and row 22 shows row 28.
    RunGoldens({
        {"cross zoom just before the end repeats row and column 1",
         55,
         40,
         30,
         0.9999999,
         {.direction = 12048},
         {{0, 0, F, 1, 1}, {5, 0, F, 5, 1}, {5, 5, F, 5, 5}},
         true},
        {"cross zoom magnified six times",
         55,
         640,
         480,
         0.5,
         {.direction = 12047},
         {{0, 0, F, 0, 0}, {61, 61, F, 10, 10}, {1, 1, F, 0, 0}},
         true},
        {"cross rotate below five degrees", 68, 40, 30, 0.01, {}, {{7, 7, F, 7, 7}}},
        {"cross rotate upside down", 68, 40, 30, 0.5, {}, {{30, 20, F, 11, 10}}, true},
        {"funnel half way: columns squeezed toward the right",
         77,
         40,
         30,
         0.5,
         {.direction = 12045},
         {{20, 7, T, 20, 7}, {20, 8, F, 20, 0}, {20, 9, F, 20, 2}, {20, 22, F, 20, 28}, {20, 23, T, 20, 23}}},
        {"funnel with the centre code", 77, 40, 30, 0.5, {.direction = 12047}, {{3, 3, F, 3, 3}}},
    });
    // The corners that the turned picture uncovers show the colour.
    const Bytes d = RenderCoded(68, 40, 30, 0.5, {.bgcolor = 0x00112233});
    // A COLORREF keeps red in its lowest byte, but a 24-bit pixel stores blue first. The colour
    // 0x00112233 therefore has to appear as 0x11, 0x22, 0x33; swapped channels would give 0x33
    // here.
    EXPECT_EQ(d[Offset(40, 30, 0, 0)], 0x11);
    EXPECT_EQ(d[Offset(40, 30, 0, 0) + 2], 0x33);
}

TEST(FamilyGolden, Doors) {
    // A turning door is narrower at one edge. Half way through closing, row 239 holds all 720
    // columns in 72 to 648, and the 240 rows above the middle show every second source row, so row
    // 239 shows row 478. A quarter open, the inset at row 120 is 36. The barn door just before its
    // end still draws one column, with 96 rows uncovered above and below it. Closing half way, its
    // upper part ends at row 118 and the lower one starts at 362, with the outgoing picture
    // between.
    RunGoldens({
        {"door close from the top, half way",
         3,
         720,
         480,
         0.5,
         {.direction = 12043},
         {{718, 0, T, 719, 0},
          {719, 0, F, 719, 0},
          {71, 239, F, 71, 239},
          {72, 239, T, 0, 478},
          {648, 239, T, 719, 478},
          {649, 239, F, 649, 239},
          {5, 240, F, 5, 240}}},
        {"door open upward, a quarter",
         2,
         720,
         480,
         0.25,
         {.direction = 12044},
         {{35, 120, T, 35, 120},
          {36, 120, F, 0, 0},
          {684, 120, T, 684, 120},
          {0, 479, F, 0, 479},
          {5, 119, T, 5, 119}}},
        {"door open with the centre code", 2, 20, 10, 0.5, {.direction = 12047}, {{3, 3, N, -1, -1}}},
        {"barn door open just before the end: one column left",
         4,
         720,
         480,
         0.9999999,
         {.direction = 12045},
         {{0, 95, T, 0, 95}, {0, 96, F, 0, 0}, {0, 383, F, 0, 478}, {0, 384, T, 0, 384}, {1, 200, T, 1, 200}}},
        {"barn door close half way",
         5,
         720,
         480,
         0.5,
         {.direction = 12043},
         {{360, 118, T, 360, 236}, {360, 119, F, 360, 119}, {360, 361, F, 360, 361}, {360, 362, T, 361, 241}}},
        {"check doors half way",
         69,
         720,
         480,
         0.5,
         {},
         {{539, 23, F, 539, 23}, {539, 24, T, 718, 0}, {540, 100, F, 540, 100}}},
    });
}

TEST(FamilyGolden, FlipSlabCube) {
    // A quarter through the flip, the outgoing picture is pressed into rows 120 to 359, half the
    // height, and its upper edge is inset by 72 columns. Pixels around it hold the background
    // colour, which decodes to no picture and so counts as N. The cube half way has two equal
    // faces meeting at column 360, where they reach the top row, while their outer edges start 48
    // rows lower.
    RunGoldens({
        {"flip a quarter, upward",
         74,
         720,
         480,
         0.25,
         {.direction = 12044, .bgcolor = 0},
         {{72, 120, F, 0, 0}, {0, 359, F, 0, 478}, {5, 119, N, -1, -1}}},
        {"flip with the centre code", 74, 20, 10, 0.25, {.direction = 12047}, {{3, 3, F, 3, 3}}},
        {"slab a quarter, downward",
         0,
         720,
         480,
         0.25,
         {.direction = 12043},
         {{90, 119, F, 0, 0}, {89, 119, N, -1, -1}}},
        {"cube half way, leftward",
         1,
         720,
         480,
         0.5,
         {.direction = 12046},
         {{719, 48, T, 718, 0}, {360, 0, T, 0, 0}, {0, 48, F, 0, 0}}},
    });
    const int W = 720, H = 480;
    // The origin decoder reports grey side and background alike as no picture, so telling them
    // apart takes the exact bytes. The side has the value 78 in all three.
    auto grey = [&](const Bytes& d, int c, int r) {
        size_t o = Offset(W, H, c, r);
        return d[o] == 78 && d[o + 1] == 78 && d[o + 2] == 78;
    };
    auto bg = [&](const Bytes& d, int c, int r) {
        size_t o = Offset(W, H, c, r);
        return d[o] == 0x11 && d[o + 1] == 0x22 && d[o + 2] == 0x33;
    };
    // Three different bytes keep the background apart from the grey and would reveal channels in
    // the wrong order.
    const Fields fields{.direction = 12043, .bgcolor = 0x00112233};
    // A quarter: the grey side covers rows 108 ... 119, its first row inset
    // to column 122.
    Bytes d = RenderCoded(0, W, H, 0.25, fields);
    EXPECT_TRUE(grey(d, 360, 108));
    EXPECT_TRUE(grey(d, 122, 108));
    EXPECT_TRUE(bg(d, 121, 108));
    EXPECT_TRUE(bg(d, 360, 107));
    // Half way: no face, the side 24 rows thick.
    d = RenderCoded(0, W, H, 0.5, fields);
    EXPECT_TRUE(grey(d, 360, 216));
    EXPECT_TRUE(grey(d, 360, 239));
    EXPECT_TRUE(bg(d, 360, 240));
    EXPECT_TRUE(bg(d, 360, 215));
    // The flip is the colour alone half way.
    d = RenderCoded(74, W, H, 0.5, fields);
    EXPECT_TRUE(bg(d, 0, 0));
    EXPECT_TRUE(bg(d, 360, 240));
}

TEST(FamilyGolden, BandSweeps) {
    // The blindshow runs in two passes over bands three rows high. In the first half of the
    // progress the band at rows 3 to 5 is swept, so at 0.25 it is half done, from column 360 to
    // the right edge; the band at row 0 follows and stands at the same point at 0.75. The flex
    // form sweeps its first pass from the left instead. The line cross moves both sets at once
    // from opposite edges. A band width of 0 leaves the outgoing picture and must not lead to a
    // division by zero.
    RunGoldens({
        {"blindshow leftward, a quarter",
         23,
         720,
         480,
         0.25,
         {.direction = 12046},
         {{360, 3, T, 360, 3}, {359, 3, F, 359, 3}, {719, 5, T, 719, 5}, {500, 6, F, 500, 6}, {500, 2, F, 500, 2}}},
        {"blindshow leftward, three quarters",
         23,
         720,
         480,
         0.75,
         {.direction = 12046},
         {{0, 3, T, 0, 3}, {360, 0, T, 360, 0}, {359, 0, F, 359, 0}}},
        {"blindshow flex leftward, a quarter",
         24,
         720,
         480,
         0.25,
         {.direction = 12046},
         {{0, 3, T, 0, 3}, {360, 3, F, 360, 3}}},
        {"blindshow flex leftward, three quarters",
         24,
         720,
         480,
         0.75,
         {.direction = 12046},
         {{0, 3, T, 0, 3}, {360, 0, T, 360, 0}, {359, 0, F, 359, 0}}},
        {"line cross upward half way",
         25,
         720,
         480,
         0.5,
         {.direction = 12044},
         {{3, 240, T, 3, 240}, {3, 239, F, 3, 239}, {0, 239, T, 0, 239}, {0, 240, F, 0, 240}}},
        {"alternation a quarter", 30, 720, 480, 0.25, {}, {{4, 4, T, 4, 4}, {4, 1, F, 4, 1}, {400, 4, F, 400, 4}}},
        {"line cross with no band width", 25, 720, 480, 0.5, {.direction = 12044, .horz = 0}, {{3, 300, F, 3, 300}}},
        {"blindshow with the centre code", 23, 20, 10, 0.5, {.direction = 12047}, {{3, 3, F, 3, 3}}},
    });
}

TEST(FamilyGolden, ShuffleSpreadSplitTwine) {
    // The shuffled pictures part in opposite directions. At a quarter the outgoing one has moved
    // up by 120 rows and the incoming one down by 120, so row 360 shows incoming row 240; half
    // way, both are 240 rows off. The two spread effects differ at pixel (500, 420), which is
    // still outgoing in the first and already incoming in the second.
    RunGoldens({
        {"shuffle upward, a quarter",
         49,
         720,
         480,
         0.25,
         {.direction = 12044},
         {{5, 0, F, 5, 120}, {5, 359, F, 5, 479}, {5, 360, T, 5, 240}, {5, 479, T, 5, 359}}},
        {"shuffle upward, half way", 49, 720, 480, 0.5, {.direction = 12044}, {{5, 0, F, 5, 240}, {5, 240, T, 5, 0}}},
        {"shuffle with the centre code", 49, 20, 10, 0.5, {.direction = 12047}, {{3, 3, N, -1, -1}}},
        {"spread out half way",
         16,
         720,
         480,
         0.5,
         {},
         {{90, 60, T, 90, 60},
          {89, 60, F, 89, 60},
          {629, 179, T, 629, 179},
          {630, 100, F, 630, 100},
          {300, 200, F, 300, 200},
          {200, 200, T, 200, 200},
          {200, 420, F, 200, 420},
          {500, 420, F, 500, 420}}},
        {"spread out II half way",
         17,
         720,
         480,
         0.5,
         {},
         {{500, 420, T, 500, 420}, {500, 479, T, 500, 479}, {200, 420, F, 200, 420}}},
    });
}

TEST(FamilyGolden, BoxesBlocksLinesFins) {
    // The zoom boxes shrink to half size inside their cells: the first one starts at (5, 4) and
    // takes every second column, so column 6 shows column 2. Glass blocks are 144 by 69 pixels and
    // half way show the position within the block: (150, 70) is 6 and 1 into its block, and (719,
    // 479) is 143 and 65 into the last one.
    RunGoldens({
        {"zoom boxes half way",
         72,
         100,
         68,
         0.5,
         {.invert = 0},
         {{5, 4, F, 0, 0}, {6, 4, F, 2, 0}, {15, 4, F, 20, 0}, {4, 4, T, 4, 4}, {5, 13, F, 0, 17}, {5, 14, T, 5, 14}}},
        {"multi-spin a quarter: boxes upside down",
         73,
         100,
         68,
         0.25,
         {.invert = 0},
         {{10, 9, F, 9, 9}, {12, 10, F, 8, 8}, {0, 0, T, 0, 0}}},
        {"glass block half way", 67, 720, 480, 0.5, {}, {{150, 70, F, 6, 1}, {719, 479, F, 143, 65}}, true},
        {"block tiles half way",
         82,
         200,
         200,
         0.5,
         {},
         {{0, 0, F, 0, 0},
          {24, 24, F, 24, 24},
          {25, 25, T, 25, 25},
          {50, 25, F, 50, 25},
          {74, 49, F, 74, 49},
          {75, 49, T, 75, 49},
          {25, 50, F, 25, 50},
          {99, 99, F, 99, 99},
          {74, 74, T, 74, 74}}},
        {"radiator at the smallest progress",
         81,
         56,
         64,
         0.001,
         {.invert = 0},
         {{5, 0, F, 5, 0},
          {6, 0, T, 6, 0},
          {12, 2, F, 12, 2},
          {13, 2, T, 13, 2},
          {25, 4, T, 25, 4},
          {24, 4, F, 24, 4},
          {21, 31, T, 21, 31},
          {22, 31, F, 22, 31},
          {0, 0, F, 0, 0},
          {0, 32, T, 0, 32}}},
    });
}

TEST(FamilyGolden, SolidLinesKeepTheirOrder) {
    CTransFixedRandom fixed(9);
    CTransRandom* previous = SetTransRandom(&fixed);
    const int W = 720, H = 480;
    const Bytes from = Coded(W, H, kFrom), to = Coded(W, H, kTo);
    TransSettings s = SettingsOf(76, {.direction = 12044});
    transitions::CellOrder order;
    Bytes d(from.size());
    transitions::Frame f{W, H, from.data(), to.data(), d.data()};
    transitions::RenderSolidLinesWith(f, s, 0.5, order);
    // Direction 12044 draws upright lines, so the order needs one entry for each of the 720
    // columns.
    ASSERT_EQ(order.size(), 720u);
    int whole = 0;
    for (int c = 0; c < W; ++c) {
        // The pixel in row 0 decides which picture the column should show. The count over all H
        // rows then proves that a line appears whole and is not built up in parts.
        const int pic = OriginAt(d, W, H, c, 0).pic;
        EXPECT_EQ(CountInColumn(d, W, H, c, pic), H) << c;
        whole += pic == kTo;
    }
    // At half progress exactly half of the 720 columns have changed.
    EXPECT_EQ(whole, 360);
    const transitions::CellOrder first = order;
    transitions::RenderSolidLinesWith(f, s, 0.3, order);
    EXPECT_EQ(order, first);
    // The other direction draws level lines, 480 of them. The number of entries no longer fits,
    // which forces a new order, whereas the change of progress before it did not.
    s.direction = 12045;
    transitions::RenderSolidLinesWith(f, s, 0.3, order);
    EXPECT_EQ(order.size(), 480u);
    SetTransRandom(previous);
}

TEST(FamilyGolden, TwineSqueezesRowsTowardTheCentreLine) {
    // At p = 0.5 the squeeze A is 360 columns on each side, so a row keeps
    // about 2 |off| columns of the cross-fade, off being the row's wave. In
    // row 0 the wave is almost 0: every column lands on column 360, the last
    // one (719) over the others.
    const int W = 720, H = 480;
    // Noise gives neighbouring pixels unrelated values, so a pixel moved by even one column is
    // noticed.
    const Bytes from = Noise(W, H, 3), to = Noise(W, H, 4);
    const Bytes d = RenderWith(66, W, H, from, to, SettingsOf(66), 0.5);
    for (int c = 0; c < W; ++c) {
        const size_t o = Offset(W, H, c, 0);
        if (c == 360) {
            // Columns are drawn from left to right onto the same target, so the pixel that stays
            // is the one from column 719: the mean of both pictures there, with its fraction cut
            // off.
            const size_t s = Offset(W, H, 719, 0);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(d[o + i], static_cast<BYTE>(from[s + i] + (to[s + i] - from[s + i]) * 0.5));
        } else {
            EXPECT_TRUE(std::equal(&d[o], &d[o] + 3, &from[o])) << c;
        }
    }
    // Further down the wave widens the row.
    auto changed = [&](int r) {
        int n = 0;
        for (int c = 0; c < W; ++c)
            n += !std::equal(&d[Offset(W, H, c, r)], &d[Offset(W, H, c, r)] + 3, &from[Offset(W, H, c, r)]);
        return n;
    };
    EXPECT_LT(changed(10), changed(200));
    // The comparison alone would also pass with a handful of changed pixels; this asks for a strip
    // of real width in row 200.
    EXPECT_GT(changed(200), 100);
}
