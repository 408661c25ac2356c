// The sound-card manager beside the built-in capture devices: each built-in mixer
// takes the name of the audio capture device that carries it.
#include <gtest/gtest.h>
#include "capture/sound_card_manager.h"
#include "dshow/devices.h"
#include "sound_card_test_support.h"

namespace {

TEST(SoundCardDevicesTest, BuiltInMixersTakeTheAudioCaptureDeviceNames) {
    dshow::RegisterCaptureDevices();
    capture_test::Configure(true, {});
    CSoundCardManager manager;
    ASSERT_TRUE(manager.Refresh());
    EXPECT_STREQ("Lumetra Test Tone Audio", manager.GetDeviceName(kMixerHasWaveInput, 0));
    EXPECT_STREQ("Lumetra USB Audio Device", manager.GetDefaultAudioDeviceName());
    EXPECT_EQ(kMixerUsbAudioFlags, manager.GetDeviceFlags("Lumetra USB Audio Device"));
    EXPECT_EQ(3u, manager.GetDeviceFlags("Lumetra Test Tone Audio"));
    ASSERT_TRUE(manager.SelectRecordingDevice(0, "Lumetra Test Tone Audio"));
    EXPECT_TRUE(manager.SelectRecordingSource("Line In"));
    manager.Release();
}

}  // namespace
