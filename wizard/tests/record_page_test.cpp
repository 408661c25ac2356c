// The record-and-burn page with a fake engine, burner, libraries, clock and disk: the job
// table and estimates, progress and remaining time, the button states, the recording's
// state machine, and the pipeline from the end of a recording to the ejected disc.
#include <filesystem>
#include <map>
#include <string>

#include "record_fakes.h"
#include "testing/temp_dir.h"
#include "wizard/record_burn_page.h"
#include "wizard/wizard_globals.h"
#include "wizard_fixture.h"

using namespace wizard_test;

namespace {

constexpr ULONGLONG kPlentyOfSpace = 500ULL << 30;
// 40 MiB is 40960 KB.
constexpr ULONGLONG kDiskFull = 40ULL << 20;  // below 51200 KB

// The parent is created first because some names lie in a subfolder, such as
// VIDEO_TS/VTS_01_1.VOB.
void WriteSmallFile(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testing_support::TempDir::WriteFile(path, "x");
}

// Puts the page in a real frame but keeps time, disk and devices in the test's hands: a test moves
// `now`, fires timers through Tick and scripts the fakes. Real time matters just for the library
// workers, which run on their own threads.
class RecordPageTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        ResetFakes();
        UserSetMessageBoxAutoAnswer(TRUE);
        // Taking the boxes empties the list, so a test does not count those of an earlier one.
        UserTakeShownMessageBoxes();
        RegisterFrameLayout();
        SetTempFolder(tmp.path() + "/");
        ResetWizardSettings();
        g_appTitle = "Lumetra Wizard";
        g_resolution = 1;
        g_lineFamily = 1;
        RecordBurnServices s;
        s.engine = engine;
        s.burner = burner;
        s.libraries = FakeDiscLibraries();
        s.ticks = [this] { return now; };
        // The fixed time makes the names predictable: DVD_120000 for the streams and 20241217_1200
        // for the volume label and the image.
        s.localTime = [](SYSTEMTIME* t) {
            *t = SYSTEMTIME{};
            t->wYear = 2024, t->wMonth = 12, t->wDay = 17, t->wHour = 12, t->wMinute = 0, t->wSecond = 0;
        };
        // The size is filled in even when the answer is FALSE, so a page that ignored the result
        // would see plenty of space and fail the test for unknown space.
        s.freeSpace = [this](const char*, ULONGLONG* bytes) {
            *bytes = freeBytes;
            return spaceKnown;
        };
        s.manualTimers = TRUE;
        // The services go in before the page is added and shown, so the page has the fakes from
        // its first activation.
        page.SetServices(s);
        frame.AddPage(&page, IDD_RECORD_BURN);
        ASSERT_TRUE(frame.Create(kFrameLayoutId));
        ASSERT_TRUE(frame.ShowPage(&page));
    }
    void TearDown() override {
        // A test may end with a fake still blocked until a stop, as the multiplexing one does, so
        // the page cleans up while its window exists. The handle checks cover tests in which the
        // window is already gone.
        if (page.m_hWnd) page.CleanUp();
        if (frame.m_hWnd) frame.DestroyWindow();
    }
    // A test that changes the folder after SetUp calls OnSetActive next, since that is where the
    // page takes it over as its work folder.
    void SetTempFolder(const std::string& folder) {
        std::filesystem::create_directories(folder);
        g_tempFolder = folder.c_str();
    }
    std::vector<ShownMessageBox> Boxes() { return UserTakeShownMessageBoxes(); }
    // Starts a recording with a signal and lets `seconds` of it pass.
    void Record(int seconds) {
        page.OnRecord();
        ASSERT_EQ(page.m_state, RB_RECORDING);
        for (int i = 0; i < seconds; ++i) {
            // The first tick merely starts the clock, so the elapsed time is one less than the
            // number of rounds: 3599 after Record(3600).
            now += 1000;
            page.Tick(TIMER_RECORD_CLOCK);
        }
    }
    // Stops a running recording with Yes, Yes.
    void StopAndGoOn() {
        // Both answers are queued before OnStop because it asks its questions before it returns.
        // The first ends the recording, the second sends it on to the disc.
        UserQueueMessageBoxAnswer(IDYES);
        UserQueueMessageBoxAnswer(IDYES);
        page.OnStop();
        ASSERT_EQ(page.m_state, RB_CREATING_DVD);
        // Besides checking the count this empties the list, so the caller's next Boxes() holds
        // just what the pipeline showed.
        ASSERT_EQ(Boxes().size(), 2u);
    }
    // Ticks the page's running timers, a second of the clock each round, pumping the
    // posted messages, until `done`.
    bool Drive(const std::function<bool()>& done, int rounds = 2000) {
        // The limit turns a pipeline that hangs into a failed test. 300 rounds are 300 seconds of
        // the page's clock but little more than 600 ms of sleep.
        for (int i = 0; i < rounds && !done(); ++i) {
            Pump();
            now += 1000;
            // The recording clock and the signal timer are left out, so driving the pipeline does
            // not lengthen a recording or count a lost signal.
            for (UINT id : {TIMER_START_MUX, TIMER_START_AUTHOR, TIMER_MUX_PROGRESS, TIMER_DOTS, TIMER_START_UDF,
                            TIMER_START_BURN, TIMER_BURN_PROGRESS})
                page.Tick(id);
            // The workers are real threads, and moving the fake clock gives them no time to run.
            // This sleep does.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Delivers what the last round posted, and the condition is then asked once more, so a job
        // that finishes in the final round still counts.
        Pump();
        return done();
    }
    CString Text(int id) {
        CString text;
        page.GetDlgItemText(id, text);
        return text;
    }
    // Record and Stop share one place on the page, so the test goes by the rectangle, (66,273) to
    // (304,315) in client coordinates, and not by visibility.
    BOOL ShownAtRecordPlace(CWnd& button) {
        CRect r;
        button.GetWindowRect(&r);
        page.ScreenToClient(&r);
        return r == CRect(66, 273, 66 + 238, 273 + 42);
    }

    DWORD now = 100000;
    ULONGLONG freeBytes = kPlentyOfSpace;
    BOOL spaceKnown = TRUE;
    // The fixture shares the engine and the burner with the page, so a test can change their
    // answers in the middle of a job and read their counters afterwards.
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<FakeBurner> burner = std::make_shared<FakeBurner>();
    TestFrame frame;
    // Declared last and so destroyed first: the service functions capture the fixture and read its
    // clock and disk, which must outlive the page.
    CRecordBurnPage page;
};

