// BMP files against the ffmpeg program, loading and saving by extension, and JPEG
// saving checked by libjpeg.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "image/dib_image.h"
#include "image/dib_rows.h"
#include "image_support.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"

using image_test::Picture;

namespace {

// Checks how CDibImage loads and saves BMP and JPEG files against outside readers. Pictures travel
// two ways: ffmpeg writes a file that the class loads, or a test fills an image, saves it and has
// ffmpeg or libjpeg decode the result. Both sides are then compared as a Picture, top row first.
// BMP pixels must match exactly, while JPEG pixels only have to stay above a signal-to-noise
// limit.
class ImageFiles : public testing_support::TempDirTest {
protected:
    // Runs the ffmpeg program quietly; its complaints fail the test.
    void Ffmpeg(const std::string& args) {
        // At this log level ffmpeg prints errors only, and 2>&1 brings them into the captured
        // text, so empty output means success. -y lets a call overwrite an earlier file.
        EXPECT_EQ(testing_support::CommandOutput("ffmpeg -v error -y " + args + " 2>&1"), "") << args;
    }
    // ffmpeg's own reading of an image file, as red-green-blue rows.
    Picture FfmpegPixels(const std::string& path, int width, int height) {
        const std::string raw = tmp.file("reference.rgb");
        Ffmpeg("-i '" + path + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'");
        return Picture{width, height, 3, image_test::ReadBytes(raw)};
    }
};

// A 24-bit image of the picture.
void Fill(CDibImage& image, const Picture& p) {
    // A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_TRUE(image.Create(p.width, p.height, 24));
    CDibRowLock24 rows(image);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = p.At(x, y);
            rows[y][3 * x] = px[2], rows[y][3 * x + 1] = px[1], rows[y][3 * x + 2] = px[0];
        }
}

// The picture an image shows, whatever its depth, as GDI draws it.
Picture Shown(CDibImage& image) {
    CDibImage copy(image);
    // FromImage reads 24 bits or at most 8 and reports a failure for other depths. ConvertTo24
    // works in place, hence the copy.
    if (copy.GetBitCount() == 16 || copy.GetBitCount() == 32) {
        EXPECT_TRUE(copy.ConvertTo24());
    }
    return image_test::FromImage(copy);
}

}  // namespace

TEST_F(ImageFiles, BmpFilesOfEveryDepthMatchFfmpeg) {
    struct Case {
        const char* pixFmt;
        int bits;
    };
    const Case cases[] = {{"bgr24", 24}, {"bgra", 32}, {"rgb565le", 16}, {"rgb555le", 16}, {"pal8", 8}, {"monob", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixFmt);
        const std::string path = tmp.file(std::string(c.pixFmt) + ".bmp");
        // At width 38 a 24-bit row has 114 bytes padded to 116, an 8-bit row 38 padded to 40 and a
        // 1-bit row 5 padded to 8, so a wrong row step would shift the picture.
        Ffmpeg("-f lavfi -i testsrc2=s=38x22 -frames:v 1 -pix_fmt " + std::string(c.pixFmt) + " '" + path + "'");
        CDibImage image;
        ASSERT_TRUE(image.LoadBmp(path.c_str()));
        EXPECT_EQ(image.GetBitCount(), c.bits);
        EXPECT_EQ(image.GetWidth(), 38);
        EXPECT_EQ(image.GetHeight(), 22);
        EXPECT_EQ(image.GetPalette() != nullptr, c.bits <= 8);
        EXPECT_EQ(Shown(image).pixels, FfmpegPixels(path, 38, 22).pixels);
    }
}

TEST_F(ImageFiles, BmpRowsAreReadFromTheirOffset) {
    // A 24-bit BMP with 6 bytes of filler between the header and the rows.
    const std::string plain = tmp.file("plain.bmp");
    Ffmpeg("-f lavfi -i testsrc2=s=10x6 -frames:v 1 -pix_fmt bgr24 '" + plain + "'");
    std::vector<uint8_t> bytes = image_test::ReadBytes(plain);
    BITMAPFILEHEADER fh;
    std::memcpy(&fh, bytes.data(), sizeof fh);
    // The filler goes in at the old offset, so this must come before bfOffBits is raised. With 14
    // + 40 bytes of headers the rows move from 54 to 60.
    bytes.insert(bytes.begin() + fh.bfOffBits, 6, 0xEE);
    fh.bfOffBits += 6;
    fh.bfSize += 6;
    std::memcpy(bytes.data(), &fh, sizeof fh);
    const std::string moved = tmp.file("moved.bmp");
    image_test::WriteBytes(moved, bytes);

    CDibImage a, b;
    ASSERT_TRUE(a.LoadBmp(plain.c_str()));
    ASSERT_TRUE(b.LoadBmp(moved.c_str()));
    EXPECT_EQ(image_test::FromImage(a).pixels, image_test::FromImage(b).pixels);
}

