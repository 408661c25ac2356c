// The wizard program's start-up settings and first page, the device guess and the device
// pages with their pictures, page titles and button captions that read, the test pages on
// the built-in devices, and the record setting page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/contrast.h"
#include "ui/country_table.h"
#include "wizard/wizard_globals.h"
#include "wizard/wizard_main_dialog.h"
#include "wizard_run.h"
#include "wizard/wizard_startup.h"

using namespace wizard_test;

namespace {

// The wizard picks capture devices by name, so these strings have to equal the listed names of the
// built-in test devices. The device page test searches for the first with FindStringExact, where a
// changed letter would give no match.
const char* const kPattern = "Lumetra Test Pattern Capture";
const char* const kTone = "Lumetra Test Tone Audio";

// A failed read gives "<missing>" instead of an empty string, so a failing comparison tells an
// absent value from one that is stored but empty.
std::string RegString(HKEY hive, const char* name) {
    char text[kRegStringBufferSize] = {};
    return ReadRegString(hive, SUITE_REGISTRY_KEY, name, text, nullptr) ? text : "<missing>";
}

// The pixels of a rectangle of a grab, row by row.
std::vector<COLORREF> Cut(const testing_support::Grab& grab, const CRect& r) {
    std::vector<COLORREF> pixels;
    // The right and bottom edges are exclusive, as with any Windows rectangle. The row-by-row
    // order lets two cuts of equal width and height be compared index by index.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) pixels.push_back(grab.At(x, y));
    return pixels;
}
// The share of pixels that two cuts of one size show plainly differently.
double DifferingShare(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
    // The share is taken of the first cut's size and the loop ends with the shorter one, so the
    // result means something just for cuts of the same width and height. An empty first cut gives
    // 0 rather than a division by zero.
    size_t differing = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // The distance is the sum over the three channels. A shift of 16 in each sums to 48 and
        // still counts as equal, while 17 in each gives 51 and counts as different, so slight
        // shading is ignored.
        const int d = std::abs(GetRValue(a[i]) - GetRValue(b[i])) + std::abs(GetGValue(a[i]) - GetGValue(b[i])) +
                      std::abs(GetBValue(a[i]) - GetBValue(b[i]));
        differing += d > 48;
    }
    return a.empty() ? 0 : static_cast<double>(differing) / a.size();
}
// A window's rectangle in the client coordinates of `in`.
CRect PlaceIn(HWND in, HWND window) {
    // GetWindowRect answers in screen coordinates. Mapping from a null window with a count of 2
    // treats the rectangle as two points, so both corners move into the client area of `in`.
    CRect r;
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const ShownMessageBox& box : UserTakeShownMessageBoxes()) texts.push_back(box.text);
    return texts;
}

// Fixture for the tests that need the wizard's global state: it starts a run in the test's own
// temporary folder and ends it afterwards. A test first installs drives, then calls Open, then
// moves with Show or the wizard's own GoNext and GoBack. Settings the wizard reads while opening
// must be in the registry before Open; globals a page reads must be set before its Show.
class ProgramTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        // COM has to be up on this thread before the run starts. SUCCEEDED also accepts S_FALSE,
        // which CoInitialize returns when COM was already initialised and which needs its
        // CoUninitialize just the same.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        StartWizardRun(tmp.path() + "/");
    }
    void TearDown() override {
        // Teardown goes in the reverse order of the set-up, so the window goes while the run and
        // COM still stand. The handle is tested because some tests use a local dialog and never
        // create this one, and the closing test may already have destroyed it.
        if (main.m_hWnd) main.DestroyWindow();
        EndWizardRun();
        CoUninitialize();
    }

    // Each drive gets its own image file, disc0.img, disc1.img and so on. Numbering restarts at 0
    // with each call, so a test that installs twice must give up the earlier drives first or two
    // drives would share an image.
    void InstallDrives(int count, scsi::SimMedium medium = scsi::SimMedium::DvdPlusR) {
        for (int i = 0; i < count; ++i)
            drives.push_back(job_test::InstallDrive(tmp.file("disc" + std::to_string(i) + ".img"), medium));
    }
    // The main window, shown modeless as the tests drive it.
    void Open() {
        // The pages must be added before Create, because Create already puts up the first page.
        // Pump then lets the queued messages run, so a test finds the window settled.
        pages.AddTo(main);
        ASSERT_TRUE(main.Create(IDD_WIZARD_MAIN));
        main.ShowWindow(SW_SHOW);
        Pump();
    }
    // Gives 0 while no page is up, so a comparison with a page id fails cleanly instead of reading
    // through a null pointer. The result is unsigned, which is why callers cast the resource ids
    // they compare it with.
    UINT Current() const {
        CWizardPageDialog* page = main.GetCurrentPage();
        return page ? page->GetDialogId() : 0;
    }
    // The video test page on the pattern and tone, with the signals of the simulated inputs.
    void OpenVideoTest(DWORD compositeSignal, DWORD sVideoSignal) {
        // The signals go into the registry before anything opens. A call with (0, 1) gives a
        // signal on S-Video alone, and (0, 0) gives none on either input.
        HKEY settings = winmm_test::CreateKey("SOFTWARE\\kavrion\\KV Lumetra\\SimulatedDevices");
        winmm_test::SetDword(settings, "CompositeSignal", compositeSignal);
        winmm_test::SetDword(settings, "SVideoSignal", sVideoSignal);
        InstallDrives(1);
        // A failed ASSERT leaves just the function it stands in. The wrapper makes this helper
        // stop too, and callers wrap the helper in the same way so that they don't go on with a
        // window that was never made.
        ASSERT_NO_FATAL_FAILURE(Open());
        // The globals are filled after Open, since opening the wizard sets the defaults of the
        // settings block, and before Show, since showing the page builds the capture from them.
        lstrcpyn(g_videoDeviceName, kPattern, kWizardNameChars);
        lstrcpyn(g_audioDeviceName, kTone, kWizardNameChars);
        // Cable 1 is composite and 2 is S-Video. Starting from 1 lets a test see whether the page
        // switches the cable itself. Line family 1 is the one that NTSC belongs to.
        g_inputCable = 1;
        g_lineFamily = 1;
        Show(IDD_VIDEO_TEST);
    }
    // Shows a page as the wizard reaches it.
    void Show(UINT id) {
        // This jumps straight to the page without the steps before it, so a test has to supply
        // whatever those steps would have stored.
        ASSERT_TRUE(main.ShowPage(main.FindPage(id)));
        Pump();
    }
    // Makes the window of a page as the frame does the first time it shows it, without
    // showing it.
    void Make(CWizardPageDialog& page) {
        // A page that was already shown has its window, and creating a second one for the same
        // object is not allowed. The frame is attached before Create so that the page can reach it
        // while initialising, and SetCreated comes last so that a failed Create isn't recorded as
        // done.
        if (page.IsCreated()) return;
        page.AttachFrame(&main);
        ASSERT_TRUE(page.Create(page.GetDialogId(), &main)) << page.GetDialogId();
        page.SetCreated(TRUE);
    }
    // A list kept by hand: the title test checks just the pages named here, so a new page has to
    // be added to be covered.
    std::vector<CWizardPageDialog*> AllPages() {
        return {&pages.noWriter,      &pages.selectWriter,    &pages.insertDisc,    &pages.videoDevice,
                &pages.connectDevice, &pages.noCaptureDevice, &pages.captureDevice, &pages.videoTest,
                &pages.audioTest,     &pages.audioTest2,      &pages.recordSetting, &pages.recordBurn};
    }

    // Holding the drives here keeps them alive for the whole test, so their state can still be
    // asked for after the wizard has closed.
    std::vector<std::shared_ptr<scsi::SimulatedDrive>> drives;
    // The frame hands out pointers to the page objects added to it, and members are destroyed in
    // reverse order, pages before main. TearDown therefore destroys the window first, while the
    // pages still exist.
    CWizardMainDialog main;
    CWizardPages pages;
};

