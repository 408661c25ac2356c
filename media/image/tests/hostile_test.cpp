// Image files and resource bytes are outside input: crafted and damaged files must
// be refused or read without reaching outside a buffer, hanging or crashing. Run
// this program in the sanitizer build too.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "fuzz_target.h"
#include "image/dib_image.h"
#include "image/dib_rows.h"
#include "image/gif_codec.h"
#include "image_support.h"
#include "testing/temp_dir.h"

using image_test::Reader;
using Bytes = std::vector<uint8_t>;

namespace {

// Feeds crafted, truncated and randomly changed bytes to the BMP, TIFF, JPEG, GIF and packed DIB
// readers. Small builders such as Bmp, GifWithCodes and TiffWith lay out a file field by field, so
// a case can make one field lie while the rest stays valid. Tables pair those bytes with the
// expected outcome, and Load or a direct call to the reader checks it. The last test expects no
// particular result: it changes good files at random, replays stored inputs through RunFuzzInput
// and only needs the process to survive.
class Hostile : public testing_support::TempDirTest {
protected:
    // Every reader that takes these bytes: FALSE or a picture, nothing else.
    BOOL Load(Reader reader, const Bytes& bytes) {
        // Each call overwrites the same file and starts with a new image, so nothing carries over
        // from one case to the next. The memory readers get the vector itself with its exact size,
        // which lets a sanitizer notice a read past the end.
        const std::string path = tmp.file("hostile.bin");
        image_test::WriteBytes(path, bytes);
        CDibImage image;
        switch (reader) {
            case Reader::Bmp:
                return image.LoadBmp(path.c_str());
            case Reader::Tiff:
                return image.LoadTiff(path.c_str());
            case Reader::Jpeg:
                return image.LoadJpegFromMemory(bytes.data(), bytes.size());
            case Reader::Gif:
                return image.LoadGif(path.c_str());
            case Reader::PackedDib:
                return image.CreateFromPackedDib(bytes.data(), DWORD(bytes.size()));
        }
        return FALSE;
    }
};

// Stores the low 16 bits, least significant byte first: 0x1234 becomes 34 12. A buffer that is too
// short grows with zeros, so builders can write a field before the space for it exists.
void Put16(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// The defaults describe a file that loads: 4 x 4 pixels of 8 bits, a table of 256 * 4 = 1024 bytes
// and 4 rows of 4 bytes. headerSize is the space really used, while statedHeaderSize lets the
// header claim something else. The two byte counts are not derived from the other fields, so a
// case that changes the depth must usually set them too.
struct BmpFields {
    int32_t width = 4, height = 4;
    uint16_t bits = 8;
    uint32_t compression = 0, clrUsed = 0, sizeImage = 0, headerSize = 40;
    uint32_t statedHeaderSize = 0;  // what the header says, when not its true size
    uint32_t offBits = 0;           // 0: right behind the table
    size_t tableBytes = 1024;
    size_t rowBytes = 16;
};

// A BMP file made field by field.
Bytes Bmp(const BmpFields& f) {
    Bytes b(14 + f.headerSize, 0);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 10, f.offBits ? f.offBits : uint32_t(14 + f.headerSize + f.tableBytes));
    Put32(b, 14, f.statedHeaderSize ? f.statedHeaderSize : f.headerSize);
    if (f.headerSize == 12) {
        // The 12-byte core header stores width and height in 16 bits and has no compression or
        // colour count. Its table entries take 3 bytes, which is why the matching case uses 256 *
        // 3 = 768 table bytes.
        Put16(b, 18, uint32_t(f.width));
        Put16(b, 20, uint32_t(f.height));
        Put16(b, 22, 1);
        Put16(b, 24, f.bits);
    } else {
        // These fields reach up to byte 49. With headerSize 0 the buffer starts at 14 bytes and
        // grows to 50 as they are written, so the file has header data although its stated size is
        // 0.
        Put32(b, 18, uint32_t(f.width));
        Put32(b, 22, uint32_t(f.height));
        Put16(b, 26, 1);
        Put16(b, 28, f.bits);
        Put32(b, 30, f.compression);
        Put32(b, 34, f.sizeImage);
        Put32(b, 46, f.clrUsed);
    }
    // Table and rows are filled with a non-zero byte, directly after the header.
    b.resize(b.size() + f.tableBytes + f.rowBytes, 0x5A);
    // The file size goes in last, because the length is final only after the resize.
    Put32(b, 2, uint32_t(b.size()));
    return b;
}

// Shortens a copy and never lengthens it: an n beyond the end gives the bytes back unchanged.
Bytes Cut(Bytes b, size_t n) {
    b.resize(std::min(n, b.size()));
    return b;
}

// A GIF whose image data is the given codes, each of the given width.
Bytes GifWithCodes(int width, int height, int codeSize, const std::vector<std::pair<int, int>>& codes) {
    // The packed byte 0x80 announces a global table of two entries, here black and white. The
    // screen size follows the 6-byte signature, at offsets 6 and 8.
    Bytes b = {'G', 'I', 'F', '8', '7', 'a', 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    Put16(b, 6, uint32_t(width));
    Put16(b, 8, uint32_t(height));
    // The 10 descriptor bytes have just been appended, so the width sits 5 bytes before the end
    // and the height 3 bytes before it.
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Put16(b, b.size() - 5, uint32_t(width));
    Put16(b, b.size() - 3, uint32_t(height));
    // The code size is stored unchecked, so a case can ask for 0 or 12. It does not affect the
    // packing below, which uses the width given with each code.
    b.push_back(uint8_t(codeSize));
    Bytes data;
    uint32_t accumulator = 0;
    int bits = 0;
    for (auto [code, w] : codes) {
        // Codes are packed from the lowest bit up. The 3-bit codes 4, 0, 1 give 4 + (1 << 6) =
        // 0x44 as the first byte and leave one bit for the next. At most 7 bits wait here when a
        // code arrives, so the 13-bit codes used below fit easily in 32 bits.
        accumulator |= uint32_t(code) << bits;
        bits += w;
        while (bits >= 8) {
            data.push_back(uint8_t(accumulator));
            accumulator >>= 8;
            bits -= 8;
        }
    }
    // A last incomplete byte is filled up with zero bits.
    if (bits) data.push_back(uint8_t(accumulator));
    // A sub-block has a one-byte length, so 600 data bytes become blocks of 255, 255 and 90.
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t n = std::min<size_t>(255, data.size() - i);
        b.push_back(uint8_t(n));
        b.insert(b.end(), data.begin() + ptrdiff_t(i), data.begin() + ptrdiff_t(i + n));
    }
    b.insert(b.end(), {0, 0x3B});
    return b;
}

// A minimal little-endian TIFF: one IFD of (tag, type, count, value) entries and
// `pixels` bytes of strip data, to which StripOffsets (273) points.
Bytes TiffWith(std::vector<std::array<uint32_t, 4>> entries, size_t pixels) {
    Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // TIFF wants the entries in ascending tag order. The arrays compare by their first element,
    // the tag, so callers may list them in another order.
    std::sort(entries.begin(), entries.end());
    // The strip follows the 8-byte header, the 2-byte entry count, 12 bytes per entry and the
    // 4-byte link to the next directory. Nine entries give 8 + 2 + 108 + 4 = 122.
    const size_t dataAt = 8 + 2 + entries.size() * 12 + 4;
    Put16(b, 8, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t at = 10 + i * 12;
        Put16(b, at, entries[i][0]);
        Put16(b, at + 2, entries[i][1]);
        Put32(b, at + 4, entries[i][2]);
        // The offset depends on the number of entries, so whatever value the caller gave for tag
        // 273 is replaced here.
        const uint32_t value = entries[i][0] == 273 ? uint32_t(dataAt) : entries[i][3];
        // Type 3 is a 16-bit value held in the first half of the 4-byte field. The other half
        // becomes zero when the buffer grows.
        if (entries[i][1] == 3) {
            Put16(b, at + 8, value);
        } else {
            Put32(b, at + 8, value);
        }
    }
    // A zero link marks this directory as the last one.
    Put32(b, 10 + entries.size() * 12, 0);
    b.resize(dataAt + pixels, 0x33);
    return b;
}

// Type 3 is SHORT, and the 1 after it says the entry holds a single value.
std::array<uint32_t, 4> Short(uint32_t tag, uint32_t value) { return {tag, 3, 1, value}; }
// Type 4 is LONG, a 32-bit value that fills the whole field.
std::array<uint32_t, 4> Long(uint32_t tag, uint32_t value) { return {tag, 4, 1, value}; }

}  // namespace

