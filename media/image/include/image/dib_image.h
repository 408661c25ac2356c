#pragma once
// The suite's picture object: one packed device-independent bitmap (40-byte header,
// colour table, rows bottom-up padded to 4 bytes) in a movable global block, with an
// optional palette. Skinned windows decode their JPEG backgrounds into one
// (LoadJpegResource), take a bitmap (CreateBitmap) or the packed DIB (GetHandle, for
// a pattern brush) and Free it.
#include "win32/dib.h"
#include "win32/global.h"
#include "win32/types.h"

class CPalette;

// Header functions on a locked packed DIB. Both header forms are read: the 40-byte
// BITMAPINFOHEADER (or a longer one) and the 12-byte BITMAPCOREHEADER.

// The pixel rows: after the header, the colour table and, for BI_BITFIELDS behind a
// 40-byte header, the three colour masks.
BYTE* FindDibBits(void* dib);
const BYTE* FindDibBits(const void* dib);
LONG DibWidth(const void* dib);
// Negative for a top-down DIB.
LONG DibHeight(const void* dib);
// Bytes between the header and the rows: the colour table (4 bytes an entry, 3 for
// a core header) and the BI_BITFIELDS masks.
WORD PaletteSize(const void* dib);
// Colour-table entries: biClrUsed when set (at most 2^bits, and 256), else 2, 16 or 256
// for 1, 4 and 8 bits, 0 for more.
WORD DibNumColors(const void* dib);
// A new movable zero-initialised block holding a copy of the given one; NULL when the
// handle is NULL or memory runs out.
HGLOBAL CopyGlobalHandle(HGLOBAL block);

class CDibImage {
public:
    CDibImage();
    CDibImage(const CDibImage& other);
    CDibImage& operator=(const CDibImage& other);
    virtual ~CDibImage();

    // Takes a copy of the other's DIB (not its backup) and palette.
    void CopyFrom(const CDibImage& other);
    // Width and height from the header; with withPalette also a new palette object,
    // FALSE (no palette) when the DIB has no colour table.
    BOOL UpdateFromDib(BOOL withPalette);
    // Takes the block as the image's DIB as it is; size and palette are not refreshed.
    void SetHandle(HGLOBAL dib);
    // The packed DIB, owned by the image (NULL when empty).
    HGLOBAL GetHandle() const { return m_hDib; }
    // A blank DIB of 1, 4, 8, 16, 24 or 32 bits; an 8-bit one gets a grey ramp.
    // FALSE for other sizes and depths, or ones a DIB cannot hold.
    BOOL Create(int width, int height, int bitCount);
    BOOL CreatePalette();
    void Free();
    // -1 when there is no DIB.
    int GetBitCount() const;
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    CPalette* GetPalette() const { return m_pPalette; }
    // A device-dependent bitmap of the DIB, owned by the caller; FALSE with *out NULL
    // when there is no DIB or GDI refuses it.
    BOOL CreateBitmap(HBITMAP* out) const;
    // Copies the pixel rows, in memory order.
    void CopyBits(void* dest) const;
    // 1:1 when both rectangles have the same size, stretched otherwise; the scan lines
    // drawn (0 on failure).
    int Draw(HDC dc, const RECT* source, const RECT* dest);
    BOOL SaveBackup();
    BOOL SwapWithBackup();
    // A copy of a packed DIB; FALSE when its header or rows do not fit the bytes.
    BOOL CreateFromPackedDib(const void* dib, DWORD size);
    // Create, then the rows (memory order, already padded) into the pixel bits.
    BOOL CreateFromBits(const void* rows, int width, int height, int bitCount);
    // A 16- or 32-bit image becomes a 24-bit one showing the same picture; the image
    // is left as it was when that fails.
    BOOL ConvertTo24();

    // Files, by the final extension: .bmp, .tif/.tiff, .gif, .jpg.
    BOOL Load(LPCSTR fileName);
    BOOL Save(LPCSTR fileName);
    BOOL LoadJpeg(LPCSTR fileName);
    // Decodes JPEG bytes held in memory.
    BOOL LoadJpegFromMemory(const void* bytes, size_t size);
    BOOL SaveJpeg(LPCSTR fileName);
    BOOL SaveJpegScaled(LPCSTR fileName, int width, int height);
    BOOL LoadBmp(LPCSTR fileName);
    BOOL SaveBmp(LPCSTR fileName);
    BOOL LoadTiff(LPCSTR fileName);
    BOOL SaveTiff(LPCSTR fileName);
    BOOL LoadGif(LPCSTR fileName);
    BOOL SaveGif(LPCSTR fileName);

private:
    HGLOBAL m_hDib = nullptr;
    HGLOBAL m_hBackup = nullptr;
    LONG m_width = 1;
    LONG m_height = 1;
    CPalette* m_pPalette = nullptr;
};

// The RT_RCDATA resource `id` of the module, a JPEG, decoded into the (empty) image:
// a colour picture as 24 bits of at most 128 colours, a grey one as 8 bits with a grey
// ramp. FALSE when the resource is missing or does not decode.
BOOL LoadJpegResource(CDibImage* image, HINSTANCE module, UINT id);

// A packed DIB read from a file made by TIFF tools, or NULL.
HGLOBAL TiffToDib(LPCSTR fileName);
