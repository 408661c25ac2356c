// Slide of the Slide group, Swap (push) and Slices of the Slide group: a
// picture moving in from an edge or a corner, whole or in bands.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "family_support.h"
#include "renders_families.h"

namespace transitions {

namespace {

// Runs of columns [begin, end) sharing one strip parity under
// strip(k) = trunc(max(k, 1) / m); `forward` is the strip's parity test.
struct ColumnRun {
    int begin, end;
    bool forward;
};

// Jumps from one strip boundary to the next, so the caller makes one copy per strip. With m = 4, W
// = 10 and inv false the runs are [0, 4) forward, [4, 8) not forward and [8, 10) forward.
void StripRuns(int W, int64_t m, bool inv, std::vector<ColumnRun>& runs) {
    runs.clear();
    m = AtLeast1(m);
    int64_t k = 0;
    while (k < W) {
        // The max matters only for m = 1: column 0 then joins column 1 in strip 1, so the first
        // run is two columns wide and is forward only when inv is set.
        const int64_t strip = std::max<int64_t>(k, 1) / m;
        int64_t end = std::min<int64_t>(W, (strip + 1) * m);
        if (end <= k) end = k + 1;
        runs.push_back({static_cast<int>(k), static_cast<int>(end), (strip % 2 == 0) != inv});
        k = end;
    }
}

// Band number (from 1) of row r when the first band has m + 1 rows and each
// later one m rows.
int64_t CountedBand(int64_t r, int64_t m) {
    // With m = 4, rows 0 to 4 are band 1, 5 to 8 band 2 and 9 to 12 band 3. The early return is
    // needed because division truncates toward zero: row 4 would otherwise give 2 + (-1) / 4 = 2.
    // m must be at least 1.
    if (r <= m) return 1;
    return 2 + (r - m - 1) / m;
}

}  // namespace

// Paints A over the whole frame, then lays the arrived part of B on top, so A stays still. A
// direction it does not handle returns 1 before anything is drawn.
int RenderSlide(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (!IsAnyCode(code) || code == TRANS_DIR_OUT) return 1;
    if (EndState(f, p)) return 1;
    const Oriented o = Orient(f, s, p);
    const int64_t W = f.w, H = f.h;
    const BYTE *A = o.A, *B = o.B;
    CopyPicture(f, A);
    switch (code) {
        case TRANS_DIR_DOWN: {
            const int64_t n = std::clamp<int64_t>(RoundSat(H * o.q), 0, H);
            // The last two arguments are added to a source position to give its destination. With
            // H = 100 and o.q = 0.25, n is 25 and rows 0 to 24 show rows 75 to 99 of B, its
            // leading bottom edge.
            CopyMoved64(f, B, 0, 0, W, n, 0, n - H);
            break;
        }
        case TRANS_DIR_UP: {
            const int64_t n = std::clamp<int64_t>(H - RoundSat(H * o.q), 0, H);
            CopyMoved64(f, B, 0, n, W, H, 0, n);
            break;
        }
        case TRANS_DIR_RIGHT: {
            const int64_t n = std::clamp<int64_t>(RoundSat(W * o.q), 0, W);
            CopyMoved64(f, B, 0, 0, n, H, n - W, 0);
            break;
        }
        case TRANS_DIR_LEFT: {
            const int64_t b = std::clamp<int64_t>(RoundSat(W * o.q), 0, W), n = W - b;
            CopyMoved64(f, B, n, 0, W, H, n, 0);
            break;
        }
        // Corner directions scale both axes by the same o.q, so the visible part is an n by m
        // rectangle in the corner where B enters, showing the opposite corner of B.
        default: {
            const int64_t n = std::clamp<int64_t>(RoundSat(W * o.q), 0, W);
            const int64_t m = std::clamp<int64_t>(RoundSat(H * o.q), 0, H);
            switch (code) {
                case TRANS_DIR_DOWN_RIGHT:
                    CopyMoved64(f, B, 0, 0, n, m, n - W, m - H);
                    break;
                case TRANS_DIR_DOWN_LEFT:
                    CopyMoved64(f, B, W - n, 0, W, m, W - n, m - H);
                    break;
                case TRANS_DIR_UP_RIGHT:
                    CopyMoved64(f, B, 0, H - m, n, H, n - W, H - m);
                    break;
                default:
                    CopyMoved64(f, B, W - n, H - m, W, H, W - n, H - m);
                    break;
            }
            break;
        }
    }
    return 1;
}

// Both pictures move together. The two copies in each case meet at one line and fill the frame, so
// no backdrop is painted first.
int RenderSwap(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (!IsEdgeCode(code)) return 1;
    if (EndState(f, p)) return 1;
    const int64_t W = f.w, H = f.h;
    const BYTE *A = f.from, *B = f.to;
    switch (code) {
        case TRANS_DIR_DOWN: {
            if (p < 0) return 1;
            const int64_t b = std::clamp<int64_t>(RoundSat((1 - p) * H), 0, H);
            // With H = 100 and p = 0.25, b is 75: rows 0 to 24 show rows 75 to 99 of B, and rows
            // 25 to 99 show rows 0 to 74 of A.
            CopyMoved64(f, B, 0, 0, W, H - b, 0, -b);
            CopyMoved64(f, A, 0, H - b, W, H, 0, H - b);
            break;
        }
        case TRANS_DIR_UP: {
            // The source of A starts at row H - 1 - n, so n stops at H - 1 to keep that row from
            // going negative.
            const int64_t n = std::clamp<int64_t>(RoundSat((1 - p) * H), 0, H - 1);
            CopyMoved64(f, A, 0, 0, W, n, 0, n + 1 - H);
            CopyMoved64(f, B, 0, n, W, H, 0, n);
            break;
        }
        case TRANS_DIR_RIGHT: {
            const int64_t c = std::clamp<int64_t>(RoundSat((1 - p) * W), 0, W - 1);
            CopyMoved64(f, B, 0, 0, W - c, H, -c, 0);
            CopyMoved64(f, A, W - c, 0, W, H, W - c, 0);
            break;
        }
        default: {
            const int64_t b = std::clamp<int64_t>(RoundSat(p * W), 0, W);
            CopyMoved64(f, A, 0, 0, W - b, H, -b, 0);
            CopyMoved64(f, B, W - b, 0, W, H, W - b, 0);
            break;
        }
    }
    return 1;
}

// Neighbouring bands move in opposite directions. Depending on the code, the old picture slides
// off the new one, the new one slides over the old one, or both move together.
int RenderSlicesStretch(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (!IsEdgeCode(code) && code != TRANS_DIR_DOWN_RIGHT && code != TRANS_DIR_UP_LEFT) return 1;
    if (EndState(f, p)) return 1;
    const int64_t W = f.w, H = f.h;
    const BYTE *A = f.from, *B = f.to;
    const bool inv = s.invert != 0;
    const bool strips = code == TRANS_DIR_DOWN || code == TRANS_DIR_UP || code == TRANS_DIR_UP_LEFT;
    if (strips) {
        // Kept per thread so its storage is reused between frames; StripRuns clears the old runs.
        thread_local std::vector<ColumnRun> runs;
        StripRuns(f.w, RoundDiv(W, AtLeast1(s.horzlines)), inv, runs);
        if (code == TRANS_DIR_DOWN) {
            // A parts to uncover B. With H = 100 and p = 0.25, forward strips move A up 25 rows
            // and the others move it down 25.
            const int64_t c = std::clamp<int64_t>(RoundSat(H * p), 0, H);
            CopyPicture(f, B);
            for (const ColumnRun& run : runs)
                if (run.forward) CopyMoved64(f, A, run.begin, 0, run.end, H - c, 0, -c);
                else CopyMoved64(f, A, run.begin, c, run.end, H, 0, c);
        } else if (code == TRANS_DIR_UP) {
            // B covers c + 1 rows here, so c is held to H - 1 to keep that count within the frame.
            // Forward strips enter from the top, the others from the bottom.
            const int64_t c = std::clamp<int64_t>(RoundSat(H * p), 0, H - 1);
            CopyPicture(f, A);
            for (const ColumnRun& run : runs)
                if (run.forward) CopyMoved64(f, B, run.begin, 0, run.end, c + 1, 0, c + 1 - H);
                else CopyMoved64(f, B, run.begin, H - 1 - c, run.end, H, 0, H - 1 - c);
        } else {
            // No backdrop is needed: in each strip B fills c rows and A the remaining H - c,
            // pushed along in the same direction.
            const int64_t c = std::clamp<int64_t>(RoundSat(H * p), 0, H);
            for (const ColumnRun& run : runs)
                if (run.forward) {
                    CopyMoved64(f, B, run.begin, 0, run.end, c, 0, c - H);
                    CopyMoved64(f, A, run.begin, c, run.end, H, 0, c);
                } else {
                    CopyMoved64(f, B, run.begin, H - c, run.end, H, 0, H - c);
                    CopyMoved64(f, A, run.begin, 0, run.end, H - c, 0, -c);
                }
        }
        return 1;
    }
    // CountedBand divides by this height, so it must not be 0 when there are more lines than rows.
    const int64_t m = std::max<int64_t>(RoundDiv(H, AtLeast1(s.vertlines)), 1);
    auto forward = [&](int64_t r) {
        const bool odd = CountedBand(r, m) % 2 == 1;
        // Bands count from 1, so with inv false the first band is forward, except for
        // TRANS_DIR_DOWN_RIGHT, where the even bands are. inv swaps the two sets.
        return code == TRANS_DIR_DOWN_RIGHT ? (!odd != inv) : (odd != inv);
    };
    const int64_t c = std::clamp<int64_t>(RoundSat(W * p), 0, W);
    // Forward rows carry A off to the left and the others to the right, uncovering B.
    if (code == TRANS_DIR_RIGHT) {
        CopyPicture(f, B);
        for (int64_t r = 0; r < H; ++r)
            if (forward(r)) CopyMoved64(f, A, 0, r, W - c, r + 1, -c, 0);
            else CopyMoved64(f, A, c, r, W, r + 1, c, 0);
    } else if (code == TRANS_DIR_LEFT) {
        CopyPicture(f, A);
        for (int64_t r = 0; r < H; ++r)
            if (forward(r)) CopyMoved64(f, B, W - c, r, W, r + 1, W - c, 0);
            else CopyMoved64(f, B, 0, r, c, r + 1, c - W, 0);
    } else {
        // Each row is filled by c columns of B and W - c of A. B enters from the left in forward
        // rows and from the right in the others, pushing A ahead of it.
        for (int64_t r = 0; r < H; ++r)
            if (forward(r)) {
                CopyMoved64(f, B, 0, r, c, r + 1, c - W, 0);
                CopyMoved64(f, A, c, r, W, r + 1, c, 0);
            } else {
                CopyMoved64(f, A, 0, r, W - c, r + 1, -c, 0);
                CopyMoved64(f, B, W - c, r, W, r + 1, W - c, 0);
            }
    }
    return 1;
}

}  // namespace transitions