// --- Job table, estimates, progress and buttons ------------------------------------------

TEST_F(RecordPageTest, TheJobFollowsDiscAndQualityAndTheEstimatesTheBurner) {
    // The factors 1024, 829, 633, 719 and 536 are KiB per second of recording: the video rate plus
    // 224000 and 168000 bits, divided by 8 and by 1024. For 8000000 that is 1049000 bytes, or 1024
    // KiB, and 3600 seconds at 1385 kB/s take 2661 seconds. The multiplication comes first, so the
    // division loses less than a second.
    struct Case {
        BOOL dual;
        int quality;
        unsigned short speed;
        int target, rate, burnEstimate;
    } cases[] = {
        {FALSE, 0, 0, 3600, 8000000, 3600 * 1024 / 1385},  // no speed reported: 1385 kB/s
        {FALSE, 1, 5540, 5400, 6400000, 5400 * 829 / 5540},
        {FALSE, 2, 5540, 7200, 4800000, 7200 * 633 / 5540},
        {TRUE, 0, 5540, 7200, 8000000, 7200 * 1024 / 5540},
        {TRUE, 1, 5540, 10800, 5500000, 10800 * 719 / 5540},
        {TRUE, 2, 5540, 14400, 4000000, 14400 * 536 / 5540},
        {FALSE, 3, 5540, 3600, 4800000, 3600 * 633 / 5540},  // out of range keeps the defaults
        {TRUE, -1, 5540, 3600, 4800000, 3600 * 633 / 5540},
    };
    for (const Case& c : cases) {
        g_dualLayer = c.dual;
        g_quality = c.quality;
        burner->writeSpeed = c.speed;
        // The page works out the job when it becomes active, so the settings and the burner's
        // speed must be in place before this call.
        page.OnSetActive();
        EXPECT_EQ(page.m_target, c.target) << c.dual << c.quality;
        EXPECT_EQ(page.m_videoBitRate, c.rate) << c.dual << c.quality;
        EXPECT_EQ(page.m_burnEstimate, c.burnEstimate) << c.dual << c.quality;
        EXPECT_EQ(page.m_authorEstimate, c.target / 5 + 60);
        EXPECT_EQ(page.m_state, RB_IDLE);
        // Until a recording starts, the work folder is the temporary folder itself and not yet a
        // private one.
        EXPECT_STREQ(page.m_workFolder, g_tempFolder);
    }
    EXPECT_EQ(frame.steps, 5);
    EXPECT_TRUE(frame.finishShown);
    EXPECT_EQ(engine->videoWindow, page.GetDlgItem(IDC_RB_VIDEO)->m_hWnd);
    // The image estimate: the bytes of a second (integer eighths) for one second more, plus 700 KiB.
    EXPECT_EQ(page.EstimateImageBytes(59.5), ULONGLONG(600000 + 28000 + 21000) * 60 + 716800);
}

