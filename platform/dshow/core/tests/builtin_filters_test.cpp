// Filters registered by the process's own libraries take part like registered modules.
#include <gtest/gtest.h>
#include "dshow/graph.h"
#include "dshow/streams.h"
#include "dshow_test/test_filters.h"

namespace {

using namespace dshow_test;

// The three tables point to one another: filter to pins, pins to types. At namespace scope they
// last as long as the process, so the pointers stay valid after registration. The YUY2 type
// matches the test source's output, which lets the graph choose this filter.
const AMOVIESETUP_MEDIATYPE kYuy2[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2}};
const AMOVIESETUP_PIN kRendererPins[] = {{u"Input", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, kYuy2}};
const AMOVIESETUP_FILTER kRenderer = {&CLSID_TestSink, u"Built-in renderer", MERIT_NORMAL, 1, kRendererPins};

// The object starts with a count of zero, so a temporary reference is held around the query. If
// the query succeeds the caller's reference remains; if it fails, the release destroys the object.
HRESULT CreateRenderer(LPUNKNOWN outer, REFIID riid, void** ppv) {
    HRESULT hr = S_OK;
    auto* sink = new TestSink(outer, MEDIASUBTYPE_YUY2, &hr);
    sink->NonDelegatingAddRef();
    hr = sink->NonDelegatingQueryInterface(riid, ppv);
    sink->NonDelegatingRelease();
    return hr;
}

TEST(BuiltinFilters, RenderFindsTheBuiltinRenderer) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // Taken before any filter or graph exists, so that the comparison further down reveals an
    // object left alive.
    LONG baseline = CBaseObject::ObjectsActive();
    ASSERT_EQ(dshow::RegisterBuiltinFilter(&kRenderer, &CreateRenderer), S_OK);

    IBaseFilter* direct = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_TestSink, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&direct)),
              S_OK);
    EXPECT_EQ(direct->Release(), 0u);

    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    HRESULT hr = S_OK;
    auto* source = new TestSource(nullptr, MEDIASUBTYPE_YUY2, 4, &hr);
    source->AddRef();
    graph->AddFilter(source, u"Source");
    IPin* out = PinOf(source, PINDIR_OUTPUT);
    // The graph holds only the source, so rendering its pin can succeed only by finding the
    // renderer through its registration.
    ASSERT_EQ(graph->Render(out), S_OK);
    IBaseFilter* renderer = nullptr;
    ASSERT_EQ(graph->FindFilterByName(u"Built-in renderer", &renderer), S_OK);
    renderer->Release();

    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    IMediaEvent* events = nullptr;
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    ASSERT_EQ(control->Run(), S_OK);
    LONG code = 0;
    // The wait is limited to five seconds, so a stalled stream fails the test and does not hang
    // it.
    EXPECT_EQ(events->WaitForCompletion(5000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    control->Stop();
    events->Release();
    control->Release();
    out->Release();
    // The graph's count reaches zero only because the control and event interfaces, both
    // references to the graph, were released first. The source then has just the test's own
    // reference left.
    EXPECT_EQ(graph->Release(), 0u);
    EXPECT_EQ(source->Release(), 0u);
    EXPECT_EQ(CBaseObject::ObjectsActive(), baseline);

    // The device enumerator lists it in its category.
    ICreateDevEnum* devEnum = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                               reinterpret_cast<void**>(&devEnum)),
              S_OK);
    IEnumMoniker* e = nullptr;
    ASSERT_EQ(devEnum->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &e, 0), S_OK);
    IMoniker* m = nullptr;
    ASSERT_EQ(e->Next(1, &m, nullptr), S_OK);
    m->Release();
    e->Release();
    devEnum->Release();
    CoUninitialize();
}

}  // namespace
