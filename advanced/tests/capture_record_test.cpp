// Recording from the capture page over the built-in test pattern: each output type
// stops itself at its set time and hands its files to the main window's list; AVI
// splits into numbered parts; names never overwrite older recordings.
#include <algorithm>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/capture_engine.h"
#include "capture_page.h"
#include "main_window_fixture.h"
#include "option_dialog.h"
#include "testing/contrast.h"
#include "testing/media_probe.h"
#include "ui/registry_helpers.h"
#include "ui/system_helpers.h"
#include "user/test_hooks.h"
#include "win32/test_hooks.h"

namespace {

using advanced_test::MainWindowTest;

using testing_support::Luminance;

// The main window with its list replaced by a record of what reached it.
class ListingMain : public CMainDialog {
public:
    // Filled in arrival order. A test takes a non-empty list as the sign that a recording has
    // finished, so it must be emptied before the next recording in the same window.
    std::vector<MediaFileInfo> listed;
    BOOL OnAddMediaFile(LPCSTR, MediaFileInfo* info) override {
        // The record is copied, so a test can read it long after the call. TRUE reports it as
        // accepted, though this override passes nothing on to the real list.
        listed.push_back(*info);
        return TRUE;
    }
};

// A test first sets the globals that the page needs at its start, then calls OpenListing, then
// works the page through its window messages. The free-space figure can be overridden too, which
// is why TearDown resets it.
class CaptureRecord : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The modules must be registered before a window opens, because OpenListing expects the
        // capture graph to be built by the time Open returns.
        for (const char* module : {"KVColorSpaceConverter.so", "KVVideoDownSampler.so", "kvmpeg2enc.so"})
            testing_support::RegisterModule(module);
        g_windowsVersion = 8;
        // The device is chosen before the window opens, so the page starts on the built-in pattern
        // and needs no hardware.
        WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "VideoDeviceName", "Lumetra Test Pattern Capture");
    }
    void OpenListing() {
        Open(main = new ListingMain);
        // The cast keeps a null result null, so the assertion that follows still catches a page
        // that was not found.
        page = static_cast<CRecordPage*>(window->FindPage(CMainDialog::kCapturePageKey));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(g_captureEngine.m_graphBuilt);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        Win32SetDiskFreeBytesForTest(-1);
    }
    // SendMessage returns after the page has handled the click, so a test can check the engine's
    // state or the shown boxes right after Press. Answers to a box opened by the click must
    // therefore be queued before it.
    void Press(int id) { ::SendMessage(page->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Records for `seconds` set on the page; waits until the files are listed.
    void Record(int seconds) {
        ::SetDlgItemText(page->GetSafeHwnd(), CRecordPage::IDC_SECONDS, std::to_string(seconds).c_str());
        ::SendMessage(page->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CRecordPage::IDC_START, BN_CLICKED), 0);
        // A box shown while starting means that the recording was refused, so its text becomes the
        // failure. Taking the boxes also empties the record; those shown later, during the
        // recording, stay for the test itself to look at.
        for (const auto& box : UserTakeShownMessageBoxes()) ADD_FAILURE() << box.text;
        // The wait allows 15 seconds beyond the set time: Record(3) gives up after 18000 ms.
        // Running out of time raises no failure here, so callers check the list themselves. If the
        // list already holds something, the loop ends at once.
        const DWORD end = ::GetTickCount() + (seconds + 15) * 1000;
        while (main->listed.empty() && ::GetTickCount() < end) testing_support::Pump(50);
    }
    ListingMain* main = nullptr;
    // Valid for the page found by OpenListing. A test that switches pages fetches it again before
    // using it.
    CRecordPage* page = nullptr;
};

