// GIF files through the image class.
#include <cstring>
#include <memory>
#include <vector>

#include "image/dib_image.h"
#include "image/dib_rows.h"
#include "image/gif_codec.h"
#include "mfc/gdi.h"

// Moves pictures between CDibImage and CGifCodec. Loading takes packed red-green-blue pixels from
// the codec, swaps them to blue-green-red and copies them into a fresh 24-bit image. Saving
// unpacks an 8-bit or 1-bit image to one index a pixel, top row first, and passes it on with the
// palette split into three planes.
BOOL CDibImage::LoadGif(LPCSTR fileName) {
    Free();
    CGifCodec codec;
    int width = 0, height = 0;
    std::unique_ptr<BYTE[]> pixels(codec.GIFRead(fileName ? fileName : "", &width, &height));
    if (!pixels) return FALSE;
    SwapRedBlue(pixels.get(), width, height);
    if (!Create(width, height, 24)) return FALSE;
    CDibRowLock24 rows(*this);
    for (int y = 0; y < rows.GetRowCount(); ++y) {
        // The codec's rows are packed without padding, so the source offset counts width * 3 bytes
        // a row.
        std::memcpy(rows[y], pixels.get() + size_t(y) * width * 3, size_t(width) * 3);
    }
    return TRUE;
}

BOOL CDibImage::SaveGif(LPCSTR fileName) {
    const int bits = GetBitCount();
    if ((bits != 8 && bits != 1) || !m_pPalette || !m_pPalette->m_hObject) return FALSE;
    const int width = m_width, height = m_height < 0 ? -m_height : m_height;
    std::vector<BYTE> pixels(size_t(width) * height);
    if (bits == 8) {
        CDibRowLock8 rows(*this);
        if (rows.GetRowCount() != height) return FALSE;
        for (int y = 0; y < height; ++y) std::memcpy(&pixels[size_t(y) * width], rows[y], size_t(width));
    } else {
        // One index a pixel: 0 or 1, so that the table's two entries keep their meaning.
        HGLOBAL dib = GetHandle();
        const BYTE* start = static_cast<const BYTE*>(GlobalLock(dib));
        const BYTE* bitsAt = FindDibBits(start);
        // Rows are padded to four bytes: 33 pixels take 64 bits, so 8 bytes.
        const size_t stride = ((size_t(width) + 31) / 32) * 4;
        for (int y = 0; y < height; ++y) {
            // A positive height means the bottom row is stored first: with height 10, the top row
            // is stored row 9.
            const BYTE* row = bitsAt + stride * size_t(m_height > 0 ? height - 1 - y : y);
            for (int x = 0; x < width; ++x) pixels[size_t(y) * width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
        GlobalUnlock(dib);
    }
    // Zeroed first, so that slots past the end of a shorter palette are written as black.
    PALETTEENTRY entries[256] = {};
    m_pPalette->GetPaletteEntries(0, 256, entries);
    DWORD red[256], green[256], blue[256];
    for (int i = 0; i < 256; ++i) red[i] = entries[i].peRed, green[i] = entries[i].peGreen, blue[i] = entries[i].peBlue;
    CGifCodec codec;
    return codec.GIFWrite(pixels.data(), fileName ? fileName : "", width, height, 0, red, green, blue);
}
