// The whole road: the record page in a frame records the built-in test pattern and tone,
// is stopped (Yes, Yes), and the real multiplexer, authoring and image libraries and the
// burner make a disc on a simulated drive, which is read back sector by sector and
// checked with lsdvd and dvdunauthor. A medium error and a broken stream end as failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "dshow/devices.h"
#include "job_test/disc_road.h"
#include "record_fakes.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"
#include "winmm_test/mixers.h"
#include "wizard/record_burn_page.h"
#include "wizard/wizard_globals.h"
#include "wizard_fixture.h"

using namespace wizard_test;

namespace {

const char* const kPattern = "Lumetra Test Pattern Capture";
const char* const kTone = "Lumetra Test Tone Audio";

// One run's medium and settings. The pal flag selects both the capture standard and the picture
// height expected on the disc, 576 lines for PAL and 480 for NTSC.
struct Road {
    scsi::SimMedium medium;
    BOOL dualLayer;
    BOOL pal;
};

class RoadTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        RegisterFilterModules();
        dshow::RegisterCaptureDevices();
        winmm_test::Configure(true, {});
        RegisterFrameLayout();
        // Nobody is there to press a button, so boxes are answered automatically; taking the shown
        // ones here keeps an earlier test's boxes out of this test's counts.
        UserSetMessageBoxAutoAnswer(TRUE);
        UserTakeShownMessageBoxes();
        job_test::UseSimulatedDrivesOnly();
        work = tmp.path() + "/work/";
        std::filesystem::create_directories(work);
    }
    // Runs even when Prepare stopped halfway, hence the handle checks. The page is cleaned up
    // before its frame goes, and the capture engine is closed before the preview window it was
    // opened on is destroyed.
    void TearDown() override {
        if (page.m_hWnd) page.CleanUp();
        if (frame.m_hWnd) frame.DestroyWindow();
        g_captureEngine.Close();
        if (previewWnd) DestroyWindow(previewWnd);
        g_burner.Uninitialize();
        job_test::RestoreBurnerDefaults();
        CoUninitialize();
    }

    // The wizard as the pages before this one leave it: a writer chosen, the devices open
    // and previewing, the record page shown in the frame.
    void Prepare(const Road& road) {
        // The simulated drive has to be in place before the burner initializes, because drive 0 is
        // then chosen from what it found.
        drive = job_test::InstallDrive(tmp.file("disc.img"), road.medium);
        ASSERT_EQ(g_burner.Initialize(), 1);
        g_burner.SetBurnMode(4);
        ASSERT_EQ(g_burner.ChooseDrive(0), 1);
        ResetWizardSettings();
        g_appTitle = "Lumetra Wizard";
        g_tempFolder = work.c_str();
        g_quality = 2;
        g_resolution = 2;  // full-size pictures
        g_dualLayer = road.dualLayer;
        g_lineFamily = road.pal ? 2 : 1;
        // The video test page's window shows the preview until the record page takes it.
        previewWnd = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(g_captureEngine.Open(previewWnd, nullptr, kPattern, kTone,
                                         road.pal ? AnalogVideo_PAL_B : AnalogVideo_NTSC_M, FALSE, TRUE));
        int w = 720, h = road.pal ? 576 : 480;
        g_captureEngine.SetCaptureSize(&w, &h, FALSE);
        ASSERT_TRUE(g_captureEngine.RouteInputType(2));
        ASSERT_TRUE(g_captureEngine.StartPreview());
        RecordBurnServices services = DefaultRecordBurnServices();
        // With manual timers the page's ticks come from DriveRecordPage, so the test decides when
        // each step runs. The services are handed over before the frame creates and shows the
        // page.
        services.manualTimers = TRUE;
        page.SetServices(services);
        page.SetStepCaption("Step 5.");
        frame.AddPage(&page, IDD_RECORD_BURN);
        ASSERT_TRUE(frame.Create(kFrameLayoutId));
        frame.ShowWindow(SW_SHOW);
        ASSERT_TRUE(frame.ShowPage(&page));
        Grab("idle");
    }

    // Returns false when the time runs out. Observe runs after each pump and each tick, before the
    // condition is tested again, so the state that ends the wait is noted too.
    bool Drive(const std::function<bool()>& done, int seconds) {
        return DriveRecordPage(page, done, seconds, [this] { Observe(); });
    }

    // Notes the page's state and keeps a picture of each of its button states.
    void Observe() {
        seen.insert(page.m_state);
        if (page.m_hWnd && frame.IsWindowVisible()) Grab("state_" + std::to_string(page.m_uiState));
    }

    void Grab(const std::string& name) {
        // The insert succeeds only for a new name, so each state is pictured once per test, at its
        // first sighting.
        if (grabbed.insert(name).second) UserSaveGrabForPeople(frame.m_hWnd, ("record_page_" + name + ".bmp").c_str());
    }

    // Records a few seconds and stops with Yes, Yes.
    void RecordAndStop(int seconds) {
        page.OnRecord();
        ASSERT_EQ(page.m_state, RB_RECORDING);
        seen.insert(page.m_state);
        // The limit is real time with 30 seconds to spare: for 4 recorded seconds the wait may
        // last 34.
        Drive([&] { return page.m_elapsed >= seconds; }, seconds + 30);
        // Boxes shown while recording are dropped, so the count of two below covers OnStop alone.
        // Both answers must be queued beforehand, since the boxes open and close inside that call.
        UserTakeShownMessageBoxes();
        UserQueueMessageBoxAnswer(IDYES);
        UserQueueMessageBoxAnswer(IDYES);
        // Copied as a string so that the path can still be checked after the page has removed the
        // folder.
        folder = static_cast<const char*>(page.m_workFolder);
        page.OnStop();
        ASSERT_EQ(page.m_state, RB_CREATING_DVD);
        ASSERT_EQ(UserTakeShownMessageBoxes().size(), 2u);
    }

    HWND previewWnd = nullptr;
    std::string work, folder;
    std::shared_ptr<scsi::SimulatedDrive> drive;
    // A set keeps which states occurred, not their order or how often.
    std::set<int> seen;
    std::set<std::string> grabbed;
    TestFrame frame;
    CRecordBurnPage page;
};

