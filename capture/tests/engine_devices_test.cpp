// What the engine answers about its devices: the device lists, inputs and routing,
// the signal lock, the proc amp, the count of analog devices with inputs.
#include <cstring>
#include <string>
#include <vector>
#include "capture/sound_card_manager.h"
#include "dshow/devices.h"
#include "sound_card_test_support.h"
#include "support/engine_fixture.h"
#include "support/fake_filters.h"
#include "colorspace/colorspace.h"
#include "user/test_hooks.h"

namespace {

using namespace capture_test;

class DevicesTest : public EngineTest {};

// Reads a flat table in which each name starts kDeviceNameChars after the one before. Each of the
// first count slots must hold a terminated string.
std::vector<std::string> Slots(const char* slots, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.emplace_back(slots + i * kDeviceNameChars);
    return names;
}

bool Contains(const std::vector<std::string>& names, const char* name) {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

TEST_F(DevicesTest, ListsTheBuiltInDevicesWithoutAGraph) {
    char video[kDeviceNameSlots][kDeviceNameChars];
    char audio[kDeviceNameSlots][kDeviceNameChars];
    // The inner call fills the table and returns the count before Slots reads a single name, so
    // the order inside this one expression is settled.
    const auto videoNames = Slots(&video[0][0], engine->ListVideoDevices(&video[0][0]));
    const auto audioNames = Slots(&audio[0][0], engine->ListAudioDevices(&audio[0][0]));
    EXPECT_TRUE(Contains(videoNames, kPatternName));
    EXPECT_TRUE(Contains(videoNames, kDvName));
    EXPECT_TRUE(Contains(videoNames, kVideoPortName));
    EXPECT_TRUE(Contains(audioNames, kToneName));
    EXPECT_TRUE(Contains(audioNames, kUsbAudioName));
    // Listing has to work on an engine that has opened nothing, and must not build a graph as a
    // side effect.
    EXPECT_FALSE(engine->m_graphBuilt);
}

TEST_F(DevicesTest, TheListsHoldTenDevicesAtMost) {
    dshow::RegisterCaptureDevices();
    const DWORD cookie =
        dshow::RegisterDeviceProvider(CLSID_VideoInputDeviceCategory, [](std::vector<dshow::DeviceEntry>& e) {
            // Twelve entries are more than the table's slots even without the built-in devices, so
            // the limit is certain to be reached.
            for (int i = 0; i < 12; ++i) {
                dshow::DeviceEntry entry;
                entry.friendlyName = u"Extra camera " + std::u16string(1, char16_t(u'A' + i));
                e.push_back(entry);
            }
        });
    // The extra row is a guard. It is filled with x, and a name written one slot too far would
    // replace the first character, since the names added here begin with E.
    char video[kDeviceNameSlots + 1][kDeviceNameChars];
    std::memset(video, 'x', sizeof(video));
    EXPECT_EQ(engine->ListVideoDevices(&video[0][0]), kDeviceNameSlots);
    EXPECT_EQ(video[kDeviceNameSlots][0], 'x');
    // A smaller table bounds the count too.
    EXPECT_EQ(engine->ListVideoDevices(&video[0][0], 2), 2);
    dshow::UnregisterDeviceProvider(cookie);
}

TEST_F(DevicesTest, InputsOfTheTestPatternDevice) {
    ASSERT_TRUE(OpenOn(kPatternName));
    EXPECT_TRUE(engine->HasTuner());
    EXPECT_TRUE(engine->HasCrossbar());
    EXPECT_TRUE(engine->HasDeviceAudio());
    EXPECT_TRUE(engine->UsesDeviceAudio());
    for (int kind : {kInputTuner, kInputComposite, kInputSVideo}) EXPECT_TRUE(engine->HasInputType(kind)) << kind;
    EXPECT_FALSE(engine->HasInputType(PhysConn_Video_RGB));

    struct Case {
        int kind;
        BOOL routed;
        int routedType;
    };
    // The rows depend on their order, as each starts from the input the previous one left. The RGB
    // row expects composite because the row before it routed composite.
    const Case cases[] = {
        {kInputSVideo, TRUE, kInputSVideo},
        {kInputComposite, TRUE, kInputComposite},
        {PhysConn_Video_RGB, FALSE, kInputComposite},  // no such input: nothing changes
        {kInputTuner, TRUE, kInputTuner},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine->RouteInputType(c.kind), c.routed) << c.kind;
        EXPECT_EQ(engine->GetRoutedInputType(), c.routedType) << c.kind;
    }

    char names[4][256] = {};
    // Composite is selected first so that the tuner found at the end can come from nowhere but
    // ListInputNames. Callers that want to keep their input must route it again after listing.
    engine->RouteInputType(kInputComposite);
    EXPECT_TRUE(engine->ListInputNames(names));
    EXPECT_STREQ(names[0], "Video Tuner");
    EXPECT_STREQ(names[1], "Video Composite");
    EXPECT_STREQ(names[2], "Video SVideo");
    EXPECT_EQ(engine->GetRoutedInputType(), kInputTuner);  // listing routes the tuner
}

TEST_F(DevicesTest, DevicesWithoutCrossbarOrTuner) {
    ASSERT_TRUE(OpenOn(kVideoPortName));
    EXPECT_FALSE(engine->HasTuner());
    EXPECT_FALSE(engine->HasDeviceAudio());
    engine->Close();
    // After Close the engine answers as if it had no input: -1 for the routed type and FALSE for
    // routing, while listing the names still returns TRUE.
    EXPECT_EQ(engine->GetRoutedInputType(), -1);
    EXPECT_FALSE(engine->RouteInputType(kInputComposite));
    EXPECT_FALSE(engine->HasCrossbar());
    char names[1][256] = {};
    EXPECT_TRUE(engine->ListInputNames(names));
    // Where the DV splitter cannot be created, the DV half is left out and the test passes on the
    // checks above.
    if (CanCreate(CLSID_DVSplitter)) {
        ASSERT_TRUE(OpenOn(kDvName));
        EXPECT_FALSE(engine->HasCrossbar());
        EXPECT_EQ(engine->GetRoutedInputType(), -1);
        EXPECT_FALSE(engine->RouteInputType(kInputTuner));
    }
}

TEST_F(DevicesTest, SignalLockFollowsTheRoutedInput) {
    struct Case {
        int kind;
        DWORD tunerSignal, compositeSignal, svideoSignal;
        BOOL locked;
    };
    // Rows that share an input differ in that input's own signal. In the third row composite has a
    // signal and S-Video has none, so routing S-Video must report no lock.
    const Case cases[] = {
        {kInputComposite, 1, 1, 0, TRUE},
        {kInputComposite, 1, 0, 0, FALSE},
        {kInputSVideo, 1, 1, 0, FALSE},
        {kInputSVideo, 1, 1, 1, TRUE},
        // The tuner counts as locked whatever the decoder says.
        {kInputTuner, 0, 0, 0, TRUE},
    };
    // The device is opened once for all rows, so the changed signal settings must take effect
    // while it is open.
    ASSERT_TRUE(OpenOn(kPatternName));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SetSimulatedDevice("TunerSignal", c.tunerSignal);
        SetSimulatedDevice("CompositeSignal", c.compositeSignal);
        SetSimulatedDevice("SVideoSignal", c.svideoSignal);
        ASSERT_TRUE(engine->RouteInputType(c.kind));
        EXPECT_EQ(engine->IsSignalLocked(), c.locked);
    }
}

