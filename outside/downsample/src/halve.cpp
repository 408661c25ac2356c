// Halving one picture: every second pixel of every second line.
#include "halve.h"
#include <cstdint>
#include <cstring>

namespace downsample {

int BytesPerPixel(const GUID& subtype) {
    if (IsEqualGUID(subtype, MEDIASUBTYPE_YUY2) || IsEqualGUID(subtype, MEDIASUBTYPE_UYVY) ||
        IsEqualGUID(subtype, MEDIASUBTYPE_RGB565) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB555))
        return 2;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB24)) return 3;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB32) || IsEqualGUID(subtype, MEDIASUBTYPE_ARGB32)) return 4;
    return 0;
}

LONG Stride(LONG width, int bytesPerPixel) { return (width * bytesPerPixel + 3) & ~3; }

static bool IsPackedYuv(const GUID& subtype) {
    return IsEqualGUID(subtype, MEDIASUBTYPE_YUY2) || IsEqualGUID(subtype, MEDIASUBTYPE_UYVY);
}

void HalvedSize(const GUID& subtype, LONG width, LONG height, LONG* outWidth, LONG* outHeight) {
    LONG w = width / 2;
    if (IsPackedYuv(subtype)) w &= ~1;
    *outWidth = w;
    *outHeight = height / 2;
}

void Halve(const GUID& subtype, const BYTE* src, LONG width, LONG height, BYTE* dst) {
    const int bpp = BytesPerPixel(subtype);
    LONG outW, outH;
    HalvedSize(subtype, width, height, &outW, &outH);
    const LONG srcStride = Stride(width, bpp);
    const LONG dstStride = Stride(outW, bpp);
    for (LONG y = 0; y < outH; ++y) {
        // Memory line 2y of the source is memory line y of the result, whichever way up.
        const BYTE* s = src + static_cast<size_t>(2 * y) * srcStride;
        BYTE* d = dst + static_cast<size_t>(y) * dstStride;
        if (IsPackedYuv(subtype)) {
            // Output macropixel k (pixels 2k, 2k+1) takes luma of source pixels 4k and 4k+2
            // and the chroma of source macropixel 2k: the whole of that macropixel but its
            // second luma byte, which comes from the first luma byte of macropixel 2k+1.
            const bool yFirst = IsEqualGUID(subtype, MEDIASUBTYPE_YUY2);
            const uint32_t keep = yFirst ? 0xFF00FFFFu : 0x00FFFFFFu;
            const int lumaAt = yFirst ? 0 : 8;    // first luma byte's bit position
            const int lumaTo = yFirst ? 16 : 24;  // second luma byte's bit position
            for (LONG k = 0; k < outW / 2; ++k) {
                uint32_t m0, m1;
                std::memcpy(&m0, s + 8 * k, 4);
                std::memcpy(&m1, s + 8 * k + 4, 4);
                const uint32_t out = (m0 & keep) | (((m1 >> lumaAt) & 0xFFu) << lumaTo);
                std::memcpy(d + 4 * k, &out, 4);
            }
        } else {
            for (LONG x = 0; x < outW; ++x) std::memcpy(d + x * bpp, s + 2 * x * bpp, static_cast<size_t>(bpp));
        }
        std::memset(d + outW * bpp, 0, static_cast<size_t>(dstStride - outW * bpp));
    }
}

}  // namespace downsample
