#include "graph_fixture.h"

namespace dshow_filters_test {

using dshow_test::PinOf;

std::u16string PinName(IBaseFilter* filter, PIN_DIRECTION dir, int index) {
    IPin* pin = PinOf(filter, dir, index);
    if (!pin) return u"";
    PIN_INFO info{};
    pin->QueryPinInfo(&info);
    if (info.pFilter) info.pFilter->Release();
    pin->Release();
    return info.achName;
}

void GraphTest::SetUp() {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(dshow::RegisterSystemFilters(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
}

void GraphTest::TearDown() {
    if (control) control->Stop();
    for (IBaseFilter* f : m_held) f->Release();
    m_held.clear();
    if (events) events->Release();
    if (control) control->Release();
    if (graph) graph->Release();
    CoUninitialize();
}

IBaseFilter* GraphTest::AddByClsid(REFCLSID clsid, const char16_t* name) {
    IBaseFilter* filter = nullptr;
    HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    EXPECT_EQ(hr, S_OK);
    if (FAILED(hr)) return nullptr;
    EXPECT_EQ(graph->AddFilter(filter, name), S_OK);
    m_held.push_back(filter);
    return filter;
}

void GraphTest::Add(IBaseFilter* filter, const char16_t* name) {
    filter->AddRef();
    m_held.push_back(filter);
    EXPECT_EQ(graph->AddFilter(filter, name), S_OK);
}

HRESULT GraphTest::Connect(IBaseFilter* from, int out, IBaseFilter* to, int in) {
    IPin* o = PinOf(from, PINDIR_OUTPUT, out);
    IPin* i = PinOf(to, PINDIR_INPUT, in);
    HRESULT hr = (o && i) ? graph->ConnectDirect(o, i, nullptr) : E_FAIL;
    if (o) o->Release();
    if (i) i->Release();
    return hr;
}

LONG GraphTest::RunToEnd(DWORD timeoutMs) {
    if (control->Run() == E_FAIL) return 0;
    LONG code = 0;
    if (events->WaitForCompletion(static_cast<LONG>(timeoutMs), &code) != S_OK) return 0;
    return code;
}

void GraphTest::Stop() { control->Stop(); }

int GraphTest::PinCount(IBaseFilter* filter, PIN_DIRECTION dir) {
    int n = 0;
    while (IPin* p = PinOf(filter, dir, n)) {
        p->Release();
        ++n;
    }
    return n;
}

}  // namespace dshow_filters_test
