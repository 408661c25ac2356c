#pragma once
// The row kernels of image output: the six-tap vertical filter of chroma
// upsampling and YCbCr to 24-bit RGB conversion. Each has its definition,
// one sample at a time, and a fast form (AVX2 where the processor has it)
// equal to it byte for byte.
#include "win32/types.h"

inline BYTE Clip8(int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// One output row of a six-tap vertical filter over six source rows:
// (sum of taps x samples + 128) >> 8, clipped to 0..255.
void MpegFilterRowScalar(const BYTE* const rows[6], const int taps[6], BYTE* out, int cols);
void MpegFilterRow(const BYTE* const rows[6], const int taps[6], BYTE* out, int cols);

// The conversion's coefficients in 16.16 fixed point: red from Cr, blue from
// Cb, and green's two.
struct MpegRgbCoefficients {
    int crv, cbu, cgu, cgv;
};

// One row of 4:4:4 samples as `width` 24-bit pixels, blue first when `bgr`
// (bitmaps and TGA), red first otherwise (PPM). Luma is taken as studio
// range (16..235).
void MpegRgbRowScalar(const BYTE* y, const BYTE* cb, const BYTE* cr, int width, const MpegRgbCoefficients& k, bool bgr,
                      BYTE* out);
void MpegRgbRow(const BYTE* y, const BYTE* cb, const BYTE* cr, int width, const MpegRgbCoefficients& k, bool bgr,
                BYTE* out);
