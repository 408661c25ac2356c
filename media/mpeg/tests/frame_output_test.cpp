// Frame output: sizes of every output type, image headers, exact black and
// white through every coefficient row, and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "mpeg/video_decoder.h"
#include "stream_support.h"
#include "testing/temp_dir.h"

using namespace mpeg_status;
using mpeg_test::MakeStream;

namespace {

// A BYTE promotes to signed int, so the top byte is widened to uint32_t before its shift: a value
// of 0x80 or more moved up 24 bits would not fit an int. The lower three bytes cannot reach the
// sign bit.
uint32_t Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

class MpegOutput : public testing_support::TempDirTest {
protected:
    // Writes a two-frame stream of the given size, opens it and decodes its first picture, so a
    // test can ask for output straight away. The checks are EXPECT, not ASSERT, because a function
    // that returns a value cannot use ASSERT; after a failure the caller still gets a decoder,
    // perhaps one that never opened.
    std::unique_ptr<MpegVideoDecoder> OpenDecoded(const std::string& name, const std::string& size,
                                                  const std::string& args, const std::string& source = "testsrc2") {
        const std::string path = tmp.file(name);
        EXPECT_TRUE(MakeStream(path, size, 2, args, source));
        auto d = std::make_unique<MpegVideoDecoder>();
        EXPECT_EQ(d->Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
        EXPECT_EQ(d->pictureDecoder.DecodePicture(), kOk);
        return d;
    }
};

// The expected sizes follow from the chroma format and the header. 4:2:0 halves both chroma
// dimensions (88x72), while 4:2:2 halves only the width (88x144). A bitmap adds 54 bytes of header
// and a TGA 18. At width 176 a bitmap row is 528 bytes, already a multiple of four, so no padding
// enters the totals.
TEST_F(MpegOutput, SizeTable) {
    struct Case {
        const char* pixFmt;
        const char* flags;
        int type;
        int width, height;
        DWORD bytes;
    } cases[] = {
        {"yuv420p", "", kOutputY, 176, 144, 176 * 144},
        {"yuv420p", "", kOutputCb, 88, 72, 88 * 72},
        {"yuv420p", "", kOutputCr, 88, 72, 88 * 72},
        {"yuv420p", "", kOutputBitmap, 176, 144, 3 * 176 * 144 + 54},
        {"yuv420p", "", kOutputTga, 176, 144, 3 * 176 * 144 + 18},
        {"yuv420p", "", kOutputUyvy, 176, 144, 2 * 176 * 144},
        {"yuv420p", "", kOutputPpm, 176, 144, 3 * 176 * 144 + 15},  // "P6\n176 144\n255\n"
        {"yuv422p", "", kOutputCb, 88, 144, 88 * 144},
        {"yuv422p", "", kOutputBitmap, 176, 144, 3 * 176 * 144 + 54},
        {"yuv422p", "", kOutputUyvy, 176, 144, 2 * 176 * 144},
        {"yuv420p", "-flags +ilme+ildct", kOutputTga, 176, 144, 3 * 176 * 144 + 18},
    };
    // The counter gives each case its own file name within the test's folder.
    int n = 0;
    for (const Case& c : cases) {
        auto d = OpenDecoded("s" + std::to_string(n++) + ".m2v", "176x144",
                             std::string("-c:v mpeg2video -pix_fmt ") + c.pixFmt + " " + c.flags);
        // Far above the largest case, 3 * 176 * 144 + 54 = 76086 bytes, so capacity never decides
        // the result here.
        std::vector<BYTE> out(400000);
        WORD w = 0, h = 0;
        // The size query and the conversion must report the same byte count, since callers size
        // their buffer from the first and then fill it with the second.
        EXPECT_EQ(d->pictureDecoder.GetFrameSize(c.type, &w, &h), c.bytes) << c.pixFmt << " " << c.type;
        EXPECT_EQ(d->pictureDecoder.GetFrame(out.data(), &w, &h, c.type, static_cast<DWORD>(out.size())), c.bytes)
            << c.pixFmt << " " << c.type;
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // A frame picture's field output is the whole frame.
        std::vector<BYTE> field(out.size());
        EXPECT_EQ(d->pictureDecoder.GetFieldFrame(field.data(), &w, &h, c.type, static_cast<DWORD>(field.size())),
                  c.bytes);
        EXPECT_EQ(std::memcmp(out.data(), field.data(), c.bytes), 0);
    }
}

TEST_F(MpegOutput, BitmapHeaderAndThumbnailSize) {
    auto d = OpenDecoded("a.m2v", "352x240", "-c:v mpeg2video");
    std::vector<BYTE> out(3 * 352 * 240 + 54);
    WORD w = 0, h = 0;
    // 3 * 352 * 240 = 253440 bytes of pixels plus 54 of header. A row is 1056 bytes, so it needs
    // no padding.
    ASSERT_EQ(d->pictureDecoder.GetFrame(out.data(), &w, &h, kOutputBitmap, static_cast<DWORD>(out.size())), 253494u);
    EXPECT_EQ(out[0], 'B');
    EXPECT_EQ(out[1], 'M');
    // The offsets are those of the bitmap format: file size at 2, start of the pixels at 10, then
    // the 40-byte info header from 14 on. The multi-byte fields are little-endian.
    EXPECT_EQ(Le32(&out[2]), 253494u);
    EXPECT_EQ(Le32(&out[10]), 54u);
    EXPECT_EQ(Le32(&out[14]), 40u);
    EXPECT_EQ(Le32(&out[18]), 352u);
    EXPECT_EQ(Le32(&out[22]), 240u);
    EXPECT_EQ(Le16(&out[26]), 1);
    EXPECT_EQ(Le16(&out[28]), 24);
    EXPECT_EQ(Le32(&out[34]), 3u * 352 * 240);
    EXPECT_EQ(Le32(&out[38]), 200u);
}

// Rows of a bitmap are padded to four bytes, as every reader of the format expects.
TEST_F(MpegOutput, BitmapRowsArePadded) {
    auto d = OpenDecoded("p.m2v", "162x96", "-c:v mpeg2video", "color=c=white");
    const DWORD stride = 488;  // 3 * 162 = 486, padded
    // The 0xEE fill makes untouched bytes visible: the zeros expected in the padding below can
    // only come from the conversion writing them.
    std::vector<BYTE> out(54 + stride * 96, 0xEE);
    WORD w = 0, h = 0;
    ASSERT_EQ(d->pictureDecoder.GetFrame(out.data(), &w, &h, kOutputBitmap, static_cast<DWORD>(out.size())),
              54 + stride * 96);
    EXPECT_EQ(Le32(&out[2]), 54 + stride * 96);
    EXPECT_EQ(Le32(&out[34]), stride * 96);
    for (int y = 0; y < 96; ++y) {
        const BYTE* row = &out[54 + y * stride];
        // Byte 485 is the last one of pixel 161 and is white. Bytes 486 and 487 are the padding
        // that brings 486 up to 488.
        EXPECT_EQ(row[485], 255) << y;
        EXPECT_EQ(row[486], 0) << y;
        EXPECT_EQ(row[487], 0) << y;
    }
    // The same frame does not fit a buffer without the padding.
    EXPECT_EQ(d->pictureDecoder.GetFrame(out.data(), &w, &h, kOutputBitmap, 3 * 162 * 96 + 54), 0u);
    // That buffer is 2 * 96 = 192 bytes short. A refusal shows twice, as a size of 0 and as the
    // decoder's status.
    EXPECT_EQ(d->pictureDecoder.status, kBadState);
}

TEST_F(MpegOutput, TgaAndPpmHeaders) {
    auto d = OpenDecoded("a.m2v", "176x144", "-c:v mpeg2video");
    std::vector<BYTE> out(3 * 176 * 144 + 64);
    WORD w, h;
    ASSERT_GT(d->pictureDecoder.GetFrame(out.data(), &w, &h, kOutputTga, static_cast<DWORD>(out.size())), 0u);
    // Image type 2 is uncompressed true colour, with no identifier, no colour map and an origin of
    // 0, 0.
    const BYTE tga[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out.data(), tga, 12), 0);
    EXPECT_EQ(Le16(&out[12]), 176);
    EXPECT_EQ(Le16(&out[14]), 144);
    EXPECT_EQ(out[16], 24);
    EXPECT_EQ(out[17], 0x20);
    // Bit 5 of the descriptor puts the origin at the top left, so readers take the first row as
    // the top one.
    ASSERT_GT(d->pictureDecoder.GetFrame(out.data(), &w, &h, kOutputPpm, static_cast<DWORD>(out.size())), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), 15), "P6\n176 144\n255\n");
}

