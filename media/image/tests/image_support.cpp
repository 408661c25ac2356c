// Pictures for the image tests and the libraries' own writings and readings of them.
#include "image_support.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include <gtest/gtest.h>
#define XMD_H  // the platform names INT16 and INT32 already
#include <jpeglib.h>

#include "testing/temp_dir.h"
#include "win32/resource.h"
#include "win32/module.h"

namespace image_test {

// Makes test pictures in code, passes them through libjpeg in memory, unpacks the DIB inside a
// CDibImage and measures how far two pictures differ. Picture is the common form, so the results
// of DecodeJpeg and FromImage can be set side by side. libjpeg runs with its standard error
// handler, which ends the process on a fatal error, so only readable JPEGs belong here.
// ResourceScope stands apart: it collects bytes with Add, publishes them in Commit and withdraws
// them when destroyed.
Picture Gradient(int width, int height) {
    Picture p{width, height, 3, std::vector<uint8_t>(size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* px = p.At(x, y);
            // The last column reaches 255 exactly, and max keeps a picture one pixel wide from
            // dividing by zero.
            px[0] = uint8_t(x * 255 / std::max(1, width - 1));
            px[1] = uint8_t(y * 255 / std::max(1, height - 1));
            px[2] = uint8_t(128 + 100 * std::sin((x + y) / 9.0));
            if (x > width / 3 && x < width / 2 && y > height / 4 && y < height / 2) px[0] = px[1] = px[2] = 250;
        }
    }
    return p;
}

Picture GreyRamp(int width, int height) {
    Picture p{width, height, 1, std::vector<uint8_t>(size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) *p.At(x, y) = uint8_t((x + 3 * y) % 256);
    return p;
}

std::vector<uint8_t> EncodeJpeg(const Picture& picture, const JpegOptions& o) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(picture.width);
    c.image_height = JDIMENSION(picture.height);
    c.input_components = o.grey ? 1 : 3;
    c.in_color_space = o.grey ? JCS_GRAYSCALE : JCS_RGB;
    // Fills in settings from the colour space set above and overwrites quality, sampling and
    // scans, so those follow it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, o.quality, TRUE);
    if (!o.grey) {
        // Only the luma factors change; the colour components keep their default of 1 × 1, so 2 ×
        // 2 halves them both ways.
        c.comp_info[0].h_samp_factor = o.hSampling;
        c.comp_info[0].v_samp_factor = o.vSampling;
    }
    if (o.progressive) jpeg_simple_progression(&c);
    c.restart_in_rows = o.restartRows;
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row;
    while (c.next_scanline < c.image_height) {
        const uint8_t* src = picture.At(0, int(c.next_scanline));
        // A colour picture saved as grey gives its green channel. The other way does not work:
        // colour output reads 3 bytes a pixel, so it needs a 3-channel picture.
        if (o.grey && picture.channels == 3) {
            row.resize(picture.width);
            for (int x = 0; x < picture.width; ++x) row[x] = src[3 * x + 1];
            src = row.data();
        }
        JSAMPROW r = const_cast<JSAMPROW>(src);
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // The buffer of jpeg_mem_dest comes from malloc and is not released by jpeg_destroy_compress,
    // so it is copied and freed here. out and size are final only after jpeg_finish_compress.
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    free(out);
    return bytes;
}

Picture DecodeJpeg(const std::vector<uint8_t>& bytes) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    if (d.jpeg_color_space != JCS_GRAYSCALE) d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    Picture p{int(d.output_width), int(d.output_height), d.output_components,
              std::vector<uint8_t>(size_t(d.output_width) * d.output_height * d.output_components)};
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = p.At(0, int(d.output_scanline));
        jpeg_read_scanlines(&d, &r, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return p;
}

Picture FromImage(const CDibImage& image, bool indexes) {
    Picture p;
    HGLOBAL h = image.GetHandle();
    // An image without a handle gives an empty Picture, so two such images have equal pixels while
    // Psnr rates them 0.
    if (!h) return p;
    const BYTE* dib = static_cast<const BYTE*>(GlobalLock(h));
    const DWORD headerSize = *reinterpret_cast<const DWORD*>(dib);
    const bool core = headerSize == 12;
    const int bits = core ? reinterpret_cast<const BITMAPCOREHEADER*>(dib)->bcBitCount
                          : reinterpret_cast<const BITMAPINFOHEADER*>(dib)->biBitCount;
    const LONG height = DibHeight(dib);
    p.width = DibWidth(dib);
    p.height = std::abs(height);
    p.channels = indexes && bits <= 8 ? 1 : 3;
    p.pixels.resize(size_t(p.width) * p.height * p.channels);
    // Rows fill whole 4-byte units: 5 pixels of 8 bits are 40 bits, rounded up to 8 bytes.
    const size_t stride = ((size_t(p.width) * bits + 31) / 32) * 4;
    const BYTE* table = dib + headerSize;
    const BYTE* rows = FindDibBits(dib);
    for (int y = 0; y < p.height; ++y) {
        // A positive height means the bottom row is stored first, so with 17 rows y = 0 reads
        // stored row 16.
        const BYTE* row = rows + stride * size_t(height > 0 ? p.height - 1 - y : y);
        for (int x = 0; x < p.width; ++x) {
            uint8_t* out = p.At(x, y);
            if (bits == 24) {
                out[0] = row[3 * x + 2], out[1] = row[3 * x + 1], out[2] = row[3 * x];
                continue;
            }
            if (bits > 8) {
                ADD_FAILURE() << "FromImage reads up to 24 bits";
                return p;
            }
            const int perByte = 8 / bits;
            // The leftmost pixel sits in the highest bits: for 1 bit and x = 10 this takes byte 1,
            // shifts by 5 and keeps the last bit.
            const int index = (row[x / perByte] >> (8 - bits * (x % perByte + 1))) & ((1 << bits) - 1);
            if (p.channels == 1) {
                out[0] = uint8_t(index);
            } else if (core) {
                const BYTE* c = table + 3 * index;
                out[0] = c[2], out[1] = c[1], out[2] = c[0];
            } else {
                const BYTE* c = table + 4 * index;
                out[0] = c[2], out[1] = c[1], out[2] = c[0];
            }
        }
    }
    GlobalUnlock(h);
    return p;
}

double Psnr(const Picture& a, const Picture& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = double(a.pixels[i]) - b.pixels[i];
        sum += d * d;
    }
    // Equal pictures would divide by zero below; 99 stands for no difference. An error of 1 in
    // every sample gives 48.1 dB.
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / a.pixels.size()));
}

