// Whirler, turner and propeller: sectors turning about the centre of the
// frame uncover the incoming picture.
#include <algorithm>
#include <cmath>

#include "hand_plans.h"
#include "numeric.h"
#include "renders.h"

namespace transitions {

namespace {

// The four quadrant areas about (cx, cy): row offset k = 0 ... cy, column
// offset j = 0 ... cx.
struct Quadrants {
    int cx, cy;
    SweepArea Make(bool up, bool right) const {
        SweepArea a;
        a.rowOrigin = cy;
        a.rowStep = up ? -1 : 1;
        a.rowCount = cy + 1;
        a.colOrigin = right ? cx : cx - 1;
        a.colStep = right ? 1 : -1;
        a.colCount = cx + 1;
        return a;
    }
};

void AddPair(SweepAreas& areas, const Quadrants& q, bool upRightDownLeft, SweepCmp cmp, SweepThr thr, double t,
             int constL = 0) {
    for (int n = 0; n < 2; ++n) {
        bool up = n == 0;
        bool right = upRightDownLeft ? up : !up;
        SweepArea a = q.Make(up, right);
        a.cmp = cmp;
        a.thr = thr;
        a.t = t;
        a.constL = constL;
        areas.push_back(a);
    }
}

}  // namespace

SweepPlan PlanSweepWhirler(int W, int H, const TransSettings&, double p, SweepAreas& areas) {
    areas.clear();
    if (p < 0.01) return SweepPlan::ShowFrom;
    // The second pair's border stops short of its axis; the last frame is
    // the incoming picture.
    if (AtEnd(p)) return SweepPlan::ShowTo;
    Quadrants q{UpperHalf(W), UpperHalf(H)};
    if (p < 0.5) AddPair(areas, q, true, SweepCmp::Lt, SweepThr::DivTan, std::tan((0.5 - p) * kPi));
    else AddPair(areas, q, true, SweepCmp::Lt, SweepThr::Const, 0, q.cx);
    if (p > 0.5) AddPair(areas, q, false, SweepCmp::Lt, SweepThr::DivTan, std::tan((1.001 - p) * kPi));
    return SweepPlan::Sweep;
}

SweepPlan PlanWheel(int W, int H, const TransSettings&, double p, SweepAreas& areas) {
    areas.clear();
    if (p < 0.01) return SweepPlan::ShowFrom;
    if (AtEnd(p)) return SweepPlan::ShowTo;
    Quadrants q{UpperHalf(W), UpperHalf(H)};
    AddPair(areas, q, true, SweepCmp::Lt, SweepThr::DivTan, std::tan((0.5005 - 0.5 * p) * kPi));
    AddPair(areas, q, false, SweepCmp::Ge, SweepThr::DivTan, std::tan(0.5 * p * kPi));
    return SweepPlan::Sweep;
}

int RenderSweepTurner(const Frame& f, const TransSettings&, double p) {
    CopyPicture(f, f.from);
    if (p < 0.01) return 1;
    // With an odd height the rows stop short of row 0; the last frame is the
    // incoming picture.
    if (AtEnd(p)) {
        CopyPicture(f, f.to);
        return 1;
    }
    const int W = f.w, H = f.h;
    const int cx = UpperHalf(W), cy = UpperHalf(H);
    const int h = TruncSat(W * p - cx + 0.5);
    if (!f.InCol(cx) || cx - static_cast<int64_t>(h) < 0 || cx - static_cast<int64_t>(h) >= W) return 1;
    const double t = std::tan(p * kPi);
    for (int j = 0; j <= cy; ++j) {
        int lower = cy + j, upper = cy - 1 - j;
        if (!f.InRow(upper) || !f.InRow(cy - j) || !f.InRow(lower)) break;
        int L = p < 0.5 ? RoundSat(std::max(j, 1) / t) : -1;
        // k >= L for k = 0 ... cx: columns cx + k on the lower row and
        // cx - k on the upper row.
        int k0 = std::max(L, 0);
        if (k0 <= cx) {
            CopySpan(f, f.to, lower, cx + k0, 2 * cx + 1);
            CopySpan(f, f.to, upper, 0, cx - k0 + 1);
        }
        if (p >= 0.5) {
            // k < h with cx + k < W: the upper row wiped rightward from cx,
            // the lower row leftward toward it.
            int kEnd = std::min({h, cx + 1, W - cx});
            if (kEnd > 0) {
                CopySpan(f, f.to, upper, cx, cx + kEnd);
                CopySpan(f, f.to, lower, cx - h, cx - h + kEnd);
            }
        }
    }
    return 1;
}

}  // namespace transitions
