// Shuffle, Spread Out, Spread Out II, the two Split effects and Twine: whole
// rows, columns or bars of the two pictures moved.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fade_bytes.h"
#include "family_support.h"
#include "renders_families.h"

namespace transitions {

namespace {

// dest row y = row (y + shift) of pic, for y in [y0, y1); the source row is
// held inside the picture.
void ShiftRows(const Frame& f, const BYTE* pic, int64_t y0, int64_t y1, int64_t shift) {
    y0 = std::max<int64_t>(y0, 0);
    y1 = std::min<int64_t>(y1, f.h);
    for (int64_t y = y0; y < y1; ++y) {
        const int64_t sy = std::clamp<int64_t>(y + shift, 0, f.h - 1);
        std::memcpy(f.DestRow(static_cast<int>(y)), f.Row(pic, static_cast<int>(sy)), f.RowBytes());
    }
}

// dest column x = column (x + shift) of pic for x in [x0, x1), every row.
void ShiftColumns(const Frame& f, const BYTE* pic, int64_t x0, int64_t x1, int64_t shift) {
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, f.w);
    if (x0 >= x1) return;
    // The source run [x0 + shift, x1 + shift) is held inside the picture.
    for (int r = 0; r < f.h; ++r) {
        BYTE* d = f.DestRow(r);
        const BYTE* sRow = f.Row(pic, r);
        int64_t s0 = x0 + shift, s1 = x1 + shift;
        if (s0 >= 0 && s1 <= f.w) {
            std::memcpy(d + x0 * 3, sRow + s0 * 3, static_cast<size_t>(x1 - x0) * 3);
            continue;
        }
        for (int64_t x = x0; x < x1; ++x) {
            const int64_t sx = std::clamp<int64_t>(x + shift, 0, f.w - 1);
            std::memcpy(d + x * 3, sRow + sx * 3, 3);
        }
    }
}

// The split drawing: a gap picture G opening (x from 0 to 1) at the centre
// line through an outer picture O, which is cut (wipe) or pushed aside.
void Split(const Frame& f, const BYTE* G, const BYTE* O, double x, bool columns, bool pushed) {
    CopyPicture(f, G);
    const int64_t S = columns ? std::max(f.w, 1) : std::max(f.h, 1);
    const int64_t half = (S + 1) / 2;
    const int64_t fo = RoundSat(x * static_cast<double>(half));
    const int64_t W = f.w, H = f.h;
    if (columns) {
        CopyPixelRect(f.w, f.h, f.dest, O, 0, 0, static_cast<int>(std::clamp<int64_t>(half - fo, -1, W + 1)),
                      static_cast<int>(H), static_cast<int>(pushed ? std::clamp<int64_t>(fo, -1, W) : 0), 0);
        const int64_t left = std::clamp<int64_t>(half + fo, -1, W);
        CopyPixelRect(f.w, f.h, f.dest, O, static_cast<int>(left), 0, static_cast<int>(W), static_cast<int>(H),
                      static_cast<int>(pushed ? std::clamp<int64_t>(half, -1, W) : left), 0);
    } else {
        CopyPixelRect(f.w, f.h, f.dest, O, 0, 0, static_cast<int>(W),
                      static_cast<int>(std::clamp<int64_t>(half - fo, -1, H + 1)), 0,
                      static_cast<int>(pushed ? std::clamp<int64_t>(fo, -1, H) : 0));
        const int64_t top = std::clamp<int64_t>(half + fo, -1, H);
        CopyPixelRect(f.w, f.h, f.dest, O, 0, static_cast<int>(top), static_cast<int>(W), static_cast<int>(H), 0,
                      static_cast<int>(pushed ? std::clamp<int64_t>(half, -1, H) : top));
    }
}

// Spread Out (rightFromBottom false) and Spread Out II: bars of `to` on the
// quarter lines thickening until they cover the frame.
int SpreadOut(const Frame& f, double p, bool rightFromBottom) {
    p = SaneProgress(p);
    if (EndState(f, p)) return 1;
    CopyPicture(f, f.from);
    const int64_t W1 = std::max(f.w, 1), H1 = std::max(f.h, 1);
    const int64_t qw = RoundSat(static_cast<double>(W1) * 0.25), qh = RoundSat(static_cast<double>(H1) * 0.25);
    const int64_t gh = RoundSat(static_cast<double>(qh) * p), gw = RoundSat(static_cast<double>(qw) * p);
    auto rowOf = [&](int64_t r) { return std::min<int64_t>(r, H1 - 1); };
    // Horizontal bars.
    for (int64_t i = 0; i < 2 * gh; ++i) {
        for (int64_t r : {rowOf(qh - gh + i), rowOf(H1 - qh - gh + i)})
            if (r >= 0) CopyBox64(f, f.to, qw - gw, r, W1 - qw + gw, r + 1);
    }
    // Vertical bars: rows from their start, held at the last row.
    const int64_t tall = H1 + 2 * gh - 2 * qh;
    auto bar = [&](int64_t c0, int64_t top) {
        if (tall <= 0) return;
        const int64_t last = rowOf(top + tall - 1);
        CopyBox64(f, f.to, c0, top, c0 + 2 * gw, last + 1);
    };
    bar(qw - gw, qh - gh);
    bar(W1 - qw - gw, rightFromBottom ? H1 - qh - gh : qh - gh);
    return 1;
}

}  // namespace

