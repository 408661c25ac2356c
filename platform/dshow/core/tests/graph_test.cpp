// Real graphs of small filters through connection, state changes, completion,
// flushing and seeking, with every object gone at the end.
#include <gtest/gtest.h>
#include "dshow/streams.h"
#include "module/test_transform.h"
#include "dshow_test/test_filters.h"
#include "testing/temp_dir.h"

namespace {

using namespace dshow_test;

// The result goes back to the caller, so a test that needs the module can stop at once with
// ASSERT_TRUE when it cannot be registered.
bool RegisterTestModule() { return testing_support::RegisterModule("DShowTestTransform.so"); }

// Each test gets a new graph and builds it through Add and Pin, which note every reference they
// hand out. TearDown gives those references back and then compares the library's count of live
// objects with the count from before the graph existed, so any leaked filter, pin or sample fails
// the test that leaked it.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // Taken before the graph is created, so the graph's own objects have to be gone as well
        // when TearDown compares.
        baseline = CBaseObject::ObjectsActive();
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        // Each of these three interfaces holds its own reference on the graph, so all three must
        // be released before the graph's last Release can return 0.
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events));
        graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    }

    void TearDown() override {
        // Stopping comes first, so that no streaming is under way while pins and filters are let
        // go.
        if (control) control->Stop();
        // Pin references go before the zero checks below, because one left over could keep its
        // owner alive.
        for (IPin* p : pins) p->Release();
        seeking->Release();
        events->Release();
        control->Release();
        // The graph holds a reference on each filter it contains. Once it is destroyed, the one
        // taken in Add is the last, which is why each filter must then reach 0.
        EXPECT_EQ(graph->Release(), 0u);
        for (IBaseFilter* f : filters) EXPECT_EQ(f->Release(), 0u);
        // Every filter, pin, allocator, sample and clock is gone.
        EXPECT_EQ(CBaseObject::ObjectsActive(), baseline);
        CoUninitialize();
    }

    // A new filter starts with no references, so AddRef here makes the fixture an owner before the
    // graph becomes another. The filter therefore stays valid after the graph removes it. The
    // pointer comes back in its own type, which lets a test reach members such as throttleMs.
    template <class Filter>
    Filter* Add(Filter* filter, const char16_t* name) {
        filter->AddRef();
        filters.push_back(filter);
        EXPECT_EQ(graph->AddFilter(filter, name), S_OK);
        return filter;
    }
    TestSource* AddSource(const GUID& subtype, LONG frames) {
        HRESULT hr = S_OK;
        return Add(new TestSource(nullptr, subtype, frames, &hr), u"Source");
    }
    TestSink* AddSink(const GUID& subtype, const char16_t* name = u"Sink") {
        HRESULT hr = S_OK;
        return Add(new TestSink(nullptr, subtype, &hr), name);
    }
    // PinOf returns a counted reference, which is parked in pins until TearDown, so callers must
    // not release the result. Asking twice for the same pin is fine: it is stored twice and
    // released twice. A null result is passed on but not stored.
    IPin* Pin(IBaseFilter* f, PIN_DIRECTION dir, int i = 0) {
        IPin* p = PinOf(f, dir, i);
        if (p) pins.push_back(p);
        return p;
    }
    // The HRESULT is dropped. A wait that runs out shows up as a code other than EC_COMPLETE,
    // which the callers compare against.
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
    // One reference per Add call, released only after the graph itself has gone.
    std::vector<IBaseFilter*> filters;
    std::vector<IPin*> pins;
};

