// Recording from the capture page over the built-in test pattern: each output type
// stops itself at its set time and hands its files to the main window's list; AVI
// splits into numbered parts; names never overwrite older recordings.
#include <string>
#include <vector>

#include "capture/capture_engine.h"
#include "capture_page.h"
#include "main_window_fixture.h"
#include "option_dialog.h"
#include "testing/media_probe.h"
#include "ui/registry_helpers.h"
#include "ui/system_helpers.h"
#include "user/test_hooks.h"

namespace {

using advanced_test::MainWindowTest;

// The main window with its list replaced by a record of what reached it.
class ListingMain : public CMainDialog {
public:
    std::vector<MediaFileInfo> listed;
    BOOL OnAddMediaFile(LPCSTR, MediaFileInfo* info) override {
        listed.push_back(*info);
        return TRUE;
    }
};

class CaptureRecord : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        for (const char* module : {"KVColorSpaceConverter.so", "KVVideoDownSampler.so", "kvmpeg2enc.so"})
            testing_support::RegisterModule(module);
        g_windowsVersion = 8;
        WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "VideoDeviceName", "Lumetra Test Pattern Capture");
    }
    void OpenListing() {
        main = new ListingMain;
        window = main;
        window->SetPlaceholderId(CMainDialog::kPlaceholder);
        ASSERT_TRUE(window->Create(CMainDialog::IDD));
        window->ShowWindow(SW_SHOW);
        testing_support::Pump(250);
        page = static_cast<CRecordPage*>(window->FindPage(CMainDialog::kCapturePageKey));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(g_captureEngine.m_graphBuilt);
    }
    // Records for `seconds` set on the page; waits until the files are listed.
    void Record(int seconds) {
        ::SetDlgItemText(page->GetSafeHwnd(), CRecordPage::IDC_SECONDS, std::to_string(seconds).c_str());
        ::SendMessage(page->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CRecordPage::IDC_START, BN_CLICKED), 0);
        for (const auto& box : UserTakeShownMessageBoxes()) ADD_FAILURE() << box.text;
        const DWORD end = ::GetTickCount() + (seconds + 15) * 1000;
        while (main->listed.empty() && ::GetTickCount() < end) testing_support::Pump(50);
    }
    ListingMain* main = nullptr;
    CRecordPage* page = nullptr;
};

TEST_F(CaptureRecord, EachTypeStopsItselfAndListsItsFiles) {
    struct Case {
        int type, isPal, resolution;
        const char* prefix;
        const char* codec;
        int width, height;
    };
    const Case cases[] = {
        {2, 0, 0, "DVD_", "mpeg2video", 352, 240},
        {0, 0, 0, "VCD_", "mpeg1video", 352, 240},
        {4, 0, 0, "AVI_", nullptr, 320, 240},
        {5, 0, 0, "WMV_", nullptr, 352, 240},
    };
    OpenListing();
    for (const Case& c : cases) {
        main->listed.clear();
        ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, c.type);
        g_dvdResolution = c.resolution;
        Record(3);
        ASSERT_FALSE(main->listed.empty()) << c.prefix;
        EXPECT_FALSE(g_captureEngine.m_capturing);
        const MediaFileInfo& info = main->listed[0];
        const std::string path = info.path;
        EXPECT_NE(path.find(std::string("/") + c.prefix), std::string::npos) << path;
        EXPECT_EQ(info.outputType, c.type);
        EXPECT_EQ(info.isPal, c.isPal);
        EXPECT_GE(info.duration, 3);
        EXPECT_LE(info.duration, 5);
        EXPECT_EQ(info.width, c.width) << path;
        EXPECT_EQ(info.height, c.height) << path;
        auto probe = testing_support::Probe(path);
        ASSERT_FALSE(probe.empty()) << path;
        if (c.codec) {
            EXPECT_EQ(probe["v.codec_name"], c.codec) << path;
        }
        EXPECT_EQ(probe["v.width"], std::to_string(c.width)) << path;
        EXPECT_NEAR(std::stod(probe["duration"]), 3.0, 1.2) << path;
    }
}

TEST_F(CaptureRecord, AviSplitsIntoNumberedPartsListedInOrder) {
    OpenListing();
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, 4);
    g_videoCodecIndex = -1;  // uncompressed, so that 4 s pass 1 MB several times
    g_splitSizeMB = 1;
    Record(4);
    ASSERT_GE(main->listed.size(), 2u);
    const std::string first = main->listed[0].path;
    const std::string stem = first.substr(0, first.size() - 4);
    for (size_t i = 1; i < main->listed.size(); ++i)
        EXPECT_EQ(std::string(main->listed[i].path), stem + "_" + std::to_string(i) + ".avi");
    for (const MediaFileInfo& info : main->listed) EXPECT_TRUE(!testing_support::Probe(info.path).empty()) << info.path;
}

TEST_F(CaptureRecord, NamesNeverOverwriteAndStayInsideADottedFolder) {
    const std::string folder = tmp.path() + "/x.mpg.d/";
    ASSERT_TRUE(::CreateDirectory(folder.c_str(), nullptr));
    std::snprintf(g_outputFolder, sizeof g_outputFolder, "%s", folder.c_str());
    // Taken names: the plain one and a numbered part of the next.
    const CTime now = CTime::GetCurrentTime();
    const std::string name = std::string(now.Format("DVD_%H%M%S"));
    EXPECT_EQ(std::string(UnusedRecordingPath(folder.c_str(), name.c_str(), ".mpg")), folder + name + ".mpg");
    testing_support::TempDir::WriteFile(folder + name + "_0.mpg", "old");
    testing_support::TempDir::WriteFile(folder + name + "-2.mpg", "old");
    EXPECT_EQ(std::string(UnusedRecordingPath(folder.c_str(), name.c_str(), ".mpg")), folder + name + "-3.mpg");
    EXPECT_EQ(std::string(PathStem("/a.mpg.d/DVD_1.mpg")), "/a.mpg.d/DVD_1");
    EXPECT_EQ(std::string(PathStem("/a.mpg.d/noext")), "/a.mpg.d/noext");

    OpenListing();
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, 2);
    Record(3);
    ASSERT_FALSE(main->listed.empty());
    for (const MediaFileInfo& info : main->listed) {
        EXPECT_EQ(std::string(info.path).rfind(folder, 0), 0u) << info.path;
        EXPECT_TRUE(!testing_support::Probe(info.path).empty()) << info.path;
    }
    EXPECT_EQ(testing_support::TempDir::ReadFile(folder + name + "_0.mpg"), "old");
}

}  // namespace
