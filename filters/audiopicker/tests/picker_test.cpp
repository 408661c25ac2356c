// The picker in graphs: what it takes, that the sound passes untouched (also when its
// upstream's buffers are read-only and it must copy), the levels it keeps and the
// event it sets.
#include <gtest/gtest.h>

#include <cstring>

#include "audiopicker/audiopicker.h"
#include "mp3enc_test/audio_graph.h"
#include "testing/temp_dir.h"

namespace {

using mp3enc_test::PcmFormat;
using mp3enc_test::PcmType;
using mp3enc_test::ReceivedSample;
using mp3enc_test::Sine;

// Runs the picker in a graph between a source that pushes PCM and a sink that records what
// arrives. Build creates and connects the three and leaves them in members; the tests then push
// buffers, stop the graph and compare the recorded samples with the levels from GetBands. Tests
// that build once per case remove the three filters at the end of each round.
class AudioPickerGraph : public dshow_test::GraphTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testing_support::RegisterModule("KVAudioPicker.so")); }

    // The default of 19200 bytes holds 4800 frames of 16-bit stereo, a tenth of a second at 48
    // kHz.
    void Build(const WAVEFORMATEX& format, BOOL readOnly = FALSE, LONG bufferSize = 19200) {
        HRESULT hr = S_OK;
        source = Add(new mp3enc_test::PushSource(PcmType(format), &hr, bufferSize, readOnly), u"Source");
        picker = Create(CLSID_AudioPicker, u"Audio Picker");
        ASSERT_NE(picker, nullptr);
        bands = Query<IAudioPickerBands>(picker, IID_IAudioPickerBands);
        sink = Add(new mp3enc_test::RecordingSink(&hr), u"Sink");
        // The input side comes first: a transform filter has no output type to offer until its
        // input is connected.
        ASSERT_EQ(Connect(source, picker), S_OK);
        ASSERT_EQ(Connect(picker, sink), S_OK);
    }
    AudioBandBlock Bands() {
        AudioBandBlock b;
        // The filler makes a field that GetBands left unwritten fail the comparisons.
        std::memset(&b, 0x7F, sizeof b);
        EXPECT_EQ(bands->GetBands(&b), S_OK);
        return b;
    }

    mp3enc_test::PushSource* source = nullptr;
    IBaseFilter* picker = nullptr;
    IAudioPickerBands* bands = nullptr;
    mp3enc_test::RecordingSink* sink = nullptr;
};

TEST_F(AudioPickerGraph, HasItsPinsInterfacesAndPage) {
    picker = Create(CLSID_AudioPicker, u"Audio Picker");
    ASSERT_NE(picker, nullptr);
    for (auto [dir, name] : {std::pair{PINDIR_INPUT, u"Input"}, std::pair{PINDIR_OUTPUT, u"Output"}}) {
        PIN_INFO info{};
        Pin(picker, dir)->QueryPinInfo(&info);
        EXPECT_EQ(std::u16string(info.achName), name);
        // QueryPinInfo adds a reference to the filter it reports, which the caller has to release.
        info.pFilter->Release();
    }
    auto* pages = Query<ISpecifyPropertyPages>(picker, IID_ISpecifyPropertyPages);
    ASSERT_NE(pages, nullptr);
    CAUUID list{};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    ASSERT_EQ(list.cElems, 1u);
    EXPECT_TRUE(IsEqualGUID(list.pElems[0], CLSID_AudioPickerPage));
    // GetPages allocates the array with the COM task allocator and the caller frees it.
    CoTaskMemFree(list.pElems);
    bands = Query<IAudioPickerBands>(picker, IID_IAudioPickerBands);
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(bands->GetBands(nullptr), E_POINTER);
    EXPECT_EQ(picker->QueryInterface(IID_IAudioPickerBands, nullptr), E_POINTER);
}

TEST_F(AudioPickerGraph, TakesPcmAudioWithAWaveFormatOnly) {
    picker = Create(CLSID_AudioPicker, u"Audio Picker");
    IPin* in = Pin(picker, PINDIR_INPUT);
    CMediaType pcm = PcmType(PcmFormat(48000, 2));
    EXPECT_EQ(in->QueryAccept(&pcm), S_OK);
    // 8-bit sound is accepted although ComputeBands refuses it: it passes through and the levels
    // stay at zero.
    CMediaType eightBit = PcmType(PcmFormat(22050, 1, 8));
    EXPECT_EQ(in->QueryAccept(&eightBit), S_OK);
    // Each refused type is a copy of the accepted one with a single property changed, so that
    // property must be the cause.
    CMediaType notPcm = pcm;
    notPcm.SetSubtype(&MEDIASUBTYPE_IEEE_FLOAT);
    EXPECT_EQ(in->QueryAccept(&notPcm), S_FALSE);
    CMediaType video = pcm;
    video.SetType(&MEDIATYPE_Video);
    EXPECT_EQ(in->QueryAccept(&video), S_FALSE);
    CMediaType noFormat = pcm;
    noFormat.SetFormatType(&FORMAT_None);
    EXPECT_EQ(in->QueryAccept(&noFormat), S_FALSE);
    CMediaType shortFormat = pcm;
    // 12 bytes cannot hold a WAVEFORMATEX, which takes 18, so the fields beyond them must not be
    // relied on.
    shortFormat.cbFormat = 12;
    EXPECT_EQ(in->QueryAccept(&shortFormat), S_FALSE);
}