// One window records all ten rows in turn, so each row sets every value it depends on and nothing
// carries over from the row before. Each result is checked twice: in the record handed to the main
// window and in the file itself as the probe reads it.
TEST_F(CaptureRecord, EachTypeStopsItselfAndListsItsFiles) {
    struct Case {
        // lineFamily and isPal are separate settings and a row may mix them: the second AVI row
        // has family 1 with isPal 1 and expects 640 by 480. Other rows pair family 1 with heights
        // such as 240 and 480, and family 2 with 576.
        int type, lineFamily, isPal, resolution, quality, codecIndex;
        const char* prefix;
        // Null where the row leaves the codec open, as with the default AVI compressor and WMV;
        // the other checks still run.
        const char* codec;
        int width, height;
    };
    // MPEG sizes follow the line family; AVI takes VGA for PAL; -2 keeps the default compressor.
    const Case cases[] = {
        {2, 1, 0, 0, 0, -2, "DVD_", "mpeg2video", 352, 240},
        {2, 1, 0, 1, 1, -2, "DVD_", "mpeg2video", 352, 480},
        {2, 2, 1, 2, 2, -2, "DVD_", "mpeg2video", 720, 576},
        {3, 1, 0, 0, 3, -2, "LDVD_", "mpeg2video", 352, 240},
        {1, 2, 1, 0, 0, -2, "SVCD_", "mpeg2video", 480, 576},
        {0, 1, 0, 0, 0, -2, "VCD_", "mpeg1video", 352, 240},
        {4, 1, 0, 0, 0, -2, "AVI_", nullptr, 320, 240},
        {4, 1, 1, 0, 0, -1, "AVI_", "rawvideo", 640, 480},
        {5, 1, 0, 0, 0, -2, "WMV_", nullptr, 352, 240},
        {5, 2, 1, 0, 3, -2, "WMV_", nullptr, 176, 144},  // the profile sets the size
    };
    OpenListing();
    // The four texts are set once, before the loop, and are looked for in the files of the type 5
    // rows.
    std::snprintf(g_wmvInfo.title, sizeof g_wmvInfo.title, "%s", "Garden Party");
    std::snprintf(g_wmvInfo.author, sizeof g_wmvInfo.author, "%s", "A. Person");
    std::snprintf(g_wmvInfo.copyright, sizeof g_wmvInfo.copyright, "%s", "(c) nobody");
    std::snprintf(g_wmvInfo.description, sizeof g_wmvInfo.description, "%s", "Three seconds of the pattern");
    // Kept before the loop because the uncompressed AVI row writes -1 over the global. The WMV
    // rows after it carry -2 and get this value back.
    const int defaultCodec = g_videoCodecIndex;
    for (const Case& c : cases) {
        // Names the row in failure messages, for example "DVD_ pal 0 res 1 q 1" for the second
        // one.
        const std::string label = std::string(c.prefix) + " pal " + std::to_string(c.isPal) + " res " +
                                  std::to_string(c.resolution) + " q " + std::to_string(c.quality);
        // Without this, Record would see the previous row's file and return before the new
        // recording had ended.
        main->listed.clear();
        g_lineFamily = c.lineFamily;
        ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 3, c.isPal);
        ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, c.type);
        g_dvdResolution = c.resolution;
        g_quality = c.quality;
        g_videoCodecIndex = c.codecIndex == -2 ? defaultCodec : c.codecIndex;
        Record(3);
        // A fatal check, because everything below reads the first entry; a row that lists nothing
        // ends the whole test.
        ASSERT_FALSE(main->listed.empty()) << label;
        EXPECT_FALSE(g_captureEngine.m_capturing);
        const MediaFileInfo& info = main->listed[0];
        const std::string path = info.path;
        // The slash pins the prefix to the start of the file name. Without it "DVD_" would also be
        // found in "LDVD_", and "VCD_" in "SVCD_".
        EXPECT_NE(path.find(std::string("/") + c.prefix), std::string::npos) << path;
        EXPECT_EQ(info.outputType, c.type) << label;
        EXPECT_EQ(info.isPal, c.isPal) << label;
        // Three seconds are set and the record may report up to five, which leaves room for a late
        // stop.
        EXPECT_GE(info.duration, 3) << label;
        EXPECT_LE(info.duration, 5) << label;
        EXPECT_EQ(info.width, c.width) << label;
        EXPECT_EQ(info.height, c.height) << label;
        auto probe = testing_support::Probe(path);
        ASSERT_FALSE(probe.empty()) << path;
        if (c.codec) {
            EXPECT_EQ(probe["v.codec_name"], c.codec) << label;
        }
        // The same size as in the record, but read from the recorded file, so a record that merely
        // repeats the settings is not enough to pass.
        EXPECT_EQ(probe["v.width"], std::to_string(c.width)) << label;
        EXPECT_EQ(probe["v.height"], std::to_string(c.height)) << label;
        // A file without a sound stream leaves this name empty.
        EXPECT_FALSE(probe["a.codec_name"].empty()) << label << ": no sound";
        // The set time counts from the record timer's first tick, a second after the start;
        // a loaded machine may stop it a little later still.
        const double seconds = std::stod(probe["duration"]);
        EXPECT_GE(seconds, 2.8) << label;
        EXPECT_LE(seconds, 6.0) << label;
        if (c.type == 2 || c.type == 3) {
            // The DVD types must also be accepted by dvdauthor without complaint. The row's index
            // in the table gives each run its own output name: the third row writes to "dvd2".
            EXPECT_EQ(testing_support::DvdauthorComplaints(path, c.isPal, tmp.file("dvd" + std::to_string(&c - cases))),
                      "")
                << label;
        }
        // The tags are asked for under several names, author and artist, comment and description,
        // and the output is searched as a whole, so it does not matter which of them ffprobe
        // reports. The path stands in single quotes for the shell and so must not contain one.
        if (c.type == 5) {
            const std::string tags = testing_support::CommandOutput(
                "ffprobe -v error -show_entries format_tags=title,author,artist,copyright,comment,description "
                "-of default=nw=1 '" +
                path + "'");
            EXPECT_NE(tags.find("Garden Party"), std::string::npos) << tags;
            EXPECT_NE(tags.find("A. Person"), std::string::npos) << tags;
            EXPECT_NE(tags.find("(c) nobody"), std::string::npos) << tags;
            EXPECT_NE(tags.find("Three seconds of the pattern"), std::string::npos) << tags;
        }
    }
}

