// The splitter in real graphs: File Source -> splitter -> recording sinks. The pins
// and their types, and per pin the payloads and times against what ffmpeg and
// ffprobe read from the same streams, for streams of the ffmpeg program and of mplex.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "support/media.h"
#include "support/splitter_graph.h"
#include "support/streams.h"
#include "testing/media_probe.h"

using namespace mpeg2splitter_test;

namespace {

// Keeps the order of the names, so comparing the joined string checks the order of the pins as
// well as their number. No names give an empty string.
std::u16string Join(const std::vector<std::u16string>& names) {
    std::u16string s;
    for (const auto& n : names) s += (s.empty() ? u"" : u",") + n;
    return s;
}

// Leaves out deliveries without a time, as ExpectedTimes leaves out packets without a PTS, so the
// two lists can be compared entry by entry.
std::vector<long long> DeliveredTimes(RecordingSink* s) {
    std::vector<long long> t;
    for (const Delivery& d : s->deliveries)
        if (d.hasTime) t.push_back(d.start);
    return t;
}

// The times ffprobe's PES packets of stream `id` carry, as the splitter stamps them.
std::vector<long long> ExpectedTimes(const std::string& path, int id) {
    // Found from the path and not from `id`, so the times of each stream count from one common
    // zero and an offset between audio and video stays visible.
    const long long first = FirstPts(path);
    std::vector<long long> t;
    const auto packets = PesPackets(path);
    // `at` throws for an id that ffprobe did not list, so a wrong id fails the test instead of
    // comparing two empty lists.
    for (const Packet& p : packets.at(id))
        if (p.pts >= 0) t.push_back(TimeOf(p.pts, first));
    return t;
}

// ffmpeg's LPCM packets of stream `id` without their 3 header bytes: the samples.
Bytes LpcmSamples(const std::string& path, const std::string& map, int id) {
    const Bytes packets = Extract(path, map, "data");
    Bytes samples;
    size_t at = 0;
    const auto all = PesPackets(path);
    for (const Packet& p : all.at(id)) {
        // The packet sizes cut up one run of extracted bytes, so they have to fit it. On a
        // mismatch the result is empty, which the caller's check for a non-empty reference
        // catches.
        if (at + static_cast<size_t>(p.size) > packets.size() || p.size < 3) return {};
        // `at` counts whole packets, headers included. Packets of 10 and 8 bytes keep bytes 3 to 9
        // and 13 to 17, 12 bytes in all.
        samples.insert(samples.end(), packets.begin() + static_cast<ptrdiff_t>(at + 3),
                       packets.begin() + static_cast<ptrdiff_t>(at + static_cast<size_t>(p.size)));
        at += static_cast<size_t>(p.size);
    }
    return samples;
}

// What one pin has to deliver. `reference` makes the expected bytes from the stream's path and is
// called after the graph has run.
struct PinCheck {
    std::u16string pin;
    int id;  // PES stream or sub-stream id, for the times
    std::function<Bytes(const std::string& path)> reference;
};

// One input and what the splitter makes of it. `pins` is the full list in order, joined by commas,
// while `checks` may cover some of the pins: the DTS and LPCM streams check one each. `path` is a
// function, so a file is asked for when its turn comes.
struct Stream {
    const char* name;
    std::function<std::string()> path;
    std::u16string pins;
    std::vector<PinCheck> checks;
};

auto Copy(const std::string& map, const std::string& format) {
    // Captured by value, since the strings made from the literals in the tables are gone by the
    // time the function is called.
    return [map, format](const std::string& path) { return Extract(path, map, format); };
}

class SplitterPlays : public SplitterGraph {};

TEST_F(SplitterPlays, EachElementaryStreamLeavesOnItsPinWithItsBytesAndTimes) {
    Media& m = Media::Get();
    const Stream streams[] = {
        {"DVD: MPEG-2 video, MPEG audio, two AC-3",
         [&] { return m.Dvd(); },
         u"Video,Audio,AC3",
         {{u"Video", 0x1e0, Copy("0:v", "mpeg2video")},
          {u"Audio", 0x1c0, Copy("0:a:0", "mp2")},
          {u"AC3", 0x80, Copy("0:a:1", "ac3")}}},
        {"VOB",
         [&] { return m.Vob(); },
         u"Video,Audio",
         {{u"Video", 0x1e0, Copy("0:v", "mpeg2video")}, {u"Audio", 0x1c0, Copy("0:a", "mp2")}}},
        {"SVCD",
         [&] { return m.Svcd(); },
         u"Video,Audio",
         {{u"Video", 0x1e0, Copy("0:v", "mpeg2video")}, {u"Audio", 0x1c0, Copy("0:a", "mp2")}}},
        {"DVD LPCM of 16 and 24 bits",
         [&] { return m.Lpcm(); },
         u"Video,LPCM",
         {{u"LPCM", 0xa0, [](const std::string& p) { return Extract(p, "0:a:0", "s16be", false); }}}},
        {"DTS", [&] { return m.Dts(); }, u"Video", {{u"Video", 0x1e0, Copy("0:v", "mpeg2video")}}},
        {"subpictures from spumux",
         [&] { return m.Subpictures(); },
         u"Video,AC3,Subpicture",
         {{u"AC3", 0x80, Copy("0:a", "ac3")}, {u"Subpicture", 0x20, Copy("0:s:0", "data")}}},
        {"MPEG-1 video in a DVD stream",
         [&] { return m.Mpeg1VideoDvd(); },
         u"Audio",
         {{u"Audio", 0x1c0, Copy("0:a", "mp2")}}},
        {"DVD from half way, as a second VOB file starts",
         [&] { return m.MidStream(); },
         u"AC3,Video,Audio",
         {{u"Audio", 0x1c0, Copy("0:i:0x1c0", "mp2")},
          // AC-3 goes out from its first sync word.
          {u"AC3", 0x80,
           [](const std::string& p) {
               Bytes ac3 = Extract(p, "0:i:0x80", "ac3");
               static const BYTE sync[2] = {0x0B, 0x77};
               // With no sync word, search returns the end and everything is erased; the empty
               // reference then fails the test.
               ac3.erase(ac3.begin(), std::search(ac3.begin(), ac3.end(), sync, sync + 2));
               return ac3;
           }},
          {u"Video", 0x1e0, Copy("0:v", "mpeg2video")}}},
        {"mplex",
         [&] { return m.Mplex(); },
         u"Video,Audio,AC3",
         // mplex leaves out the last pictures it has no room for: the input as far as it goes.
         {{u"Video", 0x1e0,
           [&](const std::string& p) {
               Bytes input = ReadBytes(m.MplexInput("m2v"));
               const size_t carried = Extract(p, "0:v", "mpeg2video").size();
               EXPECT_GT(carried, input.size() * 9 / 10);
               // The smaller size is taken so that resize cannot pad the input with zeros. For an
               // input of 1000 bytes, 950 carried bytes pass the check above and the first 950 are
               // compared; with 900 the check fails.
               input.resize(std::min(carried, input.size()));
               return input;
           }},
          {u"Audio", 0x1c0, [&](const std::string&) { return ReadBytes(m.MplexInput("mp2")); }},
          {u"AC3", 0x81, [&](const std::string&) { return ReadBytes(m.MplexInput("ac3")); }}}},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.name);
        // The fixture has already set up a graph before the body runs, so each round tears one
        // down first. The last graph is left to the fixture's own TearDown, which keeps the calls
        // paired.
        SplitterGraph::TearDown();  // a fresh graph per stream
        SplitterGraph::SetUp();
        const std::string path = s.path();
        ASSERT_EQ(S_OK, Open(path));
        EXPECT_EQ(s.pins, Join(OutputNames()));
        std::vector<RecordingSink*> recorded;
        for (const PinCheck& c : s.checks) {
            // Sinks are asked for before the run, so that they record from the first delivery.
            // `recorded[i]` belongs to `checks[i]`, which the loop after the run relies on.
            recorded.push_back(Sink(c.pin));
            ASSERT_NE(nullptr, recorded.back());
        }
        ASSERT_TRUE(RunToEnd());
        for (size_t i = 0; i < s.checks.size(); ++i) {
            const PinCheck& c = s.checks[i];
            RecordingSink* sink = recorded[i];
            SCOPED_TRACE(std::string(c.pin.begin(), c.pin.end()));
            const Bytes reference = c.reference(path);
            ASSERT_FALSE(reference.empty());
            // Compared inside EXPECT_TRUE so that a mismatch reports the two sizes rather than
            // elements of long byte vectors.
            EXPECT_TRUE(reference == sink->bytes) << reference.size() << " bytes expected, " << sink->bytes.size();
            EXPECT_EQ(ExpectedTimes(path, c.id), DeliveredTimes(sink));
            for (const Delivery& d : sink->deliveries) {
                if (!d.hasTime) continue;
                // A timed sample lasts one unit of 100 ns: the stream gives a start, and the stop
                // is a nominal value just after it.
                EXPECT_EQ(d.start + 1, d.stop);
                EXPECT_TRUE(d.sync);
            }
            ASSERT_FALSE(sink->deliveries.empty());
            // Playing from the start is one segment at 0, opened by a sample marked as a
            // discontinuity and closed by a single end of stream. A second entry in either count
            // would mean a restart or a doubled end.
            EXPECT_TRUE(sink->deliveries.front().discontinuity);
            EXPECT_EQ(1, sink->endOfStreams);
            EXPECT_EQ(std::vector<REFERENCE_TIME>{0}, sink->segments);
        }
    }
}

