// The capture graph builder: pins by category, interfaces up and down the graph, and
// streams rendered through registered filters.
#include <gtest/gtest.h>
#include "dshow/streams.h"
#include "module/test_transform.h"
#include "dshow_test/test_filters.h"
#include "testing/temp_dir.h"

namespace {

using namespace dshow_test;

// Each test starts with a builder tied to a graph that already holds an unconnected source and
// sink. The source gives YUY2 and the sink takes RGB32, so they cannot connect directly. The test
// keeps its own references to both filters, so they outlive the graph and their counts can be
// checked.
class CaptureBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // Must come before the builder and graph are created, or objects that leak from them would
        // be counted into the baseline.
        baseline = CBaseObject::ObjectsActive();
        ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                                   reinterpret_cast<void**>(&builder)),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        ASSERT_EQ(builder->SetFiltergraph(graph), S_OK);
        HRESULT hr = S_OK;
        source = new TestSource(nullptr, MEDIASUBTYPE_YUY2, 3, &hr);
        source->AddRef();
        sink = new TestSink(nullptr, MEDIASUBTYPE_RGB32, &hr);
        sink->AddRef();
        graph->AddFilter(source, u"Capture");
        graph->AddFilter(sink, u"Renderer");
    }
    void TearDown() override {
        // The builder goes first because it holds the graph it was given; the graph's count could
        // not reach zero before that. The filters follow once the graph has dropped them.
        EXPECT_EQ(builder->Release(), 0u);
        EXPECT_EQ(graph->Release(), 0u);
        EXPECT_EQ(source->Release(), 0u);
        EXPECT_EQ(sink->Release(), 0u);
        EXPECT_EQ(CBaseObject::ObjectsActive(), baseline);
        CoUninitialize();
    }
    LONG baseline = 0;
    ICaptureGraphBuilder2* builder = nullptr;
    IGraphBuilder* graph = nullptr;
    TestSource* source = nullptr;
    TestSink* sink = nullptr;
};

TEST_F(CaptureBuilderTest, FindPinByCategoryTypeAndConnection) {
    IPin* pin = nullptr;
    // TRUE accepts only unconnected pins, and the 0 after it is a zero-based index among the
    // matches. The later call with index 1 fails because the source has a single output pin.
    ASSERT_EQ(builder->FindPin(static_cast<IBaseFilter*>(source), PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE,
                               &MEDIATYPE_Video, TRUE, 0, &pin),
              S_OK);
    pin->Release();
    EXPECT_EQ(builder->FindPin(static_cast<IBaseFilter*>(source), PINDIR_OUTPUT, &PIN_CATEGORY_PREVIEW, nullptr, FALSE,
                               0, &pin),
              E_FAIL);
    EXPECT_EQ(
        builder->FindPin(static_cast<IBaseFilter*>(source), PINDIR_OUTPUT, nullptr, &MEDIATYPE_Audio, FALSE, 0, &pin),
        E_FAIL);
    EXPECT_EQ(builder->FindPin(static_cast<IBaseFilter*>(source), PINDIR_OUTPUT, nullptr, nullptr, FALSE, 1, &pin),
              E_FAIL);
    EXPECT_EQ(builder->FindPin(static_cast<IBaseFilter*>(sink), PINDIR_INPUT, nullptr, nullptr, TRUE, 0, &pin), S_OK);
    pin->Release();
}