TEST_F(AudioPickerGraph, PassesTheSoundUntouchedAndMeasuresIt) {
    for (BOOL readOnly : {FALSE, TRUE}) {
        SCOPED_TRACE(readOnly ? "read-only upstream: the picker copies" : "one allocator through");
        Build(PcmFormat(48000, 2), readOnly);
        // OpenEvent finds existing events but creates none, so it has to follow Build, which
        // brings the picker to life.
        HANDLE event = OpenEvent(EVENT_ALL_ACCESS, FALSE, "Get Buffer Event");
        ASSERT_NE(event, nullptr);
        // A timeout of 0 just asks for the state: no buffer has passed, so the event must not be
        // set yet.
        EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));

        // Left a tone at bin 58 of the 93.75 Hz bins (band 4), right an octave up
        // (bin 116, band 8); folded, each bin reads well above full marks.
        const std::vector<int16_t> pcm = Sine(48000, 2, 1.0, 58 * 93.75, 8000.0);
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        ASSERT_EQ(source->PushPcm(pcm, 4800, 0), S_OK);
        ASSERT_EQ(source->EndOfStream(), S_OK);
        // Completion is awaited before Stop so that buffers still on their way reach the sink.
        EXPECT_EQ(WaitCompletion(), EC_COMPLETE);
        control->Stop();

        const std::vector<ReceivedSample> samples = sink->Samples();
        // One second at 48000 frames, pushed 4800 at a time, makes 10 buffers.
        ASSERT_EQ(samples.size(), 10u);
        std::vector<BYTE> passed;
        for (const ReceivedSample& s : samples) passed.insert(passed.end(), s.data.begin(), s.data.end());
        ASSERT_EQ(passed.size(), pcm.size() * 2);
        EXPECT_EQ(std::memcmp(passed.data(), pcm.data(), passed.size()), 0);
        // Times are in units of 100 ns: three buffers of 0.1 s put the fourth at 3000000.
        EXPECT_EQ(samples[3].start, 3000000);

        const AudioBandBlock b = Bands();
        EXPECT_EQ(b.Channels, 2);
        EXPECT_EQ(b.BitsPerSample, 16);
        EXPECT_EQ(b.SamplesPerSec, 48000);
        // 58 / 13 = 4 and 116 / 13 = 8 give the two bands. Each holds one bin clipped to 99, so it
        // reads 7.
        for (int i = 0; i < 20; ++i) EXPECT_EQ(b.Bands[i], i == 4 || i == 8 ? 99 / 13 : 0) << i;
        EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
        CloseHandle(event);
        for (IBaseFilter* f : {static_cast<IBaseFilter*>(source), picker, static_cast<IBaseFilter*>(sink)})
            graph->RemoveFilter(f);
    }
}

TEST_F(AudioPickerGraph, StreamsItCannotMeasureLeaveTheLevelsAtZero) {
    struct Case {
        const char* what;
        WAVEFORMATEX format;
    };
    const Case cases[] = {
        {"8-bit", PcmFormat(22050, 2, 8)},
        {"24-bit", PcmFormat(48000, 2, 24)},
        {"six channels", PcmFormat(48000, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.format);
        // A tenth of a second in the case's own format.
        std::vector<BYTE> noise(c.format.nAvgBytesPerSec / 10);
        // The bytes run 13, 110, 207, 48 and so on, so zero levels cannot be put down to silent
        // input.
        for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<BYTE>(i * 97 + 13);
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        for (int i = 0; i < 3; ++i) ASSERT_EQ(source->Push(noise.data(), static_cast<LONG>(noise.size())), S_OK);
        control->Stop();
        EXPECT_EQ(sink->Samples().size(), 3u);
        const AudioBandBlock b = Bands();
        const AudioBandBlock zero{};
        // The whole block is compared, format fields included, because a refused buffer must not
        // write those either.
        EXPECT_EQ(std::memcmp(&b, &zero, sizeof b), 0);
        for (IBaseFilter* f : {static_cast<IBaseFilter*>(source), picker, static_cast<IBaseFilter*>(sink)})
            graph->RemoveFilter(f);
    }
}

}  // namespace
