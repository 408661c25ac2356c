// The burn dialogs on simulated writers, driven by their buttons: an audio CD whose tracks
// read back as ffmpeg decodes the files, data discs read back by isoinfo and xorriso, the
// disc check before a burn, a failing burn, Escape while busy, and erasing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "burn_dialogs.h"
#include "discwriter_test/disc_support.h"
#include "recorder_fixture.h"
#include "recorder_resource.h"
#include "testing/media_probe.h"

namespace {

using recorder_test::Pump;
using recorder_test::PumpUntil;
using scsi::SimMedium;
using scsi::SimMediumState;

// Dialogs run modeless here; the burn's end is a message box answered by itself.
template <class Dialog>
class Open {
public:
    // The mode and the paths go in before Create, so the dialog already has them when its window
    // is made. A failed Create is left in `created` for the test to assert on.
    Open(const std::vector<std::string>& paths, int mode = 0) : dialog(std::make_unique<Dialog>()) {
        if constexpr (std::is_same_v<Dialog, CDataDiscBurnDialog>) dialog->mode = mode;
        for (const auto& p : paths) dialog->inputPaths.AddTail(p.c_str());
        UINT id = std::is_same_v<Dialog, CAudioCDBurnDialog> ? IDD_AUDIO_CD_BURN : IDD_DATA_DISC_BURN;
        created = dialog->Create(id);
        if (created) dialog->ShowWindow(SW_SHOW);
        Pump();
    }
    // A dialog may have closed itself, so the window is checked first. Pump handles the remaining
    // messages while the dialog object still exists; the unique_ptr frees it only after this body.
    ~Open() {
        if (dialog->m_hWnd) dialog->DestroyWindow();
        Pump();
    }
    HWND Item(int id) const { return ::GetDlgItem(dialog->m_hWnd, id); }
    // SendMessage returns once the button's handler has returned, so a test can look at IsBusy or
    // at the controls on the very next line.
    void Press(int id) {
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < dialog->FileList().GetItemCount(); ++i)
            rows.push_back(static_cast<LPCSTR>(dialog->FileList().GetItemText(i, 0)));
        return rows;
    }
    // The texts of the boxes shown until the dialog is idle again.
    std::vector<std::string> WaitIdle(int ms = 120000) {
        // Boxes are collected on each poll, in the order shown. The take after the wait picks up
        // one that appeared after the last poll had emptied the list.
        std::vector<std::string> texts;
        PumpUntil(
            [&] {
                for (auto& box : UserTakeShownMessageBoxes()) texts.push_back(box.text);
                return !dialog->IsBusy();
            },
            ms);
        for (auto& box : UserTakeShownMessageBoxes()) texts.push_back(box.text);
        return texts;
    }
    std::unique_ptr<Dialog> dialog;
    BOOL created = FALSE;
};

// Keeps three source MP3s that are made once per suite, because recording takes real time. Tests
// that need a file under another name, or one they can delete, work on copies, so the shared files
// stay intact.
class BurnTest : public recorder_test::RecorderTest {
protected:
    // DataBurnTest inherits this, and gtest runs it for each suite, so that suite makes its own
    // set after this one's was deleted.
    static void SetUpTestSuite() {
        files = new testing_support::TempDir();
        // The recorder's own MP3 and two that ffmpeg makes at other rates.
        recorded = RecordWithTheEngine(files->file("MP3_120000.mp3"));
        at48k = discwriter_test::MakeToneFile(files->file("tone48k.mp3"), 48000, 2, 1.5);
        at22k = discwriter_test::MakeToneFile(files->file("tone22k.mp3"), 22050, 1, 0.8);
    }
    static void TearDownTestSuite() {
        delete files;
        files = nullptr;
    }
    // The ASSERTs here are where a failed recording or conversion shows up, since SetUpTestSuite
    // only stores the resulting paths. Taking the boxes at the end drops any left over from
    // earlier, so a test sees only its own.
    void SetUp() override {
        RecorderTest::SetUp();
        if (testing_support::CommandOutput("command -v isoinfo && command -v xorriso").empty())
            GTEST_SKIP() << "isoinfo or xorriso missing";
        ASSERT_FALSE(recorded.empty());
        ASSERT_FALSE(at48k.empty());
        ASSERT_FALSE(at22k.empty());
        UserTakeShownMessageBoxes();
    }
    static std::string RecordWithTheEngine(const std::string& path);
    // Ends each text with a bar, so comparing with "Successfully burned.|" also proves that
    // exactly one box was shown.
    static std::string Text(const std::vector<std::string>& boxes) {
        std::string all;
        for (const auto& b : boxes) all += b + "|";
        return all;
    }

