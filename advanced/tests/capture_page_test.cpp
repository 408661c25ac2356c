// The capture page in the main window: devices chosen at activation, the input
// routed, the frame size by output type, the settings the option dialog sends, and
// the recording-time fields.
#include <string>
#include <vector>

#include "capture/capture_engine.h"
#include "capture/sound_card_manager.h"
#include "capture_page.h"
#include "main_window_fixture.h"
#include "option_dialog.h"
#include "ui/registry_helpers.h"
#include "ui/system_helpers.h"
#include "user/test_hooks.h"
#include "win32/test_hooks.h"

namespace {

using advanced_test::MainWindowTest;

// Drives the capture page through the real main window: registry values and globals are set, the
// page is activated or sent a message, and then the globals, the engine and the page's texts are
// compared. The page takes its devices and its input at activation, so a test that changes these
// directly visits the Edit page in between. Changes sent as messages take effect at once.
const char kPatternName[] = "Lumetra Test Pattern Capture";
const char kVideoPortName[] = "Lumetra Test Video Port Capture";
constexpr int kCapturePageButton = 1000;
constexpr int kEditPageButton = 1001;

// Page() looks the page up on each call and so needs an open window. OpenOn opens one on a named
// device and checks that the page became active.
class CapturePage : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        for (const char* module : {"KVColorSpaceConverter.so", "KVVideoDownSampler.so"})
            testing_support::RegisterModule(module);
        // Keeps the tests off the path for systems before Vista, which the mixer test chooses with
        // 7.
        g_windowsVersion = 8;
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        // Undoes the free space that TimeFields sets, which would otherwise carry over into later
        // tests.
        Win32SetDiskFreeBytesForTest(-1);
    }
    CRecordPage* Page() { return static_cast<CRecordPage*>(window->FindPage(CMainDialog::kCapturePageKey)); }
    HWND PageItem(int id) { return ::GetDlgItem(Page()->GetSafeHwnd(), id); }
    std::string PageText(int id) {
        char text[64] = {};
        ::GetWindowText(PageItem(id), text, sizeof text);
        return text;
    }
    // The place in the page's own list, which is what g_videoDeviceIndex counts; -1 when the name
    // is not there.
    int IndexOf(const char* name) {
        const CStringArray& names = Page()->VideoNames();
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }
    // Opens the window with the page on `device`.
    void OpenOn(const char* device) {
        // Stored before the window opens, because the page looks for the name at its first
        // activation.
        WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "VideoDeviceName", device);
        Open();
        ASSERT_NE(Page(), nullptr);
        ASSERT_TRUE(Page()->IsActive());
    }
};

TEST_F(CapturePage, TheStoredDeviceNameWinsOverTheIndexAndTheTestPatternPreviews) {
    OpenOn(kPatternName);
    EXPECT_TRUE(g_captureEngine.m_graphBuilt);
    // The name decides, and the index is brought into line with that device's place in the list.
    EXPECT_EQ(g_videoDeviceIndex, IndexOf(kPatternName));
    testing_support::Pump(400);
    UserSaveGrabForPeople(window->GetSafeHwnd(), "advanced_capture_page.bmp");
    // Leaving the page closes the engine.
    Click(kEditPageButton);
    EXPECT_FALSE(g_captureEngine.m_graphBuilt);
}

// The start-up defaults choose the devices and the input; a project loaded later can
// bring other values, which the page takes at its next activation.
TEST_F(CapturePage, AStoredIndexPastTheDevicesGivesDeviceZero) {
    Open();
    Click(kEditPageButton);
    // 9 lies past both lists. It is set while the page is inactive, and the click back is what
    // brings both indexes to 0.
    g_videoDeviceIndex = 9;
    g_audioDeviceIndex = 9;
    Click(kCapturePageButton);
    ASSERT_TRUE(Page()->IsActive());
    EXPECT_EQ(g_videoDeviceIndex, 0);
    EXPECT_EQ(g_audioDeviceIndex, 0);
}

