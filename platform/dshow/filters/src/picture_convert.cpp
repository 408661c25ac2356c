// Turns the uncompressed video samples a renderer accepts into top-down 32-bit BGRA pictures for drawing.
#include "picture_convert.h"
#include <cstdlib>
#include <cstring>
#include "media_types.h"
#include "packed_yuv.h"
#include "video_layouts.h"
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace dshow::filters {

namespace {

// Produces opaque BGRA pictures in two steps: SetType takes size, orientation and layout from the
// media type, then Convert checks each sample's length against them and fills the picture. Formats
// with a row routine go straight from the caller's buffer through ConvertRows. The others are
// copied to a padded input buffer, converted by libswscale at unchanged size and copied back out
// of padded rows. The buffers and the scaler context are reused between calls without a lock, so
// calls on one converter must not overlap.
const int kMaxSide = 8192;

// 32-bit pixels as they are, made opaque.
void OpaqueRow(const uint8_t* src, uint8_t* dst, int width) {
    for (int x = 0; x < width; ++x) {
        uint32_t p;
        std::memcpy(&p, src + x * 4, 4);
        // In little-endian memory the top byte is the fourth one, alpha: 0x00112233 becomes
        // 0xFF112233, stored as 33 22 11 FF.
        p |= 0xFF000000u;
        std::memcpy(dst + x * 4, &p, 4);
    }
}

// Both formats store blue, green, red in that order, so only the spacing changes: pixel 2 moves
// from bytes 6 to 8 to bytes 8 to 10, and byte 11 becomes its alpha.
void Rgb24Row(const uint8_t* src, uint8_t* dst, int width) {
    for (int x = 0; x < width; ++x) {
        dst[x * 4] = src[x * 3];
        dst[x * 4 + 1] = src[x * 3 + 1];
        dst[x * 4 + 2] = src[x * 3 + 2];
        dst[x * 4 + 3] = 0xFF;
    }
}

}  // namespace

PictureConverter::~PictureConverter() {
    if (m_scale) sws_freeContext(m_scale);
}

bool PictureConverter::SetType(const CMediaType& mt) {
    // Cleared before any check, so that after a refused type Convert returns false instead of
    // using the previous geometry.
    m_layout = Layout::None;
    const BITMAPINFOHEADER* bih = BitmapHeaderOf(mt);
    if (!bih || bih->biWidth <= 0 || bih->biWidth > kMaxSide || bih->biHeight == 0 ||
        std::abs(bih->biHeight) > kMaxSide)
        return false;
    const VideoLayout* k = FindVideoLayout(mt.subtype);
    if (!k) return false;
    m_format = k->format;
    m_width = bih->biWidth;
    m_height = std::abs(bih->biHeight);
    // Only RGB uses the sign of the height for row order; YUV pictures are top-down whichever sign
    // they carry.
    m_bottomUp = k->rgb && bih->biHeight > 0;
    m_swapChroma = k->swapUV;
    m_direct = DirectOf(mt.subtype);
    if (!IsYuv420(*k)) {
        m_layout = Layout::Packed;
        // DIB rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120
        // + 31) / 32 is 4, so the stride is 16 bytes.
        m_stride = ((m_width * k->bits + 31) / 32) * 4;
    } else {
        m_layout = k->format == AV_PIX_FMT_NV12 ? Layout::SemiPlanar420 : Layout::Planar420;
        m_stride = m_width;
    }
    return true;
}

bool PictureConverter::Convert(const BYTE* data, LONG size, Picture& out) {
    if (m_layout == Layout::None || !data || size <= 0) return false;
    const uint8_t* planes[4] = {};
    int strides[4] = {};
    const size_t lumaBytes = static_cast<size_t>(m_stride) * static_cast<size_t>(m_height);
    // Odd sides round up so that the last column and row have chroma too. A planar 5 x 3 picture
    // has 3 x 2 chroma planes and needs 15 + 2 * 6 = 27 bytes.
    const int chromaWidth = (m_width + 1) / 2, chromaHeight = (m_height + 1) / 2;
    size_t needed = lumaBytes;
    if (m_layout == Layout::Planar420) needed += 2 * static_cast<size_t>(chromaWidth) * chromaHeight;
    if (m_layout == Layout::SemiPlanar420) needed += static_cast<size_t>(chromaWidth) * 2 * chromaHeight;
    // Checked before the output is touched, so a short sample leaves the caller's picture as it
    // was.
    if (static_cast<size_t>(size) < needed) return false;
    out.width = m_width;
    out.height = m_height;
    const int row = m_width * 4;
    out.bgra.resize(static_cast<size_t>(row) * m_height);
    if (m_direct != Direct::None) {
        ConvertRows(data, out);
        return true;
    }
    // The scaler's vector code may also read past a row's end: it reads from a padded copy.
    m_input.resize(needed + 64);
    std::memcpy(m_input.data(), data, needed);
    data = m_input.data();

    if (m_layout == Layout::Packed) {
        // A bottom-up DIB is read from its last row upwards.
        planes[0] = m_bottomUp ? data + lumaBytes - m_stride : data;
        // The negative stride makes the scaler walk backwards: with a stride of 16 and 3 rows it
        // starts at offset 32, then reads 16 and 0.
        strides[0] = m_bottomUp ? -m_stride : m_stride;
    } else if (m_layout == Layout::Planar420) {
        const uint8_t* first = data + lumaBytes;
        const uint8_t* second = first + static_cast<size_t>(chromaWidth) * chromaHeight;
        planes[0] = data;
        planes[1] = m_swapChroma ? second : first;  // YV12 keeps V before U
        planes[2] = m_swapChroma ? first : second;
        strides[0] = m_width;
        strides[1] = strides[2] = chromaWidth;
    } else {
        planes[0] = data;
        planes[1] = data + lumaBytes;
        strides[0] = strides[1] = m_width;
    }

    // The context is reused while size and format stay the same and replaced otherwise. The result
    // must be stored back, since the old context may have been freed, even on failure.
    m_scale = sws_getCachedContext(m_scale, m_width, m_height, static_cast<AVPixelFormat>(m_format), m_width, m_height,
                                   AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (!m_scale) return false;
    // The scaler's vector code may write past a row's end: draw into padded rows first.
    const int padded = (row + 63) & ~63;
    // A width of 5 gives rows of 20 bytes padded to 64. The spare row and the extra 64 bytes leave
    // room behind the last row as well.
    m_scratch.resize(static_cast<size_t>(padded) * static_cast<size_t>(m_height + 1) + 64);
    uint8_t* dst[4] = {m_scratch.data(), nullptr, nullptr, nullptr};
    int dstStrides[4] = {padded, 0, 0, 0};
    sws_scale(m_scale, planes, strides, 0, m_height, dst, dstStrides);
    for (int y = 0; y < m_height; ++y)
        std::memcpy(out.bgra.data() + static_cast<size_t>(y) * row, m_scratch.data() + static_cast<size_t>(y) * padded,
                    static_cast<size_t>(row));
    // Formats without alpha leave it unset; the window's pixels are opaque.
    for (size_t i = 3; i < out.bgra.size(); i += 4) out.bgra[i] = 0xFF;
    return true;
}

// None sends the subtype to the scaler. ARGB32 shares the RGB32 routine, so its own alpha is
// overwritten with 0xFF.
PictureConverter::Direct PictureConverter::DirectOf(const GUID& subtype) {
    if (subtype == MEDIASUBTYPE_YUY2) return Direct::Yuy2;
    if (subtype == MEDIASUBTYPE_UYVY) return Direct::Uyvy;
    if (subtype == MEDIASUBTYPE_YVYU) return Direct::Yvyu;
    if (subtype == MEDIASUBTYPE_RGB32 || subtype == MEDIASUBTYPE_ARGB32) return Direct::Rgb32;
    if (subtype == MEDIASUBTYPE_RGB24) return Direct::Rgb24;
    return Direct::None;
}

// Relies on Convert having checked the sample's length and sized the output; neither is tested
// again here.
void PictureConverter::ConvertRows(const BYTE* data, Picture& out) const {
    const int row = m_width * 4;
    for (int y = 0; y < m_height; ++y) {
        // A bottom-up DIB is read from its last row upwards.
        const int stored = m_bottomUp ? m_height - 1 - y : y;
        const uint8_t* src = data + static_cast<size_t>(stored) * m_stride;
        uint8_t* dst = out.bgra.data() + static_cast<size_t>(y) * row;
        switch (m_direct) {
            case Direct::Yuy2:
                PackedYuvRowToBgra(PackedYuv::Yuy2, src, dst, m_width);
                break;
            case Direct::Uyvy:
                PackedYuvRowToBgra(PackedYuv::Uyvy, src, dst, m_width);
                break;
            case Direct::Yvyu:
                PackedYuvRowToBgra(PackedYuv::Yvyu, src, dst, m_width);
                break;
            case Direct::Rgb32:
                OpaqueRow(src, dst, m_width);
                break;
            case Direct::Rgb24:
                Rgb24Row(src, dst, m_width);
                break;
            case Direct::None:
                break;
        }
    }
}

}  // namespace dshow::filters
