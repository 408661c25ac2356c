// The logo-region chain: put behind the video source when the engine is opened with
// its flag, left out cleanly when a filter is missing, and taken out with the device.
#include <cstdlib>
#include "colorspace/colorspace.h"
#include "daubex_interfaces.h"
#include "invert/invert.h"
#include "support/engine_fixture.h"
#include "support/fake_logo_filter.h"
#include "testing/temp_dir.h"

namespace {

using namespace capture_test;

class LogoChainTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!CanCreate(CLSID_KVColorSpaceConverter)) GTEST_SKIP() << "no colour converter module";
    }
    void OpenWithSize(const char* video, BOOL logo, int width = 352, int height = 240) {
        ASSERT_TRUE(OpenOn(video, "NULL", AnalogVideo_NTSC_M, logo));
        ASSERT_TRUE(engine->SetCaptureSize(&width, &height, FALSE));
    }
    static void Invert(bool registered) {
        const std::string bin = testing_support::BinDir();
        const std::string command =
            "'" + bin + "/regsvr32' /s " + (registered ? "" : "/u ") + "'" + bin + "/KVInvert.so'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
};

TEST_F(LogoChainTest, WithoutTheFlagNoLogoFilterIsMade) {
    RegisterFakeLogoFilter();
    OpenWithSize(kPatternName, FALSE);
    EXPECT_FALSE(engine->IsLogoChainIn());
    EXPECT_EQ(engine->m_pLogoFilter, nullptr);
    EXPECT_EQ(engine->m_pInvertFilter, nullptr);
    ASSERT_TRUE(engine->StartPreview());
    EXPECT_FALSE(HasFilter(engine->m_pGraph, "Daubex"));
    EXPECT_FALSE(HasFilter(engine->m_pGraph, "KV Invert"));
    // The forwarders have nothing to talk to.
    EXPECT_EQ(engine->GetLogoRegionEnable(0), 0);
    EXPECT_EQ(engine->GetLogoInputWidth(), 0);
    int threshold = 7;
    engine->GetLogoThreshold(&threshold);
    EXPECT_EQ(threshold, 7);
}

TEST_F(LogoChainTest, TheChainFeedsThePreviewAndForwardsTheSettings) {
    RegisterFakeLogoFilter();
    OpenWithSize(kPatternName, TRUE);
    ASSERT_TRUE(engine->IsLogoChainIn());
    EXPECT_EQ(engine->m_pVideoSource, engine->m_pInvertFilter);
    EXPECT_TRUE(HasFilter(engine->m_pGraph, "Daubex"));
    EXPECT_TRUE(HasFilter(engine->m_pGraph, "KV Invert"));
    EXPECT_EQ(engine->GetLogoInputWidth(), 352);
    EXPECT_EQ(engine->GetLogoInputHeight(), 240);

    engine->SetLogoThresholdEnable(1);
    engine->SetLogoThreshold(40);
    engine->SetLogoRegionEnable(2, 1);
    RECT rect = {10, 20, 110, 60};
    engine->SetLogoRegionRect(2, &rect);
    int value = 0;
    engine->GetLogoThresholdEnable(&value);
    EXPECT_EQ(value, 1);
    engine->GetLogoThreshold(&value);
    EXPECT_EQ(value, 40);
    EXPECT_EQ(engine->GetLogoRegionEnable(2), 1);
    EXPECT_EQ(engine->GetLogoRegionEnable(1), 0);
    RECT back = {};
    engine->GetLogoRegionRect(2, &back);
    EXPECT_EQ(back.left, 10);
    EXPECT_EQ(back.bottom, 60);

    ASSERT_TRUE(engine->StartPreview());
    EXPECT_TRUE(WaitForSamples(engine->m_pVideoRenderer, 3));
    EXPECT_TRUE(engine->IsLogoChainIn());
}

TEST_F(LogoChainTest, ANewSizeMakesTheChainAnewAndTheDeviceGoingTakesItOut) {
    RegisterFakeLogoFilter();
    OpenWithSize(kPatternName, TRUE);
    ASSERT_TRUE(engine->StartPreview());
    // Twice, with and without a preview in between: one chain each time.
    for (int i = 0; i < 2; ++i) {
        int width = 320, height = 240;
        ASSERT_TRUE(engine->SetCaptureSize(&width, &height, FALSE));
        EXPECT_TRUE(engine->IsLogoChainIn());
        EXPECT_EQ(engine->GetLogoInputWidth(), 320);
        int logos = 0;
        for (const std::string& name : FilterNames(engine->m_pGraph)) logos += name == "Daubex";
        EXPECT_EQ(logos, 1);
    }
    ASSERT_TRUE(engine->StartPreview());
    ASSERT_TRUE(engine->Stop(TRUE));
    EXPECT_FALSE(engine->m_logoChainIn);
    EXPECT_FALSE(engine->IsLogoChainIn());
    EXPECT_EQ(engine->m_pVideoSource, engine->m_pVideoCapture);
    EXPECT_FALSE(HasFilter(engine->m_pGraph, "Daubex"));
    engine->Close();
    EXPECT_FALSE(engine->m_logoChainIn);
}

TEST_F(LogoChainTest, AMissingInvertFilterLeavesThePictureStraightFromTheDevice) {
    RegisterFakeLogoFilter();
    Invert(false);
    OpenWithSize(kPatternName, TRUE);
    Invert(true);
    EXPECT_FALSE(engine->IsLogoChainIn());
    EXPECT_EQ(engine->m_pVideoSource, engine->m_pVideoCapture);
    EXPECT_EQ(engine->m_pLogoFilter, nullptr);
    EXPECT_FALSE(HasFilter(engine->m_pGraph, "Daubex"));
    EXPECT_FALSE(HasFilter(engine->m_pGraph, "KV Invert"));
    ASSERT_TRUE(engine->StartPreview());
    EXPECT_TRUE(WaitForSamples(engine->m_pVideoRenderer, 2));
}

TEST_F(LogoChainTest, AVideoPortDeviceNeverTakesTheChain) {
    RegisterFakeLogoFilter();
    OpenWithSize(kVideoPortName, TRUE);
    EXPECT_FALSE(engine->IsLogoChainIn());
    EXPECT_EQ(engine->m_pLogoFilter, nullptr);
    IBaseFilter* end = nullptr;
    EXPECT_TRUE(engine->InsertLogoChain(engine->m_pVideoCapture, &end));
    EXPECT_EQ(end, engine->m_pVideoCapture);
    EXPECT_FALSE(HasFilter(engine->m_pGraph, "Daubex"));
}

TEST_F(LogoChainTest, ADvDeviceTakesTheChainBehindItsDecoder) {
    if (!CanCreate(CLSID_DVSplitter)) GTEST_SKIP() << "no DV Splitter";
    RegisterFakeLogoFilter();
    OpenWithSize(kDvName, TRUE);
    ASSERT_TRUE(engine->IsLogoChainIn());
    EXPECT_EQ(engine->m_pVideoSource, engine->m_pInvertFilter);
    ASSERT_TRUE(engine->StartPreview());
    EXPECT_TRUE(WaitForSamples(engine->m_pVideoRenderer, 2));
}

}  // namespace
