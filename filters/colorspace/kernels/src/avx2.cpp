// The AVX2 converters (this file alone is compiled for AVX2; it runs only
// where ColorSimdBest finds the instruction set).
#include "simd_ops_avx2.h"
#include "plain_kernels.h"
#include "simd_kernels.h"

ColorKernelFn ColorAvx2Kernel(int inFormat, int outFormat) {
    ColorKernelFn fn = YuvToRgbKernel<Avx2Ops>(inFormat, outFormat);
    if (!fn) fn = RgbToYuvKernel<Avx2Ops>(inFormat, outFormat);
    if (!fn) fn = Rgb555ToRgbKernel<Avx2Ops>(inFormat, outFormat);
    return fn ? fn : plain::Kernel(inFormat, outFormat);
}
