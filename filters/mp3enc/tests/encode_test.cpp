// Real encoding in real graphs: the frames delivered, their time stamps, and the files
// they make as ffprobe and the ffmpeg program read them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "mp3_frame.h"
#include "encoder_graph.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"

namespace {

using mp3enc_test::EncoderGraph;
using mp3enc_test::PcmFormat;
using mp3enc_test::ReceivedSample;
using mp3enc_test::Sine;

// The samples of a file decoded by the ffmpeg program (interleaved 16-bit).
std::vector<int16_t> Decode(const std::string& path) {
    const std::string raw =
        testing_support::CommandOutput("ffmpeg -v error -i '" + path + "' -f s16le -acodec pcm_s16le - 2>/dev/null");
    std::vector<int16_t> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    return out;
}

double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

std::string StreamEntry(const std::string& path, const char* entry) {
    std::string out = testing_support::CommandOutput("ffprobe -v error -select_streams a:0 -show_entries stream=" +
                                                     std::string(entry) + " -of csv=p=0 '" + path + "' 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
    return out;
}

class Mp3Encoding : public EncoderGraph {
protected:
    // Pushes the samples in blocks of 100 ms stamped from 0, ends the stream and
    // waits for the end.
    void Encode(const std::vector<int16_t>& pcm, DWORD rate) {
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        ASSERT_EQ(source->PushPcm(pcm, static_cast<int>(rate / 10), 0), S_OK);
        ASSERT_EQ(source->EndOfStream(), S_OK);
        EXPECT_EQ(WaitCompletion(), EC_COMPLETE);
        control->Stop();
    }
    testing_support::TempDir tmp;
};

struct FormatCase {
    const char* what;
    DWORD rate;
    WORD channels;
    bool forceMono;
    DWORD outRate;
    int outChannels;
    int samplesPerFrame;
    REFERENCE_TIME frameTime;  // MulDiv(10000000, samples per frame, rate)
    const char* bitRate;
};

TEST_F(Mp3Encoding, EveryFormatMakesAPlayableFileWithEverySample) {
    const FormatCase cases[] = {
        {"44.1 kHz stereo", 44100, 2, false, 44100, 2, 1152, 261224, "128000"},
        {"48 kHz stereo", 48000, 2, false, 48000, 2, 1152, 240000, "128000"},
        {"22.05 kHz stereo", 22050, 2, false, 22050, 2, 576, 261224, "128000"},
        {"8 kHz mono", 8000, 1, false, 8000, 1, 576, 720000, ""},
        {"44.1 kHz mono", 44100, 1, false, 44100, 1, 1152, 261224, "128000"},
        {"44.1 kHz stereo as mono", 44100, 2, true, 44100, 1, 1152, 261224, "128000"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        HRESULT hr = S_OK;
        source = Add(new mp3enc_test::PushSource(mp3enc_test::PcmType(PcmFormat(c.rate, c.channels)), &hr), u"Source");
        encoder = Create(CLSID_KVMp3Encoder, u"KV Mp3 Encoder");
        settings = Query<IMp3EncoderSettings>(encoder, IID_IMp3EncoderSettings);
        sink = Add(new mp3enc_test::RecordingSink(&hr), u"Sink");
        if (c.forceMono) settings->SetForceMono(1);
        ASSERT_EQ(Connect(source, encoder), S_OK);
        ASSERT_EQ(Connect(encoder, sink), S_OK);
        const double seconds = 2.0;
        const std::vector<int16_t> pcm = Sine(c.rate, c.channels, seconds, c.rate / 40.0);
        Encode(pcm, c.rate);

        const std::vector<ReceivedSample> samples = sink->Samples();
        ASSERT_GT(samples.size(), 10u);
        for (size_t i = 0; i < samples.size(); ++i) {
            const ReceivedSample& s = samples[i];
            ASSERT_GE(s.data.size(), 4u);
            EXPECT_EQ(mp3enc::FrameLength(s.data.data()), static_cast<int>(s.data.size())) << "one frame a sample";
            if (c.rate == 44100 && c.channels == 2 && !c.forceMono) {
                EXPECT_TRUE(s.data.size() == 417 || s.data.size() == 418) << s.data.size();
            }
            EXPECT_TRUE(s.syncPoint);
            ASSERT_TRUE(s.hasStart && s.hasStop);
            EXPECT_EQ(s.start, static_cast<REFERENCE_TIME>(i) * c.frameTime) << i;
            EXPECT_EQ(s.stop, s.start + c.frameTime);
        }

        const std::string file = tmp.file(std::to_string(c.rate) + "-" + std::to_string(c.channels) + ".mp3");
        ASSERT_TRUE(sink->WriteFile(file));
        const testing_support::MediaFacts facts = testing_support::Probe(file);
        EXPECT_EQ(facts.at("format_name"), "mp3");
        EXPECT_EQ(facts.at("a.codec_name"), "mp3");
        EXPECT_EQ(facts.at("a.sample_rate"), std::to_string(c.outRate));
        EXPECT_EQ(facts.at("a.channels"), std::to_string(c.outChannels));
        if (*c.bitRate) {
            EXPECT_EQ(StreamEntry(file, "bit_rate"), c.bitRate);
        }

        // Decoded, the file holds every input sample: at most the encoder's delay and
        // one frame of padding more.
        const std::vector<int16_t> decoded = Decode(file);
        const size_t inputFrames = pcm.size() / c.channels;
        const size_t decodedFrames = decoded.size() / c.outChannels;
        EXPECT_GE(decodedFrames, inputFrames);
        EXPECT_LE(decodedFrames, inputFrames + 1105 + 2 * c.samplesPerFrame);
        // And it is the tone, not silence: each channel a sine of amplitude 12000, or
        // the mean of two of them when stereo is encoded as mono.
        const double level = Rms(decoded, decoded.size() / 4, decoded.size() * 3 / 4);
        EXPECT_GT(level, (c.forceMono ? 12000 / 2.0 : 12000 / std::sqrt(2.0)) * 0.8);

        graph->RemoveFilter(source);
        graph->RemoveFilter(encoder);
        graph->RemoveFilter(sink);
    }
}

TEST_F(Mp3Encoding, CarriesGapsInTheInputTimeLineOver) {
    const DWORD rate = 44100;
    const REFERENCE_TIME frameTime = 261224;
    Build(PcmFormat(rate, 2));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // One second, then a jump of half a second, then another second.
    const std::vector<int16_t> tone = Sine(rate, 2, 1.0, 441.0);
    ASSERT_EQ(source->PushPcm(tone, 4410, 0), S_OK);
    ASSERT_EQ(source->PushPcm(tone, 4410, 15000000), S_OK);
    // A jump of 1 ms is no gap.
    ASSERT_EQ(source->PushPcm(tone, 4410, 25010000), S_OK);
    ASSERT_EQ(source->EndOfStream(), S_OK);
    EXPECT_EQ(WaitCompletion(), EC_COMPLETE);
    control->Stop();

    const std::vector<ReceivedSample> samples = sink->Samples();
    ASSERT_GT(samples.size(), 100u);
    // The frames from the first whose samples start at or after the jump (input
    // sample 44100) are half a second later.
    const size_t firstAfter = (44100 + 1151) / 1152;
    for (size_t i = 0; i < samples.size(); ++i) {
        const REFERENCE_TIME plain = static_cast<REFERENCE_TIME>(i) * frameTime;
        const REFERENCE_TIME shift = samples[i].start - plain;
        if (i < firstAfter) EXPECT_EQ(shift, 0) << i;
        else EXPECT_NEAR(static_cast<double>(shift), 5000000.0, 100.0) << i;
    }
}

TEST_F(Mp3Encoding, FiveGapsInARowAreAllCarriedOverInTheEnd) {
    const DWORD rate = 48000;
    Build(PcmFormat(rate, 2));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // Five 10 ms blocks, each followed by a second of nothing: more gaps than can wait
    // at once, before any frame is out.
    const std::vector<int16_t> block = Sine(rate, 2, 0.01, 480.0);
    REFERENCE_TIME t = 0;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(source->PushPcm(block, 480, t), S_OK);
        t += 100000 + 10000000;
    }
    // Then two seconds after the fifth gap.
    ASSERT_EQ(source->PushPcm(Sine(rate, 2, 2.0, 480.0), 4800, t), S_OK);
    const REFERENCE_TIME end = t + 20000000;
    ASSERT_EQ(source->EndOfStream(), S_OK);
    EXPECT_EQ(WaitCompletion(), EC_COMPLETE);
    control->Stop();

    const std::vector<ReceivedSample> samples = sink->Samples();
    ASSERT_GT(samples.size(), 50u);
    int jumps = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        const REFERENCE_TIME step = samples[i].start - samples[i - 1].start;
        if (step == 240000) continue;
        EXPECT_NEAR(static_cast<double>(step), 10240000.0, 100.0) << i << " of " << samples.size();
        ++jumps;
    }
    EXPECT_EQ(jumps, 5);
    // The last frame ends with the input, give or take the encoder's delay and padding.
    EXPECT_NEAR(static_cast<double>(samples.back().stop), static_cast<double>(end), 3.0 * 240000);
}

TEST_F(Mp3Encoding, WithoutSetDurationSamplesCarryAStartOnly) {
    Build(PcmFormat(44100, 2), [this] { settings->SetSetDuration(0); });
    Encode(Sine(44100, 2, 0.5, 441.0), 44100);
    const std::vector<ReceivedSample> samples = sink->Samples();
    ASSERT_FALSE(samples.empty());
    for (const ReceivedSample& s : samples) {
        EXPECT_TRUE(s.hasStart);
        EXPECT_FALSE(s.hasStop);
    }
}

TEST_F(Mp3Encoding, SamplesBeforeTimeZeroAreDropped) {
    Build(PcmFormat(44100, 2));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    const std::vector<int16_t> tone = Sine(44100, 2, 1.0, 441.0);
    for (REFERENCE_TIME start = -10000000; start < 0; start += 1000000) {
        const REFERENCE_TIME stop = start + 1000000;
        ASSERT_EQ(source->Push(tone.data(), 17640, &start, &stop), S_OK);
    }
    ASSERT_EQ(source->PushPcm(tone, 4410, 0), S_OK);
    ASSERT_EQ(source->EndOfStream(), S_OK);
    EXPECT_EQ(WaitCompletion(), EC_COMPLETE);
    control->Stop();
    const std::vector<ReceivedSample> samples = sink->Samples();
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.front().start, 0);
    // One second of frames, not two.
    EXPECT_LE(samples.size(), 44100 / 1152 + 2);
}

