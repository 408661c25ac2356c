// The two inverse DCTs and the MPEG-2 saturation with mismatch control.
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "cpu_features.h"
#include "decoder_state.h"

namespace {

constexpr int W1 = 2841;  // 2048 * sqrt(2) * cos(k * pi / 16)
constexpr int W2 = 2676;
constexpr int W3 = 2408;
constexpr int W5 = 1609;
constexpr int W6 = 1108;
constexpr int W7 = 565;

// 32-bit intermediates hold for blocks whose values stay moderate; extreme
// coefficient patterns take 64 bits so that nothing overflows.
// One row into 32-bit results (they exceed 16 bits for extreme blocks).
template <typename Acc>
inline void Row(const int16_t* s, int32_t* d) {
    if (!(s[1] | s[2] | s[3] | s[4] | s[5] | s[6] | s[7])) {
        int32_t v = s[0] * 8;
        for (int i = 0; i < 8; ++i) d[i] = v;
        return;
    }
    Acc a0 = (Acc{s[0]} << 11) + 128, a4 = Acc{s[4]} << 11;
    Acc p1 = Acc{W1} * s[1] + Acc{W7} * s[7];
    Acc p7 = Acc{W7} * s[1] - Acc{W1} * s[7];
    Acc q5 = Acc{W5} * s[5] + Acc{W3} * s[3];
    Acc q3 = Acc{W3} * s[5] - Acc{W5} * s[3];
    Acc f2 = Acc{W2} * s[2] + Acc{W6} * s[6];
    Acc f6 = Acc{W6} * s[2] - Acc{W2} * s[6];
    Acc e0 = a0 + a4, e4 = a0 - a4;
    Acc o1 = p1 + q5, o4 = p1 - q5, o6 = p7 + q3, o5 = p7 - q3;
    Acc g7 = e0 + f2, g8 = e0 - f2, g3 = e4 + f6, g0 = e4 - f6;
    Acc h2 = (181 * (o4 + o5) + 128) >> 8;
    Acc h4 = (181 * (o4 - o5) + 128) >> 8;
    d[0] = static_cast<int32_t>((g7 + o1) >> 8);
    d[1] = static_cast<int32_t>((g3 + h2) >> 8);
    d[2] = static_cast<int32_t>((g0 + h4) >> 8);
    d[3] = static_cast<int32_t>((g8 + o6) >> 8);
    d[4] = static_cast<int32_t>((g8 - o6) >> 8);
    d[5] = static_cast<int32_t>((g0 - h4) >> 8);
    d[6] = static_cast<int32_t>((g3 - h2) >> 8);
    d[7] = static_cast<int32_t>((g7 - o1) >> 8);
}

template <typename Acc>
inline int16_t Clip256(Acc v) {
    return static_cast<int16_t>(v < -256 ? -256 : (v > 255 ? 255 : v));
}

template <typename Acc>
inline void Column(const int32_t* c, int16_t* out) {
    if (!(c[8] | c[16] | c[24] | c[32] | c[40] | c[48] | c[56])) {
        int16_t v = Clip256((Acc{c[0]} + 32) >> 6);
        for (int i = 0; i < 8; ++i) out[8 * i] = v;
        return;
    }
    Acc a0 = (Acc{c[0]} << 8) + 8192, a4 = Acc{c[32]} << 8;
    Acc p1 = (Acc{W1} * c[8] + Acc{W7} * c[56] + 4) >> 3;
    Acc p7 = (Acc{W7} * c[8] - Acc{W1} * c[56] + 4) >> 3;
    Acc q5 = (Acc{W5} * c[40] + Acc{W3} * c[24] + 4) >> 3;
    Acc q3 = (Acc{W3} * c[40] - Acc{W5} * c[24] + 4) >> 3;
    Acc f2 = (Acc{W2} * c[16] + Acc{W6} * c[48] + 4) >> 3;
    Acc f6 = (Acc{W6} * c[16] - Acc{W2} * c[48] + 4) >> 3;
    Acc e0 = a0 + a4, e4 = a0 - a4;
    Acc o1 = p1 + q5, o4 = p1 - q5, o6 = p7 + q3, o5 = p7 - q3;
    Acc g7 = e0 + f2, g8 = e0 - f2, g3 = e4 + f6, g0 = e4 - f6;
    Acc h2 = (181 * (o4 + o5) + 128) >> 8;
    Acc h4 = (181 * (o4 - o5) + 128) >> 8;
    out[0] = Clip256((g7 + o1) >> 14);
    out[8] = Clip256((g3 + h2) >> 14);
    out[16] = Clip256((g0 + h4) >> 14);
    out[24] = Clip256((g8 + o6) >> 14);
    out[32] = Clip256((g8 - o6) >> 14);
    out[40] = Clip256((g0 - h4) >> 14);
    out[48] = Clip256((g3 - h2) >> 14);
    out[56] = Clip256((g7 - o1) >> 14);
}

}  // namespace

