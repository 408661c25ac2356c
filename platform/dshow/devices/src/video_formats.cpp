// The formats and sizes of the built-in video devices, as constant tables.
#include "video_formats.h"

#include <cstring>
#include "analog_state.h"

namespace dshow::devices {

// The table is a function-local static that is never changed, so pointers into it, such as those
// from FindSubtype, stay valid while the program runs. The first entry is the pin's default.
const std::vector<VideoSubtype>& VideoSubtypes() {
    static const std::vector<VideoSubtype> table = {
        {&MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2'), PixelFormat::YUY2},
        {&MEDIASUBTYPE_UYVY, 16, MAKEFOURCC('U', 'Y', 'V', 'Y'), PixelFormat::UYVY},
        {&MEDIASUBTYPE_RGB24, 24, BI_RGB, PixelFormat::RGB24},
    };
    return table;
}

// The first size of each list is the default and is also reported as the input size, so the order
// matters as well as the content.
const std::vector<SIZE>& CaptureSizesOf(LONG standard) {
    static const std::vector<SIZE> lines525 = {{720, 480}, {704, 480}, {640, 480}, {480, 480}, {352, 480},
                                               {352, 240}, {320, 240}, {176, 144}, {160, 120}};
    static const std::vector<SIZE> lines625 = {{720, 576}, {704, 576}, {640, 576}, {640, 480}, {480, 576},
                                               {352, 576}, {352, 288}, {320, 240}, {176, 144}, {160, 120}};
    return Is525Line(standard) ? lines525 : lines625;
}

const VideoSubtype* FindSubtype(const GUID& subtype) {
    for (const VideoSubtype& s : VideoSubtypes())
        if (IsEqualGUID(*s.subtype, subtype)) return &s;
    return nullptr;
}

CMediaType MakeVideoType(const VideoSubtype& s, LONG width, LONG height, LONG standard) {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(s.subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    // Clears the fields not set below, among them the source and target rectangles.
    std::memset(vih, 0, sizeof(*vih));
    vih->AvgTimePerFrame = FrameTimeOf(standard);
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = height;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = s.bitCount;
    vih->bmiHeader.biCompression = s.compression;
    // No row padding is added: each listed width is a multiple of 4, so even a 24-bit row ends on
    // a DWORD boundary. 720x480 at 16 bits gives 691200 bytes.
    vih->bmiHeader.biSizeImage = static_cast<DWORD>(width * height * s.bitCount / 8);
    // Bits per frame times the 100 ns units in a second, over the frame time. For 691200 bytes the
    // product is about 5.5e13, hence the 64-bit arithmetic.
    vih->dwBitRate =
        static_cast<DWORD>(static_cast<LONGLONG>(vih->bmiHeader.biSizeImage) * 8 * 10000000 / vih->AvgTimePerFrame);
    mt.SetSampleSize(vih->bmiHeader.biSizeImage);
    mt.SetTemporalCompression(FALSE);
    return mt;
}

}  // namespace dshow::devices
