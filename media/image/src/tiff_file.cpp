// TIFF files through libtiff: the kinds the suite shows (1-bit, 8-bit grey or
// palette, 24-bit RGB) read into a DIB, and any image written back.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <tiffio.h>

#include "dib_layout.h"
#include "global_lock.h"
#include "image/dib_image.h"
#include "image/dib_rows.h"

using image::detail::GlobalLockScope;

namespace {

// The library's messages are dropped: a file that does not read is a FALSE.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Lets a unique_ptr own the TIFF handle, so an early return closes the file as well. unique_ptr
// skips the deleter for null, so a failed open needs no special care.
struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Opens a file with options that belong to this one handle, leaving libtiff's process-wide
// handlers as they are. A null name or a failed open gives an empty handle, which both callers
// test for.
TiffHandle OpenTiff(LPCSTR fileName, const char* mode) {
    if (!fileName) return nullptr;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // Quiet returns nonzero, which tells libtiff that the message is dealt with, so the global
    // handler does not print it as well.
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    // No single allocation beyond what the largest picture needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(image::detail::kMaxPixels) * 3);
    TiffHandle tif(TIFFOpenExt(fileName, mode, options));
    // libtiff takes over the option values while opening, so the options can be freed here whether
    // or not the open succeeded.
    TIFFOpenOptionsFree(options);
    return tif;
}

// Selects the row conversion in ConvertRow and the depth of the DIB: Rgb gives 24 bits, the other
// accepted kinds 8.
enum class TiffKind { Refused, Bilevel, Grey, Palette, Rgb };

// The planar layout matters only with three samples, since with one sample both layouts store the
// same bytes. Anything not matched exactly is Refused: 8-bit RGB with a fourth sample, 16-bit
// grey, or RGB in separate planes.
TiffKind KindOf(uint16_t bits, uint16_t samples, uint16_t photometric, uint16_t planar) {
    if (samples == 1 && bits == 1 && (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK)) {
        return TiffKind::Bilevel;
    }
    if (samples == 1 && bits == 8 && (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK)) {
        return TiffKind::Grey;
    }
    if (samples == 1 && bits == 8 && photometric == PHOTOMETRIC_PALETTE) return TiffKind::Palette;
    if (samples == 3 && bits == 8 && photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG) {
        return TiffKind::Rgb;
    }
    return TiffKind::Refused;
}

// A blank DIB of the size with room for a 256-entry table, handed out of an image.
HGLOBAL CreateTiffDib(uint32_t width, uint32_t height, int bitCount) {
    CDibImage image;
    // The limits are tested before the casts, because a width of 0x80000000 would turn negative as
    // an int.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || !image.Create(int(width), int(height), bitCount)) return nullptr;
    HGLOBAL dib = image.GetHandle();
    {
        GlobalLockScope lock(dib);
        auto* h = static_cast<BITMAPINFOHEADER*>(lock.get());
        // The resolution tags of the file are not read: the DIB gets the same fixed resolution
        // whatever they say.
        h->biXPelsPerMeter = h->biYPelsPerMeter = 2834;
    }
    // The image gives up the block before its destructor runs, so the caller owns the returned
    // handle and has to free it.
    image.SetHandle(nullptr);
    return dib;
}

// Needs a DIB with 256 table entries behind a BITMAPINFOHEADER, as CreateTiffDib makes at 8 bits.
// Without a colour map in the file the table stays as it was created. The three arrays belong to
// libtiff and are not freed here.
void SetPaletteTable(TIFF* tif, HGLOBAL dib) {
    uint16_t *red, *green, *blue;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) return;
    // Old writers stored 8-bit values; a map with no value above 255 is one of those.
    bool wide = false;
    for (int i = 0; i < 256; ++i) wide = wide || red[i] > 255 || green[i] > 255 || blue[i] > 255;
    // The choice covers the whole map: one value above 255 in any channel makes all of them
    // 16-bit. Then 65535 becomes 255 and 32768 becomes 127; otherwise 200 stays 200.
    auto scale = [wide](uint16_t v) { return BYTE(wide ? uint32_t(v) * 255 / 65535 : v & 0xFF); };
    GlobalLockScope lock(dib);
    auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{scale(blue[i]), scale(green[i]), scale(red[i]), 0};
}

