// Scales a decoded picture into a bottom-up 32-bit DIB of exactly width*height*4 bytes.
#include "dib_scale.h"
#include <cstring>
extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace dshow::filters {

// The caller keeps *scale between calls and frees it; sws_getCachedContext reuses it while sizes
// and pixel format stay the same and replaces it otherwise.
bool ScaleToDib(SwsContext** scale, const AVFrame* frame, uint8_t* dib, int width, int height,
                std::vector<uint8_t>& scratch) {
    *scale = sws_getCachedContext(*scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                                  height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!*scale) return false;
    const int row = width * 4;
    // Rounds a row up to a multiple of 64 bytes: width 360 gives 1440, and the stride becomes
    // 1472.
    const int stride = (row + 63) & ~63;
    scratch.resize(static_cast<size_t>(stride) * static_cast<size_t>(height + 1) + 64);
    uint8_t* planes[1] = {scratch.data()};
    int strides[1] = {stride};
    sws_scale(*scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
    // The scaler writes the top row first, so scratch row 0 goes to DIB row height - 1.
    for (int y = 0; y < height; ++y)
        std::memcpy(dib + static_cast<size_t>(height - 1 - y) * row, scratch.data() + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(row));
    return true;
}

}  // namespace dshow::filters
