// CDibImage: construction, copying, the palette and the blocks it owns.
#include <cstring>
#include <vector>

#include "dib_layout.h"
#include "global_lock.h"
#include "image/dib_image.h"
#include "mfc/gdi.h"

using image::detail::GlobalLockScope;

CDibImage::CDibImage() = default;

CDibImage::CDibImage(const CDibImage& other) : CDibImage() { CopyFrom(other); }

CDibImage& CDibImage::operator=(const CDibImage& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

CDibImage::~CDibImage() { Free(); }

void CDibImage::CopyFrom(const CDibImage& other) {
    // Free would destroy the source before it was copied.
    if (this == &other) return;
    Free();
    m_hDib = CopyGlobalHandle(other.m_hDib);
    m_width = other.m_width;
    m_height = other.m_height;
    // The palette is rebuilt from the copied colour table, not taken from the other's object. The
    // result of CreatePalette is ignored: without a table the object simply stays without a GDI
    // palette.
    m_pPalette = new CPalette;
    CreatePalette();
}

// FALSE with withPalette set can just mean there is no colour table, as in a plain 24-bit DIB;
// width and height are updated all the same. Without withPalette an existing palette object is
// left alone.
BOOL CDibImage::UpdateFromDib(BOOL withPalette) {
    {
        GlobalLockScope dib(m_hDib);
        if (!dib) return FALSE;
        m_width = DibWidth(dib.get());
        m_height = DibHeight(dib.get());
    }
    if (!withPalette) return TRUE;
    delete m_pPalette;
    m_pPalette = new CPalette;
    if (!CreatePalette()) {
        delete m_pPalette;
        m_pPalette = nullptr;
        return FALSE;
    }
    return TRUE;
}

// The image owns the block from here on and Free passes it to GlobalFree, so the caller must not
// free it. Follow with UpdateFromDib, since Draw and ConvertTo24 use the stored palette or size.
void CDibImage::SetHandle(HGLOBAL dib) { m_hDib = dib; }

BOOL CDibImage::Create(int width, int height, int bitCount) {
    if (width <= 0 || height <= 0) return FALSE;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        return FALSE;
    }
    if (int64_t(width) * height > image::detail::kMaxPixels) return FALSE;
    const uint64_t rowSize = image::detail::Stride(width, bitCount);
    const uint64_t imageSize = rowSize * uint64_t(height);
    // Room for a 256-entry table beside every depth that may carry one.
    const uint64_t tableRoom = bitCount == 16 || bitCount == 24 ? 0 : 1024;
    // 8 bits at 3 × 2 pixels: rows of 4 bytes, so 40 + 1024 + 8 = 1072. With 1 bit only 8 table
    // bytes are used and the rows start at 48; the rest of the room is spare at the end.
    const uint64_t blockSize = sizeof(BITMAPINFOHEADER) + tableRoom + imageSize;
    if (blockSize > 0xFFFFFFFFull) return FALSE;  // biSizeImage and the sizes are 32-bit

    // Comes after the checks, so a refused size or depth keeps the old picture; a failed
    // allocation does not.
    Free();
    m_hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(blockSize));
    if (!m_hDib) return FALSE;
    {
        GlobalLockScope dib(m_hDib);
        auto* h = static_cast<BITMAPINFOHEADER*>(dib.get());
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = width;
        h->biHeight = height;
        h->biPlanes = 1;
        h->biBitCount = static_cast<WORD>(bitCount);
        h->biCompression = BI_RGB;
        h->biSizeImage = static_cast<DWORD>(imageSize);
        // Tables of 1- and 4-bit images stay all zero, that is black, until the caller fills them.
        if (bitCount == 8) {
            h->biClrUsed = 256;
            auto* table = reinterpret_cast<RGBQUAD*>(dib.bytes() + sizeof(BITMAPINFOHEADER));
            for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        }
    }
    // Free removed the palette object, so GetPalette returns NULL until CreatePalette is called,
    // even for the grey ramp.
    return UpdateFromDib(FALSE);
}

