#pragma once
// Small pieces shared by the strip, cell and 3-D renders: progress and code
// checks, and rectangle copies whose corners may lie anywhere (64-bit
// coordinates, cut to the frame).
#include <algorithm>
#include <cstdint>

#include "copy_rect.h"
#include "frame.h"
#include "numeric.h"
#include "transitions/trans_render.h"

namespace transitions {

// NaN progress is the first frame; progress far outside the transition is
// held at +-16, beyond which no render changes in a way worth drawing and
// every size derived from it stays far inside 64-bit range.
inline double SaneProgress(double p) {
    if (!(p == p)) return 0.0;
    return std::clamp(p, -16.0, 16.0);
}

inline bool IsEdgeCode(LONG d) { return d >= TRANS_DIR_DOWN && d <= TRANS_DIR_LEFT; }

inline bool IsCornerCode(LONG d) {
    return (d >= TRANS_DIR_DOWN_RIGHT && d <= TRANS_DIR_UP_RIGHT) || d == TRANS_DIR_UP_LEFT;
}

inline bool IsAnyCode(LONG d) { return IsEdgeCode(d) || d == TRANS_DIR_OUT || IsCornerCode(d); }

// max(v, 1) for a stored line count.
inline int64_t AtLeast1(int64_t v) { return v < 1 ? 1 : v; }

// round(a / b) of two integers, the quotient taken exactly; b > 0.
inline int64_t RoundDiv(int64_t a, int64_t b) { return RoundSat(static_cast<double>(a) / static_cast<double>(b)); }

// dest [c0, c1) x [r0, r1) from the same pixels of pic, cut to the frame.
inline void CopyBox64(const Frame& f, const BYTE* pic, int64_t c0, int64_t r0, int64_t c1, int64_t r1) {
    c0 = std::max<int64_t>(c0, 0);
    r0 = std::max<int64_t>(r0, 0);
    c1 = std::min<int64_t>(c1, f.w);
    r1 = std::min<int64_t>(r1, f.h);
    if (c0 >= c1 || r0 >= r1) return;
    CopyBox(f, pic, static_cast<int>(c0), static_cast<int>(r0), static_cast<int>(c1), static_cast<int>(r1));
}

// The clipped rectangle copy from pic at the same position, with corners
// anywhere: a rectangle starting above the top row copies nothing, one
// starting left of column 0 copies nothing in its rows, far edges are cut.
inline void CopyRectSame(const Frame& f, const BYTE* pic, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    if (top < 0 || left < 0 || left >= f.w || top >= f.h) return;
    right = std::min<int64_t>(right, f.w);
    bottom = std::min<int64_t>(bottom, f.h);
    if (right <= left || bottom <= top) return;
    CopyBox(f, pic, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));
}

// dest (x, y) of [c0, c1) x [r0, r1) takes pic (x - dx, y - dy) where both lie
// in the frame; 64-bit corners and shifts.
inline void CopyMoved64(const Frame& f, const BYTE* pic, int64_t c0, int64_t r0, int64_t c1, int64_t r1, int64_t dx,
                        int64_t dy) {
    c0 = std::max<int64_t>({c0, 0, dx});
    c1 = std::min<int64_t>({c1, f.w, f.w + dx});
    r0 = std::max<int64_t>({r0, 0, dy});
    r1 = std::min<int64_t>({r1, f.h, f.h + dy});
    if (c0 >= c1 || r0 >= r1) return;
    CopyMoved(f, pic, static_cast<int>(c0), static_cast<int>(r0), static_cast<int>(c1), static_cast<int>(r1),
              static_cast<int>(dx), static_cast<int>(dy));
}

}  // namespace transitions