// The first AVI part keeps the plain name and later ones count from 1: x.avi, x_1.avi, x_2.avi.
// The list must follow that order.
TEST_F(CaptureRecord, AviSplitsIntoNumberedPartsListedInOrder) {
    OpenListing();
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, 4);
    g_videoCodecIndex = -1;  // uncompressed, so that 4 s pass 1 MB several times
    g_splitSizeMB = 1;
    Record(4);
    // At least one split is needed, or the name check below would have nothing to compare and
    // would pass.
    ASSERT_GE(main->listed.size(), 2u);
    const std::string first = main->listed[0].path;
    // Cuts the four characters of ".avi", leaving the stem that the later parts share.
    const std::string stem = first.substr(0, first.size() - 4);
    for (size_t i = 1; i < main->listed.size(); ++i)
        EXPECT_EQ(std::string(main->listed[i].path), stem + "_" + std::to_string(i) + ".avi");
    // Each part has to open by itself, so every split must close the old file properly and begin
    // the new one with its own header.
    for (const MediaFileInfo& info : main->listed) EXPECT_TRUE(!testing_support::Probe(info.path).empty()) << info.path;
}

// MPEG parts are numbered from 0, the first included: x_0.mpg, x_1.mpg. This differs from AVI,
// whose first part has no number.
TEST_F(CaptureRecord, MpegSplitsIntoNumberedPartsThatEachMakeADvdTitle) {
    OpenListing();
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, 2);
    g_dvdResolution = 2;
    g_quality = 0;
    g_splitSizeMB = 1;
    Record(4);
    ASSERT_GE(main->listed.size(), 2u);
    // The page's output path carries no part number, even after the splits, so the names of all
    // parts can be built from its stem.
    const std::string stem = std::string(PathStem(page->OutputPath()));
    for (size_t i = 0; i < main->listed.size(); ++i) {
        const std::string path = main->listed[i].path;
        EXPECT_EQ(path, stem + "_" + std::to_string(i) + ".mpg");
        // Every part is given to dvdauthor alone, each with its own output name, so a part that
        // can be played only after the one before it would fail. The false says that the material
        // is not PAL.
        EXPECT_EQ(testing_support::DvdauthorComplaints(path, false, tmp.file("title" + std::to_string(i))), "") << path;
    }
}