TEST_F(MpegOutput, UnknownTypesAreRefused) {
    auto d = OpenDecoded("a.m2v", "176x144", "-c:v mpeg2video");
    std::vector<BYTE> out(200000);
    WORD w, h;
    for (int type : {3, 4, 9, -1}) {
        EXPECT_EQ(d->pictureDecoder.GetFrame(out.data(), &w, &h, type, static_cast<DWORD>(out.size())), 0u) << type;
        EXPECT_EQ(d->pictureDecoder.status, kBadState);
    }
}

// Black and white are exact through every row of the coefficient table.
TEST_F(MpegOutput, BlackAndWhiteAreExact) {
    struct Case {
        const char* colour;
        BYTE expected;
    } cases[] = {{"black", 0}, {"white", 255}};
    for (const Case& c : cases) {
        for (const char* pixFmt : {"yuv420p", "yuv422p"}) {
            auto d = OpenDecoded(std::string(c.colour) + pixFmt + ".m2v", "64x48",
                                 std::string("-c:v mpeg2video -pix_fmt ") + pixFmt, std::string("color=c=") + c.colour);
            std::vector<BYTE> out(3 * 64 * 48 + 64);
            for (int m = 0; m < 8; ++m) {
                // Set after decoding, so one decoded picture is converted with all eight values
                // and only the choice of coefficients differs between rounds.
                d->baseStream->headers.matrix_coefficients = static_cast<BYTE>(m);
                WORD w, h;
                DWORD n = d->pictureDecoder.GetFrame(out.data(), &w, &h, kOutputPpm, static_cast<DWORD>(out.size()));
                // The header is two bytes shorter than at 176x144: "P6\n64 48\n255\n" has 13
                // characters, and the pixels start at index 13.
                ASSERT_EQ(n, 3u * 64 * 48 + 13);
                for (DWORD i = 13; i < n; ++i)
                    ASSERT_EQ(out[i], c.expected) << c.colour << " " << pixFmt << " row " << m;
            }
        }
    }
}

