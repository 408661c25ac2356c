#pragma once
// What every converter routine is given: the planes of both pictures with signed
// row strides (a negative stride walks a picture bottom to top) and the region.
#include "colorkernels/kernels.h"

struct ColorKernelArgs {
    const BYTE* src[3] = {};  // planar: Y, U, V; otherwise [0] only
    LONG srcStride[3] = {};
    BYTE* dst[3] = {};
    LONG dstStride[3] = {};
    int width = 0, height = 0;
    const BYTE* palette = nullptr;
    int paletteEntries = 0;
};

typedef void (*ColorKernelFn)(const ColorKernelArgs&);

// Index of a format in the converter tables (0..7), -1 for none.
int ColorFormatIndex(int format);
constexpr int kColorFormatCount = 8;

// Per level: the routine for a pair, or null when that level has none of its own.
ColorKernelFn ColorScalarKernel(int inFormat, int outFormat);
ColorKernelFn ColorSse2Kernel(int inFormat, int outFormat);
ColorKernelFn ColorAvx2Kernel(int inFormat, int outFormat);
