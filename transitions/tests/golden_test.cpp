// Golden pixels from the worked examples of each family, on origin-coded
// pictures: "pixel (c, r) shows that picture's pixel (x, y)".
#include <gtest/gtest.h>

#include <vector>

#include "test_pictures.h"
#include "transitions/trans_catalogue.h"
#include "transitions/trans_render.h"

using namespace transitions_test;

namespace {

// Marks a setting that a row leaves to the catalogue. It must stay a value that no row wants to
// pass, since 0 and 1 are real settings here and could not serve as the mark.
constexpr LONG kDefault = -99;

// One expected pixel: destination (c, r) must show pixel (x, y) of picture pic. The last three
// follow the order in which RunGoldens builds the expected Origin.
struct Check {
    int c, r;
    int pic, x, y;
};

// Rows fill this by position, so the order of the fields is part of every table below: moving one
// would silently change the meaning of neighbouring numbers. Because checks comes last, a row with
// checks must spell out all four settings, with kDefault where the catalogue decides.
struct Golden {
    const char* what;
    int index;
    int W, H;
    double p;
    LONG direction = kDefault, invert = kDefault, horz = kDefault, vert = kDefault;
    std::vector<Check> checks;
};

// Builds the settings field by field, taking the catalogue's value wherever the row holds
// kDefault. The background colour has no place in a Golden and is not copied from the catalogue,
// so it keeps what TransSettings starts with. The target begins as kFill and not as a copy of
// either picture, so a correct pixel has to come from the render.
Bytes RenderCoded(const Golden& g) {
    const TransCatalogueEntry& e = g_transCatalogue[g.index];
    TransSettings s;
    s.direction = g.direction == kDefault ? e.direction : g.direction;
    s.invert = g.invert == kDefault ? e.invert : g.invert;
    s.horzlines = g.horz == kDefault ? e.horzlines : g.horz;
    s.vertlines = g.vert == kDefault ? e.vertlines : g.vert;
    Bytes from = Coded(g.W, g.H, kFrom), to = Coded(g.W, g.H, kTo), dest(from.size(), kFill);
    // Goes through the general entry point with the effect's index, so the choice of the render
    // for that index is exercised along with the render itself.
    TransRenderFrame(g.index, g.W, g.H, from.data(), to.data(), dest.data(), s, g.p);
    return dest;
}

// Renders a row once and then compares its pixels. EXPECT is used so that one wrong pixel does not
// hide the others; the message names the row and the pixel.
void RunGoldens(const std::vector<Golden>& goldens) {
    for (const Golden& g : goldens) {
        Bytes dest = RenderCoded(g);
        for (const Check& c : g.checks)
            EXPECT_EQ(OriginAt(dest, g.W, g.H, c.c, c.r), (Origin{c.pic, c.x, c.y}))
                << g.what << ": pixel (" << c.c << ", " << c.r << ")";
    }
}

const int F = kFrom, T = kTo;

}  // namespace

