// Random Blocks, Zip Wipe, Checker Board and Diffusion: the frame divided
// into cells, or pixels scattered at random.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "cell_order.h"
#include "fade_bytes.h"
#include "family_support.h"
#include "renders_families.h"
#include "transitions/trans_random.h"

namespace transitions {

namespace {

// More cells than this are not kept in a random order: a million cells are
// far finer than any picture the effect draws.
constexpr int64_t kMaxCells = int64_t{1} << 20;

// Cell positions and counts are held within this magnitude, far outside any
// picture, so that the spans derived from them stay inside 64-bit range.
constexpr int64_t kSpanLimit = int64_t{1} << 31;

}  // namespace

// Draws the frame afresh on each call: the outgoing picture first, then the first n cells of
// `order` from the incoming one. Because n grows with p and the order is kept between calls, a
// cell once shown stays shown.
int RenderRandomBlocksWith(const Frame& f, const TransSettings& s, double p, CellOrder& order) {
    p = SaneProgress(p);
    // Full progress bypasses the grid, whose cell count is capped and whose cell sizes are
    // rounded, so the last frame does not depend on the cells covering the picture.
    if (p >= 1) {
        CopyPicture(f, f.to);
        return 1;
    }
    const int64_t hl = s.horzlines, vl = s.vertlines;
    const int64_t cells = std::clamp<int64_t>(hl * vl, 0, kMaxCells);
    // The order is redrawn only when its size differs from the cell count. Redrawing it on every
    // frame would make the shown cells jump about.
    if (static_cast<int64_t>(order.size()) != cells) DrawCellOrder(order, cells);
    CopyPicture(f, f.from);
    // The pitch is one pixel more than the divided size, so that rounding leaves no strip
    // uncovered at the far edges: 240 rows in 10 lines give 25, and ten such rows reach 250.
    const int64_t ph = RoundDiv(std::max(f.h, 1), AtLeast1(vl)) + 1;
    const int64_t pw = RoundDiv(std::max(f.w, 1), AtLeast1(hl)) + 1;
    const int64_t n = std::clamp<int64_t>(RoundSat(p * static_cast<double>(cells)), 0, cells);
    for (int64_t i = 0; i < n; ++i) {
        const int64_t g = order[static_cast<size_t>(i)];
        // Splits the cell number into row and column: with hl = 10, cell 37 is row 3, column 7.
        const int64_t row = std::max<int64_t>(g, 1) / AtLeast1(hl);
        const int64_t col = g - row * hl;
        // A negative line count can make col huge, and col * pw would then overflow.
        if (col < -kSpanLimit || col > kSpanLimit) continue;  // far outside the frame
        CopyBox64(f, f.to, col * pw, row * ph, col * pw + pw + 1, row * ph + ph + 1);
    }
    return 1;
}

// Without an order in the settings, one order per thread outlives the call, so consecutive frames
// with the same cell count still follow one sequence.
int RenderRandomBlocks(const Frame& f, const TransSettings& s, double p) {
    thread_local CellOrder threadOrder;
    return RenderRandomBlocksWith(f, s, p, s.cellOrder ? *s.cellOrder : threadOrder);
}

// Fills cells along a path that turns back at the end of each row or column. Each frame is the
// block of finished lines plus one partly filled line. At full progress the incoming picture is
// copied before the direction is looked at; below that, an unsupported direction writes nothing.
int RenderZipWipe(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    if (p >= 1) {
        CopyPicture(f, f.to);
        return 1;
    }
    const LONG code = s.direction;
    if (!IsEdgeCode(code)) return 1;
    if (AtStart(p)) {
        CopyPicture(f, f.from);
        return 1;
    }
    const int64_t W1 = std::max(f.w, 1), H1 = std::max(f.h, 1);
    const int64_t hl = s.horzlines, vl = s.vertlines;
    // Number of cells filled so far; the product is taken in double so that large line counts
    // cannot overflow. With 8 by 6 lines and p = 0.25, n is 12.
    const int64_t n = RoundSat(static_cast<double>(hl) * static_cast<double>(vl) * p);
    const int64_t cw = RoundDiv(W1, AtLeast1(hl)), ch = RoundDiv(H1, AtLeast1(vl));
    const bool rowsCode = code == TRANS_DIR_DOWN || code == TRANS_DIR_UP;
    // Cells in one line of the path: a row for down and up, a column for right and left. For n =
    // 12 and 8 cells per row, one row is finished and rem is 4.
    const int64_t per = rowsCode ? hl : vl;
    // Held to a range beyond any picture so that the spans below stay far
    // inside 64-bit range for any stored line count.
    const int64_t rem =
        std::clamp<int64_t>(n - per * (std::max<int64_t>(n, 1) / AtLeast1(per)), -kSpanLimit, kSpanLimit);
    CopyPicture(f, f.from);
    switch (code) {
        case TRANS_DIR_DOWN: {
            // A count of 0 lines per row is taken as one.
            const int64_t e = n / (hl == 0 ? 1 : hl);
            CopyBox64(f, f.to, 0, 0, W1, e * ch);
            const int64_t width = rem * cw;
            // Even rows fill from the left, odd rows from the right. In a 320 pixel wide frame
            // with 40 pixel cells, row 1 with 4 cells covers columns 160 to 320.
            const int64_t c0 = e % 2 == 0 ? 0 : W1 - width;
            // The last row runs to the frame's bottom, since rounded heights may fall short: 100
            // rows in 3 lines give 33 each, which ends at 99.
            const int64_t r1 = e == vl - 1 ? H1 : e * ch + ch;
            CopyBox64(f, f.to, c0, e * ch, c0 + width, r1);
            break;
        }
        case TRANS_DIR_UP: {
            const int64_t fl = std::max<int64_t>(n, 1) / AtLeast1(hl);
            const int64_t top = H1 - ch * fl;
            CopyBox64(f, f.to, 0, top, W1, H1);
            const int64_t width = rem * cw;
            const int64_t c0 = fl % 2 == 0 ? 0 : W1 - width;
            // A leftover gap under half a cell is absorbed into this row, as is a negative top.
            // With H1 = 100, ch = 33 and two rows done, the top would be 1 and becomes 0.
            const int64_t t = top - ch < std::max<int64_t>(ch, 1) / 2 ? 0 : top - ch;
            CopyBox64(f, f.to, c0, t, c0 + width, top);
            break;
        }
        case TRANS_DIR_RIGHT: {
            const int64_t h = std::max<int64_t>(n, 1) / AtLeast1(vl);
            CopyBox64(f, f.to, 0, 0, cw * h, H1);
            // Columns alternate the opposite way to rows: odd ones fill from the top, even ones,
            // the first included, from the bottom.
            const int64_t s0 = h % 2 != 0 ? 0 : H1 - ch * rem;
            CopyBox64(f, f.to, cw * h, s0, cw * h + cw, s0 + ch * rem + 1);
            break;
        }
        default: {
            const int64_t fl = std::max<int64_t>(n, 1) / AtLeast1(vl);
            const int64_t left = W1 - cw * fl;
            CopyBox64(f, f.to, left, 0, W1, H1);
            const int64_t s0 = fl % 2 != 0 ? 0 : H1 - ch * rem;
            int64_t o = W1 - cw * (fl + 1);
            // Same snapping as for the top row in the upward case, here against the left edge.
            if (o < 0 || o < std::max<int64_t>(cw, 1) / 2) o = 0;
            CopyBox64(f, f.to, o, s0, left + 1, s0 + ch * rem + 1);
            break;
        }
    }
    return 1;
}

// Here horzlines and vertlines are cell sizes in pixels, not counts as in the two effects above.
// The direction is tested before the end states, so an unsupported one writes nothing even at full
// progress.
int RenderCheckerBoard(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (!IsEdgeCode(code)) return 1;
    if (EndState(f, p)) return 1;
    const int64_t W = f.w, H = f.h;
    // Cells of less than a pixel are taken as one pixel.
    const int64_t hl = AtLeast1(s.horzlines), vl = AtLeast1(s.vertlines);
    const BYTE* B = f.to;
    CopyPicture(f, f.from);
    switch (code) {
        case TRANS_DIR_RIGHT:
        case TRANS_DIR_LEFT: {
            // Width shown in each period of 2 * hl, reaching the whole period at p = 1. With hl =
            // 20 and p = 0.25, w is 10: even bands show columns 0 to 10 and 40 to 50, odd bands 20
            // to 30 and 60 to 70.
            const int64_t w = TruncSat(p * 2 * static_cast<double>(hl) + 0.5);
            int64_t band = 1;
            // The steps are at least 1, without which these loops would not finish.
            for (int64_t e = 0; e < H; e += vl, ++band) {
                const bool even = band % 2 == 0;
                int64_t k = 0;
                for (int64_t s0 = 0; s0 < W; s0 += 2 * hl) {
                    if (code == TRANS_DIR_RIGHT) {
                        if (even) {
                            CopyRectSame(f, B, s0, e, s0 + w, e + vl);
                        } else {
                            if (s0 + hl + w >= W) {
                                // The part that wraps round to the left edge.
                                const int64_t kk = k++;
                                // Empty until w exceeds hl; then it supplies the tail of the strip
                                // that would start one half period left of the frame. With hl = 20
                                // and w = 30, columns 0 to 10 for kk = 0.
                                CopyRectSame(f, B, kk, e, w + kk - hl, e + vl);
                            }
                            CopyRectSame(f, B, s0 + hl, e, s0 + hl + w, e + vl);
                        }
                    } else {
                        if (even) {
                            // Leftward strips are measured back from the right edge, and both ends
                            // are held at 0 so that a strip past the left edge becomes empty.
                            CopyRectSame(f, B, std::max<int64_t>(W - w - s0, 0), e, std::max<int64_t>(W - s0, 0),
                                         e + vl);
                        } else {
                            const int64_t m = W - w - s0 - hl;
                            // Mirror of the wrap above: the last w - hl columns, empty while w is
                            // at most hl.
                            if (m <= 0) CopyRectSame(f, B, hl + W - w, e, W, e + vl);
                            CopyRectSame(f, B, std::max<int64_t>(m, 0), e, std::max<int64_t>(W - hl - s0, 0), e + vl);
                        }
                    }
                }
            }
            break;
        }
        default: {
            // The vertical codes repeat the scheme with the axes exchanged: vl sets the period,
            // and neighbouring columns are offset by half of it.
            const int64_t w = TruncSat(p * 2 * static_cast<double>(vl) + 0.5);
            for (int64_t s0 = 0; s0 < H; s0 += 2 * vl) {
                int64_t cell = 1;
                for (int64_t x = 0; x < W; x += hl, ++cell) {
                    const bool even = cell % 2 == 0;
                    if (code == TRANS_DIR_DOWN) {
                        if (even) {
                            CopyRectSame(f, B, x, s0, x + hl, s0 + w);
                        } else {
                            if (vl + s0 + w >= H) CopyRectSame(f, B, x, 0, x + hl, std::max<int64_t>(w - vl, 0));
                            CopyRectSame(f, B, x, vl + s0, x + hl, vl + s0 + w);
                        }
                    } else {
                        if (even) {
                            CopyRectSame(f, B, x, std::max<int64_t>(H - w - s0, 0), x + hl,
                                         std::max<int64_t>(H - s0, 0));
                        } else {
                            const int64_t h = H - w - vl - s0;
                            // The wrapped part at the bottom edge, w - vl rows high.
                            if (h <= 0) CopyRectSame(f, B, x, vl + H - w, x + hl, H);
                            CopyRectSame(f, B, x, std::max<int64_t>(h, 0), x + hl, std::max<int64_t>(H - vl - s0, 0));
                        }
                    }
                }
            }
            break;
        }
    }
    return 1;
}

// Each pixel shows the cross-fade at a randomly displaced position. The displacement widens until
// the midpoint and narrows again, so the picture settles at both ends.
int RenderDiffusion(const Frame& f, const TransSettings&, double p) {
    p = SaneProgress(p);
    if (EndState(f, p)) return 1;
    // One draw from the effects' source (reseeded every frame) seeds a fast
    // generator for the two offsets of every pixel.
    CTransRandom& rng = TransRandom();
    rng.Seed();
    // Adding 1 keeps a draw of 0 from producing state 0, which the xorshift steps below could
    // never leave.
    uint64_t state = static_cast<uint64_t>(static_cast<unsigned>(rng.Next())) * 0x9E3779B97F4A7C15ull + 1;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // The spread mirrors around p = 0.5. At p = 0.3, fr is 30, g is 15 and mod is 30, giving
    // offsets from -15 to 14; the widest g is 25.
    const int64_t fr = p <= 0.5 ? RoundSat(100 * p) : RoundSat(100 * (1 - p));
    const int64_t g = std::max<int64_t>(fr, 1) / 2;
    const uint64_t mod = static_cast<uint64_t>(std::max<int64_t>(2 * g, 1));
    // The cross-fade of every position, then each pixel takes the one at its
    // scattered source.
    thread_local std::vector<BYTE> faded;
    faded.resize(f.Bytes());
    // The blend needs its own buffer: pixels read from other rows, and reading them from the
    // destination would pick up pixels already scattered.
    FadeBytes(f.from, f.to, faded.data(), f.Bytes(), p);
    const int64_t W = f.w, H = f.h;
    const size_t rowBytes = f.RowBytes();
    for (int64_t r = 0; r < H; ++r) {
        BYTE* d = f.DestRow(static_cast<int>(r));
        const int64_t rb = std::max<int64_t>(r, 1) - g;
        for (int64_t c = 0; c < W; ++c) {
            // Offsets 0 ... mod - 1 from the two halves of one draw: the
            // column first, then the row.
            const uint64_t bits = next();
            // Multiplying a 32-bit half by mod and keeping the upper part scales it to the range
            // without a division: 0x80000000 with mod 50 gives 25. Subtracting g centres the
            // offset.
            int64_t sc = static_cast<int64_t>(((bits >> 32) * mod) >> 32) + std::max<int64_t>(c, 1) - g;
            int64_t sr = static_cast<int64_t>(((bits & 0xFFFFFFFFu) * mod) >> 32) + rb;
            // Sources beyond the frame repeat its border pixels. Inside the loops W and H are at
            // least 1, so the clamp bounds are in order.
            sc = std::clamp<int64_t>(sc, 0, W - 1);
            sr = std::clamp<int64_t>(sr, 0, H - 1);
            // The buffer holds the bottom row first, so source row 0 at the top is the last one
            // stored.
            const BYTE* sp = faded.data() + static_cast<size_t>(H - 1 - sr) * rowBytes + static_cast<size_t>(sc) * 3;
            d[c * 3] = sp[0];
            d[c * 3 + 1] = sp[1];
            d[c * 3 + 2] = sp[2];
        }
    }
    return 1;
}

}  // namespace transitions
