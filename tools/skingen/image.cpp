// An RGB picture in memory and the two file forms the skins use.
#include "image.h"

#include <cstdio>
#include <jpeglib.h>

namespace skingen {

// Pixels lie row by row, so pixel x, y is at y * width + x. The width is widened to size_t first
// so that the product isn't worked out in int.
Image::Image(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

void Image::Paste(const Image& src, int x, int y) {
    // Set drops whatever falls outside this image, so `src` may hang over an edge. Get has no such
    // check, which is why the loops run over the size of `src`.
    for (int j = 0; j < src.Height(); ++j)
        for (int i = 0; i < src.Width(); ++i) Set(x + i, y + j, src.Get(i, j));
}

namespace {
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
// Low half first, so 0x12345678 goes out as 78 56 34 12, the little-endian order .bmp needs.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
}  // namespace

bool WriteBmp(const Image& image, const std::string& path) {
    // Each .bmp row takes a multiple of four bytes: a width of 5 gives 15 bytes of colour and a
    // stride of 16.
    const uint32_t stride = (static_cast<uint32_t>(image.Width()) * 3 + 3) & ~3u;
    const uint32_t bits = stride * static_cast<uint32_t>(image.Height());
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // The pixels start at byte 54, after a 14-byte file header and a 40-byte info header.
    Put32(out, 54 + bits);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(image.Width()));
    Put32(out, static_cast<uint32_t>(image.Height()));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, bits);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // A positive height in the header means the bottom row comes first.
    for (int y = image.Height() - 1; y >= 0; --y) {
        size_t start = out.size();
        for (int x = 0; x < image.Width(); ++x) {
            Rgb c = image.Get(x, y);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        // Zeroes fill the row up to the stride.
        out.resize(start + stride, 0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first in the test so that the file is closed even after a short write; it also
    // flushes, so its failure counts.
    return std::fclose(f) == 0 && ok;
}

bool WriteJpeg(const Image& image, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(image.Width());
    cinfo.image_height = static_cast<JDIMENSION>(image.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; the quality comes after, or
    // the defaults would replace it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(image.Width()) * 3);
    // jpeg_write_scanlines moves next_scanline on, and that alone ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < image.Width(); ++x) {
            Rgb c = image.Get(x, y);
            row[x * 3] = c.r, row[x * 3 + 1] = c.g, row[x * 3 + 2] = c.b;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f) == 0;
}

}  // namespace skingen
