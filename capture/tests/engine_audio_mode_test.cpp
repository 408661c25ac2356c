// How the engine classifies the sound of the open device: the USB rules from the
// mixer flags and the audio name, then the video device's tuner and pins.
#include <cstring>
#include "capture/sound_card_manager.h"
#include "sound_card_test_support.h"
#include "support/engine_fixture.h"
#include "support/fake_filters.h"

namespace {

using namespace capture_test;

class AudioModeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        capture_test::Configure(true, {});
        g_soundCardManager.Release();
        ASSERT_TRUE(g_soundCardManager.Refresh());
        // A mixer whose name says USB but whose flags do not (as a card listed by its
        // recording lines alone would be).
        MixerDeviceTable* table = nullptr;
        g_soundCardManager.GetDeviceTable(&table);
        ASSERT_LT(table->count, kMixerTableEntries);
        MixerDeviceEntry& extra = table->entries[table->count++];
        std::strcpy(extra.name, "Studio USB Interface");
        extra.flags = kMixerHasWaveInput;
    }
    void TearDown() override {
        g_soundCardManager.Release();
        EngineTest::TearDown();
    }
};

TEST_F(AudioModeTest, UsbRulesComeFirstThenTheVideoDevice) {
    struct Case {
        const char* video;
        const char* audio;
        int mode;
    };
    const Case cases[] = {
        // Mixer flags with the USB bit.
        {kPatternName, kUsbAudioName, CAPTURE_AUDIO_USB},
        {kVideoPortName, kUsbAudioName, CAPTURE_AUDIO_USB},
        // No mixer of that name: the name decides.
        {kVideoPortName, "Camera USB Microphone", CAPTURE_AUDIO_USB},
        {kVideoPortName, "Webcam Us Audio", CAPTURE_AUDIO_USB},
        {kVideoPortName, "Webcam Audio", CAPTURE_AUDIO_VIDEO_PORT},
        // A named mixer without the USB bit is not USB, whatever its name says.
        {kVideoPortName, "Studio USB Interface", CAPTURE_AUDIO_VIDEO_PORT},
        {kPatternName, "Studio USB Interface", CAPTURE_AUDIO_TUNER},
        // The video device: a tuner, then the "VP" pin.
        {kPatternName, kToneName, CAPTURE_AUDIO_TUNER},
        {kVideoPortName, kToneName, CAPTURE_AUDIO_VIDEO_PORT},
        {kVideoPortName, "NULL", CAPTURE_AUDIO_VIDEO_PORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " / " + c.audio);
        ASSERT_TRUE(OpenOn(c.video, "NULL"));
        EXPECT_EQ(engine->ChooseAudioMode(c.video, c.audio), c.mode);
        engine->Close();
    }
}

TEST_F(AudioModeTest, OpenRecordsTheModeOfItsDevices) {
    struct Case {
        const char* video;
        const char* audio;
        int mode;
    };
    const Case cases[] = {
        {kPatternName, "NULL", CAPTURE_AUDIO_DEVICE},  // the device's own sound
        {kVideoPortName, kUsbAudioName, CAPTURE_AUDIO_USB},
        {kVideoPortName, kToneName, CAPTURE_AUDIO_VIDEO_PORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " / " + c.audio);
        ASSERT_TRUE(OpenOn(c.video, c.audio));
        EXPECT_EQ(engine->m_audioMode, c.mode);
        engine->Close();
    }
}

// Devices told apart by their pins alone: "656" with "I2S", no "VP", or a "VP" pin.
TEST_F(AudioModeTest, PinNamesClassifyADeviceWithoutTuner) {
    struct Case {
        std::vector<FakePin> pins;
        int mode;
    };
    const Case cases[] = {
        {{{u"656 Out", PINDIR_OUTPUT, MEDIATYPE_Video}, {u"I2S Out", PINDIR_OUTPUT, MEDIATYPE_Audio}},
         CAPTURE_AUDIO_656_I2S},
        {{{u"656 Out", PINDIR_OUTPUT, MEDIATYPE_Video}}, CAPTURE_AUDIO_DEVICE},
        {{{u"Capture", PINDIR_OUTPUT, MEDIATYPE_Video}}, CAPTURE_AUDIO_DEVICE},
        {{{u"Capture", PINDIR_OUTPUT, MEDIATYPE_Video}, {u"VPort", PINDIR_OUTPUT, MEDIATYPE_Video}},
         CAPTURE_AUDIO_VIDEO_PORT},
        // Input pins do not count.
        {{{u"VP In", PINDIR_INPUT, MEDIATYPE_Video}}, CAPTURE_AUDIO_DEVICE},
    };
    for (const Case& c : cases) {
        engine->m_pVideoCapture = CreatePinFilter(c.pins);
        EXPECT_EQ(engine->ChooseAudioMode("fake", kToneName), c.mode);
        engine->m_pVideoCapture->Release();
        engine->m_pVideoCapture = nullptr;
    }
}

}  // namespace
