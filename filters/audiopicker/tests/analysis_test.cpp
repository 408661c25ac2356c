// The picker's measurement on its own: the FFT against a plain DFT, and the 20 band
// levels of known signals.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "band_analysis.h"

namespace {

using audiopicker::ComputeBands;
using audiopicker::ComputeFft;

// Checks the FFT against a directly summed transform and the band reduction against signals whose
// levels can be worked out by hand. NaiveDft supplies the reference values, while Pcm and Tone
// build the byte buffers that ComputeBands reads. Outputs are filled with marker values
// beforehand, so a field wrongly written or wrongly left alone shows up.
std::vector<std::complex<double>> NaiveDft(const std::vector<double>& re, const std::vector<double>& im, bool inverse) {
    const size_t n = re.size();
    std::vector<std::complex<double>> out(n);
    const double sign = inverse ? 1.0 : -1.0;
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        // Taking k * t modulo n keeps the angle within one turn, which preserves precision at
        // large indices without changing the result.
        for (size_t t = 0; t < n; ++t)
            sum += std::complex<double>(re[t], im[t]) * std::polar(1.0, sign * 2 * M_PI * double(k * t % n) / n);
        out[k] = inverse ? sum / double(n) : sum;
    }
    return out;
}

TEST(ComputeFft, MatchesAPlainDftAtEveryPowerOfTwoAndInvertsItself) {
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 random(20);
    std::uniform_real_distribution<double> value(-32768.0, 32767.0);
    for (unsigned n = 2; n <= 512; n *= 2) {
        SCOPED_TRACE(n);
        std::vector<double> re(n), im(n), outRe(n), outIm(n), backRe(n), backIm(n);
        for (unsigned i = 0; i < n; ++i) re[i] = value(random), im[i] = value(random);
        for (bool inverse : {false, true}) {
            ComputeFft(n, inverse, re.data(), im.data(), outRe.data(), outIm.data());
            const auto expected = NaiveDft(re, im, inverse);
            for (unsigned k = 0; k < n; ++k) {
                // The allowance grows with the length and the sample range: about 0.017 at n =
                // 512, against sums that can reach millions.
                const double tolerance = 1e-9 * 32768.0 * n;
                EXPECT_NEAR(outRe[k], expected[k].real(), tolerance) << k;
                EXPECT_NEAR(outIm[k], expected[k].imag(), tolerance) << k;
            }
        }
        // The loop above ended with the inverse transform in these arrays, so the forward result
        // is computed again before the round trip.
        ComputeFft(n, false, re.data(), im.data(), outRe.data(), outIm.data());
        ComputeFft(n, true, outRe.data(), outIm.data(), backRe.data(), backIm.data());
        for (unsigned i = 0; i < n; ++i) {
            EXPECT_NEAR(backRe[i], re[i], 1e-6);
            EXPECT_NEAR(backIm[i], im[i], 1e-6);
        }
    }
    // No imaginary input stands for zeros.
    std::vector<double> re(8, 1.0), outRe(8), outIm(8);
    ComputeFft(8, false, re.data(), nullptr, outRe.data(), outIm.data());
    // Eight ones add up to 8 in bin 0 and cancel in the other bins; the forward transform does not
    // scale.
    EXPECT_DOUBLE_EQ(outRe[0], 8.0);
    EXPECT_NEAR(outRe[3], 0.0, 1e-12);
}

TEST(ComputeFft, LeavesTheOutputAloneForABadCountOrMissingArrays) {
    std::vector<double> re(12, 1.0), outRe(12, 7.0), outIm(12, 7.0);
    // 0 and 1 are below the minimum, 3 and 12 are not powers of two.
    for (unsigned n : {0u, 1u, 3u, 12u}) {
        ComputeFft(n, false, re.data(), nullptr, outRe.data(), outIm.data());
        EXPECT_EQ(outRe[0], 7.0) << n;
    }
    // Each call drops one required array. The null imagIn is allowed and is not what stops them.
    ComputeFft(8, false, nullptr, nullptr, outRe.data(), outIm.data());
    ComputeFft(8, false, re.data(), nullptr, nullptr, outIm.data());
    ComputeFft(8, false, re.data(), nullptr, outRe.data(), nullptr);
    EXPECT_EQ(outRe[0], 7.0);
    EXPECT_EQ(outIm[0], 7.0);
}

// 512 frames of 16-bit PCM, little-endian; f(n, channel) gives each sample.
template <class F>
std::vector<BYTE> Pcm(int channels, F f, int frames = 512) {
    // The default 512 frames give 1024 bytes in mono and 2048 in stereo, exactly the least that
    // ComputeBands accepts.
    std::vector<BYTE> out(static_cast<size_t>(frames) * channels * 2);
    for (int n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c) {
            // Going through uint16_t makes the shift work on a non-negative value: -2 becomes
            // 0xFFFE and is stored as FE FF.
            const auto s = static_cast<uint16_t>(static_cast<int16_t>(f(n, c)));
            out[(n * channels + c) * 2] = static_cast<BYTE>(s & 0xFF);
            out[(n * channels + c) * 2 + 1] = static_cast<BYTE>(s >> 8);
        }
    return out;
}

