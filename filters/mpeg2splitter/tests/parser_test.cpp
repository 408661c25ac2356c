// The program stream parser on its own: what it finds in streams built byte by byte
// and in streams the ffmpeg program makes, what it delivers however the bytes are
// cut, its time stamps, durations and the time-stamp search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "ps_parser.h"
#include "support/pes_builder.h"
#include "testing/temp_dir.h"

using namespace mpeg2splitter_test;
using mpeg2splitter::CPsParser;

namespace {

constexpr long long kPts0 = 90000;  // one second: times are relative to the first PTS

// A parser opened on `bytes` through a memory reader.
struct Opened {
    KeepingFactory pins;
    CPsParser parser{&pins, 96};
    HRESULT result;
    explicit Opened(const Bytes& bytes) {
        MemoryReader reader(bytes);
        result = parser.Open(&reader);
    }
};

// Feeds `bytes` to Process as the ring would: each chunk appended to what is pending.
void Feed(CPsParser& parser, const Bytes& bytes, const std::vector<size_t>& cuts) {
    Bytes pending;
    size_t at = 0;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        const size_t end = i < cuts.size() ? cuts[i] : bytes.size();
        pending.insert(pending.end(), bytes.begin() + at, bytes.begin() + end);
        at = end;
        LONG consumed = 0;
        const bool last = i == cuts.size();
        parser.Process(pending.data(), static_cast<LONG>(pending.size()), &consumed, FALSE, last);
        ASSERT_LE(static_cast<size_t>(consumed), pending.size());
        pending.erase(pending.begin(), pending.begin() + consumed);
    }
}

// A small DVD-like stream: video with sequence headers, MPEG audio, two AC-3
// sub-streams, an LPCM and a subpicture stream.
Bytes SmallProgram(int packets = 40) {
    Bytes b;
    for (int i = 0; i < packets; ++i) {
        const long long pts = kPts0 + i * 3600;
        Append(b, PackHeader());
        Bytes video = i % 10 == 0 ? SequenceHeader() : Bytes(300, static_cast<BYTE>(i));
        Append(b, Pes(0xE0, video, i % 2 == 0 ? pts : -1));
        Append(b, Pes(0xC0, Mp2Frame(), pts + 10));
        Bytes ac3 = {0x80, 1, 0, 1};
        Append(ac3, Ac3Frame());
        Append(b, Pes(0xBD, ac3, pts + 20));
        ac3[0] = 0x81;
        Append(b, Pes(0xBD, ac3, pts + 30));
        Bytes lpcm = {0xA0, 1, 0, 4, 0x00, 0x01, 0x80};
        lpcm.resize(100, static_cast<BYTE>(i));
        Append(b, Pes(0xBD, lpcm, pts + 40));
        Bytes sub = {0x20, 0x0B, 0x77, 0x00, 0x3F};  // a subpicture that happens to hold 0B 77
        sub.resize(60, 0x11);
        Append(b, Pes(0xBD, sub, pts + 50));
    }
    Append(b, Bytes(200, 0));  // room behind the last packet
    return b;
}

const WAVEFORMATEX* Wave(const CMediaType& mt) { return reinterpret_cast<const WAVEFORMATEX*>(mt.Format()); }

