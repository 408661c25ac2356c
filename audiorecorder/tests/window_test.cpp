// The recorder's main window, driven offscreen by clicks and timers: its look, a real
// recording listed with size and playing time, the time limit, the time fields and
// status texts, deleting to the trash, the folder choice, help and the level meter.
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "recorder_dialog.h"
#include "recorder_fixture.h"
#include "recorder_resource.h"
#include "testing/file_size_limit.h"
#include "testing/media_probe.h"
#include "testing/xdg_open.h"
#include "ui/registry_helpers.h"
#include "ui/skin_button.h"

// The application object: F1 reaches its help command.
CAudioRecorderApp theApp;

namespace {

using recorder_test::Pump;
using recorder_test::PumpUntil;

// SetUp stores this name as the chosen source, and the first test reads it back from the device
// control, so both must use the same spelling.
const char* const kTone = "Lumetra Test Tone Audio";

// Each test gets its own recorder window, created after the base fixture is set up and gone before
// the base fixture is torn down. The helpers act through control ids and the message queue, so a
// test sees the state that the window's own handlers leave behind.
class WindowTest : public recorder_test::RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        // Must come before the window is created: it opens its source while starting up, and the
        // tests expect that source to be this one.
        WriteRegString(HKEY_LOCAL_MACHINE, SUITE_REGISTRY_KEY, "AudioDeviceName", kTone);
        window = std::make_unique<CRecorderDialog>();
        // A failed assertion here skips the test body, but TearDown still runs, which is why it
        // checks m_hWnd first.
        ASSERT_TRUE(window->Create(CRecorderDialog::IDD));
        window->ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override {
        if (window && window->m_hWnd) {
            // Closing by command comes before DestroyWindow because the command ends the hold on
            // the display, as KeepsTheDisplayAwakeUntilItCloses checks. Otherwise the hold could
            // reach the next test in this process.
            window->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CLOSE_WINDOW, BN_CLICKED), 0);
            window->DestroyWindow();
        }
        window.reset();
        RecorderTest::TearDown();
    }
    HWND Item(int id) { return ::GetDlgItem(window->m_hWnd, id); }
    // A click in the middle of a control, as the desktop delivers it.
    void Click(int id) {
        RECT r;
        ::GetWindowRect(Item(id), &r);
        // Still in screen coordinates here: a control from 100 to 180 gives x = 140. The
        // conversion below makes the point relative to the dialog, the window the mouse messages
        // are sent through.
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ::ScreenToClient(window->m_hWnd, &p);
        UserSimulateMouse(window->m_hWnd, WM_LBUTTONDOWN, p.x, p.y);
        UserSimulateMouse(window->m_hWnd, WM_LBUTTONUP, p.x, p.y);
        // Lets the handlers run before Click returns, so tests can check results at once. Answers
        // to any message box or folder chooser the click opens must therefore be queued
        // beforehand.
        Pump();
    }
    std::string TextOf(int id) {
        char text[256] = {};
        ::GetWindowText(Item(id), text, sizeof(text));
        return text;
    }
    int Rows() { return window->FileList().GetItemCount(); }
    // The std::string takes its own copy of the characters before the temporary returned by
    // GetItemText is destroyed.
    std::string Cell(int row, int column) { return static_cast<LPCSTR>(window->FileList().GetItemText(row, column)); }
    BOOL Enabled(int id) { return ::IsWindowEnabled(Item(id)); }
    // A short MP3 made by ffmpeg, listed as a recording.
    std::string ListToneFile(const std::string& name) {
        const std::string path = tmp.file(name);
        // One second of a 440 Hz sine, so the list shows a playing time of "00 : 00 : 01". The -y
        // option keeps ffmpeg from stopping to ask when the file already exists.
        testing_support::CommandOutput("ffmpeg -loglevel error -y -f lavfi -i sine=f=440:d=1 -c:a libmp3lame '" + path +
                                       "'");
        window->AddRecordedFile(path.c_str());
        return path;
    }
    // The mask names only the selected bit, so a row's other states stay as they are, and
    // selecting row 0 and then row 1 leaves both selected.
    void Select(int row) { window->FileList().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED); }

    std::unique_ptr<CRecorderDialog> window;
};

