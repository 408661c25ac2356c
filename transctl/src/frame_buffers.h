#pragma once
// The working frames every preview of this module renders with: a 24-bit
// bottom-up header and three pixel buffers (first picture, second picture,
// result), rows of exactly width x 3 bytes, each buffer allocated with rows
// rounded up to a multiple of 8 pixels. Memory bitmaps only: safe on any thread.
#include <vector>

#include "user/user.h"

class TransFrameSet {
public:
    // FALSE for a size that is not a picture.
    BOOL Allocate(LONG width, LONG height);
    LONG Width() const { return m_info.bmiHeader.biWidth; }
    LONG Height() const { return m_info.bmiHeader.biHeight; }
    const BITMAPINFOHEADER* Header() const { return &m_info.bmiHeader; }
    BYTE* First() { return m_first.data(); }
    BYTE* Second() { return m_second.data(); }
    BYTE* Result() { return m_result.data(); }

    // Reads a bitmap of the frame size into one of the buffers; FALSE when it cannot.
    BOOL Read(HBITMAP bitmap, BYTE* into) const;
    // Copies pixel rows kept by CopyRows into one of the buffers.
    void Load(const std::vector<BYTE>& rows, BYTE* into) const;
    // The rows of a bitmap of the frame size, for loading on another thread.
    BOOL CopyRows(HBITMAP bitmap, std::vector<BYTE>* rows) const;
    // A new screen-compatible bitmap of the result, or NULL.
    HBITMAP MakeBitmap() const;

private:
    // 40 bytes of header in a block with room for a 256-entry colour table.
    struct {
        BITMAPINFOHEADER bmiHeader;
        RGBQUAD bmiColors[256];
    } m_info{};
    std::vector<BYTE> m_first, m_second, m_result;
};

// The size of a bitmap; FALSE for no bitmap.
BOOL TransBitmapSize(HBITMAP bitmap, LONG* width, LONG* height);