TEST_F(Hostile, CraftedBmpsAndPackedDibs) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool loads;
    };
    const Bytes good = Bmp({});
    // In the overflow case a row takes 2^28 * 4 = 2^30 bytes and 64 rows take 2^36, whose low 32
    // bits are 0, so a product kept in 32 bits would look tiny. In the 24-bit case with 256
    // colours the rows are complete at 4 * 12 = 48 bytes, but the stated table would need 1024
    // bytes the file does not have.
    std::vector<Case> cases = {
        {"good", good, true},
        {"huge width", Bmp({.width = 0x7FFFFFFF}), false},
        {"huge height", Bmp({.height = 0x7FFFFFFF}), false},
        {"rows overflowing 32 bits", Bmp({.width = 0x10000000, .height = 64, .bits = 32}), false},
        {"most negative height", Bmp({.height = INT32_MIN}), false},
        {"zero width", Bmp({.width = 0}), false},
        {"zero height", Bmp({.height = 0}), false},
        {"negative width", Bmp({.width = -4}), false},
        {"top-down", Bmp({.height = -4}), true},
        {"odd bit count", Bmp({.bits = 7}), false},
        {"zero bit count", Bmp({.bits = 0}), false},
        {"64 bits", Bmp({.bits = 64}), false},
        {"huge colour count", Bmp({.clrUsed = 0xFFFFFFFF}), true},  // bounded by the bit count
        {"colour count beyond the table", Bmp({.bits = 24, .clrUsed = 256, .tableBytes = 0, .rowBytes = 48}), false},
        {"rows beyond the file", Bmp({.rowBytes = 15}), false},
        {"offset beyond the file", Bmp({.offBits = 5000}), false},
        {"offset inside the table", Bmp({.offBits = 60}), false},
        {"offset inside the header", Bmp({.offBits = 2}), false},
        {"header size 0", Bmp({.headerSize = 0, .tableBytes = 0}), false},
        {"header size 39", Bmp({.headerSize = 39}), false},
        {"header size beyond the file", Bmp({.statedHeaderSize = 0x7FFFFFF0}), false},
        {"core header", Bmp({.headerSize = 12, .tableBytes = 768}), true},
        {"core header at 16 bits", Bmp({.bits = 16, .headerSize = 12, .tableBytes = 0, .rowBytes = 32}), false},
        {"RLE size beyond the file", Bmp({.compression = 1, .sizeImage = 0x7FFFFFFF}), false},
        {"bitfields without masks", Bmp({.bits = 16, .compression = 3, .tableBytes = 0, .rowBytes = 32}), false},
        {"unknown compression", Bmp({.compression = 77}), false},
        {"not BM",
         [&] {
             Bytes b = good;
             b[1] = 'A';
             return b;
         }(),
         false},
        {"empty", {}, false},
    };
    // 54 is the end of both headers and 54 + 1024 the end of the table. The cuts fall inside each
    // header, at their ends, halfway through the table, at its end and after two of the four rows.
    for (size_t n : {1, 2, 13, 14, 17, 18, 30, 53, 54, 54 + 512, 54 + 1024, 54 + 1024 + 8}) {
        cases.push_back({"truncated", Cut(good, n), false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " (" << c.bytes.size() << " bytes)");
        EXPECT_EQ(bool(Load(Reader::Bmp, c.bytes)), c.loads);
        // The same DIB without its file header.
        if (c.bytes.size() > 14) {
            const Bytes dib(c.bytes.begin() + 14, c.bytes.end());
            const bool fits = Load(Reader::PackedDib, dib);
            // The check goes one way only. A packed DIB has no file header, so a case that was
            // refused just for its pixel offset can still be a valid DIB.
            if (c.loads) {
                EXPECT_TRUE(fits);
            }
        }
        // The same bytes also go through the fuzz entry, which continues with what a caller does
        // to a loaded picture.
        image_test::RunFuzzInput(Reader::Bmp, c.bytes.data(), c.bytes.size(), tmp.file("fuzz.bin"));
    }
}

