// The GIF codec against giflib: files giflib writes are read as giflib reads them,
// files the codec writes are read back by giflib, and the error texts.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <random>

#include "image/dib_image.h"
#include "image/dib_rows.h"
#include "image/gif_codec.h"
#include "image_support.h"
#include "mfc/gdi.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"

using image_test::Picture;

namespace {

// Moves small indexed pictures through giflib and CGifCodec in opposite directions and compares
// what comes out. Pattern makes the indexes and colours, WriteWithGiflib stores them in a chosen
// GifLayout, and ReadWithGiflib and CodecRead both return tightly packed red-green-blue rows, so
// their pixels can be compared directly. Other tests start from a good file, then cut it or change
// single bytes to reach one error at a time. The tests keep their working files under the
// fixture's `tmp`, and the helpers hold no state between calls, so a file has to be written before
// a reader is given its path.
class Gif : public testing_support::TempDirTest {};

// Rows follow each other without padding, so pixel (x, y) is indexes[y * width + x].
// ReadWithGiflib fills the same structure, which lets written and read indexes be compared as
// whole vectors.
struct Indexed {
    int width = 0, height = 0;
    std::vector<uint8_t> indexes;  // top row first
    std::vector<GifColorType> colours;
};

// The same arguments give the same picture, because mt19937 has a fixed sequence for a seed. Of
// every 15 pixels, the first 3 come from the generator and the other 12 from i / 7, which changes
// every 7 pixels. The final modulo keeps each index inside the colour table.
Indexed Pattern(int width, int height, int colours, unsigned seed = 1) {
    Indexed p{width, height, std::vector<uint8_t>(size_t(width) * height), {}};
    std::mt19937 rng(seed);
    for (size_t i = 0; i < p.indexes.size(); ++i) {
        // Runs and noise: both short and long strings in the table.
        p.indexes[i] = uint8_t((i / 3 % 5 == 0 ? rng() : i / 7) % unsigned(colours));
    }
    // Red and blue wrap at 256: entry 37 has red 259 - 256 = 3. Since 7 and 31 are odd, no two of
    // up to 256 entries share a red or a blue value, so a wrong index also shows up as a wrong
    // colour.
    for (int i = 0; i < colours; ++i)
        p.colours.push_back(GifColorType{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 31)});
    return p;
}

// The defaults describe a plain 87a file with a global table and rows in order. The switches are
// independent, and a test sets just the ones it needs.
struct GifLayout {
    bool gif89 = false;
    bool extension = false;
    bool local = false;
    bool interlaced = false;
};

// giflib writes the picture; interlaced rows go in the order of the four passes.
void WriteWithGiflib(const std::string& path, const Indexed& p, const GifLayout& s) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    // giflib makes a map only for a power-of-two number of colours, so patterns written through
    // this helper need 2, 4, 8 and so on up to 256.
    ColorMapObject* map = GifMakeMapObject(int(p.colours.size()), p.colours.data());
    // The version has to be chosen first, because writing the screen descriptor also writes the
    // signature in front of it.
    EGifSetGifVersion(gif, s.gif89);
    ASSERT_EQ(EGifPutScreenDesc(gif, p.width, p.height, 8, 0, s.local ? nullptr : map), GIF_OK);
    if (s.extension) {
        const GifByteType control[4] = {0x04, 10, 0, 1};  // transparency on index 1 (not applied)
        // Extensions go between the screen descriptor and the image descriptor, so a reader must
        // step over both blocks to reach the picture.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        const char comment[] = "made by giflib";
        EGifPutExtension(gif, COMMENT_EXT_FUNC_CODE, int(sizeof comment - 1), comment);
    }
    // The map is passed either here or with the screen descriptor, so the file carries exactly one
    // colour table.
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, p.width, p.height, s.interlaced, s.local ? map : nullptr), GIF_OK);
    std::vector<int> order;
    if (s.interlaced) {
        // With 5 rows the passes give 0, then 4, then 2, then 1 and 3, so the rows are stored in
        // the order 0, 4, 2, 1, 3. In a low picture some passes are empty; a single row needs only
        // the first.
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < p.height; y += step[pass]) order.push_back(y);
    } else {
        for (int y = 0; y < p.height; ++y) order.push_back(y);
    }
    for (int y : order) {
        ASSERT_EQ(EGifPutLine(gif, const_cast<GifPixelType*>(&p.indexes[size_t(y) * p.width]), p.width), GIF_OK);
    }
    // Closing writes the trailer. giflib keeps its own copy of a map it is given, so this one
    // still has to be freed here.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
}

