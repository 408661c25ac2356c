// Journeys through the whole wizard, offscreen: from the disc to a burned DVD on the
// simulated drive, pressing Next through every page with the built-in test pattern and
// tone, recording a few seconds and stopping (Yes, Yes). The disc is read back and lsdvd
// reads one title of the recorded length, the label and the frame size.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "wizard/wizard_globals.h"
#include "wizard/wizard_main_dialog.h"
#include "wizard_run.h"

using namespace wizard_test;

namespace {

const char* const kPattern = "Lumetra Test Pattern Capture";

struct Journey {
    const char* name;
    scsi::SimMedium medium;
    scsi::SimMediumState state;
    const char* standard;  // InputVideoStandard
    int height;
};

class JourneyTest : public testing_support::TempDirTest, public ::testing::WithParamInterface<Journey> {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        work = tmp.path() + "/work/";
        std::filesystem::create_directories(work);
        StartWizardRun(work);
    }
    void TearDown() override {
        if (main.m_hWnd) main.DestroyWindow();
        EndWizardRun();
        CoUninitialize();
    }

    UINT Current() const {
        CWizardPageDialog* page = main.GetCurrentPage();
        return page ? page->GetDialogId() : 0;
    }
    void Grab(const std::string& what) {
        UserSaveGrabForPeople(main.m_hWnd, ("journey_" + std::string(GetParam().name) + "_" + what + ".bmp").c_str());
    }
    // Presses Next and expects the page it leads to.
    void Next(UINT expected) {
        main.GoNext();
        Pump();
        ASSERT_EQ(Current(), expected);
        Grab(std::to_string(expected));
    }

    std::string work;
    CWizardMainDialog main;
    CWizardPages pages;
};

TEST_P(JourneyTest, FromTheDiscToABurnedDvd) {
    const Journey journey = GetParam();
    const std::string image = tmp.file("disc.img");
    const bool written = journey.state != scsi::SimMediumState::Blank;
    if (written) WriteDescriptors(image, Content::Iso);
    auto drive = std::make_shared<scsi::SimulatedDrive>(image, journey.medium, journey.state);
    if (written) drive->SetRecordedBlocks(2000);
    scsi::InstallSimulatedDrive(drive);
    // Full-size pictures, the chosen standard, the pattern as the video device.
    WriteRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "InputVideoStandard", journey.standard);
    WriteRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "SettingCPU", 1);
    WriteRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "CPUMode", 2);
    WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "VideoDeviceName", kPattern);
    RecordBurnServices services = DefaultRecordBurnServices();
    services.manualTimers = TRUE;
    pages.recordBurn.SetServices(services);
    pages.AddTo(main);
    ASSERT_TRUE(main.Create(IDD_WIZARD_MAIN));
    main.ShowWindow(SW_SHOW);
    Pump();
    ASSERT_EQ(Current(), static_cast<UINT>(IDD_INSERT_DISC));
    Grab("130");

    // A disc that is not blank is erased on Yes.
    if (journey.state != scsi::SimMediumState::Blank) UserQueueMessageBoxAnswer(IDYES);
    ASSERT_NO_FATAL_FAILURE(Next(IDD_SELECT_VIDEO_DEVICE));
    ASSERT_NO_FATAL_FAILURE(Next(IDD_CONNECT_DEVICE));
    ASSERT_NO_FATAL_FAILURE(Next(IDD_SELECT_CAPTURE_DEVICE));
    ASSERT_NO_FATAL_FAILURE(Next(IDD_VIDEO_TEST));
    ASSERT_TRUE(g_captureEngine.m_graphBuilt);
    // Its picture once the preview shows frames.
    PumpUntil([] { return false; }, 1500);
    Grab(std::to_string(IDD_VIDEO_TEST));
    // The pattern carries its own sound: no audio page.
    ASSERT_NO_FATAL_FAILURE(Next(IDD_RECORD_SETTING));
    pages.recordSetting.CheckDlgButton(IDC_RS_BEST, BST_UNCHECKED);
    pages.recordSetting.CheckDlgButton(IDC_RS_NORMAL, BST_CHECKED);
    ASSERT_NO_FATAL_FAILURE(Next(IDD_RECORD_BURN));
    EXPECT_EQ(g_quality, 2);
    EXPECT_EQ(g_resolution, 2);
    EXPECT_FALSE(drive->TrayOpen());

    CRecordBurnPage& page = pages.recordBurn;
    std::set<int> seen;
    auto observe = [&] { seen.insert(page.m_state); };
    page.OnRecord();
    ASSERT_EQ(page.m_state, RB_RECORDING);
    ASSERT_TRUE(DriveRecordPage(
        page, [&] { return page.m_elapsed >= 4; }, 40, observe));
    UserTakeShownMessageBoxes();
    UserQueueMessageBoxAnswer(IDYES);
    UserQueueMessageBoxAnswer(IDYES);
    const int recorded = page.m_elapsed;
    page.OnStop();
    ASSERT_TRUE(DriveRecordPage(
        page, [&] { return page.m_state == RB_IDLE; }, 300, observe))
        << "state " << page.m_state;
    Grab("burned");
    EXPECT_TRUE(seen.count(RB_BURNING));
    const auto boxes = UserTakeShownMessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Burning complete.");
    EXPECT_TRUE(drive->TrayOpen());

    const unsigned long sectors = g_burner.GetBlocksWritten();
    ASSERT_GT(sectors, 0ul);
    ASSERT_EQ(g_burner.LoadMedium(), 1);
    const std::string back = tmp.file("back.iso");
    ASSERT_TRUE(job_test::ExtractDisc(g_burner, back, sectors));
    const job_test::DvdFacts dvd = job_test::ReadDvd(back);
    EXPECT_EQ(dvd.titles, 1);
    EXPECT_EQ(dvd.label, std::string(page.m_volumeLabel));
    EXPECT_NEAR(dvd.seconds, recorded, 1.5);
    EXPECT_EQ(dvd.width, 720);
    EXPECT_EQ(dvd.height, journey.height);
}

INSTANTIATE_TEST_SUITE_P(
    Discs, JourneyTest,
    ::testing::Values(Journey{"ntsc_dvd_plus_r", scsi::SimMedium::DvdPlusR, scsi::SimMediumState::Blank, "NTSC", 480},
                      Journey{"pal_dvd_r", scsi::SimMedium::DvdR, scsi::SimMediumState::Blank, "PAL", 576},
                      Journey{"erased_dvd_plus_rw", scsi::SimMedium::DvdPlusRw, scsi::SimMediumState::Complete, "NTSC",
                              480}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
