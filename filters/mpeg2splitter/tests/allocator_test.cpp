// The input ring and the payload samples that point into it, driven by scripts of
// reads, appends, consumes and releases as the pull thread and the parser make them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <vector>

#include "payload_allocator.h"
#include "sequential_allocator.h"

using mpeg2splitter::CPayloadAllocator;
using mpeg2splitter::CSequentialAllocator;

namespace {

constexpr LONG kSize = 16;
constexpr LONG kCount = 4;

class Ring : public ::testing::Test {
protected:
    void SetUp() override {
        baseline = CBaseObject::ObjectsActive();
        HRESULT hr = S_OK;
        ring = new CSequentialAllocator(&hr);
        ring->AddRef();
        ALLOCATOR_PROPERTIES request{kCount, kSize, 1, 0}, actual{};
        ASSERT_EQ(S_OK, ring->SetProperties(&request, &actual));
        ASSERT_EQ(S_OK, ring->Commit());
        payloads = new CPayloadAllocator(ring, &hr);
        payloads->AddRef();
    }
    void TearDown() override {
        ring->ConsumeAll();
        ring->Decommit();
        EXPECT_EQ(0u, payloads->Release());
        EXPECT_EQ(0u, ring->Release());
        EXPECT_EQ(baseline, CBaseObject::ObjectsActive());
    }

    // What the pull thread does with one sample: get it, fill it, hand it over, let go.
    BYTE* Read(const char* bytes, LONG length = -1) {
        IMediaSample* s = nullptr;
        EXPECT_EQ(S_OK, ring->GetBuffer(&s, nullptr, nullptr, 0));
        if (!s) return nullptr;
        BYTE* p = nullptr;
        s->GetPointer(&p);
        if (length < 0) length = static_cast<LONG>(std::strlen(bytes));
        std::memcpy(p, bytes, static_cast<size_t>(length));
        s->SetActualDataLength(length);
        ring->Append(s);
        s->Release();
        return p;
    }
    std::string Pending() {
        LONG n = 0;
        BYTE* p = ring->GetPending(&n);
        return std::string(reinterpret_cast<char*>(p), static_cast<size_t>(n));
    }
    // Takes every ring sample in turn, as a pull thread that reads the whole ring would;
    // false when one of them does not come back within a second.
    bool AllSamplesCome() {
        auto all = std::async(std::launch::async, [this] {
            std::vector<IMediaSample*> got;
            for (LONG i = 0; i < kCount; ++i) {
                IMediaSample* s = nullptr;
                if (ring->GetBuffer(&s, nullptr, nullptr, 0) != S_OK) break;
                got.push_back(s);
            }
            const size_t n = got.size();
            for (IMediaSample* s : got) s->Release();
            return n;
        });
        if (all.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            ring->Decommit();  // wakes the reader
            all.wait();
            ring->Commit();
            return false;
        }
        return all.get() == static_cast<size_t>(kCount);
    }