// A folder standing where the third file should go makes the second split fail. The recording has
// to end there and list the two finished files instead of losing them.
TEST_F(CaptureRecord, ARefusedSplitStopsAndListsThePartsSoFar) {
    OpenListing();
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, 4);
    g_videoCodecIndex = -1;  // uncompressed: a part passes 1 MB within a second
    g_splitSizeMB = 1;
    // The second split's name is a folder, whichever second the recording starts in.
    const time_t now = CTime::GetCurrentTime().GetTime();
    // The name holds the second in which the recording starts, which is not known yet, so ten are
    // blocked. With a clock at 12:00:00 these are AVI_120000_2.avi to AVI_120009_2.avi.
    for (int s = 0; s < 10; ++s) {
        const std::string name = std::string(CTime(now + s).Format("AVI_%H%M%S")) + "_2.avi";
        ASSERT_TRUE(::CreateDirectory(tmp.file(name).c_str(), nullptr)) << name;
    }
    // Thirty seconds are set so that the refused split, not the timer, ends the recording. Record
    // returns as soon as the files are listed.
    Record(30);
    EXPECT_FALSE(g_captureEngine.m_capturing);
    // Exactly the plain file and part 1; the refused part 2 must leave no entry.
    ASSERT_EQ(main->listed.size(), 2u);
    const std::string first = main->listed[0].path;
    EXPECT_EQ(std::string(main->listed[1].path), first.substr(0, first.size() - 4) + "_1.avi");
    for (const MediaFileInfo& info : main->listed) EXPECT_FALSE(testing_support::Probe(info.path).empty()) << info.path;
    // Record took the boxes shown at the start, so this covers the refusal itself: it stops the
    // recording without a message.
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
}

TEST_F(CaptureRecord, NamesNeverOverwriteAndStayInsideADottedFolder) {
    // The folder's own name contains ".mpg" and a further dot, so code that looks for an extension
    // in the whole path, rather than after the last slash, would cut in the wrong place.
    const std::string folder = tmp.path() + "/x.mpg.d/";
    ASSERT_TRUE(::CreateDirectory(folder.c_str(), nullptr));
    // Set before the window opens, with the closing slash that the paths below are built on.
    std::snprintf(g_outputFolder, sizeof g_outputFolder, "%s", folder.c_str());
    // Taken names: the plain one and a numbered part of the next.
    const CTime now = CTime::GetCurrentTime();
    const std::string name = std::string(now.Format("DVD_%H%M%S"));
    // With nothing in the folder yet the plain name is free and comes back unchanged.
    EXPECT_EQ(std::string(UnusedRecordingPath(folder.c_str(), name.c_str(), ".mpg")), folder + name + ".mpg");
    testing_support::TempDir::WriteFile(folder + name + "_0.mpg", "old");
    testing_support::TempDir::WriteFile(folder + name + "-2.mpg", "old");
    // The plain name counts as taken although only its part "_0" exists, since a split recording
    // would write over that part. "-2" exists itself, so the first free name is "-3".
    EXPECT_EQ(std::string(UnusedRecordingPath(folder.c_str(), name.c_str(), ".mpg")), folder + name + "-3.mpg");
    EXPECT_EQ(std::string(PathStem("/a.mpg.d/DVD_1.mpg")), "/a.mpg.d/DVD_1");
    // The last component has no dot, so nothing is cut. A search for the last dot of the whole
    // path would give "/a.mpg".
    EXPECT_EQ(std::string(PathStem("/a.mpg.d/noext")), "/a.mpg.d/noext");

    OpenListing();
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, 2);
    Record(3);
    ASSERT_FALSE(main->listed.empty());
    for (const MediaFileInfo& info : main->listed) {
        // rfind with position 0 can match at the very start alone, so this tests that the path
        // begins with the folder.
        EXPECT_EQ(std::string(info.path).rfind(folder, 0), 0u) << info.path;
        EXPECT_TRUE(!testing_support::Probe(info.path).empty()) << info.path;
    }
    // The recording may start in the very second that the taken names carry; the older file has to
    // survive that too.
    EXPECT_EQ(testing_support::TempDir::ReadFile(folder + name + "_0.mpg"), "old");
}

