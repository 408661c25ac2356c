// Bitmaps and DIBs: conversion between DIB layouts and the working image,
// DIB sections, the raster operations of BitBlt and its relatives, pixels.
#include "internal.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace user::detail;

namespace user::detail {

// Moves pixels between packed DIB memory and 32-bit working images, and combines them on device
// contexts by raster operation. DibToImage decodes and ImageToDib encodes; a DIB section holds
// both forms, and pull and push copy one over the other. The blits fetch their source through
// SourceImage or DibToImage, resize it with Scale where needed and end in Apply, which clips and
// writes the target; PatBlt goes there without a source. Image rows run from the top, while DIB
// rows run bottom up unless the height is negative.
size_t DibColorCount(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) return 0;
    size_t max = size_t(1) << h.biBitCount;
    return h.biClrUsed ? std::min<size_t>(h.biClrUsed, max) : max;
}

// Rows are padded to whole 32-bit words. Five pixels of 24 bits make 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes.
static int DibStride(const BITMAPINFOHEADER& h) { return ((h.biWidth * h.biBitCount + 31) / 32) * 4; }

// Counts the zero bits below the mask, 5 for 0x03E0. An empty mask stops at once and gives 0.
static int MaskShift(DWORD mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
}
// Counts the run of ones from the mask's lowest set bit: 0x03E0 gives 5, an empty mask 0.
static int MaskBits(DWORD mask) {
    mask >>= MaskShift(mask);
    int n = 0;
    while (mask & 1) mask >>= 1, ++n;
    return n;
}

// One colour channel of a 16- or 32-bit DIB pixel, widened to 8 bits by repeating its
// top bits. The mask is measured once per bitmap, not per pixel.
struct Channel {
    DWORD mask = 0;
    int shift = 0;
    int bits = 0;
    explicit Channel(DWORD m) : mask(m), shift(MaskShift(m)), bits(MaskBits(m)) {}
    uint32_t Expand(uint32_t v) const {
        if (!mask) return 0;
        v = (v & mask) >> shift;
        // Channels wider than 8 bits keep their top 8. A 5-bit value of 22 becomes (22 << 3) | (22
        // >> 2) = 181, and 31 becomes 255, so full intensity stays full.
        if (bits >= 8) return v >> (bits - 8);
        return (v << (8 - bits)) | (v >> (2 * bits - 8 > 0 ? 2 * bits - 8 : 0));
    }
};

