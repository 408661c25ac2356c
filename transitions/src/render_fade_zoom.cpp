// Cross dissolve, colour fade, zoom, zoom over, zoom trails and lens.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "blend.h"
#include "numeric.h"
#include "renders.h"
#include "scaled_draw.h"

namespace transitions {

int RenderFade(const Frame& f, const TransSettings&, double p) {
    CopyPicture(f, f.from);
    if (p <= 0 || p > 1) return 1;
    // dest = trunc(f + p * (t - f)) depends only on the two bytes.
    thread_local BlendTable table;
    table.Build([p](int a, int b) { return TruncSat(a + p * (b - a)); });
    table.Apply(f.from, f.to, f.dest, f.Bytes());
    return 1;
}

int RenderFadeOutIn(const Frame& f, const TransSettings& s, double p) {
    CopyPicture(f, f.from);
    if (p <= 0 || p > 1) return 1;
    const int color[3] = {static_cast<int>((s.bgcolor >> 16) & 0xFF), static_cast<int>((s.bgcolor >> 8) & 0xFF),
                          static_cast<int>(s.bgcolor & 0xFF)};  // blue, green, red byte order
    double d;
    const BYTE* x;
    if (p < 0.5) {
        d = 1 - 2 * p;
        x = f.from;
    } else {
        d = 2 * (p - 0.5);
        x = f.to;
    }
    BYTE table[3][256];
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 256; ++v) table[ch][v] = static_cast<BYTE>(TruncSat(color[ch] + d * (v - color[ch])));
    const size_t n = f.Bytes();
    for (size_t i = 0; i < n; i += 3) {
        f.dest[i] = table[0][x[i]];
        f.dest[i + 1] = table[1][x[i + 1]];
        f.dest[i + 2] = table[2][x[i + 2]];
    }
    return 1;
}

namespace {

// Copies A, then draws B scaled by q with its box anchored as `direction` says.
void ZoomFromAnchor(const Frame& f, LONG direction, const BYTE* A, const BYTE* B, double q) {
    CopyPicture(f, A);
    const int W = f.w, H = f.h;
    int w = LimitSize(RoundSat(W * q)), h = LimitSize(RoundSat(H * q));
    if (w == 0 || h == 0) return;
    int x0, y0;
    switch (direction) {
        case TRANS_DIR_DOWN:
            x0 = Cen(W - w);
            y0 = 0;
            break;
        case TRANS_DIR_UP:
            x0 = Cen(W - w);
            y0 = H - h;
            break;
        case TRANS_DIR_RIGHT:
            x0 = 0;
            y0 = Cen(H - h);
            break;
        case TRANS_DIR_LEFT:
            x0 = W - w;
            y0 = Cen(H - h);
            break;
        case TRANS_DIR_OUT:
            x0 = Cen(W - w);
            y0 = Cen(H - h);
            break;
        case TRANS_DIR_DOWN_RIGHT:
            x0 = 0;
            y0 = 0;
            break;
        case TRANS_DIR_DOWN_LEFT:
            x0 = W - w;
            y0 = 0;
            break;
        case TRANS_DIR_UP_RIGHT:
            x0 = 0;
            y0 = H - h;
            break;
        case TRANS_DIR_UP_LEFT:
            x0 = W - w;
            y0 = H - h;
            break;
        default:
            return;
    }
    DrawScaled(f, B, x0, y0, w, h, FloatRatio(W, w), FloatRatio(H, h));
}

bool IsDirectionCode(LONG d) { return (d >= TRANS_DIR_DOWN && d <= TRANS_DIR_UP_RIGHT) || d == TRANS_DIR_UP_LEFT; }

}  // namespace

int RenderZoomIn(const Frame& f, const TransSettings& s, double p) {
    if (IsDirectionCode(s.direction) && EndState(f, p)) return 1;
    if (s.invert != 0) ZoomFromAnchor(f, s.direction, f.to, f.from, 1 - p);
    else ZoomFromAnchor(f, s.direction, f.from, f.to, p);
    return 1;
}