// giflib's reading of the first image as red-green-blue rows.
Picture ReadWithGiflib(const std::string& path, Indexed* indexes = nullptr) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    Picture p;
    if (!gif) return p;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const SavedImage& image = gif->SavedImages[0];
        // A local table takes precedence over the global one for its image.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        p = Picture{image.ImageDesc.Width, image.ImageDesc.Height, 3, {}};
        for (int i = 0; i < p.width * p.height; ++i) {
            const GifColorType c = map->Colors[image.RasterBits[i]];
            p.pixels.insert(p.pixels.end(), {c.Red, c.Green, c.Blue});
        }
        // The copies must be made before DGifCloseFile, which frees the raster and the colour
        // maps.
        if (indexes) {
            indexes->width = p.width, indexes->height = p.height;
            indexes->indexes.assign(image.RasterBits, image.RasterBits + p.width * p.height);
            indexes->colours.assign(map->Colors, map->Colors + map->ColorCount);
        }
    }
    DGifCloseFile(gif, &error);
    return p;
}

// The array from GIFRead belongs to the caller and holds w * h * 3 bytes without row padding. A
// failed read gives an empty Picture. The error text is fetched in either case, so a test can also
// look at it after a successful read.
Picture CodecRead(const std::string& path, CString* error = nullptr) {
    CGifCodec codec;
    int w = -1, h = -1;
    std::unique_ptr<BYTE[]> rgb(codec.GIFRead(path.c_str(), &w, &h));
    if (error) *error = codec.GetError();
    if (!rgb) return Picture{};
    return Picture{w, h, 3, std::vector<uint8_t>(rgb.get(), rgb.get() + size_t(w) * h * 3)};
}

}  // namespace

