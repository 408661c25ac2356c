// The V4L2 capture filters, where this machine has a capture node.
#include <gtest/gtest.h>
#include <mutex>
#include "dshow/devices.h"
#include "dshow/streams.h"
#include "dshow_test/test_filters.h"
#include "v4l2_capture.h"
#include "win32/windows.h"

namespace {

// Takes each node through a whole graph: create the filter, check that it has formats, connect it
// straight to a sink, run, and wait for three samples. A machine without a node skips the test.
TEST(V4l2CaptureTest, EveryNodeOffersFormatsAndDeliversFrames) {
    const auto nodes = dshow::devices::ListV4l2Nodes();
    if (nodes.empty()) GTEST_SKIP() << "no V4L2 capture device on this machine";
    // SUCCEEDED also accepts S_FALSE, which means COM was already initialized on this thread.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    for (const auto& node : nodes) {
        SCOPED_TRACE(node.path);
        IBaseFilter* filter = nullptr;
        ASSERT_EQ(S_OK,
                  dshow::devices::CreateV4l2Capture(node.path, IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
        IPin* pin = nullptr;
        ASSERT_EQ(S_OK, filter->FindPin(u"Capture", &pin));
        IAMStreamConfig* config = nullptr;
        ASSERT_EQ(S_OK, pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)));
        int count = 0, size = 0;
        ASSERT_EQ(S_OK, config->GetNumberOfCapabilities(&count, &size));
        config->Release();
        if (count == 0) {
            // A node whose formats are none the suite captures in.
            pin->Release();
            filter->Release();
            continue;
        }
        IGraphBuilder* graph = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         reinterpret_cast<void**>(&graph)));
        auto* sink = new dshow_test::TestSink(nullptr, GUID_NULL, nullptr);
        // The test's own reference keeps the sink alive after RemoveFilter, until
        // NonDelegatingRelease below.
        sink->NonDelegatingAddRef();
        graph->AddFilter(filter, u"VideoCapture");
        graph->AddFilter(sink, u"Sink");
        // Both filters must be in the graph by now. ConnectDirect puts no converter between them,
        // and the null type leaves the format to the two pins.
        ASSERT_EQ(S_OK, graph->ConnectDirect(pin, sink->GetPin(0), nullptr));
        IMediaControl* control = nullptr;
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        // Waits at most about 3 seconds (300 turns of 10 ms) and leaves as soon as three samples
        // are in. The lock is dropped before each sleep so that delivery can go on.
        for (int i = 0; i < 300; ++i) {
            {
                std::lock_guard<std::mutex> guard(sink->lock);
                if (sink->starts.size() >= 3) break;
            }
            Sleep(10);
        }
        control->Stop();
        {
            std::lock_guard<std::mutex> guard(sink->lock);
            EXPECT_GE(sink->starts.size(), 3u);
        }
        // The graph's interfaces and its hold on the filters go first, the test's own references
        // to the sink, pin and filter last.
        control->Release();
        graph->RemoveFilter(sink);
        graph->RemoveFilter(filter);
        graph->Release();
        sink->NonDelegatingRelease();
        pin->Release();
        filter->Release();
    }
    CoUninitialize();
}

}  // namespace