// Cables 0, 1 and 2 ask for tuner, composite and S-Video. The page writes back a choice it cannot
// meet: 0 becomes 1 on the device without a tuner, and the unknown 7 becomes 1 as well.
TEST_F(CapturePage, InputRouting) {
    struct Case {
        const char* device;
        int cable;
        int cableAfter;
        int routed;
    };
    const Case cases[] = {
        {kPatternName, 0, 0, kInputTuner},
        {kVideoPortName, 0, 1, kInputComposite},  // a tuner input without a tuner
        {kPatternName, 2, 2, kInputSVideo},
        {kPatternName, 1, 1, kInputComposite},
        {kPatternName, 7, 1, kInputComposite},
    };
    OpenOn(kPatternName);
    for (const Case& c : cases) {
        // Leaving the page closes the engine, so each row opens its device and routes its input
        // afresh.
        Click(kEditPageButton);
        WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "VideoDeviceName", c.device);
        g_inputCable = c.cable;
        Click(kCapturePageButton);
        ASSERT_TRUE(Page()->IsActive()) << c.device;
        EXPECT_EQ(g_inputCable, c.cableAfter) << c.device << " " << c.cable;
        EXPECT_EQ(g_captureEngine.GetRoutedInputType(), c.routed) << c.device << " " << c.cable;
    }
}

// The version has to be set before the window opens, since the list is filled then. A stored audio
// name that is not in the list must not keep the graph from being built.
TEST_F(CapturePage, BeforeVistaTheAudioListIsTheMixersWaveInputs) {
    g_windowsVersion = 7;
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AudioDeviceName", "no such device");
    OpenOn(kPatternName);
    const std::vector<std::string> expected = advanced_test::MixerWaveInputNames();
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> listed;
    for (INT_PTR i = 0; i < Page()->AudioNames().GetSize(); ++i) listed.push_back(std::string(Page()->AudioNames()[i]));
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(g_captureEngine.m_graphBuilt);
}

// The first row has isPal 1 but line family 1, and still gets 240 lines. In the rows of types 4
// and 5 the size goes by isPal instead: type 4 gives 320 x 240 for 0 and 640 x 480 for 1. The
// unknown type 9 gets 320 x 240.
TEST_F(CapturePage, FrameSizeByOutputTypeAndLines) {
    struct Case {
        int type, lineFamily, isPal, resolution;
        int width, height;
    };
    const Case cases[] = {
        {0, 1, 1, 0, 352, 240},  // MPEG types follow the line family, not the choice
        {0, 2, 0, 0, 352, 288}, {1, 1, 0, 0, 480, 480}, {1, 2, 0, 0, 480, 576}, {2, 1, 0, 0, 352, 240},
        {2, 2, 0, 1, 352, 576}, {3, 1, 0, 2, 720, 480}, {3, 2, 0, 2, 720, 576}, {4, 1, 0, 0, 320, 240},
        {4, 1, 1, 0, 640, 480}, {5, 2, 0, 0, 352, 240}, {5, 1, 1, 0, 352, 288}, {9, 1, 0, 0, 320, 240},
        {2, 1, 0, 5, 11, 22},  // a resolution out of range leaves the size
    };
    for (const Case& c : cases) {
        g_outputType = c.type;
        g_lineFamily = c.lineFamily;
        g_isPal = c.isPal;
        g_dvdResolution = c.resolution;
        // No other row yields 11 or 22, so the last one proves that both arguments were left
        // alone.
        int width = 11, height = 22;
        CRecordPage::GetFrameSize(&width, &height);
        EXPECT_EQ(width, c.width) << c.type << " " << c.lineFamily << " " << c.isPal << " " << c.resolution;
        EXPECT_EQ(height, c.height) << c.type << " " << c.lineFamily << " " << c.isPal << " " << c.resolution;
    }
}

