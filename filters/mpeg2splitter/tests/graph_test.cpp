// The splitter in real graphs: File Source -> splitter -> recording sinks. The pins
// and their types, and per pin the payloads and times against what ffmpeg and
// ffprobe read from the same streams.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "support/splitter_graph.h"
#include "support/streams.h"

using namespace mpeg2splitter_test;

namespace {

// Streams shared by the tests of this program, made once.
class Media {
public:
    static Media& Get() {
        static Media media;
        return media;
    }
    // DVD: MPEG-2 video, MPEG audio and two AC-3 streams (0x80, 0x81).
    const std::string& Dvd() {
        return Make(dvd_, "dvd.vob", [](const std::string& p) {
            return Ffmpeg(TestInputs(3) +
                          " -map 0:v -map 1:a -map 1:a -map 2:a -c:v mpeg2video -g 12 -bf 2 -b:v 1M"
                          " -c:a:0 mp2 -c:a:1 ac3 -c:a:2 ac3 -ac 2 -f dvd '" +
                          p + "'");
        });
    }

private:
    template <class F>
    const std::string& Make(std::string& slot, const char* name, F make) {
        if (slot.empty()) {
            std::string path = dir_.file(name);
            EXPECT_TRUE(make(path)) << name;
            slot = path;
        }
        return slot;
    }
    testing_support::TempDir dir_;
    std::string dvd_;
};

std::u16string Join(const std::vector<std::u16string>& names) {
    std::u16string s;
    for (const auto& n : names) s += (s.empty() ? u"" : u",") + n;
    return s;
}

class SplitterPlays : public SplitterGraph {};

TEST_F(SplitterPlays, DvdStreamGetsOnePinPerStreamWithThePayloadsAndTimesOfEach) {
    const std::string path = Media::Get().Dvd();
    ASSERT_EQ(S_OK, Open(path));
    EXPECT_EQ(u"Video,Audio,AC3", Join(OutputNames()));
    RecordingSink* video = Sink(u"Video");
    RecordingSink* audio = Sink(u"Audio");
    RecordingSink* ac3 = Sink(u"AC3");
    ASSERT_TRUE(video && audio && ac3);
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(Extract(path, "0:v", "mpeg2video"), video->bytes);
    EXPECT_EQ(Extract(path, "0:a:0", "mp2"), audio->bytes);
    EXPECT_EQ(Extract(path, "0:a:1", "ac3"), ac3->bytes);

    const auto packets = PesPackets(path);
    const long long first = FirstPts(path);
    auto timesOf = [&](int id) {
        std::vector<long long> t;
        for (const Packet& p : packets.at(id))
            if (p.pts >= 0) t.push_back(TimeOf(p.pts, first));
        return t;
    };
    auto delivered = [](RecordingSink* s) {
        std::vector<long long> t;
        for (const Delivery& d : s->deliveries)
            if (d.hasTime) t.push_back(d.start);
        return t;
    };
    EXPECT_EQ(timesOf(0x1e0), delivered(video));
    EXPECT_EQ(timesOf(0x1c0), delivered(audio));
    EXPECT_EQ(timesOf(0x80), delivered(ac3));
    for (RecordingSink* s : {video, audio, ac3}) {
        for (const Delivery& d : s->deliveries) {
            if (!d.hasTime) continue;
            EXPECT_EQ(d.start + 1, d.stop);
            EXPECT_TRUE(d.sync);
        }
        ASSERT_FALSE(s->deliveries.empty());
        EXPECT_TRUE(s->deliveries.front().discontinuity);
        EXPECT_EQ(1, s->endOfStreams);
        EXPECT_EQ(std::vector<REFERENCE_TIME>{0}, s->segments);
    }
}

}  // namespace
