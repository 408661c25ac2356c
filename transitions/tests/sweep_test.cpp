// Every built catalogue entry over sizes, progress values, direction codes,
// reverse flags and extreme line counts, with buffers of exactly the
// picture's size (run under the sanitizer build to catch any stray access).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>

#include "test_pictures.h"
#include "transitions/trans_catalogue.h"
#include "transitions/trans_random.h"
#include "transitions/trans_render.h"

using namespace transitions_test;

namespace {

// 0 and -1 appear in none of the named sets in HandledCodes, so they show what a render does with
// a code it has no case for. Entries that reach that switch's default are held to their end
// pictures for these two as well.
const LONG kCodes[] = {0, 12043, 12044, 12045, 12046, 12047, 12048, 12049, 12050, 12055, 12051, -1};

std::vector<double> Progresses() {
    // The values next to 0.5 land on either side of a midpoint switch, and the rest of the odd
    // ones lie outside 0..1, are huge or are not a number.
    std::vector<double> v = {
        0, 0.001, 0.5 - 1e-12, 0.5, 0.5 + 1e-12, 1, -0.5, 1.5, std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300};
    // k = 7 gives exactly 0.5 again. The large sizes pick out 3 / 14.0 by exact equality, so this
    // division and that test must stay the same expression.
    for (int k = 1; k < 14; ++k) v.push_back(k / 14.0);
    return v;
}

// The codes each built render draws for; the others leave dest alone or draw
// their own fallback.
std::set<LONG> HandledCodes(int index) {
    const std::set<LONG> edges = {12043, 12044, 12045, 12046};
    const std::set<LONG> corners = {12048, 12049, 12050, 12055};
    const std::set<LONG> nine = {12043, 12044, 12045, 12046, 12047, 12048, 12049, 12050, 12055};
    std::set<LONG> nineButOut = nine;
    nineButOut.erase(12047);
    std::set<LONG> all(std::begin(kCodes), std::end(kCodes));
    // Listing an index here narrows its checks: codes outside the returned set are still rendered,
    // but their first and last frames are not compared. An index without a case gets the full
    // list, the strictest setting, so a new entry is checked for every code until it is given a
    // smaller set.
    switch (index) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 6:
        case 7:
        case 8:
        case 11:
        case 23:
        case 24:
        case 25:
        case 28:
        case 46:
        case 49:
        case 53:
        case 74:
        case 76:
        case 77:
        case 78:
        case 83:
            return edges;
        case 4:
            return {12044, 12045};
        case 5:
            return {12043, 12046};
        case 9:
        case 10:
        case 45:
            return nineButOut;
        case 15:
        case 55:
            return nine;
        case 21:
            return {12044, 12046};
        case 26:
        case 27:
            return corners;
        case 33:
            return {12045, 12046, 12047};
        case 34:
            return {12043, 12044, 12047};
        case 47:
            return {12043, 12044, 12045, 12046, 12048, 12055};
        case 14:
            return {12047, 12048};
        case 22:
        case 54:
        case 61:
            return {12048, 12049, 12050};
        case 31:
        case 50:
        case 51:
        case 52:
            return corners;
        case 32:
        case 36:
        case 38:
        case 41:
        case 43:
            return edges;
        case 58:
        case 59:
        case 60:
        case 64:
        case 65:
            return edges;
        // The union holds eight codes, the nine without 12047.
        case 37: {
            std::set<LONG> s = edges;
            s.insert(corners.begin(), corners.end());
            return s;
        }
        case 44:
            return corners;
        case 56:
        case 57:
            return nine;
        default:
            return all;
    }
}

std::vector<int> BuiltIndexes() {
    std::vector<int> v;
    for (int i = 0; i < kTransEffectCount; ++i)
        if (TransRenderBuilt(i)) v.push_back(i);
    return v;
}

// Copies an entry's own settings so that a test can override just the field it varies. The index
// is not range checked and must lie within the catalogue.
TransSettings DefaultsOf(int index) {
    const TransCatalogueEntry& e = g_transCatalogue[index];
    TransSettings s;
    s.horzlines = e.horzlines;
    s.vertlines = e.vertlines;
    s.direction = e.direction;
    s.bgcolor = e.bgcolor;
    s.invert = e.invert;
    return s;
}

}  // namespace