// Stopping a DVD recording early asks first, and No lets it run on. An AVI recording stops at once
// without a question. A minute is set so that neither ends by itself during the test.
TEST_F(CaptureRecord, AnEarlyStopAsksForMpegOnly) {
    OpenListing();
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, 2);
    ::SetDlgItemText(page->GetSafeHwnd(), CRecordPage::IDC_MINUTES, "1");
    Press(CRecordPage::IDC_START);
    ASSERT_TRUE(g_captureEngine.m_capturing);
    testing_support::Pump(2200);
    UserSaveGrabForPeople(window->GetSafeHwnd(), "advanced_capture_recording.bmp");
    // The box opens inside Press, so its answer has to be waiting beforehand.
    UserQueueMessageBoxAnswer(IDNO);
    Press(CRecordPage::IDC_STOP);
    auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Do you want to stop?");
    EXPECT_TRUE(g_captureEngine.m_capturing);
    UserQueueMessageBoxAnswer(IDYES);
    Press(CRecordPage::IDC_STOP);
    EXPECT_EQ(UserTakeShownMessageBoxes().size(), 1u);
    EXPECT_FALSE(g_captureEngine.m_capturing);
    // The engine has stopped when Press returns, but the listing may come later through the
    // message queue, so it is pumped for up to five seconds.
    EXPECT_TRUE(testing_support::PumpUntil([&] { return !main->listed.empty(); }, 5000));

    // The DVD files must go, or the last check would pass on them rather than on the AVI.
    main->listed.clear();
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, 4);
    Press(CRecordPage::IDC_START);
    ASSERT_TRUE(g_captureEngine.m_capturing);
    testing_support::Pump(1200);
    Press(CRecordPage::IDC_STOP);
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
    EXPECT_FALSE(g_captureEngine.m_capturing);
    EXPECT_TRUE(testing_support::PumpUntil([&] { return !main->listed.empty(); }, 5000));
}

TEST_F(CaptureRecord, TheStatusLineReadsWhileRecording) {
    OpenListing();
    ::SetDlgItemText(page->GetSafeHwnd(), CRecordPage::IDC_MINUTES, "1");
    Press(CRecordPage::IDC_START);
    ASSERT_TRUE(g_captureEngine.m_capturing);
    // Over two seconds of messages let the record timer fill the read-outs before the picture is
    // taken.
    testing_support::Pump(2200);
    testing_support::Grab grab(window->GetSafeHwnd());
    ASSERT_TRUE(grab.Valid());
    UserSaveGrabForPeople(window->GetSafeHwnd(), "advanced_status_line.bmp");
    // Elapsed time, size and per cent: the darkest and the lightest pixel of each
    // read-out (its text and the ground under it) stand well apart.
    for (int id : {CRecordPage::IDC_ELAPSED, CRecordPage::IDC_SIZE, CRecordPage::IDC_PERCENT}) {
        char text[64] = {};
        ::GetDlgItemText(page->GetSafeHwnd(), id, text, sizeof text);
        // An empty field has no text whose contrast could be measured, so it counts as a failure
        // of its own.
        EXPECT_NE(text[0], '\0') << id;
        CRect r;
        ::GetWindowRect(::GetDlgItem(page->GetSafeHwnd(), id), &r);
        ::MapWindowPoints(nullptr, window->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
        // The limits start the wrong way round, darkest at 1 and lightest at 0, so the first pixel
        // sets both. The rectangle has been mapped to the window's client coordinates, in which
        // the grab is read.
        double darkest = 1, lightest = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const double l = Luminance(grab.At(x, y));
                darkest = std::min(darkest, l), lightest = std::max(lightest, l);
            }
        // Luminance runs from 0 to 1. White on black gives 1.05 / 0.05 = 21; black on a grey of
        // 0.3 gives 0.35 / 0.05 = 7, which just passes.
        EXPECT_GE((lightest + 0.05) / (darkest + 0.05), 7.0) << id << " \"" << text << "\"";
    }
    UserQueueMessageBoxAnswer(IDYES);
    Press(CRecordPage::IDC_STOP);
    // The boxes are taken without a count, because this test leaves the output type as it is and
    // whether Stop asks depends on the type.
    UserTakeShownMessageBoxes();
    EXPECT_TRUE(testing_support::PumpUntil([&] { return !main->listed.empty(); }, 5000));
}