// A cosine at bin k: its bin (and the mirrored one) read amplitude / 2.
auto Tone(int k, double amplitude) {
    // Rounding to whole samples moves a bin by at most 0.5, so empty bins still truncate to 0. A
    // tone bin may read 49 instead of 50, which leaves the band at 3 either way.
    return [k, amplitude](int n, int) { return std::lround(amplitude * std::cos(2 * M_PI * k * n / 512)); };
}

struct BandCase {
    const char* what;
    int channels;
    std::vector<BYTE> pcm;
    std::vector<std::pair<int, int>> bands;  // band, level; all others 0
};

TEST(ComputeBands, LevelsOfKnownSignals) {
    // The tones sit on band edges: bin 12 is the last of band 0, bin 13 the first of band 1, and
    // 247 = 19 * 13 the first of band 19. Levels are written as sum / 13 with the same integer
    // division as the code.
    const BandCase cases[] = {
        {"silence", 2, Pcm(2, [](int, int) { return 0; }), {}},
        {"a quiet DC level: band 0 only", 1, Pcm(1, [](int, int) { return 50; }), {{0, 50 / 13}}},
        {"a loud DC level reads 99, never wraps", 1, Pcm(1, [](int, int) { return 1000; }), {{0, 99 / 13}}},
        {"a tone at bin 1", 1, Pcm(1, Tone(1, 100)), {{0, 50 / 13}}},
        {"a tone at bin 12", 1, Pcm(1, Tone(12, 100)), {{0, 50 / 13}}},
        {"a tone at bin 13", 1, Pcm(1, Tone(13, 100)), {{1, 50 / 13}}},
        {"a tone at bin 100", 2, Pcm(2, Tone(100, 100)), {{100 / 13, 50 / 13}}},
        {"a tone at bin 247", 1, Pcm(1, Tone(247, 100)), {{19, 50 / 13}}},
        {"bin 255 and its mirror 257 both in the last band", 1, Pcm(1, Tone(255, 100)), {{19, 100 / 13}}},
        {"a loud tone reads 99", 1, Pcm(1, Tone(20, 30000)), {{1, 99 / 13}}},
        {"left and right cancelling",
         2,
         Pcm(2, [](int n, int c) { return c ? -(n * 37 % 20000) : n * 37 % 20000; }),
         {}},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.what);
        AudioBandBlock block;
        // The filler makes a band that was never written differ from the expected 0.
        std::memset(&block, 0x55, sizeof block);
        ASSERT_TRUE(ComputeBands(&block, c.pcm.data(), c.channels, 16, 48000, static_cast<long>(c.pcm.size())));
        EXPECT_EQ(block.Channels, c.channels);
        EXPECT_EQ(block.BitsPerSample, 16);
        EXPECT_EQ(block.SamplesPerSec, 48000);
        int expected[20] = {};
        for (auto [band, level] : c.bands) expected[band] = level;
        for (int b = 0; b < 20; ++b) EXPECT_EQ(block.Bands[b], expected[b]) << "band " << b;
    }
}

TEST(ComputeBands, AnalysesOnlyFiveHundredTwelveFramesOfSixteenBitMonoOrStereo) {
    const std::vector<BYTE> stereo = Pcm(2, Tone(30, 100));
    // Six channels at 512 frames hold more than enough bytes, so the channel count alone causes
    // the refusal.
    const std::vector<BYTE> six = Pcm(6, Tone(30, 100));
    struct Case {
        const char* what;
        const std::vector<BYTE>* pcm;
        int channels, bits;
        long length;
        bool analysed;
    };
    const Case cases[] = {
        {"stereo, 2047 bytes", &stereo, 2, 16, 2047, false},
        {"stereo, 2048 bytes", &stereo, 2, 16, 2048, true},
        {"mono, 1023 bytes", &stereo, 1, 16, 1023, false},
        {"mono, 1024 bytes", &stereo, 1, 16, 1024, true},
        {"8-bit", &stereo, 2, 8, 2048, false},
        {"24-bit", &stereo, 2, 24, 2048, false},
        {"six channels", &six, 6, 16, static_cast<long>(six.size()), false},
    };
    for (const Case& c : cases) {
        AudioBandBlock block{};
        // Bin 30 lies in band 2, so an analysed block must overwrite this 42 with 0, while a
        // refused one keeps it. The mono cases read the stereo bytes as mono, which also leaves
        // band 5 empty.
        block.Bands[5] = 42;
        EXPECT_EQ(ComputeBands(&block, c.pcm->data(), c.channels, c.bits, 44100, c.length), c.analysed) << c.what;
        EXPECT_EQ(block.Bands[5], c.analysed ? 0 : 42) << c.what;
        // A refused block still has the 0 it was initialised with.
        EXPECT_EQ(block.Channels, c.analysed ? c.channels : 0) << c.what;
    }
}

}  // namespace
