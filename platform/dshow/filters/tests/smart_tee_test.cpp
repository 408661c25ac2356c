// Smart Tee in real graphs: the capture output passes every sample with its times, the
// preview output sends untimed copies and drops frames while its downstream is late.
#include <chrono>
#include "graph_fixture.h"

namespace {

using namespace dshow_test;
using dshow_filters_test::GraphTest;
using dshow_filters_test::PinName;

// A sink that records, per sample, its first byte and whether it carried times.
class TimeSink : public CBaseFilter {
public:
    class Pin : public CBaseInputPin {
    public:
        // The pin works under the filter's own lock, m_lock, and not under the public lock that
        // guards the recorded lists.
        Pin(TimeSink* sink, HRESULT* phr)
            : CBaseInputPin("Time sink input", sink, &sink->m_lock, phr, u"In"), m_sink(sink) {}
        // Only the major type is looked at, so the sink takes whatever video format the tee passes
        // on.
        HRESULT CheckMediaType(const CMediaType* pmt) override {
            return pmt->majortype == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
        }
        STDMETHODIMP Receive(IMediaSample* sample) override {
            // The base class decides first whether the sample may be taken. If it answers anything
            // but S_OK, as while stopped or flushing, that answer goes back upstream and nothing
            // is recorded.
            HRESULT hr = CBaseInputPin::Receive(sample);
            if (hr != S_OK) return hr;
            BYTE* data = nullptr;
            sample->GetPointer(&data);
            REFERENCE_TIME start = 0, stop = 0;
            // Only the code for missing times counts as untimed. A sample with a start but no stop
            // time still counts as timed.
            bool timed = sample->GetTime(&start, &stop) != VFW_E_SAMPLE_TIME_NOT_SET;
            {
                // The guard covers just the two additions and ends before the delay, so a test can
                // read the lists while a slow sink sleeps.
                std::lock_guard<std::mutex> guard(m_sink->lock);
                m_sink->frames.push_back(data[0]);
                m_sink->timed.push_back(timed);
            }
            // The sleep holds the thread that delivers the sample, which is how a sink is made
            // late for whatever feeds it.
            if (m_sink->delayMs) Sleep(m_sink->delayMs);
            return S_OK;
        }
        // The stream ends at this sink, so it has to report completion itself. The tests' waits
        // for EC_COMPLETE depend on it.
        STDMETHODIMP EndOfStream() override {
            m_sink->NotifyEvent(EC_COMPLETE, S_OK, 0);
            return S_OK;
        }

    private:
        // A plain pointer without a reference is enough, because the pin is a member of the sink
        // and cannot outlive it.
        TimeSink* m_sink;
    };

    explicit TimeSink(HRESULT* phr) : CBaseFilter("Time sink", nullptr, &m_lock, GUID_NULL, phr), m_pin(this, phr) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }

    // Set this before the graph runs, since Receive reads it without taking the lock. Zero means
    // no delay.
    DWORD delayMs = 0;
    // Guards frames and timed, which the streaming thread fills and the test reads.
    std::mutex lock;
    // Entry i here and entry i of timed describe the same sample, so the two lists must grow and
    // be cleared together.
    std::vector<BYTE> frames;
    std::vector<bool> timed;

private:
    // Declared before m_pin so that it is constructed before the pin that is given its address,
    // and destroyed after it.
    CCritSec m_lock;
    Pin m_pin;
};

class SmartTeeTest : public GraphTest {
protected:
    TestSource* Source(LONG frames) {
        HRESULT hr = S_OK;
        auto* source = new TestSource(nullptr, MEDIASUBTYPE_YUY2, frames, &hr);
        Add(source, u"Source");
        return source;
    }
    TimeSink* Sink(const char16_t* name, DWORD delayMs = 0) {
        HRESULT hr = S_OK;
        auto* sink = new TimeSink(&hr);
        // The delay is in place before the sink joins the graph, and so before a sample can reach
        // it.
        sink->delayMs = delayMs;
        Add(sink, name);
        return sink;
    }
};

TEST_F(SmartTeeTest, HasAnInputACaptureAndAPreviewOutput) {
    IBaseFilter* tee = AddByClsid(CLSID_SmartTee, u"Smart Tee");
    ASSERT_NE(tee, nullptr);
    EXPECT_EQ(PinName(tee, PINDIR_INPUT, 0), u"Input");
    EXPECT_EQ(PinName(tee, PINDIR_OUTPUT, 0), u"Capture");
    EXPECT_EQ(PinName(tee, PINDIR_OUTPUT, 1), u"Preview");
    EXPECT_EQ(PinCount(tee, PINDIR_OUTPUT), 2);
    // The outputs carry the input's type, so they wait for the input.
    TimeSink* sink = Sink(u"Sink");
    EXPECT_TRUE(FAILED(Connect(tee, 1, sink)));
    ASSERT_EQ(Connect(Source(1), 0, tee), S_OK);
    EXPECT_EQ(Connect(tee, 1, sink), S_OK);
}

