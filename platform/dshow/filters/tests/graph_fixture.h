#pragma once
// A filter graph for the system filter tests: create filters, connect pins, run to the end.
#include <gtest/gtest.h>
#include <string>
#include "dshow/filters.h"
#include "dshow/streams.h"
#include "dshow_test/graph_fixture.h"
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

// The shared graph fixture with the system filters registered, and the forms these
// tests call.
class GraphTest : public dshow_test::GraphTest {
protected:
    void SetUp() override;

    // A filter created by CLSID through CoCreateInstance and added to the graph.
    IBaseFilter* AddByClsid(REFCLSID clsid, const char16_t* name) { return Create(clsid, name); }
    using dshow_test::GraphTest::Connect;
    // Connects pin index `out` of `from` to input `in` of `to`, directly.
    HRESULT Connect(IBaseFilter* from, int out, IBaseFilter* to, int in = 0);
    // Runs the graph and waits for completion; returns the event code (0: timed out).
    LONG RunToEnd(DWORD timeoutMs = 10000);
    void Stop() { control->Stop(); }
    int PinCount(IBaseFilter* filter, PIN_DIRECTION dir);
};

}  // namespace dshow_filters_test
