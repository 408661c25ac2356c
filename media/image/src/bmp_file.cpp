// BMP files: a 14-byte file header and a packed DIB whose rows start at bfOffBits.
#include <cstdio>
#include <cstring>

#include "dib_layout.h"
#include "global_lock.h"
#include "image/dib_image.h"
#include "stdio_file.h"

using image::detail::GlobalLockScope;

namespace {

constexpr WORD kBmpType = 0x4D42;  // "BM"

}  // namespace

BOOL CDibImage::LoadBmp(LPCSTR fileName) {
    Free();
    image::detail::StdioFile file(fileName, "rb");
    if (!file.get()) return FALSE;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return FALSE;
    const long fileSize = std::ftell(file.get());
    if (fileSize < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return FALSE;

    BITMAPFILEHEADER fileHeader;
    if (!file.Read(&fileHeader, sizeof fileHeader) || fileHeader.bfType != kBmpType) return FALSE;
    // The header, as long as it says it is (at most the longest known form).
    BYTE header[124];
    if (!file.Read(header, sizeof(DWORD))) return FALSE;
    DWORD headerSize;
    std::memcpy(&headerSize, header, sizeof headerSize);
    if (headerSize < sizeof(BITMAPCOREHEADER) || headerSize > sizeof header) return FALSE;
    if (!file.Read(header + sizeof(DWORD), headerSize - sizeof(DWORD))) return FALSE;
    image::detail::Layout layout;
    if (!image::detail::ReadHeader(header, headerSize, &layout)) return FALSE;

    // The rows start at bfOffBits (right behind the table when it is 0); they must
    // lie behind the table and inside the file before anything is allocated.
    const uint64_t tableEnd = sizeof fileHeader + uint64_t(layout.BitsOffset());
    const uint64_t rowsAt = fileHeader.bfOffBits ? fileHeader.bfOffBits : tableEnd;
    if (rowsAt < tableEnd || rowsAt + layout.imageBytes > uint64_t(fileSize)) return FALSE;

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, layout.Size());
    if (!block) return FALSE;
    bool ok;
    {
        GlobalLockScope dib(block);
        std::memcpy(dib.get(), header, headerSize);
        ok = file.Read(dib.bytes() + headerSize, layout.tableBytes) &&
             std::fseek(file.get(), long(rowsAt), SEEK_SET) == 0 &&
             file.Read(dib.bytes() + layout.BitsOffset(), layout.imageBytes);
    }
    if (!ok) {
        GlobalFree(block);
        return FALSE;
    }
    m_hDib = block;
    UpdateFromDib(TRUE);
    return TRUE;
}

BOOL CDibImage::SaveBmp(LPCSTR fileName) {
    GlobalLockScope dib(m_hDib);
    if (!dib) return FALSE;
    const image::detail::Layout layout = image::detail::Of(dib.get());
    if (layout.headerSize >= sizeof(BITMAPINFOHEADER) && layout.compression != BI_RLE8 &&
        layout.compression != BI_RLE4) {
        static_cast<BITMAPINFOHEADER*>(dib.get())->biSizeImage = DWORD(layout.imageBytes);
    }
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = kBmpType;
    fileHeader.bfSize = DWORD(sizeof fileHeader + layout.Size());
    fileHeader.bfOffBits = DWORD(sizeof fileHeader + layout.BitsOffset());

    image::detail::StdioFile file(fileName, "wb");
    if (!file.get()) return FALSE;
    const bool written = file.Write(&fileHeader, sizeof fileHeader) && file.Write(dib.get(), layout.Size());
    if (!file.Close() || !written) {
        std::remove(fileName);
        return FALSE;
    }
    return TRUE;
}