TEST_F(Gif, FilesGiflibWritesReadAsGiflibReadsThem) {
    struct Case {
        const char* what;
        Indexed picture;
        GifLayout layout;
    };
    std::vector<Case> cases = {
        {"87a", Pattern(13, 7, 256), {}},
        {"89a with extensions", Pattern(13, 7, 4), {.gif89 = true, .extension = true}},
        {"local colour table", Pattern(17, 5, 16), {.local = true}},
        {"table full: clear codes", Pattern(300, 200, 256, 7), {}},
    };
    for (int bits = 1; bits <= 8; ++bits) {  // LZW code sizes 2 to 8
        cases.push_back({"code size", Pattern(21, 11, 1 << bits, unsigned(bits)), {}});
    }
    // One row uses only the first interlace pass, five rows use all four, and nine rows give the
    // first pass a second row, row 8.
    for (int rows = 1; rows <= 9; ++rows) {
        cases.push_back({"interlaced", Pattern(5, rows, 8, unsigned(rows)), {.interlaced = true}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.picture.width << "x" << c.picture.height << ", "
                                        << c.picture.colours.size() << " colours");
        const std::string path = tmp.file("in.gif");
        WriteWithGiflib(path, c.picture, c.layout);
        const Picture reference = ReadWithGiflib(path);
        // A failed assertion in WriteWithGiflib leaves only that helper, so this check stops the
        // test before the codec is measured against a useless reference.
        ASSERT_EQ(reference.width, c.picture.width);
        const Picture decoded = CodecRead(path);
        EXPECT_EQ(decoded.width, c.picture.width);
        EXPECT_EQ(decoded.height, c.picture.height);
        EXPECT_EQ(decoded.pixels, reference.pixels);

        // The same file goes through the image class, which turns indexes into 24-bit pixels.
        // FromImage brings them back to the layout of the reference.
        CDibImage image;
        ASSERT_TRUE(image.Load(path.c_str()));
        EXPECT_EQ(image.GetBitCount(), 24);
        EXPECT_EQ(image_test::FromImage(image).pixels, reference.pixels);
    }
}

TEST_F(Gif, WrittenFilesReadBackInGiflib) {
    for (const Indexed& p : {Pattern(1, 1, 2), Pattern(2, 3, 3), Pattern(40, 30, 256), Pattern(321, 203, 256, 9)}) {
        SCOPED_TRACE(testing::Message() << p.width << "x" << p.height);
        DWORD red[256] = {}, green[256] = {}, blue[256] = {};
        for (size_t i = 0; i < p.colours.size(); ++i) {
            red[i] = 0xAB00 | p.colours[i].Red;  // only the low bytes count
            green[i] = p.colours[i].Green, blue[i] = p.colours[i].Blue;
        }
        const std::string path = tmp.file("out.gif");
        CGifCodec codec;
        ASSERT_TRUE(codec.GIFWrite(p.indexes.data(), path.c_str(), p.width, p.height, 0, red, green, blue));
        Indexed back;
        ReadWithGiflib(path, &back);
        EXPECT_EQ(back.indexes, p.indexes);
        // The codec writes a full table of 256 entries even for a picture of 2 or 3 colours.
        ASSERT_EQ(back.colours.size(), 256u);
        // Red alone is enough to show the order of the entries, since Pattern gives each one a
        // different red.
        for (size_t i = 0; i < p.colours.size(); ++i) EXPECT_EQ(back.colours[i].Red, p.colours[i].Red);
    }
}

TEST_F(Gif, TwoByTwoPictureIsWrittenByteForByte) {
    const BYTE pixels[4] = {0, 1, 1, 0};
    DWORD red[256] = {}, green[256] = {}, blue[256] = {};
    red[0] = 0x10, green[0] = 0x20, blue[0] = 0x30;
    red[1] = 0xF0, green[1] = 0xE0, blue[1] = 0xD0;
    const std::string path = tmp.file("2x2.gif");
    CGifCodec codec;
    ASSERT_TRUE(codec.GIFWrite(pixels, path.c_str(), 2, 2, 0, red, green, blue));
    // In 0xE7 the top bit announces a global table and the low three bits, 7, give its size: 2^(7
    // + 1) = 256 entries.
    std::vector<uint8_t> expected = {'G', 'I', 'F', '8', '7', 'a', 2, 0, 2, 0, 0xE7, 0, 0};
    for (int i = 0; i < 256; ++i)
        expected.insert(expected.end(), {uint8_t(red[i]), uint8_t(green[i]), uint8_t(blue[i])});
    expected.insert(expected.end(), {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 8});
    // Codes 256 (clear), 0, 1, 1, 0, 257 (end), 9 bits each, least significant bit first.
    expected.insert(expected.end(), {7, 0x00, 0x01, 0x04, 0x08, 0x00, 0x20, 0x20, 0, 0x3B});
    // Six codes of 9 bits make 54 bits, hence 7 data bytes. Code 256 sets bit 8, the lowest bit of
    // the second byte, which gives 0x01. The pairs 0 1, 1 1 and 1 0 differ, so no table string is
    // reused and each pixel has its own code.
    EXPECT_EQ(image_test::ReadBytes(path), expected);
}

TEST_F(Gif, BadSizesAndUnwritableFilesFail) {
    const BYTE pixels[4] = {};
    DWORD table[256] = {};
    CGifCodec codec;
    EXPECT_FALSE(codec.GIFWrite(pixels, tmp.file("a.gif").c_str(), 0, 2, 0, table, table, table));
    EXPECT_FALSE(codec.GIFWrite(pixels, tmp.file("a.gif").c_str(), 2, 0, 0, table, table, table));
    // GIF stores sizes in 16 bits, so 70000 cannot be represented.
    EXPECT_FALSE(codec.GIFWrite(pixels, tmp.file("a.gif").c_str(), 70000, 1, 0, table, table, table));
    // The bad sizes are refused before the file is created.
    EXPECT_EQ(testing_support::FileSize(tmp.file("a.gif")), -1);
    EXPECT_FALSE(codec.GIFWrite(pixels, tmp.file("no/dir.gif").c_str(), 2, 2, 0, table, table, table));
    EXPECT_STREQ(codec.GetError(), "Can't open GIF for writing");
    // A full device: every write fails, and so does the call.
    if (testing_support::FileSize("/dev/full") >= 0) {
        EXPECT_FALSE(codec.GIFWrite(pixels, "/dev/full", 2, 2, 0, table, table, table));
    }
}

TEST_F(Gif, ReadErrorsAreNamed) {
    const Indexed p = Pattern(6, 4, 4);
    WriteWithGiflib(tmp.file("good.gif"), p, {});
    const std::vector<uint8_t> good = image_test::ReadBytes(tmp.file("good.gif"));
    auto write = [&](const char* name, std::vector<uint8_t> bytes) {
        image_test::WriteBytes(tmp.file(name), bytes);
        return tmp.file(name);
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + std::min(n, good.size())); };
    // Screen descriptor packed byte 0x81: a 4-entry global table of 12 bytes.
    const size_t imageAt = 13 + 12;
    std::vector<uint8_t> zeroWidth = good;
    zeroWidth[imageAt + 5] = zeroWidth[imageAt + 6] = 0;
    std::vector<uint8_t> bigCodeSize = good;
    bigCodeSize[imageAt + 10] = 12;
    std::vector<uint8_t> badVersion = good;
    // This makes the signature GIF88a, which is neither 87a nor 89a.
    badVersion[4] = '8';
    struct Case {
        std::string path;
        std::string error;
    };
    // Each cut ends inside the part its message names: 9 bytes stop within the screen descriptor,
    // 15 leave 2 of the 12 table bytes, 25 end just before the image, and 30 leave 5 of the
    // descriptor's 10 bytes.
    const Case cases[] = {
        {"", "No Name Given"},
        {tmp.file("missing.gif"), "Cant open GIF :\n" + tmp.file("missing.gif")},
        {write("short.gif", {'G', 'I', 'F'}), "Error reading GIF Magic #\n" + tmp.file("short.gif")},
        {write("png.gif", {0x89, 'P', 'N', 'G', 13, 10}),
         "Error, " + tmp.file("png.gif") + " is not a valid .GIF file"},
        {write("version.gif", badVersion), "Error, Bad GIF Version number"},
        {write("screen.gif", cut(9)), "Error, failed to GIF read screen descriptor.\nGiving up"},
        {write("colormap.gif", cut(15)), "Error reading GIF colormap"},
        {write("noimage.gif", cut(imageAt)), "Unexpected EOF in GIF.\nGiving up"},
        {write("extension.gif",
               [&] {
                   auto b = cut(imageAt);
                   b.push_back('!');
                   return b;
               }()),
         "Error on extension read.\nGiving up"},
        {write("dimension.gif", cut(imageAt + 5)), "Error on dimension read\nGiving up"},
        {write("zero.gif", zeroWidth), "Error on dimension read\nGiving up"},
        {write("codesize.gif", bigCodeSize), "Error reading GIF file\nGIFScreen Colormap\nGiving up"},
    };
    for (const Case& c : cases) {
        CString error;
        EXPECT_TRUE(CodecRead(c.path, &error).pixels.empty()) << c.path;
        EXPECT_EQ(std::string(error), c.error) << c.path;
    }
    CString error;
    EXPECT_FALSE(CodecRead(tmp.file("good.gif"), &error).pixels.empty());
    EXPECT_EQ(std::string(error), "No Error");
}

