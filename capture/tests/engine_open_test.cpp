// Opening the engine on the built-in devices: which filters it binds, how it names
// them, what a failed Open leaves behind, Close and Reopen.
#include <cstring>
#include <vector>
#include "colorspace/colorspace.h"
#include "dshow/devices.h"
#include "support/engine_fixture.h"

namespace {

using namespace capture_test;

// Opens and closes the engine on the built-in devices and reads its public members to see what was
// bound, what was released and what a failure left behind. The tests share the fixture's engine,
// and several loop over a table of cases on that one object, so each case depends on the Close of
// the case before it. DeviceNameTest adds a further video device to the category in order to test
// how a requested name is matched to a device.
class EngineOpenTest : public EngineTest {};

TEST_F(EngineOpenTest, OpensEachBuiltInDeviceWithItsAudio) {
    // Asked once up front, so that a missing splitter drops only the DV row and the other rows
    // still run.
    const bool dvSplitter = CanCreate(CLSID_DVSplitter);
    struct Case {
        const char* video;
        const char* audio;
        int isDv;
        BOOL deviceAudio;
        bool audioFilter;
        LONG crossbarInputs;
    };
    const Case cases[] = {
        {kPatternName, "NULL", 0, TRUE, false, 3},
        // A device with its own sound takes no separate audio device.
        {kPatternName, kToneName, 0, TRUE, false, 3},
        {kVideoPortName, "null", 0, FALSE, false, 3},
        {kVideoPortName, kToneName, 0, FALSE, true, 3},
        {kVideoPortName, kUsbAudioName, 0, FALSE, true, 3},
        {kDvName, "NULL", 1, FALSE, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.video) + " / " + c.audio);
        if (c.isDv == 1 && !dvSplitter) continue;
        ASSERT_TRUE(OpenOn(c.video, c.audio));
        EXPECT_TRUE(engine->m_graphBuilt);
        EXPECT_EQ(engine->m_isDv, c.isDv);
        // The pattern device reports its own sound even when the audio name is "NULL", so this
        // flag follows the video device and not the request.
        EXPECT_EQ(engine->m_deviceAudio, c.deviceAudio);
        // The pointer and the filter's name in the graph are both checked, since one could be
        // right without the other.
        EXPECT_EQ(engine->m_pAudioCapture != nullptr, c.audioFilter);
        EXPECT_EQ(engine->m_crossbarInputs, c.crossbarInputs);
        EXPECT_NE(engine->m_pMediaControl, nullptr);
        EXPECT_NE(engine->m_pStreamConfig, nullptr);
        EXPECT_TRUE(HasFilter(engine->m_pGraph, "VideoCapture"));
        EXPECT_EQ(HasFilter(engine->m_pGraph, "Audio Capture Device"), c.audioFilter);
        if (c.isDv == 1) {
            // The capture filter delivers the DV stream, so later chains have to start at the
            // decoder to receive a picture.
            EXPECT_EQ(engine->m_pVideoSource, engine->m_pDvDecoder);
            EXPECT_TRUE(HasFilter(engine->m_pGraph, "DV Splitter"));
            EXPECT_TRUE(HasFilter(engine->m_pGraph, "DV Decoder"));
        } else {
            EXPECT_EQ(engine->m_pVideoSource, engine->m_pVideoCapture);
        }
        // Needed before the next row: an Open on an engine that is already open succeeds but keeps
        // the devices it has.
        engine->Close();
        EXPECT_FALSE(engine->m_graphBuilt);
        EXPECT_EQ(engine->m_pGraph, nullptr);
        EXPECT_EQ(engine->m_pVideoCapture, nullptr);
        EXPECT_EQ(engine->m_pCrossbar, nullptr);
    }
}

TEST_F(EngineOpenTest, OpeningAnOpenEngineKeepsTheFirstDevices) {
    ASSERT_TRUE(OpenOn(kPatternName));
    IBaseFilter* first = engine->m_pVideoCapture;
    // The second Open returns success and ignores its arguments. The unchanged pointer, the
    // missing video port and the missing audio filter each show that nothing new was bound.
    EXPECT_TRUE(OpenOn(kVideoPortName, kToneName));
    EXPECT_EQ(engine->m_pVideoCapture, first);
    EXPECT_FALSE(engine->IsVpDevice());
    EXPECT_EQ(engine->m_pAudioCapture, nullptr);
}

TEST_F(EngineOpenTest, AFailedOpenLeavesTheEngineClosedAndOpenable) {
    struct Case {
        const char* video;
        const char* audio;
    };
    // The audio rows name a video device that exists, so the failure can come only from the sound,
    // and the video side must be released with it.
    const Case cases[] = {
        {"No Such Camera", "NULL"},
        {"", "NULL"},
        {kVideoPortName, "No Such Microphone"},
        {kVideoPortName, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.video + "' / '" + c.audio + "'");
        EXPECT_FALSE(OpenOn(c.video, c.audio));
        EXPECT_FALSE(engine->m_graphBuilt);
        EXPECT_EQ(engine->m_pGraph, nullptr);
        EXPECT_EQ(engine->m_pVideoCapture, nullptr);
        EXPECT_EQ(engine->m_pAudioCapture, nullptr);
        EXPECT_EQ(engine->m_pVideoSource, nullptr);
        // The next Open builds a graph of its own rather than reporting a stale one.
        ASSERT_TRUE(OpenOn(kPatternName));
        EXPECT_NE(engine->m_pMediaControl, nullptr);
        engine->Close();
    }
}