class RoadOverMedia : public RoadTest, public ::testing::WithParamInterface<Road> {};

TEST_P(RoadOverMedia, RecordsToABurnedDiscThatReadsBackAsOneTitle) {
    const Road road = GetParam();
    ASSERT_NO_FATAL_FAILURE(Prepare(road));
    ASSERT_NO_FATAL_FAILURE(RecordAndStop(4));
    // Kept before the burn is driven, to be compared with the length of the title on the disc.
    const int recorded = page.m_elapsed;
    ASSERT_TRUE(Drive([&] { return page.m_state == RB_IDLE; }, 300)) << "state " << page.m_state;
    // The sets must match exactly, so a skipped phase fails the test just as an unexpected extra
    // state does.
    EXPECT_EQ(seen, (std::set<int>{RB_RECORDING, RB_CREATING_DVD, RB_GETTING_READY, RB_BURNING, RB_LEAD_OUT, RB_IDLE}));
    auto boxes = UserTakeShownMessageBoxes();
    // RecordAndStop already took its two questions, leaving only the closing message.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Burning complete.");
    EXPECT_EQ(boxes[0].caption, "Lumetra Wizard");
    EXPECT_TRUE(drive->TrayOpen()) << "the disc is ejected";
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the work folder is gone";
    EXPECT_EQ(CountEntries(work), 0);
    EXPECT_EQ(page.m_uiState, 11);

    // The disc, read back with READ(10).
    const unsigned long sectors = g_burner.GetBlocksWritten();
    ASSERT_GT(sectors, 0ul);
    // The finished burn left the tray open, so the disc is loaded again before it can be read.
    ASSERT_EQ(g_burner.LoadMedium(), 1);
    const std::string back = tmp.file("back.iso");
    ASSERT_TRUE(job_test::ExtractDisc(g_burner, back, sectors));
    auto dvd = job_test::ReadDvd(back);
    EXPECT_EQ(dvd.titles, 1);
    EXPECT_EQ(dvd.label, std::string(page.m_volumeLabel));
    // A recording stopped at 4 seconds passes with a title of 2.5 to 5.5 seconds.
    EXPECT_NEAR(dvd.seconds, recorded, 1.5);
    EXPECT_EQ(dvd.width, 720);
    EXPECT_EQ(dvd.height, road.pal ? 576 : 480);
    EXPECT_EQ(dvd.videoFormat, road.pal ? "PAL" : "NTSC");
    EXPECT_EQ(dvd.audioFormat, "mpeg1") << "MPEG audio";
    EXPECT_NE(job_test::Unauthor(back, tmp.file("unauthored")).find("jump title 1;"), std::string::npos);
}