TEST_F(Gif, AFileEndingEarlyKeepsWhatWasDecoded) {
    const Indexed p = Pattern(64, 64, 256, 3);
    WriteWithGiflib(tmp.file("whole.gif"), p, {});
    const Picture whole = ReadWithGiflib(tmp.file("whole.gif"));
    std::vector<uint8_t> bytes = image_test::ReadBytes(tmp.file("whole.gif"));
    bytes.resize(bytes.size() * 2 / 3);
    image_test::WriteBytes(tmp.file("cut.gif"), bytes);
    const Picture cut = CodecRead(tmp.file("cut.gif"));
    ASSERT_EQ(cut.pixels.size(), whole.pixels.size());
    // A prefix matches; the rest is 0.
    size_t same = 0;
    while (same < cut.pixels.size() && cut.pixels[same] == whole.pixels[same]) ++same;
    EXPECT_GT(same, whole.pixels.size() / 3);
    // The check starts two rows, 3 * 64 * 2 = 384 bytes, after the first mismatch, so bytes close
    // to the break are not judged.
    for (size_t i = same + 3 * 64 * 2; i < cut.pixels.size(); ++i) ASSERT_EQ(cut.pixels[i], 0) << i;
}

TEST_F(Gif, GifGetSizeWantsTheImageRightAfterTheTable) {
    const Indexed p = Pattern(9, 4, 4);
    WriteWithGiflib(tmp.file("plain.gif"), p, {});
    WriteWithGiflib(tmp.file("extension.gif"), p, {.gif89 = true, .extension = true});
    int w = 0, h = 0;
    GifGetSize(tmp.file("plain.gif").c_str(), &w, &h);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 4);
    // On entry w and h still hold 9 and 4, so the first pass shows that a failure overwrites them.
    for (const std::string& path : {tmp.file("extension.gif"), tmp.file("missing.gif"), std::string()}) {
        GifGetSize(path.c_str(), &w, &h);
        EXPECT_EQ(w, -1) << path;
        EXPECT_EQ(h, -1) << path;
    }
    // The extension is dropped by the reader all the same.
    EXPECT_EQ(CodecRead(tmp.file("extension.gif")).width, 9);
}