TEST_F(Mp3Encoding, AFlushDropsWhatIsPendingAndStartsAfresh) {
    Build(PcmFormat(48000, 2));
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    const std::vector<int16_t> tone = Sine(48000, 2, 1.0, 480.0);
    ASSERT_EQ(source->PushPcm(tone, 4800, 0), S_OK);
    const size_t beforeFlush = sink->Samples().size();
    ASSERT_EQ(source->Flush(), S_OK);
    EXPECT_EQ(sink->Flushes(), 1);
    ASSERT_EQ(source->PushPcm(tone, 4800, 0), S_OK);
    ASSERT_EQ(source->EndOfStream(), S_OK);
    EXPECT_EQ(WaitCompletion(), EC_COMPLETE);
    control->Stop();

    std::vector<ReceivedSample> samples = sink->Samples();
    for (const ReceivedSample& s : samples) EXPECT_FALSE(s.duringFlush);
    ASSERT_GT(samples.size(), beforeFlush + 10);
    // After the flush the time line starts again, and the frames make a stream of their own.
    std::vector<ReceivedSample> after(samples.begin() + static_cast<long>(beforeFlush), samples.end());
    EXPECT_EQ(after.front().start, 0);
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].start, static_cast<REFERENCE_TIME>(i) * 240000);
    const std::string file = tmp.file("after-flush.mp3");
    {
        std::ofstream out(file, std::ios::binary);
        for (const ReceivedSample& s : after) out.write(reinterpret_cast<const char*>(s.data.data()), s.data.size());
    }
    EXPECT_GE(Decode(file).size() / 2, 48000u);
}

TEST_F(Mp3Encoding, AStartTheEncoderRefusesFailsTheGraph) {
    Build(PcmFormat(44100, 2));
    settings->SetVBRQuality(12);
    EXPECT_TRUE(FAILED(control->Pause()));
    control->Stop();
    EXPECT_TRUE(sink->Samples().empty());
    settings->SetVBRQuality(4);
    EXPECT_TRUE(SUCCEEDED(control->Pause()));
}

TEST_F(Mp3Encoding, AnEndOfStreamDeliversTheLastFrames) {
    // A short stream: what the end brings out is most of it.
    Build(PcmFormat(44100, 2));
    const std::vector<int16_t> pcm = Sine(44100, 2, 0.2, 441.0);
    Encode(pcm, 44100);
    const std::string file = tmp.file("short.mp3");
    ASSERT_TRUE(sink->WriteFile(file));
    EXPECT_GE(Decode(file).size() / 2, pcm.size() / 2);
    EXPECT_EQ(sink->EndOfStreams(), 1);
}

}  // namespace
