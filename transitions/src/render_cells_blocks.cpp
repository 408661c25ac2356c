// Zoom Boxes, Multi-Spin, Glass Block, Block Tiles, Solid Lines and Radiator:
// the picture cut into many small pieces.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cell_order.h"
#include "fade_bytes.h"
#include "family_support.h"
#include "renders_families.h"

namespace transitions {

namespace {

// Zoom Boxes (spin false) and Multi-Spin (spin true): in every cell a box of
// A's own part of the picture shrinks (and turns) over B.
int RenderCellBoxes(const Frame& f, const TransSettings& s, double p, bool spin) {
    // Copies B over the whole frame, then redraws a centred, reduced box in each cell from A.
    // Zooming walks the box and writes it forward; spinning walks the cell's pixels and looks each
    // one up backwards, so the turn leaves no holes.
    p = SaneProgress(p);
    if (EndState(f, p)) return 1;
    CopyPicture(f, f.from);
    if (p <= 0 || p > 1) return 1;
    const Oriented o = Orient(f, s, p);
    CopyPicture(f, o.B);
    if (o.q <= 0) return 1;
    // In this method the two settings are the cell's width and height in pixels, not numbers of
    // lines.
    const int64_t cw = s.horzlines, ch = s.vertlines;
    if (cw < 1 || ch < 1) return 1;
    const int64_t W = f.w, H = f.h;
    const double q = o.q;
    // With cw = 40 and q = 0.25 the box is 30 wide, sits 5 in from the cell's edge, and steps
    // 40/30 source pixels per column, so box column 15 shows cell column 20.
    const int64_t sw = RoundSat((1 - q) * static_cast<double>(cw)), sh = RoundSat((1 - q) * static_cast<double>(ch));
    const int64_t ox = (std::max<int64_t>(cw - sw, 1) + 1) / 2, oy = (std::max<int64_t>(ch - sh, 1) + 1) / 2;
    const float gx = static_cast<float>(std::max<int64_t>(cw, 1)) / static_cast<float>(std::max<int64_t>(sw, 1));
    const float gy = static_cast<float>(std::max<int64_t>(ch, 1)) / static_cast<float>(std::max<int64_t>(sh, 1));
    auto boxX = [&](int64_t l) { return RoundSat(static_cast<double>(l) * static_cast<double>(gx)); };
    auto boxY = [&](int64_t k) { return RoundSat(static_cast<double>(k) * static_cast<double>(gy)); };

    if (!spin) {
        for (int64_t y0 = 0; y0 < H; y0 += ch)
            for (int64_t x0 = 0; x0 < W; x0 += cw) {
                // Box rows k = 0 ... sh that stay inside the cell and frame.
                const int64_t kEnd = std::min<int64_t>({sh, ch - oy - 1, H - 1 - y0 - oy});
                // Cells at the right edge may be cut by the frame, so the last column is limited
                // there. Both ends are inclusive, as the loops use <=.
                const int64_t lEnd = std::min<int64_t>(sw, W - 1 - x0 - ox);
                for (int64_t k = 0; k <= kEnd; ++k) {
                    const int64_t sr = y0 + boxY(k);
                    if (sr < 0 || sr >= H) continue;
                    const int64_t dr = y0 + oy + k;
                    for (int64_t l = 0; l <= lEnd; ++l) {
                        const int64_t sc = x0 + boxX(l);
                        if (sc < 0 || sc >= W) continue;
                        CopyPixel(f, o.A, static_cast<int>(x0 + ox + l), static_cast<int>(dr), static_cast<int>(sc),
                                  static_cast<int>(sr));
                    }
                }
            }
        return 1;
    }
    // An empty box leaves B alone in every cell, and the lookup tables below are never sized with
    // zero.
    if (sw == 0 || sh == 0) return 1;
    // Two full turns over the whole run: q = 0.25 is already half a turn.
    const double theta = q * 720 * kDegToRad;
    const double cs = std::cos(theta), sn = std::sin(theta);
    // The box's source offsets, the same in every cell.
    thread_local std::vector<int64_t> bxs, bys;
    // The tables are capped just past the frame size, so a huge cell setting cannot demand huge
    // memory. Positions beyond the cap are dealt with where the tables are read.
    bxs.resize(static_cast<size_t>(std::min<int64_t>(sw, W + 1)));
    bys.resize(static_cast<size_t>(std::min<int64_t>(sh, H + 1)));
    for (size_t l = 0; l < bxs.size(); ++l) bxs[l] = boxX(static_cast<int64_t>(l));
    for (size_t k = 0; k < bys.size(); ++k) bys[k] = boxY(static_cast<int64_t>(k));
    const size_t rowBytes = f.RowBytes();
    for (int64_t y0 = 0; y0 < H; y0 += ch)
        for (int64_t x0 = 0; x0 < W; x0 += cw) {
            // The turn is about the cell's own centre, and cells cut by the frame still use the
            // centre of the full cell, so they match their neighbours.
            const int64_t cx = x0 + (cw + 1) / 2, cy = y0 + (ch + 1) / 2;
            const int64_t bx0 = x0 + ox, by0 = y0 + oy;
            const int64_t X1 = std::min<int64_t>(x0 + cw, W), Y1 = std::min<int64_t>(y0 + ch, H);
            for (int64_t Y = y0; Y < Y1; ++Y) {
                const double dy = static_cast<double>(Y - cy);
                // The parts that depend only on the row are computed once here, outside the pixel
                // loop.
                const double dySin = dy * sn, dyCos = dy * cs;
                BYTE* drow = f.dest + static_cast<size_t>(H - 1 - Y) * rowBytes;
                for (int64_t X = x0; X < X1; ++X) {
                    const double dx = static_cast<double>(X - cx);
                    // dx and dy are within a cell of the frame: far inside
                    // 64-bit range.
                    const int64_t P = cx + static_cast<int64_t>(dx * cs + dySin);
                    // The cast drops the fraction toward zero, so an offset of -3.7 becomes -3.
                    const int64_t R = cy + static_cast<int64_t>(dyCos - dx * sn);
                    // Pixels whose turned position misses the box keep B, copied earlier.
                    if (P < bx0 || P >= bx0 + sw || R < by0 || R >= by0 + sh) continue;
                    // Box positions beyond the frame map to sources beyond it.
                    const int64_t l = P - bx0, k = R - by0;
                    // W and H serve as markers for "outside the frame" and fail the range test
                    // below, so a position past the table's end never indexes it.
                    const int64_t sc = l < static_cast<int64_t>(bxs.size()) ? x0 + bxs[l] : W;
                    const int64_t sr = k < static_cast<int64_t>(bys.size()) ? y0 + bys[k] : H;
                    const BYTE* sp;
                    if (sc >= 0 && sc < W && sr >= 0 && sr < H)
                        sp = o.A + static_cast<size_t>(H - 1 - sr) * rowBytes + static_cast<size_t>(sc) * 3;
                    else if (P >= 0 && P < W && R >= 0 && R < H)
                        // The box pixel's source lies outside: B at the turned position.
                        sp = o.B + static_cast<size_t>(H - 1 - R) * rowBytes + static_cast<size_t>(P) * 3;
                    else continue;
                    BYTE* dp = drow + static_cast<size_t>(X) * 3;
                    dp[0] = sp[0];
                    dp[1] = sp[1];
                    dp[2] = sp[2];
                }
            }
        }
    return 1;
}

}  // namespace

int RenderZoomBoxes(const Frame& f, const TransSettings& s, double p) { return RenderCellBoxes(f, s, p, false); }

int RenderMultiSpin(const Frame& f, const TransSettings& s, double p) { return RenderCellBoxes(f, s, p, true); }

// Cells keep their size, but the place each reads from slides toward the top-left corner and back
// while the two pictures cross-fade. At p = 0.5 the origins coincide, so the cells all show the
// same corner piece.
int RenderGlassBlock(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    if (AtEnd(p)) {
        CopyPicture(f, f.to);
        return 1;
    }
    CopyPicture(f, f.from);
    if (p <= 0 || p > 1 || s.horzlines <= 0 || s.vertlines <= 0) return 1;
    const int64_t W1 = std::max(f.w, 1), H1 = std::max(f.h, 1);
    const int64_t hl = s.horzlines, vl = s.vertlines;
    // Here the settings are counts of cells, unlike in RenderCellBoxes and RenderBlockTiles, where
    // they are sizes in pixels.
    const int64_t cellW = RoundDiv(W1, hl), cellH = RoundDiv(H1, vl);
    const double sc = p <= 0.5 ? 1 - 2 * p : 2 * p - 1;
    // The origin of the cell holding position x: the largest c * cell <= x
    // with c < count.
    auto origin = [](int64_t x, int64_t cell, int64_t count) {
        // More cells than pixels can round the cell size to 0; a single origin of 0 then avoids
        // the division. The cap on the index gives leftover pixels to the last cell: for width 100
        // in 3 cells of 33, x = 99 has origin 66.
        if (cell <= 0) return int64_t{0};
        return std::min<int64_t>(x / cell, count - 1) * cell;
    };
    thread_local std::vector<int> srcCol;
    srcCol.resize(f.w);
    for (int64_t x = 0; x < f.w; ++x) {
        const int64_t x0 = origin(x, cellW, hl);
        // Only the origin is scaled, not the offset inside the cell: x = 250 with origin 200 and
        // sc = 0.5 reads column 150. As sc lies in 0 to 1, the result stays between 0 and x and
        // needs no bounds check.
        srcCol[x] = static_cast<int>(RoundSat(sc * static_cast<double>(x0)) + x - x0);
    }
    // One row is enough, because each output row draws on a single source row.
    thread_local std::vector<BYTE> faded;
    faded.resize(f.RowBytes());
    for (int64_t y = 0; y < f.h; ++y) {
        const int64_t y0 = origin(y, cellH, vl);
        const int sy = static_cast<int>(RoundSat(sc * static_cast<double>(y0)) + y - y0);
        // The cross-fade of the source row, then each pixel takes its column.
        FadeBytes(f.Row(f.from, sy), f.Row(f.to, sy), faded.data(), f.RowBytes(), p);
        const BYTE* fr = faded.data();
        BYTE* d = f.DestRow(static_cast<int>(y));
        for (int x = 0; x < f.w; ++x) {
            const size_t si = static_cast<size_t>(srcCol[x]) * 3;
            d[x * 3] = fr[si];
            d[x * 3 + 1] = fr[si + 1];
            d[x * 3 + 2] = fr[si + 2];
        }
    }
    return 1;
}

// Works in blocks of two by two tiles, each tile holding a piece of the outgoing picture that
// shrinks toward a different corner while the incoming picture shows in the gaps.
int RenderBlockTiles(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    if (!(p > 0 && p <= 1)) {
        CopyPicture(f, f.from);
        return 1;
    }
    CopyPicture(f, f.to);
    if (AtEnd(p)) return 1;
    const int64_t hl = s.horzlines, vl = s.vertlines;
    const int64_t rw = RoundSat(static_cast<double>(hl) * (1 - p)), rh = RoundSat(static_cast<double>(vl) * (1 - p));
    if (rw <= 0 || rh <= 0) return 1;
    const int64_t W1 = std::max(f.w, 1), H1 = std::max(f.h, 1);
    // The extra column and row cover a partial block at the edge; the breaks below discard them
    // when the frame divides evenly.
    const int64_t cols = RoundDiv(W1, std::max<int64_t>(2 * hl, 1)) + 1;
    const int64_t rows = RoundDiv(H1, std::max<int64_t>(2 * vl, 1)) + 1;
    for (int64_t j = 0; j < rows; ++j) {
        const int64_t by = 2 * vl * j;
        if (by >= f.h) break;
        for (int64_t i = 0; i < cols; ++i) {
            const int64_t bx = 2 * hl * i;
            if (bx >= f.w) break;
            // The four pieces are anchored top left, bottom left, top right and bottom right of
            // their tiles. With hl = 20 and rw = 15 they span columns 0-14, 20-34, 5-19 and 25-39
            // of the block.
            CopyBox64(f, f.from, bx, by, bx + rw, by + rh);
            CopyBox64(f, f.from, bx + hl, by + vl - rh, bx + hl + rw, by + vl);
            CopyBox64(f, f.from, bx + hl - rw, by + vl, bx + hl, by + vl + rh);
            CopyBox64(f, f.from, bx + 2 * hl - rw, by + 2 * vl - rh, bx + 2 * hl, by + 2 * vl);
        }
    }
    return 1;
}

// Shows the first n lines of a shuffled order. The caller must pass the same order for all frames
// of a run: n grows with p, so a line once shown then stays shown.
int RenderSolidLinesWith(const Frame& f, const TransSettings& s, double p, CellOrder& order) {
    p = SaneProgress(p);
    if (p >= 1) {
        CopyPicture(f, f.to);
        return 1;
    }
    const LONG code = s.direction;
    if (!IsEdgeCode(code)) return 1;
    CopyPicture(f, f.from);
    // Down and up exchange whole columns; the other edge directions exchange rows.
    const bool columns = code == TRANS_DIR_DOWN || code == TRANS_DIR_UP;
    const int64_t L = columns ? f.w : f.h;
    if (L <= 0) return 1;
    // The order is drawn again only when its length does not fit the frame, so later frames of the
    // same size reuse it.
    if (static_cast<int64_t>(order.size()) != L) DrawCellOrder(order, L);
    const int64_t n = std::clamp<int64_t>(RoundSat(static_cast<double>(L) * p), 0, L);
    if (!columns) {
        for (int64_t i = 0; i < n; ++i) {
            const int v = order[static_cast<size_t>(i)];
            // An entry outside the frame ends the drawing at that point; the column branch applies
            // the same rule through its count of valid entries.
            if (v < 0 || v >= L) break;
            std::memcpy(f.DestRow(v), f.Row(f.to, v), f.RowBytes());
        }
        return 1;
    }
    // Counting the usable entries once spares a range test for every pixel in the loops below.
    int64_t valid = 0;
    while (valid < n && order[static_cast<size_t>(valid)] >= 0 && order[static_cast<size_t>(valid)] < L) ++valid;
    for (int r = 0; r < f.h; ++r) {
        const BYTE* t = f.Row(f.to, r);
        BYTE* d = f.DestRow(r);
        for (int64_t i = 0; i < valid; ++i) {
            const size_t c = static_cast<size_t>(order[static_cast<size_t>(i)]) * 3;
            d[c] = t[c];
            d[c + 1] = t[c + 1];
            d[c + 2] = t[c + 2];
        }
    }
    return 1;
}

// Without an order in the settings, the thread's own is used, and it persists between calls.
// Frames of one run drawn on several threads need s.cellOrder to agree on the lines.
int RenderSolidLines(const Frame& f, const TransSettings& s, double p) {
    thread_local CellOrder threadOrder;
    return RenderSolidLinesWith(f, s, p, s.cellOrder ? *s.cellOrder : threadOrder);
}

// Covers the frame with fins of 28 x 32 pixels and opens two wedges of the incoming picture in
// each. The wedge spans are the same for all fins, so they are worked out once and then stamped.
int RenderRadiator(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    if (EndState(f, p)) return 1;
    CopyPicture(f, f.from);
    const int64_t W1 = std::max(f.w, 1), H1 = std::max(f.h, 1);
    const int64_t finCols = RoundDiv(W1, 28) + 1, finRows = RoundDiv(H1, 32) + 1;
    // Per fin row i, the columns [lo, hi) of the fin (0 ... 27) that two
    // rows of the fin take from `to`.
    int64_t lo1[32], hi1[32], lo2[32], hi2[32];
    int64_t row1[32], row2[32];
    if (s.invert == 0) {
        // The slope steepens with p, so U falls and the wedges widen. At p = 0.5, i = 10 gives U =
        // 18: row 10 takes columns 18 to 27 and row 22 takes columns 0 to 9.
        const double a = (0.2222222222222222 * p + 0.05) * 3.1415926535;
        const double ta = std::tan(a);
        for (int i = 0; i < 32; ++i) {
            const int64_t U = std::clamp<int64_t>(RoundSat(static_cast<double>(std::max(i, 1)) / ta), 0, 28);
            // o >= U: columns 27 - o in row 32 - i, columns o in row i.
            row1[i] = 32 - i;
            lo1[i] = 0;
            hi1[i] = 28 - U;
            row2[i] = i;
            lo2[i] = U;
            hi2[i] = 28;
        }
    } else {
        // The tangent here falls as p grows, so T rises. At p = 0.5, i = 10 gives T = 4: row 10
        // takes columns 24 to 27 and row 21 takes columns 0 to 3.
        const double a = 0.22727272727272727 * p + 0.015;
        const double ta = std::tan((1.5 - a) * 3.1415926535);
        for (int i = 0; i < 32; ++i) {
            const int64_t T = std::clamp<int64_t>(RoundSat(static_cast<double>(std::max(i, 1)) / ta), 0, 28);
            // l < T: columns 27 - l in row i, columns l in row 31 - i.
            row1[i] = i;
            lo1[i] = 28 - T;
            hi1[i] = 28;
            row2[i] = 31 - i;
            lo2[i] = 0;
            hi2[i] = T;
        }
    }
    for (int64_t r = 0; r <= finRows; ++r) {
        const int64_t e = 32 * r;
        if (e >= f.h + 1) break;
        for (int64_t c = 0; c <= finCols; ++c) {
            const int64_t fx = 28 * c;
            if (fx >= f.w) break;
            for (int i = 0; i < 32; ++i) {
                // Each span is one row high and empty when lo equals hi. Fins at the right and
                // bottom pass boxes that reach beyond the frame, so this depends on CopyBox64
                // clipping them.
                CopyBox64(f, f.to, fx + lo1[i], e + row1[i], fx + hi1[i], e + row1[i] + 1);
                CopyBox64(f, f.to, fx + lo2[i], e + row2[i], fx + hi2[i], e + row2[i] + 1);
            }
        }
    }
    return 1;
}

}  // namespace transitions