    static testing_support::TempDir* files;
    static std::string recorded, at48k, at22k;
};

testing_support::TempDir* BurnTest::files = nullptr;
std::string BurnTest::recorded, BurnTest::at48k, BurnTest::at22k;

// Records the test tone through the real capture engine, so one of the burned files is what the
// recorder itself writes. Returns the path only if every step worked and the file has content,
// otherwise an empty string.
std::string BurnTest::RecordWithTheEngine(const std::string& path) {
    for (const char* module : {"KVMp3Enc.so", "KVAudioPicker.so", "KVDump3.so"})
        if (!testing_support::RegisterModule(module)) return "";
    ::CoInitialize(nullptr);
    dshow::RegisterSystemFilters();
    dshow::RegisterCaptureDevices();
    HWND owner = ::CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    bool ok = false;
    {
        // The inner block destroys the engine before its owner window goes and before
        // CoUninitialize, while COM is still there for whatever it releases.
        CAudioCaptureEngine engine;
        if (engine.Open(owner, "", "Lumetra Test Tone Audio") && engine.StartPreview() &&
            engine.StartRecord(path.c_str())) {
            // Messages are handled while the recording runs; the time spent here sets the length
            // of the file.
            Pump(2000);
            ok = engine.StopRecord();
        }
        engine.Shutdown();
    }
    ::DestroyWindow(owner);
    Pump();
    ::CoUninitialize();
    return ok && testing_support::FileSize(path) > 0 ? path : "";
}

TEST_F(BurnTest, AnAudioCdHoldsTheRowsAsTracksTopToBottom) {
    for (SimMedium medium : {SimMedium::CdR, SimMedium::CdRw}) {
        SCOPED_TRACE(scsi::SimMediumName(medium));
        discwriter_test::SimWriter writer(tmp.file("audio.img"), medium);
        Open<CAudioCDBurnDialog> open({recorded, at48k, at22k});
        ASSERT_TRUE(open.created);
        // Each row goes on top: the rows are in reverse order, and burned as shown.
        const std::vector<std::string> rows = {at22k, at48k, recorded};
        // The rows come from the dialog, not from the list passed in, so this fixes the order that
        // the track checks below rely on.
        ASSERT_EQ(open.Rows(), rows);
        EXPECT_FALSE(::IsWindowVisible(open.Item(IDC_FINALIZE)));
        UserSaveGrabForPeople(open.dialog->m_hWnd, "recorder_audio_cd_burn.bmp");
        open.Press(IDC_AUDIO_BURN);
        // Press has already returned, so the burn goes on behind the message loop and the dialog
        // has to guard its own buttons meanwhile.
        EXPECT_TRUE(open.dialog->IsBusy());
        EXPECT_FALSE(::IsWindowEnabled(open.Item(IDOK)));
        EXPECT_EQ(Text(open.WaitIdle()), "Successfully burned.|");
        EXPECT_TRUE(::IsWindowEnabled(open.Item(IDC_AUDIO_BURN)));
        EXPECT_TRUE(writer.drive().TrayOpen());  // ejected at the end
        // The disc was ejected, so the tray has to close before the drive can read the table of
        // contents.
        open.Press(IDC_LOAD);
        EXPECT_FALSE(writer.drive().TrayOpen());

        const auto toc = discwriter_test::ReadToc(writer.drive());
        // One entry more than the tracks: the last one marks where the final track ends, which is
        // why toc[i + 1] is valid for every row.
        ASSERT_EQ(toc.size(), rows.size() + 1);
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i]);
            EXPECT_EQ(toc[i].track, i + 1);
            EXPECT_EQ(toc[i].control, 0x10);
            // Each track is followed by 150 sectors of silence, except the last.
            const DWORD end = toc[i + 1].start - (i + 1 < rows.size() ? 150 : 0);
            const auto sectors = discwriter_test::ReadCdAudio(writer.drive(), toc[i].start, end - toc[i].start);
            std::vector<BYTE> want = discwriter_test::FfmpegCdPcm(rows[i]);
            // A track is a whole number of 2352 byte sectors, so it may exceed the decoded sound
            // by less than one sector. Sound of 2 sectors and 1000 bytes takes 3 sectors, and the
            // resize below adds the 1352 zero bytes expected as padding.
            ASSERT_LE(want.size(), sectors.size());
            ASSERT_GT(want.size() + 2352, sectors.size());
            want.resize(sectors.size(), 0);
            EXPECT_TRUE(sectors == want);
        }
        EXPECT_EQ(writer.drive().DiscStatus(), 2);  // an audio CD is always closed
    }
}

