#pragma once
// GIF files: the first image of a GIF87a or GIF89a file read into red-green-blue
// pixels, and 8-bit indexed pictures written as GIF87a.
#include "mfc/cstring.h"
#include "win32/types.h"

class CGifCodec {
public:
    CGifCodec();
    ~CGifCodec();

    // A new buffer of width × height × 3 bytes (rows top first, red, green, blue), to
    // be freed with delete[]; NULL with the error text set when the file does not read.
    // Pixels that a file ending early did not reach are 0.
    BYTE* GIFRead(const CString& fileName, int* width, int* height);
    // Writes width × height indexes (rows top first) with the 256-entry colour table
    // made of the low bytes of red, green and blue. FALSE, with the error text set,
    // when the size is not 1 to 65535 or the file cannot be written.
    BOOL GIFWrite(const BYTE* pixels, const CString& fileName, int width, int height, int background, const DWORD* red,
                  const DWORD* green, const DWORD* blue);

    // "No Error", or what went wrong last.
    const CString& GetError() const { return m_error; }

private:
    CString m_error;
};

// The size of the file's first image when it follows the screen descriptor and
// colour table directly; -1 and -1 otherwise.
void GifGetSize(const CString& fileName, int* width, int* height);

// Exchanges the first and third byte of every 3-byte pixel; FALSE for a null buffer.
BOOL SwapRedBlue(BYTE* buffer, int width, int height);
