// Capture sizes: the size set per standard with the fallback tables, the format rules a
// strict device holds the engine to, the DV decoder's resolution and the size list.
#include <cstring>
#include "dshow/filters.h"
#include "support/engine_fixture.h"
#include "support/fake_filters.h"
#include "dshow/base/mtype.h"

namespace {

using namespace capture_test;

// Asks the engine for capture sizes and compares the size it hands back with its own state and
// with the format the device then holds. SetCaptureSize takes width and height by pointer and
// overwrites them when it falls back, so the tests pass copies and read them afterwards. Tests
// that run a table open the engine for each row and close it at the end, so no row inherits a
// device from the one before. StrictDeviceTest opens nothing: it places a fake capture filter in
// the engine's fields to watch the format negotiation alone.
class CaptureSizeTest : public EngineTest {};

TEST_F(CaptureSizeTest, SetsTheSizeOrTheFirstFallbackTheDeviceTakes) {
    struct Case {
        int standard;
        int width, height;
        // Passed on as the last argument of SetCaptureSize. It changes which fallback is chosen
        // when the requested size is not taken.
        BOOL anyWidth;
        int gotWidth, gotHeight;
        // In these rows the flag follows the height reached, not the width: 352x480 expects
        // down-sampling, 352x240 and 352x288 do not.
        BOOL downSample;
    };
    const Case cases[] = {
        {AnalogVideo_NTSC_M, 720, 480, FALSE, 720, 480, TRUE},
        {AnalogVideo_NTSC_M, 352, 240, FALSE, 352, 240, FALSE},
        {AnalogVideo_NTSC_M, 352, 288, TRUE, 720, 480, TRUE},  // no 288-line row: the table from its start
        {AnalogVideo_PAL_B, 720, 576, FALSE, 720, 576, TRUE},
        {AnalogVideo_PAL_B, 352, 288, FALSE, 352, 288, FALSE},
        // 352x480 is no row of the 625-line table: from 720x576 on; any width: 640x480.
        {AnalogVideo_PAL_B, 352, 480, FALSE, 720, 576, TRUE},
        {AnalogVideo_PAL_B, 352, 480, TRUE, 640, 480, TRUE},
        {AnalogVideo_PAL_B, 704, 480, TRUE, 640, 480, TRUE},
        // PAL-M has 525 lines; PAL-60 takes the 625-line table.
        {AnalogVideo_PAL_M, 352, 480, FALSE, 352, 480, TRUE},
        {AnalogVideo_PAL_M, 100, 100, FALSE, 720, 480, TRUE},
        {AnalogVideo_PAL_60, 100, 100, FALSE, 720, 576, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.standard << " " << c.width << "x" << c.height << " any " << c.anyWidth);
        ASSERT_TRUE(OpenOn(kPatternName, "NULL", c.standard));
        int width = c.width, height = c.height;
        ASSERT_TRUE(engine->SetCaptureSize(&width, &height, c.anyWidth));
        EXPECT_EQ(width, c.gotWidth);
        EXPECT_EQ(height, c.gotHeight);
        EXPECT_EQ(engine->m_downSampleActive, c.downSample);
        EXPECT_EQ(engine->GetVideoStandard(), c.standard);
        // With an analog device the capture filter itself is the video source; the DV test below
        // expects the decoder in its place.
        EXPECT_EQ(engine->m_pVideoSource, engine->m_pVideoCapture);

        // The device holds an uncompressed format whose image size fits the picture.
        AM_MEDIA_TYPE* mt = nullptr;
        ASSERT_EQ(engine->m_pStreamConfig->GetFormat(&mt), S_OK);
        // A reference into the format block of mt, so it must not be used once DeleteMediaType has
        // freed that block.
        const BITMAPINFOHEADER& bih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader;
        EXPECT_TRUE(IsEqualGUID(mt->subtype, MEDIASUBTYPE_YUY2));
        // YUY2 takes two bytes per pixel, so 720x480 needs 691200 bytes. A size left over from an
        // earlier format would show here.
        EXPECT_EQ(bih.biSizeImage, static_cast<DWORD>(c.gotWidth * c.gotHeight * 2));
        DeleteMediaType(mt);
        engine->Close();
    }
}

TEST_F(CaptureSizeTest, DownSamplingNeedsItsPermission) {
    // The first row of the table above asks for the same size on the same standard and does get
    // down-sampling. The two FALSE arguments added to the open call make the difference.
    ASSERT_TRUE(OpenOn(kPatternName, "NULL", AnalogVideo_NTSC_M, FALSE, FALSE));
    int width = 720, height = 480;
    ASSERT_TRUE(engine->SetCaptureSize(&width, &height, FALSE));
    EXPECT_FALSE(engine->m_downSampleActive);
}

// No device is opened here, so the engine has no capture filter to ask and must refuse the call.
TEST_F(CaptureSizeTest, WithoutACaptureFilterThereIsNoSize) {
    int width = 720, height = 480;
    EXPECT_FALSE(engine->SetCaptureSize(&width, &height, FALSE));
}

// A device that checks what it is given, put in place of the capture filter.
class StrictDeviceTest : public EngineTest {
protected:
    // The filter and its stream configuration come from one call, so the engine talks to the same
    // fake through both. The layout gives the sizes and subtypes the device accepts, then the
    // subtype, depth and size it starts with.
    void Use(const StrictCaptureSetup& layout) {
        engine->m_pVideoCapture = CreateStrictCapture(layout, &engine->m_pStreamConfig);
        engine->m_isDv = 0;
    }
    // Returns the header by value and copies the subtype out, because both lie in memory that is
    // freed before the return.
    BITMAPINFOHEADER Header(GUID* subtype) {
        AM_MEDIA_TYPE* mt = nullptr;
        EXPECT_EQ(engine->m_pStreamConfig->GetFormat(&mt), S_OK);
        BITMAPINFOHEADER bih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader;
        *subtype = mt->subtype;
        DeleteMediaType(mt);
        return bih;
    }
};

TEST_F(StrictDeviceTest, TheImageSizeFollowsEveryChangeOfSizeAndDepth) {
    // The device starts at 16 bits and takes 24-bit RGB only: both the depth and the
    // size change the image size.
    Use({{{640, 480}, {320, 240}}, {MEDIASUBTYPE_RGB24}, MEDIASUBTYPE_RGB565, 16, {640, 480}});
    int width = 320, height = 240;
    ASSERT_TRUE(engine->SetCaptureSize(&width, &height, FALSE));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    GUID subtype;
    const BITMAPINFOHEADER bih = Header(&subtype);
    EXPECT_TRUE(IsEqualGUID(subtype, MEDIASUBTYPE_RGB24));
    EXPECT_EQ(bih.biBitCount, 24);
    // 320 * 240 * 3 is 230400. The starting format needs 640 * 480 * 2 = 614400, and adjusting
    // only the size would give 153600, so a missed step cannot pass.
    EXPECT_EQ(bih.biSizeImage, 320u * 240u * 3u);
}

TEST_F(StrictDeviceTest, ADeviceRefusingTheUncompressedFormatsKeepsItsOwnAndTakesTheSize) {
    // The empty list means that no subtype is accepted as a replacement, which leaves the starting
    // RGB32 as the only way to succeed.
    Use({{{640, 480}, {320, 240}}, {}, MEDIASUBTYPE_RGB32, 32, {640, 480}});
    int width = 320, height = 240;
    ASSERT_TRUE(engine->SetCaptureSize(&width, &height, FALSE));
    GUID subtype;
    const BITMAPINFOHEADER bih = Header(&subtype);
    EXPECT_TRUE(IsEqualGUID(subtype, MEDIASUBTYPE_RGB32));
    EXPECT_EQ(bih.biWidth, 320);
    // The depth stays at four bytes per pixel while the size changes, so the image size drops from
    // 1228800 to 307200 bytes.
    EXPECT_EQ(bih.biSizeImage, 320u * 240u * 4u);
}

TEST_F(StrictDeviceTest, AFormatThatCannotBeReadFailsTheSize) {
    StrictCaptureSetup layout{{{640, 480}}, {MEDIASUBTYPE_YUY2}, MEDIASUBTYPE_YUY2, 16, {640, 480}};
    layout.getFormatFails = true;
    Use(layout);
    int width = 320, height = 240;
    EXPECT_FALSE(engine->SetCaptureSize(&width, &height, FALSE));
    // A failed call must leave the caller's width and height as they were.
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
}

TEST_F(CaptureSizeTest, ADvDeviceDecodesAtTheResolutionOfTheHeight) {
    if (!CanCreate(CLSID_DVSplitter)) GTEST_SKIP() << "no DV Splitter";
    struct Case {
        int height;
        int resolution;
        BOOL downSample;
    };
    const Case cases[] = {
        {480, DVRESOLUTION_FULL, TRUE},  {576, DVRESOLUTION_FULL, TRUE},     {288, DVRESOLUTION_HALF, FALSE},
        {240, DVRESOLUTION_HALF, FALSE}, {239, DVRESOLUTION_QUARTER, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        ASSERT_TRUE(OpenOn(kDvName));
        // The width is the same in each row, so the height alone decides the resolution. Even
        // 352x239 comes back unchanged, with no fallback to a standard size.
        int width = 352, height = c.height;
        ASSERT_TRUE(engine->SetCaptureSize(&width, &height, FALSE));
        EXPECT_EQ(width, 352);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(engine->m_downSampleActive, c.downSample);
        EXPECT_EQ(engine->m_pVideoSource, engine->m_pDvDecoder);
        IIPDVDec* decoder = nullptr;
        ASSERT_EQ(engine->m_pDvDecoder->QueryInterface(IID_IIPDVDec, reinterpret_cast<void**>(&decoder)), S_OK);
        int resolution = 0;
        decoder->get_IPDisplay(&resolution);
        // QueryInterface added a reference, which is given back before the engine closes and lets
        // go of its decoder.
        decoder->Release();
        EXPECT_EQ(resolution, c.resolution);
        engine->Close();
    }
}

// Takes the whole fixed-length list, unused entries included, so that stale text behind the last
// real size is noticed.
std::vector<std::string> Texts(const CaptureSizeEntry* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < kCaptureSizeEntries; ++i) texts.push_back(list[i].text);
    return texts;
}

TEST_F(CaptureSizeTest, ListsTheStandardSizesTheDeviceOffersPerStandard) {
    struct Case {
        int standard;
        std::vector<std::string> sizes;
    };
    // Each text has a leading space and a star between the numbers. The standard changes the line
    // counts: 480*480 on NTSC becomes 480*576 on PAL.
    const Case cases[] = {
        {AnalogVideo_NTSC_M, {" 176*144", " 320*240", " 352*240", " 480*480", " 640*480", " 720*480"}},
        {AnalogVideo_PAL_B, {" 176*144", " 320*240", " 352*288", " 480*576", " 640*480", " 720*576"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standard);
        ASSERT_TRUE(OpenOn(kPatternName, "NULL", c.standard));
        int width = 320, height = 240;
        ASSERT_TRUE(engine->SetCaptureSize(&width, &height, TRUE));
        CaptureSizeEntry list[kCaptureSizeEntries];
        ASSERT_TRUE(engine->ListCaptureSizes(list));
        std::vector<std::string> expected = c.sizes;
        // Entries past the six sizes must read as zero sizes, so the expected list is padded to
        // the full length.
        expected.resize(kCaptureSizeEntries, " 0*0");
        EXPECT_EQ(Texts(list), expected);
        for (size_t i = 0; i < c.sizes.size(); ++i) EXPECT_TRUE(list[i].used);
        // The first entry after the sizes must be marked unused, which gives readers of the list a
        // place to stop.
        EXPECT_FALSE(list[c.sizes.size()].used);
        engine->Close();
    }
}

TEST_F(CaptureSizeTest, NoSizeListWithoutAnAnalogDevice) {
    CaptureSizeEntry list[kCaptureSizeEntries];
    // Filling the list with non-zero bytes first proves that the call clears it even when it
    // fails; entry 19 shows that the clearing goes beyond the first entry.
    std::memset(list, 0x7f, sizeof(list));
    EXPECT_FALSE(engine->ListCaptureSizes(list));
    EXPECT_FALSE(list[0].used);
    EXPECT_EQ(list[19].width, 0);
}

}  // namespace
