// The Still Capture filter in a real graph: its pin, its busy flag and the bitmaps
// it makes of the latest picture.
#include "stillcap/stillcap.h"

#include <gtest/gtest.h>

#include <vector>

#include "dshow/streams.h"
#include "dshow_test/graph_fixture.h"
#include "dshow_test/test_filters.h"
#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "user/wingdi.h"
#include "user/winuser.h"

namespace {

using namespace dshow_test;

// Gives each test a graph with the filter already in it; the test picks the source's format and
// frame count.
class StillCapture : public GraphTest {
protected:
    void SetUp() override {
        // The module has to be registered before the filter can be created by its class
        // identifier.
        ASSERT_TRUE(testing_support::RegisterModule("KVStillCap.so"));
        GraphTest::SetUp();
        still = Create(CLSID_KVStillCap, u"Still Capture");
        ASSERT_NE(still, nullptr);
        capture = Query<IStillCapture>(still, IID_IStillCapture);
        ASSERT_NE(capture, nullptr);
    }
    HRESULT ConnectSource(const GUID& subtype, LONG frames) {
        HRESULT hr = S_OK;
        source = Add(new TestSource(nullptr, subtype, frames, &hr), u"Source");
        return Connect(source, still);
    }

    IBaseFilter* still = nullptr;
    IStillCapture* capture = nullptr;
    TestSource* source = nullptr;
};

}  // namespace

TEST_F(StillCapture, KeepsTheLatestPictureAtAnySize) {
    ASSERT_EQ(ConnectSource(MEDIASUBTYPE_RGB32, 5), S_OK);
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    // No picture has arrived yet, so the call must fail and also clear the non-null marker.
    EXPECT_EQ(capture->GetStill(&bitmap, 8, 4), E_FAIL);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(capture->IsBusy(), S_FALSE);

    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // The filter sends this event at the end of the stream, after the last sample, so all five
    // frames (0 to 4) have been through Receive.
    EXPECT_EQ(WaitCompletion(5000), EC_COMPLETE);
    EXPECT_EQ(capture->IsBusy(), S_OK);
    // The frames are filled with their numbers: the last one is grey 4.
    for (auto [w, h] : {std::pair{8, 4}, std::pair{33, 17}, std::pair{16, 8}}) {
        ASSERT_EQ(capture->GetStill(&bitmap, w, h), S_OK);
        BITMAP bm{};
        GetObject(bitmap, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, w);
        EXPECT_EQ(bm.bmHeight, h);
        const std::vector<uint32_t> px = testing_support::BitmapPixels(bitmap);
        ASSERT_EQ(px.size(), static_cast<size_t>(w * h));
        // A picture of one flat colour stays the same under any stretching, so every pixel can be
        // compared exactly, even at 33 by 17.
        for (uint32_t p : px) ASSERT_EQ(p, 0x040404u);
        DeleteObject(bitmap);
    }
    // A picture is kept by now, so it is the zero width that is refused.
    EXPECT_EQ(capture->GetStill(&bitmap, 0, 4), E_FAIL);
    EXPECT_EQ(capture->GetStill(nullptr, 8, 4), E_POINTER);
}

TEST_F(StillCapture, TakesRgb24AndRgb32Only) {
    EXPECT_TRUE(FAILED(ConnectSource(MEDIASUBTYPE_YUY2, 1))) << "YUY2";
    // The refused source is still in the graph and is taken out before the next one is added.
    graph->RemoveFilter(source);
    EXPECT_EQ(ConnectSource(MEDIASUBTYPE_RGB24, 2), S_OK) << "RGB24";
}
