// The burner stand-in on simulated drives: its answers to the host's and the
// capture page's commands, and real burns whose discs are read back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "burner_component.h"
#include "discburn/burn_hooks.h"
#include "mfc/afxwin.h"
#include "pack_test/fake_host.h"
#include "scsi/devices.h"
#include "scsi/sim_drive.h"
#include "testing/media_probe.h"
#include "testing/temp_dir.h"
#include "testing/window_support.h"
#include "user/test_hooks.h"

namespace {

using testing_support::CommandOutput;
using testing_support::TempDir;

// Copies of the ids in burner_panel.cpp, which keeps its own enum private; the values have to
// agree.
enum { IDC_BURN = 1012, IDC_KIND = 1005, IDC_KIND_NOTE = 1007 };

// Replaces the library's waits, taking the milliseconds as microseconds: a 500 ms wait lasts half
// a millisecond.
void FastSleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::microseconds(ms)); }

// Gives each test simulated drives, a host page and a fake host. A test adds its drives, calls
// Start, then drives the burner by commands, drops and button clicks. Outcomes are read from the
// answers, the host's message boxes and the disc image files.
class BurnerTest : public testing_support::TempDirTest {
protected:
    void SetUp() override {
        // Turns real drives off and clears simulated ones left by another test, so that drive
        // letters depend on this test's AddDrive calls alone.
        scsi::SetRealDevicesEnabled(FALSE);
        scsi::RemoveSimulatedDrives();
        discburn::SetSleepHook(FastSleep);
        ASSERT_TRUE(parent.CreateEx(0, "Static", "host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 640, nullptr, nullptr));
        host = new pack_test::FakeHost;
        // Points the host's temporary folder at the test's own, where BurnsTwoTitlesAsADvdVideo
        // later looks for leftover work folders.
        host->values["TempFolder"] = tmp.path() + "/";
    }
    void TearDown() override {
        // The burner goes first, while its host and parent window still exist. It is null when a
        // test stopped before Start had created it.
        if (burner) {
            burner->Destroy();
            burner->Close();
            burner.Release();
        }
        host->Release();
        parent.DestroyWindow();
        scsi::RemoveSimulatedDrives();
        discburn::SetSleepHook(nullptr);
    }

    std::shared_ptr<scsi::SimulatedDrive> AddDrive(scsi::SimMedium medium,
                                                   scsi::SimMediumState state = scsi::SimMediumState::Blank) {
        // The counter gives each drive an image file of its own: disc1.img, disc2.img and so on.
        // The caller shares ownership and can inspect the drive after the burn.
        auto drive =
            std::make_shared<scsi::SimulatedDrive>(tmp.file("disc" + std::to_string(++drives) + ".img"), medium, state);
        scsi::InstallSimulatedDrive(drive);
        return drive;
    }
    // The burner with its window in the host's page; the drives are those added before.
    void Start() {
        ASSERT_EQ(burner::CreateBurnerComponent(IID_IPackComponent, reinterpret_cast<void**>(&burner)), S_OK);
        burner->SetHost(host);
        RECT page{3, 20, 784, 629};
        ASSERT_EQ(burner->Create(WS_CHILD | WS_VISIBLE, &page, parent.GetSafeHwnd()), S_OK);
        // The burner's panel is the sole child of the host window, so the first child is the
        // panel.
        panel = ::GetWindow(parent.GetSafeHwnd(), GW_CHILD);
        ASSERT_NE(panel, nullptr);
    }
    int Send(const std::string& command) { return burner->SendCommand("Flarebox", command.c_str()); }
    void Drop(const std::vector<std::string>& paths) {
        // The block stays the test's own and is freed here once DropFiles has returned.
        HGLOBAL block = UserMakeDropFiles(paths);
        burner->DropFiles(static_cast<HDROP>(block));
        GlobalFree(block);
    }
    // Sends the message a real click would. SendMessage returns after OnBurn has run, so a test
    // can check IsBusy on the next line.
    void PressBurn() {
        ::SendMessage(panel, WM_COMMAND, MAKEWPARAM(IDC_BURN, BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(panel, IDC_BURN)));
    }
    // The job's closing message box; "" when none came in time.
    std::string WaitForOutcome(int seconds = 240) {
        // Pumping delivers the window messages by which the job reports its end; a plain sleep
        // would wait in vain. The deadline uses the steady clock, so a change of the system time
        // can't shift it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (host->boxes.empty() && std::chrono::steady_clock::now() < until) testing_support::Pump(20);
        return host->boxes.empty() ? "" : host->boxes.back().text;
    }
    // A short DVD MPEG-2 title, as ffmpeg makes it for NTSC DVDs.
    std::string MakeDvdTitle(const std::string& name, int seconds = 1) {
        // The ntsc-dvd target has ffmpeg choose codecs and stream settings that fit a DVD, so the
        // title can be authored without another encoding.
        const std::string path = tmp.file(name);
        CommandOutput(
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -f lavfi -i "
            "sine=frequency=440:sample_rate=48000 -t " +
            std::to_string(seconds) + " -target ntsc-dvd '" + path + "'");
        return path;
    }
    std::string DiscListing(const scsi::SimulatedDrive& drive) {
        return CommandOutput("isoinfo -i '" + drive.ImagePath() + "' -f 2>/dev/null");
    }

    CWnd parent;
    pack_test::FakeHost* host = nullptr;
    com::ComPtr<IPackComponent> burner;
    HWND panel = nullptr;
    int drives = 0;
};

// Letters follow the order of AddDrive: the blank CD is A and the empty drive is E. F lies one
// past the last.
TEST_F(BurnerTest, CheckDriveAnswersWhatTheDiscHolds) {
    AddDrive(scsi::SimMedium::CdR);
    AddDrive(scsi::SimMedium::DvdR);
    AddDrive(scsi::SimMedium::DvdPlusRDl);
    AddDrive(scsi::SimMedium::DvdR, scsi::SimMediumState::Complete);
    AddDrive(scsi::SimMedium::None);
    Start();
    struct Case {
        const char* command;
        int low, high;
    } cases[] = {
        {"checkdrive drive=A", 100001, 199999},  // a blank CD: 100000 + free MB
        {"checkdrive drive=B", 204000, 204600},  // a blank DVD-R: about 4.4 GB
        {"checkdrive drive=C", 308000, 308200},  // double layer
        {"checkdrive drive=D", 0, 0},            // complete
        {"checkdrive drive=E", 0, 0},            // no medium
        {"checkdrive drive=F", 0, 0},            // no such drive
        {"checkdrive drive=", 0, 0},
    };
    // Free space is checked as a range, since the exact size is the simulated medium's affair.
    // Where low and high are both 0, the answer must be exactly 0.
    for (const Case& c : cases) {
        const int code = Send(c.command);
        EXPECT_GE(code, c.low) << c.command;
        EXPECT_LE(code, c.high) << c.command;
    }
}

// Answer 0 accepts the session and 1 refuses it. The refused rows each break one condition: a type
// that isn't in the table, a data disc, a play time of 0, and a folder that doesn't exist.
TEST_F(BurnerTest, ShowOptionNeedsADiscTypeAPlayTimeAWritableFolderAndADrive) {
    AddDrive(scsi::SimMedium::DvdR);
    Start();
    const std::string odd = tmp.file("out;put=1");  // a folder whose name holds ';' and '='
    std::filesystem::create_directories(odd);
    // The folder comes last, so each case just appends its path. With the odd folder the value
    // holds ';' and '=' itself, and splitting the command at every semicolon would cut it to
    // "out".
    const std::string tail = "ntsc=yes;playtime=3600;videobitrate=8000000;maxfilesize=4196;outfolder=";
    struct Case {
        std::string command;
        int answer;
    } cases[] = {
        {"show option type=avi;" + tail + tmp.path() + "/;", 1},
        {"show option type=datadvd;" + tail + tmp.path() + "/;", 1},
        {"show option type=dvd;ntsc=yes;playtime=0;videobitrate=1;maxfilesize=1;outfolder=" + tmp.path() + "/;", 1},
        {"show option type=dvd;" + tail + tmp.file("missing") + "/;", 1},
        {"show option type=dvd;" + tail + odd + "/;", 0},
        {"show option type=svcd;" + tail + tmp.path() + "/;", 0},
    };
    // The last two commands are both accepted, so a new "show option" also works while a session
    // is already open.
    for (const Case& c : cases) EXPECT_EQ(Send(c.command), c.answer) << c.command;

    // Accepted: the "Message" window with its No button 7 is up.
    HWND message = ::FindWindow(nullptr, "Message");
    ASSERT_NE(message, nullptr);
    EXPECT_NE(::GetDlgItem(message, IDNO), nullptr);
    // This also closes the session, so the burner must no longer be busy and no window may be
    // left.
    EXPECT_EQ(Send("EndCapture ok=0"), 0);  // the job is dropped and the message goes
    EXPECT_EQ(::FindWindow(nullptr, "Message"), nullptr);
    EXPECT_EQ(burner->IsBusy(0), 0);
}

TEST_F(BurnerTest, TakesTheHostsCommands) {
    auto drive = AddDrive(scsi::SimMedium::DvdR);
    Start();
    TempDir::WriteFile(tmp.file("title.mpg"), "x");
    // The second file was not created, so the drop should take only the first. The two answers
    // below show it: 0 for a file in the list, 1 for one that isn't. The first is asked in another
    // letter case on purpose.
    Drop({tmp.file("title.mpg"), tmp.file("gone.mpg")});
    EXPECT_EQ(Send("isfilebusy " + tmp.file("TITLE.mpg")), 0);
    EXPECT_EQ(Send("isfilebusy " + tmp.file("gone.mpg")), 1);

    EXPECT_EQ(Send("outputset type=svcd;ntsc=0"), 0);
    char note[200] = {};
    ::GetDlgItemText(panel, IDC_KIND_NOTE, note, sizeof note);
    EXPECT_NE(std::string(note).find("No Video CD"), std::string::npos);
    // A refused type must leave the settings alone; the saved project further down still has svcd
    // and NTSC 0.
    EXPECT_EQ(Send("outputset type=avi;ntsc=0"), 1);

    EXPECT_EQ(Send("disclock type=dvd;lock=on;"), 0);
    EXPECT_TRUE(drive->Locked());
    EXPECT_EQ(Send("disclock type=dvd;lock=off;"), 0);
    EXPECT_FALSE(drive->Locked());

    // A new profile starts with one reference, which Release gives back after the checks.
    auto saved = new pack_test::FakeProfile;
    burner->SaveProject(saved);
    EXPECT_EQ(saved->Section("Titles"), (pack_test::FakeProfile::Entries{{"FILE", tmp.file("title.mpg")}}));
    EXPECT_EQ(saved->Section("Disc"), (pack_test::FakeProfile::Entries{{"TYPE", "svcd"}, {"NTSC", "0"}}));
    saved->Release();

    // Reset has to empty the title list, so the file that answered 0 before now answers 1.
    EXPECT_EQ(Send("reset"), 0);
    EXPECT_EQ(Send("isfilebusy " + tmp.file("title.mpg")), 1);
    EXPECT_EQ(Send("stop"), 0);
    EXPECT_EQ(Send("burning file=/a.mpg;"), 1);  // no record-and-burn session
    EXPECT_EQ(Send("frobnicate"), 1);
}

TEST_F(BurnerTest, BurnsTwoTitlesAsADvdVideo) {
    auto drive = AddDrive(scsi::SimMedium::DvdR);
    const std::string one = MakeDvdTitle("one.mpg"), two = MakeDvdTitle("two.mpg");
    Start();
    Drop({one, two});
    PressBurn();
    // Checked before any messages are pumped: the job must count as running as soon as the click
    // returns, and its titles as in use.
    EXPECT_EQ(burner->IsBusy(0), 1);
    EXPECT_EQ(Send("isfilebusy " + one), 0);
    EXPECT_EQ(WaitForOutcome(), "The disc was burned successfully.");
    // The host is told once that work begins and once that it ends.
    EXPECT_EQ(host->busyCalls, (std::vector<BOOL>{TRUE, FALSE}));
    EXPECT_EQ(burner->IsBusy(0), 0);
    UserSaveGrabForPeople(parent.GetSafeHwnd(), "burner_page.bmp");

    const std::string listing = DiscListing(*drive);
    EXPECT_NE(listing.find("/VIDEO_TS/VIDEO_TS.IFO"), std::string::npos) << listing;
    EXPECT_NE(listing.find("/VIDEO_TS/VTS_01_1.VOB"), std::string::npos) << listing;
    const std::string vob = tmp.file("read.vob");
    // The ";1" is the ISO 9660 version number, which isoinfo wants as part of the name when
    // extracting.
    CommandOutput("isoinfo -i '" + drive->ImagePath() + "' -x '/VIDEO_TS/VTS_01_1.VOB;1' > '" + vob + "'");
    // Probing the extracted file shows that the disc holds playable video and not just the right
    // names.
    auto facts = testing_support::Probe(vob);
    EXPECT_EQ(facts["v.codec_name"], "mpeg2video");
    // The work folder is gone with the job.
    for (auto& entry : std::filesystem::directory_iterator(tmp.path()))
        EXPECT_EQ(entry.path().filename().string().find("flarebox-"), std::string::npos);
}

// Walks a session in its required order: "show option", "burning", "EndCapture". The burn starts
// at the last one, without a click on Burn.
TEST_F(BurnerTest, RecordingIsMuxedAndBurnedWhenTheCaptureEnds) {
    auto drive = AddDrive(scsi::SimMedium::DvdR);
    // The encoder's record-and-burn output: elementary streams, the video in two pieces.
    const std::string stem = tmp.file("DVD_101500");
    CommandOutput(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -t 2 -c:v "
        "mpeg2video -b:v 4M -f mpeg2video '" +
        stem + ".whole'");
    CommandOutput("ffmpeg -nostdin -v error -y -f lavfi -i sine=sample_rate=48000 -t 2 -c:a mp2 -b:a 192k -f mp2 '" +
                  stem + ".mpa'");
    const std::string whole = TempDir::ReadFile(stem + ".whole");
    ASSERT_GT(whole.size(), 1000u);
    // The cut falls at half the bytes, wherever that is within a frame. The video is whole again
    // only if JoinPieces puts .mpv and .mpv.0 together in order, with nothing between them.
    TempDir::WriteFile(stem + ".mpv", whole.substr(0, whole.size() / 2));
    TempDir::WriteFile(stem + ".mpv.0", whole.substr(whole.size() / 2));
    Start();

    ASSERT_EQ(Send("show option type=dvd;ntsc=yes;playtime=2;videobitrate=8000000;maxfilesize=4196;outfolder=" +
                   tmp.path() + "/;"),
              0);
    EXPECT_EQ(Send("disclock type=dvd;lock=on;"), 0);
    // No file of this name exists. The burner has to drop ".mpg" and find the .mpv and .mpa
    // streams beside it.
    EXPECT_EQ(Send("burning file=" + stem + ".mpg;"), 0);
    // A recording in progress counts as in use although it was not added as a title.
    EXPECT_EQ(Send("isfilebusy " + stem + ".mpg"), 0);
    EXPECT_EQ(Send("EndCapture ok=1"), 0);
    EXPECT_EQ(WaitForOutcome(), "The disc was burned successfully.");
    EXPECT_NE(DiscListing(*drive).find("/VIDEO_TS/VTS_01_1.VOB"), std::string::npos);
}

TEST_F(BurnerTest, WriteErrorEndsInTheFailureWithItsSense) {
    auto drive = AddDrive(scsi::SimMedium::DvdR);
    scsi::SimFault fault;
    // The 600000 bytes of data.bin fill 293 blocks of 2048, so the write is certain to reach block
    // 64. The high repeat count makes the fault outlast retries.
    fault.opcode = 0x2A;  // WRITE (10)
    fault.lba = 64;
    fault.times = 100000;
    fault.key = 0x03;
    fault.asc = 0x0C;
    fault.ascq = 0x00;
    drive->AddFault(fault);
    TempDir::WriteFile(tmp.file("data.bin"), std::string(600000, 'd'));
    Start();
    // A data disc skips authoring, so a file of plain letters will do and the failure can come
    // from the write itself.
    EXPECT_EQ(Send("outputset type=datadvd;ntsc=0"), 0);
    Drop({tmp.file("data.bin")});
    PressBurn();
    // The three numbers are the fault's key, asc and ascq as two hex digits each, so the drive's
    // sense must reach the message unchanged.
    EXPECT_EQ(WaitForOutcome(), "The disc could not be burned (sense 03/0C/00).");
    // The host must be released from its busy state after a failure as well.
    EXPECT_EQ(host->busyCalls.back(), FALSE);
}

}  // namespace