// An interlaced 4:2:0 frame of 578 rows has 289 chroma rows; the interlaced
// filter works on pairs, so the image has 576 rows.
TEST_F(MpegOutput, InterlacedChromaRowsRoundDownToPairs) {
    auto d = OpenDecoded("i.m2v", "64x578", "-c:v mpeg2video -flags +ilme+ildct");
    // The pair rule concerns interlaced frames only, so the test means nothing if the encoder
    // marked the frame progressive.
    ASSERT_EQ(d->baseStream->headers.progressive_frame, 0);
    std::vector<BYTE> out(3 * 64 * 578 + 64);
    WORD w, h;
    EXPECT_GT(d->pictureDecoder.GetFrame(out.data(), &w, &h, kOutputTga, static_cast<DWORD>(out.size())), 0u);
    // 289 chroma rows round down to 288, and each stands for two luma rows: 576.
    EXPECT_EQ(h, 576);
    // The luma plane alone needs no chroma filter and keeps its full height.
    EXPECT_GT(d->pictureDecoder.GetFrame(out.data(), &w, &h, kOutputY, static_cast<DWORD>(out.size())), 0u);
    EXPECT_EQ(h, 578);
}

TEST_F(MpegOutput, PlanesAndRgbPlanes) {
    auto d = OpenDecoded("a.m2v", "176x144", "-c:v mpeg2video");
    MpegPictureDecoder& pd = d->pictureDecoder;
    std::vector<BYTE> y(176 * 144), cb(88 * 72), cr(88 * 72);
    MpegPlanes dst;
    dst.plane[0] = y.data();
    dst.plane[1] = cb.data();
    dst.plane[2] = cr.data();
    WORD widths[3], heights[3];
    // The frame is named explicitly here, whereas GetFrame chooses it itself; the comparison below
    // holds only if both read the same one.
    ASSERT_EQ(pd.CopyPlanes(&dst, widths, heights, &pd.backwardFrame, TRUE), kOk);
    EXPECT_EQ(widths[1], 88);
    EXPECT_EQ(heights[1], 72);
    std::vector<BYTE> direct(176 * 144);
    WORD w, h;
    pd.GetFrame(direct.data(), &w, &h, kOutputY);
    EXPECT_EQ(direct, y);

    std::vector<BYTE> r(176 * 144), g(176 * 144), b(176 * 144);
    MpegPlanes rgb;
    rgb.plane[0] = r.data();
    rgb.plane[1] = g.data();
    rgb.plane[2] = b.data();
    ASSERT_EQ(pd.GetRgbPlanes(&rgb, &w, &h, &pd.backwardFrame, TRUE), kOk);
    std::vector<BYTE> ppm(3 * 176 * 144 + 15);
    pd.GetFrame(ppm.data(), &w, &h, kOutputPpm);
    // A step of 97 shares no factor with the width of 176, so the samples drift over the columns
    // instead of testing the same few. The PPM interleaves its channels after 15 header bytes:
    // pixel 97 has its red at 15 + 291 = 306.
    for (int i = 0; i < 176 * 144; i += 97) {
        EXPECT_EQ(r[i], ppm[15 + 3 * i]);
        EXPECT_EQ(g[i], ppm[15 + 3 * i + 1]);
        EXPECT_EQ(b[i], ppm[15 + 3 * i + 2]);
    }
}

