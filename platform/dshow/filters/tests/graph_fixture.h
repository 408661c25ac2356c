#pragma once
// A filter graph for the system filter tests: create filters, connect pins, run to the end.
#include <gtest/gtest.h>
#include <string>
#include "dshow/filters.h"
#include "dshow/streams.h"
#include "dshow_test/test_filters.h"

namespace dshow_filters_test {

// One reference to a COM object, released when the holder goes.
template <typename T>
struct Ptr {
    T* p = nullptr;
    Ptr() = default;
    Ptr(const Ptr&) = delete;
    ~Ptr() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
    void** out() { return reinterpret_cast<void**>(&p); }
};

// The name of pin `index` of that direction; empty when there is no such pin.
std::u16string PinName(IBaseFilter* filter, PIN_DIRECTION dir, int index);

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A filter created by CLSID through CoCreateInstance and added to the graph.
    IBaseFilter* AddByClsid(REFCLSID clsid, const char16_t* name);
    void Add(IBaseFilter* filter, const char16_t* name);
    // Connects pin index `out` of `from` to input `in` of `to`, directly.
    HRESULT Connect(IBaseFilter* from, int out, IBaseFilter* to, int in = 0);
    // Runs the graph and waits for completion; returns the event code (0: timed out).
    LONG RunToEnd(DWORD timeoutMs = 10000);
    void Stop();
    int PinCount(IBaseFilter* filter, PIN_DIRECTION dir);

    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;

private:
    std::vector<IBaseFilter*> m_held;
};

}  // namespace dshow_filters_test