TEST_F(ImageFiles, SavedBmpsReadBackInFfmpeg) {
    const Picture picture = image_test::Gradient(31, 17);
    CDibImage image;
    Fill(image, picture);
    const std::string path = tmp.file("saved.bmp");
    ASSERT_TRUE(image.SaveBmp(path.c_str()));
    EXPECT_EQ(FfmpegPixels(path, 31, 17).pixels, picture.pixels);
    // Headers of 14 and 40 bytes, then 17 rows: 31 pixels take 93 bytes, padded to 96, which makes
    // 1686 in all.
    EXPECT_EQ(testing_support::FileSize(path), 14 + 40 + 96 * 17);

    // An 8-bit image keeps its table and its indexes.
    CDibImage grey;
    ASSERT_TRUE(grey.Create(5, 3, 8));
    {
        // The lock ends with this block, before the image is saved.
        CDibRowLock8 rows(grey);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) rows[y][x] = BYTE(40 * y + 9 * x);
    }
    const std::string greyPath = tmp.file("grey.bmp");
    ASSERT_TRUE(grey.SaveBmp(greyPath.c_str()));
    CDibImage back;
    ASSERT_TRUE(back.LoadBmp(greyPath.c_str()));
    EXPECT_EQ(image_test::FromImage(back, true).pixels, image_test::FromImage(grey, true).pixels);
    EXPECT_EQ(FfmpegPixels(greyPath, 5, 3).pixels, image_test::FromImage(grey).pixels);

    CDibImage empty;
    EXPECT_FALSE(empty.SaveBmp(tmp.file("empty.bmp").c_str()));
    EXPECT_FALSE(image.SaveBmp(tmp.file("no/such/folder.bmp").c_str()));
}

