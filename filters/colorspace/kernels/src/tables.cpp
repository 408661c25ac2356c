// The converters' arithmetic for one pixel.
#include "pixel_math.h"

namespace colorkernels::detail {
namespace {

// round(t) = floor(t + 0.5) of t = milli / 1000 × d, in exact integers.
constexpr short RoundedTerm(int milli, int d) {
    int t = milli * d + 500;
    return (short)(t >= 0 ? t / 1000 : -((-t + 999) / 1000));
}

constexpr YuvTables MakeTables() {
    YuvTables t{};
    for (int x = 0; x < 256; ++x) {
        t.luma[x] = RoundedTerm(1164, x - 16);
        t.uBlue[x] = RoundedTerm(2018, x - 128);
        t.uGreen[x] = RoundedTerm(391, x - 128);
        t.vRed[x] = RoundedTerm(1596, x - 128);
        t.vGreen[x] = RoundedTerm(813, x - 128);
    }
    return t;
}

constexpr YuvTables kTables = MakeTables();

}  // namespace

const YuvTables& Tables() { return kTables; }

}  // namespace colorkernels::detail