TEST_F(DevicesTest, SignalLockWithoutAnAnalogDecoder) {
    EXPECT_FALSE(engine->IsSignalLocked());  // no device at all
    // A capture filter without the decoder interface counts as locked.
    ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC, IID_ICaptureGraphBuilder,
                               reinterpret_cast<void**>(&engine->m_pBuilder)),
              S_OK);
    // The engine's members are set by hand instead of opening a device, because this filter has a
    // capture pin but no analog decoder to ask.
    engine->m_pVideoCapture = CreatePinFilter({{u"Capture", PINDIR_OUTPUT, MEDIATYPE_Video}});
    // The answer must be the same with the DV flag clear and set.
    engine->m_isDv = 0;
    EXPECT_TRUE(engine->IsSignalLocked());
    engine->m_isDv = 1;
    EXPECT_TRUE(engine->IsSignalLocked());
}

TEST_F(DevicesTest, ProcAmpControlsReadAndWriteTheDevice) {
    LONG low = -1, high = -1, normal = -1, value = -1;
    // Before a device is open, both reading and writing a control fail.
    EXPECT_FALSE(engine->GetBrightness(&value));
    EXPECT_FALSE(engine->SetContrast(1));
    ASSERT_TRUE(OpenOn(kPatternName));
    ASSERT_TRUE(engine->GetBrightnessRange(&low, &high, &normal));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 10000);
    EXPECT_EQ(normal, 5000);
    ASSERT_TRUE(engine->GetHueRange(&low, &high, &normal));
    EXPECT_EQ(low, -180);
    EXPECT_EQ(high, 180);

    // Pointers to member functions let one loop run each setter with its getter. The values lie
    // inside the ranges where those were read above: 1234 within 0 to 10000, and -45 within -180
    // to 180.
    struct Case {
        BOOL (CCaptureEngine::*set)(LONG);
        BOOL (CCaptureEngine::*get)(LONG*);
        LONG value;
    };
    const Case cases[] = {
        {&CCaptureEngine::SetBrightness, &CCaptureEngine::GetBrightness, 1234},
        {&CCaptureEngine::SetContrast, &CCaptureEngine::GetContrast, 4321},
        {&CCaptureEngine::SetHue, &CCaptureEngine::GetHue, -45},
        {&CCaptureEngine::SetSaturation, &CCaptureEngine::GetSaturation, 7000},
        {&CCaptureEngine::SetColorEnable, &CCaptureEngine::GetColorEnable, 0},
    };
    for (const Case& c : cases) {
        // The ->* operator is not available on the smart pointer, so the raw pointer is taken
        // first.
        EXPECT_TRUE((engine.get()->*c.set)(c.value));
        // Cleared so that a getter that returns TRUE without writing cannot pass on the value left
        // from the previous row.
        value = -1;
        EXPECT_TRUE((engine.get()->*c.get)(&value));
        EXPECT_EQ(value, c.value);
    }
    // A change of standard keeps the picture controls.
    EXPECT_TRUE(engine->SetVideoStandard(AnalogVideo_PAL_B));
    EXPECT_EQ(engine->GetVideoStandard(), AnalogVideo_PAL_B);
    ASSERT_TRUE(engine->GetBrightness(&value));
    // 1234 is what the first row of the table stored, so it has outlived both the other setters
    // and the change of standard.
    EXPECT_EQ(value, 1234);
    // A standard the device does not accept is reported as FALSE.
    EXPECT_FALSE(engine->SetVideoStandard(AnalogVideo_SECAM_L));
}

