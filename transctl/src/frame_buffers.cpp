/*
 * Moves pixels between GDI bitmaps and the packed 24-bit buffers the effects render with. Allocate
 * comes first, because the other methods take the frame size from the header it fills. A picture
 * enters through Read, which is CopyRows followed by Load, and the rendered result leaves through
 * MakeBitmap. GDI wants padded rows, so both directions pass through a temporary padded block and
 * copy row by row.
 */
#include "frame_buffers.h"

#include <cstring>

namespace {

// DIB rows are padded to 4 bytes; the renders want exactly width x 3.
LONG DibStride(LONG width) { return (width * 3 + 3) & ~3; }

}  // namespace

BOOL TransBitmapSize(HBITMAP bitmap, LONG* width, LONG* height) {
    BITMAP bm{};
    if (!bitmap || !::GetObject(bitmap, sizeof bm, &bm)) return FALSE;
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    return TRUE;
}

BOOL TransFrameSet::Allocate(LONG width, LONG height) {
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return FALSE;
    BITMAPINFOHEADER& h = m_info.bmiHeader;
    h = BITMAPINFOHEADER{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    // 24 is 8 pixels of 3 bytes: a width of 13 counts as 2 groups, 48 bytes a row. Rows are still
    // packed at 39 bytes, so the surplus gathers at the end of the buffer.
    size_t bytes = static_cast<size_t>((width + 7) / 8) * height * 24;
    m_first.assign(bytes, 0);
    m_second.assign(bytes, 0);
    m_result.assign(bytes, 0);
    return TRUE;
}

BOOL TransFrameSet::CopyRows(HBITMAP bitmap, std::vector<BYTE>* rows) const {
    LONG w = Width(), h = Height();
    LONG bw = 0, bh = 0;
    if (!TransBitmapSize(bitmap, &bw, &bh) || bw != w || bh != h) return FALSE;
    // GetDIBits may write to the header it is given, so it gets a copy.
    BITMAPINFO info{};
    info.bmiHeader = m_info.bmiHeader;
    std::vector<BYTE> padded(static_cast<size_t>(DibStride(w)) * h);
    HDC dc = ::CreateCompatibleDC(nullptr);
    int got = ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), padded.data(), &info, DIB_RGB_COLORS);
    ::DeleteDC(dc);
    if (got != h) return FALSE;
    rows->resize(static_cast<size_t>(w) * 3 * h);
    // At width 5 a padded row has 16 bytes and a packed one 15; the padding byte is dropped here.
    for (LONG y = 0; y < h; ++y)
        std::memcpy(rows->data() + static_cast<size_t>(y) * w * 3,
                    padded.data() + static_cast<size_t>(y) * DibStride(w), static_cast<size_t>(w) * 3);
    return TRUE;
}

void TransFrameSet::Load(const std::vector<BYTE>& rows, BYTE* into) const {
    // All three buffers have the same size, so the size of the first bounds a copy into whichever
    // is passed.
    std::memcpy(into, rows.data(), std::min(rows.size(), m_first.size()));
}

BOOL TransFrameSet::Read(HBITMAP bitmap, BYTE* into) const {
    std::vector<BYTE> rows;
    if (!CopyRows(bitmap, &rows)) return FALSE;
    Load(rows, into);
    return TRUE;
}

HBITMAP TransFrameSet::MakeBitmap() const {
    LONG w = Width(), h = Height();
    if (w <= 0 || h <= 0) return nullptr;
    std::vector<BYTE> padded(static_cast<size_t>(DibStride(w)) * h);
    for (LONG y = 0; y < h; ++y)
        std::memcpy(padded.data() + static_cast<size_t>(y) * DibStride(w),
                    m_result.data() + static_cast<size_t>(y) * w * 3, static_cast<size_t>(w) * 3);
    HDC screen = ::GetDC(nullptr);
    // Made from the screen DC because a bitmap compatible with a fresh memory DC would be
    // monochrome.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
    ::ReleaseDC(nullptr, screen);
    if (!bitmap) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader = m_info.bmiHeader;
    if (::SetDIBits(nullptr, bitmap, 0, static_cast<UINT>(h), padded.data(), &info, DIB_RGB_COLORS) != h) {
        ::DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}