TEST_F(GraphTest, SourceInPlaceSinkRunsToCompletion) {
    TestSource* source = AddSource(MEDIASUBTYPE_YUY2, 10);
    HRESULT hr = S_OK;
    TestInPlace* inplace = Add(new TestInPlace(nullptr, &hr), u"In place");
    TestSink* sink = AddSink(MEDIASUBTYPE_YUY2);
    // The upstream side is connected first, because an in-place transform works with one media
    // type on both sides and takes it from its input connection.
    ASSERT_EQ(graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(inplace, PINDIR_INPUT), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(Pin(inplace, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr), S_OK);

    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(WaitCompletion(), EC_COMPLETE);
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // Waiting for completion does not use up the event, so it can still be read from the queue
    // here. Its first parameter carries the HRESULT of the stream.
    ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 1000), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(p1, S_OK);
    // No second completion: the graph reports once.
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);

    // The graph has not been stopped yet, so the sink's records are read under its lock. The guard
    // ends with the test body, before TearDown calls Stop.
    std::lock_guard<std::mutex> guard(sink->lock);
    ASSERT_EQ(sink->frames.size(), 10u);
    // The source numbers its frames from 0 and the transform adds one, so the sink must hold 1 to
    // 10 in order.
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(sink->frames[i], i + 1) << "in place transform adds one";
    }
    EXPECT_EQ(sink->endOfStreams, 1);
    EXPECT_EQ(sink->segments, 1);
}

TEST_F(GraphTest, StateChangesReachEveryFilter) {
    // At a throttle of 1 ms a frame, 100000 frames last at least 100 seconds, so the stream cannot
    // run out during the state changes.
    TestSource* source = AddSource(MEDIASUBTYPE_YUY2, 100000);
    TestSink* sink = AddSink(MEDIASUBTYPE_YUY2);
    sink->throttleMs = 1;
    ASSERT_EQ(graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr), S_OK);

    // Starting from stopped, this walks through pause, run, back to pause, run and stop, and then
    // runs straight from stopped without an explicit pause before the last stop.
    const FILTER_STATE sequence[] = {State_Paused,  State_Running, State_Paused, State_Running,
                                     State_Stopped, State_Running, State_Stopped};
    for (FILTER_STATE target : sequence) {
        HRESULT hr = target == State_Paused    ? control->Pause()
                     : target == State_Running ? control->Run()
                                               : control->Stop();
        // Any success code will do, since a state change may still be in progress when the call
        // returns. GetState below then waits up to 100 ms for it to settle.
        ASSERT_TRUE(SUCCEEDED(hr));
        // No filter state has the value -1, so an output that was never written fails the
        // comparison.
        OAFilterState graphState = -1;
        control->GetState(100, &graphState);
        EXPECT_EQ(graphState, target);
        FILTER_STATE fs;
        source->GetState(0, &fs);
        EXPECT_EQ(fs, target);
        sink->GetState(0, &fs);
        EXPECT_EQ(fs, target);
    }
    // Connections are refused while the graph is not stopped.
    ASSERT_EQ(control->Pause(), S_OK);
    // The graph is paused here, which is enough for the refusal; it does not have to be running.
    EXPECT_EQ(graph->Disconnect(Pin(sink, PINDIR_INPUT)), VFW_E_NOT_STOPPED);
    control->Stop();
    // A clock was chosen and stream time ran.
    IMediaFilter* mf = nullptr;
    graph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&mf));
    IReferenceClock* clock = nullptr;
    mf->GetSyncSource(&clock);
    // This is an expectation and not an assertion, so a missing clock still lets the test reach
    // the release of mf. That is why clock is tested for null before its own release.
    EXPECT_NE(clock, nullptr);
    if (clock) clock->Release();
    mf->Release();
    // Running again streams again.
    ASSERT_EQ(control->Run(), S_OK);
    // Polls for up to 5000 rounds of 1 ms and leaves as soon as one frame is out. The counter is
    // atomic, so no lock is taken.
    for (int i = 0; i < 5000 && source->Pin()->delivered.load() == 0; ++i) Sleep(1);
    EXPECT_GT(source->Pin()->delivered.load(), 0);
    control->Stop();
}