namespace {

// -1024..1023 for every coefficient keeps the row pass inside 32 bits;
// -8192..8191 for every row result keeps the column pass there.
bool Within(const int16_t* v, int limitBits) {
    int outside = 0;
    for (int i = 0; i < 64; ++i) outside |= (v[i] + (1 << (limitBits - 1))) >> limitBits;
    return outside == 0;
}

bool Within(const int32_t* v, int limitBits) {
    int outside = 0;
    for (int i = 0; i < 64; ++i) outside |= (v[i] + (1 << (limitBits - 1))) >> limitBits;
    return outside == 0;
}

void RowsScalar(const int16_t* block, int32_t* rows) {
    if (Within(block, 11)) {
        for (int r = 0; r < 8; ++r) Row<int32_t>(block + 8 * r, rows + 8 * r);
    } else {
        for (int r = 0; r < 8; ++r) Row<long long>(block + 8 * r, rows + 8 * r);
    }
}

void ColumnsScalar(const int32_t* rows, int16_t* block) {
    if (Within(rows, 14)) {
        for (int c = 0; c < 8; ++c) Column<int32_t>(rows + c, block + c);
    } else {
        for (int c = 0; c < 8; ++c) Column<long long>(rows + c, block + c);
    }
}

}  // namespace

void MpegPictureDecoder::IdctIntegerScalar(int16_t* block) {
    int32_t rows[64];
    RowsScalar(block, rows);
    ColumnsScalar(rows, block);
}

#if defined(__SSE2__)