int DistinctColours(const Picture& p) {
    std::set<uint32_t> seen;
    for (size_t i = 0; i + p.channels <= p.pixels.size(); i += p.channels) {
        uint32_t v = 0;
        for (int c = 0; c < p.channels; ++c) v = (v << 8) | p.pixels[i + c];
        seen.insert(v);
    }
    return int(seen.size());
}

// ids[i] belongs to data[i], and entries point into the buffers of data, so neither data nor
// entries may change while the table is registered.
struct ResourceScope::Impl {
    std::vector<std::vector<uint8_t>> data;
    std::vector<WORD> ids;
    std::vector<LUMETRA_RESOURCE> entries;
};

ResourceScope::ResourceScope() : m_impl(new Impl) {}

ResourceScope::~ResourceScope() {
    // The table is withdrawn before the memory it points to goes away; without a Commit there is
    // nothing to withdraw.
    if (!m_impl->entries.empty()) LumetraUnregisterResources(m_impl->entries.data());
    delete m_impl;
}

void ResourceScope::Add(WORD id, std::vector<uint8_t> bytes) {
    m_impl->ids.push_back(id);
    m_impl->data.push_back(std::move(bytes));
}

void ResourceScope::Commit() {
    // Addresses are taken only now, after the last Add. A second call would list every id again
    // and could move the registered array.
    for (size_t i = 0; i < m_impl->ids.size(); ++i) {
        m_impl->entries.push_back(LUMETRA_RESOURCE{10, nullptr, m_impl->ids[i], nullptr, m_impl->data[i].data(),
                                                   DWORD(m_impl->data[i].size())});
    }
    LumetraRegisterResources(reinterpret_cast<const void*>(&ReadBytes), m_impl->entries.data(), m_impl->entries.size());
}

HINSTANCE ResourceScope::Module() { return GetModuleHandle(nullptr); }

std::vector<uint8_t> ReadBytes(const std::string& path) {
    const std::string s = testing_support::TempDir::ReadFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    testing_support::TempDir::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace image_test
