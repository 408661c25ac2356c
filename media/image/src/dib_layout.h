#pragma once
// Where the parts of a packed DIB lie, read once from its header and checked against
// the bytes that hold it: the one guard between outside bytes and the pixel code.
#include <cstddef>
#include <cstdint>

#include "win32/dib.h"

namespace image::detail {

// The largest picture the image class makes or reads: 64 megapixels, far beyond any
// window background or thumbnail, and a bound on what outside bytes can make it allocate.
constexpr int64_t kMaxPixels = int64_t(1) << 26;

struct Layout {
    DWORD headerSize = 0;  // 12 for a core header, 40 or more otherwise
    LONG width = 0;
    LONG height = 0;  // negative for a top-down DIB
    WORD bitCount = 0;
    DWORD compression = BI_RGB;
    size_t tableBytes = 0;  // colour table and BI_BITFIELDS masks
    size_t imageBytes = 0;  // the rows, or biSizeImage for RLE
    size_t BitsOffset() const { return headerSize + tableBytes; }
    size_t Size() const { return BitsOffset() + imageBytes; }
};

// ((width × bits + 31) / 32) × 4, without overflow for any header's values.
inline uint64_t Stride(int64_t width, int bitCount) { return ((uint64_t(width) * uint64_t(bitCount) + 31) / 32) * 4; }

// Reads and checks the header of a packed DIB held in `size` bytes: a known header
// form, bit count and compression, a size within kMaxPixels, and header, table and
// rows inside the bytes. False otherwise.
bool Read(const void* dib, size_t size, Layout* out);

// The same for the header alone (the first `size` bytes of a DIB): the rows are not
// looked at.
bool ReadHeader(const void* header, size_t size, Layout* out);

// The layout of a DIB the image class made or checked itself (no size check).
Layout Of(const void* dib);

}  // namespace image::detail