TEST_F(WindowTest, StartsPreviewingTheChosenSourceWithTheLookItWasGiven) {
    ASSERT_TRUE(RecorderEngine().IsOpen());
    EXPECT_TRUE(RecorderEngine().IsPreviewing());
    char chosen[128] = {};
    ::GetWindowText(Item(IDC_AUDIO_DEVICE), chosen, sizeof(chosen));
    EXPECT_STREQ(chosen, kTone);
    RECT r;
    window->GetWindowRect(&r);
    // The outer size, frame included, since GetWindowRect measures the whole window rather than
    // its client area.
    EXPECT_EQ(r.right - r.left, 671);
    EXPECT_EQ(r.bottom - r.top, 480);
    // Idle: everything but Stop; the folder edit shows the output folder.
    EXPECT_TRUE(Enabled(IDC_REC));
    EXPECT_FALSE(Enabled(IDC_STOP));
    EXPECT_EQ(TextOf(IDC_FOLDER), tmp.path() + "/");
    // The tone lights the lowest band within a few meter ticks, and the grab shows it.
    EXPECT_TRUE(PumpUntil([&] { return window->Meter().Level(0) > 0; }, 5000));
    EXPECT_TRUE(UserSaveGrabForPeople(window->m_hWnd, "recorder_main.bmp"));
}

TEST_F(WindowTest, KeepsTheDisplayAwakeUntilItCloses) {
    // Neither TRUE nor FALSE, so a call that writes nothing fails the first check instead of
    // passing by chance.
    BOOL screenSaver = 2;
    ::SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &screenSaver, 0);
    EXPECT_FALSE(screenSaver);
    EXPECT_EQ(::SetThreadExecutionState(0), ES_CONTINUOUS | ES_DISPLAY_REQUIRED);  // 0 only reads it
    Click(IDC_CLOSE_WINDOW);
    ::SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &screenSaver, 0);
    EXPECT_TRUE(screenSaver);
    // With the display flag gone, only the continuous bit remains.
    EXPECT_EQ(::SetThreadExecutionState(0), ES_CONTINUOUS);
}

TEST_F(WindowTest, ATimedRecordingStopsByItselfAndIsListedWithSizeAndPlayingTime) {
    ::SetDlgItemText(window->m_hWnd, IDC_SECONDS, "3");
    // Lets the window take in the typed limit before the recording starts.
    Pump();
    Click(IDC_REC);
    ASSERT_TRUE(RecorderEngine().IsRecording());
    EXPECT_FALSE(Enabled(IDC_REC));
    EXPECT_TRUE(Enabled(IDC_STOP));
    EXPECT_TRUE(Enabled(IDC_SOUND_SETTING));
    EXPECT_FALSE(Enabled(IDC_FILE_LIST));
    // Read while recording, because the listed name, the size and the probe below are all checked
    // against this path.
    const std::string path = static_cast<LPCSTR>(window->OutputPath());
    EXPECT_EQ(std::filesystem::path(path).parent_path(), tmp.path());
    EXPECT_TRUE(PumpUntil([&] { return TextOf(IDC_ELAPSED) == "00 : 00 : 01"; }, 3000));
    UserSaveGrabForPeople(window->m_hWnd, "recorder_recording.bmp");

    // No Stop click is made: the new row is the sign that the 3-second limit ended the recording
    // and the file is complete, so the checks below depend on this wait.
    ASSERT_TRUE(PumpUntil([&] { return Rows() == 1; }, 8000));
    EXPECT_FALSE(RecorderEngine().IsRecording());
    EXPECT_TRUE(Enabled(IDC_REC));
    EXPECT_EQ(TextOf(IDC_PERCENT), "100 %");
    EXPECT_EQ(Cell(0, 0), std::filesystem::path(path).filename().string());
    char size[32];
    // Bytes divided by 1024 * 1024, padded to seven characters: 49152 bytes give 0.046875, shown
    // as "   0.05 MB".
    std::snprintf(size, sizeof(size), "%7.2f MB", testing_support::FileSize(path) / 1048576.0);
    EXPECT_EQ(Cell(0, 1), size);
    // Whole seconds of the file's playing time, which holds about the 3 seconds recorded.
    EXPECT_TRUE(Cell(0, 2) == "00 : 00 : 02" || Cell(0, 2) == "00 : 00 : 03") << Cell(0, 2);

    const auto facts = testing_support::Probe(path);
    EXPECT_EQ(facts.at("a.codec_name"), "mp3");
    ASSERT_TRUE(facts.count("duration"));
    // Accepts 2.5 to 3.5 seconds, since the recording is ended by a timer and MP3 frames do not
    // end exactly on the limit.
    EXPECT_NEAR(std::stod(facts.at("duration")), 3.0, 0.5);
    UserSaveGrabForPeople(window->m_hWnd, "recorder_listed.bmp");
}

