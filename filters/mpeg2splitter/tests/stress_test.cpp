// State changes and seeks in quick succession, with a slow sink and one that holds
// on to every sample it gets: nothing hangs, and every ring sample comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>

#include "support/media.h"
#include "support/splitter_graph.h"

using namespace mpeg2splitter_test;

namespace {

class SplitterStress : public SplitterGraph {};

TEST_F(SplitterStress, StopPauseRunAndSeekInAnyOrderNeverHang) {
    ASSERT_EQ(S_OK, Open(Media::Get().Long()));
    RecordingSink* video = Sink(u"Video");
    RecordingSink* audio = Sink(u"Audio");
    ASSERT_TRUE(video && audio);
    video->delayMs = 1;
    // The audio sink keeps more samples than the ring has: the reader waits for them
    // until a flush or a stop lets them go.
    audio->hold = 40;
    auto* seeking = Query<IMediaSeeking>(Output(u"Video"), IID_IMediaSeeking);
    ASSERT_NE(nullptr, seeking);

    std::mt19937 rng(7);
    for (int step = 0; step < 60; ++step) {
        const int op = static_cast<int>(rng() % 5);
        auto done = std::async(std::launch::async, [&] {
            switch (op) {
                case 0:
                    return control->Run();
                case 1:
                    return control->Pause();
                case 2:
                    return control->Stop();
                default: {
                    REFERENCE_TIME start = static_cast<REFERENCE_TIME>(rng() % 120) * 1000000;
                    return seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                                 AM_SEEKING_NoPositioning);
                }
            }
        });
        ASSERT_EQ(std::future_status::ready, done.wait_for(std::chrono::seconds(20)))
            << "step " << step << " op " << op;
        EXPECT_TRUE(SUCCEEDED(done.get())) << "step " << step << " op " << op;
        Sleep(static_cast<DWORD>(rng() % 20));
    }
    ASSERT_EQ(S_OK, control->Stop());
    // Once stopped, the stream plays to its end again.
    audio->hold = 0;
    video->delayMs = 0;
    REFERENCE_TIME start = 0;
    seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    ASSERT_TRUE(RunToEnd());
    EXPECT_FALSE(video->bytes.empty());
}

TEST_F(SplitterStress, StopReturnsWhileASinkStillHoldsTheWholeRing) {
    ASSERT_EQ(S_OK, Open(Media::Get().Long()));
    RecordingSink* video = Sink(u"Video");
    ASSERT_NE(nullptr, video);
    video->holdUntilReleased = true;
    ASSERT_EQ(S_OK, control->Run());
    Sleep(200);  // the reader is stuck on a held sample by now
    {
        std::lock_guard<std::mutex> guard(video->lock);
        EXPECT_GT(video->held.size(), 16u);
    }
    auto stopped = std::async(std::launch::async, [&] { return control->Stop(); });
    const bool returned = stopped.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    video->ReleaseHeld();  // the samples come home after the stop; TearDown counts them
    ASSERT_TRUE(returned);
    EXPECT_EQ(S_OK, stopped.get());
}

}  // namespace
