// The inverse DCTs: the IEEE 1180 accuracy procedure for the integer
// transform against the reference, the eight-lane kernel against the scalar
// one, and the saturation with mismatch control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "decoder_state.h"
#include "mpeg/picture_decoder.h"

namespace {

// The forward DCT in double precision, for making test blocks.
void ForwardDct(const int in[64], double out[64]) {
    // Basis table shared by all calls and filled on the first one. Entry [u][x] is the orthonormal
    // weight of sample x in frequency u, so the transform keeps this scale: 64 samples of 128 give
    // a DC of 64 * 128 / 8 = 1024.
    static double c[8][8];
    static bool ready = false;
    if (!ready) {
        for (int u = 0; u < 8; ++u) {
            for (int x = 0; x < 8; ++x)
                c[u][x] = 0.5 * (u == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * x + 1) * u * M_PI / 16);
        }
        ready = true;
    }
    // The 2-D transform is separable: rows go first into tmp, indexed by row y and horizontal
    // frequency u, then each column of tmp is transformed into out, with v the vertical frequency.
    double tmp[64];
    for (int y = 0; y < 8; ++y) {
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int x = 0; x < 8; ++x) sum += c[u][x] * in[8 * y + x];
            tmp[8 * y + u] = sum;
        }
    }
    for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
            double sum = 0;
            for (int y = 0; y < 8; ++y) sum += c[v][y] * tmp[8 * y + u];
            out[8 * v + u] = sum;
        }
    }
}

// IEEE 1180: random pixel blocks in [-low, high], forward transform, rounded
// and clamped coefficients; the tested IDCT against the reference.
void RunIeee1180(int low, int high, int sign) {
    MpegPictureDecoder reference;
    reference.idctSelector = 0;
    // The procedure's own generator.
    long randx = 1;
    // Returns an integer in [-l, h], both ends included, since x stays below 1. The product can
    // reach about 4.7e18, so long has to be 64 bits wide. With l = 256 and h = 255 the first call
    // gives randx 1103527590, x about 0.2569, i = 131 and the result -125.
    auto next = [&](long l, long h) {
        randx = (randx * 1103515245 + 12345) % 4294967296L;
        double x = static_cast<double>(randx) / 4294967296.0;
        long i = static_cast<long>(x * (l + h + 1));
        return i - l;
    };
    const int blocks = 10000;
    // Kept per block position: err sums signed differences and shows bias, sq sums squares and
    // shows spread.
    double err[64] = {}, sq[64] = {};
    int peak = 0;
    for (int b = 0; b < blocks; ++b) {
        int pixels[64];
        for (int i = 0; i < 64; ++i) pixels[i] = static_cast<int>(next(low, high)) * sign;
        double coef[64];
        ForwardDct(pixels, coef);
        int16_t a[64], r[64];
        // Rounds to the nearest integer and clamps to the 12-bit coefficient range. The clamp
        // matters for the 300 range, where a flat block of 300 has a DC of 2400. Both transforms
        // get the same clamped values, so clamping does not count as error.
        for (int i = 0; i < 64; ++i) {
            double c = std::floor(coef[i] + 0.5);
            c = std::max(-2048.0, std::min(2047.0, c));
            a[i] = r[i] = static_cast<int16_t>(c);
        }
        MpegPictureDecoder::IdctInteger(a);
        reference.IdctReference(r);
        for (int i = 0; i < 64; ++i) {
            int e = a[i] - r[i];
            peak = std::max(peak, std::abs(e));
            err[i] += e;
            sq[i] += e * e;
        }
    }
    // With a peak of 1 each differing sample adds exactly 1 to sq, so the limits can be read as
    // counts: at most 600 of the 10000 blocks may differ at one position, and at most 12800 of all
    // 640000 samples. Signed errors of different positions can cancel in totalErr, which is why
    // each position also has its own bound of 0.015.
    EXPECT_LE(peak, 1);
    double totalErr = 0, totalSq = 0;
    for (int i = 0; i < 64; ++i) {
        EXPECT_LE(sq[i] / blocks, 0.06) << i;
        EXPECT_LE(std::fabs(err[i]) / blocks, 0.015) << i;
        totalErr += err[i];
        totalSq += sq[i];
    }
    EXPECT_LE(totalSq / (64.0 * blocks), 0.02);
    EXPECT_LE(std::fabs(totalErr) / (64.0 * blocks), 0.0015);
}