int RenderShuffle(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (!IsEdgeCode(code)) return 1;
    if (EndState(f, p)) return 1;
    const int64_t H1 = std::max(f.h, 1), W = f.w;
    switch (code) {
        case TRANS_DIR_UP:
            if (p < 0.5) {
                const int64_t k = std::clamp<int64_t>(RoundSat((1 - p) * static_cast<double>(H1)), 0, H1), sh = H1 - k;
                ShiftRows(f, f.from, 0, k, sh);
                ShiftRows(f, f.to, k, H1, -sh);
            } else {
                const int64_t m = std::clamp<int64_t>(H1 - RoundSat(p * static_cast<double>(H1)), 0, H1);
                ShiftRows(f, f.from, 0, m, m);
                ShiftRows(f, f.to, m, H1, -m);
            }
            break;
        case TRANS_DIR_DOWN: {
            const int64_t k = std::clamp<int64_t>(RoundSat(p * static_cast<double>(H1)), 0, H1);
            const int64_t sh = p < 0.5 ? k : H1 - k;
            ShiftRows(f, f.to, 0, k, sh);
            ShiftRows(f, f.from, k, H1, -sh);
            break;
        }
        case TRANS_DIR_RIGHT: {
            const int64_t k = std::clamp<int64_t>(RoundSat(p * static_cast<double>(W)), 0, W);
            const int64_t sh = p < 0.5 ? k : W - k;
            ShiftColumns(f, f.to, 0, k, sh);
            ShiftColumns(f, f.from, k, W, -sh);
            break;
        }
        default: {
            const int64_t k = std::clamp<int64_t>(RoundSat(p * static_cast<double>(W)), 0, W);
            if (p < 0.5) {
                ShiftColumns(f, f.from, 0, W - k, k);
                ShiftColumns(f, f.to, W - k, W, -k);
            } else {
                const int64_t m = W - k;
                ShiftColumns(f, f.from, 0, m, m);
                ShiftColumns(f, f.to, m, W, -m);
            }
            break;
        }
    }
    return 1;
}

int RenderSpreadOut(const Frame& f, const TransSettings&, double p) { return SpreadOut(f, p, false); }

int RenderSpreadOutII(const Frame& f, const TransSettings&, double p) { return SpreadOut(f, p, true); }

// Both Split effects run from `from` to `to`: with invert 0 the incoming
// picture closes in from the outside over the outgoing one, with invert 1 it
// opens in a gap at the centre line.
int RenderWipeSplit(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    if (EndState(f, p)) return 1;
    const bool columns = s.direction == TRANS_DIR_LEFT;
    if (s.invert == 0) Split(f, f.from, f.to, 1 - p, columns, false);
    else Split(f, f.to, f.from, p, columns, false);
    return 1;
}

int RenderStretchSplit(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    if (EndState(f, p)) return 1;
    const bool columns = s.direction == TRANS_DIR_UP;
    if (s.invert == 0) Split(f, f.from, f.to, 1 - p, columns, true);
    else Split(f, f.to, f.from, p, columns, true);
    return 1;
}

int RenderTwine(const Frame& f, const TransSettings&, double p) {
    p = SaneProgress(p);
    if (EndState(f, p)) return 1;
    CopyPicture(f, f.from);
    const int W = f.w, H = f.h;
    const int64_t W1 = std::max(W, 1), H1 = std::max(H, 1);
    const double sn = std::fabs(std::sin(3.14 * p));
    const int64_t a = RoundSat(H * sn);
    const int64_t m = TruncSat((static_cast<double>(H1) * 0.01 + 0.5) * 10);
    const int64_t n = std::max<int64_t>(TruncSat((static_cast<double>(H1) * 0.01 + 0.5) * 100) - m, 1);
    const float T =
        static_cast<float>((static_cast<double>(n) * 0.01 + 0.5) * static_cast<double>(a) + static_cast<double>(m));
    const int A = TruncSat((static_cast<double>(W1) * sn + 1) / 2);
    const float omega = 6.2831855f / T;
    const float phi = static_cast<float>(static_cast<double>(omega) * 0.017453292519943295);
    thread_local std::vector<BYTE> faded;
    faded.resize(f.RowBytes());
    thread_local std::vector<int> xs;
    xs.resize(W);
    for (int y = 0; y < H; ++y) {
        const float off = static_cast<float>(static_cast<double>(A) *
                                             std::sin(static_cast<double>(static_cast<float>(y) * omega - phi)));
        const float L = static_cast<float>(W) - (static_cast<float>(2 * A) + 2 * off);
        FadeBytes(f.Row(f.from, y), f.Row(f.to, y), faded.data(), f.RowBytes(), p);
        const BYTE* fr = faded.data();
        BYTE* d = f.DestRow(y);
        // Where each column lands; |L| and |off| are a few picture widths at
        // most, so the conversions cannot overflow.
        const float W1f = static_cast<float>(W1);
        for (int i = 0; i < W; ++i) {
            const float inner = static_cast<float>(i) * L / W1f;
            const int r1 = static_cast<int>(static_cast<double>(inner) + 0.5);
            const float v = static_cast<float>(r1 + A) + off;
            xs[i] = static_cast<int>(static_cast<double>(v) + 0.5);
        }
        for (int i = 0; i < W; ++i) {
            const int x = xs[i];
            if (x < 0 || x >= W) continue;
            d[x * 3] = fr[i * 3];
            d[x * 3 + 1] = fr[i * 3 + 1];
            d[x * 3 + 2] = fr[i * 3 + 2];
        }
    }
    return 1;
}

}  // namespace transitions
