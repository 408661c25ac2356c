// Spatially scalable P and B pictures, from an enhancement layer written here
// bit by bit: 32x32 over a flat 16x16 lower layer given by the test. Each
// macroblock uses another kind of macroblock_type, so that the picture shows
// which prediction each one got: the upsampled lower layer alone, intra, the
// lower layer averaged with a temporal prediction, or temporal alone.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bit_writer.h"
#include "mpeg/video_decoder.h"
#include "testing/temp_dir.h"

using namespace mpeg_status;

namespace {

using mpeg_test::BitWriter;

constexpr int kSize = 32, kLower = 16;
constexpr int kLowerY = 100, kLowerCb = 110, kLowerCr = 120;
constexpr int kIntra[3] = {200, 60, 220};

void SequenceHeaders(BitWriter& w) {
    mpeg_test::PutSequence(w, kSize, kSize);
    w.StartCode(0xB5);  // sequence scalable extension
    w.Put(5, 4);
    w.Put(1, 2);  // spatial scalability
    w.Put(1, 4);  // layer_id
    w.Put(kLower, 14);
    w.Put(1, 1);
    w.Put(kLower, 14);
    w.Put(1, 5);  // horizontal factors: the lower layer is upsampled 2:1
    w.Put(2, 5);
    w.Put(1, 5);  // vertical factors
    w.Put(2, 5);
}

void PictureHeaders(BitWriter& w, int temporalReference, int type) {
    mpeg_test::PutPicture(w, temporalReference, static_cast<mpeg_test::PictureType>(type), type == 3 ? 0x1111 : 0x11FF);
    w.StartCode(0xB5);  // picture spatial scalable extension
    w.Put(9, 4);
    w.Put(0, 10);  // lower_layer_temporal_reference
    w.Put(1, 1);
    w.Put(0, 15);  // horizontal offset
    w.Put(1, 1);
    w.Put(0, 15);  // vertical offset
    w.Put(0, 2);   // weight code table 0: a weight code never follows
    w.Put(1, 1);   // lower layer progressive
    w.Put(0, 1);
}

void IntraBlocks(BitWriter& w) {
    // dct_dc_size and differential from the predictor reset to 128, then end of block.
    for (int b = 0; b < 6; ++b) {
        const int cc = b < 4 ? 0 : b - 3;
        mpeg_test::PutDc(w, kIntra[cc] - 128, cc != 0);
        w.Code("10");
    }
}

// Four macroblocks in two slices; `types` gives each its macroblock_type and
// the motion codes that follow it.
void Slices(BitWriter& w, const char* const (&macroblocks)[4], bool intraAt1) {
    for (int row = 0; row < 2; ++row) {
        mpeg_test::PutSlice(w, row);
        for (int col = 0; col < 2; ++col) {
            const int mb = 2 * row + col;
            w.Code("1");  // macroblock_address_increment
            w.Code(macroblocks[mb]);
            if (intraAt1 && mb == 1) IntraBlocks(w);
        }
    }
}

std::vector<uint8_t> SpatialStream() {
    BitWriter w;
    SequenceHeaders(w);
    // P: lower layer only (class 4); intra; no motion compensation with the
    // weight code flag (weights 1/2, 1/2 with table 0); motion compensated,
    // not coded (class 0): forward vectors 0 and 0.
    PictureHeaders(w, 1, 2);
    Slices(w, {"0000 011", "0000 111", "0001 10", "0010 1 1"}, true);
    // B: lower layer only; intra; backward with the weight code flag; both
    // directions (class 0).
    PictureHeaders(w, 0, 3);
    Slices(w, {"0000 0111 0", "0000 110", "0001 10 1 1", "10 1 1 1 1"}, true);
    w.StartCode(0xB7);
    return w.bytes;
}

// One sample from the middle of macroblock `mb` of a plane.
int Sample(const MpegPictureDecoder& pd, int cc, int mb) {
    const int scale = cc == 0 ? 1 : 2;
    const int stride = kSize / scale;
    const int x = (16 * (mb % 2) + 5) / scale, y = (16 * (mb / 2) + 7) / scale;
    return pd.currentFrame.plane[cc][y * stride + x];
}

TEST(MpegSpatialScalability, PredictedAndBidirectionalPicturesDecodeWithTheLowerLayer) {
    testing_support::TempDir tmp;
    const std::string path = tmp.file("spatial.m2v");
    const std::vector<uint8_t> bytes = SpatialStream();
    testing_support::TempDir::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    MpegVideoDecoder d;
    ASSERT_EQ(d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    MpegPictureDecoder& pd = d.pictureDecoder;

    std::vector<BYTE> y(kLower * kLower, kLowerY), cb(kLower * kLower / 4, kLowerCb), cr(kLower * kLower / 4, kLowerCr);
    MpegPlanes lower;
    lower.plane[0] = y.data();
    lower.plane[1] = cb.data();
    lower.plane[2] = cr.data();

    // The P picture goes to the backward frame; its reference is the black
    // frame the store starts with (16, 128, 128).
    ASSERT_EQ(d.headers[0]->picture_coding_type, 2);
    std::swap(pd.forwardFrame, pd.backwardFrame);
    ASSERT_EQ(pd.DecodePictureWithLowerLayer(&lower, kLower, kLower / 2), kOk);
    const int expectedP[3][4] = {
        {kLowerY, kIntra[0], (kLowerY + 16 + 1) / 2, 16},
        {kLowerCb, kIntra[1], (kLowerCb + 128 + 1) / 2, 128},
        {kLowerCr, kIntra[2], (kLowerCr + 128 + 1) / 2, 128},
    };
    for (int cc = 0; cc < 3; ++cc) {
        for (int mb = 0; mb < 4; ++mb)
            EXPECT_EQ(Sample(pd, cc, mb), expectedP[cc][mb]) << "P, plane " << cc << ", macroblock " << mb;
    }

    // The B picture predicts backward from the P picture, forward from black.
    ASSERT_EQ(d.baseStream->NextPicture(), kOk);
    ASSERT_EQ(d.headers[0]->picture_coding_type, 3);
    ASSERT_EQ(pd.DecodePictureWithLowerLayer(&lower, kLower, kLower / 2), kOk);
    for (int cc = 0; cc < 3; ++cc) {
        const int lowerValue = cc == 0 ? kLowerY : (cc == 1 ? kLowerCb : kLowerCr);
        const int expectedB[4] = {lowerValue, kIntra[cc], (lowerValue + expectedP[cc][2] + 1) / 2,
                                  (expectedP[cc][3] + (cc == 0 ? 16 : 128) + 1) / 2};
        for (int mb = 0; mb < 4; ++mb)
            EXPECT_EQ(Sample(pd, cc, mb), expectedB[mb]) << "B, plane " << cc << ", macroblock " << mb;
    }
}

// The spatially scalable macroblock types open paths (weight codes, spatial
// prediction classes) that the other hostile streams do not reach: damaged
// copies of the stream above must decode or fail, never crash. Run this in
// the sanitizer build too.
TEST(MpegSpatialScalability, DamagedStreamsAreSurvived) {
    testing_support::TempDir tmp;
    const std::string path = tmp.file("damaged.m2v");
    const std::vector<uint8_t> good = SpatialStream();
    std::vector<BYTE> y(kLower * kLower, kLowerY), cb(kLower * kLower / 4, kLowerCb), cr(kLower * kLower / 4, kLowerCr);
    MpegPlanes lower;
    lower.plane[0] = y.data();
    lower.plane[1] = cb.data();
    lower.plane[2] = cr.data();
    std::mt19937 rng(5);
    for (int mutant = 0; mutant < 300; ++mutant) {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int f = 0; f < flips; ++f) {
            // Past the sequence headers, so that most mutants still open.
            const size_t at = 40 + rng() % (bytes.size() - 40);
            bytes[at] = static_cast<uint8_t>(bytes[at] ^ (1u << (rng() % 8)));
        }
        testing_support::TempDir::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        MpegVideoDecoder d;
        if (d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048) != kOk) continue;
        for (int picture = 0; picture < 3; ++picture) {
            d.pictureDecoder.DecodePictureWithLowerLayer(&lower, kLower, kLower / 2);
            if (d.baseStream->NextPicture() != kOk) break;
        }
    }
}

}  // namespace