TEST(TransSweep, BuiltEffectsStayInsideTheirBuffersAndLeaveTheirInputsAlone) {
    // A fixed generator replaces the current one for the whole sweep, so that two renders with the
    // same arguments can be compared byte for byte.
    CTransFixedRandom fixed(7);
    CTransRandom* previous = SetTransRandom(&fixed);
    // Rows are packed without padding: at width 17 a row is 51 bytes, so a render that rounded
    // rows up to four bytes would run past the buffer.
    const int sizes[][2] = {{1, 1}, {2, 2}, {3, 5}, {17, 13}, {720, 480}, {721, 481}};
    const std::vector<double> progresses = Progresses();
    for (int index : BuiltIndexes()) {
        for (auto& sz : sizes) {
            const int W = sz[0], H = sz[1];
            const bool big = W >= 720;
            const Bytes from = Coded(W, H, kFrom), to = Coded(W, H, kTo);
            // The render gets these copies while the originals stay untouched as the reference, so
            // a write into an input shows up as a difference.
            Bytes fromCopy = from, toCopy = to;
            for (LONG code : kCodes) {
                // Full-size frames are costly, so they run only the entry's own direction and
                // 12055, at a handful of progress values.
                if (big && code != g_transCatalogue[index].direction && code != 12055) continue;
                for (LONG invert : {0, 1}) {
                    for (double p : progresses) {
                        // NaN compares unequal to everything, itself included, so it needs its own
                        // test here.
                        if (big && !(p == 0 || p == 1 || p == 0.5 || std::isnan(p) || p == 1.5 || p == 3 / 14.0))
                            continue;
                        TransSettings s = DefaultsOf(index);
                        s.direction = code;
                        s.invert = invert;
                        // Refilled for each call, so pixels left undrawn keep a pattern that
                        // matches neither picture and cannot pass as a leftover of the previous
                        // frame.
                        Bytes dest(from.size(), kFill);
                        TransRenderFrame(index, W, H, fromCopy.data(), toCopy.data(), dest.data(), s, p);
                        ASSERT_EQ(fromCopy, from) << index;
                        ASSERT_EQ(toCopy, to) << index;
                        // Deterministic: the same call gives the same frame.
                        if (!big) {
                            Bytes again(from.size(), kFill);
                            TransRenderFrame(index, W, H, from.data(), to.data(), again.data(), s, p);
                            ASSERT_EQ(dest, again) << index << " p " << p;
                        }
                        // The input and repeat checks above have already run for this code; only
                        // the end picture checks depend on the handled set.
                        if (!HandledCodes(index).count(code)) continue;
                        // NaN must draw the same frame as progress 0. Values such as -0.5 and 1.5
                        // are rendered but not compared with a picture.
                        if (p == 0 || std::isnan(p)) {
                            ASSERT_EQ(FirstDifference(dest, from, W, H), "")
                                << index << " " << W << "x" << H << " code " << code << " inv " << invert;
                        }
                        if (p == 1) {
                            ASSERT_EQ(FirstDifference(dest, to, W, H), "")
                                << index << " " << W << "x" << H << " code " << code << " inv " << invert;
                        }
                    }
                }
            }
        }
    }
    // Put back before fixed goes out of scope, since the installed pointer refers to this
    // function's local.
    SetTransRandom(previous);
}

TEST(TransSweep, ExtremeLineCountsFinishAndStayInside) {
    // Each entry runs all 64 pairs of counts at five progress values, 320 small frames.
    const LONG counts[] = {INT_MIN, -1, 0, 1, 2, 1000, 100000, INT_MAX};
    const int W = 17, H = 13;
    const Bytes from = Coded(W, H, kFrom), to = Coded(W, H, kTo);
    for (int index : BuiltIndexes())
        for (LONG h : counts)
            for (LONG v : counts)
                for (double p : {0.0, 0.3, 0.5, 0.999, 1.0}) {
                    TransSettings s = DefaultsOf(index);
                    s.horzlines = h;
                    s.vertlines = v;
                    Bytes dest(from.size(), kFill);
                    TransRenderFrame(index, W, H, from.data(), to.data(), dest.data(), s, p);
                    // Whatever the line counts, the last frame must be the whole second picture.
                    if (p == 1 && HandledCodes(index).count(s.direction)) {
                        ASSERT_EQ(FirstDifference(dest, to, W, H), "") << index << " " << h << "," << v;
                    }
                }
}

TEST(TransSweep, EmptyAndOversizedPicturesDrawNothing) {
    // Nine bytes hold just one 3 x 1 picture, so 40000 x 1 has to be refused before any pixel is
    // touched.
    Bytes from(9, 1), to(9, 2), dest(9, 3);
    TransSettings s = DefaultsOf(18);
    for (auto wh : {std::pair<LONG, LONG>{0, 3}, {3, 0}, {-1, 3}, {3, -3}, {40000, 1}}) {
        EXPECT_EQ(TransRenderFrame(18, wh.first, wh.second, from.data(), to.data(), dest.data(), s, 0.5), 0);
        EXPECT_EQ(dest, Bytes(9, 3));
    }
    // With valid dimensions, a null source picture and then index 84 must each return 0 and leave
    // dest as it was.
    EXPECT_EQ(TransRenderFrame(18, 3, 1, nullptr, to.data(), dest.data(), s, 0.5), 0);
    EXPECT_EQ(TransRenderFrame(84, 3, 1, from.data(), to.data(), dest.data(), s, 0.5), 0);
    EXPECT_EQ(dest, Bytes(9, 3));
}

// The sweeps skip entries without a render, so this count is what keeps a missing one from going
// unnoticed.
TEST(TransSweep, EveryCatalogueEntryHasARender) {
    EXPECT_EQ(BuiltIndexes().size(), static_cast<size_t>(kTransEffectCount));
}