// One TIFF row into one DIB row.
void ConvertRow(TiffKind kind, bool minIsWhite, const BYTE* in, BYTE* out, uint32_t width) {
    switch (kind) {
        case TiffKind::Bilevel:
            for (uint32_t x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted
                // right by 5.
                const bool set = (in[x / 8] >> (7 - x % 8)) & 1;
                // With min-is-white a set bit gives 0 and a clear one 255; with min-is-black it is
                // the reverse. The output is a grey level, matching the ramp of a fresh 8-bit DIB.
                out[x] = set != minIsWhite ? 255 : 0;
            }
            break;
        case TiffKind::Grey:
            for (uint32_t x = 0; x < width; ++x) out[x] = minIsWhite ? BYTE(255 - in[x]) : in[x];
            break;
        case TiffKind::Palette:
            std::memcpy(out, in, width);
            break;
        case TiffKind::Rgb:
            for (uint32_t x = 0; x < width; ++x) {
                // TIFF stores red first and a DIB blue first, so the outer two bytes change
                // places.
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
            break;
        case TiffKind::Refused:
            break;
    }
}

// Decodes one strip at a time into a single buffer and converts its rows into the DIB. A false
// return can leave the DIB partly filled, so the caller frees it. Only sample plane 0 is read,
// which is enough for the kinds KindOf accepts.
bool ReadStrips(TIFF* tif, TiffKind kind, bool minIsWhite, uint32_t width, uint32_t height, HGLOBAL dib) {
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > height) rowsPerStrip = height;  // absent: the whole image
    const tmsize_t scanline = TIFFScanlineSize(tif);
    // The bytes ConvertRow reads from one row: 33 bilevel pixels need 5, and 5 RGB pixels need 15.
    // A shorter scanline is refused, or the conversion would run past its row.
    const uint64_t rowBytes =
        kind == TiffKind::Bilevel ? (uint64_t(width) + 7) / 8 : uint64_t(width) * (kind == TiffKind::Rgb ? 3 : 1);
    if (scanline <= 0 || uint64_t(scanline) < rowBytes) return false;
    std::vector<BYTE> strip(size_t(scanline) * rowsPerStrip);
    CDibRowLock8 rows8(dib);
    CDibRowLock24 rows24(dib);
    const CDibRowLock& rows = kind == TiffKind::Rgb ? static_cast<const CDibRowLock&>(rows24) : rows8;
    // A lock that does not fit the block lists no rows, so this has to pass before rows is
    // indexed.
    if (rows.GetRowCount() != int(height)) return false;
    for (uint32_t row = 0; row < height; row += rowsPerStrip) {
        // The last strip may be shorter: 100 rows at 32 a strip leave 4 for the fourth.
        const uint32_t count = std::min(rowsPerStrip, height - row);
        const tmsize_t want = tmsize_t(count) * scanline;
        const tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, row, 0), strip.data(), want);
        if (got != want) return false;
        for (uint32_t i = 0; i < count; ++i) {
            ConvertRow(kind, minIsWhite, strip.data() + size_t(i) * scanline, rows[int(row + i)], width);
        }
    }
    return true;
}

}  // namespace

// Returns a global block that the caller owns, or null. Size and kind are checked before anything
// is allocated, and tiled files are turned away because only strips are read.
HGLOBAL TiffToDib(LPCSTR fileName) {
    TiffHandle tif = OpenTiff(fileName, "r");
    if (!tif || TIFFIsTiled(tif.get())) return nullptr;
    uint32_t width = 0, height = 0;
    uint16_t bits = 8, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) ||
        !TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric)) {
        return nullptr;
    }
    // These tags have defaults in the TIFF standard, unlike the three required above. A file
    // without BitsPerSample therefore counts as 1-bit, not as the 8 set at the declaration.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    const TiffKind kind = KindOf(bits, samples, photometric, planar);
    if (kind == TiffKind::Refused || width == 0 || height == 0) return nullptr;
    // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32.
    if (uint64_t(width) * height > uint64_t(image::detail::kMaxPixels)) return nullptr;

    HGLOBAL dib = CreateTiffDib(width, height, kind == TiffKind::Rgb ? 24 : 8);
    if (!dib) return nullptr;
    // Grey and bilevel pictures keep the grey ramp that Create put in the table.
    if (kind == TiffKind::Palette) SetPaletteTable(tif.get(), dib);
    if (!ReadStrips(tif.get(), kind, photometric == PHOTOMETRIC_MINISWHITE, width, height, dib)) {
        GlobalFree(dib);
        return nullptr;
    }
    return dib;
}

