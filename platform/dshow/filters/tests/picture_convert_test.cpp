// The renderers' conversion of uncompressed samples to top-down BGRA pictures.
#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include "picture_convert.h"

namespace {

using dshow::filters::Picture;
using dshow::filters::PictureConverter;

// Fills in just the size, planes and depth of the picture. The image size and the rectangles stay
// zero, so a converter has to work out the sample size from the other fields. A negative height is
// passed on as it is.
CMediaType Type(const GUID& subtype, LONG width, LONG height, WORD bits) {
    VIDEOINFOHEADER vih{};
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = bits;
    CMediaType mt;
    mt.InitMediaType();
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    mt.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
    return mt;
}

// B, G, R of the picture's pixel.
std::array<int, 3> At(const Picture& p, int x, int y) {
    // Pictures have four bytes a pixel and no row padding: in one 8 pixels wide, pixel (3, 3)
    // starts at (3 * 8 + 3) * 4 = 108.
    const uint8_t* px = p.bgra.data() + (static_cast<size_t>(y) * p.width + x) * 4;
    return {px[0], px[1], px[2]};
}

// Converts the same bytes twice, as a bottom-up and as a top-down picture, so the blue row has to
// change ends.
TEST(PictureConvert, RgbDibsAreTurnedTopDown) {
    const int w = 8, h = 4;
    PictureConverter c;
    ASSERT_TRUE(c.SetType(Type(MEDIASUBTYPE_RGB24, w, h, 24)));
    // A row of 8 pixels takes 24 bytes, already a multiple of the 4 that DIB rows are padded to,
    // so no padding is needed.
    std::vector<BYTE> dib(w * 3 * h);
    for (int y = 0; y < h; ++y)  // first stored row is the bottom: blue; the rest red
        for (int x = 0; x < w; ++x) {
            BYTE* p = dib.data() + (y * w + x) * 3;
            p[0] = y == 0 ? 255 : 0, p[1] = 0, p[2] = y == 0 ? 0 : 255;
        }
    Picture pic;
    ASSERT_TRUE(c.Convert(dib.data(), static_cast<LONG>(dib.size()), pic));
    ASSERT_EQ(pic.width, w);
    ASSERT_EQ(pic.height, h);
    EXPECT_EQ(At(pic, 3, 0), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(At(pic, 3, h - 1), (std::array<int, 3>{255, 0, 0}));
    // A negative height is a top-down DIB.
    ASSERT_TRUE(c.SetType(Type(MEDIASUBTYPE_RGB24, w, -h, 24)));
    // The converter and the picture are used again, so this also checks that a new type replaces
    // the old one.
    ASSERT_TRUE(c.Convert(dib.data(), static_cast<LONG>(dib.size()), pic));
    EXPECT_EQ(At(pic, 3, 0), (std::array<int, 3>{255, 0, 0}));
}

// Stores one flat red in five layouts. A mix-up of the byte or plane order would swap U and V or
// take luma for chroma, and the colour would no longer be red.
TEST(PictureConvert, YuvLayoutsGiveTheirColours) {
    const int w = 16, h = 8;
    // Y 81, U 90, V 240 is red.
    std::vector<BYTE> yuy2, uyvy, i420, yv12, nv12;
    // Four bytes hold two pixels that share one U and V, so 16 by 8 pixels need 64 groups, or 256
    // bytes.
    for (int i = 0; i < w * h / 2; ++i) {
        yuy2.insert(yuy2.end(), {81, 90, 81, 240});
        uyvy.insert(uyvy.end(), {90, 81, 240, 81});
    }
    // Each chroma value covers 2 by 2 pixels: 128 bytes of Y are followed by two planes of 32, 192
    // bytes in all.
    auto planar = [&](BYTE first, BYTE second) {
        std::vector<BYTE> v(w * h, 81);
        v.insert(v.end(), w * h / 4, first);
        v.insert(v.end(), w * h / 4, second);
        return v;
    };
    i420 = planar(90, 240);
    yv12 = planar(240, 90);  // V before U
    nv12.assign(w * h, 81);
    // NV12 has one chroma plane after Y, holding 32 U and V pairs side by side.
    for (int i = 0; i < w * h / 4; ++i) nv12.insert(nv12.end(), {90, 240});
    struct Case {
        const char* name;
        const GUID* subtype;
        WORD bits;
        const std::vector<BYTE>* data;
    } cases[] = {
        {"YUY2", &MEDIASUBTYPE_YUY2, 16, &yuy2}, {"UYVY", &MEDIASUBTYPE_UYVY, 16, &uyvy},
        {"I420", &MEDIASUBTYPE_I420, 12, &i420}, {"YV12", &MEDIASUBTYPE_YV12, 12, &yv12},
        {"NV12", &MEDIASUBTYPE_NV12, 12, &nv12},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PictureConverter c;
        ASSERT_TRUE(c.SetType(Type(*k.subtype, w, h, k.bits)));
        Picture pic;
        ASSERT_TRUE(c.Convert(k.data->data(), static_cast<LONG>(k.data->size()), pic));
        auto px = At(pic, w / 2, h / 2);
        // The BT.601 video-range formulas give a red of about 254, with green and blue clamped to
        // 0. The limits leave room for rounding.
        EXPECT_GT(px[2], 220);  // red
        EXPECT_LT(px[1], 40);
        EXPECT_LT(px[0], 40);
        // A sample shorter than its format says is refused, not read past.
        EXPECT_FALSE(c.Convert(k.data->data(), static_cast<LONG>(k.data->size()) - 1, pic));
    }
}

TEST(PictureConvert, TypesWithoutAPictureAreRefused) {
    PictureConverter c;
    EXPECT_FALSE(c.SetType(Type(MEDIASUBTYPE_Overlay, 64, 48, 32)));
    EXPECT_FALSE(c.SetType(Type(MEDIASUBTYPE_RGB8, 64, 48, 8)));  // needs a palette
    // A width of zero and a width of 100000 are both refused when the type is set, before any
    // sample is seen.
    EXPECT_FALSE(c.SetType(Type(MEDIASUBTYPE_RGB32, 0, 48, 32)));
    EXPECT_FALSE(c.SetType(Type(MEDIASUBTYPE_RGB32, 100000, 48, 32)));
    Picture pic;
    BYTE byte = 0;
    // None of the types above was accepted, so there is no format to convert by.
    EXPECT_FALSE(c.Convert(&byte, 1, pic));
}

}  // namespace
