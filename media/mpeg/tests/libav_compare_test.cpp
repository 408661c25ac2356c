// Every picture of streams made by the ffmpeg program, decoded by us and by
// libavcodec: the planes agree within the rounding of two IDCTs.
#include <gtest/gtest.h>

#include "stream_support.h"
#include "testing/temp_dir.h"

namespace {

using mpeg_test::Compare;
using mpeg_test::DecodeWithLibav;
using mpeg_test::DecodeWithOurs;
using mpeg_test::MakeStream;

struct StreamCase {
    const char* name;
    const char* size;
    int frames;
    const char* args;
    const char* file;
};

const StreamCase kCases[] = {
    {"mpeg1_es", "176x144", 20, "-c:v mpeg1video -g 12 -bf 2 -q:v 4", "a.m1v"},
    {"mpeg1_program_stream", "176x144", 20, "-c:v mpeg1video -g 12 -bf 2 -q:v 4 -f mpeg", "a.mpg"},
    {"mpeg2_es_b_frames", "352x288", 20, "-c:v mpeg2video -g 12 -bf 2 -q:v 4", "a.m2v"},
    {"mpeg2_interlaced", "720x480", 12, "-c:v mpeg2video -g 12 -bf 2 -flags +ilme+ildct -top 1 -q:v 5", "a.m2v"},
    {"mpeg2_422", "352x288", 12, "-c:v mpeg2video -pix_fmt yuv422p -g 6 -bf 1 -q:v 4", "a.m2v"},
    {"mpeg2_alternate_scan_intra_vlc", "352x288", 12,
     "-c:v mpeg2video -alternate_scan 1 -intra_vlc 1 -g 6 -bf 2 -q:v 4", "a.m2v"},
    {"mpeg2_non_linear_dc10", "352x288", 12,
     "-c:v mpeg2video -non_linear_quant 1 -qmax 28 -dc 10 -g 6 -bf 2 -qscale:v 3", "a.m2v"},
    {"mpeg2_custom_matrices", "176x144", 12,
     "-c:v mpeg2video -g 6 -bf 1 -q:v 3 "
     "-intra_matrix 8,16,16,18,18,20,20,22,16,16,18,18,20,20,22,24,16,18,18,20,20,22,24,26,18,18,20,20,22,24,26,28,"
     "18,20,20,22,24,26,28,30,20,20,22,24,26,28,30,32,20,22,24,26,28,30,32,34,22,24,26,28,30,32,34,36 "
     "-inter_matrix 16,17,18,19,20,21,22,23,17,18,19,20,21,22,23,24,18,19,20,21,22,23,24,25,19,20,21,22,23,24,25,26,"
     "20,21,22,23,24,25,26,27,21,22,23,24,25,26,27,28,22,23,24,25,26,27,28,29,23,24,25,26,27,28,29,30",
     "a.m2v"},
    {"mpeg2_vob", "720x480", 12, "-c:v mpeg2video -g 12 -bf 2 -flags +ilme+ildct -q:v 5 -f vob", "a.vob"},
    {"mpeg2_dvd", "720x576", 10, "-c:v mpeg2video -g 12 -bf 2 -q:v 5 -f dvd", "a.vob"},
    {"mpeg2_timecode_display_ext", "352x288", 12,
     "-c:v mpeg2video -g 6 -bf 2 -q:v 4 -timecode 00:00:01:05 -seq_disp_ext always -color_primaries bt709 "
     "-color_trc bt709 -colorspace bt709",
     "a.m2v"},
};

class LibavCompare : public testing_support::TempDirTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(LibavCompare, EveryPictureMatchesTheReference) {
    const StreamCase& c = GetParam();
    const std::string path = tmp.file(c.file);
    ASSERT_TRUE(MakeStream(path, c.size, c.frames, c.args)) << c.args;
    auto reference = DecodeWithLibav(path);
    auto ours = DecodeWithOurs(path);
    ASSERT_EQ(reference.size(), static_cast<size_t>(c.frames));
    ASSERT_EQ(ours.size(), reference.size());
    for (size_t f = 0; f < ours.size(); ++f) {
        for (int p = 0; p < 3; ++p) {
            auto d = Compare(ours[f].planes[p], reference[f].planes[p]);
            EXPECT_LE(d.maxAbs, 2) << "frame " << f << " plane " << p;
            EXPECT_GE(d.psnr, 45.0) << "frame " << f << " plane " << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, LibavCompare, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Flat pictures carry DC coefficients only: both decoders are exact there.
class FlatStream : public testing_support::TempDirTest {};

TEST_F(FlatStream, FlatPicturesAreExact) {
    const std::string path = tmp.file("flat.m2v");
    ASSERT_TRUE(MakeStream(path, "176x144", 8, "-c:v mpeg2video -g 4 -bf 1 -q:v 2", "color=c=0x3080C0"));
    auto reference = DecodeWithLibav(path);
    auto ours = DecodeWithOurs(path);
    ASSERT_EQ(ours.size(), reference.size());
    ASSERT_FALSE(ours.empty());
    for (size_t f = 0; f < ours.size(); ++f) {
        for (int p = 0; p < 3; ++p) EXPECT_EQ(Compare(ours[f].planes[p], reference[f].planes[p]).maxAbs, 0);
    }
}

// A ring of 64 bytes wraps within nearly every block, so coefficient codes
// straddle the ring's end and the end of the held bytes: the pictures must
// not change with the ring size.
class SmallRing : public testing_support::TempDirTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(SmallRing, PicturesMatchTheLargeRing) {
    const StreamCase& c = GetParam();
    const std::string path = tmp.file(c.file);
    ASSERT_TRUE(MakeStream(path, c.size, c.frames, c.args)) << c.args;
    auto large = DecodeWithOurs(path, 2048);
    auto small = DecodeWithOurs(path, 64);
    ASSERT_EQ(large.size(), static_cast<size_t>(c.frames));
    ASSERT_EQ(small.size(), large.size());
    for (size_t f = 0; f < small.size(); ++f) {
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(Compare(small[f].planes[p], large[f].planes[p]).maxAbs, 0) << f << " " << p;
    }
}

// Fine quantisers give many escape codes, long ones in MPEG-1; the coarsest
// give weights large enough for the saturation tests of the fast paths;
// interlaced pictures take field DCT, field motion and skipped macroblocks.
const StreamCase kSmallRingCases[] = {
    {"mpeg1_escapes", "176x144", 6, "-c:v mpeg1video -g 3 -bf 1 -q:v 1", "a.m1v"},
    {"mpeg2_escapes", "176x144", 6, "-c:v mpeg2video -g 3 -bf 1 -q:v 1 -intra_vlc 1", "a.m2v"},
    {"mpeg2_coarse", "176x144", 6, "-c:v mpeg2video -g 3 -bf 1 -qmin 31 -q:v 31", "a.m2v"},
    {"mpeg2_interlaced", "352x288", 6, "-c:v mpeg2video -g 6 -bf 2 -flags +ilme+ildct -q:v 3", "a.m2v"},
};

INSTANTIATE_TEST_SUITE_P(Streams, SmallRing, ::testing::ValuesIn(kSmallRingCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}  // namespace