TEST_F(RecordPageTest, ProgressShowsPercentStripAndRemainingTimeByState) {
    // p is the percent shown now, lastP and lastR the previous percent and remaining seconds, e
    // the seconds spent in the state. While the disc is created the base is both estimates, 300,
    // and x is e * 100 / p plus the burn estimate. At 10% after 40 seconds x is 400 + 100 = 500,
    // above the base, so 460 seconds remain. At 50% after 30 seconds x is 160, so the base counts
    // and 270 remain.
    struct Case {
        int state, p, lastP, lastR, e;
        const char *percent, *remaining;
        int strip;
    } cases[] = {
        {RB_IDLE, 42, 0, 77, 0, "42%", "00 : 00 : 00", 42},
        {RB_RECORDING, 5, 0, 0, 0, "05%", "01 : 04 : 50", 8},          // target + both estimates - elapsed
        {RB_CREATING_DVD, 50, 40, 0, 30, "50%", "00 : 04 : 30", 53},   // x below the base: base - e
        {RB_CREATING_DVD, 10, 5, 0, 40, "10%", "00 : 07 : 40", 13},    // x above the base: x - e
        {RB_CREATING_DVD, 50, 50, 120, 9, "50%", "00 : 01 : 59", 53},  // the same p: one second less
        {RB_CREATING_DVD, 50, 50, 50, 9, "50%", "00 : 01 : 40", 53},   // ... but not below the burn estimate
        {RB_CREATING_DVD, 0, 7, 0, 10, "00%", "00 : 18 : 10", 3},      // p below 1 counts as 1
        {RB_BURNING, 30, 20, 0, 10, "30%", "00 : 01 : 30", 33},        // early: the burn estimate - e
        {RB_BURNING, 30, 20, 0, 50, "30%", "00 : 01 : 56", 33},        // ... below a minute: e * 100 / p - e
        {RB_BURNING, 30, 30, 80, 50, "30%", "00 : 01 : 19", 33},
        {RB_BURNING, 30, 30, 40, 50, "30%", "00 : 00 : 39", 33},
        {RB_BURNING, 80, 70, 0, 20, "80%", "00 : 00 : 05", 83},
        {RB_BURNING, 80, 80, 0, 20, "80%", "00 : 00 : 00", 83},  // never below zero
        {RB_LEAD_OUT, 100, 0, 500, 0, "100%", "00 : 00 : 00", 103},
        {42, 10, 0, 321, 0, "10%", "00 : 05 : 21", 13},  // any other state keeps the last
    };
    // For the recording row these give 3600 + 100 + 200 - 10 = 3890 seconds, shown as 01 : 04 :
    // 50.
    page.m_target = 3600;
    page.m_elapsed = 10;
    // Burning at 30% after 50 seconds leaves 50 of the estimate, under a minute, so the measured
    // pace decides: 5000 / 30 = 166, less 50, is 116 seconds. At 80% the pace decides although 80
    // seconds of the estimate are left: 25 - 20 = 5.
    for (const Case& c : cases) {
        page.m_burnEstimate = 100;
        page.m_authorEstimate = 200;
        page.m_state = c.state;
        page.m_lastPercent = c.lastP;
        page.m_lastRemaining = c.lastR;
        // The state must be set before this call and the clock moved after it, or e would not be
        // the time spent in the state.
        page.UpdateStatusText();  // the state's clock starts
        now += static_cast<DWORD>(c.e) * 1000;
        page.ShowProgress(c.p);
        EXPECT_STREQ(Text(IDC_RB_PERCENT), c.percent) << c.state << " " << c.p;
        EXPECT_STREQ(Text(IDC_RB_REMAINING), c.remaining) << c.state << " " << c.p;
        // Outside the idle state the strip stands three above the percent, so 5% gives 8 and the
        // finished disc 103.
        EXPECT_EQ(page.m_progress.GetPos(), c.strip) << c.state << " " << c.p;
    }
}