TEST_F(Hostile, CraftedTiffs) {
    // Describes one strip of 8-bit grey pixels: 8 x 4 needs 32 bytes. The product for tag 279
    // wraps at 32 bits, so for 0xFFFFFFF0 squared the strip claims just 256 bytes and only the
    // sizes themselves look wrong.
    auto base = [](uint32_t width, uint32_t height) {
        return std::vector<std::array<uint32_t, 4>>{Long(256, width), Long(257, height), Short(258, 8),
                                                    Short(259, 1),    Short(262, 1),     Long(273, 0),
                                                    Short(277, 1),    Long(278, height), Long(279, width * height)};
    };
    // Replaces the entry that has the same tag. A tag that base does not list changes nothing.
    auto with = [&](uint32_t w, uint32_t h, std::array<uint32_t, 4> change) {
        auto e = base(w, h);
        for (auto& entry : e)
            if (entry[0] == change[0]) entry = change;
        return e;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        bool loads;
    };
    // The case with 32 bits per sample brings 8 * 4 * 4 = 128 bytes, enough for its pixels, so it
    // is the depth and not missing data that gets it refused.
    const Case cases[] = {
        {"good", TiffWith(base(8, 4), 32), true},
        {"huge sizes", TiffWith(base(0xFFFFFFF0, 0xFFFFFFF0), 32), false},
        {"width × height beyond the limit", TiffWith(base(100000, 100000), 32), false},
        {"zero width", TiffWith(base(0, 4), 32), false},
        {"zero height", TiffWith(base(8, 0), 32), false},
        {"strip beyond the file", TiffWith(base(8, 4), 16), false},
        // Only the bytes a strip needs are read.
        {"strip bytes claimed beyond the file", TiffWith(with(8, 4, Long(279, 0x7FFFFFFF)), 32), true},
        {"no rows per strip",
         TiffWith(
             [&] {
                 auto e = base(8, 4);
                 // Position 7 in base is tag 278, so this line depends on the order there. Without
                 // the tag TIFF takes the whole picture as one strip, and the file still loads.
                 e.erase(e.begin() + 7);
                 return e;
             }(),
             32),
         true},
        {"rows per strip 0", TiffWith(with(8, 4, Long(278, 0)), 32), false},
        {"odd bits per sample", TiffWith(with(8, 4, Short(258, 5)), 32), false},
        {"zero bits per sample", TiffWith(with(8, 4, Short(258, 0)), 32), false},
        {"32 bits per sample", TiffWith(with(8, 4, Short(258, 32)), 128), false},
        {"many samples", TiffWith(with(8, 4, Short(277, 200)), 32), false},
        // libtiff reads it as grey.
        {"palette without a map", TiffWith(with(8, 4, Short(262, 3)), 32), true},
        {"unknown photometric", TiffWith(with(8, 4, Short(262, 77)), 32), false},
        {"unknown compression", TiffWith(with(8, 4, Short(259, 7777)), 32), false},
        {"LZW garbage", TiffWith(with(8, 4, Short(259, 5)), 32), false},
        {"no offsets",
         TiffWith(
             [&] {
                 auto e = base(8, 4);
                 // Position 5 is tag 273, the strip offsets. Without it the pixels cannot be
                 // found.
                 e.erase(e.begin() + 5);
                 return e;
             }(),
             32),
         false},
        {"header only", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}, false},
        {"IFD beyond the file", Bytes{'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bool(Load(Reader::Tiff, c.bytes)), c.loads);
    }
    const Bytes good = TiffWith(base(8, 4), 32);
    // The file is 122 + 32 = 154 bytes long, so the cuts run from 0 to 147. Even the longest piece
    // lacks 7 bytes of the strip.
    for (size_t n = 0; n < good.size(); n += 7) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(Load(Reader::Tiff, Cut(good, n)));
    }
}