int RenderZoomOver(const Frame& f, const TransSettings& s, double p) {
    CopyPicture(f, f.from);
    if (p <= 0 || p > 1) return 1;
    if (AtEnd(p)) {
        CopyPicture(f, f.to);
        return 1;
    }
    const int W = f.w, H = f.h;
    int w = RoundSat(W * p), h = RoundSat(H * p);
    int Wz = RoundSat(W * (p + 1)), Hz = RoundSat(H * (p + 1));
    if (w == 0 || h == 0 || Wz == 0 || Hz == 0) return 1;
    float sxT = FloatRatio(W, w), syT = FloatRatio(H, h);
    float sxF = FloatRatio(W, Wz), syF = FloatRatio(H, Hz);
    // Window into the magnified outgoing picture and the incoming box; codes
    // outside the nine use the top-left corner for both.
    int cx = 0, cy = 0, x0 = 0, y0 = 0;
    switch (s.direction) {
        case TRANS_DIR_DOWN:
            cx = Half(Wz - W);
            x0 = Cen(W - w);
            break;
        case TRANS_DIR_UP:
            cx = Half(Wz - W);
            cy = Hz - H;
            x0 = Cen(W - w);
            y0 = H - h;
            break;
        case TRANS_DIR_RIGHT:
            cy = Half(Hz - H);
            y0 = Cen(H - h);
            break;
        case TRANS_DIR_LEFT:
            cx = Wz - W;
            cy = Half(Hz - H);
            x0 = W - w;
            y0 = Cen(H - h);
            break;
        case TRANS_DIR_OUT:
            cx = Half(Wz - W);
            cy = Half(Hz - H);
            x0 = Cen(W - w);
            y0 = Cen(H - h);
            break;
        case TRANS_DIR_DOWN_RIGHT:
            break;
        case TRANS_DIR_DOWN_LEFT:
            cx = Wz - W;
            x0 = W - w;
            break;
        case TRANS_DIR_UP_RIGHT:
            cy = Hz - H;
            y0 = H - h;
            break;
        case TRANS_DIR_UP_LEFT:
            cx = Wz - W;
            cy = Hz - H;
            x0 = W - w;
            y0 = H - h;
            break;
        default:
            break;
    }
    // Pass 1: the magnified outgoing picture through its window.
    // Pass 2 covers its whole box (its ratios are at least 1), so pass 1
    // leaves that box alone.
    DrawHole box{x0, y0, std::min(x0 + w, W), std::min(y0 + h, H)};
    DrawScaled(f, f.from, 0, 0, std::min(Wz, W), std::min(Hz, H), sxF, syF, 0, 0, cx, cy, box);
    // Pass 2: the incoming picture growing from its anchor.
    DrawScaled(f, f.to, x0, y0, w, h, sxT, syT);
    return 1;
}

}  // namespace transitions

namespace transitions {

namespace {

int64_t RoundSat64(double x) {
    double v = x + 0.5;
    if (!(v == v)) return 0;
    if (v >= 9.0e18) return static_cast<int64_t>(9.0e18);
    if (v <= -9.0e18) return static_cast<int64_t>(-9.0e18);
    return static_cast<int64_t>(v);
}

}  // namespace

int RenderZoomTrails(const Frame& f, const TransSettings& s, double p) {
    if (EndState(f, p)) return 1;
    // Below p = 0.1 the largest copy covers all but row 0 and column 0, which
    // show the outgoing picture rather than whatever the buffer held.
    CopyPicture(f, p > 0.1 ? f.to : f.from);
    const int W = f.w, H = f.h;
    const int64_t N = s.horzlines;
    const int64_t K = 2 * N - 1;
    const int64_t Kd = std::max<int64_t>(K, 1);
    const int64_t stepX = RoundSat64(static_cast<double>(W) / static_cast<double>(Kd));
    const int64_t stepY = RoundSat64(static_cast<double>(H) / static_cast<double>(Kd));
    const int64_t n = RoundSat64(static_cast<double>(K) * p);
    if (n < 0) return 1;
    const int64_t first = n >= N ? n - N + 1 : 0;
    // Copies only shrink (the steps are not negative): once one is empty all
    // later ones are; with both steps 0 every copy is the same drawing.
    thread_local std::vector<std::pair<int, int>> copies;
    copies.clear();
    for (int64_t i = first; i <= n; ++i) {
        if ((stepX > 0 && i > W / stepX) || (stepY > 0 && i > H / stepY)) break;
        int64_t w = W - 2 * i * stepX, h = H - 2 * i * stepY;
        if (w <= 0 || h <= 0) break;
        copies.emplace_back(static_cast<int>(w), static_cast<int>(h));
        if (stepX == 0 && stepY == 0) break;
    }
    // The copies are nested and each is drawn whole over the one before, so
    // a copy need only draw the ring that the next one leaves uncovered.
    for (size_t c = 0; c < copies.size(); ++c) {
        DrawHole hole;
        if (c + 1 < copies.size()) hole = StretchedCentredBox(f, copies[c + 1].first, copies[c + 1].second);
        DrawStretchedCentred(f, f.from, copies[c].first, copies[c].second, hole);
    }
    return 1;
}

int RenderLens(const Frame& f, const TransSettings& s, double p) {
    if (EndState(f, p)) return 1;
    const int W = f.w, H = f.h;
    const int hw = UpperHalf(W), hh = UpperHalf(H);
    double a;
    const BYTE* S;
    if (s.invert == 0) {
        a = p;
        CopyPicture(f, f.to);
        S = f.from;
    } else {
        a = 1 - p;
        CopyPicture(f, f.from);
        S = f.to;
    }
    // Shifts beyond the frame draw nothing either way; clamping keeps the
    // offsets below in range.
    const int d = Clamp(RoundSat(hw * a), -W - 1, W + 1);
    const int e = Clamp(RoundSat(hh * a), -H - 1, H + 1);
    CopyMoved(f, S, d, e, hw, hh, d, e);               // top-left: S (c - d, r - e)
    CopyMoved(f, S, hw, e, W - d, hh, 1 - d, e);       // top-right: S (c + d - 1, r - e)
    CopyMoved(f, S, d, hh, hw, H - e, d, -e);          // bottom-left: S (c - d, r + e)
    CopyMoved(f, S, hw, hh, W - d, H - e, 1 - d, -e);  // bottom-right: S (c + d - 1, r + e)
    return 1;
}

}  // namespace transitions