TEST_F(BurnTest, TheAddDialogOffersTheMp3sOfTheRecordingFolder) {
    discwriter_test::SimWriter writer(tmp.file("audio.img"), SimMedium::CdR);
    // Two names that together need more room than one path.
    const std::string mine = tmp.file("MP3_120000.mp3"), loud = tmp.file(std::string(230, 'l') + ".MP3");
    std::filesystem::copy_file(recorded, mine);
    std::filesystem::copy_file(at48k, loud);
    // A file of another type, which the dialog's filter must keep out of the list.
    testing_support::TempDir::WriteFile(tmp.file("notes.txt"), "x");
    Open<CAudioCDBurnDialog> open({});
    ASSERT_TRUE(open.created);
    UserFileDialogView view{};
    // The inspection, the typed names and the accept are queued before the button is pressed,
    // because the file dialog opens and closes inside Press. The names are typed in quotes with a
    // space between, the form for choosing several files.
    UserQueueFileDialogInspect([&](const UserFileDialogView& v) { view = v; });
    UserQueueFileDialogType(("\"MP3_120000.mp3\" \"" + std::string(230, 'l') + ".MP3\"").c_str());
    UserQueueFileDialogAccept();
    open.Press(IDC_ADD_FILES);
    EXPECT_EQ(view.filters, std::vector<std::string>{"files(*.mp3)"});
    EXPECT_EQ(view.folder, tmp.path());
    // Sorted because the order of listing is not under test; the capital M comes before the small
    // l.
    std::sort(view.listed.begin(), view.listed.end());
    EXPECT_EQ(view.listed, (std::vector<std::string>{"MP3_120000.mp3", std::string(230, 'l') + ".MP3"}));
    // Each added file goes on top.
    EXPECT_EQ(open.Rows(), (std::vector<std::string>{loud, mine}));
}

