// KV Invert in a real graph: the picture arrives inverted, in its own format and size.
#include "invert/invert.h"
#include <gtest/gtest.h>
#include <vector>
#include "dshow/streams.h"
#include "dshow_test/test_filters.h"
#include "testing/temp_dir.h"

namespace {

using namespace dshow_test;

class InvertGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::RegisterModule("KVInvert.so"));
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events));
        ASSERT_EQ(CoCreateInstance(CLSID_KVInvert, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&invert)),
                  S_OK);
        ASSERT_EQ(graph->AddFilter(invert, u"KV Invert"), S_OK);
    }
    void TearDown() override {
        if (control) {
            control->Stop();
            control->Release();
        }
        for (IPin* p : pins) p->Release();
        if (events) events->Release();
        if (graph) {
            EXPECT_EQ(graph->Release(), 0u);
        }
        for (IBaseFilter* f : owned) {
            EXPECT_EQ(f->Release(), 0u);
        }
        CoUninitialize();
    }
    IPin* Pin(IBaseFilter* f, PIN_DIRECTION dir) {
        IPin* p = PinOf(f, dir, 0);
        if (p) pins.push_back(p);
        return p;
    }

    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IMediaEventEx* events = nullptr;
    IBaseFilter* invert = nullptr;
    std::vector<IBaseFilter*> owned;
    std::vector<IPin*> pins;
};

TEST_F(InvertGraphTest, EveryByteOfEveryFrameIsInverted) {
    HRESULT hr = S_OK;
    auto* source = new TestSource(nullptr, MEDIASUBTYPE_YUY2, 4, &hr);
    auto* sink = new TestSink(nullptr, MEDIASUBTYPE_YUY2, &hr);
    source->AddRef();
    sink->AddRef();
    owned = {invert, source, sink};
    ASSERT_EQ(graph->AddFilter(source, u"Source"), S_OK);
    ASSERT_EQ(graph->AddFilter(sink, u"Sink"), S_OK);
    ASSERT_EQ(graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(invert, PINDIR_INPUT), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(Pin(invert, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr), S_OK);

    AM_MEDIA_TYPE mt{};
    ASSERT_EQ(pins.back()->ConnectionMediaType(&mt), S_OK);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat);
    EXPECT_EQ(vih->bmiHeader.biWidth, kWidth);
    EXPECT_EQ(vih->bmiHeader.biHeight, kHeight);
    FreeMediaType(mt);

    ASSERT_TRUE(SUCCEEDED(control->Run()));
    LONG code = 0;
    events->WaitForCompletion(5000, &code);
    EXPECT_EQ(code, EC_COMPLETE);
    control->Stop();
    std::lock_guard<std::mutex> guard(sink->lock);
    EXPECT_EQ(sink->frames, (std::vector<BYTE>{255, 254, 253, 252}));
    ASSERT_EQ(static_cast<LONG>(sink->lastSample.size()), kWidth * kHeight * 2);
    for (BYTE b : sink->lastSample) EXPECT_EQ(b, 252);
}

TEST_F(InvertGraphTest, OneVideoInputAndOneOutput) {
    owned = {invert};
    IPin* in = Pin(invert, PINDIR_INPUT);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(Pin(invert, PINDIR_OUTPUT), nullptr);
    EXPECT_EQ(PinOf(invert, PINDIR_INPUT, 1), nullptr);
    EXPECT_EQ(PinOf(invert, PINDIR_OUTPUT, 1), nullptr);
    CMediaType rgb = VideoType(MEDIASUBTYPE_RGB32);
    EXPECT_EQ(in->QueryAccept(&rgb), S_OK);
    CMediaType audio;
    audio.SetType(&MEDIATYPE_Audio);
    audio.SetSubtype(&MEDIASUBTYPE_PCM);
    EXPECT_NE(in->QueryAccept(&audio), S_OK);
}

}  // namespace
