// Row kernels of image output: definitions and their AVX2 forms.
#include "colour_rows.h"

#include "cpu_features.h"

#ifdef MPEG_RUNTIME_AVX2
#include <immintrin.h>
#endif

namespace {

// The last `width - from` pixels of a row, one at a time; B, G and R are at
// positions b, 1 and r of each pixel.
template <int B, int R>
void RgbPixels(const BYTE* y, const BYTE* cb, const BYTE* cr, int from, int width, const MpegRgbCoefficients& k,
               BYTE* out) {
    const int crv = k.crv, cbu = k.cbu, cgu = k.cgu, cgv = k.cgv;
    for (int x = from; x < width; ++x) {
        const int yy = 76309 * (y[x] - 16) + 32768;
        const int u = cb[x] - 128;
        const int v = cr[x] - 128;
        out[3 * x + R] = Clip8((yy + crv * v) >> 16);
        out[3 * x + 1] = Clip8((yy - cgu * u - cgv * v) >> 16);
        out[3 * x + B] = Clip8((yy + cbu * u) >> 16);
    }
}

void FilterSamples(const BYTE* const rows[6], const int taps[6], BYTE* out, int from, int cols) {
    const BYTE *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3], *r4 = rows[4], *r5 = rows[5];
    const int t0 = taps[0], t1 = taps[1], t2 = taps[2], t3 = taps[3], t4 = taps[4], t5 = taps[5];
    for (int x = from; x < cols; ++x) {
        const int v = t0 * r0[x] + t1 * r1[x] + t2 * r2[x] + t3 * r3[x] + t4 * r4[x] + t5 * r5[x] + 128;
        out[x] = Clip8(v >> 8);
    }
}

}  // namespace

void MpegFilterRowScalar(const BYTE* const rows[6], const int taps[6], BYTE* out, int cols) {
    FilterSamples(rows, taps, out, 0, cols);
}

void MpegRgbRowScalar(const BYTE* y, const BYTE* cb, const BYTE* cr, int width, const MpegRgbCoefficients& k, bool bgr,
                      BYTE* out) {
    if (bgr) {
        RgbPixels<0, 2>(y, cb, cr, 0, width, k, out);
    } else {
        RgbPixels<2, 0>(y, cb, cr, 0, width, k, out);
    }
}

#ifdef MPEG_RUNTIME_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

// Eight samples widened to 32-bit lanes.
inline __m256i Load8(const BYTE* p) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// Eight 32-bit lanes clipped to 0..255, in the low eight bytes: the saturating
// packs clip exactly as Clip8 does.
inline __m128i Clip8x8(__m256i v) {
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return _mm_packus_epi16(words, words);
}

// Per lane x: (sum of taps x samples + 128) >> 8, 32-bit sums as in the
// definition.
int FilterAvx2(const BYTE* const rows[6], const int taps[6], BYTE* out, int cols) {
    __m256i t[6];
    for (int i = 0; i < 6; ++i) t[i] = _mm256_set1_epi32(taps[i]);
    const __m256i round = _mm256_set1_epi32(128);
    int x = 0;
    for (; x + 8 <= cols; x += 8) {
        __m256i sum = round;
        for (int i = 0; i < 6; ++i) sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(t[i], Load8(rows[i] + x)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), Clip8x8(_mm256_srai_epi32(sum, 8)));
    }
    return x;
}

// Eight pixels' B, G and R bytes (first the one at position 0, then the
// one at position 2) interleaved into 24 bytes.
inline void Interleave24(__m128i first, __m128i g, __m128i last, BYTE* out) {
    const __m128i firstAndG = _mm_unpacklo_epi64(first, g);
    // Bytes 0..15 and 16..23 of the output: from firstAndG (first: 0..7, g:
    // 8..15) and from last; -1 leaves a zero to be filled by the other.
    const __m128i lowFromPair = _mm_setr_epi8(0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5);
    const __m128i lowFromLast = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    const __m128i highFromPair = _mm_setr_epi8(13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i highFromLast = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i low = _mm_or_si128(_mm_shuffle_epi8(firstAndG, lowFromPair), _mm_shuffle_epi8(last, lowFromLast));
    const __m128i high = _mm_or_si128(_mm_shuffle_epi8(firstAndG, highFromPair), _mm_shuffle_epi8(last, highFromLast));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), high);
}

int RgbAvx2(const BYTE* y, const BYTE* cb, const BYTE* cr, int width, const MpegRgbCoefficients& k, bool bgr,
            BYTE* out) {
    const __m256i crv = _mm256_set1_epi32(k.crv), cbu = _mm256_set1_epi32(k.cbu);
    const __m256i cgu = _mm256_set1_epi32(k.cgu), cgv = _mm256_set1_epi32(k.cgv);
    const __m256i lumaScale = _mm256_set1_epi32(76309);
    const __m256i lumaOffset = _mm256_set1_epi32(32768 - 76309 * 16);
    const __m256i centre = _mm256_set1_epi32(128);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i yy = _mm256_add_epi32(_mm256_mullo_epi32(Load8(y + x), lumaScale), lumaOffset);
        const __m256i u = _mm256_sub_epi32(Load8(cb + x), centre);
        const __m256i v = _mm256_sub_epi32(Load8(cr + x), centre);
        const __m256i r = _mm256_srai_epi32(_mm256_add_epi32(yy, _mm256_mullo_epi32(crv, v)), 16);
        const __m256i g = _mm256_srai_epi32(
            _mm256_sub_epi32(_mm256_sub_epi32(yy, _mm256_mullo_epi32(cgu, u)), _mm256_mullo_epi32(cgv, v)), 16);
        const __m256i b = _mm256_srai_epi32(_mm256_add_epi32(yy, _mm256_mullo_epi32(cbu, u)), 16);
        const __m128i r8 = Clip8x8(r), g8 = Clip8x8(g), b8 = Clip8x8(b);
        if (bgr) {
            Interleave24(b8, g8, r8, out + 3 * x);
        } else {
            Interleave24(r8, g8, b8, out + 3 * x);
        }
    }
    return x;
}

}  // namespace

#pragma GCC pop_options

namespace {

const bool kHaveAvx2 = MpegProcessorHasAvx2();

}  // namespace
#endif

void MpegFilterRow(const BYTE* const rows[6], const int taps[6], BYTE* out, int cols) {
    int done = 0;
#ifdef MPEG_RUNTIME_AVX2
    if (kHaveAvx2) done = FilterAvx2(rows, taps, out, cols);
#endif
    FilterSamples(rows, taps, out, done, cols);
}

void MpegRgbRow(const BYTE* y, const BYTE* cb, const BYTE* cr, int width, const MpegRgbCoefficients& k, bool bgr,
                BYTE* out) {
    int done = 0;
#ifdef MPEG_RUNTIME_AVX2
    if (kHaveAvx2) done = RgbAvx2(y, cb, cr, width, k, bgr, out);
#endif
    if (bgr) {
        RgbPixels<0, 2>(y, cb, cr, done, width, k, out);
    } else {
        RgbPixels<2, 0>(y, cb, cr, done, width, k, out);
    }
}