// Each setting arrives as a message of its own: wParam says what changed, lParam carries the new
// value.
TEST_F(CapturePage, SettingsFromTheOptionDialog) {
    g_outputType = 2;
    OpenOn(kPatternName);
    HWND page = Page()->GetSafeHwnd();
    EXPECT_EQ(PageText(CRecordPage::IDC_OUTPUT_TYPE), "DVD");
    ::SendMessage(page, WM_RECORD_SETTINGS_CHANGED, kChangedOutputType, 4);
    EXPECT_EQ(g_outputType, 4);
    EXPECT_EQ(PageText(CRecordPage::IDC_OUTPUT_TYPE), "AVI");
    ::SendMessage(page, WM_RECORD_SETTINGS_CHANGED, kChangedVideoType, 1);
    EXPECT_EQ(g_isPal, 1);

    // AVI: "Record and Burn" off and disabled whenever controls are set.
    g_recordAndBurn = 1;
    ::CheckDlgButton(page, CRecordPage::IDC_RECORD_AND_BURN, BST_CHECKED);
    // The flag and the mark were set by hand after the change to AVI, so it is this call that has
    // to clear them.
    Page()->EnableControls(TRUE);
    EXPECT_EQ(g_recordAndBurn, 0);
    EXPECT_FALSE(::IsWindowEnabled(PageItem(CRecordPage::IDC_RECORD_AND_BURN)));
    EXPECT_FALSE(::IsDlgButtonChecked(page, CRecordPage::IDC_RECORD_AND_BURN));
    // Stays disabled although TRUE was passed, as nothing is being recorded.
    EXPECT_FALSE(::IsWindowEnabled(PageItem(CRecordPage::IDC_STOP)));

    // A device change reopens and stores the names; the same index does nothing.
    const int port = IndexOf(kVideoPortName);
    ASSERT_GE(port, 0);
    ::SendMessage(page, WM_RECORD_SETTINGS_CHANGED, kChangedVideoDevice, port);
    EXPECT_EQ(g_videoDeviceIndex, port);
    EXPECT_TRUE(g_captureEngine.m_graphBuilt);
    char stored[100] = {};
    ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "VideoDeviceName", stored, "");
    EXPECT_STREQ(stored, kVideoPortName);
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
    // An index past the list gives an empty name: the device cannot be used.
    ::SendMessage(page, WM_RECORD_SETTINGS_CHANGED, kChangedVideoDevice, 9);
    const auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The selected device cannot be used.  Select another device.");
    // The index keeps the refused value, while the registry below still holds the name of the last
    // device that worked.
    EXPECT_EQ(g_videoDeviceIndex, 9);
    ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "VideoDeviceName", stored, "");
    EXPECT_STREQ(stored, kVideoPortName);

    ::SendMessage(page, WM_RECORD_REFRESH, 0, 0);
    EXPECT_EQ(PageText(CRecordPage::IDC_OUTPUT_TYPE), "AVI");
}

// At that rate the 20 GB would last about 114285 seconds, more than a day, so the limit shown is
// the day's last second and not the disk.
TEST_F(CapturePage, TimeFields) {
    // VCD at 175000 bytes a second: a day fits in 15 GB.
    Win32SetDiskFreeBytesForTest(20000000000LL);
    OpenOn(kPatternName);
    CRecordPage* page = Page();
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, kChangedOutputType, 0);
    page->ComputeMaxRecordTime();
    EXPECT_EQ(PageText(CRecordPage::IDC_MAX_TIME), "23 : 59 : 59");
    // 23 * 3600 + 59 * 60 + 59 = 86399, the same limit as the text above.
    EXPECT_EQ(page->MaxRecordSeconds(), 86399u);
    struct Case {
        int id;
        const char* typed;
        const char* shown;
    };
    // The rows work on the same fields in order, so the hour left by one holds for the next: 75
    // minutes become 59 first with hour 23, then with hour 2.
    const Case cases[] = {
        {CRecordPage::IDC_HOURS, "30", "23"},    // past the maximum's hours
        {CRecordPage::IDC_MINUTES, "75", "59"},  // the maximum's last hour: its minutes
        {CRecordPage::IDC_HOURS, "2", "2"},     {CRecordPage::IDC_MINUTES, "75", "59"},
        {CRecordPage::IDC_SECONDS, "61", "59"}, {CRecordPage::IDC_SECONDS, "", "0"},  // a cleared edit
    };
    for (const Case& c : cases) {
        ::SetWindowText(PageItem(c.id), c.typed);
        EXPECT_EQ(PageText(c.id), c.shown) << c.id << " " << c.typed;
    }

    // Spin: up on hours at 23 stays; down lowers.
    ::SetWindowText(PageItem(CRecordPage::IDC_HOURS), "23");
    ::SendMessage(page->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CRecordPage::IDC_HOURS, EN_SETFOCUS),
                  reinterpret_cast<LPARAM>(PageItem(CRecordPage::IDC_HOURS)));
    // The spin works on the field that last had the focus, hence the notification above. With 1
    // the hour would pass the maximum and stays at 23; with -1 it becomes 22.
    for (int delta : {1, -1}) {
        NMUPDOWN change{};
        change.hdr.hwndFrom = PageItem(CRecordPage::IDC_SPIN);
        change.hdr.idFrom = CRecordPage::IDC_SPIN;
        change.hdr.code = UDN_DELTAPOS;
        change.iDelta = delta;
        ::SendMessage(page->GetSafeHwnd(), WM_NOTIFY, CRecordPage::IDC_SPIN, reinterpret_cast<LPARAM>(&change));
        EXPECT_EQ(PageText(CRecordPage::IDC_HOURS), delta == 1 ? "23" : "22");
    }

    // AVI has no day limit to show.
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, kChangedOutputType, 4);
    page->ComputeMaxRecordTime();
    EXPECT_EQ(PageText(CRecordPage::IDC_MAX_TIME), "-- : -- : --");
}

}  // namespace
