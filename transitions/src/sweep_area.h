#pragma once
// The swept-area primitive of the turning-hand effects. An area is a set of
// rows (row = rowOrigin + rowStep * i, i in [0, rowCount), with distance
// d = i + dAdd from the pivot) and, in each, a run of columns
// (col = colOrigin + colStep * k, k in [0, colCount)). A pixel is swept when
// k compares with the row's threshold L as the area says; L is computed once
// per row from m = max(d, 1): round(m * t), round(m / t) or a constant.
// Swept pixels take the incoming picture; pixels outside the frame are skipped.
#include <vector>

#include "frame.h"

namespace transitions {

enum class SweepCmp { Lt, Le, Ge, Gt };
enum class SweepThr { MulTan, DivTan, Const, Nothing, Everything };

struct SweepArea {
    int rowOrigin = 0, rowStep = 1, rowCount = 0, dAdd = 0;
    int colOrigin = 0, colStep = 1, colCount = 0;
    SweepCmp cmp = SweepCmp::Lt;
    SweepThr thr = SweepThr::Nothing;
    double t = 0.0;  // tangent for MulTan and DivTan
    int constL = 0;  // threshold for Const
};

using SweepAreas = std::vector<SweepArea>;

// Threshold L of a row at distance d.
int SweepThreshold(const SweepArea& a, int d);
// Whether column index k is swept against threshold L.
bool SweepSelects(const SweepArea& a, int k, int L);

// Sets every swept pixel of the areas from `to`, one span per area row.
void SweepDraw(const Frame& f, const SweepArea* areas, size_t count);

// A hand at angle phi (degrees) from its start axis, for the hand test:
// nothing is swept at phi <= 0, everything at phi >= 90, otherwise the
// tangent decides (vertical start axis: k < round(m tan phi); horizontal:
// k >= round(m / tan phi)).
enum class Hand { Tv, TvLe, Th, ThGt };
void SetHand(SweepArea& a, Hand hand, double phiDegrees);

}  // namespace transitions