// A DIB row of `w` pixels as opaque 0xAARRGGBB values.
static void PaletteRow(const uint8_t* row, int w, int bpp, const RGBQUAD* colors, size_t ncolors, uint32_t* dst) {
    for (int x = 0; x < w; ++x) {
        // The leftmost pixel sits in the highest bits of a byte. At 4 bits per pixel, x = 3 starts
        // at bit 12, so it is read from byte 1 with a shift of 8 - 4 - 4 = 0, the low half.
        int bit = x * bpp;
        int idx = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
        uint32_t v = 0;
        // An index beyond the colour table gives black, except that a 1-bit image falls back to
        // black and white.
        if (size_t(idx) < ncolors && colors) {
            const RGBQUAD& q = colors[idx];
            v = (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
        } else if (bpp == 1) {
            v = idx ? 0xFFFFFF : 0;
        }
        dst[x] = 0xff000000u | v;
    }
}

static void MaskedRow(const uint8_t* row, int w, int bytes, const Channel* c, uint32_t* dst) {
    for (int x = 0; x < w; ++x) {
        uint32_t p = 0;
        // Copies 2 or 4 bytes into a zeroed value, which avoids unaligned reads and leaves the
        // upper half clear for 16-bit pixels.
        memcpy(&p, row + bytes * x, bytes);
        dst[x] = 0xff000000u | (c[0].Expand(p) << 16) | (c[1].Expand(p) << 8) | c[2].Expand(p);
    }
}

// Reads a DIB of 1, 4, 8, 16, 24 or 32 bits (BI_RGB or BI_BITFIELDS).
bool DibToImage(const BITMAPINFOHEADER& h, const RGBQUAD* colors, const void* bits, QImage& out) {
    if (h.biWidth <= 0 || h.biHeight == 0 || !bits) return false;
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;
    switch (h.biBitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return false;
    }
    int w = h.biWidth, ht = std::abs(h.biHeight);
    // The product is taken in 64 bits so it cannot wrap. The limit of 2^28 pixels keeps the 32-bit
    // image within 1 GiB.
    if (int64_t(w) * ht > (int64_t(1) << 28)) return false;
    bool topDown = h.biHeight < 0;
    int stride = DibStride(h);
    // Without explicit masks, 16-bit pixels are read as 5-5-5 and 32-bit ones as 8-8-8.
    DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (h.biBitCount == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (h.biCompression == BI_BITFIELDS) {
        if (h.biBitCount != 16 && h.biBitCount != 32) return false;
        // With BI_BITFIELDS three DWORD masks stand where the colour table would be, so `colors`
        // has to point at 12 readable bytes.
        memcpy(masks, colors, sizeof masks);
    }
    const Channel channels[3] = {Channel(masks[0]), Channel(masks[1]), Channel(masks[2])};
    // This layout matches the image's own, so the rows need just their alpha set and skip the mask
    // work.
    const bool plain32 = h.biBitCount == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
    size_t ncolors = DibColorCount(h);
    out = QImage(w, ht, QImage::Format_RGB32);
    auto* src = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < ht; ++y) {
        // In a bottom-up DIB of 10 rows, image row 0 comes from memory row 9.
        const uint8_t* row = src + size_t(topDown ? y : ht - 1 - y) * stride;
        auto* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
        if (plain32) {
            for (int x = 0; x < w; ++x) {
                uint32_t p;
                memcpy(&p, row + 4 * x, 4);
                dst[x] = 0xff000000u | p;
            }
        } else if (h.biBitCount == 24) {
            for (int x = 0; x < w; ++x)
                dst[x] = 0xff000000u | (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x];
        } else if (h.biBitCount >= 16) {
            MaskedRow(row, w, h.biBitCount / 8, channels, dst);
        } else {
            PaletteRow(row, w, h.biBitCount, colors, ncolors, dst);
        }
    }
    return true;
}

// Picks the entry with the smallest squared RGB distance, the first one on a tie. A `bestD` of -1
// means that nothing has been compared yet. An empty table gives 0, which is no valid entry, so
// callers check the count first.
static int Nearest(const RGBQUAD* colors, size_t n, uint32_t v) {
    int best = 0;
    long bestD = -1;
    int r = (v >> 16) & 0xff, g = (v >> 8) & 0xff, b = v & 0xff;
    for (size_t i = 0; i < n; ++i) {
        long d = long(colors[i].rgbRed - r) * (colors[i].rgbRed - r) +
                 long(colors[i].rgbGreen - g) * (colors[i].rgbGreen - g) +
                 long(colors[i].rgbBlue - b) * (colors[i].rgbBlue - b);
        if (bestD < 0 || d < bestD) bestD = d, best = int(i);
    }
    return best;
}

// Writes scan lines [first, first + count) of the image (top row 0) as DIB rows.
bool ImageToDib(const QImage& img, const BITMAPINFOHEADER& h, const RGBQUAD* colors, void* bits, int firstDibRow,
                int count) {
    int w = h.biWidth, ht = std::abs(h.biHeight);
    // No scaling or cropping happens here; an image of another size is refused before anything is
    // written.
    if (w != img.width() || ht != img.height()) return false;
    bool topDown = h.biHeight < 0;
    int stride = DibStride(h);
    size_t ncolors = DibColorCount(h);
    auto* out = static_cast<uint8_t*>(bits);
    for (int i = 0; i < count; ++i) {
        int dibRow = firstDibRow + i;  // row index within the DIB memory
        int y = topDown ? dibRow : ht - 1 - dibRow;
        if (y < 0 || y >= ht) continue;
        // `bits` holds just the requested band, so rows are placed by `i` and not by their number
        // within the DIB.
        uint8_t* row = out + size_t(i) * stride;
        const auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        // Clearing is needed because pixels below 8 bits are ORed into shared bytes; it also
        // zeroes the padding at the row's end.
        memset(row, 0, stride);
        for (int x = 0; x < w; ++x) {
            uint32_t v = src[x];
            switch (h.biBitCount) {
                case 1:
                case 4:
                case 8: {
                    int bpp = h.biBitCount;
                    // Without a colour table, black becomes index 0 and any other colour index 1.
                    int idx = colors && ncolors ? Nearest(colors, ncolors, v) : ((v & 0xFFFFFF) ? 1 : 0);
                    int bit = x * bpp;
                    row[bit / 8] |= uint8_t(idx << (8 - bpp - bit % 8));
                    break;
                }
                case 16: {
                    // Keeps the top five bits of each channel as 5-5-5, so white 0xFFFFFF becomes
                    // 0x7FFF. The bytes are stored low first.
                    uint16_t p = uint16_t((((v >> 19) & 0x1f) << 10) | (((v >> 11) & 0x1f) << 5) | ((v >> 3) & 0x1f));
                    row[2 * x] = p & 0xff;
                    row[2 * x + 1] = p >> 8;
                    break;
                }
                case 24:
                    row[3 * x] = v & 0xff;
                    row[3 * x + 1] = (v >> 8) & 0xff;
                    row[3 * x + 2] = (v >> 16) & 0xff;
                    break;
                case 32: {
                    uint32_t p = v & 0xFFFFFF;
                    memcpy(row + 4 * x, &p, 4);
                    break;
                }
                default:
                    return false;
            }
        }
    }
    return true;
}

int BitmapObj::stride() const { return DibStride(header); }

// Refreshes the image from the DIB memory, which a program can write directly through the pointer
// it got from CreateDIBSection. Bitmaps without such memory are left alone.
void BitmapObj::pull() {
    if (!dib) return;
    DibToImage(header, colors.data(), bits, image);
}

// The opposite of pull: writes the whole image back to the DIB memory. Changes made to the image
// have to be pushed before the next pull, which would overwrite them.
void BitmapObj::push() {
    if (!dib) return;
    ImageToDib(image, header, colors.data(), bits, 0, std::abs(header.biHeight));
}

}  // namespace user::detail