// The pins ffprobe's streams call for: one per kind.
std::set<std::u16string> PinsForFfprobesStreams(const std::string& path) {
    // Codecs missing here, such as DTS, call for no pin. Two AC-3 streams add the same name twice,
    // and the set keeps one, as the splitter has one pin for the kind.
    static const std::map<std::string, std::u16string> kPins = {{"mpeg2video", u"Video"},
                                                                {"mp2", u"Audio"},
                                                                {"ac3", u"AC3"},
                                                                {"pcm_dvd", u"LPCM"},
                                                                {"dvd_subtitle", u"Subpicture"}};
    std::set<std::u16string> pins;
    std::istringstream lines(
        testing_support::CommandOutput("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + path + "'"));
    for (std::string line; std::getline(lines, line);) {
        // Without a comma, find gives npos and substr keeps the whole line, so plain audio lines
        // pass through the same code.
        const std::string codec = line.substr(0, line.find(','));  // side data follows a video stream's name
        if (kPins.count(codec)) pins.insert(kPins.at(codec));
    }
    return pins;
}

TEST_F(SplitterPlays, PinsAndDurationAgreeWithFfprobe) {
    Media& m = Media::Get();
    const struct {
        const char* name;
        std::function<std::string()> path;
    } streams[] = {
        // AC-3 payloads hold picture start codes by chance.
        {"PAL DVD with two AC-3 streams", [&] { return m.PalDvd(); }},
        {"its video object made by dvdauthor", [&] { return m.PalDvdVob(); }},
        {"DVD from half way", [&] { return m.MidStream(); }},
        {"DVD", [&] { return m.Dvd(); }},
        {"mplex", [&] { return m.Mplex(); }},
    };
    for (const auto& s : streams) {
        SCOPED_TRACE(s.name);
        SplitterGraph::TearDown();
        SplitterGraph::SetUp();
        const std::string path = s.path();
        ASSERT_EQ(S_OK, Open(path));
        const std::vector<std::u16string> names = OutputNames();
        const std::u16string joined = Join(names);
        // Compared as sets, because ffprobe's stream order need not be the order of the pins; the
        // joined names are there for the failure message.
        EXPECT_EQ(PinsForFfprobesStreams(path), std::set<std::u16string>(names.begin(), names.end()))
            << std::string(joined.begin(), joined.end());
        auto* seeking = Query<IMediaSeeking>(Output(u"Video"), IID_IMediaSeeking);
        ASSERT_NE(nullptr, seeking);
        LONGLONG duration = 0;
        ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
        // The splitter's duration ends where the last picture in stream order begins,
        // ffprobe's where the last one shown ends: with two B-pictures, up to three
        // frames (120 ms) apart.
        const double probed = std::stod(testing_support::Probe(path)["duration"]);
        // Seconds times 1e7 are units of 100 ns, so the tolerance of 1200000 is the 120 ms above,
        // three frames of 40 ms at 25 frames a second.
        EXPECT_NEAR(probed * 1e7, static_cast<double>(duration), 1200000.0);
    }
}

TEST_F(SplitterPlays, SelectStreamSwitchesThePrivateStreamPins) {
    Media& m = Media::Get();
    // `kind` is the number SelectStream takes for the pin, 33 for AC-3 and 34 for LPCM, and
    // `subId` the sub-stream to switch to. Both ids are the second of their kind, so a selection
    // that had no effect would deliver other bytes than the reference.
    struct Case {
        std::function<std::string()> path;
        const char16_t* pin;
        int kind, subId;
        std::function<Bytes(const std::string&)> reference;
    } cases[] = {
        {[&] { return m.Dvd(); }, u"AC3", 33, 0x81, Copy("0:a:2", "ac3")},
        {[&] { return m.Lpcm(); }, u"LPCM", 34, 0xa1,
         [](const std::string& p) { return LpcmSamples(p, "0:a:1", 0xa1); }},
    };
    for (const Case& c : cases) {
        SplitterGraph::TearDown();
        SplitterGraph::SetUp();
        const std::string path = c.path();
        ASSERT_EQ(S_OK, Open(path));
        auto* info = Query<ISplitterStreamInfo>(Splitter(), IID_ISplitterStreamInfo);
        ASSERT_NE(nullptr, info);
        RecordingSink* sink = Sink(c.pin);
        ASSERT_NE(nullptr, sink);
        // Selected after the pin is connected but before the run. Bytes of the first sub-stream
        // sent earlier would stand in front of the expected ones and break the comparison.
        EXPECT_EQ(S_OK, info->SelectStream(c.kind, c.subId));
        BYTE ids[3] = {};
        info->GetSelectedIds(&ids[0], &ids[1], &ids[2]);
        // The ids come back in the order of the kinds, so 33 is found in ids[0] and 34 in ids[1].
        EXPECT_EQ(c.subId, ids[c.kind - 33]);
        ASSERT_TRUE(RunToEnd());
        const Bytes reference = c.reference(path);
        ASSERT_FALSE(reference.empty());
        EXPECT_TRUE(reference == sink->bytes) << reference.size() << " bytes expected, " << sink->bytes.size();
        EXPECT_EQ(ExpectedTimes(path, c.subId), DeliveredTimes(sink));
    }
}

TEST_F(SplitterPlays, APinConnectedForPesPacketsGetsThemWhole) {
    const std::string path = Media::Get().Dvd();
    ASSERT_EQ(S_OK, Open(path));
    IPin* ac3 = Output(u"AC3");
    ASSERT_NE(nullptr, ac3);
    IEnumMediaTypes* types = nullptr;
    ASSERT_EQ(S_OK, ac3->EnumMediaTypes(&types));
    AM_MEDIA_TYPE* offered[3] = {};
    ULONG count = 0;
    // Three are asked for although two are expected, so that an extra type would show in `count`.
    // The result is not tested, since Next does not return S_OK when it has fewer than requested.
    types->Next(3, offered, &count);
    types->Release();
    ASSERT_EQ(2u, count);
    EXPECT_TRUE(IsEqualGUID(MEDIATYPE_Audio, offered[0]->majortype));
    EXPECT_TRUE(IsEqualGUID(MEDIATYPE_MPEG2_PES, offered[1]->majortype));
    RecordingSink* sink = Sink(u"AC3", offered[1]);
    // Freed after Sink has used one of them and before the next assertion, which would leave the
    // test on failure and lose them.
    for (ULONG i = 0; i < count; ++i) DeleteMediaType(offered[i]);
    ASSERT_NE(nullptr, sink);
    ASSERT_TRUE(RunToEnd());
    // Every packet of the pin's sub-stream, from its start code.
    ASSERT_FALSE(sink->deliveries.empty());
    for (const Delivery& d : sink->deliveries) {
        const BYTE* p = sink->bytes.data() + d.offset;
        // The checks below read up to p[8], so the fixed part of the PES header has to be there
        // first.
        ASSERT_GE(d.length, 9);
        EXPECT_EQ(0, std::memcmp(p, "\x00\x00\x01\xBD", 4));
        // The length field counts what follows it, and it ends at byte 6: a field of 0x07EC, 2028,
        // makes a packet of 2034 bytes.
        EXPECT_EQ(static_cast<LONG>((p[4] << 8 | p[5]) + 6), d.length);
        // p[8] is the length of the optional header fields, so the payload begins at 9 + p[8].
        // With 5 bytes of PTS the sub-stream id is byte 14.
        EXPECT_EQ(0x80, p[9 + p[8]]);
    }
    // One delivery per packet: packets joined, split or left out would change the count.
    EXPECT_EQ(PesPackets(path).at(0x80).size(), sink->deliveries.size());
}

TEST_F(SplitterPlays, StreamsItCannotSplitAreRefused) {
    Media& m = Media::Get();
    struct Case {
        const char* what;
        std::function<std::string()> path;
    } cases[] = {
        {"MPEG-1 system stream", [&] { return m.Mpeg1System(); }},
        {"VCD", [&] { return m.Vcd(); }},
        {"no program stream", [&] { return m.NotAStream(); }},
        // Stamped video whose stream cannot be known without its sequence header.
        {"DVD cut before its next sequence header", [&] { return m.NoSequenceHeader(); }},
    };
    for (const Case& c : cases) {
        SplitterGraph::TearDown();
        SplitterGraph::SetUp();
        const HRESULT hr = Open(c.path());
        // Either code counts as a refusal, whichever step of opening the file gave up.
        EXPECT_TRUE(hr == VFW_E_TYPE_NOT_ACCEPTED || hr == VFW_E_NO_ACCEPTABLE_TYPES)
            << c.what << " " << std::hex << hr;
        // A refused stream must leave no output pins behind from a parse that got part of the way.
        EXPECT_TRUE(Outputs().empty()) << c.what;
    }
}

}  // namespace
