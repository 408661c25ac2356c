// Wipe (soft border), Box, Diagonal and Slide of the Wipe group, and Slices
// of the Wipe group: the incoming picture uncovers the outgoing one along a
// moving border while neither moves.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "family_support.h"
#include "renders_families.h"

namespace transitions {

namespace {

// Band number (from 1) of row r when the first band has m + 1 rows and each
// later one m rows.
int64_t CountedBand(int64_t r, int64_t m) {
    // With m = 3 the first band holds rows 0 to 3: row 3 gives 1, rows 4 to 6 give 2 and row 7
    // gives 2 + 3 / 3 = 3. m must be at least 1, since later rows divide by it.
    if (r <= m) return 1;
    return 2 + (r - m - 1) / m;
}

}  // namespace

// The frame is painted in three layers: Q everywhere, then P from line d to the far edge, then a
// blend of both over the b lines just before d. Swapping the roles of the pictures and running d
// backwards lets one piece of code serve both directions of an axis. A direction that is not an
// edge code returns 1 before dest is touched.
int RenderWipe(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (!IsEdgeCode(code)) return 1;
    if (EndState(f, p)) return 1;
    const bool rows = code == TRANS_DIR_DOWN || code == TRANS_DIR_UP;
    const int64_t S = rows ? f.h : f.w;
    // The border takes 13 percent of the axis, so 100 lines give b = 13. Below 4 lines it rounds
    // to 0, the blend loop does not run and the edge is hard.
    const int64_t b = RoundSat(S * 0.13);
    const bool toFirst = code == TRANS_DIR_DOWN || code == TRANS_DIR_RIGHT;
    const BYTE* Q = toFirst ? f.to : f.from;
    const BYTE* P = toFirst ? f.from : f.to;
    const int64_t d = toFirst ? RoundSat((S + b) * p) : RoundSat((1 - p) * (S + b));
    CopyPicture(f, Q);
    // d can lie beyond S while the band is leaving the frame; the box is then inverted and has no
    // lines of P to show.
    if (rows) CopyBox64(f, P, 0, d, f.w, S);
    else CopyBox64(f, P, d, 0, S, f.h);
    // The soft band d - b ... d - 1: weight max(k, 1) / max(b, 1) of P.
    const double denom = static_cast<double>(std::max<int64_t>(b, 1));
    for (int64_t k = 0; k < b; ++k) {
        const int64_t line = d - b + k;
        // The band hangs over the frame edge at either end of its travel, and the line must be in
        // range before Row or Pixel forms an address from it.
        if (line < 0 || line >= S) continue;
        const double w = static_cast<double>(std::max<int64_t>(k, 1)) / denom;
        if (rows) {
            const BYTE* pp = f.Row(P, static_cast<int>(line));
            const BYTE* qq = f.Row(Q, static_cast<int>(line));
            BYTE* dd = f.DestRow(static_cast<int>(line));
            // The byte difference is a signed int and w lies above 0 and at most 1, so the result
            // stays between the two bytes and fits a BYTE. At w = 0.5, bytes 200 and 101 give
            // 150.5, stored as 150.
            for (size_t i = 0; i < f.RowBytes(); ++i) dd[i] = static_cast<BYTE>(TruncSat(w * (pp[i] - qq[i]) + qq[i]));
        } else {
            for (int r = 0; r < f.h; ++r) {
                const BYTE* pp = f.Pixel(P, static_cast<int>(line), r);
                const BYTE* qq = f.Pixel(Q, static_cast<int>(line), r);
                BYTE* dd = f.DestPixel(static_cast<int>(line), r);
                for (int i = 0; i < 3; ++i) dd[i] = static_cast<BYTE>(TruncSat(w * (pp[i] - qq[i]) + qq[i]));
            }
        }
    }
    return 1;
}

// The box takes the same share q of both sides, and the direction code only decides where it is
// anchored. With invert set, the outgoing picture is the box and shrinks over the incoming one,
// because Orient swaps the pictures and turns q into 1 - p.
int RenderBox(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (!IsAnyCode(code)) return 1;
    if (EndState(f, p)) return 1;
    // This follows the EndState test, which must see the real progress and not the reversed q.
    const Oriented o = Orient(f, s, p);
    const int64_t W = f.w, H = f.h;
    const int64_t bw = RoundSat(o.q * W), bh = RoundSat(o.q * H);
    const double bw1 = static_cast<double>(std::max<int64_t>(bw, 1)),
                 bh1 = static_cast<double>(std::max<int64_t>(bh, 1));
    const double W1 = static_cast<double>(std::max<int64_t>(W, 1)), H1 = static_cast<double>(std::max<int64_t>(H, 1));
    // These are the bounds of a centred span: W = 100 and bw = 30 give columns 35 to 64, with h =
    // 65 exclusive. A bw of 0 counts as 1 here and still yields one column, whereas spans anchored
    // at an edge use bw itself and are then empty.
    const int64_t g = TruncSat(W1 / 2 - bw1 / 2 + 0.5), h = TruncSat(bw1 / 2 + W1 / 2 + 0.5);
    const int64_t ot = TruncSat(H1 / 2 - bh1 / 2 + 0.5), tt = TruncSat(bh1 / 2 + H1 / 2 + 0.5);
    int64_t c0, c1, r0, r1;
    // The box grows in the named direction from the opposite edge or corner, and stays centred on
    // an axis the direction does not mention.
    switch (code) {
        case TRANS_DIR_DOWN:
            c0 = g;
            c1 = h;
            r0 = 0;
            r1 = bh;
            break;
        case TRANS_DIR_UP:
            c0 = g;
            c1 = h;
            r0 = H - bh;
            r1 = H;
            break;
        case TRANS_DIR_RIGHT:
            c0 = 0;
            c1 = bw;
            r0 = ot;
            r1 = tt;
            break;
        case TRANS_DIR_LEFT:
            c0 = W - bw;
            c1 = W;
            r0 = ot;
            r1 = tt;
            break;
        case TRANS_DIR_OUT:
            c0 = g;
            c1 = h;
            r0 = ot;
            r1 = tt;
            break;
        case TRANS_DIR_DOWN_RIGHT:
            c0 = 0;
            c1 = bw;
            r0 = 0;
            r1 = bh;
            break;
        case TRANS_DIR_DOWN_LEFT:
            c0 = W - bw;
            c1 = W;
            r0 = 0;
            r1 = bh;
            break;
        case TRANS_DIR_UP_RIGHT:
            c0 = 0;
            c1 = bw;
            r0 = H - bh;
            r1 = H;
            break;
        // Whatever other code IsAnyCode accepts anchors the box at the bottom right corner, so the
        // four bounds are set on every path.
        default:
            c0 = W - bw;
            c1 = W;
            r0 = H - bh;
            r1 = H;
            break;
    }
    CopyPicture(f, o.A);
    CopyBox64(f, o.B, c0, r0, c1, r1);
    return 1;
}

int RenderDiagonal(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    // The outward code passes IsAnyCode but has no slanted or straight border here, so it is
    // turned away before anything is drawn.
    if (!IsAnyCode(code) || code == TRANS_DIR_OUT) return 1;
    if (EndState(f, p)) return 1;
    const int64_t W = f.w, H = f.h;
    const BYTE *A = f.from, *B = f.to;
    switch (code) {
        case TRANS_DIR_DOWN:
        case TRANS_DIR_UP: {
            CopyPicture(f, A);
            // c is the last uncovered row, not a count, hence the limit H - 1. With H = 100 and p
            // = 0.25, c = 25 and 26 rows show: 0 to 25 going down, 74 to 99 going up.
            const int64_t c = std::clamp<int64_t>(RoundSat(H * p), 0, H - 1);
            if (code == TRANS_DIR_DOWN) CopyBox64(f, B, 0, 0, W, c + 1);
            else CopyBox64(f, B, 0, H - 1 - c, W, H);
            return 1;
        }
        case TRANS_DIR_RIGHT:
        case TRANS_DIR_LEFT: {
            CopyPicture(f, A);
            const int64_t b = std::clamp<int64_t>(RoundSat(W * p), 0, W);
            // The leftward span starts one column early; at b = W it is cut at
            // column 0.
            if (code == TRANS_DIR_RIGHT) CopyBox64(f, B, 0, 0, b, H);
            else CopyBox64(f, B, W - b - 1, 0, W, H);
            return 1;
        }
        default:
            break;
    }
    // n is the border's distance from the starting corner, counted as columns plus rows, so it has
    // to run to W + H to reach the opposite corner. With W = 4, H = 3 and p = 0.5, n = 3 and the
    // downward right case uncovers 3, 2 and 1 columns in rows 0, 1 and 2.
    const int64_t n = TruncSat((W + H) * p);
    CopyPicture(f, A);
    for (int64_t r = 0; r < H; ++r) {
        int64_t c0, c1;
        switch (code) {
            case TRANS_DIR_DOWN_RIGHT:
                c0 = 0;
                c1 = n - r;
                break;
            case TRANS_DIR_DOWN_LEFT:
                // The + 1 makes spans from the right one column shorter than those from the left:
                // at W = 4, a reach of 3 covers columns 2 and 3.
                c0 = W - (n - r) + 1;
                c1 = W;
                break;
            case TRANS_DIR_UP_RIGHT:
                c0 = 0;
                // H - 1 - r counts rows from the bottom, which mirrors the downward cases.
                c1 = n - (H - 1 - r);
                break;
            default:
                c0 = W - (n - (H - 1 - r)) + 1;
                c1 = W;
                break;
        }
        // Rows the border has not reached give an empty or inverted span, and rows it has fully
        // crossed give one reaching past the frame; both go to CopyBox64 as they are.
        CopyBox64(f, B, c0, r, c1, r + 1);
    }
    return 1;
}

int RenderSlicesWipe(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (code != TRANS_DIR_UP && code != TRANS_DIR_LEFT) return 1;
    if (EndState(f, p)) return 1;
    const int64_t W = f.w, H = f.h;
    const bool inv = s.invert != 0;
    const BYTE *A = f.from, *B = f.to;
    if (code == TRANS_DIR_UP) {
        const int64_t c = std::clamp<int64_t>(RoundSat(W * p), 0, W);
        // CountedBand divides by m, so m must stay at least 1 even when there are more bands than
        // rows.
        const int64_t m = std::max<int64_t>(RoundDiv(H, AtLeast1(s.vertlines)), 1);
        CopyPicture(f, A);
        for (int64_t r = 0; r < H; ++r) {
            // Without invert, band 1 is odd and enters from the right, band 2 from the left, and
            // so on in turn; invert swaps the sides.
            const bool even = CountedBand(r, m) % 2 == 0;
            // From the right the span starts one column early, cut at column 0.
            if (even != inv) CopyBox64(f, B, 0, r, c, r + 1);
            else CopyBox64(f, B, W - c - 1, r, W, r + 1);
        }
        return 1;
    }
    const int64_t c = std::clamp<int64_t>(RoundSat(H * p), 0, H - 1);
    const int64_t m = RoundDiv(W, AtLeast1(s.horzlines));
    CopyPicture(f, A);
    for (int64_t r = 0; r < H; ++r) {
        // Each side has c + 1 rows uncovered. Past the middle the two ranges overlap, and a row in
        // both is copied in full.
        const bool top = r <= c, bottom = r >= H - 1 - c;
        if (!top && !bottom) continue;
        const BYTE* t = f.Row(B, static_cast<int>(r));
        BYTE* d = f.DestRow(static_cast<int>(r));
        int64_t k = 0;
        while (k < W) {
            // For m = 14, columns 0 to 13 are band 0. For m of 1 or less, max(k, 1) puts column 0
            // in band 1 together with column 1, so the first run is two columns wide.
            const int64_t band = std::max<int64_t>(k, 1) / AtLeast1(m);
            // Columns up to the end of this band share its parity.
            int64_t end = std::min<int64_t>(W, (band + 1) * AtLeast1(m));
            if (end <= k) end = k + 1;
            // Without invert, even bands, starting with band 0, come down from the top and odd
            // ones rise from the bottom.
            const bool fromTop = (band % 2 == 0) != inv;
            if ((fromTop && top) || (!fromTop && bottom))
                std::memcpy(d + k * 3, t + k * 3, static_cast<size_t>(end - k) * 3);
            k = end;
        }
    }
    return 1;
}

}  // namespace transitions
