// Spin, Spin In Zoom Out, Tumble and Rolling: a picture moved as a solid body.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "family_support.h"
#include "renders_families.h"
#include "rotate_tiles.h"
#include "scaled_draw.h"
#include "tapered_face.h"

namespace transitions {

namespace {

// A working picture the size of the frame, reused between frames.
BYTE* WorkPicture(const Frame& f) {
    // The buffer is kept per thread, so renders on different threads do not share it. The pointer
    // holds only until the next call on the same thread, which may reallocate or overwrite it, and
    // the bytes still hold the previous picture until the caller fills them.
    thread_local std::vector<BYTE> work;
    work.resize(f.Bytes());
    return work.data();
}

// Every pixel (c, r) whose turned position (x, y) lies in the box
// [bx0, bx1) x [by0, by1) and in the frame takes the composed pixel (x, y);
// the others keep what dest holds.
void TurnBox(const Frame& f, const BYTE* composed, int cx, int cy, double angle, bool roundIt, int64_t bx0, int64_t by0,
             int64_t bx1, int64_t by1) {
    // Clipping the box to the frame here is what keeps the source read in the callback in bounds,
    // since that callback tests only against the box.
    bx0 = std::max<int64_t>(bx0, 0);
    by0 = std::max<int64_t>(by0, 0);
    bx1 = std::min<int64_t>(bx1, f.w);
    by1 = std::min<int64_t>(by1, f.h);
    if (bx0 >= bx1 || by0 >= by1) return;
    // Only pixels near the box turned back about the pivot can land in it:
    // the turn is exact up to the rounding of each coordinate (under one
    // pixel), so a margin of two pixels is enough.
    const double cs = std::cos(angle), sn = std::sin(angle);
    // The limits start inverted, so the first corner replaces all four of them.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (int64_t X : {bx0, bx1})
        for (int64_t Y : {by0, by1}) {
            // Turning is linear, so the four turned corners bound the whole turned box. With a
            // quarter turn, a corner at offset (10, 0) from the pivot goes to (0, 10).
            const double u = static_cast<double>(X - cx), v = static_cast<double>(Y - cy);
            const double dx = cs * u - sn * v, dy = sn * u + cs * v;
            lo[0] = std::min(lo[0], dx);
            hi[0] = std::max(hi[0], dx);
            lo[1] = std::min(lo[1], dy);
            hi[1] = std::max(hi[1], dy);
        }
    // The clamp happens in double, before the cast, so a far-off corner cannot overflow int. The
    // upper bounds add 3 rather than 2 because c1 and r1 are exclusive ends.
    const int c0 = static_cast<int>(std::clamp<double>(std::floor(cx + lo[0]) - 2, 0, f.w));
    const int c1 = static_cast<int>(std::clamp<double>(std::ceil(cx + hi[0]) + 3, 0, f.w));
    const int r0 = static_cast<int>(std::clamp<double>(std::floor(cy + lo[1]) - 2, 0, f.h));
    const int r1 = static_cast<int>(std::clamp<double>(std::ceil(cy + hi[1]) + 3, 0, f.h));
    const size_t rowBytes = f.RowBytes();
    ForEachRotated(c0, r0, c1, r1, cx, cy, angle, roundIt, [&](int c, int r, int64_t x, int64_t y) {
        // The scanned rectangle is larger than the turned box, so each pixel still needs this
        // exact test. A rejected pixel keeps the background already in dest.
        if (x < bx0 || x >= bx1 || y < by0 || y >= by1) return;
        // Rows are stored bottom up with three bytes per pixel, so row 0 is the last one in
        // memory.
        const BYTE* sp = composed + static_cast<size_t>(f.h - 1 - y) * rowBytes + static_cast<size_t>(x) * 3;
        BYTE* dp = f.dest + static_cast<size_t>(f.h - 1 - r) * rowBytes + static_cast<size_t>(c) * 3;
        dp[0] = sp[0];
        dp[1] = sp[1];
        dp[2] = sp[2];
    });
}

// A copy of `under` with `over` drawn scaled to w x h at (x0, y0).
const BYTE* Compose(const Frame& f, const BYTE* under, const BYTE* over, int x0, int y0, int w, int h) {
    BYTE* work = WorkPicture(f);
    // The full copy wipes out whatever an earlier frame left in the reused buffer.
    std::memcpy(work, under, f.Bytes());
    Frame wf = f;
    // Only dest is redirected, so DrawScaled writes to the work picture and the real frame stays
    // untouched until TurnBox copies from it.
    wf.dest = work;
    DrawScaled(wf, over, x0, y0, w, h, FloatRatio(f.w, w), FloatRatio(f.h, h));
    return work;
}

}  // namespace

// Draws in two passes: Compose puts the scaled picture upright and centred in the work buffer,
// then TurnBox copies its box into dest at an angle. The turn cannot be done in place, because
// pixels would be read after they had been overwritten.
int RenderSpin(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    if (EndState(f, p)) return 1;
    const int W = f.w, H = f.h;
    const BYTE *under, *over;
    double scale;
    bool roundIt;
    if (s.invert != 0) {
        // The incoming picture spins in.
        under = f.from;
        over = f.to;
        scale = p;
        roundIt = true;
    } else {
        // The outgoing picture spins away; nothing is drawn in the first
        // five degrees.
        if (p * 360 < 5 || p * 360 > 360) return 1;
        under = f.to;
        over = f.from;
        scale = 1 - p;
        roundIt = false;
    }
    CopyPicture(f, under);
    // At p = 0.25 with s.invert zero, an 800 x 600 frame gives a 600 x 450 picture turned by 90
    // degrees.
    int w = LimitSize(RoundSat(W * scale)), h = LimitSize(RoundSat(H * scale));
    // A picture shrunk to nothing leaves just the background copied above, and the zero never
    // reaches the ratios in Compose.
    if (w == 0 || h == 0) return 1;
    const int x0 = Cen(W - w), y0 = Cen(H - h);
    const BYTE* composed = Compose(f, under, over, x0, y0, w, h);
    const double angle = p * 360 * kDegToRad;
    // The box ends are added in 64 bits so that a large offset plus a large size cannot wrap.
    TurnBox(f, composed, (W + 1) / 2, (H + 1) / 2, angle, roundIt, x0, y0, static_cast<int64_t>(x0) + w,
            static_cast<int64_t>(y0) + h);
    return 1;
}

// The order of drawing sets the layering: background colour first, then the shrinking outgoing
// picture, then the turning incoming one, which wins wherever the two overlap.
int RenderSpinInZoomOut(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    if (p <= 0 || p > 1) {
        CopyPicture(f, f.from);
        return 1;
    }
    if (AtEnd(p)) {
        CopyPicture(f, f.to);
        return 1;
    }
    const int W = f.w, H = f.h;
    FillColor(f, s.bgcolor);
    // The outgoing picture shrinks into the bottom-right corner.
    const double c = 1 - p;
    {
        // The sizes are held to at least 1 because they divide in the ratios below. At p = 0.25 an
        // 800-wide picture is drawn 600 wide, starting at column 200.
        int w = std::max(RoundSat(W * c), 1), h = std::max(RoundSat(H * c), 1);
        DrawScaled(f, f.from, W - RoundSat(W * c), H - RoundSat(H * c), w, h, FloatRatio(W, w), FloatRatio(H, h));
    }
    // The incoming one grows from the top-left corner, turning half a turn.
    const int fw = RoundSat(W * p), gh = RoundSat(H * p);
    const int w = std::max(fw, 1), h = std::max(gh, 1);
    const BYTE* composed = Compose(f, f.from, f.to, 0, 0, w, h);
    // The angle runs from 180 degrees to 360, so the picture starts upside down and arrives
    // upright; p = 0.5 gives 270.
    const double angle = (p + 1) * 180 * kDegToRad;
    // The pivot is the middle of the growing box, not of the frame, so the picture turns in place
    // in its corner.
    TurnBox(f, composed, (fw + 1) / 2, (gh + 1) / 2, angle, true, 0, 0, fw, gh);
    return 1;
}

int RenderTumble(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (IsEdgeCode(code) && EndState(f, p)) return 1;
    const BYTE* B = s.invert != 0 ? f.to : f.from;
    const BYTE* C = s.invert != 0 ? f.from : f.to;
    const double q = s.invert != 0 ? 1 - p : p;
    CopyPicture(f, B);
    if (q <= 0 || q > 1 || !IsEdgeCode(code)) return 1;
    const int W = f.w, H = f.h;
    // This is 0 when the card faces the viewer (q = 0, 0.5, 1) and 1 when it is edge-on (q = 0.25,
    // 0.75). It both narrows the card and strengthens its taper.
    const double sn = std::fabs(std::sin(6.2831853 * q));
    // Between the two edge-on moments the card shows its reverse, so its source lines are read
    // mirrored.
    const bool back = q > 0.25 && q <= 0.75;
    // Which side of the card is nearer: flips every quarter turn.
    const bool firstOrThird = q <= 0.25 || (q > 0.5 && q <= 0.75);
    const bool vertical = code == TRANS_DIR_RIGHT || code == TRANS_DIR_LEFT;
    bool flip;
    if (vertical) flip = code == TRANS_DIR_LEFT ? firstOrThird : !firstOrThird;
    else flip = code == TRANS_DIR_UP ? firstOrThird : !firstOrThird;

    if (vertical) {
        const int u = RoundSat(H * q);
        // The minimum of 5 keeps a thin strip visible when the card is edge-on. It can exceed the
        // width of a tiny frame, hence the second loop condition below.
        const int w = std::max(5, RoundSat((1 - sn) * W * q));
        const int x0 = Cen(W - w);
        const float sx = FloatRatio(W, w);
        for (int i = 0; i < w && i < W; ++i) {
            double t = LineParameter(i, w);
            if (flip) t = 1 - t;
            // r is the inset at each end of this column, which gives the perspective. With u =
            // 300, sn = 1 and t = 1 it is 60, so the column shrinks to 180 pixels.
            const double r = 0.2 * u * sn * t;
            const int kmax = std::max(RoundSat(u - 2 * r), 1);
            // Half the free height plus the inset keeps the column centred: for H = 600, u = 300
            // and r = 60 it starts at row 210 and ends at 389.
            const int y = TruncSat(std::max(H - u, 1) * 0.5 + r + 0.5);
            const float sy = FloatRatio(H, kmax);
            const int v = ScaleIndex(i, sx);
            // Index 0 is skipped because its mirror, W - 0, would lie one past the last column.
            // The check thus covers both the plain and the mirrored read.
            if (v < 1 || v > W - 1) continue;
            const int col = back ? W - v : v;
            const int64_t dc = static_cast<int64_t>(x0) + i;
            if (dc < 0 || dc >= W) continue;
            for (int k = 0; k < kmax; ++k) {
                const int64_t dr = static_cast<int64_t>(y) + k;
                // Rows only increase, so the first one below the frame ends the column, while one
                // above it is merely skipped.
                if (dr >= H) break;
                const int sr = ScaleIndex(k, sy);
                if (dr < 0 || sr < 0 || sr >= H) continue;
                CopyPixel(f, C, static_cast<int>(dc), static_cast<int>(dr), col, sr);
            }
        }
        return 1;
    }
    // The same card with the axes exchanged: u is now its length along a row, w counts its rows,
    // and each row is inset at its left and right ends.
    const int u = RoundSat(W * q);
    const int w = std::max(5, RoundSat((1 - sn) * H * q));
    const int y0 = Cen(H - w);
    const float sy = FloatRatio(H, w);
    for (int i = 0; i < w && i < H; ++i) {
        double t = LineParameter(i, w);
        if (flip) t = 1 - t;
        const double r = 0.2 * u * sn * t;
        const int n = std::max(RoundSat(u - 2 * r), 1);
        const int64_t x = static_cast<int64_t>(RoundSat(r)) + Cen(W - u);
        const int L = ScaleIndex(i, sy);
        if (L < 1 || L > H - 1) continue;
        const int row = back ? H - L : L;
        const int64_t dr = static_cast<int64_t>(y0) + i;
        if (dr < 0 || dr >= H) continue;
        const float gx = FloatRatio(W, n);
        for (int k = 0; k < n; ++k) {
            const int64_t dc = x + k;
            if (dc >= W) break;
            const int sc = ScaleIndex(k, gx);
            if (dc < 0 || sc < 0 || sc >= W) continue;
            CopyPixel(f, C, static_cast<int>(dc), static_cast<int>(dr), sc, row);
        }
    }
    return 1;
}

// Shows the outgoing picture as a flat part plus a shaded roll beside the moving edge E, over a
// full copy of the incoming one. The unsupported-direction return comes before anything is written
// to dest.
int RenderRolling(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (!IsEdgeCode(code)) return 1;
    if (EndState(f, p)) return 1;
    CopyPicture(f, f.to);
    const int64_t W = f.w, H = f.h;
    const bool columns = code == TRANS_DIR_LEFT || code == TRANS_DIR_RIGHT;
    const int64_t S = columns ? W : H;
    const int64_t R = RoundSat((columns ? 0.1 : 0.13) * S);
    const bool backward = code == TRANS_DIR_LEFT || code == TRANS_DIR_UP;
    // E travels from S down to 0 for left and up, and from 0 up to S otherwise. Moving left at p =
    // 0.25 on 800 columns, E is 600.
    const int64_t E = RoundSat(backward ? S * (1 - p) : S * p);
    // The roll is at most R wide and narrows near both ends of the run, so that it fits between E
    // and the frame edge. With S = 800 and R = 80, E = 600 gives 80 and E = 790 gives 10.
    const int64_t F = E < R ? E : std::min(R, S - E);

    // Flat part of the outgoing picture.
    if (backward) {
        if (columns) CopyBox64(f, f.from, 0, 0, E - F, H);
        else CopyBox64(f, f.from, 0, 0, W, E - F);
    } else {
        if (columns) CopyBox64(f, f.from, E + F, 0, W, H);
        else CopyBox64(f, f.from, 0, E + F, W, H);
    }
    // The roll: lines of the outgoing picture mirrored and shaded toward grey.
    for (int64_t m = 0; m < F; ++m) {
        int64_t dst, src;
        // Moving left with E = 600 and F = 80, columns 520 to 599 show source columns 680 down to
        // 601, the part beyond the edge folded back.
        if (code == TRANS_DIR_LEFT) {
            dst = E - F + m;
            src = std::min<int64_t>(W - 1, E + F) - m;
        } else if (code == TRANS_DIR_UP) {
            dst = E - F + m;
            src = std::max<int64_t>(E, 0) - m;
        } else {
            dst = E + m;
            src = std::max<int64_t>(E, 0) - m;
        }
        if (dst < 0 || dst >= S || src < 0 || src >= S) continue;
        double A;
        const double mm = static_cast<double>(std::max<int64_t>(m, 1));
        if (code == TRANS_DIR_LEFT) A = mm / std::max(0.5 * R + 40, 1.0);
        else if (code == TRANS_DIR_UP) A = mm / static_cast<double>(std::max<int64_t>(F, 1));
        else A = 0.9 - mm / static_cast<double>(std::max<int64_t>(F, 1));
        // The blend rises from A = 0 to a peak of 0.5 at A = 0.2, then falls; once it would go
        // negative it is held at 0.1, so a trace of grey remains.
        double Bw = A >= 0.2 ? 0.7 - A : A + 0.3;
        if (Bw < 0) Bw = 0.1;
        BYTE shade[256];
        // One table per line saves repeating the blend for every byte. The weight never exceeds
        // 0.5, so the result stays between b and 185 and fits a byte: b = 85 at weight 0.5 becomes
        // 135.
        for (int b = 0; b < 256; ++b) shade[b] = static_cast<BYTE>(TruncSat(b + Bw * (185 - b)));
        if (columns) {
            for (int r = 0; r < H; ++r) {
                const BYTE* sp = f.Pixel(f.from, static_cast<int>(src), r);
                BYTE* dp = f.DestPixel(static_cast<int>(dst), r);
                dp[0] = shade[sp[0]];
                dp[1] = shade[sp[1]];
                dp[2] = shade[sp[2]];
            }
        } else {
            const BYTE* sp = f.Row(f.from, static_cast<int>(src));
            BYTE* dp = f.DestRow(static_cast<int>(dst));
            for (size_t i = 0; i < f.RowBytes(); ++i) dp[i] = shade[sp[i]];
        }
    }
    return 1;
}

}  // namespace transitions
