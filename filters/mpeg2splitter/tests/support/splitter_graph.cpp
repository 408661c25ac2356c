/*
 * Sets up a filter graph around the splitter for each test and checks on the way out that nothing
 * leaked. A test calls Open to connect a source, Sink for each output it wants to record, then
 * RunToEnd. Pins, interfaces and sinks handed out stay owned by the fixture, which releases them
 * in TearDown and expects the final reference counts to be zero.
 */
#include "support/splitter_graph.h"

#include "dshow/filters.h"
#include "dshow_test/test_filters.h"

namespace mpeg2splitter_test {

bool RegisterSplitter() { return testing_support::RegisterModule("kvmpeg2splitter.so"); }

void SplitterGraph::SetUp() {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    dshow::RegisterSystemFilters();
    // Taken after the system filters are registered and before the graph is created, so TearDown
    // compares against the count without this test's objects.
    m_baseline = CBaseObject::ObjectsActive();
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                     reinterpret_cast<void**>(&graph)));
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Mpeg2Splitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     reinterpret_cast<void**>(&m_splitter)));
    ASSERT_EQ(S_OK, graph->AddFilter(m_splitter, u"kvmpeg2splitter"));
}

// The order matters: streaming stops first, then held samples, pins and queried interfaces are
// released, then the graph. The graph's own references to the filters go with it, so only then can
// the source, the splitter and the sinks each reach zero.
void SplitterGraph::TearDown() {
    if (control) control->Stop();
    for (RecordingSink* s : sinks) s->ReleaseHeld();
    for (IPin* p : m_pins) p->Release();
    for (IUnknown* u : m_others) u->Release();
    if (control) control->Release();
    if (graph) {
        EXPECT_EQ(0u, graph->Release());
    }
    if (m_source) {
        EXPECT_EQ(0u, m_source->Release());
    }
    if (m_splitter) {
        EXPECT_EQ(0u, m_splitter->Release());
    }
    for (RecordingSink* s : sinks) EXPECT_EQ(0u, s->Release());
    EXPECT_EQ(m_baseline, CBaseObject::ObjectsActive());
    CoUninitialize();
    graph = nullptr;
    control = nullptr;
    m_source = m_splitter = nullptr;
    sinks.clear();
    m_pins.clear();
    m_others.clear();
}

// Call this once per test, as `m_source` keeps a single reference for TearDown. The path is
// widened byte by byte, so it must be plain ASCII.
HRESULT SplitterGraph::Open(const std::string& path) {
    HRESULT hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&m_source));
    if (FAILED(hr)) return hr;
    graph->AddFilter(m_source, u"File Source");
    IFileSourceFilter* load = nullptr;
    m_source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
    std::u16string name(path.begin(), path.end());
    hr = load->Load(name.c_str(), nullptr);
    load->Release();
    if (FAILED(hr)) return hr;
    IPin* out = dshow_test::PinOf(m_source, PINDIR_OUTPUT);
    IPin* in = dshow_test::PinOf(m_splitter, PINDIR_INPUT);
    hr = graph->ConnectDirect(out, in, nullptr);
    out->Release();
    in->Release();
    return hr;
}

// The enumerator's reference on each output pin passes to `m_pins`, so callers must not release
// what they get. Every call adds another reference per pin, and TearDown releases them all.
std::vector<IPin*> SplitterGraph::Outputs() {
    std::vector<IPin*> outputs;
    IEnumPins* pins = nullptr;
    m_splitter->EnumPins(&pins);
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d == PINDIR_OUTPUT) {
            outputs.push_back(pin);
            m_pins.push_back(pin);
        } else {
            pin->Release();
        }
    }
    pins->Release();
    return outputs;
}

std::vector<std::u16string> SplitterGraph::OutputNames() {
    std::vector<std::u16string> names;
    for (IPin* p : Outputs()) {
        PIN_INFO info{};
        p->QueryPinInfo(&info);
        // QueryPinInfo adds a reference to the filter; kept, it would stop the splitter's count
        // from reaching zero in TearDown.
        if (info.pFilter) info.pFilter->Release();
        names.emplace_back(info.achName);
    }
    return names;
}

IPin* SplitterGraph::Output(const std::u16string& name) {
    for (IPin* p : Outputs()) {
        PIN_INFO info{};
        p->QueryPinInfo(&info);
        if (info.pFilter) info.pFilter->Release();
        if (name == info.achName) return p;
    }
    return nullptr;
}

RecordingSink* SplitterGraph::Sink(const std::u16string& name, const AM_MEDIA_TYPE* type) {
    IPin* out = Output(name);
    if (!out) return nullptr;
    auto* sink = new RecordingSink();
    // Base filters start with a count of zero, so this reference is the fixture's own. The sink is
    // stored before connecting, which lets TearDown release it even when the connection fails and
    // null is returned.
    sink->AddRef();
    sinks.push_back(sink);
    graph->AddFilter(sink, (u"Sink " + name).c_str());
    return SUCCEEDED(graph->ConnectDirect(out, sink->Input(), type)) ? sink : nullptr;
}

bool SplitterGraph::RunToEnd(DWORD ms) {
    // Clearing resets each `ended` event, so an end of stream from an earlier run can't be
    // mistaken for this one.
    for (RecordingSink* s : sinks) s->Clear();
    if (FAILED(control->Run())) return false;
    // The timeout applies to each sink in turn: two sinks at 20000 ms may wait up to 40 s in all.
    // The graph is left running either way.
    for (RecordingSink* s : sinks)
        if (!s->WaitForEnd(ms)) return false;
    return true;
}

}  // namespace mpeg2splitter_test
