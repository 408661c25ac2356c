// COutputQueue and CPullPin against real pins and a reader in memory.
#include <gtest/gtest.h>
#include <cstring>
#include <deque>
#include "dshow/streams.h"
#include "dshow_test/test_filters.h"

namespace {

using namespace dshow_test;

// An IAsyncReader over bytes in memory.
class MemoryReader : public CUnknown, public IAsyncReader {
public:
    // The bytes are moved in and never change afterwards, so the read methods use them without
    // taking m_lock.
    explicit MemoryReader(std::vector<BYTE> bytes)
        : CUnknown(TEXT("Memory reader"), nullptr), m_bytes(std::move(bytes)) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IAsyncReader)) return GetInterface(static_cast<IAsyncReader*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP RequestAllocator(IMemAllocator* pPreferred, ALLOCATOR_PROPERTIES* pProps,
                                  IMemAllocator** ppActual) override {
        IMemAllocator* alloc = pPreferred;
        // Both branches leave exactly one reference for the caller: a preferred allocator gets one
        // added, a new one comes with its own. If SetProperties fails, that reference is given
        // back.
        if (alloc) alloc->AddRef();
        else if (FAILED(CreateMemoryAllocator(&alloc))) return E_OUTOFMEMORY;
        ALLOCATOR_PROPERTIES actual;
        HRESULT hr = alloc->SetProperties(pProps, &actual);
        if (FAILED(hr)) {
            alloc->Release();
            return hr;
        }
        *ppActual = alloc;
        return S_OK;
    }
    // The read is done at once and only its result is queued, together with dwUser. No reference
    // is added: the caller's passes into m_done, and from there to whoever calls WaitForNext, or
    // is released by BeginFlush. A failed read is not queued, so the caller keeps its sample.
    STDMETHODIMP Request(IMediaSample* pSample, DWORD_PTR dwUser) override {
        HRESULT hr = SyncReadAligned(pSample);
        if (FAILED(hr)) return hr;
        CAutoLock lock(&m_lock);
        m_done.push_back({pSample, dwUser});
        return S_OK;
    }
    // The timeout is ignored because nothing is ever still on its way: Request has finished
    // reading before it returns. An empty queue therefore fails at once. Samples come out in the
    // order they were requested.
    STDMETHODIMP WaitForNext(DWORD, IMediaSample** ppSample, DWORD_PTR* pdwUser) override {
        CAutoLock lock(&m_lock);
        *ppSample = nullptr;
        if (m_flushing || m_done.empty()) return VFW_E_WRONG_STATE;
        *ppSample = m_done.front().first;
        *pdwUser = m_done.front().second;
        m_done.pop_front();
        return S_OK;
    }
    STDMETHODIMP SyncReadAligned(IMediaSample* pSample) override {
        REFERENCE_TIME start, stop;
        if (FAILED(pSample->GetTime(&start, &stop))) return E_FAIL;
        // Sample times carry byte positions multiplied by UNITS, which is 10,000,000. A start time
        // of 655,360,000,000 means byte 65536.
        LONGLONG pos = start / UNITS, end = stop / UNITS;
        // A read past the end is shortened. For 200000 bytes and a request from 196608 to 262144,
        // end becomes 200000 and length 3392.
        if (end > static_cast<LONGLONG>(m_bytes.size())) end = static_cast<LONGLONG>(m_bytes.size());
        LONG length = static_cast<LONG>(end - pos);
        // A start beyond the end makes length negative after the cut above. It is refused here, as
        // is a range larger than the sample's buffer.
        if (length < 0 || length > pSample->GetSize()) return E_INVALIDARG;
        BYTE* data = nullptr;
        pSample->GetPointer(&data);
        std::memcpy(data, m_bytes.data() + pos, static_cast<size_t>(length));
        pSample->SetActualDataLength(length);
        return S_OK;
    }
    STDMETHODIMP SyncRead(LONGLONG llPosition, LONG lLength, BYTE* pBuffer) override {
        // Unlike SyncReadAligned this does not shorten: the whole range must lie inside the data.
        if (llPosition < 0 || llPosition + lLength > static_cast<LONGLONG>(m_bytes.size())) return E_INVALIDARG;
        std::memcpy(pBuffer, m_bytes.data() + llPosition, static_cast<size_t>(lLength));
        return S_OK;
    }
    STDMETHODIMP Length(LONGLONG* pTotal, LONGLONG* pAvailable) override {
        *pTotal = *pAvailable = static_cast<LONGLONG>(m_bytes.size());
        return S_OK;
    }
    // From here until EndFlush, WaitForNext fails, and the finished samples nobody fetched are
    // released.
    STDMETHODIMP BeginFlush() override {
        CAutoLock lock(&m_lock);
        m_flushing = true;
        for (auto& d : m_done) d.first->Release();
        m_done.clear();
        return S_OK;
    }
    STDMETHODIMP EndFlush() override {
        CAutoLock lock(&m_lock);
        m_flushing = false;
        return S_OK;
    }

private:
    std::vector<BYTE> m_bytes;
    CCritSec m_lock;
    std::deque<std::pair<IMediaSample*, DWORD_PTR>> m_done;
    bool m_flushing = false;
};