TEST_F(GraphTest, ConnectionFailuresAreReported) {
    TestSource* source = AddSource(MEDIASUBTYPE_YUY2, 1);
    // RGB24 is chosen with care: the test module offers a YUY2 to RGB32 transform, which could
    // bridge an RGB32 sink and make Connect succeed.
    TestSink* sink = AddSink(MEDIASUBTYPE_RGB24);
    HRESULT hr = S_OK;
    // This sink is never added to the graph, so the fixture does not know it. Its reference and
    // that of its pin are released by hand at the end.
    auto* outsider = new TestSink(nullptr, MEDIASUBTYPE_YUY2, &hr);
    outsider->AddRef();
    IPin* out = Pin(source, PINDIR_OUTPUT);
    IPin* in = Pin(sink, PINDIR_INPUT);
    IPin* outsiderIn = PinOf(outsider, PINDIR_INPUT);

    EXPECT_EQ(graph->ConnectDirect(out, in, nullptr), VFW_E_NO_ACCEPTABLE_TYPES);
    CMediaType yuy2 = VideoType(MEDIASUBTYPE_YUY2);
    // Naming a type changes the error: with null the pins look for a common type and find none,
    // while here the one type given is turned down.
    EXPECT_EQ(graph->ConnectDirect(out, in, &yuy2), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(graph->ConnectDirect(in, out, nullptr), VFW_E_INVALID_DIRECTION);
    EXPECT_EQ(graph->ConnectDirect(out, outsiderIn, nullptr), VFW_E_NOT_IN_GRAPH);
    // No registered filter bridges YUY2 and RGB24.
    EXPECT_EQ(graph->Connect(out, in), VFW_E_CANNOT_CONNECT);
    // The same dead end gives another code, because Render has no target pin and looks for any way
    // to a renderer.
    EXPECT_EQ(graph->Render(out), VFW_E_CANNOT_RENDER);
    // Nothing half-connected remains.
    IPin* peer = nullptr;
    EXPECT_EQ(out->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    IEnumFilters* e = nullptr;
    graph->EnumFilters(&e);
    ULONG count = 0;
    // There is room for four although two are expected, so a filter left behind by the failed
    // Connect would raise the count to 3 instead of going unseen. Next returns each filter with a
    // reference, released in the loop.
    IBaseFilter* f[4];
    e->Next(4, f, &count);
    for (ULONG i = 0; i < count; ++i) f[i]->Release();
    e->Release();
    EXPECT_EQ(count, 2u);

    outsiderIn->Release();
    EXPECT_EQ(outsider->Release(), 0u);
}

TEST_F(GraphTest, IntelligentConnectInsertsTheRegisteredTransform) {
    ASSERT_TRUE(RegisterTestModule());
    TestSource* source = AddSource(MEDIASUBTYPE_YUY2, 5);
    TestSink* sink = AddSink(MEDIASUBTYPE_RGB32);
    // Connect, unlike ConnectDirect, may put registered filters between two pins that share no
    // type. The source gives only YUY2 and the sink takes only RGB32.
    ASSERT_EQ(graph->Connect(Pin(source, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT)), S_OK);

    IBaseFilter* inserted = nullptr;
    ASSERT_EQ(graph->FindFilterByName(u"Test YUY2 to RGB32", &inserted), S_OK);
    CLSID clsid;
    inserted->GetClassID(&clsid);
    EXPECT_EQ(clsid, CLSID_TestYuyToRgb);  // the MERIT_DO_NOT_USE twin is never picked
    inserted->Release();

    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(WaitCompletion(), EC_COMPLETE);
    control->Stop();
    std::lock_guard<std::mutex> guard(sink->lock);
    // The transform fills each output picture with the first byte of its input, so the frame
    // numbers 0 to 4 arrive unchanged.
    EXPECT_EQ(sink->frames, (std::vector<BYTE>{0, 1, 2, 3, 4}));
    // Four bytes a pixel, where YUY2 has two, shows that the sink received converted pictures.
    EXPECT_EQ(sink->lastSample.size(), static_cast<size_t>(kWidth * kHeight * 4));
}

TEST_F(GraphTest, SeekingWhileRunningFlushesAndRestarts) {
    // With 200 frames every frame number fits in the single byte the sink records, so the numbers
    // below never wrap.
    TestSource* source = AddSource(MEDIASUBTYPE_YUY2, 200);
    TestSink* sink = AddSink(MEDIASUBTYPE_YUY2);
    // At 2 ms a frame the whole stream takes at least 400 ms, which leaves time to seek before it
    // ends.
    sink->throttleMs = 2;
    ASSERT_EQ(graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr), S_OK);

    LONGLONG duration = 0;
    ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 200 * kFrameTime);
    DWORD caps = 0;
    seeking->GetCapabilities(&caps);
    EXPECT_TRUE(caps & AM_SEEKING_CanSeekAbsolute);
    // The renderer's pass-through answers in seconds too.
    IMediaPosition* positionInSeconds = nullptr;
    ASSERT_EQ(sink->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&positionInSeconds)), S_OK);
    REFTIME seconds = 0;
    ASSERT_EQ(positionInSeconds->get_Duration(&seconds), S_OK);
    // 200 frames in 8 seconds make 40 ms a frame, the same duration as above in other units.
    EXPECT_DOUBLE_EQ(seconds, 8.0);
    LONG forward = OAFALSE;
    positionInSeconds->CanSeekForward(&forward);
    EXPECT_EQ(forward, OATRUE);
    positionInSeconds->Release();

    ASSERT_EQ(control->Run(), S_OK);
    // Waits until ten frames have arrived, so that the seek lands in the middle of streaming. The
    // lock is given up before each Sleep, or the sink could not record anything.
    for (int i = 0; i < 10000; ++i) {
        {
            std::lock_guard<std::mutex> guard(sink->lock);
            if (sink->frames.size() >= 10) break;
        }
        Sleep(1);
    }
    // This is only a lower bound for what arrives before the flush, since frames keep coming until
    // SetPositions takes effect. The checks below therefore use at least, and count back from the
    // end.
    size_t before;
    {
        std::lock_guard<std::mutex> guard(sink->lock);
        before = sink->frames.size();
    }
    LONGLONG position = 150 * kFrameTime;
    ASSERT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
    EXPECT_EQ(WaitCompletion(), EC_COMPLETE);
    control->Stop();

    std::lock_guard<std::mutex> guard(sink->lock);
    EXPECT_GE(sink->beginFlushes, 1);
    EXPECT_EQ(sink->beginFlushes, sink->endFlushes);
    EXPECT_EQ(sink->lastSegmentStart, position);
    // After the seek the stream runs from frame 150 to the end.
    ASSERT_GE(sink->frames.size(), before + 50);
    // Frames 150 to 199 are 50 frames, so the last 50 records must be exactly these.
    std::vector<BYTE> tail(sink->frames.end() - 50, sink->frames.end());
    for (size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(tail[i], static_cast<BYTE>(150 + i));
    }
    // If 12 frames came before the flush, the total is 12 + 50 = 62. A stream that had ignored the
    // seek would have delivered all 200.
    EXPECT_LT(sink->frames.size(), 200u);
}