// The generator restarts at 1 in each run, so a negated run sees the same pixels as its partner
// with the sign flipped; an asymmetry in rounding shows up between the two.
TEST(MpegIdct, Ieee1180Range256) { RunIeee1180(256, 255, 1); }
TEST(MpegIdct, Ieee1180Range256Negated) { RunIeee1180(256, 255, -1); }
TEST(MpegIdct, Ieee1180Range5) { RunIeee1180(5, 5, 1); }
TEST(MpegIdct, Ieee1180Range5Negated) { RunIeee1180(5, 5, -1); }
TEST(MpegIdct, Ieee1180Range300) { RunIeee1180(300, 300, 1); }
TEST(MpegIdct, Ieee1180Range300Negated) { RunIeee1180(300, 300, -1); }

TEST(MpegIdct, ZeroInputGivesZero) {
    int16_t block[64] = {};
    MpegPictureDecoder::IdctInteger(block);
    for (int v : block) EXPECT_EQ(v, 0);
}

// A lone DC spreads evenly as DC / 8, here 1024 / 8 = 128, with no rounding involved.
TEST(MpegIdct, DcOf1024GivesEveryBlockSample128) {
    int16_t block[64] = {1024};
    MpegPictureDecoder::IdctInteger(block);
    for (int v : block) EXPECT_EQ(v, 128);
}

// Sparse realistic blocks, dense ones, and extremes beyond the 32-bit paths,
// in turn by round.
void RandomBlock(std::mt19937& rng, int round, int16_t block[64]) {
    std::fill(block, block + 64, int16_t{0});
    const int range = round % 4 == 0 ? 2048 : (round % 4 == 1 ? 300 : 40);
    // Between 1 and 64 draws; a position drawn twice keeps the later value, so fewer coefficients
    // than count may be set.
    const int count = static_cast<int>(rng() % 64) + 1;
    std::uniform_int_distribution<int> value(-range, range - 1);
    for (int i = 0; i < count; ++i) block[rng() % 64] = static_cast<int16_t>(value(rng));
}

TEST(MpegIdct, LaneKernelEqualsScalarKernelByteForByte) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20000; ++round) {
        int16_t a[64], b[64];
        RandomBlock(rng, round, a);
        // The transforms work in place, so the second kernel needs its own copy of the input.
        std::memcpy(b, a, sizeof a);
        MpegPictureDecoder::IdctIntegerLanes(a);
        MpegPictureDecoder::IdctIntegerScalar(b);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << round;
    }
}

TEST(MpegIdct, Avx2KernelEqualsScalarKernelByteForByte) {
    int16_t probe[64] = {};
    // The kernel reports through its return value whether it ran; a zero block is enough to ask,
    // and without AVX2 the test is skipped rather than failed.
    if (!MpegIdctIntegerAvx2(probe)) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(13);
    for (int round = 0; round < 20000; ++round) {
        int16_t a[64], b[64];
        RandomBlock(rng, round, a);
        std::memcpy(b, a, sizeof a);
        ASSERT_TRUE(MpegIdctIntegerAvx2(a));
        MpegPictureDecoder::IdctIntegerScalar(b);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << round;
    }
}

