#pragma once
// The converter's media types: the subtypes it knows, its output type table and
// how an output type is built from the input's format block.
#include "colorspace/format_codes.h"
#include "dshow/streams.h"

namespace colorspace {

// One entry of the output type table.
struct OutputEntry {
    const GUID* subtype;
    DWORD compression;
    WORD bitCount;
    bool videoInfo2;  // FORMAT_VideoInfo2, else FORMAT_VideoInfo
    int format;       // ColorFormatCode
};

// The input header as stored: exactly one of the two blocks is current.
struct InputHeader {
    bool videoInfo2 = false;
    VIDEOINFOHEADER vih{};
    VIDEOINFOHEADER2 vih2{};
    const BITMAPINFOHEADER& Bitmap() const { return videoInfo2 ? vih2.bmiHeader : vih.bmiHeader; }
};

// Reads the header of a VideoInfo or VideoInfo2 type; E_FAIL for any other format
// block or one too short for its type.
HRESULT ReadInputHeader(const AM_MEDIA_TYPE& mt, InputHeader* header);

// The input format code of a subtype (0 for none); for planar input also whether
// U comes first, from the header's compression.
int InputFormatOf(const GUID& subtype, DWORD compression, BOOL* uFirst);
// The output format code of a subtype (0 for a subtype no converter produces).
int OutputFormatOf(const GUID& subtype);
ColorOutputKind OutputKindOf(int format, bool bottomUp);
// The subtype of a format code (null for 0 and unknown codes).
const GUID* SubtypeOf(int format);

// The output entries offered, in order, for the settings and the input format.
int OutputEntries(int inputFormat, int outSubtype, int outFormatType, const OutputEntry** entries, int capacity);

// Fills *mt (which starts as a copy of the output pin's type) with one output type.
HRESULT BuildOutputType(const OutputEntry& entry, const InputHeader& input, int aspect, CMediaType* mt);

// The colour table of an 8-bit input type: where it starts and how many entries
// the format block holds.
const BYTE* PaletteOf(const AM_MEDIA_TYPE& mt, const InputHeader& header, int* entries);

}  // namespace colorspace