TEST_F(Gif, ImagesSaveTheirIndexesAndPalette) {
    BYTE buffer[6] = {1, 2, 3, 4, 5, 6};
    // Two pixels in one row become 3 2 1 6 5 4, changed in place. The buffer has no room for DIB
    // row padding.
    EXPECT_TRUE(SwapRedBlue(buffer, 2, 1));
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(buffer[2], 1);
    EXPECT_EQ(buffer[3], 6);
    EXPECT_FALSE(SwapRedBlue(nullptr, 2, 1));

    // 8 bits with a palette: the indexes and table come back in giflib.
    CDibImage grey;
    ASSERT_TRUE(grey.Create(7, 3, 8));
    {
        CDibRowLock8 rows(grey);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) rows[y][x] = BYTE(30 * y + x);
    }
    const std::string path = tmp.file("grey.gif");
    EXPECT_FALSE(grey.Save(path.c_str()));  // no palette object yet
    ASSERT_TRUE(grey.UpdateFromDib(TRUE));
    ASSERT_TRUE(grey.Save(path.c_str()));
    Indexed back;
    ReadWithGiflib(path, &back);
    EXPECT_EQ(back.indexes, image_test::FromImage(grey, true).pixels);
    // Index 61 is used by the pixel at x = 1 in row 2, as 30 * 2 + 1.
    EXPECT_EQ(back.colours[61].Green, 61);

    // 1 bit: indexes 0 and 1 with the table's two entries.
    CDibImage bilevel;
    ASSERT_TRUE(bilevel.Create(10, 2, 1));
    {
        auto* dib = static_cast<BYTE*>(GlobalLock(bilevel.GetHandle()));
        // The colour table follows the 40-byte header. RGBQUAD starts with blue, so this entry is
        // blue 255, green 128, red 0.
        reinterpret_cast<RGBQUAD*>(dib + 40)[1] = RGBQUAD{255, 128, 0, 0};
        BYTE* bits = FindDibBits(dib);
        // Ten 1-bit pixels need 2 bytes, padded to 4, so the second stored row starts at bits[4].
        // The highest bit is the leftmost pixel: 0xF0 0x40 reads 1 1 1 1 0 0 0 0 0 1.
        bits[0] = 0xF0, bits[1] = 0x40;  // bottom row
        bits[4] = 0x0F;                  // top row
        GlobalUnlock(bilevel.GetHandle());
    }
    ASSERT_TRUE(bilevel.UpdateFromDib(TRUE));
    ASSERT_TRUE(bilevel.SaveGif(path.c_str()));
    ReadWithGiflib(path, &back);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(back.indexes, expected);
    EXPECT_EQ(back.colours[1].Red, 0);
    EXPECT_EQ(back.colours[1].Green, 128);
    EXPECT_EQ(back.colours[1].Blue, 255);
    EXPECT_EQ(back.colours[2].Blue, 0);

    CDibImage colour;
    ASSERT_TRUE(colour.Create(4, 4, 24));
    // A 24-bit picture has no indexes to store, and an empty image has no pixels at all.
    EXPECT_FALSE(colour.SaveGif(path.c_str()));
    EXPECT_FALSE(CDibImage().SaveGif(path.c_str()));
}