namespace {

// Transposes eight rows of eight 16-bit values in place.
inline void Transpose(__m128i r[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

inline __m128i Pair(int16_t a, int16_t b) { return _mm_set_epi16(b, a, b, a, b, a, b, a); }

// 181 * v in 32-bit lanes (SSE2 has no 32-bit multiply): 128 + 32 + 16 + 4 + 1.
inline __m128i Times181(__m128i v) {
    const __m128i a = _mm_add_epi32(_mm_slli_epi32(v, 7), _mm_slli_epi32(v, 5));
    const __m128i b = _mm_add_epi32(_mm_slli_epi32(v, 4), _mm_slli_epi32(v, 2));
    return _mm_add_epi32(_mm_add_epi32(a, b), v);
}

// One pass of the butterfly on four lanes. in[k] holds input k of each lane
// in 16 bits, interleaved by the caller into (0,4), (1,7), (5,3), (2,6) pairs
// so that pmaddwd forms the products exactly as the scalar transform does.
// dcScale and round give a0 + a4 = (x0 + x4) * dcScale + round; the other
// products are rounded by (p + oddRound) >> oddShift; outputs are >> outShift.
template <int DcScale, int Round, int OddRound, int OddShift, int OutShift>
inline void Butterfly(__m128i p04, __m128i p17, __m128i p53, __m128i p26, __m128i out[8]) {
    const __m128i round = _mm_set1_epi32(Round);
    const __m128i e0 = _mm_add_epi32(_mm_madd_epi16(p04, Pair(DcScale, DcScale)), round);
    const __m128i e4 = _mm_add_epi32(_mm_madd_epi16(p04, Pair(DcScale, -DcScale)), round);
    auto odd = [](__m128i v) {
        if constexpr (OddShift == 0) {
            return v;
        } else {
            return _mm_srai_epi32(_mm_add_epi32(v, _mm_set1_epi32(OddRound)), OddShift);
        }
    };
    const __m128i p1 = odd(_mm_madd_epi16(p17, Pair(W1, W7)));
    const __m128i p7 = odd(_mm_madd_epi16(p17, Pair(W7, -W1)));
    const __m128i q5 = odd(_mm_madd_epi16(p53, Pair(W5, W3)));
    const __m128i q3 = odd(_mm_madd_epi16(p53, Pair(W3, -W5)));
    const __m128i f2 = odd(_mm_madd_epi16(p26, Pair(W2, W6)));
    const __m128i f6 = odd(_mm_madd_epi16(p26, Pair(W6, -W2)));
    const __m128i o1 = _mm_add_epi32(p1, q5), o4 = _mm_sub_epi32(p1, q5);
    const __m128i o6 = _mm_add_epi32(p7, q3), o5 = _mm_sub_epi32(p7, q3);
    const __m128i g7 = _mm_add_epi32(e0, f2), g8 = _mm_sub_epi32(e0, f2);
    const __m128i g3 = _mm_add_epi32(e4, f6), g0 = _mm_sub_epi32(e4, f6);
    const __m128i r128 = _mm_set1_epi32(128);
    const __m128i h2 = _mm_srai_epi32(_mm_add_epi32(Times181(_mm_add_epi32(o4, o5)), r128), 8);
    const __m128i h4 = _mm_srai_epi32(_mm_add_epi32(Times181(_mm_sub_epi32(o4, o5)), r128), 8);
    out[0] = _mm_srai_epi32(_mm_add_epi32(g7, o1), OutShift);
    out[1] = _mm_srai_epi32(_mm_add_epi32(g3, h2), OutShift);
    out[2] = _mm_srai_epi32(_mm_add_epi32(g0, h4), OutShift);
    out[3] = _mm_srai_epi32(_mm_add_epi32(g8, o6), OutShift);
    out[4] = _mm_srai_epi32(_mm_sub_epi32(g8, o6), OutShift);
    out[5] = _mm_srai_epi32(_mm_sub_epi32(g0, h4), OutShift);
    out[6] = _mm_srai_epi32(_mm_sub_epi32(g3, h2), OutShift);
    out[7] = _mm_srai_epi32(_mm_sub_epi32(g7, o1), OutShift);
}

// Eight vectors of 16-bit lanes, all within [-limit - 1, limit]?
inline bool AllWithin(const __m128i v[8], int16_t limit) {
    __m128i hi = v[0], lo = v[0];
    for (int k = 1; k < 8; ++k) {
        hi = _mm_max_epi16(hi, v[k]);
        lo = _mm_min_epi16(lo, v[k]);
    }
    const __m128i outside = _mm_or_si128(_mm_cmpgt_epi16(hi, _mm_set1_epi16(limit)),
                                         _mm_cmplt_epi16(lo, _mm_set1_epi16(static_cast<int16_t>(-limit - 1))));
    return _mm_movemask_epi8(outside) == 0;
}

// Runs the butterfly on the eight vectors v (v[k]: input k of eight lanes),
// lanes 0..3 into lo and 4..7 into hi.
template <int DcScale, int Round, int OddRound, int OddShift, int OutShift>
inline void Pass(const __m128i v[8], __m128i lo[8], __m128i hi[8]) {
    Butterfly<DcScale, Round, OddRound, OddShift, OutShift>(
        _mm_unpacklo_epi16(v[0], v[4]), _mm_unpacklo_epi16(v[1], v[7]), _mm_unpacklo_epi16(v[5], v[3]),
        _mm_unpacklo_epi16(v[2], v[6]), lo);
    Butterfly<DcScale, Round, OddRound, OddShift, OutShift>(
        _mm_unpackhi_epi16(v[0], v[4]), _mm_unpackhi_epi16(v[1], v[7]), _mm_unpackhi_epi16(v[5], v[3]),
        _mm_unpackhi_epi16(v[2], v[6]), hi);
}

// Loads the block's rows into v. A block with a coefficient outside -1024..1023
// goes through the scalar transform instead, its rows handed out in out, and
// the answer is false.
inline bool LoadWithinRange(int16_t* block, __m128i v[8], __m128i out[8]) {
    for (int k = 0; k < 8; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * k));
    if (AllWithin(v, 1023)) return true;
    MpegPictureDecoder::IdctIntegerScalar(block);
    for (int k = 0; k < 8; ++k) out[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * k));
    return false;
}

// The row pass works on columns of the block (lane r: row r), the column
// pass on its rows (lane c: column c); products come from pmaddwd, which
// needs 16-bit inputs: the coefficients (checked to -1024..1023, where the
// scalar transform uses 32 bits too) and the row results packed back to 16
// bits (checked to -8192..8191, likewise). Blocks outside those ranges take
// the scalar transform, which widens to 64 bits. out[k]: output row k,
// clipped to -256..255 when Clip is set; left to the callers' saturating
// adds and packs otherwise (within 16 bits, the same samples).
template <bool Clip = true>
__attribute__((always_inline)) inline void IdctRows(int16_t* block, __m128i out[8]) {
    __m128i v[8];
    if (!LoadWithinRange(block, v, out)) return;
    Transpose(v);  // v[k]: column k
    __m128i lo[8], hi[8];
    Pass<2048, 128, 0, 0, 8>(v, lo, hi);  // lo[j]/hi[j]: column j of rows 0..3 / 4..7
    for (int j = 0; j < 8; ++j) v[j] = _mm_packs_epi32(lo[j], hi[j]);
    if (!AllWithin(v, 8191)) {
        int32_t rows[64];
        for (int j = 0; j < 8; ++j) {
            alignas(16) int32_t l[4], h[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(l), lo[j]);
            _mm_store_si128(reinterpret_cast<__m128i*>(h), hi[j]);
            for (int r = 0; r < 4; ++r) {
                rows[8 * r + j] = l[r];
                rows[8 * (r + 4) + j] = h[r];
            }
        }
        ColumnsScalar(rows, block);
        for (int k = 0; k < 8; ++k) out[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * k));
        return;
    }
    Transpose(v);                          // v[k]: row k
    Pass<256, 8192, 4, 3, 14>(v, lo, hi);  // lo[k]/hi[k]: row k, columns 0..3 / 4..7
    const __m128i low = _mm_set1_epi16(-256), high = _mm_set1_epi16(255);
    for (int k = 0; k < 8; ++k) {
        out[k] = _mm_packs_epi32(lo[k], hi[k]);
        if constexpr (Clip) out[k] = _mm_min_epi16(_mm_max_epi16(out[k], low), high);
    }
}

