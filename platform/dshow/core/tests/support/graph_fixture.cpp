/*
 * Builds a filter graph around a test and takes it apart again, failing the test when a reference
 * or object is left over. SetUp notes the count of live base-class objects and creates the graph;
 * Create and Connect fill it, and Pin puts what it finds in `others`. TearDown lets go in a fixed
 * order, borrowed interfaces first, then the graph, then the filters, so that the graph and the
 * filters can be expected to reach a count of zero.
 */
#include "dshow_test/graph_fixture.h"

#include "dshow_test/test_filters.h"

namespace dshow_test {

void GraphTest::SetUp() {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    baseline = CBaseObject::ObjectsActive();
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(&graph)));
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events));
}

// Leaves the fixture empty, so that a test may tear down and set up again.
void GraphTest::TearDown() {
    if (control) control->Stop();
    for (IUnknown* u : others) u->Release();
    others.clear();
    if (events) events->Release();
    if (control) control->Release();
    events = nullptr;
    control = nullptr;
    if (graph) {
        EXPECT_EQ(0u, graph->Release());
    }
    graph = nullptr;
    // The graph's own references went with it, so the one kept in `filters` must be the last.
    for (IBaseFilter* f : filters) EXPECT_EQ(0u, f->Release());
    filters.clear();
    EXPECT_EQ(baseline, CBaseObject::ObjectsActive());
    CoUninitialize();
}

IBaseFilter* GraphTest::Create(REFCLSID clsid, const char16_t* name) {
    IBaseFilter* f = nullptr;
    EXPECT_EQ(S_OK,
              CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&f)));
    if (!f) return nullptr;
    filters.push_back(f);
    EXPECT_EQ(S_OK, graph->AddFilter(f, name));
    return f;
}

IPin* GraphTest::Pin(IBaseFilter* filter, PIN_DIRECTION dir) {
    IPin* found = PinOf(filter, dir);
    if (found) others.push_back(found);
    return found;
}

HRESULT GraphTest::Connect(IBaseFilter* from, IBaseFilter* to) {
    IPin* out = Pin(from, PINDIR_OUTPUT);
    IPin* in = Pin(to, PINDIR_INPUT);
    if (!out || !in) return E_FAIL;
    return graph->ConnectDirect(out, in, nullptr);
}

LONG GraphTest::WaitCompletion(LONG ms) {
    LONG code = 0;
    events->WaitForCompletion(ms, &code);
    return code;
}

}  // namespace dshow_test
