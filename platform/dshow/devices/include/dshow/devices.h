#pragma once
// The capture devices of the video and audio input categories: one video capture
// filter per V4L2 capture node (named after its card, with a crossbar of the node's
// inputs), one audio capture filter per ALSA capture PCM (named after its card, so
// that the card's mixer name is found in it, with "WaveInID" in its property bag),
// and the built-in devices, always listed so that every program runs without
// capture hardware. The built-in devices' behaviour is set in the registry:
//
// HKLM\SOFTWARE\kavrion\KV Lumetra\SimulatedDevices
//   "BuiltIn"          dword 0 leaves the built-in devices out (default: listed)
//   "TunerSignal"      dword  a signal on the tuner input (default 1)
//   "CompositeSignal"  dword  a signal on the composite input (default 1)
//   "SVideoSignal"     dword  a signal on the S-Video input (default 0)
#include "dshow/dshow.h"

namespace dshow {

extern const char16_t kTestPatternDeviceName[];    // analog: crossbar, tuner, standards, proc amp
extern const char16_t kTestDvDeviceName[];         // a DV camcorder's interleaved pin
extern const char16_t kTestVideoPortDeviceName[];  // analog with a video-port pin "VP"
extern const char16_t kTestToneDeviceName[];       // audio: a sine per channel
extern const char16_t kTestUsbAudioDeviceName[];   // audio, named as a USB audio device

// Adds the device providers to CLSID_VideoInputDeviceCategory and
// CLSID_AudioInputDeviceCategory. Done once per process; later calls do nothing.
// Loading this library does it too.
void RegisterCaptureDevices();

}  // namespace dshow
