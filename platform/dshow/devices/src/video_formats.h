#pragma once
// The formats and sizes of the built-in video devices, as constant tables.
#include <vector>
#include "dshow/streams.h"
#include "test_pattern.h"

namespace dshow::devices {

struct VideoSubtype {
    const GUID* subtype;
    WORD bitCount;
    DWORD compression;
    PixelFormat pixels;
};

const std::vector<VideoSubtype>& VideoSubtypes();
// The capture sizes of a standard's line family.
const std::vector<SIZE>& CaptureSizesOf(LONG standard);

// A VIDEOINFOHEADER type of the subtype, size and standard's frame rate.
CMediaType MakeVideoType(const VideoSubtype& s, LONG width, LONG height, LONG standard);
const VideoSubtype* FindSubtype(const GUID& subtype);

}  // namespace dshow::devices