TEST(PsParser, FindsEachStreamOnceWithItsKindAndTypes) {
    Opened o(SmallProgram());
    ASSERT_EQ(S_OK, o.result);
    std::u16string names;
    for (auto& s : o.pins.sinks) names += s->name + u";";
    // The subpicture's 0B 77 does not make it an AC-3 stream.
    EXPECT_EQ(u"Video;Audio;AC3;LPCM;Subpicture;", names);

    KeepingSink* video = o.pins.Find(u"Video");
    ASSERT_EQ(1u, video->types.size());
    const CMediaType& v = video->types[0];
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_MPEG2_VIDEO, v.subtype));
    ASSERT_EQ(static_cast<ULONG>(FIELD_OFFSET(MPEG2VIDEOINFO, dwSequenceHeader) + 12), v.FormatLength());
    const auto* info = reinterpret_cast<const MPEG2VIDEOINFO*>(v.Format());
    EXPECT_EQ(720, info->hdr.rcSource.right);
    EXPECT_EQ(576, info->hdr.rcSource.bottom);
    EXPECT_EQ(15000u * 400, info->hdr.dwBitRate);
    EXPECT_EQ(400000, info->hdr.AvgTimePerFrame);
    EXPECT_EQ(96 * 3937 / 100, info->hdr.bmiHeader.biXPelsPerMeter);
    EXPECT_EQ(96 * 3937 / 100 * 265156 / 10000, info->hdr.bmiHeader.biYPelsPerMeter);
    EXPECT_EQ(12u, info->cbSequenceHeader);
    EXPECT_EQ(4u, info->dwProfile);
    EXPECT_EQ(8u, info->dwLevel);
    EXPECT_EQ(0, std::memcmp(info->dwSequenceHeader, SequenceHeader().data(), 12));

    const auto* mp2 = reinterpret_cast<const MPEG1WAVEFORMAT*>(o.pins.Find(u"Audio")->types[0].Format());
    EXPECT_EQ(0x50, mp2->wfx.wFormatTag);
    EXPECT_EQ(2, mp2->wfx.nChannels);
    EXPECT_EQ(48000u, mp2->wfx.nSamplesPerSec);
    EXPECT_EQ(24000u, mp2->wfx.nAvgBytesPerSec);
    EXPECT_EQ(576, mp2->wfx.nBlockAlign);
    EXPECT_EQ(22, mp2->wfx.cbSize);
    EXPECT_EQ(2, mp2->fwHeadLayer);
    EXPECT_EQ(192000u, mp2->dwHeadBitrate);
    EXPECT_EQ(1, mp2->fwHeadMode);
    EXPECT_EQ(0x18, mp2->fwHeadFlags);  // protection bit and ID bit

    KeepingSink* ac3 = o.pins.Find(u"AC3");
    ASSERT_EQ(2u, ac3->types.size());
    EXPECT_TRUE(IsEqualGUID(MEDIATYPE_MPEG2_PES, ac3->types[1].majortype));
    const WAVEFORMATEX* a = Wave(ac3->types[0]);
    ASSERT_EQ(23u, ac3->types[0].FormatLength());
    EXPECT_EQ(0x2000, a->wFormatTag);
    EXPECT_EQ(6, a->nChannels);
    EXPECT_EQ(14000u, a->nAvgBytesPerSec);
    EXPECT_EQ(448, a->nBlockAlign);

    const WAVEFORMATEX* l = Wave(o.pins.Find(u"LPCM")->types[0]);
    EXPECT_EQ(2, l->nChannels);
    EXPECT_EQ(48000u, l->nSamplesPerSec);
    EXPECT_EQ(16, l->wBitsPerSample);
    EXPECT_EQ(4, l->nBlockAlign);
    EXPECT_EQ(192000u, l->nAvgBytesPerSec);

    BYTE sa = 0, sl = 0, ss = 0;
    o.parser.GetSelectedIds(&sa, &sl, &ss);
    EXPECT_EQ(0x80, sa);
    EXPECT_EQ(0xA0, sl);
    EXPECT_EQ(0x20, ss);
}