TEST_F(RecordPageTest, UiStatesShowOneButtonAndEnableTheFramesButtons) {
    // The other tests show where each number belongs: 1 idle, 2 waiting for a signal, 3 recording,
    // 7 creating the disc, 8 burning, 9 lead-out, 10 after a full disk, 11 when the job is over.
    // In 7 and 8 Stop keeps the place but is disabled, and in 9 nothing can be pressed.
    struct Case {
        int state;
        bool stopShown, record, stop, back, cancel, finish;
    } cases[] = {
        {1, false, true, false, true, true, false},    {2, true, false, true, false, false, false},
        {3, true, false, true, false, false, false},   {7, true, false, false, false, false, false},
        {8, true, false, false, false, false, false},  {9, false, false, false, false, false, false},
        {10, false, false, false, false, true, false}, {11, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        page.SetUiState(c.state);
        EXPECT_EQ(ShownAtRecordPlace(page.m_stopButton), c.stopShown) << c.state;
        // Checked as the exact opposite of the line above, so a state that put both buttons or
        // neither in the place would fail.
        EXPECT_EQ(ShownAtRecordPlace(page.m_recordButton), !c.stopShown) << c.state;
        EXPECT_EQ(page.m_recordButton.IsWindowEnabled() != 0, c.record) << c.state;
        EXPECT_EQ(page.m_stopButton.IsWindowEnabled() != 0, c.stop) << c.state;
        EXPECT_EQ(IsEnabled(frame, IDC_WIZARD_BACK) != 0, c.back) << c.state;
        EXPECT_EQ(IsEnabled(frame, IDC_WIZARD_CANCEL) != 0, c.cancel) << c.state;
        EXPECT_EQ(IsEnabled(frame, IDC_WIZARD_FINISH) != 0, c.finish) << c.state;
    }
}

// --- The recording -----------------------------------------------------------------------

TEST_F(RecordPageTest, RecordStartsInAPrivateFolderOfTheTemporaryFolder) {
    g_quality = 1;
    page.OnSetActive();
    page.OnRecord();
    EXPECT_EQ(page.m_state, RB_RECORDING);
    EXPECT_EQ(page.m_uiState, 3);
    EXPECT_TRUE(page.IsTimerRunning(TIMER_RECORD_CLOCK) && page.IsTimerRunning(TIMER_SIGNAL));
    const std::string folder = static_cast<const char*>(page.m_workFolder);
    // rfind from position 0 tests for a prefix. The rest of the folder's name is left open, since
    // the time alone would not keep two recordings of the same second apart.
    EXPECT_EQ(folder.rfind(tmp.path() + "/DVD_120000_", 0), 0u) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The work folder ends with its separator, so file names are simply appended to it.
    EXPECT_EQ(engine->startPath, folder + "DVD_120000.mpg");
    EXPECT_EQ(engine->startResolution, 1);
    EXPECT_EQ(engine->startPal, 0);
    EXPECT_EQ(engine->startQuality, 1);
    EXPECT_EQ(engine->startBitRate, 6400000);
    EXPECT_EQ(engine->startMaxMB, 4000);
    EXPECT_EQ(engine->startLongDvd, 0);
    EXPECT_EQ(engine->startRecordAndBurn, 1);
    EXPECT_STREQ(Text(IDC_RB_STATUS), "Recording...");
}

TEST_F(RecordPageTest, WithoutASignalTheBalloonWaitsAndTheFirstSecondWithOneStarts) {
    engine->signal = FALSE;
    page.OnRecord();
    EXPECT_EQ(engine->starts, 0);
    EXPECT_EQ(page.m_uiState, 2);
    ASSERT_NE(g_signalBalloon, nullptr);
    EXPECT_TRUE(g_signalBalloon->IsWindowVisible());
    UserSaveGrabForPeople(page.m_hWnd, "record_page_waiting.bmp");
    // Two minutes is twice what ends a running recording without a signal, so that limit must not
    // apply while waiting to start.
    for (int i = 0; i < 120; ++i) {  // no limit on the wait
        now += 1000;
        page.Tick(TIMER_SIGNAL);
    }
    EXPECT_EQ(engine->starts, 0);
    engine->signal = TRUE;
    now += 1000;
    page.Tick(TIMER_SIGNAL);
    EXPECT_EQ(engine->starts, 1);
    EXPECT_EQ(page.m_state, RB_RECORDING);
    EXPECT_EQ(g_signalBalloon, nullptr);

    // Stop during a wait goes back to idle.
    page.CleanUp();
    // The first half left a running capture, so engine and page are put back to idle by hand
    // before the second wait.
    engine->capturing = FALSE;
    page.m_state = RB_IDLE;
    engine->signal = FALSE;
    page.OnRecord();
    page.OnStop();
    EXPECT_EQ(page.m_state, RB_IDLE);
    EXPECT_EQ(page.m_uiState, 1);
    EXPECT_EQ(g_signalBalloon, nullptr);
    EXPECT_FALSE(page.IsTimerRunning(TIMER_SIGNAL));
}

TEST_F(RecordPageTest, EarlyStopsAskTwiceAndFollowTheAnswers) {
    // answer124 replies to the question about stopping, answer125 to the one about going on to the
    // disc. A 0 means the second question must not appear, so one box is expected instead of two.
    struct Case {
        int answer124, answer125;
        int state, uiState, stopMpegs, muxStops;
        bool folderKept;
    } cases[] = {
        {IDNO, 0, RB_RECORDING, 3, 0, 0, true},          // the recording goes on
        {IDYES, IDNO, RB_IDLE, 1, 1, 1, false},          // the streams are thrown away
        {IDYES, IDYES, RB_CREATING_DVD, 7, 1, 0, true},  // on to the disc
    };
    for (const Case& c : cases) {
        page.OnSetActive();
        // Each case begins with an idle engine and fresh counters, whatever the case before left
        // behind.
        engine->capturing = FALSE;
        ResetFakes();
        engine->stopMpegs = 0;
        Record(20);
        // Copied while the recording runs, because the check that the folder is kept or gone comes
        // after the stop.
        const std::string folder = static_cast<const char*>(page.m_workFolder);
        UserQueueMessageBoxAnswer(c.answer124);
        if (c.answer125) UserQueueMessageBoxAnswer(c.answer125);
        page.OnStop();
        auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), c.answer125 ? 2u : 1u);
        EXPECT_EQ(boxes[0].text, "Do you want to stop recording?");
        EXPECT_EQ(boxes[0].caption, "Lumetra Wizard");
        if (c.answer125) {
            EXPECT_EQ(boxes[1].text, "Do you want to continue writing on your disc with the recorded video?");
        }
        EXPECT_EQ(page.m_state, c.state) << c.answer124 << c.answer125;
        EXPECT_EQ(page.m_uiState, c.uiState) << c.answer124 << c.answer125;
        EXPECT_EQ(engine->stopMpegs, c.stopMpegs);
        // Throwing the recording away stops the multiplexer although its job has not started, so
        // the count shows the page's call and not a job that ended.
        EXPECT_EQ(Fakes().mux.stops, c.muxStops);
        EXPECT_EQ(std::filesystem::exists(folder), c.folderKept);
        page.CleanUp();
    }
}

