// The band sweep family: BlindShow, BlindShow Flex, Line Cross, BoxLine,
// BoxLine Flex, BoxLine In & Out, Cross Flex and Alternation. The picture is
// cut into parallel bands; parts of some bands between an edge and a moving
// front show the incoming picture.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "family_support.h"
#include "renders_families.h"

namespace transitions {

namespace {

enum class Edge { Top, Bottom, Left, Right };

// One sweep of the odd or even bands from one edge with extent e. Bands of
// columns (vertical) are swept from the top or bottom, bands of rows from
// the left or right.
struct Sweep {
    bool vertical;
    int64_t b;      // band size; 0 or less: no bands
    int64_t pairs;  // band pairs visited: j = 0 ... pairs - 1
    bool odd;
    Edge edge;
    int64_t e;
};

struct Bands {
    int64_t hl, vl, pairs;
};

Bands BandsOf(const Frame& f, const TransSettings& s) {
    const int64_t N = std::max<int64_t>(RoundDiv(std::max(f.w, 1), AtLeast1(s.horzlines)),
                                        RoundDiv(std::max(f.h, 1), AtLeast1(s.vertlines)));
    return {s.horzlines, s.vertlines, N / 2 + 1};
}

// The span [lo, hi) along the sweep that the clipped rectangle copy of a
// band swept with extent e covers.
void SweepSpan(const Sweep& sw, int64_t size, int64_t& lo, int64_t& hi) {
    if (sw.edge == Edge::Top || sw.edge == Edge::Left) {
        lo = 0;
        hi = std::min<int64_t>(sw.e, size);
    } else {
        lo = size - sw.e;
        hi = size;
        if (lo < 0) hi = lo;  // starts outside the picture: nothing
    }
    if (hi < lo) hi = lo;
}

void DrawSweep(const Frame& f, const Sweep& sw) {
    if (sw.b <= 0) return;
    const int64_t across = sw.vertical ? f.w : f.h;
    int64_t lo, hi;
    SweepSpan(sw, sw.vertical ? f.h : f.w, lo, hi);
    if (lo >= hi) return;
    for (int64_t j = 0; j < sw.pairs; ++j) {
        const int64_t k = 2 * j + (sw.odd ? 1 : 0);
        const int64_t a = k * sw.b;
        if (a >= across) break;
        if (sw.vertical) CopyRectSame(f, f.to, a, lo, a + sw.b, hi);
        else CopyRectSame(f, f.to, lo, a, hi, a + sw.b);
    }
}

Edge EdgeOf(LONG code) {
    switch (code) {
        case TRANS_DIR_DOWN:
            return Edge::Top;
        case TRANS_DIR_UP:
            return Edge::Bottom;
        case TRANS_DIR_RIGHT:
            return Edge::Left;
        default:
            return Edge::Right;
    }
}

Edge Opposite(Edge e) {
    switch (e) {
        case Edge::Top:
            return Edge::Bottom;
        case Edge::Bottom:
            return Edge::Top;
        case Edge::Left:
            return Edge::Right;
        default:
            return Edge::Left;
    }
}

// The one or two sweeps of a BlindShowI (flex false) or BlindShowII (flex
// true) sweep for an edge code.
int BlindShowSweeps(const Frame& f, const Bands& bands, LONG code, bool flex, double p, Sweep out[2]) {
    const bool vertical = code == TRANS_DIR_DOWN || code == TRANS_DIR_UP;
    const int64_t S = vertical ? f.h : f.w;
    const int64_t b = vertical ? bands.hl : bands.vl;
    const Edge edge = EdgeOf(code);
    const Edge oddEdge = flex ? Opposite(edge) : edge;
    out[0] = {vertical, b, bands.pairs, true, oddEdge, p <= 0.5 ? RoundSat(S * 2 * p) : S};
    if (!(p > 0.5)) return 1;
    out[1] = {vertical, b, bands.pairs, false, edge, RoundSat(S * 2 * (p - 0.5))};
    return 2;
}

void BlindShow(const Frame& f, const Bands& bands, LONG code, bool flex, double p) {
    Sweep sw[2];
    int n = BlindShowSweeps(f, bands, code, flex, p, sw);
    for (int i = 0; i < n; ++i) DrawSweep(f, sw[i]);
}

// Odd and even bands at once from opposite edges: vertical bands from the
// bottom (odd) and top (even), or row bands from the left (odd) and right.
void LineCross(const Frame& f, const Bands& bands, bool vertical, double p) {
    const int64_t S = vertical ? f.h : f.w;
    const int64_t e = RoundSat(S * p);
    if (vertical) {
        DrawSweep(f, {true, bands.hl, bands.pairs, true, Edge::Bottom, e});
        DrawSweep(f, {true, bands.hl, bands.pairs, false, Edge::Top, e});
    } else {
        DrawSweep(f, {false, bands.vl, bands.pairs, true, Edge::Left, e});
        DrawSweep(f, {false, bands.vl, bands.pairs, false, Edge::Right, e});
    }
}

// The span along the sweep that a BlindShowII sweep covers in each band:
// per band line (column for vertical sweeps, row otherwise), [lo, hi).
void FlexSpans(const Frame& f, const Bands& bands, LONG code, double p, std::vector<int64_t>& lo,
               std::vector<int64_t>& hi) {
    Sweep sw[2];
    int n = BlindShowSweeps(f, bands, code, true, p, sw);
    const bool vertical = sw[0].vertical;
    const int64_t across = vertical ? f.w : f.h, along = vertical ? f.h : f.w;
    lo.assign(across, 0);
    hi.assign(across, 0);
    for (int i = 0; i < n; ++i) {
        const Sweep& s = sw[i];
        if (s.b <= 0) continue;
        int64_t a, z;
        SweepSpan(s, along, a, z);
        for (int64_t x = 0; x < across; ++x) {
            const int64_t k = x / s.b;
            if ((k % 2 == 1) != s.odd || k > 2 * (s.pairs - 1) + 1) continue;
            lo[x] = a;
            hi[x] = z;
        }
    }
}

void Alternation(const Frame& f, const Bands& bands, double p) {
    thread_local std::vector<int64_t> lo1, hi1, lo2, hi2, lo3, hi3, lo4, hi4;
    FlexSpans(f, bands, TRANS_DIR_LEFT, p, lo1, hi1);   // per row: columns
    FlexSpans(f, bands, TRANS_DIR_DOWN, p, lo2, hi2);   // per column: rows
    FlexSpans(f, bands, TRANS_DIR_RIGHT, p, lo3, hi3);  // per row: columns
    FlexSpans(f, bands, TRANS_DIR_UP, p, lo4, hi4);     // per column: rows
    thread_local std::vector<uint8_t> mask;
    mask.resize(f.w);
    for (int r = 0; r < f.h; ++r) {
        const int64_t l1 = lo1[r], h1 = hi1[r], l3 = lo3[r], h3 = hi3[r];
        for (int c = 0; c < f.w; ++c) {
            const bool in1 = (c >= l1) & (c < h1);
            const bool in2 = (r >= lo2[c]) & (r < hi2[c]);
            const bool in3 = (c >= l3) & (c < h3);
            const bool in4 = (r >= lo4[c]) & (r < hi4[c]);
            mask[c] = (in1 | in2) & (in3 | in4);
        }
        // Runs of the mask are copied whole.
        for (int c = 0; c < f.w;) {
            if (!mask[c]) {
                ++c;
                continue;
            }
            int e = c + 1;
            while (e < f.w && mask[e]) ++e;
            CopySpan(f, f.to, r, c, e);
            c = e;
        }
    }
}

enum class Variant { BlindShowI, BlindShowII, LineCross, CrossFlex, BoxLineI, BoxLineII, BoxLineIII, Alternation };

bool Handles(Variant v, LONG code) {
    switch (v) {
        case Variant::BlindShowI:
        case Variant::BlindShowII:
        case Variant::LineCross:
        case Variant::BoxLineIII:
            return IsEdgeCode(code);
        case Variant::BoxLineI:
        case Variant::BoxLineII:
            return IsCornerCode(code);
        default:
            return true;
    }
}

// The shared render; `variant` picks the drawing.
int RenderBands(const Frame& f, const TransSettings& s, double p, Variant v) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (Handles(v, code) && EndState(f, p)) return 1;
    CopyPicture(f, f.from);
    if (!Handles(v, code)) return 1;
    const Bands bands = BandsOf(f, s);
    switch (v) {
        case Variant::BlindShowI:
            BlindShow(f, bands, code, false, p);
            break;
        case Variant::BlindShowII:
            BlindShow(f, bands, code, true, p);
            break;
        case Variant::LineCross:
            LineCross(f, bands, code == TRANS_DIR_DOWN || code == TRANS_DIR_UP, p);
            break;
        case Variant::CrossFlex:
            LineCross(f, bands, false, p);
            LineCross(f, bands, true, p);
            break;
        case Variant::BoxLineI:
        case Variant::BoxLineII: {
            const bool flex = v == Variant::BoxLineII;
            const bool top = code == TRANS_DIR_DOWN_RIGHT || code == TRANS_DIR_DOWN_LEFT;
            const bool left = code == TRANS_DIR_DOWN_RIGHT || code == TRANS_DIR_UP_RIGHT;
            BlindShow(f, bands, top ? TRANS_DIR_DOWN : TRANS_DIR_UP, flex, p);
            BlindShow(f, bands, left ? TRANS_DIR_RIGHT : TRANS_DIR_LEFT, flex, p);
            break;
        }
        case Variant::BoxLineIII: {
            const bool rowsCode = code == TRANS_DIR_DOWN || code == TRANS_DIR_UP;
            LineCross(f, bands, !rowsCode, p);
            LONG second = code == TRANS_DIR_DOWN    ? TRANS_DIR_UP
                          : code == TRANS_DIR_UP    ? TRANS_DIR_DOWN
                          : code == TRANS_DIR_RIGHT ? TRANS_DIR_LEFT
                                                    : TRANS_DIR_RIGHT;
            BlindShow(f, bands, second, true, p / 2);
            break;
        }
        case Variant::Alternation:
            Alternation(f, bands, p);
            break;
    }
    return 1;
}

}  // namespace

int RenderBlindShowI(const Frame& f, const TransSettings& s, double p) {
    return RenderBands(f, s, p, Variant::BlindShowI);
}

int RenderBlindShowII(const Frame& f, const TransSettings& s, double p) {
    return RenderBands(f, s, p, Variant::BlindShowII);
}

int RenderLineCross(const Frame& f, const TransSettings& s, double p) {
    return RenderBands(f, s, p, Variant::LineCross);
}

int RenderBoxLineI(const Frame& f, const TransSettings& s, double p) { return RenderBands(f, s, p, Variant::BoxLineI); }

int RenderBoxLineII(const Frame& f, const TransSettings& s, double p) {
    return RenderBands(f, s, p, Variant::BoxLineII);
}

int RenderBoxLineIII(const Frame& f, const TransSettings& s, double p) {
    return RenderBands(f, s, p, Variant::BoxLineIII);
}

int RenderCrossFlex(const Frame& f, const TransSettings& s, double p) {
    return RenderBands(f, s, p, Variant::CrossFlex);
}

int RenderAlternation(const Frame& f, const TransSettings& s, double p) {
    return RenderBands(f, s, p, Variant::Alternation);
}

}  // namespace transitions