    LONG baseline = 0;
    CSequentialAllocator* ring = nullptr;
    CPayloadAllocator* payloads = nullptr;
};

TEST_F(Ring, HandsOutItsSamplesInRingOrderAndTheirBytesBackToBack) {
    BYTE* first = Read("0123456789abcdef");
    BYTE* second = Read("ghij");
    EXPECT_EQ(first + kSize, second);
    EXPECT_EQ("0123456789abcdefghij", Pending());
    EXPECT_EQ(ring->SampleAt(first + 15), ring->SampleAt(first));
    EXPECT_NE(ring->SampleAt(second), ring->SampleAt(first));
    // Consuming into the second sample lets the first go.
    ASSERT_EQ(S_OK, ring->Consume(18));
    EXPECT_EQ("ij", Pending());
    // Consuming all in the middle of a sample moves on to the next boundary.
    ASSERT_EQ(S_OK, ring->Consume(2));
    EXPECT_EQ("", Pending());
    BYTE* third = Read("klm");
    EXPECT_EQ(first + 2 * kSize, third);
    EXPECT_EQ("klm", Pending());
    ring->ConsumeAll();
    EXPECT_TRUE(AllSamplesCome());
}

TEST_F(Ring, APartialPacketAtTheEndOfTheRingMovesToItsStartAndContinues) {
    BYTE* base = Read("aaaaaaaaaaaaaaaa");
    Read("bbbbbbbbbbbbbbbb");
    Read("cccccccccccccccc");
    ring->Consume(3 * kSize);
    Read("dddddddddddTAIL");  // 15 bytes: the ring's last sample, not full
    ring->Consume(11);
    EXPECT_EQ("TAIL", Pending());
    // A full last sample: the pending tail reaches the end of the ring.
    ring->ConsumeAll();
    Read("eeeeeeeeeeeeeeee");
    Read("ffffffffffffffff");
    Read("gggggggggggggggg");
    Read("hhhhhhhhhhhhhTAI");
    ASSERT_EQ(S_OK, ring->Consume(3 * kSize + 13));
    // The 3 bytes end where slot 1 begins, which the pull thread fills next.
    LONG n = 0;
    EXPECT_EQ(base + kSize - 3, ring->GetPending(&n));
    EXPECT_EQ("TAI", Pending());
    BYTE* next = Read("L-and-the-rest");
    EXPECT_EQ(base + kSize, next);
    EXPECT_EQ("TAIL-and-the-rest", Pending());
    ring->ConsumeAll();
    EXPECT_TRUE(AllSamplesCome());
}

TEST_F(Ring, APayloadAcrossTwoSamplesHoldsBothUntilItIsReleased) {
    BYTE* first = Read("................");
    Read("payload.........");
    ring->Consume(kSize - 4);
    LONG n = 0;
    BYTE* at = ring->GetPending(&n);
    IMediaSample* payload = payloads->CreateSample(at, 11);  // "....payload"
    ASSERT_NE(nullptr, payload);
    BYTE* p = nullptr;
    payload->GetPointer(&p);
    EXPECT_EQ(0, std::memcmp(p, "....payload", 11));
    ring->ConsumeAll();
    // Both input samples are still held: the ring cannot come round.
    EXPECT_FALSE(AllSamplesCome());
    payload->Release();
    EXPECT_TRUE(AllSamplesCome());
    (void)first;
}

TEST_F(Ring, AHeldPayloadStallsTheReaderUntilItComesBack) {
    Read("xxxxxxxxxxxxxxxx");
    LONG n = 0;
    IMediaSample* payload = payloads->CreateSample(ring->GetPending(&n), 4);
    ring->ConsumeAll();
    for (int i = 1; i < kCount; ++i) {
        Read("yyyyyyyyyyyyyyyy");
        ring->ConsumeAll();
    }
    auto next = std::async(std::launch::async, [this] {
        IMediaSample* s = nullptr;
        HRESULT hr = ring->GetBuffer(&s, nullptr, nullptr, 0);
        if (s) s->Release();
        return hr;
    });
    EXPECT_EQ(std::future_status::timeout, next.wait_for(std::chrono::milliseconds(100)));
    payload->Release();
    ASSERT_EQ(std::future_status::ready, next.wait_for(std::chrono::seconds(2)));
    EXPECT_EQ(S_OK, next.get());
}

TEST_F(Ring, DecommitAndFlushingWakeAReaderWaitingForASample) {
    struct Case {
        const char* what;
        std::function<void()> wake, undo;
        HRESULT result;
    } cases[] = {
        {"decommit", [this] { ring->Decommit(); }, [this] { ring->Commit(); }, VFW_E_NOT_COMMITTED},
        {"flushing", [this] { ring->SetFlushing(true); }, [this] { ring->SetFlushing(false); }, VFW_E_WRONG_STATE},
    };
    for (const Case& c : cases) {
        LONG n = 0;
        Read("zzzzzzzzzzzzzzzz");
        IMediaSample* payload = payloads->CreateSample(ring->GetPending(&n), 4);
        ring->ConsumeAll();
        for (int i = 1; i < kCount; ++i) {
            Read("zzzzzzzzzzzzzzzz");
            ring->ConsumeAll();
        }
        auto next = std::async(std::launch::async, [this] {
            IMediaSample* s = nullptr;
            return ring->GetBuffer(&s, nullptr, nullptr, 0);
        });
        EXPECT_EQ(std::future_status::timeout, next.wait_for(std::chrono::milliseconds(50))) << c.what;
        c.wake();
        ASSERT_EQ(std::future_status::ready, next.wait_for(std::chrono::seconds(2))) << c.what;
        EXPECT_EQ(c.result, next.get()) << c.what;
        payload->Release();
        c.undo();
        EXPECT_TRUE(AllSamplesCome()) << c.what;
    }
}

}  // namespace