TEST_F(CaptureRecord, ClosingWhileRecordingListsTheFilesFirst) {
    OpenListing();
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, 2);
    Press(CRecordPage::IDC_START);
    ASSERT_TRUE(g_captureEngine.m_capturing);
    testing_support::Pump(1500);
    const DWORD before = ::GetTickCount();
    ::SendMessage(window->GetSafeHwnd(), WM_PACK_CLOSE, 0, 0);
    // The close is handled within SendMessage, so the difference is the whole time it took.
    // Unsigned subtraction stays right even if the tick count wraps in between.
    EXPECT_LT(::GetTickCount() - before, 5500u);
    EXPECT_FALSE(g_captureEngine.m_capturing);
    // Checked without pumping first: the files must already be listed when the close returns,
    // unlike after the Stop button, where the tests wait for them.
    ASSERT_FALSE(main->listed.empty());
    EXPECT_FALSE(::IsWindowVisible(window->GetSafeHwnd()));
    // One completion per recording: nothing is listed twice.
    const size_t listed = main->listed.size();
    // Gives a second completion still in the queue the time to arrive and show up as an extra
    // entry.
    testing_support::Pump(500);
    EXPECT_EQ(main->listed.size(), listed);
    // Stop would ask about a DVD recording; closing the window does not.
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
}

TEST_F(CaptureRecord, StartWaitsForASignalWithItsBalloon) {
    OpenListing();
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, 0);
    g_inputCable = 2;  // S-Video: the built-in device has no signal there
    // Leaving the capture page and coming back makes the new cable take effect, as the routed
    // input below confirms. The page pointer is fetched again because the switch may have replaced
    // the page.
    Click(1001);
    Click(1000);
    page = static_cast<CRecordPage*>(window->FindPage(CMainDialog::kCapturePageKey));
    ASSERT_EQ(g_captureEngine.GetRoutedInputType(), kInputSVideo);
    ::SetDlgItemText(page->GetSafeHwnd(), CRecordPage::IDC_SECONDS, "3");
    Press(CRecordPage::IDC_START);
    testing_support::Pump(1500);
    // Start without a signal neither records nor gives up: the page stays in its waiting state
    // until a signal comes.
    EXPECT_FALSE(g_captureEngine.m_capturing);
    ASSERT_TRUE(page->IsWaitingForSignal());
    UserSaveGrabForPeople(window->GetSafeHwnd(), "advanced_signal_wait.bmp");
    // The simulated device now reports a signal. No button is pressed again; the waiting page has
    // to notice it and start by itself.
    WriteRegDword(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY "\\SimulatedDevices", "SVideoSignal", 1);
    ASSERT_TRUE(testing_support::PumpUntil([] { return g_captureEngine.m_capturing != FALSE; }, 5000));
    EXPECT_FALSE(page->IsWaitingForSignal());
    EXPECT_TRUE(testing_support::PumpUntil([&] { return !main->listed.empty(); }, 15000));
}