// The centred zoom at 0.5 draws a 360 x 288 box at (180, 144), so (539, 431) lies 359 and 287 into
// it and reads (718, 574), twice as far. At 0.001 the sides 0.72 and 0.576 round up to a single
// pixel, but on a width of 320 the side is 0.32 and rounds to 0, which leaves the outgoing
// picture. Reversed at 0.25 the box is 540 x 432 at (90, 72), and 3 columns into it reads column
// 4.
TEST(GoldenFadeZoom, WorkedExamples) {
    // In the zoom over, the outgoing picture is enlarged by 1.5 at half way, so column 400 reads
    // 266.67, rounded to 267. In the lens the pieces move towards the centre: those on the left
    // read 180 columns back, but those on the right read 179 columns ahead, as (360, 144) showing
    // column 539 proves. That one-column difference is expected.
    RunGoldens({
        {"zoom from the centre at half size",
         56,
         720,
         576,
         0.5,
         12047,
         0,
         kDefault,
         kDefault,
         {{180, 144, T, 0, 0},
          {539, 431, T, 718, 574},
          {300, 200, T, 240, 112},
          {179, 144, F, 179, 144},
          {540, 200, F, 540, 200}}},
        {"zoom at the smallest progress: one pixel",
         56,
         720,
         576,
         0.001,
         12047,
         0,
         kDefault,
         kDefault,
         {{360, 288, T, 0, 0}, {361, 288, F, 361, 288}, {359, 288, F, 359, 288}}},
        {"zoom on a narrow frame rounds to nothing",
         56,
         320,
         576,
         0.001,
         12047,
         0,
         kDefault,
         kDefault,
         {{160, 288, F, 160, 288}}},
        {"zoom from the top-left corner ends on the picture",
         56,
         720,
         576,
         1,
         12048,
         0,
         kDefault,
         kDefault,
         {{0, 0, T, 0, 0}, {719, 575, T, 719, 575}}},
        {"reversed zoom: the outgoing picture at three quarters",
         56,
         720,
         576,
         0.25,
         12047,
         1,
         kDefault,
         kDefault,
         {{90, 72, F, 0, 0}, {93, 72, F, 4, 0}, {89, 72, T, 89, 72}, {630, 504, T, 630, 504}}},
        {"zoom over from the top-left corner",
         57,
         720,
         576,
         0.5,
         12048,
         kDefault,
         kDefault,
         kDefault,
         {{100, 100, T, 200, 200}, {400, 300, F, 267, 200}, {3, 400, F, 2, 267}}},
        {"zoom trails: the outer 40 columns show the incoming picture",
         80,
         760,
         480,
         0.5,
         kDefault,
         kDefault,
         kDefault,
         kDefault,
         {{39, 240, T, 39, 240}, {720, 240, T, 720, 240}, {40, 25, F, 0, 0}}},
        {"zoom trails with one copy, first half",
         80,
         64,
         48,
         0.3,
         kDefault,
         kDefault,
         1,
         kDefault,
         {{1, 1, F, 0, 0}, {0, 0, T, 0, 0}, {63, 47, F, 62, 46}}},
        {"zoom trails with one copy, second half",
         80,
         64,
         48,
         0.5,
         kDefault,
         kDefault,
         1,
         kDefault,
         {{1, 1, T, 1, 1}, {40, 30, T, 40, 30}}},
        {"lens at half way",
         75,
         720,
         576,
         0.5,
         kDefault,
         0,
         kDefault,
         kDefault,
         {{180, 144, F, 0, 0},
          {359, 287, F, 179, 143},
          {0, 0, T, 0, 0},
          {179, 300, T, 179, 300},
          {360, 144, F, 539, 0},
          {360, 288, F, 539, 432}}},
    });
}

// A 1 x 1 frame makes the blend arithmetic visible without any geometry. The three bytes are in
// the order blue, green, red.
TEST(GoldenFadeZoom, BlendBytes) {
    // Cross dissolve between black and white at half way: 127; color fade
    // through pure red.
    Bytes black(3, 0), white(3, 255), dest(3, 1);
    TransSettings s;
    // From 0 to 255 at 0.5 is 127.5, and truncation makes it 127; rounding would give 128.
    TransRenderFrame(18, 1, 1, black.data(), white.data(), dest.data(), s, 0.5);
    EXPECT_EQ(dest, Bytes(3, 127));
    TransRenderFrame(18, 1, 1, black.data(), white.data(), dest.data(), s, 1);
    EXPECT_EQ(dest, white);
    // The low byte of a COLORREF is red, so 255 is pure red and appears as the last of the three
    // bytes.
    s.bgcolor = 255;
    // At half way the colour fade shows the colour alone, whatever the two pictures hold.
    TransRenderFrame(19, 1, 1, white.data(), black.data(), dest.data(), s, 0.5);
    EXPECT_EQ(dest, (Bytes{0, 0, 255}));
    // The first half fades from the outgoing picture to the colour, so 0.25 is half of that way.
    // Blue and green go from 255 towards 0 and truncate from 127.5 to 127, while red is 255 at
    // both ends and does not move.
    TransRenderFrame(19, 1, 1, white.data(), black.data(), dest.data(), s, 0.25);
    EXPECT_EQ(dest, (Bytes{127, 127, 255}));
}