TEST(PsParser, LpcmTypeFollowsQuantisationRateAndChannels) {
    struct Case {
        BYTE byte5;
        WORD channels;
        DWORD rate;
        WORD bits, blockAlign;
    } cases[] = {
        {0x01, 2, 48000, 16, 4},  {0x41, 2, 48000, 20, 10}, {0x81, 2, 48000, 24, 12},
        {0x15, 6, 96000, 16, 12}, {0x90, 1, 96000, 24, 6},
    };
    for (const Case& c : cases) {
        Bytes b = PackHeader();
        Append(b, Pes(0xE0, SequenceHeader(), kPts0));
        Bytes lpcm = {0xA1, 1, 0, 4, 0x00, c.byte5, 0x80};
        lpcm.resize(200, 0);
        Append(b, Pes(0xBD, lpcm, kPts0));
        b.resize(b.size() + 200, 0);
        Opened o(b);
        ASSERT_EQ(S_OK, o.result);
        KeepingSink* pin = o.pins.Find(u"LPCM");
        ASSERT_NE(nullptr, pin);
        const WAVEFORMATEX* w = Wave(pin->types[0]);
        EXPECT_EQ(c.channels, w->nChannels) << std::hex << int(c.byte5);
        EXPECT_EQ(c.rate, w->nSamplesPerSec) << std::hex << int(c.byte5);
        EXPECT_EQ(c.bits, w->wBitsPerSample) << std::hex << int(c.byte5);
        EXPECT_EQ(c.blockAlign, w->nBlockAlign) << std::hex << int(c.byte5);
        EXPECT_EQ(c.rate * c.channels * c.bits / 8, w->nAvgBytesPerSec) << std::hex << int(c.byte5);
    }
}

TEST(PsParser, DvdStreamsFromAnIfoHaveFixedTypes) {
    // Without a sample frame: AC-3 56 kbit/s, 48 kHz and 6 channels when the IFO gives none.
    struct Case {
        int channels, rateKHz;
        WORD wantChannels;
        DWORD wantRate;
        WORD blockAlign;
    } ac3Cases[] = {{6, 48, 6, 48000, 1792}, {0, 0, 6, 48000, 1792}, {2, 32, 2, 32000, 2688}};
    for (const Case& c : ac3Cases) {
        KeepingFactory pins;
        CPsParser parser(&pins, 96);
        EXPECT_EQ(S_OK, parser.CreateDvdStream(33, c.channels, c.rateKHz));
        ASSERT_EQ(1u, pins.sinks.size());
        ASSERT_EQ(1u, pins.sinks[0]->types.size());  // no PES copy
        const CMediaType& mt = pins.sinks[0]->types[0];
        ASSERT_EQ(23u, mt.FormatLength());
        const WAVEFORMATEX* w = Wave(mt);
        EXPECT_EQ(c.wantChannels, w->nChannels);
        EXPECT_EQ(c.wantRate, w->nSamplesPerSec);
        EXPECT_EQ(56000u, w->nAvgBytesPerSec);
        EXPECT_EQ(c.blockAlign, w->nBlockAlign);
        const BYTE extra[5] = {1, 0, 0, 0, 0};
        EXPECT_EQ(0, std::memcmp(mt.Format() + 18, extra, 5));
    }
    KeepingFactory pins;
    CPsParser parser(&pins, 96);
    EXPECT_EQ(S_OK, parser.CreateDvdStream(34, 0, 0));
    EXPECT_EQ(S_OK, parser.CreateDvdStream(48, 0, 0));
    EXPECT_EQ(S_OK, parser.CreateDvdStream(33, 6, 48));
    EXPECT_EQ(S_FALSE, parser.CreateDvdStream(33, 6, 48));  // one pin of each kind
    EXPECT_EQ(S_FALSE, parser.CreateDvdStream(34, 2, 48));
    EXPECT_EQ(S_FALSE, parser.CreateDvdStream(99, 0, 0));
    ASSERT_EQ(3u, pins.sinks.size());
    const WAVEFORMATEX* l = Wave(pins.sinks[0]->types[0]);
    EXPECT_EQ(2, l->nChannels);
    EXPECT_EQ(48000u, l->nSamplesPerSec);
    EXPECT_EQ(nullptr, pins.sinks[1]->types[0].Format());
    BYTE a = 0, lp = 0, s = 0;
    parser.GetSelectedIds(&a, &lp, &s);
    EXPECT_EQ(0x80, a);
    EXPECT_EQ(0xA0, lp);
    EXPECT_EQ(0x20, s);
}