BOOL CDibImage::LoadTiff(LPCSTR fileName) {
    // The old picture goes first, so a failed load leaves the image empty.
    Free();
    HGLOBAL dib = TiffToDib(fileName);
    if (!dib) return FALSE;
    m_hDib = dib;
    return UpdateFromDib(FALSE);
}

BOOL CDibImage::SaveTiff(LPCSTR fileName) {
    // 16- and 32-bit pictures are written from a 24-bit copy; 1- to 8-bit ones as
    // 8-bit indexes with their table (or as grey when the table is the grey ramp).
    CDibImage copy;
    const CDibImage* source = this;
    const int bits = GetBitCount();
    if (bits < 0) return FALSE;
    if (bits == 16 || bits == 32) {
        copy.CopyFrom(*this);
        if (!copy.ConvertTo24()) return FALSE;
        source = &copy;
    }
    const bool rgb = source->GetBitCount() == 24;
    const int width = source->GetWidth(), height = std::abs(source->GetHeight());

    std::vector<BYTE> pixels(size_t(width) * height * (rgb ? 3 : 1));
    uint16_t red[256] = {}, green[256] = {}, blue[256] = {};
    bool greyRamp = true;
    {
        GlobalLockScope dib(source->GetHandle());
        const image::detail::Layout l = image::detail::Of(dib.get());
        // Finding a row by its stride needs uncompressed rows. The file is not open yet, so a
        // refusal here leaves an existing one untouched.
        if (l.compression != BI_RGB) return FALSE;
        const BYTE* bitsAt = dib.bytes() + l.BitsOffset();
        const uint64_t stride = image::detail::Stride(width, l.bitCount);
        const bool core = l.headerSize == sizeof(BITMAPCOREHEADER);
        const WORD colours = DibNumColors(dib.get());
        for (WORD i = 0; i < colours; ++i) {
            const BYTE* c = dib.bytes() + l.headerSize + i * (core ? 3 : 4);
            // Multiplying by 257 spreads 0..255 over the full 16-bit range: 255 becomes 65535.
            // Entries past the DIB's own table stay 0.
            red[i] = uint16_t(c[2] * 257), green[i] = uint16_t(c[1] * 257), blue[i] = uint16_t(c[0] * 257);
        }
        // All 256 entries must match, so a 4-bit picture is written with a palette even if its 16
        // colours are greys.
        for (int i = 0; i < 256; ++i)
            greyRamp = greyRamp && red[i] == i * 257 && green[i] == i * 257 && blue[i] == i * 257;
        for (int y = 0; y < height; ++y) {
            // A positive height means bottom-up rows: with 3 rows, y = 0 reads memory row 2.
            const BYTE* in = bitsAt + stride * size_t(l.height > 0 ? height - 1 - y : y);
            BYTE* out = pixels.data() + size_t(y) * width * (rgb ? 3 : 1);
            for (int x = 0; x < width; ++x) {
                if (rgb) {
                    out[3 * x] = in[3 * x + 2], out[3 * x + 1] = in[3 * x + 1], out[3 * x + 2] = in[3 * x];
                } else {
                    const int perByte = 8 / l.bitCount;
                    // Takes one index out of a packed byte, leftmost in the high bits. At 4 bits,
                    // x = 1 shifts by 0 and masks with 15; at 8 bits the byte passes unchanged.
                    out[x] = BYTE((in[x / perByte] >> (8 - l.bitCount * (x % perByte + 1))) & ((1 << l.bitCount) - 1));
                }
            }
        }
    }

    TiffHandle tif = OpenTiff(fileName, "w");
    if (!tif) return FALSE;
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, uint16_t(rgb ? 3 : 1));
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC,
                 rgb ? PHOTOMETRIC_RGB : (greyRamp ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE));
    // libtiff reads as many map entries as BitsPerSample implies, so that tag has to be set before
    // this one.
    if (!rgb && !greyRamp) TIFFSetField(tif.get(), TIFFTAG_COLORMAP, red, green, blue);
    // The default strip size is worked out from the row size, so the width, depth and sample tags
    // come first.
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif.get(), 0));
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        ok = TIFFWriteScanline(tif.get(), pixels.data() + size_t(y) * width * (rgb ? 3 : 1), uint32_t(y), 0) == 1;
    }
    // Closing writes the directory: a failure there is a failed save too.
    ok = TIFFFlush(tif.get()) == 1 && ok;
    // The file is closed before a failed one is removed, since Windows does not normally delete an
    // open file.
    tif.reset();
    if (!ok) std::remove(fileName);
    return ok;
}