// Hands turn about the middle, column 360 and row 288, so a hand's place can be worked out by
// hand. The clock at 0.125 has turned 45 degrees: 100 rows above the centre it crosses column 460,
// which is still outgoing while 459 is already incoming. At 0.25 and again at 0.75 the hand lies
// along row 288, and that row counts as swept both times.
TEST(GoldenHands, WorkedExamples) {
    // Each pair of neighbouring pixels pins an edge to one column or row. The double sweep at 0.25
    // stands at 45 degrees from the top and bottom middle, so 50 rows in from either edge it
    // reaches column 410. The corner wind shield includes the diagonal at (5, 5) but leaves the
    // corner pixel (0, 0) outgoing, an exception a rewritten comparison could easily lose.
    RunGoldens({
        {"clock at 45 degrees",
         36,
         720,
         576,
         0.125,
         12044,
         kDefault,
         kDefault,
         kDefault,
         {{459, 188, T, 459, 188}, {460, 188, F, 460, 188}}},
        {"clock at a quarter",
         36,
         720,
         576,
         0.25,
         12044,
         kDefault,
         kDefault,
         kDefault,
         {{719, 0, T, 719, 0}, {400, 288, T, 400, 288}, {400, 289, F, 400, 289}, {100, 100, F, 100, 100}}},
        {"clock at three quarters",
         36,
         720,
         576,
         0.75,
         12044,
         kDefault,
         kDefault,
         kDefault,
         {{719, 575, T, 719, 575},
          {0, 575, T, 0, 575},
          {100, 288, T, 100, 288},
          {100, 287, F, 100, 287},
          {0, 0, F, 0, 0}}},
        {"clock below its cut-off", 36, 720, 576, 0.004, 12044, kDefault, kDefault, kDefault, {{360, 0, F, 360, 0}}},
        {"blade at half way",
         41,
         720,
         576,
         0.5,
         12044,
         0,
         kDefault,
         kDefault,
         {{700, 10, T, 700, 10}, {10, 570, T, 10, 570}, {700, 570, F, 700, 570}, {10, 10, F, 10, 10}}},
        {"blade at three quarters",
         41,
         720,
         576,
         0.75,
         12044,
         0,
         kDefault,
         kDefault,
         {{461, 388, T, 461, 388}, {460, 388, F, 460, 388}}},
        {"double sweep down at half way",
         38,
         720,
         576,
         0.5,
         12043,
         kDefault,
         kDefault,
         kDefault,
         {{0, 288, T, 0, 288}, {719, 575, T, 719, 575}, {360, 287, F, 360, 287}}},
        {"double sweep right at a quarter",
         38,
         720,
         576,
         0.25,
         12045,
         kDefault,
         kDefault,
         kDefault,
         {{410, 50, T, 410, 50}, {409, 50, F, 409, 50}, {410, 525, T, 410, 525}, {409, 525, F, 409, 525}}},
        {"swish from the top at half way",
         37,
         720,
         576,
         0.5,
         12043,
         kDefault,
         kDefault,
         kDefault,
         {{554, 200, T, 554, 200}, {553, 200, F, 553, 200}}},
        {"swish from the top-left corner",
         37,
         720,
         576,
         0.5,
         12048,
         kDefault,
         kDefault,
         kDefault,
         {{292, 100, T, 292, 100}, {291, 100, F, 291, 100}}},
        {"wind shield edge at half way",
         43,
         720,
         576,
         0.5,
         12045,
         0,
         kDefault,
         kDefault,
         {{719, 0, T, 719, 0}, {0, 288, T, 0, 288}, {0, 289, F, 0, 289}}},
        {"wind shield edge reversed",
         43,
         720,
         576,
         0.5,
         12045,
         1,
         kDefault,
         kDefault,
         {{719, 575, T, 719, 575}, {0, 288, T, 0, 288}, {0, 287, F, 0, 287}}},
        {"wind shield edge from the bottom",
         43,
         720,
         576,
         0.25,
         12044,
         0,
         kDefault,
         kDefault,
         {{310, 565, T, 310, 565}, {355, 565, F, 355, 565}}},
        {"wind shield corner at 45 degrees",
         44,
         720,
         576,
         0.49,
         12048,
         0,
         kDefault,
         kDefault,
         {{5, 5, T, 5, 5}, {4, 5, F, 4, 5}, {0, 0, F, 0, 0}, {1, 0, T, 1, 0}}},
    });
}