TEST(PsParser, StreamsThatFailTheirChecksGetNoPin) {
    struct Case {
        const char* what;
        Bytes program;
        const char16_t* absent;
    };
    auto program = [](const Bytes& first, BYTE id, const Bytes& second = {}) {
        Bytes b = PackHeader();
        Append(b, Pes(0xE0, SequenceHeader(), kPts0));
        Append(b, Pes(id, first, kPts0));
        if (!second.empty()) Append(b, Pes(id, second, kPts0));
        b.resize(b.size() + 200, 0);
        return b;
    };
    Bytes frmsize38 = {0x80, 1, 0, 1};
    Append(frmsize38, Ac3Frame(38));
    Bytes dts = {0x88, 1, 0, 1, 0x7F, 0xFE, 0x80, 0x01, 0x0B, 0x77, 0x00, 0x0E};
    dts.resize(200, 0);
    Bytes mpeg1Video = SequenceHeader(3, 2, false);
    Bytes notAFrame = Mp2Frame();
    notAFrame[1] = 0xF9;  // layer 0
    // A frame header inside a payload counts only when the next frame begins with one.
    Bytes loneHeader(50, 0x55);
    Append(loneHeader, Mp2Frame(200));
    Case cases[] = {
        {"AC-3 with frmsizecod 38", program(frmsize38, 0xBD), u"AC3"},
        {"a lone MPEG audio frame header inside a payload", program(loneHeader, 0xC0, loneHeader), u"Audio"},
        {"DTS holding 0B 77", program(dts, 0xBD), u"AC3"},
        {"no MPEG audio frame header", program(notAFrame, 0xC0), u"Audio"},
    };
    for (const Case& c : cases) {
        Opened o(c.program);
        EXPECT_EQ(nullptr, o.pins.Find(c.absent)) << c.what;
    }
    // MPEG-1 video alone: no video pin at all.
    Bytes onlyMpeg1 = PackHeader();
    Append(onlyMpeg1, Pes(0xE0, mpeg1Video, kPts0));
    Append(onlyMpeg1, Pes(0xC0, Mp2Frame(), kPts0));
    onlyMpeg1.resize(onlyMpeg1.size() + 200, 0);
    Opened o(onlyMpeg1);
    EXPECT_EQ(nullptr, o.pins.Find(u"Video"));
    EXPECT_NE(nullptr, o.pins.Find(u"Audio"));
    // An audio stream whose first payload is not on a frame header gets its pin from the next.
    Opened later(program(notAFrame, 0xC0, Mp2Frame()));
    EXPECT_NE(nullptr, later.pins.Find(u"Audio"));
}

TEST(PsParser, AnMpegAudioStreamCutMidFrameIsKnownByAFrameInsideItsPayloads) {
    // Layer II frames of 576 bytes (48 kHz, 192 kbit/s) from byte 100 of the first one,
    // in payloads of 1000 bytes: no packet begins on a frame header. A header-like run
    // (128 kbit/s) that no frame follows comes before the first real frame.
    Bytes frames;
    for (int i = 0; i < 12; ++i) Append(frames, Mp2Frame(576));
    Bytes audio(frames.begin() + 100, frames.end());
    const Bytes falseSync = {0xFF, 0xFD, 0x84, 0x00};
    std::copy(falseSync.begin(), falseSync.end(), audio.begin() + 20);
    Bytes b = PackHeader();
    Append(b, Pes(0xE0, SequenceHeader(), kPts0));
    std::vector<Bytes> payloads;
    for (size_t at = 0; at < audio.size(); at += 1000) {
        payloads.emplace_back(audio.begin() + static_cast<ptrdiff_t>(at),
                              audio.begin() + static_cast<ptrdiff_t>(std::min(at + 1000, audio.size())));
        Append(b, Pes(0xC0, payloads.back(), kPts0 + static_cast<long long>(at)));
    }
    b.resize(b.size() + 200, 0);

    Opened o(b);
    ASSERT_EQ(S_OK, o.result);
    KeepingSink* pin = o.pins.Find(u"Audio");
    ASSERT_NE(nullptr, pin);
    ASSERT_EQ(1u, pin->types.size());
    const auto* mp2 = reinterpret_cast<const MPEG1WAVEFORMAT*>(pin->types[0].Format());
    EXPECT_EQ(48000u, mp2->wfx.nSamplesPerSec);
    EXPECT_EQ(192000u, mp2->dwHeadBitrate);
    EXPECT_EQ(2, mp2->fwHeadLayer);
    // Every payload goes out whole, the part frame at the start included.
    Feed(o.parser, b, {});
    ASSERT_EQ(payloads.size(), pin->received.size());
    for (size_t i = 0; i < payloads.size(); ++i) EXPECT_EQ(payloads[i], pin->received[i].bytes) << i;
}