TEST_F(CaptureRecord, LimitsFollowTheFreeSpace) {
    // 55 * 1024 * 1024 bytes. The cases below add whole seconds at 175000 bytes each to this, so
    // the expected times come out exact.
    constexpr long long kReserve = 57671680;  // 55 MiB kept free
    OpenListing();
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, 0);
    // Reads the field anew at each call, so it shows what the latest ComputeMaxRecordTime wrote.
    const auto maxText = [&] {
        char text[32] = {};
        ::GetDlgItemText(page->GetSafeHwnd(), CRecordPage::IDC_MAX_TIME, text, sizeof text);
        return std::string(text);
    };

    // 20 GB: a day's cap for VCD, none for AVI.
    Win32SetDiskFreeBytesForTest(20000000000LL);
    page->ComputeMaxRecordTime();
    EXPECT_EQ(maxText(), "23 : 59 : 59");
    // (20000000000 - 57671680) / 175000 is 113956 whole seconds, more than a day, so VCD is held
    // to 86399, which reads 23:59:59.
    EXPECT_EQ(page->MaxRecordSeconds(), 86399u);
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, 4);
    page->ComputeMaxRecordTime();
    EXPECT_EQ(maxText(), "-- : -- : --");
    // The same division as for VCD, without the cap. The field shows dashes, yet the number behind
    // it is still kept.
    EXPECT_EQ(page->MaxRecordSeconds(), 113956u);
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, 0);

    // A set time past the maximum is cut to it.
    Win32SetDiskFreeBytesForTest(kReserve + 5400LL * 175000);
    ::SetDlgItemText(page->GetSafeHwnd(), CRecordPage::IDC_HOURS, "2");
    page->ComputeMaxRecordTime();
    EXPECT_EQ(maxText(), "01 : 30 : 00");
    // The two hours set are 7200 seconds, the space is enough for 5400, and the page lowers the
    // set time to match.
    EXPECT_EQ(page->SetSeconds(), 5400);

    // The reserve alone: nothing can be recorded.
    Win32SetDiskFreeBytesForTest(kReserve);
    page->ComputeMaxRecordTime();
    EXPECT_EQ(maxText(), "00 : 00 : 00");
    // With a maximum of zero, Start must refuse with one message and leave the engine idle.
    Press(CRecordPage::IDC_START);
    auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Insufficient output memory available.  Select another folder.");
    EXPECT_FALSE(g_captureEngine.m_capturing);

    // Exactly three seconds: the recording runs and stops by itself.
    Win32SetDiskFreeBytesForTest(kReserve + 3 * 175000);
    page->ComputeMaxRecordTime();
    // 3 * 175000 bytes over the reserve leave three seconds, the smallest case here that may still
    // start.
    EXPECT_EQ(page->MaxRecordSeconds(), 3u);
    Press(CRecordPage::IDC_START);
    EXPECT_TRUE(g_captureEngine.m_capturing);
    EXPECT_TRUE(UserTakeShownMessageBoxes().empty());
    ASSERT_TRUE(testing_support::PumpUntil([&] { return !main->listed.empty(); }, 15000));
    EXPECT_FALSE(g_captureEngine.m_capturing);

    // The disk filling up stops the recording, says so and lists its files.
    main->listed.clear();
    // Room for 5384 seconds, well over the 30 set below, so neither the maximum nor the set time
    // ends this recording before the disk does.
    Win32SetDiskFreeBytesForTest(1000000000LL);
    page->ComputeMaxRecordTime();
    ::SetDlgItemText(page->GetSafeHwnd(), CRecordPage::IDC_SECONDS, "30");
    Press(CRecordPage::IDC_START);
    ASSERT_TRUE(g_captureEngine.m_capturing);
    testing_support::Pump(1200);
    // 40 MiB is below the 55 MiB reserve, so the running recording must stop although the disk is
    // not quite empty.
    Win32SetDiskFreeBytesForTest(40LL * 1024 * 1024);
    ASSERT_TRUE(testing_support::PumpUntil([] { return !g_captureEngine.m_capturing; }, 5000));
    boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Hard drive is full");
    EXPECT_TRUE(testing_support::PumpUntil([&] { return !main->listed.empty(); }, 5000));
}

// The centre of a control in its top-level window's client coordinates, and on the screen.
POINT CentreIn(HWND top, HWND control) {
    RECT r{};
    ::GetWindowRect(control, &r);
    // The midpoint is taken in screen coordinates and converted afterwards, so it also holds for
    // controls nested in a child page.
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ScreenToClient(top, &p);
    return p;
}

// The click goes to the top-level window at the control's centre rather than straight to the
// control, so a control that is covered or out of place would not receive it. Pumping afterwards
// lets messages posted by the click run.
void ClickControl(HWND control) {
    const HWND top = ::GetAncestor(control, GA_ROOT);
    const POINT p = CentreIn(top, control);
    ASSERT_TRUE(UserSimulateClick(top, p.x, p.y));
    testing_support::Pump();
}

