// Picture layout, checks and the choice of routine.
#include "kernel_args.h"

namespace {

// Works out how pictures lie in memory, checks a conversion job and runs the fastest routine
// available for it. ColorConvert refuses bad jobs first, then turns both pictures into plane
// pointers and strides, reverses one side if the orientations differ, and calls the chosen kernel.
// The size functions callers use to allocate pictures are the ones the checks and plane offsets
// rest on, so the two must change together. Kernels do no checking of their own on the way in from
// here; the order of checks, planes, reversal and call matters.
bool IsRgb(int f) {
    return f == kColorArgb32 || f == kColorRgb32 || f == kColorRgb24 || f == kColorRgb555 || f == kColorRgb565 ||
           f == kColorRgb8;
}

// The 12 for YV12 is an average over its three planes, not a row measure. Zero marks an unknown
// format, which ColorSizeFits refuses.
int BitsPerPixel(int f) {
    switch (f) {
        case kColorYuy2:
        case kColorUyvy:
        case kColorRgb555:
        case kColorRgb565:
            return 16;
        case kColorYv12:
            return 12;
        case kColorArgb32:
        case kColorRgb32:
            return 32;
        case kColorRgb24:
            return 24;
        case kColorRgb8:
            return 8;
        default:
            return 0;
    }
}

// Plane pointers of a picture; planar pictures hold Y, then V, then U (or U
// first), the chroma planes at half the width and height.
void Planes(int format, BYTE* base, int width, int height, BOOL uFirst, BYTE* planes[3], LONG strides[3]) {
    LONG stride = ColorRowBytes(format, width);
    planes[0] = base;
    strides[0] = stride;
    if (format == kColorYv12) {
        // Offsets use the whole picture's height, not the region's, and are widened before
        // multiplying so that large pictures do not overflow.
        BYTE* first = base + (SIZE_T)stride * height;
        BYTE* second = first + (SIZE_T)(stride / 2) * (height / 2);
        // Kernels thus find U in slot 1 and V in slot 2, whichever comes first in memory.
        planes[1] = uFirst ? first : second;  // U
        planes[2] = uFirst ? second : first;  // V
        strides[1] = strides[2] = stride / 2;
    } else {
        planes[1] = planes[2] = nullptr;
        strides[1] = strides[2] = 0;
    }
}

}  // namespace

// The scalar table decides for all levels, which guarantees ColorConvert a last fallback.
BOOL ColorCanConvert(int inFormat, int outFormat) { return ColorScalarKernel(inFormat, outFormat) != nullptr; }

BOOL ColorSizeFits(int format, int width, int height) {
    if (BitsPerPixel(format) == 0 || width < 0 || height < 0) return FALSE;
    // Keeps row sizes within 32 bits: 0x3FFFFFF pixels times 16 bits is 1073741808, which still
    // fits the int product in ColorRowBytes. Zero sizes pass.
    if (width > 0x3FFFFFF || height > 0x3FFFFFF) return FALSE;
    if ((format == kColorYuy2 || format == kColorUyvy) && (width & 1)) return FALSE;
    if (format == kColorYv12 && ((width | height) & 1)) return FALSE;
    return TRUE;
}

LONG ColorRowBytes(int format, int width) {
    int bits = BitsPerPixel(format);
    if (format == kColorYv12) return width;
    if (!IsRgb(format)) return width * bits / 8;
    // Rounds up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) >> 5 = 4, so
    // 16 bytes for 15 used.
    return (LONG)((((int64_t)bits * width + 31) >> 5) * 4);
}

SIZE_T ColorImageBytes(int format, int width, int height) {
    if (!ColorSizeFits(format, width, height)) return 0;
    SIZE_T rows = (SIZE_T)ColorRowBytes(format, width) * height;
    // At 720x480: 345600 + 2 * 86400 = 518400 bytes.
    if (format == kColorYv12) return rows + 2 * (SIZE_T)(width / 2) * (height / 2);
    return rows;
}

