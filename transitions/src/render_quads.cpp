// Four corners (wipe, slide, stretch), the quadrant quartet, two step and
// reveal: effects that split the frame at its centre lines.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "copy_rect.h"
#include "numeric.h"
#include "renders.h"
#include "scaled_draw.h"

namespace transitions {

namespace {

void FourCornersWipe(const Frame& f, const Oriented& o) {
    const int W = f.w, H = f.h;
    const int v = Clamp(RoundSat(o.q * W / 2), -1, W), w = Clamp(RoundSat(o.q * H / 2), -1, H);
    for (int r = 0; r < H; ++r) {
        BYTE* d = f.DestRow(r);
        std::memcpy(d, f.Row(o.A, r), f.RowBytes());
        if (v > 0 && (r < w || r >= H - w)) {
            CopySpan(f, o.B, r, 0, v);
            CopySpan(f, o.B, r, W - v, W);
        }
    }
}

void FourCornersSlide(const Frame& f, const Oriented& o) {
    const double q = o.q;
    if (q >= 1) {
        CopyPicture(f, o.B);
        return;
    }
    const int W = f.w, H = f.h;
    const int g = Clamp(RoundSat(W * 0.5 * q), -1, W), fr = Clamp(RoundSat(H * 0.5 * q), -1, H);
    const int hw = W / 2, hh2 = H / 2;
    // Pixels whose source falls outside the picture keep the outgoing one.
    CopyPicture(f, o.A);
    if (g <= 0 || fr <= 0) return;
    // Source columns of the left corners (c < g) and the right ones
    // (c >= W - g), each evaluated as written.
    thread_local std::vector<int> leftCols, rightCols;
    leftCols.resize(static_cast<size_t>(g));
    rightCols.resize(static_cast<size_t>(g));
    for (int c = 0; c < g; ++c) leftCols[c] = TruncSat(hw - hw * q + c);
    for (int i = 0; i < g; ++i) {
        int c = W - g + i;
        rightCols[i] = c >= 0 ? TruncSat(hw * q + c - hw) : -1;
    }
    auto draw = [&](int r, int sr, int c0, const std::vector<int>& cols, bool fixedRight) {
        if (!f.InRow(sr)) return;
        const BYTE* srow = f.Row(o.B, sr);
        BYTE* d = f.DestRow(r);
        for (int i = 0; i < g; ++i) {
            int c = c0 + i;
            int sc = fixedRight ? hw - (W - g) + c : cols[i];
            if (c < 0 || c >= W || sc < 0 || sc >= W) continue;
            const BYTE* sp = srow + static_cast<size_t>(sc) * 3;
            d[c * 3] = sp[0];
            d[c * 3 + 1] = sp[1];
            d[c * 3 + 2] = sp[2];
        }
    };
    for (int r = 0; r < H; ++r) {
        // The tests run in this order: top-left, top-right, bottom-left,
        // bottom-right; the corners do not overlap for q < 1.
        bool top = r < fr, bottom = r >= H - fr;
        if (top) {
            int sr = TruncSat(hh2 - hh2 * q + r);
            draw(r, sr, 0, leftCols, false);
            draw(r, sr, W - g, rightCols, false);
        } else if (bottom) {
            int sr = hh2 - (H - fr) + r;
            draw(r, sr, 0, leftCols, false);
            draw(r, sr, W - g, rightCols, true);
        }
    }
}

void FourCornersStretch(const Frame& f, const Oriented& o) {
    const int W = f.w, H = f.h;
    CopyPicture(f, o.A);
    const int c = UpperHalf(W), d = UpperHalf(H);
    const int e = Clamp(RoundSat(c * o.q), -1, W + 1), fr = Clamp(RoundSat(o.q * d), -1, H + 1);
    StretchPixelRect(f, o.B, 0, 0, c, d, e, fr, 0, 0);
    StretchPixelRect(f, o.B, c, 0, W, d, e, fr, W - e, 0);
    StretchPixelRect(f, o.B, 0, d, c, H, e, fr, 0, H - fr);
    StretchPixelRect(f, o.B, c, d, W, H, e, fr, W - e, H - fr);
}

}  // namespace

int RenderFourCorners(const Frame& f, const TransSettings& s, double p) {
    Oriented o = Orient(f, s, p);
    switch (s.direction) {
        case TRANS_DIR_DOWN_RIGHT:
            FourCornersWipe(f, o);
            return 1;
        case TRANS_DIR_DOWN_LEFT:
            FourCornersSlide(f, o);
            return 1;
        case TRANS_DIR_UP_RIGHT:
            // The right and lower quarters are one line short for odd sizes;
            // the ends of the transition are the pictures themselves.
            if (EndState(f, p)) return 1;
            FourCornersStretch(f, o);
            return 1;
        default:
            return 1;
    }
}

int RenderQuadQuarto(const Frame& f, const TransSettings& s, double p) {
    const LONG dir = s.direction;
    if (dir != TRANS_DIR_DOWN_RIGHT && dir != TRANS_DIR_DOWN_LEFT && dir != TRANS_DIR_UP_RIGHT &&
        dir != TRANS_DIR_UP_LEFT)
        return 1;
    // The slides place a quarter one line off for odd sizes at their ends.
    if (EndState(f, p)) return 1;
    Oriented o = Orient(f, s, p);
    CopyPicture(f, o.A);
    const int W = f.w, H = f.h;
    const int cw = UpperHalf(W), hh = UpperHalf(H);
    const int c = Clamp(RoundSat(cw * o.q), -W - 1, W + 1), e = Clamp(RoundSat(o.q * hh), -H - 1, H + 1);
    // (left, top, right, bottom) from pic at (srcLeft, srcTop).
    auto copy = [&](const BYTE* pic, int l, int t, int r, int b, int sl, int st) {
        CopyPixelRect(W, H, f.dest, pic, l, t, r, b, sl, st);
    };
    const BYTE* A = o.A;
    const BYTE* B = o.B;
    switch (dir) {
        case TRANS_DIR_DOWN_RIGHT:
            copy(B, cw - c, 0, cw, hh, cw - c, 0);
            copy(B, cw, hh - e, W, hh, cw, hh - e);
            copy(B, 0, hh, cw, hh + e, 0, hh);
            copy(B, cw, hh, cw + c, H, cw, hh);
            break;
        case TRANS_DIR_DOWN_LEFT:
            copy(B, cw - c, 0, cw, hh, 0, 0);
            copy(B, cw, hh - e, W, hh, cw, 0);
            copy(B, 0, hh, cw, hh + e, 0, H - e);
            copy(B, cw, hh, cw + c, H, W - c, hh);
            break;
        case TRANS_DIR_UP_RIGHT:
            copy(B, 0, 0, c, hh, cw - c, 0);
            copy(B, cw, 0, W, e, cw, hh - e);
            copy(B, 0, H - e, cw, H, 0, hh);
            copy(B, W - c, hh, W, H, cw, hh);
            break;
        default:  // TRANS_DIR_UP_LEFT
            copy(B, 0, 0, c, hh, cw - c, 0);
            copy(A, c, 0, cw, hh, 0, 0);
            copy(B, cw, 0, W, e, cw, hh - e);
            copy(A, cw, e, W, hh, cw, 0);
            copy(B, 0, H - e, cw, H, 0, hh);
            copy(A, 0, hh, cw, H - e, 0, hh + e);
            copy(B, W - c, hh, W, H, cw, hh);
            copy(A, cw, hh, W - c, H, cw + c, hh);
            break;
    }
    return 1;
}

int RenderQuadTwoStep(const Frame& f, const TransSettings& s, double p) {
    // For an odd width the second pair stops one column short of the left
    // edge; the last frame is the incoming picture.
    if (AtEnd(p)) {
        CopyPicture(f, f.to);
        return 1;
    }
    CopyPicture(f, f.from);
    const int W = f.w, H = f.h;
    const int cw = UpperHalf(W), hh = UpperHalf(H);
    const int64_t l1 = p < 0.5 ? std::llabs(static_cast<int64_t>(RoundSat(W * (p + 0.5))) - cw) : cw;
    const int64_t l2 = std::llabs(static_cast<int64_t>(RoundSat(W * p)) - cw);
    const int n1 = static_cast<int>(std::min<int64_t>(l1, cw));
    const int n2 = p >= 0.5 ? static_cast<int>(std::min<int64_t>(l2, cw)) : 0;
    // invert 0: top-left with bottom-right first; otherwise top-right with
    // bottom-left first.
    const bool swap = s.invert != 0;
    for (int i = 0; i < hh; ++i) {
        int upper = i, lower = hh + i;
        int nUL = swap ? n2 : n1, nLR = swap ? n2 : n1;
        int nUR = swap ? n1 : n2, nLL = swap ? n1 : n2;
        CopySpan(f, f.to, upper, cw - nUL, cw);
        CopySpan(f, f.to, upper, cw, cw + nUR);
        CopySpan(f, f.to, lower, cw - nLL, cw);
        CopySpan(f, f.to, lower, cw, cw + nLR);
    }
    return 1;
}

int RenderQuadReveal(const Frame& f, const TransSettings&, double p) {
    CopyPicture(f, f.from);
    const int W = f.w, H = f.h;
    const int cw = UpperHalf(W), hh = UpperHalf(H);
    double m;
    if (p <= 0.25) m = 4 * p;
    else if (p <= 0.5) m = 4 * (p - 0.25);
    else if (p <= 0.75) m = 4 * (p - 0.5);
    else m = 4 * (p - 0.75);
    // Top-left fills leftward from the vertical centre line.
    int t1 = p > 0.25 ? cw : Clamp(RoundSat(cw * m), 0, cw);
    for (int i = 0; i < hh; ++i) CopySpan(f, f.to, i, cw - t1, cw);
    // Each later quadrant starts once its quarter has begun: at the exact
    // boundary the progress within the quarter still reads 1, which would
    // show the next quadrant full for one frame and then empty it again.
    // Top-right fills upward from the horizontal centre line.
    if (p > 0.25) {
        int t2 = p > 0.5 ? hh : Clamp(RoundSat(hh * m), 0, hh);
        CopyBox(f, f.to, cw, hh - t2, 2 * cw, hh);
    }
    // Bottom-right fills rightward.
    if (p > 0.5) {
        int t3 = p <= 0.75 ? Clamp(RoundSat(cw * m), 0, cw) : cw;
        CopyBox(f, f.to, cw, hh, cw + t3, 2 * hh);
    }
    // Bottom-left fills downward.
    if (p > 0.75 && p <= 1) {
        int t4 = Clamp(RoundSat(hh * m), 0, hh);
        CopyBox(f, f.to, 0, hh, cw, hh + t4);
    }
    return 1;
}

}  // namespace transitions
