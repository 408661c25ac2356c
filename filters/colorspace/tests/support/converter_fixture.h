#pragma once
// A graph with the converter module registered and a way to build
// source -> converter -> sink; every object must be gone at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "colorspace/colorspace.h"
#include "dshow/streams.h"
#include "dshow_test/test_filters.h"
#include "testing/temp_dir.h"

namespace colorspace_test {

inline bool RegisterConverter(bool unregister = false) {
    std::string command = "'" + testing_support::BinDir() + "/regsvr32' /s " + (unregister ? "/u " : "") + "'" +
                          testing_support::BinDir() + "/KVColorSpaceConverter.so'";
    return std::system(command.c_str()) == 0;
}

class ConverterGraph : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(RegisterConverter()); }

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        baseline = CBaseObject::ObjectsActive();
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         reinterpret_cast<void**>(&graph)));
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events));
        graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    }

    void TearDown() override {
        if (control) control->Stop();
        for (IPin* p : pins) p->Release();
        for (IUnknown* u : others) u->Release();
        if (seeking) seeking->Release();
        if (events) events->Release();
        if (control) control->Release();
        if (graph) {
            EXPECT_EQ(0u, graph->Release());
        }
        for (IBaseFilter* f : filters) EXPECT_EQ(0u, f->Release());
        EXPECT_EQ(baseline, CBaseObject::ObjectsActive());
        CoUninitialize();
    }

    template <class Filter>
    Filter* Add(Filter* filter, const char16_t* name) {
        filter->AddRef();
        filters.push_back(filter);
        EXPECT_EQ(S_OK, graph->AddFilter(filter, name));
        return filter;
    }

    IBaseFilter* AddConverter() {
        IBaseFilter* f = nullptr;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_KVColorSpaceConverter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reinterpret_cast<void**>(&f)));
        if (!f) return nullptr;
        filters.push_back(f);
        EXPECT_EQ(S_OK, graph->AddFilter(f, u"KV Color Space Converter"));
        return f;
    }

    template <class I>
    I* Query(IUnknown* u, REFIID iid) {
        I* p = nullptr;
        if (SUCCEEDED(u->QueryInterface(iid, reinterpret_cast<void**>(&p))) && p) others.push_back(p);
        return p;
    }

    IPin* Pin(IBaseFilter* f, PIN_DIRECTION dir) {
        IPin* p = dshow_test::PinOf(f, dir);
        if (p) pins.push_back(p);
        return p;
    }

    LONG WaitCompletion(LONG ms = 5000) {
        LONG code = 0;
        events->WaitForCompletion(ms, &code);
        return code;
    }

    LONG baseline = 0;
    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IMediaEventEx* events = nullptr;
    IMediaSeeking* seeking = nullptr;
    std::vector<IBaseFilter*> filters;
    std::vector<IPin*> pins;
    std::vector<IUnknown*> others;
};

}  // namespace colorspace_test