TEST(GoldenHands, EndsAndMirrors) {
    const int W = 720, H = 576;
    Bytes to = Coded(W, H, kTo);
    // Past 0.99 the swish and the corner wind shield have swept everything.
    Golden swish{"swish", 37, W, H, 0.995, 12043, kDefault, kDefault, kDefault, {}};
    // These rows carry no checks because the whole frame is compared with the incoming picture.
    EXPECT_EQ(FirstDifference(RenderCoded(swish), to, W, H), "");
    for (LONG code : {12048, 12049, 12050, 12055})
        for (LONG inv : {0, 1}) {
            Golden ws{"corner", 44, W, H, 0.995, code, inv, kDefault, kDefault, {}};
            EXPECT_EQ(FirstDifference(RenderCoded(ws), to, W, H), "") << code << " " << inv;
        }
    // The reversed blade mirrors the plain one about column hw.
    for (LONG code : {12043, 12044}) {
        // Column c of the mirrored frame pairs with W - c of the plain one, so column 360 pairs
        // with itself. The loop starts at 1 because column 0 would pair with 720, outside the
        // frame. Just the picture is compared, since the coordinates of paired pixels differ.
        Bytes plain = RenderCoded({"blade", 41, W, H, 0.3, code, 0, kDefault, kDefault, {}});
        Bytes mirrored = RenderCoded({"blade", 41, W, H, 0.3, code, 1, kDefault, kDefault, {}});
        for (int r = 0; r < H; r += 7)
            for (int c = 1; c < W; ++c)
                ASSERT_EQ(OriginAt(mirrored, W, H, c, r).pic, OriginAt(plain, W, H, W - c, r).pic) << c << "," << r;
    }
}

// The five-row case shows how an odd height is shared: two rows for the outgoing picture and three
// for the incoming one. The incoming rows step by 5/3, so they read 0, 1.67 and 3.33, which become
// 0, 2 and 3.
TEST(GoldenStretch, WorkedExamples) {
    // The opening barn door at 0.5 squeezes the incoming picture into rows 120 to 359, so the last
    // of them, 239 rows in, reads row 478. The expand show cover at 0.9999 still keeps one
    // outgoing row at each edge; the lower one shows row 240, where the lower half starts. Some
    // cases also fix one-pixel offsets: the wiping slide leaves row 0 outgoing and draws the
    // incoming picture one row lower.
    RunGoldens({
        {"side, five rows at half way",
         59,
         4,
         5,
         0.5,
         12044,
         kDefault,
         kDefault,
         kDefault,
         {{0, 0, F, 0, 0}, {0, 1, F, 0, 2}, {0, 2, T, 0, 0}, {0, 3, T, 0, 2}, {0, 4, T, 0, 3}}},
        {"barn door opening at half way",
         60,
         720,
         480,
         0.5,
         12044,
         kDefault,
         kDefault,
         kDefault,
         {{5, 119, F, 5, 238}, {5, 360, F, 5, 240}, {5, 120, T, 5, 0}, {5, 359, T, 5, 478}}},
        {"barn door closing at the smallest progress",
         60,
         720,
         480,
         0.001,
         12043,
         kDefault,
         kDefault,
         kDefault,
         {{5, 0, F, 5, 0}, {700, 479, F, 700, 479}}},
        {"slide wiping keeps row 0",
         58,
         720,
         480,
         0.5,
         12045,
         0,
         kDefault,
         kDefault,
         {{0, 0, F, 0, 0}, {0, 1, T, 0, 0}, {10, 479, T, 20, 478}, {400, 100, F, 400, 100}}},
        {"expand show cover at its smallest opening",
         65,
         720,
         480,
         0.9999,
         12044,
         1,
         kDefault,
         kDefault,
         {{7, 0, F, 7, 0}, {7, 479, F, 7, 240}, {7, 1, T, 7, 1}, {7, 478, T, 7, 478}}},
        {"expand show: a full-width band from the centre line",
         64,
         720,
         480,
         0.5,
         12044,
         0,
         kDefault,
         kDefault,
         {{1, 120, T, 0, 0}, {0, 120, F, 0, 120}, {1, 119, F, 1, 119}, {719, 359, T, 718, 478}}},
    });
}

