// The logo-region chain: put behind the video source when the engine is opened with
// its flag, left out cleanly when a filter is missing, and taken out with the device.
#include <cstdlib>
#include <vector>
#include "colorspace/colorspace.h"
#include "dshow/filters.h"
#include "logoregion/logoregion.h"
#include "invert/invert.h"
#include "support/engine_fixture.h"
#include "testing/temp_dir.h"

namespace {

using namespace capture_test;

// Checks where the Daubex and KV Invert filters stand after the engine is opened, sized, previewed
// and stopped. Nearly every test goes through OpenWithSize, then compares the engine's own
// pointers with the filter names in its graph. The Daubex module is registered once for the suite,
// while the invert module is taken away by one test and put back by the same test. The last test
// goes further: RenderedPicture copies the renderer's picture before and after a region is
// enabled, and the columns of the two copies are compared.
class LogoChainTest : public EngineTest {
protected:
    static void SetUpTestSuite() { Register("KVVideoDaubex.so", true); }
    // A skip raised in SetUp keeps the test body from running, so no test here has to ask for the
    // converter itself.
    void SetUp() override {
        EngineTest::SetUp();
        if (!CanCreate(CLSID_KVColorSpaceConverter)) GTEST_SKIP() << "no colour converter module";
    }
    // Width and height are local copies, so a size the engine adjusts is not seen by the caller. A
    // failed ASSERT returns only from this helper; the test itself goes on.
    void OpenWithSize(const char* video, BOOL logo, int width = 352, int height = 240) {
        ASSERT_TRUE(OpenOn(video, "NULL", AnalogVideo_NTSC_M, logo));
        ASSERT_TRUE(engine->SetCaptureSize(&width, &height, FALSE));
    }
    static void Register(const char* module, bool registered) {
        ASSERT_TRUE(registered ? testing_support::RegisterModule(module) : testing_support::UnregisterModule(module))
            << module;
    }
    static void Invert(bool registered) { Register("KVInvert.so", registered); }
};

TEST_F(LogoChainTest, WithoutTheFlagNoLogoFilterIsMade) {
    OpenWithSize(kPatternName, FALSE);
    EXPECT_FALSE(engine->IsLogoChainIn());
    EXPECT_EQ(engine->m_pLogoFilter, nullptr);
    EXPECT_EQ(engine->m_pInvertFilter, nullptr);
    ASSERT_TRUE(engine->StartPreview());
    EXPECT_FALSE(HasFilter(engine->m_pGraph, "Daubex"));
    EXPECT_FALSE(HasFilter(engine->m_pGraph, "KV Invert"));
    // The forwarders have nothing to talk to.
    EXPECT_EQ(engine->GetLogoRegionEnable(0), 0);
    EXPECT_EQ(engine->GetLogoInputWidth(), 0);
    // The 7 is a marker: with no filter to ask, the getter must leave the caller's variable alone,
    // and a start value of 0 would hide a stray write of 0.
    int threshold = 7;
    engine->GetLogoThreshold(&threshold);
    EXPECT_EQ(threshold, 7);
}

TEST_F(LogoChainTest, TheChainFeedsThePreviewAndForwardsTheSettings) {
    OpenWithSize(kPatternName, TRUE);
    ASSERT_TRUE(engine->IsLogoChainIn());
    EXPECT_EQ(engine->m_pVideoSource, engine->m_pInvertFilter);
    EXPECT_TRUE(HasFilter(engine->m_pGraph, "Daubex"));
    EXPECT_TRUE(HasFilter(engine->m_pGraph, "KV Invert"));
    // The size is already known before any preview starts, so the chain has its input from
    // SetCaptureSize on.
    EXPECT_EQ(engine->GetLogoInputWidth(), 352);
    EXPECT_EQ(engine->GetLogoInputHeight(), 240);

    engine->SetLogoThresholdEnable(1);
    engine->SetLogoThreshold(40);
    // Only region 2 is switched on; region 1 is read back as 0 below, which shows that the index
    // reaches the filter and does not switch its neighbour.
    engine->SetLogoRegionEnable(2, 1);
    RECT rect = {10, 20, 110, 60};
    engine->SetLogoRegionRect(2, &rect);
    int value = 0;
    engine->GetLogoThresholdEnable(&value);
    EXPECT_EQ(value, 1);
    engine->GetLogoThreshold(&value);
    EXPECT_EQ(value, 40);
    EXPECT_EQ(engine->GetLogoRegionEnable(2), 1);
    EXPECT_EQ(engine->GetLogoRegionEnable(1), 0);
    RECT back = {};
    engine->GetLogoRegionRect(2, &back);
    EXPECT_EQ(back.left, 10);
    EXPECT_EQ(back.bottom, 60);

    ASSERT_TRUE(engine->StartPreview());
    EXPECT_TRUE(WaitForSamples(engine->m_pVideoRenderer, 3));
    EXPECT_TRUE(engine->IsLogoChainIn());
}

TEST_F(LogoChainTest, ANewSizeMakesTheChainAnewAndTheDeviceGoingTakesItOut) {
    OpenWithSize(kPatternName, TRUE);
    ASSERT_TRUE(engine->StartPreview());
    // Twice, with and without a preview in between: one chain each time.
    for (int i = 0; i < 2; ++i) {
        // Declared inside the loop, so the second pass asks for 320 x 240 afresh and not for
        // whatever the first pass wrote back.
        int width = 320, height = 240;
        ASSERT_TRUE(engine->SetCaptureSize(&width, &height, FALSE));
        EXPECT_TRUE(engine->IsLogoChainIn());
        EXPECT_EQ(engine->GetLogoInputWidth(), 320);
        int logos = 0;
        // Each match adds 1, so a chain left over from the earlier size would make the count 2.
        for (const std::string& name : FilterNames(engine->m_pGraph)) logos += name == "Daubex";
        EXPECT_EQ(logos, 1);
    }
    ASSERT_TRUE(engine->StartPreview());
    ASSERT_TRUE(engine->Stop(TRUE));
    // The stored flag and the method are checked separately, and the source pointer must be back
    // on the device, or the next graph would be built from a filter that has left.
    EXPECT_FALSE(engine->m_logoChainIn);
    EXPECT_FALSE(engine->IsLogoChainIn());
    EXPECT_EQ(engine->m_pVideoSource, engine->m_pVideoCapture);
    EXPECT_FALSE(HasFilter(engine->m_pGraph, "Daubex"));
    engine->Close();
    EXPECT_FALSE(engine->m_logoChainIn);
}

TEST_F(LogoChainTest, AMissingInvertFilterLeavesThePictureStraightFromTheDevice) {
    // The module is missing only while the device is opened and sized. It is registered again
    // before the first check, so a failing check cannot leave later tests without it.
    Invert(false);
    OpenWithSize(kPatternName, TRUE);
    Invert(true);
    EXPECT_FALSE(engine->IsLogoChainIn());
    EXPECT_EQ(engine->m_pVideoSource, engine->m_pVideoCapture);
    // The Daubex module is still registered here, so a null pointer means that the half that could
    // be made was given up too.
    EXPECT_EQ(engine->m_pLogoFilter, nullptr);
    EXPECT_FALSE(HasFilter(engine->m_pGraph, "Daubex"));
    EXPECT_FALSE(HasFilter(engine->m_pGraph, "KV Invert"));
    ASSERT_TRUE(engine->StartPreview());
    EXPECT_TRUE(WaitForSamples(engine->m_pVideoRenderer, 2));
}

TEST_F(LogoChainTest, AVideoPortDeviceNeverTakesTheChain) {
    OpenWithSize(kVideoPortName, TRUE);
    EXPECT_FALSE(engine->IsLogoChainIn());
    EXPECT_EQ(engine->m_pLogoFilter, nullptr);
    IBaseFilter* end = nullptr;
    // Called directly, the insertion reports success and hands back the filter it was given, so a
    // caller can connect from the end pointer whether or not a chain went in.
    EXPECT_TRUE(engine->InsertLogoChain(engine->m_pVideoCapture, &end));
    EXPECT_EQ(end, engine->m_pVideoCapture);
    EXPECT_FALSE(HasFilter(engine->m_pGraph, "Daubex"));
}

TEST_F(LogoChainTest, ADvDeviceTakesTheChainBehindItsDecoder) {
    if (!CanCreate(CLSID_DVSplitter)) GTEST_SKIP() << "no DV Splitter";
    OpenWithSize(kDvName, TRUE);
    ASSERT_TRUE(engine->IsLogoChainIn());
    // Without the flag a DV device has its decoder as the source; here the end of the chain takes
    // that place.
    EXPECT_EQ(engine->m_pVideoSource, engine->m_pInvertFilter);
    ASSERT_TRUE(engine->StartPreview());
    EXPECT_TRUE(WaitForSamples(engine->m_pVideoRenderer, 2));
}

}  // namespace

