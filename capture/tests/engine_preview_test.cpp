// The preview chains on the built-in devices: what each chain holds, that the renderer
// receives pictures, and what a failed start leaves behind.
#include <cstdlib>
#include "colorspace/colorspace.h"
#include "dshow/filters.h"
#include "support/engine_fixture.h"

namespace {

using namespace capture_test;

// Starts previews on the built-in devices, lists the filters each chain puts in the graph, and
// waits for samples at the renderer to prove that pictures really flow. The Preview helper runs
// the order the engine needs, which is open, capture size, then start. The audio tests call the
// engine's build methods directly instead, so that one chain can be looked at without the choices
// StartPreview makes. Formats are read back from the renderer through IRendererStats, and the
// caller frees what that returns.
class PreviewTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!CanCreate(CLSID_KVColorSpaceConverter)) GTEST_SKIP() << "no colour converter module";
    }
    // Opens, sets the size and starts the preview.
    void Preview(const char* video, const char* audio, int width, int height, BOOL downSample = TRUE) {
        // These checks return only from the helper, so a test goes on after a failed start and its
        // own checks then fail as well.
        ASSERT_TRUE(OpenOn(video, audio, AnalogVideo_NTSC_M, FALSE, downSample));
        ASSERT_TRUE(engine->SetCaptureSize(&width, &height, FALSE));
        ASSERT_TRUE(engine->StartPreview());
    }
};

TEST_F(PreviewTest, EachDeviceKindPreviewsThroughItsChain) {
    const bool dv = CanCreate(CLSID_DVSplitter);
    const bool overlay = CanCreate(CLSID_OverlayMixer);
    struct Case {
        const char* video;
        const char* audio;
        int width, height;
        BOOL downSampleAllowed;
        // The filters expected in the graph once the preview runs, in the order of the checks in
        // the loop.
        bool downSample, converter, audioRenderer, acm;
        bool available;
    };
    const Case cases[] = {
        // The device's own sound goes to the audio renderer.
        {kPatternName, "NULL", 352, 240, TRUE, false, true, true, false, true},
        // 480 lines and more go through the down-sampling filter when allowed.
        {kPatternName, "NULL", 720, 480, TRUE, true, true, true, false, true},
        {kPatternName, "NULL", 720, 480, FALSE, false, true, true, false, true},
        {kDvName, "NULL", 352, 240, TRUE, false, true, true, false, dv},
        // A video-port device shows its picture through the overlay: no converter, no sound.
        {kVideoPortName, kUsbAudioName, 352, 240, TRUE, false, false, false, false, overlay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.video << " " << c.width << "x" << c.height << " ds "
                                        << c.downSampleAllowed);
        // A row whose filter is not installed is passed over; a skip here would end the whole
        // test.
        if (!c.available) continue;
        Preview(c.video, c.audio, c.width, c.height, c.downSampleAllowed);
        EXPECT_TRUE(engine->m_previewing);
        EXPECT_FALSE(engine->m_capturing);
        EXPECT_EQ(engine->m_captureKind, CAPTURE_KIND_PREVIEW);
        EXPECT_EQ(engine->m_pDownSample != nullptr, c.downSample);
        EXPECT_EQ(HasFilter(engine->m_pGraph, "DownSample"), c.downSample);
        EXPECT_EQ(HasFilter(engine->m_pGraph, "KV Space Color Converter"), c.converter);
        EXPECT_EQ(HasFilter(engine->m_pGraph, "Audio Render"), c.audioRenderer);
        // The name is matched as the graph holds it, so the spelling here has to stay the same as
        // the engine's.
        EXPECT_EQ(HasFilter(engine->m_pGraph, "ACM Wapper"), c.acm);
        // A preview graph has no tee.
        EXPECT_FALSE(HasFilter(engine->m_pGraph, "SmartTee Video"));
        // The video-port row has no renderer behind a converter, so there are no samples to wait
        // for.
        if (c.converter) {
            EXPECT_TRUE(HasFilter(engine->m_pGraph, "Video Render"));
            EXPECT_TRUE(WaitForSamples(engine->m_pVideoRenderer, 3));
        }
        // Without this the next row's Open would succeed but keep the current device.
        engine->Close();
    }
}