TEST_F(SmartTeeTest, CaptureGetsEverySampleTimedAndPreviewUntimedCopies) {
    TestSource* source = Source(20);
    IBaseFilter* tee = AddByClsid(CLSID_SmartTee, u"Smart Tee");
    TimeSink* capture = Sink(u"Capture sink");
    TimeSink* preview = Sink(u"Preview sink");
    ASSERT_EQ(Connect(source, 0, tee), S_OK);
    ASSERT_EQ(Connect(tee, 0, capture), S_OK);
    ASSERT_EQ(Connect(tee, 1, preview), S_OK);
    // The second run shows that the tee streams again after a stop, starting from frame 0 with
    // nothing left over.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        {
            // Without clearing, the second run would add to the first and the capture list would
            // hold 40 entries instead of 20.
            std::lock_guard<std::mutex> a(capture->lock), b(preview->lock);
            capture->frames.clear(), capture->timed.clear();
            preview->frames.clear(), preview->timed.clear();
        }
        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        Stop();
        std::lock_guard<std::mutex> a(capture->lock), b(preview->lock);
        // This must stop the test when it fails, because the loop below relies on the count.
        ASSERT_EQ(capture->frames.size(), 20u);
        for (size_t i = 0; i < capture->frames.size(); ++i) {
            EXPECT_EQ(capture->frames[i], static_cast<BYTE>(i));
            EXPECT_TRUE(capture->timed[i]);
        }
        // The preview may drop frames, so its count is not fixed. At least one must arrive, or the
        // loop below would check nothing.
        ASSERT_FALSE(preview->frames.empty());
        BYTE previous = 0;
        for (size_t i = 0; i < preview->frames.size(); ++i) {
            EXPECT_FALSE(preview->timed[i]) << "preview sample " << i << " kept its times";
            // The first sample has no predecessor to compare with. After it the numbers must rise
            // strictly: 0, 1, 4 passes with its gap, while 0, 1, 1 fails.
            if (i) {
                EXPECT_GT(preview->frames[i], previous);  // in order, never repeated
            }
            previous = preview->frames[i];
        }
    }
}

TEST_F(SmartTeeTest, ALatePreviewDropsFramesWithoutHoldingUpTheCapture) {
    TestSource* source = Source(40);
    IBaseFilter* tee = AddByClsid(CLSID_SmartTee, u"Smart Tee");
    TimeSink* capture = Sink(u"Capture sink");
    // At 100 ms a sample, forty frames would keep this sink busy for 4 s.
    TimeSink* preview = Sink(u"Preview sink", 100);
    ASSERT_EQ(Connect(source, 0, tee), S_OK);
    ASSERT_EQ(Connect(tee, 0, capture), S_OK);
    ASSERT_EQ(Connect(tee, 1, preview), S_OK);
    auto started = std::chrono::steady_clock::now();
    control->Run();
    // The capture is through long before the preview could have shown forty frames.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard<std::mutex> guard(capture->lock);
            if (capture->frames.size() == 40) break;
        }
        // The guard has ended by now, so the sink can go on recording during the sleep. The loop
        // gives up after 200 rounds, about 2 s.
        Sleep(10);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A capture held to the preview's pace would need about 4 s, well over this limit.
    EXPECT_LT(seconds, 1.5);
    LONG code = 0;
    // Completion needs the end of the stream from both sinks, and the late preview gets there
    // after the capture.
    EXPECT_EQ(events->WaitForCompletion(5000, &code), S_OK);
    Stop();
    std::lock_guard<std::mutex> a(capture->lock), b(preview->lock);
    EXPECT_EQ(capture->frames.size(), 40u);
    EXPECT_GE(preview->frames.size(), 1u);
    // Fewer than half of the forty frames may get through, which shows that late ones are dropped
    // and not queued.
    EXPECT_LT(preview->frames.size(), 20u);
}

TEST_F(SmartTeeTest, APreviewAloneStillStreams) {
    TestSource* source = Source(5);
    IBaseFilter* tee = AddByClsid(CLSID_SmartTee, u"Smart Tee");
    TimeSink* preview = Sink(u"Preview sink");
    ASSERT_EQ(Connect(source, 0, tee), S_OK);
    // Output 0, the capture, is left unconnected on purpose: the tee has to stream without it.
    ASSERT_EQ(Connect(tee, 1, preview), S_OK);
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
    std::lock_guard<std::mutex> guard(preview->lock);
    EXPECT_GE(preview->frames.size(), 1u);
}

TEST_F(SmartTeeTest, CaptureBuilderPreviewsThroughIt) {
    // A capture pin with no preview pin of its own is previewed through the Smart Tee.
    TestSource* source = Source(3);
    ICaptureGraphBuilder2* builder = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                               reinterpret_cast<void**>(&builder)),
              S_OK);
    // The builder works in the fixture's graph, so what it adds can be found there afterwards and
    // run with RunToEnd.
    builder->SetFiltergraph(graph);
    TimeSink* preview = Sink(u"Preview sink");
    // The code expected is a success code with a meaning of its own: the preview was built, but by
    // way of a Smart Tee. A plain success test would not tell the two apart.
    EXPECT_EQ(
        builder->RenderStream(&PIN_CATEGORY_PREVIEW, nullptr, static_cast<IBaseFilter*>(source), nullptr, preview),
        VFW_S_NOPREVIEWPIN);
    builder->Release();
    IBaseFilter* tee = nullptr;
    ASSERT_EQ(graph->FindFilterByName(u"Smart Tee", &tee), S_OK);
    CLSID clsid{};
    tee->GetClassID(&clsid);
    // The filter was found by its name, which could belong to anything, so its class is checked
    // too.
    EXPECT_EQ(clsid, CLSID_SmartTee);
    // Output 1 is the preview. A peer on it shows that the builder used this output and not the
    // capture.
    IPin* previewPin = PinOf(tee, PINDIR_OUTPUT, 1);
    IPin* peer = nullptr;
    EXPECT_EQ(previewPin->ConnectedTo(&peer), S_OK);
    if (peer) peer->Release();
    previewPin->Release();
    tee->Release();
    EXPECT_EQ(RunToEnd(), EC_COMPLETE);
}

}  // namespace
