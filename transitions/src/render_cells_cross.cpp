// Cross Zoom, Cross Rotate and Funnel: the pictures resampled geometrically.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fade_bytes.h"
#include "family_support.h"
#include "renders_families.h"
#include "rotate_tiles.h"

namespace transitions {

// Magnifies both pictures by the same amount while cross-fading from one to the other, so a single
// resampling serves both. The direction chooses which part of the frame's border the magnified
// picture is held against.
int RenderCrossZoom(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (IsAnyCode(code) && AtEnd(p)) {
        CopyPicture(f, f.to);
        return 1;
    }
    CopyPicture(f, f.from);
    if (p <= 0 || p > 1 || !IsAnyCode(code)) return 1;
    const int64_t W = f.w, H = f.h;
    // The magnification climbs from 1 to 6 at the halfway point and returns to 1; p = 0.25 and p =
    // 0.75 both give 3.5.
    const double e = p <= 0.5 ? 10 * p + 1 : 6 - (p - 0.5) * 10;
    const int64_t fw = RoundSat(W * e), gh = RoundSat(H * e);
    const float rx = static_cast<float>(std::max<int64_t>(W, 1)) / static_cast<float>(std::max<int64_t>(fw, 1));
    const float ry = static_cast<float>(std::max<int64_t>(H, 1)) / static_cast<float>(std::max<int64_t>(gh, 1));
    const int64_t cenW = (std::max<int64_t>(W - fw, 1) + 1) / 2, cenH = (std::max<int64_t>(H - gh, 1) + 1) / 2;
    int64_t C, R;
    switch (code) {
        case TRANS_DIR_OUT:
            C = cenW;
            R = cenH;
            break;
        case TRANS_DIR_DOWN:
            C = cenW;
            R = 0;
            break;
        case TRANS_DIR_UP:
            C = cenW;
            R = H - gh + 2;
            break;
        case TRANS_DIR_RIGHT:
            C = 0;
            R = cenH;
            break;
        case TRANS_DIR_LEFT:
            // An offset of 0 holds the picture's left edge on the frame, while this one holds its
            // right edge two pixels past it: 800 columns magnified to 2800 start at -1998.
            C = W - fw + 2;
            R = cenH;
            break;
        case TRANS_DIR_DOWN_RIGHT:
            C = 0;
            R = 0;
            break;
        case TRANS_DIR_DOWN_LEFT:
            C = W - fw + 2;
            R = 0;
            break;
        case TRANS_DIR_UP_RIGHT:
            C = 0;
            R = H - gh + 2;
            break;
        // The default also guarantees that C and R are set for an accepted code not listed above.
        default:
            C = W - fw + 2;
            R = H - gh + 2;
            break;
    }
    // Only the part of the magnified picture that lies in the frame is
    // visited: j in [max(0, -C), min(fw, W - 1 - C)], likewise k.
    const int64_t j0 = std::max<int64_t>(0, -C), j1 = std::min<int64_t>(fw, W - 1 - C);
    // Both ends are inclusive. In the horizontal case, C = -1998 with W = 800 and fw = 2800 visits
    // j from 1998 to 2797, exactly 800 columns.
    const int64_t k0 = std::max<int64_t>(0, -R), k1 = std::min<int64_t>(gh, H - 1 - R);
    if (j0 > j1 || k0 > k1) return 1;
    thread_local std::vector<int> cols;
    cols.clear();
    for (int64_t j = j0; j <= j1; ++j) {
        const int64_t sc = RoundSat(static_cast<double>(std::max<int64_t>(j, 1)) * static_cast<double>(rx));
        // Stopping here, rather than skipping, keeps the list free of gaps, which the copy loop
        // needs because it steps through dest one pixel per entry.
        if (sc >= W) break;
        cols.push_back(static_cast<int>(sc));
    }
    thread_local std::vector<BYTE> faded;
    faded.resize(f.RowBytes());
    for (int64_t k = k0; k <= k1; ++k) {
        const int64_t sr = RoundSat(static_cast<double>(std::max<int64_t>(k, 1)) * static_cast<double>(ry));
        if (sr >= H) break;
        BYTE* d = f.DestPixel(static_cast<int>(C + j0), static_cast<int>(R + k));
        // The cross-fade of the source row, then each pixel takes its column.
        FadeBytes(f.Row(f.from, static_cast<int>(sr)), f.Row(f.to, static_cast<int>(sr)), faded.data(), f.RowBytes(),
                  p);
        const BYTE* a = faded.data();
        for (size_t i = 0; i < cols.size(); ++i, d += 3) {
            const size_t o = static_cast<size_t>(cols[i]) * 3;
            d[0] = a[o];
            d[1] = a[o + 1];
            d[2] = a[o + 2];
        }
    }
    return 1;
}

// Blends the pictures first and then turns the result as one, writing dest from a separate buffer
// so that no pixel is read after being overwritten.
int RenderCrossRotate(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    if (AtEnd(p)) {
        CopyPicture(f, f.to);
        return 1;
    }
    CopyPicture(f, f.from);
    if (p <= 0 || p > 1) return 1;
    const double deg = 360 * p;
    // Below five degrees, that is p under about 0.0139, the plain outgoing picture stays.
    if (deg < 5 || deg > 360) return 1;
    const int W = f.w, H = f.h;
    const int cx = (std::max(W, 1) + 1) / 2, cy = (std::max(H, 1) + 1) / 2;
    // The colour's high byte goes first, to match the byte order of a pixel: 0x112233 becomes
    // 0x11, 0x22, 0x33.
    const BYTE bg[3] = {static_cast<BYTE>((s.bgcolor >> 16) & 0xFF), static_cast<BYTE>((s.bgcolor >> 8) & 0xFF),
                        static_cast<BYTE>(s.bgcolor & 0xFF)};
    // The cross-fade of every position, then each pixel takes the turned one.
    thread_local std::vector<BYTE> faded;
    faded.resize(f.Bytes());
    FadeBytes(f.from, f.to, faded.data(), f.Bytes(), p);
    const size_t rowBytes = f.RowBytes();
    ForEachRotated(0, 0, W, H, cx, cy, deg * kDegToRad, false, [&](int c, int r, int64_t x, int64_t y) {
        BYTE* d = f.dest + static_cast<size_t>(H - 1 - r) * rowBytes + static_cast<size_t>(c) * 3;
        // The turned frame does not cover its own corners; positions falling outside the picture
        // take the background colour.
        if (x < 0 || x >= W || y < 0 || y >= H) {
            d[0] = bg[0];
            d[1] = bg[1];
            d[2] = bg[2];
            return;
        }
        const BYTE* sp = faded.data() + static_cast<size_t>(H - 1 - y) * rowBytes + static_cast<size_t>(x) * 3;
        d[0] = sp[0];
        d[1] = sp[1];
        d[2] = sp[2];
    });
    return 1;
}

// Treats the picture as parallel lines, each shortened about its middle according to its place in
// the funnel. Working in line space lets one loop serve all four directions, with columns deciding
// at the end which coordinate is which.
int RenderFunnel(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (IsEdgeCode(code) && AtEnd(p)) {
        CopyPicture(f, f.to);
        return 1;
    }
    CopyPicture(f, f.from);
    if (p <= 0 || p > 1 || !IsEdgeCode(code)) return 1;
    const bool columns = code == TRANS_DIR_RIGHT || code == TRANS_DIR_LEFT;
    // Line space: lines are columns (squeezed vertically) or rows.
    const int64_t across = columns ? std::max(f.w, 1) : std::max(f.h, 1);
    const int64_t along = columns ? std::max(f.h, 1) : std::max(f.w, 1);
    const bool narrowAtEnd = code == TRANS_DIR_RIGHT || code == TRANS_DIR_DOWN;
    // The first half squeezes in place; the second slides through the funnel.
    const int64_t shift = 2 * p <= 1 ? 0 : RoundSat((2 * p - 1) * static_cast<double>(across));
    // This replaces the outgoing copy made above, which was needed only for the early return.
    CopyPicture(f, f.to);
    const int64_t k0 = narrowAtEnd ? shift : 0;
    const int64_t k1 = narrowAtEnd ? across : across - shift;
    for (int64_t k = k0; k < k1; ++k) {
        double u = static_cast<double>(std::max<int64_t>(k, 1)) / static_cast<double>(across);
        if (u < 0 || u > 1) u = 1;
        const double factor = narrowAtEnd ? u : 1 - u;
        // hv is the amount cut from each end of the line. With along = 600 and factor 1 it is 150
        // at p = 0.25, leaving 300 pixels, and reaches 300 at p = 0.5. The second half keeps that
        // final shape, so the two formulas meet without a jump.
        const double hv =
            2 * p <= 1 ? static_cast<double>(along) * p * factor : static_cast<double>(along / 2) * factor;
        const int64_t len = RoundSat(static_cast<double>(along) - 2 * hv);
        const int64_t t = RoundSat(hv);
        // A line squeezed to nothing has len 0; the divisor is held at 1, and the loop below then
        // draws nothing.
        const float ratio = static_cast<float>(along) / static_cast<float>(std::max<int64_t>(len, 1));
        const int64_t srcLine = narrowAtEnd ? k - shift : k + shift;
        if (srcLine < 0 || srcLine >= across || k >= (columns ? f.w : f.h)) continue;
        for (int64_t j = 0; j < len; ++j) {
            const int64_t dpos = t + j;
            const int64_t spos = ScaleIndex(static_cast<int>(j), ratio);
            // Positions grow with j, so once one passes the end of the line the rest would too,
            // and the line can stop.
            if (dpos < 0 || dpos >= (columns ? f.h : f.w) || spos < 0 || spos >= (columns ? f.h : f.w)) break;
            if (columns)
                CopyPixel(f, f.from, static_cast<int>(k), static_cast<int>(dpos), static_cast<int>(srcLine),
                          static_cast<int>(spos));
            else
                CopyPixel(f, f.from, static_cast<int>(dpos), static_cast<int>(k), static_cast<int>(spos),
                          static_cast<int>(srcLine));
        }
    }
    return 1;
}

}  // namespace transitions
