// The SSE2 converters (compiled for SSE2 only).
#include "simd_ops_sse2.h"
#include "plain_kernels.h"
#include "simd_kernels.h"

// The first family with a kernel for the format pair wins, YUV to RGB tried first; the plain
// kernels take the rest.
ColorKernelFn ColorSse2Kernel(int inFormat, int outFormat) {
    ColorKernelFn fn = YuvToRgbKernel<Sse2Ops>(inFormat, outFormat);
    if (!fn) fn = RgbToYuvKernel<Sse2Ops>(inFormat, outFormat);
    if (!fn) fn = Rgb555ToRgbKernel<Sse2Ops>(inFormat, outFormat);
    return fn ? fn : plain::Kernel(inFormat, outFormat);
}