// --- Start-up ----------------------------------------------------------------------

TEST_F(ProgramTest, TitlesComeFromTheRegistryElseString100) {
    // Each title falls back on its own. In the second row just the wizard's name is set, and the
    // suite title stays at string 100 instead of taking over "Home Tapes".
    struct Case {
        const char* wizardName;
        const char* launcherName;
        const char* appTitle;
        const char* suiteTitle;
    } cases[] = {
        {nullptr, nullptr, "Lumetra Wizard", "Lumetra Wizard"},
        {"Home Tapes", nullptr, "Home Tapes", "Lumetra Wizard"},
        {"Home Tapes", "Tape Suite", "Home Tapes", "Tape Suite"},
    };
    for (const Case& c : cases) {
        // Without this the names written for one case would still be there for the next, and a
        // fallback could not be seen.
        ClearSuiteRegistry();
        if (c.wizardName) WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "WizardName", c.wizardName);
        // The value name has to be written with exactly this spelling, since the registry finds
        // values by their whole name.
        if (c.launcherName) WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "LanuchName", c.launcherName);
        const SuiteTitles titles = ReadSuiteTitles();
        EXPECT_STREQ(g_appTitle, c.appTitle) << c.appTitle;
        EXPECT_STREQ(g_suiteTitle, c.suiteTitle) << c.appTitle;
        EXPECT_STREQ(titles.recorder, "Lumetra Wizard") << "the other titles start as string 100";
    }
}

TEST_F(ProgramTest, TheWorkFolderIsMadeWithEveryLevelAndEndsWithASlash) {
    // The variable must be set, because a std::string can't be built from a null pointer. The
    // expected folder is worked out from it the same way as the one the wizard computes when no
    // TempFolder is stored.
    const std::string data = std::getenv("XDG_DATA_HOME");
    const std::string computed = data + "/Lumetra/Temp/";
    struct Case {
        const char* value;  // TempFolder, or nullptr
        std::string folder;
    } cases[] = {
        {nullptr, computed},
        {"", ""},  // filled below: several missing levels
        {"", ""},  // an existing folder without its slash
    };
    const std::string deep = tmp.file("a/b/c");
    const std::string plain = tmp.path();
    // The cases hold bare character pointers into `deep` and `plain`, so both strings are kept as
    // named variables that outlive the loop. A temporary from tmp.file would be gone before its
    // case ran.
    cases[1] = {deep.c_str(), deep + "/"};
    cases[2] = {plain.c_str(), plain + "/"};
    for (const Case& c : cases) {
        ClearSuiteRegistry();
        if (c.value) WriteRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "TempFolder", c.value);
        // The result is compared with the slash included, since file names are appended to it
        // directly. In the second case none of a, b and c exists yet, so the folder check shows
        // that the missing parents were made as well.
        EXPECT_EQ(std::string(SettleTempFolder("/opt/lumetra/")), c.folder);
        EXPECT_TRUE(std::filesystem::is_directory(c.folder)) << c.folder;
    }
    // Starting again without a value shows the write-back: the computed folder is not just
    // returned but stored for the user, so the next start finds it.
    ClearSuiteRegistry();
    SettleTempFolder("/opt/lumetra/");
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, "TempFolder"), computed) << "the computed folder is remembered";
    std::filesystem::remove_all(data + "/Lumetra");
}

TEST_F(ProgramTest, VideoStandardNames) {
    CCountryTable countries;
    // What LOCAL stands for depends on the country set on the machine, so the expected pair is
    // asked from the country table instead of being written down.
    const int localFamily = countries.GetLocalTvSystem();
    const int localStandard = static_cast<int>(countries.GetLocalVideoStandard());
    // The standards are the single-bit AnalogVideoStandard values of DirectShow, such as 0x10 for
    // PAL_B. Names match without regard to case, and an unknown one such as XYZ gives the same
    // pair as NTSC. The family doesn't follow the prefix: PAL_M belongs to family 1 with the NTSC
    // names.
    struct Case {
        const char* name;
        int standard, family;
    } cases[] = {
        {"NTSC", 1, 1},
        {"NTSC_M_J", 2, 1},
        {"pal_b", 16, 2},
        {"PAL_M", 512, 1},
        {"PAL_N_COMBO", 0x100000, 2},
        {"SECAM_L1", 0x80000, 2},
        {"XYZ", 1, 1},
        {"LOCAL", localStandard, localFamily},
    };
    for (const Case& c : cases) {
        // -1 is no valid family, so a call that left the output untouched would fail instead of
        // passing with the value of the previous case.
        int family = -1;
        EXPECT_EQ(VideoStandardOfName(c.name, &family), c.standard) << c.name;
        EXPECT_EQ(family, c.family) << c.name;
    }
    // The user's own value wins over the machine's; without either both stay 0.
    ReadVideoStandardSetting();
    EXPECT_EQ(g_videoStandard, 0);
    EXPECT_EQ(g_lineFamily, 0);
    // The two hives hold different standards so that the result shows which one was read: NTSC
    // would give 1 and family 1, PAL_I gives 256 and family 2.
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "InputVideoStandard", "NTSC");
    WriteRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "InputVideoStandard", "PAL_I");
    ReadVideoStandardSetting();
    EXPECT_EQ(g_videoStandard, 256);
    EXPECT_EQ(g_lineFamily, 2);
}

TEST_F(ProgramTest, ResolutionFollowsTheProcessorUnlessTheRegistrySetsIt) {
    // In the rows with a setting the rating differs from the expected result, so a wrong fall back
    // to the rating would be noticed. Mode 0xFFFFFFFF must be taken as signed: -1 clamps to 0,
    // while an unsigned clamp would give 2. With the setting but no mode the result is 0, not the
    // rating.
    struct Case {
        const char* what;
        BOOL setting;
        DWORD mode;
        BOOL hasMode;
        int rating, resolution;
    } cases[] = {
        {"no setting: the rating", FALSE, 0, FALSE, 1, 1},
        {"mode 7 clamps to 2", TRUE, 7, TRUE, 0, 2},
        {"mode -1 clamps to 0", TRUE, 0xFFFFFFFFu, TRUE, 2, 0},
        {"setting without a mode", TRUE, 0, FALSE, 2, 0},
    };
    for (const Case& c : cases) {
        ClearSuiteRegistry();
        if (c.setting) WriteRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "SettingCPU", 1);
        if (c.hasMode) WriteRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "CPUMode", c.mode);
        EXPECT_EQ(ReadResolutionSetting(c.rating), c.resolution) << c.what;
    }
}

