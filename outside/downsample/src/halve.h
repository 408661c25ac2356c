#pragma once
// Halving one picture: every second pixel of every second line. Packed 4:2:2 keeps
// whole macropixels, so its output width is rounded down to an even number.
#include "dshow/dshow.h"

namespace downsample {

struct Picture {
    const GUID* subtype;
    LONG width;
    LONG height;  // lines, without sign
};

// Bytes per pixel of a supported subtype; 0 for anything else.
int BytesPerPixel(const GUID& subtype);
// Stride of a DIB line: padded to four bytes.
LONG Stride(LONG width, int bytesPerPixel);
// The halved size of a picture of width x height in that subtype.
void HalvedSize(const GUID& subtype, LONG width, LONG height, LONG* outWidth, LONG* outHeight);
// Writes the halved picture; src and dst are laid out as DIBs of their sizes.
void Halve(const GUID& subtype, const BYTE* src, LONG width, LONG height, BYTE* dst);

}  // namespace downsample
