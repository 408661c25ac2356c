// The logo filter in a graph: its interfaces and their refusals, the types it takes,
// the default rectangles, and the frames it changes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "daubex_kernels.h"
#include "logoregion/logoregion.h"
#include "mp3enc_test/audio_graph.h"
#include "testing/temp_dir.h"

namespace {

using mp3enc_test::ReceivedSample;

using dshow_test::VideoType;

// Runs the registered module in a filter graph and compares what it does with fixed numbers and
// with the kernels called directly. The fixture connects source, filter and sink, pushes one frame
// through and takes the last sample at the sink as the result. Build must come before Through, and
// Reset removes the three filters so that one test can build several graphs in turn. As the
// expected frames come from the kernels, the frame test checks the layout and settings the filter
// derives, not the averaging itself.
CMediaType Yuy2(LONG w, LONG h) { return VideoType(MEDIASUBTYPE_YUY2, w, h); }
CMediaType Rgb24(LONG w, LONG h) { return VideoType(MEDIASUBTYPE_RGB24, w, h); }

class DaubexFilter : public dshow_test::GraphTest {
protected:
    // Done once for the suite, so that each test can create the filter by its class id.
    static void SetUpTestSuite() { ASSERT_TRUE(testing_support::RegisterModule("KVVideoDaubex.so")); }

    void AddDaubex() {
        daubex = Create(CLSID_Daubex, u"Daubex");
        ASSERT_NE(daubex, nullptr);
        regions = Query<IDaubexRegions>(daubex, IID_IDaubexRegions);
        threshold = Query<IDaubexThreshold>(daubex, IID_IDaubexThreshold);
        ASSERT_TRUE(regions && threshold);
    }
    void Build(const CMediaType& type) {
        HRESULT hr = S_OK;
        source = Add(new mp3enc_test::PushSource(type, &hr, static_cast<LONG>(type.GetSampleSize()) + 64), u"Source");
        AddDaubex();
        sink = Add(new mp3enc_test::RecordingSink(&hr), u"Sink");
        // The input goes first: a transform filter has no type to offer on its output until its
        // input is connected.
        ASSERT_EQ(Connect(source, daubex), S_OK);
        ASSERT_EQ(Connect(daubex, sink), S_OK);
    }
    // Pushes one frame through and returns what came out.
    std::vector<BYTE> Through(const std::vector<BYTE>& frame) {
        // EXPECT, because a fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(SUCCEEDED(control->Run()));
        EXPECT_EQ(source->Push(frame.data(), static_cast<LONG>(frame.size())), S_OK);
        control->Stop();
        const std::vector<ReceivedSample> samples = sink->Samples();
        // An empty result makes the caller's size check fail, where back() on no samples would be
        // undefined.
        return samples.empty() ? std::vector<BYTE>{} : samples.back().data;
    }
    void Reset() {
        // The casts give the list a single element type, as source and sink have classes of their
        // own.
        for (IBaseFilter* f : {static_cast<IBaseFilter*>(source), daubex, static_cast<IBaseFilter*>(sink)})
            graph->RemoveFilter(f);
    }

