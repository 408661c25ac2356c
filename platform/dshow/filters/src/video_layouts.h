#pragma once
// The uncompressed picture layouts the filters take in, declared once with the FFmpeg
// pixel format each one is, and where a picture's planes lie in a sample.
#include <cstddef>
#include <cstdint>
#include "dshow/streams.h"
extern "C" {
#include <libavutil/pixfmt.h>
}

namespace dshow::filters {

struct VideoLayout {
    const GUID* subtype;
    AVPixelFormat format;
    WORD bits;    // a pixel's, on average (12 for the 4:2:0 layouts)
    bool rgb;     // a DIB: rows DWORD-aligned, bottom-up unless the height is negative
    bool swapUV;  // YV12 keeps V before U
};

// RGB32, ARGB32, RGB24, RGB555, RGB565, YUY2, UYVY, YVYU, I420, IYUV, YV12 and NV12;
// null for any other subtype.
const VideoLayout* FindVideoLayout(const GUID& subtype);
// 4:2:0 with a luma plane and half-size chroma: even sizes only.
bool IsYuv420(const VideoLayout& layout);

// The planes of a width x |biHeight| picture of an even size where 4:2:0, in a sample of
// `size` bytes: a bottom-up DIB is read from its last row with a negative stride, YUV
// always top row first. False when the sample is too short for the picture.
bool PicturePlanes(const VideoLayout& layout, LONG width, LONG biHeight, const BYTE* data, size_t size,
                   const uint8_t* planes[4], int strides[4]);

}  // namespace dshow::filters