namespace {

using namespace capture_test;

// The renderer's last picture (packed YUV or RGB), read by picture row and column
// whatever its layout.
struct RenderedPicture {
    std::vector<BYTE> bytes;
    LONG width = 0, height = 0, stride = 0;
    int bytesPerPixel = 0;
    // Set only for uncompressed RGB with a positive height, where the last picture row is stored
    // first.
    bool bottomUp = false;

    // Fills the fields from the connection's format block and the last sample. They can be relied
    // on only after a true return.
    bool Read(IBaseFilter* renderer) {
        IRendererStats* stats = nullptr;
        if (FAILED(renderer->QueryInterface(IID_IRendererStats, reinterpret_cast<void**>(&stats)))) return false;
        AM_MEDIA_TYPE mt = {};
        LONG size = 0;
        // The call with a null buffer only asks for the size, which the vector needs before the
        // copy.
        bool ok = SUCCEEDED(stats->GetRenderedType(&mt)) && stats->GetLastSample(nullptr, 0, &size) == S_OK;
        const BITMAPINFOHEADER* header = nullptr;
        if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo))
            header = &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
        else if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo2))
            header = &reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader;
        ok = ok && header;
        if (ok) {
            const BITMAPINFOHEADER& h = *header;
            width = h.biWidth;
            // A negative height marks a top-down picture, so the sign is dropped here and read
            // separately for bottomUp.
            height = std::abs(h.biHeight);
            bytesPerPixel = h.biBitCount / 8;
            const bool rgb = h.biCompression == BI_RGB;
            // RGB rows are padded to four bytes: 175 pixels of 24 bits are 4200 bits, rounded up
            // to 4224, which gives 528 bytes and not 525. Packed YUV rows are taken without
            // padding, 704 bytes for 352 pixels of two bytes.
            stride = rgb ? ((width * h.biBitCount + 31) & ~31) / 8 : width * bytesPerPixel;
            bottomUp = rgb && h.biHeight > 0;
            // Palette pictures and 12-bit planar ones come out as 1 byte here and are refused,
            // since At can address only whole packed pixels.
            ok = bytesPerPixel >= 2;
            bytes.resize(static_cast<size_t>(size));
            stats->GetLastSample(bytes.data(), size, &size);
            // At does no bounds check, so a sample shorter than the full picture has to be refused
            // here.
            ok = ok && size >= stride * height;
        }
        CoTaskMemFree(mt.pbFormat);
        if (mt.pUnk) mt.pUnk->Release();
        stats->Release();
        return ok;
    }
    const BYTE* At(LONG x, LONG y) const {
        // In a bottom-up picture of 240 rows, picture row 0 is stored as row 239.
        const LONG row = bottomUp ? height - 1 - y : y;
        return bytes.data() + static_cast<size_t>(row) * stride + static_cast<size_t>(x) * bytesPerPixel;
    }
    // Whether column x holds one colour from row top to row bottom - 1.
    bool ColumnUniform(LONG x, LONG top, LONG bottom) const {
        // Each pixel is compared with the top one and not with its neighbour, so a slow drift down
        // the column cannot pass. A difference of 2 per byte is allowed, and a range of one row or
        // none counts as uniform.
        for (LONG y = top + 1; y < bottom; ++y)
            for (int c = 0; c < bytesPerPixel; ++c)
                if (std::abs(At(x, y)[c] - At(x, top)[c]) > 2) return false;
        return true;
    }
    int UniformColumns(LONG left, LONG right, LONG top, LONG bottom) const {
        int n = 0;
        for (LONG x = left; x < right; ++x) n += ColumnUniform(x, top, bottom);
        return n;
    }
};

