// Coefficients that dequantise beyond 2047 or below -2048 are saturated, in
// short codes, long codes and both kinds of block alike: a hand-built stream
// with the largest weights and quantiser, checked against pictures computed
// here from the saturated coefficients with the exact transform. (libavcodec
// leaves such coefficients unsaturated, so it cannot be the reference here.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bit_writer.h"
#include "stream_support.h"
#include "testing/temp_dir.h"

namespace {

using mpeg_test::BitWriter;
using mpeg_test::DecodeWithOurs;
using mpeg_test::Frame;

constexpr int kWidth = 32, kHeight = 16;  // two macroblocks

// A picture with its one slice at quantiser_scale_code 31 (62).
void PutSaturatingPicture(BitWriter& w, int temporalReference, bool predicted) {
    mpeg_test::PutPicture(w, temporalReference, predicted ? mpeg_test::kPredictedPicture : mpeg_test::kIntraPicture,
                          predicted ? 0x11FF : 0xFFFF);
    mpeg_test::PutSlice(w, 0, 31);
}

// One coded luma block of the stream: its codes after the DC (intra) and
// the one coefficient they leave at raster position 1 once saturated.
struct CodedBlock {
    int picture, macroblock, block;
    const char* codes;
    int coefficient;
};

const CodedBlock kCodedBlocks[] = {
    // Intra, weight 255 * 62: level * 15810 >> 4.
    {0, 0, 0, "0000 1100", 2047},         // run 0, level 4, short: 3952
    {0, 0, 1, "0000 1101", -2048},        // run 0, level -4, short
    {0, 0, 2, "0000 0001 1101 0", 2047},  // run 0, level 8, long: 7905
    // Non-intra: (2 * level + 1) * 15810 >> 5, just beyond the range.
    {1, 0, 0, "0001 100", 2047},   // run 1, level 2, short: 2470
    {1, 1, 0, "0001 101", -2048},  // run 1, level -2
};

std::vector<uint8_t> SaturatingStream() {
    BitWriter w;
    // Every weight 255 (the intra DC's is fixed at 8): with quantiser_scale
    // 62 even short codes go far beyond 2047.
    mpeg_test::PutSequence(w, kWidth, kHeight, true, 255);
    mpeg_test::PutGroup(w);
    // I picture: every block its DC (128) and some a coefficient of the table.
    PutSaturatingPicture(w, 0, false);
    for (int mb = 0; mb < 2; ++mb) {
        w.Code("1");  // macroblock_address_increment 1
        w.Code("1");  // macroblock_type: intra
        for (int b = 0; b < 6; ++b) {
            w.Code(b < 4 ? "100" : "00");  // dct_dc_size 0
            for (const CodedBlock& c : kCodedBlocks) {
                if (c.picture == 0 && c.macroblock == mb && c.block == b) w.Code(c.codes);
            }
            w.Code("10");  // end of block
        }
    }
    // P picture: the first luma block of each macroblock coded over a
    // zero-vector prediction.
    PutSaturatingPicture(w, 1, true);
    for (int mb = 0; mb < 2; ++mb) {
        w.Code("1");     // macroblock_address_increment 1
        w.Code("01");    // macroblock_type: coded, no motion compensation
        w.Code("1010");  // coded_block_pattern 32: block 0
        for (const CodedBlock& c : kCodedBlocks) {
            if (c.picture == 1 && c.macroblock == mb) w.Code(c.codes);
        }
        w.Code("10");  // end of block
    }
    w.StartCode(0xB7);
    return w.bytes;
}

// The exact inverse transform of one block, added to `samples` (8x8 at the
// given stride) and rounded and clipped.
void AddExactBlock(const double (&f)[8][8], uint8_t* samples, int stride) {
    const double pi = std::acos(-1.0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            double sum = 0.0;
            for (int v = 0; v < 8; ++v) {
                for (int u = 0; u < 8; ++u) {
                    const double cu = u == 0 ? std::sqrt(0.5) : 1.0, cv = v == 0 ? std::sqrt(0.5) : 1.0;
                    sum +=
                        cu * cv * f[v][u] * std::cos((2 * x + 1) * u * pi / 16) * std::cos((2 * y + 1) * v * pi / 16);
                }
            }
            const double value = samples[y * stride + x] + sum / 4.0;
            samples[y * stride + x] = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
        }
    }
}

// The luma of both pictures from the saturated coefficients, with mismatch
// control (an even coefficient sum toggles the last coefficient).
std::vector<std::vector<uint8_t>> ExpectedLuma() {
    std::vector<std::vector<uint8_t>> luma(2, std::vector<uint8_t>(kWidth * kHeight, 0));
    for (int picture = 0; picture < 2; ++picture) {
        if (picture == 1) luma[1] = luma[0];  // the zero-vector prediction
        for (int mb = 0; mb < 2; ++mb) {
            for (int b = 0; b < 4; ++b) {
                double f[8][8] = {};
                bool coded = picture == 0;
                if (picture == 0) f[0][0] = 1024.0;  // intra DC 128
                for (const CodedBlock& c : kCodedBlocks) {
                    if (c.picture == picture && c.macroblock == mb && c.block == b) {
                        f[0][1] = c.coefficient;
                        coded = true;
                    }
                }
                if (!coded) continue;
                const long sum = std::lround(f[0][0] + f[0][1]);
                if (sum % 2 == 0) f[7][7] = 1.0;
                uint8_t* at = luma[picture].data() + (b >> 1) * 8 * kWidth + mb * 16 + (b & 1) * 8;
                AddExactBlock(f, at, kWidth);
            }
        }
    }
    return luma;
}

class Saturation : public testing_support::TempDirTest {};

TEST_F(Saturation, CoefficientsBeyondTheRangeAreSaturated) {
    const std::string path = tmp.file("saturating.m2v");
    const std::vector<uint8_t> stream = SaturatingStream();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(stream.data(), 1, stream.size(), f), stream.size());
    std::fclose(f);

    const auto expected = ExpectedLuma();
    // A ring of 64 bytes sends most codes through the reader rather than the
    // decoder's own bit cache: both ways must saturate alike.
    for (int ring : {2048, 64}) {
        const std::vector<Frame> ours = DecodeWithOurs(path, ring);
        ASSERT_EQ(ours.size(), 2u) << ring;
        for (size_t p = 0; p < ours.size(); ++p) {
            const std::vector<uint8_t>& got = ours[p].planes[0].data;
            ASSERT_EQ(got.size(), expected[p].size());
            int worst = 0;
            for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - expected[p][i]));
            EXPECT_LE(worst, 1) << "ring " << ring << " picture " << p;
        }
    }
}

}  // namespace
