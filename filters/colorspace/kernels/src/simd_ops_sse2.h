#pragma once
// 16-bit lane operations over SSE2 registers: eight pixels per step.
#include <emmintrin.h>
#include <cstring>

#include "win32/types.h"

struct Sse2Ops {
    using V = __m128i;
    static constexpr int kPixels = 8;

    static V Set16(short x) { return _mm_set1_epi16(x); }
    // Even 16-bit lanes get a, odd lanes b.
    static V SetPair(short a, short b) { return _mm_set1_epi32((int)(((unsigned)(WORD)b << 16) | (WORD)a)); }
    static V Zero() { return _mm_setzero_si128(); }
    static V Add(V a, V b) { return _mm_add_epi16(a, b); }
    static V AddSat(V a, V b) { return _mm_adds_epi16(a, b); }
    static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
    static V MulLo(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MulHi(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static V MulHiU(V a, V b) { return _mm_mulhi_epu16(a, b); }
    // Each pair's sum given to both lanes of the pair.
    static V PairSumDup(V v) { return DupEven(_mm_madd_epi16(v, _mm_set1_epi16(1))); }
    static V CmpEq(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V Max(V a, V b) { return _mm_max_epi16(a, b); }
    static V Min(V a, V b) { return _mm_min_epi16(a, b); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    template <int n>
    static V Sra(V a) {
        return _mm_srai_epi16(a, n);
    }
    template <int n>
    static V Srl(V a) {
        return _mm_srli_epi16(a, n);
    }
    template <int n>
    static V Sll(V a) {
        return _mm_slli_epi16(a, n);
    }
    template <int n>
    static V Srl32(V a) {
        return _mm_srli_epi32(a, n);
    }
    template <int n>
    static V Sll32(V a) {
        return _mm_slli_epi32(a, n);
    }

    static V Madd(V a, V b) { return _mm_madd_epi16(a, b); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    template <int n>
    static V Sra32(V a) {
        return _mm_srai_epi32(a, n);
    }
    static V UnpackLo(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V UnpackHi(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    // Dwords of UnpackLo and UnpackHi results back to words in pixel order.
    static V Pack32(V lo, V hi) { return _mm_packs_epi32(lo, hi); }

    // Blue, green and red words of kPixels 32-bit pixels (blue first in memory).
    static void LoadBgr32(const BYTE* p, V& b, V& g, V& r) {
        __m128i p0 = _mm_loadu_si128((const __m128i*)p), p1 = _mm_loadu_si128((const __m128i*)(p + 16));
        const __m128i m = _mm_set1_epi32(0xFF);
        b = _mm_packs_epi32(_mm_and_si128(p0, m), _mm_and_si128(p1, m));
        g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 8), m), _mm_and_si128(_mm_srli_epi32(p1, 8), m));
        r = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, 16), m), _mm_and_si128(_mm_srli_epi32(p1, 16), m));
    }
    // The same from 24-bit pixels; reads exactly kPixels × 3 bytes.
    static constexpr int kBgr24Slack = 0;
    static void LoadBgr24(const BYTE* p, V& b, V& g, V& r) {
        alignas(16) uint32_t px[kPixels];
        for (int i = 0; i < kPixels; ++i) px[i] = p[i * 3] | (p[i * 3 + 1] << 8) | ((uint32_t)p[i * 3 + 2] << 16);
        LoadBgr32((const BYTE*)px, b, g, r);
    }
    // kPixels words (0..255) stored as bytes.
    static void StoreBytes(BYTE* p, V v) { _mm_storel_epi64((__m128i*)p, _mm_packus_epi16(v, v)); }
    // kPixels / 2 dwords (0..255) stored as bytes.
    static void StoreHalfBytes(BYTE* p, V d) {
        __m128i w = _mm_packs_epi32(d, d);
        int v = _mm_cvtsi128_si32(_mm_packus_epi16(w, w));
        std::memcpy(p, &v, 4);
    }

    // Lanes 0,0,2,2,... and 1,1,3,3,...: one value of each pair given to both pixels.
    static V DupEven(V v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xA0), 0xA0); }
    static V DupOdd(V v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xF5), 0xF5); }

    // Packed pixels loaded in the order the Split stores want (natural here).
    static V LoadWordsSplit(const BYTE* p) { return LoadWords(p); }
    static void LoadBgr32Split(const BYTE* p, V& b, V& g, V& r) { LoadBgr32(p, b, g, r); }
    static void LoadBgr24Split(const BYTE* p, V& b, V& g, V& r) { LoadBgr24(p, b, g, r); }
    static void StoreBytesSplit(BYTE* p, V v) { StoreBytes(p, v); }
    static void StoreHalfBytesSplit(BYTE* p, V d) { StoreHalfBytes(p, d); }
    static void StoreBgraSplit(BYTE* p, V b, V g, V r) { StoreBgra(p, b, g, r); }
    static void StoreBgrSplit(BYTE* p, V b, V g, V r) { StoreBgr(p, b, g, r); }
    static void StoreWordsSplit(BYTE* p, V v) { StoreWords(p, v); }

    // kPixels × 2 bytes as words.
    static V LoadWords(const BYTE* p) { return _mm_loadu_si128((const __m128i*)p); }
    static void StoreWords(BYTE* p, V v) { _mm_storeu_si128((__m128i*)p, v); }
    // kPixels bytes widened to words.
    static V LoadBytes(const BYTE* p) { return _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)p), Zero()); }
    // Split orders are the natural one here.
    static V LoadBytesSplit(const BYTE* p) { return LoadBytes(p); }
    static V LoadBytesPairedSplit(const BYTE* p) { return LoadBytes(p); }
    // Each word of the first (second) half of a LoadBytesPairedSplit vector given to two lanes.
    static V DupLow(V v) { return _mm_unpacklo_epi16(v, v); }
    static V DupHigh(V v) { return _mm_unpackhi_epi16(v, v); }
    // kPixels / 2 bytes, each widened and given to two lanes.
    static V LoadBytesTwice(const BYTE* p) {
        int v;
        std::memcpy(&v, p, 4);
        __m128i b = _mm_cvtsi32_si128(v);
        return _mm_unpacklo_epi8(_mm_unpacklo_epi8(b, b), Zero());
    }

    // Clamps the words to 0..255 and stores kPixels pixels as blue, green, red, 0xFF.
    static void StoreBgra(BYTE* p, V b, V g, V r) {
        __m128i br = _mm_packus_epi16(b, r);
        __m128i ga = _mm_packus_epi16(g, _mm_set1_epi16(255));
        __m128i bg = _mm_unpacklo_epi8(br, ga);
        __m128i ra = _mm_unpackhi_epi8(br, ga);
        _mm_storeu_si128((__m128i*)p, _mm_unpacklo_epi16(bg, ra));
        _mm_storeu_si128((__m128i*)(p + 16), _mm_unpackhi_epi16(bg, ra));
    }

    // Clamps and stores kPixels pixels as blue, green, red.
    static void StoreBgr(BYTE* p, V b, V g, V r) {
        alignas(16) uint32_t px[kPixels];
        StoreBgra((BYTE*)px, b, g, r);
        for (int i = 0; i < kPixels; i += 4) {
            uint32_t p0 = px[i] & 0xFFFFFF, p1 = px[i + 1] & 0xFFFFFF, p2 = px[i + 2] & 0xFFFFFF,
                     p3 = px[i + 3] & 0xFFFFFF;
            uint32_t w[3] = {p0 | (p1 << 24), (p1 >> 8) | (p2 << 16), (p2 >> 16) | (p3 << 8)};
            std::memcpy(p + i * 3, w, 12);
        }
    }
};
