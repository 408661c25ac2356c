// Blind Horizontal, Blind Vertical, Mesh and Checkerboard Triangle: the frame
// cut into regular strips or cells.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "family_support.h"
#include "renders_families.h"

namespace transitions {

namespace {

// Start of the strip holding position x under the long-first-strip rule
// (strip 0 covers 0 ... s, strip k >= 1 covers k s + 1 ... (k + 1) s).
int64_t StripStart(int64_t x, int64_t s) {
    if (x <= s) return 0;
    return ((x - 1) / s) * s;
}

// One slat size from a line count; a count that would make slats of no size
// gives slats of one line.
int64_t SlatSize(int64_t extent, int64_t lines) { return std::max<int64_t>(RoundDiv(extent, AtLeast1(lines)), 1); }

// Blinds: a line belongs to `to` when a <= x <= z for its slat, with the
// bounds of the opening as the code says; lo is -1 for the horizontal blind.
struct BlindLines {
    int64_t b, c;
    int lowerShift;
    LONG code;
    bool Shows(int64_t x) const {
        const int64_t e = StripStart(x, b);
        int64_t a, z;
        if (code == TRANS_DIR_DOWN || code == TRANS_DIR_RIGHT) {
            a = e;
            z = e + c;
        } else if (code == TRANS_DIR_UP || code == TRANS_DIR_LEFT) {
            a = e + b - c;
            z = e + b;
        } else {
            const int64_t m = lowerShift ? (b - c + 1) / 2 : (std::max<int64_t>(b - c, 1) + 1) / 2;
            a = e + m;
            z = e + m + c;
        }
        return a + lowerShift <= x && x <= z;
    }
};

}  // namespace

int RenderBlindHor(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (code != TRANS_DIR_DOWN && code != TRANS_DIR_UP && code != TRANS_DIR_OUT) return 1;
    if (EndState(f, p)) return 1;
    BlindLines bl;
    bl.b = SlatSize(f.h, s.vertlines);
    bl.c = std::clamp<int64_t>(RoundSat(bl.b * p), 0, bl.b);
    bl.lowerShift = -1;
    bl.code = code;
    for (int r = 0; r < f.h; ++r) std::memcpy(f.DestRow(r), f.Row(bl.Shows(r) ? f.to : f.from, r), f.RowBytes());
    return 1;
}

int RenderBlindVer(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (code != TRANS_DIR_RIGHT && code != TRANS_DIR_LEFT && code != TRANS_DIR_OUT) return 1;
    if (EndState(f, p)) return 1;
    BlindLines bl;
    bl.b = SlatSize(f.w, s.horzlines);
    bl.c = std::clamp<int64_t>(RoundSat(bl.b * p), 0, bl.b);
    bl.lowerShift = 0;
    bl.code = code;
    // Runs of columns showing `to`, the same in every row.
    thread_local std::vector<std::pair<int, int>> runs;
    runs.clear();
    for (int c = 0; c < f.w;) {
        if (!bl.Shows(c)) {
            ++c;
            continue;
        }
        int c1 = c + 1;
        while (c1 < f.w && bl.Shows(c1)) ++c1;
        runs.push_back({c, c1});
        c = c1;
    }
    CopyPicture(f, f.from);
    for (int r = 0; r < f.h; ++r)
        for (auto& run : runs) CopySpan(f, f.to, r, run.first, run.second);
    return 1;
}

int RenderMesh(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (!IsEdgeCode(code)) return 1;
    if (EndState(f, p)) return 1;
    const int64_t W = f.w, H = f.h;
    switch (code) {
        case TRANS_DIR_UP: {
            CopyPicture(f, f.from);
            const int64_t d = RoundSat(H * p);
            for (int64_t r = 0; r < d && r < H; ++r)
                for (int64_t c = 0; c < W; ++c) {
                    int64_t dr = (c & 1) ? H - d + r : r, sr = (c & 1) ? r : H - d + r;
                    if (dr >= 0 && dr < H && sr >= 0 && sr < H)
                        CopyPixel(f, f.to, static_cast<int>(c), static_cast<int>(dr), static_cast<int>(c),
                                  static_cast<int>(sr));
                }
            break;
        }
        case TRANS_DIR_DOWN: {
            CopyPicture(f, f.to);
            const int64_t d = RoundSat(H * p);
            for (int64_t r = 0; r < H - d && r < H; ++r)
                for (int64_t c = 0; c < W; ++c) {
                    int64_t dr = (c & 1) ? d + r : r, sr = (c & 1) ? r : d + r;
                    if (dr >= 0 && dr < H && sr >= 0 && sr < H)
                        CopyPixel(f, f.from, static_cast<int>(c), static_cast<int>(dr), static_cast<int>(c),
                                  static_cast<int>(sr));
                }
            break;
        }
        case TRANS_DIR_RIGHT: {
            CopyPicture(f, f.from);
            const int64_t d = RoundSat(W * p);
            for (int64_t r = 0; r < H; ++r) {
                // Odd rows: (W - d + c, r) = to (c, r); even rows: (c, r) = to (W - d + c, r).
                int64_t shift = (r & 1) ? W - d : d - W;
                CopyMoved64(f, f.to, (r & 1) ? W - d : 0, r, (r & 1) ? W : d, r + 1, shift, 0);
            }
            break;
        }
        default: {
            CopyPicture(f, f.to);
            const int64_t d = RoundSat(W * p);
            for (int64_t r = 0; r < H; ++r) {
                // Odd rows: (d + c, r) = from (c, r); even rows: (c, r) = from (d + c, r).
                int64_t shift = (r & 1) ? d : -d;
                CopyMoved64(f, f.from, (r & 1) ? d : 0, r, (r & 1) ? W : W - d, r + 1, shift, 0);
            }
            break;
        }
    }
    return 1;
}

int RenderCheckerboardTriangle(const Frame& f, const TransSettings& s, double p) {
    p = SaneProgress(p);
    const LONG code = s.direction;
    if (!IsEdgeCode(code)) return 1;
    if (EndState(f, p)) return 1;
    const int64_t W = f.w, H = f.h;
    const int64_t e = SlatSize(W, s.horzlines), fh = SlatSize(H, s.vertlines);
    const int64_t g = RoundSat((e + fh) * p);
    CopyPicture(f, f.from);
    const bool fromRight = code == TRANS_DIR_UP || code == TRANS_DIR_RIGHT;
    const bool fromBottom = code == TRANS_DIR_RIGHT || code == TRANS_DIR_LEFT;
    // Column phases, the same in every row.
    thread_local std::vector<int64_t> cx;
    cx.resize(W);
    for (int64_t c = 0; c < W; ++c) {
        int64_t x = fromRight ? W - c : c;
        cx[c] = x <= e ? x : ((x - 1) % e) + 1;
    }
    for (int64_t r = 0; r < H; ++r) {
        int64_t y = fromBottom ? H - 1 - r : r;
        int64_t cy = y <= fh ? y : (y - fh - 1) % fh;
        int64_t limit = g - cy;
        const BYTE* t = f.Row(f.to, static_cast<int>(r));
        BYTE* d = f.DestRow(static_cast<int>(r));
        for (int64_t c = 0; c < W; ++c)
            if (cx[c] <= limit) std::memcpy(d + c * 3, t + c * 3, 3);
    }
    return 1;
}

}  // namespace transitions