TEST_F(DevicesTest, CountsTheAnalogDevicesWithInputsAndLeavesTheEngineClosed) {
    capture_test::Configure(true, {});
    // A device is opened beforehand so that the checks below show the count closing what it found
    // open. A caller has to open its device again afterwards.
    ASSERT_TRUE(OpenOn(kPatternName));
    const int count = engine->CountAnalogInputDevices();
    // The test pattern and the video-port device; real capture cards may add more.
    EXPECT_GE(count, 2);
    EXPECT_FALSE(engine->m_graphBuilt);
    EXPECT_FALSE(engine->m_logoEnabled);
    EXPECT_FALSE(engine->m_downSampleAllowed);
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
    // The sound card manager is a global that outlives this test, so what it gathered under this
    // configuration is dropped here.
    g_soundCardManager.Release();
}

TEST_F(DevicesTest, CountingWithoutASoundCardSaysSoAndGoesOn) {
    capture_test::Configure(false, {});
    // Taking the boxes empties the record, so any shown earlier are not counted in the check
    // below.
    UserTakeShownMessageBoxes();
    EXPECT_GE(engine->CountAnalogInputDevices(), 2);
    const auto boxes = UserTakeShownMessageBoxes();
    // One box in all, although at least two devices are counted: the message is not repeated for
    // each.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No SoundCard");
    // The low four bits of a message box type select the buttons. The mask lets an icon or other
    // flag be present without failing the check.
    EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_OK));
}

TEST_F(DevicesTest, PropertyPagesNeedTheirObject) {
    // With no device open, the capture filter page reports failure, while the tuner and crossbar
    // pages return TRUE with nothing to show.
    EXPECT_FALSE(engine->ShowCaptureFilterProperties());
    EXPECT_TRUE(engine->ShowTunerProperties());
    EXPECT_TRUE(engine->ShowCrossbarProperties());
    ASSERT_TRUE(OpenOn(kPatternName));
    EXPECT_TRUE(engine->ShowCaptureFilterProperties());
    EXPECT_TRUE(engine->ShowTunerProperties());
}

#if __has_include("user/olectl.h")
TEST_F(DevicesTest, TheCaptureFilterPagesShowInAFrameOwnedByTheVideoWindow) {
    // Any filter with pages will do as the capture filter: the colour converter has one.
    if (!CanCreate(CLSID_KVColorSpaceConverter)) GTEST_SKIP() << "no colour converter module";
    ASSERT_EQ(CoCreateInstance(CLSID_KVColorSpaceConverter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&engine->m_pVideoCapture)),
              S_OK);
    // The engine passes this window on as the owner of the frame, which the last check compares.
    engine->m_hVideoWnd = videoWnd;
    HWND frame = nullptr;
    HWND owner = nullptr;
    // The step has to be queued before the call, because a property frame is modal and the call
    // returns after it has closed. The lambda writes to the two locals by reference while the
    // frame exists.
    UserQueuePropertyFrameStep([&](HWND f) {
        frame = f;
        owner = GetWindow(f, GW_OWNER);
    });
    EXPECT_TRUE(engine->ShowCaptureFilterProperties());
    // Shows that the queued step really ran. Without a frame both handles would keep their initial
    // null.
    EXPECT_NE(frame, nullptr);
    EXPECT_EQ(owner, videoWnd);
}
#endif

TEST_F(DevicesTest, TheGraphCanBeListedInTheRunningObjectTable) {
    // There is no graph to register until a device is open.
    EXPECT_EQ(engine->AddToRot(), E_FAIL);
    ASSERT_TRUE(OpenOn(kPatternName));
    EXPECT_TRUE(SUCCEEDED(engine->AddToRot()));
    EXPECT_TRUE(SUCCEEDED(engine->RemoveFromRot()));
}

}  // namespace