TEST_F(GraphTest, CompletionWaitsForEveryRenderer) {
    TestSource* quick = AddSource(MEDIASUBTYPE_YUY2, 2);
    HRESULT hr = S_OK;
    TestSource* slow = Add(new TestSource(nullptr, MEDIASUBTYPE_YUY2, 30, &hr), u"Slow source");
    TestSink* quickSink = AddSink(MEDIASUBTYPE_YUY2, u"Quick sink");
    TestSink* slowSink = AddSink(MEDIASUBTYPE_YUY2, u"Slow sink");
    // The slow branch needs at least 30 x 5 = 150 ms, while the quick one has only two frames. A
    // graph that reported the first renderer to finish would wake the wait with slowSink still at
    // no end of stream.
    slowSink->throttleMs = 5;
    ASSERT_EQ(graph->ConnectDirect(Pin(quick, PINDIR_OUTPUT), Pin(quickSink, PINDIR_INPUT), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(Pin(slow, PINDIR_OUTPUT), Pin(slowSink, PINDIR_INPUT), nullptr), S_OK);

    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(WaitCompletion(), EC_COMPLETE);
    {
        std::lock_guard<std::mutex> guard(slowSink->lock);
        EXPECT_EQ(slowSink->endOfStreams, 1) << "completion before the slow renderer finished";
    }
    control->Stop();

    // Without default handling every renderer's EC_COMPLETE comes through.
    events->CancelDefaultHandling(EC_COMPLETE);
    LONGLONG zero = 0;
    // Both sources stand at their end after the first run, so they are moved back to have
    // something to stream again.
    seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    LONG code;
    LONG_PTR p1, p2;
    // Empties the queue without waiting, so that an event left from the first run is not counted
    // below.
    while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
    }
    ASSERT_EQ(control->Run(), S_OK);
    int completes = 0;
    // Up to 200 tries of 50 ms bound the wait to about ten seconds. Other events are read and
    // skipped.
    for (int i = 0; i < 200 && completes < 2; ++i) {
        if (events->GetEvent(&code, &p1, &p2, 50) == S_OK && code == EC_COMPLETE) ++completes;
    }
    EXPECT_EQ(completes, 2);
}

