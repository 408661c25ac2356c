#pragma once
// The converters' arithmetic for one pixel, shared by the reference routines and
// the tails of the vector routines.
#include "win32/types.h"

namespace colorkernels::detail {

static inline BYTE Clamp(int v) { return (BYTE)(v < 0 ? 0 : (v > 255 ? 255 : v)); }

struct Bgr {
    int b, g, r;
};

// Planar input: fixed point, 6 fractional bits.
static inline Bgr YuvFixed(int y, int u, int v) {
    int l = 74 * (y - 16);
    u -= 128;
    v -= 128;
    return Bgr{Clamp((l + 129 * u) >> 6), Clamp((l - 25 * u - 52 * v) >> 6), Clamp((l + 102 * v) >> 6)};
}

// Packed input: rounded terms from tables.
struct YuvTables {
    short luma[256], uBlue[256], uGreen[256], vRed[256], vGreen[256];
};
const YuvTables& Tables();

static inline Bgr YuvTable(int y, int u, int v) {
    const YuvTables& t = Tables();
    int l = t.luma[y];
    return Bgr{Clamp(l + t.uBlue[u]), Clamp(l - t.uGreen[u] - t.vGreen[v]), Clamp(l + t.vRed[v])};
}

// RGB to YUV: full-range luma, 15 fractional bits.
static inline BYTE LumaOf(int r, int g, int b) { return Clamp((9798 * r + 19235 * g + 3736 * b) >> 15); }
static inline BYTE UOf(int r, int g, int b) { return Clamp(((-4784 * r - 9437 * g + 14221 * b) >> 15) + 128); }
static inline BYTE VOf(int r, int g, int b) { return Clamp(((20218 * r - 16941 * g - 3277 * b) >> 15) + 128); }

static inline WORD Pack555(int r, int g, int b) { return (WORD)(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); }
// An RGB555 word moved to RGB565 layout: green keeps five bits and gains a zero.
static inline WORD Step565(WORD c) { return (WORD)(((c >> 5) << 6) | (c & 0x1F)); }
// Six bits of green, for 32-bit RGB input only.
static inline WORD Pack565(int r, int g, int b) { return (WORD)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

static inline Bgr Expand555(WORD c) { return Bgr{(c & 0x1F) << 3, ((c >> 5) & 0x1F) << 3, ((c >> 10) & 0x1F) << 3}; }

static inline WORD LoadWord(const BYTE* p) { return (WORD)(p[0] | (p[1] << 8)); }
static inline void StoreWord(BYTE* p, WORD w) {
    p[0] = (BYTE)w;
    p[1] = (BYTE)(w >> 8);
}

}  // namespace colorkernels::detail