// Names are built from hour, minute and second, so two starts within one second would collide
// without the numbering that the RecordingPath test covers. Each path is saved before the next
// start replaces it.
TEST_F(WindowTest, RecStopAndRecAgainInOneSecondKeepBothFiles) {
    Click(IDC_REC);
    const CString first = window->OutputPath();
    Click(IDC_STOP);
    Click(IDC_REC);
    const CString second = window->OutputPath();
    Click(IDC_STOP);
    ASSERT_TRUE(PumpUntil([&] { return Rows() == 2; }, 8000));
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::filesystem::exists(static_cast<LPCSTR>(first)));
    EXPECT_TRUE(std::filesystem::exists(static_cast<LPCSTR>(second)));
}

TEST_F(WindowTest, AWriterThatFailsStopsTheRecordingAsAFullDiskWould) {
    // The result is dropped on purpose: it clears boxes shown earlier, so the count below covers
    // this recording alone.
    UserTakeShownMessageBoxes();
    {
        // The limit of 4096 bytes lets the recording start and then makes its writes fail. The
        // block confines it to the recording, so later file writes are not affected.
        testing_support::FileSizeLimit full(4096);
        Click(IDC_REC);
        ASSERT_TRUE(RecorderEngine().IsRecording());
        EXPECT_TRUE(PumpUntil([&] { return !RecorderEngine().IsRecording(); }, 10000));
    }
    const auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Hard disk is full.");
    EXPECT_EQ(boxes[0].caption, std::string(Recorder().caption));
    EXPECT_TRUE(Enabled(IDC_REC));
    EXPECT_FALSE(Enabled(IDC_STOP));
}

// Needs no window, as the path function is static and works from the folder, the time and the
// files on disk.
TEST(RecordingPath, ANameOfTheSameSecondGetsTheNextNumber) {
    testing_support::TempDir dir;
    const CString folder = (dir.path() + "/").c_str();
    SYSTEMTIME t = {};
    t.wHour = 14, t.wMinute = 30, t.wSecond = 5;
    const std::string base = dir.file("MP3_143005");
    EXPECT_EQ(std::string(CRecorderDialog::RecordingPathFor(folder, t)), base + ".mp3");
    // An existing file is what moves the name on. The plain name counts as the first, so the
    // numbering goes from MP3_143005.mp3 to _2 and then _3, with no _1.
    testing_support::TempDir::WriteFile(base + ".mp3", "x");
    EXPECT_EQ(std::string(CRecorderDialog::RecordingPathFor(folder, t)), base + "_2.mp3");
    testing_support::TempDir::WriteFile(base + "_2.mp3", "x");
    EXPECT_EQ(std::string(CRecorderDialog::RecordingPathFor(folder, t)), base + "_3.mp3");
}