TEST_F(LogoChainTest, ThePreviewIsSmearedInsideTheEnabledRegionOnly) {
    OpenWithSize(kPatternName, TRUE, 352, 240);
    ASSERT_TRUE(engine->IsLogoChainIn());
    // The test picture's text box holds two lines of figures, rows 3 to 39 of columns
    // 3 to 147; below it the bars are the same on every row. The region takes the
    // lower line and leaves the upper one.
    RECT rect = {0, 20, 176, 120};
    // The rectangle is set while the region is still off, so the first picture shows that a
    // rectangle alone changes nothing.
    engine->SetLogoRegionRect(0, &rect);
    ASSERT_TRUE(engine->StartPreview());
    ASSERT_TRUE(WaitForSamples(engine->m_pVideoRenderer, 3));
    RenderedPicture plain;
    ASSERT_TRUE(plain.Read(engine->m_pVideoRenderer));

    engine->SetLogoRegionEnable(0, 1);
    // Waits for three samples beyond those already rendered; waiting for a plain 3 would be met by
    // pictures from before the switch.
    ASSERT_TRUE(WaitForSamples(engine->m_pVideoRenderer, SamplesRendered(engine->m_pVideoRenderer) + 3));
    RenderedPicture smeared;
    ASSERT_TRUE(smeared.Read(engine->m_pVideoRenderer));
    engine->Stop(TRUE);

    // The preview may be scaled: the region and the lines in its rows and columns,
    // a row or column in from their edges.
    const double sx = smeared.width / 352.0, sy = smeared.height / 240.0;
    const LONG inLeft = 0, inRight = static_cast<LONG>(176 * sx) - 2;
    // At full size the region's rows 20 to 119 shrink to 22 to 118, the bottom value 119 being
    // exclusive, and its columns end before 174.
    const LONG inTop = static_cast<LONG>(20 * sy) + 2, inBottom = static_cast<LONG>(120 * sy) - 1;
    const LONG lineRight = static_cast<LONG>(147 * sx);
    const LONG upperTop = static_cast<LONG>(3 * sy) + 1, upperBottom = static_cast<LONG>(20 * sy) - 1;
    const LONG lowerTop = inTop, lowerBottom = static_cast<LONG>(39 * sy);
    // The region must reach past the figures, 174 against 147 at full size, so that it covers
    // plain bars as well as text.
    ASSERT_GT(inRight, lineRight);

    // Without the region the lower line shows; with it every column of the region is one colour.
    EXPECT_LT(plain.UniformColumns(inLeft, lineRight, lowerTop, lowerBottom), lineRight - inLeft);
    EXPECT_EQ(smeared.UniformColumns(inLeft, inRight, inTop, inBottom), inRight - inLeft);
    // Above the region the upper line is still there.
    EXPECT_LT(smeared.UniformColumns(inLeft, lineRight, upperTop, upperBottom), lineRight - inLeft);
}

}  // namespace