// Our conversion (MPEG-1: BT.601 coefficients) beside libswscale's of the
// same picture: the channels, their order and the chroma siting agree, within
// what the different upsampling filters make of sharp edges.
TEST_F(MpegOutput, RgbAgreesWithAnIndependentConversion) {
    struct Case {
        const char* args;
        double meanDifference;  // the 4:2:2 filter keeps co-sited chroma, swscale interpolates it
    } cases[] = {{"-c:v mpeg1video -q:v 2", 1.5}, {"-c:v mpeg2video -q:v 2 -pix_fmt yuv422p -colorspace bt470bg", 5.0}};
    for (const Case& c : cases) {
        const char* args = c.args;
        // Both cases reuse this name. The decoder is local to the loop body, so it is gone before
        // the next stream overwrites the file.
        const std::string path = tmp.file("rgb.mpg");
        ASSERT_TRUE(MakeStream(path, "176x144", 1, args));
        int w = 0, h = 0;
        std::vector<uint8_t> expected = mpeg_test::FirstFrameRgbWithLibav(path, &w, &h);
        ASSERT_EQ(w, 176);
        MpegVideoDecoder d;
        ASSERT_EQ(d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
        ASSERT_EQ(d.pictureDecoder.DecodePicture(), kOk);
        std::vector<BYTE> ppm(3 * 176 * 144 + 15);
        WORD ow, oh;
        ASSERT_EQ(d.pictureDecoder.GetFrame(ppm.data(), &ow, &oh, kOutputPpm, static_cast<DWORD>(ppm.size())),
                  ppm.size());
        // The mean is taken over channel bytes, not pixels. Swapped channels or shifted chroma
        // would raise it across the whole picture, while differences at a few sharp edges are
        // averaged out.
        double sum = 0;
        for (size_t i = 0; i < expected.size(); ++i) sum += std::abs(int(ppm[15 + i]) - int(expected[i]));
        EXPECT_LT(sum / static_cast<double>(expected.size()), c.meanDifference) << args;
    }
}

}  // namespace
