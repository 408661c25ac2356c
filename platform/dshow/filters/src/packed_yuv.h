#pragma once
// Rows of packed 4:2:2 YUV (ITU-R BT.601, video range) to 32-bit BGRA with opaque
// alpha: the renderers' path for the formats capture devices deliver. Both versions
// give the same bytes; the vector one is used.
#include <cstdint>

namespace dshow::filters {

enum class PackedYuv { Yuy2, Uyvy, Yvyu };

// `src` holds (width + 1) / 2 macropixels of four bytes; `dst` width * 4 bytes.
void PackedYuvRowToBgra(PackedYuv layout, const uint8_t* src, uint8_t* dst, int width);
void PackedYuvRowToBgraScalar(PackedYuv layout, const uint8_t* src, uint8_t* dst, int width);

}  // namespace dshow::filters
