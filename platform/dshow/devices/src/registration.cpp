// The device providers of the video and audio input categories.
#include <algorithm>
#include <mutex>
#include "device_settings.h"
#include "win32/text.h"
#include "dshow/devices.h"
#include "alsa_capture.h"
#include "test_devices.h"
#include "v4l2_capture.h"
#include "winmm/platform.h"

namespace dshow {

const char16_t kTestPatternDeviceName[] = u"Lumetra Test Pattern Capture";
const char16_t kTestDvDeviceName[] = u"Lumetra Test DV Camcorder";
const char16_t kTestVideoPortDeviceName[] = u"Lumetra Test Video Port Capture";
const char16_t kTestToneDeviceName[] = u"Lumetra Test Tone Audio";
const char16_t kTestUsbAudioDeviceName[] = u"Lumetra USB Audio Device";

namespace {

using devices::TestVideoKind;

// The built-in devices, declared once: name, class, and how the filter is made.
struct BuiltInDevice {
    const char16_t* name;
    const CLSID* clsid;
    bool video;
    TestVideoKind kind;
    bool usb;
};

const BuiltInDevice kBuiltIn[] = {
    {kTestPatternDeviceName, &devices::CLSID_LumetraTestPattern, true, TestVideoKind::Analog, false},
    {kTestDvDeviceName, &devices::CLSID_LumetraTestDv, true, TestVideoKind::Dv, false},
    {kTestVideoPortDeviceName, &devices::CLSID_LumetraTestVideoPort, true, TestVideoKind::VideoPort, false},
    {kTestToneDeviceName, &devices::CLSID_LumetraTestTone, false, TestVideoKind::Analog, false},
    {kTestUsbAudioDeviceName, &devices::CLSID_LumetraTestTone, false, TestVideoKind::Analog, true},
};

void AddBuiltIn(bool video, std::vector<DeviceEntry>& entries) {
    if (!devices::BuiltInDevicesListed()) return;
    for (const BuiltInDevice& d : kBuiltIn) {
        if (d.video != video) continue;
        DeviceEntry e;
        e.friendlyName = d.name;
        e.clsid = *d.clsid;
        if (video) {
            const TestVideoKind kind = d.kind;
            e.create = [kind](REFIID riid, void** ppv) { return devices::CreateTestVideoCapture(kind, riid, ppv); };
        } else {
            const bool usb = d.usb;
            e.create = [usb](REFIID riid, void** ppv) { return devices::CreateTestAudioCapture(usb, riid, ppv); };
        }
        entries.push_back(std::move(e));
    }
}

// One filter per capture PCM of the system's sound cards, named after the card (so
// that the card's mixer name is found in it) and carrying its wave-in number.
void AddAlsaCaptures(std::vector<DeviceEntry>& entries) {
    const UINT count = waveInGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        WaveInDeviceInfo info;
        if (WaveInGetDeviceInfo(id, &info) != MMSYSERR_NOERROR || info.simulated || !info.pcmName[0]) continue;
        DeviceEntry e;
        e.friendlyName = win32::Utf8ToWide(info.cardName);
        e.clsid = devices::CLSID_LumetraAlsaCapture;
        e.numbers.emplace_back(u"WaveInID", static_cast<LONG>(id));
        const std::string pcm = info.pcmName;
        e.create = [pcm](REFIID riid, void** ppv) { return devices::CreateAlsaAudioCapture(pcm, riid, ppv); };
        entries.push_back(std::move(e));
    }
}

// One filter per V4L2 capture node, named after its card ("#2" on for a second of one name).
void AddV4l2Captures(std::vector<DeviceEntry>& entries) {
    std::vector<std::string> seen;
    for (const devices::V4l2Node& node : devices::ListV4l2Nodes()) {
        std::string name = node.card;
        const auto same = std::count(seen.begin(), seen.end(), node.card);
        seen.push_back(node.card);
        if (same > 0) name += " #" + std::to_string(same + 1);
        DeviceEntry e;
        e.friendlyName = win32::Utf8ToWide(name);
        e.clsid = devices::CLSID_LumetraV4l2Capture;
        e.devicePath = win32::Utf8ToWide(node.path);
        const std::string path = node.path;
        e.create = [path](REFIID riid, void** ppv) { return devices::CreateV4l2Capture(path, riid, ppv); };
        entries.push_back(std::move(e));
    }
}

}  // namespace

void RegisterCaptureDevices() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterDeviceProvider(CLSID_VideoInputDeviceCategory, [](std::vector<DeviceEntry>& entries) {
            AddV4l2Captures(entries);
            AddBuiltIn(true, entries);
        });
        RegisterDeviceProvider(CLSID_AudioInputDeviceCategory, [](std::vector<DeviceEntry>& entries) {
            AddAlsaCaptures(entries);
            AddBuiltIn(false, entries);
        });
    });
}

namespace {
// Linking the library is enough to have the devices listed.
const bool g_registered = (RegisterCaptureDevices(), true);
}  // namespace

}  // namespace dshow