// An odd width gives the extra column to the left half: of 11 columns, 0 to 5 are left and 6 to 10
// are right, hence the opposite results at columns 5 and 6.
TEST(GoldenQuadrants, WorkedExamples) {
    // On 20 x 10 a quarter is 10 x 5. The sliding corners at 0.5 have moved in by half a quarter,
    // so (0, 0) reads (5, 2), and the other corners mirror that offset. The reveal gives each
    // quarter a fourth of the progress: at 0.375 the first is complete and the second is at (0.375
    // - 0.25) / 0.25, or half.
    RunGoldens({
        {"two step at half way, odd width",
         13,
         11,
         6,
         0.5,
         kDefault,
         0,
         kDefault,
         kDefault,
         {{0, 0, T, 0, 0}, {5, 2, T, 5, 2}, {6, 0, F, 6, 0}, {10, 3, T, 10, 3}, {5, 3, F, 5, 3}}},
        {"four corners wipe at half way",
         22,
         20,
         10,
         0.5,
         12048,
         0,
         kDefault,
         kDefault,
         {{0, 0, T, 0, 0}, {4, 2, T, 4, 2}, {5, 2, F, 5, 2}, {19, 9, T, 19, 9}, {10, 5, F, 10, 5}}},
        {"four corners slide: a corner shows the quarter next to the centre",
         54,
         20,
         10,
         0.5,
         12049,
         0,
         kDefault,
         kDefault,
         {{0, 0, T, 5, 2}, {19, 0, T, 14, 2}, {0, 9, T, 5, 7}, {19, 9, T, 14, 7}, {10, 5, F, 10, 5}}},
        {"quadrant wipe at half way",
         31,
         20,
         10,
         0.5,
         12048,
         0,
         kDefault,
         kDefault,
         {{9, 0, T, 9, 0}, {4, 0, F, 4, 0}, {5, 0, T, 5, 0}, {15, 2, T, 15, 2}, {15, 1, F, 15, 1}}},
        {"reveal at three eighths: top-left full, top-right half",
         12,
         20,
         10,
         0.375,
         kDefault,
         kDefault,
         kDefault,
         kDefault,
         {{0, 0, T, 0, 0}, {15, 2, T, 15, 2}, {15, 1, F, 15, 1}, {15, 7, F, 15, 7}}},
    });
}

// These rows fix thresholds as well as shapes. The turner on 11 x 5 must still be untouched at
// 0.04 and show its first incoming pixel at 0.05, and for an odd height its row 0 stays outgoing
// even at 0.9.
TEST(GoldenSweeps, WorkedExamples) {
    RunGoldens({
        {"whirler at half way",
         40,
         720,
         480,
         0.5,
         kDefault,
         kDefault,
         kDefault,
         kDefault,
         {{700, 0, T, 700, 0},
          {0, 479, T, 0, 479},
          {0, 0, F, 0, 0},
          {700, 479, F, 700, 479},
          {700, 241, F, 700, 241},
          {0, 240, T, 0, 240}}},
        {"turner keeps the top row for an odd height",
         39,
         720,
         481,
         0.9,
         kDefault,
         kDefault,
         kDefault,
         kDefault,
         {{0, 0, F, 0, 0}, {600, 0, F, 600, 0}, {600, 1, T, 600, 1}, {700, 1, F, 700, 1}}},
        {"turner on an odd width draws nothing early",
         39,
         11,
         5,
         0.04,
         kDefault,
         kDefault,
         kDefault,
         kDefault,
         {{10, 4, F, 10, 4}, {6, 3, F, 6, 3}}},
        {"turner on an odd width has begun",
         39,
         11,
         5,
         0.05,
         kDefault,
         kDefault,
         kDefault,
         kDefault,
         {{0, 2, T, 0, 2}, {1, 2, F, 1, 2}}},
        {"propeller below its cut-off",
         42,
         64,
         48,
         0.005,
         kDefault,
         kDefault,
         kDefault,
         kDefault,
         {{40, 10, F, 40, 10}}},
    });
}

