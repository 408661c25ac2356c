#pragma once
// The tapered face of the door, flip, slab and cube effects: a picture
// squeezed into a span of lines (rows, or columns) whose lengths shrink toward
// one end, the look of a panel turned away from the viewer.
//
// Positions are given in line space: `across` numbers the lines (rows of a
// row face, columns of a column face), `along` runs within a line.
#include <cstdint>
#include <vector>

#include "frame.h"

namespace transitions {

// One line: destination line `line`, pixels [start, start + len) along it,
// taken from source line `srcLine` at along-positions a0 + round(k * g).
// The line stops at the first pixel whose destination or source lies outside
// the picture. The caller has checked that `line` and `srcLine` lie inside.
void DrawFaceLine(const Frame& f, const BYTE* pic, bool columns, int line, int64_t start, int64_t len, int srcLine,
                  int64_t a0, float g);

// Many lines of one picture, drawn in order (a later line over an earlier
// one); lines that are columns are visited row by row, which keeps the
// memory access of tall columns sequential.
struct FaceLine {
    int line;
    int64_t start, len;
    int srcLine;
    int64_t a0;
    float g;
};
void DrawFaceLines(const Frame& f, const BYTE* pic, bool columns, const std::vector<FaceLine>& lines);

// A whole face: n lines at destination lines lineStart + r, each inset by
// d_r = K * t_r (insetGrows) or K * (1 - t_r), t_r = max(r, 1) / max(n, 1)
// (1 when outside 0 ... 1); length round(F - 2 d_r) starting at
// alongStart + round(d_r); source rectangle along [a0, a0 + alongLen), across
// from c0 with acrossLen lines, scaled single-precision. The face stops at
// the first line whose destination or source line lies outside the picture.
struct TaperedFace {
    const BYTE* pic = nullptr;
    bool columns = false;
    int64_t a0 = 0, c0 = 0, alongLen = 0, acrossLen = 0;
    double F = 0;
    int64_t alongStart = 0, lineStart = 0;
    int64_t n = 0;
    double K = 0;
    bool insetGrows = true;
    // Lines at least this long are not drawn (and do not end the face).
    int64_t skipLenAtLeast = INT64_MAX;
};

void DrawTaperedFace(const Frame& f, const TaperedFace& face);

// t = max(i, 1) / max(n, 1), taken as 1 when outside 0 ... 1.
double LineParameter(int64_t i, int64_t n);

}  // namespace transitions