TEST_F(RecordPageTest, ThePlannedTimeStopsOnceWithoutQuestionsAndGoesOnToTheDisc) {
    g_quality = 0;
    page.OnSetActive();
    // The clock starts at its first tick.
    Record(3600);
    EXPECT_EQ(page.m_elapsed, 3599);
    EXPECT_EQ(page.m_state, RB_RECORDING);
    // This tick brings the elapsed time to 3600, the target. The page stops by itself, so no
    // answer is queued and no box may appear.
    now += 1000;
    page.Tick(TIMER_RECORD_CLOCK);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(engine->stopMpegs, 1);
    EXPECT_EQ(page.m_state, RB_CREATING_DVD);
    EXPECT_EQ(page.m_uiState, 7) << "Record stays off while the disc is made";
    // The multiplexer is told of the end of its source while its start timer is still waiting, so
    // the signal can come before the job.
    EXPECT_EQ(Fakes().mux.endSources, 1);
    EXPECT_TRUE(page.IsTimerRunning(TIMER_START_MUX) && page.IsTimerRunning(TIMER_START_AUTHOR));
    EXPECT_FALSE(page.IsTimerRunning(TIMER_RECORD_CLOCK));
    EXPECT_EQ(engine->stopGraphs, 1);
    // The planned end gives 3600 / 4 + 60 = 960 seconds, where the estimate made on activation was
    // 3600 / 5 + 60 = 780.
    EXPECT_EQ(page.m_authorEstimate, 3600 / 4 + 60);
    // 1049000 bytes a second make 3776400000. The product before the division by 8 is over 30
    // thousand million, far beyond 32 bits, hence the ULL.
    EXPECT_EQ(page.m_totalBytes, (8000000ULL + 224000 + 168000) * 3600 / 8);
}