TEST_F(PreviewTest, ASecondStartWhilePreviewingChangesNothing) {
    Preview(kPatternName, "NULL", 352, 240);
    IBaseFilter* renderer = engine->m_pVideoRenderer;
    // The count catches a filter added beside the existing chain, which the renderer pointer alone
    // would not show.
    const size_t filters = FilterNames(engine->m_pGraph).size();
    EXPECT_TRUE(engine->StartPreview());
    EXPECT_EQ(engine->m_pVideoRenderer, renderer);
    EXPECT_EQ(FilterNames(engine->m_pGraph).size(), filters);
}

TEST_F(PreviewTest, ASizeChangeStopsThePreviewAndTheNextOneRunsAtTheNewSize) {
    Preview(kPatternName, "NULL", 352, 240);
    int width = 176, height = 144;
    ASSERT_TRUE(engine->SetCaptureSize(&width, &height, FALSE));
    // Setting the size takes the running chain down, and the caller has to start the preview
    // again. The renderer's pointer and its filter must both be gone, or the next start would find
    // an old renderer.
    EXPECT_FALSE(engine->m_previewing);
    EXPECT_EQ(engine->m_pVideoRenderer, nullptr);
    EXPECT_FALSE(HasFilter(engine->m_pGraph, "Video Render"));
    ASSERT_TRUE(engine->StartPreview());
    // Waits for pictures first, so that the type read below belongs to a connection that has
    // delivered some.
    ASSERT_TRUE(WaitForSamples(engine->m_pVideoRenderer, 2));
    IRendererStats* stats = nullptr;
    ASSERT_EQ(engine->m_pVideoRenderer->QueryInterface(IID_IRendererStats, reinterpret_cast<void**>(&stats)), S_OK);
    AM_MEDIA_TYPE mt = {};
    ASSERT_EQ(stats->GetRenderedType(&mt), S_OK);
    stats->Release();
    const BITMAPINFOHEADER* bih = nullptr;
    if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo))
        bih = &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    else if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo2))
        bih = &reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat)->bmiHeader;
    ASSERT_NE(bih, nullptr);
    EXPECT_EQ(bih->biWidth, 176);
    // The sign of the height gives only the row order, so it is left out of the comparison.
    EXPECT_EQ(std::abs(bih->biHeight), 144);
    // The format block belongs to the caller once GetRenderedType has filled the structure.
    CoTaskMemFree(mt.pbFormat);
    if (mt.pUnk) mt.pUnk->Release();
}

TEST_F(PreviewTest, AFailedStartLeavesOnlyTheDevicesAndThePreviewCanStartAgain) {
    ASSERT_TRUE(OpenOn(kPatternName));
    int width = 352, height = 240;
    ASSERT_TRUE(engine->SetCaptureSize(&width, &height, FALSE));
    // Taken after the size is set and before the start, so it holds just what a failed start has
    // to leave. The comparison covers names and order.
    const std::vector<std::string> devices = FilterNames(engine->m_pGraph);
    // Without a window to show it in the preview cannot start.
    engine->m_hVideoWnd = nullptr;
    EXPECT_FALSE(engine->StartPreview());
    EXPECT_FALSE(engine->m_previewing);
    EXPECT_EQ(FilterNames(engine->m_pGraph), devices);
    EXPECT_EQ(engine->m_pColorConverter, nullptr);
    EXPECT_EQ(engine->m_pVideoRenderer, nullptr);
    // The window is the only thing put back; the same open graph must be able to start without
    // another Open or a new size.
    engine->m_hVideoWnd = videoWnd;
    ASSERT_TRUE(engine->StartPreview());
    EXPECT_TRUE(WaitForSamples(engine->m_pVideoRenderer, 2));
}