TEST_F(BurnTest, TheDiscIsCheckedBeforeABurn) {
    const std::vector<std::string> paths = {at48k, at22k};
    // The playing time in sectors, from which the capacity that just suffices is worked out below.
    const ULONGLONG sectors = CAudioCDBurnDialog::AudioSectorsFor({at48k.c_str(), at22k.c_str()});
    // The free blocks a blank CD-R of `capacity` reports.
    auto freeBlocksFor = [&](DWORD capacity) {
        discwriter_test::SimWriter writer(tmp.file("probe.img"), SimMedium::CdR);
        writer.drive().SetCapacity(capacity);
        CKVAudioCD cd;
        cd.ChooseDrive(0);
        return static_cast<long long>(cd.GetFreeDiscBlock());
    };
    // The blocks that a blank disc does not report as free, measured on a capacity of 10000 and
    // taken to be the same for other capacities.
    const long long overhead = 10000 - freeBlocksFor(10000);
    // Leaves sectors + 150 blocks free. With 1000 sectors and an overhead of 200, for example, the
    // capacity is 1350 and 1150 are free; one less must be refused, which the "one sector short"
    // case tests.
    const DWORD exact = static_cast<DWORD>(sectors + 150 + overhead);

    // One disc check per row. A row with a message expects the burn to stop before writing; one
    // without expects it to succeed.
    struct Case {
        const char* what;
        bool audio;  // else the data dialog
        int mode;
        SimMedium medium;
        bool cdRwWriting;
        DWORD capacity;   // 0: the medium's own
        const char* box;  // the start of the message, or "" when the burn goes ahead
        bool ejected;
    } cases[] = {
        {"no disc", true, 0, SimMedium::None, true, 0, "Device or Disc is not ready..\nRetry ?", false},
        {"CD-RW without CD-RW writing", true, 0, SimMedium::CdRw, false, 0,
         "This disc is not supported. Please insert a writable disc.\n\nRetry ?", true},
        {"a DVD for an audio CD", true, 0, SimMedium::DvdR, true, 0,
         "You already selected CD. Re-check the medium.\n\nRetry ?", true},
        {"a CD in DVD mode", false, 1, SimMedium::CdR, true, 0,
         "You already selected DVD. Re-check the medium.\n\nRetry ?", true},
        {"a DVD in CD mode", false, 0, SimMedium::DvdPlusRw, true, 0,
         "You already selected CD. Re-check the medium.\n\nRetry ?", true},
        {"one sector short by playing time", true, 0, SimMedium::CdR, true, exact - 1,
         "Not enough free disc space. :", true},
        {"an unknown type goes straight to the space test", true, 0, SimMedium::DvdRom, true, 0,
         "Not enough free disc space. :    0.00Mb \n\nRetry ?", true},
        {"exactly enough by playing time", true, 0, SimMedium::CdR, true, exact, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scsi::SimDriveModel model;
        model.cdRwWrite = c.cdRwWriting;
        // A new drive for each case, so the tray position and the count of write commands start
        // afresh.
        discwriter_test::SimWriter writer(tmp.file("check.img"), c.medium, SimMediumState::Blank, model);
        if (c.capacity) writer.drive().SetCapacity(c.capacity);
        std::vector<std::string> boxes;
        // The dialog lives only inside its branch and is closed before the checks; the box texts
        // outlive it.
        if (c.audio) {
            Open<CAudioCDBurnDialog> open(paths);
            open.Press(IDC_AUDIO_BURN);
            boxes = open.WaitIdle();
        } else {
            Open<CDataDiscBurnDialog> open(paths, c.mode);
            open.Press(IDC_DATA_BURN);
            boxes = open.WaitIdle();
        }
        ASSERT_FALSE(boxes.empty());
        if (*c.box) {
            // rfind from position 0 matches only at the start, so the rest of a message, such as
            // its sizes, need not be spelled out.
            EXPECT_EQ(boxes[0].rfind(c.box, 0), 0u) << boxes[0];
            EXPECT_EQ(discwriter_test::WriteCommands(writer.drive()), 0);
        } else {
            EXPECT_EQ(boxes[0], "Successfully burned.");
        }
        // Only the empty drive keeps its tray shut; a refused disc is ejected just as a burned one
        // is.
        EXPECT_EQ(static_cast<bool>(writer.drive().TrayOpen()), c.ejected);
    }
}

TEST_F(BurnTest, AMediumErrorShowsTheSenseAndGivesTheControlsBackWhileEscapeWaits) {
    discwriter_test::SimWriter writer(tmp.file("fail.img"), SimMedium::CdR);
    scsi::SimFault fault;
    fault.opcode = 0x2A;
    fault.skip = 2;
    // These values must come back in the message below as lower-case hex without leading zeros:
    // 0x0C as c, 0x00 as 0.
    fault.key = 3, fault.asc = 0x0C, fault.ascq = 0x00;
    writer.drive().AddFault(fault);
    Open<CAudioCDBurnDialog> open({at48k});
    open.Press(IDC_AUDIO_BURN);
    // An ASSERT, because on an idle dialog the two commands below would close it rather than be
    // refused.
    ASSERT_TRUE(open.dialog->IsBusy());
    // Escape and Close while the library works are refused.
    open.dialog->SendMessage(WM_COMMAND, IDCANCEL);
    open.dialog->SendMessage(WM_COMMAND, IDOK);
    EXPECT_TRUE(::IsWindow(open.dialog->m_hWnd));
    EXPECT_TRUE(::IsWindowVisible(open.dialog->m_hWnd));
    EXPECT_EQ(Text(open.WaitIdle()), "Failed to burn.\nSenseKey :  3, ASC :  c, ASCQ :  0|");
    // A failed burn must leave the dialog usable, so the burn, close, add and writer controls are
    // all checked.
    for (int id : {IDC_AUDIO_BURN, IDOK, IDC_ADD_FILES, IDC_WRITER})
        EXPECT_TRUE(::IsWindowEnabled(open.Item(id))) << id;
}

TEST_F(BurnTest, EraseLeavesABlankCdRw) {
    // The disc starts out written, so the blank status at the end can only come from the erase.
    discwriter_test::SimWriter writer(tmp.file("erase.img"), SimMedium::CdRw, SimMediumState::Complete);
    Open<CAudioCDBurnDialog> open({});
    ASSERT_TRUE(::IsWindowEnabled(open.Item(IDC_ERASE)));
    open.Press(IDC_ERASE);
    EXPECT_EQ(Text(open.WaitIdle()), "Erase Operation Complete.|");
    open.Press(IDC_LOAD);
    // Statuses in these tests: 0 for a blank disc, 1 for one left open to another session, 2 for a
    // closed one.
    EXPECT_EQ(writer.drive().DiscStatus(), 0);
}

TEST_F(BurnTest, NoWriterOfTheModeEndsTheDialog) {
    scsi::SimDriveModel cdOnly;
    // Each DVD kind is switched off, leaving a drive that writes CDs only.
    cdOnly.dvdPlus = cdOnly.dvdPlusDl = cdOnly.dvdDash = cdOnly.dvdDashDl = cdOnly.dvdRam = false;
    discwriter_test::SimWriter writer(tmp.file("cd-only.img"), SimMedium::CdR, SimMediumState::Blank, cdOnly);
    // Run with DoModal instead of Open, since the point is that the dialog ends without any button
    // being pressed.
    CDataDiscBurnDialog dialog;
    dialog.mode = CDataDiscBurnDialog::MODE_DVD;
    dialog.inputPaths.AddTail(at48k.c_str());
    EXPECT_EQ(dialog.DoModal(), IDOK);  // ends by itself
    const auto boxes = UserTakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No DVD writer detected.");
}

// --- Data discs -----------------------------------------------------------------

class DataBurnTest : public BurnTest {
protected:
    // Copies a source into the test's own folder under the name the disc should show. An existing
    // copy is overwritten.
    std::string Named(const std::string& name, const std::string& source) {
        const std::string path = tmp.file(name);
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    // Burns in a dialog of its own and returns the boxes shown. The finalize box is set before the
    // burn starts, and the load button is pressed afterwards so the disc can be read again.
    std::vector<std::string> Burn(const std::vector<std::string>& paths, int mode, bool finalize) {
        Open<CDataDiscBurnDialog> open(paths, mode);
        ::SendMessage(open.Item(IDC_FINALIZE), BM_SETCHECK, finalize ? BST_CHECKED : BST_UNCHECKED, 0);
        UserSaveGrabForPeople(open.dialog->m_hWnd, "recorder_data_disc_burn.bmp");
        open.Press(IDC_DATA_BURN);
        auto boxes = open.WaitIdle();
        open.Press(IDC_LOAD);
        return boxes;
    }
};

TEST_F(DataBurnTest, TheFilesReadBackUnderTheirShortAndLongNames) {
    // Two of the names agree in their first eight characters, so cutting them to short names makes
    // them collide.
    const std::vector<std::string> paths = {Named("recording_of_today.mp3", at48k), Named("MP3_143005.mp3", recorded),
                                            Named("recording_of_tomorrow.mp3", at22k)};
    struct Case {
        SimMedium medium;
        int mode;
    } cases[] = {{SimMedium::CdR, 0}, {SimMedium::DvdR, 1}, {SimMedium::DvdPlusRw, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(scsi::SimMediumName(c.medium));
        discwriter_test::SimWriter writer(tmp.file(std::string(scsi::SimMediumName(c.medium)) + ".img"), c.medium);
        EXPECT_EQ(Text(Burn(paths, c.mode, true)), "Successfully burned.|");
        const std::string image = discwriter_test::ReadBackImage(writer.drive(), tmp.file("readback.iso"));
        // The same image is listed twice: false gives the short names, true the long ones.
        const auto shortNames = discwriter_test::ListIso(image, false);
        EXPECT_EQ(shortNames.size(), 3u);
        // The name is cut to eight characters and put in capitals; ";1" is the ISO 9660 version
        // number.
        EXPECT_TRUE(shortNames.count("/MP3_1430.MP3;1"));
        // Both long names share "recordin.mp3": the image makes them unique.
        EXPECT_EQ(std::count_if(shortNames.begin(), shortNames.end(),
                                [](const std::string& n) { return n.rfind("/RECORDI", 0) == 0; }),
                  2);
        EXPECT_EQ(discwriter_test::ListIso(image, true),
                  (std::set<std::string>{"/recording_of_today.mp3", "/MP3_143005.mp3", "/recording_of_tomorrow.mp3"}));
        const auto extracted = discwriter_test::ExtractIso(image, tmp.file("out"));
        ASSERT_EQ(extracted.size(), 3u);
        // Extracted files are looked up by long name and compared byte for byte with their
        // sources.
        for (const auto& p : paths)
            EXPECT_TRUE(extracted.at(std::filesystem::path(p).filename()) == testing_support::TempDir::ReadFile(p))
                << p;
    }
}

TEST_F(DataBurnTest, ADiscLeftOpenTakesASecondSessionAndKeepsTheFirst) {
    discwriter_test::SimWriter writer(tmp.file("open.img"), SimMedium::CdR);
    const std::string first = Named("first.mp3", at48k), second = Named("second.mp3", at22k);
    EXPECT_EQ(Text(Burn({first}, 0, false)), "Successfully burned.|");
    // Still open to another session; a closed disc could not take the second burn.
    EXPECT_EQ(writer.drive().DiscStatus(), 1);
    EXPECT_EQ(Text(Burn({second}, 0, true)), "Successfully burned.|");
    const std::string image = discwriter_test::ReadBackImage(writer.drive(), tmp.file("readback.iso"));
    // Reading starts from the last track's session. Both files must be found there, which shows
    // that the second session's directory also refers to the first one's data.
    const auto extracted = discwriter_test::ExtractIso(image, tmp.file("out"), writer.drive().Tracks().back().start);
    ASSERT_EQ(extracted.size(), 2u);
    EXPECT_TRUE(extracted.at("first.mp3") == testing_support::TempDir::ReadFile(first));
    EXPECT_TRUE(extracted.at("second.mp3") == testing_support::TempDir::ReadFile(second));
}

TEST_F(DataBurnTest, AFileThatWentAwayIsNamedAndNothingIsWritten) {
    discwriter_test::SimWriter writer(tmp.file("gone.img"), SimMedium::CdR);
    const std::string gone = Named("gone.mp3", at48k);
    Open<CDataDiscBurnDialog> open({gone});
    // Removed only after the dialog has taken the path, so the loss comes to light when the burn
    // starts.
    std::filesystem::remove(gone);
    open.Press(IDC_DATA_BURN);
    EXPECT_EQ(Text(open.WaitIdle()), "Failed to burn.\n" + gone + "|");
    EXPECT_EQ(discwriter_test::WriteCommands(writer.drive()), 0);
    EXPECT_TRUE(::IsWindowEnabled(open.Item(IDC_DATA_BURN)));
}

TEST_F(BurnTest, PlayingTimesAreReadWhateverThePathsLength) {
    std::string deep = tmp.path();
    while (deep.size() < 300) deep += "/a_rather_long_folder_name";
    // Over 300 characters, well past the 260 of MAX_PATH.
    std::filesystem::create_directories(deep);
    const std::string longPath = deep + "/tone48k.mp3";
    std::filesystem::copy_file(at48k, longPath);
    const ULONGLONG sectors = CAudioCDBurnDialog::AudioSectorsFor({at48k.c_str()});
    // CD audio has 75 sectors a second, so 1.5 seconds take about 112 and the gap 150. The bound
    // of 225 leaves room for rounding but fails if the sound's length was not read.
    EXPECT_GT(sectors, 150u + 75u);  // 1.5 seconds of sound and the gap
    EXPECT_EQ(CAudioCDBurnDialog::AudioSectorsFor({longPath.c_str()}), sectors);
}

// Plain functions, tested without the fixture, so no drive or outside tool is needed. A short name
// keeps eight characters of the name and three of the extension after the dot, and has no dot
// without an extension.
TEST(DiscNames, ShortNamesAndLabels) {
    struct Case {
        const char *name, *extension, *shortName;
    } names[] = {
        {"recording_of_today", ".mp3", "recordin.mp3"},
        {"noextension", "", "noextens"},
        {"a", ".jpeg", "a.jpe"},
        {"MP3_143005", ".mp3", "MP3_1430.mp3"},
    };
    for (const Case& c : names) EXPECT_EQ(std::string(ShortFileName(c.name, c.extension)), c.shortName);

    SYSTEMTIME t = {};
    t.wYear = 2008, t.wMonth = 1, t.wDay = 16, t.wHour = 14, t.wMinute = 25, t.wSecond = 30;
    EXPECT_EQ(std::string(DiscLabelOf(t)), "08Jan16_142530");
    // Single digits must be padded: day 3 gives 03, and nine seconds past midnight gives 000009.
    t.wYear = 2026, t.wMonth = 12, t.wDay = 3, t.wHour = 0, t.wMinute = 0, t.wSecond = 9;
    EXPECT_EQ(std::string(DiscLabelOf(t)), "26Dec03_000009");
}

}  // namespace