TEST_F(RecordPageTest, AFullDiskEndsTheRecordingOnceAndOnlyCancelIsLeft) {
    Record(10);
    const std::string folder = static_cast<const char*>(page.m_workFolder);
    // Full just as the planned time is reached: one stop, not two.
    page.m_target = 11;
    freeBytes = kDiskFull;
    now += 1000;
    page.Tick(TIMER_RECORD_CLOCK);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Hard drive is full.");
    EXPECT_EQ(engine->stopMpegs, 1);
    EXPECT_EQ(page.m_state, RB_IDLE);
    // The page's state is idle as after any ended recording, but the buttons are not those of
    // idle: state 10 keeps Record off.
    EXPECT_EQ(page.m_uiState, 10);
    EXPECT_FALSE(page.m_recordButton.IsWindowEnabled());
    // Both libraries get a stop though neither has started, so the page does not depend on knowing
    // which of them runs.
    EXPECT_EQ(Fakes().mux.stops, 1);
    EXPECT_EQ(Fakes().author.stops, 1);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(RecordPageTest, AStopTheEngineRefusesLeavesTheRecordingRunning) {
    Record(10);
    // The fake now answers FALSE and stays capturing. Going on would put the page to making a disc
    // while the engine still records.
    engine->stopEndsCapture = FALSE;
    UserQueueMessageBoxAnswer(IDYES);
    page.OnStop();
    EXPECT_EQ(page.m_state, RB_RECORDING);
    EXPECT_TRUE(page.IsTimerRunning(TIMER_RECORD_CLOCK));
    EXPECT_FALSE(page.IsTimerRunning(TIMER_START_MUX));
}

TEST_F(RecordPageTest, AMinuteWithoutSignalGoesOnToTheDiscWithoutQuestions) {
    Record(100);
    engine->signal = FALSE;
    // 59 seconds without a signal are borne and the sixtieth ends the recording.
    for (int i = 0; i < 59; ++i) {
        now += 1000;
        page.Tick(TIMER_SIGNAL);
    }
    EXPECT_EQ(page.m_state, RB_RECORDING);
    now += 1000;
    page.Tick(TIMER_SIGNAL);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(page.m_state, RB_CREATING_DVD);
    // A recording cut short is estimated from its real length and not from the target: 99 seconds
    // would give 99 / 5 + 60 = 79.
    EXPECT_EQ(page.m_authorEstimate, page.m_elapsed / 5 + 60);
    EXPECT_FALSE(page.IsTimerRunning(TIMER_SIGNAL));
}

TEST_F(RecordPageTest, RecordRefusesWithoutRoomOrWithAQuestionMarkInTheFolder) {
    // 1000 MiB, which the message must show as 1000.0 MB.
    freeBytes = 1000ULL << 20;
    page.OnRecord();
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Insufficient hard drive space."), std::string::npos);
    EXPECT_NE(boxes[0].text.find(tmp.path()), std::string::npos) << "the folder stands for the drive";
    EXPECT_NE(boxes[0].text.find("Current : 1000.0 MB"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(engine->starts, 0);

    freeBytes = kPlentyOfSpace;
    spaceKnown = FALSE;
    page.OnRecord();
    EXPECT_EQ(Boxes().size(), 1u) << "unknown space counts as none";
    spaceKnown = TRUE;

    // The image library gets its source folders as one string joined by a question mark, so a
    // folder with that character in its name would be split in the wrong place. The page has to
    // refuse before the engine starts.
    SetTempFolder(tmp.path() + "/what?/");
    page.OnSetActive();
    page.OnRecord();
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot start recording.");
    EXPECT_EQ(engine->starts, 0);
    EXPECT_EQ(page.m_state, RB_IDLE);
    EXPECT_EQ(page.m_uiState, 1);
}

// --- The pipeline -------------------------------------------------------------------------

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

TEST_F(RecordPageTest, TheRoadFromTheRecordingToTheEjectedDisc) {
    // The name carries spaces and the four characters Escaped changes. The libraries must get it
    // as it is, and just the document has it escaped.
    SetTempFolder(tmp.path() + "/A & B <C> \"D\" x/");
    page.OnSetActive();
    Record(30);
    const std::string folder = static_cast<const char*>(page.m_workFolder);
    StopAndGoOn();
    ASSERT_TRUE(Drive([&] { return page.m_state == RB_BURNING; }));

    // What each library was given.
    EXPECT_EQ(Fakes().mux.args,
              (std::vector<std::string>{folder + "1.mpg", folder + "DVD_120000.mpv", folder + "DVD_120000.mpa"}));
    EXPECT_EQ(Fakes().author.args, std::vector<std::string>{folder + "authorinfo.xml"});
    EXPECT_EQ(Fakes().author.endSources, 1);
    std::string chapters;
    // A mark each 600 seconds from 00:00:00.0 to 03:50:00.0, 24 in all, however short the
    // recording is: this one lasts half a minute.
    for (int t = 0; t <= 13800; t += 600) {
        char entry[16];
        std::snprintf(entry, sizeof entry, "%02d:%02d:%02d.0", t / 3600, t / 60 % 60, t % 60);
        chapters += (chapters.empty() ? "" : ",") + std::string(entry);
    }
    // Compared whole, so element order, attributes and the closing line break are all fixed. The
    // text is the fake's copy from the start of the authoring job.
    EXPECT_EQ(Fakes().author.document, "<kvdvdauthor output=\"" + Escaped(folder) +
                                           "\" jumppad=\"on\"><vmg><fppgc>jump title 1;</fppgc></vmg>"
                                           "<vts><title><pgc><vob path=\"" +
                                           Escaped(folder) + "1.mpg\" chapters=\"" + chapters +
                                           "\"/></pgc></title></vts></kvdvdauthor>\n");
    // Both source folders travel in one argument with a question mark between them. The fake turns
    // the piece size into text, so 100 is compared as a string.
    EXPECT_EQ(Fakes().udf.args, (std::vector<std::string>{folder + "AUDIO_TS?" + folder + "VIDEO_TS",
                                                          folder + "20241217_1200.udi", "20241217_1200", "100"}));
    EXPECT_STREQ(page.m_volumeLabel, "20241217_1200");
    EXPECT_EQ(burner->startPath, folder + "20241217_1200.udi");
    EXPECT_EQ(burner->startDeleteChunks, 1);
    EXPECT_EQ(burner->startStreaming, 1);
    EXPECT_STREQ(Text(IDC_RB_STATUS), "Burning...");
    EXPECT_EQ(page.m_uiState, 8);
    // Messages alone are pumped here and no timer is fired, so the end of the image must reach the
    // burner through the library's completion message.
    ASSERT_TRUE(PumpUntil([&] { return burner->endSources == 1; })) << "the image's end reaches the burner";
    UserSaveGrabForPeople(page.m_hWnd, "record_page_burning.bmp");

    // Burn progress: measured against the image estimate, never above 99 until done.
    const unsigned long expected = static_cast<unsigned long>(page.EstimateImageBytes(page.m_elapsed) >> 11);
    struct Step {
        // The last step lies two per cent past the estimate and shows 99%, while a count exactly
        // on the estimate shows 100%.
        unsigned long written;
        const char* percent;
    } steps[] = {{0, "00%"}, {expected, "100%"}, {expected + expected / 50, "99%"}};
    for (const Step& s : steps) {
        burner->blocksWritten = s.written;
        page.Tick(TIMER_BURN_PROGRESS);
        EXPECT_STREQ(Text(IDC_RB_PERCENT), s.percent) << s.written;
    }
    page.PostMessage(WM_BURN_NOTIFY, 4, 0);  // other wParams change nothing
    Pump();
    EXPECT_EQ(page.m_state, RB_BURNING);
    // The end of writing arrives as a message while the burner still reports a running burn, so
    // the page moves to the lead-out and does not finish yet.
    page.PostMessage(WM_BURN_NOTIFY, BURN_NOTIFY_WRITE_END, 0);
    Pump();
    EXPECT_EQ(page.m_state, RB_LEAD_OUT);
    EXPECT_EQ(page.m_uiState, 9);
    EXPECT_STREQ(Text(IDC_RB_STATUS), "Writing Lead-Out...(It could take up to 15 minutes...)");
    EXPECT_STREQ(Text(IDC_RB_PERCENT), "100%");

    // The end of the lead-out has no message in this test: the page learns of it by asking the
    // burner on its progress timer.
    burner->ended = 1;
    page.Tick(TIMER_BURN_PROGRESS);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Burning complete.");
    EXPECT_EQ(burner->unloads, 1);
    EXPECT_EQ(page.m_state, RB_IDLE);
    EXPECT_EQ(page.m_uiState, 11);
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the work folder goes";
    EXPECT_FALSE(frame.IsWindowVisible()) << "the wizard ends";
}

TEST_F(RecordPageTest, MultiplexingProgressIsClampedAndMessagesWithOtherParametersChangeNothing) {
    // Keeps the multiplexer from finishing, so the page stays in the creating state while its
    // progress is tested.
    Fakes().mux.blockUntilStop = true;
    Record(10);
    StopAndGoOn();
    // Both workers must be inside their jobs first, so that what follows meets a page with its
    // pipeline under way.
    ASSERT_TRUE(Drive([&] { return Fakes().mux.calls == 1 && Fakes().author.calls == 1; }));
    struct Case {
        unsigned long long position;
        const char* percent;
    } cases[] = {{0, "00%"}, {page.m_totalBytes / 4, "25%"}, {page.m_totalBytes * 3, "100%"}};
    // Three times the total must stop at 100%, because the total is an estimate that the real
    // position can pass.
    for (const Case& c : cases) {
        Fakes().muxPosition = c.position;
        page.Tick(TIMER_MUX_PROGRESS);
        EXPECT_STREQ(Text(IDC_RB_PERCENT), c.percent);
    }
    // A total of zero must give 00% and not a division by zero.
    page.m_totalBytes = 0;  // a recording stopped before the clock's first tick
    Fakes().muxPosition = 5000;
    page.Tick(TIMER_MUX_PROGRESS);
    EXPECT_STREQ(Text(IDC_RB_PERCENT), "00%");

    // The fakes report success with wParam 2, so 1 must be ignored. Had the page accepted these,
    // the author or the burner would have been told of the end of its source, which the two
    // counters below rule out.
    for (UINT message : {WM_MUX_DONE_NOTIFY, WM_AUTHOR_DONE_NOTIFY, WM_IMAGE_DONE_NOTIFY})
        page.PostMessage(message, 1, 0);
    Pump();
    EXPECT_EQ(page.m_state, RB_CREATING_DVD);
    EXPECT_EQ(Fakes().author.endSources, 0);
    EXPECT_EQ(burner->endSources, 0);
}

TEST_F(RecordPageTest, ALibraryThatEndsWithoutItsMessageFailsTheJob) {
    // The job returns 0 and posts nothing, so the page can learn of the failure just from the
    // worker having ended.
    Fakes().author.succeed = false;
    Record(10);
    const std::string folder = static_cast<const char*>(page.m_workFolder);
    StopAndGoOn();
    ASSERT_TRUE(Drive([&] { return page.m_state == RB_IDLE; }, 300)) << "the page does not wait for ever";
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Burning failed.");
    EXPECT_EQ(page.m_uiState, 11);
    // At least one stop is asked for, since more than one step of the clean-up may stop the
    // library.
    EXPECT_GE(Fakes().udf.stops, 1);
    EXPECT_EQ(burner->starts, 0);
    EXPECT_EQ(burner->unloads, 1) << "the disc is ejected";
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(page.IsWorkerRunning(WORKER_MUX) || page.IsWorkerRunning(WORKER_AUTHOR));
}

TEST_F(RecordPageTest, ARefusedBurnStartFailsTheJob) {
    burner->startResult = 0;
    // The fake clears this flag just for an accepted start, so the burner goes on answering that
    // no burn is running.
    burner->ended = 1;
    Record(10);
    StopAndGoOn();
    ASSERT_TRUE(Drive([&] { return page.m_state == RB_IDLE; }, 300));
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Burning failed.");
    EXPECT_EQ(burner->starts, 1);
    EXPECT_EQ(page.m_uiState, 11);
}

TEST_F(RecordPageTest, AFailedBurnShowsTheSenseAndStillCleansUp) {
    Record(10);
    const std::string folder = static_cast<const char*>(page.m_workFolder);
    StopAndGoOn();
    ASSERT_TRUE(Drive([&] { return page.m_state == RB_BURNING; }));
    burner->success = 0;
    // The bytes 05, 24 and 00 are sense key, ASC and ASCQ. They are printed in hexadecimal, padded
    // with a space, so 24 in the text is not decimal.
    burner->errorCode = 0x052400;
    burner->ended = 1;
    page.Tick(TIMER_BURN_PROGRESS);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Burning failed.\nError Code : SenseKey( 5), ASC(24), ASCQ( 0)");
    EXPECT_EQ(burner->unloads, 1);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(RecordPageTest, ClosingStopsAndJoinsTheWorkersBeforeAnyFileGoes) {
    struct Case {
        const char* name;
        int state;  // the state the page is brought to
    } cases[] = {{"creating", RB_CREATING_DVD}, {"getting ready", RB_GETTING_READY}};
    for (const Case& c : cases) {
        page.OnSetActive();
        // Allowed here because the close at the end of the case before has joined its workers, and
        // none still uses the old fakes.
        ResetFakes();
        engine->capturing = FALSE;
        // The author waits for ever; so does the multiplexer in the first case.
        Fakes().author.blockUntilStop = true;
        // In the second case the multiplexer ends with its source, which lets the page go on to
        // getting ready while the author is still blocked.
        Fakes().mux.blockUntilStop = c.state == RB_CREATING_DVD;
        Record(10);
        const std::string folder = static_cast<const char*>(page.m_workFolder);
        // Set before Drive starts the workers, which read it when a stop reaches them.
        Fakes().mux.folder = Fakes().author.folder = folder;
        // The fake libraries write no files, so this one makes sure there is something to count.
        WriteSmallFile(folder + "DVD_120000.mpv");
        StopAndGoOn();
        ASSERT_TRUE(Drive([&] { return Fakes().author.calls == 1 && page.m_state == c.state; }, 300)) << c.name;
        EXPECT_TRUE(page.OnQueryCancel()) << c.name;
        EXPECT_FALSE(page.IsWorkerRunning(WORKER_MUX) || page.IsWorkerRunning(WORKER_AUTHOR)) << c.name;
        // The count begins at -1 and is written when a stop ends the job, so a positive value
        // proves both that the stop arrived and that the files were still there.
        EXPECT_GT(Fakes().author.filesSeenAtStop.load(), 0) << c.name << ": nothing deleted under a running worker";
        EXPECT_FALSE(std::filesystem::exists(folder)) << c.name;
    }
}

TEST_F(RecordPageTest, ClosingWhileBurningAsksAndDuringTheLeadOutWaitsForTheDisc) {
    Record(10);
    StopAndGoOn();
    ASSERT_TRUE(Drive([&] { return page.m_state == RB_BURNING; }));
    UserQueueMessageBoxAnswer(IDNO);
    EXPECT_FALSE(page.OnQueryCancel());
    EXPECT_EQ(page.m_state, RB_BURNING);
    EXPECT_EQ(burner->stopBurns, 0);
    EXPECT_EQ(Boxes().at(0).text,
              "Do you want to stop the DVD burning?  If you stop, you can no longer use the blank DVD that you "
              "are burning.");

    page.PostMessage(WM_BURN_NOTIFY, BURN_NOTIFY_WRITE_END, 0);
    Pump();
    ASSERT_EQ(page.m_state, RB_LEAD_OUT);
    // No timer is fired after this, so OnQueryCancel has to ask the burner itself until the sixth
    // answer says the disc is done.
    burner->endAfterPolls = 5;
    EXPECT_TRUE(page.OnQueryCancel());
    EXPECT_EQ(burner->stopBurns, 0) << "the lead-out is not cut short";
    // The countdown reaches -1 just when the end has been reported, which proves that closing
    // waited for it.
    EXPECT_EQ(burner->endAfterPolls.load(), -1);
    EXPECT_EQ(burner->unloads, 1);
    EXPECT_EQ(Boxes().at(0).text, "Burning complete.");
}

TEST_F(RecordPageTest, YesToStopTheBurnStopsItAndTheImage) {
    Record(10);
    StopAndGoOn();
    ASSERT_TRUE(Drive([&] { return page.m_state == RB_BURNING; }));
    UserQueueMessageBoxAnswer(IDYES);
    EXPECT_TRUE(page.OnQueryCancel());
    // The fake's StopBurn also marks the burn as ended, so a page that waits for the end after the
    // stop gets it.
    EXPECT_EQ(burner->stopBurns, 1);
    EXPECT_GE(Fakes().udf.stops, 1);
    EXPECT_FALSE(page.IsTimerRunning(TIMER_BURN_PROGRESS));
}

TEST_F(RecordPageTest, DeletionGroupsTakeTheirOwnFilesOnly) {
    Record(10);
    const std::string folder = static_cast<const char*>(page.m_workFolder);
    // Set by hand because the pipeline has not run. The image names of group 6 are built from this
    // label.
    page.m_volumeLabel = "20241217_1200";
    // Numbered pieces belong to a group up to 99. The names ending in 100 are among the others and
    // must survive, which catches a pattern that takes any digits.
    const std::map<int, std::vector<std::string>> groups = {
        {1, {"DVD_120000.mpv", "DVD_120000.mpa", "DVD_120000.mpv.0", "DVD_120000.mpa.99"}},
        {3, {"1.mpg", "1.mpg1", "1.mpg99"}},
        {4, {"VIDEO_TS/VTS_01_1.VOB", "AUDIO_TS/x", "authorinfo.xml"}},
        {6, {"20241217_1200.udi", "20241217_1200.udi1", "20241217_1200.udi99"}},
    };
    const std::vector<std::string> others = {"DVD_120000.mpv.100", "keep.txt", "20241217_1200.udi100"};
    for (const auto& [group, names] : groups) {
        // Files of all groups are written anew in each round, since the round before removed one
        // group.
        for (const auto& g : groups)
            for (const std::string& n : g.second) WriteSmallFile(folder + n);
        for (const std::string& n : others) WriteSmallFile(folder + n);
        page.DeleteWorkFiles(group);
        for (const auto& g : groups)
            for (const std::string& n : g.second)
                EXPECT_EQ(std::filesystem::exists(folder + n), g.first != group) << group << " " << n;
        for (const std::string& n : others) EXPECT_TRUE(std::filesystem::exists(folder + n)) << group << " " << n;
    }
    page.DeleteWorkFiles(2);  // no such group
    // The map runs in rising order, so group 6 went last and the files of group 3 are still there
    // to show that nothing was deleted.
    EXPECT_TRUE(std::filesystem::exists(folder + "1.mpg"));
}

}  // namespace