// Eight rows of eight values into the picture, saturated to 0..255: with 128
// added (intra blocks) or added to what the picture holds (the rest).
inline void PutRows(const __m128i rows[8], BYTE* dst, ptrdiff_t step) {
    const __m128i offset = _mm_set1_epi16(128);
    for (int k = 0; k < 8; ++k, dst += step) {
        const __m128i v = _mm_adds_epi16(rows[k], offset);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(v, v));
    }
}

inline void AddRows(const __m128i rows[8], BYTE* dst, ptrdiff_t step) {
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < 8; ++k, dst += step) {
        const __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), zero);
        const __m128i v = _mm_adds_epi16(rows[k], p);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(v, v));
    }
}

}  // namespace

// GCC compiles these few functions for AVX2 and picks them at run time.
#ifdef MPEG_RUNTIME_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

// The same transform eight lanes at a time: one butterfly per pass instead of
// two, with the lanes' pairs interleaved for vpmaddwd as before.
inline __m256i Pair8(int16_t a, int16_t b) { return _mm256_set_epi16(b, a, b, a, b, a, b, a, b, a, b, a, b, a, b, a); }

// Lane r (0..7): the pair (a[r], b[r]).
inline __m256i Interleave(__m128i a, __m128i b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi16(a, b)), _mm_unpackhi_epi16(a, b), 1);
}

// Eight 32-bit lanes to eight 16-bit lanes, saturating.
inline __m128i Narrow(__m256i v) { return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)); }

// The odd products rounded as the pass wants them (the row pass not at all).
template <int OddRound, int OddShift>
inline __m256i Odd8(__m256i x) {
    if constexpr (OddShift == 0) {
        return x;
    } else {
        return _mm256_srai_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(OddRound)), OddShift);
    }
}

