// The picker's measurement: a radix-2 FFT and the reduction of one buffer's spectrum to 20 band levels.
#include "band_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audiopicker {

namespace {

// Reduces the start of a PCM buffer to 20 integer levels. ComputeBands checks the format, folds
// each frame to one double, runs ComputeFft forward and averages the clipped magnitudes of bins 0
// to 259 in groups of 13. ComputeFft first copies its input to the output arrays in bit-reversed
// order, then merges blocks of 2, 4, 8 and so on in place.
unsigned ReverseBits(unsigned index, unsigned bits) {
    unsigned r = 0;
    for (unsigned i = 0; i < bits; ++i, index >>= 1) r = (r << 1) | (index & 1);
    return r;
}

// The cast restores the sign: bytes FF FF make 65535, which becomes -1.
int16_t Sample(const BYTE* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

void ComputeFft(unsigned count, bool inverse, const double* realIn, const double* imagIn, double* realOut,
                double* imagOut) {
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, while 12 & 11 is 8 and is
    // refused.
    if (!realIn || !realOut || !imagOut || count < 2 || (count & (count - 1)) != 0) return;
    unsigned bits = 0;
    while ((1u << bits) < count) ++bits;
    for (unsigned i = 0; i < count; ++i) {
        // With 3 bits, index 3 (011) goes to slot 6 (110). Input and output arrays must not
        // overlap, since a slot can be written before the input at that index is read.
        const unsigned j = ReverseBits(i, bits);
        realOut[j] = realIn[i];
        imagOut[j] = imagIn ? imagIn[i] : 0.0;
    }
    // The recurrence below turns n steps of delta into e^(i·n·delta): forward runs
    // with the negative angle.
    const double angle = inverse ? 2.0 * M_PI : -2.0 * M_PI;
    for (unsigned blockSize = 2; blockSize <= count; blockSize <<= 1) {
        const double delta = angle / blockSize;
        const double cm1 = std::cos(-delta), cm2 = std::cos(-2 * delta);
        const double sm1 = std::sin(-delta), sm2 = std::sin(-2 * delta);
        const double w = 2 * cm1;
        const unsigned half = blockSize / 2;
        for (unsigned start = 0; start < count; start += blockSize) {
            // The twiddle factors by a second-order recurrence.
            double ar2 = cm2, ar1 = cm1, ai2 = sm2, ai1 = sm1;
            for (unsigned j = start, n = 0; n < half; ++j, ++n) {
                // The starting values belong to n = -2 and n = -1, so the first pass yields cosine
                // 1 and sine 0.
                const double ar0 = w * ar1 - ar2;
                const double ai0 = w * ai1 - ai2;
                ar2 = ar1;
                ar1 = ar0;
                ai2 = ai1;
                ai1 = ai0;
                const unsigned k = j + half;
                const double tr = ar0 * realOut[k] - ai0 * imagOut[k];
                const double ti = ar0 * imagOut[k] + ai0 * realOut[k];
                // The lower half is written first because it needs the upper value before tr is
                // added.
                realOut[k] = realOut[j] - tr;
                imagOut[k] = imagOut[j] - ti;
                realOut[j] += tr;
                imagOut[j] += ti;
            }
        }
    }
    if (inverse) {
        for (unsigned i = 0; i < count; ++i) {
            realOut[i] /= count;
            imagOut[i] /= count;
        }
    }
}

bool ComputeBands(AudioBandBlock* block, const BYTE* samples, int channels, int bits, int rate, long lengthBytes) {
    // Both limits are 512 frames of 2 bytes per channel.
    const bool enough = (channels == 2 && lengthBytes >= 2048) || (channels == 1 && lengthBytes >= 1024);
    if (bits != 16 || !enough || !samples) return false;
    block->Channels = channels;
    block->BitsPerSample = 16;
    block->SamplesPerSec = rate;

    double input[kFftSize], real[kFftSize], imag[kFftSize];
    for (int n = 0; n < kFftSize; ++n) {
        const BYTE* frame = samples + static_cast<ptrdiff_t>(n) * channels * 2;
        input[n] = channels == 2 ? (Sample(frame) + Sample(frame + 2)) * 0.5 : Sample(frame);
    }
    ComputeFft(kFftSize, false, input, nullptr, real, imag);

    for (int band = 0; band < 20; ++band) {
        int sum = 0;
        for (int k = band * kBinsPerBand; k < (band + 1) * kBinsPerBand; ++k) {
            // A bin's level in percent of full scale: a loud bin reads 99, never wraps.
            const double magnitude = std::sqrt(real[k] * real[k] + imag[k] * imag[k]) / kFftSize;
            // Each bin is clipped and truncated before summing, so one loud bin adds 99 and its
            // band reads 99 / 13 = 7.
            sum += static_cast<int>(std::min(magnitude, 99.0));
        }
        block->Bands[band] = sum / kBinsPerBand;
    }
    return true;
}

}  // namespace audiopicker
