#pragma once
// The picker's measurement: a radix-2 FFT and the reduction of one buffer's spectrum
// to 20 band levels.
#include "audiopicker/audiopicker.h"
#include "win32/types.h"

namespace audiopicker {

// An iterative decimation-in-time FFT of `count` complex values (a power of two, at
// least 2); forward uses e^(-2πi·nk/N), inverse also scales by 1/count. imagIn may be
// null (all zeros). Nothing happens for a null realIn, realOut or imagOut or a bad count.
void ComputeFft(unsigned count, bool inverse, const double* realIn, const double* imagIn, double* realOut,
                double* imagOut);

// The samples analysed per buffer and the bins per band.
inline constexpr int kFftSize = 512;
inline constexpr int kBinsPerBand = 13;

// Analyses the first 512 frames of 16-bit mono or stereo PCM (stereo folded to mono)
// into `block`; anything else, or fewer than 512 frames, leaves the block as it is.
// Returns whether the block was written.
bool ComputeBands(AudioBandBlock* block, const BYTE* samples, int channels, int bits, int rate, long lengthBytes);

}  // namespace audiopicker
