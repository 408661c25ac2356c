// Row tables over a locked DIB.
#include "image/dib_rows.h"

#include <cstring>

#include "dib_layout.h"

namespace {

// Makes sure the header can be read in full before Of, DibWidth or DibHeight touch it, as those
// take no size.
bool HeaderFits(const void* dib, SIZE_T size) {
    if (size < sizeof(BITMAPCOREHEADER)) return false;
    DWORD headerSize;
    std::memcpy(&headerSize, dib, sizeof headerSize);
    return headerSize == sizeof(BITMAPCOREHEADER) || (headerSize >= sizeof(BITMAPINFOHEADER) && headerSize <= size);
}

}  // namespace

CDibRowLock::~CDibRowLock() {
    // m_hDib is set only after a successful GlobalLock, so this undoes exactly that lock. The
    // block must not be freed while the table exists.
    if (m_hDib) GlobalUnlock(m_hDib);
}

void CDibRowLock::Lock(HGLOBAL dib, LONG width, LONG height, int bitCount) {
    if (!dib || width <= 0 || height == 0) return;
    const SIZE_T blockSize = GlobalSize(dib);
    auto* start = static_cast<BYTE*>(GlobalLock(dib));
    if (!start) return;
    // Recorded before the checks below, so their early returns still get the block unlocked.
    m_hDib = dib;
    if (!HeaderFits(start, blockSize)) return;
    const image::detail::Layout layout = image::detail::Of(start);
    const uint64_t stride = image::detail::Stride(width, bitCount);
    const uint64_t rows = height < 0 ? -int64_t(height) : height;
    // Rows that would reach past the block are never handed out.
    if (layout.headerSize == 0 || layout.BitsOffset() + stride * rows > blockSize) return;
    m_stride = static_cast<int>(stride);
    BYTE* bits = start + layout.BitsOffset();
    m_rows.resize(rows);
    // With 3 rows of 12 bytes, bottom-up, entry 0 is at bits + 24 and entry 2 at bits + 0.
    for (uint64_t i = 0; i < rows; ++i) {
        // Entry 0 is the top of the picture: the last row in memory unless top-down.
        const uint64_t memoryRow = height > 0 ? rows - 1 - i : i;
        m_rows[i] = bits + memoryRow * stride;
    }
}

void CDibRowLock::LockHandle(HGLOBAL dib, int bitCount) {
    if (!dib) return;
    // Zeros stay when the header cannot be read, and Lock then returns without rows.
    LONG width = 0, height = 0;
    if (const void* header = GlobalLock(dib)) {
        if (HeaderFits(header, GlobalSize(dib))) {
            width = DibWidth(header);
            height = DibHeight(header);
        }
        // This lock served only to read the header; Lock takes its own, which the destructor
        // releases.
        GlobalUnlock(dib);
    }
    Lock(dib, width, height, bitCount);
}

CDibRowLock24::CDibRowLock24(const CDibImage& image) {
    Lock(image.GetHandle(), image.GetWidth(), image.GetHeight(), image.GetBitCount());
}

// Rows are measured at 24 bits whatever the header says, so the caller must pass a 24-bit DIB.
CDibRowLock24::CDibRowLock24(HGLOBAL dib) { LockHandle(dib, 24); }

CDibRowLock8::CDibRowLock8(const CDibImage& image) {
    Lock(image.GetHandle(), image.GetWidth(), image.GetHeight(), image.GetBitCount());
}

CDibRowLock8::CDibRowLock8(HGLOBAL dib) { LockHandle(dib, 8); }
