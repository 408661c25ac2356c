// The shared structures keep their Windows layouts, and the GUIDs their public values.
#include <gtest/gtest.h>
#include <cstddef>
#include "dshow/dshow.h"

namespace {

// The numbers assume 8-byte pointers. In AM_MEDIA_TYPE two GUIDs and three 4-byte fields give 44;
// the format GUID then ends at 60, the next pointer is aligned to 64, the length sits at 72 and
// pbFormat at 80.
TEST(Layout, StructureOffsetsMatchWindows) {
    EXPECT_EQ(offsetof(AM_MEDIA_TYPE, formattype), 44u);
    EXPECT_EQ(offsetof(AM_MEDIA_TYPE, pbFormat), 80u);
    EXPECT_EQ(offsetof(VIDEOINFOHEADER, AvgTimePerFrame), 40u);
    EXPECT_EQ(offsetof(VIDEOINFOHEADER, bmiHeader), 48u);
    EXPECT_EQ(offsetof(VIDEOINFOHEADER2, bmiHeader), 72u);
    EXPECT_EQ(offsetof(MPEG2VIDEOINFO, dwSequenceHeader), 132u);
    EXPECT_EQ(offsetof(WAVEFORMATEX, nSamplesPerSec), 4u);
    EXPECT_EQ(offsetof(WAVEFORMATEX, cbSize), 16u);
    EXPECT_EQ(offsetof(MPEG1WAVEFORMAT, dwHeadBitrate), 20u);
    EXPECT_EQ(offsetof(VIDEO_STREAM_CONFIG_CAPS, MinFrameInterval), 104u);
    // A pointer, the direction, 128 characters of two bytes each, and 4 bytes of padding to a
    // multiple of 8: 272 in all.
    EXPECT_EQ(sizeof(PIN_INFO), 8u + 4u + 256u + 4u);
}

TEST(Layout, GuidValues) {
    EXPECT_EQ(com::GuidToString(MEDIATYPE_Video), "{73646976-0000-0010-8000-00AA00389B71}");
    // The characters Y, U, Y, 2 are 59, 55, 59, 32 in hex, stored lowest byte first.
    EXPECT_EQ(com::GuidToString(MEDIASUBTYPE_YUY2), "{32595559-0000-0010-8000-00AA00389B71}");
    EXPECT_EQ(com::GuidToString(FORMAT_VideoInfo), "{05589F80-C356-11CE-BF01-00AA0055595A}");
    EXPECT_EQ(com::GuidToString(IID_IBaseFilter), "{56A86895-0AD4-11CE-B03A-0020AF0BA770}");
    EXPECT_EQ(com::GuidToString(CLSID_FilterGraph), "{E436EBB3-524F-11CE-9F53-0020AF0BA770}");
    // FOURCC subtypes carry the code in Data1.
    EXPECT_EQ(MEDIASUBTYPE_UYVY.Data1, MAKEFOURCC('U', 'Y', 'V', 'Y'));
}

}  // namespace