TEST_F(ProgramTest, TheFirstPageFollowsTheNumberOfWriters) {
    // With no writer Finish is the one enabled button, as there is nothing to go on to or to
    // cancel. One writer needs no choice, so the wizard skips the selection page and starts at the
    // disc page with Back disabled.
    struct Case {
        int drives;
        UINT first;
        BOOL back, next, finish, cancel;
    } cases[] = {
        {0, IDD_NO_WRITER, FALSE, FALSE, TRUE, FALSE},
        {1, IDD_INSERT_DISC, FALSE, TRUE, FALSE, TRUE},
        {2, IDD_SELECT_WRITER, FALSE, TRUE, FALSE, TRUE},
    };
    for (const Case& c : cases) {
        job_test::UseSimulatedDrivesOnly();
        // The drives of the previous case are given up before the new ones are installed, so the
        // count the wizard finds is that of this case alone.
        drives.clear();
        InstallDrives(c.drives);
        // Each case has its own dialog and pages instead of the fixture's, because the first page
        // is chosen while the window is created.
        CWizardMainDialog wizard;
        CWizardPages all;
        all.AddTo(wizard);
        ASSERT_TRUE(wizard.Create(IDD_WIZARD_MAIN));
        wizard.ShowWindow(SW_SHOW);
        Pump();
        EXPECT_EQ(wizard.FirstPageId(), c.first);
        ASSERT_NE(wizard.GetCurrentPage(), nullptr);
        EXPECT_EQ(wizard.GetCurrentPage()->GetDialogId(), c.first);
        EXPECT_EQ(g_driveCount, c.drives);
        EXPECT_EQ(IsEnabled(wizard, IDC_WIZARD_BACK), c.back) << c.drives;
        EXPECT_EQ(IsEnabled(wizard, IDC_WIZARD_NEXT), c.next) << c.drives;
        EXPECT_EQ(IsEnabled(wizard, IDC_WIZARD_FINISH), c.finish) << c.drives;
        EXPECT_EQ(IsEnabled(wizard, IDC_WIZARD_CANCEL), c.cancel) << c.drives;
        // The title, the defaults of the settings block and a picture of the first page.
        CString title;
        wizard.GetWindowText(title);
        EXPECT_STREQ(title, "Lumetra Wizard");
        EXPECT_EQ(g_inputCable, 1);
        EXPECT_TRUE(g_showVideoCheck && g_showAudioCheck);
        UserSaveGrabForPeople(wizard.m_hWnd, ("wizard_first_page_" + std::to_string(c.drives) + ".bmp").c_str());
        wizard.DestroyWindow();
        // The burner is a global that outlives the dialog. Closing it lets the next case look for
        // drives anew instead of keeping this case's list.
        g_burner.Uninitialize();
    }
}

TEST_F(ProgramTest, ARememberedWriterIsCheckedAndAGoneOneCountsAsNone) {
    InstallDrives(3);
    // The name is read through the burner itself, so the remembered value is exactly the string
    // the page compares with. Indexes start at 0, so 1 is the second drive. The burner is closed
    // again to let each wizard open it afresh.
    g_burner.Initialize();
    const std::string second = g_burner.GetDriveName(1);
    g_burner.Uninitialize();
    struct Case {
        std::string remembered;
        int checked;
    } cases[] = {{"", 0}, {second, 1}, {"GONE WRITER", 0}, {std::string(2000, 'W'), 0}};
    for (const Case& c : cases) {
        ClearSuiteRegistry();
        // The first case stands for no stored value at all, so nothing is written rather than an
        // empty string.
        if (!c.remembered.empty())
            WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "DVDDeviceName", c.remembered.c_str());
        CWizardMainDialog wizard;
        CWizardPages all;
        all.AddTo(wizard);
        ASSERT_TRUE(wizard.Create(IDD_WIZARD_MAIN));
        ASSERT_EQ(wizard.GetCurrentPage(), &all.selectWriter);
        // The choices have consecutive ids. Comparing each button's state with the expectation
        // proves both that the right one is checked and that the other two are not.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(all.selectWriter.IsDlgButtonChecked(IDC_FIRST_CHOICE + i) == BST_CHECKED, i == c.checked)
                << c.remembered.substr(0, 20) << " button " << i;
        // Going on is what commits the choice, to the drive index and to the registry. After a
        // name that matched nothing, the stored value is therefore replaced by the name of the
        // first drive.
        wizard.GoNext();
        EXPECT_EQ(g_driveIndex, c.checked);
        EXPECT_EQ(wizard.GetCurrentPage(), &all.insertDisc);
        EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "DVDDeviceName"),
                  g_burner.GetDriveName(static_cast<unsigned char>(c.checked)));
        EXPECT_TRUE(IsEnabled(wizard, IDC_WIZARD_BACK)) << "more than one writer: Back leads to the choice";
        wizard.DestroyWindow();
        g_burner.Uninitialize();
    }
}

TEST_F(ProgramTest, CancelAndCloseGoThroughThePreCloseStep) {
    InstallDrives(1);
    ASSERT_NO_FATAL_FAILURE(Open());
    // SendMessage returns once the close has been handled, and Pump then deals with what it
    // posted. The check accepts a destroyed window as well as a hidden one, and the drive must not
    // stay locked either way.
    main.SendMessage(WM_CLOSE);
    Pump();
    EXPECT_FALSE(main.m_hWnd && main.IsWindowVisible()) << "closing ends the wizard";
    EXPECT_FALSE(drives[0]->Locked());
}

// --- Devices -----------------------------------------------------------------------