    IBaseFilter* daubex = nullptr;
    IDaubexRegions* regions = nullptr;
    IDaubexThreshold* threshold = nullptr;
    mp3enc_test::PushSource* source = nullptr;
    mp3enc_test::RecordingSink* sink = nullptr;
};

std::vector<BYTE> Varied(size_t size) {
    std::vector<BYTE> f(size);
    // The second term shifts the pattern every 13 bytes, as without it the bytes would repeat
    // after 256. Byte 13 is 377 + 7 = 384, stored as 128.
    for (size_t i = 0; i < size; ++i) f[i] = static_cast<BYTE>((i * 29 + i / 13 * 7) % 256);
    return f;
}

TEST_F(DaubexFilter, RefusesRegionsThatAreNotThereAndNullPointers) {
    AddDaubex();
    int value = -1;
    RECT rect{};
    // The nearest indexes on either side of the valid 0 to 2.
    for (int region : {-1, 3}) {
        EXPECT_EQ(regions->SetRegionEnable(region, 1), E_INVALIDARG);
        EXPECT_EQ(regions->GetRegionEnable(region, &value), E_INVALIDARG);
        EXPECT_EQ(regions->SetRegionRect(region, &rect), E_INVALIDARG);
        EXPECT_EQ(regions->GetRegionRect(region, &rect), E_INVALIDARG);
    }
    // The indexes are valid here, so it is the null pointer that is refused.
    EXPECT_EQ(regions->GetRegionEnable(0, nullptr), E_POINTER);
    EXPECT_EQ(regions->SetRegionRect(0, nullptr), E_POINTER);
    EXPECT_EQ(regions->GetRegionRect(2, nullptr), E_POINTER);
    EXPECT_EQ(threshold->GetThreshold(nullptr), E_POINTER);
    EXPECT_EQ(threshold->GetThresholdEnable(nullptr), E_POINTER);

    // A new filter's settings: threshold 8, clamp off.
    EXPECT_EQ(threshold->GetThreshold(&value), S_OK);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(threshold->GetThresholdEnable(&value), S_OK);
    EXPECT_EQ(value, 0);
    // Any non-zero value reads back as 1 here, while the region enable below keeps its 7.
    threshold->SetThresholdEnable(5);
    threshold->GetThresholdEnable(&value);
    EXPECT_EQ(value, 1);
    regions->SetRegionEnable(2, 7);
    regions->GetRegionEnable(2, &value);
    EXPECT_EQ(value, 7);

    auto* pages = Query<ISpecifyPropertyPages>(daubex, IID_ISpecifyPropertyPages);
    CAUUID list{};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    EXPECT_TRUE(IsEqualGUID(list.pElems[0], CLSID_DaubexPage));
    // GetPages allocated the list, and the caller has to free it.
    CoTaskMemFree(list.pElems);
    EXPECT_EQ(pages->GetPages(nullptr), E_POINTER);
}

TEST_F(DaubexFilter, TakesPackedYuvAndRgbVideo) {
    AddDaubex();
    IPin* in = Pin(daubex, PINDIR_INPUT);
    struct Case {
        const char* what;
        CMediaType type;
        bool accepted;
    };
    // ARGB32 comes with a negative height to show that the sign does not matter. The last case has
    // an accepted subtype and fails on its format type alone.
    const Case cases[] = {
        {"YUY2", Yuy2(320, 240), true},
        {"UYVY", VideoType(MEDIASUBTYPE_UYVY, 320, 240), true},
        {"RGB24", Rgb24(320, 240), true},
        {"RGB32", VideoType(MEDIASUBTYPE_RGB32, 320, 240), true},
        {"ARGB32", VideoType(MEDIASUBTYPE_ARGB32, 320, -240), true},
        {"RGB565", VideoType(MEDIASUBTYPE_RGB565, 320, 240), false},
        {"I420", VideoType(MEDIASUBTYPE_I420, 320, 240), false},
        {"VideoInfo2", VideoType(MEDIASUBTYPE_YUY2, 320, 240, dshow_test::kFrameTime, true), false},
    };
    // QueryAccept turns the filter's error code into S_FALSE.
    for (const Case& c : cases) EXPECT_EQ(in->QueryAccept(&c.type), c.accepted ? S_OK : S_FALSE) << c.what;
    CMediaType audio = Yuy2(320, 240);
    // Only the major type differs from the YUY2 case accepted above.
    audio.SetType(&MEDIATYPE_Audio);
    EXPECT_EQ(in->QueryAccept(&audio), S_FALSE);
}

TEST_F(DaubexFilter, ANewTypeSetsTheDefaultRectanglesAndKeepsTheEnables) {
    AddDaubex();
    // Both settings are made before any type arrives; the connection must keep the enable and
    // replace the rectangle.
    regions->SetRegionEnable(1, 1);
    RECT mine = {1, 2, 3, 4};
    regions->SetRegionRect(0, &mine);
    HRESULT hr = S_OK;
    source = Add(new mp3enc_test::PushSource(Yuy2(720, -576), &hr), u"Source");
    ASSERT_EQ(Connect(source, daubex), S_OK);
    const RECT expected[3] = {{72, 230, 216, 345}, {288, 230, 432, 345}, {504, 230, 648, 345}};
    for (int r = 0; r < 3; ++r) {
        RECT got{};
        regions->GetRegionRect(r, &got);
        EXPECT_EQ(got.left, expected[r].left) << r;
        EXPECT_EQ(got.top, expected[r].top) << r;
        EXPECT_EQ(got.right, expected[r].right) << r;
        EXPECT_EQ(got.bottom, expected[r].bottom) << r;
    }
    int enable = 0;
    regions->GetRegionEnable(1, &enable);
    EXPECT_EQ(enable, 1);
}

// One frame and the region to smear in it. Stride and row order are written out by hand, so that
// the filter's own derivation from the header is put to the test.
struct FrameCase {
    const char* what;
    CMediaType type;
    RECT rect;
    int bytesPerPixel, stride;
    bool bottomUp;
    bool clamp;
    long cut;  // bytes the sample lacks of the picture
};

TEST_F(DaubexFilter, SmearsTheEnabledRegionsOfEachFrame) {
    // The 161-pixel RGB24 row has 483 bytes and is padded to 484, whereas the 720-pixel rows need
    // no padding. A right side of 2000 must be cut to the width of 720.
    const FrameCase cases[] = {
        {"YUY2: luma and chroma bytes apart", Yuy2(720, 576), {72, 230, 216, 345}, 2, 1440, false, false, 0},
        {"RGB24 with a positive height is bottom-up", Rgb24(720, 576), {72, 230, 216, 345}, 3, 2160, true, false, 0},
        {"RGB24 with a negative height is top-down", Rgb24(720, -576), {72, 230, 216, 345}, 3, 2160, false, false, 0},
        {"RGB24 rows padded to whole words", Rgb24(161, 40), {10, 5, 150, 30}, 3, 484, true, false, 0},
        {"RGB32, right beyond the frame",
         VideoType(MEDIASUBTYPE_RGB32, 720, 576),
         {600, 10, 2000, 40},
         4,
         2880,
         true,
         false,
         0},
        {"YUY2 with the level clamp", Yuy2(64, 48), {8, 8, 24, 24}, 2, 128, false, true, 0},
        {"a sample shorter than the picture is left alone", Yuy2(64, 48), {8, 8, 24, 24}, 2, 128, false, true, 1},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.type);
        // Set after Build, since connecting puts the rectangles back to their defaults.
        regions->SetRegionRect(1, &c.rect);
        regions->SetRegionEnable(1, 1);
        threshold->SetThresholdEnable(c.clamp);
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(c.type.Format());
        const LONG width = vih->bmiHeader.biWidth, height = std::labs(vih->bmiHeader.biHeight);
        // A cut of 1 leaves 6143 of the 6144 bytes that 48 rows of 128 need, enough for the filter
        // to pass the sample on as it is.
        const std::vector<BYTE> frame = Varied(static_cast<size_t>(c.stride) * height - c.cut);

        const std::vector<BYTE> out = Through(frame);
        std::vector<BYTE> expected = frame;
        if (!c.cut) {
            logoregion::SmearRegion(expected.data(), width, height, c.stride, c.rect, c.bytesPerPixel, c.bottomUp);
            // The same order as in the filter, smear before clamp, with its initial threshold of
            // 8.
            if (c.clamp) logoregion::ClampLevels(expected.data(), static_cast<long>(expected.size()), 8);
        }
        ASSERT_EQ(out.size(), expected.size());
        EXPECT_TRUE(out == expected);
        if (!c.cut) {
            // Makes sure the case changes something; otherwise a filter that did nothing would
            // pass too.
            EXPECT_FALSE(out == frame);
        }
        // The next case adds a source of another type and a new filter, whose settings start
        // afresh.
        Reset();
    }
}

}  // namespace
