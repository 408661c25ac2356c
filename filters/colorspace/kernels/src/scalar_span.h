#pragma once
// The reference routine for part of one row, for the vector routines' tails.
// For 4:2:0 output an even row also writes the chroma row (from it and the next row).
#include "kernel_args.h"

typedef void (*ColorSpanFn)(const ColorKernelArgs&, int y, int x0, int x1);
void ColorScalarSpan(int inFormat, int outFormat, const ColorKernelArgs& a, int y, int x0, int x1);