TEST(DeviceGuess, TheKnownHardwareAndTheBusDecide) {
    // The lists are walked in order. On USB each USB name replaces the pick before it, so "usb
    // box" beats "USB Cam"; on PCI the first video name stays. Known hardware stops the search on
    // either bus, which is why the later "USB Cam" and "USB Mic" don't win. Audio without a match
    // gives the default, and so does a video list without names give an empty string.
    struct Case {
        const char* what;
        std::vector<std::string> video, audio;
        BOOL usb;
        std::string wantVideo, wantAudio;
    } cases[] = {
        {"nothing listed", {}, {}, TRUE, "", "Default"},
        {"PCI keeps the first video device", {"Card A", "USB Cam"}, {"Sound"}, FALSE, "Card A", "Default"},
        {"USB takes the last USB name", {"Card A", "USB Cam", "usb box"}, {}, TRUE, "usb box", "Default"},
        {"known hardware ends the search", {"USB2.0 TV Box x", "USB Cam"}, {}, TRUE, "USB2.0 TV Box x", "Default"},
        {"known hardware on PCI too",
         {"Card A", "Syntek STK 1160 Video"},
         {},
         FALSE,
         "Syntek STK 1160 Video",
         "Default"},
        {"USB audio replaces the default", {}, {"Onboard", "Realtek USB Mic", "Other"}, TRUE, "", "Realtek USB Mic"},
        {"' US' counts", {}, {"Cam US Audio"}, TRUE, "", "Cam US Audio"},
        {"known audio ends the search", {}, {"USB Pexilo Audio", "USB Mic"}, TRUE, "", "USB Pexilo Audio"},
    };
    for (const Case& c : cases) {
        const CaptureDeviceGuess guess = GuessCaptureDevices(c.video, c.audio, "Default", c.usb);
        EXPECT_EQ(guess.video, c.wantVideo) << c.what;
        EXPECT_EQ(guess.audio, c.wantAudio) << c.what;
    }
}

TEST(ConnectionPictures, FollowSourceBusAndConnector) {
    // The plain pictures follow 160 + 4 * source + 2 * bus + connector, so source 1, bus 0,
    // connector 1 gives 165. The extra set replaces just the USB ones: the PCI rows keep 162 and
    // 167 although `extra` is TRUE.
    struct Case {
        int source, bus, connector;
        BOOL extra;
        UINT picture;
        BOOL fromExtra;
        const char* summary;
    } cases[] = {
        {0, 0, 0, FALSE, 160, FALSE, "USB 2.0   +   Composite   +   VCR or DVD Player"},
        {0, 0, 1, TRUE, 1009, TRUE, "USB 2.0   +   S-Video   +   VCR or DVD Player"},
        {0, 1, 0, TRUE, 162, FALSE, "PCI   +   Composite   +   VCR or DVD Player"},
        {1, 0, 1, FALSE, 165, FALSE, "USB 2.0   +   S-Video   +   Camcorder"},
        {1, 0, 0, TRUE, 1010, TRUE, "USB 2.0   +   Composite   +   Camcorder"},
        {1, 1, 1, TRUE, 167, FALSE, "PCI   +   S-Video   +   Camcorder"},
    };
    for (const Case& c : cases) {
        // -1 is neither TRUE nor FALSE, so the comparison fails if the function doesn't write the
        // flag.
        BOOL fromExtra = -1;
        EXPECT_EQ(ConnectionPicture(c.source, c.bus, c.connector, c.extra, &fromExtra), c.picture) << c.summary;
        EXPECT_EQ(fromExtra, c.fromExtra) << c.summary;
        EXPECT_STREQ(ConnectionSummary(c.source, c.bus, c.connector), c.summary);
    }
}

TEST_F(ProgramTest, TheDevicePagesGuessListAndRememberTheDevices) {
    InstallDrives(1);
    ASSERT_NO_FATAL_FAILURE(Open());
    // Choices on page 139 (the chosen button of each pair is disabled) and the picture of 338.
    Show(IDD_SELECT_VIDEO_DEVICE);
    // The handlers are called directly in place of clicks. Each choice departs from the starting
    // one of USB, composite and VCR, so the summary on the next page can't pass on defaults.
    pages.videoDevice.OnCamcorder();
    pages.videoDevice.OnPci();
    pages.videoDevice.OnSVideo();
    EXPECT_FALSE(::IsWindowEnabled(pages.videoDevice.GetDlgItem(IDC_VD_PCI)->m_hWnd));
    EXPECT_TRUE(::IsWindowEnabled(pages.videoDevice.GetDlgItem(IDC_VD_USB)->m_hWnd));
    UserSaveGrabForPeople(main.m_hWnd, "wizard_page_139.bmp");
    main.GoNext();
    EXPECT_EQ(g_inputCable, 2);
    ASSERT_EQ(Current(), static_cast<UINT>(IDD_CONNECT_DEVICE));
    EXPECT_TRUE(pages.connectDevice.HasConnectionPicture());
    CString summary;
    pages.connectDevice.GetDlgItemText(IDC_PAGE_LABEL1, summary);
    EXPECT_STREQ(summary, "PCI   +   S-Video   +   Camcorder");
    UserSaveGrabForPeople(main.m_hWnd, "wizard_page_338.bmp");

    // Next detects the built-in devices; page 129 lists them. A remembered video device that
    // is gone selects entry 0; the audio device is matched without regard to case; names
    // longer than any buffer are only compared.
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "VideoDeviceName", std::string(3000, 'V').c_str());
    // Both names are stored before going on, because the list page looks them up when it fills its
    // boxes.
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AudioDeviceName", "lumetra test tone audio");
    main.GoNext();
    // A lower bound, not an exact count, since a machine with capture hardware of its own would
    // list more devices than the built-in ones.
    EXPECT_GE(g_captureDeviceCount, 1);
    ASSERT_EQ(Current(), static_cast<UINT>(IDD_SELECT_CAPTURE_DEVICE));
    auto* video = static_cast<CComboBox*>(pages.captureDevice.GetDlgItem(IDC_CD_VIDEO_COMBO));
    auto* audio = static_cast<CComboBox*>(pages.captureDevice.GetDlgItem(IDC_CD_AUDIO_COMBO));
    EXPECT_GE(video->GetCount(), 1);
    EXPECT_EQ(video->GetCurSel(), 0);
    CString chosen;
    // The text is compared, not the index, so the order of the list doesn't matter. It must have
    // the list's spelling although the stored name was in lower case.
    audio->GetLBText(audio->GetCurSel(), chosen);
    EXPECT_STREQ(chosen, kTone);
    UserSaveGrabForPeople(main.m_hWnd, "wizard_page_129.bmp");
    // -1 starts the search at the top. A missing name also returns -1, and passing that to
    // SetCurSel would clear the selection, hence the check before it.
    const int pattern = video->FindStringExact(-1, kPattern);
    ASSERT_GE(pattern, 0);
    video->SetCurSel(pattern);
    // Leaving the page stores both choices in the globals and in the registry, so the overlong
    // video name and the lower-case audio name written above are both replaced.
    main.GoNext();
    EXPECT_STREQ(g_videoDeviceName, kPattern);
    EXPECT_STREQ(g_audioDeviceName, kTone);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "VideoDeviceName"), kPattern);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "AudioDeviceName"), kTone);
    EXPECT_EQ(Current(), static_cast<UINT>(IDD_VIDEO_TEST));
}

