#pragma once
// Turns the uncompressed video samples a renderer accepts into top-down 32-bit BGRA
// pictures for drawing, checking each sample's size against its format first.
#include <cstdint>
#include <vector>
#include "dshow/streams.h"

struct SwsContext;

namespace dshow::filters {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;  // width * height * 4, top row first
};

class PictureConverter {
public:
    PictureConverter() = default;
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // False when the type has no picture to draw (an overlay connection, a palette).
    bool SetType(const CMediaType& mt);
    // False when no type is set or the sample is shorter than its format says.
    bool Convert(const BYTE* data, LONG size, Picture& out);

private:
    enum class Layout { None, Packed, Planar420, SemiPlanar420 };
    // The formats converted row by row here; the rest go through the scaler.
    enum class Direct { None, Yuy2, Uyvy, Yvyu, Rgb32, Rgb24 };
    static Direct DirectOf(const GUID& subtype);
    void ConvertRows(const BYTE* data, Picture& out) const;

    Layout m_layout = Layout::None;
    Direct m_direct = Direct::None;
    int m_format = -1;  // AVPixelFormat
    int m_width = 0, m_height = 0;
    int m_stride = 0;  // of the first plane
    bool m_bottomUp = false;
    bool m_swapChroma = false;
    SwsContext* m_scale = nullptr;
    std::vector<uint8_t> m_input;
    std::vector<uint8_t> m_scratch;
};

}  // namespace dshow::filters