TEST(PsParser, RefusesStreamsWithoutTimeStampsOrElementaryStreams) {
    Bytes tiny = PackHeader();
    Append(tiny, Pes(0xE0, Bytes(20, 0), kPts0));  // under 140 bytes
    Bytes noPts = PackHeader();
    Append(noPts, Pes(0xE0, SequenceHeader()));
    Append(noPts, Pes(0xC0, Mp2Frame()));
    noPts.resize(noPts.size() + 200, 0);
    Bytes lateStamps(CPsParser::kScanBytes, 0);  // stamps only beyond the scan
    Append(lateStamps, Pes(0xE0, SequenceHeader(), kPts0));
    lateStamps.resize(lateStamps.size() + 200, 0);
    Bytes noStreams = PackHeader();
    Append(noStreams, Pes(0xBE, Bytes(300, 0xFF)));
    Append(noStreams, Pes(0xBD, Bytes{0x40, 1, 2, 3}, kPts0));
    noStreams.resize(noStreams.size() + 200, 0);
    // Time-stamped video and audio packets, none of which shows what stream it belongs to.
    Bytes unknowable = PackHeader();
    for (int i = 0; i < 3; ++i) {
        Bytes picture = {0, 0, 1, 0x00, 0x12, 0x34};
        picture.resize(400, 0x56);
        Append(unknowable, Pes(0xE0, picture, kPts0 + i * 3600));
        Append(unknowable, Pes(0xC0, Bytes(300, 0x55), kPts0 + i * 3600));
    }
    unknowable.resize(unknowable.size() + 200, 0);
    const struct {
        const char* what;
        const Bytes& program;
    } cases[] = {
        {"under 140 bytes", tiny},
        {"no time stamps", noPts},
        {"time stamps only beyond the scan", lateStamps},
        {"no audio or video packets", noStreams},
        {"no stream recognised", unknowable},
    };
    for (const auto& c : cases) {
        Opened o(c.program);
        EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, o.result) << c.what;
    }
    EXPECT_TRUE(Opened(unknowable).pins.sinks.empty());
}

TEST(PsParser, DeliversTheSameWhereverTheBytesAreCut) {
    const Bytes program = SmallProgram(60);
    Opened whole(program);
    ASSERT_EQ(S_OK, whole.result);
    Feed(whole.parser, program, {});

    std::mt19937 rng(1234);
    for (int round = 0; round < 20; ++round) {
        Opened cut(program);
        std::vector<size_t> cuts;
        for (size_t at = 0;;) {
            at += 1 + rng() % (round < 10 ? 40 : 3000);
            if (at >= program.size()) break;
            cuts.push_back(at);
        }
        Feed(cut.parser, program, cuts);
        for (size_t i = 0; i < whole.pins.sinks.size(); ++i)
            EXPECT_EQ(whole.pins.sinks[i]->received, cut.pins.sinks[i]->received) << "round " << round << " pin " << i;
    }
    // What the streams received.
    KeepingSink* video = whole.pins.Find(u"Video");
    ASSERT_EQ(60u, video->received.size());
    EXPECT_EQ(SequenceHeader(), video->received[0].bytes);
    EXPECT_TRUE(video->received[0].hasTime);
    EXPECT_EQ(0, video->received[0].time);
    EXPECT_FALSE(video->received[1].hasTime);
    EXPECT_EQ(4 * 3600 * 10000000LL / 90000, video->received[4].time);
    KeepingSink* audio = whole.pins.Find(u"Audio");
    EXPECT_EQ(10 * 10000000LL / 90000, audio->received[0].time);  // stamped later than video
    // AC-3 from sub-stream 0x80 after the 4 header bytes; the subpicture after its one.
    Bytes ac3 = Ac3Frame();
    EXPECT_EQ(ac3, whole.pins.Find(u"AC3")->received[0].bytes);
    EXPECT_EQ(60u, whole.pins.Find(u"AC3")->received.size());
    Bytes lpcm(93, 0);
    EXPECT_EQ(lpcm, whole.pins.Find(u"LPCM")->received[0].bytes);
    EXPECT_EQ(59u, whole.pins.Find(u"Subpicture")->received[0].bytes.size());
}

