// Spatial scalability: the lower layer's frame upsampled into the current
// frame before the picture's macroblocks are predicted.
#include <algorithm>
#include <cstring>
#include <vector>

#include "decoder_state.h"

namespace {

// Scales lower-layer planes up by the ratio of the subsampling factors with bilinear
// interpolation. SpatialPrediction works out strides, row counts and chroma sizes, then hands one
// plane at a time to MakeSpatialPlane. That method packs the source into scratch memory,
// deinterlaces it there if the lower layer is interlaced, and blends rows first, then columns.
// Output samples outside the scaled, offset area keep their old values.
inline BYTE Clip8(int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Rebuilds the rows of parity `parity` of an llw x llh plane in place.
void DeinterlacePlane(BYTE* plane, int stride, int llw, int llh, int parity, BOOL aperture) {
    // The filter reads from a copy because row r - 2 has the same parity and has already been
    // rewritten in the plane.
    std::vector<BYTE> original(plane, plane + static_cast<size_t>(stride) * llh);
    auto row = [&](int r) { return original.data() + static_cast<size_t>(stride) * r; };
    for (int r = parity; r < llh; r += 2) {
        // At the top and bottom edge the missing neighbour is replaced by the one on the other
        // side. A plane of one row has neither, so the row stands in for both.
        int above = r - 1 >= 0 ? r - 1 : r + 1;
        int below = r + 1 < llh ? r + 1 : r - 1;
        if (above < 0 || above >= llh) above = r;
        if (below < 0 || below >= llh) below = r;
        int twoAbove = r - 2 >= 0 ? r - 2 : r;
        int twoBelow = r + 2 < llh ? r + 2 : r;
        BYTE* d = plane + static_cast<size_t>(stride) * r;
        for (int x = 0; x < llw; ++x) {
            if (aperture) {
                d[x] = static_cast<BYTE>((row(above)[x] + row(below)[x] + 1) >> 1);
            } else {
                // The weights 8, 8, 2, -1 and -1 add up to 16, so a flat area of 100 gives 1600
                // and comes back as 100. The sum can run from -510 to 4590, hence the clip.
                int v = 8 * (row(above)[x] + row(below)[x]) + 2 * row(r)[x] - row(twoAbove)[x] - row(twoBelow)[x];
                d[x] = Clip8((v + (v >= 0 ? 8 : 7)) >> 4);
            }
        }
    }
}

}  // namespace

void MpegPictureDecoder::MakeSpatialPlane(const BYTE* src, int srcStride, BYTE* dst, int dstStride, int llw, int llh,
                                          int width, int height, int hOffset, int vOffset, BOOL aperture) {
    const MpegStreamHeaders& h = streams_[0]->headers;
    const int hm = h.horizontal_subsampling_factor_m, hn = h.horizontal_subsampling_factor_n;
    const int vm = h.vertical_subsampling_factor_m, vn = h.vertical_subsampling_factor_n;
    if (hm == 0 || hn == 0 || vm == 0 || vn == 0 || llw <= 0 || llh <= 0) return;
    // Size after scaling: a width of 360 with m = 1 and n = 2 becomes 720.
    const int llw2 = llw * hn / hm;
    const int llh2 = llh * vn / vm;
    if (!EnsureScratch(0, static_cast<DWORD>(llw) * llh * 2)) return;
    BYTE* even = scratch_[0];
    BYTE* odd = scratch_[0] + static_cast<size_t>(llw) * llh;
    for (int r = 0; r < llh; ++r)
        std::memcpy(even + static_cast<size_t>(llw) * r, src + static_cast<size_t>(srcStride) * r, llw);
    std::memcpy(odd, even, static_cast<size_t>(llw) * llh);
    const BOOL lowerProgressive = h.lower_layer_progressive_frame;
    const BOOL currentProgressive = h.progressive_frame;
    if (!lowerProgressive) {
        if (currentProgressive) {
            // A progressive picture needs one complete frame, so a single field is kept, the other
            // is rebuilt from it, and both output parities read the result.
            DeinterlacePlane(even, llw, llw, llh, h.lower_layer_deinterlaced_field_select ? 0 : 1, aperture);
            std::memcpy(odd, even, static_cast<size_t>(llw) * llh);
        } else {
            DeinterlacePlane(even, llw, llw, llh, 1, aperture);  // source of the even output rows
            DeinterlacePlane(odd, llw, llw, llh, 0, aperture);   // source of the odd output rows
        }
    }
    std::vector<int> column(static_cast<size_t>(llw));
    for (int j = 0; j < height; ++j) {
        const int u = j - vOffset;
        if (u < 0 || u >= llh2) continue;
        const BYTE* frame = (u & 1) ? odd : even;
        // With m = 1 and n = 2, output row 3 gives jd = 1 and c2 = (16 + 1) / 2 = 8, an equal mix
        // of source rows 1 and 2.
        const int jd = std::min(u * vm / vn, llh - 1);
        const int jd2 = std::min(jd + 1, llh - 1);
        const int c2 = (16 * ((u * vm) % vn) + vn / 2) / vn, c1 = 16 - c2;
        const BYTE* s1 = frame + static_cast<size_t>(llw) * jd;
        const BYTE* s2 = frame + static_cast<size_t>(llw) * jd2;
        for (int x = 0; x < llw; ++x) column[x] = c1 * s1[x] + c2 * s2[x];
        BYTE* d = dst + static_cast<size_t>(dstStride) * j;
        for (int i = 0; i < width; ++i) {
            const int t = i - hOffset;
            if (t < 0 || t >= llw2) continue;
            const int id = std::min(t * hm / hn, llw - 1);
            const int id2 = std::min(id + 1, llw - 1);
            const int d2 = (16 * ((t * hm) % hn) + hn / 2) / hn, d1 = 16 - d2;
            const int v = d1 * column[id] + d2 * column[id2];
            // The column sums still carry a factor of 16, so both passes together weigh 256 and
            // rounding happens once, here.
            d[i] = Clip8((v + (v >= 0 ? 128 : 127)) >> 8);
        }
    }
}

void MpegPictureDecoder::SpatialPrediction(const MpegPlanes& lower, int lumaStride, int chromaStride) {
    const MpegStreamHeaders& h = streams_[0]->headers;
    // A field picture fills every other line of the frame, so strides double and row counts halve.
    const BOOL field = h.picture_structure != kFramePicture;
    const int rowsY = field ? codedHeight / 2 : codedHeight;
    const int rowsC = field ? chromaHeight / 2 : chromaHeight;
    const int strideY = field ? 2 * codedWidth : codedWidth;
    const int strideC = field ? 2 * chromaWidth : chromaWidth;
    const int llw = h.lower_layer_prediction_horizontal_size, llh = h.lower_layer_prediction_vertical_size;
    if (lower.plane[0] == nullptr || lumaStride < llw) return;
    MakeSpatialPlane(lower.plane[0], lumaStride, currentFrame.plane[0], strideY, llw, llh,
                     std::min<int>(h.horizontal_size, codedWidth), std::min(rowsY, static_cast<int>(h.vertical_size)),
                     h.lower_layer_horizontal_offset, h.lower_layer_vertical_offset, field);
    const int cw = h.chroma_format == 3 ? llw : llw / 2;
    const int ch = h.chroma_format == 1 ? llh / 2 : llh;
    if (chromaStride < cw) return;
    for (int cc = 1; cc < 3; ++cc) {
        if (lower.plane[cc] == nullptr) continue;
        MakeSpatialPlane(lower.plane[cc], chromaStride, currentFrame.plane[cc], strideC, cw, ch,
                         std::min<int>(chromaWidth, h.horizontal_size / 2),
                         std::min(rowsC, static_cast<int>(h.vertical_size / 2)), h.lower_layer_horizontal_offset >> 1,
                         h.lower_layer_vertical_offset >> 1, TRUE);
    }
}
