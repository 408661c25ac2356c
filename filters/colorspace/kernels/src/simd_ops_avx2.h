#pragma once
// 16-bit lane operations over AVX2 registers: sixteen pixels per step. Lane
// order is kept natural across the two 128-bit halves at every load and store.
#include <immintrin.h>

#include "win32/types.h"

struct Avx2Ops {
    using V = __m256i;
    static constexpr int kPixels = 16;

    static V Set16(short x) { return _mm256_set1_epi16(x); }
    static V SetPair(short a, short b) { return _mm256_set1_epi32((int)(((unsigned)(WORD)b << 16) | (WORD)a)); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V AddSat(V a, V b) { return _mm256_adds_epi16(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V MulLo(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulHi(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    static V MulHiU(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V PairSumDup(V v) { return DupEven(_mm256_madd_epi16(v, _mm256_set1_epi16(1))); }
    static V CmpEq(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V Max(V a, V b) { return _mm256_max_epi16(a, b); }
    static V Min(V a, V b) { return _mm256_min_epi16(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    template <int n>
    static V Sra(V a) {
        return _mm256_srai_epi16(a, n);
    }
    template <int n>
    static V Srl(V a) {
        return _mm256_srli_epi16(a, n);
    }
    template <int n>
    static V Sll(V a) {
        return _mm256_slli_epi16(a, n);
    }
    template <int n>
    static V Srl32(V a) {
        return _mm256_srli_epi32(a, n);
    }
    template <int n>
    static V Sll32(V a) {
        return _mm256_slli_epi32(a, n);
    }

    static V Madd(V a, V b) { return _mm256_madd_epi16(a, b); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    template <int n>
    static V Sra32(V a) {
        return _mm256_srai_epi32(a, n);
    }
    static V UnpackLo(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V UnpackHi(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    // In-lane unpacks and packs undo each other: the words come back in pixel order.
    static V Pack32(V lo, V hi) { return _mm256_packs_epi32(lo, hi); }

    // Blue, green and red words of pixels 0-3, 8-11 | 4-7, 12-15 (the in-lane packs
    // interleave the halves); LoadBgr32Of permutes them into pixel order.
    static void LoadBgr32SplitOf(__m256i p0, __m256i p1, V& b, V& g, V& r) {
        const __m256i m = _mm256_set1_epi32(0xFF);
        b = _mm256_packs_epi32(_mm256_and_si256(p0, m), _mm256_and_si256(p1, m));
        g = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(p0, 8), m),
                               _mm256_and_si256(_mm256_srli_epi32(p1, 8), m));
        r = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(p0, 16), m),
                               _mm256_and_si256(_mm256_srli_epi32(p1, 16), m));
    }
    static void LoadBgr32Of(__m256i p0, __m256i p1, V& b, V& g, V& r) {
        LoadBgr32SplitOf(p0, p1, b, g, r);
        b = _mm256_permute4x64_epi64(b, 0xD8);
        g = _mm256_permute4x64_epi64(g, 0xD8);
        r = _mm256_permute4x64_epi64(r, 0xD8);
    }
    static void LoadBgr32Split(const BYTE* p, V& b, V& g, V& r) {
        LoadBgr32SplitOf(_mm256_loadu_si256((const __m256i*)p), _mm256_loadu_si256((const __m256i*)(p + 32)), b, g, r);
    }
    static void LoadBgr32(const BYTE* p, V& b, V& g, V& r) {
        LoadBgr32Of(_mm256_loadu_si256((const __m256i*)p), _mm256_loadu_si256((const __m256i*)(p + 32)), b, g, r);
    }
    // Reads four bytes past the kPixels × 3: callers leave that slack at the row end.
    static constexpr int kBgr24Slack = 2;
    static void LoadBgr24(const BYTE* p, V& b, V& g, V& r) {
        __m256i p0, p1;
        Bgr24As32(p, p0, p1);
        LoadBgr32Of(p0, p1, b, g, r);
    }
    static void LoadBgr24Split(const BYTE* p, V& b, V& g, V& r) {
        __m256i p0, p1;
        Bgr24As32(p, p0, p1);
        LoadBgr32SplitOf(p0, p1, b, g, r);
    }
    static void Bgr24As32(const BYTE* p, __m256i& p0, __m256i& p1) {
        const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        __m128i q0 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)p), spread);
        __m128i q1 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(p + 12)), spread);
        __m128i q2 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(p + 24)), spread);
        __m128i q3 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(p + 36)), spread);
        p0 = _mm256_set_m128i(q1, q0);
        p1 = _mm256_set_m128i(q3, q2);
    }
    static void StoreBytes(BYTE* p, V v) {
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0xD8);
        _mm_storeu_si128((__m128i*)p, _mm256_castsi256_si128(packed));
    }
    // The same for words in LoadWordsSplit order.
    static void StoreBytesSplit(BYTE* p, V v) {
        __m256i packed =
            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(v, v), _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5));
        _mm_storeu_si128((__m128i*)p, _mm256_castsi256_si128(packed));
    }
    // Dwords of pixel pairs in LoadWordsSplit order (pairs 0, 1, 4, 5 | 2, 3, 6, 7).
    static void StoreHalfBytesSplit(BYTE* p, V d) {
        __m256i w = _mm256_packs_epi32(d, d);
        __m256i b = _mm256_packus_epi16(w, w);
        __m128i inOrder = _mm_unpacklo_epi16(_mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1));
        _mm_storel_epi64((__m128i*)p, inOrder);
    }
    static void StoreHalfBytes(BYTE* p, V d) {
        __m256i w = _mm256_packs_epi32(d, d);
        __m256i b = _mm256_packus_epi16(w, w);
        int lo = _mm_cvtsi128_si32(_mm256_castsi256_si128(b));
        int hi = _mm_cvtsi128_si32(_mm256_extracti128_si256(b, 1));
        __builtin_memcpy(p, &lo, 4);
        __builtin_memcpy(p + 4, &hi, 4);
    }

    static V DupEven(V v) {
        return _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1,
                                                       4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13));
    }
    static V DupOdd(V v) {
        return _mm256_shuffle_epi8(v, _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2, 3, 2,
                                                       3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15));
    }

    // Packed pixels loaded as 0-3, 8-11 | 4-7, 12-15, so that the in-lane unpacks of
    // the stores come out in order without crossing lanes.
    static V LoadWordsSplit(const BYTE* p) { return _mm256_permute4x64_epi64(LoadWords(p), 0xD8); }
    static void StoreBgraSplit(BYTE* p, V b, V g, V r) {
        __m256i lo, hi;
        BgraLanes(b, g, r, lo, hi);
        _mm256_storeu_si256((__m256i*)p, lo);
        _mm256_storeu_si256((__m256i*)(p + 32), hi);
    }
    static void StoreBgrSplit(BYTE* p, V b, V g, V r) {
        __m256i lo, hi;
        BgraLanes(b, g, r, lo, hi);
        StoreBgrOf(p, lo, hi);
    }
    static void StoreWordsSplit(BYTE* p, V v) { StoreWords(p, _mm256_permute4x64_epi64(v, 0xD8)); }

    static V LoadWords(const BYTE* p) { return _mm256_loadu_si256((const __m256i*)p); }
    static void StoreWords(BYTE* p, V v) { _mm256_storeu_si256((__m256i*)p, v); }
    static V LoadBytes(const BYTE* p) { return _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i*)p)); }
    // Pixels in the order LoadWordsSplit gives (0-3, 8-11 | 4-7, 12-15).
    static V LoadBytesSplit(const BYTE* p) { return _mm256_permute4x64_epi64(LoadBytes(p), 0xD8); }
    // Chroma bytes of 2 × kPixels pixels as words 0, 1, 4, 5, 8, 9, 12, 13 | 2, 3, 6, 7,
    // 10, 11, 14, 15: the in-lane unpacks of DupLow and DupHigh then give each
    // pixel's chroma in LoadBytesSplit order for the first and second kPixels.
    static V LoadBytesPairedSplit(const BYTE* p) {
        return _mm256_permutevar8x32_epi32(LoadBytes(p), _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    }
    static V DupLow(V v) { return _mm256_unpacklo_epi16(v, v); }
    static V DupHigh(V v) { return _mm256_unpackhi_epi16(v, v); }
    static V LoadBytesTwice(const BYTE* p) {
        __m128i b = _mm_loadl_epi64((const __m128i*)p);
        return _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(b, b));
    }

    // Clamped blue, green, red and 0xFF interleaved within each 128-bit half:
    // lo holds the half's first four pixels, hi its last four.
    static void BgraLanes(V b, V g, V r, __m256i& lo, __m256i& hi) {
        __m256i br = _mm256_packus_epi16(b, r);
        __m256i ga = _mm256_packus_epi16(g, _mm256_set1_epi16(255));
        __m256i bg = _mm256_unpacklo_epi8(br, ga);
        __m256i ra = _mm256_unpackhi_epi8(br, ga);
        lo = _mm256_unpacklo_epi16(bg, ra);
        hi = _mm256_unpackhi_epi16(bg, ra);
    }

    static void Bgra(V b, V g, V r, __m256i& first, __m256i& second) {
        __m256i lo, hi;  // pixels 0-3 | 8-11 and 4-7 | 12-15
        BgraLanes(b, g, r, lo, hi);
        first = _mm256_permute2x128_si256(lo, hi, 0x20);
        second = _mm256_permute2x128_si256(lo, hi, 0x31);
    }

    // Each 128-bit half of the in-lane interleave stored on its own: cheaper than
    // putting the halves in order across lanes first.
    static void StoreBgra(BYTE* p, V b, V g, V r) {
        __m256i lo, hi;  // pixels 0-3 | 8-11 and 4-7 | 12-15
        BgraLanes(b, g, r, lo, hi);
        _mm_storeu_si128((__m128i*)p, _mm256_castsi256_si128(lo));
        _mm_storeu_si128((__m128i*)(p + 16), _mm256_castsi256_si128(hi));
        _mm_storeu_si128((__m128i*)(p + 32), _mm256_extracti128_si256(lo, 1));
        _mm_storeu_si128((__m128i*)(p + 48), _mm256_extracti128_si256(hi, 1));
    }

    static void StoreBgr(BYTE* p, V b, V g, V r) {
        __m256i first, second;
        Bgra(b, g, r, first, second);
        StoreBgrOf(p, first, second);
    }

    // Sixteen BGRA pixels in order (first: 0-7, second: 8-15) stored as BGR.
    static void StoreBgrOf(BYTE* p, __m256i first, __m256i second) {
        const __m256i drop = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                                              8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        first = _mm256_shuffle_epi8(first, drop);
        second = _mm256_shuffle_epi8(second, drop);
        // Each 16-byte store's last four bytes are written over by the next; only
        // the last quarter keeps to its 12.
        _mm_storeu_si128((__m128i*)p, _mm256_castsi256_si128(first));
        _mm_storeu_si128((__m128i*)(p + 12), _mm256_extracti128_si256(first, 1));
        _mm_storeu_si128((__m128i*)(p + 24), _mm256_castsi256_si128(second));
        Store12(p + 36, _mm256_extracti128_si256(second, 1));
    }

    static void Store12(BYTE* p, __m128i v) {
        _mm_storel_epi64((__m128i*)p, v);
        int last = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
        __builtin_memcpy(p + 8, &last, 4);
    }
};