// The longest time is 10:59:59. Each field is clamped by itself and nothing carries over: 60
// minutes typed beside 1 hour become 1:59, not 2:00. The last case shows that a value in range
// leaves the other fields alone.
TEST_F(WindowTest, TimeFieldsAreKeptWithinTheLimit) {
    struct Case {
        const char* hours;
        const char* minutes;
        const char* seconds;
        int id;  // the field typed last
        const char* typed;
        int wantHours, wantMinutes, wantSeconds;
    } cases[] = {
        {"0", "0", "0", IDC_HOURS, "12", 10, 0, 0},   {"10", "0", "0", IDC_MINUTES, "75", 10, 59, 0},
        {"1", "0", "0", IDC_MINUTES, "60", 1, 59, 0}, {"10", "59", "0", IDC_SECONDS, "99", 10, 59, 59},
        {"2", "3", "0", IDC_SECONDS, "61", 2, 3, 59}, {"0", "0", "7", IDC_SECONDS, "", 0, 0, 0},
        {"0", "5", "0", IDC_HOURS, "9", 9, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed ") + c.typed);
        ::SetDlgItemText(window->m_hWnd, IDC_HOURS, c.hours);
        ::SetDlgItemText(window->m_hWnd, IDC_MINUTES, c.minutes);
        ::SetDlgItemText(window->m_hWnd, IDC_SECONDS, c.seconds);
        ::SetDlgItemText(window->m_hWnd, c.id, c.typed);
        // The correction happens in response to the edit's change, so it must be handled before
        // the fields are read.
        Pump();
        // Empty text also reads as 0, which is what the case that types "" expects.
        EXPECT_EQ(::GetDlgItemInt(window->m_hWnd, IDC_HOURS, nullptr, FALSE), static_cast<UINT>(c.wantHours));
        EXPECT_EQ(::GetDlgItemInt(window->m_hWnd, IDC_MINUTES, nullptr, FALSE), static_cast<UINT>(c.wantMinutes));
        EXPECT_EQ(::GetDlgItemInt(window->m_hWnd, IDC_SECONDS, nullptr, FALSE), static_cast<UINT>(c.wantSeconds));
    }
}

// 3725 seconds are 1 * 3600 + 2 * 60 + 5, hence "01 : 02 : 05", and 39599 is the longest time the
// fields allow. 1024 KB still shows in KB, while 1500 KB becomes 1500 / 1024 = 1.46 MB. Numbers
// are padded to seven characters, so the leading spaces matter.
TEST_F(WindowTest, StatusLineTexts) {
    struct Case {
        int elapsed;
        double sizeKB;
        int percent;
        const char *time, *size, *share;
    } cases[] = {
        {0, 0, 0, "00 : 00 : 00", "    0.0 KB", "0 %"},
        {59, 1024, 7, "00 : 00 : 59", " 1024.0 KB", "7 %"},
        {3725, 1500, 42, "01 : 02 : 05", "   1.46 MB", "42 %"},
        {39599, 2048000, 100, "10 : 59 : 59", "2000.00 MB", "100 %"},
    };
    for (const Case& c : cases) {
        window->ShowStatus(c.elapsed, c.sizeKB, c.percent);
        EXPECT_EQ(TextOf(IDC_ELAPSED), c.time);
        EXPECT_EQ(TextOf(IDC_SIZE), c.size);
        EXPECT_EQ(TextOf(IDC_PERCENT), c.share);
    }
}

TEST_F(WindowTest, DeleteAsksForEachSelectedRowAndMovesTheYesOnesToTheTrash) {
    const std::string kept = ListToneFile("kept.mp3");
    const std::string gone = ListToneFile("gone.mp3");
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Cell(1, 2), "00 : 00 : 01");
    Select(0);
    Select(1);
    UserTakeShownMessageBoxes();
    // Answers are used in the order of the questions: No for row 0, kept.mp3, then Yes for row 1,
    // gone.mp3.
    UserQueueMessageBoxAnswer(IDNO);
    UserQueueMessageBoxAnswer(IDYES);
    Click(IDC_DELETE);
    const auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Do you want to delete? : kept.mp3");
    EXPECT_EQ(boxes[1].text, "Do you want to delete? : gone.mp3");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, 0), "kept.mp3");
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_FALSE(std::filesystem::exists(gone));
    // XDG_DATA_HOME must be set, because a std::string cannot be built from a null pointer.
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files/gone.mp3";
    EXPECT_TRUE(std::filesystem::exists(trash));
    // Leaves no gone.mp3 behind that could satisfy the check above in a later run.
    std::filesystem::remove_all(std::string(std::getenv("XDG_DATA_HOME")) + "/Trash");
}

