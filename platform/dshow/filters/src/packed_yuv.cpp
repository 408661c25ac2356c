// Rows of packed 4:2:2 YUV (ITU-R BT.601, video range) to 32-bit BGRA with opaque alpha.
#include "packed_yuv.h"
#include <emmintrin.h>
#include <algorithm>

namespace dshow::filters {

namespace {

// BT.601 video range in 13-bit fixed point: 1.164, 1.596, -0.392, -0.813, 2.017.
constexpr int kShift = 13;
constexpr int kRound = 1 << (kShift - 1);
constexpr int kLuma = 9539;
constexpr int kRedV = 13075;
constexpr int kGreenU = -3209;
constexpr int kGreenV = -6660;
constexpr int kBlueU = 16525;

// Byte positions inside a four-byte macropixel.
struct Order {
    int y0, y1, u, v;
};

Order OrderOf(PackedYuv layout) {
    switch (layout) {
        case PackedYuv::Uyvy:
            return {1, 3, 0, 2};
        case PackedYuv::Yvyu:
            return {0, 2, 3, 1};
        case PackedYuv::Yuy2:
            break;
    }
    return {0, 2, 1, 3};
}

uint8_t Clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

void StorePixel(uint8_t* dst, int y, int u, int v) {
    const int luma = kLuma * (y - 16);
    u -= 128;
    v -= 128;
    dst[0] = Clamp((luma + kBlueU * u + kRound) >> kShift);
    dst[1] = Clamp((luma + kGreenU * u + kGreenV * v + kRound) >> kShift);
    dst[2] = Clamp((luma + kRedV * v + kRound) >> kShift);
    dst[3] = 0xFF;
}

// Two 16-bit coefficients for the chroma lanes of a macropixel pair: `first` for the
// chroma byte that comes first in memory.
__m128i ChromaPair(int first, int second) {
    return _mm_set1_epi32(
        static_cast<int>((static_cast<uint32_t>(static_cast<uint16_t>(second)) << 16) | static_cast<uint16_t>(first)));
}

// Even and odd pixels' 32-bit sums, rounded, shifted and put back in pixel order as
// eight 16-bit values.
__m128i Finish(__m128i even, __m128i odd, __m128i chroma) {
    const __m128i round = _mm_set1_epi32(kRound);
    even = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(even, chroma), round), kShift);
    odd = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(odd, chroma), round), kShift);
    return _mm_packs_epi32(_mm_unpacklo_epi32(even, odd), _mm_unpackhi_epi32(even, odd));
}

}  // namespace

void PackedYuvRowToBgraScalar(PackedYuv layout, const uint8_t* src, uint8_t* dst, int width) {
    const Order o = OrderOf(layout);
    for (int x = 0; x < width; ++x) {
        const uint8_t* m = src + (x / 2) * 4;
        StorePixel(dst + x * 4, m[x % 2 ? o.y1 : o.y0], m[o.u], m[o.v]);
    }
}

void PackedYuvRowToBgra(PackedYuv layout, const uint8_t* src, uint8_t* dst, int width) {
    // Luma is the low byte of each 16-bit lane except in UYVY; the chroma lanes hold
    // U then V except in YVYU.
    const bool lumaHigh = layout == PackedYuv::Uyvy;
    const bool vFirst = layout == PackedYuv::Yvyu;
    const __m128i red = vFirst ? ChromaPair(kRedV, 0) : ChromaPair(0, kRedV);
    const __m128i green = vFirst ? ChromaPair(kGreenV, kGreenU) : ChromaPair(kGreenU, kGreenV);
    const __m128i blue = vFirst ? ChromaPair(0, kBlueU) : ChromaPair(kBlueU, 0);
    const __m128i lumaEven = ChromaPair(kLuma, 0), lumaOdd = ChromaPair(0, kLuma);
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i yOffset = _mm_set1_epi16(16), cOffset = _mm_set1_epi16(128);
    const __m128i opaque = _mm_set1_epi16(255);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x * 2));
        __m128i y = lumaHigh ? _mm_srli_epi16(v, 8) : _mm_and_si128(v, low);
        __m128i c = lumaHigh ? _mm_and_si128(v, low) : _mm_srli_epi16(v, 8);
        y = _mm_sub_epi16(y, yOffset);
        c = _mm_sub_epi16(c, cOffset);
        const __m128i even = _mm_madd_epi16(y, lumaEven), odd = _mm_madd_epi16(y, lumaOdd);
        const __m128i r = Finish(even, odd, _mm_madd_epi16(c, red));
        const __m128i g = Finish(even, odd, _mm_madd_epi16(c, green));
        const __m128i b = Finish(even, odd, _mm_madd_epi16(c, blue));
        const __m128i bg = _mm_packus_epi16(b, g);       // B0..B7 G0..G7
        const __m128i ra = _mm_packus_epi16(r, opaque);  // R0..R7 then alpha
        const __m128i bgPairs = _mm_unpacklo_epi8(bg, _mm_srli_si128(bg, 8));
        const __m128i raPairs = _mm_unpacklo_epi8(ra, _mm_srli_si128(ra, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4), _mm_unpacklo_epi16(bgPairs, raPairs));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4 + 16), _mm_unpackhi_epi16(bgPairs, raPairs));
    }
    if (x < width) PackedYuvRowToBgraScalar(layout, src + x * 2, dst + x * 4, width - x);
}

}  // namespace dshow::filters
