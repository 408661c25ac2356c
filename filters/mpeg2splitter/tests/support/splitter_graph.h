#pragma once
// A graph of File Source (Async.) -> splitter -> recording sinks, with the splitter
// module registered; every object must be gone at the end of each test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dshow/streams.h"
#include "mpeg2splitter/mpeg2splitter.h"
#include "support/recording_sink.h"
#include "testing/temp_dir.h"

namespace mpeg2splitter_test {

bool RegisterSplitter();

class SplitterGraph : public testing_support::TempDirTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(RegisterSplitter()); }
    void SetUp() override;
    void TearDown() override;

    // Adds the File Source on `path` and the splitter (with `beforeConnect` run on it),
    // and connects them; the connection's result.
    HRESULT Open(const std::string& path);
    IBaseFilter* Splitter() { return m_splitter; }
    // The splitter's output pins, in order, and their names.
    std::vector<IPin*> Outputs();
    std::vector<std::u16string> OutputNames();
    IPin* Output(const std::u16string& name);
    // A sink connected to the output pin `name` (with `type` when given); null on failure.
    RecordingSink* Sink(const std::u16string& name, const AM_MEDIA_TYPE* type = nullptr);
    // Runs the graph until every sink has its end of stream (false after `ms`).
    bool RunToEnd(DWORD ms = 20000);
    template <class I>
    I* Query(IUnknown* u, REFIID iid) {
        I* p = nullptr;
        if (SUCCEEDED(u->QueryInterface(iid, reinterpret_cast<void**>(&p))) && p) m_others.push_back(p);
        return p;
    }

    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    std::vector<RecordingSink*> sinks;

private:
    LONG m_baseline = 0;
    IBaseFilter* m_source = nullptr;
    IBaseFilter* m_splitter = nullptr;
    std::vector<IPin*> m_pins;
    std::vector<IUnknown*> m_others;
};

}  // namespace mpeg2splitter_test