TEST_F(WindowTest, AFolderWithoutWriteRightsIsRefusedAndTheOldOneKept) {
    const CString before = window->Folder();
    UserTakeShownMessageBoxes();
    // Files cannot be created under /proc even by root, so the refusal does not depend on which
    // user runs the test.
    UserQueueFolderChooserType("/proc/self");
    UserQueueFolderChooserOk();
    UserQueueMessageBoxAnswer(IDOK);
    Click(IDC_BROWSE_FOLDER);
    const auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "/proc/self/\nYou do not have permissions to save in this directory.");
    EXPECT_EQ(window->Folder(), before);
    EXPECT_EQ(Recorder().outputFolder, before);
    EXPECT_EQ(TextOf(IDC_FOLDER), std::string(before));
    char stored[1024] = {};
    // A refused folder must not reach the registry either. This relies on no folder having been
    // stored before the test.
    EXPECT_FALSE(ReadRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "AudioOutFolder", stored, nullptr));

    // A folder that can be written is taken and remembered.
    const std::string other = tmp.file("other");
    std::filesystem::create_directory(other);
    UserQueueFolderChooserType(other.c_str());
    UserQueueFolderChooserOk();
    Click(IDC_BROWSE_FOLDER);
    // The chooser was given the path without a final slash; the window adds it, so file names can
    // be appended directly.
    EXPECT_EQ(std::string(window->Folder()), other + "/");
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, SUITE_REGISTRY_KEY, "AudioOutFolder", stored, nullptr));
    EXPECT_EQ(std::string(stored), other + "/");
}

TEST_F(WindowTest, HelpOpensTheHtmlHelpFromTheMenuAndFromF1AndCalmsTheHelpButton) {
    testing_support::XdgOpenStandIn opener(tmp);
    const std::string index = testing_support::BinDir() + "/Lumetra3.help/index.html\n";
    // FromHandlePermanent finds only objects attached to their window, so a null here means the
    // dialog did not attach its own button object. The cast relies on that object being a
    // CSkinButton.
    auto* helpButton = static_cast<CSkinButton*>(CWnd::FromHandlePermanent(Item(IDC_HELP_BUTTON)));
    ASSERT_NE(helpButton, nullptr);
    RECT r;
    ::GetWindowRect(Item(IDC_HELP_BUTTON), &r);
    POINT over{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ScreenToClient(window->m_hWnd, &over);

    window->SendMessage(WM_COMMAND, ID_HELP_HELP);
    EXPECT_EQ(opener.WaitForOpened(), index);
    // Forgets the first opening, so the second wait can only be met by F1.
    opener.Clear();

    // F1 on the file list, through the application's own pump, which pre-translates it,
    // while the pointer rests on the help button.
    theApp.m_pMainWnd = window.get();
    // Puts the button into its hover state first; without that, the final check would pass even if
    // help never reset it.
    UserSimulateMouse(window->m_hWnd, WM_MOUSEMOVE, over.x, over.y);
    Pump();
    ASSERT_TRUE(helpButton->IsHovering());
    ::SetFocus(Item(IDC_FILE_LIST));
    ::PostMessage(Item(IDC_FILE_LIST), WM_KEYDOWN, VK_F1, 0);
    // PumpMessage blocks on an empty queue, so the loop peeks without removing and calls it only
    // while a message is waiting.
    MSG queued;
    while (::PeekMessage(&queued, nullptr, 0, 0, PM_NOREMOVE)) theApp.PumpMessage();
    // The application object outlives this test's window, so the pointer is cleared before
    // TearDown destroys the window.
    theApp.m_pMainWnd = nullptr;
    EXPECT_EQ(opener.WaitForOpened(), index);
    EXPECT_FALSE(helpButton->IsHovering());
}

}  // namespace