TEST_F(ImageFiles, TheFinalExtensionPicksTheFormat) {
    CDibImage image;
    Fill(image, image_test::Gradient(16, 8));
    struct Case {
        const char* name;
        const char* magic;  // the first bytes written; nullptr: nothing is written
    };
    // Case does not matter and the last extension decides: g.bmp.jpg becomes a JPEG, and the dot
    // in dir.bmp/file belongs to the folder. The spelling .jpeg is not accepted.
    const Case cases[] = {
        {"a.bmp", "BM"},       {"b.BMP", "BM"},          {"c.tif", "II"},           {"d.TIFF", "II"},
        {"e.jpg", "\xFF\xD8"}, {"f.Jpg", "\xFF\xD8"},    {"g.bmp.jpg", "\xFF\xD8"}, {"h.jpeg", nullptr},
        {"i.png", nullptr},    {"noextension", nullptr}, {"dir.bmp/file", nullptr},
    };
    // The folder must exist, or saving dir.bmp/file would fail for want of it and not for its
    // name.
    std::filesystem::create_directory(tmp.file("dir.bmp"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.file(c.name);
        EXPECT_EQ(bool(image.Save(path.c_str())), c.magic != nullptr);
        if (!c.magic) {
            EXPECT_EQ(testing_support::FileSize(path), -1);
            EXPECT_FALSE(CDibImage().Load(path.c_str()));
            continue;
        }
        const std::vector<uint8_t> bytes = image_test::ReadBytes(path);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(std::memcmp(bytes.data(), c.magic, 2), 0);
        CDibImage back;
        EXPECT_TRUE(back.Load(path.c_str()));
        EXPECT_EQ(back.GetWidth(), 16);
    }
}

TEST_F(ImageFiles, SaveJpegIsReadByLibjpeg) {
    const Picture picture = image_test::Gradient(40, 24);
    CDibImage image;
    Fill(image, picture);
    const std::string path = tmp.file("out.jpg");
    ASSERT_TRUE(image.SaveJpeg(path.c_str()));
    const Picture decoded = image_test::DecodeJpeg(image_test::ReadBytes(path));
    EXPECT_EQ(decoded.width, 40);
    EXPECT_EQ(decoded.height, 24);
    // 30 dB is a mean squared error of 65025 / 1000, about 65, or some 8 levels a sample. Psnr
    // gives 0 when the sample counts differ, which fails too.
    EXPECT_GT(image_test::Psnr(decoded, picture), 30.0);

    // 8-bit images are written as grey levels of their indexes.
    CDibImage grey;
    ASSERT_TRUE(grey.Create(16, 16, 8));
    {
        CDibRowLock8 rows(grey);
        // 16 * y + x runs from 0 to 255, so each index occurs exactly once.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) rows[y][x] = BYTE(16 * y + x);
    }
    ASSERT_TRUE(grey.SaveJpeg(path.c_str()));
    const Picture greyBack = image_test::DecodeJpeg(image_test::ReadBytes(path));
    EXPECT_EQ(greyBack.channels, 1);
    EXPECT_GT(image_test::Psnr(greyBack, image_test::FromImage(grey, true)), 30.0);

    // 32-bit images are turned into 24 bits first; 1- and 4-bit ones are refused.
    CDibImage wide;
    ASSERT_TRUE(wide.Create(8, 8, 32));
    EXPECT_TRUE(wide.SaveJpeg(path.c_str()));
    // The conversion happens in the image itself, so a caller is left with 24 bits after saving.
    EXPECT_EQ(wide.GetBitCount(), 24);
    for (int bits : {1, 4}) {
        CDibImage small;
        ASSERT_TRUE(small.Create(8, 8, bits));
        EXPECT_FALSE(small.SaveJpeg(path.c_str())) << bits;
    }
    EXPECT_FALSE(CDibImage().SaveJpeg(path.c_str()));
    EXPECT_FALSE(image.SaveJpeg(tmp.file("missing/out.jpg").c_str()));
}

TEST_F(ImageFiles, SaveJpegScaledKeepsTheBrightestOfWhatItSkips) {
    // Every pixel codes its own origin, so the output tells which source pixels it took.
    const int W = 64, H = 48;
    Picture origin{W, H, 3, std::vector<uint8_t>(size_t(W) * H * 3)};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = origin.At(x, y);
            // Red rises and blue falls along a row, so the brightest of several columns mixes the
            // red of the right one with the blue of the left.
            p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 5), p[2] = uint8_t(255 - x * 4);
        }
    CDibImage image;
    Fill(image, origin);
    struct Case {
        int width, height;
    };
    for (Case c : {Case{16, 12}, Case{64, 16}, Case{20, 48}, Case{128, 96}, Case{23, 7}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // The rule, worked out here on the origin picture.
        Picture expected{c.width, c.height, 3, std::vector<uint8_t>(size_t(c.width) * c.height * 3)};
        // Asked for column -1 this gives 0, so the first output column has a step of 0 and skips
        // nothing.
        auto col = [&](int x) { return x < 0 ? 0 : std::min(x * W / c.width, W - 1); };
        auto row = [&](int y) { return y < 0 ? 0 : std::min(y * H / c.height, H - 1); };
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int r = row(y), cc = col(x), dx = cc - col(x - 1), dy = r - row(y - 1);
                uint8_t* out = expected.At(x, y);
                std::memcpy(out, origin.At(cc, r), 3);
                // At width 20, output column 5 takes source column 16 and column 4 took 12, so dx
                // is 4 and columns 15, 14 and 13 are looked at too, each channel on its own.
                for (int k = 1; dx >= 2 && k < dx; ++k)
                    for (int i = 0; i < 3; ++i) out[i] = std::max(out[i], origin.At(cc - k, r)[i]);
                // Skipped rows count only where no column was skipped. At 16 × 12 that is just the
                // first output column, where dx is 0.
                for (int k = 1; dx < 2 && dy >= 2 && k < dy; ++k)
                    for (int i = 0; i < 3; ++i) out[i] = std::max(out[i], origin.At(cc, r - k)[i]);
            }
        const std::string path = tmp.file("scaled.jpg");
        ASSERT_TRUE(image.SaveJpegScaled(path.c_str(), c.width, c.height));
        const Picture decoded = image_test::DecodeJpeg(image_test::ReadBytes(path));
        ASSERT_EQ(decoded.width, c.width);
        ASSERT_EQ(decoded.height, c.height);
        EXPECT_GT(image_test::Psnr(decoded, expected), 30.0);
    }
    // 8-bit pictures are resampled by the same rule, not copied row for row.
    CDibImage grey;
    ASSERT_TRUE(grey.Create(40, 40, 8));
    {
        CDibRowLock8 rows(grey);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) rows[y][x] = x % 4 == 2 ? 255 : 0;  // thin white lines
    }
    const std::string path = tmp.file("grey.jpg");
    ASSERT_TRUE(grey.SaveJpegScaled(path.c_str(), 10, 10));
    const Picture shrunk = image_test::DecodeJpeg(image_test::ReadBytes(path));
    ASSERT_EQ(shrunk.channels, 1);
    // Every output column but the first spans a line; the plain pixel at each step is never one.
    int sum = 0;
    // 8 columns of 10 rows make the 80 samples. They would be 255 before encoding, and 200 leaves
    // room for what JPEG loses beside the black first column.
    for (int y = 0; y < 10; ++y)
        for (int x = 2; x < 10; ++x) sum += *shrunk.At(x, y);
    EXPECT_GT(sum / 80, 200);
    // Zero and negative sizes are refused, and so is 100000, more than the 16-bit size fields of a
    // JPEG can hold.
    for (Case c : {Case{0, 5}, Case{5, 0}, Case{-1, 5}, Case{100000, 2}}) {
        EXPECT_FALSE(image.SaveJpegScaled(path.c_str(), c.width, c.height)) << c.width << "x" << c.height;
    }
}
