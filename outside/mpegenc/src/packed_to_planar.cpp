// Packed 4:2:2 capture pictures (YUY2, UYVY) to the encoder's planar 4:2:0.
#include "packed_to_planar.h"
#include <emmintrin.h>

namespace mpegenc {

// A macropixel is four bytes for two pixels: Y U Y V when luma comes first, U Y V Y otherwise.
// Luma is therefore every second byte, while U and V each recur every four bytes, two apart.
void PackedRowPairToPlanarScalar(bool lumaFirst, const uint8_t* first, const uint8_t* second, int width,
                                 const PlanarRows& out) {
    const int luma = lumaFirst ? 0 : 1, chroma = lumaFirst ? 1 : 0;
    for (int x = 0; x < width; ++x) {
        out.y0[x] = first[2 * x + luma];
        out.y1[x] = second[2 * x + luma];
    }
    // Rounding up gives an odd last column its chroma: width 5 yields 3 samples and reads all 12
    // bytes of three macropixels.
    for (int m = 0; m < (width + 1) / 2; ++m) {
        out.u[m] = static_cast<uint8_t>((first[4 * m + chroma] + second[4 * m + chroma] + 1) >> 1);
        out.v[m] = static_cast<uint8_t>((first[4 * m + chroma + 2] + second[4 * m + chroma + 2] + 1) >> 1);
    }
}

namespace {

// Sixteen pixels of one row: their luma bytes, and their chroma bytes (U V U V ...).
void Split(bool lumaFirst, const uint8_t* row, __m128i* luma, __m128i* chroma) {
    // Clears the upper byte of each 16-bit lane. Every lane is then 0 to 255, so the saturating
    // pack below passes it unchanged.
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16));
    if (lumaFirst) {
        *luma = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
        *chroma = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
    } else {
        *luma = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
        *chroma = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
    }
}

}  // namespace

void PackedRowPairToPlanar(bool lumaFirst, const uint8_t* first, const uint8_t* second, int width,
                           const PlanarRows& out) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i luma0, luma1, chroma0, chroma1;
        Split(lumaFirst, first + 2 * x, &luma0, &chroma0);
        Split(lumaFirst, second + 2 * x, &luma1, &chroma1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.y0 + x), luma0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.y1 + x), luma1);
        // Rounds as the scalar code does, (a + b + 1) >> 1: 10 and 13 give 12 in both.
        const __m128i average = _mm_avg_epu8(chroma0, chroma1);
        const __m128i zero = _mm_setzero_si128();
        // Stores eight bytes only, the chroma of sixteen pixels, so nothing past this block is
        // touched.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out.u + x / 2),
                         _mm_packus_epi16(_mm_and_si128(average, low), zero));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out.v + x / 2), _mm_packus_epi16(_mm_srli_epi16(average, 8), zero));
    }
    // x is a multiple of 16 here, so the rest starts on a whole macropixel and x / 2 is exact.
    // Width 40 leaves 8 pixels for the scalar code.
    if (x < width) {
        const PlanarRows rest{out.y0 + x, out.y1 + x, out.u + x / 2, out.v + x / 2};
        PackedRowPairToPlanarScalar(lumaFirst, first + 2 * x, second + 2 * x, width - x, rest);
    }
}

}  // namespace mpegenc