// A person opens Option, drops the Format list with the mouse, moves down it and clicks
// "AVI", presses OK, then Record: the page records an AVI.
TEST_F(CaptureRecord, AFormatChosenWithTheMouseIsTheOneRecorded) {
    OpenListing();
    ::SendMessage(page->GetSafeHwnd(), WM_RECORD_SETTINGS_CHANGED, 4, 2);  // DVD
    std::vector<std::string> videoTypes;
    bool qualityEnabled = true, acted = false;
    // A timer procedure is a plain function and its lambda can capture nothing, so it reaches the
    // steps through this static. They hold references to this test's locals and so may run only
    // while the test does.
    static std::function<void(HWND)> act;
    act = [&](HWND option) {
        acted = true;
        const HWND format = ::GetDlgItem(option, 1006);
        ClickControl(format);
        ASSERT_TRUE(::SendMessage(format, CB_GETDROPPEDSTATE, 0, 0));
        RECT field{};
        ::GetWindowRect(format, &field);
        const int itemHeight = static_cast<int>(::SendMessage(format, CB_GETITEMHEIGHT, 0, 0));
        const int x = (field.left + field.right) / 2;
        // The list drops just below the field with a one-pixel border. With items 16 high, item 4
        // is centred at bottom + 1 + 64 + 8, that is 73 below the field.
        auto itemY = [&](int i) { return static_cast<int>(field.bottom) + 1 + i * itemHeight + itemHeight / 2; };
        // The pointer passes over the items on its way to "AVI", as a hand moves.
        for (int i = 0; i <= 4; ++i) UserSimulateMouseAt(WM_MOUSEMOVE, x, itemY(i), 0);
        UserSimulateMouseAt(WM_LBUTTONDOWN, x, itemY(4), 0);
        // The list takes the choice from a press and release over the same item, and must then be
        // closed with "AVI" in the field.
        UserSimulateMouseAt(WM_LBUTTONUP, x, itemY(4), 0);
        testing_support::Pump();
        EXPECT_FALSE(::SendMessage(format, CB_GETDROPPEDSTATE, 0, 0));
        char text[32] = {};
        ::GetWindowText(format, text, sizeof text);
        EXPECT_STREQ(text, "AVI");
        const HWND type = ::GetDlgItem(option, 1007);
        // Read after the choice, because the entries of this second list depend on the format: AVI
        // leaves two sizes.
        for (int i = 0; i < static_cast<int>(::SendMessage(type, CB_GETCOUNT, 0, 0)); ++i) {
            char entry[64] = {};
            ::SendMessage(type, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
            videoTypes.emplace_back(entry);
        }
        qualityEnabled = ::IsWindowEnabled(::GetDlgItem(option, 1044));
        // Comes last, since OK closes the dialog and its controls can no longer be read.
        ClickControl(::GetDlgItem(option, IDOK));
    };
    ::SetTimer(page->GetSafeHwnd(), 77, 20, [](HWND owner, UINT, UINT_PTR id, DWORD) {
        // The timer ticks every 20 ms until a window titled "Option" exists. It is stopped before
        // act runs, because act pumps messages and another tick would start the steps a second
        // time.
        if (HWND option = ::FindWindow(nullptr, "Option")) {
            ::KillTimer(owner, id);
            act(option);
        }
    });
    // This click returns once the dialog has closed. The dialog's own message loop keeps the timer
    // running in the meantime, so the steps are done by the next line.
    ClickControl(::GetDlgItem(page->GetSafeHwnd(), CRecordPage::IDC_OPTION));
    ASSERT_TRUE(acted);
    EXPECT_EQ(videoTypes, (std::vector<std::string>{"QVGA", "VGA"}));
    EXPECT_FALSE(qualityEnabled);
    // The type was DVD before; OK must have carried the choice into the global that the recording
    // follows.
    EXPECT_EQ(g_outputType, 4);

    main->listed.clear();
    Record(3);
    ASSERT_FALSE(main->listed.empty());
    const std::string path = main->listed[0].path;
    EXPECT_NE(path.find("/AVI_"), std::string::npos) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".avi");
    EXPECT_EQ(testing_support::Probe(path)["format_name"], "avi") << path;
}

}  // namespace