// The transforms that write straight into the picture, against the scalar
// transform followed by the scalar store or add, on rows 24 bytes apart.
TEST(MpegIdct, PutAndAddKernelsEqualTheScalarDefinitionByteForByte) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> sample(0, 255);
    for (int round = 0; round < 20000; ++round) {
        int16_t block[64] = {};
        int range = round % 4 == 0 ? 2048 : (round % 4 == 1 ? 300 : 40);
        int count = static_cast<int>(rng() % 64) + 1;
        std::uniform_int_distribution<int> value(-range, range - 1);
        for (int i = 0; i < count; ++i) block[rng() % 64] = static_cast<int16_t>(value(rng));
        // Both kernels see every range, the widest included: its transforms
        // leave -256..255, where the kernels saturate.
        const bool add = (round / 4) % 2 != 0;
        BYTE expected[8 * 24], actual[8 * 24];
        // Both pictures start with the same random bytes. They are the prediction for add, and
        // since the whole buffer is compared later, they also expose a write outside the 8x8
        // target. The offset of 3 makes the rows unaligned; the last one ends at byte 7 * 24 + 3 +
        // 7 = 178 of 192.
        for (BYTE& v : expected) v = static_cast<BYTE>(sample(rng));
        std::memcpy(actual, expected, sizeof expected);
        int16_t a[64], b[64];
        std::memcpy(a, block, sizeof block);
        std::memcpy(b, block, sizeof block);
        if (add) {
            MpegIdctIntegerAddScalar(a, expected + 3, 24);
            MpegIdctIntegerAdd(b, actual + 3, 24);
        } else {
            MpegIdctIntegerPutScalar(a, expected + 3, 24);
            MpegIdctIntegerPut(b, actual + 3, 24);
        }
        ASSERT_EQ(std::memcmp(expected, actual, sizeof expected), 0) << "round " << round << (add ? " add" : " put");
    }
}

TEST(MpegIdct, DcOnlyPutAndAddEqualTheScalarDefinitionByteForByte) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> sample(0, 255);
    // Covers the whole 12-bit DC range, with position 63 both clear and set as mismatch control
    // can leave it, for put and add alike.
    for (int dc = -2048; dc <= 2047; ++dc) {
        for (int16_t last : {0, 1}) {
            for (bool add : {false, true}) {
                int16_t block[64] = {};
                block[0] = static_cast<int16_t>(dc);
                block[63] = last;
                BYTE expected[8 * 16], actual[8 * 16];
                for (BYTE& v : expected) v = static_cast<BYTE>(sample(rng));
                std::memcpy(actual, expected, sizeof expected);
                if (add) {
                    MpegIdctDcOnlyAddScalar(block, expected + 5, 16);
                    MpegIdctDcOnlyAdd(block, actual + 5, 16);
                } else {
                    MpegIdctDcOnlyPutScalar(block, expected + 5, 16);
                    MpegIdctDcOnlyPut(block, actual + 5, 16);
                }
                ASSERT_EQ(std::memcmp(expected, actual, sizeof expected), 0)
                    << "dc " << dc << " last " << last << (add ? " add" : " put");
            }
        }
    }
}

TEST(MpegIdct, DcOnlyShortcutEqualsTheFullTransform) {
    // Every DC value, with and without the mismatch-control bit in the last position.
    for (int dc = -2048; dc <= 2047; ++dc) {
        for (int16_t last : {0, 1}) {
            int16_t shortcut[64] = {}, full[64] = {};
            // The last coefficient cannot be ignored: in exact arithmetic a 1 there moves a sample
            // by up to about 0.24. A DC of 4 gives 0.5 everywhere, so that small shift decides
            // which way a sample rounds.
            shortcut[0] = full[0] = static_cast<int16_t>(dc);
            shortcut[63] = full[63] = last;
            MpegIdctDcOnly(shortcut);
            MpegPictureDecoder::IdctIntegerScalar(full);
            ASSERT_EQ(std::memcmp(shortcut, full, sizeof full), 0) << "dc " << dc << " last " << last;
        }
    }
}

TEST(MpegIdct, ExtremeBlocksStayInRange) {
    int16_t block[64];
    // 37 is odd, so the product has the parity of i: even positions get -2048 and odd ones 2047.
    for (int i = 0; i < 64; ++i) block[i] = static_cast<int16_t>((i * 37) % 2 ? 2047 : -2048);
    MpegPictureDecoder::IdctInteger(block);
    for (int v : block) {
        EXPECT_GE(v, -256);
        EXPECT_LE(v, 255);
    }
}

TEST(MpegSaturate, MismatchControlByParity) {
    struct Case {
        int value;
        int expected63;
    } cases[] = {{1, 0}, {2, 1}, {-2, 1}, {5000, 0}, {-5000, 1}};  // clamped to 2047 (odd) and -2048 (even)
    for (const Case& c : cases) {
        int16_t block[64] = {};
        block[5] = static_cast<int16_t>(c.value);
        MpegPictureDecoder::SaturateBlock(block);
        EXPECT_EQ(block[63], c.expected63) << c.value;
        EXPECT_LE(block[5], 2047);
    }
}

}  // namespace
