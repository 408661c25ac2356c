#include "halve.h"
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
            // and the chroma of source macropixel 2k.
            const bool yFirst = IsEqualGUID(subtype, MEDIASUBTYPE_YUY2);
            for (LONG k = 0; k < outW / 2; ++k) {
                const BYTE* m0 = s + 8 * k;  // source macropixel 2k
                const BYTE* m1 = m0 + 4;     // source macropixel 2k+1
                if (yFirst) {
                    d[4 * k + 0] = m0[0];
                    d[4 * k + 1] = m0[1];
                    d[4 * k + 2] = m1[0];
                    d[4 * k + 3] = m0[3];
                } else {
                    d[4 * k + 0] = m0[0];
                    d[4 * k + 1] = m0[1];
                    d[4 * k + 2] = m0[2];
                    d[4 * k + 3] = m1[1];
                }
            }
        } else {
            for (LONG x = 0; x < outW; ++x) std::memcpy(d + x * bpp, s + 2 * x * bpp, static_cast<size_t>(bpp));
        }
        std::memset(d + outW * bpp, 0, static_cast<size_t>(dstStride - outW * bpp));
    }
}

}  // namespace downsample