template <int DcScale, int Round, int OddRound, int OddShift, int OutShift>
inline void Pass8(const __m128i v[8], __m256i out[8]) {
    const __m256i p04 = Interleave(v[0], v[4]), p17 = Interleave(v[1], v[7]);
    const __m256i p53 = Interleave(v[5], v[3]), p26 = Interleave(v[2], v[6]);
    const __m256i round = _mm256_set1_epi32(Round);
    const __m256i e0 = _mm256_add_epi32(_mm256_madd_epi16(p04, Pair8(DcScale, DcScale)), round);
    const __m256i e4 = _mm256_add_epi32(_mm256_madd_epi16(p04, Pair8(DcScale, -DcScale)), round);
    const __m256i p1 = Odd8<OddRound, OddShift>(_mm256_madd_epi16(p17, Pair8(W1, W7)));
    const __m256i p7 = Odd8<OddRound, OddShift>(_mm256_madd_epi16(p17, Pair8(W7, -W1)));
    const __m256i q5 = Odd8<OddRound, OddShift>(_mm256_madd_epi16(p53, Pair8(W5, W3)));
    const __m256i q3 = Odd8<OddRound, OddShift>(_mm256_madd_epi16(p53, Pair8(W3, -W5)));
    const __m256i f2 = Odd8<OddRound, OddShift>(_mm256_madd_epi16(p26, Pair8(W2, W6)));
    const __m256i f6 = Odd8<OddRound, OddShift>(_mm256_madd_epi16(p26, Pair8(W6, -W2)));
    const __m256i o1 = _mm256_add_epi32(p1, q5), o4 = _mm256_sub_epi32(p1, q5);
    const __m256i o6 = _mm256_add_epi32(p7, q3), o5 = _mm256_sub_epi32(p7, q3);
    const __m256i g7 = _mm256_add_epi32(e0, f2), g8 = _mm256_sub_epi32(e0, f2);
    const __m256i g3 = _mm256_add_epi32(e4, f6), g0 = _mm256_sub_epi32(e4, f6);
    const __m256i r128 = _mm256_set1_epi32(128), k181 = _mm256_set1_epi32(181);
    const __m256i h2 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_add_epi32(o4, o5), k181), r128), 8);
    const __m256i h4 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(o4, o5), k181), r128), 8);
    out[0] = _mm256_srai_epi32(_mm256_add_epi32(g7, o1), OutShift);
    out[1] = _mm256_srai_epi32(_mm256_add_epi32(g3, h2), OutShift);
    out[2] = _mm256_srai_epi32(_mm256_add_epi32(g0, h4), OutShift);
    out[3] = _mm256_srai_epi32(_mm256_add_epi32(g8, o6), OutShift);
    out[4] = _mm256_srai_epi32(_mm256_sub_epi32(g8, o6), OutShift);
    out[5] = _mm256_srai_epi32(_mm256_sub_epi32(g0, h4), OutShift);
    out[6] = _mm256_srai_epi32(_mm256_sub_epi32(g3, h2), OutShift);
    out[7] = _mm256_srai_epi32(_mm256_sub_epi32(g7, o1), OutShift);
}

// IdctRows with AVX2.
template <bool Clip>
void IdctRowsAvx2(int16_t* block, __m128i out[8]) {
    __m128i v[8];
    if (!LoadWithinRange(block, v, out)) return;
    Transpose(v);  // v[k]: column k
    __m256i r[8];
    Pass8<2048, 128, 0, 0, 8>(v, r);  // r[j]: column j of rows 0..7
    for (int j = 0; j < 8; ++j) v[j] = Narrow(r[j]);
    if (!AllWithin(v, 8191)) {
        int32_t rows[64];
        for (int j = 0; j < 8; ++j) {
            alignas(32) int32_t lanes[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), r[j]);
            for (int row = 0; row < 8; ++row) rows[8 * row + j] = lanes[row];
        }
        ColumnsScalar(rows, block);
        for (int k = 0; k < 8; ++k) out[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * k));
        return;
    }
    Transpose(v);                      // v[k]: row k
    Pass8<256, 8192, 4, 3, 14>(v, r);  // r[k]: row k
    const __m128i low = _mm_set1_epi16(-256), high = _mm_set1_epi16(255);
    for (int k = 0; k < 8; ++k) {
        out[k] = Narrow(r[k]);
        if constexpr (Clip) out[k] = _mm_min_epi16(_mm_max_epi16(out[k], low), high);
    }
}

}  // namespace

#pragma GCC pop_options

namespace {

const bool kHaveAvx2 = MpegProcessorHasAvx2();

}  // namespace
#endif

namespace {

// The transform's rows, with AVX2 where the processor has it.
template <bool Clip = true>
inline void IdctRowsBest(int16_t* block, __m128i out[8]) {
#ifdef MPEG_RUNTIME_AVX2
    if (kHaveAvx2) {
        IdctRowsAvx2<Clip>(block, out);
        return;
    }
#endif
    IdctRows<Clip>(block, out);
}

}  // namespace

