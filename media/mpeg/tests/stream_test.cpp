// Opening, counting, numbering and navigation of streams, and the decoder's
// own behaviour around one picture.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "mpeg/picture_stepper.h"
#include "mpeg/video_decoder.h"
#include "stream_support.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"

using namespace mpeg_status;
using mpeg_test::MakeStream;

namespace {

// Builds the string byte by byte, since a literal passed as a C string would end at its first
// zero, and start codes begin with two of them.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

class MpegOpen : public testing_support::TempDirTest {};

// Each case has its own reason for refusal, and the returned code has to tell them apart: data
// that is not a video sequence, a container that is not supported, and a valid pack that holds
// only an audio packet (0xC0).
TEST_F(MpegOpen, RefusesWhatItCannotRead) {
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
    } cases[] = {
        {"empty", "", kBadData},
        {"transport", Bytes({0x47, 0x40, 0x00, 0x10, 0, 0, 1, 0xB3}), kUnsupported},
        {"gop_first", Bytes({0, 0, 1, 0xB8, 0, 8, 0, 0, 0, 0, 1, 0xB3}), kBadData},
        {"picture_first", Bytes({0, 0, 1, 0x00, 0, 0x0F, 0xFF, 0xF8}), kBadData},
        {"no_start_code", std::string(100, '\x55'), kBadData},
        {"pack_without_video", Bytes({0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0, 0, 3, 0xF8, 0, 0, 1, 0xC0, 0, 2, 0x0F, 9}),
         kNothing},
    };
    for (const Case& c : cases) {
        const std::string path = tmp.file(c.name);
        testing_support::TempDir::WriteFile(path, c.bytes);
        MpegVideoDecoder d;
        EXPECT_EQ(d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), c.expected) << c.name;
        // The reason is given only by the return value; the decoder itself goes back to the state
        // it had before Open, with no stream left behind.
        EXPECT_EQ(d.status, kNotOpen) << c.name;
        EXPECT_EQ(d.baseStream, nullptr) << c.name;
    }
    MpegVideoDecoder d;
    EXPECT_EQ(d.Open(tmp.file("missing.mpg").c_str(), nullptr, 0, 0, 2048, 2048), kFileError);
}