TEST_F(ProgramTest, EveryDevicePictureIsToldApartAndTheChosenOnesStandOut) {
    InstallDrives(1);
    ASSERT_NO_FATAL_FAILURE(Open());
    Show(IDD_SELECT_VIDEO_DEVICE);
    const int buttons[] = {IDC_VD_USB, IDC_VD_PCI, IDC_VD_COMPOSITE, IDC_VD_SVIDEO, IDC_VD_VCR, IDC_VD_CAMCORDER};
    // Each picture as the page shows it, chosen and not: first USB, composite and the VCR
    // are chosen, then the other three.
    std::map<int, std::vector<COLORREF>> chosen, unchosen;
    // Each round sees three buttons chosen and three not. The handlers at the end of the first
    // round swap the sets, so after two rounds each button has been cut in both states.
    for (int round = 0; round < 2; ++round) {
        Pump();
        testing_support::Grab grab(main.m_hWnd);
        ASSERT_TRUE(grab.Valid());
        UserSaveGrabForPeople(main.m_hWnd, ("wizard_pictures_139_" + std::to_string(round) + ".bmp").c_str());
        for (int id : buttons) {
            CWnd* button = pages.videoDevice.GetDlgItem(id);
            CRect r = PlaceIn(main.m_hWnd, button->m_hWnd);
            // Cuts of different widths would put other pixels at the same index, and two equal
            // pictures would then seem to differ. The common width keeps the rows lined up.
            r.right = r.left + 218;  // the narrower of the two cell widths
            (::IsWindowEnabled(button->m_hWnd) ? unchosen : chosen)[id] = Cut(grab, r);
        }
        pages.videoDevice.OnPci();
        pages.videoDevice.OnSVideo();
        pages.videoDevice.OnCamcorder();
    }
    // Six entries in both maps prove that each button was seen in both states. Otherwise the
    // lookups below would quietly add an empty cut, whose share is 0.
    ASSERT_EQ(chosen.size(), 6u);
    ASSERT_EQ(unchosen.size(), 6u);
    for (int a : buttons) {
        for (int b : buttons) {
            // Comparing just when a < b takes each of the 15 pairs once and leaves out a button
            // against itself.
            if (a < b) {
                EXPECT_GT(DifferingShare(unchosen[a], unchosen[b]), 0.15) << a << " and " << b;
            }
        }
        EXPECT_GT(DifferingShare(chosen[a], unchosen[a]), 0.3) << a << " chosen and not";
    }

    // The connection picture of every combination differs from every other.
    std::vector<std::vector<COLORREF>> connections;
    for (int combination = 0; combination < 8; ++combination) {
        // The three low bits spell the combination: 5 is binary 101, so source 1, bus 0 and
        // connector 1.
        g_sourceKind = (combination >> 2) & 1;
        g_deviceBus = (combination >> 1) & 1;
        g_connector = combination & 1;
        // Showing the page again has to rebuild the picture from the globals just set, or each
        // combination after the first would look the same.
        Show(IDD_CONNECT_DEVICE);
        ASSERT_TRUE(pages.connectDevice.HasConnectionPicture()) << combination;
        testing_support::Grab grab(main.m_hWnd);
        ASSERT_TRUE(grab.Valid());
        UserSaveGrabForPeople(main.m_hWnd, ("wizard_connection_" + std::to_string(combination) + ".bmp").c_str());
        // The grab covers the whole frame, while the picture's place is fixed within the page, so
        // the page's own offset is added to each edge.
        CRect page = PlaceIn(main.m_hWnd, pages.connectDevice.m_hWnd);
        connections.push_back(
            Cut(grab, CRect(page.left + 12, page.top + 81, page.left + 12 + 735, page.top + 81 + 390)));
        // Comparing with the earlier cuts alone covers all 28 pairs. The area is 735 * 390 =
        // 286650 pixels, so 0.02 asks for more than 5733 that plainly differ.
        for (int earlier = 0; earlier < combination; ++earlier)
            EXPECT_GT(DifferingShare(connections[earlier], connections.back()), 0.02)
                << earlier << " and " << combination;
    }
}

TEST_F(ProgramTest, TheSettingButtonsShowTheirSignsAndPagesThatNameHardwareShowIt) {
    InstallDrives(1);
    ASSERT_NO_FATAL_FAILURE(Open());
    Show(IDD_RECORD_SETTING);
    testing_support::Grab grab(main.m_hWnd);
    ASSERT_TRUE(grab.Valid());
    // Counts the pixels of a window that satisfy the given test on red, green and blue. It reads
    // the one grab taken above, so it holds just for windows of the page shown then.
    auto count = [&](HWND window, auto is) {
        int n = 0;
        for (COLORREF c : Cut(grab, PlaceIn(main.m_hWnd, window))) n += is(GetRValue(c), GetGValue(c), GetBValue(c));
        return n;
    };
    // The settings button carries a white gear, the folder button a yellow folder.
    EXPECT_GT(count(pages.recordSetting.GetDlgItem(IDC_RS_DVD_SETTING)->m_hWnd,
                    [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; }),
              100);
    EXPECT_GT(count(pages.recordSetting.GetDlgItem(IDC_RS_BROWSE)->m_hWnd,
                    [](int r, int g, int b) { return r > 200 && g > 140 && b < 120; }),
              40);

    // Pages that name hardware show it: page 129 above "USB 2.0 Capture Device" and "PCI
    // Capture Card", page 140 above "Internal DVD Writer" and "External DVD Writer", page 130
    // left of its text. The page's own ground is a gradient down the page: a drawn pixel is
    // one plainly unlike the ground at the page's left edge in its row.
    struct Place {
        UINT page;
        CRect box;  // page coordinates
    } places[] = {{IDD_SELECT_CAPTURE_DEVICE, {100, 350, 310, 465}},
                  {IDD_SELECT_CAPTURE_DEVICE, {421, 350, 651, 465}},
                  {IDD_NO_WRITER, {100, 300, 317, 425}},
                  {IDD_NO_WRITER, {385, 300, 634, 425}},
                  {IDD_INSERT_DISC, {40, 150, 290, 430}}};
    for (const Place& p : places) {
        // The pages are jumped to regardless of the state that normally leads there; the page for
        // no writer is shown although a drive is installed.
        Show(p.page);
        CWizardPageDialog* page = main.GetCurrentPage();
        ASSERT_TRUE(page);
        testing_support::Grab shown(main.m_hWnd);
        ASSERT_TRUE(shown.Valid());
        UserSaveGrabForPeople(main.m_hWnd, ("wizard_pictures_" + std::to_string(p.page) + ".bmp").c_str());
        const CRect at = PlaceIn(main.m_hWnd, page->m_hWnd);
        int drawn = 0;
        for (int y = p.box.top; y < p.box.bottom; ++y) {
            // The sample lies 8 pixels in from the page's edge, left of all the boxes, so it meets
            // the ground and not a picture.
            const COLORREF ground = shown.At(at.left + 8, at.top + y);
            for (int x = p.box.left; x < p.box.right; ++x) {
                const COLORREF c = shown.At(at.left + x, at.top + y);
                drawn += std::abs(GetRValue(c) - GetRValue(ground)) + std::abs(GetGValue(c) - GetGValue(ground)) +
                             std::abs(GetBValue(c) - GetBValue(ground)) >
                         60;
            }
        }
        // At least a tenth of the box must be drawn. For the first one, 210 by 115 pixels, that
        // means more than 2415.
        EXPECT_GT(drawn, p.box.Width() * p.box.Height() / 10) << p.page << " at " << p.box.left;
    }
}

