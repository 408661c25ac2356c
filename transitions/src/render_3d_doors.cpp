// Door Open, Door Close, Barn Door Open, Barn Door Close and Check Doors:
// pictures swinging about an edge, drawn as tapered faces.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "family_support.h"
#include "renders_families.h"
#include "tapered_face.h"

namespace transitions {

namespace {

// One door of a whole picture hinged at an edge. `share` is the door's part of
// the transition (its lines), `turn` how far it is turned away (the inset).
// The door's lines run from the hinge: at the top or left edge for 12043 and
// 12045, up to the bottom or right edge for 12044 and 12046.
void SwingDoor(const Frame& f, LONG code, const BYTE* pic, double share, double turn, int64_t skipLenAtLeast) {
    const int W = f.w, H = f.h;
    TaperedFace face;
    face.pic = pic;
    face.columns = code == TRANS_DIR_RIGHT || code == TRANS_DIR_LEFT;
    face.alongLen = face.columns ? H : W;
    face.acrossLen = face.columns ? W : H;
    face.F = face.columns ? H : W;
    face.n = RoundSat((face.columns ? W : H) * share);
    face.K = 0.2 * (face.columns ? H : W) * turn;
    const bool fromStart = code == TRANS_DIR_DOWN || code == TRANS_DIR_RIGHT;
    face.lineStart = fromStart ? 0 : (face.columns ? W : H) - face.n;
    face.insetGrows = fromStart;
    face.skipLenAtLeast = skipLenAtLeast;
    DrawTaperedFace(f, face);
}

// One panel line of a barn door: x = max(i, 1) / (size' / 2), taken as 1
// outside 0 ... 1; the upper (left) panel is inset by K * x, the lower
// (right) one by K * (1 - x).
double BarnX(int64_t i, int64_t sizeP) {
    double x = static_cast<double>(std::max<int64_t>(i, 1)) / (static_cast<double>(sizeP) / 2);
    return (x < 0 || x > 1) ? 1.0 : x;
}

// Adds one panel line (inset d) when it and its source lie in the picture.
void BarnLine(const Frame& f, bool columns, int64_t line, int64_t srcLine, double d, std::vector<FaceLine>& lines) {
    const int64_t across = columns ? f.w : f.h;
    if (line < 0 || line >= across || srcLine < 0 || srcLine >= across) return;
    const double F = columns ? f.h : f.w;
    int64_t len = RoundSat(F - 2 * d);
    float g = static_cast<float>(columns ? f.h : f.w) / static_cast<float>(std::max<int64_t>(len, 1));
    lines.push_back({static_cast<int>(line), RoundSat(d), len, static_cast<int>(srcLine), 0, g});
}

// Two panels of `pic` hinged at opposite edges: rows (upper and lower
// panels) or columns (left and right panels). `share` sets the panels' size,
// K the inset of their free edges.
void BarnRows(const Frame& f, const BYTE* pic, double share, double K, bool halfFromPrime) {
    const int64_t H = f.h;
    const int64_t h = RoundSat(H * share);
    const int64_t hp = std::max<int64_t>(h, 1);
    const int64_t half = ((halfFromPrime ? hp : h) + 1) / 2;
    const float gy = static_cast<float>(std::max<int64_t>(H, 1)) / static_cast<float>(hp);
    const int64_t lowerStart = H - (hp + 1) / 2 + 2;
    const double lowerSrc0 = static_cast<double>(hp + 1) / 2;
    thread_local std::vector<FaceLine> lines;
    lines.clear();
    for (int64_t r = 0; r < half; ++r) {
        double x = BarnX(r, hp);
        int64_t upperSrc = RoundSat(static_cast<double>(r) * static_cast<double>(gy));
        if (upperSrc >= H) break;
        BarnLine(f, false, r, upperSrc, K * x, lines);
        int64_t lower = lowerStart + r;
        if (lower >= H) break;
        int64_t lowerSrc = RoundSat(static_cast<double>(gy) * (static_cast<double>(r) + lowerSrc0));
        if (lowerSrc >= H) break;
        BarnLine(f, false, lower, lowerSrc, K * (1 - x), lines);
    }
    DrawFaceLines(f, pic, false, lines);
}

void BarnColumns(const Frame& f, const BYTE* pic, double share, double K) {
    const int64_t W = f.w;
    const int64_t w = RoundSat(W * share);
    const int64_t wp = std::max<int64_t>(w, 1);
    const int64_t half = (wp + 1) / 2;
    const float gx = static_cast<float>(std::max<int64_t>(W, 1)) / static_cast<float>(wp);
    const double rightSrc0 = static_cast<double>(w + 1) / 2;
    thread_local std::vector<FaceLine> lines;
    lines.clear();
    for (int64_t c = 0; c < half; ++c) {
        double x = BarnX(c, wp);
        BarnLine(f, true, c, RoundSat(static_cast<double>(c) * static_cast<double>(gx)), K * x, lines);
        int64_t right = W + 1 - half + c;
        if (right >= W) continue;
        BarnLine(f, true, right, RoundSat(static_cast<double>(gx) * (static_cast<double>(c) + rightSrc0)), K * (1 - x),
                 lines);
    }
    DrawFaceLines(f, pic, true, lines);
}

}  // namespace

int RenderDoorClose(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    if (!IsEdgeCode(s.direction)) return 1;
    if (EndState(f, p)) return 1;
    CopyPicture(f, f.from);
    SwingDoor(f, s.direction, f.to, p, 1 - p, INT64_MAX);
    return 1;
}

int RenderDoorOpen(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    if (!IsEdgeCode(s.direction)) return 1;
    if (EndState(f, p)) return 1;
    CopyPicture(f, f.to);
    // Past half way the downward door leaves out rows as long as the frame.
    int64_t skip = (s.direction == TRANS_DIR_DOWN && p > 0.5) ? f.w : INT64_MAX;
    SwingDoor(f, s.direction, f.from, 1 - p, p, skip);
    return 1;
}

int RenderBarnDoorClose(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    if (p >= 1) {
        CopyPicture(f, f.to);
        return 1;
    }
    if (s.direction != TRANS_DIR_DOWN && s.direction != TRANS_DIR_LEFT) return 1;
    CopyPicture(f, f.from);
    if (AtStart(p)) return 1;
    if (s.direction == TRANS_DIR_DOWN) BarnRows(f, f.to, p, 0.2 * f.w * (1 - p), false);
    else BarnColumns(f, f.to, p, 0.2 * f.h * (1 - p));
    return 1;
}

int RenderBarnDoorOpen(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    if (s.direction != TRANS_DIR_UP && s.direction != TRANS_DIR_RIGHT) return 1;
    if (EndState(f, p)) return 1;
    CopyPicture(f, f.to);
    if (s.direction == TRANS_DIR_UP) BarnRows(f, f.from, 1 - p, 0.2 * f.w * p, true);
    else BarnColumns(f, f.from, 1 - p, 0.2 * f.h * p);
    return 1;
}

int RenderCheckDoors(const Frame& f, const TransSettings&, double p) {
    p = SaneProgress(p);
    CopyPicture(f, f.from);
    if (p <= 0 || p > 1) return 1;
    if (AtEnd(p)) {
        CopyPicture(f, f.to);
        return 1;
    }
    const int64_t W = f.w, H = f.h;
    const int64_t hx = (std::max<int64_t>(W, 1) + 1) / 2, hy = (std::max<int64_t>(H, 1) + 1) / 2;
    TaperedFace d;
    d.pic = f.to;
    // Upper right: columns hinged on the centre line, free edge to the right.
    d.columns = true;
    d.a0 = 0;
    d.c0 = hx;
    d.alongLen = hy;
    d.acrossLen = W - hx;
    d.F = static_cast<double>(hy);
    d.alongStart = 0;
    d.n = RoundSat((W - hx) * p);
    d.lineStart = hx;
    d.K = 0.2 * hy * (1 - p);
    d.insetGrows = true;
    DrawTaperedFace(f, d);
    // Upper left: rows hinged on the centre line, free edge up.
    d.columns = false;
    d.a0 = 0;
    d.c0 = 0;
    d.alongLen = hx;
    d.acrossLen = hy;
    d.F = static_cast<double>(hx);
    d.alongStart = 0;
    d.n = RoundSat(hy * p);
    d.lineStart = hy - d.n;
    d.K = 0.2 * hx * (1 - p);
    d.insetGrows = false;
    DrawTaperedFace(f, d);
    // Lower right: rows, free edge down.
    d.a0 = hx;
    d.c0 = hy;
    d.alongLen = W - hx;
    d.acrossLen = H - hy;
    d.F = static_cast<double>(W - hx);
    d.alongStart = hx;
    d.n = RoundSat((H - hy) * p);
    d.lineStart = hy;
    d.K = 0.2 * (W - hx) * (1 - p);
    d.insetGrows = true;
    DrawTaperedFace(f, d);
    // Lower left: columns, free edge to the left.
    d.columns = true;
    d.a0 = hy;
    d.c0 = 0;
    d.alongLen = H - hy;
    d.acrossLen = hx;
    d.F = static_cast<double>(H - hy);
    d.alongStart = hy;
    d.n = RoundSat(hx * p);
    d.lineStart = hx - d.n;
    d.K = 0.2 * (H - hy) * (1 - p);
    d.insetGrows = false;
    DrawTaperedFace(f, d);
    return 1;
}

}  // namespace transitions