// The two files differ in size and in standard, so a field left over from the first stream would
// show after the second Open.
TEST_F(MpegOpen, OpenTwiceRefusedReopenWorks) {
    const std::string a = tmp.file("a.m2v"), b = tmp.file("b.m1v");
    ASSERT_TRUE(MakeStream(a, "176x144", 4, "-c:v mpeg2video -g 4"));
    ASSERT_TRUE(MakeStream(b, "352x288", 4, "-c:v mpeg1video -g 4"));
    MpegVideoDecoder d;
    ASSERT_EQ(d.Open(a.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    EXPECT_EQ(d.Open(b.c_str(), nullptr, 0, 0, 2048, 2048), kBadState);
    EXPECT_EQ(d.pictureDecoder.DecodePicture(), kOk);  // the first stream stays usable
    EXPECT_EQ(d.baseStream->headers.horizontal_size, 176);
    d.Close();
    ASSERT_EQ(d.Open(b.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    EXPECT_EQ(d.baseStream->headers.horizontal_size, 352);
    EXPECT_EQ(d.baseStream->mpeg2, 0);
    // MPEG-1 defaults for what only MPEG-2 signals.
    EXPECT_EQ(d.baseStream->headers.progressive_sequence, 1);
    EXPECT_EQ(d.baseStream->headers.chroma_format, 1);
    EXPECT_EQ(d.baseStream->headers.matrix_coefficients, 5);
    EXPECT_EQ(d.pictureDecoder.DecodePicture(), kOk);
}

// MPEG video stream ids run from 0xE0 to 0xEF, so an index must be 0 to 15. Index 1 is valid but
// absent from this file, which gives kNothing instead of kBadState. All four calls use one
// decoder: the last shows that a refused Open does not block a later one.
TEST_F(MpegOpen, StreamIndexBeyond15IsRefused) {
    const std::string a = tmp.file("a.mpg");
    ASSERT_TRUE(MakeStream(a, "176x144", 4, "-c:v mpeg2video -g 4 -f vob"));
    MpegVideoDecoder d;
    EXPECT_EQ(d.Open(a.c_str(), nullptr, 16, 0, 2048, 2048), kBadState);
    EXPECT_EQ(d.Open(a.c_str(), nullptr, -1, 0, 2048, 2048), kBadState);
    EXPECT_EQ(d.Open(a.c_str(), nullptr, 1, 0, 2048, 2048), kNothing);  // no stream 0xE1
    EXPECT_EQ(d.Open(a.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
}

TEST_F(MpegOpen, TwoLayersNeedAScalableExtension) {
    const std::string a = tmp.file("a.m2v");
    ASSERT_TRUE(MakeStream(a, "176x144", 4, "-c:v mpeg2video -g 4"));
    MpegVideoDecoder d;
    // The same plain file serves as both layers. It is readable, so the refusal comes from the
    // missing scalable extension and not from bad data.
    EXPECT_EQ(d.Open(a.c_str(), a.c_str(), 0, 0, 2048, 2048), kBadState);
    EXPECT_EQ(d.status, kNotOpen);
}

TEST_F(MpegOpen, FrameRatesFromTheSequenceHeader) {
    struct Case {
        const char* rate;
        double expected;
    } cases[] = {{"25", 25.0}, {"30000/1001", 30000.0 / 1001.0}, {"24000/1001", 24000.0 / 1001.0}, {"50", 50.0}};
    for (const Case& c : cases) {
        // Only the first character of the rate enters the name, so "25" and "24000/1001" share
        // r2.m2v. That works because ffmpeg overwrites the file and the decoder of the earlier
        // round is gone by then.
        const std::string path = tmp.file(std::string("r") + c.rate[0] + ".m2v");
        ASSERT_TRUE(MakeStream(path, "176x144", 3, std::string("-c:v mpeg2video -r ") + c.rate));
        MpegVideoDecoder d;
        ASSERT_EQ(d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
        // The tolerance is tight enough to demand the exact ratio: a rounded 29.97 differs from
        // 30000/1001 by about 3e-5 and would fail.
        EXPECT_NEAR(d.baseStream->frameRate, c.expected, 1e-9) << c.rate;
    }
}

// The first string of the pair holds the ffmpeg options, the second the file name, whose extension
// chooses the container where no -f is given.
class MpegCount : public testing_support::TempDirTest,
                  public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(MpegCount, CountPicturesAgreesWithFfprobe) {
    const std::string path = tmp.file(GetParam().second);
    ASSERT_TRUE(MakeStream(path, "176x144", 23, GetParam().first));
    const int probed = testing_support::CountVideoFrames(path);
    ASSERT_GT(probed, 0);
    MpegVideoDecoder d;
    ASSERT_EQ(d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    // A negative last number means "not counted yet"; CountPictures fills it in.
    ASSERT_LT(d.baseStream->lastPictureNumber, 0);
    ASSERT_EQ(d.baseStream->CountPictures(), kOk);
    // Both numbers are inclusive, and the first need not be 0: 23 pictures starting at 30 end at
    // 52, and 52 - 30 + 1 = 23.
    EXPECT_EQ(d.baseStream->lastPictureNumber - d.baseStream->firstPictureNumber + 1, probed);
    EXPECT_GT(d.baseStream->averagePictureBytes, 0u);
    // Counting leaves the stream on its first picture.
    EXPECT_EQ(d.pictureDecoder.DecodePicture(), kOk);
}

// The streams cover elementary and program streams, both standards, interlaced coding, and time
// codes that do not start at zero, where the count must not be read off the last number alone.
INSTANTIATE_TEST_SUITE_P(
    Streams, MpegCount,
    ::testing::Values(std::make_pair("-c:v mpeg2video -g 12 -bf 2", "a.m2v"),
                      std::make_pair("-c:v mpeg2video -g 5 -bf 1 -flags +ilme+ildct", "b.m2v"),
                      std::make_pair("-c:v mpeg1video -g 12 -bf 2 -f mpeg", "c.mpg"),
                      std::make_pair("-c:v mpeg2video -g 12 -bf 2 -f dvd", "d.vob"),
                      std::make_pair("-c:v mpeg2video -g 12 -bf 2 -timecode 00:00:01:05", "e.m2v"),
                      std::make_pair("-c:v mpeg2video -g 12 -bf 2 -r 30000/1001 -timecode 00:00:10:00", "f.m2v")));

class MpegNumbering : public testing_support::TempDirTest {};

TEST_F(MpegNumbering, FirstPictureFromTheGopTimeCode) {
    const std::string path = tmp.file("tc.m2v");
    ASSERT_TRUE(MakeStream(path, "176x144", 6, "-c:v mpeg2video -g 6 -timecode 00:00:01:05"));
    MpegVideoDecoder d;
    ASSERT_EQ(d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    // One second at 25 pictures per second plus 5 pictures: 1 * 25 + 5 = 30.
    EXPECT_EQ(d.baseStream->firstPictureNumber, 30);
}

TEST_F(MpegNumbering, SteppingVisitsEveryNumberOnce) {
    const std::string path = tmp.file("n.m2v");
    ASSERT_TRUE(MakeStream(path, "176x144", 30, "-c:v mpeg2video -g 8 -bf 2"));
    MpegVideoDecoder d;
    ASSERT_EQ(d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    MpegInputStream& s = *d.baseStream;
    // Stepping follows coded order, so with B pictures the numbers do not come in rising order.
    // The set catches duplicates at once; 30 distinct numbers from 0 to 29 then leave no room for
    // a gap.
    std::set<LONG> numbers;
    // Open already stands on the first picture, so its number is read before the first step.
    do {
        LONG n = -1;
        ASSERT_EQ(s.PictureNumber(&n), kOk);
        EXPECT_TRUE(numbers.insert(n).second) << n;
    } while (s.NextPicture() == kOk);
    EXPECT_EQ(numbers.size(), 30u);
    EXPECT_EQ(*numbers.begin(), 0);
    EXPECT_EQ(*numbers.rbegin(), 29);
}

TEST_F(MpegNumbering, SeekToPictureAndStepBack) {
    const std::string path = tmp.file("s.m2v");
    ASSERT_TRUE(MakeStream(path, "176x144", 30, "-c:v mpeg2video -g 8 -bf 2"));
    MpegVideoDecoder d;
    ASSERT_EQ(d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    MpegInputStream& s = *d.baseStream;
    // The targets go forwards and backwards and include both ends of the stream, 0 and 29, so no
    // seek can rely on the position left by the one before.
    for (LONG k : {17, 0, 8, 29, 5}) {
        ASSERT_EQ(s.SeekToPicture(k), kOk) << k;
        LONG n = -1;
        ASSERT_EQ(s.PictureNumber(&n), kOk);
        EXPECT_EQ(n, k);
    }
    // The 30 pictures are numbered 0 to 29, so 30 is the first number past the end. The return
    // value says kNothing while the status says kBadState, and the next seek must still work.
    EXPECT_EQ(s.SeekToPicture(30), kNothing);
    EXPECT_EQ(s.status, kBadState);
    // One picture back and forth again lands on the same picture.
    ASSERT_EQ(s.SeekToPicture(12), kOk);
    // The temporal reference starts again in each group of pictures, so it identifies a picture
    // only among its neighbours, which is enough for one step back and one forward.
    const SHORT temporal = s.headers.temporal_reference;
    ASSERT_EQ(s.StepBack(), kOk);
    ASSERT_EQ(s.NextPicture(), kOk);
    EXPECT_EQ(s.headers.temporal_reference, temporal);
    ASSERT_EQ(s.RereadCurrentPicture(), kOk);
}

class MpegDecodeOne : public testing_support::TempDirTest {};

// A second decode of the same picture finds no slices: nothing was decoded,
// and the decoder says so rather than reporting success.
TEST_F(MpegDecodeOne, SecondDecodeWithoutMovingReportsNothing) {
    const std::string path = tmp.file("a.m2v");
    ASSERT_TRUE(MakeStream(path, "176x144", 4, "-c:v mpeg2video -g 4"));
    MpegVideoDecoder d;
    ASSERT_EQ(d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    // kOutputY gives luma alone, one byte per pixel: 176 * 144 = 25344 bytes, which is also what
    // GetFrame returns.
    std::vector<BYTE> first(176 * 144), second(176 * 144);
    WORD w, h;
    ASSERT_EQ(d.pictureDecoder.DecodePicture(), kOk);
    ASSERT_EQ(d.pictureDecoder.GetFrame(first.data(), &w, &h, kOutputY), 176u * 144u);
    EXPECT_EQ(d.pictureDecoder.DecodePicture(), kNothing);
    EXPECT_EQ(d.pictureDecoder.status, kNothing);
    // The failed decode must leave the frame as it was, so GetFrame still delivers the first
    // picture.
    ASSERT_EQ(d.pictureDecoder.GetFrame(second.data(), &w, &h, kOutputY), 176u * 144u);
    EXPECT_EQ(first, second);
}

// Counting reads other pictures' and sequences' headers; afterwards the whole
// header record is that of the current picture again.
TEST_F(MpegDecodeOne, CountPicturesKeepsTheWholeHeaderRecord) {
    const std::string path = tmp.file("a.m2v");
    ASSERT_TRUE(MakeStream(path, "176x144", 13, "-c:v mpeg2video -g 6 -bf 2 -alternate_scan 1"));
    // `plain` never counts and serves as the control for `counted`.
    MpegVideoDecoder plain, counted;
    ASSERT_EQ(plain.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    ASSERT_EQ(counted.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    MpegStreamHeaders before = counted.baseStream->headers;
    ASSERT_EQ(counted.baseStream->CountPictures(), kOk);
    // Comparing the whole record also catches a changed field that no test names.
    EXPECT_EQ(std::memcmp(&before, &counted.baseStream->headers, sizeof before), 0);
    std::vector<BYTE> a(176 * 144), b(176 * 144);
    WORD w, h;
    // Equal headers alone would not show that the read position came back too; decoding the same
    // picture from both does.
    ASSERT_EQ(plain.pictureDecoder.DecodePicture(), kOk);
    ASSERT_EQ(counted.pictureDecoder.DecodePicture(), kOk);
    plain.pictureDecoder.GetFrame(a.data(), &w, &h, kOutputY);
    counted.pictureDecoder.GetFrame(b.data(), &w, &h, kOutputY);
    EXPECT_EQ(a, b);
}

TEST_F(MpegDecodeOne, SideBuffers) {
    const std::string path = tmp.file("a.m2v");
    ASSERT_TRUE(MakeStream(path, "176x144", 2, "-c:v mpeg2video"));
    MpegVideoDecoder d;
    // AllocSideBuffers returns null in two situations, without an open stream and while buffers
    // are already allocated. Only FreeSideBuffers makes a further allocation possible on an open
    // stream.
    EXPECT_EQ(d.AllocSideBuffers(), nullptr);  // not open
    ASSERT_EQ(d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    ASSERT_NE(d.AllocSideBuffers(), nullptr);
    EXPECT_EQ(d.AllocSideBuffers(), nullptr);
    EXPECT_EQ(d.status, kBadState);
    d.FreeSideBuffers();
    EXPECT_NE(d.AllocSideBuffers(), nullptr);
}

TEST_F(MpegDecodeOne, ThumbnailRoutine) {
    const std::string path = tmp.file("a.vob");
    ASSERT_TRUE(MakeStream(path, "352x240", 10, "-c:v mpeg2video -g 5 -bf 2 -f dvd"));
    MpegVideoDecoder d;
    ASSERT_EQ(d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    // Counts only if Open has not already set the last number.
    if (d.baseStream->lastPictureNumber < 0) d.baseStream->CountPictures();
    ASSERT_GT(d.baseStream->lastPictureNumber - d.baseStream->firstPictureNumber, 0);
    ASSERT_EQ(d.pictureDecoder.DecodePicture(), kOk);
    const int hs = d.headers[0]->horizontal_size, vs = d.headers[0]->vertical_size;
    // Room for 24-bit pixels and the 54 bytes of bitmap headers (14 for the file, 40 for the
    // image). A row takes 3 * 352 = 1056 bytes, a multiple of 4, so it needs no padding: 1056 *
    // 240 + 54 = 253494, the size expected below.
    std::vector<BYTE> image(3 * hs * vs + 54);
    WORD w = 0, h = 0;
    EXPECT_EQ(d.pictureDecoder.GetFrame(image.data(), &w, &h, kOutputBitmap, static_cast<DWORD>(image.size())),
              253494u);
    EXPECT_EQ(w, 352);
    EXPECT_EQ(h, 240);
}

}  // namespace