// The title of every page is drawn in black, without a background of its own, over the
// page's picture: each pixel of the picture behind it is light enough for black to read.
TEST_F(ProgramTest, EveryPageTitleStandsOnAGroundItReadsOn) {
    InstallDrives(1);
    ASSERT_NO_FATAL_FAILURE(Open());
    for (CWizardPageDialog* page : AllPages()) {
        // The title's place and the picture are read from the page itself, so its window is
        // enough. Showing the video test page would build the capture graph as well.
        ASSERT_NO_FATAL_FAILURE(Make(*page));
        CWnd* title = page->GetDlgItem(IDC_PAGE_TITLE);
        ASSERT_TRUE(title) << page->GetDialogId();
        const CRect at = PlaceIn(page->m_hWnd, title->m_hWnd);
        int width = 0, height = 0;
        const std::vector<uint32_t> picture =
            testing_support::BitmapPixels(static_cast<HBITMAP>(page->GetBackground().m_hObject), &width, &height);
        // The title's rectangle is in page coordinates and is used as an index into the picture.
        // That holds just if the picture is as wide as the page and not stretched.
        ASSERT_EQ(width, CWizardPageDialog::kWidth) << page->GetDialogId();
        // 21 is the highest contrast ratio there is, that of white against black, so each real
        // pixel can just lower the minimum.
        double least = 21;
        // The rectangle is cut to the picture, since a control may reach beyond it and the index
        // would then run out of the vector.
        for (int y = std::max<LONG>(0, at.top); y < std::min<LONG>(height, at.bottom); ++y)
            for (int x = std::max<LONG>(0, at.left); x < std::min<LONG>(width, at.right); ++x) {
                const uint32_t p = picture[static_cast<size_t>(y) * width + x];
                // The picture's pixels hold red in the high byte and blue in the low one, while a
                // COLORREF is the other way round, so the channels are taken apart and put
                // together again.
                least = std::min(least, testing_support::ContrastRatio(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF),
                                                                       RGB(0, 0, 0)));
            }
        // 7 is the enhanced WCAG contrast level for body text. The ratio is (L + 0.05) / 0.05
        // against black, so the darkest pixel behind the title needs a relative luminance of at
        // least 0.30.
        EXPECT_GE(least, 7.0) << "title of page " << page->GetDialogId();
    }
}

// The frame's buttons carry white captions (light grey while disabled), the record page's
// black ones (Record's red when lit or pressed; light grey while disabled; Stop, on the
// same strip, takes Record's place while recording): each must read on the face it is
// drawn on, at rest as body text, in the other looks as large text.
TEST_F(ProgramTest, EveryButtonCaptionReadsInEveryLook) {
    InstallDrives(1);
    ASSERT_NO_FATAL_FAILURE(Open());
    Show(IDD_RECORD_BURN);
    UserSaveGrabForPeople(main.m_hWnd, "wizard_page_132.bmp");
    using testing_support::ButtonLook;
    const struct {
        ButtonLook look;
        // The limits are the WCAG minimum levels, 4.5 for body text and 3 for large text.
        double least;
    } looks[] = {{ButtonLook::Normal, 4.5}, {ButtonLook::Lit, 3}, {ButtonLook::Pressed, 3}, {ButtonLook::Disabled, 3}};
    const struct {
        CWnd* parent;
        int id;
    } buttons[] = {{&main, IDC_WIZARD_BACK},
                   {&main, IDC_WIZARD_FINISH},  // in Next's place, on Next's strip
                   {&main, IDC_WIZARD_CANCEL},
                   {&pages.recordBurn, IDC_RB_RECORD}};
    for (const auto& b : buttons) {
        // FromHandlePermanent gives just an object that is really attached to the window, never a
        // temporary CWnd, which the cast would wrongly treat as a skin button. A null result is
        // caught by the check that follows.
        auto* button = static_cast<CSkinButton*>(CWnd::FromHandlePermanent(::GetDlgItem(b.parent->m_hWnd, b.id)));
        ASSERT_TRUE(button && button->IsLoaded()) << b.id;
        for (const auto& l : looks)
            EXPECT_GE(testing_support::CaptionContrastIn(*button, l.look), l.least)
                << "button " << b.id << ", " << testing_support::LookName(l.look);
    }
}

TEST_F(ProgramTest, WithoutAnAnalogDeviceOnlyBackAndFinishLeadOn) {
    // Only the test tone is listed: the built-in video devices are switched off.
    winmm_test::SetDword(winmm_test::CreateKey("SOFTWARE\\kavrion\\KV Lumetra\\SimulatedDevices"), "BuiltIn", 0);
    // Registering comes after the switch is written and before the wizard looks for devices, so
    // the search on going on sees the reduced list.
    dshow::RegisterCaptureDevices();
    InstallDrives(1);
    ASSERT_NO_FATAL_FAILURE(Open());
    Show(IDD_CONNECT_DEVICE);
    main.GoNext();
    // With a capture device in the machine the wizard would rightly go to the list page, so there
    // is nothing to test here.
    if (g_captureDeviceCount != 0) GTEST_SKIP() << "a real capture device is present";
    ASSERT_EQ(Current(), static_cast<UINT>(IDD_NO_CAPTURE_DEVICE));
    EXPECT_TRUE(IsEnabled(main, IDC_WIZARD_BACK));
    EXPECT_FALSE(IsEnabled(main, IDC_WIZARD_NEXT));
    EXPECT_TRUE(IsEnabled(main, IDC_WIZARD_FINISH));
    EXPECT_FALSE(IsEnabled(main, IDC_WIZARD_CANCEL));
    UserSaveGrabForPeople(main.m_hWnd, "wizard_page_141.bmp");
    main.GoBack();
    EXPECT_EQ(Current(), static_cast<UINT>(IDD_CONNECT_DEVICE));
}

// --- Test pages --------------------------------------------------------------------

TEST(TestPages, PreviewSizeByLineFamilyAndResolution) {
    // Family 1 has heights of 240 and 480, family 2 of 288 and 576, but family 2 at resolution 1
    // is 640 by 480. A resolution outside 0 to 2 gives 720 by 480 for either family, as 2/3 and
    // 1/-1 show.
    struct Case {
        int family, resolution, width, height;
    } cases[] = {{1, 0, 352, 240}, {1, 1, 352, 480}, {1, 2, 720, 480}, {2, 0, 352, 288},
                 {2, 1, 640, 480}, {2, 2, 720, 576}, {2, 3, 720, 480}, {1, -1, 720, 480}};
    for (const Case& c : cases) {
        const CaptureSize size = PreviewCaptureSize(c.family, c.resolution);
        EXPECT_EQ(size.width, c.width) << c.family << "/" << c.resolution;
        EXPECT_EQ(size.height, c.height) << c.family << "/" << c.resolution;
    }
}

