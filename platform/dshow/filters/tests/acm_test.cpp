// ACM Wrapper: PCM converted to the format set on the output, or passed through.
#include <cmath>
#include <cstdio>
#include <cstring>
#include "graph_fixture.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"
#include "win32/text.h"

namespace {

using namespace dshow_test;
using dshow_filters_test::GraphTest;
using dshow_test::PcmFormat;

// Sends generated PCM through the ACM Wrapper into an AVI file and measures what ffmpeg decodes
// from it. Record builds, runs and stops the graph and returns the file's path, Decode turns that
// file into a rate, a channel count and 16-bit samples, and Rms reduces the samples to a level.
// The conversion test compares length and level within tolerances, while the pass-through test
// wants exact samples. The refusal test runs no graph and only asks the pins.
struct Decoded {
    int rate = 0, channels = 0;
    std::vector<int16_t> samples;  // as 16-bit, interleaved
};

// Reads back the audio of a file the way a player hears it.
Decoded Decode(const std::string& file) {
    Decoded d;
    std::string info =
        "ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,channels -of csv=p=0 '" + file + "'";
    // Both numbers must be read, as "22050,2" gives 22050 and 2. Otherwise the result is zeros
    // with no samples, which the callers' expectations then report.
    if (std::sscanf(testing_support::CommandOutput(info).c_str(), "%d,%d", &d.rate, &d.channels) != 2) {
        d.rate = d.channels = 0;
        return d;
    }
    const std::string pcm =
        testing_support::CommandOutput("ffmpeg -v error -i '" + file + "' -f s16le -acodec pcm_s16le - 2>/dev/null");
    // An odd last byte is dropped by the division, and the copy below takes exactly the whole
    // samples that were allotted.
    d.samples.resize(pcm.size() / 2);
    std::memcpy(d.samples.data(), pcm.data(), 2 * d.samples.size());
    return d;
}

double Rms(const std::vector<int16_t>& s) {
    double sum = 0;
    for (int16_t v : s) sum += static_cast<double>(v) * v;
    // The empty case is answered apart, as it would otherwise divide zero by zero.
    return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

class AcmTest : public GraphTest {
protected:
    testing_support::TempDir dir;

    // PCM source (1 s) -> ACM Wrapper [-> format] -> AVI Mux -> File Writer; returns the file.
    std::string Record(const WAVEFORMATEX& in, const WAVEFORMATEX* out, IBaseFilter** acmOut = nullptr) {
        std::string file = dir.file("audio.avi");
        HRESULT hr = S_OK;
        auto* source = new dshow_test::TestSource(dshow_test::ToneSetup(in, 10), &hr);
        Add(source, u"Source");
        IBaseFilter* acm = AddByClsid(CLSID_ACMWrapper, u"ACM");
        IBaseFilter* mux = AddByClsid(CLSID_AviDest, u"Mux");
        IBaseFilter* writer = AddByClsid(CLSID_FileWriter, u"Writer");
        IFileSinkFilter* sink = nullptr;
        writer->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
        sink->SetFileName(win32::Utf8ToWide(file).c_str(), nullptr);
        sink->Release();
        EXPECT_EQ(Connect(source, 0, acm), S_OK);
        // The format is set while the output pin is still unconnected, before the mux is joined.
        // With a null out the wrapper is left without one.
        if (out) {
            IPin* pin = PinOf(acm, PINDIR_OUTPUT);
            IAMStreamConfig* config = nullptr;
            EXPECT_EQ(pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)), S_OK);
            CMediaType mt = dshow_test::PcmType(*out);
            EXPECT_EQ(config->SetFormat(&mt), S_OK);
            config->Release();
            pin->Release();
        }
        EXPECT_EQ(Connect(acm, 0, mux), S_OK);
        EXPECT_EQ(Connect(mux, 0, writer), S_OK);
        EXPECT_EQ(RunToEnd(), EC_COMPLETE);
        Stop();
        // No reference is added for the caller, so the pointer is not to be released.
        if (acmOut) *acmOut = acm;
        return file;
    }
};