// A device without sound of its own (the test pattern's own sound set aside): a
// separate USB audio device is heard through the ACM Wrapper at 48 kHz stereo, another
// one is not heard.
TEST_F(PreviewTest, ThePlainPreviewPlaysOnlyAUsbAudioDevice) {
    struct Case {
        const char* audio;
        int mode;
    };
    const Case cases[] = {{kUsbAudioName, CAPTURE_AUDIO_USB}, {kToneName, CAPTURE_AUDIO_TUNER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.audio);
        ASSERT_TRUE(OpenOn(kPatternName));
        // The pattern device has its own sound and so takes no separate audio device. Clearing the
        // flag by hand lets AddAudioDevice bind one, and the mode has to be chosen again
        // afterwards because Open settled it without that device.
        engine->m_deviceAudio = FALSE;
        ASSERT_TRUE(engine->AddAudioDevice(c.audio));
        engine->m_audioMode = engine->ChooseAudioMode(kPatternName, c.audio);
        ASSERT_EQ(engine->m_audioMode, c.mode);
        int width = 352, height = 240;
        ASSERT_TRUE(engine->SetCaptureSize(&width, &height, FALSE));
        // The chain is only built and never run, since the filters in the graph already tell
        // whether the sound is connected.
        ASSERT_EQ(engine->BuildPlainPreview(), S_OK);
        const bool heard = c.mode == CAPTURE_AUDIO_USB;
        EXPECT_EQ(HasFilter(engine->m_pGraph, "ACM Wapper"), heard);
        EXPECT_EQ(HasFilter(engine->m_pGraph, "Audio Render"), heard);
        engine->Close();
    }
}

TEST_F(PreviewTest, TheUsbAudioDeviceIsHeardAt48kHzStereo) {
    ASSERT_TRUE(OpenOn(kVideoPortName, kUsbAudioName));
    ASSERT_EQ(engine->m_audioMode, CAPTURE_AUDIO_USB);
    // A normal preview of the video-port device plays no sound, so the audio chain is built and
    // run by hand here.
    ASSERT_EQ(engine->BuildAcmAudioPreview(2, 2, 48000), S_OK);
    ASSERT_TRUE(engine->RunGraph());
    ASSERT_TRUE(WaitForSamples(engine->m_pAudioRenderer, 1));
    IRendererStats* stats = nullptr;
    ASSERT_EQ(engine->m_pAudioRenderer->QueryInterface(IID_IRendererStats, reinterpret_cast<void**>(&stats)), S_OK);
    AM_MEDIA_TYPE mt = {};
    ASSERT_EQ(stats->GetRenderedType(&mt), S_OK);
    stats->Release();
    // The block must be at least this large before it is read as a WAVEFORMATEX.
    ASSERT_GE(mt.cbFormat, sizeof(WAVEFORMATEX));
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    EXPECT_EQ(wave->nSamplesPerSec, 48000u);
    EXPECT_EQ(wave->nChannels, 2);
    EXPECT_EQ(wave->wBitsPerSample, 16);
    CoTaskMemFree(mt.pbFormat);
    if (mt.pUnk) mt.pUnk->Release();
    // The graph was run directly and not by StartPreview, so it is stopped the same way.
    engine->StopGraph();
}

TEST_F(PreviewTest, TheAudioFormatNeedsASeparateAudioDevice) {
    // Refused twice for different reasons: first there is no open device at all, then the device
    // has its own sound and no separate audio filter is bound.
    EXPECT_FALSE(engine->SetAudioCaptureFormat(2, 2, 48000));
    ASSERT_TRUE(OpenOn(kPatternName));
    EXPECT_FALSE(engine->SetAudioCaptureFormat(2, 2, 48000));
    EXPECT_EQ(engine->BuildAcmAudioPreview(2, 2, 48000), E_FAIL);
}

TEST_F(PreviewTest, NoPreviewWithoutAGraph) { EXPECT_FALSE(engine->StartPreview()); }

TEST_F(PreviewTest, TheVideoWindowBelongsToTheGivenWindow) {
    Preview(kPatternName, "NULL", 352, 240);
    ASSERT_NE(engine->m_pVideoWindow, nullptr);
    OAHWND owner = 0;
    engine->m_pVideoWindow->get_Owner(&owner);
    EXPECT_EQ(owner, reinterpret_cast<OAHWND>(videoWnd));
    // The position starts at -1, so the zeros expected below must have been written by the call.
    LONG left = -1, top = -1, w = 0, h = 0;
    engine->m_pVideoWindow->GetWindowPosition(&left, &top, &w, &h);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    // The video fills 320 x 240 although the capture is 352 x 240, so the window's size does not
    // follow the picture's.
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

}  // namespace
