// JPEG resources and files decoded into the image class, checked against libjpeg's
// own decode of the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "image/dib_image.h"
#include "image_support.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"

using image_test::JpegOptions;
using image_test::Picture;

namespace {

// Loads JPEG bytes as resources, files and memory blocks, and compares the results with libjpeg's
// decode or with each other. For resources the bytes are registered through ResourceScope with Add
// and then Commit, and loaded by id while that scope lives. Colour pictures come back as 24 bits
// reduced to at most 128 colours, so they are compared by signal-to-noise ratio; grey ones come
// back as 8-bit indexes that must match exactly.
class JpegResource : public testing_support::TempDirTest {};

// Gives a JPEG that libjpeg did not encode. Errors printed by ffmpeg fail the test, but the file
// is read all the same.
std::vector<uint8_t> FfmpegJpeg(const std::string& path) {
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=s=320x240 -frames:v 1 '" + path + "' 2>&1";
    const std::string output = testing_support::CommandOutput(command);
    EXPECT_EQ(output, "");
    return image_test::ReadBytes(path);
}

}  // namespace

TEST_F(JpegResource, ColourPicturesBecome128Colours) {
    const Picture picture = image_test::Gradient(97, 61);  // sizes that are no multiple of 8 or 16
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"4:2:0", EncodeJpeg(picture, JpegOptions{})},
        {"4:4:4", EncodeJpeg(picture, JpegOptions{.hSampling = 1, .vSampling = 1})},
        {"4:2:2", EncodeJpeg(picture, JpegOptions{.hSampling = 2, .vSampling = 1})},
        {"progressive", EncodeJpeg(picture, JpegOptions{.progressive = true})},
        {"restart markers", EncodeJpeg(picture, JpegOptions{.restartRows = 1})},
        {"ffmpeg testsrc2", FfmpegJpeg(tmp.file("testsrc2.jpg"))},
    };
    image_test::ResourceScope resources;
    // Resource id 200 + i belongs to case i, both here and in the load below.
    for (size_t i = 0; i < cases.size(); ++i) resources.Add(WORD(200 + i), cases[i].bytes);
    resources.Commit();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Picture reference = image_test::DecodeJpeg(cases[i].bytes);
        CDibImage image;
        ASSERT_TRUE(LoadJpegResource(&image, image_test::ResourceScope::Module(), UINT(200 + i)));
        EXPECT_EQ(image.GetBitCount(), 24);
        EXPECT_EQ(image.GetWidth(), reference.width);
        EXPECT_EQ(image.GetHeight(), reference.height);
        EXPECT_EQ(image.GetPalette(), nullptr);
        const Picture decoded = image_test::FromImage(image);
        // At most 128 proves the reduction; more than 32 rules out a decode that collapses to a
        // few colours.
        EXPECT_LE(image_test::DistinctColours(decoded), 128);
        EXPECT_GT(image_test::DistinctColours(decoded), 32);
        // Dithered to 128 colours, the picture stays close to the true decode.
        EXPECT_GT(image_test::Psnr(decoded, reference), 24.0);
        image.Free();
    }
}

TEST_F(JpegResource, GreyPicturesKeepEveryLevel) {
    // 300 columns go past 255, so every grey level occurs and each row wraps back to 0.
    const Picture ramp = image_test::GreyRamp(300, 20);
    const std::vector<uint8_t> bytes = EncodeJpeg(ramp, JpegOptions{.grey = true, .quality = 100});
    image_test::ResourceScope resources;
    resources.Add(7, bytes);
    resources.Commit();
    CDibImage image;
    ASSERT_TRUE(LoadJpegResource(&image, image_test::ResourceScope::Module(), 7));
    EXPECT_EQ(image.GetBitCount(), 8);
    EXPECT_EQ(image.GetPalette(), nullptr);
    const Picture indexes = image_test::FromImage(image, true);
    EXPECT_EQ(indexes.pixels, image_test::DecodeJpeg(bytes).pixels);
    // The table is the ramp: every index shows its own grey.
    const Picture colours = image_test::FromImage(image);
    for (size_t i = 0; i < indexes.pixels.size(); ++i) {
        ASSERT_EQ(colours.pixels[3 * i], indexes.pixels[i]);
        ASSERT_EQ(colours.pixels[3 * i + 2], indexes.pixels[i]);
    }
    // At quality 100 the ramp itself comes back within a step or two.
    int worst = 0;
    for (size_t i = 0; i < ramp.pixels.size(); ++i)
        worst = std::max(worst, std::abs(ramp.pixels[i] - indexes.pixels[i]));
    EXPECT_LE(worst, 2);
}

TEST_F(JpegResource, MissingOrBrokenResourcesFail) {
    std::vector<uint8_t> good = EncodeJpeg(image_test::Gradient(16, 16), JpegOptions{});
    // The first 20 bytes are the start marker and the JFIF segment, so the data begins like a JPEG
    // but has no picture size yet.
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 20);
    std::vector<uint8_t> notJpeg = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    image_test::ResourceScope resources;
    resources.Add(1, good);
    resources.Add(2, headerOnly);
    resources.Add(3, notJpeg);
    resources.Add(4, {});
    resources.Commit();
    // Decoding happens in memory: the temporary folder stays untouched.
    const std::string temp = tmp.file("temp");
    std::filesystem::create_directory(temp);
    const char* oldTemp = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate what getenv returned; after that oldTemp
    // only tells whether the variable was set.
    const std::string saved = oldTemp ? oldTemp : "";
    setenv("TMPDIR", temp.c_str(), 1);

    const HINSTANCE module = image_test::ResourceScope::Module();
    CDibImage image;
    EXPECT_TRUE(LoadJpegResource(&image, module, 1));
    // 65537 keeps 1 in its low 16 bits, so it finds the same resource.
    EXPECT_TRUE(LoadJpegResource(&image, module, 65536 + 1));  // ids are 16-bit
    for (UINT id : {2u, 3u, 4u, 99u}) {
        EXPECT_FALSE(LoadJpegResource(&image, module, id)) << id;
        // The image still held picture 1 before the first failing load, so a failure must also
        // release the old picture.
        EXPECT_EQ(image.GetHandle(), nullptr) << id;
    }
    EXPECT_FALSE(LoadJpegResource(nullptr, module, 1));
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    // Only EXPECT checks lie between the setenv above and here, so a failed one cannot skip
    // putting the variable back.
    if (oldTemp) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

TEST_F(JpegResource, FilesDecodeAsResourcesDo) {
    const std::vector<uint8_t> bytes = EncodeJpeg(image_test::Gradient(40, 30), JpegOptions{});
    image_test::WriteBytes(tmp.file("a.jpg"), bytes);
    CDibImage fromFile;
    ASSERT_TRUE(fromFile.LoadJpeg(tmp.file("a.jpg").c_str()));
    CDibImage fromMemory;
    ASSERT_TRUE(fromMemory.LoadJpegFromMemory(bytes.data(), bytes.size()));
    // Both ways decode the same bytes, so even the lossy result must be identical.
    EXPECT_EQ(image_test::FromImage(fromFile).pixels, image_test::FromImage(fromMemory).pixels);
    EXPECT_FALSE(fromFile.LoadJpeg(tmp.file("missing.jpg").c_str()));
    // The failed load also drops the picture that fromFile held from a.jpg.
    EXPECT_EQ(fromFile.GetHandle(), nullptr);
}