bool MpegIdctIntegerAvx2(int16_t* block) {
#ifdef MPEG_RUNTIME_AVX2
    if (kHaveAvx2) {
        __m128i rows[8];
        IdctRowsAvx2<true>(block, rows);
        for (int k = 0; k < 8; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * k), rows[k]);
        return true;
    }
#endif
    (void)block;
    return false;
}

void MpegPictureDecoder::IdctIntegerLanes(int16_t* block) {
    __m128i rows[8];
    IdctRows(block, rows);
    for (int k = 0; k < 8; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * k), rows[k]);
}

void MpegPictureDecoder::IdctInteger(int16_t* block) {
    __m128i rows[8];
    IdctRowsBest(block, rows);
    for (int k = 0; k < 8; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * k), rows[k]);
}

// The transform's samples go straight into the picture, unclipped: plus 128
// or plus the prediction with a saturating add, then packus clips them to
// 0..255, the same samples as clipping to -256..255 first (a value beyond
// that range lands beyond 0..255 whatever is added).
void MpegIdctIntegerPut(int16_t* block, BYTE* dst, ptrdiff_t step) {
    __m128i rows[8];
    IdctRowsBest<false>(block, rows);
    PutRows(rows, dst, step);
}

void MpegIdctIntegerAdd(int16_t* block, BYTE* dst, ptrdiff_t step) {
    __m128i rows[8];
    IdctRowsBest<false>(block, rows);
    AddRows(rows, dst, step);
}

#else

bool MpegIdctIntegerAvx2(int16_t*) { return false; }
void MpegPictureDecoder::IdctIntegerLanes(int16_t* block) { IdctIntegerScalar(block); }
void MpegPictureDecoder::IdctInteger(int16_t* block) { IdctIntegerScalar(block); }
void MpegIdctIntegerPut(int16_t* block, BYTE* dst, ptrdiff_t step) { MpegIdctIntegerPutScalar(block, dst, step); }
void MpegIdctIntegerAdd(int16_t* block, BYTE* dst, ptrdiff_t step) { MpegIdctIntegerAddScalar(block, dst, step); }

#endif