TEST(PsParser, SelectStreamSwitchesTheSubStreamFromTheNextPacket) {
    const Bytes program = SmallProgram(10);
    Opened o(program);
    o.parser.SelectStream(33, 0x81);
    o.parser.SelectStream(48, 0xFF);  // no subpicture
    Feed(o.parser, program, {});
    KeepingSink* ac3 = o.pins.Find(u"AC3");
    ASSERT_EQ(10u, ac3->received.size());
    EXPECT_EQ(30 * 10000000LL / 90000, ac3->received[0].time);  // the 0x81 packets are stamped +30
    EXPECT_TRUE(o.pins.Find(u"Subpicture")->received.empty());
    BYTE a = 0, l = 0, s = 0;
    o.parser.GetSelectedIds(&a, &l, &s);
    EXPECT_EQ(0x81, a);
    EXPECT_EQ(0xFF, s);
}

TEST(PsParser, PesEdgesOfHeadersAndTimeStamps) {
    Bytes head = PackHeader();
    Append(head, Pes(0xE0, SequenceHeader(), kPts0));
    Append(head, Pes(0xC0, Mp2Frame(), kPts0));
    head.resize(head.size() + 160, 0);  // scan room
    auto run = [&](const Bytes& tail, bool atEnd) {
        Bytes b = head;
        Append(b, tail);
        Opened o(b);
        Feed(o.parser, b, {});
        if (!atEnd) {
            // The same bytes with more data to come: a packet without 4 bytes behind it waits.
            Opened waiting(b);
            LONG consumed = 0;
            waiting.parser.Process(b.data(), static_cast<LONG>(b.size()), &consumed, FALSE, FALSE);
            return std::make_pair(std::move(o.pins.Find(u"Audio")->received),
                                  std::move(waiting.pins.Find(u"Audio")->received));
        }
        return std::make_pair(std::move(o.pins.Find(u"Audio")->received), std::vector<Received>{});
    };
    // The last packet of the file, with nothing behind it, is delivered at the end.
    auto last = run(Pes(0xC0, Mp2Frame(50), kPts0 + 9000), false);
    ASSERT_EQ(2u, last.first.size());
    EXPECT_EQ(Mp2Frame(50), last.first[1].bytes);
    EXPECT_EQ(1u, last.second.size());

    Bytes badMarker = Pes(0xC0, Mp2Frame(50), kPts0 + 9000);
    badMarker[13] &= 0xFE;  // the PTS's last marker bit
    Bytes shortHeader = Pes(0xC0, Mp2Frame(50), kPts0 + 9000);
    shortHeader[8] = 3;  // header data too short to hold the PTS it flags
    Bytes longHeader = Pes(0xC0, Mp2Frame(50), kPts0 + 9000);
    longHeader[8] = 200;  // longer than the packet
    struct Case {
        const char* what;
        Bytes packet;
        size_t count;
        bool hasTime;
    } cases[] = {
        {"malformed PTS", badMarker, 2, false},
        {"PTS flag with a short header", shortHeader, 2, false},
        {"header longer than the packet", longHeader, 1, false},
    };
    for (const Case& c : cases) {
        auto got = run(c.packet, true).first;
        ASSERT_EQ(c.count, got.size()) << c.what;
        if (c.count == 2) {
            EXPECT_EQ(c.hasTime, got[1].hasTime != FALSE) << c.what;
        }
    }
}

