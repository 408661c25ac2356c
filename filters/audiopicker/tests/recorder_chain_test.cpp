// The audio recorder's chain as it builds it: the test-tone device, "Audio Picker",
// "KV Mp3 Encoder", and a writer; the levels read while it runs and the file it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "audiopicker/audiopicker.h"
#include "dshow/devices.h"
#include "mp3enc/mp3enc.h"
#include "mp3enc_test/audio_graph.h"
#include "dshow_test/test_filters.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"

namespace {

// Builds a recording graph from the test-tone device through the picker and the MP3 encoder to a
// recording sink. The test connects the chain from the device downwards, checks the format that
// reached the encoder, runs for a while and reads the levels before stopping. The recorded stream
// is then written to a temporary file and examined with media tools.
class RecorderChain : public dshow_test::GraphTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testing_support::RegisterModule("KVAudioPicker.so"));
        ASSERT_TRUE(testing_support::RegisterModule("KVMp3Enc.so"));
    }
    testing_support::TempDir tmp;
};

TEST_F(RecorderChain, RecordsThePickedSoundAsMp3) {
    IBaseFilter* device = nullptr;
    ASSERT_EQ(dshow_test::BindByFriendlyName(CLSID_AudioInputDeviceCategory, dshow::kTestToneDeviceName, &device),
              S_OK);
    // The device is bound by name rather than made by Create or Add, so it is entered in the
    // fixture's list by hand.
    filters.push_back(device);
    ASSERT_EQ(graph->AddFilter(device, u"Audio Capture Device"), S_OK);
    IBaseFilter* picker = Create(CLSID_AudioPicker, u"Audio Picker");
    IBaseFilter* encoder = Create(CLSID_KVMp3Encoder, u"KV Mp3 Encoder");
    HRESULT hr = S_OK;
    auto* writer = Add(new mp3enc_test::RecordingSink(&hr), u"Audio Dump");
    ASSERT_TRUE(picker && encoder);
    ASSERT_EQ(Connect(device, picker), S_OK);
    ASSERT_EQ(Connect(picker, encoder), S_OK);
    ASSERT_EQ(Connect(encoder, writer), S_OK);

    // The picker passes 48 kHz 16-bit stereo on to the encoder.
    AM_MEDIA_TYPE mt{};
    // The call allocates the format block that wfx points into, so wfx must not be used after
    // FreeMediaType.
    ASSERT_EQ(Pin(encoder, PINDIR_INPUT)->ConnectionMediaType(&mt), S_OK);
    const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    EXPECT_EQ(wfx->nSamplesPerSec, 48000u);
    EXPECT_EQ(wfx->nChannels, 2);
    EXPECT_EQ(wfx->wBitsPerSample, 16);
    FreeMediaType(mt);

    auto* bands = Query<IAudioPickerBands>(picker, IID_IAudioPickerBands);
    ASSERT_NE(bands, nullptr);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // The device runs live, so the test waits 1.5 s for sound to pass. The duration check below
    // asks for just over 0.8 s, which leaves room for start-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    AudioBandBlock levels{};
    // The levels are read with the graph still running, while buffers may be arriving on the
    // streaming thread.
    EXPECT_EQ(bands->GetBands(&levels), S_OK);
    control->Stop();

    // The tone (440 and 880 Hz) lies in the lowest band.
    EXPECT_EQ(levels.Channels, 2);
    EXPECT_EQ(levels.SamplesPerSec, 48000);
    // Bins are 48000 / 512 = 93.75 Hz wide, so 440 Hz falls near bin 4.7 and 880 Hz near bin 9.4.
    // Both are below 13, where band 1 begins.
    EXPECT_GT(levels.Bands[0], 0);
    EXPECT_EQ(*std::max_element(levels.Bands, levels.Bands + 20), levels.Bands[0]);

    const std::string file = tmp.file("MP3_record.mp3");
    // Writing waits until after Stop, when no more samples arrive.
    ASSERT_TRUE(writer->WriteFile(file));
    const testing_support::MediaFacts facts = testing_support::Probe(file);
    EXPECT_EQ(facts.at("a.codec_name"), "mp3");
    EXPECT_EQ(facts.at("a.sample_rate"), "48000");
    EXPECT_EQ(facts.at("a.channels"), "2");
    EXPECT_GT(std::stod(facts.at("duration")), 0.8);
    std::string rate = testing_support::CommandOutput(
        "ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of csv=p=0 '" + file + "'");
    // The command's output ends with a line break, so the first six characters are compared: 128
    // kbit/s.
    EXPECT_EQ(rate.substr(0, 6), "128000");
}

}  // namespace