TEST(TestPages, TheSoundDecidesThePageAfterTheVideoAndBackFromTheSettings) {
    const DWORD both = kMixerHasSpeakers | kMixerHasWaveInput;
    // The last argument of PageForSound is the page to take when no sound test is needed: the
    // settings on the way forward, the video test on the way back. Sound that comes with the video
    // or over USB, by name in any case or by flag, skips the test. Otherwise speakers and wave
    // input together lead to the first audio page, anything less to the second.
    struct Case {
        const char* what;
        BOOL deviceAudio;
        const char* name;
        DWORD flags;
        UINT next, back;
    } cases[] = {
        {"sound with the video", TRUE, "Card", both, IDD_RECORD_SETTING, IDD_VIDEO_TEST},
        {"USB audio by name", FALSE, "Realtek usb Audio", both, IDD_RECORD_SETTING, IDD_VIDEO_TEST},
        {"USB audio by flag", FALSE, "Card", both | kMixerUsbAudio, IDD_RECORD_SETTING, IDD_VIDEO_TEST},
        {"speakers and wave input", FALSE, "Card", both, IDD_AUDIO_TEST, IDD_AUDIO_TEST},
        {"wave input only", FALSE, "Card", kMixerHasWaveInput, IDD_AUDIO_TEST2, IDD_AUDIO_TEST2},
        {"unknown device", FALSE, "Card", 0, IDD_AUDIO_TEST2, IDD_AUDIO_TEST2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageForSound(c.deviceAudio, c.name, c.flags, IDD_RECORD_SETTING), c.next) << c.what;
        EXPECT_EQ(PageForSound(c.deviceAudio, c.name, c.flags, IDD_VIDEO_TEST), c.back) << c.what;
    }
}

TEST_F(ProgramTest, ASignalOnlyOnSVideoSwitchesTheCableAndClearsTheQuestion) {
    ASSERT_NO_FATAL_FAILURE(OpenVideoTest(0, 1));
    // The graph must stand before the routing is looked at, since without it the input type would
    // say nothing about the switch.
    ASSERT_TRUE(g_captureEngine.m_graphBuilt);
    EXPECT_EQ(g_inputCable, 2);
    // The routed types are DirectShow's physical connectors, 2 for composite video and 3 for
    // S-Video, so they lie one above the cable numbers.
    EXPECT_EQ(g_captureEngine.GetRoutedInputType(), 3);
    EXPECT_EQ(pages.videoTest.IsDlgButtonChecked(IDC_VT_SVIDEO), BST_CHECKED);
    EXPECT_EQ(pages.videoTest.IsDlgButtonChecked(IDC_SHOW_MESSAGE_BOX), BST_UNCHECKED);
    EXPECT_TRUE(IsEnabled(main, IDC_WIZARD_NEXT));
    UserSaveGrabForPeople(main.m_hWnd, "wizard_page_131.bmp");
    // Unchecked, Next asks nothing; the pattern brings its own sound, so the settings follow.
    main.GoNext();
    EXPECT_EQ(Current(), static_cast<UINT>(IDD_RECORD_SETTING));
    // Starting from 0, which is no cable, makes a value that was never written fail the
    // comparison.
    DWORD cable = 0;
    ReadRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "InputCable", &cable, kNoDwordDefault);
    EXPECT_EQ(cable, 2u);
}

TEST_F(ProgramTest, NoSignalAnywhereKeepsTheCableAndTheQuestionWhichNoKeepsThePage) {
    ASSERT_NO_FATAL_FAILURE(OpenVideoTest(0, 0));
    EXPECT_EQ(g_inputCable, 1);
    EXPECT_EQ(g_captureEngine.GetRoutedInputType(), 2);
    EXPECT_EQ(pages.videoTest.IsDlgButtonChecked(IDC_SHOW_MESSAGE_BOX), BST_CHECKED);
    // The answer is set up before going on, because the question holds up GoNext until it is
    // answered. IDCANCEL is the No, and IDOK further down is the Yes that lets the wizard move.
    AnswerDialogWhenShown(IDC_CS_QUESTION, IDCANCEL);
    main.GoNext();
    EXPECT_EQ(Current(), static_cast<UINT>(IDD_VIDEO_TEST)) << "No keeps the page";
    AnswerDialogWhenShown(IDC_CS_QUESTION, IDOK);
    main.GoNext();
    EXPECT_EQ(Current(), static_cast<UINT>(IDD_RECORD_SETTING));
}

TEST_F(ProgramTest, ADeviceWithoutACrossbarCannotBeUsed) {
    InstallDrives(1);
    ASSERT_NO_FATAL_FAILURE(Open());
    lstrcpyn(g_videoDeviceName, "Lumetra Test DV Camcorder", kWizardNameChars);
    lstrcpyn(g_audioDeviceName, kTone, kWizardNameChars);
    // Boxes shown while the wizard opened are taken away first, so the list compared below holds
    // what showing this page brought up.
    UserTakeShownMessageBoxes();
    Show(IDD_VIDEO_TEST);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"This device cannot be used."});
    EXPECT_FALSE(g_captureEngine.m_graphBuilt);
    EXPECT_FALSE(IsEnabled(main, IDC_WIZARD_NEXT));
    EXPECT_TRUE(IsEnabled(main, IDC_WIZARD_BACK));
    // The handler is called directly because the disabled button alone would not prove it refuses.
    // -1 keeps the page, where a page that lets go returns the id of the next one.
    EXPECT_EQ(pages.videoTest.OnWizardNext(), -1);
}

TEST_F(ProgramTest, TheAudioPagesListTheLinesAndRememberTheSource) {
    InstallDrives(1);
    ASSERT_NO_FATAL_FAILURE(Open());
    lstrcpyn(g_audioDeviceName, kTone, kWizardNameChars);
    ASSERT_TRUE(g_soundCardManager.SelectRecordingDevice(0, kTone));
    struct Case {
        UINT page;
        const char* remembered;  // AudioSource, or nullptr
    } cases[] = {{IDD_AUDIO_TEST, nullptr}, {IDD_AUDIO_TEST, "MICROPHONE"}, {IDD_AUDIO_TEST2, nullptr}};
    for (const Case& c : cases) {
        // This clears what the last case stored, including its audio source, so the remembered
        // source is written after it. It must also be there before Show, which is when the page
        // picks its line.
        ClearRegistryKey(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY);
        winmm_test::Configure(true, {});
        g_soundCardManager.SelectRecordingDevice(0, kTone);
        if (c.remembered) WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AudioSource", c.remembered);
        CAudioTestPage& page = c.page == IDD_AUDIO_TEST ? pages.audioTest : pages.audioTest2;
        Show(c.page);
        std::vector<std::string> listed;
        for (const auto& line : page.Lines()) {
            // The texts are copied out at once, because ListLines below rebuilds the list and the
            // line windows read here need not outlive that.
            CString text;
            line->GetWindowText(text);
            listed.push_back(static_cast<const char*>(text));
        }
        EXPECT_EQ(listed, page.ListLines()) << "returning rebuilds the list";
        ASSERT_FALSE(listed.empty());
        const int checked = page.CheckedLine();
        if (c.remembered) {
            // The remembered source is in capitals on purpose: it has to select its line without
            // regard to case. With nothing remembered the first line is checked.
            EXPECT_EQ(lstrcmpi(listed[checked].c_str(), c.remembered), 0);
        } else {
            EXPECT_EQ(checked, 0);
        }
        UserSaveGrabForPeople(main.m_hWnd, ("wizard_page_" + std::to_string(c.page) + ".bmp").c_str());
        // With the box checked, leaving the page would ask about the sound first. Unchecked, the
        // handler returns the next page at once and also stores the choice not to be asked.
        page.CheckDlgButton(IDC_SHOW_MESSAGE_BOX, BST_UNCHECKED);
        EXPECT_EQ(page.OnWizardNext(), IDD_RECORD_SETTING) << "no question without the check";
        // What is stored is the line's own text, so "MICROPHONE" is replaced by the spelling of
        // the list.
        EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, "AudioSource"), listed[checked]);
        EXPECT_FALSE(g_showAudioCheck);
    }
}