TEST(PsParser, TimesWrapAroundTheThirtyThreeBits) {
    Bytes b = PackHeader();
    const long long first = (1LL << 33) - 4500;  // 50 ms before the wrap
    Append(b, Pes(0xE0, SequenceHeader(), first));
    Append(b, Pes(0xC0, Mp2Frame(), 4500));
    Append(b, Pes(0xC0, Mp2Frame(), first - 9000));
    b.resize(b.size() + 200, 0);
    Opened o(b);
    Feed(o.parser, b, {});
    const auto& got = o.pins.Find(u"Audio")->received;
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(1000000, got[0].time);
    EXPECT_EQ(-1000000, got[1].time);
}

// A video stream at 25 fps: `stamped` stamped packets 40 ms apart, then `trailing`
// picture start codes in packets without time stamps, then padding of `padding` bytes.
Bytes TimedVideo(int stamped, int trailing, size_t padding, int frameRateCode = 3) {
    Bytes b;
    for (int i = 0; i < stamped; ++i) {
        Append(b, PackHeader());
        Bytes payload = i == 0 ? SequenceHeader(frameRateCode) : Bytes{0, 0, 1, 0x00, 0x11, 0x22};
        payload.resize(2000, 0x33);
        Append(b, Pes(0xE0, payload, kPts0 + i * 3600));
    }
    for (int i = 0; i < trailing; ++i) {
        Bytes payload = {0, 0, 1, 0x00, 0x44};
        payload.resize(1000, 0x55);
        Append(b, Pes(0xE0, payload));
    }
    for (size_t left = padding; left > 0;) {
        const size_t n = std::min<size_t>(left, 60000);
        Append(b, Pes(0xBE, Bytes(n, 0xFF)));
        left -= n;
    }
    return b;
}

// Three pictures at 0, 40 and 80 ms, then an AC-3 packet whose payload holds the
// picture start code fifty times.
Bytes PicturesThenAc3WithStartCodes() {
    Bytes b = PackHeader();
    for (int i = 0; i < 3; ++i)
        Append(b, Pes(0xE0, i == 0 ? SequenceHeader() : Bytes{0, 0, 1, 0x00, 0x11, 0x22}, kPts0 + i * 3600));
    Bytes ac3 = {0x80, 1, 0, 1};
    Append(ac3, Ac3Frame(14, 100));
    for (int i = 0; i < 50; ++i) Append(ac3, {0, 0, 1, 0x00, 0x66});
    Append(b, Pes(0xBD, ac3, kPts0 + 2 * 3600));
    return b;
}

// Ten stamped pictures, then one picture start code split between two video packets
// with an audio packet between them.
Bytes PictureSplitBetweenVideoPackets() {
    Bytes b = TimedVideo(10, 0, 0);
    Bytes first(500, 0x55);
    Append(first, {0, 0});
    Append(b, Pes(0xE0, first));
    Append(b, Pes(0xC0, Mp2Frame()));
    Bytes second = {1, 0x00, 0x44};
    second.resize(500, 0x55);
    Append(b, Pes(0xE0, second, -1, 1));  // stuffing: the header does not end in 00 00
    return b;
}

// Twenty pictures 40 ms apart whose time stamps jump by `jump` ticks from the eleventh on.
Bytes JumpingStamps(long long jump) {
    Bytes b;
    for (int i = 0; i < 20; ++i) {
        Append(b, PackHeader());
        Bytes payload = i == 0 ? SequenceHeader() : Bytes{0, 0, 1, 0x00, 0x11, 0x22};
        payload.resize(2000, 0x33);
        const long long pts = kPts0 + i * 3600 + (i >= 10 ? jump : 0);
        Append(b, Pes(0xE0, payload, pts & ((1LL << 33) - 1)));
    }
    return b;
}

