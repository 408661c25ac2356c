#pragma once
// A graph for the tests of filters: the filters and interfaces a test takes are released
// at the end, checking that no DirectShow object outlives the test.
#include <gtest/gtest.h>

#include <vector>

#include "dshow/streams.h"

namespace dshow_test {

// A graph whose filters and interfaces are released at the end, checking that no
// DirectShow object outlives the test.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a filter of ours (the fixture keeps a reference).
    template <class Filter>
    Filter* Add(Filter* filter, const char16_t* name) {
        filter->AddRef();
        filters.push_back(filter);
        EXPECT_EQ(S_OK, graph->AddFilter(filter, name));
        return filter;
    }
    // Creates a filter by CLSID and adds it.
    IBaseFilter* Create(REFCLSID clsid, const char16_t* name);
    template <class I>
    I* Query(IUnknown* u, REFIID iid) {
        I* p = nullptr;
        if (SUCCEEDED(u->QueryInterface(iid, reinterpret_cast<void**>(&p))) && p) others.push_back(p);
        return p;
    }
    IPin* Pin(IBaseFilter* filter, PIN_DIRECTION dir);
    HRESULT Connect(IBaseFilter* from, IBaseFilter* to);
    LONG WaitCompletion(LONG ms = 10000);

    LONG baseline = 0;
    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IMediaEventEx* events = nullptr;
    std::vector<IBaseFilter*> filters;
    std::vector<IUnknown*> others;
};

}  // namespace dshow_test
