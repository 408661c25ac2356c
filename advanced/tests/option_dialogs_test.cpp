// The capture page's option dialog and the dialogs it opens, driven offscreen over
// the real capture engine with its built-in devices.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_globals.h"
#include "capture/capture_engine.h"
#include "capture/compressor_list.h"
#include "capture/sound_card_manager.h"
#include "capture_settings.h"
#include "format_dialogs.h"
#include "input_source_dialogs.h"
#include "main_window_fixture.h"
#include "option_dialog.h"
#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "ui/registry_helpers.h"
#include "ui/system_helpers.h"
#include "user/test_hooks.h"

namespace {

using testing_support::Pump;

// The tests rely on how these three devices differ: the pattern device has a tuner, the video port
// one has none, and routing an input on the DV one fails.
const char kPatternName[] = "Lumetra Test Pattern Capture";
const char kVideoPortName[] = "Lumetra Test Video Port Capture";
const char kDvName[] = "Lumetra Test DV Camcorder";

// Runs a dialog modally; `look` runs once it is up, and the dialog then ends with
// `end` (IDOK, IDCANCEL or a button id clicked) unless `look` ended it.
template <class Dialog>
class Driven : public Dialog {
public:
    using Dialog::Dialog;
    // Called inside the modal loop with the dialog itself. The controls are gone once DoModal
    // returns, so a test copies what it wants to check into locals here.
    std::function<void(Driven&)> look;
    int end = IDOK;
    // Left empty, no picture is saved. The picture is taken after `look`, so it shows the controls
    // as `look` left them.
    std::string grabName;