// --- Record setting ----------------------------------------------------------------

TEST(RecordSetting, OptionTextsByLayer) {
    // The second argument is the dual-layer flag, which doubles the time and leaves the quality
    // wording alone: option 0 gives one hour without it and two with it.
    EXPECT_STREQ(QualityOptionText(0, FALSE), "Recording Time [ 01 : 00 :00 ]             ( Best Quality )");
    EXPECT_STREQ(QualityOptionText(1, FALSE), "Recording Time [ 01 : 30 :00 ]             ( Good Quality )");
    EXPECT_STREQ(QualityOptionText(2, TRUE), "Recording Time [ 04 : 00 :00 ]             ( Normal Quality )");
    EXPECT_STREQ(QualityOptionText(0, TRUE), "Recording Time [ 02 : 00 :00 ]             ( Best Quality )");
}

TEST_F(ProgramTest, TheDvdSettingWarnsWhenTheProcessorIsRatedTooSlow) {
    // Low, middle and high need ratings of 0, 1 and 2, and the warning comes when the rating is
    // below that. Rating 1 passes the middle choice but is warned at the high one.
    struct Case {
        int rating, button;
        bool warned;
    } cases[] = {{0, IDC_DS_MIDDLE, true},  {0, IDC_DS_HIGH, true},  {1, IDC_DS_MIDDLE, false}, {1, IDC_DS_HIGH, true},
                 {2, IDC_DS_MIDDLE, false}, {2, IDC_DS_HIGH, false}, {0, IDC_DS_LOW, false}};
    for (const Case& c : cases) {
        CWizardDvdSettingDialog dialog;
        // Both fields are set before Create, because the dialog composes its texts while
        // initialising. Line family 2 is what makes the high choice read 576 lines.
        dialog.m_cpuRating = c.rating;
        dialog.m_lineFamily = 2;
        ASSERT_TRUE(dialog.Create(IDD_DVD_SETTING));
        CString text;
        dialog.GetDlgItemText(IDC_DS_HIGH, text);
        EXPECT_STREQ(text, "720 * 576 \n\nCPU Power: Intel P-IV 2.5GHz equivalent or higher ");
        UserTakeShownMessageBoxes();
        // CheckDlgButton changes the button without telling the dialog, so the click message is
        // sent by hand to run the handler. Doing the check first gives the handler the state it
        // would find after a real click.
        dialog.CheckDlgButton(c.button, BST_CHECKED);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
        const auto boxes = UserTakeShownMessageBoxes();
        EXPECT_EQ(boxes.size(), c.warned ? 1u : 0u) << c.rating << "/" << c.button;
        if (c.warned) {
            EXPECT_EQ(boxes[0].text.substr(0, 40), "Your CPU is not fast enough for the curr");
        }
        // This moves the buttons' state into m_resolution. The warning is advice and doesn't undo
        // the choice, so the chosen value is expected with or without it.
        dialog.UpdateData(TRUE);
        EXPECT_EQ(dialog.m_resolution, c.button == IDC_DS_LOW      ? 0
                                       : c.button == IDC_DS_MIDDLE ? 1
                                                                   : 2)
            << "the choice stays";
        dialog.DestroyWindow();
    }
}

TEST_F(ProgramTest, TheWorkFolderIsChosenThroughTheChooserAndMustBeWritable) {
    InstallDrives(1);
    ASSERT_NO_FATAL_FAILURE(Open());
    // The layer is set before the page is shown, since the option texts are made from it then.
    g_dualLayer = TRUE;
    Show(IDD_RECORD_SETTING);
    CString option;
    pages.recordSetting.GetDlgItemText(IDC_RS_NORMAL, option);
    EXPECT_STREQ(option, QualityOptionText(2, TRUE));
    UserSaveGrabForPeople(main.m_hWnd, "wizard_page_136.bmp");
    const std::string chosen = tmp.file("work");
    std::filesystem::create_directories(chosen);
    // The cases build on each other. The third one is refused, so its expected folder is still the
    // one the second case settled. /proc/sys exists but can't be written to even as an existing
    // folder, which brings the refusal and no question about creating it.
    struct Case {
        std::string typed;
        std::string folder;  // g_tempFolder afterwards
        std::vector<std::string> boxes;
    } cases[] = {
        {chosen, chosen + "/", {}},
        {tmp.file("other") + "/", tmp.file("other") + "/", {}},  // missing: created after Yes
        {"/proc/sys", tmp.file("other") + "/", {"/proc/sys/\nYou do not have permissions to save in this directory."}},
    };
    for (const Case& c : cases) {
        UserTakeShownMessageBoxes();
        // The answers are queued before the call, because the chooser and the questions run inside
        // it and nothing could reply to them afterwards.
        UserQueueMessageBoxAnswer(IDYES);
        UserQueueFolderChooserType(c.typed.c_str());
        UserQueueFolderChooserOk();
        pages.recordSetting.OnBrowseTempFolder();
        // The global and the stored value must agree after each case, so a refused folder may
        // change neither of them.
        EXPECT_EQ(std::string(g_tempFolder), c.folder) << c.typed;
        EXPECT_EQ(RegString(HKEY_CURRENT_USER, "TempFolder"), c.folder) << c.typed;
        std::vector<std::string> shown = BoxTexts();
        // The question before creating a missing folder is no part of the outcome.
        std::erase_if(shown, [](const std::string& text) { return text.find("does not exit") != std::string::npos; });
        EXPECT_EQ(shown, c.boxes) << c.typed;
    }
    CString shownFolder;
    pages.recordSetting.GetDlgItemText(IDC_RS_FOLDER, shownFolder);
    EXPECT_EQ(std::string(shownFolder), tmp.file("other") + "/") << "a refused folder leaves the box as it was";
}

}  // namespace
