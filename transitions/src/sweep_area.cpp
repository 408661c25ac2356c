// The swept-area primitive of the turning-hand effects.
#include "sweep_area.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "numeric.h"

namespace transitions {

// Finds, row by row, which columns a turning hand has passed and copies those pixels from the
// incoming picture. A caller fills in an area's geometry, SetHand turns an angle into its
// threshold rule, and SweepDraw takes one threshold per row, has SelectedRange turn it into a
// range of k and copies that range as one span. SweepSelects answers the same question for a
// single k, so its comparisons and those of SelectedRange must change together.
int SweepThreshold(const SweepArea& a, int d) {
    double m = static_cast<double>(std::max(d, 1));
    switch (a.thr) {
        case SweepThr::MulTan:
            return RoundSat(m * a.t);
        case SweepThr::DivTan:
            return RoundSat(m / a.t);
        case SweepThr::Const:
            return a.constL;
        default:
            return 0;
    }
}

bool SweepSelects(const SweepArea& a, int k, int L) {
    if (a.thr == SweepThr::Nothing) return false;
    if (a.thr == SweepThr::Everything) return true;
    switch (a.cmp) {
        case SweepCmp::Lt:
            return k < L;
        case SweepCmp::Le:
            return k <= L;
        case SweepCmp::Ge:
            return k >= L;
        case SweepCmp::Gt:
            return k > L;
    }
    return false;
}

namespace {

// The k range [k0, k1) that a threshold selects within [0, colCount).
void SelectedRange(const SweepArea& a, int L, int64_t& k0, int64_t& k1) {
    k0 = 0;
    k1 = a.colCount;
    if (a.thr == SweepThr::Everything) return;
    switch (a.cmp) {
        case SweepCmp::Lt:
            k1 = std::min<int64_t>(k1, L);
            break;
        case SweepCmp::Le:
            // With L = 4 and ten columns, Le selects [0, 5) and Gt selects [5, 10). The sum is
            // made in 64 bits because L + 1 would overflow an int at INT_MAX.
            k1 = std::min<int64_t>(k1, static_cast<int64_t>(L) + 1);
            break;
        case SweepCmp::Ge:
            k0 = std::max<int64_t>(0, L);
            break;
        case SweepCmp::Gt:
            k0 = std::max<int64_t>(0, static_cast<int64_t>(L) + 1);
            break;
    }
}

}  // namespace

void SweepDraw(const Frame& f, const SweepArea* areas, size_t count) {
    for (size_t n = 0; n < count; ++n) {
        const SweepArea& a = areas[n];
        if (a.thr == SweepThr::Nothing || a.rowCount <= 0 || a.colCount <= 0) continue;
        for (int i = 0; i < a.rowCount; ++i) {
            int64_t r = a.rowOrigin + static_cast<int64_t>(a.rowStep) * i;
            if (r < 0 || r >= f.h) continue;
            int L = SweepThreshold(a, i + a.dAdd);
            int64_t k0, k1;
            SelectedRange(a, L, k0, k1);
            if (k0 >= k1) continue;
            int64_t c0 = a.colOrigin + static_cast<int64_t>(a.colStep) * k0;
            // Both ends are inclusive here, hence k1 - 1. With colOrigin 99, colStep -1 and k in
            // [0, 5), the ends are 99 and 95, swapped to 95 and 99 and copied as [95, 100).
            int64_t c1 = a.colOrigin + static_cast<int64_t>(a.colStep) * (k1 - 1);
            if (c0 > c1) std::swap(c0, c1);
            c0 = std::max<int64_t>(c0, 0);
            c1 = std::min<int64_t>(c1, f.w - 1);
            if (c0 <= c1) CopySpan(f, f.to, static_cast<int>(r), static_cast<int>(c0), static_cast<int>(c1) + 1);
        }
    }
}

void SetHand(SweepArea& a, Hand hand, double phiDegrees) {
    // The limits are settled before the tangent is taken: at 0 degrees it is zero, and DivTan
    // would divide by it.
    if (phiDegrees <= 0) {
        a.thr = SweepThr::Nothing;
        return;
    }
    if (phiDegrees >= 90) {
        a.thr = SweepThr::Everything;
        return;
    }
    a.t = std::tan(phiDegrees * kPi / 180.0);
    switch (hand) {
        case Hand::Tv:
            a.thr = SweepThr::MulTan;
            a.cmp = SweepCmp::Lt;
            break;
        case Hand::TvLe:
            a.thr = SweepThr::MulTan;
            a.cmp = SweepCmp::Le;
            break;
        case Hand::Th:
            a.thr = SweepThr::DivTan;
            a.cmp = SweepCmp::Ge;
            break;
        case Hand::ThGt:
            a.thr = SweepThr::DivTan;
            a.cmp = SweepCmp::Gt;
            break;
    }
}

}  // namespace transitions