namespace {

HBITMAP NewBitmap(int w, int h, bool mono) {
    auto* b = new BitmapObj;
    // A width or height of 0 is raised to 1, so the image is not null. Monochrome bitmaps use the
    // same 32-bit storage and are told apart by the `mono` flag.
    b->image = QImage(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    b->image.fill(mono ? 0xff000000u : 0xff000000u);
    b->mono = mono;
    b->bitsPixel = mono ? 1 : 32;
    return static_cast<HBITMAP>(AddObject(b));
}

bool ValidHeader(const BITMAPINFOHEADER* h) {
    // biSize has to cover the basic header at least, because ColorsOf uses it to find what
    // follows.
    if (!h || h->biSize < sizeof(BITMAPINFOHEADER) || h->biWidth <= 0 || h->biHeight == 0) return false;
    switch (h->biBitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return false;
    }
    if (h->biCompression != BI_RGB && h->biCompression != BI_BITFIELDS) return false;
    // Height is widened before std::abs, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    return int64_t(h->biWidth) * std::abs(int64_t(h->biHeight)) <= (int64_t(1) << 28);
}

const RGBQUAD* ColorsOf(const BITMAPINFO* info) {
    // The table starts biSize bytes in, not at a fixed offset, so longer header variants work too.
    // For BI_BITFIELDS the callers read masks from this place.
    return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize);
}

// Shift from logical to device coordinates: a viewport origin of 10 and a window origin of 4 give
// +6, so logical 5 lands on 11.
QPoint Offset(DCObj* d) { return QPoint(d->s.viewport.x - d->s.windowOrg.x, d->s.viewport.y - d->s.windowOrg.y); }

uint32_t BrushColorAt(BrushObj* b, DCObj* d, int x, int y) {
    if (!b || b->style == BS_NULL) return 0;
    if ((b->style == BS_PATTERN || b->style == BS_DIBPATTERN) && !b->pattern.isNull()) {
        int pw = b->pattern.width(), ph = b->pattern.height();
        // The second modulo brings negative distances into the tile: -3 in a pattern 8 wide gives
        // (-3 + 8) % 8 = 5.
        int px = ((x - d->s.brushOrg.x) % pw + pw) % pw, py = ((y - d->s.brushOrg.y) % ph + ph) % ph;
        return reinterpret_cast<const uint32_t*>(b->pattern.constScanLine(py))[px] & 0xFFFFFF;
    }
    // The DC's own brush colour wins, then a system colour, which is looked up at drawing time,
    // and last the colour stored in the brush.
    COLORREF c = b->dcBrush ? d->s.dcBrushColor : (b->sysColor >= 0 ? GetSysColor(b->sysColor) : b->color);
    return ToRgb32(c) & 0xFFFFFF;
}

// The general ternary raster operation: bit i of the code's index byte is the
// result for pattern, source and destination bits (P << 2 | S << 1 | D).
inline uint32_t Rop3(uint8_t index, uint32_t p, uint32_t s, uint32_t d) {
    switch (index) {
        case 0xCC:
            return s;
        case 0x88:
            return s & d;
        case 0xEE:
            return s | d;
        case 0x66:
            return s ^ d;
        case 0xF0:
            return p;
        case 0x00:
            return 0;
        case 0xFF:
            return 0xFFFFFF;
        case 0x55:
            return ~d;
        case 0x33:
            return ~s;
    }
    uint32_t r = 0;
    // Each set bit adds the pixels whose pattern, source and destination bits spell its number.
    // Index 0x5A has bits 1, 3, 4 and 6, which add up to P ^ D. Inverted terms also set the top
    // byte, which Apply masks off.
    for (int i = 0; i < 8; ++i) {
        if (!((index >> i) & 1)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}

bool UsesSource(DWORD rop) {
    uint8_t i = static_cast<uint8_t>(rop >> 16);
    // Compares the results for source 1 with those for source 0, two places apart in the index.
    // For 0xF0 both sides are 0x30, so no source is needed; for 0xCC they are 0x33 and 0.
    return ((i >> 2) & 0x33) != (i & 0x33);
}
bool UsesPattern(DWORD rop) {
    uint8_t i = static_cast<uint8_t>(rop >> 16);
    // The high half of the index holds the results with the pattern bit set, the low half those
    // with it clear; if they agree, as in 0xCC, the pattern plays no part.
    return ((i >> 4) & 0x0F) != (i & 0x0F);
}

// Applies `rop` over the destination rectangle, taking source pixels from `src`
// (already scaled to the destination size, positioned at the rectangle's corner).
bool Apply(HDC dst, QRect dest, const QImage* src, bool srcMono, COLORREF srcBk, DWORD rop,
           const std::function<bool(uint32_t)>* skip = nullptr) {
    DCObj* d = GetDC_(dst);
    if (!d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    BitmapObj* bmp = nullptr;
    QImage* img = Target(d, &bmp);
    if (!img) return false;
    bool dstMono = bmp && bmp->mono;
    // Clipping in device coordinates keeps the loops inside both the allowed region and `dest`, so
    // the subtraction of its corner gives valid source positions.
    QRegion clip = EffectiveClip(d, *img) & QRegion(dest);
    uint8_t index = static_cast<uint8_t>(rop >> 16);
    BrushObj* brush = GetBrush(d->s.brush);
    bool pattern = UsesPattern(rop);
    uint32_t fg = ToRgb32(d->s.textColor) & 0xFFFFFF, bg = ToRgb32(d->s.bkColor) & 0xFFFFFF;
    uint32_t srcKey = ToRgb32(srcBk) & 0xFFFFFF;
    // A plain copy of colour pixels, the way pictures are drawn, needs no per-pixel operation.
    const bool copy = index == 0xCC && src && !skip && srcMono == dstMono;
    for (const QRect& r : clip) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* out = reinterpret_cast<uint32_t*>(img->scanLine(y));
            const uint32_t* in = src ? reinterpret_cast<const uint32_t*>(src->constScanLine(y - dest.top())) : nullptr;
            if (copy) {
                const uint32_t* from = in + (r.left() - dest.left());
                uint32_t* to = out + r.left();
                for (int x = 0; x < r.width(); ++x) to[x] = 0xff000000u | from[x];
                continue;
            }
            for (int x = r.left(); x <= r.right(); ++x) {
                uint32_t s = 0;
                if (in) {
                    s = in[x - dest.left()] & 0xFFFFFF;
                    // Tested on the source colour before any monochrome conversion; a skipped
                    // pixel leaves the destination untouched.
                    if (skip && (*skip)(s)) continue;
                    // Going the other way, from colour to monochrome, pixels equal to the source
                    // DC's background colour become white and the others black.
                    if (srcMono && !dstMono)
                        s = s ? bg : fg;  // white takes the background colour, black the text colour
                    else if (dstMono && !srcMono) s = s == srcKey ? 0xFFFFFF : 0;
                }
                // The brush is sampled in logical coordinates, so the device offset is taken off
                // again first.
                uint32_t p = pattern ? BrushColorAt(brush, d, x - Offset(d).x(), y - Offset(d).y()) : 0;
                out[x] = 0xff000000u | (Rop3(index, p, s, out[x] & 0xFFFFFF) & 0xFFFFFF);
            }
        }
    }
    // Called once, after the last pixel of all clip rectangles is written.
    Done(d);
    return true;
}

// The source rectangle of a DC as an image (pixels outside the source are black).
bool SourceImage(HDC src, QRect rect, QImage& out, bool* mono, COLORREF* bk) {
    DCObj* s = GetDC_(src);
    if (!s) return false;
    BitmapObj* bmp = nullptr;
    QImage* img = Target(s, &bmp);
    if (!img) return false;
    *mono = bmp && bmp->mono;
    *bk = s->s.bkColor;
    rect.translate(Offset(s));
    // The pixels go into a separate image, so a blit within one bitmap reads its source before any
    // of it is overwritten, even when the rectangles overlap.
    out = QImage(rect.size(), QImage::Format_RGB32);
    out.fill(0xff000000u);
    QRect inside = rect.intersected(img->rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        memcpy(out.scanLine(y - rect.top()) + 4 * (inside.left() - rect.left()),
               img->constScanLine(y) + 4 * inside.left(), 4 * inside.width());
    return true;
}

QImage Scale(const QImage& src, int w, int h, int mode) {
    // A negative size asks for a mirror image along that axis; the scaling itself uses the
    // absolute sizes.
    bool mx = w < 0, my = h < 0;
    QImage s = src.scaled(std::abs(w), std::abs(h), Qt::IgnoreAspectRatio,
                          mode == HALFTONE ? Qt::SmoothTransformation : Qt::FastTransformation);
    if (mx || my) s = s.mirrored(mx, my);
    // Scaling may return another pixel format, while Apply reads rows as 32-bit values.
    return s.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// ---- bitmaps ----

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Just a memory DC with a monochrome bitmap selected yields a monochrome result; any other DC
    // gives a colour one.
    bool mono = false;
    if (DCObj* d = GetDC_(dc); d && d->kind == DCObj::MemoryDC)
        if (BitmapObj* b = GetBitmap(d->s.bitmap)) mono = b->mono;
    return NewBitmap(width, height, mono);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
    if (width < 0 || height < 0 || planes != 1 ||
        (bitCount != 1 && bitCount != 24 && bitCount != 32 && bitCount != 16 && bitCount != 8)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HBITMAP h = NewBitmap(width, height, bitCount == 1);
    if (bits) SetBitmapBits(h, DWORD(((width * bitCount + 15) / 16) * 2 * height), bits);
    return h;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
    BitmapObj* b = GetBitmap(bitmap);
    // DIB sections are refused with 0; their memory is reached through their own pointer or
    // SetDIBits.
    if (!b || !bits || b->dib) return 0;
    int w = b->image.width(), h = b->image.height();
    int bpp = b->mono ? 1 : 32;
    // Rows here are padded to 16 bits, not to 32 as in a DIB: 17 monochrome pixels take ((17 + 15)
    // / 16) * 2 = 4 bytes.
    int stride = ((w * bpp + 15) / 16) * 2;
    auto* src = static_cast<const uint8_t*>(bits);
    // Just whole rows that fit in `size` are read; a trailing partial row is ignored.
    int rows = std::min<int>(h, static_cast<int>(size / std::max(1, stride)));
    for (int y = 0; y < rows; ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(b->image.scanLine(y));
        const uint8_t* row = src + size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            if (b->mono) dst[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xffffffffu : 0xff000000u;
            else {
                uint32_t v;
                memcpy(&v, row + 4 * x, 4);
                dst[x] = 0xff000000u | v;
            }
        }
    }
    return rows * stride;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
    BitmapObj* b = GetBitmap(bitmap);
    if (!b || !bits) return 0;
    // A program may have written to a DIB section's memory since the last drawing, so the image is
    // refreshed before it is read.
    b->pull();
    int w = b->image.width(), h = b->image.height();
    int bpp = b->mono ? 1 : 32;
    int stride = ((w * bpp + 15) / 16) * 2;
    auto* out = static_cast<uint8_t*>(bits);
    int rows = std::min<int>(h, size / std::max(1, stride));
    for (int y = 0; y < rows; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(b->image.constScanLine(y));
        uint8_t* row = out + size_t(y) * stride;
        memset(row, 0, stride);
        for (int x = 0; x < w; ++x) {
            if (b->mono) {
                if (src[x] & 0xFFFFFF) row[x / 8] |= uint8_t(0x80 >> (x % 8));
            } else {
                uint32_t v = src[x] & 0xFFFFFF;
                memcpy(row + 4 * x, &v, 4);
            }
        }
    }
    return rows * stride;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    // Cleared first, so the caller holds a null pointer on each failure path.
    if (bits) *bits = nullptr;
    if (!info || !ValidHeader(&info->bmiHeader) || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    auto* b = new BitmapObj;
    b->dib = true;
    b->header = h;
    // The colours are kept apart in `colors`, so the stored header is cut down to the basic size
    // whatever the caller's variant was.
    b->header.biSize = sizeof(BITMAPINFOHEADER);
    b->header.biSizeImage = DWORD(((h.biWidth * h.biBitCount + 31) / 32) * 4) * std::abs(h.biHeight);
    // The three BI_BITFIELDS masks are the same size as table entries and are stored as such;
    // DibToImage copies them out again.
    size_t n = h.biCompression == BI_BITFIELDS ? 3 : DibColorCount(h);
    b->colors.assign(ColorsOf(info), ColorsOf(info) + n);
    b->bits = static_cast<uint8_t*>(calloc(1, b->header.biSizeImage));
    if (!b->bits) {
        delete b;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->bitsPixel = h.biBitCount;
    b->mono = false;
    // Builds the image from the zeroed memory, so both forms agree from the start.
    b->pull();
    if (bits) *bits = b->bits;
    return static_cast<HBITMAP>(AddObject(b));
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT) {
    if (!header || header->biWidth <= 0 || header->biHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The size comes from `header`, while the pixels are described by `info`, and the two may
    // differ: the decoded picture is drawn at the top left and cut at the edges.
    HBITMAP h = NewBitmap(header->biWidth, std::abs(header->biHeight), false);
    if ((init & CBM_INIT) && bits && info) {
        if (!ValidHeader(&info->bmiHeader)) {
            DeleteObject(h);
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        QImage img;
        if (DibToImage(info->bmiHeader, ColorsOf(info), bits, img)) {
            BitmapObj* b = GetBitmap(h);
            QPainter p(&b->image);
            p.drawImage(0, 0, img);
        }
    }
    return h;
}

GdiObject* AsBitmapOrNull(HBITMAP b) { return GetBitmap(b); }

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
    BitmapObj* b = GetBitmap(bitmap);
    if (!b || !info || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    b->pull();
    BITMAPINFOHEADER& h = info->bmiHeader;
    int w = b->image.width(), ht = b->image.height();
    if (!bits) {
        // Without a buffer this is a query. A bit count of 0 asks for the bitmap's own format;
        // otherwise the caller's header is kept and just biSizeImage is worked out from it.
        if (h.biBitCount == 0) {
            h.biWidth = w;
            h.biHeight = ht;
            h.biPlanes = 1;
            h.biBitCount = static_cast<WORD>(b->dib ? b->header.biBitCount : (b->mono ? 1 : 32));
            h.biCompression = BI_RGB;
        }
        h.biSizeImage = DWORD(((h.biWidth * h.biBitCount + 31) / 32) * 4) * std::abs(h.biHeight);
        return ht;
    }
    if (h.biWidth != w || std::abs(h.biHeight) != ht ||
        (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24 &&
         h.biBitCount != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Set to plain RGB because ImageToDib writes 16-bit pixels as 5-5-5, whatever masks the
    // caller's header announced.
    h.biCompression = BI_RGB;
    RGBQUAD* colors = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(info) + h.biSize);
    // The table is filled before the conversion, which looks for the nearest entry in it. At 4
    // bits the greys are 17 apart, so entry 3 is 3 * 255 / 15 = 51.
    if (h.biBitCount <= 8) {
        size_t n = size_t(1) << h.biBitCount;
        if (h.biBitCount == 1) {
            colors[0] = RGBQUAD{0, 0, 0, 0};
            colors[1] = RGBQUAD{255, 255, 255, 0};
        } else {
            for (size_t i = 0; i < n; ++i) {
                BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
                colors[i] = RGBQUAD{v, v, v, 0};
            }
        }
    }
    if (start >= UINT(ht)) return 0;
    // A request past the end is cut: from row 8 of 10, five lines become two.
    UINT count = std::min<UINT>(lines, UINT(ht) - start);
    ImageToDib(b->image, h, colors, bits, static_cast<int>(start), static_cast<int>(count));
    return static_cast<int>(count);
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    BitmapObj* b = GetBitmap(bitmap);
    if (!b || !info || !bits || usage != DIB_RGB_COLORS || !ValidHeader(&info->bmiHeader)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int ht = std::abs(h.biHeight);
    if (start >= UINT(ht)) return 0;
    UINT count = std::min<UINT>(lines, UINT(ht) - start);
    // The given lines are placed as rows start.. of the full DIB.
    int stride = ((h.biWidth * h.biBitCount + 31) / 32) * 4;
    // DibToImage decodes complete DIBs, so the given lines are set into a zeroed buffer of full
    // height. The filler rows are decoded too but not copied to the bitmap.
    std::vector<uint8_t> full(size_t(stride) * ht, 0);
    memcpy(full.data() + size_t(start) * stride, bits, size_t(count) * stride);
    QImage img;
    if (!DibToImage(h, ColorsOf(info), full.data(), img)) return 0;
    // Pulling first keeps the rows that are not replaced up to date in a DIB section; without it
    // the push below would write old pixels over them.
    b->pull();
    bool topDown = h.biHeight < 0;
    for (UINT i = 0; i < count; ++i) {
        int dibRow = static_cast<int>(start + i);
        int y = topDown ? dibRow : ht - 1 - dibRow;
        if (y < 0 || y >= b->image.height()) continue;
        memcpy(b->image.scanLine(y), img.constScanLine(y), 4 * std::min(img.width(), b->image.width()));
    }
    b->push();
    return static_cast<int>(count);
}

BOOL GdiFlush() { return TRUE; }

// ---- blits ----

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    if (!UsesSource(rop)) return PatBlt(dst, x, y, width, height, rop);
    DCObj* d = GetDC_(dst);
    // An empty rectangle on a valid DC counts as success with nothing drawn.
    if (!d || width <= 0 || height <= 0) return d != nullptr;
    QImage part;
    bool mono;
    COLORREF bk;
    if (!SourceImage(src, QRect(xSrc, ySrc, width, height), part, &mono, &bk)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    QRect dest(QPoint(x, y) + Offset(d), QSize(width, height));
    return Apply(dst, dest, &part, mono, bk, rop);
}

BOOL StretchBlt(HDC dst, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
    if (!UsesSource(rop)) return PatBlt(dst, xDest, yDest, destWidth, destHeight, rop);
    DCObj* d = GetDC_(dst);
    if (!d) return FALSE;
    if (destWidth == 0 || destHeight == 0 || srcWidth == 0 || srcHeight == 0) return TRUE;
    QImage part;
    bool mono;
    COLORREF bk;
    // A negative extent reaches left or up from the start point: xSrc 10 with width -4 becomes
    // left 6, width 4. The direction is kept apart in flipX and flipY.
    QRect srect = QRect(QPoint(std::min(xSrc, xSrc + srcWidth), std::min(ySrc, ySrc + srcHeight)),
                        QSize(std::abs(srcWidth), std::abs(srcHeight)));
    if (!SourceImage(src, srect, part, &mono, &bk)) return FALSE;
    // The picture is mirrored when just one of the two extents is negative; two negative ones
    // cancel out.
    bool flipX = (srcWidth < 0) != (destWidth < 0), flipY = (srcHeight < 0) != (destHeight < 0);
    QImage scaled = Scale(part, flipX ? -std::abs(destWidth) : std::abs(destWidth),
                          flipY ? -std::abs(destHeight) : std::abs(destHeight), d->s.stretchMode);
    QRect dest(QPoint(std::min(xDest, xDest + destWidth), std::min(yDest, yDest + destHeight)) + Offset(d),
               QSize(std::abs(destWidth), std::abs(destHeight)));
    return Apply(dst, dest, &scaled, mono, bk, rop);
}

BOOL TransparentBlt(HDC dst, int xDest, int yDest, int destWidth, int destHeight, HDC src, int xSrc, int ySrc,
                    int srcWidth, int srcHeight, UINT transparent) {
    DCObj* d = GetDC_(dst);
    if (!d || destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
    QImage part;
    bool mono;
    COLORREF bk;
    if (!SourceImage(src, QRect(xSrc, ySrc, srcWidth, srcHeight), part, &mono, &bk)) return FALSE;
    // COLORONCOLOR scaling picks existing pixels. Smoothing would blend the key colour with its
    // neighbours, and the blends would no longer match the key.
    QImage scaled =
        (destWidth == srcWidth && destHeight == srcHeight) ? part : Scale(part, destWidth, destHeight, COLORONCOLOR);
    uint32_t key = ToRgb32(transparent) & 0xFFFFFF;
    std::function<bool(uint32_t)> skip = [key](uint32_t s) { return s == key; };
    return Apply(dst, QRect(QPoint(xDest, yDest) + Offset(d), QSize(destWidth, destHeight)), &scaled, false, bk,
                 SRCCOPY, &skip);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    DCObj* d = GetDC_(dc);
    if (!d) return FALSE;
    // The corner moves before the sign changes: x 10 with width -4 becomes x 6, width 4.
    if (width < 0) x += width, width = -width;
    if (height < 0) y += height, height = -height;
    if (width == 0 || height == 0) return TRUE;
    return Apply(dc, QRect(QPoint(x, y) + Offset(d), QSize(width, height)), nullptr, false, 0, rop);
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    DCObj* d = GetDC_(dc);
    if (!d || !info || !bits || usage != DIB_RGB_COLORS || !ValidHeader(&info->bmiHeader)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    QImage img;
    if (h.biBitCount == 32 && h.biCompression == BI_RGB && h.biHeight < 0) {
        // A top-down 0x00RRGGBB DIB is already an image's layout: read in place (the
        // copy below makes every pixel opaque).
        img = QImage(static_cast<const uchar*>(bits), h.biWidth, -h.biHeight, h.biWidth * 4, QImage::Format_RGB32);
    } else if (!DibToImage(h, ColorsOf(info), bits, img)) {
        return 0;
    }
    // Source coordinates of a DIB count from its bottom-left corner for bottom-up DIBs.
    int ht = img.height();
    // Image rows count from the top, so a bottom-up DIB needs its row turned round: with 100 rows,
    // ySrc 0 and height 20, reading starts at image row 80.
    int sy = info->bmiHeader.biHeight > 0 ? ht - (ySrc + std::abs(srcHeight)) : ySrc;
    const QRect from(std::min(xSrc, xSrc + srcWidth), sy, std::abs(srcWidth), std::abs(srcHeight));
    // When the whole picture is wanted the image is used as it is, which spares a copy.
    QImage part = from == img.rect() ? img : img.copy(from);
    if (destWidth == 0 || destHeight == 0) return 0;
    bool flipX = (srcWidth < 0) != (destWidth < 0), flipY = (srcHeight < 0) != (destHeight < 0);
    QImage scaled = (std::abs(destWidth) == part.width() && std::abs(destHeight) == part.height() && !flipX && !flipY)
                        ? part
                        : Scale(part, flipX ? -std::abs(destWidth) : std::abs(destWidth),
                                flipY ? -std::abs(destHeight) : std::abs(destHeight), d->s.stretchMode);
    QRect dest(QPoint(std::min(xDest, xDest + destWidth), std::min(yDest, yDest + destHeight)) + Offset(d),
               QSize(std::abs(destWidth), std::abs(destHeight)));
    // The result counts source lines, not the rows drawn, so a stretched picture still returns its
    // source height.
    if (!UsesSource(rop)) return PatBlt(dc, xDest, yDest, destWidth, destHeight, rop) ? std::abs(srcHeight) : 0;
    return Apply(dc, dest, &scaled, false, 0, rop) ? std::abs(srcHeight) : 0;
}

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage) {
    if (!info || !ValidHeader(&info->bmiHeader)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (startScan != 0 || scanLines < UINT(std::abs(info->bmiHeader.biHeight))) {
        // Banded output: the given lines stand for rows startScan.. of the whole DIB.
        BITMAPINFOHEADER h = info->bmiHeader;
        int stride = ((h.biWidth * h.biBitCount + 31) / 32) * 4;
        int ht = std::abs(h.biHeight);
        if (startScan >= UINT(ht)) return 0;
        UINT count = std::min<UINT>(scanLines, UINT(ht) - startScan);
        std::vector<uint8_t> full(size_t(stride) * ht, 0);
        memcpy(full.data() + size_t(startScan) * stride, bits, size_t(count) * stride);
        int r = StretchDIBits(dc, xDest, yDest, int(width), int(height), xSrc, ySrc, int(width), int(height),
                              full.data(), info, usage, SRCCOPY);
        return r ? int(count) : 0;
    }
    return StretchDIBits(dc, xDest, yDest, int(width), int(height), xSrc, ySrc, int(width), int(height), bits, info,
                         usage, SRCCOPY);
}

// ---- pixels ----

COLORREF GetPixel(HDC dc, int x, int y) {
    DCObj* d = GetDC_(dc);
    if (!d) return CLR_INVALID;
    QImage* img = Target(d);
    if (!img) return CLR_INVALID;
    QPoint p = QPoint(x, y) + Offset(d);
    // The clip test comes before the scan line is touched, so a point outside gives CLR_INVALID
    // and no pixel access.
    if (!EffectiveClip(d, *img).contains(p)) return CLR_INVALID;
    return FromRgb32(reinterpret_cast<const uint32_t*>(img->constScanLine(p.y()))[p.x()]);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    DCObj* d = GetDC_(dc);
    if (!d) return CLR_INVALID;
    BitmapObj* bmp = nullptr;
    QImage* img = Target(d, &bmp);
    if (!img) return CLR_INVALID;
    QPoint p = QPoint(x, y) + Offset(d);
    if (!EffectiveClip(d, *img).contains(p)) return CLR_INVALID;
    reinterpret_cast<uint32_t*>(img->scanLine(p.y()))[p.x()] = ToRgb32(color);
    Done(d);
    // Returns the colour as the image now holds it, read back after the write.
    return FromRgb32(reinterpret_cast<const uint32_t*>(img->constScanLine(p.y()))[p.x()]);
}

// Succeeds when SetPixel wrote the point; an unusable DC or a clipped point gives FALSE.
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) { return SetPixel(dc, x, y, color) != CLR_INVALID; }
