// Skipped macroblocks take over the prediction of the macroblock before
// them. A B picture whose rows each hold a coded macroblock, two skipped ones
// and a coded one must decode exactly as the same picture with all four
// coded alike: whole runs are predicted at once where they can be (copies
// of rows, for vectors of whole samples that stay inside the reference) and
// macroblock by macroblock where not (half samples, averaging, vectors that
// the placement clamps at the picture's edges).
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "bit_writer.h"
#include "stream_support.h"
#include "testing/temp_dir.h"

namespace {

using mpeg_test::BitWriter;
using mpeg_test::DecodeWithOurs;
using mpeg_test::Frame;

constexpr int kWidth = 64, kHeight = 32;  // 4 x 2 macroblocks
constexpr int kFCode = 3;                 // vectors of -64..63 half samples

// An intra picture of flat blocks, each of its own value, so that every
// displacement shows.
void PutIntraPicture(BitWriter& w, int temporalReference, int seed) {
    mpeg_test::PutPicture(w, temporalReference, mpeg_test::kIntraPicture, 0xFFFF);
    for (int row = 0; row < kHeight / 16; ++row) {
        mpeg_test::PutSlice(w, row);
        int pred[3] = {128, 128, 128};
        for (int mb = 0; mb < kWidth / 16; ++mb) {
            w.Code("1");  // macroblock_address_increment 1
            w.Code("1");  // macroblock_type: intra
            for (int b = 0; b < 6; ++b) {
                const int cc = b < 4 ? 0 : b - 3;
                const int value = 20 + (seed * 7 + (row * 4 + mb) * 37 + b * 53) % 215;
                mpeg_test::PutDc(w, value - pred[cc], cc != 0);
                pred[cc] = value;
                w.Code("10");  // end of block
            }
        }
    }
}

// One motion vector component, as a difference from its predictor.
void PutMotionComponent(BitWriter& w, int delta) {
    static const char* codes[] = {"1",
                                  "01",
                                  "001",
                                  "0001",
                                  "0000 11",
                                  "0000 101",
                                  "0000 100",
                                  "0000 011",
                                  "0000 0101 1",
                                  "0000 0101 0",
                                  "0000 0100 1",
                                  "0000 0100 01",
                                  "0000 0100 00",
                                  "0000 0011 11",
                                  "0000 0011 10",
                                  "0000 0011 01",
                                  "0000 0011 00"};
    constexpr int r = kFCode - 1;
    if (delta == 0) {
        w.Code(codes[0]);
        return;
    }
    const int magnitude = delta < 0 ? -delta : delta;
    w.Code(codes[((magnitude - 1) >> r) + 1]);
    w.Put(delta < 0 ? 1 : 0, 1);
    w.Put(static_cast<uint32_t>((magnitude - 1) & ((1 << r) - 1)), r);
}

struct Vector {
    int x, y;
};

struct RunCase {
    const char* name;
    bool forward, backward;
    Vector forwardVector, backwardVector;
};

// A B picture: per row, macroblock 0 and 3 coded with the case's vectors
// (not coded residuals) and, unless `skip` is off, 1 and 2 skipped.
void PutBidirectionalPicture(BitWriter& w, const RunCase& c, bool skip) {
    mpeg_test::PutPicture(w, 1, mpeg_test::kBidirectionalPicture, 0x1111 * kFCode);
    const char* type = c.forward && c.backward ? "10" : (c.forward ? "0010" : "010");
    for (int row = 0; row < kHeight / 16; ++row) {
        mpeg_test::PutSlice(w, row);
        for (int mb = 0; mb < kWidth / 16; ++mb) {
            if (skip && (mb == 1 || mb == 2)) continue;
            w.Code(skip && mb == 3 ? "010" : "1");  // macroblock_address_increment 3 or 1
            w.Code(type);
            const bool first = mb == 0;  // the predictors restart with each slice
            if (c.forward) {
                PutMotionComponent(w, first ? c.forwardVector.x : 0);
                PutMotionComponent(w, first ? c.forwardVector.y : 0);
            }
            if (c.backward) {
                PutMotionComponent(w, first ? c.backwardVector.x : 0);
                PutMotionComponent(w, first ? c.backwardVector.y : 0);
            }
        }
    }
}

std::vector<uint8_t> Stream(const RunCase& c, bool skip) {
    BitWriter w;
    mpeg_test::PutSequence(w, kWidth, kHeight);
    mpeg_test::PutGroup(w);
    PutIntraPicture(w, 0, 1);
    PutIntraPicture(w, 2, 2);
    PutBidirectionalPicture(w, c, skip);
    w.StartCode(0xB7);
    return w.bytes;
}

const RunCase kRunCases[] = {
    {"zero_forward", true, false, {0, 0}, {0, 0}},
    {"zero_backward", false, true, {0, 0}, {0, 0}},
    {"whole_samples_inside", true, false, {-16, 4}, {0, 0}},
    {"whole_samples_past_the_bottom", true, false, {12, 8}, {0, 0}},
    {"whole_samples_past_the_top", false, true, {0, 0}, {-4, -32}},
    {"whole_samples_past_the_left", true, false, {-48, 0}, {0, 0}},
    {"whole_samples_past_the_right", true, false, {48, 0}, {0, 0}},
    {"half_sample_luma", true, false, {2, 0}, {0, 0}},
    {"half_sample_chroma", true, false, {6, -4}, {0, 0}},
    {"averaged", true, true, {0, 0}, {4, 4}},
};

class SkippedRuns : public testing_support::TempDirTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(SkippedRuns, DecodeAsTheSameMacroblocksCoded) {
    const RunCase& c = GetParam();
    std::vector<std::vector<Frame>> decoded;
    for (bool skip : {true, false}) {
        const std::string path = tmp.file(skip ? "skipped.m2v" : "coded.m2v");
        const std::vector<uint8_t> stream = Stream(c, skip);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(stream.data(), 1, stream.size(), f), stream.size());
        std::fclose(f);
        decoded.push_back(DecodeWithOurs(path));
    }
    ASSERT_EQ(decoded[0].size(), 3u);
    ASSERT_EQ(decoded[1].size(), 3u);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(decoded[0][1].planes[p].data, decoded[1][1].planes[p].data) << "plane " << p;
    // The B picture was decoded: a zero vector in one direction copies that
    // reference, anything else makes a picture of its own.
    const std::vector<uint8_t>& picture = decoded[0][1].planes[0].data;
    const bool zero =
        c.forwardVector.x == 0 && c.forwardVector.y == 0 && c.backwardVector.x == 0 && c.backwardVector.y == 0;
    if (zero && !c.backward) {
        EXPECT_EQ(picture, decoded[0][0].planes[0].data);
    } else if (zero && !c.forward) {
        EXPECT_EQ(picture, decoded[0][2].planes[0].data);
    } else {
        EXPECT_NE(picture, decoded[0][0].planes[0].data);
        EXPECT_NE(picture, decoded[0][2].planes[0].data);
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, SkippedRuns, ::testing::ValuesIn(kRunCases),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