TEST_F(GraphTest, RemovingAFilterDisconnectsIt) {
    TestSource* source = AddSource(MEDIASUBTYPE_YUY2, 1);
    TestSink* sink = AddSink(MEDIASUBTYPE_YUY2);
    IPin* out = Pin(source, PINDIR_OUTPUT);
    ASSERT_EQ(graph->ConnectDirect(out, Pin(sink, PINDIR_INPUT), nullptr), S_OK);
    // The graph drops its reference, but the one held in filters keeps the sink alive, so it can
    // be used and added again below.
    ASSERT_EQ(graph->RemoveFilter(sink), S_OK);
    IPin* peer = nullptr;
    EXPECT_EQ(out->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(graph->RemoveFilter(sink), VFW_E_NOT_FOUND);
    // Duplicate names are numbered.
    EXPECT_EQ(graph->AddFilter(sink, u"Source"), VFW_S_DUPLICATE_NAME);
    IBaseFilter* found = nullptr;
    ASSERT_EQ(graph->FindFilterByName(u"Source 0001", &found), S_OK);
    EXPECT_EQ(found, static_cast<IBaseFilter*>(sink));
    found->Release();
}

TEST_F(GraphTest, StartStopStress) {
    TestSource* source = AddSource(MEDIASUBTYPE_YUY2, 1000000);
    HRESULT hr = S_OK;
    TestInPlace* inplace = Add(new TestInPlace(nullptr, &hr), u"In place");
    TestSink* sink = AddSink(MEDIASUBTYPE_YUY2);
    ASSERT_EQ(graph->ConnectDirect(Pin(source, PINDIR_OUTPUT), Pin(inplace, PINDIR_INPUT), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(Pin(inplace, PINDIR_OUTPUT), Pin(sink, PINDIR_INPUT), nullptr), S_OK);
    // The remainders mix four patterns: 0 sleeps then stops, 1 pauses at once, 2 stops at once,
    // and 3 sleeps, then pauses. Stops thus hit the stream at different points of its start.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(control->Run(), S_OK);
        if (i % 3 == 0) Sleep(1);
        if (i % 2) {
            ASSERT_TRUE(SUCCEEDED(control->Pause()));
        }
        ASSERT_EQ(control->Stop(), S_OK);
    }
    // The graph still streams after the churn.
    {
        std::lock_guard<std::mutex> guard(sink->lock);
        // Cleared while stopped, so the frames counted below can only come from the last run.
        sink->frames.clear();
    }
    ASSERT_EQ(control->Run(), S_OK);
    size_t received = 0;
    for (int i = 0; i < 5000 && received == 0; ++i) {
        Sleep(1);
        std::lock_guard<std::mutex> guard(sink->lock);
        received = sink->frames.size();
    }
    EXPECT_GT(received, 0u);
    control->Stop();
}

}  // namespace
