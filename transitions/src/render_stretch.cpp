// Side, slide wiping, barn door, expand show and expand show cover: whole
// pictures squeezed or stretched with nearest-neighbour scaling.
#include <algorithm>
#include <cstring>
#include <vector>

#include "family_support.h"
#include "numeric.h"
#include "renders.h"
#include "scaled_draw.h"

namespace transitions {

namespace {

bool IsVertical(LONG d) { return d == TRANS_DIR_DOWN || d == TRANS_DIR_UP; }

// X scaled to w x h at (x0, y0): ratios float(W / max(w, 1)), float(H / max(h, 1)).
void DrawBox(const Frame& f, const BYTE* X, int x0, int y0, int w, int h) {
    DrawScaled(f, X, x0, y0, w, h, FloatRatio(f.w, std::max(w, 1)), FloatRatio(f.h, std::max(h, 1)));
}

}  // namespace

int RenderStretchSide(const Frame& f, const TransSettings& s, double p) {
    const int W = f.w, H = f.h;
    const LONG dir = s.direction;
    const bool vert = IsVertical(dir);
    int w = vert ? W : LimitSize(RoundSat((1 - p) * W));
    int h = vert ? LimitSize(RoundSat((1 - p) * H)) : H;
    if (w == 0 || h == 0) {
        CopyPicture(f, f.to);
        return 1;
    }
    // The two drawings together fill the frame; the copy underneath only
    // shows where their rounded sizes leave a line between them.
    if (IsEdgeCode(dir)) CopyPicture(f, f.to);
    switch (dir) {
        case TRANS_DIR_UP:
            DrawBox(f, f.from, 0, 0, w, h);
            break;
        case TRANS_DIR_DOWN:
            DrawBox(f, f.from, 0, H - h, w, h);
            break;
        case TRANS_DIR_LEFT:
            DrawBox(f, f.from, 0, 0, w, h);
            break;
        case TRANS_DIR_RIGHT:
            DrawBox(f, f.from, W - w, 0, w, h);
            break;
        default:
            break;
    }
    w = vert ? W : LimitSize(RoundSat(p * W));
    h = vert ? LimitSize(RoundSat(p * H)) : H;
    if (w == 0 || h == 0) return 0;
    switch (dir) {
        case TRANS_DIR_DOWN:
            DrawBox(f, f.to, 0, 0, w, h);
            break;
        case TRANS_DIR_UP:
            DrawBox(f, f.to, 0, H - h, w, h);
            break;
        case TRANS_DIR_RIGHT:
            DrawBox(f, f.to, 0, 0, w, h);
            break;
        case TRANS_DIR_LEFT:
            DrawBox(f, f.to, W - w, 0, w, h);
            break;
        default:
            break;
    }
    return 1;
}

int RenderStretchSlideWiping(const Frame& f, const TransSettings& s, double p) {
    const int W = f.w, H = f.h;
    const LONG dir = s.direction;
    const bool vert = IsVertical(dir);
    Oriented o = Orient(f, s, p);
    int rest = vert ? RoundSat((1 - o.q) * H) : RoundSat((1 - o.q) * W);
    if (rest == 0) {
        CopyPicture(f, o.B);
        return 1;
    }
    CopyPicture(f, o.A);
    int w = vert ? W : LimitSize(RoundSat(o.q * W));
    int h = vert ? LimitSize(RoundSat(o.q * H)) : H;
    if (w == 0 || h == 0) return 0;
    switch (dir) {
        case TRANS_DIR_DOWN:
            DrawBox(f, o.B, 0, 0, w, h);
            break;
        case TRANS_DIR_UP:
            DrawBox(f, o.B, 0, H - h, w, h);
            break;
        case TRANS_DIR_RIGHT:
            DrawBox(f, o.B, 0, Cen(H - h), w, h);
            break;
        case TRANS_DIR_LEFT:
            DrawBox(f, o.B, W - w, Cen(H - h), w, h);
            break;
        default:
            break;
    }
    return 1;
}

namespace {

// Sets map[dest line] = source line for the lines j in [j0, j1) of a
// picture of S lines scaled to `count` lines: line j comes from
// round(j * float(S / max(count, 1))) and goes to line j + shift.
void MapLines(std::vector<int>& map, int S, int count, int64_t j0, int64_t j1, int64_t shift) {
    float ratio = FloatRatio(S, std::max(count, 1));
    // Only destination lines inside the picture are visited.
    j0 = std::max<int64_t>(j0, -shift);
    j1 = std::min<int64_t>(j1, static_cast<int64_t>(S) - shift);
    for (int64_t j = j0; j < j1; ++j) {
        int src = ScaleIndex(static_cast<int>(j), ratio);
        if (src >= 0 && src < S) map[static_cast<size_t>(j + shift)] = src;
    }
}

// Draws the lines a map names from pic: rows when `rows`, else columns.
void DrawLineMap(const Frame& f, const BYTE* pic, const std::vector<int>& map, bool rows) {
    if (rows) {
        for (int r = 0; r < f.h; ++r)
            if (map[r] >= 0) std::memcpy(f.DestRow(r), f.Row(pic, map[r]), f.RowBytes());
        return;
    }
    for (int r = 0; r < f.h; ++r) {
        BYTE* d = f.DestRow(r);
        const BYTE* srow = f.Row(pic, r);
        for (int c = 0; c < f.w; ++c) {
            if (map[c] < 0) continue;
            const BYTE* sp = srow + static_cast<size_t>(map[c]) * 3;
            d[c * 3] = sp[0];
            d[c * 3 + 1] = sp[1];
            d[c * 3 + 2] = sp[2];
        }
    }
}

}  // namespace

int RenderStretchBarnDoor(const Frame& f, const TransSettings& s, double p) {
    const LONG dir = s.direction;
    if (!IsEdgeCode(dir)) return 1;
    const bool rows = IsVertical(dir);
    const bool closing = dir == TRANS_DIR_DOWN || dir == TRANS_DIR_RIGHT;
    const double b = closing ? 1 - p : p;
    const BYTE* outer = closing ? f.to : f.from;
    const BYTE* inner = closing ? f.from : f.to;
    const int S = rows ? f.h : f.w;

    const int fo = LimitSize(RoundSat(S * (1 - b)));
    // The inner picture underneath covers any line the two rounded sizes
    // leave between them.
    CopyPicture(f, inner);
    if (fo == 0) return 1;
    thread_local std::vector<int> map;
    map.assign(static_cast<size_t>(S), -1);
    // The first half of the lines stays at the near edge, the rest ends at
    // the far edge.
    const int firstPart = fo / 2;
    MapLines(map, S, fo, 0, firstPart, 0);
    MapLines(map, S, fo, std::max(firstPart, 0), fo, static_cast<int64_t>(S) - fo);
    DrawLineMap(f, outer, map, rows);

    const int g = LimitSize(RoundSat(b * S));
    if (g == 0) return 0;
    map.assign(static_cast<size_t>(S), -1);
    const int64_t start = std::max<int64_t>(static_cast<int64_t>(S) - g, 1) / 2;
    MapLines(map, S, g, 0, g, start);
    DrawLineMap(f, inner, map, rows);
    return 1;
}

int RenderExpandShow(const Frame& f, const TransSettings& s, double p) {
    if (!IsEdgeCode(s.direction)) return 1;
    if (EndState(f, p)) return 1;
    Oriented o = Orient(f, s, p);
    CopyPicture(f, o.A);
    if (IsVertical(s.direction)) DrawStretchedCentred(f, o.B, f.w, RoundSat(f.h * o.q));
    else DrawStretchedCentred(f, o.B, RoundSat(f.w * o.q), f.h);
    return 1;
}

int RenderExpandShowCover(const Frame& f, const TransSettings& s, double p) {
    if (!IsEdgeCode(s.direction)) return 1;
    if (EndState(f, p)) return 1;
    const int W = f.w, H = f.h;
    Oriented o = Orient(f, s, p);
    CopyPicture(f, o.A);
    if (IsVertical(s.direction)) {
        double y = H * o.q;
        if (y < 1) y = 1;
        int c = TruncSat((y + 1) / 2);
        int half = UpperHalf(H);
        StretchPixelRect(f, o.B, 0, 0, W, half, W, c, 0, 0);
        StretchPixelRect(f, o.B, 0, half, W, H, W, c, 0, Clamp(H - c, -1, H));
    } else {
        double x = W * o.q;
        if (x < 1) x = 1;
        int c = TruncSat((x + 1) / 2);
        int half = UpperHalf(W);
        StretchPixelRect(f, o.B, 0, 0, half, H, c, H, 0, 0);
        StretchPixelRect(f, o.B, half, 0, W, H, c, H, Clamp(W - c, -W - 1, W), 0);
    }
    return 1;
}

}  // namespace transitions
