// Clock, blade, double sweep, swish and the two wind shields: hands turning
// about a pivot uncover the incoming picture where they have swept.
#include <algorithm>
#include <optional>

#include "hand_plans.h"
#include "family_support.h"
#include "numeric.h"
#include "renders.h"

namespace transitions {

void DrawPlan(const Frame& f, SweepPlan plan, const SweepAreas& areas) {
    switch (plan) {
        case SweepPlan::Untouched:
            return;
        case SweepPlan::ShowTo:
            CopyPicture(f, f.to);
            return;
        case SweepPlan::ShowFrom:
            CopyPicture(f, f.from);
            return;
        case SweepPlan::Sweep:
            CopyPicture(f, f.from);
            SweepDraw(f, areas.data(), areas.size());
            return;
    }
}

namespace {

// Rows of an area: origin, step and count, with d = i + dAdd.
struct Rows {
    int origin, step, count, dAdd;
};
// Columns of an area: origin, step and count.
struct Cols {
    int origin, step, count;
};

void AddHand(SweepAreas& areas, Rows rows, Cols cols, Hand hand, double phi) {
    SweepArea a;
    a.rowOrigin = rows.origin;
    a.rowStep = rows.step;
    a.rowCount = rows.count;
    a.dAdd = rows.dAdd;
    a.colOrigin = cols.origin;
    a.colStep = cols.step;
    a.colCount = cols.count;
    SetHand(a, hand, phi);
    areas.push_back(a);
}

// The centre and the quarters around it.
struct Centre {
    int hw, n;
    Rows Above() const { return {n, -1, n + 1, 0}; }
    Rows Below() const { return {n, 1, n + 1, 0}; }
    Cols Right() const { return {hw, 1, hw + 1}; }           // hw + k
    Cols LeftOuter() const { return {hw - 1, -1, hw + 1}; }  // hw - 1 - k
    Cols LeftInner() const { return {hw, -1, hw + 1}; }      // hw - k
};

Centre CentreOf(int W, int H) { return {UpperHalf(W), UpperHalf(H)}; }

enum Quarter { AR, BR, BL, AL };
enum ColMap { kRight, kLeftOuter, kLeftInner };

struct ClockStage {
    Quarter quarter;
    ColMap cols;
    Hand hand;
    double offset;  // phi = (q - offset) * 180
};

// One full clockwise turn from the start position the code names.
const ClockStage kClockStages[4][4] = {
    // 12043: from 6 o'clock
    {{BL, kLeftOuter, Hand::Tv, 0.0},
     {AL, kLeftInner, Hand::Th, 0.5},
     {AR, kRight, Hand::Tv, 1.0},
     {BR, kRight, Hand::Th, 1.5}},
    // 12044: from 12 o'clock
    {{AR, kRight, Hand::Tv, 0.0},
     {BR, kRight, Hand::ThGt, 0.5},
     {BL, kLeftOuter, Hand::Tv, 1.0},
     {AL, kLeftOuter, Hand::Th, 1.5}},
    // 12045: from 3 o'clock
    {{BR, kRight, Hand::ThGt, 0.0},
     {BL, kLeftOuter, Hand::Tv, 0.5005},
     {AL, kLeftInner, Hand::Th, 1.0005},
     {AR, kRight, Hand::Tv, 1.5005}},
    // 12046: from 9 o'clock
    {{AL, kLeftInner, Hand::Th, 0.0},
     {AR, kRight, Hand::Tv, 0.5},
     {BR, kRight, Hand::ThGt, 1.0005},
     {BL, kLeftInner, Hand::Tv, 1.5005}},
};

Rows QuarterRows(const Centre& c, Quarter q) { return (q == AR || q == AL) ? c.Above() : c.Below(); }

Cols QuarterCols(const Centre& c, ColMap m) {
    switch (m) {
        case kRight:
            return c.Right();
        case kLeftOuter:
            return c.LeftOuter();
        default:
            return c.LeftInner();
    }
}

}  // namespace

// The end states every edge-code hand sweep shares: `to` at the end, nothing for
// codes it does not handle, `from` while its own progress `start` is still tiny.
// Empty while the sweep is under way.
static std::optional<SweepPlan> EdgeSweepEnds(const TransSettings& s, double p, double start, SweepAreas& areas) {
    areas.clear();
    if (p >= 1) return SweepPlan::ShowTo;
    if (!IsEdgeCode(s.direction)) return SweepPlan::Untouched;
    if (start < 0.01) return SweepPlan::ShowFrom;
    return std::nullopt;
}

SweepPlan PlanClock(int W, int H, const TransSettings& s, double p, SweepAreas& areas) {
    double q = 2 * p;
    if (auto end = EdgeSweepEnds(s, p, q, areas)) return *end;
    Centre c = CentreOf(W, H);
    for (const ClockStage& st : kClockStages[s.direction - TRANS_DIR_DOWN])
        AddHand(areas, QuarterRows(c, st.quarter), QuarterCols(c, st.cols), st.hand, (q - st.offset) * 180);
    return SweepPlan::Sweep;
}

SweepPlan PlanBlade(int W, int H, const TransSettings& s, double p, SweepAreas& areas) {
    if (auto end = EdgeSweepEnds(s, p, p, areas)) return *end;
    Centre c = CentreOf(W, H);
    // Each stage sweeps two opposite quarters: AR with BL, or BR with AL.
    auto pair = [&](bool arBl, Hand hand, double phi) {
        if (arBl) {
            AddHand(areas, c.Above(), c.Right(), hand, phi);
            AddHand(areas, c.Below(), c.LeftInner(), hand, phi);
        } else {
            AddHand(areas, c.Below(), c.Right(), hand, phi);
            AddHand(areas, c.Above(), c.LeftInner(), hand, phi);
        }
    };
    bool vertical = s.direction == TRANS_DIR_DOWN || s.direction == TRANS_DIR_UP;
    if (vertical && s.invert == 0) {
        pair(true, Hand::Tv, p * 180);
        pair(false, Hand::ThGt, (p - 0.5) * 180);
    } else if (vertical) {
        pair(false, Hand::Tv, p * 180);
        pair(true, Hand::ThGt, (p - 0.5) * 180);
    } else if (s.invert == 0) {
        pair(false, Hand::Th, (p - 0.0005) * 180);
        pair(true, Hand::Tv, (p - 0.5005) * 180);
    } else {
        pair(true, Hand::Th, p * 180);
        pair(false, Hand::Tv, (p - 0.5) * 180);
    }
    return SweepPlan::Sweep;
}

SweepPlan PlanDoubleSweep(int W, int H, const TransSettings& s, double p, SweepAreas& areas) {
    if (auto end = EdgeSweepEnds(s, p, p, areas)) return *end;
    Centre c = CentreOf(W, H);
    const double phi1 = p * 180;
    if (s.direction == TRANS_DIR_DOWN || s.direction == TRANS_DIR_UP) {
        // Pivots on the left and right edges at row n; together the two hands
        // cover every column.
        Cols left{0, 1, std::min(c.hw + 1, W - c.hw)};
        Cols right{W - 1, -1, c.hw + 1};
        Rows first = s.direction == TRANS_DIR_DOWN ? c.Below() : c.Above();
        Rows second = s.direction == TRANS_DIR_DOWN ? c.Above() : c.Below();
        for (Cols cols : {left, right}) {
            AddHand(areas, first, cols, Hand::Tv, phi1);
            AddHand(areas, second, cols, Hand::Th, (p - 0.5) * 180);
        }
    } else {
        // Pivots on the top and bottom edges at column hw.
        Rows top{0, 1, std::min(c.n + 1, H - c.n), 0};
        Rows bottom{H - 1, -1, c.n + 1, 0};
        Cols first = s.direction == TRANS_DIR_RIGHT ? c.Right() : c.LeftInner();
        Cols second = s.direction == TRANS_DIR_RIGHT ? c.LeftInner() : c.Right();
        Hand secondHand = s.direction == TRANS_DIR_RIGHT ? Hand::TvLe : Hand::Tv;
        for (Rows rows : {top, bottom}) {
            AddHand(areas, rows, first, Hand::Th, phi1);
            AddHand(areas, rows, second, secondHand, (p - 0.5005) * 180);
        }
    }
    return SweepPlan::Sweep;
}

SweepPlan PlanSwishEdge(int W, int H, const TransSettings& s, double p, SweepAreas& areas) {
    areas.clear();
    if (p >= 1) return SweepPlan::ShowTo;
    Centre c = CentreOf(W, H);
    if (IsEdgeCode(s.direction)) {
        double x = p / 2 + 0.005;
        if (x < 0.01) return SweepPlan::ShowFrom;
        if (s.direction == TRANS_DIR_DOWN || s.direction == TRANS_DIR_UP) {
            // Hands on the middles of the top and bottom edges, reaching
            // across the whole height.
            Rows top{0, 1, H, 0};
            Rows bottom{H - 1, -1, H, 0};
            Cols right = c.Right(), left = c.LeftInner();
            bool down = s.direction == TRANS_DIR_DOWN;
            AddHand(areas, top, down ? right : left, Hand::Th, x * 180);
            AddHand(areas, bottom, down ? left : right, Hand::Th, x * 180);
            Hand second = down ? Hand::TvLe : Hand::Tv;
            AddHand(areas, top, down ? left : right, second, (x - 0.5005) * 180);
            AddHand(areas, bottom, down ? right : left, second, (x - 0.5005) * 180);
        } else {
            // Hands on the middles of the left and right edges at row n.
            Cols leftHand{0, 1, W};
            Cols rightHand{W - 1, -1, W};
            bool rightward = s.direction == TRANS_DIR_RIGHT;
            AddHand(areas, rightward ? c.Below() : c.Above(), leftHand, Hand::Tv, x * 180);
            AddHand(areas, rightward ? c.Above() : c.Below(), rightHand, Hand::Tv, x * 180);
            AddHand(areas, rightward ? c.Above() : c.Below(), leftHand, Hand::Th, (x - 0.5) * 180);
            AddHand(areas, rightward ? c.Below() : c.Above(), rightHand, Hand::Th, (x - 0.5) * 180);
        }
        return SweepPlan::Sweep;
    }
    if (!IsCornerCode(s.direction)) return SweepPlan::Untouched;
    // The corner hands start sweeping at once; progress 0 is still the
    // outgoing picture.
    if (AtStart(p)) return SweepPlan::ShowFrom;
    Rows fromTop{0, 1, H, 0};
    Rows fromBottom{H - 1, -1, H, 0};
    Cols fromLeft{0, 1, W};
    Cols fromRight{W - 1, -1, W};
    const double phiH = (0.2 * p + 0.005) * 180;
    const double phiV = (p / 3 + 0.005) * 180;
    switch (s.direction) {
        case TRANS_DIR_DOWN_RIGHT:
            AddHand(areas, fromTop, fromLeft, Hand::Th, phiH);
            AddHand(areas, fromBottom, fromRight, Hand::Th, phiH);
            break;
        case TRANS_DIR_UP_LEFT:
            AddHand(areas, fromTop, fromLeft, Hand::Tv, phiV);
            AddHand(areas, fromBottom, fromRight, Hand::Tv, phiV);
            break;
        case TRANS_DIR_UP_RIGHT:
            AddHand(areas, fromBottom, fromLeft, Hand::Th, phiH);
            AddHand(areas, fromTop, fromRight, Hand::Th, phiH);
            break;
        default:  // TRANS_DIR_DOWN_LEFT
            AddHand(areas, fromTop, fromRight, Hand::Tv, phiV);
            AddHand(areas, fromBottom, fromLeft, Hand::Tv, phiV);
            break;
    }
    return SweepPlan::Sweep;
}

SweepPlan PlanWindshieldI(int W, int H, const TransSettings& s, double p, SweepAreas& areas) {
    if (auto end = EdgeSweepEnds(s, p, p, areas)) return *end;
    Centre c = CentreOf(W, H);
    const bool inv = s.invert != 0;
    const double phi1 = p * 180, phi2 = (p - 0.5) * 180;
    switch (s.direction) {
        case TRANS_DIR_RIGHT: {  // pivot on the left edge at row n
            Cols cols{0, 1, W};
            AddHand(areas, inv ? c.Below() : c.Above(), cols, Hand::Tv, phi1);
            AddHand(areas, inv ? c.Above() : c.Below(), cols, Hand::Th, phi2);
            break;
        }
        case TRANS_DIR_LEFT: {  // pivot on the right edge between rows n - 1 and n
            Cols cols{W - 1, -1, W};
            Rows below{c.n, 1, c.n, 0};
            Rows above{c.n - 1, -1, c.n, 0};
            AddHand(areas, inv ? above : below, cols, Hand::Tv, phi1);
            AddHand(areas, inv ? below : above, cols, Hand::Th, phi2);
            break;
        }
        case TRANS_DIR_DOWN: {  // pivot on the top edge at column hw
            Rows rows{0, 1, H, 0};
            Cols left{c.hw - 1, -1, c.hw};
            Cols right{c.hw, 1, c.hw};
            AddHand(areas, rows, inv ? right : left, Hand::Th, (p - 0.0005) * 180);
            AddHand(areas, rows, inv ? left : right, Hand::Tv, (p - 0.5005) * 180);
            break;
        }
        default: {  // TRANS_DIR_UP: pivot on the bottom edge, d one more than the distance
            Rows rows{H - 1, -1, H, 1};
            Cols left = c.LeftInner(), right = c.Right();
            AddHand(areas, rows, inv ? right : left, Hand::Th, (p - 0.0005) * 180);
            AddHand(areas, rows, inv ? left : right, Hand::Tv, (p - 0.5005) * 180);
            break;
        }
    }
    return SweepPlan::Sweep;
}

SweepPlan PlanWindshieldII(int W, int H, const TransSettings& s, double p, SweepAreas& areas) {
    areas.clear();
    if (p >= 1) return SweepPlan::ShowTo;
    if (!IsCornerCode(s.direction)) return SweepPlan::Untouched;
    // The hand starts a little past its edge; progress 0 is still the
    // outgoing picture.
    if (AtStart(p)) return SweepPlan::ShowFrom;
    const double phi = (p / 2 + 0.005) * 180;
    const bool inv = s.invert != 0;
    Rows fromTop{0, 1, H, 0};
    Rows fromBottom{H - 1, -1, H, 0};
    Cols fromLeft{0, 1, W};
    Cols fromRight{W - 1, -1, W};
    switch (s.direction) {
        case TRANS_DIR_DOWN_RIGHT:
            AddHand(areas, fromTop, fromLeft, inv ? Hand::Tv : Hand::Th, phi);
            break;
        case TRANS_DIR_DOWN_LEFT:
            AddHand(areas, fromTop, fromRight, inv ? Hand::Th : Hand::Tv, phi);
            break;
        case TRANS_DIR_UP_RIGHT:
            AddHand(areas, fromBottom, fromLeft, inv ? Hand::Th : Hand::Tv, phi);
            break;
        default:  // TRANS_DIR_UP_LEFT
            AddHand(areas, fromBottom, fromRight, inv ? Hand::Tv : Hand::Th, phi);
            break;
    }
    return SweepPlan::Sweep;
}

namespace {

int RenderByPlan(PlanFn plan, const Frame& f, const TransSettings& s, double p) {
    thread_local SweepAreas areas;
    DrawPlan(f, plan(f.w, f.h, s, p, areas), areas);
    return 1;
}

}  // namespace

int RenderClock(const Frame& f, const TransSettings& s, double p) { return RenderByPlan(PlanClock, f, s, p); }
int RenderBlade(const Frame& f, const TransSettings& s, double p) { return RenderByPlan(PlanBlade, f, s, p); }
int RenderDoubleSweep(const Frame& f, const TransSettings& s, double p) {
    return RenderByPlan(PlanDoubleSweep, f, s, p);
}
int RenderSwishEdge(const Frame& f, const TransSettings& s, double p) { return RenderByPlan(PlanSwishEdge, f, s, p); }
int RenderWindshieldI(const Frame& f, const TransSettings& s, double p) {
    return RenderByPlan(PlanWindshieldI, f, s, p);
}
int RenderWindshieldII(const Frame& f, const TransSettings& s, double p) {
    return RenderByPlan(PlanWindshieldII, f, s, p);
}
int RenderSweepWhirler(const Frame& f, const TransSettings& s, double p) {
    return RenderByPlan(PlanSweepWhirler, f, s, p);
}
int RenderWheel(const Frame& f, const TransSettings& s, double p) { return RenderByPlan(PlanWheel, f, s, p); }

}  // namespace transitions