// The corner circle at half way covers (719, 0), 719 columns from its centre, but not the opposite
// corner, about 864 away.
TEST(GoldenCircles, WorkedExamples) {
    // For the multicircle the line counts act as cell sizes in pixels: with 15 the pattern repeats
    // at (15, 15), and the first pixel of a cell is still outgoing just before the end. With 50
    // the last cell starts at column 700 and is cut at 719, yet its visible part must follow the
    // same rule.
    RunGoldens({
        {"circle from the corner",
         14,
         720,
         480,
         0.5,
         12048,
         0,
         kDefault,
         kDefault,
         {{719, 0, T, 719, 0}, {719, 479, F, 719, 479}}},
        {"circle at the smallest progress",
         14,
         720,
         480,
         0.001,
         12047,
         0,
         kDefault,
         kDefault,
         {{360, 240, F, 360, 240}}},
        {"multicircle just before the end",
         79,
         720,
         480,
         0.99999,
         kDefault,
         kDefault,
         15,
         15,
         {{0, 0, F, 0, 0}, {15, 15, F, 15, 15}, {1, 0, T, 1, 0}, {14, 14, T, 14, 14}}},
        {"multicircle cells cut at the right edge",
         79,
         720,
         480,
         0.99999,
         kDefault,
         kDefault,
         50,
         50,
         {{700, 0, F, 700, 0}, {719, 25, T, 719, 25}}},
        {"tunnel up at half way",
         32,
         720,
         480,
         0.5,
         12044,
         0,
         kDefault,
         kDefault,
         {{143, 300, T, 143, 300},
          {142, 300, F, 142, 300},
          {360, 460, F, 360, 460},
          {360, 30, T, 360, 30},
          {150, 30, F, 150, 30}}},
        {"quad diagonal at a quarter",
         35,
         720,
         480,
         0.25,
         kDefault,
         0,
         kDefault,
         kDefault,
         {{560, 139, T, 560, 139}, {561, 139, F, 561, 139}, {100, 100, F, 100, 100}}},
        {"quad diagonal at half way",
         35,
         720,
         480,
         0.5,
         kDefault,
         0,
         kDefault,
         kDefault,
         {{359, 239, T, 359, 239}, {360, 240, T, 360, 240}, {358, 239, F, 358, 239}, {719, 0, T, 719, 0}}},
    });
}

// Checks a property in place of chosen pixels: these effects never move a picture, and a pixel
// that has turned to the incoming one stays so as progress grows. An effect that slides or scales
// its pictures cannot join the list.
TEST(RevealEffects, ShowEachPictureInPlaceAndOnlyGainTheIncomingOne) {
    struct Effect {
        int index;
        std::vector<LONG> codes;
    } effects[] = {
        {12, {0}},
        {13, {0}},
        {14, {12047, 12048}},
        {22, {12048}},
        {31, {12048}},
        {32, {12043, 12044, 12045, 12046}},
        {35, {0}},
        {36, {12043, 12044, 12045, 12046}},
        {37, {12043, 12044, 12045, 12046, 12048, 12049, 12050, 12055}},
        {38, {12043, 12044, 12045, 12046}},
        {39, {0}},
        {40, {0}},
        {41, {12043, 12044, 12045, 12046}},
        {42, {0}},
        {43, {12043, 12044, 12045, 12046}},
        {44, {12048, 12049, 12050, 12055}},
        {79, {0}},
    };
    // One size is odd both ways and the other has an even width, so centre lines fall differently.
    for (auto size : {std::pair{97, 61}, {242, 161}}) {
        const int W = size.first, H = size.second;
        for (const Effect& e : effects)
            for (LONG code : e.codes)
                for (LONG inv : {0, 1}) {
                    // Remembers per pixel whether the incoming picture was seen, starting afresh
                    // for each combination of effect, code and invert; carried over, it would
                    // report false steps back.
                    std::vector<char> shown(static_cast<size_t>(W) * H, 0);
                    // Fifteen frames run from exactly 0 to exactly 1, and they must be visited in
                    // rising order for the comparison with the previous frame to mean anything.
                    for (int k = 0; k <= 14; ++k) {
                        Golden g{"reveal", e.index, W, H, k / 14.0, code, inv, kDefault, kDefault, {}};
                        Bytes dest = RenderCoded(g);
                        for (int r = 0; r < H; ++r)
                            for (int c = 0; c < W; ++c) {
                                Origin o = OriginAt(dest, W, H, c, r);
                                ASSERT_TRUE(o.x == c && o.y == r && o.pic != 0)
                                    << e.index << " code " << code << " inv " << inv << " k " << k << " at " << c << ","
                                    << r;
                                char isTo = o.pic == kTo;
                                // A pixel may go from 0 to 1 or stay as it is; 0 after 1 fails.
                                // ASSERT ends the test at the first such pixel, which avoids a
                                // message for each pixel of a bad frame.
                                ASSERT_GE(isTo, shown[static_cast<size_t>(r) * W + c])
                                    << e.index << " code " << code << " inv " << inv << " k " << k << " at " << c << ","
                                    << r << " went back";
                                shown[static_cast<size_t>(r) * W + c] = isTo;
                            }
                    }
                }
    }
}
