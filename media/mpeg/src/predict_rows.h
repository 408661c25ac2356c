#pragma once
// The block kernels of motion-compensated prediction: w (8 or 16) columns and
// h rows from a reference at s into d, with the half-sample interpolation
// given by xh and yh, and optionally averaged with what d holds. lx is the
// distance to the row below for the vertical half-sample, lx2 the step
// between predicted rows (both in source and destination).
#include <cstddef>

#include "win32/types.h"

// The definition, one sample at a time.
void MpegPredictRowsScalar(const BYTE* s, ptrdiff_t lx, ptrdiff_t lx2, BYTE* d, int w, int h, int xh, int yh,
                           bool average);
// SSE2 on x86-64 (the scalar definition elsewhere); equal to it byte for byte.
// Heights other than 4, 8 and 16 and widths other than 8 and 16 take the
// scalar definition.
void MpegPredictRows(const BYTE* s, ptrdiff_t lx, ptrdiff_t lx2, BYTE* d, int w, int h, int xh, int yh, bool average);

// The same kernels one by one, for callers that pick one per block: index
// [w == 16][h / 8][xh | yh << 1 | average << 2], w being 8 or 16 and h 4, 8
// or 16.
typedef void (*MpegPredictKernel)(const BYTE* s, ptrdiff_t lx, ptrdiff_t lx2, BYTE* d);
extern const MpegPredictKernel kMpegPredictKernels[2][3][8];
