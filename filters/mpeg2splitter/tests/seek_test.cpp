// Seeking through an output pin's IMediaSeeking: where the reading restarts, the
// times and segments the pins then carry, which pin's seeks count, and that a seek
// never ends the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "support/media.h"
#include "support/splitter_graph.h"
#include "support/streams.h"

using namespace mpeg2splitter_test;

namespace {

constexpr REFERENCE_TIME kSecond = 10000000;

// Whether `tail` is the end of `whole`.
bool IsSuffix(const Bytes& tail, const Bytes& whole) {
    return tail.size() <= whole.size() && std::equal(tail.begin(), tail.end(), whole.end() - tail.size());
}

class SplitterSeeks : public SplitterGraph {
protected:
    void SetUp() override {
        SplitterGraph::SetUp();
        path = Media::Get().Long();
        ASSERT_EQ(S_OK, Open(path));
        video = Sink(u"Video");
        ASSERT_NE(nullptr, video);
        video->delayMs = 1;  // a second or so: seeks come while the stream is read
    }
    HRESULT Seek(const char16_t* pin, REFERENCE_TIME start) {
        auto* seeking = Query<IMediaSeeking>(Output(pin), IID_IMediaSeeking);
        if (!seeking) return E_NOINTERFACE;
        return seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    // Pauses until the video sink has something, so that a sequence header has gone out.
    bool PauseUntilVideo() {
        if (FAILED(control->Pause())) return false;
        for (int i = 0; i < 2000; ++i) {
            {
                std::lock_guard<std::mutex> guard(video->lock);
                if (!video->deliveries.empty()) return true;
            }
            Sleep(1);
        }
        return false;
    }
    // The video deliveries since the last flush.
    std::vector<Delivery> AfterFlush() {
        std::lock_guard<std::mutex> guard(video->lock);
        return {video->deliveries.begin() + static_cast<ptrdiff_t>(video->deliveriesAtFlush), video->deliveries.end()};
    }
    Bytes BytesAfterFlush() {
        std::lock_guard<std::mutex> guard(video->lock);
        return {video->bytes.begin() + static_cast<ptrdiff_t>(video->bytesAtFlush), video->bytes.end()};
    }
    REFERENCE_TIME FirstTime(const std::vector<Delivery>& d) {
        for (const Delivery& x : d)
            if (x.hasTime) return x.start;
        return -1;
    }
    bool RunOn() {
        if (FAILED(control->Run())) return false;
        return video->WaitForEnd(20000);
    }

    std::string path;
    RecordingSink* video = nullptr;
};

TEST_F(SplitterSeeks, ASeekMovesTheReadingNearTheTimeAndRestampsFromIt) {
    const Bytes es = Extract(path, "0:v", "mpeg2video");
    struct Case {
        const char* what;
        REFERENCE_TIME start;
        REFERENCE_TIME earliest, latest;  // the first stamped video time after the seek
    } cases[] = {
        // Below 1.5 s the reading restarts at byte 0: the first samples are before the start.
        {"0.5 s", kSecond / 2, -kSecond / 2, -kSecond / 2},
        {"1.4 s", 14 * kSecond / 10, -14 * kSecond / 10, -14 * kSecond / 10},
        // The search lands about a second before the time (within the search's 128 KB).
        {"6 s", 6 * kSecond, -3 * kSecond, -kSecond / 2},
        {"10.5 s", 105 * kSecond / 10, -3 * kSecond, -kSecond / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        video->Clear();
        ASSERT_TRUE(PauseUntilVideo());
        ASSERT_EQ(S_OK, Seek(u"Video", c.start));
        ASSERT_TRUE(RunOn());
        const std::vector<Delivery> after = AfterFlush();
        ASSERT_FALSE(after.empty());
        EXPECT_TRUE(after.front().discontinuity);
        const REFERENCE_TIME first = FirstTime(after);
        EXPECT_GE(first, c.earliest);
        EXPECT_LE(first, c.latest);
        {
            std::lock_guard<std::mutex> guard(video->lock);
            EXPECT_EQ(c.start, video->segments.back());
            // The reading is held back by the slow sink, so the seek comes long before
            // the end: the only end of stream is the real one.
            EXPECT_EQ(1, video->endOfStreams);
        }
        // From where it restarts, the video is the stream's own to its end.
        EXPECT_TRUE(IsSuffix(BytesAfterFlush(), es));
        control->Stop();
    }
}

TEST_F(SplitterSeeks, ASeekPastTheEndStaysInTheFileAndEnds) {
    ASSERT_TRUE(PauseUntilVideo());
    // A start at or past the stop time (the duration) is no seek.
    ASSERT_EQ(S_OK, Seek(u"Video", 60 * kSecond));
    EXPECT_EQ(0, video->flushes);
    // With the stop further still, the search stays inside the file.
    auto* seeking = Query<IMediaSeeking>(Output(u"Video"), IID_IMediaSeeking);
    REFERENCE_TIME start = 60 * kSecond, stop = 120 * kSecond;
    ASSERT_EQ(S_OK,
              seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning));
    ASSERT_TRUE(RunOn());
    EXPECT_EQ(1, video->flushes);
    EXPECT_TRUE(IsSuffix(BytesAfterFlush(), Extract(path, "0:v", "mpeg2video")));
    for (const Delivery& d : AfterFlush()) {
        if (d.hasTime) {
            EXPECT_LT(d.start, 0);  // all of it before the asked-for start
        }
    }
    EXPECT_EQ(1, video->endOfStreams - video->endOfStreamsAtFlush);
}

TEST_F(SplitterSeeks, BeforeAnySequenceHeaderItReplaysOneFirstThenJumps) {
    const Bytes es = Extract(path, "0:v", "mpeg2video");
    // Stopped, nothing delivered yet: the seek waits for a sequence header from byte 0.
    ASSERT_EQ(S_OK, Seek(u"Video", 6 * kSecond));
    // A second seek while that one is pending is ignored.
    ASSERT_EQ(S_OK, Seek(u"Video", 2 * kSecond));
    ASSERT_TRUE(RunOn());
    std::lock_guard<std::mutex> guard(video->lock);
    ASSERT_GE(video->deliveries.size(), 2u);
    const Delivery& header = video->deliveries[0];
    const BYTE* h = video->bytes.data();
    // The sequence header up to its group of pictures, stamped from the first PTS.
    ASSERT_GE(header.length, 12);
    EXPECT_EQ(0, std::memcmp(h, "\x00\x00\x01\xB3", 4));
    EXPECT_TRUE(std::equal(h, h + header.length, es.begin()));
    const BYTE gop[4] = {0, 0, 1, 0xB8};
    EXPECT_EQ(header.length, std::search(es.begin(), es.end(), gop, gop + 4) - es.begin());
    EXPECT_EQ(-6 * kSecond, header.start);
    // Then the stream from about 5 s on.
    const Bytes rest(video->bytes.begin() + header.length, video->bytes.end());
    EXPECT_TRUE(IsSuffix(rest, es));
    EXPECT_LT(rest.size(), es.size() * 3 / 4);  // not from the start
    REFERENCE_TIME next = -1;
    for (size_t i = 1; i < video->deliveries.size() && next == -1; ++i)
        if (video->deliveries[i].hasTime) next = video->deliveries[i].start;
    EXPECT_GE(next, -3 * kSecond);
    EXPECT_LE(next, -kSecond / 2);
    EXPECT_EQ(1, video->endOfStreams);
}

TEST_F(SplitterSeeks, WithVideoAndAudioConnectedOnlyTheVideoPinSeeks) {
    RecordingSink* audio = Sink(u"Audio");
    ASSERT_NE(nullptr, audio);
    ASSERT_TRUE(PauseUntilVideo());
    ASSERT_EQ(S_OK, Seek(u"Audio", 6 * kSecond));
    // The stop time alone changes nothing either.
    auto* seeking = Query<IMediaSeeking>(Output(u"Video"), IID_IMediaSeeking);
    REFERENCE_TIME stop = 3 * kSecond;
    ASSERT_EQ(S_OK, seeking->SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning));
    ASSERT_TRUE(RunOn());
    ASSERT_TRUE(audio->WaitForEnd(20000));
    EXPECT_EQ(0, video->flushes);
    EXPECT_EQ(0, audio->flushes);
    EXPECT_EQ(Extract(path, "0:v", "mpeg2video"), video->bytes);
    EXPECT_EQ(Extract(path, "0:a", "mp2"), audio->bytes);
}

TEST_F(SplitterSeeks, AnAudioPinAloneSeeksByItsOwnTimes) {
    // Only the audio pin connected: its seeks count.
    SplitterGraph::TearDown();
    SplitterGraph::SetUp();
    ASSERT_EQ(S_OK, Open(path));
    RecordingSink* audio = Sink(u"Audio");
    ASSERT_NE(nullptr, audio);
    ASSERT_EQ(S_OK, control->Pause());
    ASSERT_EQ(S_OK, Seek(u"Audio", 6 * kSecond));
    ASSERT_EQ(S_OK, control->Run());
    ASSERT_TRUE(audio->WaitForEnd(20000));
    std::lock_guard<std::mutex> guard(audio->lock);
    EXPECT_EQ(6 * kSecond, audio->segments.back());
    const Bytes after(audio->bytes.begin() + static_cast<ptrdiff_t>(audio->bytesAtFlush), audio->bytes.end());
    const Bytes es = Extract(path, "0:a", "mp2");
    EXPECT_TRUE(IsSuffix(after, es));
    EXPECT_LT(after.size(), es.size() * 3 / 4);
    video = nullptr;
}

}  // namespace
