// Files beyond 2 GiB: a program stream whose video lies behind a sparse run
// of padding packets is opened, counted and decoded with 64-bit offsets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "mpeg/video_decoder.h"
#include "stream_support.h"
#include "testing/temp_dir.h"

using namespace mpeg_status;

namespace {

// The test makes a four-picture stream, writes it again behind a pack header and a chain of
// padding packets, then opens, counts and decodes the result through one decoder.
class MpegLargeFile : public testing_support::TempDirTest {};

TEST_F(MpegLargeFile, VideoBeyondTwoGibibytes) {
    const std::string small = tmp.file("v.vob");
    ASSERT_TRUE(mpeg_test::MakeStream(small, "64x48", 4, "-c:v mpeg2video -g 4 -f vob"));
    std::string video = testing_support::TempDir::ReadFile(small);
    const std::string path = tmp.file("big.vob");
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const uint8_t pack[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0, 0, 3, 0xF8};
    ASSERT_EQ(::pwrite(fd, pack, sizeof pack, 0), 14);
    // A 6-byte header plus 65535, the largest value its 16-bit length field (0xFF 0xFF) can hold,
    // so each step covers 65541 bytes.
    const off_t packet = 6 + 65535;
    off_t offset = 14;
    // The cast must come before the shift, since 5 << 29 is 2684354560 and overflows a 32-bit int.
    const off_t target = off_t(5) << 29;  // 2.5 GiB
    const uint8_t padding[6] = {0, 0, 1, 0xBE, 0xFF, 0xFF};
    while (offset < target) {
        // Only the header is written; the skipped payload stays a hole that reads as zeros.
        ASSERT_EQ(::pwrite(fd, padding, sizeof padding, offset), 6);
        offset += packet;
    }
    ASSERT_EQ(::pwrite(fd, video.data(), video.size(), offset), static_cast<ssize_t>(video.size()));
    ::close(fd);
    MpegVideoDecoder d;
    ASSERT_EQ(d.Open(path.c_str(), nullptr, 0, 0, 2048, 2048), kOk);
    ASSERT_EQ(d.baseStream->CountPictures(), kOk);
    EXPECT_EQ(d.baseStream->lastPictureNumber - d.baseStream->firstPictureNumber + 1, 4);
    EXPECT_EQ(d.pictureDecoder.DecodePicture(), kOk);
}

}  // namespace