TEST_F(CaptureBuilderTest, RenderStreamThroughTheRegisteredTransform) {
    // Registration makes the YUY2 to RGB32 transform available to the graph, which needs it to
    // join the two filters. The null passed to RenderStream names no intermediate filter, so the
    // graph has to pick the transform by itself.
    ASSERT_TRUE(testing_support::RegisterModule("DShowTestTransform.so"));
    ASSERT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, static_cast<IBaseFilter*>(source), nullptr,
                                    sink),
              S_OK);
    // The capture pin is taken now: a second capture stream finds no free pin.
    EXPECT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, static_cast<IBaseFilter*>(source), nullptr,
                                    sink),
              E_FAIL);

    // Interfaces are found on the capture pin, upstream and downstream.
    IKsPropertySet* props = nullptr;
    ASSERT_EQ(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, source, IID_IKsPropertySet,
                                     reinterpret_cast<void**>(&props)),
              S_OK);
    props->Release();
    // Starting from the sink, the search has to pass back through the transform to reach the
    // source's pin. The same search downstream finds nothing, as no filter follows the sink.
    ASSERT_EQ(builder->FindInterface(&LOOK_UPSTREAM_ONLY, nullptr, sink, IID_IKsPropertySet,
                                     reinterpret_cast<void**>(&props)),
              S_OK);
    props->Release();
    EXPECT_EQ(builder->FindInterface(&LOOK_DOWNSTREAM_ONLY, nullptr, sink, IID_IKsPropertySet,
                                     reinterpret_cast<void**>(&props)),
              E_NOINTERFACE);
    IMemInputPin* input = nullptr;
    // The source has no input pin of its own, so this interface must come from a filter further
    // down.
    ASSERT_EQ(builder->FindInterface(&LOOK_DOWNSTREAM_ONLY, nullptr, source, IID_IMemInputPin,
                                     reinterpret_cast<void**>(&input)),
              S_OK);
    input->Release();

    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    IMediaEvent* events = nullptr;
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    ASSERT_EQ(control->Run(), S_OK);
    LONG code = 0;
    EXPECT_EQ(events->WaitForCompletion(5000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    control->Stop();
    events->Release();
    control->Release();
    // The frames are added on a streaming thread, so they are read under the sink's lock. The
    // guard ends with the test body, before TearDown releases the sink that owns the lock.
    std::lock_guard<std::mutex> guard(sink->lock);
    // One frame for each of the three the source was created to send.
    EXPECT_EQ(sink->frames.size(), 3u);
}

TEST_F(CaptureBuilderTest, PreviewWithoutPreviewPinUsesTheCapturePin) {
    HRESULT hr = S_OK;
    // This sink takes YUY2, so it can connect to the source without a transform.
    auto* yuvSink = new TestSink(nullptr, MEDIASUBTYPE_YUY2, &hr);
    yuvSink->AddRef();
    graph->AddFilter(yuvSink, u"Preview");
    // VFW_S_NOPREVIEWPIN is a success code: the stream was rendered, but from the capture pin.
    // Callers must not treat anything other than S_OK as a failure.
    EXPECT_EQ(builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, static_cast<IBaseFilter*>(source), nullptr,
                                    yuvSink),
              VFW_S_NOPREVIEWPIN);
    // The graph holds a reference to each filter added to it, so the sink has to be removed before
    // its own Release can return zero.
    graph->RemoveFilter(yuvSink);
    EXPECT_EQ(yuvSink->Release(), 0u);
}

TEST_F(CaptureBuilderTest, OlderInterfaceOnTheSameObject) {
    ICaptureGraphBuilder* v1 = nullptr;
    ASSERT_EQ(builder->QueryInterface(IID_ICaptureGraphBuilder, reinterpret_cast<void**>(&v1)), S_OK);
    // GetFiltergraph returns the very graph set through the newer interface, with a reference that
    // the caller must release.
    IGraphBuilder* same = nullptr;
    ASSERT_EQ(v1->GetFiltergraph(&same), S_OK);
    EXPECT_EQ(same, graph);
    same->Release();
    IKsPropertySet* props = nullptr;
    // The older FindInterface takes no media type, so the category alone selects the pin.
    ASSERT_EQ(v1->FindInterface(&PIN_CATEGORY_CAPTURE, source, IID_IKsPropertySet, reinterpret_cast<void**>(&props)),
              S_OK);
    props->Release();
    // v1 counts on the same object as builder, and keeping it would make the builder's final
    // Release in TearDown nonzero.
    v1->Release();
}

}  // namespace
