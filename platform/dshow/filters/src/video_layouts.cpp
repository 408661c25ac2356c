// The uncompressed picture layouts the filters take in, declared once with the FFmpeg pixel format each one is.
#include "video_layouts.h"
#include <cstdlib>
#include <iterator>

namespace dshow::filters {

namespace {

// The FFmpeg names give the byte order in memory, so RGB32 is BGR0 here. I420, IYUV and YV12 share
// one pixel format; swapUV alone tells YV12 apart.
const VideoLayout kLayouts[] = {
    {&MEDIASUBTYPE_RGB32, AV_PIX_FMT_BGR0, 32, true, false},
    {&MEDIASUBTYPE_ARGB32, AV_PIX_FMT_BGRA, 32, true, false},
    {&MEDIASUBTYPE_RGB24, AV_PIX_FMT_BGR24, 24, true, false},
    {&MEDIASUBTYPE_RGB555, AV_PIX_FMT_RGB555LE, 16, true, false},
    {&MEDIASUBTYPE_RGB565, AV_PIX_FMT_RGB565LE, 16, true, false},
    {&MEDIASUBTYPE_YUY2, AV_PIX_FMT_YUYV422, 16, false, false},
    {&MEDIASUBTYPE_UYVY, AV_PIX_FMT_UYVY422, 16, false, false},
    {&MEDIASUBTYPE_YVYU, AV_PIX_FMT_YVYU422, 16, false, false},
    {&MEDIASUBTYPE_I420, AV_PIX_FMT_YUV420P, 12, false, false},
    {&MEDIASUBTYPE_IYUV, AV_PIX_FMT_YUV420P, 12, false, false},
    {&MEDIASUBTYPE_YV12, AV_PIX_FMT_YUV420P, 12, false, true},
    {&MEDIASUBTYPE_NV12, AV_PIX_FMT_NV12, 12, false, false},
};

}  // namespace

// The result points into the static table, so it stays valid and is not to be freed.
const VideoLayout* FindVideoLayout(const GUID& subtype) {
    for (const VideoLayout& l : kLayouts)
        if (subtype == *l.subtype) return &l;
    return nullptr;
}

bool IsYuv420(const VideoLayout& layout) {
    return layout.format == AV_PIX_FMT_YUV420P || layout.format == AV_PIX_FMT_NV12;
}

bool PicturePlanes(const VideoLayout& l, LONG width, LONG biHeight, const BYTE* data, size_t size,
                   const uint8_t* planes[4], int strides[4]) {
    const LONG height = std::abs(biHeight);
    planes[0] = planes[1] = planes[2] = planes[3] = nullptr;
    strides[0] = strides[1] = strides[2] = strides[3] = 0;
    if (IsYuv420(l)) {
        const size_t luma = static_cast<size_t>(width) * static_cast<size_t>(height);
        // A luma byte per pixel plus two quarter-size chroma planes: 320 x 240 needs 76800 * 3 / 2
        // = 115200 bytes.
        if (luma * 3 / 2 > size) return false;
        planes[0] = data;
        strides[0] = width;
        if (l.format == AV_PIX_FMT_NV12) {
            // NV12 has a single chroma plane with U and V interleaved, so its rows are as long as
            // the luma rows.
            planes[1] = data + luma;
            strides[1] = width;
            return true;
        }
        const BYTE* first = data + luma;
        // For 320 x 240 the chroma planes start at 76800 and 96000, with rows of 160 bytes.
        // planes[1] is U and planes[2] is V whichever comes first in memory.
        const BYTE* second = first + luma / 4;
        planes[1] = l.swapUV ? second : first;
        planes[2] = l.swapUV ? first : second;
        strides[1] = strides[2] = width / 2;
        return true;
    }
    // Rounds a row up to a multiple of four bytes: five RGB24 pixels take 15 bytes and get a
    // stride of 16.
    const LONG stride = ((width * l.bits / 8) + 3) & ~3;
    if (static_cast<size_t>(stride) * static_cast<size_t>(height) > size) return false;
    // With a stride of 16 and three rows, a bottom-up picture starts at offset 32 and steps by
    // -16. Packed YUV is read from the top whatever the sign of the height.
    if (l.rgb && biHeight > 0) {
        planes[0] = data + static_cast<size_t>(stride) * static_cast<size_t>(height - 1);
        strides[0] = -stride;
    } else {
        planes[0] = data;
        strides[0] = stride;
    }
    return true;
}

}  // namespace dshow::filters