// A second video device whose name begins with the test pattern's: the exact name must
// win over the first device whose name the request merely contains.
class DeviceNameTest : public EngineTest {
protected:
    // The name contains the built-in device's whole name, so a search that accepted the first
    // contained name would pick the wrong device for this request.
    static constexpr const char16_t* kLongerName = u"Lumetra Test Pattern Capture 2";

    void SetUp() override {
        EngineTest::SetUp();
        dshow::RegisterCaptureDevices();
        // The cookie is the only handle on the provider; TearDown needs it to take the extra
        // device out of the category again.
        m_cookie =
            dshow::RegisterDeviceProvider(CLSID_VideoInputDeviceCategory, [](std::vector<dshow::DeviceEntry>& e) {
                dshow::DeviceEntry entry;
                entry.friendlyName = kLongerName;
                // The device behind the longer name is the video-port device, told apart by its "VP" pin.
                entry.create = [](REFIID riid, void** ppv) -> HRESULT {
                    // The factory captures nothing, so it uses an engine of its own just for the
                    // lookup. It asks for the video-port device's whole name, which this entry
                    // does not carry, so the lookup does not come back here.
                    CCaptureEngine lookup;
                    IBaseFilter* filter = nullptr;
                    HRESULT hr = lookup.FindFilterByName(CLSID_VideoInputDeviceCategory, kVideoPortName, &filter);
                    if (FAILED(hr)) return hr;
                    // QueryInterface gives the caller a reference of its own, so the one from the
                    // lookup is dropped whether or not the query succeeds.
                    hr = filter->QueryInterface(riid, ppv);
                    filter->Release();
                    return hr;
                };
                e.push_back(entry);
            });
    }
    void TearDown() override {
        dshow::UnregisterDeviceProvider(m_cookie);
        EngineTest::TearDown();
    }

private:
    DWORD m_cookie = 0;
};

TEST_F(DeviceNameTest, ExactNameFirstThenTheFirstNameInsideTheRequest) {
    struct Case {
        const char* request;
        bool opens;
        bool videoPort;
    };
    // The containment works one way: "Capture (second)" contains a device's full name and opens
    // that device, while "Lumetra Test Pattern" is only part of one and opens nothing.
    const Case cases[] = {
        {"Lumetra Test Pattern Capture", true, false},
        {"Lumetra Test Pattern Capture 2", true, true},
        {"lumetra test pattern CAPTURE 2", true, true},
        {"Lumetra Test Pattern Capture (second)", true, false},
        {"My Lumetra Test Video Port Capture", true, true},
        {"Lumetra Test Pattern", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        ASSERT_EQ(OpenOn(c.request), c.opens ? TRUE : FALSE);
        if (c.opens) {
            EXPECT_EQ(engine->IsVpDevice(), c.videoPort ? TRUE : FALSE);
        }
        // Runs after the refused requests too, where it has nothing to close and does no harm.
        engine->Close();
    }
}

TEST_F(EngineOpenTest, FindFilterByNameWantsTheWholeName) {
    IBaseFilter* filter = nullptr;
    // The request is in lower case, so the whole name has to match but its case does not.
    EXPECT_EQ(engine->FindFilterByName(CLSID_AudioInputDeviceCategory, "lumetra test tone audio", &filter), S_OK);
    ASSERT_NE(filter, nullptr);
    filter->Release();
    // Reset after the release, so that the null check below tells whether the failed lookup wrote
    // anything.
    filter = nullptr;
    EXPECT_EQ(engine->FindFilterByName(CLSID_AudioInputDeviceCategory, "Lumetra Test Tone", &filter), E_FAIL);
    EXPECT_EQ(filter, nullptr);
    EXPECT_EQ(engine->BindFilterByFriendlyName(&CLSID_AudioInputDeviceCategory, kUsbAudioName, &filter), S_OK);
    ASSERT_NE(filter, nullptr);
    filter->Release();
}

TEST_F(EngineOpenTest, CloseOnAClosedEngineDoesNothing) {
    engine->Close();
    EXPECT_FALSE(engine->m_graphBuilt);
    ASSERT_TRUE(OpenOn(kPatternName));
    engine->Close();
    engine->Close();
    EXPECT_FALSE(engine->m_graphBuilt);
}

TEST_F(EngineOpenTest, ReopenMovesToTheOtherDeviceAndPreviews) {
    if (!CanCreate(CLSID_KVColorSpaceConverter)) GTEST_SKIP() << "no colour converter module";
    ASSERT_TRUE(OpenOn(kPatternName, "NULL", AnalogVideo_PAL_B));
    int width = 352, height = 240;
    // Called on an engine that is still open, with no Close before it. It takes no video standard,
    // and it leaves the preview running without a StartPreview.
    ASSERT_TRUE(engine->Reopen(videoWnd, notifyWnd, kPatternName, "NULL", &width, &height));
    EXPECT_TRUE(engine->m_previewing);
    // The stored standard carries over: a 625-line size is chosen for 240 lines.
    EXPECT_EQ(engine->m_videoStandard, AnalogVideo_PAL_B);
    EXPECT_EQ(engine->GetVideoStandard(), AnalogVideo_PAL_B);
    EXPECT_EQ(height, 240);
    // The request was 352 x 240; the size really chosen is written back through the pointers.
    EXPECT_EQ(width, 320);

    // A failed Reopen does not fall back to the earlier device: the graph that was running is gone
    // as well.
    EXPECT_FALSE(engine->Reopen(videoWnd, notifyWnd, "No Such Camera", "NULL", &width, &height));
    EXPECT_FALSE(engine->m_graphBuilt);
    EXPECT_EQ(engine->m_pGraph, nullptr);
}

}  // namespace
