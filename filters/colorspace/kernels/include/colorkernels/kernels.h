#pragma once
// Pixel converters of the colour space converter: one routine per pair of input
// format and output format, each with a plain reference form and SSE2/AVX2 forms
// that give the same bytes.
#include "win32/types.h"
#include "colorspace/format_codes.h"

enum ColorSimd { kColorSimdScalar = 0, kColorSimdSse2 = 1, kColorSimdAvx2 = 2 };

// The best level this processor runs.
ColorSimd ColorSimdBest();

// One conversion. Both pictures are laid out by their own width and height
// (ColorRowBytes/ColorImageBytes); the converted region is the first `height`
// rows in memory and the first `width` pixels of each row. YUV pictures are
// top-down, RGB input is bottom-up; the rows are reversed exactly when the
// output orientation differs from the input's.
struct ColorJob {
    int inFormat = 0;
    const BYTE* src = nullptr;
    int srcWidth = 0, srcHeight = 0;
    BOOL uFirst = FALSE;            // planar input holds U before V (I420, IYUV)
    const BYTE* palette = nullptr;  // RGB8: entries of blue, green, red, reserved
    int paletteEntries = 0;         // indices past these read as black

    int outFormat = 0;
    BOOL outBottomUp = FALSE;  // RGB outputs only; YUV output is top-down
    BYTE* dst = nullptr;
    int dstWidth = 0, dstHeight = 0;

    int width = 0, height = 0;  // the region converted
};

// Whether the pair has a converter.
BOOL ColorCanConvert(int inFormat, int outFormat);
// Whether a picture of this size can be held in the format (4:2:2 needs an even
// width, 4:2:0 an even width and height).
BOOL ColorSizeFits(int format, int width, int height);
// Bytes of one row (of the luma plane for planar), rounded to four bytes for RGB.
LONG ColorRowBytes(int format, int width);
// Bytes of a whole picture; 0 for an unknown format or a size it cannot hold.
SIZE_T ColorImageBytes(int format, int width, int height);

// Converts the region; FALSE (nothing written) when the pair has no converter,
// a size does not fit its format or the region is larger than either picture.
BOOL ColorConvert(const ColorJob& job, ColorSimd level);
BOOL ColorConvert(const ColorJob& job);
