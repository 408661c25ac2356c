// The header functions and the layout check of packed DIBs.
#include <algorithm>
#include <cstring>

#include "dib_layout.h"
#include "image/dib_image.h"

namespace image::detail {
namespace {

// The first DWORD of both header forms is the header's own size, so it can be read before the form
// is known.
bool IsCore(const void* dib) { return static_cast<const BITMAPCOREHEADER*>(dib)->bcSize == sizeof(BITMAPCOREHEADER); }

// The header's fields, whatever their form; false for an unknown form or values no DIB has.
bool Compute(const void* dib, Layout* out) {
    // Filled locally and copied to *out only at the end, so a refused header leaves the caller's
    // Layout as it was.
    Layout l;
    if (IsCore(dib)) {
        const auto* h = static_cast<const BITMAPCOREHEADER*>(dib);
        l.headerSize = h->bcSize;
        l.width = h->bcWidth;
        l.height = h->bcHeight;
        l.bitCount = h->bcBitCount;
        if (l.bitCount != 1 && l.bitCount != 4 && l.bitCount != 8 && l.bitCount != 24) return false;
        // A core header has no colour count, so the table is always full: 8 bits give 256 × 3 =
        // 768 bytes.
        l.tableBytes = l.bitCount <= 8 ? (size_t(1) << l.bitCount) * sizeof(RGBTRIPLE) : 0;
    } else {
        const auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
        // 40 bytes, or one of the later headers that begin with it.
        if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > 124) return false;
        l.headerSize = h->biSize;
        l.width = h->biWidth;
        l.height = h->biHeight;
        l.bitCount = h->biBitCount;
        l.compression = h->biCompression;
        switch (l.bitCount) {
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
        switch (l.compression) {
            case BI_RGB:
                break;
            case BI_RLE8:
                if (l.bitCount != 8) return false;
                break;
            case BI_RLE4:
                if (l.bitCount != 4) return false;
                break;
            case BI_BITFIELDS:
                if (l.bitCount != 16 && l.bitCount != 32) return false;
                break;
            default:
                return false;
        }
        l.tableBytes = size_t(DibNumColors(dib)) * sizeof(RGBQUAD);
        // Only the 40-byte form keeps its masks outside the header. A 16-bit BI_BITFIELDS DIB
        // without colours then has its rows at 40 + 12 = 52; longer headers contain the masks
        // already.
        if (l.compression == BI_BITFIELDS && l.headerSize == sizeof(BITMAPINFOHEADER))
            l.tableBytes += 3 * sizeof(DWORD);
    }
    // INT32_MIN has no positive counterpart, so code that negates a top-down height could not
    // handle it.
    if (l.width <= 0 || l.height == 0 || l.height == INT32_MIN) return false;
    const int64_t rows = l.height < 0 ? -int64_t(l.height) : l.height;
    // Multiplied in 64 bits. A row takes at most 4 bytes a pixel even with padding, so
    // uncompressed rows stay within 2^26 × 4 = 256 MB.
    if (int64_t(l.width) * rows > kMaxPixels) return false;
    if (l.compression == BI_RLE8 || l.compression == BI_RLE4) {
        // Compressed rows have no fixed length, so the header's byte count is the only measure of
        // them.
        l.imageBytes = static_cast<const BITMAPINFOHEADER*>(dib)->biSizeImage;
    } else {
        l.imageBytes = size_t(Stride(l.width, l.bitCount) * uint64_t(rows));
    }
    *out = l;
    return true;
}

}  // namespace

bool ReadHeader(const void* header, size_t size, Layout* out) {
    if (!header || size < sizeof(BITMAPCOREHEADER)) return false;
    DWORD headerSize;
    std::memcpy(&headerSize, header, sizeof headerSize);
    // Compute reads a whole 12- or 40-byte structure, so sizes between the two, and headers longer
    // than the bytes given, are turned away first.
    if (headerSize > size || (headerSize != sizeof(BITMAPCOREHEADER) && headerSize < sizeof(BITMAPINFOHEADER))) {
        return false;
    }
    return Compute(header, out);
}

// Adds to ReadHeader the check that table and rows end within `size`; *out is written only on
// success.
bool Read(const void* dib, size_t size, Layout* out) {
    Layout l;
    if (!ReadHeader(dib, size, &l) || l.Size() > size) return false;
    *out = l;
    return true;
}

// When Compute refuses the header the result keeps its defaults: headerSize and BitsOffset() are
// 0. CDibRowLock::Lock tests for that, while FindDibBits would return the start of the DIB.
Layout Of(const void* dib) {
    Layout l;
    Compute(dib, &l);
    return l;
}

}  // namespace image::detail

BYTE* FindDibBits(void* dib) { return static_cast<BYTE*>(dib) + image::detail::Of(dib).BitsOffset(); }

const BYTE* FindDibBits(const void* dib) { return static_cast<const BYTE*>(dib) + image::detail::Of(dib).BitsOffset(); }

LONG DibWidth(const void* dib) {
    if (image::detail::IsCore(dib)) return static_cast<const BITMAPCOREHEADER*>(dib)->bcWidth;
    return static_cast<const BITMAPINFOHEADER*>(dib)->biWidth;
}

LONG DibHeight(const void* dib) {
    if (image::detail::IsCore(dib)) return static_cast<const BITMAPCOREHEADER*>(dib)->bcHeight;
    return static_cast<const BITMAPINFOHEADER*>(dib)->biHeight;
}

// The largest value is 256 × 4 + 12 = 1036, so the WORD never truncates.
WORD PaletteSize(const void* dib) { return static_cast<WORD>(image::detail::Of(dib).tableBytes); }

WORD DibNumColors(const void* dib) {
    if (image::detail::IsCore(dib)) {
        const WORD bits = static_cast<const BITMAPCOREHEADER*>(dib)->bcBitCount;
        return bits == 1 || bits == 4 || bits == 8 ? static_cast<WORD>(1u << bits) : 0;
    }
    const auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
    // A stated count never exceeds what the bit count can index, nor a 256-entry table.
    const DWORD most = h->biBitCount == 1 || h->biBitCount == 4 || h->biBitCount == 8 ? (1u << h->biBitCount) : 256;
    // With 4 bits, a stated 10 gives 10 entries and a stated 200 gives 16. Deeper DIBs may state a
    // table too, up to 256 entries.
    if (h->biClrUsed != 0) return static_cast<WORD>(std::min(h->biClrUsed, most));
    // `most` is 256 for the deeper formats as well, so the bit count is tested again to give them
    // 0.
    return h->biBitCount == 1 || h->biBitCount == 4 || h->biBitCount == 8 ? static_cast<WORD>(most) : 0;
}

HGLOBAL CopyGlobalHandle(HGLOBAL block) {
    if (!block) return nullptr;
    // The size of the block, not of the DIB inside it, so spare bytes behind the rows are copied
    // too.
    const SIZE_T size = GlobalSize(block);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!copy) return nullptr;
    const void* from = GlobalLock(block);
    void* to = GlobalLock(copy);
    if (from && to) std::memcpy(to, from, size);
    GlobalUnlock(copy);
    GlobalUnlock(block);
    if (!from || !to) {
        GlobalFree(copy);
        return nullptr;
    }
    return copy;
}
