#pragma once
// Packed 4:2:2 capture pictures (YUY2, UYVY) to the encoder's planar 4:2:0: luma
// copied, the chroma of each pair of rows averaged (rounded up). Both versions give
// the same bytes; the vector one is used.
#include <cstdint>

namespace mpegenc {

struct PlanarRows {
    uint8_t* y0;  // luma of the first row
    uint8_t* y1;  // luma of the second row
    uint8_t* u;   // (width + 1) / 2 bytes
    uint8_t* v;
};

// `first` and `second` hold (width + 1) / 2 macropixels each; for a last row without
// a partner pass it twice and the same luma row twice.
void PackedRowPairToPlanar(bool lumaFirst, const uint8_t* first, const uint8_t* second, int width,
                           const PlanarRows& out);
void PackedRowPairToPlanarScalar(bool lumaFirst, const uint8_t* first, const uint8_t* second, int width,
                                 const PlanarRows& out);

}  // namespace mpegenc
