// Prediction block kernels. The two-sample averages are exactly what pavgb
// computes, (a + b + 1) >> 1; the four-sample average (a + b + c + d + 2) >> 2
// is done in 16-bit lanes so that it is exact too.
#include "predict_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Builds predicted blocks by copying or interpolating reference samples and optionally averaging
// them into the destination. The scalar loop defines the arithmetic; with SSE2 the Rows templates
// do the same on whole rows, otherwise they forward to the scalar loop. A table holds one instance
// per size and mode, and MpegPredictRows picks from it or falls back to the scalar loop for other
// sizes.
void MpegPredictRowsScalar(const BYTE* s, ptrdiff_t lx, ptrdiff_t lx2, BYTE* d, int w, int h, int xh, int yh,
                           bool average) {
    for (int j = 0; j < h; ++j, s += lx2, d += lx2) {
        for (int i = 0; i < w; ++i) {
            int p;
            if (!xh && !yh) {
                p = s[i];
            } else if (!yh) {
                p = (s[i] + s[i + 1] + 1) >> 1;
            } else if (!xh) {
                p = (s[i] + s[i + lx] + 1) >> 1;
            } else {
                p = (s[i] + s[i + 1] + s[i + lx] + s[i + lx + 1] + 2) >> 2;
            }
            // Interpolation is rounded first and the average with d rounded again. Samples 10 and
            // 13 give 12, and with 7 in d the result is (7 + 12 + 1) >> 1 = 10.
            d[i] = static_cast<BYTE>(average ? (d[i] + p + 1) >> 1 : p);
        }
    }
}

#if defined(__SSE2__)

namespace {

// Eight- and sixteen-byte rows behind one interface.
template <int W>
struct Row;

template <>
struct Row<16> {
    static __m128i Load(const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(BYTE* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};

template <>
struct Row<8> {
    // Touches eight bytes only and clears the upper half of the register, so narrow blocks neither
    // read nor write beyond their columns.
    static __m128i Load(const BYTE* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
    static void Store(BYTE* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
};

template <int W, bool Average>
inline void Put(BYTE* d, __m128i p) {
    if constexpr (Average) p = _mm_avg_epu8(p, Row<W>::Load(d));
    Row<W>::Store(d, p);
}

// Horizontal pair sums of a row, low and high eight samples, in 16-bit lanes.
struct PairSums {
    __m128i lo, hi;
};

template <int W>
inline PairSums SumPairs(const BYTE* s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = Row<W>::Load(s);
    // The second load starts one sample on, so W + 1 source columns must be readable.
    const __m128i b = Row<W>::Load(s + 1);
    PairSums r;
    r.lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    // With W 8 the upper lanes carry no samples and the eight-byte store drops them.
    r.hi = W == 16 ? _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)) : zero;
    return r;
}

inline __m128i Quarter(const PairSums& top, const PairSums& bottom) {
    const __m128i two = _mm_set1_epi16(2);
    // Four samples and the rounding term reach at most 1022, which fits a lane, and the shifted
    // result never saturates in the pack. Chained pavgb would round twice: 0, 1, 0, 0 would give 1
    // instead of 0.
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(top.lo, bottom.lo), two), 2);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(top.hi, bottom.hi), two), 2);
    return _mm_packus_epi16(lo, hi);
}

template <int W, int H, int Mode, bool Average>
void Rows(const BYTE* s, ptrdiff_t lx, ptrdiff_t lx2, BYTE* d) {
    constexpr int h = H;
    if constexpr (Mode == 3) {
        // Reuse holds only when the row below is also the next predicted row. With lx2 twice lx
        // the next row starts two lines down, so the general loop sums both rows afresh.
        if (lx == lx2) {
            // Each row's pair sums serve the row above and the row below.
            PairSums top = SumPairs<W>(s);
            for (int j = 0; j < h; ++j, s += lx2, d += lx2) {
                const PairSums bottom = SumPairs<W>(s + lx);
                Put<W, Average>(d, Quarter(top, bottom));
                top = bottom;
            }
            return;
        }
    }
    for (int j = 0; j < h; ++j, s += lx2, d += lx2) {
        __m128i p;
        if constexpr (Mode == 0) {
            p = Row<W>::Load(s);
        } else if constexpr (Mode == 1) {
            p = _mm_avg_epu8(Row<W>::Load(s), Row<W>::Load(s + 1));
        } else if constexpr (Mode == 2) {
            p = _mm_avg_epu8(Row<W>::Load(s), Row<W>::Load(s + lx));
        } else {
            p = Quarter(SumPairs<W>(s), SumPairs<W>(s + lx));
        }
        Put<W, Average>(d, p);
    }
}

}  // namespace

#else

namespace {

template <int W, int H, int Mode, bool Average>
void Rows(const BYTE* s, ptrdiff_t lx, ptrdiff_t lx2, BYTE* d) {
    // Bit 0 of Mode is the horizontal half-sample, bit 1 the vertical one.
    MpegPredictRowsScalar(s, lx, lx2, d, W, H, Mode & 1, Mode >> 1, Average);
}

}  // namespace

#endif

// Index [w == 16][h / 8][mode]: h 4, 8 or 16.
#define MPEG_KERNELS(W, H)                                                                                           \
    {                                                                                                                \
        Rows<W, H, 0, false>, Rows<W, H, 1, false>, Rows<W, H, 2, false>, Rows<W, H, 3, false>, Rows<W, H, 0, true>, \
            Rows<W, H, 1, true>, Rows<W, H, 2, true>, Rows<W, H, 3, true>                                            \
    }
const MpegPredictKernel kMpegPredictKernels[2][3][8] = {
    {MPEG_KERNELS(8, 4), MPEG_KERNELS(8, 8), MPEG_KERNELS(8, 16)},
    {MPEG_KERNELS(16, 4), MPEG_KERNELS(16, 8), MPEG_KERNELS(16, 16)},
};
#undef MPEG_KERNELS

void MpegPredictRows(const BYTE* s, ptrdiff_t lx, ptrdiff_t lx2, BYTE* d, int w, int h, int xh, int yh, bool average) {
    if ((w == 16 || w == 8) && (h == 4 || h == 8 || h == 16)) {
        // h >> 3 maps 4, 8 and 16 to 0, 1 and 2. A 16x8 block with vertical interpolation and
        // averaging uses entry [1][1][6]. The flags are reduced to 0 or 1 first, so a nonzero xh
        // or yh of another value cannot index wrongly.
        kMpegPredictKernels[w == 16][h >> 3][(xh ? 1 : 0) | (yh ? 2 : 0) | (average ? 4 : 0)](s, lx, lx2, d);
    } else {
        MpegPredictRowsScalar(s, lx, lx2, d, w, h, xh, yh, average);
    }
}