// PAL is covered by the DVD-R run and two layers by the DVD+R DL run; the others are single-layer
// NTSC.
INSTANTIATE_TEST_SUITE_P(Media, RoadOverMedia,
                         ::testing::Values(Road{scsi::SimMedium::DvdPlusR, FALSE, FALSE},
                                           Road{scsi::SimMedium::DvdR, FALSE, TRUE},
                                           Road{scsi::SimMedium::DvdPlusRw, FALSE, FALSE},
                                           Road{scsi::SimMedium::DvdPlusRDl, TRUE, FALSE}));

TEST_F(RoadTest, AMediumErrorEndsAsAFailedBurnWithItsSense) {
    ASSERT_NO_FATAL_FAILURE(Prepare({scsi::SimMedium::DvdPlusR, FALSE, FALSE}));
    scsi::SimFault fault;
    fault.opcode = 0x2A;  // WRITE(10)
    fault.skip = 3;
    // Sense key 3 is SCSI's medium error, and 0C/00 its write error.
    fault.key = 3, fault.asc = 0x0C, fault.ascq = 0;
    drive->AddFault(fault);
    ASSERT_NO_FATAL_FAILURE(RecordAndStop(3));
    ASSERT_TRUE(Drive([&] { return page.m_state == RB_IDLE; }, 300)) << "state " << page.m_state;
    auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The codes are printed in hexadecimal, padded to two places, so 0x0C appears as " c".
    EXPECT_EQ(boxes[0].text, "Burning failed.\nError Code : SenseKey( 3), ASC( c), ASCQ( 0)");
    EXPECT_TRUE(drive->TrayOpen());
    EXPECT_EQ(CountEntries(work), 0);
}

TEST_F(RoadTest, ABrokenStreamFailsWithoutAHang) {
    ASSERT_NO_FATAL_FAILURE(Prepare({scsi::SimMedium::DvdPlusR, FALSE, FALSE}));
    ASSERT_NO_FATAL_FAILURE(RecordAndStop(2));
    // The video stream is spoiled before the multiplexer reads it.
    const std::string video = folder + static_cast<const char*>(page.m_recordName) + ".mpv";
    // No message is pumped and no timer ticked between OnStop and this write. The repeated byte
    // 0x5A never forms the 00 00 01 prefix of an MPEG start code.
    testing_support::TempDir::WriteFile(video, std::string(200000, '\x5a'));
    ASSERT_TRUE(Drive([&] { return page.m_state == RB_IDLE; }, 120)) << "state " << page.m_state;
    auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Unlike the medium error, this failure comes before any write command, so the text has no
    // sense codes.
    EXPECT_EQ(boxes[0].text, "Burning failed.");
    EXPECT_EQ(page.m_uiState, 11);
    EXPECT_EQ(CountEntries(work), 0);
    // 0x2A is WRITE(10); its absence from the drive's log shows that the blank disc was not
    // touched.
    for (const scsi::SimLogEntry& e : drive->Log()) EXPECT_NE(e.opcode(), 0x2A) << "nothing was burned";
}

}  // namespace
