// Bitmaps from resources and .bmp files.
#include "internal.h"

#include "win32/resource.h"

#include <cstdio>
#include <cstring>

using namespace user::detail;

namespace {
// A packed DIB (header, colours, bits) or a whole .bmp file in memory.
HBITMAP FromMemory(const uint8_t* data, size_t size, bool dibSection) {
    // A .bmp file is repacked without its file header and passed back through this function, so
    // the checks on planes, compression and size further down serve files and resources alike.
    if (size >= sizeof(BITMAPFILEHEADER) && data[0] == 'B' && data[1] == 'M') {
        BITMAPFILEHEADER fh;
        memcpy(&fh, data, sizeof fh);
        if (fh.bfOffBits >= size) return nullptr;
        const uint8_t* dib = data + sizeof fh;
        size_t dibSize = size - sizeof fh;
        if (dibSize < sizeof(BITMAPINFOHEADER)) return nullptr;
        BITMAPINFOHEADER h;
        memcpy(&h, dib, sizeof h);
        // A header longer than the 40 bytes read here is accepted as long as it lies inside the
        // data.
        if (h.biSize < sizeof h || h.biSize > dibSize || h.biBitCount > 32) return nullptr;
        // A biClrUsed of 0 means a full palette. At 8 bits per pixel, 0 gives 256 colours, 16
        // gives 16, and 1000 is held to 256.
        size_t ncolors = h.biBitCount <= 8
                             ? (h.biClrUsed ? std::min<size_t>(h.biClrUsed, 1u << h.biBitCount) : (1u << h.biBitCount))
                             : 0;
        // Bit-field bitmaps carry three 4-byte colour masks where a palette would be, so 12 bytes
        // are counted.
        if (h.biCompression == BI_BITFIELDS) ncolors = 3;
        size_t table = h.biSize + ncolors * 4;
        if (table > dibSize) return nullptr;
        // The colour table and the bits may be apart in a file: pack them together.
        std::vector<uint8_t> out(dib, dib + table);
        out.insert(out.end(), data + fh.bfOffBits, data + size);
        return FromMemory(out.data(), out.size(), dibSection);
    }
    if (size < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER h;
    memcpy(&h, data, sizeof h);
    if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return nullptr;
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return nullptr;
    if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24 &&
        h.biBitCount != 32)
        return nullptr;
    size_t ncolors = h.biBitCount <= 8
                         ? (h.biClrUsed ? std::min<size_t>(h.biClrUsed, 1u << h.biBitCount) : (1u << h.biBitCount))
                         : 0;
    if (h.biCompression == BI_BITFIELDS) ncolors = 3;
    size_t table = h.biSize + ncolors * 4;
    // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, which become 4
    // units or 16 bytes. The 64-bit type keeps large widths from wrapping.
    uint64_t stride = ((uint64_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    // A negative height marks rows stored top-down, so its magnitude gives the row count. It is
    // widened first because the lowest 32-bit value has no positive counterpart in 32 bits.
    uint64_t need = table + stride * uint64_t(std::abs(int64_t(h.biHeight)));
    // Both tests come before any pixel is read: the bits must lie inside the data, and they may
    // not exceed 1 GiB.
    if (need > size || stride * std::abs(int64_t(h.biHeight)) > (uint64_t(1) << 30)) return nullptr;
    // The header as given, followed by its colours, in one aligned block.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + ncolors * 4 + 4, 0);
    memcpy(info.data(), &h, sizeof h);
    // Just the first 40 bytes of a longer header were copied, so its size field must say 40, or
    // the colours placed right after it would not be found.
    reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biSize = sizeof(BITMAPINFOHEADER);
    memcpy(info.data() + sizeof h, data + h.biSize, ncolors * 4);
    const auto* bi = reinterpret_cast<const BITMAPINFO*>(info.data());
    const uint8_t* bits = data + table;
    if (dibSection) {
        void* out = nullptr;
        HBITMAP b = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &out, nullptr, 0);
        if (!b) return nullptr;
        // The section was created from the same header, so row length and row order match and the
        // bits can be copied in one piece.
        memcpy(out, bits, stride * std::abs(int64_t(h.biHeight)));
        GetBitmap(b)->pull();
        return b;
    }
    return CreateDIBitmap(nullptr, &bi->bmiHeader, CBM_INIT, bits, bi, DIB_RGB_COLORS);
}

HBITMAP FromResource(HINSTANCE instance, LPCSTR name, bool dibSection) {
    HRSRC res = FindResource(instance, name, RT_BITMAP);
    if (!res) return nullptr;
    HGLOBAL g = LoadResource(instance, res);
    const void* data = g ? LockResource(g) : nullptr;
    if (!data) return nullptr;
    return FromMemory(static_cast<const uint8_t*>(data), SizeofResource(instance, res), dibSection);
}
}  // namespace

HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
    HBITMAP b = FromResource(instance, name, false);
    // Any failure ends here, so a resource that exists but holds a malformed bitmap reports the
    // same error as a missing one.
    if (!b) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return b;
}

HBITMAP UserLoadBitmapFromMemory(const void* data, DWORD size) {
    HBITMAP b = data ? FromMemory(static_cast<const uint8_t*>(data), size, false) : nullptr;
    if (!b) SetLastError(ERROR_BAD_FORMAT);
    return b;
}

HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int, int, UINT flags) {
    if (type == IMAGE_CURSOR) return LoadCursor(instance, name);
    if (type == IMAGE_ICON) return LoadIcon(instance, name);
    if (type != IMAGE_BITMAP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool dib = (flags & LR_CREATEDIBSECTION) != 0;
    if (flags & LR_LOADFROMFILE) {
        FILE* f = name ? fopen(name, "rb") : nullptr;
        if (!f) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        std::vector<uint8_t> bytes;
        uint8_t buf[65536];
        size_t n;
        // Reading stops once 1 GiB is held, which bounds the memory a huge file can take.
        while ((n = fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() < (size_t(1) << 30))
            bytes.insert(bytes.end(), buf, buf + n);
        fclose(f);
        HBITMAP b = FromMemory(bytes.data(), bytes.size(), dib);
        if (!b) SetLastError(ERROR_BAD_FORMAT);
        return b;
    }
    HBITMAP b = FromResource(instance, name, dib);
    if (!b) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return b;
}