TEST(PsParser, DurationFromTheLastTimeStampAndThePicturesAfterIt) {
    struct Case {
        const char* what;
        Bytes program;
        REFERENCE_TIME duration;
    } cases[] = {
        // Under 64 KB: searched from the start of the file.
        {"short file", TimedVideo(10, 0, 100), 9 * 400000},
        // The last stamped packet's own picture plus 29 more: 29 frames beyond it.
        {"pictures after the last stamp", TimedVideo(10, 29, 100), 9 * 400000 + 29 * 400000},
        {"long file", TimedVideo(400, 5, 100), 399 * 400000 + 5 * 400000},
        // Time stamps only further back than the last 64 KB.
        {"padding at the end", TimedVideo(100, 0, 200000), 99 * 400000},
        // A frame rate code outside 1 to 8 adds no frames.
        {"unknown frame rate", TimedVideo(10, 29, 100, 8 + 1), 9 * 400000},
        // Picture start codes count only in the video stream's payloads.
        {"start codes in an AC-3 payload", PicturesThenAc3WithStartCodes(), 2 * 400000},
        {"a start code split between video packets", PictureSplitBetweenVideoPackets(), 9 * 400000 + 400000},
        // A last time stamp before the first leaves the duration unknown.
        {"stamps jumping 2^32 ticks ahead", JumpingStamps(1LL << 32), 0},
        {"stamps starting again from 0", JumpingStamps(-kPts0 - 10 * 3600), 0},
    };
    for (const Case& c : cases) {
        Opened o(c.program);
        ASSERT_EQ(S_OK, o.result) << c.what;
        EXPECT_EQ(c.duration, o.parser.GetDuration()) << c.what;
    }
    // Audio only: the audio time stamps give the duration.
    Bytes audio;
    for (int i = 0; i < 50; ++i) Append(audio, Pes(0xC0, Mp2Frame(576), kPts0 + i * 2160));
    audio.resize(audio.size() + 200, 0);
    Opened o(audio);
    ASSERT_EQ(S_OK, o.result);
    EXPECT_FALSE(o.parser.HasVideo());
    EXPECT_EQ(49 * 2160 * 10000000LL / 90000, o.parser.GetDuration());
}

TEST(PsParser, FindTimestampGoesByVideoAndSubpicturePackets) {
    Bytes program = SmallProgram(4);
    Opened o(program);
    // From behind the first video packet, the subpicture is the first packet the search counts.
    const size_t firstVideo = PackHeader().size() + Pes(0xE0, SequenceHeader(), kPts0).size();
    Bytes from(program.begin() + static_cast<ptrdiff_t>(firstVideo), program.end());
    LONG consumed = 0;
    REFERENCE_TIME time = 0;
    const BYTE* payload = nullptr;
    ASSERT_EQ(1, o.parser.FindTimestamp(from.data(), static_cast<LONG>(from.size()), &consumed, &time, &payload));
    EXPECT_EQ(50 * 10000000LL / 90000, time);  // the subpicture of the first group
    EXPECT_EQ(0x20, payload[-1]);              // the payload starts after the sub-stream id
    EXPECT_EQ(0x0B, payload[0]);
    EXPECT_EQ(payload + 59 - from.data(), consumed);  // just past the packet
    // Audio packets alone have no time stamp the search goes by.
    Bytes audio = Pes(0xC0, Mp2Frame(), kPts0);
    Append(audio, Bytes(8, 0));
    ASSERT_EQ(0, o.parser.FindTimestamp(audio.data(), static_cast<LONG>(audio.size()), &consumed, &time, &payload));
    EXPECT_EQ(static_cast<LONG>(audio.size() - 3), consumed);  // a start code may yet begin there
}

}  // namespace
