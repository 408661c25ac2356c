// JPEG encoding of a CDibImage at its own size or resampled to another.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dib_layout.h"
#include "image/dib_image.h"
#include "image/dib_rows.h"
#include "jpeg_error.h"

namespace {

// Samples ready for the library: rows top first, grey or red-green-blue.
struct Samples {
    int width = 0;
    int height = 0;
    int components = 3;
    std::vector<BYTE> data;
    BYTE* Row(int y) { return data.data() + size_t(y) * width * components; }
};

struct JpegEncode {
    jpeg_compress_struct info;
    image::detail::JpegErrorRecord error;
};

// The library's whole part of a save; only plain data lives in this frame.
bool Compress(JpegEncode& e, FILE* file, Samples& s) {
    if (setjmp(e.error.jump)) return false;
    jpeg_create_compress(&e.info);
    jpeg_stdio_dest(&e.info, file);
    e.info.image_width = JDIMENSION(s.width);
    e.info.image_height = JDIMENSION(s.height);
    e.info.input_components = s.components;
    e.info.in_color_space = s.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&e.info);
    jpeg_start_compress(&e.info, TRUE);
    while (e.info.next_scanline < e.info.image_height) {
        JSAMPROW row = s.Row(int(e.info.next_scanline));
        jpeg_write_scanlines(&e.info, &row, 1);
    }
    jpeg_finish_compress(&e.info);
    return true;
}

bool WriteJpeg(LPCSTR fileName, Samples& samples) {
    FILE* file = fileName ? std::fopen(fileName, "wb") : nullptr;
    if (!file) return false;
    JpegEncode e;
    std::memset(&e, 0, sizeof e);
    e.info.err = image::detail::InstallErrorRecord(&e.error);
    bool ok = Compress(e, file, samples);
    jpeg_destroy_compress(&e.info);
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) std::remove(fileName);
    return ok;
}

// The image's rows as samples; 8-bit indexes are taken as grey levels.
bool ReadSamples(const CDibImage& image, Samples* out) {
    const int bits = image.GetBitCount();
    if (bits != 8 && bits != 24) return false;
    out->width = image.GetWidth();
    out->height = std::abs(image.GetHeight());
    out->components = bits == 8 ? 1 : 3;
    out->data.resize(size_t(out->width) * out->height * out->components);
    if (bits == 8) {
        CDibRowLock8 rows(image);
        if (rows.GetRowCount() != out->height) return false;
        for (int y = 0; y < out->height; ++y) std::memcpy(out->Row(y), rows[y], size_t(out->width));
    } else {
        CDibRowLock24 rows(image);
        if (rows.GetRowCount() != out->height) return false;
        for (int y = 0; y < out->height; ++y) {
            const BYTE* in = rows[y];
            BYTE* to = out->Row(y);
            for (int x = 0; x < out->width; ++x) {
                to[3 * x] = in[3 * x + 2];
                to[3 * x + 1] = in[3 * x + 1];
                to[3 * x + 2] = in[3 * x];
            }
        }
    }
    return true;
}

// Output pixel (x, y) of a W′×H′ picture made from W×H: the source pixel at the
// scaled position, or, where the step skips source pixels, the channel-wise maximum
// over the run it skipped (columns first, then rows), so thin lines survive shrinking.
Samples Resample(const Samples& in, int width, int height) {
    Samples out;
    out.width = width;
    out.height = height;
    out.components = in.components;
    out.data.resize(size_t(width) * height * in.components);
    const int c = in.components;
    auto column = [&](int x) {
        return x < 0 ? 0 : int(std::min<int64_t>(int64_t(x) * in.width / width, in.width - 1));
    };
    auto row = [&](int y) {
        return y < 0 ? 0 : int(std::min<int64_t>(int64_t(y) * in.height / height, in.height - 1));
    };
    auto at = [&](int r, int col) { return &in.data[(size_t(r) * in.width + col) * c]; };
    for (int y = 0; y < height; ++y) {
        const int r = row(y), dy = r - row(y - 1);
        BYTE* to = out.Row(y);
        for (int x = 0; x < width; ++x) {
            const int col = column(x), dx = col - column(x - 1);
            BYTE* px = to + size_t(x) * c;
            std::memcpy(px, at(r, col), size_t(c));
            if (dx >= 2) {
                for (int k = 1; k < dx; ++k)
                    for (int i = 0; i < c; ++i) px[i] = std::max(px[i], at(r, col - k)[i]);
            } else if (dy >= 2) {
                for (int k = 1; k < dy; ++k)
                    for (int i = 0; i < c; ++i) px[i] = std::max(px[i], at(r - k, col)[i]);
            }
        }
    }
    return out;
}

}  // namespace

BOOL CDibImage::SaveJpeg(LPCSTR fileName) {
    const int bits = GetBitCount();
    if (bits == 16 || bits == 32) {
        if (!ConvertTo24()) return FALSE;
    }
    Samples samples;
    if (!ReadSamples(*this, &samples)) return FALSE;
    return WriteJpeg(fileName, samples);
}

BOOL CDibImage::SaveJpegScaled(LPCSTR fileName, int width, int height) {
    if (width < 1 || height < 1 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION ||
        int64_t(width) * height > image::detail::kMaxPixels) {
        return FALSE;
    }
    Samples samples;
    if (!ReadSamples(*this, &samples)) return FALSE;
    Samples scaled = Resample(samples, width, height);
    return WriteJpeg(fileName, scaled);
}
