// KV Invert in a real graph: the picture arrives inverted, in its own format and size.
#include "invert/invert.h"
#include <gtest/gtest.h>
#include <vector>
#include "dshow/streams.h"
#include "dshow_test/graph_fixture.h"
#include "dshow_test/test_filters.h"
#include "testing/temp_dir.h"

namespace {

using namespace dshow_test;

class InvertGraphTest : public GraphTest {
protected:
    // The module is registered before Create, which finds the filter by its class identifier.
    void SetUp() override {
        ASSERT_TRUE(testing_support::RegisterModule("KVInvert.so"));
        GraphTest::SetUp();
        invert = Create(CLSID_KVInvert, u"KV Invert");
        ASSERT_NE(invert, nullptr);
    }

    IBaseFilter* invert = nullptr;
};

TEST_F(InvertGraphTest, EveryByteOfEveryFrameIsInverted) {
    HRESULT hr = S_OK;
    auto* source = Add(new TestSource(nullptr, MEDIASUBTYPE_YUY2, 4, &hr), u"Source");
    auto* sink = Add(new TestSink(nullptr, MEDIASUBTYPE_YUY2, &hr), u"Sink");
    // The input is connected first because the filter has no output type to offer until then.
    ASSERT_EQ(Connect(source, invert), S_OK);
    ASSERT_EQ(Connect(invert, sink), S_OK);

    AM_MEDIA_TYPE mt{};
    ASSERT_EQ(Pin(sink, PINDIR_INPUT)->ConnectionMediaType(&mt), S_OK);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat);
    EXPECT_EQ(vih->bmiHeader.biWidth, kWidth);
    EXPECT_EQ(vih->bmiHeader.biHeight, kHeight);
    // Frees the format block that vih points into, so the size checks have to come before it.
    FreeMediaType(mt);

    ASSERT_TRUE(SUCCEEDED(control->Run()));
    EXPECT_EQ(WaitCompletion(5000), EC_COMPLETE);
    control->Stop();
    // Samples arrive on the streaming thread, so the sink's records are read under its lock.
    std::lock_guard<std::mutex> guard(sink->lock);
    // One value per frame: 255 - 0 = 255 for the first down to 255 - 3 = 252 for the fourth.
    EXPECT_EQ(sink->frames, (std::vector<BYTE>{255, 254, 253, 252}));
    // YUY2 takes two bytes per pixel; the full length shows that no part of the picture was cut
    // off.
    ASSERT_EQ(static_cast<LONG>(sink->lastSample.size()), kWidth * kHeight * 2);
    for (BYTE b : sink->lastSample) EXPECT_EQ(b, 252);
}

TEST_F(InvertGraphTest, OneVideoInputAndOneOutput) {
    IPin* in = Pin(invert, PINDIR_INPUT);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(Pin(invert, PINDIR_OUTPUT), nullptr);
    // Index 1 asks for a second pin in that direction, which must not exist.
    EXPECT_EQ(PinOf(invert, PINDIR_INPUT, 1), nullptr);
    EXPECT_EQ(PinOf(invert, PINDIR_OUTPUT, 1), nullptr);
    CMediaType rgb = VideoType(MEDIASUBTYPE_RGB32);
    EXPECT_EQ(in->QueryAccept(&rgb), S_OK);
    CMediaType audio;
    audio.SetType(&MEDIATYPE_Audio);
    audio.SetSubtype(&MEDIASUBTYPE_PCM);
    // Any refusal will do, so the exact code is left open.
    EXPECT_NE(in->QueryAccept(&audio), S_OK);
}

}  // namespace