// Receive runs on the pull pin's thread and fills received without a lock. A test may read it only
// after waiting for ended and calling Inactive.
class RecordingPullPin : public CPullPin {
public:
    HRESULT Receive(IMediaSample* sample) override {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        // The actual length counts, not the buffer size, since the last sample is usually shorter.
        received.insert(received.end(), data, data + sample->GetActualDataLength());
        return S_OK;
    }
    HRESULT EndOfStream() override {
        ended.Set();
        return S_OK;
    }
    // An error sets the same event as the end of the stream, so a failing test goes on at once
    // instead of waiting out its timeout.
    void OnError(HRESULT hr) override {
        error = hr;
        ended.Set();
    }
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }
    std::vector<BYTE> received;
    // A manual-reset event: once set it stays set, even if the end comes before the test starts to
    // wait.
    CAMEvent ended{TRUE};
    HRESULT error = S_OK;
};

// The parameter is the last argument of Connect: TRUE reads synchronously through SyncReadAligned,
// FALSE uses Request and WaitForNext.
class PullPinTest : public ::testing::TestWithParam<BOOL> {};

TEST_P(PullPinTest, ReadsTheWholeStreamThenEnds) {
    // 200000 is not a multiple of 65536, so the stream ends with a partly filled buffer.
    std::vector<BYTE> bytes(200000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 7);
    auto* reader = new MemoryReader(bytes);
    // The reader starts without references, and this one is the test's own. The inner block then
    // destroys the pin first, so that the final release can reach 0.
    reader->NonDelegatingAddRef();
    {
        RecordingPullPin pin;
        ASSERT_EQ(pin.Connect(reader->NonDelegatingUnknown(), nullptr, GetParam()), S_OK);
        REFERENCE_TIME duration = 0;
        pin.Duration(&duration);
        // Durations are in bytes times UNITS too, like the sample times.
        EXPECT_EQ(duration, static_cast<REFERENCE_TIME>(bytes.size()) * UNITS);
        ASSERT_EQ(pin.Active(), S_OK);
        ASSERT_TRUE(pin.ended.Wait(5000));
        pin.Inactive();
        EXPECT_EQ(pin.error, S_OK);
        EXPECT_EQ(pin.received, bytes);
        pin.Disconnect();
    }
    EXPECT_EQ(reader->NonDelegatingRelease(), 0u);
}

INSTANTIATE_TEST_SUITE_P(SyncAndAsync, PullPinTest, ::testing::Values(TRUE, FALSE));

// A pull pin that asks, after the first sample, to go on at a byte position.
class JumpingPullPin : public RecordingPullPin {
public:
    LONGLONG jumpTo = 0;
    std::vector<bool> discontinuities;
    HRESULT Receive(IMediaSample* sample) override {
        // One entry is added per sample before the data is stored, so the size of this vector also
        // tells PendingSeek how many samples have come.
        discontinuities.push_back(sample->IsDiscontinuity() == S_OK);
        return RecordingPullPin::Receive(sample);
    }

protected:
    HRESULT PendingSeek(REFERENCE_TIME* position) override {
        // Only the moment after the first sample asks for a jump; S_FALSE means go on reading. The
        // next Receive raises the count to 2, so the jump happens once.
        if (discontinuities.size() != 1) return S_FALSE;
        *position = jumpTo * UNITS;
        return S_OK;
    }
};

TEST(PullPin, PendingSeekMovesTheReadingAndMarksTheNextSample) {
    std::vector<BYTE> bytes(5 * 65536);
    // i * 13 alone repeats every 256 bytes, which would make all 65536-byte blocks alike and hide
    // a wrong position. The added i / 251 makes them differ: byte 0 is 0, byte 65536 is 5.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 13 + i / 251);
    auto* reader = new MemoryReader(bytes);
    reader->NonDelegatingAddRef();
    {
        JumpingPullPin pin;
        // Byte 196708 does not lie on a buffer boundary, so the jump is also tried at an uneven
        // position.
        pin.jumpTo = 3 * 65536 + 100;
        ASSERT_EQ(pin.Connect(reader->NonDelegatingUnknown(), nullptr, TRUE), S_OK);
        ASSERT_EQ(pin.Active(), S_OK);
        ASSERT_TRUE(pin.ended.Wait(5000));
        pin.Inactive();
        std::vector<BYTE> expected(bytes.begin(), bytes.begin() + 65536);
        expected.insert(expected.end(), bytes.begin() + pin.jumpTo, bytes.end());
        EXPECT_EQ(pin.received, expected);
        ASSERT_GE(pin.discontinuities.size(), 2u);
        EXPECT_EQ(pin.discontinuities[0], false);
        EXPECT_EQ(pin.discontinuities[1], true);
        // Only the sample right after the jump may be marked. The last one is marked only when it
        // is that second sample.
        EXPECT_EQ(pin.discontinuities.back(), pin.discontinuities.size() == 2);
        pin.Disconnect();
    }
    EXPECT_EQ(reader->NonDelegatingRelease(), 0u);
}

