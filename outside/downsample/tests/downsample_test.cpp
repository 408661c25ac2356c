// DownSample: the halving kernel per format, and the registered filter in a real graph.
#include "downsample/downsample.h"
#include <gtest/gtest.h>
#include <vector>
#include "dshow/streams.h"
#include "halve.h"
#include "dshow_test/graph_fixture.h"
#include "dshow_test/test_filters.h"
#include "testing/temp_dir.h"

namespace {

using namespace dshow_test;

// A picture whose every byte tells where it came from: line, byte column.
std::vector<BYTE> Numbered(LONG stride, LONG lines) {
    std::vector<BYTE> v(static_cast<size_t>(stride * lines));
    for (LONG y = 0; y < lines; ++y)
        for (LONG x = 0; x < stride; ++x) v[static_cast<size_t>(y * stride + x)] = static_cast<BYTE>(y * 16 + x);
    return v;
}

struct HalveCase {
    const GUID* subtype;
    LONG width, height;
    LONG outWidth, outHeight;
    // The expected first output line, as source byte columns of source line 0.
    std::vector<int> firstLineColumns;
};

TEST(HalveTest, TakesEverySecondPixelOfEverySecondLine) {
    const HalveCase cases[] = {
        // RGB32: pixels 0, 2 -> bytes 0-3, 8-11.
        {&MEDIASUBTYPE_RGB32, 4, 4, 2, 2, {0, 1, 2, 3, 8, 9, 10, 11}},
        // RGB24 with a padded stride (3 pixels -> 1 pixel of 3 bytes, padded to 4).
        {&MEDIASUBTYPE_RGB24, 3, 2, 1, 1, {0, 1, 2}},
        // YUY2: output macropixel 0 = Y of pixel 0, U, Y of pixel 2, V of macropixel 0.
        {&MEDIASUBTYPE_YUY2, 8, 2, 4, 1, {0, 1, 4, 3, 8, 9, 12, 11}},
        // UYVY: U, Y of pixel 0, V, Y of pixel 2.
        {&MEDIASUBTYPE_UYVY, 8, 2, 4, 1, {0, 1, 2, 5, 8, 9, 10, 13}},
        // A packed 4:2:2 width of 6 halves to 2 (whole macropixels).
        {&MEDIASUBTYPE_YUY2, 6, 2, 2, 1, {0, 1, 4, 3}},
    };
    for (const HalveCase& c : cases) {
        SCOPED_TRACE(c.width);
        int bpp = downsample::BytesPerPixel(*c.subtype);
        LONG ow, oh;
        downsample::HalvedSize(*c.subtype, c.width, c.height, &ow, &oh);
        EXPECT_EQ(ow, c.outWidth);
        EXPECT_EQ(oh, c.outHeight);
        LONG srcStride = downsample::Stride(c.width, bpp);
        LONG dstStride = downsample::Stride(ow, bpp);
        std::vector<BYTE> src = Numbered(srcStride, c.height);
        std::vector<BYTE> dst(static_cast<size_t>(dstStride * oh), 0xEE);
        downsample::Halve(*c.subtype, src.data(), c.width, c.height, dst.data());
        for (size_t i = 0; i < c.firstLineColumns.size(); ++i) {
            EXPECT_EQ(dst[i], c.firstLineColumns[i]) << i;
        }
        // Padding is cleared; the second output line comes from source line 2.
        for (size_t i = c.firstLineColumns.size(); i < static_cast<size_t>(dstStride); ++i) {
            EXPECT_EQ(dst[i], 0);
        }
        if (oh > 1) {
            EXPECT_EQ(dst[static_cast<size_t>(dstStride)], src[static_cast<size_t>(2 * srcStride)]);
        }
    }
}

TEST(HalveTest, UnsupportedFormatsHaveNoPixelSize) {
    EXPECT_EQ(downsample::BytesPerPixel(MEDIASUBTYPE_YV12), 0);
    EXPECT_EQ(downsample::BytesPerPixel(MEDIASUBTYPE_PCM), 0);
}

class DownSampleGraphTest : public GraphTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::RegisterModule("KVVideoDownSampler.so"));
        GraphTest::SetUp();
    }
};

TEST_F(DownSampleGraphTest, HalvesEachFrameOfTheStream) {
    const GUID* subtypes[] = {&MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_RGB32};
    for (const GUID* subtype : subtypes) {
        HRESULT hr = S_OK;
        auto* source = Add(new TestSource(nullptr, *subtype, 5, &hr), u"Source");
        IBaseFilter* down = Create(CLSID_DownSample, u"DownSample");
        ASSERT_NE(down, nullptr);
        auto* sink = Add(new TestSink(nullptr, *subtype, &hr), u"Sink");
        ASSERT_EQ(Connect(source, down), S_OK);
        ASSERT_EQ(Connect(down, sink), S_OK);

        AM_MEDIA_TYPE mt{};
        ASSERT_EQ(Pin(sink, PINDIR_INPUT)->ConnectionMediaType(&mt), S_OK);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat);
        EXPECT_EQ(vih->bmiHeader.biWidth, kWidth / 2);
        EXPECT_EQ(vih->bmiHeader.biHeight, kHeight / 2);
        const LONG bytes = kWidth / 2 * kHeight / 2 * GetBitCount(subtype) / 8;
        EXPECT_EQ(vih->bmiHeader.biSizeImage, static_cast<DWORD>(bytes));
        FreeMediaType(mt);

        ASSERT_TRUE(SUCCEEDED(control->Run()));
        EXPECT_EQ(WaitCompletion(5000), EC_COMPLETE);
        control->Stop();
        {
            std::lock_guard<std::mutex> guard(sink->lock);
            EXPECT_EQ(sink->frames, (std::vector<BYTE>{0, 1, 2, 3, 4}));
            EXPECT_EQ(static_cast<LONG>(sink->lastSample.size()), bytes);
            EXPECT_EQ(sink->endOfStreams, 1);
        }
        // The graph for the next subtype starts clean.
        for (IUnknown* u : others) u->Release();
        others.clear();
        for (IBaseFilter* f : filters) {
            graph->RemoveFilter(f);
            EXPECT_EQ(f->Release(), 0u);
        }
        filters.clear();
    }
}

TEST_F(DownSampleGraphTest, RefusesWhatItCannotHalve) {
    IBaseFilter* down = Create(CLSID_DownSample, u"DownSample");
    ASSERT_NE(down, nullptr);
    IPin* in = Pin(down, PINDIR_INPUT);
    ASSERT_NE(in, nullptr);
    CMediaType yv12 = VideoType(MEDIASUBTYPE_YV12);
    EXPECT_NE(in->QueryAccept(&yv12), S_OK);
    CMediaType yuy2 = VideoType(MEDIASUBTYPE_YUY2);
    EXPECT_EQ(in->QueryAccept(&yuy2), S_OK);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(yuy2.Format());
    vih->bmiHeader.biWidth = 1;  // nothing left after halving
    EXPECT_NE(in->QueryAccept(&yuy2), S_OK);
    // One input and one output, nothing more.
    EXPECT_EQ(PinOf(down, PINDIR_INPUT, 1), nullptr);
    EXPECT_EQ(PinOf(down, PINDIR_OUTPUT, 1), nullptr);
}

}  // namespace
