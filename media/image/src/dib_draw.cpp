// CDibImage through GDI: bitmaps, drawing and the conversion to 24 bits.
#include <cstring>
#include <vector>

#include "dib_layout.h"
#include "global_lock.h"
#include "image/dib_image.h"
#include "mfc/gdi.h"
#include "user/wingdi.h"
#include "user/winuser.h"

using image::detail::GlobalLockScope;

namespace {

// A DIB as GDI takes it: a 40-byte header with RGBQUAD entries (a core header's
// table is widened, a longer header's masks brought behind it) and the bits.
class GdiDib {
public:
    // Builds the header block for GDI in m_info but leaves the pixels where they are: m_bits
    // points into dib, so the caller must keep the block locked while this object is in use. An
    // 8-bit DIB with 256 colours gives 40 + 256 × 4 = 1064 bytes.
    explicit GdiDib(const void* dib) {
        const image::detail::Layout l = image::detail::Of(dib);
        const BYTE* start = static_cast<const BYTE*>(dib);
        const WORD colors = DibNumColors(dib);
        const size_t masks = l.compression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0;
        // The zero fill matters for a core header: biSizeImage and biClrUsed stay 0, which GDI
        // takes as the full table for the bit count.
        m_info.assign(sizeof(BITMAPINFOHEADER) + masks + colors * sizeof(RGBQUAD), 0);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(m_info.data());
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = l.width;
        h->biHeight = l.height;
        h->biPlanes = 1;
        h->biBitCount = l.bitCount;
        h->biCompression = l.compression;
        if (l.headerSize == sizeof(BITMAPCOREHEADER)) {
            const auto* from = reinterpret_cast<const RGBTRIPLE*>(start + l.headerSize);
            auto* to = reinterpret_cast<RGBQUAD*>(m_info.data() + sizeof(BITMAPINFOHEADER));
            // Core entries are 3 bytes and RGBQUAD entries 4, so a plain memcpy would shift every
            // colour after the first.
            for (WORD i = 0; i < colors; ++i) to[i] = RGBQUAD{from[i].rgbtBlue, from[i].rgbtGreen, from[i].rgbtRed, 0};
        } else {
            const auto* src = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
            h->biSizeImage = src->biSizeImage;
            // The clamped count, not the source's own: an 8-bit header that states 300 gets 256,
            // so GDI never looks for more entries than m_info has room for.
            h->biClrUsed = colors;
            // The masks sit right behind the first 40 bytes in every header form.
            std::memcpy(m_info.data() + sizeof(BITMAPINFOHEADER), start + sizeof(BITMAPINFOHEADER), masks);
            std::memcpy(m_info.data() + sizeof(BITMAPINFOHEADER) + masks, start + l.headerSize,
                        colors * sizeof(RGBQUAD));
        }
        m_bits = start + l.BitsOffset();
    }

    const BITMAPINFOHEADER* Header() const { return reinterpret_cast<const BITMAPINFOHEADER*>(m_info.data()); }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(m_info.data()); }
    const void* Bits() const { return m_bits; }

private:
    std::vector<BYTE> m_info;
    const BYTE* m_bits = nullptr;
};

// The screen DC decides the bitmap's format, so the result is made for the display and not in the
// DIB's own depth.
HBITMAP MakeBitmap(const GdiDib& gdi) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, gdi.Header(), CBM_INIT, gdi.Bits(), gdi.Info(), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

}  // namespace

BOOL CDibImage::CreateBitmap(HBITMAP* out) const {
    if (!out) return FALSE;
    *out = nullptr;
    // The lock outlives the temporary GdiDib below, which points into the block.
    GlobalLockScope dib(m_hDib);
    if (!dib) return FALSE;
    *out = MakeBitmap(GdiDib(dib.get()));
    return *out != nullptr;
}

int CDibImage::Draw(HDC dc, const RECT* source, const RECT* dest) {
    GlobalLockScope dib(m_hDib);
    if (!dib || !source || !dest) return 0;
    const GdiDib gdi(dib.get());
    HPALETTE previous = nullptr;
    // CopyFrom leaves a CPalette without a GDI palette when the DIB has no colour table, so the
    // pointer alone is not enough.
    const bool withPalette = m_pPalette && m_pPalette->m_hObject;
    if (withPalette) previous = SelectPalette(dc, static_cast<HPALETTE>(m_pPalette->m_hObject), TRUE);
    SetStretchBltMode(dc, COLORONCOLOR);

    const int srcWidth = source->right - source->left, srcHeight = source->bottom - source->top;
    const int dstWidth = dest->right - dest->left, dstHeight = dest->bottom - dest->top;
    int lines;
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        const LONG height = DibHeight(dib.get());
        // In a bottom-up DIB the source y counts from the bottom row: with 100 rows and a source
        // from 10 to 30 it is 100 - 30 = 70.
        lines = SetDIBitsToDevice(dc, dest->left, dest->top, DWORD(dstWidth), DWORD(dstHeight), source->left,
                                  int(height - source->bottom), 0, UINT(height < 0 ? -height : height), gdi.Bits(),
                                  gdi.Info(), DIB_RGB_COLORS);
    } else {
        lines = StretchDIBits(dc, dest->left, dest->top, dstWidth, dstHeight, source->left, source->top, srcWidth,
                              srcHeight, gdi.Bits(), gdi.Info(), DIB_RGB_COLORS, SRCCOPY);
    }
    // A palette still selected into a DC cannot be deleted, so the old one goes back before
    // m_pPalette can be replaced or freed.
    if (withPalette) SelectPalette(dc, previous, TRUE);
    return lines;
}

BOOL CDibImage::ConvertTo24() {
    const int bits = GetBitCount();
    if (bits == 24) return TRUE;
    if (bits != 16 && bits != 32) return FALSE;
    // GDI reads every 16- and 32-bit form (masks, or 555 and 8-8-8 without them) and
    // hands the picture back as 24-bit rows; the image changes only once that worked.
    HBITMAP bitmap = nullptr;
    if (!CreateBitmap(&bitmap)) return FALSE;
    // Create takes only positive heights, so a top-down picture comes out bottom-up; GetDIBits
    // puts the rows in that order.
    const LONG height = m_height < 0 ? -m_height : m_height;
    CDibImage converted;
    BOOL ok = converted.Create(m_width, height, 24);
    if (ok) {
        GlobalLockScope dib(converted.m_hDib);
        HDC screen = GetDC(nullptr);
        // Anything short of the full number of rows counts as failure and leaves this image
        // untouched.
        ok = GetDIBits(screen, bitmap, 0, UINT(height), FindDibBits(dib.get()), static_cast<BITMAPINFO*>(dib.get()),
                       DIB_RGB_COLORS) == height;
        ReleaseDC(nullptr, screen);
    }
    DeleteObject(bitmap);
    if (!ok) return FALSE;
    // Free also drops the palette and the backup. After the swap `converted` holds NULL, so its
    // destructor releases nothing this image now owns.
    Free();
    std::swap(m_hDib, converted.m_hDib);
    return UpdateFromDib(FALSE);
}