TEST_F(Hostile, CraftedJpegs) {
    const Bytes good = image_test::EncodeJpeg(image_test::Gradient(48, 32), {});
    // Marker positions: every FF xx that is not stuffing or a restart.
    std::vector<size_t> markers;
    for (size_t i = 0; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] != 0 && good[i + 1] != 0xFF) markers.push_back(i);
    // Returns the first marker of that kind, or 0 if there is none. Position 0 holds the
    // start-of-image marker, so 0 cannot be a real answer for the three kinds looked up here.
    auto find = [&](uint8_t marker) {
        for (size_t m : markers)
            if (good[m + 1] == marker) return m;
        return size_t(0);
    };
    const size_t sof = find(0xC0), dht = find(0xC4), sos = find(0xDA);
    ASSERT_TRUE(sof && dht && sos);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Overwrites bytes in place and keeps the length, so later segments stay where they were. The
    // replacement must fit before the end of the file.
    auto patched = [&](size_t at, std::vector<uint8_t> with) {
        Bytes b = good;
        std::copy(with.begin(), with.end(), b.begin() + ptrdiff_t(at));
        return b;
    };
    // Offsets count from the 0xFF of a marker. In the frame header the precision is at 4, the
    // height at 5, the width at 7 and the component count at 9. Four code counts of 255 add up to
    // 1020, far more than the 256 symbols a Huffman table can have. 0xFFDC is 65500.
    std::vector<Case> cases = {
        {"zero width", patched(sof + 7, {0, 0})},
        {"zero height", patched(sof + 5, {0, 0})},
        {"65500 × 65500", patched(sof + 5, {0xFF, 0xDC, 0xFF, 0xDC})},
        {"odd precision", patched(sof + 4, {12})},
        {"zero components", patched(sof + 9, {0})},
        {"Huffman counts over 256", patched(dht + 5, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"Huffman table id 9", patched(dht + 4, {0x09})},
        {"scan of an unknown component", patched(sos + 5, {0x77})},
        {"no image", Bytes{0xFF, 0xD8, 0xFF, 0xD9}},
        {"not a JPEG", Bytes{'B', 'M', 0, 0}},
    };
    // The first cut drops the marker, and the second keeps it with one byte of its length. For the
    // end-of-image marker, m + 3 lies past the end and Cut returns the complete file.
    for (size_t m : markers) {
        cases.push_back({"cut at a marker", Cut(good, m)});
        cases.push_back({"cut inside a marker", Cut(good, m + 3)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " (" << c.bytes.size() << " bytes)");
        CDibImage image;
        // Damaged entropy data may still give a picture; headers that do not fit never do.
        const bool loaded = image.LoadJpegFromMemory(c.bytes.data(), c.bytes.size());
        // Such a file ends before the first scan, so there is no pixel data to make a picture
        // from.
        if (c.bytes.size() < sos) {
            EXPECT_FALSE(loaded);
        }
        // The patched files keep their full length, so the check above does not cover them. They
        // may be refused or loaded, but a loaded picture must still have the original width.
        if (loaded) {
            EXPECT_EQ(image.GetWidth(), 48);
        }
    }
}

TEST_F(Hostile, ProgressiveFilesWithEndlessScansAreRefused) {
    // A progressive file whose refinement scans repeat a thousand times.
    Bytes good = image_test::EncodeJpeg(image_test::Gradient(16, 16), {.progressive = true});
    size_t lastScan = 0;
    // Entropy-coded data follows 0xFF with a zero or a restart code, so FF DA does not occur
    // inside it. The loop keeps the last match.
    for (size_t i = 0; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xDA) lastScan = i;
    ASSERT_GT(lastScan, 0u);
    // Runs from the header of the last scan up to the 2-byte end-of-image marker.
    const Bytes scan(good.begin() + ptrdiff_t(lastScan), good.end() - 2);
    // Takes the end marker off, appends the copies and puts the marker back. The original scan
    // stays, so repeated(300) holds it 301 times.
    auto repeated = [&](int times) {
        Bytes many(good.begin(), good.end() - 2);
        for (int i = 0; i < times; ++i) many.insert(many.end(), scan.begin(), scan.end());
        many.insert(many.end(), {0xFF, 0xD9});
        return many;
    };
    // A few hundred repeats are a strange but readable file; a thousand are refused.
    const Bytes some = repeated(300), endless = repeated(1000);
    CDibImage image;
    EXPECT_TRUE(image.LoadJpegFromMemory(some.data(), some.size()));
    EXPECT_FALSE(image.LoadJpegFromMemory(endless.data(), endless.size()));
}

TEST_F(Hostile, CraftedGifs) {
    // Code size 2: clear 4, end 5, first free 6, 3-bit codes.
    struct Case {
        const char* what;
        Bytes bytes;
        bool reads;
    };
    // In the good case 0 then 1 defines code 6 as 0 1, and reading 6 supplies the last two of the
    // four pixels. It also defines code 7, which makes 8 the next free code, so the end code is 4
    // bits wide. In the next case 6 is read while still undefined: it means the previous string
    // plus its own first value, 1 1, which completes the three pixels.
    const Case cases[] = {
        {"good", GifWithCodes(2, 2, 2, {{4, 3}, {0, 3}, {1, 3}, {6, 3}, {5, 4}}), true},
        {"a code defined by its own use", GifWithCodes(3, 1, 2, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}), true},
        {"a code above the next free one", GifWithCodes(2, 2, 2, {{4, 3}, {0, 3}, {7, 3}, {5, 3}}), false},
        {"an undefined first code", GifWithCodes(2, 2, 2, {{4, 3}, {7, 3}, {5, 3}}), false},
        {"only clear codes", GifWithCodes(2, 2, 2, std::vector<std::pair<int, int>>(500, {4, 3})), true},
        {"end at once", GifWithCodes(2, 2, 2, {{5, 3}}), true},
        {"zero width", GifWithCodes(0, 2, 2, {{4, 3}, {0, 3}, {5, 3}}), false},
        {"zero height", GifWithCodes(2, 0, 2, {{4, 3}, {0, 3}, {5, 3}}), false},
        {"65535 × 65535", GifWithCodes(65535, 65535, 2, {{4, 3}, {0, 3}, {5, 3}}), false},
        {"code size 12", GifWithCodes(2, 2, 12, {{4096, 13}, {0, 13}}), false},
        {"code size 0", GifWithCodes(2, 2, 0, {{1, 1}, {0, 1}}), false},
        {"values beyond the colour table", GifWithCodes(2, 1, 9, {{512, 10}, {300, 10}, {301, 10}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = tmp.file("crafted.gif");
        image_test::WriteBytes(path, c.bytes);
        CGifCodec codec;
        int w = 0, h = 0;
        std::unique_ptr<BYTE[]> rgb(codec.GIFRead(path.c_str(), &w, &h));
        EXPECT_EQ(rgb != nullptr, c.reads) << static_cast<const char*>(codec.GetError());
    }
    // The longest chains the table allows: 4093 new codes, each one longer than the last.
    std::vector<std::pair<int, int>> codes = {{256, 9}, {0, 9}};
    int width = 9;
    // Each code is used at the moment it becomes defined, so it stands for the previous string
    // plus one more zero: 258 is two zeros and 4095 is 3839 of them. Together with the single 0 at
    // the start that is 7,370,880 pixels, which fits in the 4096 x 2048 picture.
    for (int next = 258; next < 4096; ++next) {
        codes.push_back({next, width});
        // The width grows once the next free code needs another bit: after 511 comes 512, which is
        // sent with 10 bits. It stays at 12, the GIF maximum.
        if (next + 1 >= (1 << width) && width < 12) ++width;
    }
    codes.push_back({257, 12});
    const std::string path = tmp.file("chains.gif");
    image_test::WriteBytes(path, GifWithCodes(4096, 2048, 8, codes));
    CGifCodec codec;
    int w = 0, h = 0;
    std::unique_ptr<BYTE[]> rgb(codec.GIFRead(path.c_str(), &w, &h));
    EXPECT_NE(rgb, nullptr);
}

// A seeded corpus of mutants of small good files of every reader, replayed in
// every build, and the inputs that once broke a reader.
TEST_F(Hostile, MutatedFilesAreSurvived) {
    std::vector<std::pair<Reader, Bytes>> seeds;
    // Saves a picture with the image class and returns the bytes of that file. The lambda returns
    // a value, so it cannot use ASSERT_TRUE; the size check on each seed later stops the test if a
    // save left nothing behind.
    auto saved = [&](const char* name, auto save) {
        const std::string path = tmp.file(name);
        EXPECT_TRUE(save(path));
        return image_test::ReadBytes(path);
    };
    CDibImage rgb;
    ASSERT_TRUE(rgb.Create(13, 9, 24));
    CDibImage grey;
    ASSERT_TRUE(grey.Create(11, 7, 8));
    grey.UpdateFromDib(TRUE);
    CDibImage bilevel;
    ASSERT_TRUE(bilevel.Create(19, 5, 1));
    for (CDibImage* image : {&rgb, &grey, &bilevel}) {
        seeds.push_back({Reader::Bmp, saved("s.bmp", [&](const std::string& p) { return image->SaveBmp(p.c_str()); })});
        const Bytes& bmp = seeds.back().second;
        // A packed DIB is the BMP without its 14-byte file header. The copy is complete before
        // push_back can move the vector's elements, but `bmp` must not be used after this
        // statement.
        seeds.push_back({Reader::PackedDib, Bytes(bmp.begin() + 14, bmp.end())});
        seeds.push_back(
            {Reader::Tiff, saved("s.tif", [&](const std::string& p) { return image->SaveTiff(p.c_str()); })});
    }
    seeds.push_back({Reader::Gif, saved("s.gif", [&](const std::string& p) { return grey.SaveGif(p.c_str()); })});
    // Decodes to 8 of the 15 pixels and uses codes from the table as well as a change from 3 to 4
    // bits, which gives the mutations a GIF that ends before its picture is full.
    seeds.push_back({Reader::Gif, GifWithCodes(3, 5, 2, {{4, 3}, {0, 3}, {1, 3}, {6, 3}, {6, 4}, {7, 4}, {5, 4}})});
    const image_test::Picture picture = image_test::Gradient(24, 16);
    seeds.push_back({Reader::Jpeg, image_test::EncodeJpeg(picture, {})});
    seeds.push_back({Reader::Jpeg, image_test::EncodeJpeg(picture, {.progressive = true})});
    seeds.push_back({Reader::Jpeg, image_test::EncodeJpeg(picture, {.grey = true, .restartRows = 1})});

    // IMAGE_FUZZ_SEED and IMAGE_FUZZ_MUTANTS widen a local hunt; CI replays the fixed corpus.
    const char* seedText = std::getenv("IMAGE_FUZZ_SEED");
    const char* countText = std::getenv("IMAGE_FUZZ_MUTANTS");
    // The generator's sequence is fixed by the standard, and the edits use plain remainders
    // instead of library distributions, whose results may differ between implementations. A text
    // that is not a number gives seed 0, and for the count below it gives no mutants.
    std::mt19937 rng(seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : 20261217u);
    const int mutants = countText ? std::atoi(countText) : 150;
    const std::string scratch = tmp.file("fuzz.bin");
    // All seeds draw from one generator, so adding or moving a seed, or changing the number of
    // mutants, also changes the mutants of the seeds after it.
    for (const auto& [reader, seed] : seeds) {
        ASSERT_GT(seed.size(), 20u);
        for (int m = 0; m < mutants; ++m) {
            Bytes b = seed;
            const int edits = 1 + int(rng() % 6);
            // A truncation can leave the buffer empty. The loop has to stop then, because the
            // remainders by b.size() would divide by zero.
            for (int e = 0; e < edits && !b.empty(); ++e) {
                // Half the edits land in the first 64 bytes, where the headers are.
                const size_t at = rng() % 2 ? rng() % std::min<size_t>(64, b.size()) : rng() % b.size();
                switch (rng() % 6) {
                    case 0:
                        b[at] ^= uint8_t(1u << (rng() % 8));
                        break;
                    case 1:
                        b[at] = uint8_t(rng());
                        break;
                    case 2:
                        b[at] = rng() % 2 ? 0xFF : 0x00;
                        break;
                    case 3:
                        b.resize(at);
                        // Drops everything from `at` on, and at 0 nothing is left.
                        break;
                    case 4: {
                        const uint8_t extra[3] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
                        // Inserts one to three of the bytes: the end pointer is extra + 1 plus 0,
                        // 1 or 2.
                        b.insert(b.begin() + ptrdiff_t(at), extra, extra + 1 + rng() % 3);
                        break;
                    }
                    default: {
                        // Repeats 1 to 40 bytes at another place, fewer near the end. `at` lies
                        // inside the buffer, so the length is at least 1.
                        const size_t len = std::min<size_t>(b.size() - at, 1 + rng() % 40);
                        // The piece is copied out first, because a vector must not insert a range
                        // of its own elements.
                        const Bytes chunk(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + len));
                        b.insert(b.begin() + ptrdiff_t(rng() % b.size()), chunk.begin(), chunk.end());
                        break;
                    }
                }
            }
            // Nothing is compared: a mutant may load or be refused, and the test fails only if
            // handling it does.
            image_test::RunFuzzInput(reader, b.data(), b.size(), scratch);
        }
    }

    // Every input that once broke a reader, kept as data/<reader>/<name>.
    const std::filesystem::path crashers = testing_support::SourceDir() + "/media/image/tests/data";
    if (std::filesystem::exists(crashers)) {
        for (const auto& folder : std::filesystem::directory_iterator(crashers)) {
            Reader reader;
            // `reader` has no value until the name is recognised, so folders with other names are
            // skipped before it is used.
            if (!image_test::ReaderFromName(folder.path().filename().string(), &reader)) continue;
            for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
                // Names the stored input in the message if a check fails while it is replayed.
                SCOPED_TRACE(file.path().string());
                const Bytes bytes = image_test::ReadBytes(file.path().string());
                image_test::RunFuzzInput(reader, bytes.data(), bytes.size(), scratch);
            }
        }
    }
}