TEST_F(AcmTest, ConvertsToTheFormatSetOnTheOutput) {
    struct Case {
        WAVEFORMATEX in, out;
    } cases[] = {
        {PcmFormat(8000, 1, 16), PcmFormat(22050, 2, 16)},
        {PcmFormat(44100, 2, 16), PcmFormat(11025, 1, 8)},
        {PcmFormat(22050, 1, 8), PcmFormat(48000, 2, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in.nSamplesPerSec) + " -> " + std::to_string(c.out.nSamplesPerSec));
        // Gives each case a fresh graph. The framework has already called SetUp and calls TearDown
        // after the body, so this order keeps the calls paired.
        TearDown();
        SetUp();
        Decoded d = Decode(Record(c.in, &c.out));
        EXPECT_EQ(d.rate, static_cast<int>(c.out.nSamplesPerSec));
        EXPECT_EQ(d.channels, c.out.nChannels);
        // One second of a sine at a quarter of full scale, every sample accounted for.
        double frames = static_cast<double>(d.samples.size()) / std::max(d.channels, 1);
        // One percent of 22050 allows about 220 frames either way, leaving room for the edges of a
        // rate conversion.
        EXPECT_NEAR(frames, c.out.nSamplesPerSec, c.out.nSamplesPerSec * 0.01);
        // A sine's RMS is its peak over the root of two: 0.25 / 1.414 * 32767 is about 5792. The
        // samples are listed only when the check fails.
        EXPECT_NEAR(Rms(d.samples), 0.25 / std::sqrt(2.0) * 32767, 300) << [&] {
            std::string s;
            for (size_t i = 0; i < 24 && i < d.samples.size(); ++i) s += std::to_string(d.samples[i]) + " ";
            return s;
        }();
    }
}

TEST_F(AcmTest, PassesThroughWhenNoFormatIsSet) {
    WAVEFORMATEX in = PcmFormat(22050, 2, 16);
    IBaseFilter* acm = nullptr;
    Decoded d = Decode(Record(in, nullptr, &acm));
    EXPECT_EQ(d.rate, 22050);
    EXPECT_EQ(d.channels, 2);
    // Nothing is converted, so the count is exact: 22050 frames of two samples. The loop then
    // checks the first sample of frames 0 to 49, with i / 2 as the frame number.
    EXPECT_EQ(d.samples.size(), 22050u * 2);
    // The very samples the source made: the first block's sine.
    for (size_t i = 0; i < 100; i += 2)
        EXPECT_EQ(d.samples[i],
                  static_cast<int16_t>(std::lround(0.25 * std::sin(2 * M_PI * 440 * (i / 2) / 22050.0) * 32767)));
}

TEST_F(AcmTest, RefusesWhatIsNotPlainPcm) {
    IBaseFilter* acm = AddByClsid(CLSID_ACMWrapper, u"ACM");
    IPin* out = PinOf(acm, PINDIR_OUTPUT);
    IAMStreamConfig* config = nullptr;
    ASSERT_EQ(out->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config)), S_OK);
    WAVEFORMATEX odd = PcmFormat(44100, 2, 12);
    CMediaType bad = dshow_test::PcmType(odd);
    EXPECT_EQ(config->SetFormat(&bad), VFW_E_INVALIDMEDIATYPE);
    int count = 0, size = 0;
    EXPECT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_GT(count, 0);
    EXPECT_EQ(size, static_cast<int>(sizeof(AUDIO_STREAM_CONFIG_CAPS)));
    config->Release();
    out->Release();

    IPin* in = PinOf(acm, PINDIR_INPUT);
    WAVEFORMATEX mp3 = PcmFormat(44100, 2, 16);
    // Only the tag changes and the other fields still describe 16-bit stereo, so it is the tag
    // that must cause the refusal.
    mp3.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    CMediaType compressed = dshow_test::PcmType(mp3);
    EXPECT_NE(in->QueryAccept(&compressed), S_OK);
    in->Release();
}

}  // namespace