    HWND Item(int id) { return ::GetDlgItem(this->m_hWnd, id); }
    // Sends the parent the notification straight away and leaves the button alone: a radio's check
    // mark doesn't move, and the handler runs even if the button is disabled. Tests that need the
    // mark to move send BM_CLICK to the control instead.
    void Click(int id) {
        ::SendMessage(this->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    }
    // CB_SETCURSEL doesn't notify the parent, so the CBN_SELCHANGE that a user's choice would
    // cause is sent by hand. Both are sent, not posted, so the handler has finished when this
    // returns.
    void Choose(int comboId, int index) {
        ::SendMessage(Item(comboId), CB_SETCURSEL, index, 0);
        ::SendMessage(this->m_hWnd, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(Item(comboId)));
    }
    std::string Text(int id) {
        char text[1100] = {};
        ::GetWindowText(Item(id), text, sizeof text);
        return text;
    }
    std::vector<std::string> Entries(int comboId) {
        std::vector<std::string> entries;
        const int count = static_cast<int>(::SendMessage(Item(comboId), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // CB_GETLBTEXT takes no buffer size, so an entry has to fit in these 300 bytes with
            // its terminator.
            char text[300] = {};
            ::SendMessage(Item(comboId), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            entries.emplace_back(text);
        }
        return entries;
    }
    // Gives CB_ERR, which is -1, when no entry is selected.
    int Selected(int comboId) { return static_cast<int>(::SendMessage(Item(comboId), CB_GETCURSEL, 0, 0)); }
    bool Enabled(int id) { return ::IsWindowEnabled(Item(id)); }
    bool Checked(int id) { return ::IsDlgButtonChecked(this->m_hWnd, id) == BST_CHECKED; }

protected:
    // The base fills the controls first. The message is posted rather than handled here, so that
    // `look` runs from the modal loop after initialisation has finished.
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        this->PostMessage(WM_APP);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // WM_APP is taken over by the driver and doesn't reach the dialog under test. A dialog
        // that used that message itself would need another number here.
        if (message != WM_APP) return Dialog::WindowProc(message, wParam, lParam);
        Pump();
        if (look) look(*this);
        if (!grabName.empty()) UserSaveGrabForPeople(this->m_hWnd, grabName.c_str());
        // `look` may already have closed the dialog, and then there is nothing left to end.
        if (::IsWindow(this->m_hWnd)) {
            // OK and Cancel are posted, so this handler returns before the dialog starts to close.
            // Another button id goes through Click, which calls its handler at once.
            if (end == IDOK || end == IDCANCEL) this->PostMessage(WM_COMMAND, end);
            else Click(end);
        }
        return 0;
    }
};

// Receives what the option dialog sends to the capture page.
class PageStandIn : public CWnd {
public:
    // The pairs stay in order of arrival. In the tests below wParam tells what changed, 1 the
    // video device, 2 the audio device, 3 the type and 4 the format, and lParam is the chosen
    // index.
    std::vector<std::pair<WPARAM, LPARAM>> changes;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_RECORD_SETTINGS_CHANGED) changes.emplace_back(wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Each test starts from cleared settings, a temporary output folder and no pending message boxes.
// The capture engine is one global object, so a device opened in a test is closed in TearDown and
// doesn't carry over to the next.
class CaptureDialogs : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        // A function-local static runs its initialiser once, so the modules are registered for the
        // first test and not again for later ones in the same process.
        static const bool registered = [] {
            for (const char* module : {"KVColorSpaceConverter.so", "KVVideoDownSampler.so"})
                testing_support::RegisterModule(module);
            return true;
        }();
        (void)registered;
        CoInitialize(nullptr);
        ClearCaptureSettings();
        g_appTitle = "LumetraAdv";
        // Selects the audio device list of Vista and later. The mixer test sets 7 to get the older
        // path.
        g_windowsVersion = 8;
        std::snprintf(g_outputFolder, sizeof g_outputFolder, "%s/", tmp.path().c_str());
        // This window is not shown. It is the engine's video window and also owns the timer that
        // answers nested dialogs.
        video = CreateWindowEx(0, "STATIC", "video", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        // Throws away boxes left from before, so that a test counts just its own.
        UserTakeShownMessageBoxes();
    }
    void TearDown() override {
        // The engine is closed first because it was given the window and works through COM, both
        // of which go away in the next two lines.
        g_captureEngine.Close();
        DestroyWindow(video);
        CoUninitialize();
    }
    bool OpenDevice(const char* name) {
        // One window serves for both window arguments, and the audio name is the text "NULL", not
        // a null pointer.
        return g_captureEngine.Open(video, video, name, "NULL", AnalogVideo_NTSC_M, FALSE, TRUE);
    }
    HWND video = nullptr;
};

// --- Format dialogs ---

TEST_F(CaptureDialogs, DvdResolutionTextsFollowTheLineFamily) {
    struct Case {
        int isPal;
        const char* low;
        const char* high;
    };
    const Case cases[] = {
        {0, "352 * 240 \n\nCPU Power: Up to Intel P-IV 1.5GHz",
         "720 * 480 \n\nCPU Power: Intel P-IV 2.5GHz equivalent or higher"},
        {1, "352 * 288 \n\nCPU Power: Up to Intel P-IV 1.5GHz",
         "720 * 576 \n\nCPU Power: Intel P-IV 2.5GHz equivalent or higher"},
    };
    for (const Case& c : cases) {
        Driven<CDvdResolutionDialog> dialog;
        // The dialog numbers the line families from 1 while the flag starts at 0: isPal 0 gives 1
        // and the 240 and 480 line texts, isPal 1 gives 2 and the 288 and 576 line ones.
        dialog.m_lineFamily = c.isPal + 1;
        // Resolution 1 is the middle choice, so button 1026 has to come up checked.
        dialog.m_resolution = 1;
        std::string low, full, high;
        bool fullChecked = false;
        dialog.look = [&](auto& d) {
            low = d.Text(1024);
            full = d.Text(1026);
            high = d.Text(1027);
            fullChecked = d.Checked(1026);
        };
        if (c.isPal) dialog.grabName = "advanced_dvd_setting.bmp";
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        EXPECT_NE(full.find(c.isPal ? "352 * 576" : "352 * 480"), std::string::npos);
        EXPECT_TRUE(fullChecked);
    }
}

TEST_F(CaptureDialogs, SlowProcessorsAreWarnedButKeepTheChoice) {
    struct Case {
        int cpuClass;
        int warningsFull, warningsHigh;
    };
    // Class 0 is warned for both larger sizes, class 1 for the largest alone and class 2 for
    // neither.
    const Case cases[] = {{0, 1, 1}, {1, 0, 1}, {2, 0, 0}};
    for (const Case& c : cases) {
        for (int button : {1026, 1027}) {
            g_outputType = 2;
            g_cpuClass = c.cpuClass;
            g_dvdResolution = 0;
            Driven<CDvdResolutionDialog> dialog;
            // BM_CLICK makes the radio button check itself and notify the dialog, as a real click
            // does.
            dialog.look = [&](auto& d) { ::SendMessage(d.Item(button), BM_CLICK, 0, 0); };
            // The dialog is run directly here, so the test hands over the globals that its members
            // are to start from.
            dialog.m_resolution = g_dvdResolution;
            dialog.m_cpuClass = g_cpuClass;
            ASSERT_EQ(dialog.DoModal(), IDOK);
            // Taking the boxes also empties the list, so the count belongs to this run alone.
            const auto boxes = UserTakeShownMessageBoxes();
            EXPECT_EQ(static_cast<int>(boxes.size()), button == 1026 ? c.warningsFull : c.warningsHigh)
                << c.cpuClass << " " << button;
            for (const auto& box : boxes) {
                // rfind with position 0 can match at the start only, which makes it a test for the
                // beginning of the text.
                EXPECT_EQ(box.text.rfind("Your CPU is not fast enough", 0), 0u);
                EXPECT_EQ(box.caption, "LumetraAdv");
            }
            // The warning doesn't veto the click: button 1026 still gives 1 and button 1027 gives
            // 2.
            EXPECT_EQ(dialog.m_resolution, button == 1026 ? 1 : 2);
        }
    }
}

// Answers a dialog that another modal run opens: once a window of that caption is up,
// `act` gets its handle.
struct Nested {
    static inline std::string caption;
    static inline std::function<void(HWND)> act;
    static inline bool acted = false;
    static void CALLBACK Tick(HWND owner, UINT, UINT_PTR id, DWORD) {
        HWND w = ::FindWindow(nullptr, caption.c_str());
        // Until the window exists the timer simply runs on and looks again at the next tick.
        if (!w || acted) return;
        // Marked done, and the timer stopped, before Pump. Pump handles messages, and a further
        // tick arriving there would otherwise run `act` a second time.
        acted = true;
        ::KillTimer(owner, id);
        Pump();
        act(w);
    }
    // Call this before the code that opens the dialog, since that call blocks until the dialog
    // closes. Locals captured by `a` must live until then. If the dialog doesn't appear the timer
    // keeps running, and the caller has to kill timer 77.
    static void Expect(HWND owner, const char* c, std::function<void(HWND)> a) {
        caption = c;
        act = std::move(a);
        acted = false;
        ::SetTimer(owner, 77, 20, Tick);
    }
};

// Does for a bare window handle what Driven::Text does for a driven dialog. Text beyond the buffer
// is cut.
std::string ItemText(HWND dialog, int id) {
    char text[1100] = {};
    ::GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// Posted, so that `act` can return to the timer procedure before the dialog handles the button and
// closes.
void Press(HWND dialog, int id) {
    ::PostMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

TEST_F(CaptureDialogs, FormatSettingsAreLoadedAndStoredOnlyAfterOk) {
    // DVD: the line family from g_isPal, the resolution back only with OK.
    for (int end : {IDOK, IDCANCEL}) {
        g_outputType = 3;
        g_isPal = 1;
        g_cpuClass = 2;
        g_dvdResolution = 0;
        std::string low;
        Nested::Expect(video, "DVD Setting", [&](HWND d) {
            // The low resolution text shows which line family was loaded: 288 lines means that
            // g_isPal 1 reached the dialog.
            low = ItemText(d, 1024);
            ::SendMessage(::GetDlgItem(d, 1027), BM_CLICK, 0, 0);
            Press(d, end);
        });
        RunFormatSettingDialog(nullptr);
        EXPECT_TRUE(Nested::acted);
        EXPECT_EQ(low.rfind("352 * 288", 0), 0u);
        // Button 1027 stands for resolution 2. OK stores it, while Cancel leaves the 0 set above.
        EXPECT_EQ(g_dvdResolution, end == IDOK ? 2 : 0);
    }

    // WMV: the four texts, the edits limited to two below each field.
    std::snprintf(g_wmvInfo.title, sizeof g_wmvInfo.title, "Holiday");
    std::snprintf(g_wmvInfo.author, sizeof g_wmvInfo.author, "Old author");
    // Cancel goes first, while the old author is still there to be compared. After the OK run it
    // would already be overwritten.
    for (int end : {int(IDCANCEL), int(CWmvInfoDialog::IDC_WMV_OK)}) {
        g_outputType = 5;
        std::string title;
        LRESULT titleLimit = 0, descriptionLimit = 0;
        Nested::Expect(video, "WMV Setting", [&](HWND d) {
            title = ItemText(d, 1112);
            titleLimit = ::SendDlgItemMessage(d, 1112, EM_GETLIMITTEXT, 0, 0);
            descriptionLimit = ::SendDlgItemMessage(d, 1116, EM_GETLIMITTEXT, 0, 0);
            ::SetDlgItemText(d, 1113, "New author");
            ::SetDlgItemText(d, 1116, "Line one\r\nLine two");
            UserSaveGrabForPeople(d, "advanced_wmv_setting.bmp");
            Press(d, end);
        });
        RunFormatSettingDialog(nullptr);
        EXPECT_EQ(title, "Holiday");
        EXPECT_EQ(titleLimit, 98);
        EXPECT_EQ(descriptionLimit, 1022);
        EXPECT_STREQ(g_wmvInfo.author, end == IDCANCEL ? "Old author" : "New author");
        EXPECT_STREQ(g_wmvInfo.title, "Holiday");
    }
    // Left by the second run, which ended with OK. The line break is stored as it was typed.
    EXPECT_STREQ(g_wmvInfo.description, "Line one\r\nLine two");

    // AVI: entry 0 is no compressor, so the stored index is the combo's less one.
    g_videoCodecList = new CVideoCodecList();
    g_audioCodecList = new CAudioCodecList();
    struct Case {
        int pick;  // combo entry chosen, -1 none
        int stored;
    };
    // With no pick the dialog's own selection, entry 0, is stored as -1. Picking entry 0 gives -1
    // as well, and entry 1 gives index 0.
    const Case cases[] = {{-1, -1}, {0, -1}, {1, 0}};
    for (const Case& c : cases) {
        // Entry 1 exists only if the machine has a video compressor. With a count of 0 the last
        // case is left out.
        if (c.pick > g_videoCodecList->GetCount()) continue;
        g_outputType = 4;
        g_videoCodecIndex = -1;
        g_audioCodecIndex = -1;
        std::vector<std::string> entries;
        // Neither a valid index nor CB_ERR, so an answer that didn't run can't look like a result.
        int selected = -2;
        Nested::Expect(video, "Avi Codec", [&](HWND d) {
            HWND combo = ::GetDlgItem(d, 1006);
            selected = static_cast<int>(::SendMessage(combo, CB_GETCURSEL, 0, 0));
            const int count = static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char text[300] = {};
                ::SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                entries.emplace_back(text);
            }
            // This sends no CBN_SELCHANGE, so the choice has to be read from the combo when OK is
            // handled.
            if (c.pick >= 0) ::SendMessage(combo, CB_SETCURSEL, c.pick, 0);
            Press(d, IDOK);
        });
        RunFormatSettingDialog(nullptr);
        EXPECT_EQ(selected, 0);
        // Must hold before the loop below, which reads entry i + 1 for each codec.
        ASSERT_EQ(static_cast<int>(entries.size()), g_videoCodecList->GetCount() + 1);
        EXPECT_EQ(entries[0], "UnCompress");
        for (int i = 0; i < g_videoCodecList->GetCount(); ++i)
            EXPECT_EQ(entries[i + 1], std::string(g_videoCodecList->GetEntry(i)->m_name));
        EXPECT_EQ(g_videoCodecIndex, c.stored) << c.pick;
        EXPECT_EQ(g_audioCodecIndex, -1);
    }
    delete g_videoCodecList;
    delete g_audioCodecList;
    g_videoCodecList = nullptr;
    g_audioCodecList = nullptr;
}

// --- Input source dialogs ---

TEST_F(CaptureDialogs, TunerDeviceRoutesEachClickAtOnceAndCancelKeepsIt) {
    ASSERT_TRUE(OpenDevice(kPatternName));
    // The cable setting and the engine's route both start on Composite, so the move to S-Video
    // shows in each of them.
    g_inputCable = 1;
    g_captureEngine.RouteInputType(kInputComposite);
    Driven<CInputSourceDialog> dialog;
    dialog.end = IDCANCEL;
    dialog.grabName = "advanced_input_source_137.bmp";
    bool enabled[4] = {};
    bool compositeChecked = false;
    int routedAfterSVideo = 0, cableAfterSVideo = 0;
    dialog.look = [&](auto& d) {
        enabled[0] = d.Enabled(1021);
        enabled[1] = d.Enabled(1019);
        enabled[2] = d.Enabled(1020);
        enabled[3] = d.Enabled(1051);
        compositeChecked = d.Checked(1019);
        ::SendMessage(d.Item(1020), BM_CLICK, 0, 0);
        // Read while the dialog is still open, which proves that the click itself routes the input
        // and not the closing.
        routedAfterSVideo = g_captureEngine.GetRoutedInputType();
        cableAfterSVideo = g_inputCable;
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    for (bool e : enabled) EXPECT_TRUE(e);
    EXPECT_TRUE(compositeChecked);
    EXPECT_EQ(routedAfterSVideo, kInputSVideo);
    EXPECT_EQ(cableAfterSVideo, 2);
    EXPECT_EQ(g_inputCable, 2);  // Cancel undoes nothing
    EXPECT_EQ(g_captureEngine.GetRoutedInputType(), kInputSVideo);
}

TEST_F(CaptureDialogs, DeviceWithoutTunerOffersCompositeAndSVideo) {
    ASSERT_TRUE(OpenDevice(kVideoPortName));
    ASSERT_FALSE(g_captureEngine.HasTuner());
    g_inputCable = 0;  // a tuner the device lacks: the dialog opens on Composite
    Driven<CInputSourceDialog2> dialog;
    dialog.grabName = "advanced_input_source_340.bmp";
    bool compositeChecked = false, enabled = false;
    dialog.look = [&](auto& d) {
        compositeChecked = d.Checked(1019);
        enabled = d.Enabled(1019) && d.Enabled(1020);
        ::SendMessage(d.Item(1020), BM_CLICK, 0, 0);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(compositeChecked);
    EXPECT_TRUE(enabled);
    // Cable 2 is S-Video, the same code that the tuner dialog stores.
    EXPECT_EQ(g_inputCable, 2);
    EXPECT_EQ(g_captureEngine.GetRoutedInputType(), kInputSVideo);
}

TEST_F(CaptureDialogs, AFailedRouteKeepsTheCableAndPutsTheRadioBack) {
    if (!OpenDevice(kDvName)) GTEST_SKIP() << "no DV splitter here";
    g_inputCable = 1;
    Driven<CInputSourceDialog2> dialog;
    // Each starts with the opposite of what is expected, so the checks fail if `look` doesn't run.
    bool anyEnabled = true, compositeBack = false, svideoChecked = true;
    dialog.look = [&](auto& d) {
        anyEnabled = d.Enabled(1019) || d.Enabled(1020);
        // As a click leaves it: S-Video checked, then the handler.
        d.CheckDlgButton(1019, BST_UNCHECKED);
        d.CheckDlgButton(1020, BST_CHECKED);
        d.Click(1020);
        svideoChecked = d.Checked(1020);
        compositeBack = d.Checked(1019);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(anyEnabled);
    EXPECT_EQ(g_inputCable, 1);
    EXPECT_FALSE(svideoChecked);
    EXPECT_TRUE(compositeBack);
}

TEST_F(CaptureDialogs, VideoSettingPicksTheDialogByTunerAndSavesTheStandardName) {
    struct Case {
        const char* device;
        const char* caption;
        bool tunerDialog;
    };
    // Both dialogs carry the same caption. They are told apart by the TV button, 1021, which only
    // the tuner dialog has.
    const Case cases[] = {{kPatternName, "Video Setting", true}, {kVideoPortName, "Video Setting", false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(OpenDevice(c.device));
        bool hasTvButton = false;
        Nested::Expect(video, c.caption, [&](HWND d) {
            hasTvButton = ::GetDlgItem(d, 1021) != nullptr;
            Press(d, IDOK);
        });
        Driven<COptionDialog> option;
        // This click blocks until the nested dialog has been answered, so the timer must be set
        // before the option dialog runs.
        option.look = [&](auto& o) { o.Click(COptionDialog::IDC_VIDEO_SETTING); };
        option.DoModal();
        EXPECT_TRUE(Nested::acted) << c.device;
        EXPECT_EQ(hasTvButton, c.tunerDialog) << c.device;
        EXPECT_EQ(g_videoStandard, g_captureEngine.GetVideoStandard());
        char user[64] = {}, machine[64] = {};
        // The standard's name is written under both the user and the machine key, and the two must
        // agree.
        ReadRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "InputVideoStandard", user, "");
        ReadRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "InputVideoStandard", machine, "");
        EXPECT_STREQ(user, VideoStandardName(g_videoStandard));
        EXPECT_STREQ(machine, user);
        // Lets the next device open, and leaves no graph for the last part of the test.
        g_captureEngine.Close();
    }
    // Without a graph the button does nothing.
    Nested::Expect(video, "Video Setting", [](HWND d) { Press(d, IDOK); });
    Driven<COptionDialog> option;
    option.look = [&](auto& o) { o.Click(COptionDialog::IDC_VIDEO_SETTING); };
    option.DoModal();
    // Keeps messages running a little longer, so that a dialog opened late would still be found by
    // the timer.
    Pump(60);
    EXPECT_FALSE(Nested::acted);
    ::KillTimer(video, 77);
}

TEST_F(CaptureDialogs, StandardNames) {
    // A value without a name of its own gives LOCAL. 0x40 is the bit for PAL G and is treated like
    // 0.
    const std::pair<int, const char*> cases[] = {
        {0x1, "NTSC"},         {0x10, "PAL"},   {0x800, "PAL_60"}, {0x100000, "PAL_N_COMBO"},
        {0x80000, "SECAM_L1"}, {0x40, "LOCAL"}, {0, "LOCAL"}};
    for (const auto& [standard, name] : cases) EXPECT_STREQ(VideoStandardName(standard), name) << standard;
}

// --- Option dialog ---

TEST_F(CaptureDialogs, FormatTypeAndSplitChoicesAreLive) {
    g_outputOnNtfs = 1;
    g_outputType = 2;
    // One of the three DVD sizes on NTFS, so opening the dialog leaves it as it is.
    g_splitSizeMB = 7568;
    g_quality = 1;
    PageStandIn page;
    ASSERT_TRUE(page.CreateEx(0, AfxRegisterWndClass(0), "page", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    Driven<COptionDialog> dialog(&page);
    std::vector<std::string> dvdSplits, vcdSplits, aviTypes, formats, qualities;
    int vcdSplitSelected = -1, splitAfterVcd = 0, typeSent = -1;
    bool aviQuality = true, aviSetting = false, vcdSetting = true;
    dialog.grabName = "advanced_option.bmp";
    dialog.look = [&](auto& d) {
        formats = d.Entries(1006);
        qualities = d.Entries(1044);
        dvdSplits = d.Entries(1009);
        d.Choose(1006, 0);  // VCD: 7568 is not offered, so 609
        vcdSplits = d.Entries(1009);
        vcdSplitSelected = d.Selected(1009);
        splitAfterVcd = g_splitSizeMB;
        vcdSetting = d.Enabled(1090);
        // Entry 2 is 800 MB, stored as 760. The AVI list offers it too, so the next format change
        // keeps it.
        d.Choose(1009, 2);
        d.Choose(1006, 4);  // AVI
        aviTypes = d.Entries(1007);
        aviQuality = d.Enabled(1044) || d.Enabled(1118);
        aviSetting = d.Enabled(1090);
        // For AVI this combo holds the picture size, yet the index goes into the same g_isPal that
        // holds the line family for DVD.
        d.Choose(1007, 1);
        typeSent = g_isPal;
        // The quality combo is disabled under AVI, but the notification sent by Choose still
        // reaches the handler and the value is stored.
        d.Choose(1044, 3);
    };
    dialog.DoModal();
    EXPECT_EQ(formats, (std::vector<std::string>{"VCD", "SVCD", "DVD", "Long DVD", "AVI", "WMV"}));
    EXPECT_EQ(qualities, (std::vector<std::string>{"Best", "Good ", "Normal", "Average"}));
    EXPECT_EQ(dvdSplits, (std::vector<std::string>{"3.99 GB", "4.38 GB", "7.50 GB"}));
    EXPECT_EQ(vcdSplits, (std::vector<std::string>{"640 MB", "700 MB", "800 MB"}));
    EXPECT_EQ(vcdSplitSelected, 0);
    EXPECT_EQ(splitAfterVcd, 609);
    EXPECT_FALSE(vcdSetting);
    EXPECT_EQ(aviTypes, (std::vector<std::string>{"QVGA", "VGA"}));
    EXPECT_FALSE(aviQuality);
    EXPECT_TRUE(aviSetting);
    EXPECT_EQ(typeSent, 1);
    // Changes stay after the dialog, and the page heard each as it happened.
    EXPECT_EQ(g_outputType, 4);
    EXPECT_EQ(g_splitSizeMB, 760);  // 800 MB chosen under VCD, offered by AVI too
    EXPECT_EQ(g_quality, 3);
    // Five choices were made and three messages came: the two formats and the type. The split size
    // and the quality change their globals without telling the page.
    const std::vector<std::pair<WPARAM, LPARAM>> sent = {{4, 0}, {4, 4}, {3, 1}};
    EXPECT_EQ(page.changes, sent);
    page.DestroyWindow();
}

TEST_F(CaptureDialogs, SplitSizesByVolumeAndFormat) {
    struct Case {
        int format, ntfs, stored;
        std::vector<std::string> labels;
        int becomes;
    };
    // A stored size that the list offers stays, like 665 or 4196. Otherwise a default replaces it:
    // 609 where the list starts with 640 MB, 3896 for DVD off NTFS, and 4196, the 4.38 GB entry,
    // for DVD on NTFS.
    const Case cases[] = {
        {2, 0, 7568, {"3.99 GB"}, 3896},
        {3, 1, 100, {"3.99 GB", "4.38 GB", "7.50 GB"}, 4196},
        {5, 0, 7568, {"640 MB", "700 MB", "800 MB", "3.99 GB"}, 609},
        {4, 1, 4196, {"640 MB", "700 MB", "800 MB", "4.38 GB", "7.50 GB"}, 4196},
        {1, 1, 665, {"640 MB", "700 MB", "800 MB"}, 665},
    };
    for (const Case& c : cases) {
        g_outputType = c.format;
        g_outputOnNtfs = c.ntfs;
        g_splitSizeMB = c.stored;
        Driven<COptionDialog> dialog;
        std::vector<std::string> labels;
        // Nothing is chosen here, so a changed split size comes from running the dialog alone.
        dialog.look = [&](auto& d) { labels = d.Entries(1009); };
        dialog.DoModal();
        EXPECT_EQ(labels, c.labels) << c.format << " " << c.ntfs;
        EXPECT_EQ(g_splitSizeMB, c.becomes) << c.format << " " << c.ntfs;
    }
    // Off NTFS, any DVD choice is 3896.
    g_outputType = 2;
    g_outputOnNtfs = 0;
    Driven<COptionDialog> dialog;
    dialog.look = [&](auto& d) {
        // Opening the dialog has already corrected the size. The 1 makes sure that the 3896
        // checked below comes from the choice.
        g_splitSizeMB = 1;
        d.Choose(1009, 0);
    };
    dialog.DoModal();
    EXPECT_EQ(g_splitSizeMB, 3896);
}

TEST_F(CaptureDialogs, DevicesAreListedAndAStaleAudioIndexIsReset) {
    g_audioDeviceIndex = 9;
    CStringArray videoNames, audioNames;
    // Must disappear: the dialog refills the caller's arrays, and a leftover name would make the
    // sizes below differ.
    videoNames.Add("stale");
    PageStandIn page;
    ASSERT_TRUE(page.CreateEx(0, AfxRegisterWndClass(0), "page", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    Driven<COptionDialog> dialog(&page);
    dialog.m_videoNames = &videoNames;
    dialog.m_audioNames = &audioNames;
    dialog.m_audioDeviceIndex = 0;
    std::vector<std::string> videoEntries;
    dialog.look = [&](auto& d) {
        videoEntries = d.Entries(1008);
        // Picks the second video device, so the machine must list at least two.
        d.Choose(1008, 1);
        d.Choose(1043, 0);
    };
    dialog.DoModal();
    EXPECT_EQ(g_audioDeviceIndex, 0);
    ASSERT_EQ(static_cast<int>(videoNames.GetSize()), static_cast<int>(videoEntries.size()));
    bool pattern = false;
    for (size_t i = 0; i < videoEntries.size(); ++i) {
        EXPECT_EQ(std::string(videoNames[static_cast<INT_PTR>(i)]), videoEntries[i]);
        pattern = pattern || videoEntries[i] == kPatternName;
    }
    EXPECT_TRUE(pattern);
    EXPECT_GT(audioNames.GetSize(), 0);
    const std::vector<std::pair<WPARAM, LPARAM>> sent = {{1, 1}, {2, 0}};
    EXPECT_EQ(page.changes, sent);
    EXPECT_EQ(dialog.m_videoDeviceIndex, 1);
    page.DestroyWindow();
}

TEST_F(CaptureDialogs, BeforeVistaTheAudioChoicesAreTheMixersWaveInputs) {
    g_windowsVersion = 7;
    CStringArray videoNames, audioNames;
    PageStandIn page;
    ASSERT_TRUE(page.CreateEx(0, AfxRegisterWndClass(0), "page", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    Driven<COptionDialog> dialog(&page);
    dialog.m_videoNames = &videoNames;
    dialog.m_audioNames = &audioNames;
    std::vector<std::string> audioEntries;
    dialog.look = [&](auto& d) { audioEntries = d.Entries(1043); };
    dialog.DoModal();
    const std::vector<std::string> expected = advanced_test::MixerWaveInputNames();
    // An empty mixer list would let the comparison below pass without testing anything.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(audioEntries, expected);
    ASSERT_EQ(static_cast<size_t>(audioNames.GetSize()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::string(audioNames[static_cast<INT_PTR>(i)]), expected[i]);
    page.DestroyWindow();
}

TEST_F(CaptureDialogs, ChosenFolderGetsItsSlashIsStoredAndTooLongOnesAreRefused) {
    const std::string chosen = tmp.path() + "/recordings";
    ASSERT_TRUE(::CreateDirectory(chosen.c_str(), nullptr));
    // 259 characters: the chooser takes it, but with its "/" it does not fit.
    std::string longFolder = tmp.path() + "/" + std::string(200, 'a');
    ASSERT_TRUE(::CreateDirectory(longFolder.c_str(), nullptr));
    // Fills up to exactly 259. With a temporary path of 20 characters the first part has 221, and
    // "/" with 37 letters brings it to 259.
    longFolder += "/" + std::string(259 - longFolder.size() - 1, 'b');
    ASSERT_EQ(longFolder.size(), 259u);
    ASSERT_TRUE(::CreateDirectory(longFolder.c_str(), nullptr));
    const std::string before = g_outputFolder;

    struct Case {
        std::string folder;
        bool stored;
    };
    // The refused folder goes first, while OutFolder is still missing from the registry. After the
    // accepted one the check for an empty value would fail.
    const Case cases[] = {{longFolder, false}, {chosen, true}};
    for (const Case& c : cases) {
        // The answers are queued beforehand because the browse click doesn't return until the
        // chooser has closed.
        UserQueueFolderChooserType(c.folder.c_str());
        UserQueueFolderChooserOk();
        Driven<COptionDialog> dialog;
        std::string shown;
        dialog.look = [&](auto& d) {
            d.Click(COptionDialog::IDC_BROWSE_FOLDER);
            shown = d.Text(1112);
        };
        dialog.DoModal();
        const auto boxes = UserTakeShownMessageBoxes();
        char stored[300] = {};
        ReadRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "OutFolder", stored, "");
        if (c.stored) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(std::string(g_outputFolder), c.folder + "/");
            EXPECT_EQ(std::string(stored), c.folder + "/");
            EXPECT_EQ(shown, c.folder + "/");
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text.rfind(c.folder + "/\n", 0), 0u) << boxes[0].text;
            EXPECT_EQ(std::string(g_outputFolder), before);
            EXPECT_STREQ(stored, "");
        }
    }
}

}  // namespace