TEST(OutputQueue, DeliversInOrderFromItsThreadAndFlushes) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    LONG baseline = CBaseObject::ObjectsActive();
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    HRESULT hr = S_OK;
    // With no frames of its own the source adds no pictures, so what the sink records comes from
    // the queue.
    auto* source = new TestSource(nullptr, MEDIASUBTYPE_YUY2, 0, &hr);
    auto* sink = new TestSink(nullptr, MEDIASUBTYPE_YUY2, &hr);
    source->AddRef();
    sink->AddRef();
    graph->AddFilter(source, u"Source");
    graph->AddFilter(sink, u"Sink");
    IPin* out = PinOf(source, PINDIR_OUTPUT);
    IPin* in = PinOf(sink, PINDIR_INPUT);
    ASSERT_EQ(graph->ConnectDirect(out, in, nullptr), S_OK);
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    // The sink has to leave the stopped state before it takes samples.
    ASSERT_EQ(control->Pause(), S_OK);

    IMemAllocator* alloc = nullptr;
    ASSERT_EQ(CreateMemoryAllocator(&alloc), S_OK);
    // Eight buffers of 16 bytes cover the most samples used in one round, which is seven, so
    // GetBuffer need not wait for one to come back.
    ALLOCATOR_PROPERTIES req = {8, 16, 1, 0}, actual;
    alloc->SetProperties(&req, &actual);
    alloc->Commit();
    for (BOOL queued : {TRUE, FALSE}) {
        {
            std::lock_guard<std::mutex> guard(sink->lock);
            sink->frames.clear();
        }
        // With queued TRUE the samples go out on the queue's own thread, with FALSE inside
        // Receive. The result must be the same.
        COutputQueue queue(in, &hr, FALSE, queued);
        ASSERT_EQ(hr, S_OK);
        for (int i = 0; i < 5; ++i) {
            IMediaSample* s = nullptr;
            ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
            BYTE* p = nullptr;
            s->GetPointer(&p);
            p[0] = static_cast<BYTE>(i);
            s->SetActualDataLength(1);
            queue.Receive(s);  // the queue takes the reference
        }
        queue.EOS();
        // Waiting for idle comes before the flush, because BeginFlush throws away what has not
        // been delivered yet.
        for (int i = 0; i < 5000 && !queue.IsIdle(); ++i) Sleep(1);
        queue.BeginFlush();
        queue.EndFlush();
        std::lock_guard<std::mutex> guard(sink->lock);
        EXPECT_EQ(sink->frames, (std::vector<BYTE>{0, 1, 2, 3, 4})) << "queued " << queued;
    }
    // Batches: queued samples wait for a whole batch or SendAnyway.
    {
        {
            std::lock_guard<std::mutex> guard(sink->lock);
            sink->frames.clear();
        }
        // The last two arguments ask for batches of exactly four samples.
        COutputQueue queue(in, &hr, FALSE, TRUE, 4, TRUE);
        ASSERT_EQ(hr, S_OK);
        // The lock is held only for the count, so the queue's thread can deliver between calls.
        auto frames = [&] {
            std::lock_guard<std::mutex> guard(sink->lock);
            return sink->frames.size();
        };
        auto push = [&](BYTE value) {
            IMediaSample* s = nullptr;
            ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
            BYTE* p = nullptr;
            s->GetPointer(&p);
            p[0] = value;
            s->SetActualDataLength(1);
            queue.Receive(s);
        };
        for (BYTE i = 0; i < 3; ++i) push(i);
        // Gives the queue's thread time to deliver too early, if it were going to.
        Sleep(50);
        EXPECT_EQ(frames(), 0u);  // under a batch: held back
        queue.SendAnyway();
        for (int i = 0; i < 5000 && !queue.IsIdle(); ++i) Sleep(1);
        EXPECT_EQ(frames(), 3u);
        // Samples 3 to 6 make up four, so they need no SendAnyway.
        for (BYTE i = 3; i < 7; ++i) push(i);  // a whole batch goes at once
        for (int i = 0; i < 5000 && !queue.IsIdle(); ++i) Sleep(1);
        std::lock_guard<std::mutex> guard(sink->lock);
        EXPECT_EQ(sink->frames, (std::vector<BYTE>{0, 1, 2, 3, 4, 5, 6}));
    }
    // Both queues are destroyed by now, so none of them still holds a sample of this allocator.
    alloc->Decommit();
    alloc->Release();
    control->Stop();
    control->Release();
    out->Release();
    in->Release();
    EXPECT_EQ(graph->Release(), 0u);
    EXPECT_EQ(source->Release(), 0u);
    EXPECT_EQ(sink->Release(), 0u);
    EXPECT_EQ(CBaseObject::ObjectsActive(), baseline);
    CoUninitialize();
}

}  // namespace