namespace {

inline BYTE ClipSample(int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

void MpegIdctIntegerPutScalar(int16_t* block, BYTE* dst, ptrdiff_t step) {
    MpegPictureDecoder::IdctIntegerScalar(block);
    for (int k = 0; k < 8; ++k, dst += step) {
        for (int c = 0; c < 8; ++c) dst[c] = ClipSample(block[8 * k + c] + 128);
    }
}

void MpegIdctIntegerAddScalar(int16_t* block, BYTE* dst, ptrdiff_t step) {
    MpegPictureDecoder::IdctIntegerScalar(block);
    for (int k = 0; k < 8; ++k, dst += step) {
        for (int c = 0; c < 8; ++c) dst[c] = ClipSample(block[8 * k + c] + dst[c]);
    }
}

namespace {

// The column pass gives (2048 * DC + 8192 + term) >> 14, where term comes from
// block[63] = 1 alone (0 without it). With DC = 8q + r that is q plus a step of
// -1, 0 or 1 that depends only on r and the term: tabled here by r and output.
struct DcOnlySteps {
    int16_t step[8][64];
};

DcOnlySteps MakeDcOnlySteps() {
    int16_t row[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    int32_t r7[8];
    Row<int32_t>(row, r7);  // row 7 of the row pass
    int32_t term[64];
    for (int c = 0; c < 8; ++c) {
        const int32_t v = r7[c];
        const int32_t p1 = (W7 * v + 4) >> 3;
        const int32_t p7 = (-W1 * v + 4) >> 3;
        const int32_t h2 = (181 * (p1 + p7) + 128) >> 8;
        const int32_t h4 = (181 * (p1 - p7) + 128) >> 8;
        const int32_t terms[8] = {p1, h2, h4, p7, -p7, -h4, -h2, -p1};
        for (int k = 0; k < 8; ++k) term[8 * k + c] = terms[k];
    }
    DcOnlySteps t{};
    for (int r = 0; r < 8; ++r) {
        for (int i = 0; i < 64; ++i) t.step[r][i] = static_cast<int16_t>((r * 2048 + 8192 + term[i]) >> 14);
    }
    return t;
}

const DcOnlySteps& Steps() {
    static const DcOnlySteps steps = MakeDcOnlySteps();
    return steps;
}

// Looked up once when the library loads rather than at every block.
const DcOnlySteps& kDcOnlySteps = Steps();

}  // namespace

void MpegIdctDcOnly(int16_t* block) {
    const int dc = block[0];
    const int16_t q = static_cast<int16_t>(dc >> 3);
    if (block[63] == 0) {
        // Every row and column takes its shortcut: one value everywhere.
        const int16_t v = Clip256<int32_t>((dc * 8 + 32) >> 6);
        for (int i = 0; i < 64; ++i) block[i] = v;
        return;
    }
    const int16_t* step = Steps().step[dc & 7];
    for (int i = 0; i < 64; ++i) {
        const int16_t v = static_cast<int16_t>(q + step[i]);
        block[i] = v < -256 ? -256 : (v > 255 ? 255 : v);
    }
}

void MpegIdctDcOnlyPutScalar(const int16_t* block, BYTE* dst, ptrdiff_t step) {
    int16_t samples[64] = {};
    samples[0] = block[0];
    samples[63] = block[63];
    MpegIdctDcOnly(samples);
    for (int k = 0; k < 8; ++k, dst += step) {
        for (int c = 0; c < 8; ++c) dst[c] = ClipSample(samples[8 * k + c] + 128);
    }
}

void MpegIdctDcOnlyAddScalar(const int16_t* block, BYTE* dst, ptrdiff_t step) {
    int16_t samples[64] = {};
    samples[0] = block[0];
    samples[63] = block[63];
    MpegIdctDcOnly(samples);
    for (int k = 0; k < 8; ++k, dst += step) {
        for (int c = 0; c < 8; ++c) dst[c] = ClipSample(samples[8 * k + c] + dst[c]);
    }
}

#if defined(__SSE2__)

namespace {

// The rows MpegIdctDcOnly gives before its clip to -256..255, without
// writing them to a block. The callers saturate to 0..255 as they store,
// which gives the same samples as clipping first: a row value below -256 or
// above 255 lands outside 0..255 whatever it is added to, and the values stay
// far inside 16 bits (the DC is at most 2047 in magnitude).
inline void DcOnlyRows(const int16_t* block, __m128i out[8]) {
    const int dc = block[0];
    if (block[63] == 0) {
        const __m128i v = _mm_set1_epi16(Clip256<int32_t>((dc * 8 + 32) >> 6));
        for (int k = 0; k < 8; ++k) out[k] = v;
        return;
    }
    const __m128i q = _mm_set1_epi16(static_cast<int16_t>(dc >> 3));
    const int16_t* step = kDcOnlySteps.step[dc & 7];
    for (int k = 0; k < 8; ++k)
        out[k] = _mm_add_epi16(q, _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + 8 * k)));
}

}  // namespace

void MpegIdctDcOnlyPut(const int16_t* block, BYTE* dst, ptrdiff_t step) {
    __m128i rows[8];
    DcOnlyRows(block, rows);
    PutRows(rows, dst, step);
}

void MpegIdctDcOnlyAdd(const int16_t* block, BYTE* dst, ptrdiff_t step) {
    __m128i rows[8];
    DcOnlyRows(block, rows);
    AddRows(rows, dst, step);
}

#else

void MpegIdctDcOnlyPut(const int16_t* block, BYTE* dst, ptrdiff_t step) { MpegIdctDcOnlyPutScalar(block, dst, step); }
void MpegIdctDcOnlyAdd(const int16_t* block, BYTE* dst, ptrdiff_t step) { MpegIdctDcOnlyAddScalar(block, dst, step); }

#endif

void MpegPictureDecoder::IdctReference(int16_t* block) const {
    double tmp[64];
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 8; ++k) sum += cosine_[k][j] * block[8 * i + k];
            tmp[8 * i + j] = sum;
        }
    }
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            double sum = 0.0;
            for (int k = 0; k < 8; ++k) sum += cosine_[k][i] * tmp[8 * k + j];
            double v = std::floor(sum + 0.5);
            block[8 * i + j] = static_cast<int16_t>(v < -256.0 ? -256 : (v > 255.0 ? 255 : v));
        }
    }
}

void MpegPictureDecoder::SaturateBlock(int16_t* block) {
    int sum = 0;
    for (int i = 0; i < 64; ++i) {
        int v = block[i];
        v = v < -2048 ? -2048 : (v > 2047 ? 2047 : v);
        block[i] = static_cast<int16_t>(v);
        sum += v;
    }
    if (!(sum & 1)) block[63] = static_cast<int16_t>(block[63] ^ 1);
}