ColorSimd ColorSimdBest() {
    // Detected once, at the first call; later calls reuse the answer.
    static const ColorSimd best = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) return kColorSimdAvx2;
        if (__builtin_cpu_supports("sse2")) return kColorSimdSse2;
        return kColorSimdScalar;
    }();
    return best;
}

BOOL ColorConvert(const ColorJob& job) { return ColorConvert(job, ColorSimdBest()); }

BOOL ColorConvert(const ColorJob& job, ColorSimd level) {
    // A caller may ask for a lower level but not for instructions the processor lacks.
    if (level > ColorSimdBest()) level = ColorSimdBest();
    if (!ColorCanConvert(job.inFormat, job.outFormat)) return FALSE;
    if (!job.src || !job.dst || job.width < 0 || job.height < 0) return FALSE;
    if (!ColorSizeFits(job.inFormat, job.srcWidth, job.srcHeight) ||
        !ColorSizeFits(job.outFormat, job.dstWidth, job.dstHeight))
        return FALSE;
    if (job.width > job.srcWidth || job.width > job.dstWidth || job.height > job.srcHeight ||
        job.height > job.dstHeight)
        return FALSE;
    // The region must itself be whole pixel pairs and 2×2 blocks where a format samples so.
    if (!ColorSizeFits(job.inFormat, job.width, job.height) || !ColorSizeFits(job.outFormat, job.width, job.height))
        return FALSE;
    if (job.inFormat == kColorRgb8 && (!job.palette || job.paletteEntries < 0)) return FALSE;
    // Comes after the checks, so an invalid job fails even when empty, and before the reversal,
    // which needs a last row to start from.
    if (job.width == 0 || job.height == 0) return TRUE;

    ColorKernelArgs a;
    BYTE* src[3];
    Planes(job.inFormat, const_cast<BYTE*>(job.src), job.srcWidth, job.srcHeight, job.uFirst, src, a.srcStride);
    Planes(job.outFormat, job.dst, job.dstWidth, job.dstHeight, FALSE, a.dst, a.dstStride);
    for (int i = 0; i < 3; ++i) a.src[i] = src[i];
    a.width = job.width;
    a.height = job.height;
    a.palette = job.palette;
    // An RGB8 index is one byte, so entries past 256 cannot be reached.
    a.paletteEntries = job.paletteEntries > 256 ? 256 : job.paletteEntries;

    // RGB input is bottom-up, YUV top-down; the rows are reversed when the
    // orientations differ, by walking the RGB side from its last row.
    bool inBottomUp = IsRgb(job.inFormat);
    bool outBottomUp = IsRgb(job.outFormat) ? job.outBottomUp != FALSE : false;
    // With 3 rows of stride 8 the start moves to byte 16 and the stride becomes -8, visiting 16,
    // 8, 0. The region's height is used, so the region stays the first rows in memory.
    if (inBottomUp != outBottomUp) {
        if (IsRgb(job.outFormat)) {
            a.dst[0] += (ptrdiff_t)(a.height - 1) * a.dstStride[0];
            a.dstStride[0] = -a.dstStride[0];
        } else {
            // YUV output with differing orientations means the input is RGB, whose single plane is
            // all that has to move.
            a.src[0] += (ptrdiff_t)(a.height - 1) * a.srcStride[0];
            a.srcStride[0] = -a.srcStride[0];
        }
    }

    ColorKernelFn fn = nullptr;
    // Each level may return null for a pair, which passes the choice down to the next.
    if (level >= kColorSimdAvx2) fn = ColorAvx2Kernel(job.inFormat, job.outFormat);
    if (!fn && level >= kColorSimdSse2) fn = ColorSse2Kernel(job.inFormat, job.outFormat);
    if (!fn) fn = ColorScalarKernel(job.inFormat, job.outFormat);
    fn(a);
    return TRUE;
}