BOOL CDibImage::CreatePalette() {
    GlobalLockScope dib(m_hDib);
    if (!dib) return FALSE;
    const WORD count = DibNumColors(dib.get());
    if (count == 0) return FALSE;
    std::vector<BYTE> block(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
    log->palVersion = 0x300;
    log->palNumEntries = count;
    const BYTE* table = dib.bytes() + static_cast<const BITMAPINFOHEADER*>(dib.get())->biSize;
    const bool core = static_cast<const BITMAPCOREHEADER*>(dib.get())->bcSize == sizeof(BITMAPCOREHEADER);
    // DIB entries are stored blue first and PALETTEENTRY red first, hence the field-by-field copy.
    for (WORD i = 0; i < count; ++i) {
        PALETTEENTRY& e = log->palPalEntry[i];
        if (core) {
            const auto* c = reinterpret_cast<const RGBTRIPLE*>(table) + i;
            e = PALETTEENTRY{c->rgbtRed, c->rgbtGreen, c->rgbtBlue, 0};
        } else {
            const auto* c = reinterpret_cast<const RGBQUAD*>(table) + i;
            e = PALETTEENTRY{c->rgbRed, c->rgbGreen, c->rgbBlue, 0};
        }
    }
    if (!m_pPalette) m_pPalette = new CPalette;
    // The CPalette object is reused, so pointers from GetPalette stay good; its old GDI palette
    // has to go before a new one is attached.
    m_pPalette->DeleteObject();
    return m_pPalette->CreatePalette(log);
}

// Width and height keep their last values, so an empty image is recognised by GetHandle or
// GetBitCount, not by its size.
void CDibImage::Free() {
    if (m_hDib) GlobalFree(m_hDib);
    if (m_hBackup) GlobalFree(m_hBackup);
    m_hDib = nullptr;
    m_hBackup = nullptr;
    delete m_pPalette;
    m_pPalette = nullptr;
}

int CDibImage::GetBitCount() const {
    GlobalLockScope dib(m_hDib);
    if (!dib) return -1;
    return image::detail::Of(dib.get()).bitCount;
}

// dest must hold all padded rows: 24 bits at 3 × 2 pixels is 2 × 12 = 24 bytes.
void CDibImage::CopyBits(void* dest) const {
    GlobalLockScope dib(m_hDib);
    if (!dib || !dest) return;
    const image::detail::Layout l = image::detail::Of(dib.get());
    std::memcpy(dest, dib.bytes() + l.BitsOffset(), l.imageBytes);
}

BOOL CDibImage::SaveBackup() {
    // The earlier backup goes first, so a failed copy leaves none.
    if (m_hBackup) GlobalFree(m_hBackup);
    m_hBackup = CopyGlobalHandle(m_hDib);
    return m_hBackup != nullptr;
}

BOOL CDibImage::SwapWithBackup() {
    if (!m_hBackup) return FALSE;
    // Only the handles change places. Size and palette stay, so call UpdateFromDib if the two
    // blocks differ in them; a second swap undoes the first.
    std::swap(m_hDib, m_hBackup);
    return TRUE;
}

BOOL CDibImage::CreateFromPackedDib(const void* source, DWORD size) {
    image::detail::Layout layout;
    if (!image::detail::Read(source, size, &layout)) return FALSE;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block) return FALSE;
    {
        GlobalLockScope dib(block);
        std::memcpy(dib.get(), source, size);
    }
    // The old picture is released only once the copy exists, so any failure above keeps it.
    Free();
    m_hDib = block;
    // The result is ignored because a DIB without a colour table is still a valid picture.
    UpdateFromDib(TRUE);
    return TRUE;
}

// `rows` must hold the padded rows, bottom row first, and must not point into this image's own
// block, which Create frees before the copy.
BOOL CDibImage::CreateFromBits(const void* rows, int width, int height, int bitCount) {
    if (!rows || !Create(width, height, bitCount)) return FALSE;
    GlobalLockScope dib(m_hDib);
    const image::detail::Layout l = image::detail::Of(dib.get());
    std::memcpy(dib.bytes() + l.BitsOffset(), rows, l.imageBytes);
    return TRUE;
}
